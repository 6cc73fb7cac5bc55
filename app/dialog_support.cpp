#include "app/dialog_support.h"

#include "app/control_ids.h"
#include "app/string_table.h"
#include "platform/code_page.h"
#include "strings/string_ids.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QString DlgText(int id)
{
    std::string text;
    StringTable().Load(id, text);
    return QString::fromStdString(text);
}

QString DlgText(int id, int n)
{
    return DlgText(id).replace(QStringLiteral("%d"), QString::number(n));
}

QString AnsiToQt(const std::string& bytes)
{
    std::u16string wide;
    if (!platform::MultiByteToWide(platform::kCodePageAnsi, bytes, wide)) return QString::fromLatin1(bytes.c_str());
    return QString::fromStdU16String(wide);
}

std::string QtToAnsi(const QString& text)
{
    std::string bytes;
    if (!platform::WideToMultiByte(platform::kCodePageAnsi, text.toStdU16String(), bytes)) return text.toStdString();
    return bytes;
}

std::string CutAnsiBytes(const std::string& bytes, std::size_t max)
{
    if (bytes.size() <= max) return bytes;
    std::size_t end = 0;
    while (end < bytes.size()) {
        const bool lead = platform::IsDbcsLeadByte(platform::kCodePageAnsi, static_cast<unsigned char>(bytes[end]));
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
    m_up->setAutoRepeat(true);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setAutoRepeat(true);
    m_up->setFixedSize(16, 11);
    m_down->setFixedSize(16, 11);
    m_up->setFocusPolicy(Qt::NoFocus);
    m_down->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { emit stepped(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit stepped(-1); });
}
