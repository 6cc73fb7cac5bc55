#include "editors/text_score_view.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/string_table.h"
#include "core/services/app_services.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "formats/text_score.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>

namespace {

constexpr int kTabCount = 4;

// The face the notes are typed in. The system's fixed font is only a family
// name ("monospace") that fontconfig may resolve to a face it does not mark
// fixed-pitch (a dual-width CJK face where one is installed), and then the
// columns of a channel no longer line up. DejaVu Sans Mono is fixed-pitch
// wherever it is installed (tools/install-deps installs it); the system's
// fixed font stands in only where it is missing.
QFont TextScoreFont()
{
    static const QString kPreferred = QStringLiteral("DejaVu Sans Mono");
    QFont mono = QFontDatabase::families().contains(kPreferred) && QFontDatabase::isFixedPitch(kPreferred)
                     ? QFont(kPreferred)
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    // At the system's size, so that the text stays readable.
    mono.setPointSizeF(QApplication::font().pointSizeF());
    return mono;
}

} // namespace

CTextScoreView::CTextScoreView(CKwtApp& app, IEditorHost& host, QWidget* parent)
    : QWidget(parent), m_app(app), m_host(host)
{
    m_tabs = new QTabBar(this);
    SetCtrlId(m_tabs, ctl::kTextScoreTabs);
    m_tabs->setFont(QApplication::font());
    m_tabs->setExpanding(false);
    const QString tab = DlgText(str::kTextScoreTab);
    for (int i = 1; i <= kTabCount; ++i) m_tabs->addTab(QString(tab).replace(QStringLiteral("%d"), QString::number(i)));

    m_from = new QPushButton(DlgText(str::kTextScoreFromText), this);
    SetCtrlId(m_from, ctl::kTextScoreFromText);
    m_to = new QPushButton(DlgText(str::kTextScoreToText), this);
    SetCtrlId(m_to, ctl::kTextScoreToText);
    for (QPushButton* b : {m_from, m_to}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }

    m_edit = new QPlainTextEdit(this);
    SetCtrlId(m_edit, ctl::kTextScoreEdit);
    m_edit->setFont(TextScoreFont());
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFocusProxy(m_edit);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int) {
        // The tab being left keeps what was typed on it.
        StoreEdit();
        ShowSelected();
    });
    connect(m_to, &QPushButton::clicked, this, [this] { ReadFromDocument(); });
    connect(m_from, &QPushButton::clicked, this, [this] { WriteToDocument(); });

    m_commands.On(cmd::kEditCopy, [this] { m_edit->copy(); });
    m_commands.OnUpdate(cmd::kEditCopy, [](CCmdUI& ui) { ui.Enable(true); });
    m_commands.On(cmd::kEditPaste, [this] { m_edit->paste(); });
    m_commands.OnUpdate(cmd::kEditPaste, [](CCmdUI& ui) { ui.Enable(true); });

    EnableEditControls(m_host.IsStopped());
}

void CTextScoreView::EnableEditControls(bool enable)
{
    m_from->setEnabled(enable);
    m_to->setEnabled(enable);
}

int CTextScoreView::ChannelCount() const
{
    const CZR1Doc* doc = m_host.HostDocument();
    return doc ? std::clamp(doc->GetUsableChannelCount(), 0, kTabCount) : 0;
}

void CTextScoreView::StoreEdit() { m_texts[std::size_t(m_shown)] = m_edit->toPlainText().toStdString(); }

void CTextScoreView::ShowSelected()
{
    m_shown = std::max(0, m_tabs->currentIndex());
    m_edit->setPlainText(QString::fromStdString(m_texts[std::size_t(m_shown)]));
}

std::string CTextScoreView::ChannelText(int index) const
{
    if (index < 0 || index >= kTabCount) return {};
    if (index == m_shown) return m_edit->toPlainText().toStdString();
    return m_texts[std::size_t(index)];
}

bool CTextScoreView::ReadFromDocument()
{
    CZR1Doc* doc = m_host.HostDocument();
    if (!doc) return false;
    const int count = ChannelCount();
    std::array<std::string, kTabCount> texts;
    bool warned = false;
    for (int ch = 0; ch < count; ++ch) {
        std::string message;
        if (!RenderTextScore(*doc, ch, texts[std::size_t(ch)], message, warned)) {
            m_app.MessageBoxText(kIdOk, message, kMbOk | kMbIconExclamation, 0);
            return false;
        }
    }
    StoreEdit();
    for (int ch = 0; ch < count; ++ch) m_texts[std::size_t(ch)] = texts[std::size_t(ch)];
    ShowSelected();
    return true;
}

bool CTextScoreView::WriteToDocument()
{
    StoreEdit();
    CZR1Doc* doc = m_host.HostDocument();
    if (!doc) return false;
    const int count = ChannelCount();
    CMidiEventList collected;
    for (int ch = 0; ch < count; ++ch) {
        const std::string& text = m_texts[std::size_t(ch)];
        if (text.empty()) continue;
        std::string message;
        if (!ParseTextScore(*doc, ch, text, collected, message)) {
            m_app.MessageBoxText(kIdOk, message, kMbOk | kMbIconExclamation, 0);
            return false; // the list discards what was collected
        }
    }
    if (collected.empty()) return false;
    if (m_app.AppMessageBox(msg::kNotSaveChangedData) != kIdOk) return false;

    doc->EditMidiList().DeleteAll();
    for (int kind = 1; kind <= 9; ++kind) doc->SetMarkerPoint(kind, -1, 1);
    CMidiEventList& list = doc->EditMidiList();
    list.splice(list.end(), collected);
    doc->ResolveNoteOverlapsZR12();
    doc->ValidateMidiList(0);
    // The song was replaced whatever the chip mode: closing must ask, Play
    // must build a new device image and the edit history's commands point at
    // events that are gone.
    doc->SetModified(0);
    m_host.UpdateEventViews();
    return true;
}

void CTextScoreView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int tabHeight = 24;
    m_tabs->setGeometry(0, 0, std::max(0, w - 72), tabHeight);
    m_from->setGeometry(w - 40, 1, 24, 18);
    m_to->setGeometry(w - 68, 1, 24, 18);
    m_edit->setGeometry(0, tabHeight, w, std::max(0, height() - tabHeight));
}

void CTextScoreView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_edit->setFocus();
}
