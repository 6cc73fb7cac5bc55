#include "converters/orva_tunlet/song/cnv_text_coder.h"

#include "platform/code_page.h"

namespace orva_cnv {

namespace {

// Conversions over the platform code pages; the system ANSI code page is the
// platform's setting.
class CCodePageTextCoder final : public ICnvTextCoder {
public:
    bool AnsiToUtf8(std::string_view text, std::string& out) const override
    {
        return Convert(platform::kCodePageAnsi, platform::kCodePageUtf8, text, out);
    }
    bool Utf8ToAnsi(std::string_view bytes, std::string& out) const override
    {
        return Convert(platform::kCodePageUtf8, platform::kCodePageAnsi, bytes, out);
    }
    bool AnsiToUtf16(std::string_view text, std::string& out) const override
    {
        return Convert(platform::kCodePageAnsi, platform::kCodePageUtf16Le, text, out);
    }
    bool Utf16ToAnsi(std::string_view bytes, std::string& out) const override
    {
        return Convert(platform::kCodePageUtf16Le, platform::kCodePageAnsi, bytes, out);
    }

private:
    static bool Convert(unsigned from, unsigned to, std::string_view in, std::string& out)
    {
        out.clear();
        if (in.empty()) return false;
        try {
            if (to == platform::kCodePageUtf16Le) {
                std::u16string wide;
                if (!platform::MultiByteToWide(from, in, wide)) return false;
                out.reserve(wide.size() * 2);
                for (char16_t unit : wide) {
                    out.push_back(static_cast<char>(unit & 0xFF));
                    out.push_back(static_cast<char>(unit >> 8));
                }
            } else if (!platform::ConvertCodePage(from, to, in, out)) {
                out.clear();
                return false;
            }
        } catch (...) {
            out.clear();
            return false;
        }
        return !out.empty();
    }
};

} // namespace

const ICnvTextCoder& CnvTextCoder()
{
    static const CCodePageTextCoder coder;
    return coder;
}

bool EncodeInfoText(std::string_view text, uint8_t codeType, std::string& out)
{
    switch (codeType) {
    case kTextCodeUtf8: return CnvTextCoder().AnsiToUtf8(text, out);
    case kTextCodeUtf16: return CnvTextCoder().AnsiToUtf16(text, out);
    default:
        out.assign(text);
        return !out.empty();
    }
}

bool DecodeInfoText(std::string_view value, uint8_t codeType, std::string& out)
{
    switch (codeType) {
    case kTextCodeUtf8: return CnvTextCoder().Utf8ToAnsi(value, out);
    case kTextCodeUtf16: return CnvTextCoder().Utf16ToAnsi(value, out);
    default:
        out.assign(value);
        return !out.empty();
    }
}

} // namespace orva_cnv
