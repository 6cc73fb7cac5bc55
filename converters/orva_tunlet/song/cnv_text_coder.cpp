#include "converters/orva_tunlet/song/cnv_text_coder.h"

#include "formats/text_code_converter.h"

#include <climits>

namespace orva_cnv {

namespace {

// The conversions of the program's text-code converter, asked for the whole
// text: a work area sized from the input and no character limit.
class CConverterTextCoder final : public ICnvTextCoder {
public:
    bool AnsiToUtf8(std::string_view text, std::string& out) const override
    {
        return Run(&CTextCodeConverter::AnsiToUtf8, text, out);
    }
    bool Utf8ToAnsi(std::string_view bytes, std::string& out) const override
    {
        return Run(&CTextCodeConverter::Utf8ToAnsi, bytes, out);
    }
    bool AnsiToUtf16(std::string_view text, std::string& out) const override
    {
        return Run(&CTextCodeConverter::AnsiToUtf16, text, out);
    }
    bool Utf16ToAnsi(std::string_view bytes, std::string& out) const override
    {
        return Run(&CTextCodeConverter::Utf16ToAnsi, bytes, out);
    }

private:
    using Conversion = int (CTextCodeConverter::*)(const uint8_t*, int, uint8_t*, int, int) const;

    // No conversion makes more than three bytes of one input byte (a lone
    // UTF-8 lead byte can become a three-byte character), so four per byte
    // always holds the whole result.
    static bool Run(Conversion conversion, std::string_view in, std::string& out)
    {
        out.clear();
        constexpr std::size_t kMaxInput = (INT_MAX - 16) / 4;
        if (in.empty() || in.size() > kMaxInput) return false;
        try {
            std::string result(in.size() * 4 + 16, '\0');
            const CTextCodeConverter converter;
            const int written = (converter.*conversion)(reinterpret_cast<const uint8_t*>(in.data()),
                                                        static_cast<int>(in.size()),
                                                        reinterpret_cast<uint8_t*>(result.data()),
                                                        static_cast<int>(result.size()), INT_MAX);
            if (written <= 0) return false;
            result.resize(static_cast<std::size_t>(written));
            out = std::move(result);
        } catch (...) {
            out.clear();
            return false;
        }
        return true;
    }
};

} // namespace

const ICnvTextCoder& CnvTextCoder()
{
    static const CConverterTextCoder coder;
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
