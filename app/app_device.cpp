// The sound hardware behind the playback engine: the serial link to the
// evaluation board, the engine's connection, the firmware check and upload,
// the device check, the device profile and the reset.
#include "app/app_device.h"

#include "app/kwt_app.h"

#include "app/busy_cursor.h"
#include "app/message_format.h"
#include "app/profile_values.h"
#include "app/string_table.h"
#include "core/services/modes.h"
#include "core/services/system_reason.h"
#include "core/document/zr1_doc.h"
#include "playback/board_firmware.h"
#include "playback/board_link.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "platform/file_bytes.h"
#include "platform/serial_port.h"
#include "strings/string_ids.h"


#include <cerrno>
#include <cstdio>
#include <cstdlib>

using namespace settings;

namespace {

constexpr int kFirmwareVersion = 0x01040102;
// Firmware at or below this value is accepted as it is. The comparison is signed, so a GetEmuInfo
// result of -1 falls here too and starts no upload.
constexpr int kFirmwareUncheckedUpTo = 0x0100FFFF;

} // namespace

CAppDevice::CAppDevice(CKwtApp& app) : m_app(app) {}

// Defined here, where CBoardLink is a complete type, because the unique_ptr member has to be able
// to delete it; the header has a forward declaration alone.
CAppDevice::~CAppDevice() = default;

void CAppDevice::CloseBoardLink() { m_pBoardLink.reset(); }

// For port 3 the profile key is COM3Device; an empty or absent entry gives the plain name COM3.
std::string CAppDevice::ComPortDevice(int port) const
{
    const std::string configured = m_app.GetProfileString(kSectionSetting, "COM" + std::to_string(port) + "Device", "");
    if (!configured.empty()) return configured;
    return "COM" + std::to_string(port);
}

bool CAppDevice::ReadBoardStatus(char status[2])
{
    return m_pBoardLink && m_pBoardLink->ReadStatus(status) == 1;
}

int CAppDevice::StopBoardPlay()
{
    if (!m_pBoardLink || !m_bBoardImageLoaded) return 0;
    return m_pBoardLink->StopPlay();
}

int CAppDevice::SetupBoardPlay(int octave, const std::uint8_t* words, int keyCode, int lengthType)
{
    if (!m_pBoardLink || !words) return 0;
    return m_pBoardLink->SetupPlay(octave, words, keyCode, lengthType, m_app.GetMasterVolume(), m_app.GetHeadphoneVolume());
}

// Any completed status read counts, whatever the two bytes say, so a board that is still starting
// is alive too.
bool CAppDevice::IsBoardAlive()
{
    char scratch[2] = {0, 0};
    return ReadBoardStatus(scratch);
}

// Replaces the current link. The new one is kept after three steps: the port opens, a status read
// succeeds, and the board sends a version. A failure in any of them leaves no link, polling off
// and the explanation in m_portFailure; the previous link is not restored. Port 0 means no port
// and succeeds.
bool CAppDevice::OpenComPort(int port)
{
    CBusyCursor busy;
    // The poll thread reads through the link: it ends before the link goes.
    if (m_app.GetFrame()) m_app.GetFrame()->EnableBoardPoll(false);
    m_pBoardLink.reset();
    if (port == 0) {
        m_comPort = 0;
        return true;
    }
    const std::string device = ComPortDevice(port);
    const std::string path = CSerialPort::DevicePathFor(device);
    // Every piece of what was seen comes from the string tables, so that it
    // reads in the run's language wherever it is said.
    auto say = [this](int id, const std::vector<MsgArg>& args) { return FormatMessageText(m_app.GetMessageText(id), args); };
    const std::string where = path.empty() || path == device ? device : say(str::kItemWithDetail, {device, path});
    int error = 0;
    // Cleared so that a value seen in the handler stems from this attempt; the handler copies it
    // first, before the reset can overwrite it.
    errno = 0;
    try {
        m_pBoardLink = std::make_unique<CBoardLink>(device);
        m_pBoardLink->SetReadTimeout(m_boardReadTimeoutMs);
    } catch (...) {
        error = errno;
        m_pBoardLink.reset();
    }
    if (!m_pBoardLink) {
        if (path.empty()) m_portFailure = say(str::kSerialPortNameNoPort, {where});
        else if (error) m_portFailure = say(str::kSerialPortMissingReason, {where, SystemReason(error)});
        else m_portFailure = say(str::kSerialPortMissing, {where});
        return false;
    }
    if (!IsBoardAlive()) {
        m_portFailure = say(str::kSerialPortNoBoard, {where});
        m_pBoardLink.reset();
        return false;
    }
    // The board answers "00" while it starts; a board that never sends its
    // version is not taken.
    char version[2] = {0, 0};
    bool answered = false;
    // A pair of zero bytes is asked for again, up to kBoardStatusRetries reads in all; a failed
    // read ends the loop at once. The bytes are cleared each time so that an old answer cannot
    // pass for a new one.
    for (int attempt = 0; attempt < CKwtApp::kBoardStatusRetries; ++attempt) {
        version[0] = version[1] = 0;
        if (!ReadBoardStatus(version)) break;
        if (version[0] != 0 || version[1] != 0) {
            answered = true;
            break;
        }
    }
    if (!answered) {
        std::fprintf(stderr, "sonquill: %s\n", say(str::kBoardSendsNoVersion, {device}).c_str());
        m_portFailure = say(str::kSerialPortBoardNoVersion, {where});
        m_pBoardLink.reset();
        return false;
    }
    // The two characters carry no terminator, which atoi needs: '1' and '2' give 12.
    const char text[3] = {version[0], version[1], 0};
    m_boardVersion = std::atoi(text);
    m_comPort = port;
    if (m_app.GetFrame()) m_app.GetFrame()->EnableBoardPoll(true);
    if (m_app.GetDocument()) m_app.GetDocument()->SetModified(0);
    else m_bBoardImageLoaded = false;
    return true;
}

// Returns 0 for another family or without a frame, else what OpenConnection returned. With notify
// the mode is set before the frame is looked for, so it changes even if nothing is opened. The
// callers in this class treat 0 as the failure, while the window is refreshed on 1 alone.
int CAppDevice::InitDevice(ChipMode chipFamily, bool notify)
{
    // The ZR-3 family works in its own chip mode; the ZR-5 family in the one
    // the profile chose.
    ChipMode mode;
    if (chipFamily == chip::kZr3) mode = chip::kZr3;
    else if (chipFamily == chip::kZr5) mode = m_app.GetProfileChipMode();
    else return 0;
    if (notify) m_app.SetZRMode(mode);
    if (!m_app.GetFrame()) return 0;
    const int opened = m_app.GetFrame()->GetMidiOutCtrl().OpenConnection(4);
    if (opened == 1) {
        m_app.GetFrame()->LoadVolumeBar(0);
        m_app.GetFrame()->ReapplyDvxSwitch();
        m_app.GetFrame()->UpdateControlBar();
    }
    return opened;
}

std::vector<std::uint8_t> CAppDevice::BuiltInFirmware()
{
    const BoardFirmwareImage image = BuiltInBoardFirmware();
    return std::vector<std::uint8_t>(image.data, image.data + image.size);
}

// Connection types 1, 3 and 4 pass without a check; type 2 is the one whose firmware is compared.
// An unknown type, or a device info outside 1 to 5, fails. Declining the question keeps the
// installed firmware and still passes.
bool CAppDevice::CheckFirmware(ChipMode chipFamily)
{
    if (!m_app.GetFrame()) return false;
    TMidiOutCtrl& engine = m_app.GetFrame()->GetMidiOutCtrl();
    const int type = engine.GetConnectionType();
    if (type == 1 || type == 3 || type == 4) return true;
    if (type != 2) return false;

    const int info = engine.GetSoundPlayer().QueryDeviceInfo();
    if (info < 1 || info > 5) return false;
    const int version = engine.GetEmuInfo(0);
    bool upload = false;
    if (version > kFirmwareUncheckedUpTo) {
        // When this holds, the user decides, upward or downward. Otherwise any difference from
        // kFirmwareVersion starts an upload without a question, so a higher version such as
        // 0x01040103 is replaced as well.
        if (m_app.IsContentsClass5Or7()) {
            if (version < kFirmwareVersion) upload = m_app.AppMessageBox(msg::kFirmwareUpgrade) == kIdOk;
            else if (version > kFirmwareVersion) upload = m_app.AppMessageBox(msg::kFirmwareDowngrade) == kIdOk;
        } else {
            upload = version != kFirmwareVersion;
        }
        if (upload) {
            const std::vector<std::uint8_t> image = BuiltInFirmware();
            if (!image.empty()) DownloadFirmware(chipFamily, image.data(), int(image.size()), 0);
        }
    }
    // The connection is open: only a firmware upload needs it opened again.
    if (!upload) return true;
    return InitDevice(chipFamily, true) != 0;
}

int CAppDevice::DownloadFirmware(ChipMode chipFamily, const void* data, int size, int flag)
{
    (void)chipFamily;
    if (!m_app.GetFrame()) return 0;
    CBusyCursor busy;
    ScopedBusyDialog dialog(7);
    return m_app.GetFrame()->GetMidiOutCtrl().DownloadFirmware(data, size, flag);
}

bool CAppDevice::CheckDevice(ChipMode chipFamily, bool show)
{
    std::string reason;
    return CheckDevice(chipFamily, show, reason);
}

// An unknown family fails with its own message. With show set, a failure is displayed as well as
// returned through reason.
bool CAppDevice::CheckDevice(ChipMode chipFamily, bool show, std::string& reason)
{
    reason.clear();
    bool ok = false;
    if (chipFamily == chip::kZr3) ok = CheckZr3Device(reason);
    else if (chipFamily == chip::kZr5) ok = CheckZr5Device(reason);
    else reason = m_app.GetMessageText(msg::kIniIllegalParameter);
    if (ok) reason.clear();
    else if (show) m_app.MessageBoxText(kIdOk, reason, kMbOk | kMbIconStop, 0);
    return ok;
}

// A failed check's text: "Exit application." and the reason's line, so that
// the box it fills never stands without its reason.
std::string CAppDevice::ExitReason(int reasonId, const std::vector<MsgArg>& args) const
{
    return m_app.GetMessageText(msg::kExitApplication) + FormatMessageText(m_app.GetMessageText(reasonId), args);
}

// The reason of a chip mode no check serves: the profile's ATMode as it
// stands there (a word reads as no number), else the mode's number.
std::string CAppDevice::UnknownChipModeReason() const
{
    const std::string value = m_app.GetProfileString(kATMode.section, kATMode.key, "");
    if (value.empty()) return ExitReason(msg::kDeviceCheckNoChipMode, {m_app.GetZRMode()});
    return ExitReason(msg::kDeviceCheckNoChipMode, {value});
}

bool CAppDevice::CheckZr5Device(std::string& message)
{
    // The ZR-1 and ZR-2 chip modes have no ZR-5 device state to ask: the
    // check passes and their own code paths start.
    if (chip::IsZr12(m_app.GetZRMode())) return true;
    if (!chip::IsZr35(m_app.GetZRMode())) {
        message = UnknownChipModeReason();
        return false;
    }
    if (!m_app.GetFrame()) {
        message = ExitReason(msg::kDeviceCheckNoMainWindow);
        return false;
    }
    TMidiOutCtrl& engine = m_app.GetFrame()->GetMidiOutCtrl();
    const int type = engine.GetConnectionType();
    if (type == 1 || type == 3 || type == 4) return true;
    if (type != 2) {
        message = ExitReason(msg::kDeviceCheckNoConnection, {type});
        return false;
    }
    // Set ahead of the query so that both failing answers can append to it. State 0 returns true
    // with this text still in place, which is why CheckDevice clears the reason on success.
    message = m_app.GetMessageText(msg::kExitApplication);
    const std::uint8_t state = engine.QueryDeviceState(2);
    if (state == 0) return true;
    message += m_app.GetMessageText(state == 255 ? msg::kBoardNotFound : msg::kBoardUnsupported);
    return false;
}

// Connection type 1 is examined here, while CheckZr5Device lets it pass. Mode kZr5 succeeds at
// once, without a question to the device.
bool CAppDevice::CheckZr3Device(std::string& message)
{
    if (m_app.GetZRMode() == chip::kZr5) return true;
    if (m_app.GetZRMode() != chip::kZr3) {
        message = UnknownChipModeReason();
        return false;
    }
    if (!m_app.GetFrame()) {
        message = ExitReason(msg::kDeviceCheckNoMainWindow);
        return false;
    }
    TMidiOutCtrl& engine = m_app.GetFrame()->GetMidiOutCtrl();
    const int type = engine.GetConnectionType();
    switch (type) {
    case 1: {
        // Every way out names its reason under the first line.
        if (!engine.FindDevice(1)) {
            message = ExitReason(msg::kBoardNotFound);
            return false;
        }
        const std::uint8_t state = engine.QueryDeviceState(2);
        if (state == 0) {
            // State 0 is not enough on type 1: the second query must give a nonzero answer as
            // well.
            if (engine.QueryDeviceState(3) != 0) return true;
            message = ExitReason(msg::kDeviceCheckStateZero);
            return false;
        }
        // The codes read differently from CheckZr5Device: here 1 is unsupported and the other
        // nonzero states count as not found, so state 2 is not found here but unsupported there.
        message = ExitReason(state == 1 ? msg::kBoardUnsupported : msg::kBoardNotFound);
        return false;
    }
    case 2: return CheckZr5Device(message);
    case 3:
    case 4: return true;
    default:
        message = ExitReason(msg::kDeviceCheckNoConnection, {type});
        return false;
    }
}

// The caller must preset the four values: a class without a case leaves them all as they were, and
// an unlisted maker leaves kind alone. For example, kClass1, maker 2 and mobile type 3 give kind
// 4, a 0, b 0, and c 1 unless a partial play is on; kClass6 with the same maker gives kind 1, a 1,
// b 0, c 0.
void CAppDevice::GetDeviceProfile(std::uint8_t& kind, std::uint8_t& a, std::uint8_t& b, std::uint8_t& c) const
{
    auto kindByMaker = [this](bool mobileTypeRule) -> int {
        switch (m_app.GetMakerID()) {
        case 1: return 2;
        case 2: {
            if (!mobileTypeRule) return 1;
            const int mobile = m_app.GetProfileValue(kMobileType);
            return mobile == 2 || mobile == 3 ? 4 : 1;
        }
        case 4: return 3;
        case 5: return 1;
        default: return -1;
        }
    };
    switch (m_app.GetContentsClass()) {
    case contents::kClass1:
    case contents::kClass7: {
        const int k = kindByMaker(true);
        if (k >= 0) kind = std::uint8_t(k);
        a = 0;
        b = 0;
        c = (m_app.GetFrame() && m_app.GetFrame()->IsPartialPlay()) ? 0 : 1;
        break;
    }
    case contents::kClass2:
    case contents::kClass3:
    case contents::kClass5:
    case contents::kClass8: kind = 0, a = 0, b = 0, c = 0; break;
    case contents::kClass4: kind = 0, a = 1, b = 0, c = 0; break;
    case contents::kClass6: {
        const int k = kindByMaker(false);
        if (k >= 0) kind = std::uint8_t(k);
        a = 1, b = 0, c = 0;
        break;
    }
    default: break;
    }
}

void CAppDevice::SendDeviceProfile()
{
    // 255 marks kind as not set; if GetDeviceProfile leaves it so, nothing is sent.
    std::uint8_t kind = 255, a = 0, b = 0, c = 0;
    GetDeviceProfile(kind, a, b, c);
    if (kind != 255 && m_app.GetFrame()) m_app.GetFrame()->GetMidiOutCtrl().SendDeviceProfile(kind, a, b, c);
}

void CAppDevice::ApplyBlinkSettings()
{
    if (!m_app.GetFrame()) return;
    TMidiOutCtrl& engine = m_app.GetFrame()->GetMidiOutCtrl();
    engine.SendBlinkLed(m_app.GetProfileValue(kBlinkLED));
    engine.SendBlinkMtr(m_app.GetProfileValue(kBlinkMTR));
}

// The profile goes out on connection type 4 alone, the blink settings on whatever type is open.
void CAppDevice::ResetDevice()
{
    if (!chip::IsZr35(m_app.GetZRMode())) return;
    if (m_app.GetFrame() && m_app.GetFrame()->GetMidiOutCtrl().GetConnectionType() == 4) SendDeviceProfile();
    ApplyBlinkSettings();
}

void CAppDevice::ConfirmResetDevice(bool ask, bool notify)
{
    // The question names the chip mode the program is in, and what it
    // resets there: the sound engine of chip modes 3 and 5, the MIDI device
    // that chip modes 1 and 2 play through.
    if (ask) {
        const ChipMode mode = m_app.GetZRMode();
        if (m_app.AppMessageBox(chip::IsZr12(mode) ? msg::kConfirmMidiDeviceReset : msg::kConfirmEmulatorReset, {mode}) !=
            kIdOk)
            return;
    }
    if (!m_app.GetFrame()) return;
    TMidiOutCtrl& engine = m_app.GetFrame()->GetMidiOutCtrl();
    // Taken before InitDevice, which opens a connection anew, so the type 1 test further down
    // refers to the connection the reset began with.
    const int type = engine.GetConnectionType();
    // Types 2 to 4 are reopened, type 1 is not. EndAfterDeviceFailure does not return, so the
    // steps below are not reached after a failed reopening.
    if (type >= 2 && type <= 4 && InitDevice(m_app.GetZRMode(), notify) == 0) EndAfterDeviceFailure(msg::kExitUnexpected);
    m_app.GetFrame()->StopPlayback();
    ResetDevice();
    if (type == 1) m_app.GetFrame()->LoadVolumeBar(1);
    if (m_app.GetDocument()) m_app.GetDocument()->SetModified(2);
    g_fileImageLoaded = 0;
}

void CAppDevice::OnFirmwareUpload()
{
    if (!m_app.GetFrame()) return;
    TMidiOutCtrl& engine = m_app.GetFrame()->GetMidiOutCtrl();
    if (engine.GetConnectionType() != 2 || !m_app.IsContentsClass5Or7()) return;
    // Playback stops before the file is asked for, so cancelling the choice leaves it stopped.
    m_app.GetFrame()->StopPlayback();
    std::string path;
    if (!m_app.AskFirmwareFile(path)) return;
    std::vector<uint8_t> file;
    // The upper limit keeps the size within int for the call below. An unreadable, empty or larger
    // file ends the command without a message.
    if (!platform::ReadFileBytes(path, file) || file.empty() || file.size() > 0x7FFFFFFF) return;
    // Any result but 1 ends the program here, so the reset that follows, which asks no question,
    // runs after a successful upload.
    if (DownloadFirmware(m_app.GetZRMode(), file.data(), int(file.size()), 0) != 1) EndAfterDeviceFailure(msg::kExitNoBoard);
    ConfirmResetDevice(false, true);
}

void CAppDevice::EndAfterDeviceFailure(int messageId)
{
    m_app.AppMessageBox(messageId);
    // The device is gone, but the song need not be: offer to save it first,
    // by a save that does not ask the failed device.
    if (m_app.GetDocument() && m_app.GetDocument()->IsModified(1)) {
        if (m_app.MessageBoxId(kIdNo, msg::kSaveChanges, kMbYesNo | kMbIconExclamation, 0) == kIdYes && m_app.GetSeams().rescueSave)
            m_app.GetSeams().rescueSave();
    }
    // If there is no exitProcess hook, or it returns, the process ends below, which keeps the
    // noreturn promise of the declaration.
    if (m_app.GetSeams().exitProcess) m_app.GetSeams().exitProcess(CKwtApp::kDeviceFailureExitStatus);
    // _Exit runs no destructors or atexit handlers and need not flush streams, so pending output
    // is flushed by hand.
    std::fflush(nullptr);
    std::_Exit(CKwtApp::kDeviceFailureExitStatus);
}
