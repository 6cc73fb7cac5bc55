#include "app/qt_ui_services.h"

#include "app/dialog_fit.h"
#include "app/file_dialog_panel.h"
#include "app/string_table.h"
#include "core/services/app_services.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QDesktopServices>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTranslator>
#include <QUrl>

bool CQtUiServices::HasDisplay()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

namespace {

// A message box whole on the screen, title bar and buttons included: it
// sizes itself to its text as it shows, and where that leaves the work area
// it is fitted as the other dialogs are (FitDialogToScreen), its text then
// scrolling above its buttons. Qt's box sizes itself again on each layout
// request, to its text's full height: a box that scrolls keeps the size it
// was fitted to.
class CMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        // Shown again once it scrolls (given back by the window manager):
        // Qt's sizing would undo the fitting.
        if (IsDialogScrollable(*this)) {
            QDialog::showEvent(event);
            return;
        }
        QMessageBox::showEvent(event);
        if (event->spontaneous()) return;
        FitDialogToScreen(*this);
        if (!IsDialogScrollable(*this)) return;
        // The text keeps the width the box gave it beside the scroll bar,
        // wrapping as it did there: its own least width would be that of
        // its longest word, which the box breaks where it is wider than the
        // screen (a long path), and the text would scroll sideways.
        for (QLabel* label : findChildren<QLabel*>()) {
            if (label->text() != text()) continue;
            QSizePolicy policy = label->sizePolicy();
            policy.setHorizontalPolicy(QSizePolicy::Ignored);
            label->setSizePolicy(policy);
        }
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && IsDialogScrollable(*this)) return QDialog::event(event);
        return QMessageBox::event(event);
    }
};

} // namespace

std::unique_ptr<QMessageBox> CQtUiServices::BuildMessageBox(const std::string& text, unsigned style, QWidget* parent)
{
    auto box = std::make_unique<CMessageBox>(parent);
    box->setWindowTitle(QStringLiteral("Sonquill"));
    box->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    switch (style & kMbIconMask) {
    case kMbIconStop: box->setIcon(QMessageBox::Critical); break;
    case kMbIconQuestion: box->setIcon(QMessageBox::Question); break;
    case kMbIconExclamation: box->setIcon(QMessageBox::Warning); break;
    case kMbIconInformation: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton first = QMessageBox::Ok;
    switch (style & kMbButtonMask) {
    case kMbOkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case 0x02: buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; first = QMessageBox::Abort; break;
    case kMbYesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; first = QMessageBox::Yes; break;
    case kMbYesNo: buttons = QMessageBox::Yes | QMessageBox::No; first = QMessageBox::Yes; break;
    case 0x05: buttons = QMessageBox::Retry | QMessageBox::Cancel; first = QMessageBox::Retry; break;
    default: buttons = QMessageBox::Ok; break;
    }
    box->setStandardButtons(buttons);
    box->setDefaultButton(first);
    return box;
}

QTranslator* CQtUiServices::LoadQtTranslations(ResLanguage language)
{
    // Only the languages whose texts are shipped get Qt's texts too; the
    // others show English throughout.
    if (language != ResLanguage::Chinese || !QCoreApplication::instance()) return nullptr;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    // Dates and numbers that Qt's widgets write (the file dialog's Date
    // Modified column among them) follow the interface, not the system.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return translator.release();
}

int CQtUiServices::ButtonToId(int standardButton)
{
    switch (standardButton) {
    case QMessageBox::Ok: return kIdOk;
    case QMessageBox::Cancel: return kIdCancel;
    case QMessageBox::Abort: return 3;
    case QMessageBox::Retry: return 4;
    case QMessageBox::Ignore: return 5;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    default: return kIdCancel;
    }
}

int CQtUiServices::ShowBox(int, const std::string& text, unsigned style, int)
{
    if (!HasDisplay()) return CConsoleUiServices::WriteBox(text, style);
    auto box = BuildMessageBox(text, style, QApplication::activeWindow());
    return ButtonToId(box->exec());
}

bool CQtUiServices::OpenDocument(const std::string& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

QStringList CQtUiServices::NameFilters(const std::string& filter)
{
    QStringList parts = QString::fromUtf8(filter.data(), qsizetype(filter.size())).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        // Qt reads the patterns from the parentheses, separated by blanks.
        QString description = parts[i];
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open > 0 && description.endsWith(QLatin1Char(')'))) description.truncate(open);
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << description.trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

namespace {

// A file dialog whose accept button stands for its panel's OK: while the
// panel refuses OK, neither the button nor Enter accepts.
class CPanelFileDialog : public QFileDialog {
public:
    CPanelFileDialog(QWidget* parent, CFileDialogPanel* panel) : QFileDialog(parent), m_panel(panel) {}
    ~CPanelFileDialog() override
    {
        // The panel belongs to the command that reads its options.
        if (m_panel) {
            m_panel->hide();
            m_panel->setParent(nullptr);
        }
    }
    void accept() override
    {
        if (m_panel && !m_panel->IsOkEnabled()) return;
        QFileDialog::accept();
    }
    // Qt enables the button again as the typed name changes; the panel has
    // the last word.
    void FollowPanel()
    {
        if (!m_panel) return;
        auto* box = findChild<QDialogButtonBox*>();
        if (!box) return;
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) button->setEnabled(button->isEnabled() && m_panel->IsOkEnabled());
    }

private:
    QPointer<CFileDialogPanel> m_panel;
};

// The kinds in the file list's Type column from the string tables: Qt's own
// catalogue lacks them, and they stayed English in every language.
class CFileTypeProvider : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir()) return Text(str::kFileDialogFolderType);
        const QString suffix = info.suffix();
        if (suffix.isEmpty()) return Text(str::kFileDialogFileType);
        return Text(str::kFileDialogSuffixFileType).replace(QStringLiteral("%s"), suffix);
    }

private:
    static QString Text(int id)
    {
        std::string text;
        StringTable().Load(id, text);
        return QString::fromStdString(text);
    }
};

// The Date Modified column in the interface's language: Qt's file model
// writes it in the system's.
class CInterfaceDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    static constexpr int kDateColumn = 3;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() == kDateColumn && role == Qt::DisplayRole)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

std::unique_ptr<QFileDialog> CQtUiServices::BuildFileDialog(const FileDialogSpec& spec, QWidget* parent)
{
    auto dialog = std::make_unique<CPanelFileDialog>(parent, spec.panel);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // One provider for every dialog: a dialog's file model and its worker
    // thread may use it until they are gone.
    static CFileTypeProvider types;
    dialog->setIconProvider(&types);
    dialog->setProxyModel(new CInterfaceDates(dialog.get()));
    dialog->setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters(NameFilters(spec.filter));
    if (!spec.defaultExt.empty()) dialog->setDefaultSuffix(QString::fromStdString(spec.defaultExt));
    if (!spec.initialDir.empty()) dialog->setDirectory(QString::fromStdString(spec.initialDir));
    if (!spec.initialName.empty()) dialog->selectFile(QString::fromStdString(spec.initialName));
    if (spec.panel) {
        spec.panel->OnInitDialog();
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
            grid->addWidget(spec.panel, grid->rowCount(), 0, 1, grid->columnCount());
        else if (dialog->layout())
            dialog->layout()->addWidget(spec.panel);
        spec.panel->show();
        CPanelFileDialog* raw = dialog.get();
        QObject::connect(raw, &QFileDialog::currentChanged, raw, [raw] { raw->FollowPanel(); });
        // Qt enables the button as the name changes; connected after Qt's
        // own handlers, the panel's refusal wins.
        if (auto* name = raw->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            QObject::connect(name, &QLineEdit::textChanged, raw, [raw] { raw->FollowPanel(); });
        if (auto* box = raw->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) != QDialogButtonBox::AcceptRole) continue;
                QObject::connect(spec.panel, &CFileDialogPanel::okEnabledChanged, button, [button, raw](bool on) {
                    if (on) button->setEnabled(true);
                    raw->FollowPanel();
                });
            }
        }
        raw->FollowPanel();
    } else if (!spec.comment.empty()) {
        dialog->setWindowTitle(QString::fromStdString(spec.comment));
    }
    return dialog;
}

bool CQtUiServices::GetFileName(const FileDialogSpec& spec, std::string& path)
{
    if (!HasDisplay()) return false;
    std::unique_ptr<QFileDialog> dialog = BuildFileDialog(spec, QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
    path = dialog->selectedFiles().front().toStdString();
    return true;
}

void CQtUiServices::Beep()
{
    QApplication::beep();
}

bool CQtUiServices::OpenUrl(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

bool CQtUiServices::BrowseForFolder(const std::string& title, std::string& folder)
{
    if (!HasDisplay()) return false;
    const QString chosen =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(title),
                                          QString::fromStdString(folder), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdString();
    return true;
}
