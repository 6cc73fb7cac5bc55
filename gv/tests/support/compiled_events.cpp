/*
 * Runs a compiler core over a whole script and takes the raw event bytes apart for comparison.
 * CompileWithCore stores one byte vector for each getNext call that yields data, and the other
 * functions only read that result. An event starts with a variable-length delta time and a status
 * byte, where 0x90 marks a note.
 */
#include "compiled_events.h"

#include "gv/gv_delta_time.h"

#include <gtest/gtest.h>

GvCompiled CompileWithCore(const GvScriptCoreEntry& core, const std::string& script, uint32_t capacity)
{
    GvCompiled run;
    // Closes a core that an earlier test left open; the result is ignored because it may be closed
    // already.
    core.terminate();
    EXPECT_EQ(core.initialize(20), 0);
    EXPECT_EQ(core.setScript(script.data(), static_cast<uint32_t>(script.size()), 0), 0);
    std::vector<uint8_t> buffer(capacity);
    // The bound stops a core that never reports its end; last then stays positive.
    for (int guard = 0; guard < 100000; ++guard) {
        run.last = core.getNext(buffer.data(), capacity, 0);
        // A positive result is the number of bytes written, so a run that ended normally leaves 0
        // in last and a failed one its negative code.
        if (run.last <= 0) break;
        run.events.emplace_back(buffer.begin(), buffer.begin() + run.last);
    }
    core.terminate();
    return run;
}

uint32_t SumGvTicks(const GvCompiled& run)
{
    uint32_t sum = 0;
    for (const GvBytes& e : run.events) {
        int n = 0;
        sum += ReadGvDeltaTime(e.data(), e.size(), &n);
        EXPECT_GT(n, 0);
    }
    return sum;
}

bool IsGvNoteEvent(const GvBytes& e)
{
    int n = 0;
    ReadGvDeltaTime(e.data(), e.size(), &n);
    return n > 0 && static_cast<size_t>(n) < e.size() && e[static_cast<size_t>(n)] == 0x90;
}

GvNote DecodeGvNote(const GvBytes& e)
{
    GvNote note;
    size_t at = 0;
    // Reads one variable-length number and moves past it, so the calls below must keep the order
    // of the fields.
    auto delta = [&]() {
        int n = 0;
        const uint32_t v = ReadGvDeltaTime(e.data() + at, e.size() - at, &n);
        EXPECT_GT(n, 0);
        at += static_cast<size_t>(n);
        return v;
    };
    note.delta = delta();
    EXPECT_EQ(e.at(at++), 0x90);
    note.note = e.at(at++) & 0x7F;
    note.velocity = e.at(at++);
    note.duration = delta();
    const uint32_t length = delta();
    EXPECT_EQ(length, e.size() - at) << "L counts the bytes after it";
    note.second = delta();
    const size_t p = e.at(at++);
    note.symbol.assign(e.begin() + static_cast<long>(at), e.begin() + static_cast<long>(at + p));
    at += p;
    // The count is read before the first round. Each point is a time and a 14-bit value, low seven
    // bits first, centred on 8192: the bytes 00 40 give 0x40 << 7 = 8192, so 0.
    for (size_t n = e.at(at++), i = 0; i < n; ++i, at += 3)
        note.pitch.emplace_back(e.at(at), (e.at(at + 1) | e.at(at + 2) << 7) - 8192);
    for (size_t n = e.at(at++), i = 0; i < n; ++i, at += 2) note.volume.emplace_back(e.at(at), e.at(at + 1));
    for (size_t n = e.at(at++), i = 0; i < n; ++i) note.tildes.push_back(e.at(at++));
    EXPECT_EQ(at, e.size());
    return note;
}

std::vector<GvNote> GvNotes(const GvCompiled& run)
{
    std::vector<GvNote> notes;
    for (const GvBytes& e : run.events)
        if (IsGvNoteEvent(e)) notes.push_back(DecodeGvNote(e));
    return notes;
}

std::vector<std::pair<uint32_t, int>> GvOtherEvents(const GvCompiled& run)
{
    std::vector<std::pair<uint32_t, int>> out;
    for (const GvBytes& e : run.events) {
        if (IsGvNoteEvent(e)) continue;
        int n = 0;
        const uint32_t delta = ReadGvDeltaTime(e.data(), e.size(), &n);
        out.emplace_back(delta, e.at(static_cast<size_t>(n)));
    }
    return out;
}
