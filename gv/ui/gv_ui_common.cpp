#include "gv/ui/gv_ui_common.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/ui_services.h"
#include "platform/atomic_file.h"
#include "strings/string_ids.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPalette>

namespace gvui {

namespace {
MenuTracker g_menuTracker;
} // namespace

QColor TextColor() { return QApplication::palette().color(QPalette::Active, QPalette::WindowText); }
QColor GrayColor() { return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText); }

void SetMenuTracker(MenuTracker tracker) { g_menuTracker = std::move(tracker); }

int TrackMenu(QMenu& menu, const QPoint& globalPos)
{
    if (g_menuTracker) return g_menuTracker(menu, globalPos);
    QAction* chosen = menu.exec(globalPos);
    return chosen ? chosen->data().toInt() : 0;
}

bool HasExtension(const std::string& path, const char* dotExtension)
{
    const std::string ext(dotExtension);
    if (path.size() < ext.size()) return false;
    const std::string tail = path.substr(path.size() - ext.size());
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(ext[i])))
            return false;
    return true;
}

std::string AskFile(CKwtApp& app, bool save, int extId, int filterId)
{
    FileDialogSpec spec;
    spec.save = save;
    spec.defaultExt = DlgText(extId).toStdString();
    spec.filter = DlgText(filterId).toStdString();
    spec.initialDir = app.GetDefaultDir(save ? 1 : 0);
    std::string path;
    if (!app.GetFileName(spec, path)) return {};
    return path;
}

bool SaveFile(CKwtApp& app, const std::string& path, const void* data, std::size_t size)
{
    const QFileInfo info(QString::fromStdString(path));
    if (QtToAnsi(info.completeBaseName()).size() >= 60) {
        app.AppMessageBox(msg::kFileNameTooLong);
        return false;
    }
    if (info.suffix().isEmpty()) {
        app.AppMessageBox(msg::kFileNoExtension);
        return false;
    }
    // A temporary file and a rename: a failed write leaves the old file whole.
    if (!platform::WriteFileAtomically(path, static_cast<const uint8_t*>(data), size)) {
        app.AppMessageBox(msg::kGvSaveFailed);
        return false;
    }
    return true;
}

} // namespace gvui
