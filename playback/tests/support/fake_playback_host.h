/*
 * Lets a test run the playback engine without the program around it. The public fields work both
 * ways: a test sets those the fakes answer from, and reads the counters and lists they fill in.
 * ScopedPlaybackHost makes the host and the play images known to the engine, while the document
 * and the thru link stay null until a test points the host at its own. VirtualClock is handed over
 * separately, through the engine's environment.
 */
#pragma once
// The engine's surroundings for its tests: a song, a host, play images that
// succeed or fail as told, and a clock that moves only when the engine
// sleeps.
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/chunks/midi_event.h"
#include "playback/midi_out_ctrl.h"
#include "playback/playback_host.h"

// A song whose tick is `msPerTick` ms.
class FakePlaybackDocument : public IPlaybackDocument {
public:
    CMidiEventList events;
    uint8_t setup[kSetupBlockSize] = {};
    float msPerTick = 1.0f;
    // -1 marks a marker that is not set.
    int markers[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool rangeOn = false;
    int rangeStart = 0;
    int rangeEnd = 0;
    // Starts with bit 2 set, so the song counts as changed until SetModified(4) clears it.
    std::atomic<int> changeFlags{2};
    std::vector<int> modifiedCalls;
    std::vector<uint8_t> orvaImage;
    bool orvaBuilds = true;
    int orvaBuilt = 0;
    int gvSetId = -1;
    int gvSetType = 0;

    // Events are appended as they come, without sorting, so a test adds them in the order the list
    // should have.
    void Add(uint32_t tick, uint32_t endTick, std::initializer_list<uint8_t> bytes, int mark = 0)
    {
        events.push_back(new CMidiEvent(tick, endTick, uint32_t(bytes.size()), bytes.begin(), mark));
    }

    const CMidiEventList& GetMidiList() const override { return events; }
    // At 0.5 ms a tick, tick 480 lies at 240 ms.
    float TicksToMs(int tick) const override { return float(tick) * msPerTick; }
    void GetSetupBlock(uint8_t* block) override
    {
        NoteRead();
        // The caller's block must have room for kSetupBlockSize bytes.
        std::memcpy(block, setup, kSetupBlockSize);
    }
    int GetMarkerPoint(int kind) const override
    {
        NoteRead();
        // A kind outside 0 to 9 reads the same as a marker that is not set.
        return kind >= 0 && kind < 10 ? markers[kind] : -1;
    }
    bool IsPlayRangeOn() const override
    {
        NoteRead();
        return rangeOn;
    }
    int GetPlayRangeStart() const override
    {
        NoteRead();
        return rangeStart;
    }
    int GetPlayRangeEnd() const override
    {
        NoteRead();
        return rangeEnd;
    }
    // The threads that read the set-up block, the markers or the play range,
    // one entry a read: what the windows change while a song plays.
    std::vector<std::thread::id> SetUpReads() const
    {
        // The list is copied under the lock, so a test may look at it while another thread goes on
        // reading the song.
        std::lock_guard<std::mutex> lock(m_readMutex);
        return m_setUpReads;
    }
    // Gives the matching bits, not 0 or 1: flags 2 with mask 3 give 2.
    int IsModified(int mask) const override { return changeFlags & mask; }
    // Kind 4 clears bit 2, kinds 3 and 0 are only recorded, and any other kind is added to the
    // flags. From the initial 2, SetModified(4) gives 0 and SetModified(1) after it gives 1.
    void SetModified(int kind) override
    {
        modifiedCalls.push_back(kind);
        if (kind == 4)
            changeFlags &= ~2;
        else if (kind != 3 && kind != 0)
            changeFlags |= kind;
    }
    bool BuildOrvaImage(const uint8_t*, std::vector<uint8_t>& image) override
    {
        ++orvaBuilt;
        // The image is handed over and the call counted even when the build is told to fail, so a
        // caller has to go by the result.
        image = orvaImage;
        return orvaBuilds;
    }
    int GetGvScriptSetId() const override { return gvSetId; }
    int GetGvScriptSetType() const override { return gvSetType; }

private:
    void NoteRead() const
    {
        std::lock_guard<std::mutex> lock(m_readMutex);
        m_setUpReads.push_back(std::this_thread::get_id());
    }
    // Mutable, as the reads being noted are const methods.
    mutable std::mutex m_readMutex;
    mutable std::vector<std::thread::id> m_setUpReads;
};

class FakePlaybackHost : public IPlaybackHost {
public:
    IPlaybackDocument* document = nullptr;
    WindowHandle mainWindow = reinterpret_cast<WindowHandle>(0x5150);
    uint8_t profile[4] = {0, 0, 0, 0};
    int pellamModeKind = 0;
    int voiceBankBase = 0; // VoiceBankToIndex adds it
    int positionClears = 0;
    int animationStops = 0;
    int animationStarts = 0;
    IMidiThruLink* thru = nullptr;

    IPlaybackDocument* GetDocument() override { return document; }
    WindowHandle GetMainWindow() override { return mainWindow; }
    int VoiceBankToIndex(int value) override { return value + voiceBankBase; }
    void GetDeviceProfile(uint8_t out[4]) override { std::memcpy(out, profile, 4); }
    int GetPellamModeKind() override { return pellamModeKind; }
    void ClearPlayPositionFields() override { ++positionClears; }
    void StopDirectPlayAnimation() override { ++animationStops; }
    void StartDirectPlayAnimation() override { ++animationStarts; }
    IMidiThruLink* GetThruLink() override { return thru; }
};

class FakePlayImages : public IDevicePlayImages {
public:
    // One result for all five methods; only PlaySong and PlayTunlet are counted.
    int songResult = 1;
    int songs = 0;
    int tunlets = 0;
    // The comma counts the call first and then returns songResult.
    int PlaySong(TMidiOutCtrl&) override { return ++songs, songResult; }
    int PlayTunlet(TMidiOutCtrl&) override { return ++tunlets, songResult; }
    int LoadFileImage(TMidiOutCtrl&, const std::vector<uint8_t>&) override { return songResult; }
    int LoadFileTunlet(TMidiOutCtrl&, const std::vector<uint8_t>&) override { return songResult; }
    int StartLoadedImage(TMidiOutCtrl&) override { return songResult; }
};

// Installs a host and play images for the lifetime of the object.
struct ScopedPlaybackHost {
    FakePlaybackHost host;
    FakePlayImages images;
    ScopedPlaybackHost()
    {
        // The addresses of this object's own members are installed, which is why it cannot be
        // copied.
        InstallPlaybackHost(&host);
        InstallDevicePlayImages(&images);
    }
    ~ScopedPlaybackHost()
    {
        // Runs before the members are destroyed, so the installed pointers never outlast what they
        // point at.
        InstallPlaybackHost(nullptr);
        InstallDevicePlayImages(nullptr);
    }
    ScopedPlaybackHost(const ScopedPlaybackHost&) = delete;
    ScopedPlaybackHost& operator=(const ScopedPlaybackHost&) = delete;
};

// Time that passes only when the engine sleeps: every wait and every worker
// pass lands on exact milliseconds.
class VirtualClock {
public:
    explicit VirtualClock(uint32_t start = 100000) : m_now(start) {}
    uint32_t Now() const { return m_now; }
    void Advance(unsigned ms) { m_now += ms; }
    TMidiOutCtrl::Environment Environment()
    {
        TMidiOutCtrl::Environment env;
        // Both functions keep a pointer to this clock, so it must outlive the engine that gets
        // them; declare it first.
        env.now = [this] { return Now(); };
        env.sleep = [this](unsigned ms) {
            // Sleeping returns at once with the time moved on: sleep(10) at 100000 leaves 100010.
            // The yield gives other threads a chance to run, since no real time is spent waiting.
            Advance(ms);
            std::this_thread::yield();
        };
        return env;
    }

private:
    // Atomic, as the engine's worker and the test may read and advance it from different threads.
    std::atomic<uint32_t> m_now;
};
