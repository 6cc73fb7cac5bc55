// Random texts through the GV-Script text checker under every language and
// random flags and option bits. Nothing may crash or hang, and a text once
// adjusted without error is left as it is by a second adjustment.
#include "gv/gv_script_format.h"
#include "gv/gv_script_text.h"
#include "gv/gv_script_text_convert.h"

#include <cstdlib>
#include <string>

namespace {

const char* const kHeaders[] = {"GV#J", "GV#K", "GV#G", "GV#C", "", "GV#X"};
const uint32_t kFormats[] = {0x52000000, 0x53000000, 0x54000000, 0x55000000, 0x52100000, 0x54100000};

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const std::string text = kHeaders[data[0] % 6] + std::string(reinterpret_cast<const char*>(data + 3), size - 3);
    const uint32_t format = kFormats[data[0] / 6 % 6];
    const uint32_t flags = data[1] | (data[0] & 0x80 ? 0x100u : 0u);
    const uint32_t bits = data[2] & 7;
    const int limit = data[2] & 0x80 ? 20 : 100;

    CGVScriptText checker;
    if (checker.SetScript(format, text.data(), static_cast<int>(text.size()), limit) != 0) return 0;
    checker.GetLanguage();
    checker.CheckSegmentLength(100);
    const uint32_t result = checker.CheckAndFix(flags, bits);
    const char* bytes = nullptr;
    int length = 0;
    checker.GetScriptBuffer(&bytes, &length);
    checker.CheckSegmentLength(100);

    if (result == 0 && (flags & 0xFF) == 0x80) {
        const std::string once = checker.GetText();
        Check(checker.CheckAndFix(0x80, bits) == 0);
        Check(checker.GetText() == once);
    }

    std::string folded = text;
    FoldGvScriptWidth(folded);
    if (GetGvLanguageCode(text) == kGvLanguageRomaji) GvKanaToRomaji(GvRomajiToKana(text));
    if (GetGvLanguageCode(text) == kGvLanguageJapanese) GvRomajiToKana(GvKanaToRomaji(text));
    NormaliseGvScript(folded, (data[2] & 8) != 0, limit);
    return 0;
}
