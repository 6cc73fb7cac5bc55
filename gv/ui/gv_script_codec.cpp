/*
 * Picks the byte coding of a GV-Script text and converts between such bytes and QString. Both
 * directions ask CodingOf, which goes by the header and falls back to the application's language.
 * Decode gives some text for whatever bytes it gets, while Encode refuses characters the coding
 * lacks.
 */
#include "gv/ui/gv_script_codec.h"

#include "app/kwt_app.h"
#include "app/string_table.h"
#include "gv/gv_script_format.h"
#include "platform/code_page.h"

namespace gvcodec {

namespace {

constexpr unsigned kCp932 = 932;
// The Korean code page is a superset of the KS X 1001 double-byte coding;
// the bytes are checked to stay inside it.
constexpr unsigned kCp949 = 949;

// Both bytes of a pair must lie in A1..FE: B0 A1 passes, 81 41 fails, and so does a lead byte with
// nothing after it.
bool IsKsX1001(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) continue;
        if (b < 0xA1 || b == 0xFF || i + 1 >= bytes.size()) return false;
        const auto t = static_cast<unsigned char>(bytes[++i]);
        if (t < 0xA1 || t == 0xFF) return false;
    }
    return true;
}

} // namespace

Coding CodingOf(const std::string& header, CKwtApp& app)
{
    switch (GetGvLanguageCode(header.data(), std::min<std::size_t>(header.size(), kGvHeaderSize))) {
    case kGvLanguageJapanese: return Coding::kJapanese;
    case kGvLanguageKorean: return Coding::kKorean;
    case kGvLanguageRomaji:
    case kGvLanguageChinese: return Coding::kAscii;
    default: break;
    }
    if (app.IsGVSGOn()) return Coding::kAscii;
    switch (GetUILanguage()) {
    case kUiKorean: return Coding::kKorean;
    case kUiChinese: return Coding::kAscii;
    default: return Coding::kJapanese;
    }
}

QString Decode(const std::string& bytes, CKwtApp& app)
{
    const Coding coding = CodingOf(bytes.substr(0, kGvHeaderSize), app);
    if (coding != Coding::kAscii) {
        std::u16string wide;
        if (platform::MultiByteToWide(coding == Coding::kJapanese ? kCp932 : kCp949, bytes, wide))
            return QString::fromStdU16String(wide);
    }
    // Also reached when the double-byte conversion fails; each byte then becomes one character.
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

bool Encode(const QString& text, CKwtApp& app, std::string& bytes)
{
    // The coding comes from the text being encoded, so retyping the header changes how the rest is
    // coded. bytes is written only on success.
    const Coding coding = CodingOf(text.left(int(kGvHeaderSize)).toStdString(), app);
    if (coding == Coding::kAscii) {
        for (const QChar c : text)
            if (c.unicode() > 0x7F) return false;
        bytes = text.toStdString();
        return true;
    }
    std::string out;
    bool replaced = false;
    if (!platform::WideToMultiByte(coding == Coding::kJapanese ? kCp932 : kCp949, text.toStdU16String(), out,
                                   &replaced) ||
        replaced)
        return false;
    if (coding == Coding::kKorean && !IsKsX1001(out)) return false;
    bytes = std::move(out);
    return true;
}

} // namespace gvcodec
