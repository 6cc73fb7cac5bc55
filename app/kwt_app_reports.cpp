#include "app/kwt_app.h"
#include "core/modes.h"

#include <cstdio>

using cnvtype::HasOrvaWarnings;
using cnvtype::IsOrvaConverter;
using cnvtype::IsSmfConverter;

int CKwtApp::ReportConverterError(int converterType, std::uint32_t result, std::uint32_t flags)
{
    int id = 0;
    switch (result) {
    case 0:
        // Nothing was done: the library or its entry is missing. Interactive
        // runs stay silent; a batch run says why its output is missing.
        if (IsBatchMode())
            std::fprintf(stderr, "sonquill: the converter library of converter type %d was not found\n", converterType);
        return 0;
    case 0x80000000u:
        id = (flags & 0x40000u) ? 7100 : (flags & 0x8000000u) ? 7099 : (flags & 0x2000000u) ? 7098 : 7101;
        break;
    case 0x80000001u: id = 7102; break;
    case 0x80000002u: id = 7103; break;
    case 0x80000004u: id = 7104; break;
    case 0x80000008u: id = 7105; break;
    case 0x80000010u: id = 7106; break;
    case 0x80000020u: id = 7107; break;
    case 0x80000040u:
        id = IsSmfConverter(converterType) ? 7109 : IsOrvaConverter(converterType) ? 7110 : 0;
        break;
    case 0x80000080u: id = 7111; break;
    case 0x80000100u: id = 7147; break;
    default: break;
    }
    return id ? AppMessageBox(id) : 0;
}

int CKwtApp::ReportConverterWarnings(int converterType, std::uint32_t flags)
{
    if (converterType < 7 || converterType > 33) return 1;
    std::string text;
    bool cancel = false;
    auto add = [&](int id) { text += LoadString(id); };

    if (converterType == 7 || converterType == 24) {
        if (flags & 0x01000000u) add(7112);
        if (flags & 0x08000000u) add(7151);
        if (flags & 0x20000000u) add(7176);
    } else if (HasOrvaWarnings(converterType)) {
        if (flags & 0x01000000u) add(7113);
        if (flags & 0x04000000u) {
            add(7114);
            cancel = true;
        }
        const unsigned signature = (flags & 0x70000000u) >> 28;
        if (signature >= 1 && signature <= 6) {
            add(7121);
            add(7114 + static_cast<int>(signature));
        }
        if (flags & 0x00020000u) add(7122);
        if (flags & 0x00100000u) add(7151);
        if (flags & 0x00080000u) add(7123);
    } else if (converterType == 23) {
        if (flags & 0x00080000u) add(7123);
    }
    if (text.empty()) return 1;
    return MessageBoxText(0, text, kMbIconExclamation | (cancel ? kMbOkCancel : kMbOk), 0);
}

bool CKwtApp::ReportImportResult(int flags)
{
    if (flags < 0) return false;
    std::string text;
    if (flags & 0x1) text += LoadString(7112);
    if (flags & 0x20) text += LoadString(7122);
    if (flags & 0x200) text += LoadString(7049);
    if (!text.empty()) MessageBoxText(0, text, kMbIconExclamation | kMbOk, 0);
    return true;
}

bool CKwtApp::ReportContentWarnings(int flags)
{
    if (flags < 0) return true;
    bool allOk = true;
    const struct { int bit, id; } kWarnings[] = {{0x40, 7124}, {0x80, 7125}, {0x100, 7126}};
    for (const auto& w : kWarnings)
        if ((flags & w.bit) && AppMessageBox(w.id) != kIdOk) allOk = false;
    return allOk;
}
