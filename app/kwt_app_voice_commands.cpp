// The File menu's voice commands: Voice Open, Voice Save and Import Voice
// List (ZR-2), in the voice file format of the working chip mode.
#include "app/kwt_app.h"

#include "app/busy_cursor.h"
#include "app/command_ids.h"
#include "app/file_command_paths.h"
#include "app/import_vzr_file_dlg.h"
#include "app/main_frame.h"
#include "core/chunks/byte_stream.h"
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

#include <climits>
#include <memory>
#include <vector>

namespace {

constexpr int kDefaultDirVoice = 3;

// Target keys of imported ZR-2 voices.
constexpr unsigned kMelodyMsb = 124;
constexpr unsigned kDrumMsb = 125;
constexpr unsigned kFirstDrumNote = 13;
constexpr unsigned kLastDrumNote = 91;
constexpr unsigned kFirstZr2DrumBank = 128;

// The basic waveform slots the library keeps.
constexpr int kBasicWaveSlots[] = {15, 23, 31};

bool HasNineDrumBanks(int contentsClass)
{
    return contentsClass == contents::kClass4 || contentsClass == contents::kClass6;
}

} // namespace

// ---------------------------------------------------------------------------
// Set-up

void CKwtApp::BuildVoiceCommands()
{
    m_commands.On(cmd::kFileVoiceOpen, [this] { OnFileVoiceOpen(); });
    m_commands.OnUpdate(cmd::kFileVoiceOpen, [this](CCmdUI& ui) { OnUpdateWhenStopped(ui); });
    m_commands.On(cmd::kFileVoiceSave, [this] { OnFileVoiceSave(); });
    m_commands.OnUpdate(cmd::kFileVoiceSave, [this](CCmdUI& ui) { OnUpdateWhenStopped(ui); });
    m_commands.On(cmd::kFileImportVoiceList, [this] { OnFileImportVoiceList(); });
    m_commands.OnUpdate(cmd::kFileImportVoiceList, [this](CCmdUI& ui) { OnUpdateWhenStopped(ui); });
    m_commands.OnUpdate(cmd::kAppAbout, [this](CCmdUI& ui) { OnUpdateWhenStopped(ui); });

    // The save of a changed voice library (at shutdown and wherever the
    // library is about to be replaced) is the chip mode's Voice Save.
    m_seams.saveVoiceLibrary = [this] { SaveVoiceFileOfMode(); };
}

void CKwtApp::OnUpdateWhenStopped(CCmdUI& ui)
{
    ui.Enable(!m_pMainFrame || m_pMainFrame->IsStopped());
}

int CKwtApp::GetVoiceLoadKind() const
{
    switch (m_contentsClass) {
    case contents::kClass1:
    case contents::kClass7: return m_makerId == 5 ? 4 : 0;
    case contents::kClass4:
    case contents::kClass6: return 2;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Voice Open

void CKwtApp::OnFileVoiceOpen()
{
    switch (GetChipProfile().voices) {
    case chip::VoiceFiles::kZr1Table: LoadZr1VoiceFile(); break;
    case chip::VoiceFiles::kZr2List: LoadZr2VoiceFile(); break;
    case chip::VoiceFiles::kVoiceSet: LoadVoiceSetFile(GetVoiceLoadKind()); break;
    case chip::VoiceFiles::kNone: break;
    }
    if (m_pMainFrame) {
        m_pMainFrame->UpdateControlBar();
        m_pMainFrame->UpdateReportBar();
        m_pMainFrame->UpdateEventViews();
        m_pMainFrame->UpdateVoiceViews();
    }
}

bool CKwtApp::LoadZr1VoiceFile()
{
    std::string path;
    if (!AskFileName(false, str::kExtZre, str::kFilterZre, kDefaultDirVoice, path)) return false;
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, bytes)) return false;
    // A stream counts its bytes in an int; a file beyond that is no table.
    if (bytes.size() > std::size_t(INT_MAX)) {
        AppMessageBox(msg::kOpenZr1VoiceFailed);
        return false;
    }
    CByteStream stream(bytes.data(), int(bytes.size()));
    // The table is parsed into a copy of bank 1 and taken over whole, so a
    // file that does not parse leaves the user's bank 1 as it was.
    try {
        ReadZr1VoiceTable(m_voiceLibrary.GetZR1Bank1(), stream);
    } catch (...) {
        AppMessageBox(msg::kOpenZr1VoiceFailed);
        return false;
    }
    return true;
}

bool CKwtApp::LoadZr2VoiceFile()
{
    std::string path;
    if (!AskFileName(false, str::kExtVzr, str::kFilterVzr, kDefaultDirVoice, path)) return false;
    // Read aside: a file that fails to read leaves the list as it was.
    CZR2FmVoiceList list;
    if (!list.ReadFile(path)) return false;
    m_voiceLibrary.ReplaceZR2List(list);
    return true;
}

bool CKwtApp::LoadVoiceSetFile(int loadKind)
{
    if (m_voiceLibrary.IsModified() == 1 && AppMessageBox(msg::kSaveVoiceListFirst) == kIdYes) SaveVoiceFileOfMode();

    const bool zr5 = m_zrMode == chip::kZr5;
    std::string path;
    if (!AskFileName(false, zr5 ? str::kExtVz5 : str::kExtVz3, zr5 ? str::kFilterVz3Vz5 : str::kFilterVz3,
                     kDefaultDirVoice, path))
        return false;

    // The installation's default set and the chosen file over it are read
    // into a set of their own: the library changes only when both read.
    auto set = std::make_unique<CVoiceSet>();
    set->Reset(0);
    int result = CVoiceLibrary::LoadDefaultVoiceSet(*set, m_zrMode);
    if (result) {
        if (!zr5) {
            result = set->ReadVz3(path, loadKind);
        } else if (EndsWithNoCase(path, ".vz3")) {
            result = set->ReadVz3(path, loadKind == 2 ? 3 : loadKind);
        } else if (EndsWithNoCase(path, ".vz5")) {
            result = set->ReadVz5(path, loadKind);
        } else {
            result = 0;
        }
    }
    if (result != 1) {
        AppMessageBox(msg::kOpenVoiceIllegalFormat);
        return false;
    }

    for (int slot : kBasicWaveSlots) {
        if (const CNamedBlock* block = set->GetBasicWave(slot)) {
            m_voiceLibrary.SetBasicWave(slot, *block);
        } else if (m_voiceLibrary.GetBasicWave(slot)) {
            Device().SendDeleteWaveTableData(slot);
            m_voiceLibrary.DeleteBasicWave(slot);
        }
    }
    m_voiceLibrary.ReplaceVoiceSet(*set);
    AppLogMessage(msg::kLogOpenVoice, path);
    m_voiceLibrary.SetModified(0);
    return true;
}

// ---------------------------------------------------------------------------
// Voice Save

void CKwtApp::OnFileVoiceSave()
{
    SaveVoiceFileOfMode();
    if (m_pMainFrame) m_pMainFrame->UpdateControlBar();
}

bool CKwtApp::SaveVoiceFileOfMode()
{
    switch (m_zrMode) {
    case chip::kZr1: return SaveZr1VoiceFile();
    case chip::kZr2: return SaveZr2VoiceFile();
    case chip::kZr3: return SaveZr3VoiceFile();
    case chip::kZr5: return SaveZr5VoiceFile();
    default: return false;
    }
}

bool CKwtApp::WriteVoiceFile(const std::string& path, const CByteStream& image)
{
    // A complete temporary file replaces the target, so a failed write
    // leaves the old voice file whole.
    if (!platform::WriteFileAtomically(path, image.GetData(), std::size_t(image.GetSize()))) {
        AppMessageBox(msg::kSaveVoiceIllegalBank);
        return false;
    }
    return true;
}

bool CKwtApp::SaveZr1VoiceFile()
{
    std::string path;
    if (!AskFileName(true, str::kExtZre, str::kFilterZre, kDefaultDirVoice, path)) {
        m_bSaveCancelled = true;
        return false;
    }
    const CFmVoiceBank& bank = m_voiceLibrary.GetZR1Bank1();
    CByteStream image;
    WriteZr1VoiceTable(bank, bank.GetBankByte(), image);
    return WriteVoiceFile(path, image);
}

bool CKwtApp::SaveZr2VoiceFile()
{
    std::string path;
    if (!AskFileName(true, str::kExtVzr, str::kFilterVzr, kDefaultDirVoice, path)) {
        m_bSaveCancelled = true;
        return false;
    }
    CByteStream image;
    m_voiceLibrary.WriteZR2(image);
    return WriteVoiceFile(path, image);
}

bool CKwtApp::SaveZr3VoiceFile()
{
    return SaveVoiceSetFile(false);
}

bool CKwtApp::SaveZr5VoiceFile()
{
    return SaveVoiceSetFile(true);
}

bool CKwtApp::SaveVoiceSetFile(bool zr5)
{
    std::string path;
    if (!AskFileName(true, zr5 ? str::kExtVz5 : str::kExtVz3, zr5 ? str::kFilterVz5OrVz3 : str::kFilterVz3,
                     kDefaultDirVoice, path)) {
        m_bSaveCancelled = true;
        return false;
    }
    if (const int fault = SaveNameFault(path)) {
        AppMessageBox(fault);
        return false;
    }
    CByteStream image;
    uint32_t report = 0;
    const bool asVz3 = !zr5 || EndsWithNoCase(path, "." + LoadString(str::kExtVz3));
    if (!zr5) m_voiceLibrary.WriteVz3(image, nullptr);
    else if (asVz3) m_voiceLibrary.WriteVz3(image, &report);
    else m_voiceLibrary.WriteVz5(image);
    if (zr5 && asVz3) ReportVoiceImportAdjustments(report);
    if (!WriteVoiceFile(path, image)) return false;
    m_voiceLibrary.SetModified(0);
    AppLogMessage(msg::kLogSaveVoice, path);
    return true;
}

// ---------------------------------------------------------------------------
// Import Voice List (ZR-2)

void CKwtApp::OnFileImportVoiceList()
{
    if (m_voiceLibrary.IsModified() && AppMessageBox(msg::kSaveVoiceListFirst) == kIdYes) {
        if (m_zrMode == chip::kZr3) SaveZr3VoiceFile();
        else if (m_zrMode == chip::kZr5) SaveZr5VoiceFile();
    }

    CZR3ImportVZRFileDlg panel(m_contentsClass);
    std::string path;
    if (!AskFileName(false, str::kExtVzr, str::kFilterVzr, kDefaultDirVoice, path, {}, &panel)) return;

    CBusyCursor wait;
    CZR2FmVoiceList list;
    if (!list.ReadFile(path)) {
        AppMessageBox(msg::kOpenVoiceIllegalFormat);
        return;
    }
    ImportZr2Voices(list, panel);
    if (m_pMainFrame) m_pMainFrame->UpdateVoiceViews();
    AppLogMessage(msg::kLogImportVoiceList, path);
}

void CKwtApp::ImportZr2Voices(const CZR2FmVoiceList& list, const CZR3ImportVZRFileDlg& banks)
{
    CVoiceItem item;
    unsigned counter = 1;
    for (int option = 0; option < CZR3ImportVZRFileDlg::kBanksPerRow; ++option) {
        if (!banks.IsBankChecked(option)) continue;
        for (unsigned program = 0; program < 128; ++program) {
            const CZR2FmVoice* voice = list.Find(unsigned(option), program);
            if (!voice) continue;
            ConvertZr2Voice(*voice, item);
            m_voiceLibrary.SetVoiceKey(kMelodyMsb, counter, program, 0, item);
            if (!m_voiceLibrary.IsModified()) m_voiceLibrary.SetModified(1);
        }
        ++counter;
    }

    counter = HasNineDrumBanks(m_contentsClass) ? 1 : 2;
    for (int option = CZR3ImportVZRFileDlg::kBanksPerRow; option < CZR3ImportVZRFileDlg::kBanks; ++option) {
        if (!banks.IsBankChecked(option)) continue;
        const unsigned bank = kFirstZr2DrumBank + unsigned(option - CZR3ImportVZRFileDlg::kBanksPerRow);
        for (unsigned note = kFirstDrumNote; note <= kLastDrumNote; ++note) {
            const CZR2FmVoice* voice = list.Find(bank, note);
            if (!voice) continue;
            ConvertZr2Voice(*voice, item);
            item.SetDrumKey(voice->GetDrumKey());
            for (int op = 1; op <= 4; ++op) item.SetKeyOff(op, 1);
            m_voiceLibrary.SetVoiceKey(kDrumMsb, 0, counter, note, item);
            if (!m_voiceLibrary.IsModified()) m_voiceLibrary.SetModified(1);
        }
        ++counter;
    }
}
