// The engine's MIDI ports, the transport of one message, the waits for the
// device's replies, the search for the device and the input callback.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "core/services/app_services.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "platform/midi_port.h"
#include "playback/midi_out_ctrl.h"
#include "playback/playback_host.h"
#include "playback/player_notify.h"

namespace {

// The longest the engine waits for a port to take a long message, and then
// for it to leave the port; the poll step of every wait.
constexpr uint32_t kLongMessageWaitMs = 2000;
// A failed try or an unanswered check is repeated after this many ms, so a 2000 ms limit allows
// about 200 tries.
constexpr uint32_t kPollMs = 10;
constexpr uint32_t kReplyWaitMs = 4000;     // chip modes 1 and 2
constexpr uint32_t kPairReplyWaitMs = 2000; // a reply on a port pair
constexpr uint32_t kReadyWaitMs = 60000;    // the device's readiness
// The engine's own output is polled until it answers; at most this long.
constexpr uint32_t kEngineReplyWaitMs = 2000;
// A second bound on the engine poll beside the time limit: the count ends the loop even if the
// replaceable clock does not advance.
constexpr int kEngineReadLimit = 100000;

// The QDL names are compared whole in the search for a pair. The USB names serve there as
// beginnings that a suffix may follow, unless the caller gives a name. OpenPorts and
// OpenDevicePorts look for them anywhere inside a port name.
const char* const kQdlIn = "Tavrin QDL Driver";
const char* const kQdlOut = "Tavrin QDL A Driver";
const char* const kUsbIn = "Tavrin USB IN";
const char* const kUsbOut = "Tavrin USB OUT";

// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which a plain char above 127 can give.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The first port whose name contains `part`, from `from` on.
std::size_t FindPortContaining(const std::vector<std::string>& names, const std::string& part, std::size_t from)
{
    // An empty `part` matches nothing, though std::string::find would find it in every name.
    // OpenDevicePorts relies on this when no pair is known.
    for (std::size_t i = from; i < names.size(); ++i)
        if (!part.empty() && names[i].find(part) != std::string::npos) return i;
    // The size stands for "not found", so callers compare the result with the list's size before
    // they use it as an index.
    return names.size();
}

// The length is tested first, so a message shorter than the prefix is never read past its end.
bool Begins(const uint8_t* bytes, std::size_t length, std::initializer_list<uint8_t> prefix)
{
    return length >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes);
}

} // namespace

// ---------------------------------------------------------------------------
// Ports

TMidiOutCtrl::InPtr TMidiOutCtrl::OpenInputPort(std::size_t index)
{
    // The callback runs on the backend's thread, where the application's
    // services may not be asked: it gets what it needs from here.
    m_zrMode = App().GetZRMode();
    m_contentsClass = App().GetContentsClass();
    m_mainWindow = PlaybackHost().GetMainWindow();
    InPtr in = platform::Midi().OpenInput(index, [this](const uint8_t* bytes, std::size_t length) {
        OnLongData(bytes, length);
    });
    if (!in) return nullptr;
    in->Reset();
    // Armed before Start, because a message may arrive as soon as the input runs and OnLongData
    // drops whatever finds the buffer unarmed.
    m_inputArmed = true;
    if (in->Start() != 0) return nullptr;
    return in;
}

void TMidiOutCtrl::CloseInput()
{
    if (!m_in) return;
    m_in->Stop();
    m_in->Reset();
    m_in.reset();
}

// Closes only the port the engine owns. One borrowed from the thru link stays as it is.
void TMidiOutCtrl::CloseOutput(bool reset)
{
    if (!m_out) return;
    if (reset) m_out->Reset();
    m_out.reset();
}

// A result of 1 does not promise an open output: ZR-1, and ZR-3 or ZR-5 on an engine connection,
// open nothing here and still give 1. Code that sends must check CurrentOut.
int TMidiOutCtrl::OpenPorts()
{
    const ChipMode mode = App().GetZRMode();
    if (mode == chip::kZr2) {
        if (!m_out) {
            // Tested before the cast, which would turn a negative selection into a huge port
            // index.
            if (m_midiOutDevice < 0) return 0;
            m_out = platform::Midi().OpenOutput(std::size_t(m_midiOutDevice));
            if (!m_out) return 0;
        }
        // A missing or failing input is no error in ZR-2: only the output decides the result.
        if (!m_in) {
            const std::vector<std::string> inputs = platform::Midi().GetInputNames();
            const std::size_t i = FindPortContaining(inputs, kQdlIn, 0);
            if (i < inputs.size()) m_in = OpenInputPort(i);
        }
        return 1;
    }
    if (chip::IsZr35(mode) && m_connectionType == kMidiDevice) return OpenDevicePorts();
    return 1;
}

int TMidiOutCtrl::OpenDevicePorts()
{
    IMidiThruLink* thru = PlaybackHost().GetThruLink();
    // A connected thru link already holds an output, so that one is borrowed and no second one is
    // opened. The link keeps ownership, which is why the pointer is raw.
    if (thru && thru->IsConnected()) {
        m_borrowedOut = thru->GetOutPort();
    } else if (!m_out) {
        std::string outName = m_outName;
        // The name kept by FindDevice comes first, then the usual name of the pair found. With
        // neither, the name stays empty and no port is opened.
        if (outName.empty()) outName = m_pairFound == kQdlPair ? kQdlOut : m_pairFound == kUsbPair ? kUsbOut : "";
        const std::vector<std::string> outputs = platform::Midi().GetOutputNames();
        const std::size_t o = FindPortContaining(outputs, outName, 0);
        if (o < outputs.size()) m_out = platform::Midi().OpenOutput(o);
    }
    if (!CurrentOut()) return 0;
    if (!m_in) {
        std::string inName = m_inName;
        if (inName.empty()) inName = m_pairFound == kQdlPair ? kQdlIn : m_pairFound == kUsbPair ? kUsbIn : "";
        const std::vector<std::string> inputs = platform::Midi().GetInputNames();
        // An input that fails on the way is passed over.
        for (std::size_t i = FindPortContaining(inputs, inName, 0); i < inputs.size() && !m_in;
             i = FindPortContaining(inputs, inName, i + 1))
            m_in = OpenInputPort(i);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// One message

bool TMidiOutCtrl::SendLongOn(platform::MidiOutPort& out, const uint8_t* bytes, std::size_t length)
{
    // Both waits are bounded: a port that never takes the message, or never
    // lets it go, makes it a failed send.
    const uint32_t start = m_env.now();
    while (out.SendLong(bytes, length) != 0) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x00000010 it gives 32 ms.
        if (m_env.now() - start >= kLongMessageWaitMs) return false;
        m_env.sleep(kPollMs);
    }
    // The second wait has its own start time, so one message can hold the caller for about 4 s in
    // all.
    const uint32_t sent = m_env.now();
    while (!out.IsLongDone()) {
        if (m_env.now() - sent >= kLongMessageWaitMs) return false;
        m_env.sleep(kPollMs);
    }
    return true;
}

int TMidiOutCtrl::SendMidiMessage(const uint8_t* bytes, std::size_t length)
{
    if (!bytes || length == 0) return 0;
    // Chip modes 1 and 2 reach their device over the MIDI output port only,
    // whatever sound engine connection the chip-mode switch left.
    switch (chip::IsZr12(App().GetZRMode()) ? int(kMidiDevice) : int(m_connectionType)) {
    // Ports are opened for the single message and closed after it, with the thru link taken off
    // the device in between.
    case kMidiDevice: {
        IMidiThruLink* thru = PlaybackHost().GetThruLink();
        const bool thruWasConnected = thru && thru->IsConnected();
        if (thruWasConnected) {
            // The borrowed pointer is dropped before the link disconnects, so that CurrentOut
            // cannot return a port the link has given up. OpenPorts then opens one of the engine's
            // own.
            ReleaseMidiOut();
            thru->Disconnect();
        }
        OpenPorts();
        int result = 0;
        if (platform::MidiOutPort* out = CurrentOut()) {
            // A message that begins with F0 is system exclusive and of any length, so it takes the
            // long way with its waits. Others, such as a program change C0 05, go out as short
            // messages.
            if (bytes[0] == 0xF0)
                result = SendLongOn(*out, bytes, length) ? 1 : 0;
            else
                result = out->SendShort(bytes, length) == 0 ? 1 : 0;
            const ChipMode mode = App().GetZRMode();
            if (m_out) {
                if (chip::IsZr12(mode)) m_out->Reset();
                // Closed before the link is connected again below, so that the engine and the link
                // do not both hold the output.
                if (!(thru && thru->IsConnected())) m_out.reset();
            }
        }
        // A ZR-2 song reports its end on the input: it stays open (and its
        // one buffer armed) from the upload until Stop closes it.
        if (!(App().GetZRMode() == chip::kZr2 && m_run)) CloseInput();
        if (thruWasConnected) thru->Connect();
        return result;
    }
    case kEngine: {
        // The engine is not touched while it plays.
        if (m_run) return 0;
        // Read before the reset, so that the test below sees the state the engine had when the
        // message was asked for.
        const int firmware = m_player.GetFirmwareState();
        m_player.ResetEngine(1, -1);
        if (App().GetZRMode() == chip::kZr3 && firmware == 2) {
            // The mask keeps the volume a legal 7-bit data byte, as a byte of 80 hex or more would
            // break the message: 200 would go out as 72.
            const DeviceBytes volume = DeviceCommand({0x05, 0x7E, 0x09, uint8_t(App().GetMasterVolume() & 0x7F)});
            m_player.SendToEngine(volume.data(), int(volume.size()));
        }
        MainFrame().UpdateControlBar();
        // The engine has just been reset, so neither the song's image nor a file's image may count
        // as loaded any longer.
        MarkDeviceImageStale();
        g_fileImageLoaded = 0;
        return m_player.SendToEngine(bytes, int(length)) == 0 ? 1 : 0;
    }
    // Connections 0, 3 and 4 send nothing and report failure.
    default: return 0;
    }
}

std::size_t TMidiOutCtrl::PackSysEx(const uint8_t* data, std::size_t length, const uint8_t* header,
                                    std::size_t headerLength, bool pack)
{
    DeviceBytes message;
    try {
        message = BuildDeviceMessage(header, headerLength, data, length, pack);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The length returned is that of the finished message, with header, packing and F7 included,
    // not the caller's data length. An empty message is refused by SendMidiMessage and so gives 0
    // too.
    return SendMidiMessage(message.data(), message.size()) ? message.size() : 0;
}

// ---------------------------------------------------------------------------
// Replies

uint8_t TMidiOutCtrl::WaitReply(uint32_t ms)
{
    // The reply byte is not cleared here. Whoever wants a fresh answer sets it to kNoReply before
    // sending, as QueryDeviceState and FindPorts do; otherwise an old answer ends the wait at
    // once.
    const uint32_t start = m_env.now();
    while (m_replyByte == kNoReply && m_env.now() - start < ms) m_env.sleep(kPollMs);
    return m_replyByte;
}

uint8_t TMidiOutCtrl::SendAndWaitReply(const uint8_t* bytes, std::size_t length)
{
    // The devices that play songs made in process answer on the MIDI input;
    // those of the converters' songs are queried.
    switch (chip::ProfileOf(App().GetZRMode()).songs) {
    case chip::SongPath::kZr1:
    case chip::SongPath::kZr2:
        SendMidiMessage(bytes, length);
        return WaitReply(kReplyWaitMs);
    case chip::SongPath::kConverter: return QueryReply(bytes, length);
    case chip::SongPath::kNone: return kNoReply;
    }
    return kNoReply;
}

uint8_t TMidiOutCtrl::SendOnPortPair(platform::MidiOutPort* out, const uint8_t* bytes, std::size_t length)
{
    if (!out) return kNoReply;
    // A message that did not go out gets no answer, so the wait is skipped.
    if (!SendLongOn(*out, bytes, length)) return kNoReply;
    return WaitReply(kPairReplyWaitMs);
}

uint8_t TMidiOutCtrl::QueryReply(const uint8_t* bytes, std::size_t length)
{
    if (m_connectionType == kMidiDevice) {
        IMidiThruLink* thru = PlaybackHost().GetThruLink();
        const bool thruWasConnected = thru && thru->IsConnected();
        if (thruWasConnected) {
            ReleaseMidiOut();
            // With the link already disconnected here, FindPorts sees it as unconnected and does
            // not reconnect it. The device therefore stays free until the answer is in.
            thru->Disconnect();
        }
        uint8_t result = kNoReply;
        OutPtr out;
        InPtr in;
        // The search runs without a query, so the first matching pair that opens is used. With no
        // pair found earlier, nothing is sent and the result is kNoReply.
        const bool opened = m_pairFound == kQdlPair   ? FindQdlPair(out, in, false, m_inName, m_outName, false)
                            : m_pairFound == kUsbPair ? FindUsbPair(out, in, false, m_inName, m_outName, false)
                                                      : false;
        if (opened) result = SendOnPortPair(out.get(), bytes, length);
        if (in) in->Stop();
        // Both ports are closed before the link takes the device back.
        in.reset();
        out.reset();
        if (thruWasConnected) thru->Connect();
        return result;
    }
    if (m_connectionType == kEngine) {
        if (m_player.SendToEngine(bytes, int(length)) != 0) return kNoReply;
        const uint32_t start = m_env.now();
        for (int reads = 0; reads < kEngineReadLimit; ++reads) {
            uint8_t reply[8] = {};
            const int n = m_player.ReadEngineMessage(0, reply, int(sizeof reply));
            if (n < 0) return kNoReply;
            // The value is byte 6, hence at least 7 bytes. Another message is dropped and the next
            // one read at once; only an empty read sleeps.
            if (n >= 7 && Begins(reply, std::size_t(n), {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08})) {
                m_replyByte = reply[6];
                return reply[6];
            }
            if (m_env.now() - start >= kEngineReplyWaitMs) return kNoReply;
            if (n == 0) m_env.sleep(1);
        }
        return kNoReply;
    }
    return kNoReply;
}

uint8_t TMidiOutCtrl::QueryDeviceState(uint8_t argument)
{
    // Play ends before the query, and because Stop must not run on a worker thread, neither may
    // this method.
    Stop();
    m_replyByte = kNoReply;
    const DeviceBytes query = DeviceCommand({0x05, 0x7E, 0x07, uint8_t(argument & 0x7F)});
    const uint8_t answer = SendAndWaitReply(query.data(), query.size());
    // Only the answer to argument 3 is kept as the level, by which MidiInProc chooses the position
    // format it accepts.
    if (answer != kNoReply && argument == 3) m_deviceStateLevel = answer;
    return answer;
}

uint8_t TMidiOutCtrl::WaitDeviceReady()
{
    const ChipMode mode = App().GetZRMode();
    if (!chip::IsZr35(mode) || m_pairFound == kNoPair) return kNoReply;
    // QueryDeviceState calls Stop, so the run flag is taken beforehand and put back after each
    // query. That lets a wait in the middle of an upload keep the engine marked as busy.
    const int run = m_run;
    const uint32_t first = m_env.now();
    for (;;) {
        const uint8_t answer = QueryDeviceState(2);
        m_run = run;
        if (answer != kNoReply) return answer;
        // Checked between queries only, so the last query may run past the 60 s by its own wait.
        // Any answer at all ends the loop, whatever its value.
        if (m_env.now() - first >= kReadyWaitMs) return kNoReply;
        m_env.sleep(kPollMs);
    }
}

// ---------------------------------------------------------------------------
// Finding the device

bool TMidiOutCtrl::FindPorts(OutPtr& out, InPtr& in, bool query, const std::string& inName,
                             const std::string& outName, bool exact, bool keep)
{
    // Names from an earlier search are forgotten first, so after a search that finds nothing both
    // are empty.
    if (keep) {
        m_inName.clear();
        m_outName.clear();
    }
    IMidiThruLink* thru = PlaybackHost().GetThruLink();
    const bool thruWasConnected = thru && thru->IsConnected();
    if (thruWasConnected) {
        ReleaseMidiOut();
        thru->Disconnect();
    }
    const std::vector<std::string> outputs = platform::Midi().GetOutputNames();
    const std::vector<std::string> inputs = platform::Midi().GetInputNames();
    bool found = false;
    for (std::size_t o = 0; o < outputs.size() && !found; ++o) {
        std::string suffix;
        if (exact) {
            if (!EqualNoCase(outputs[o], outName)) continue;
        } else {
            if (!StartsWith(outputs[o], outName)) continue;
            // The rest of the output's name must also end the input's name: "Tavrin USB OUT-2"
            // leaves "-2" and pairs with "Tavrin USB IN-2", not with "Tavrin USB IN".
            suffix = outputs[o].substr(outName.size());
        }
        out = platform::Midi().OpenOutput(o);
        if (!out) continue;
        for (std::size_t i = 0; i < inputs.size() && !found; ++i) {
            if (exact ? inputs[i] != inName
                      : !(StartsWith(inputs[i], inName) && inputs[i].substr(inName.size()) == suffix))
                continue;
            in = OpenInputPort(i);
            if (!in) continue;
            // Without a query, opening both ports is proof enough, and no names are stored.
            if (!query) {
                found = true;
                break;
            }
            // Put back when the candidate fails, so a wrong answer or a silent port does not leave
            // its mark in the reply byte.
            const uint8_t saved = m_replyByte;
            m_replyByte = kNoReply;
            const DeviceBytes ask = DeviceCommand({0x05, 0x7E, 0x07, 0x00});
            // Only the answer 3 identifies the device. A candidate that stays silent costs the
            // full 2 s reply wait before the next is tried.
            if (SendOnPortPair(out.get(), ask.data(), ask.size()) == 3) {
                found = true;
                if (keep) {
                    m_inName = inputs[i];
                    m_outName = outputs[o];
                }
                break;
            }
            m_replyByte = saved;
            in->Stop();
            in.reset();
        }
        // The output stays open while the inputs are tried against it. On success both open ports
        // pass to the caller.
        if (!found) out.reset();
    }
    if (thruWasConnected) thru->Connect();
    return found;
}

bool TMidiOutCtrl::FindQdlPair(OutPtr& out, InPtr& in, bool query, const std::string& inName,
                               const std::string& outName, bool keep)
{
    return FindPorts(out, in, query, inName.empty() ? kQdlIn : inName, outName.empty() ? kQdlOut : outName, true,
                     keep);
}

bool TMidiOutCtrl::FindUsbPair(OutPtr& out, InPtr& in, bool query, const std::string& inName,
                               const std::string& outName, bool keep)
{
    // Names given by the caller must match exactly; otherwise the usual
    // beginnings with one suffix for both.
    if (inName.empty() && outName.empty()) return FindPorts(out, in, query, kUsbIn, kUsbOut, false, keep);
    return FindPorts(out, in, query, inName.empty() ? kUsbIn : inName, outName.empty() ? kUsbOut : outName, true,
                     keep);
}

int TMidiOutCtrl::FindDevice(int type, const std::string& inputName, bool keep)
{
    // On other connections nothing is searched and the pair found earlier stays.
    if (m_connectionType != kMidiDevice) return 0;
    m_replyByte = kNoReply;
    int result = kNoPair;
    // The ports are local to each try, so the QDL pair is closed before the USB pair is tried.
    const auto tryPair = [&](int pair) {
        OutPtr out;
        InPtr in;
        const bool ok = pair == kQdlPair ? FindQdlPair(out, in, true, inputName, std::string(), keep)
                                         : FindUsbPair(out, in, true, inputName, std::string(), keep);
        // The pair opened for the test is closed again.
        if (in) in->Stop();
        return ok;
    };
    if (type == 0) {
        result = tryPair(kQdlPair) ? kQdlPair : tryPair(kUsbPair) ? kUsbPair : kNoPair;
        // A search for either pair replaces the stored one even with "none", while a failed search
        // for one given pair, below, leaves the earlier result.
        m_pairFound = result;
    } else if (type == 1 || type == 2) {
        result = tryPair(type) ? type : kNoPair;
        if (result == type) m_pairFound = result;
    }
    return result;
}

// ---------------------------------------------------------------------------
// The input callback

void TMidiOutCtrl::OnLongData(const uint8_t* bytes, std::size_t length)
{
    // One buffer per opening: the first long message spends it.
    if (!m_inputArmed.exchange(false)) return;
    // The length is cut to the buffer size, so at most 4096 bytes of a message are looked at.
    MidiInProc(bytes, std::min(length, kInputBufferSize));
}

void TMidiOutCtrl::StorePositionReply(int kind, uint32_t position, uint8_t a, uint8_t b, uint8_t c)
{
    m_reportedPosition = position;
    m_replyA = a;
    m_replyB = b;
    // Only the longer reply, kind 2, carries a third byte. Kind 1 leaves the old one in place.
    if (kind == 2) m_replyC = c;
}

void TMidiOutCtrl::MidiInProc(const uint8_t* bytes, std::size_t length)
{
    if (!bytes) return;
    // Every field is read only when the message is long enough to hold it.
    if (length >= 7 && Begins(bytes, length, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08})) m_replyByte = bytes[6];
    // The level decides between the two position formats, so at most one is accepted: level 11
    // takes this one of 12 bytes, level 12 the one of 13 below.
    if (length >= 12 && Begins(bytes, length, {0xF0, 0x43, 0x79, 0x06, 0x7E, 0x05}) && m_deviceStateLevel <= 11) {
        StorePositionReply(1, DecodeDevicePosition(bytes + 6), bytes[10], bytes[11], 0);
        // 0 counts as an answer, unlike kNoReply, so a position reply also ends a WaitReply under
        // way.
        m_replyByte = 0;
    }
    if (length >= 13 && Begins(bytes, length, {0xF0, 0x43, 0x79, 0x06, 0x7E, 0x08}) && m_deviceStateLevel > 11) {
        StorePositionReply(2, DecodeDevicePosition(bytes + 6), bytes[10], bytes[11], bytes[12]);
        m_replyByte = 0;
    }
    // F0 43 79 06 7F 12 is read and ignored.
    static const uint8_t kEndOfPlay[11] = {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x05, 0x00, 0x00, 0x00, 0x00, 0xF7};
    if (length == sizeof kEndOfPlay && std::memcmp(bytes, kEndOfPlay, sizeof kEndOfPlay) == 0) {
        // These are the copies made when the input was opened. A later change of mode or contents
        // class counts only from the next opening.
        const ChipMode mode = m_zrMode;
        const ContentsClass contentsClass = m_contentsClass;
        const bool post = chip::IsZr12(mode) ||
                          (chip::IsZr35(mode) && contents::IsClass1To8(contentsClass) && contentsClass != contents::kClass4);
        // Posted rather than called, because this runs on the MIDI backend's thread and the window
        // must act on its own.
        if (post) AppPostMessage(m_mainWindow, WM_PLAY_END, kPlayEndCode, 0);
    }
}
