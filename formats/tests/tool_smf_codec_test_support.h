/*
 * Gives the codec tests short ways to build item lists and image bytes, to run a codec in either
 * direction, and to take an image apart again. Lists owns the items it makes and is what Write
 * passes to the codec; Track, Smf, Maker, Short and Cue build the bytes that Read consumes. Events
 * and EventsStarting go back from an image to single events, so a test can look for one message
 * without spelling out the whole image.
 */
#pragma once
// Item lists, songs and images for the tests of the tool SMF codec.
#include "core/chunks/byte_stream.h"
#include "core/tests/support/smf_test_bytes.h"
#include "core/chunks/midi_item.h"
#include "formats/tool_smf_codec.h"
#include "formats/tool_smf_image.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace codectest {

using Bytes = std::vector<uint8_t>;

inline Bytes Of(const CByteStream& s)
{
    // An empty stream is answered without touching its data pointer.
    return s.GetSize() > 0 ? Bytes(s.GetData(), s.GetData() + s.GetSize()) : Bytes{};
}

// Item lists that delete their items.
struct Lists {
    CMidiItemList items;
    CMidiItemList pcm;
    Lists() = default;
    // Copying is ruled out because two copies would delete the same items.
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;
    ~Lists()
    {
        items.DeleteAllItems();
        pcm.DeleteAllItems();
    }
    // An `end` of 0 means that the item ends where it starts: tick 10 with end 0 gives 10 to 10.
    // `stream` picks the list, and the returned pointer stays owned by this object.
    CMidiItem* Add(uint32_t tick, Bytes bytes, uint32_t end = 0, int mark = 0, bool stream = false)
    {
        auto* item = new CMidiItem(tick, static_cast<uint32_t>(bytes.size()), bytes.data(), end ? end : tick, mark);
        (stream ? pcm : items).AddItem(item);
        return item;
    }
    // The channel must lie in 0 to 15, since it is or-ed into the status byte: 9 gives 0x99, while
    // a larger one would change the message type.
    CMidiItem* Note(uint32_t tick, int ch, uint8_t key, uint32_t end, bool stream = false, uint8_t velocity = 100)
    {
        return Add(tick, {static_cast<uint8_t>(0x90 | ch), key, velocity}, end, 0, stream);
    }
    // The cue text is empty, so the kind travels only in the item's mark and not in its bytes.
    CMidiItem* Mark(uint32_t tick, int kind)
    {
        return Add(tick, {0xFF, 0x07, 0x00}, tick, kind);
    }
};

// The pointers are borrowed and end with the list's items.
inline std::vector<const CMidiItem*> Items(const CMidiItemList& list)
{
    std::vector<const CMidiItem*> out;
    CMidiItemListIter it(list);
    CMidiItem* item = nullptr;
    while (it.Step(item)) out.push_back(item);
    return out;
}

inline Bytes ItemBytes(const CMidiItem& item)
{
    return Bytes(item.GetData(), item.GetData() + item.m_length);
}

// Writes the lists with a codec; the image, empty when the write failed.
inline Bytes Write(CToolSmfCodec& codec, Lists& lists, uint32_t* result = nullptr, uint8_t outputMode = 1,
                   const uint8_t* parts = nullptr)
{
    CByteStream out;
    // Stands in for the result word when the caller passes none, so the codec gets a valid pointer
    // either way.
    uint32_t word = 0;
    if (!codec.ConvertToZR3Native(out, lists.items, lists.pcm, result ? result : &word, parts, outputMode)) return {};
    return Of(out);
}

// Reads an image into the codec; the read's result.
inline int Read(CToolSmfCodec& codec, const Bytes& image, uint32_t* result = nullptr, int takeGv = 1, int dropHigh = 0)
{
    CByteStream stream(image.data(), static_cast<int>(image.size()));
    uint32_t word = 0;
    return codec.ConvertFromZR3Native(stream, result ? result : &word, takeGv, dropHigh);
}

// ---- images built by hand -----------------------------------------------------------

using smfbytes::Ev;
using smfbytes::PutVlq;
using smfbytes::Smf;
using smfbytes::Track;

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A maker message with its payload packed.
inline Bytes Maker(uint8_t form, uint8_t command, uint8_t sub, Bytes head, Bytes payload)
{
    CByteStream s;
    // `head` goes out as it is, while `payload` is packed into seven-bit bytes.
    sq::toolsmf::WriteMakerSysEx(s, form, command, sub, head.data(), head.size(), payload.data(), payload.size());
    return Of(s);
}

// The length is the five bytes from 43 to `sub`, the values and F7: one value gives 7. It is a
// single byte, so at most 121 values fit.
inline Bytes Short(uint8_t sub, Bytes values)
{
    Bytes out = {0xF0, static_cast<uint8_t>(6 + values.size()), 0x43, 0x79, 0x06, 0x7F, sub};
    out.insert(out.end(), values.begin(), values.end());
    out.push_back(0xF7);
    return out;
}

// The one length byte limits the text to 127 characters; "START" gives FF 07 05 and its five
// letters.
inline Bytes Cue(const std::string& text)
{
    Bytes out = {0xFF, 0x07, static_cast<uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Holds no delta time, because Track takes that separately with each event.
inline const Bytes kEndOfTrack = {0xFF, 0x2F, 0x00};

} // namespace codectest

#include "formats/smf_event_merge.h"

namespace codectest {

struct Event {
    uint32_t tick;
    Bytes bytes;
    bool operator==(const Event& o) const { return tick == o.tick && bytes == o.bytes; }
};

// The events of an image in merge order, each whole (status included).
inline std::vector<Event> Events(const Bytes& image)
{
    // An image that cannot be opened gives no events, and one that breaks off gives those read
    // before the break.
    std::vector<Event> out;
    CSmfEventMerge merge;
    if (!merge.Open(image.data(), image.size())) return out;
    CSmfEventMerge::Event e;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk) {
        Bytes bytes;
        if (e.IsChannelMessage()) {
            // The status is put in front explicitly, because with running status the image may
            // leave it out. Tests can thus compare complete messages.
            bytes.push_back(e.status);
            for (uint32_t i = 0; i < e.dataSize; ++i) bytes.push_back(e.data[i]);
        } else {
            bytes.assign(e.bytes, e.bytes + e.size);
        }
        out.push_back({static_cast<uint32_t>(e.tick), bytes});
    }
    return out;
}

// The events of the image that start with `prefix`.
inline std::vector<Event> EventsStarting(const Bytes& image, const Bytes& prefix)
{
    std::vector<Event> out;
    // The size is tested first, since std::equal reads as many bytes as the prefix has. An empty
    // prefix matches every event.
    for (const Event& e : Events(image))
        if (e.bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), e.bytes.begin())) out.push_back(e);
    return out;
}

} // namespace codectest
