// The File menu's voice commands: Voice Open, Voice Save and Import Voice
// List (ZR-2), in the voice file format of the working chip mode; the
// application's owned part.
#include "app/app_voice_commands.h"

#include "app/kwt_app.h"

#include "app/busy_cursor.h"
#include "app/command_ids.h"
#include "app/file_command_paths.h"
#include "app/import_vzr_file_dlg.h"
#include "app/main_frame.h"
#include "core/chunks/byte_stream.h"
#include "core/services/chip_profile.h"
#include "core/services/device_services.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_list_conversion.h"
#include "core/voices/voice_set.h"
#include "core/voices/zr2_fm_voice.h"
#include "formats/zr1_voice_table.h"
#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace {

constexpr int kVoiceCommandsDir = 3;

// Target keys of imported ZR-2 voices.
constexpr unsigned kVoiceImportMelodyMsb = 124;
constexpr unsigned kVoiceImportDrumMsb = 125;
constexpr unsigned kVoiceImportFirstDrumNote = 13;
constexpr unsigned kVoiceImportLastDrumNote = 91;
constexpr unsigned kVoiceImportFirstDrumBank = 128;

// The basic waveform slots the library keeps.
constexpr int kVoiceLibraryBasicWaveSlots[] = {15, 23, 31};

bool VoiceImportHasNineDrumBanks(ContentsClass contentsClass)
{
    return contentsClass == contents::kClass4 || contentsClass == contents::kClass6;
}

} // namespace

// ---------------------------------------------------------------------------
// Set-up

void CAppVoiceCommands::BuildCommands()
{
    m_app.Commands().On(cmd::kFileVoiceOpen, [this] { OnFileVoiceOpen(); });
    m_app.Commands().OnUpdate(cmd::kFileVoiceOpen, [this](CCmdUI& ui) { OnUpdateWhenStopped(ui); });
    m_app.Commands().On(cmd::kFileVoiceSave, [this] { OnFileVoiceSave(); });
    m_app.Commands().OnUpdate(cmd::kFileVoiceSave, [this](CCmdUI& ui) { OnUpdateWhenStopped(ui); });
    m_app.Commands().On(cmd::kFileImportVoiceList, [this] { OnFileImportVoiceList(); });
    m_app.Commands().OnUpdate(cmd::kFileImportVoiceList, [this](CCmdUI& ui) { OnUpdateWhenStopped(ui); });
    m_app.Commands().OnUpdate(cmd::kAppAbout, [this](CCmdUI& ui) { OnUpdateWhenStopped(ui); });

    // The save of a changed voice library (at shutdown and wherever the
    // library is about to be replaced) is the chip mode's Voice Save.
    m_app.GetSeams().saveVoiceLibrary = [this] { SaveVoiceFileOfMode(); };
}

void CAppVoiceCommands::OnUpdateWhenStopped(CCmdUI& ui)
{
    ui.Enable(!Frame() || Frame()->IsStopped());
}

int CAppVoiceCommands::GetVoiceLoadKind() const
{
    switch (m_app.GetContentsClass()) {
    case contents::kClass1:
    case contents::kClass7: return m_app.GetMakerID() == 5 ? 4 : 0;
    case contents::kClass4:
    case contents::kClass6: return 2;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Voice Open

// A voice file that did not open is named, with why it cannot be read or,
// when it was read, as of an illegal format.
void CAppVoiceCommands::ShowVoiceFileOpenFailure(const std::string& path)
{
    const FileMessage failure = VoiceFileFailureMessage(path);
    m_app.AppMessageBox(failure.id, failure.args);
}

void CAppVoiceCommands::OnFileVoiceOpen()
{
    switch (m_app.GetChipProfile().voices) {
    case chip::VoiceFiles::kZr1Table: LoadZr1VoiceFile(); break;
    case chip::VoiceFiles::kZr2List: LoadZr2VoiceFile(); break;
    case chip::VoiceFiles::kVoiceSet: LoadVoiceSetFile(GetVoiceLoadKind()); break;
    case chip::VoiceFiles::kNone: break;
    }
    if (Frame()) {
        Frame()->UpdateControlBar();
        Frame()->UpdateReportBar();
        Frame()->UpdateEventViews();
        Frame()->UpdateVoiceViews();
    }
}

bool CAppVoiceCommands::LoadZr1VoiceFile()
{
    std::string path;
    if (!m_app.AskFileName(false, str::kExtZre, str::kFilterZre, kVoiceCommandsDir, path)) return false;
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, bytes)) {
        ShowVoiceFileOpenFailure(path);
        return false;
    }
    // A stream counts its bytes in an int; a file beyond that is no table.
    if (bytes.size() > std::size_t(INT_MAX)) {
        ShowVoiceFileOpenFailure(path);
        return false;
    }
    CByteStream stream(bytes.data(), int(bytes.size()));
    // The table is parsed into a copy of bank 1 and taken over whole, so a
    // file that does not parse leaves the user's bank 1 as it was.
    try {
        ReadZr1VoiceTable(Library().GetZR1Bank1(), stream);
    } catch (...) {
        // Named: empty, or read and of an illegal format.
        ShowVoiceFileOpenFailure(path);
        return false;
    }
    return true;
}

bool CAppVoiceCommands::LoadZr2VoiceFile()
{
    std::string path;
    if (!m_app.AskFileName(false, str::kExtVzr, str::kFilterVzr, kVoiceCommandsDir, path)) return false;
    // Read aside: a file that fails to read leaves the list as it was.
    CZR2FmVoiceList list;
    if (!list.ReadFile(path)) {
        ShowVoiceFileOpenFailure(path);
        return false;
    }
    Library().ReplaceZR2List(list);
    return true;
}

bool CAppVoiceCommands::LoadVoiceSetFile(int loadKind)
{
    if (Library().IsModified() == 1 && m_app.AppMessageBox(msg::kSaveVoiceListFirst) == kIdYes) SaveVoiceFileOfMode();

    const bool zr5 = m_app.GetChipProfile().vz5VoiceSets;
    std::string path;
    if (!m_app.AskFileName(false, zr5 ? str::kExtVz5 : str::kExtVz3, zr5 ? str::kFilterVz3Vz5 : str::kFilterVz3,
                           kVoiceCommandsDir, path))
        return false;

    // The installation's default set and the chosen file over it are read
    // into a set of their own: the library changes only when both read.
    auto set = std::make_unique<CVoiceSet>();
    set->Reset(0);
    std::string failedDefault;
    if (!CVoiceLibrary::LoadDefaultVoiceSet(*set, m_app.GetZRMode(), &failedDefault)) {
        // The installation's file is named, not the chosen one: that one
        // was not looked at.
        m_app.AppMessageBox(msg::kDefaultVoiceFileUnusable, {failedDefault, m_app.DefaultVoiceFileReason(failedDefault)});
        return false;
    }
    int result = 0;
    if (!zr5) result = set->ReadVz3(path, loadKind);
    else if (EndsWithNoCase(path, ".vz3")) result = set->ReadVz3(path, loadKind == 2 ? 3 : loadKind);
    else if (EndsWithNoCase(path, ".vz5")) result = set->ReadVz5(path, loadKind);
    if (result != 1) {
        ShowVoiceFileOpenFailure(path);
        return false;
    }

    for (int slot : kVoiceLibraryBasicWaveSlots) {
        if (const CNamedBlock* block = set->GetBasicWave(slot)) {
            Library().SetBasicWave(slot, *block);
        } else if (Library().GetBasicWave(slot)) {
            Device().SendDeleteWaveTableData(slot);
            Library().DeleteBasicWave(slot);
        }
    }
    Library().ReplaceVoiceSet(*set);
    m_app.AppLogMessage(msg::kLogOpenVoice, path);
    Library().SetModified(0);
    return true;
}

// ---------------------------------------------------------------------------
// Voice Save

void CAppVoiceCommands::OnFileVoiceSave()
{
    SaveVoiceFileOfMode();
    if (Frame()) Frame()->UpdateControlBar();
}

bool CAppVoiceCommands::SaveVoiceFileOfMode()
{
    const chip::Profile& row = m_app.GetChipProfile();
    switch (row.voices) {
    case chip::VoiceFiles::kZr1Table: return SaveZr1VoiceFile();
    case chip::VoiceFiles::kZr2List: return SaveZr2VoiceFile();
    case chip::VoiceFiles::kVoiceSet: return SaveVoiceSetFile(row.vz5VoiceSets);
    case chip::VoiceFiles::kNone: return false;
    }
    return false;
}

bool CAppVoiceCommands::WriteVoiceFile(const std::string& path, const CByteStream& image)
{
    // A complete temporary file replaces the target, so a failed write
    // leaves the old voice file whole.
    return WriteWholeFileOrSay(m_app, msg::kSaveVoiceFileFailed, path, image.GetData(), std::size_t(image.GetSize()));
}

bool CAppVoiceCommands::SaveZr1VoiceFile()
{
    std::string path;
    if (!m_app.AskFileName(true, str::kExtZre, str::kFilterZre, kVoiceCommandsDir, path)) {
        m_app.SetSaveCancelled(true);
        return false;
    }
    const CFmVoiceBank& bank = Library().GetZR1Bank1();
    CByteStream image;
    WriteZr1VoiceTable(bank, bank.GetBankByte(), image);
    return WriteVoiceFile(path, image);
}

bool CAppVoiceCommands::SaveZr2VoiceFile()
{
    std::string path;
    if (!m_app.AskFileName(true, str::kExtVzr, str::kFilterVzr, kVoiceCommandsDir, path)) {
        m_app.SetSaveCancelled(true);
        return false;
    }
    CByteStream image;
    Library().WriteZR2(image);
    return WriteVoiceFile(path, image);
}

bool CAppVoiceCommands::SaveVoiceSetFile(bool vz5)
{
    std::string path;
    if (!m_app.AskFileName(true, vz5 ? str::kExtVz5 : str::kExtVz3, vz5 ? str::kFilterVz5OrVz3 : str::kFilterVz3,
                           kVoiceCommandsDir, path)) {
        m_app.SetSaveCancelled(true);
        return false;
    }
    if (const int fault = SaveNameFault(path)) {
        m_app.AppMessageBox(fault);
        return false;
    }
    CByteStream image;
    uint32_t report = 0;
    const bool asVz3 = !vz5 || EndsWithNoCase(path, "." + m_app.LoadString(str::kExtVz3));
    if (!vz5) Library().WriteVz3(image, nullptr);
    else if (asVz3) Library().WriteVz3(image, &report);
    else Library().WriteVz5(image);
    if (vz5 && asVz3) ReportVoiceImportAdjustments(report);
    if (!WriteVoiceFile(path, image)) return false;
    Library().SetModified(0);
    m_app.AppLogMessage(msg::kLogSaveVoice, path);
    return true;
}

// ---------------------------------------------------------------------------
// Import Voice List (ZR-2)

void CAppVoiceCommands::OnFileImportVoiceList()
{
    // The voice set the import adds to is saved first when the user asks; a
    // chip mode whose voices are no set has none to save.
    if (Library().IsModified() && m_app.AppMessageBox(msg::kSaveVoiceListFirst) == kIdYes &&
        m_app.GetChipProfile().voices == chip::VoiceFiles::kVoiceSet)
        SaveVoiceFileOfMode();

    CZR3ImportVZRFileDlg panel(m_app.GetContentsClass());
    std::string path;
    if (!m_app.AskFileName(false, str::kExtVzr, str::kFilterVzr, kVoiceCommandsDir, path, {}, &panel)) return;

    CBusyCursor wait;
    CZR2FmVoiceList list;
    if (!list.ReadFile(path)) {
        ShowVoiceFileOpenFailure(path);
        return;
    }
    ImportZr2Voices(list, panel);
    if (Frame()) Frame()->UpdateVoiceViews();
    m_app.AppLogMessage(msg::kLogImportVoiceList, path);
}

void CAppVoiceCommands::ImportZr2Voices(const CZR2FmVoiceList& list, const CZR3ImportVZRFileDlg& banks)
{
    CVoiceItem item;
    // Whole banks are looked up at once, in the list and in the library's
    // set (each key as SetVoiceKey finds it), so the import costs a walk of
    // each a bank rather than one a voice.
    const std::vector<const CZR2FmVoice*> voices = list.FindAll();
    CVoiceSet& set = Library().GetVoiceSet();
    const unsigned melodyNote = 0;
    unsigned counter = 1;
    for (int option = 0; option < CZR3ImportVZRFileDlg::kBanksPerRow; ++option) {
        if (!banks.IsBankChecked(option)) continue;
        const std::array<CVoiceItem*, 128> programs = set.FindPrograms(kVoiceImportMelodyMsb, counter);
        for (unsigned program = 0; program < 128; ++program) {
            const CZR2FmVoice* voice = voices[unsigned(option) * 128 + program];
            if (!voice) continue;
            ConvertZr2Voice(*voice, item);
            set.PutVoice(programs[program], item, kVoiceImportMelodyMsb, counter, program, &melodyNote);
            if (!Library().IsModified()) Library().SetModified(1);
        }
        ++counter;
    }

    counter = VoiceImportHasNineDrumBanks(m_app.GetContentsClass()) ? 1 : 2;
    for (int option = CZR3ImportVZRFileDlg::kBanksPerRow; option < CZR3ImportVZRFileDlg::kBanks; ++option) {
        if (!banks.IsBankChecked(option)) continue;
        const unsigned bank = kVoiceImportFirstDrumBank + unsigned(option - CZR3ImportVZRFileDlg::kBanksPerRow);
        const std::array<CVoiceItem*, 128> notes = set.FindNotes(kVoiceImportDrumMsb, 0, counter);
        for (unsigned note = kVoiceImportFirstDrumNote; note <= kVoiceImportLastDrumNote; ++note) {
            const CZR2FmVoice* voice = voices[bank * 128 + note];
            if (!voice) continue;
            ConvertZr2Voice(*voice, item);
            item.SetDrumKey(voice->GetDrumKey());
            for (int op = 1; op <= 4; ++op) item.SetKeyOff(op, 1);
            set.PutVoice(notes[note], item, kVoiceImportDrumMsb, 0, counter, &note);
            if (!Library().IsModified()) Library().SetModified(1);
        }
        ++counter;
    }
}

IMainWindow* CAppVoiceCommands::Frame() const { return m_app.GetFrame(); }

CVoiceLibrary& CAppVoiceCommands::Library() const { return m_app.GetVoiceLibrary(); }
