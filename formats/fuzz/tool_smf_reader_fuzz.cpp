// Reads one image with the tool SMF codec under several chip modes and
// contents classes. What a read accepts is written again (whole, split into
// Tunlet parts, and with the stream-PCM measure), and an image the writer
// made must read back.
#include "core/tests/support/fake_app_services.h"
#include "formats/tool_smf_codec.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Setting {
    ChipMode chip;
    ContentsClass contentsClass;
    int maker;
    bool gvOn;
};

int Read(CToolSmfCodec& codec, const uint8_t* data, std::size_t size)
{
    CByteStream image(data, static_cast<int>(size));
    uint32_t result = 0;
    return codec.ConvertFromZR3Native(image, &result, 1, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX / 4) return 0;
    static const Setting settings[] = {
        {chip::kZr5, contents::kClass9, 1, false}, {chip::kZr3, contents::kClass3, 1, false}, {chip::kZr5, contents::kClass1, 2, true}, {chip::kZr5, contents::kClass4, 1, false}};
    static const uint8_t parts[16] = {1, 1, 2, 2, 3, 3, 4, 4, 1, 2, 3, 4, 0, 1, 9, 2};
    for (const Setting& s : settings) {
        ScopedFakeServices services;
        services.app.zrMode = s.chip;
        services.app.contentsClass = s.contentsClass;
        services.app.makerId = s.maker;
        services.app.gvOn = s.gvOn;

        CToolSmfCodec reader;
        reader.SetDensityWindow(500);
        if (Read(reader, data, size) != 1) continue;

        for (uint8_t outputMode : {uint8_t{1}, uint8_t{0}}) {
            CToolSmfCodec writer;
            writer.SetContentsInfo(reader.GetContentsInfo());
            writer.SetSetupData(reader.GetSetupData());
            writer.SetTimebaseMicros(reader.GetTimebaseMicros());
            CByteStream out;
            uint32_t result = 0;
            const int written = writer.ConvertToZR3Native(out, reader.GetItemList(), reader.GetPcmItemList(), &result,
                                                          outputMode == 1 ? parts : nullptr, outputMode);
            if (written != 1 || outputMode != 0) continue;
            CToolSmfCodec again;
            if (Read(again, out.GetData(), static_cast<std::size_t>(out.GetSize())) != 1) std::abort();
        }
    }
    return 0;
}
