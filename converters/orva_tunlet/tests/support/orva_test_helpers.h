#pragma once
// Byte builders and item lists for the chunk tests.
#include "converters/orva_tunlet/orva_chunk.h"
#include "converters/orva_tunlet/orva_crc.h"
#include "core/chunks/midi_item.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace orva_test {

using Bytes = std::vector<uint8_t>;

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

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline void PutDword(Bytes& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk in the file's form: four identifier bytes, the size, the body.
inline Bytes Chunk(const Bytes& id, const Bytes& body)
{
    Bytes b(id.begin(), id.begin() + 4);
    PutDword(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
inline Bytes Chunk(const char* id, const Bytes& body) { return Chunk(Bytes(id, id + 4), body); }

// An OPDA item: tag, 16-bit length, value.
inline Bytes Item(const char* tag, const Bytes& value)
{
    Bytes b = {static_cast<uint8_t>(tag[0]), static_cast<uint8_t>(tag[1]),
               static_cast<uint8_t>(value.size() >> 8), static_cast<uint8_t>(value.size())};
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

// A whole file around the given MMMD body chunks, with its size and CRC.
inline Bytes FileOf(const Bytes& chunks)
{
    Bytes b = Text("MMMD");
    PutDword(b, static_cast<uint32_t>(chunks.size() + 2));
    b.insert(b.end(), chunks.begin(), chunks.end());
    const uint16_t crc = orva_cnv::CalcCrc16(b.size(), b.data());
    b.push_back(static_cast<uint8_t>(crc >> 8));
    b.push_back(static_cast<uint8_t>(crc));
    return b;
}

// Replaces the trailing CRC after an edit.
inline void FixCrc(Bytes& file)
{
    const uint16_t crc = orva_cnv::CalcCrc16(file.size() - 2, file.data());
    file[file.size() - 2] = static_cast<uint8_t>(crc >> 8);
    file[file.size() - 1] = static_cast<uint8_t>(crc);
}

// The offset of the first occurrence of a byte pattern, or npos.
inline std::size_t Find(const Bytes& hay, const Bytes& needle, std::size_t from = 0)
{
    if (needle.empty() || hay.size() < needle.size()) return std::string::npos;
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i)
        if (std::memcmp(hay.data() + i, needle.data(), needle.size()) == 0) return i;
    return std::string::npos;
}

// An item list that deletes its items.
struct Items {
    CMidiItemList list;
    Items() = default;
    Items(const Items&) = delete;
    ~Items() { list.DeleteAllItems(); }

    void Add(uint32_t tick, const Bytes& data, uint32_t end)
    {
        list.AddItem(new CMidiItem(tick, static_cast<uint32_t>(data.size()), data.data(), end, 0));
    }
    void Add(uint32_t tick, const Bytes& data) { Add(tick, data, tick); }
    void Note(uint32_t tick, int channel, int key, int velocity, uint32_t end)
    {
        Add(tick, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)},
            end);
    }
    void EndOfTrack(uint32_t tick) { Add(tick, {0xFF, 0x2F, 0x00}); }

    struct Seen {
        uint32_t tick;
        Bytes data;
        uint32_t end;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> All() const
    {
        std::vector<Seen> all;
        CMidiItem* item = nullptr;
        for (CMidiItemListIter it(list); it.Step(item);)
            all.push_back({item->m_tick, Bytes(item->GetData(), item->GetData() + item->m_length), item->GetEndTime()});
        return all;
    }
};

} // namespace orva_test
