#pragma once
// The builders of a save's output images, as the song document reaches them.
// The document makes its images fresh and picks the builder by the contents
// class; the builders themselves write ORVA chunks, tool SMF images and call
// the converter libraries, which live in the file formats layer above the
// model. That layer installs its builders at start-up; tests install a fake.
#include <array>
#include <cstdint>

#include "core/chunks/setup_data.h"

class CByteStream;
class CZR1Doc;
struct COrvaBuildOptions;

// A copy of the song setup's 272-byte channel block, handed to a builder by
// value: the builder may change its copy (the item list updates it for a
// play range) without touching the document's.
using COutputChannelBlock = std::array<uint8_t, CSetupData::kChannelBlockSize>;

// The four output images: Tunlet parts 1 to 4, or image 1 alone.
using COutputImages = std::array<CByteStream*, 4>;

class IOutputImageBuilders {
public:
    virtual ~IOutputImageBuilders() = default;
    // Each builder appends to its images (it never clears them) and answers
    // 1 when it wrote its image, 0 otherwise.
    // ORVA (".mmf"): in process for chip modes 1 and 2, through a converter
    // library for 3 and 5.
    virtual int BuildOrvaImage(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options,
                               COutputChannelBlock block) = 0;
    // ORVA/Tunlet (".tnf"): the song split into up to four parts.
    virtual int BuildTunletImage(CZR1Doc& doc, const COutputImages& images, const COrvaBuildOptions& options,
                                 COutputChannelBlock block) = 0;
    // The melody formats of the handset makers.
    virtual int BuildMobileImage(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options,
                                 COutputChannelBlock block) = 0;
};

// The installed builders; null until the formats layer (or a test) installs
// some, and then every build answers 0 without an image.
IOutputImageBuilders* OutputImageBuilders();
void InstallOutputImageBuilders(IOutputImageBuilders* builders); // null removes them
