/*
 * Answers the entries of the sound libraries by keeping time only: songs and Tunlet slots have
 * statuses, positions and ends of play, but no sound is made. Open picks a library family by name,
 * Symbol turns entry names into functions, and those that need state forward to one shared Engine.
 * The engine changes its plays under one mutex, and a play that runs once gets a timer thread that
 * reports its end through a callback. Halted timer threads are joined, and callbacks called, only
 * after that mutex is released. The last Close resets the engine.
 */
#include "playback/silent_engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "playback/sound_engine_entries.h"
#include "playback/tunlet_image_length.h"

namespace silent_engine {
namespace {

using Clock = std::chrono::steady_clock;

// A song whose length the image does not tell plays this long.
constexpr int32_t kUnknownLengthMs = 10 * 60 * 1000;
// The version word of the firmware this program is made for.
constexpr int32_t kEmuInfoVersion = 0x01040102;
// Slots are numbered 0 to 3; the same number is the slot's bit in a link mask.
constexpr int kTunletSlots = 4;

// The statuses a play moves through as it is started, paused and stopped:
// a song stands ready at 3 and plays at 4, a slot with data stands ready at
// 2 and plays at 3; both are paused at 5.
constexpr int32_t kSongReady = 3;
constexpr int32_t kSongPlaying = 4;
constexpr int32_t kSlotReady = 2;
constexpr int32_t kSlotPlaying = 3;
constexpr int32_t kPaused = 5;

// One thing that plays: a loaded song or a Tunlet slot.
struct Play {
    // 0 is a slot without data. A song gets 1 from Load and Close, 2 from Open and 3 from Standby.
    int32_t status = 0;
    int32_t lengthMs = 0;
    int32_t playLengthMs = 0;  // with the slots linked to it, while it runs
    int32_t positionMs = 0;    // where the clock stands while it is stopped
    Clock::time_point startedAt{};
    bool running = false;      // the clock runs from startedAt
    bool once = true;          // reports its end; otherwise loops
    uint64_t token = 0;        // a running timer ends only with its own token
    std::thread timer;
    // Songs
    int32_t handle = -1;
    ZrSoundCallback callback = nullptr;
    // Tunlet slots
    int32_t slot = -1;
    int32_t volume = 127;
    int32_t panpot = 64;
    int32_t link = 0;
};

using PlayPtr = std::shared_ptr<Play>;
using Joins = std::vector<std::thread>;

class Engine {
public:
    // The timers use the engine's mutex and condition variable, so they are joined before the
    // members go.
    ~Engine() { Reset(); }

    void AddUser()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        ++m_users;
    }
    void RemoveUser()
    {
        // The count drops under the lock, but Reset takes the same mutex, which is not recursive,
        // so it has to wait until the block has ended. A count already at 0 stays there and
        // triggers no reset.
        bool last;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            last = m_users > 0 && --m_users == 0;
        }
        if (last) Reset();
    }

    // ---- ZrSound ----

    int32_t Create()
    {
        // The handle is only a number, counted up from 0. Nothing is stored for it until Load
        // files a song under it.
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_nextHandle++;
    }

    // The image is measured before the lock is taken, and the song keeps only the resulting
    // length, not the data pointer. An empty image or one without a known length gets 600000 ms.
    // The answer is the data handle, a count separate from Create's, by which the other song calls
    // find the play.
    int32_t Load(int32_t handle, const void* data, int32_t size, ZrSoundCallback callback)
    {
        auto play = std::make_shared<Play>();
        const int32_t length = size > 0 ? TunletImageLengthMs(data, std::size_t(size)) : -1;
        play->lengthMs = length >= 0 ? length : kUnknownLengthMs;
        play->status = 1;
        play->handle = handle;
        play->callback = callback;
        std::lock_guard<std::mutex> lk(m_mutex);
        const int32_t dataHandle = m_nextData++;
        m_songs[dataHandle] = std::move(play);
        return dataHandle;
    }

    int32_t Control(int32_t dataHandle, int32_t code)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const PlayPtr p = Song(dataHandle);
        // Code 6 asks the status, 4 the position and 5 the length. An unknown data handle reads as
        // status 0 but as -1 for every other code.
        switch (code) {
        case 6: return p ? p->status : 0;
        case 4: return p ? Position(*p) : -1;
        case 5: return p ? p->lengthMs : -1;
        default: return p ? 0 : -1;
        }
    }

    // Open, Standby and Close: a new status; the clock stops.
    int32_t SetStatus(int32_t dataHandle, int32_t status)
    {
        return ChangeSong(dataHandle, [&](const PlayPtr& p, Joins& joins) {
            Halt(*p, joins);
            p->status = status;
            // Open (2) and Close (1) rewind. Standby (3) keeps the position that Halt has just
            // frozen, so an earlier Seek still counts at Start.
            if (status < 3) p->positionMs = 0;
        });
    }

    // Plays on from the stored position, not from 0, so a Seek made beforehand decides where the
    // song begins.
    int32_t Start(int32_t dataHandle, int32_t repeat)
    {
        return ChangeSong(dataHandle, [&](const PlayPtr& p, Joins& joins) {
            StartPlaying(p, repeat, kSongPlaying, joins);
        });
    }

    int32_t Stop(int32_t dataHandle)
    {
        return ChangeSong(dataHandle, [&](const PlayPtr& p, Joins& joins) {
            StopPlaying(*p, kSongPlaying, kSongReady, joins);
        });
    }

    // Only a playing song is paused; at any other status nothing changes, and the answer is still
    // 0.
    int32_t Pause(int32_t dataHandle)
    {
        return ChangeSong(dataHandle,
                          [&](const PlayPtr& p, Joins& joins) { PausePlaying(*p, kSongPlaying, joins); });
    }

    int32_t Restart(int32_t dataHandle)
    {
        return ChangeSong(dataHandle,
                          [&](const PlayPtr& p, Joins& joins) { ResumePaused(p, kSongPlaying, joins); });
    }

    int32_t Seek(int32_t dataHandle, int32_t position)
    {
        return ChangeSong(dataHandle, [&](const PlayPtr& p, Joins& joins) { SeekTo(p, position, joins); });
    }

    int32_t Unload(int32_t dataHandle)
    {
        return ChangeSong(dataHandle, [&](const PlayPtr& p, Joins& joins) {
            Halt(*p, joins);
            p->status = 0;
            // ChangePlay still holds its own pointer to the play, so erasing the map entry does
            // not destroy it during the change.
            m_songs.erase(dataHandle);
        });
    }

    int32_t Delete(int32_t handle)
    {
        return ChangeAll([&](Joins& joins) {
            for (auto it = m_songs.begin(); it != m_songs.end();) {
                if (it->second->handle == handle) {
                    // Halt moves the timer thread out first: destroying a play whose thread is
                    // still joinable would end the program.
                    Halt(*it->second, joins);
                    it = m_songs.erase(it);
                } else {
                    ++it;
                }
            }
        });
    }

    // Terminating the engine stops whatever plays.
    int32_t StopAll()
    {
        // Only plays that run or are paused are touched. Songs stay loaded and slots keep their
        // data, so both can be started again.
        return ChangeAll([&](Joins& joins) {
            for (auto& [dataHandle, p] : m_songs) StopPlaying(*p, kSongPlaying, kSongReady, joins);
            for (auto& p : m_slots) StopPlaying(*p, kSlotPlaying, kSlotReady, joins);
        });
    }

    // ---- messages ----

    int32_t SetMidiMsg(const uint8_t* message, int32_t length)
    {
        if (!message || length <= 0) return -1;
        static const uint8_t kStateQuery[] = {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07};
        // Six bytes are compared, but at least one more has to follow them. The reply waits in the
        // queue until GetMidiMsg fetches it; other messages are accepted and dropped.
        if (length >= 7 && std::memcmp(message, kStateQuery, sizeof kStateQuery) == 0) {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_replies.push_back({0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x00, 0xF7});
        }
        return 0;
    }

    // Hands out the oldest reply and answers its size, 8 for the one that SetMidiMsg queues, or -1
    // when none is waiting.
    int32_t GetMidiMsg(uint8_t* buffer, int32_t size)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (m_replies.empty()) return -1;
        std::vector<uint8_t> reply = std::move(m_replies.front());
        m_replies.pop_front();
        if (!buffer || size < 0 || std::size_t(size) < reply.size()) return -1;
        std::memcpy(buffer, reply.data(), reply.size());
        return int32_t(reply.size());
    }

    // ---- Tunlet ----

    PlayPtr SlotAt(int32_t slot) { return slot >= 0 && slot < kTunletSlots ? m_slots[std::size_t(slot)] : nullptr; }

    int32_t SetData(int32_t slot, const void* data, int32_t size)
    {
        if (!data || size <= 0) return -1;
        // Loading over a playing slot stops it first. Volume, panpot and link belong to the slot,
        // not to the data, and stay as they are.
        return ChangeSlot(slot, [&](const PlayPtr& p, Joins& joins) {
            Halt(*p, joins);
            const int32_t length = TunletImageLengthMs(data, std::size_t(size));
            p->lengthMs = length >= 0 ? length : kUnknownLengthMs;
            p->positionMs = 0;
            p->status = kSlotReady;
        });
    }

    int32_t RemoveData(int32_t slot)
    {
        return ChangeSlot(slot, [&](const PlayPtr& p, Joins& joins) { Empty(*p, joins); });
    }

    int32_t TunletPlay(int32_t slot, int32_t repeat)
    {
        // Only a slot with data plays.
        auto withData = [&]() -> PlayPtr {
            // ChangePlay calls this under the lock, so the data cannot be removed between the
            // check and the start.
            PlayPtr p = SlotAt(slot);
            return p && p->status != 0 ? p : nullptr;
        };
        return ChangePlay(withData, [&](const PlayPtr& p, Joins& joins) {
            StartPlaying(p, repeat, kSlotPlaying, joins);
        });
    }

    int32_t TunletPause(int32_t slot)
    {
        return ChangeSlot(slot, [&](const PlayPtr& p, Joins& joins) { PausePlaying(*p, kSlotPlaying, joins); });
    }

    int32_t TunletRestart(int32_t slot)
    {
        return ChangeSlot(slot, [&](const PlayPtr& p, Joins& joins) { ResumePaused(p, kSlotPlaying, joins); });
    }

    int32_t TunletStop(int32_t slot)
    {
        return ChangeSlot(slot, [&](const PlayPtr& p, Joins& joins) {
            StopPlaying(*p, kSlotPlaying, kSlotReady, joins);
        });
    }

    int32_t TunletSeek(int32_t slot, int32_t position)
    {
        return ChangeSlot(slot, [&](const PlayPtr& p, Joins& joins) { SeekTo(p, position, joins); });
    }

    int32_t Kill()
    {
        return ChangeAll([&](Joins& joins) {
            for (auto& p : m_slots) {
                Empty(*p, joins);
                // Unlike RemoveData, this also clears the link; volume and panpot survive both.
                p->link = 0;
            }
        });
    }

    enum class SlotValue { Status, Position, Length, Volume, Link, Panpot };
    // A slot number outside 0 to 3 answers -1. The position is worked out from the clock at the
    // moment of the call; the other values are read as stored.
    int32_t GetSlotValue(int32_t slot, SlotValue what)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const PlayPtr p = SlotAt(slot);
        if (!p) return -1;
        switch (what) {
        case SlotValue::Status: return p->status;
        case SlotValue::Position: return Position(*p);
        case SlotValue::Length: return p->lengthMs;
        case SlotValue::Volume: return p->volume;
        case SlotValue::Link: return p->link;
        case SlotValue::Panpot: return p->panpot;
        }
        return -1;
    }

    // Stores the value without a range check. Status, position and length cannot be set this way
    // and answer -1.
    int32_t SetSlotValue(int32_t slot, SlotValue what, int32_t value)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const PlayPtr p = SlotAt(slot);
        if (!p) return -1;
        switch (what) {
        case SlotValue::Volume: p->volume = value; break;
        // A running play keeps the length it worked out in Run, so a new link counts from the next
        // start, resume or seek.
        case SlotValue::Link: p->link = value; break;
        case SlotValue::Panpot: p->panpot = value; break;
        default: return -1;
        }
        return 0;
    }

    int32_t SetHandler(TunletEvHandler handler)
    {
        // One handler serves all four slots, and null removes it. A timer copies the pointer under
        // this same lock when its play ends.
        std::lock_guard<std::mutex> lk(m_mutex);
        m_handler = handler;
        return 0;
    }

private:
    // The caller must hold m_mutex, as for the other private helpers that read or change plays.
    PlayPtr Song(int32_t dataHandle) const
    {
        const auto it = m_songs.find(dataHandle);
        return it == m_songs.end() ? nullptr : it->second;
    }

    // Changes engine state under the lock; the timer threads the change
    // halts are joined once the lock is released.
    template <class Change>
    int32_t ChangeAll(Change change)
    {
        Joins joins;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            change(joins);
        }
        // A halted timer needs m_mutex to wake from its wait, so joining it while the lock is held
        // would deadlock.
        Join(joins);
        return 0;
    }

    // The same for one play, found under the lock; -1 when there is none.
    template <class Find, class Change>
    int32_t ChangePlay(Find find, Change change)
    {
        Joins joins;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            const PlayPtr p = find();
            // Nothing has been halted yet at this point, so no thread is left unjoined by the
            // early return.
            if (!p) return -1;
            change(p, joins);
        }
        Join(joins);
        return 0;
    }

    template <class Change>
    int32_t ChangeSong(int32_t dataHandle, Change change)
    {
        return ChangePlay([&] { return Song(dataHandle); }, change);
    }

    template <class Change>
    int32_t ChangeSlot(int32_t slot, Change change)
    {
        return ChangePlay([&] { return SlotAt(slot); }, change);
    }

    // A repeat of 0 loops; any other plays once and reports its end.
    void StartPlaying(const PlayPtr& p, int32_t repeat, int32_t playing, Joins& joins)
    {
        p->once = repeat != 0;
        p->status = playing;
        Run(p, joins);
    }

    // A play that runs or is paused stops and goes back to its start.
    void StopPlaying(Play& p, int32_t playing, int32_t stopped, Joins& joins)
    {
        // Any other status is kept together with its position: stopping a song that is only open
        // leaves it at 2.
        if (p.status == playing || p.status == kPaused) {
            Halt(p, joins);
            p.status = stopped;
            p.positionMs = 0;
        }
    }

    void PausePlaying(Play& p, int32_t playing, Joins& joins)
    {
        if (p.status == playing) {
            // Halt stores the position reached, and ResumePaused runs the clock on from there.
            Halt(p, joins);
            p.status = kPaused;
        }
    }

    void ResumePaused(const PlayPtr& p, int32_t playing, Joins& joins)
    {
        // The once flag is left as the last start set it, so a looping play goes on looping after
        // a pause.
        if (p->status == kPaused) {
            p->status = playing;
            Run(p, joins);
        }
    }

    // A slot forgets its data.
    void Empty(Play& p, Joins& joins)
    {
        Halt(p, joins);
        p.status = 0;
        p.lengthMs = 0;
        p.positionMs = 0;
    }

    // While the clock runs, positionMs is the position at startedAt and the elapsed time is added
    // to it. With a base of 1500 ms, 700 ms elapsed and a play length of 2000 ms, the sum is 2200:
    // a play that runs once answers 2000, a looping one 200. A looping play of length 0 skips the
    // modulo, which would divide by zero.
    static int32_t Position(const Play& p)
    {
        if (!p.running) return p.positionMs;
        const int64_t elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - p.startedAt).count();
        int64_t pos = p.positionMs + elapsed;
        if (p.once)
            pos = std::min<int64_t>(pos, p.playLengthMs);
        else if (p.playLengthMs > 0)
            pos %= p.playLengthMs;
        return int32_t(pos);
    }

    // The length a slot plays: its own and that of the slots linked to it.
    int32_t PlayLength(const Play& p) const
    {
        // The longest length counts, not the sum. With link 6 (bits 1 and 2) on slot 0 and lengths
        // of 4000, 3000 and 5000 ms in slots 0 to 2, the result is 5000. Linked slots without data
        // are passed over, and so is the slot's own bit. Songs have slot -1 and use their own
        // length.
        int32_t length = p.lengthMs;
        if (p.slot >= 0) {
            for (const auto& other : m_slots) {
                if (other->slot != p.slot && (p.link >> other->slot & 1) && other->status != 0)
                    length = std::max(length, other->lengthMs);
            }
        }
        return length;
    }

    // Freezes the clock and cancels the timer; the timer's thread is handed
    // out to be joined once the lock is released.
    void Halt(Play& p, Joins& joins)
    {
        if (p.running) {
            // The position has to be read while running is still true; afterwards Position would
            // return the old base without the elapsed time.
            p.positionMs = Position(p);
            p.running = false;
        }
        // The new token makes the waiting timer's condition true, so it leaves without reporting
        // an end.
        ++p.token;
        // A timer that has already ended by itself is still joinable, and it too is collected
        // here.
        if (p.timer.joinable()) joins.push_back(std::move(p.timer));
        // All timers wait on the one condition variable, so all are woken; those whose token is
        // unchanged go back to waiting.
        m_cv.notify_all();
    }

    // Runs the clock from the current position (a running timer is
    // cancelled first); when the play reports its end, a timer thread waits
    // for it.
    void Run(const PlayPtr& p, Joins& joins)
    {
        // Halt also empties p->timer, and the assignment below relies on it: assigning to a
        // std::thread that is still joinable ends the program.
        Halt(*p, joins);
        p->startedAt = Clock::now();
        p->running = true;
        p->playLengthMs = PlayLength(*p);
        // A looping play needs no timer, since Position wraps the time by itself.
        if (!p->once) return;
        // At position 2000 of 5000 ms the timer waits 3000 ms. A position at or past the end gives
        // 0, and the end is reported at once.
        const int64_t left = std::max<int64_t>(0, int64_t(p->playLengthMs) - p->positionMs);
        const auto deadline = p->startedAt + std::chrono::milliseconds(left);
        // The thread gets the token as it stands after Halt, so any later Halt cancels exactly
        // this timer. It starts by taking m_mutex and therefore waits until the current change is
        // complete.
        p->timer = std::thread(&Engine::TimerMain, this, p, p->token, deadline);
    }

    void SeekTo(const PlayPtr& p, int32_t position, Joins& joins)
    {
        // Halt clears the flag, so it is remembered first. A paused or stopped play only gets its
        // new position and keeps its status.
        const bool running = p->running;
        Halt(*p, joins);
        // The limit is the play's own length, without linked slots: in 5000 ms of data, -50
        // becomes 0 and 9000 becomes 5000.
        p->positionMs = std::clamp<int32_t>(position, 0, std::max<int32_t>(0, p->lengthMs));
        if (running) Run(p, joins);
    }

    // A timer thread whose own end-of-play callback stops its play cannot
    // join itself: it is kept and joined by the next Join on another
    // thread (at the latest the engine's reset), so no thread outlives the
    // engine.
    void Join(Joins& joins)
    {
        // Must be called without m_mutex, because the threads waited for may need it to finish.
        for (std::thread& t : joins) {
            if (t.get_id() == std::this_thread::get_id()) {
                std::lock_guard<std::mutex> lk(m_endedMutex);
                m_ended.push_back(std::move(t));
            } else {
                t.join();
            }
        }
        JoinEnded();
    }

    void JoinEnded()
    {
        Joins ended;
        {
            std::lock_guard<std::mutex> lk(m_endedMutex);
            for (auto it = m_ended.begin(); it != m_ended.end();) {
                // The calling thread's own entry stays in the list for a later call from another
                // thread.
                if (it->get_id() == std::this_thread::get_id()) {
                    ++it;
                } else {
                    ended.push_back(std::move(*it));
                    it = m_ended.erase(it);
                }
            }
        }
        // Joined without m_endedMutex: a thread in this list may still be inside its callback and
        // take that mutex itself through another engine call.
        for (std::thread& t : ended) t.join();
    }

    // The shared pointer keeps the play valid for this thread even after Unload, Delete or Reset
    // has dropped it from the engine.
    void TimerMain(PlayPtr p, uint64_t token, Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        // A true result means the token has changed and the play was halted. The condition is
        // tested once more at the deadline, so a halt that gets the lock first wins over the end
        // of play.
        if (m_cv.wait_until(lk, deadline, [&] { return p->token != token; })) return;
        // The end of play.
        p->running = false;
        // The next start begins at the beginning again.
        p->positionMs = 0;
        ++p->token;
        if (p->slot >= 0) {
            p->status = kSlotReady;
            // The handler is copied under the lock and called without it, because it may call back
            // into the engine, for instance to start the slot again.
            const TunletEvHandler handler = m_handler;
            lk.unlock();
            if (handler) {
                // The record lives on this thread's stack and is valid only during the call.
                const int32_t record[2] = {p->slot, -1};
                handler(record);
            }
        } else {
            p->status = kSongReady;
            const ZrSoundCallback callback = p->callback;
            lk.unlock();
            // The same order as for slots: the status is already back at 3 when the callback runs,
            // so it can start the song again.
            if (callback) callback(127);
        }
    }

    // Returns the engine to its first state, with handles counted from 0 again. The user count is
    // left alone, since it belongs to Open and Close.
    void Reset()
    {
        Joins joins;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            for (auto& [dataHandle, p] : m_songs) Halt(*p, joins);
            // The slots are still null when the constructor calls this.
            for (auto& p : m_slots)
                if (p) Halt(*p, joins);
            m_songs.clear();
            for (int i = 0; i < kTunletSlots; ++i) {
                // Each slot gets a new Play instead of a cleared one, since a timer that is just
                // finishing may still hold the old object.
                m_slots[std::size_t(i)] = std::make_shared<Play>();
                m_slots[std::size_t(i)]->slot = i;
            }
            m_replies.clear();
            m_handler = nullptr;
            m_nextHandle = 0;
            m_nextData = 0;
        }
        // Waits for the halted timers, and so for a callback they are still in, unless this runs
        // on that very timer thread.
        Join(joins);
    }

public:
    // Creates the slots, so later code can use the entries of m_slots without a null check.
    Engine() { Reset(); }

private:
    // Guards the plays, the queue, the handler and the counters. It is never held together with
    // m_endedMutex, so the two need no locking order.
    std::mutex m_mutex;
    std::mutex m_endedMutex;
    Joins m_ended; // timer threads that stopped their own play
    std::condition_variable m_cv;
    // The number of successful Opens not yet matched by a Close.
    int m_users = 0;
    int32_t m_nextHandle = 0;
    int32_t m_nextData = 0;
    // Keyed by the data handle from Load; the handle from Create is stored in each play, where
    // Delete looks for it.
    std::map<int32_t, PlayPtr> m_songs;
    std::array<PlayPtr, kTunletSlots> m_slots;
    TunletEvHandler m_handler = nullptr;
    std::deque<std::vector<uint8_t>> m_replies;
};

Engine& TheEngine()
{
    // Built on the first call; C++ makes that safe when several threads arrive at once.
    static Engine engine;
    return engine;
}

using SV = Engine::SlotValue;

// ---- the entries ----

int32_t Zr3Initialize() { return 0; }
// Songs and slots share one engine, so each of the terminate entries, the Tunlet one included,
// stops both kinds.
int32_t Zr3Terminate() { return TheEngine().StopAll(); }
int32_t Zr5Initialize(const uint8_t*) { return 0; }
int32_t Zr5Terminate(const uint8_t*) { return TheEngine().StopAll(); }
int32_t EmuInitialize(int32_t, int32_t, int32_t) { return 0; }
int32_t EmuTerminate() { return TheEngine().StopAll(); }
int32_t GetEmuInfo(int32_t n) { return n == 0 ? kEmuInfoVersion : 0; }
// Leaves the caller's buffer untouched.
int32_t Generate(void*, int32_t) { return 0; }
// Code 20 asks the device information: a device of type 1.
int32_t DeviceControl(int32_t code, int32_t, int32_t, int32_t) { return code == 20 ? 1 : 0; }
int32_t Create(int32_t) { return TheEngine().Create(); }
int32_t Load(int32_t handle, const void* data, int32_t size, int32_t, ZrSoundCallback callback, void*)
{
    return TheEngine().Load(handle, data, size, callback);
}
int32_t Control(int32_t, int32_t dataHandle, int32_t code, void*, int32_t)
{
    return TheEngine().Control(dataHandle, code);
}
// Open, Standby and Close differ only in the status they set: 2, 3 and 1.
int32_t Open(int32_t, int32_t dataHandle, int32_t, int32_t) { return TheEngine().SetStatus(dataHandle, 2); }
int32_t Standby(int32_t, int32_t dataHandle, int32_t) { return TheEngine().SetStatus(dataHandle, 3); }
int32_t Close(int32_t, int32_t dataHandle, int32_t) { return TheEngine().SetStatus(dataHandle, 1); }
int32_t Start(int32_t, int32_t dataHandle, int32_t repeat, int32_t) { return TheEngine().Start(dataHandle, repeat); }
int32_t Stop(int32_t, int32_t dataHandle, int32_t) { return TheEngine().Stop(dataHandle); }
int32_t Pause(int32_t, int32_t dataHandle, int32_t) { return TheEngine().Pause(dataHandle); }
int32_t Restart(int32_t, int32_t dataHandle, int32_t) { return TheEngine().Restart(dataHandle); }
int32_t Seek(int32_t, int32_t dataHandle, int32_t position, int32_t, int32_t)
{
    return TheEngine().Seek(dataHandle, position);
}
int32_t Unload(int32_t, int32_t dataHandle, int32_t) { return TheEngine().Unload(dataHandle); }
int32_t Delete(int32_t handle) { return TheEngine().Delete(handle); }
int32_t SetMidiMsg(const uint8_t* message, int32_t length) { return TheEngine().SetMidiMsg(message, length); }
int32_t GetMidiMsg(int32_t, uint8_t* buffer, int32_t size) { return TheEngine().GetMidiMsg(buffer, size); }

int32_t TunletInitialize() { return 0; }
int32_t TunletTerminate() { return TheEngine().StopAll(); }
int32_t TunletKill() { return TheEngine().Kill(); }
int32_t TunletGetInfo(int32_t, void*) { return 0; }
// Checks only that there is data; the contents are not looked at.
int32_t TunletCheckData(const void* data, int32_t size) { return data && size > 0 ? 0 : -1; }
int32_t TunletSetData(int32_t slot, const void* data, int32_t size, int32_t)
{
    return TheEngine().SetData(slot, data, size);
}
int32_t TunletRemoveData(int32_t slot) { return TheEngine().RemoveData(slot); }
int32_t TunletPlay(int32_t slot, int32_t repeat) { return TheEngine().TunletPlay(slot, repeat); }
int32_t TunletPause(int32_t slot) { return TheEngine().TunletPause(slot); }
int32_t TunletRestart(int32_t slot) { return TheEngine().TunletRestart(slot); }
int32_t TunletStop(int32_t slot) { return TheEngine().TunletStop(slot); }
int32_t TunletSeek(int32_t slot, int32_t position) { return TheEngine().TunletSeek(slot, position); }
int32_t TunletGetStatus(int32_t slot) { return TheEngine().GetSlotValue(slot, SV::Status); }
int32_t TunletGetPosition(int32_t slot) { return TheEngine().GetSlotValue(slot, SV::Position); }
int32_t TunletGetLength(int32_t slot) { return TheEngine().GetSlotValue(slot, SV::Length); }
int32_t TunletGetVolume(int32_t slot) { return TheEngine().GetSlotValue(slot, SV::Volume); }
int32_t TunletGetLink(int32_t slot) { return TheEngine().GetSlotValue(slot, SV::Link); }
int32_t TunletGetPanpot(int32_t slot) { return TheEngine().GetSlotValue(slot, SV::Panpot); }
int32_t TunletSetVolume(int32_t slot, int32_t value) { return TheEngine().SetSlotValue(slot, SV::Volume, value); }
int32_t TunletSetLink(int32_t slot, int32_t mask) { return TheEngine().SetSlotValue(slot, SV::Link, mask); }
int32_t TunletSetPanpot(int32_t slot, int32_t value) { return TheEngine().SetSlotValue(slot, SV::Panpot, value); }
int32_t TunletSetEvHandler(TunletEvHandler handler) { return TheEngine().SetHandler(handler); }

struct Export {
    const char* name;
    // Stored without its type: the caller has to cast it back to the entry's exact signature
    // before calling.
    void* entry;
};

// Lets functions of different signatures share one table. Casting a function pointer to void* is
// left to the platform by C++; Windows and POSIX systems support it.
template <class F>
void* AsEntry(F f)
{
    return reinterpret_cast<void*>(f);
}

// The entries both library families share.
const Export kCommon[] = {
    {"ZrSound_EmuInitialize", AsEntry(&EmuInitialize)},
    {"ZrSound_EmuTerminate", AsEntry(&EmuTerminate)},
    {"ZrSound_GetEmuInfo", AsEntry(&GetEmuInfo)},
    {"ZrSound_Generate", AsEntry(&Generate)},
    {"ZrSound_DeviceControl", AsEntry(&DeviceControl)},
    {"ZrSound_Create", AsEntry(&Create)},
    {"ZrSound_Load", AsEntry(&Load)},
    {"ZrSound_Open", AsEntry(&Open)},
    {"ZrSound_Control", AsEntry(&Control)},
    {"ZrSound_Standby", AsEntry(&Standby)},
    {"ZrSound_Seek", AsEntry(&Seek)},
    {"ZrSound_Start", AsEntry(&Start)},
    {"ZrSound_Pause", AsEntry(&Pause)},
    {"ZrSound_Restart", AsEntry(&Restart)},
    {"ZrSound_Stop", AsEntry(&Stop)},
    {"ZrSound_Close", AsEntry(&Close)},
    {"ZrSound_Unload", AsEntry(&Unload)},
    {"ZrSound_Delete", AsEntry(&Delete)},
    {"SetMidiMsg", AsEntry(&SetMidiMsg)},
    {"GetMidiMsg", AsEntry(&GetMidiMsg)},
    {"Tunlet_Initialize", AsEntry(&TunletInitialize)},
    {"Tunlet_GetInfo", AsEntry(&TunletGetInfo)},
    {"Tunlet_CheckData", AsEntry(&TunletCheckData)},
    {"Tunlet_SetData", AsEntry(&TunletSetData)},
    {"Tunlet_Seek", AsEntry(&TunletSeek)},
    {"Tunlet_Play", AsEntry(&TunletPlay)},
    {"Tunlet_Pause", AsEntry(&TunletPause)},
    {"Tunlet_Restart", AsEntry(&TunletRestart)},
    {"Tunlet_Stop", AsEntry(&TunletStop)},
    {"Tunlet_RemoveData", AsEntry(&TunletRemoveData)},
    {"Tunlet_Kill", AsEntry(&TunletKill)},
    {"Tunlet_GetStatus", AsEntry(&TunletGetStatus)},
    {"Tunlet_GetPosition", AsEntry(&TunletGetPosition)},
    {"Tunlet_GetVolume", AsEntry(&TunletGetVolume)},
    {"Tunlet_GetLink", AsEntry(&TunletGetLink)},
    {"Tunlet_SetPanpot", AsEntry(&TunletSetPanpot)},
    {"Tunlet_SetVolume", AsEntry(&TunletSetVolume)},
    {"Tunlet_SetLink", AsEntry(&TunletSetLink)},
    {"Tunlet_SetEvHandler", AsEntry(&TunletSetEvHandler)},
    {"Tunlet_Terminate", AsEntry(&TunletTerminate)},
    {"Tunlet_GetLength", AsEntry(&TunletGetLength)},
    {"Tunlet_GetPanpot", AsEntry(&TunletGetPanpot)},
};

// The ZR-3 libraries initialise without arguments, the ZR-5 library with
// its settings block.
struct Family {
    // Decides which pair of initialise and terminate entries Symbol hands out.
    bool zr5;
};
// The addresses of these two constants serve as the library handles.
const Family kZr3Family{false};
const Family kZr5Family{true};

struct Stand {
    const char* libraryName;
    const Family* family;
};
const Stand kStands[] = {
    {"zr3pellamemu_kaleo.dll", &kZr3Family}, {"zr3pellamemu.dll", &kZr3Family},
    {"Pellamemu_N.dll", &kZr3Family},        {"Pellamemu_SO.dll", &kZr3Family},
    {"Z5_EmuPellam5.dll", &kZr5Family},      {"Z6_EmuPellam6.dll", &kZr5Family},
};

} // namespace

// The name has to match exactly, including case and without a path. Libraries of one family share
// the same handle, so handles do not tell them apart. Each successful Open adds a user and needs
// its own Close.
void* Open(const std::string& libraryName)
{
    for (const Stand& stand : kStands) {
        if (libraryName == stand.libraryName) {
            TheEngine().AddUser();
            // The const is cast away only to fit the void* handle; Symbol reads it as const again.
            return const_cast<Family*>(stand.family);
        }
    }
    return nullptr;
}

void* Symbol(void* handle, const char* name)
{
    if (!handle || !name) return nullptr;
    const auto* family = static_cast<const Family*>(handle);
    // These two names depend on the family and are answered before the common table, which does
    // not contain them. An unknown name gives null.
    if (std::strcmp(name, "ZrSound_Initialize") == 0)
        return family->zr5 ? AsEntry(&Zr5Initialize) : AsEntry(&Zr3Initialize);
    if (std::strcmp(name, "ZrSound_Terminate") == 0)
        return family->zr5 ? AsEntry(&Zr5Terminate) : AsEntry(&Zr3Terminate);
    for (const Export& e : kCommon) {
        if (std::strcmp(name, e.name) == 0) return e.entry;
    }
    return nullptr;
}

void Close(void* handle)
{
    // A null handle, as from a failed Open, was never counted and is ignored. When the count
    // reaches 0, all songs and slot data are dropped.
    if (handle) TheEngine().RemoveUser();
}

} // namespace silent_engine
