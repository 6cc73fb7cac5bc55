// Chunk files of the song model: the bytes are read as a run of chunks, as a
// stream-PCM set file in both layouts and as a ZR-2 voice file, and what was
// taken is written out again.
#include "core/chunks/byte_stream.h"
#include "core/chunks/orva_chunk.h"
#include "core/voices/stream_pcm_assign_map.h"
#include "core/voices/zr2_fm_voice.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000) return 0;
    unsigned sum = 0;
    try {
        CByteStream in(data, static_cast<int>(size));
        while (!in.IsAtEnd()) {
            sq::COrvaChunk chunk(in);
            for (uint32_t i = 0; i < chunk.GetSize(); ++i) sum += chunk.GetData()[i];
        }
    } catch (int) {
    }

    for (bool old : {false, true}) {
        CStreamPcmAssignMap map;
        sum += static_cast<unsigned>(map.ImportSz3Image(data, size, old));
        CByteStream out;
        map.ExportSz3(out);
        sum += static_cast<unsigned>(out.GetSize());
    }

    CZR2FmVoiceList list;
    sum += static_cast<unsigned>(list.ReadImage(data, size));
    CByteStream out;
    list.BuildFmBlock(out);
    CZR2FmVoiceList back;
    sum += static_cast<unsigned>(back.ReadImage(out.GetData(), static_cast<size_t>(out.GetSize())));
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
