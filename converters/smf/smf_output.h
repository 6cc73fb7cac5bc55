#pragma once
// The one track both conversions write: a format-0 file with one "MTrk"
// chunk, every event with its status byte (never running status). Events are
// placed by absolute tick; each one's delta time is its distance from the
// event written before it, so dropped events simply leave their time to the
// next written one, and events of several input tracks keep their own times.
#include "converters/cnv_interface.h"
#include "core/chunks/byte_stream.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace smfcnv {

class COutputTrack {
public:
    // Writes "MThd", 6, format 0, one track, the division and the "MTrk" head.
    explicit COutputTrack(uint16_t division);

    // The delta time of an event at `tick`. Throws kMalformed when the gap to
    // the event before is more than a quantity can state; ticks never go back.
    void At(uint64_t tick);
    void Bytes(std::initializer_list<uint8_t> bytes) { m_out.Write(bytes.begin(), bytes.size()); }
    void Bytes(const uint8_t* data, std::size_t size) { m_out.Write(data, size); }
    // A channel event (status and data bytes) at `tick`.
    void Channel(uint64_t tick, uint8_t status, const uint8_t* data, std::size_t size);
    // FF <type> <length> <data> at `tick`.
    void Meta(uint64_t tick, uint8_t type, const uint8_t* data, std::size_t size);

    // Bn <controller> <value> at `tick`; answers the position of the value
    // byte, so that it can be changed later.
    int Control(uint64_t tick, uint8_t channel, uint8_t controller, uint8_t value);
    // Changes one byte already written.
    void Overwrite(int position, uint8_t value);

    CByteStream& Stream() { return m_out; }

    // Writes the end of track at `tick`, stores the track length and hands the
    // image to the caller: CNV_ERR_OUTPUT_OVERFLOW (nothing copied) when it
    // does not fit, else the byte count, also stored in outputSize.
    uint32_t Finish(uint64_t tick, CnvParam& param);

private:
    std::size_t Delta(uint64_t tick, uint8_t* bytes);

    CByteStream m_out;
    int m_lengthAt = 0;
    uint64_t m_last = 0;
};

} // namespace smfcnv
