#include "app/kwt_app.h"

#include "app/message_format.h"
#include "app/message_style.h"
#include "app/string_table.h"
#include "app/ui_services.h"
#include "strings/string_ids.h"

#include <filesystem>
#include <system_error>

namespace {

// At most max bytes, never ending inside a UTF-8 sequence.
std::string CutLine(const std::string& text, std::size_t max)
{
    if (text.size() <= max) return text;
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// A box a batch run writes as lines, unshown, holds its reason as a shown
// one does: one without text is reported as the user interface reports it.
void CheckUnshownBox(IUiServices& ui, int id, const std::string& text, unsigned style)
{
    if (IsTextlessBox(text)) ui.BoxWithoutText(id, style);
}

} // namespace

std::string CKwtApp::LoadString(int id) const
{
    std::string text;
    StringTable().Load(id, text);
    return text;
}

int CKwtApp::AppMessageBox(int id, const std::vector<MsgArg>& args)
{
    std::string format;
    if (!StringTable().Load(id, format)) return -1;
    // A loss waits for the file it is true of; it is no reason why a file
    // was not written, so a refusal after it still says its own.
    if (IsBatchMode() && IsLossReport(id)) {
        const std::string text = FormatMessageText(format, args);
        CheckUnshownBox(Ui(), id, text, GetMessageBoxStyle(id));
        BatchLoss(text);
        return FirstButtonOf(GetMessageBoxStyle(id));
    }
    ++m_messagesShown;
    Windows().CloseSplash();
    return Ui().ShowMessageBox(id, FormatMessageText(format, args), GetMessageBoxStyle(id), 0);
}

int CKwtApp::AppMessageBoxWithReason(int id, int reasonId)
{
    std::string format;
    if (!StringTable().Load(id, format)) return -1;
    std::string text = FormatMessageText(format, {});
    if (std::string reason; reasonId != 0 && StringTable().Load(reasonId, reason)) text += "\n" + reason;
    ++m_messagesShown;
    Windows().CloseSplash();
    return Ui().ShowMessageBox(id, text, GetMessageBoxStyle(id), 0);
}

// A batch run asks nobody: the box takes its default answer, and what it
// would have said goes to standard error, one line per message.
int CKwtApp::MessageBoxText(int defaultAnswer, const std::string& text, unsigned style, int helpId)
{
    ++m_messagesShown;
    if (IsBatchMode()) {
        CheckUnshownBox(Ui(), kComposedMessage, text, style);
        BatchMessage(text);
        return defaultAnswer;
    }
    Windows().CloseSplash();
    return Ui().ShowMessageBox(kComposedMessage, text, style, helpId);
}

int CKwtApp::MessageBoxId(int defaultAnswer, int id, unsigned style, int helpId)
{
    std::string text;
    if (!StringTable().Load(id, text)) return defaultAnswer; // nothing to ask
    ++m_messagesShown;
    if (IsBatchMode()) {
        CheckUnshownBox(Ui(), id, text, style);
        BatchMessage(text);
        return defaultAnswer;
    }
    return Ui().ShowMessageBox(id, text, style, helpId);
}

void CKwtApp::BatchMessage(const std::string& text) const
{
    for (const std::string& line : MessageLines(text)) BatchError(line);
}

void CKwtApp::BatchDetail(const std::string& text) const
{
    if (IsBatchMode()) BatchError(text);
}

void CKwtApp::AppLogMessage(int id, const std::string& detail, const std::vector<MsgArg>& args)
{
    if (!Windows().HasMainWindow()) return;
    std::string format;
    if (!StringTable().Load(id, format)) return;
    const std::string text = FormatMessageText(format, args);
    AppendAccessLog(text.c_str(), detail.c_str());
    Windows().RefreshAccessLog();
}

void CKwtApp::AppendAccessLog(const char* text, const char* detail)
{
    if (m_accessLogCount + 2 > kAccessLogLines || !text || !detail) return;
    m_accessLog[m_accessLogCount++] = CutLine(text, kAccessLogLineChars);
    m_accessLog[m_accessLogCount++] = CutLine(std::string("    ") + detail, kAccessLogLineChars);
}

const std::string& CKwtApp::GetAccessLogLine(unsigned n) const
{
    static const std::string kEmpty;
    return n < m_accessLogCount ? m_accessLog[n] : kEmpty;
}

std::string FormatNoteName(int note, int originNote)
{
    static const char kNames[] = "C C#D D#E F F#G G#A A#B ";
    if (note < 0 || note > 127) return std::string();
    const int pc = note % 12;
    std::string text;
    text += kNames[2 * pc];
    text += kNames[2 * pc + 1];
    text += ' ';
    text += std::to_string(note / 12 + originNote - 2);
    return text;
}

std::string CKwtApp::FormatNoteName(int note) const
{
    return ::FormatNoteName(note, m_originNote);
}

void CKwtApp::OnHelpManual()
{
    const char* name = "AT_Manual_e.pdf";
    switch (GetUILanguage()) {
    case kUiJapanese: name = "AT_Manual_j.pdf"; break;
    case kUiKorean: name = "AT_Manual_k.pdf"; break;
    case kUiChinese: name = "AT_Manual_c.pdf"; break;
    default: break;
    }
    const std::string path = GetAppFolder() + name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        AppMessageBox(msg::kHelpNotFound);
        return;
    }
    // The desktop tells only whether the document opened; a present manual
    // that does not open means no viewer took it.
    if (!Ui().OpenDocument(path)) AppMessageBox(msg::kHelpNoViewer);
}
