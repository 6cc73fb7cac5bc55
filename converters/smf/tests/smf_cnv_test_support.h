#pragma once
// Calls the built SMF converter libraries the way the program does: through
// its binding, loaded by name from the program folder. Builds small files
// and reads results back with the folder tests' own independent reader.
#include "converters/cnv_interface.h"
#include "converters/smf_fold/tests/smf_test_files.h"
#include "converters/tests/support/cnv_call_check.h"
#include "core/chunks/byte_stream.h"
#include "fake_app_services.h"
#include "formats/cnv_library.h"
#include "formats/sysex_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace smf_cnv_test {

using smf_test::Bytes;
using smf_test::Event;
using smf_test::Track;

constexpr int kZr3Type = 7;   // CnvZR3SMF
constexpr int kZr5Type = 24;  // CnvZR5SMF, the stand-in for chip mode 5

inline Bytes B(std::initializer_list<int> bytes)
{
    Bytes out;
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
    return out;
}

inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// FF <type> <length> <data>.
inline Bytes Meta(int type, const Bytes& data)
{
    Bytes out = B({0xFF, type});
    smf_test::PutVlq(out, static_cast<uint32_t>(data.size()));
    return Concat(out, data);
}

// F0 <length> <data>.
inline Bytes SysEx(const Bytes& data)
{
    Bytes out = {0xF0};
    smf_test::PutVlq(out, static_cast<uint32_t>(data.size()));
    return Concat(out, data);
}

inline Bytes Format0(std::vector<Event> events, uint16_t division = 480, bool runningStatus = true)
{
    Track t;
    t.events = std::move(events);
    t.runningStatus = runningStatus;
    t.endTick = t.events.empty() ? 0 : t.events.back().tick;
    return smf_test::File(0, division, {t});
}

using Result = cnv_test::CallResult;

// One conversion through the program's binding. The input must come back
// unchanged; `capacity` 0 gives the program's room of seven times the input.
inline Result Convert(int type, int direction, const Bytes& input, uint32_t flags = 0, uint32_t capacity = 0)
{
    ScopedFakeServices services;
    CCnvLibrary lib;
    return cnv_test::CallConverter([&](CnvParam& p) { return lib.Convert(&p, CNV_PARAM_SIZE, type, direction); },
                                   input, flags, capacity ? capacity : 7 * input.size() + 64);
}

inline Result Import(const Bytes& file, uint32_t flags = 0, int type = kZr3Type)
{
    return Convert(type, CCnvLibrary::kFrom, file, flags);
}

inline Result Export(const Bytes& image, uint32_t flags = 0, int type = kZr3Type)
{
    return Convert(type, CCnvLibrary::kTo, image, flags);
}

// The events of a written file (end of track left out), each with its status.
inline std::vector<Event> Events(const Bytes& file)
{
    const smf_test::Parsed p = smf_test::Parse(file);
    EXPECT_EQ(p.format, 0);
    EXPECT_EQ(p.tracks, 1);
    EXPECT_EQ(p.trackChunks, 1);
    EXPECT_EQ(p.endOfTracks, 1);
    EXPECT_TRUE(p.endOfTrackLast);
    return p.events;
}

inline bool Has(const std::vector<Event>& events, const Event& e)
{
    return std::find(events.begin(), events.end(), e) != events.end();
}

inline int Count(const std::vector<Event>& events, const Bytes& bytes)
{
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.bytes == bytes; }));
}

// The events whose bytes start with `prefix`.
inline std::vector<Event> Starting(const std::vector<Event>& events, const Bytes& prefix)
{
    std::vector<Event> out;
    for (const Event& e : events) {
        if (e.bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), e.bytes.begin()))
            out.push_back(e);
    }
    return out;
}

// The maker messages F0 <len> 43 79 <form> <command> <sub> ... among the events.
inline std::vector<Event> MakerEvents(const std::vector<Event>& events, uint8_t command, uint8_t sub)
{
    std::vector<Event> out;
    for (const Event& e : events) {
        if (e.bytes.empty() || e.bytes[0] != 0xF0) continue;
        size_t at = 1;
        while (at < e.bytes.size() && (e.bytes[at] & 0x80)) ++at;
        ++at;
        if (e.bytes.size() >= at + 5 && e.bytes[at] == 0x43 && e.bytes[at + 1] == 0x79 && e.bytes[at + 3] == command
            && e.bytes[at + 4] == sub)
            out.push_back(e);
    }
    return out;
}

// The unpacked payload of a maker message F0 <len> 43 79 06 <command> <sub> .. F7.
inline Bytes MakerPayload(const Event& e, size_t headBytes = 0)
{
    size_t at = 1;
    while (e.bytes[at] & 0x80) ++at; // the length
    at += 1 + 5 + headBytes;         // 43 79 06 command sub, the head bytes
    const Bytes packed(e.bytes.begin() + static_cast<std::ptrdiff_t>(at), e.bytes.end() - 1);
    Bytes out(static_cast<size_t>(UnpackedLength(static_cast<int>(packed.size()))));
    if (!out.empty()) UnpackSysExData(packed.data(), static_cast<int>(packed.size()), out.data());
    return out;
}

} // namespace smf_cnv_test
