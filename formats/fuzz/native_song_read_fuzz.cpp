// Reads one native song file (".Z3N"/".Z5N") into an emptied document with the
// tool SMF codec and the rebuild, under chip modes 5 and 3; what loads is
// written again as a tool SMF image. The setting follows the input's length,
// so the replay's prefixes walk both.
#include "core/tests/support/fake_app_services.h"
#include "core/zr1_doc.h"
#include "formats/tool_smf_codec_factory.h"

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX / 4) return 0;
    static const struct {
        int chip;
        int contentsClass;
        bool gvOn;
    } settings[] = {{5, 2, true}, {3, 4, false}};
    // One document for the run, emptied before each read as the program
    // empties its document before it opens a file: making a document costs
    // more than reading most inputs. It is never destroyed, so it needs no
    // services after the last input.
    static CZR1Doc* const doc = [] {
        ScopedFakeServices services;
        return new CZR1Doc;
    }();
    {
        const auto& s = settings[size % 2];
        ScopedFakeServices services;
        services.app.zrMode = s.chip;
        services.app.contentsClass = s.contentsClass;
        services.app.gvOn = s.gvOn;
        doc->SetChipMode(s.chip);
        doc->DeleteContents();
        InstallToolSmfCodecFactory(true);
        if (doc->ReadNativeImage(data, size) == 1) {
            CByteStream image;
            doc->makeZR3NativeFormat(image, 0, 0, 0);
        }
        InstallToolSmfCodecFactory(false);
    }
    return 0;
}
