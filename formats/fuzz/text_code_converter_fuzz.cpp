// Feeds arbitrary bytes to every text conversion, in a double-byte and a
// single-byte ANSI code page, with the first byte choosing the capacity.
#include "formats/text_code_converter.h"
#include "platform/code_page.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096) return 0;
    const int capacity = 1 + data[0] * 4;
    const uint8_t* text = data + 1;
    const int n = static_cast<int>(size - 1);
    CTextCodeConverter c;
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    const unsigned old = platform::GetSystemAnsiCodePage();
    for (unsigned codePage : {932u, 1252u, 65001u}) {
        platform::SetSystemAnsiCodePage(codePage);
        const int results[] = {c.AnsiToUtf8(text, n, out.data(), capacity), c.Utf8ToAnsi(text, n, out.data(), capacity),
                               c.AnsiToUtf16(text, n, out.data(), capacity), c.Utf16ToAnsi(text, n, out.data(), capacity)};
        for (int r : results)
            if (r < 0 || r > capacity) std::abort();
    }
    platform::SetSystemAnsiCodePage(old);
    return 0;
}
