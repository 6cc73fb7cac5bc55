#pragma once
// The work of the Voice List windows on the voice library, apart from the
// windows: pastes, the edited voice of the voice editor sheet, bank voice
// files (".vz3", ".vz5"), GV user voice files (".gv5") and the outside GV
// voice editor. The views call these; tests call them directly too.
#include "core/services/modes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CKwtApp;
class IEditorHost;
class CVoiceItem;
class CVoiceLibrary;
class CGvVoiceRecord;

namespace vlist {

// Tabs of the ZR-3/ZR-5 list.
enum Tab { kTabNormal = 0, kTabDrum = 1, kTabGv = 2 };

// The bank column that Import and Export act on: Normal (124, column, 0),
// Drum (125, 0, column), GV (column, 255, 255).
struct BankSelection {
    uint8_t msb = 0, lsb = 0, program = 0;
};

// Drum rows that hold voices.
inline constexpr int kFirstDrumNote = 13;
inline constexpr int kLastDrumNote = 91;
inline bool IsDrumNote(int note) { return note >= kFirstDrumNote && note <= kLastDrumNote; }

// Pastes the voice clipboard's voice (kind 1 from a voice list, 2 from the
// Voice Assign Map) into the library at (msb, lsb, program; note 255 on the
// Normal tab). A kind-2 PCM voice with a RAM wave gets the library's lowest
// free wave number (none free: message 7070 and nothing changes) and the
// song's basic waveforms its operators use come along. false when nothing
// was stored.
bool PasteVoice(CKwtApp& app, const CVoiceItem& clip, int kind, unsigned msb, unsigned lsb, unsigned program,
                unsigned note);

// The voice editor sheet's OK on the library voice at the keys: stores the
// edited user voice (marking the library only when it differs), sends it to
// the device and merges its wave. A voice that is not a user voice is
// dropped (false).
bool StoreEditedVoice(CKwtApp& app, const CVoiceItem& edited, unsigned note, IEditorHost* host);
// Cancel: the stored voice at the keys drops references to basic
// waveforms the library does not hold.
void DropMissingWavesAt(CKwtApp& app, unsigned msb, unsigned lsb, unsigned program, unsigned note);

// --- Bank voice files
// The reading mode of a bank import for the contents class and maker.
int BankReadMode(ContentsClass contentsClass, int makerId);
// Imports the first bank of the file into the selected column of the tab
// (Normal or Drum): see the manual's "Importing a bank". The file's basic
// waveforms are offered also when no bank fits. false on a read failure,
// a wrong extension or a bank that does not fit.
bool ImportBankFile(CKwtApp& app, const BankSelection& sel, int tab, const std::string& path,
                    IEditorHost* host);
// Writes the selected column as a voice set file (chip mode 3 ".vz3"; chip
// mode 5 ".vz5", or ".vz3" by the name's extension). A failed write leaves
// the old file whole (message 7075).
bool ExportBankFile(CKwtApp& app, const BankSelection& sel, int tab, const std::string& path);
// The export's name check: 0 fine, else the message id (7026 a title of 60
// bytes or more, 7180 no extension).
int CheckExportName(const std::string& path);

// --- GV user voice files and the GV voice editor
bool ImportGvFile(CKwtApp& app, int bank, const std::string& path, IEditorHost* host);
bool ExportGvFile(CKwtApp& app, int bank, const std::string& path);

// The 120-byte block handed to the outside GV voice editor.
inline constexpr int kGvEditBlockSize = 120;
using GvEditBlock = std::array<uint8_t, kGvEditBlockSize>;
struct GvEditSettings {
    uint32_t deviceKind = 0;
    uint32_t firmwareState = 0;
    uint32_t language = 0;
    uint32_t originPch = 0;
    int gvMasterVolume = 100;
};
GvEditBlock BuildGvEditBlock(uint8_t voiceNumber, const GvEditSettings& settings);
// The language word: 0 with GV-SG in effect, else 0 Japanese, 1 Korean,
// 2 Chinese by the interface language code.
uint32_t GvEditLanguage(bool gvsgOn, int uiLanguage);
// Runs the GV voice editor on the voice (bank, number) of the library: the
// sound player is shut down for the call and the connection reopened after
// it. false when there is no such voice or nothing was stored.
bool EditGvVoice(CKwtApp& app, int bank, int number, IEditorHost* host);

} // namespace vlist
