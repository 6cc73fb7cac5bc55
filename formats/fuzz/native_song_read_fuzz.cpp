// Reads one native song file (".Z3N"/".Z5N") into a fresh document with the
// tool SMF codec and the rebuild, under chip modes 5 and 3; what loads is
// written again as a tool SMF image. The setting follows the input's length,
// so the replay's prefixes walk both.
#include "core/tests/support/fake_app_services.h"
#include "core/document/zr1_doc.h"
#include "formats/tool_smf_codec_factory.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX / 4) return 0;
    static const struct {
        ChipMode chip;
        ContentsClass contentsClass;
        bool gvOn;
    } settings[] = {{chip::kZr5, contents::kClass2, true}, {chip::kZr3, contents::kClass4, false}};
    const auto& s = settings[size % 2];
    ScopedFakeServices services;
    services.app.zrMode = s.chip;
    services.app.contentsClass = s.contentsClass;
    services.app.gvOn = s.gvOn;
    // A document of its own for each input, so that what one input leaves
    // in a document (its time base, flags, voices) never shapes the read of
    // the next: a crash found in a run replays from its input alone. The
    // default voices it starts from are built once for the process.
    auto doc = std::make_unique<CZR1Doc>();
    doc->SetChipMode(s.chip);
    InstallToolSmfCodecFactory(true);
    if (doc->ReadNativeImage(data, size) == 1) {
        CByteStream image;
        doc->makeZR3NativeFormat(image, 0, 0, 0);
    }
    InstallToolSmfCodecFactory(false);
    return 0;
}
