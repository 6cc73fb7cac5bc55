#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/services/modes.h"
#include "core/voices/fm_voice_bank.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_set.h"
#include "core/voices/zr2_fm_voice.h"

class CByteStream;
class CNamedBlock;

// The application's store of voices for every chip mode: the ZR-1 voice
// banks, the ZR-2 voice list, the ZR-3/ZR-5 voice set and the user basic
// waveforms of FM wave selects. The application owns one and loads the
// installation's default voices into it. A voice asked for and missing is
// answered with the library's default voice carrying the requested key; that
// voice is a member, reset at every such answer, so callers copy it first.
class CVoiceLibrary {
public:
    static constexpr int kBasicWaveSlots = 32;

    CVoiceLibrary();
    virtual ~CVoiceLibrary();
    CVoiceLibrary(const CVoiceLibrary&) = delete;
    CVoiceLibrary& operator=(const CVoiceLibrary&) = delete;

    int IsModified() const { return m_modified; }
    // Returns the old value.
    int SetModified(int flag);

    // Loads the default voice files of the working chip mode from the program
    // folder. 0 when the base voice set of chip mode 3 or 5 or the ZR-2 file
    // of chip mode 2 could not be read (missing, malformed or a conflicting
    // voice), or when a user file that is there could not; a missing user
    // file is no error. Owners empty the voice set before a reload.
    int LoadDefaultVoices();
    // The path of the default voice file whose read failed the last
    // LoadDefaultVoices; empty when none did.
    const std::string& GetFailedDefaultFile() const { return m_failedDefaultFile; }
    // The default voice set of chip mode 3 or 5 as LoadDefaultVoices reads
    // it (base file, preset banks, the optional user file), read into an
    // empty set of the caller's; the library stays as it is. 0 as there,
    // with the path of the file that failed in `failedFile` when given.
    static int LoadDefaultVoiceSet(CVoiceSet& set, ChipMode zrMode, std::string* failedFile = nullptr);
    // Takes over the voices, basic waveforms and GV voices of `set`, which
    // is left empty; the library's basic waveform slots are not touched.
    void ReplaceVoiceSet(CVoiceSet& set);
    // Takes over the voices of `list`, which is left empty.
    void ReplaceZR2List(CZR2FmVoiceList& list);

    // ---- ZR-1 ----
    CFmVoiceBank& GetZR1Bank(int second) { return second ? m_zr1Banks[1] : m_zr1Banks[0]; }
    CFmVoiceBank& GetZR1Bank0() { return m_zr1Banks[0]; }
    CFmVoiceBank& GetZR1Bank1() { return m_zr1Banks[1]; }
    // The copy of bank 0 as it was loaded.
    const CFmVoiceBank& GetZR1LoadedBank() const { return m_zr1Banks[2]; }
    // The 33-byte record `index` of bank 0 or bank 1.
    uint8_t* GetZR1Voice(int bank, int index) { return GetZR1Bank(bank).GetEntry(index); }
    static bool IsSecondZR1Bank(int n) { return n == 1; }
    // The program base of a voice bank value: always 0.
    static int ToIndex(int n) { (void)n; return 0; }

    // ---- ZR-2 ----
    CZR2FmVoiceList& GetZR2List() { return m_zr2List; }
    // The list's voice, else the default ZR-2 voice (cleared).
    CZR2FmVoice* GetZR2Voice(unsigned bank, unsigned program);
    int SetZR2Voice(unsigned bank, unsigned program, const CZR2FmVoice& voice);
    int WriteZR2(CByteStream& out) const { return m_zr2List.BuildFmBlock(out); }
    // Every voice may be used: 1.
    int CanUseVoice(unsigned bank, unsigned program, const CZR2FmVoice* voice) const;

    // ---- ZR-3 / ZR-5 ----
    CVoiceSet& GetVoiceSet() { return m_voiceSet; }
    // Note 255: by MSB, LSB and program alone. Missing: the default voice,
    // reset, with the key asked for (note 0 for 255).
    CVoiceItem* GetVoice(unsigned msb, unsigned lsb, unsigned program, unsigned note);
    int SetVoice(unsigned msb, unsigned lsb, unsigned program, const CVoiceItem& voice);
    int SetVoiceKey(unsigned msb, unsigned lsb, unsigned program, unsigned note, const CVoiceItem& voice);
    // In chip modes 3 and 5 the set's MergeSameWaves. Returns 1.
    int MergeSameWaves(const CVoiceItem* voice);

    // ---- User basic waveforms ----
    CNamedBlock* GetBasicWave(int slot) const;
    // The slot takes a copy of the block's contents. Returns 1.
    int SetBasicWave(int slot, const CNamedBlock& block);
    int DeleteBasicWave(int slot);
    // Wave selects 15, 23 and 31 of the voice whose slot the library does not
    // hold fall back to 0 (message 7185 once). Returns 1.
    int DropMissingBasicWaves(CVoiceItem* voice);

    // The user voices and the library's basic waveforms as ".vz3" (with the
    // report word's adjustments) and ".vz5" (with the GV voices).
    int WriteVz3(CByteStream& out, uint32_t* report);
    int WriteVz5(CByteStream& out);

private:
    int LoadVoiceSetDefaults(ChipMode zrMode);
    static void DerivePresetBanks(CVoiceSet& set);
    void CopyBasicWavesToSet();

    int m_modified = 0;
    CZR2FmVoice m_defaultZr2Voice;
    CVoiceItem m_defaultVoice;
    CFmVoiceBank m_zr1Banks[3];
    CZR2FmVoiceList m_zr2List;
    CVoiceSet m_voiceSet;
    std::unique_ptr<CNamedBlock> m_basicWaves[kBasicWaveSlots];
    std::string m_failedDefaultFile;
};

// Chip mode 2's default voices in the program folder.
inline constexpr const char* kDefaultZr2VoiceFile = "DefZR2FM.vzr";

// The names of the default voice files that LoadDefaultVoices reads in chip
// mode 3 or 5, and the read modes of the base file.
struct DefaultVoiceFiles {
    std::string base;
    int baseMode = 0;
    std::string user;
};
// For a chip mode (3 or 5), contents class, maker id and "ZR-3_ModeSetting".
DefaultVoiceFiles ChooseDefaultVoiceFiles(ChipMode zrMode, ContentsClass contentsClass, int makerId, int modeSetting);
