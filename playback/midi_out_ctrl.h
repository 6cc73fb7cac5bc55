#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/services/device_services.h"
#include "core/services/modes.h"
#include "playback/device_messages.h"
#include "playback/zr_sound_player.h"

class CMidiEventList;
class CVoiceItem;
class IPlaybackDocument;
namespace platform {
class MidiOutPort;
class MidiInPort;
}

// The playback engine. It makes sound from the current song by chip mode:
// in ZR-1 it sequences the events itself on a worker thread and sends them
// to a MIDI output port; in ZR-2 it uploads the song's ORVA image to the
// device and keeps the position on a worker thread; in ZR-3 and ZR-5 it
// hands a play image to the device or the sound engine, starts it and keeps
// the position on a worker thread. It owns the device connection and the
// sound player, sends the device's command messages, reads the device's
// replies on its MIDI input, and reports to the main frame by posted
// messages only (playback/player_notify.h).
//
// Every operation runs on the main thread. One worker thread runs at a
// time; it shares with the main thread only the atomics below, the
// document's events and timing (which change only through the events'
// gate, core/document/song_events.h), the ZR-1 sequencer's round (handed
// over under its mutex) and the posted messages. Stop must not be called
// from a worker thread.
class TMidiOutCtrl : public IDeviceServices {
public:
    // 0 none, 1 outside MIDI device, 2 sound engine, 3 sound engine with a
    // ZR-3 device, 4 sound engine with play-settings type 2.
    enum Connection { kNoConnection = 0, kMidiDevice = 1, kEngine = 2, kEngineZr3 = 3, kEngineType2 = 4 };
    // The device pair that FindDevice found.
    enum Pair { kNoPair = 0, kQdlPair = 1, kUsbPair = 2 };

    static constexpr std::size_t kInputBufferSize = 4096;

    // How long, in ms of real time, the ZR-1 sequencer waits for the main
    // thread to hand over its next round before it plays the round with
    // what it played the last one with.
    static constexpr unsigned kRoundWaitMs = 2000;

    // Time and threads, replaceable by tests: the tick count in ms, a sleep
    // of some ms, the start of a worker thread (false when it cannot be
    // started), and the longest wait for a round (0: kRoundWaitMs).
    struct Environment {
        std::function<uint32_t()> now;
        std::function<void(unsigned)> sleep;
        std::function<bool(std::thread&, std::function<void()>)> startThread;
        unsigned roundWaitMs = 0;
    };

    TMidiOutCtrl();
    ~TMidiOutCtrl() override;
    TMidiOutCtrl(const TMidiOutCtrl&) = delete;
    TMidiOutCtrl& operator=(const TMidiOutCtrl&) = delete;

    void SetEnvironment(Environment environment);

    // ---- connection ----
    // Type 1 outside device; 2, 4 and 5 the sound engine; 3 the sound engine
    // with a ZR-3 device. 1 on success; 0 leaves connection type 0.
    int OpenConnection(int type);
    int GetConnectionType() const { return m_connectionType; }
    CZrSoundPlayer& GetSoundPlayer() { return m_player; }
    int GetCreateMode(int type) const;
    // The sound-device kind for a connection request; 0 when there is none.
    int GetDeviceKind(int type) const;

    // ---- MIDI device selection ----
    std::string GetMidiOutDeviceName(int n) const;
    std::string GetMidiInDeviceName(int n) const;
    int SetMidiOutDevice(int n);
    int GetMidiOutDevice() const { return m_midiOutDevice; }
    // 0 none, 1 the QDL driver pair, 2 the USB pair.
    int FindDevice(int type, const std::string& inputName = std::string(), bool keep = false);
    int GetDevicePair() const { return m_pairFound; }
    const std::string& GetInputDeviceName() const { return m_inName; }
    const std::string& GetOutputDeviceName() const { return m_outName; }

    void SetPlaySection(int section) { m_playSection = section; }
    int GetPlaySection() const { return m_playSection; }

    // ---- play ----
    int Play();
    int Stop();
    int LoadFileImage(const std::vector<uint8_t>& image);
    int LoadFileTunlet(const std::vector<uint8_t>& image);
    int PlayDirect();
    int play_midi_list_ZR3();
    int PlayTunlet();
    int IsBusy() const { return m_run; }
    // What the ZR-1 sequencer plays a round (once through the song) with
    // besides the song's events and timing: each of the four channels'
    // program and volume (from the set-up block and the voice library) and
    // the part of the song to play, in ms (on only when not empty). Taken
    // from the song on the main thread, at Play and, with Repeat on, before
    // each further round, so that nothing the windows change while the song
    // plays is read under them.
    struct SequencerRound {
        uint8_t program[4] = {};
        uint8_t volume[4] = {};
        bool rangeOn = false;
        int rangeStart = 0;
        int rangeEnd = 0;
        bool operator==(const SequencerRound&) const = default;
    };
    // The main frame's answer to WM_PLAY_ROUND: the sequencer that waits to
    // play the song again is handed its next round, taken from the song now.
    // Does nothing when no sequencer waits. Main thread.
    void HandOverRound();
    // Whether a player of this engine walks the event list from a thread of
    // its own that is not the caller's: the ZR-1 sequencer playing it, from
    // its start until Stop (or the next start) joins it. The song's events
    // ask it before they change (core/services/song_change_services.h).
    // Main thread.
    bool WalksList(const CMidiEventList& list) const;

    // ---- position ----
    int QueryPlayPosition(uint32_t* position, uint8_t* a, uint8_t* b, uint8_t* c);
    uint8_t GetReplyByteA() const { return m_replyA; }
    uint8_t GetReplyByteB() const { return m_replyB; }
    uint8_t GetReplyByteC() const { return m_replyC; }
    void RequestResync(int flag, int ms);
    void Rewind(int flag);
    int IsRewind() const { return m_rewind; }
    void ClearRewind() { m_rewind = 0; }
    void ClearPosition() { m_player.ClearPosition(); }
    int GetPosition() const { return m_position; }
    void SetPosition(int ms) { m_position = ms; }
    int GetPositionReplied() const { return m_positionReplied; }
    // The last position the device or the engine reported.
    uint32_t GetReportedPosition() const { return m_reportedPosition; }
    uint8_t GetDeviceStateLevel() const { return m_deviceStateLevel; }
    uint8_t GetReplyByte() const { return m_replyByte; }
    int GetCurrentSlot() const { return m_currentSlot; }
    void SetCurrentSlot(int slot) { m_currentSlot = uint8_t(slot & 3); }
    bool IsSlotLoaded(int slot) const { return slot >= 0 && slot < 4 && m_slotFlags[slot]; }

    int DownloadFirmware(const void* data, int size, int mode) { return m_player.DownloadFirmware(data, size, mode); }
    int GetEmuInfo(int n) { return m_player.GetEmuInfo(n); }

    // ---- message transport ----
    // Sends one message on the current connection; 1 when it went out.
    int SendMidiMessage(const uint8_t* bytes, std::size_t length);
    int SendMidiMessage(const DeviceBytes& message) { return SendMidiMessage(message.data(), message.size()); }
    // header + data (packed when asked) + F7 as one message; its length, or
    // 0 when it could not be built or sent.
    std::size_t PackSysEx(const uint8_t* data, std::size_t length, const uint8_t* header, std::size_t headerLength,
                          bool pack);
    // The reply byte, or 255.
    uint8_t SendAndWaitReply(const uint8_t* bytes, std::size_t length);
    uint8_t QueryReply(const uint8_t* bytes, std::size_t length);
    uint8_t QueryDeviceState(uint8_t argument);
    uint8_t WaitDeviceReady();
    // The MIDI input callback: one long message as it arrived.
    void MidiInProc(const uint8_t* bytes, std::size_t length);
    // Opens what the chip mode needs before anything is sent; 0 on failure.
    int OpenPorts();
    // Forgets the output port borrowed from the thru link.
    void ReleaseMidiOut() { m_borrowedOut = nullptr; }
    bool HasOutputPort() const { return CurrentOut() != nullptr; }
    bool HasInputPort() const { return m_in != nullptr; }

    // ---- device commands ----
    int SendUploadBegin();  // through QueryReply in chip modes 3 and 5
    int SendUploadEnd();
    int SendStartMessage(); // F0 43 79 05 7E 03 01 F7
    int SendStopMessage();  // F0 43 79 05 7E 03 00 F7
    // The song image in pieces (connection 1); 0 when a wait for the device
    // failed or a piece did not go out.
    int SendSongPieces(const uint8_t* data, std::size_t length);
    int SendRepeat(int repeatOn);
    int SendMasterVolume(int volume);
    int SendSeek(uint32_t position, int force);
    int SendSlotClear(int slot);
    int SendSlotData(int n, const uint8_t* data, std::size_t length, bool pack);
    int SendSlotReady(int slot);
    int SendSlotRepeat(int slot, int repeatOff);
    int SendSlotTransport(int slot, int transport);
    int SendSlotLink(int slot, int mask);
    int SendSlotSeek(int slot, uint32_t position);
    int SendEqualizer(int value);
    int SendHeadphoneVolume(int a, int b);
    int SendSpeakerVolume(int value);
    int SendBlinkLed(int value);
    int SendBlinkMtr(int value);
    int SendTempoControl(int value);
    int SendKeyControl(int value);
    int SendFreeVoice(const CVoiceItem& voice);
    int SendDeleteVoiceWave(int waveNumber);
    int SendStreamPcmWave(int id, bool stereo, int format, int samplingRate, const uint8_t* data,
                          std::size_t length);
    int SendStreamPcmVelocity(int id, int v, int w);
    // The pair message of two stream-PCM slots (F0 43 79 06 7F 08 id v w F7):
    // the same bytes under the name the map window uses.
    int SendStreamPcmPair(int id, int v, int w) { return SendStreamPcmVelocity(id, v, w); }
    int SendStreamPcmPanpot(int id, int v, int w);
    int SendModeSetting(int value);
    int SendDeviceProfile(int a, int b, int c, int d);
    int SendPlayMark(uint32_t ms);
    int SendPlayEndPoint(uint32_t ms);
    int SendBulkDump(const uint8_t* data, std::size_t length);
    int SendBankSelect(int channel, int msb, int lsb);
    int SendProgramChange(int channel, int program);
    int SendVoiceAudition(int channel, int note, int velocity, int msb, int lsb, int program);
    int SendGvType(int channel, int type);
    int SendGvVoice(const uint8_t* data, std::size_t length);

    // ---- what the song model sends (IDeviceServices) ----
    int SendVoice(const CVoiceItem& voice, int sendWave) override;
    int SendVoiceWave(const CVoiceItem& voice) override;
    int SendWaveToDevice(const DeviceWaveData& wave) override;
    int SendDeleteStreamPcmWave(int id) override;
    int SendWaveTableData(int index, const uint8_t* data, int size) override;
    int SendDeleteWaveTableData(int index) override;
    int SendStreamPcmReserve(int value) override;
    int SendChannelSwitch(int channel, int on) override;
    int SendGvSetting(int channel, int type) override { return SendGvType(channel, type); }
    int SendGvVoiceData(const uint8_t* data, int size) override
    {
        return SendGvVoice(data, data && size > 0 ? std::size_t(size) : 0);
    }
    int SendGvScript(int id, const char* text, int length) override;

private:
    using OutPtr = std::unique_ptr<platform::MidiOutPort>;
    using InPtr = std::unique_ptr<platform::MidiInPort>;

    // ---- threads ----
    bool StartWorker(void (TMidiOutCtrl::*proc)());
    void JoinWorker();
    void SequencerThreadProc();
    void UploadPlayTimerProc();
    void DevicePlayTimerProc();
    int UploadImage();
    // What a worker reads of the document and the settings, taken before it
    // starts.
    void PrepareWorker(ChipMode chipMode);
    // The sequencer's next round, taken from the worker's song (main
    // thread).
    SequencerRound TakeSequencerRound() const;
    // The sequencer at the end of a round with Repeat on: asks the main
    // frame for the next round (WM_PLAY_ROUND) and waits until it is handed
    // over or the wait's bound has passed (true: the round before is played
    // again as it was), or the engine stops (false).
    bool AwaitRound();
    // Posts a position notice unless the main frame is refreshing; true when
    // posted.
    bool PostTick();
    // A position notice of the ZR-1 sequencer or the ZR-2 timer, at the
    // windows' pace (kPlayFollowIntervalMs): `last` is the clock of the
    // worker's last notice, `posted` whether it posted one yet.
    void PostPacedTick(uint32_t& last, bool& posted);
    // Asks the main frame to say that MIDI output `device` did not open
    // (message 7002), with the system's reason when it is another one than
    // the message's.
    void ReportOutputOpenFailure(int device);

    // ---- ports ----
    platform::MidiOutPort* CurrentOut() const { return m_borrowedOut ? m_borrowedOut : m_out.get(); }
    int OpenDevicePorts();
    // Opens input port `index` with the callback and starts it.
    InPtr OpenInputPort(std::size_t index);
    void CloseInput();
    void CloseOutput(bool reset);
    // A long message on a port: taken, then left the port, each within 2 s.
    bool SendLongOn(platform::MidiOutPort& out, const uint8_t* bytes, std::size_t length);
    uint8_t SendOnPortPair(platform::MidiOutPort* out, const uint8_t* bytes, std::size_t length);
    uint8_t WaitReply(uint32_t ms);
    bool FindPorts(OutPtr& out, InPtr& in, bool query, const std::string& inName, const std::string& outName,
                   bool exact, bool keep);
    bool FindQdlPair(OutPtr& out, InPtr& in, bool query, const std::string& inName, const std::string& outName,
                     bool keep);
    bool FindUsbPair(OutPtr& out, InPtr& in, bool query, const std::string& inName, const std::string& outName,
                     bool keep);
    void OnLongData(const uint8_t* bytes, std::size_t length);
    void StorePositionReply(int kind, uint32_t position, uint8_t a, uint8_t b, uint8_t c);

    // ---- senders ----
    bool OnDeviceConnection() const { return m_connectionType == kMidiDevice || m_connectionType == kEngine; }
    bool OnEngineConnection() const { return m_connectionType >= kEngine && m_connectionType <= kEngineType2; }
    // Sends a command on connections 1 and 2: 1 when it went out; other
    // connections send nothing and give 1.
    int SendDeviceCommand(const DeviceBytes& message);
    // Pieces of at most 3500 data bytes, each a packed message with the
    // header that `header` gives for it (more pieces follow or not); waits
    // for the device before the pieces that `waitBefore` selects.
    int SendPieces(const uint8_t* data, std::size_t length,
                   const std::function<DeviceBytes(bool more)>& header,
                   const std::function<bool(bool more)>& waitBefore);
    int SwapGvChannel(int channel) const;
    int SendRegisterWrites(std::initializer_list<std::pair<uint8_t, uint8_t>> writes);
    void MarkDeviceImageStale();
    IPlaybackDocument* Document() const;

    CZrSoundPlayer m_player;
    std::atomic<int> m_connectionType{kEngine};
    std::atomic<int> m_positionReplied{0};
    std::atomic<uint8_t> m_deviceStateLevel{0};
    uint8_t m_currentSlot = 0;
    uint8_t m_slotFlags[16] = {};
    int m_rewind = 0;
    std::atomic<int> m_resyncMs{0};
    std::atomic<int> m_resyncRequest{0};
    std::atomic<uint8_t> m_replyA{0};
    std::atomic<uint8_t> m_replyB{0};
    std::atomic<uint8_t> m_replyC{0};
    std::atomic<uint32_t> m_reportedPosition{0};
    std::atomic<uint8_t> m_replyByte{kNoReply};
    int m_playSection = 0;
    int m_midiOutDevice = 0;
    std::thread m_thread;
    std::atomic<int> m_run{0};
    std::atomic<int> m_position{0};
    int m_pairFound = kNoPair;
    OutPtr m_out;
    platform::MidiOutPort* m_borrowedOut = nullptr;
    InPtr m_in;
    std::string m_inName;
    std::string m_outName;

    // The one input buffer: armed when a port opens, spent by the first long
    // message that arrives.
    std::atomic<bool> m_inputArmed{false};
    // What the input callback needs of the application, taken on the main
    // thread whenever an input port opens.
    std::atomic<ChipMode> m_zrMode{};
    std::atomic<ContentsClass> m_contentsClass{};
    std::atomic<WindowHandle> m_mainWindow{nullptr};
    // Taken on the main thread for the worker threads.
    IPlaybackDocument* m_workerDocument = nullptr;
    // The worker started last walks the document's event list.
    bool m_workerWalksList = false;
    int m_workerSection = 0;
    int m_workerOutDevice = 0;
    int m_workerOutputFormat = 0;
    int m_workerOrigin = 0;
    // The sequencer's round: set at Play before the thread starts, then
    // handed over by HandOverRound while the sequencer waits for it.
    std::mutex m_roundMutex;
    std::condition_variable m_roundHanded;
    bool m_roundWanted = false;
    SequencerRound m_round;

    Environment m_env;
};
