/*
 * Expands printf-style texts from a list of typed arguments instead of C varargs.
 * FormatMessageText copies plain characters and rebuilds each conversion as a directive of its
 * own, with a length modifier that fits the value it passes. Append then has snprintf format that
 * single value onto the result. Arguments are taken strictly from left to right, those for '*'
 * included.
 */
#include "app/message_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Formats twice: the first call only measures, the second writes. For "%03lld" and 7 the length is
// 3, so the string grows by 4 to hold the terminating null and is then cut back to end in "007". T
// must match the conversion in the directive, as snprintf cannot check it.
template <class T>
void Append(std::string& out, const std::string& directive, T value)
{
    const int n = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (n <= 0) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(&out[at], static_cast<std::size_t>(n) + 1, directive.c_str(), value);
    out.resize(at + static_cast<std::size_t>(n));
}

} // namespace

std::string FormatMessageText(const std::string& format, const std::vector<MsgArg>& args)
{
    static const MsgArg kMissingNumber(0), kMissingText("");
    std::size_t next = 0;
    // A missing argument reads as 0, or as an empty text for "%s".
    auto take = [&](bool text = false) -> const MsgArg& {
        if (next < args.size()) return args[next++];
        return text ? kMissingText : kMissingNumber;
    };

    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        std::size_t j = i + 1;
        std::string directive = "%";
        while (j < format.size() && std::strchr("-+ #0", format[j])) directive += format[j++];
        auto number = [&](bool precision) {
            if (j < format.size() && format[j] == '*') {
                const MsgArg& a = take();
                long long v = a.isText ? 0 : a.number;
                ++j;
                // A negative precision counts as none, as C has it: the '.'
                // goes too, since "%.d" would mean a precision of 0. (A
                // negative width is the '-' flag and stays.)
                if (precision && v < 0) {
                    directive.pop_back();
                    return;
                }
                // Caps a width or precision from an argument, so 100000 becomes 4096. A width of
                // -8 gives "%-8", which aligns left.
                if (v > 4096) v = 4096; // a width is a layout aid, not a way to allocate
                if (v < -4096) v = -4096;
                directive += std::to_string(v);
                return;
            }
            // At most four digits are taken. In "%12345d" the 5 is then read as an unknown
            // conversion, so the whole is copied as written.
            std::size_t digits = 0;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9' && digits < 4) {
                directive += format[j++];
                ++digits;
            }
        };
        number(false);
        if (j < format.size() && format[j] == '.') {
            directive += format[j++];
            number(true);
        }
        while (j < format.size() && std::strchr("hlLqjzt", format[j])) ++j;
        if (j >= format.size()) {
            out.append(format, i, std::string::npos);
            break;
        }
        const char conv = format[j];
        if (std::strchr("di", conv)) {
            const MsgArg& a = take();
            // The length letters of the format were skipped, since the value passed here is a long
            // long whatever they said.
            Append(out, directive + "lld", a.isText ? 0LL : a.number);
        } else if (std::strchr("uxXo", conv)) {
            const MsgArg& a = take();
            // For "%x", -1 gives ffffffff rather than sixteen digits.
            const long long v = a.isText ? 0LL : a.number;
            // 32-bit arguments: a negative number reads as its unsigned 32-bit value.
            const unsigned long long u = v < 0 ? static_cast<std::uint32_t>(v) : static_cast<unsigned long long>(v);
            Append(out, directive + "ll" + conv, u);
        } else if (conv == 'c') {
            const MsgArg& a = take();
            // An empty text shows as a space; a number is cut to its low byte, so 321 gives 'A'
            // (65).
            Append(out, directive + "c", static_cast<int>(static_cast<unsigned char>(a.isText ? (a.text.empty() ? ' ' : a.text[0]) : a.number)));
        } else if (conv == 's') {
            const MsgArg& a = take(true);
            // The local copy keeps the characters alive for the call. A precision cuts digits as
            // it does text: "%.2s" with 123 gives "12".
            const std::string text = a.isText ? a.text : std::to_string(a.number);
            Append(out, directive + "s", text.c_str());
        } else if (std::strchr("eEfFgG", conv)) {
            const MsgArg& a = take();
            Append(out, directive + conv, static_cast<double>(a.isText ? 0 : a.number));
        } else {
            // Takes no argument for the conversion itself, though a '*' within it has already used
            // one.
            out.append(format, i, j + 1 - i);
        }
        i = j + 1;
    }
    return out;
}
