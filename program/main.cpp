// The Sonquill program. A batch conversion (an "OUTPUT:" switch) runs here,
// in a program that loads no user-interface library, so that converting a
// song from the command line costs little more than the conversion; every
// other run is the windowed program beside it ("sonquill-window"), which
// takes over this process with the same arguments.
#include "app/command_line.h"
#include "app/kwt_app.h"
#include "app/message_format.h"
#include "app/program_services.h"
#include "app/string_table.h"
#include "platform/dynamic_library.h"
#include "strings/string_ids.h"

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kWindowProgram = "sonquill-window";

// The windowed program lies beside this one (wherever SONQUILL_BIN_DIR
// points the libraries).
int RunWindowProgram(char** argv)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, std::size_t(n)) : std::string(argv[0]);
    const std::size_t slash = path.find_last_of('/');
    path = (slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1)) + kWindowProgram;
    ::execv(path.c_str(), argv);
    // Said in the run's language, as the window's own boxes are; in English
    // where no table gives it.
    const int error = errno;
    const int reasonId = error == ENOENT ? msg::kReasonNoSuchFile : error == EACCES ? str::kReasonPermissionDenied : 0;
    std::string reason;
    if (reasonId == 0 || !StringTable().Load(reasonId, reason)) {
        std::string format = "%s (error %d)";
        StringTable().Load(str::kReasonSystemError, format);
        reason = FormatMessageText(format, {std::string(std::strerror(error)), error});
    }
    std::string text = "the window program \"%s\" can not be started: %s";
    StringTable().Load(str::kWindowProgramCannotStart, text);
    std::fprintf(stderr, "sonquill: %s\n", FormatMessageText(text, {path, reason}).c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const CCommandLineInfo commandLine = ParseCommandLine(arguments);
    // "OUTPUT:" with nothing after it (a script's empty variable) asks for a
    // batch run and names no file: refused at once, before any window, which
    // a run without a display would keep open for ever.
    if (commandLine.emptyOutputSwitches > 0) {
        // In the run's language; in English where no table gives it.
        std::string text = "OUTPUT: names no file to write (OUTPUT:<path>): nothing was converted";
        StringTable().Load(str::kBatchOutputNamesNoFile, text);
        std::fprintf(stderr, "sonquill: %s\n", text.c_str());
        return CKwtApp::kBatchNotConverted;
    }
    if (commandLine.outputPath.empty()) return RunWindowProgram(argv);

#ifdef __GLIBC__
    // A batch run lives for one conversion, whose steps each build and free
    // a copy of the song. The memory a step frees stays in the heap for the
    // next one, and large blocks come from the heap too, instead of going
    // back to the system and being faulted in again: a long song's run
    // faults in a fifth fewer pages, at the same peak.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    int status = 0;
    {
        // No user interface: every box goes to standard error and takes its
        // default answer.
        CKwtApp app;
        app.SetProgramDir(platform::ProgramDirectory());
        CProgramServices services(app);
        app.SetServices(&services);
        status = app.ExitStatusOf(app.InitInstance(arguments));
        const int exitStatus = app.ExitInstance();
        if (status == 0) status = exitStatus;
        // A batch run has written and closed everything: it ends here,
        // without taking the rest down piece by piece.
        std::fflush(nullptr);
        std::_Exit(status);
    }
}
