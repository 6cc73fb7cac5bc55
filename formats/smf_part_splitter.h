#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/chunks/byte_stream.h"

// Splits a Standard MIDI File image into up to four format-0 images, one per
// part, by a table that gives each MIDI channel a part number 1 to 4. A part
// takes at most four channels; inside its image they are renumbered 0 to 3
// in channel order. Meta and system-exclusive events go to every part;
// polyphonic and channel pressure go nowhere.
class CSmfPartSplitter {
public:
    static constexpr int kPartCount = 4;
    static constexpr int kChannelsPerPart = 4;

    CSmfPartSplitter() = default;
    virtual ~CSmfPartSplitter() = default;
    CSmfPartSplitter(const CSmfPartSplitter&) = delete;
    CSmfPartSplitter& operator=(const CSmfPartSplitter&) = delete;

    // `channelParts`: 16 bytes, the part (1..4) of each channel, any other
    // value for none; null puts no channel in a part. 1 on success; 0 for an
    // image that is no SMF of format 0 or 1, a track or event that runs past
    // the image, running status without a status, or a gap between two
    // events of a part longer than a delta time can state. The images of an
    // earlier split are dropped first; after a failure the parts already
    // begun stay but are incomplete.
    int Split(const uint8_t* image, std::size_t length, const uint8_t* channelParts);

    // The size of a part's image (part 1..4); 0 for an unused part or any
    // other number.
    int GetPartSize(int part) const;
    // Copies the first `length` bytes of the part's image. 0 for a null
    // destination, a part outside 1..4 or a length beyond the image.
    int CopyPart(int part, uint8_t* destination, std::size_t length) const;

private:
    int Run(const uint8_t* image, std::size_t length, const uint8_t* channelParts);

    std::unique_ptr<CByteStream> m_parts[kPartCount];
};
