// The windowed Sonquill program ("sonquill-window", started by `sonquill`
// for every run without an "OUTPUT:" switch): the application object's
// start-up, the event loop and the shutdown. It can still run a batch
// conversion itself, the way the program without windows does.
#include "app/command_line.h"
#include "app/kwt_app.h"
#include "app/program_services.h"
#include "app/qt_ui_services.h"
#include "app/shared_icon_style.h"
#include "app/string_table.h"
#include "app/main_frame.h"
#include "platform/dynamic_library.h"
#include "platform/process_heap.h"
#include "program/window_registration.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A batch run's standard error carries only what the program says: Qt's own
// start-up notes (an unset runtime folder, a missing font folder) are left
// out; its critical and fatal messages still go through.
void BatchQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    if (type == QtFatalMsg) std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Without a display, or for a batch conversion, Qt draws off screen.
    const bool batch = !ParseCommandLine(arguments).outputPath.empty();
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM") && (batch || ((!display || !*display) && (!wayland || !*wayland))))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (batch) qInstallMessageHandler(BatchQtMessages);
    else platform::PrepareWindowedHeap();
    QApplication qtApp(argc, argv);
    // Qt takes its own options ("-style fusion", "-platform", "-reverse"
    // and the others) out of the command line: the program reads what it
    // leaves.
    arguments.assign(argv + 1, argv + argc);
    // A batch run makes no widget, so it needs no style.
    if (!batch) InstallSharedIconStyle();
    QApplication::setApplicationName(QStringLiteral("Sonquill"));
    QApplication::setQuitOnLastWindowClosed(false);
    CQtUiServices::LoadQtTranslations(StringTable().GetLanguage());

    int status = 0;
    {
        CKwtApp app;
        app.SetProgramDir(platform::ProgramDirectory());
        CQtUiServices ui;
        app.SetUiServices(&ui);
        // Every window layer installs its window makers in the main frame
        // as soon as the start-up makes it.
        app.SetWindowRegistration(RegisterProgramWindows);
        // Every process-wide service of the run, installed here at once and
        // removed when the record goes; the main frame's part follows the
        // frame.
        CProgramServices services(app);
        app.SetServices(&services);

        // A start that fails ends with the status a batch run gives for the
        // same failure, never 0.
        const CKwtApp::StartResult started = app.InitInstance(arguments);
        status = started == CKwtApp::kStartRunning ? QApplication::exec() : app.ExitStatusOf(started);
        const int exitStatus = app.ExitInstance();
        if (status == 0) status = exitStatus;
    }
    // A batch run has written and closed everything: it ends here, without
    // taking the user interface down piece by piece (the font configuration
    // alone would be loaded only to be released).
    if (batch) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
