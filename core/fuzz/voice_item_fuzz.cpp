// A voice as a voice file holds it: the 98 bytes of its four blocks, then
// its wave record (in the old layout without a format byte when bit 7 of the
// first byte is set). The voice is copied, compared, read to the end of its
// wave, and checked and clamped by the PCM voice validator.
#include "core/voices/pcm_voice_validator.h"
#include "core/voices/voice_item.h"
#include "core/services/wave_services.h"
#include "sound/wave_reader_services.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < CVoiceItem::kImageSize) return 0;
    static CWaveReaderServices waves;
    InstallWaveServices(&waves);

    CVoiceItem v;
    v.SetHeader(data);
    v.SetFmParams(data + CVoiceItem::kFmOffset);
    v.SetPcmParams(data + CVoiceItem::kPcmOffset);
    v.SetAlParams(data + CVoiceItem::kAlOffset);
    const uint8_t* record = data + CVoiceItem::kImageSize;
    const size_t recordSize = size - CVoiceItem::kImageSize;
    if (data[0] & 0x80)
        v.SetWaveRecordPacked(record, recordSize);
    else
        v.SetWaveRecord(record, recordSize);

    unsigned sum = 0;
    const uint8_t* wave = v.GetWaveData();
    for (uint32_t i = 0; wave && i < v.GetWaveDataSize(); ++i) sum += wave[i];
    const char* name = v.GetWaveName();
    if (name) sum += static_cast<unsigned>(name[0]);
    sum += static_cast<unsigned>(v.GetName()[0]);

    CVoiceItem copy;
    copy.Assign(v);
    sum += copy.IsSameSound(v) + copy.IsSameContents(v) + v.IsDefault();

    CPcmVoiceValidator validator;
    validator.Validate(v);
    validator.AdjustLoopEndPoints(v);
    validator.ClearError();
    validator.Validate(v);

    InstallWaveServices(nullptr);
    return sum == 0xFFFFFFFFu;  // keeps the reads
}
