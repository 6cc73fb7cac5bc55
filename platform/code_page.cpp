#include "platform/code_page.h"

#include "platform/user_language.h"

#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::atomic<unsigned> g_ansiCodePage{0}; // 0: not chosen yet

unsigned Resolve(unsigned codePage)
{
    return codePage == kCodePageAnsi ? GetSystemAnsiCodePage() : codePage;
}

// iconv names of the byte code pages; several are tried in turn.
const char* const* IconvNames(unsigned codePage)
{
    static const char* const k932[] = {"CP932", "WINDOWS-31J", nullptr};
    static const char* const k936[] = {"CP936", "GBK", nullptr};
    static const char* const k949[] = {"CP949", "UHC", nullptr};
    static const char* const k950[] = {"CP950", "BIG5", nullptr};
    static const char* const k1252[] = {"CP1252", "WINDOWS-1252", nullptr};
    static const char* const kUtf8[] = {"UTF-8", nullptr};
    switch (codePage) {
    case kCodePageJapanese: return k932;
    case kCodePageChinese: return k936;
    case kCodePageKorean: return k949;
    case kCodePageBig5: return k950;
    case kCodePageWestern: return k1252;
    case kCodePageUtf8: return kUtf8;
    default: return nullptr;
    }
}

// Opening a conversion costs far more than most of the texts it converts
// (a song's names and copyright lines), so the handles opened, one per code
// page and direction, are kept until the process ends (or the library that
// holds this code is unloaded). A handle serves one conversion at a time (the
// lock is held while it runs) and starts each from its initial state.
class IconvCache {
public:
    static IconvCache& Shared()
    {
        static IconvCache cache;
        return cache;
    }
    IconvCache() = default;
    IconvCache(const IconvCache&) = delete;
    IconvCache& operator=(const IconvCache&) = delete;
    ~IconvCache()
    {
        for (const Entry& e : m_entries) iconv_close(e.cd);
    }

    std::mutex& Lock() { return m_mutex; }

    // Called with the lock held. toWide: from the code page to UTF-16LE;
    // else the other way round. kNone when no name of the code page opens.
    iconv_t Get(unsigned codePage, bool toWide)
    {
        for (const Entry& e : m_entries)
            if (e.codePage == codePage && e.toWide == toWide) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        iconv_t cd = kNone;
        for (const char* const* names = IconvNames(codePage); names && *names && cd == kNone; ++names)
            cd = toWide ? iconv_open("UTF-16LE", *names) : iconv_open(*names, "UTF-16LE");
        if (cd != kNone) m_entries.push_back({codePage, toWide, cd});
        return cd;
    }

    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

private:
    struct Entry {
        unsigned codePage;
        bool toWide;
        iconv_t cd;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Runs a conversion to the end of the input. Where the input does not
// convert, onBad(position, bytes left, out) appends a replacement and answers
// how many input bytes it stands for.
template <class OnBad>
bool Run(iconv_t cd, std::string_view in, std::string& out, OnBad onBad)
{
    char* ip = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[1024];
    while (left > 0) {
        char* op = buf;
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd, &ip, &left, &op, &outLeft);
        out.append(buf, static_cast<size_t>(op - buf));
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno != EILSEQ && errno != EINVAL) return false;
        size_t skip = onBad(reinterpret_cast<const unsigned char*>(ip), left, out);
        if (skip == 0 || skip > left) skip = left;
        ip += skip;
        left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* op = buf;
    size_t outLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &op, &outLeft); // end any shift state
    out.append(buf, static_cast<size_t>(op - buf));
    return true;
}

// Run on the shared handle of the code page and direction; false when the
// code page does not open or the conversion fails.
template <class OnBad>
bool Convert(unsigned codePage, bool toWide, std::string_view in, std::string& out, OnBad onBad)
{
    IconvCache& cache = IconvCache::Shared();
    const std::lock_guard<std::mutex> lock(cache.Lock());
    const iconv_t cd = cache.Get(codePage, toWide);
    return cd != IconvCache::kNone && Run(cd, in, out, onBad);
}

// Windows-1252 leaves five bytes undefined; Windows maps them to the C1
// control characters of the same number, and so do we.
bool IsWesternGap(unsigned value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

void AppendUnit(std::string& bytes, unsigned unit)
{
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

bool IsHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

} // namespace

unsigned GetSystemAnsiCodePage()
{
    unsigned cp = g_ansiCodePage.load();
    if (cp == 0) {
        cp = AnsiCodePageForLangId(GetUserDefaultLangID());
        g_ansiCodePage.store(cp);
    }
    return cp;
}

bool SetSystemAnsiCodePage(unsigned codePage)
{
    if (codePage == kCodePageAnsi || codePage == kCodePageUtf16Le || !IsCodePageSupported(codePage)) return false;
    g_ansiCodePage.store(codePage);
    return true;
}

unsigned AnsiCodePageForUILanguage(int uiLanguage)
{
    switch (uiLanguage) {
    case 2: return kCodePageJapanese;
    case 3: return kCodePageKorean;
    case 4: return kCodePageChinese;
    default: return kCodePageWestern;
    }
}

unsigned AnsiCodePageForLangId(unsigned short langId)
{
    switch (PrimaryLangId(langId)) {
    case 0x11: return kCodePageJapanese;
    case 0x12: return kCodePageKorean;
    case 0x04:
        // Taiwan, Hong Kong and Macau write Traditional Chinese.
        return (langId == 0x0404 || langId == 0x0C04 || langId == 0x1404) ? kCodePageBig5 : kCodePageChinese;
    default: return kCodePageWestern;
    }
}

bool IsCodePageSupported(unsigned codePage)
{
    return codePage == kCodePageAnsi || codePage == kCodePageUtf16Le || IconvNames(codePage) != nullptr;
}

bool IsDbcsLeadByte(unsigned codePage, unsigned char byte)
{
    switch (Resolve(codePage)) {
    case kCodePageJapanese: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case kCodePageChinese:
    case kCodePageKorean:
    case kCodePageBig5: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

bool MultiByteToWide(unsigned codePage, std::string_view bytes, std::u16string& out)
{
    out.clear();
    const unsigned cp = Resolve(codePage);
    if (cp == kCodePageUtf16Le) {
        out.reserve(bytes.size() / 2 + 1);
        size_t i = 0;
        for (; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        if (i < bytes.size()) out.push_back(u'\uFFFD');
        return true;
    }
    std::string wide;
    wide.reserve(bytes.size() * 2);
    const bool ok = Convert(cp, true, bytes, wide, [cp](const unsigned char* p, size_t left, std::string& o) -> size_t {
        if (cp == kCodePageWestern && IsWesternGap(p[0])) {
            AppendUnit(o, p[0]);
            return 1;
        }
        AppendUnit(o, 0xFFFD);
        // A lead byte takes its trail byte with it unless that byte cannot be
        // a trail byte (an ASCII character below '@' or DEL), which stays.
        if (IsDbcsLeadByte(cp, p[0]) && left >= 2 && p[1] >= 0x40 && p[1] != 0x7F) return 2;
        return 1;
    });
    if (!ok) return false;
    out.reserve(wide.size() / 2);
    for (size_t i = 0; i + 1 < wide.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(wide[i]) |
                                            (static_cast<unsigned char>(wide[i + 1]) << 8)));
    return true;
}

bool WideToMultiByte(unsigned codePage, std::u16string_view text, std::string& out, bool* usedDefaultChar)
{
    out.clear();
    if (usedDefaultChar) *usedDefaultChar = false;
    const unsigned cp = Resolve(codePage);
    std::string wide;
    wide.reserve(text.size() * 2);
    for (char16_t unit : text) AppendUnit(wide, unit);
    if (cp == kCodePageUtf16Le) {
        out = std::move(wide);
        return true;
    }
    bool replaced = false;
    const bool ok = Convert(cp, false, wide, out, [cp, &replaced](const unsigned char* p, size_t left, std::string& o) -> size_t {
        const unsigned unit = left >= 2 ? (p[0] | (p[1] << 8)) : 0xFFFD;
        if (cp == kCodePageWestern && IsWesternGap(unit)) {
            o.push_back(static_cast<char>(unit));
            return 2;
        }
        replaced = true;
        if (cp == kCodePageUtf8)
            o.append("\xEF\xBF\xBD");
        else
            o.push_back('?');
        // A surrogate pair is one character and gets one replacement.
        if (IsHighSurrogate(unit) && left >= 4 && IsLowSurrogate(p[2] | (p[3] << 8))) return 4;
        return 2;
    });
    if (!ok) return false;
    if (usedDefaultChar) *usedDefaultChar = replaced;
    return true;
}

bool ConvertCodePage(unsigned fromCodePage, unsigned toCodePage, std::string_view bytes, std::string& out)
{
    std::u16string wide;
    if (!MultiByteToWide(fromCodePage, bytes, wide)) {
        out.clear();
        return false;
    }
    return WideToMultiByte(toCodePage, wide, out);
}

} // namespace platform
