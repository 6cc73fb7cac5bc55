#include "playback/midi_out_ctrl.h"

#include <chrono>
#include <system_error>

#include "core/services/app_services.h"
#include "core/chunks/midi_event.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/services/profile_keys.h"
#include "platform/midi_port.h"
#include "platform/tick_count.h"
#include "playback/playback_host.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

namespace {

const char* const kSetting = "Setting";

TMidiOutCtrl::Environment SystemEnvironment()
{
    TMidiOutCtrl::Environment env;
    env.now = [] { return platform::GetTickCount(); };
    env.sleep = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    env.startThread = [](std::thread& thread, std::function<void()> body) {
        try {
            thread = std::thread(std::move(body));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
    return env;
}

int MsOf(const IPlaybackDocument& doc, uint32_t tick) { return int(doc.TicksToMs(int(tick))); }

// The part of the song a ZR-1 round plays, in ms; on only when it is not
// empty.
void WorkOutRange(const IPlaybackDocument& doc, int section, TMidiOutCtrl::SequencerRound& range)
{
    if (section != 0) {
        // From the last mark of the section to the first mark of another
        // section after it; without one, to the last end time seen.
        bool found = false;
        int start = 0;
        int end = 0;
        for (const CMidiEvent* event : doc.GetMidiList()) {
            const int kind = event->GetMarkKind();
            const int begins = MsOf(doc, event->m_tick);
            if (kind == section) {
                start = begins;
                found = true;
            } else if (found && kind != 0 && kind != 8 && kind != 9) {
                end = begins;
                break;
            }
            const int ends = MsOf(doc, event->GetEndTick());
            if (ends > end) end = ends;
        }
        range.rangeOn = found && start < end;
        range.rangeStart = start;
        range.rangeEnd = end;
    } else if (doc.GetMarkerPoint(8) != -1) {
        range.rangeOn = true;
        range.rangeStart = int(doc.TicksToMs(doc.GetMarkerPoint(8)));
        range.rangeEnd = int(doc.TicksToMs(doc.GetMarkerPoint(9)));
    } else if (doc.IsPlayRangeOn()) {
        range.rangeOn = true;
        range.rangeStart = int(doc.TicksToMs(doc.GetPlayRangeStart()));
        range.rangeEnd = int(doc.TicksToMs(doc.GetPlayRangeEnd()));
    }
}

} // namespace

TMidiOutCtrl::TMidiOutCtrl() : m_env(SystemEnvironment())
{
    m_midiOutDevice = App().GetProfileInt(kSetting, "MIDIDeviceOut", 0);
}

TMidiOutCtrl::~TMidiOutCtrl()
{
    Stop();
    // Stop leaves the worker running in chip modes it does not know; the
    // thread must not outlive the engine whatever the mode.
    m_run = 0;
    JoinWorker();
    m_in.reset();
    m_out.reset();
}

void TMidiOutCtrl::SetEnvironment(Environment environment)
{
    const Environment system = SystemEnvironment();
    m_env.now = environment.now ? std::move(environment.now) : system.now;
    m_env.sleep = environment.sleep ? std::move(environment.sleep) : system.sleep;
    m_env.startThread = environment.startThread ? std::move(environment.startThread) : system.startThread;
    m_env.roundWaitMs = environment.roundWaitMs;
}

IPlaybackDocument* TMidiOutCtrl::Document() const { return PlaybackHost().GetDocument(); }

// ---------------------------------------------------------------------------
// Connection

int TMidiOutCtrl::GetDeviceKind(int type) const
{
    IAppServices& app = App();
    const ContentsClass contentsClass = app.GetContentsClass();
    const int maker = app.GetMakerID();
    int kind = 0;
    if (type == 2 || type == 4 || type == 5) {
        switch (contentsClass) {
        case contents::kClass1:
        case contents::kClass7: kind = maker == 2 ? 16 : maker == 4 ? 17 : maker == 5 ? 18 : 0; break;
        case contents::kClass2:
        case contents::kClass5: kind = app.GetUILanguage() == 4 ? 21 : 14; break;
        case contents::kClass3: kind = 12; break;
        case contents::kClass4: kind = 20; break;
        case contents::kClass8: kind = 13; break;
        default: kind = 0; break;
        }
        // The kind chosen in the start-up mode dialog wins wherever the
        // contents class allows a kind at all.
        const int chosen = PlaybackHost().GetPellamModeKind();
        if (kind != 0 && chosen != 0) kind = chosen;
    } else if (type == 3) {
        switch (contentsClass) {
        case contents::kClass1:
        case contents::kClass7: kind = maker == 2 || maker == 5 ? 3 : maker == 4 ? 4 : 0; break;
        case contents::kClass2:
        case contents::kClass5:
        case contents::kClass8: kind = 1; break;
        case contents::kClass3: kind = 2; break;
        case contents::kClass4: kind = 7; break;
        case contents::kClass6: kind = maker == 2 ? 5 : maker == 4 ? 6 : 0; break;
        default: kind = 0; break;
        }
    }
    return kind;
}

int TMidiOutCtrl::GetCreateMode(int type) const
{
    if (type != 2 && type != 3 && type != 4) return 1;
    const ContentsClass contentsClass = App().GetContentsClass();
    const int maker = App().GetMakerID();
    switch (contentsClass) {
    case contents::kClass1:
    case contents::kClass7: return maker == 2 || maker == 4 || maker == 5 ? 6 : 1;
    case contents::kClass4: return 2;
    case contents::kClass6: return type == 3 && (maker == 2 || maker == 4) ? 7 : 1;
    default: return 1;
    }
}

int TMidiOutCtrl::OpenConnection(int type)
{
    if (type == 1) {
        m_connectionType = kMidiDevice;
        return 1;
    }
    int connection = kNoConnection;
    int settingsType = CZrPlaySettings::kEngine;
    switch (type) {
    case 2: connection = kEngine, settingsType = CZrPlaySettings::kEmulator; break;
    case 3: connection = kEngineZr3, settingsType = CZrPlaySettings::kEngine; break;
    case 4: connection = kEngineType2, settingsType = CZrPlaySettings::kEngine; break;
    case 5: connection = kEngine, settingsType = CZrPlaySettings::kEngineNoSetup; break;
    default: m_connectionType = kNoConnection; return 0;
    }
    const int kind = GetDeviceKind(type);
    if (kind == 0) {
        m_connectionType = kNoConnection;
        return 0;
    }

    IAppServices& app = App();
    CZrPlaySettings settings;
    settings.SetType(settingsType);
    settings.SetChip(app.GetZRMode() == chip::kZr5 ? 1 : 0);
    uint8_t profile[4] = {0, 0, 0, 0};
    PlaybackHost().GetDeviceProfile(profile);
    settings.SetDeviceProfile(profile[0], profile[1], profile[2], profile[3]);
    settings.SetGeneration(5);
    const int modeSetting = app.GetProfileInt(kSetting, "ZR-3_ModeSetting", 0);
    settings.SetModeSetting(modeSetting == 1 ? 1 : modeSetting == 2 ? 5 : 0);
    settings.SetStreamPcmReserve(uint8_t(app.GetProfileInt(kSetting, profile_keys::kStreamPcmReserve, 0)));
    settings.SetMasterVolume(100);
    int language = 0;
    if (!app.IsGVSGOn()) {
        const int ui = app.GetUILanguage();
        language = ui == 3 ? 1 : ui == 4 ? 2 : 0;
    }
    settings.SetLanguage(language);
    const int rate = app.GetProfileInt(kSetting, "Emulator_Frequency", 48000);
    settings.SetOutputRate(rate == 22050 || rate == 44100 || rate == 48000 ? rate : 32000);

    if (m_player.SelectDevice(kind, settings) != 1) {
        m_connectionType = kNoConnection;
        return 0;
    }
    m_player.SetNotifyTarget(PlaybackHost().GetMainWindow(), WM_COMMAND, kTransportStopCommand, 0);
    if (settingsType == CZrPlaySettings::kEngine) {
        const int mode = GetCreateMode(type);
        if ((mode == 1 || mode == 6 || mode == 7) && m_player.Create(mode) < 0) {
            m_connectionType = kNoConnection;
            return 0;
        }
    }
    m_connectionType = connection;
    return 1;
}

// ---------------------------------------------------------------------------
// MIDI device selection

std::string TMidiOutCtrl::GetMidiOutDeviceName(int n) const
{
    const std::vector<std::string> names = platform::Midi().GetOutputNames();
    return n >= 0 && std::size_t(n) < names.size() ? names[std::size_t(n)] : std::string();
}

std::string TMidiOutCtrl::GetMidiInDeviceName(int n) const
{
    const std::vector<std::string> names = platform::Midi().GetInputNames();
    return n >= 0 && std::size_t(n) < names.size() ? names[std::size_t(n)] : std::string();
}

int TMidiOutCtrl::SetMidiOutDevice(int n)
{
    if (n < 0 || std::size_t(n) >= platform::Midi().GetOutputNames().size()) return 0;
    m_midiOutDevice = n;
    return 1;
}

// ---------------------------------------------------------------------------
// Threads

bool TMidiOutCtrl::StartWorker(void (TMidiOutCtrl::*proc)())
{
    // A worker that ended by itself still has to be joined before the next.
    JoinWorker();
    m_workerWalksList = proc == &TMidiOutCtrl::SequencerThreadProc;
    return m_env.startThread(m_thread, [this, proc] { (this->*proc)(); });
}

void TMidiOutCtrl::JoinWorker()
{
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) return;
    // A sequencer waiting for its next round wakes to the run flag that the
    // caller cleared; taking the lock orders that after its last look.
    {
        std::lock_guard<std::mutex> lock(m_roundMutex);
    }
    m_roundHanded.notify_all();
    m_thread.join();
    // A request it left is not answered: its song may be gone.
    std::lock_guard<std::mutex> lock(m_roundMutex);
    m_roundWanted = false;
}

bool TMidiOutCtrl::WalksList(const CMidiEventList& list) const
{
    if (!m_workerWalksList || !m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) return false;
    return m_workerDocument && &m_workerDocument->GetMidiList() == &list;
}

void TMidiOutCtrl::PrepareWorker(ChipMode chipMode)
{
    m_workerDocument = Document();
    m_workerSection = m_playSection;
    m_workerOutDevice = m_midiOutDevice;
    m_workerOutputFormat = App().GetProfileInt(kSetting, "OutputFormat", 3);
    // Where the ZR-2 timer counts from.
    IPlaybackDocument* doc = m_workerDocument;
    m_workerOrigin = 0;
    if (m_playSection != 0) {
        m_workerOrigin = 0;
    } else if (chip::IsZr12(chipMode)) {
        if (doc && doc->GetMarkerPoint(8) != -1)
            m_workerOrigin = int(doc->TicksToMs(doc->GetMarkerPoint(8)));
        else if (doc && doc->IsPlayRangeOn())
            m_workerOrigin = int(doc->TicksToMs(doc->GetPlayRangeStart()));
    } else {
        m_workerOrigin = g_playPosition;
    }
}

void TMidiOutCtrl::ReportOutputOpenFailure(int device)
{
    // The device is taken by another application only when it is there: a
    // system without outputs, or without the one chosen, is told so alone.
    const std::size_t outputs = platform::Midi().GetOutputNames().size();
    int message = msg::kMidiDeviceBusy;
    if (outputs == 0)
        message = msg::kMidiNoOutputToOpen;
    else if (device < 0 || std::size_t(device) >= outputs)
        message = msg::kMidiOutputDeviceGone;
    AppPostMessage(m_mainWindow, WM_PLAY_MESSAGE, message, 0);
}

bool TMidiOutCtrl::PostTick()
{
    if (g_notifyBusy) return false;
    AppReplacePostedMessage(m_mainWindow, WM_PLAY_TICK, kPlayTickCode, reinterpret_cast<intptr_t>(this));
    return true;
}

void TMidiOutCtrl::PostPacedTick(uint32_t& last, bool& posted)
{
    // Each notice repaints the song's windows: one a pass would keep the
    // window's thread busy, while the sound keeps its own time regardless.
    const uint32_t now = m_env.now();
    if (posted && now - last < kPlayFollowIntervalMs) return;
    if (!PostTick()) return;
    last = now;
    posted = true;
}

// ---------------------------------------------------------------------------
// Play and stop

int TMidiOutCtrl::Play()
{
    // A worker that ended by itself is joined before what it read is taken
    // anew.
    JoinWorker();
    PlaybackHost().ClearPlayPositionFields();
    m_positionReplied = 0;
    m_mainWindow = PlaybackHost().GetMainWindow();
    const ChipMode zrMode = App().GetZRMode();
    PrepareWorker(zrMode);
    // The engine plays a song as the chip mode's songs are made.
    switch (chip::ProfileOf(zrMode).songs) {
    case chip::SongPath::kZr1:
        m_round = TakeSequencerRound();
        m_run = 1;
        if (!StartWorker(&TMidiOutCtrl::SequencerThreadProc)) {
            // Nothing runs, so nothing would ever clear the flag.
            m_run = 0;
            return 0;
        }
        return 1;
    case chip::SongPath::kZr2:
        m_run = 1;
        if (!UploadImage() || !StartWorker(&TMidiOutCtrl::UploadPlayTimerProc)) {
            m_run = 0;
            return 0;
        }
        return 1;
    case chip::SongPath::kConverter: {
        m_run = 1;
        const int ok = App().GetContentsClass() == contents::kClass4 ? PlayTunlet() : play_midi_list_ZR3();
        if (ok) {
            if (StartWorker(&TMidiOutCtrl::DevicePlayTimerProc)) return 1;
            Stop();
            return 0;
        }
        Stop();
        AppMessageBox(msg::kPlayIllegalStream);
        return 0;
    }
    case chip::SongPath::kNone: return 1;
    }
    return 1;
}

int TMidiOutCtrl::Stop()
{
    switch (chip::ProfileOf(App().GetZRMode()).songs) {
    case chip::SongPath::kZr1:
        m_run = 0;
        JoinWorker();
        break;
    case chip::SongPath::kZr2:
        SendStopMessage();
        CloseOutput(true);
        CloseInput();
        m_run = 0;
        JoinWorker();
        break;
    case chip::SongPath::kConverter:
        m_run = 0;
        if (m_connectionType == kMidiDevice) {
            if (App().GetContentsClass() == contents::kClass4)
                SendSlotTransport(m_currentSlot, 2);
            else
                SendStopMessage();
        } else if (OnEngineConnection()) {
            m_player.Stop(0);
        }
        PlaybackHost().StopDirectPlayAnimation();
        JoinWorker();
        break;
    case chip::SongPath::kNone: break;
    }
    return 1;
}

int TMidiOutCtrl::play_midi_list_ZR3() { return DevicePlayImages().PlaySong(*this); }
int TMidiOutCtrl::PlayTunlet() { return DevicePlayImages().PlayTunlet(*this); }

int TMidiOutCtrl::LoadFileImage(const std::vector<uint8_t>& image)
{
    return DevicePlayImages().LoadFileImage(*this, image);
}

int TMidiOutCtrl::LoadFileTunlet(const std::vector<uint8_t>& image)
{
    return DevicePlayImages().LoadFileTunlet(*this, image);
}

int TMidiOutCtrl::PlayDirect()
{
    JoinWorker();
    m_mainWindow = PlaybackHost().GetMainWindow();
    PrepareWorker(App().GetZRMode());
    DevicePlayImages().StartLoadedImage(*this);
    m_run = 1;
    if (!StartWorker(&TMidiOutCtrl::DevicePlayTimerProc)) {
        m_run = 0;
        return 0;
    }
    PlaybackHost().StartDirectPlayAnimation();
    return 1;
}

// ---------------------------------------------------------------------------
// ZR-1: the sequencer thread

namespace {

struct SoundingNote {
    uint8_t status;
    uint8_t key;
    int endMs;
};

// The sequencer has played to the end (or had nothing to play). Nothing else
// would tell the main frame, which follows the play until it stops, and
// whose Stop is disabled once the engine rests: it hears of it as of a
// device's end of play. The run flag is cleared first, so the notice finds
// the engine at rest.
void EndSequence(std::atomic<int>& run, WindowHandle mainWindow)
{
    run = 0;
    AppPostMessage(mainWindow, WM_PLAY_END, kPlayEndCode, 0);
}

} // namespace

void TMidiOutCtrl::SequencerThreadProc()
{
    std::unique_ptr<platform::MidiOutPort> out =
        m_workerOutDevice >= 0 ? platform::Midi().OpenOutput(std::size_t(m_workerOutDevice)) : nullptr;
    if (!out) {
        // A worker shows no box: the main frame shows this one, and finds
        // the engine at rest when it does.
        m_run = 0;
        ReportOutputOpenFailure(m_workerOutDevice);
        return;
    }
    IPlaybackDocument* doc = m_workerDocument;
    if (!doc) {
        EndSequence(m_run, m_mainWindow);
        return;
    }
    const auto send = [&out](std::initializer_list<uint8_t> bytes) { out->SendShort(bytes.begin(), bytes.size()); };

    for (;;) {
        // The round handed over, then the set-up of the four channels.
        SequencerRound round;
        {
            std::lock_guard<std::mutex> lock(m_roundMutex);
            round = m_round;
        }
        for (uint8_t n = 0; n < 4; ++n) {
            send({uint8_t(0xC0 | n), round.program[n]});
            send({uint8_t(0xB0 | n), 0x07, round.volume[n]});
        }

        const uint32_t timeBase = m_env.now() - uint32_t(round.rangeStart);
        const CMidiEventList& list = doc->GetMidiList();
        auto next = list.begin();
        bool walking = true;
        std::vector<SoundingNote> sounding;
        uint32_t lastTick = 0;
        bool ticked = false;

        for (;;) {
            if (!m_run) {
                m_run = 0;
                return; // closes the output port
            }
            const int elapsed = int(m_env.now() - timeBase);

            // Every event whose time has come goes out in this pass, so that
            // events of one time leave together.
            while (walking && next != list.end()) {
                const CMidiEvent& event = **next;
                const int begins = MsOf(*doc, event.m_tick);
                const uint8_t status = event.GetByte(0);
                const bool noteOn = (status & 0xF0) == 0x90;
                if (round.rangeOn &&
                    ((noteOn && begins < round.rangeStart && MsOf(*doc, event.GetEndTick()) <= round.rangeStart) ||
                     begins > round.rangeEnd)) {
                    ++next;
                    continue;
                }
                if (elapsed < begins) break;
                ++next;
                if (noteOn && event.m_length >= 3) {
                    sounding.push_back({status, event.GetByte(1), MsOf(*doc, event.GetEndTick())});
                    send({status, event.GetByte(1), event.GetByte(2)});
                } else if ((status & 0xF0) == 0xB0 && event.m_length >= 3) {
                    send({status, event.GetByte(1), event.GetByte(2)});
                } else if ((status & 0xF0) == 0xC0 && event.m_length >= 2) {
                    send({status, event.GetByte(1)});
                }
            }

            for (auto it = sounding.begin(); it != sounding.end();) {
                if (elapsed >= it->endMs) {
                    send({it->status, it->key, 0});
                    it = sounding.erase(it);
                } else {
                    ++it;
                }
            }

            m_position = elapsed;
            const bool finished = (!walking || next == list.end()) && sounding.empty();
            const bool repeat = g_repeatOn != 0;
            // The end is told before this pass's position: the main frame
            // stops on it and drops the position that waits behind it.
            if (finished && !repeat) EndSequence(m_run, m_mainWindow);
            PostPacedTick(lastTick, ticked);

            if (finished) {
                if (repeat && AwaitRound()) break; // again from the set-up
                return;                            // closes the output port
            }
            if (round.rangeOn && elapsed >= round.rangeEnd) {
                out->Reset();
                walking = false;
                sounding.clear();
            }
            m_env.sleep(1);
        }
    }
}

TMidiOutCtrl::SequencerRound TMidiOutCtrl::TakeSequencerRound() const
{
    SequencerRound round;
    IPlaybackDocument* doc = m_workerDocument;
    if (!doc) return round;
    uint8_t setup[IPlaybackDocument::kSetupBlockSize] = {};
    doc->GetSetupBlock(setup);
    IPlaybackHost& host = PlaybackHost();
    for (int n = 0; n < 4; ++n) {
        round.program[n] = uint8_t((host.VoiceBankToIndex(setup[n]) + setup[16 + n]) & 0x7F);
        round.volume[n] = uint8_t(setup[32 + n] & 0x7F);
    }
    WorkOutRange(*doc, m_workerSection, round);
    return round;
}

bool TMidiOutCtrl::AwaitRound()
{
    {
        std::lock_guard<std::mutex> lock(m_roundMutex);
        m_roundWanted = true;
    }
    AppPostMessage(m_mainWindow, WM_PLAY_ROUND, kPlayRoundCode, reinterpret_cast<intptr_t>(this));
    // No sound, no position and no clock while it waits: the next round
    // starts where this one ended, when it is handed over. Stop wakes it
    // (JoinWorker). A main thread that does not answer in time (it is busy
    // for seconds) does not hold the song: the round is played as the last
    // one was, and an answer that comes later is not taken.
    const unsigned waitMs = m_env.roundWaitMs ? m_env.roundWaitMs : kRoundWaitMs;
    std::unique_lock<std::mutex> lock(m_roundMutex);
    m_roundHanded.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_roundWanted || !m_run; });
    m_roundWanted = false;
    return m_run != 0;
}

void TMidiOutCtrl::HandOverRound()
{
    if (!m_run || !m_workerWalksList) return;
    {
        std::lock_guard<std::mutex> lock(m_roundMutex);
        if (!m_roundWanted) return;
    }
    // Only this thread clears the request or starts and stops the
    // sequencer, so the song read here is the one the sequencer plays.
    const SequencerRound round = TakeSequencerRound();
    {
        std::lock_guard<std::mutex> lock(m_roundMutex);
        m_round = round;
        m_roundWanted = false;
    }
    m_roundHanded.notify_all();
}

// ---------------------------------------------------------------------------
// ZR-2: the upload and its timer

int TMidiOutCtrl::UploadImage()
{
    CloseOutput(true);
    if (!OpenPorts()) {
        ReportOutputOpenFailure(m_midiOutDevice);
        return 0;
    }
    IPlaybackDocument* doc = Document();
    if (!doc) return 0;
    uint8_t setup[IPlaybackDocument::kSetupBlockSize] = {};
    doc->GetSetupBlock(setup);
    if (doc->IsModified(2)) {
        std::vector<uint8_t> image;
        if (!doc->BuildOrvaImage(setup, image)) return 0;
        if (!SendUploadBegin() || !SendSongPieces(image.data(), image.size()) || !SendUploadEnd()) return 0;
    }
    return SendStartMessage();
}

void TMidiOutCtrl::UploadPlayTimerProc()
{
    const int origin = m_workerOrigin;
    const uint32_t startTick = m_env.now();
    uint32_t lastTick = 0;
    bool ticked = false;
    while (m_run) {
        m_position = int(m_env.now() - startTick) + origin;
        PostPacedTick(lastTick, ticked);
        m_env.sleep(10);
    }
}

// ---------------------------------------------------------------------------
// ZR-3 and ZR-5: the device timer

void TMidiOutCtrl::DevicePlayTimerProc()
{
    uint32_t timeBase = m_env.now() - uint32_t(int(g_playPosition));
    const bool progress = m_workerDocument && m_workerOutputFormat != 0;
    int lastProgress = int(g_playPosition);
    while (m_run) {
        if (m_resyncRequest) {
            timeBase = m_env.now() - uint32_t(int(m_resyncMs));
            m_resyncRequest = 0;
        }
        const int position = int(m_env.now() - timeBase);
        m_position = position;
        if (progress) {
            if (position < lastProgress) {
                lastProgress = position;
            } else if (position - lastProgress > 1000) {
                lastProgress = position;
                AppReplacePostedMessage(m_mainWindow, WM_PLAY_PROGRESS, kPlayProgressCode,
                                        reinterpret_cast<intptr_t>(this));
            }
        }
        PostTick();
        m_env.sleep(kPlayFollowIntervalMs);
    }
}

// ---------------------------------------------------------------------------
// Position

int TMidiOutCtrl::QueryPlayPosition(uint32_t* position, uint8_t* a, uint8_t* b, uint8_t* c)
{
    int answered = 0;
    if (m_connectionType == kMidiDevice) {
        m_replyByte = kNoReply;
        const DeviceBytes query = DeviceCommand({0x06, 0x7E, 0x04});
        if (SendAndWaitReply(query.data(), query.size()) != kNoReply) {
            m_positionReplied = 1;
            answered = 1;
        }
    } else if (OnEngineConnection()) {
        int32_t value = 0;
        const int result = m_player.Control(4, &value, 0);
        if (result >= 0) {
            m_reportedPosition = uint32_t(result);
            answered = 1;
        }
    }
    if (position) *position = m_reportedPosition;
    if (a) *a = m_replyA;
    if (b) *b = m_replyB;
    if (c) *c = m_replyC;
    return answered;
}

void TMidiOutCtrl::RequestResync(int flag, int ms)
{
    m_resyncMs = ms;
    m_resyncRequest = flag;
}

void TMidiOutCtrl::Rewind(int flag)
{
    m_rewind = flag;
    if (flag && OnEngineConnection()) m_player.Seek(0, 0, 0);
}
