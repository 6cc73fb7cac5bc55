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
#include "core/services/system_reason.h"
#include "platform/dynamic_library.h"
#include "platform/library_file.h"
#include "strings/string_ids.h"

#include <sys/stat.h>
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

// A text of the run's string table, in English where no table gives it.
std::string Text(int id, const char* english, const std::vector<MsgArg>& args = {})
{
    std::string text = english;
    StringTable().Load(id, text);
    return FormatMessageText(text, args);
}

// The system's reason for an errno value, in the run's language where the
// table names it, else in the system's words with its number.
std::string ErrorReason(int error)
{
    std::string reason;
    if (const int id = SystemReasonId(error); id != 0 && StringTable().Load(id, reason)) return reason;
    return Text(str::kReasonSystemError, "%s (error %d)", {std::string(std::strerror(error)), error});
}

// Why the program file `path` cannot run, before the system is asked to
// run it: the system maps it as the loader maps a library, and a file that
// holds less than its headers promise faults before any code of it runs,
// with nothing said. Empty when the judgement finds no fault (or cannot
// read the file: starting it then says why).
std::string ProgramFault(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return ErrorReason(EISDIR);
    switch (platform::ProgramFileFault(path)) {
    case platform::LibraryFailure::kNotLibrary:
        if (::stat(path.c_str(), &status) == 0 && status.st_size == 0)
            return Text(msg::kReasonEmpty, "it is empty");
        return Text(str::kReasonNotAProgram, "it is not a program this system can run");
    case platform::LibraryFailure::kDamaged: return Text(str::kReasonHeadersDamaged, "its headers are damaged");
    case platform::LibraryFailure::kCutShort: return Text(str::kReasonCutShort, "it is cut short");
    default: return std::string();
    }
}

// Why starting the program file `path` failed with `error`. A program that
// is there but whose loader the system cannot find or run names the
// loader: the system's reason is the loader's.
std::string StartFailure(const std::string& path, int error)
{
    if (error == ENOENT || error == EISDIR || error == ELIBBAD || error == EACCES) {
        struct stat status {};
        const std::string loader = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? platform::ProgramLoader(path)
                                                                                                  : std::string();
        if (!loader.empty() && (error != EACCES || ::access(loader.c_str(), X_OK) != 0))
            return Text(str::kReasonLoaderUnusable, "the loader \"%s\" that it names can not be used: %s",
                        {loader, ErrorReason(error)});
    }
    return ErrorReason(error);
}

// The windowed program lies beside this one (wherever SONQUILL_BIN_DIR
// points the libraries). A program that cannot be started ends the run
// with the status of an installation that cannot be used, and one line in
// the run's language.
int RunWindowProgram(char** argv)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, std::size_t(n)) : std::string(argv[0]);
    const std::size_t slash = path.find_last_of('/');
    path = (slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1)) + kWindowProgram;
    std::string reason = ProgramFault(path);
    if (reason.empty()) {
        ::execv(path.c_str(), argv);
        reason = StartFailure(path, errno);
    }
    const std::string line =
        Text(str::kWindowProgramCannotStart, "the window program \"%s\" can not be started: %s", {path, reason});
    std::fprintf(stderr, "sonquill: %s\n", line.c_str());
    return CKwtApp::kBatchFailed;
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
