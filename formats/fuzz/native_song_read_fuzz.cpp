// Reads one native song file (".Z3N"/".Z5N") into a fresh document as Open
// loads it, under chip modes 5, 3, 1 and 2: the tool SMF codec and the
// rebuild, and in chip modes 1 and 2 their timing of the song (its division,
// its tick length, the tempo table) and the validation after the load. What
// loads is written again: as a tool SMF image in chip modes 3 and 5, as the
// ZR-1 Standard MIDI File in chip modes 1 and 2. The setting follows the
// input's length, so the replay's prefixes walk them all.
#include "core/tests/support/fake_app_services.h"
#include "core/document/zr1_doc.h"
#include "formats/tool_smf_codec_factory.h"
#include "formats/zr1_smf_writer.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX / 4) return 0;
    static const struct {
        ChipMode chip;
        ContentsClass contentsClass;
        bool gvOn;
    } settings[] = {{chip::kZr5, contents::kClass2, true},
                    {chip::kZr3, contents::kClass4, false},
                    {chip::kZr1, contents::kClass2, false},
                    {chip::kZr2, contents::kClass2, false}};
    const auto& s = settings[size % 4];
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
    if (doc->LoadNativeSong(data, size, s.chip == chip::kZr3) == 1) {
        if (chip::IsZr12(s.chip)) {
            uint8_t block[CSetupData::kChannelBlockSize];
            doc->GetSetupBlock(block, 1);
            CByteStream smf;
            std::map<int, CNotesLeftOut> tied;
            WriteSmfZR1(*doc, smf, block, tied);
        } else {
            CByteStream image;
            doc->makeZR3NativeFormat(image, 0, 0, 0);
        }
    }
    InstallToolSmfCodecFactory(false);
    return 0;
}
