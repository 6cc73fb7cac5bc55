#pragma once
// Builders of tool SMF images and readers of item lists for the song tests.
#include "converters/orva_tunlet/song/cnv_song.h"
#include "platform/code_page.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace song_test {

using Bytes = std::vector<uint8_t>;

// Texts of the tests are Western; the conversions need a known code page.
inline const bool kAnsiCodePageSet = platform::SetSystemAnsiCodePage(platform::kCodePageWestern);

inline Bytes ImageOf(const CByteStream& s)
{
    return s.GetData() ? Bytes(s.GetData(), s.GetData() + s.GetSize()) : Bytes();
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline void PutBE(Bytes& b, uint32_t v, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

inline Bytes Vlq(uint32_t v)
{
    Bytes b;
    b.push_back(static_cast<uint8_t>(v & 0x7F));
    while (v >>= 7) b.insert(b.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    return b;
}

// 8-to-7 packing, written out here so that the tests do not lean on the
// packer of the code under test.
inline Bytes Pack(const Bytes& data)
{
    Bytes out;
    for (std::size_t i = 0; i < data.size(); i += 7) {
        uint8_t top = 0;
        const std::size_t n = std::min<std::size_t>(7, data.size() - i);
        for (std::size_t k = 0; k < n; ++k) top |= static_cast<uint8_t>(((data[i + k] >> 7) & 1) << (6 - k));
        out.push_back(top);
        for (std::size_t k = 0; k < n; ++k) out.push_back(data[i + k] & 0x7F);
    }
    return out;
}

// F0 <length> 43 79 form command sub <head> <packed payload> F7.
inline Bytes Maker(uint8_t form, uint8_t command, uint8_t sub, const Bytes& head, const Bytes& payload)
{
    const Bytes packed = Pack(payload);
    Bytes body = {0x43, 0x79, form, command, sub};
    body.insert(body.end(), head.begin(), head.end());
    body.insert(body.end(), packed.begin(), packed.end());
    body.push_back(0xF7);
    Bytes b = {0xF0};
    const Bytes length = Vlq(static_cast<uint32_t>(body.size()));
    b.insert(b.end(), length.begin(), length.end());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A "Dch" block: code byte, 32-bit count, items.
inline Bytes Dch(uint8_t code, const Bytes& items)
{
    Bytes b = Text("Dch");
    b.push_back(code);
    PutBE(b, static_cast<uint32_t>(items.size()), 4);
    b.insert(b.end(), items.begin(), items.end());
    return b;
}

inline Bytes Item(const char* tag, const Bytes& value)
{
    Bytes b = {static_cast<uint8_t>(tag[0]), static_cast<uint8_t>(tag[1])};
    PutBE(b, static_cast<uint32_t>(value.size()), 2);
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

inline Bytes Track(const Bytes& events)
{
    Bytes b = Text("MTrk");
    PutBE(b, static_cast<uint32_t>(events.size()), 4);
    b.insert(b.end(), events.begin(), events.end());
    return b;
}

// A whole image; each track's events carry their delta times.
inline Bytes Image(std::initializer_list<Bytes> tracks, uint16_t division = 480, uint16_t format = 0)
{
    Bytes b = Text("MThd");
    PutBE(b, 6, 4);
    PutBE(b, format, 2);
    PutBE(b, static_cast<uint32_t>(tracks.size()), 2);
    PutBE(b, division, 2);
    for (const Bytes& t : tracks) {
        const Bytes chunk = Track(t);
        b.insert(b.end(), chunk.begin(), chunk.end());
    }
    return b;
}

inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

struct ItemView {
    uint32_t tick;
    Bytes bytes;
    uint32_t end;
    int mark;
    bool operator==(const ItemView&) const = default;
};

inline std::vector<ItemView> Items(const CMidiItemList& list)
{
    std::vector<ItemView> out;
    CMidiItemListIter it(list);
    CMidiItem* item = nullptr;
    while (it.Step(item))
        out.push_back({item->m_tick, Bytes(item->GetData(), item->GetData() + item->m_length), item->GetEndTime(),
                       item->GetSkipMark()});
    return out;
}

// The items of a list whose first byte is the status given.
inline std::vector<ItemView> ItemsWithStatus(const CMidiItemList& list, uint8_t status)
{
    std::vector<ItemView> out;
    for (const ItemView& v : Items(list))
        if (!v.bytes.empty() && v.bytes[0] == status) out.push_back(v);
    return out;
}

inline int ReadImage(orva_cnv::CCnvSong& song, const Bytes& image)
{
    CByteStream reader(image.data(), static_cast<int>(image.size()));
    song.m_convMode = orva_cnv::kConvModeLibrary;
    return song.ReadSmf(reader);
}

// Appends an item the song owns.
inline CMidiItem* AddItem(CMidiItemList& list, uint32_t tick, const Bytes& bytes, uint32_t end = ~0u, int mark = 0)
{
    auto* item = new CMidiItem(tick, static_cast<uint32_t>(bytes.size()), bytes.data(), end == ~0u ? tick : end, mark);
    list.AddItem(item);
    return item;
}

// Writes the song as the library does when it converts a file: 20 ms ticks,
// division 0, no RAM limit.
inline Bytes WriteLikeCnvFrom(orva_cnv::CCnvSong& song, uint32_t* status = nullptr)
{
    song.m_tickLength = 20000;
    song.m_convMode = orva_cnv::kConvModeLibrary;
    song.m_sizeLimit = 0;
    song.m_setupData.SetTimebase(0);
    CByteStream out;
    if (!song.WriteSmf(out, song.mMidiList, song.m_secondList, status)) return Bytes();
    return ImageOf(out);
}

// The events of a written image after its head: every byte after the last
// head event up to the end of the track, found by the track length.
inline Bytes TrackBody(const Bytes& image)
{
    if (image.size() < 22) return Bytes();
    return Bytes(image.begin() + 22, image.end());
}

inline bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

} // namespace song_test
