#pragma once

#include "sound/audio_stream.h"
#include "sound/iff_chunk_reader.h"
#include "sound/sample_stream.h"

#include <cstdint>

// Reads the samples of an AIFF image (FORM/AIFF with COMM and SSND) from a
// byte stream it does not own, as 16-bit values: 8-bit samples scaled up,
// wider ones cut to their top 16 bits. A stream that failed to open has
// 0 channels and refuses every read.
class CAiffReader : public CSampleStream
{
public:
    explicit CAiffReader(CAudioStream* source);

    int64_t Read(int16_t* buffer, int64_t frames) override;
    int64_t ReadRaw(uint8_t* buffer, int64_t bytes) override;
    int Rewind() override;
    int SeekFrame(int64_t frame) override;

private:
    bool Open();
    int ReadSample(int16_t* sample);

    CAudioStream* m_source;     // not owned
    CIffChunkReaderBE m_form;   // the FORM level
    CChunkBodyStream m_body;    // the FORM body
    CIffChunkReaderBE m_chunks; // the chunks inside FORM
    int64_t m_dataOffset = 0;   // offset of the first sample in the SSND body
};
