/*
 * Cuts a text by stepping over whole characters from its start.
 */
#include "formats/ansi_text_cut.h"

#include "platform/code_page.h"

std::string_view CutAnsiText(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) return text;
    std::size_t keep = 0;
    while (keep < limit) {
        const std::size_t step =
            platform::IsDbcsLeadByte(platform::kCodePageAnsi, static_cast<unsigned char>(text[keep])) ? 2 : 1;
        // Two double-byte characters with a limit of 3 keep 2 bytes.
        if (keep + step > limit) break;
        keep += step;
    }
    return text.substr(0, keep);
}
