// What the document's loads share: note tests on events, big-endian words,
// the latest tick an event may have, and the bounded reader and refusal of
// the chip-mode-1/2 Standard MIDI File reader. Only the load sources
// include it.
#pragma once
#include "core/chunks/midi_event.h"
#include "core/services/app_services.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace song_import_detail {

inline bool IsNoteOnEvent(const CMidiEvent& e) { return e.m_length >= 3 && (e.GetByte(0) & 0xF0) == 0x90; }
inline int ChannelOf(const CMidiEvent& e) { return e.GetByte(0) & 0x0F; }

// Why the chip-mode-1/2 reader refused a file. A fault of the file's form
// throws the plain failure, and the fault check of the file formats names
// it, as the import of the other chip modes names it. A refusal that is
// this reader's own carries its message: said as it stands when
// `definite`, else only when the fault check finds the form whole.
struct SmfReadFailure {
    int messageId = 0;
    std::vector<MsgArg> args;
    bool definite = false;
};

// Bytes of a file region, every read checked against what is left.
class BoundedReader {
public:
    BoundedReader(const uint8_t* data, size_t pos, size_t end) : m_data(data), m_pos(pos), m_end(end) {}
    size_t Left() const { return m_end - m_pos; }
    bool AtEnd() const { return m_pos >= m_end; }
    size_t Position() const { return m_pos; }
    const uint8_t* Here() const { return m_data + m_pos; }
    uint8_t Peek() const { if (AtEnd()) throw SmfReadFailure{}; return m_data[m_pos]; }
    uint8_t Byte() { if (AtEnd()) throw SmfReadFailure{}; return m_data[m_pos++]; }
    void Skip(size_t n) { if (n > Left()) throw SmfReadFailure{}; m_pos += n; }
    // A variable-length quantity of at most four bytes.
    uint32_t Quantity()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        throw SmfReadFailure{};
    }

private:
    const uint8_t* m_data;
    size_t m_pos;
    size_t m_end;
};

inline uint32_t Be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The latest tick an event may have: marker points and ranges are ints.
constexpr uint64_t kMaxTick = INT_MAX;

} // namespace song_import_detail
