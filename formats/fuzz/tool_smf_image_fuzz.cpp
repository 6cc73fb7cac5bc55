// Feeds arbitrary bytes to the parsers of the tool SMF image: as a whole
// image (header and track chunks), as one maker message or meta event with
// every decoder, and as a run of information blocks.
#include "formats/tool_smf_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace sq::toolsmf;

namespace {

void Messages(const uint8_t* data, size_t size)
{
    MakerSysEx m;
    if (ParseMakerSysEx(data, size, m)) {
        SongInfoBytes info;
        std::vector<uint8_t> bytes;
        DecodeSongInfo(m, info, &bytes);
        uint32_t tempo = 0;
        DecodeNativeTempo(m, tempo);
        VoiceDefHead head;
        DecodeVoiceDef(m, head, bytes);
        WavePiece piece;
        DecodeVoiceWave(m, piece);
        DecodeWaveData(m, piece);
        uint8_t index = 0;
        DecodeWaveTable(m, index, bytes);
        UnpackBody(m, 0, bytes);
    }
    MetaEvent meta;
    if (ParseMetaEvent(data, size, meta)) {
        uint32_t tick = 0;
        DecodeTickLength(meta, tick);
        ClassifySequencerEvent(meta);
        ClassifyCueText(meta.data, meta.size);
    }
}

void Blocks(const uint8_t* data, size_t size)
{
    const uint8_t* cursor = data;
    InfoBlock block;
    while (NextInfoBlock(cursor, data + size, block) == ReadResult::kOk) {
        const uint8_t* item = block.items;
        InfoItem it;
        while (NextInfoItem(item, block.items + block.size, it) == ReadResult::kOk) {}
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data) return 0;
    ImageHeader header;
    if (ReadImageHeader(data, size, header)) {
        const uint8_t* cursor = data + kHeaderSize;
        TrackChunk track;
        while (NextTrackChunk(cursor, data + size, track) == ReadResult::kOk) {
            if (track.size) Messages(track.data + 1, track.size - 1);   // after a one-byte delta
        }
    }
    Messages(data, size);
    Blocks(data, size);
    return 0;
}
