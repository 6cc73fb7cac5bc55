#pragma once
// What the end-to-end batch tests share: Standard MIDI Files built from
// notes at ticks, the notes of a written ORVA/Tunlet file read back through
// its converter library and the tool SMF reader, a Standard MIDI File's notes
// in ms, and the lines of standard error.
#include "app/tests/support/app_test_support.h"
#include "core/byte_stream.h"
#include "core/tests/support/fake_app_services.h"
#include "core/tests/support/smf_test_bytes.h"
#include "formats/cnv_interface.h"
#include "formats/cnv_library.h"
#include "formats/tool_smf_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace batchsong {

using smfbytes::Bytes;
using smfbytes::Ev;

using smfbytes::Bytes;
using smfbytes::Ev;

inline constexpr uint32_t kStepMs = 20; // a step of the written files

// A note as it sounds: its onset in steps of 20 ms, its channel (0..15) and
// key.
struct Note {
    uint32_t step;
    int channel;
    int key;
    bool operator==(const Note&) const = default;
    bool operator<(const Note& o) const
    {
        return std::tie(step, channel, key) < std::tie(o.step, o.channel, o.key);
    }
};

inline std::ostream& operator<<(std::ostream& out, const Note& n)
{
    return out << "{" << n.step << ", ch " << n.channel + 1 << ", " << n.key << "}";
}

inline Bytes ReadBytes(const std::string& path)
{
    const std::string text = ReadAll(path);
    return Bytes(text.begin(), text.end());
}

// The tool SMF image of a written ".tnf" (CnvFrom of the chip mode's
// ORVA/Tunlet library); empty when the library refused it.
inline Bytes TunletImage(const std::string& path, int chipMode)
{
    Bytes file = ReadBytes(path);
    Bytes image(file.size() * 64 + 65536);
    CnvParam param{};
    param.input = file.data();
    param.inputLength = static_cast<uint32_t>(file.size());
    param.output = image.data();
    param.outputSize = static_cast<uint32_t>(image.size());
    CCnvLibrary library;
    const uint32_t r = library.Convert(&param, CNV_PARAM_SIZE, chipMode == 3 ? 20 : 29, CCnvLibrary::kFrom);
    if (!CNV_SUCCEEDED(r) || r == 0 || r > image.size()) return {};
    image.resize(r);
    return image;
}

// The note-ons of a written ".tnf" as the tool SMF reader takes them in.
inline std::vector<Note> TunletNotes(const std::string& path, int chipMode)
{
    const Bytes image = TunletImage(path, chipMode);
    EXPECT_FALSE(image.empty()) << path;
    if (image.empty()) return {};
    ScopedFakeServices services;
    services.app.zrMode = chipMode;
    services.app.contentsClass = 4;
    CToolSmfCodec codec;
    CByteStream stream(image.data(), static_cast<int>(image.size()));
    uint32_t word = 0;
    EXPECT_EQ(codec.ConvertFromZR3Native(stream, &word, 1, 0), 1) << path;
    const uint64_t tickMicros = codec.GetTimebaseMicros();
    std::vector<Note> notes;
    CMidiItemListIter walk(codec.GetItemList());
    CMidiItem* item = nullptr;
    while (walk.Step(item)) {
        if (item->m_length < 3 || (item->GetByte(0) & 0xF0) != 0x90 || item->GetByte(2) == 0) continue;
        const uint64_t ms = item->m_tick * tickMicros / 1000;
        notes.push_back({static_cast<uint32_t>((ms + kStepMs / 2) / kStepMs), item->GetByte(0) & 0x0F,
                         item->GetByte(1)});
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// A Standard MIDI File's note-ons (every track) at their times in ms, for
// files of one tempo; also the time of the latest event.
struct SmfNotes {
    std::vector<std::pair<double, Note>> notes; // ms, and the note (step unused)
    double endMs = 0;
};

inline uint32_t ReadVlqAt(const Bytes& b, std::size_t& at)
{
    uint32_t v = 0;
    while (at < b.size()) {
        const uint8_t c = b[at++];
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) break;
    }
    return v;
}

inline SmfNotes ReadSmfNotes(const Bytes& b)
{
    SmfNotes result;
    if (b.size() < 14) return result;
    const int tracks = (b[10] << 8) | b[11];
    const int division = (b[12] << 8) | b[13];
    double microsPerQuarter = 500000;
    bool tempoSeen = false;
    std::size_t at = 14;
    std::vector<std::pair<uint64_t, Note>> ticks;
    uint64_t endTick = 0;
    for (int t = 0; t < tracks && at + 8 <= b.size(); ++t) {
        const std::size_t length = (std::size_t(b[at + 4]) << 24) | (b[at + 5] << 16) | (b[at + 6] << 8) | b[at + 7];
        std::size_t pos = at + 8;
        const std::size_t end = std::min(b.size(), pos + length);
        uint64_t tick = 0;
        uint8_t running = 0;
        while (pos < end) {
            tick += ReadVlqAt(b, pos);
            uint8_t status = b[pos];
            if (status & 0x80) ++pos;
            else status = running;
            if (status == 0xFF) {
                const uint8_t type = b[pos++];
                const uint32_t n = ReadVlqAt(b, pos);
                if (type == 0x51 && n == 3 && !tempoSeen) {
                    microsPerQuarter = (b[pos] << 16) | (b[pos + 1] << 8) | b[pos + 2];
                    tempoSeen = true;
                }
                pos += n;
            } else if (status == 0xF0 || status == 0xF7) {
                pos += ReadVlqAt(b, pos);
            } else {
                running = status;
                const int kind = status & 0xF0;
                if (kind == 0x90 && b[pos + 1] > 0) ticks.push_back({tick, Note{0, status & 0x0F, b[pos]}});
                pos += kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            }
            endTick = std::max(endTick, tick);
        }
        at += 8 + length;
    }
    const double msPerTick = microsPerQuarter / division / 1000.0;
    for (const auto& [tick, note] : ticks) result.notes.push_back({double(tick) * msPerTick, note});
    std::sort(result.notes.begin(), result.notes.end(),
              [](const auto& a, const auto& b) { return std::tie(a.first, a.second) < std::tie(b.first, b.second); });
    result.endMs = double(endTick) * msPerTick;
    return result;
}

// Bytes of a track from events at absolute ticks (in the order given),
// closed by an end of track.
inline Bytes TrackAt(const std::vector<std::pair<uint32_t, Bytes>>& events)
{
    Bytes out;
    uint32_t now = 0;
    for (const auto& [tick, bytes] : events) {
        smfbytes::PutVlq(out, tick - now);
        out.insert(out.end(), bytes.begin(), bytes.end());
        now = tick;
    }
    out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
    return out;
}

inline const Bytes kTempoTrack = TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}});

inline std::vector<std::pair<uint32_t, Bytes>> Notes(int channel, std::vector<int> keys, uint32_t start, uint32_t length)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const uint32_t t = start + static_cast<uint32_t>(i) * length;
        events.push_back({t, {uint8_t(0x90 | channel), uint8_t(keys[i]), 100}});
        events.push_back({t + length, {uint8_t(0x80 | channel), uint8_t(keys[i]), 0}});
    }
    return events;
}

inline std::vector<std::pair<uint32_t, Bytes>> Join(std::vector<std::vector<std::pair<uint32_t, Bytes>>> parts)
{
    std::vector<std::pair<uint32_t, Bytes>> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return all;
}

// The lines of standard error.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(text.substr(at, next - at));
    return lines;
}

} // namespace batchsong
