/*
 * Makes the small widgets and texts that dialogs share, and carries song text between ANSI bytes
 * and QString. Texts go from the string table through DlgText onto labels and buttons. A value
 * field gets its room from an event filter that measures with LineEditWidthFor and sets the
 * field's width limits again when its font or style changes. The widgets made here and the filter
 * are children of the widget they serve, so Qt deletes them with it.
 */
#include "app/dialog_support.h"

#include "app/control_ids.h"
#include "app/string_table.h"
#include "platform/code_page.h"
#include "strings/string_ids.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The table's bytes are read as UTF-8, unlike song text, which goes through AnsiToQt.
QString DlgText(int id)
{
    std::string text;
    StringTable().Load(id, text);
    return QString::fromStdString(text);
}

QString DlgText(int id, int n)
{
    // Each "%d" in the text is replaced, not just the first; a text without one comes back
    // unchanged.
    return DlgText(id).replace(QStringLiteral("%d"), QString::number(n));
}

QString AnsiToQt(const std::string& bytes)
{
    std::u16string wide;
    // When the conversion fails, the bytes still show, each as the Latin-1 character of its value.
    if (!platform::MultiByteToWide(platform::kCodePageAnsi, bytes, wide)) return QString::fromLatin1(bytes.c_str());
    return QString::fromStdU16String(wide);
}

std::string QtToAnsi(const QString& text)
{
    std::string bytes;
    if (!platform::WideToMultiByte(platform::kCodePageAnsi, text.toStdU16String(), bytes)) return text.toStdString();
    return bytes;
}

// Walks from the start, since the trail byte of a double-byte character can have the value of a
// lead byte, so looking back from max could not tell where a character begins. With two
// double-byte characters and max 3, end goes to 2, then 2 + 2 passes 3 and two bytes are returned.
std::string CutAnsiBytes(const std::string& bytes, std::size_t max)
{
    if (bytes.size() <= max) return bytes;
    std::size_t end = 0;
    while (end < bytes.size()) {
        const bool lead = platform::IsDbcsLeadByte(platform::kCodePageAnsi, static_cast<unsigned char>(bytes[end]));
        // A lead byte at the very end has no partner and counts as a single byte.
        const std::size_t width = lead && end + 1 < bytes.size() ? 2 : 1;
        if (end + width > max) break;
        end += width;
    }
    return bytes.substr(0, end);
}

QLabel* MakeLabel(QWidget* parent, int textId, int ctrlId)
{
    auto* label = new QLabel(DlgText(textId), parent);
    if (ctrlId >= 0) SetCtrlId(label, ctrlId);
    return label;
}

int LineEditWidthFor(const QLineEdit& edit, const QString& text)
{
    // As the edit lays out its text: it scrolls once the text with the
    // cursor's pixel is wider than its contents less a margin of 2 on each
    // side.
    const QFontMetrics fm = edit.fontMetrics();
    const QMargins textMargins = edit.textMargins();
    const QMargins contents = edit.contentsMargins();
    // A text 30 pixels wide without further margins needs 30 + 1 + 4 = 35 here; the style adds its
    // frame below.
    const int inner = fm.horizontalAdvance(text) + 1 + 2 * 2 + textMargins.left() + textMargins.right() +
                      contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // A frameless edit passes a line width of 0, so no room is asked for a frame it does not draw.
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit.isReadOnly()) option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, fm.height()), &edit).width();
}

namespace {

// Keeps a value field as wide as its widest value in its font of the moment.
class CValueFieldFit : public QObject {
public:
    // The field's own limits are kept before the first Apply changes them. Later fits start from
    // these, so the field can become narrower again after a change to a smaller font.
    CValueFieldFit(QLineEdit* edit, const QString& sample)
        : QObject(edit), m_edit(edit), m_sample(sample), m_minimum(edit->minimumWidth()), m_maximum(edit->maximumWidth())
    {
        Apply();
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_edit && (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::Polish))
            Apply();
        // False lets the edit handle the event as well.
        return false;
    }

private:
    void Apply()
    {
        const QFontMetrics fm = m_edit->fontMetrics();
        // Digits can differ in width in a proportional font. If 8 is the widest, the sample
        // "00.000" is measured as "88.888"; the point keeps its own width.
        QChar widest = u'0';
        for (char16_t d = u'1'; d <= u'9'; ++d)
            if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest)) widest = QChar(d);
        QString text = m_sample;
        for (QChar& c : text)
            if (c.isDigit()) c = widest;
        const int width = LineEditWidthFor(*m_edit, text);
        // Both limits are raised to the same width, so the minimum cannot pass the maximum. Limits
        // of 40 and 60 become 52 and 60 for a width of 52, and 70 and 70 for a width of 70.
        m_edit->setMinimumWidth(std::max(m_minimum, width));
        m_edit->setMaximumWidth(std::max(m_maximum, width));
    }

    QLineEdit* m_edit;
    QString m_sample;
    int m_minimum;
    int m_maximum;
};

} // namespace

void FitValueField(QLineEdit* edit, const QString& sample)
{
    if (edit) new CValueFieldFit(edit, sample);
}

// The row has no parent yet: the caller must put it into the dialog's layout.
QHBoxLayout* MakeOkCancelRow(QDialog* dialog, QPushButton** ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* okButton = MakeCtrl<QPushButton>(dialog, ctl::kOk);
    okButton->setText(DlgText(str::kDlgOk));
    okButton->setDefault(true);
    auto* cancel = MakeCtrl<QPushButton>(dialog, ctl::kCancel);
    cancel->setText(DlgText(str::kDlgCancel));
    row->addWidget(okButton);
    row->addWidget(cancel);
    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (ok) *ok = okButton;
    return row;
}

CUpDownButtons::CUpDownButtons(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setObjectName(QStringLiteral("up"));
    // Holding an arrow down repeats its click, and with it `stepped`.
    m_up->setAutoRepeat(true);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setAutoRepeat(true);
    m_up->setFixedSize(16, 11);
    m_down->setFixedSize(16, 11);
    // Without focus of their own, the arrows leave the keyboard with the edit while they are
    // clicked.
    m_up->setFocusPolicy(Qt::NoFocus);
    m_down->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { emit stepped(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit stepped(-1); });
}
