/*
 * Turns the first track of a MIDI image into a list of owned events with absolute ticks. The parse
 * walks the track once: it adds up the delta times, finds the end of an event from its status
 * byte, and hands that span to a new event, which copies and classifies it. Events do not point
 * into the image, so they stay valid after it is released. Errors inside the loop travel as thrown
 * ints and end as a return of 0.
 */
#include "formats/smf_track.h"

#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "formats/vlq.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Thrown for a quantity longer than four bytes or for running status.
constexpr int kErrMalformed = -1;

// The header is taken as the standard 14 bytes; the first "MTrk" follows.
constexpr int kDivisionOffset = 12;
constexpr int kTrackLengthOffset = 18;
constexpr int kTrackDataOffset = 22;

// A variable-length quantity of at most four bytes from the stream.
uint32_t ReadQuantity(CByteStream& in)
{
    // Each byte adds seven bits, high group first, and a set top bit announces another byte: 81 48
    // gives 1 * 128 + 72 = 200.
    uint32_t value = 0;
    for (int i = 0; i < kVlqMaxBytes; ++i) {
        const uint8_t b = in.ReadByte();
        value = (value << 7) | (b & 0x7Fu);
        if (!(b & 0x80)) return value;
    }
    throw kErrMalformed;
}

// The quantity that starts at bytes[*pos], bounded by `length`; false when it
// is cut off or too long.
bool PeekQuantity(const uint8_t* bytes, uint32_t length, uint32_t& pos, uint32_t& value)
{
    const uint8_t* cursor = bytes + pos;
    if (!ReadVlq(cursor, bytes + length, value)) return false;
    pos = static_cast<uint32_t>(cursor - bytes);
    return true;
}

} // namespace

CSmfEvent::CSmfEvent(uint32_t time, uint32_t length, const uint8_t* bytes) : m_time(time), m_length(length)
{
    // m_heap stays null for events of up to 16 bytes; GetData picks the buffer by that pointer,
    // and the destructor can free it either way.
    if (length > kInlineBytes) {
        m_heap = static_cast<uint8_t*>(std::malloc(length));
        if (!m_heap) throw sq::kErrNoMemory;
    }
    if (length) std::memcpy(m_heap ? m_heap : m_inline, bytes, length);
    m_kind = Classify(GetData(), length);
}

CSmfEvent::~CSmfEvent()
{
    std::free(m_heap);
}

uint8_t CSmfEvent::Classify(const uint8_t* bytes, uint32_t length)
{
    if (!bytes || length == 0) return kSmfOther;
    const uint8_t status = bytes[0];
    if (status < 0xF0) {
        const uint8_t high = status & 0xF0;
        return high == 0x80 || high == 0x90 ? kSmfNote : kSmfOtherChannel;
    }
    uint32_t pos = 1;
    uint32_t stated = 0;
    if (status == 0xF0) {
        // The two bytes after the three maker bytes (43 79 06 in the images).
        if (!PeekQuantity(bytes, length, pos, stated) || stated < 5 || length - pos < 5) return kSmfOther;
        // pos now stands behind the length, on the maker bytes. For F0 07 43 79 06 7F 01 ... it is
        // 2, so bytes[5] = 7F and bytes[6] = 01 make the event kSmfVoiceDef.
        const uint8_t command = bytes[pos + 3];
        const uint8_t sub = bytes[pos + 4];
        if (command == 0x7F && sub == 0x00) return kSmfMasterVolume;
        if (command == 0x7D && sub == 0x02) return kSmfChannelSetup;
        if (command == 0x7F && sub == 0x01) return kSmfVoiceDef;
        if (command == 0x7F && sub == 0x05) return kSmfWaveData;
        if (command == 0x7D && sub == 0x01) return kSmfSongInfo;
        return kSmfOther;
    }
    if (status == 0xFF && length >= 2 && bytes[1] == 0x07) {
        pos = 2;
        if (!PeekQuantity(bytes, length, pos, stated) || stated > length - pos) return kSmfOther;
        if (stated == 5 && std::memcmp(bytes + pos, "START", 5) == 0) return kSmfCueStart;
        if (stated == 4 && std::memcmp(bytes + pos, "STOP", 4) == 0) return kSmfCueStop;
    }
    return kSmfOther;
}

CSmfTrack::~CSmfTrack()
{
    DeleteEvents();
}

void CSmfTrack::DeleteEvents()
{
    for (CSmfEvent* e : m_events) delete e;
    m_events.RemoveAll();
}

int CSmfTrack::Parse(const uint8_t* image, int size)
{
    DeleteEvents();
    if (!image || size < kTrackDataOffset) return 0;
    m_division = ReadU16BE(image + kDivisionOffset);
    const uint32_t trackLength = ReadU32BE(image + kTrackLengthOffset);
    if (trackLength > static_cast<uint32_t>(size - kTrackDataOffset)) return 0;

    const uint8_t* track = image + kTrackDataOffset;
    // Every read is bounded by the track's stated end: an event that runs past
    // it throws -48 like any read past the end of a stream.
    CByteStream in(track, static_cast<int>(trackLength));
    uint32_t time = 0;
    uint32_t lastNoteOff = 0;
    try {
        while (!in.IsAtEnd()) {
            time += ReadQuantity(in);
            // Taken after the delta time, so the copied span begins with the status byte, as
            // Classify expects.
            const int start = in.GetPosition();
            const uint8_t status = in.ReadByte();
            bool endOfTrack = false;
            if (status >= 0xF0) {
                // A meta event has a type byte before its length; it must be consumed here or it
                // would be read as the length.
                if (status == 0xFF) endOfTrack = in.ReadByte() == 0x2F;
                const uint32_t n = ReadQuantity(in);
                if (n > static_cast<uint32_t>(in.GetRemaining())) throw sq::kErrReadPastEnd;
                in.Seek(1, static_cast<int>(n));
            } else if (status < 0x80) {
                throw kErrMalformed;
            } else {
                // Program change (Cn) and channel pressure (Dn) carry one data byte; the other
                // channel messages carry two.
                const bool twoBytes = status >= 0xC0 && status <= 0xDF;
                in.ReadByte();
                if (!twoBytes) {
                    const uint8_t velocity = in.ReadByte();
                    const uint8_t high = status & 0xF0;
                    if (high == 0x80 || (high == 0x90 && velocity == 0)) lastNoteOff = time;
                }
            }
            const uint32_t span = static_cast<uint32_t>(in.GetPosition() - start);
            CSmfEvent* event = new (std::nothrow) CSmfEvent(time, span, track + start);
            if (!event) throw sq::kErrNoMemory;
            // The list owns the event once Add returns; until then a throw would leak it.
            try {
                m_events.Add(event);
            } catch (...) {
                delete event;
                throw;
            }
            // The end-of-track event is itself in the list, and bytes after it are ignored. A
            // track that runs out without one also succeeds.
            if (endOfTrack) break;
        }
    } catch (int) {
        return 0;
    }
    m_lastNoteOffTime = lastNoteOff;
    return 1;
}
