/*
 * Converts a whole string with a single iconv call into a buffer sized beforehand.
 */
#include "text_from_utf8.h"

#include <iconv.h>

#include <stdexcept>

std::string TextFromUtf8(const std::string& utf8, const char* charset)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("no ") + charset + " conversion");
    // The space must suffice for one call: running out also returns -1 and would be reported as
    // unrepresentable text.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    // Closed before the result is checked, so the throw below does not leak the descriptor.
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error(std::string("text not representable in ") + charset);
    out.resize(out.size() - outLeft);
    return out;
}
