/*
 * Turns an errno value into message text in two steps. SystemReasonId maps known codes to string
 * ids, and SystemReason loads that string or, for id 0, a general one filled with the system's
 * wording and the number. Whenever loading yields an empty string, the strerror text is returned
 * instead.
 */
#include "core/services/system_reason.h"

#include "core/services/app_services.h"
#include "strings/string_ids.h"

#include <cerrno>
#include <cstring>

int SystemReasonId(int error)
{
    switch (error) {
    case ENOENT: return msg::kReasonNoSuchFile;
    case EACCES: return str::kReasonPermissionDenied;
    case EPERM: return str::kReasonNotPermitted;
    case EISDIR: return str::kReasonIsFolder;
    case ENOTDIR: return str::kReasonNotFolder;
    case ENOSPC: return str::kReasonNoSpace;
    case EROFS: return str::kReasonReadOnly;
    case ENAMETOOLONG: return str::kReasonNameTooLong;
    case ELOOP: return str::kReasonTooManyLinks;
    case EEXIST: return str::kReasonExists;
    case EBUSY: return str::kReasonBusy;
    case EIO: return str::kReasonIoError;
    case EMFILE: return str::kReasonTooManyFiles;
    case EFBIG: return str::kReasonFileTooLarge;
    // What opening a file that is no terminal as a serial port ends in.
    case ENOTTY: return str::kReasonNotTerminal;
    // What starting a program ends in.
    case ENOEXEC: return str::kReasonExecFormat;
    case ETXTBSY: return str::kReasonTextBusy;
    case ENOMEM: return str::kReasonOutOfMemory;
    case E2BIG: return str::kReasonArgumentsTooLong;
    case EAGAIN: return str::kReasonTryAgain;
    case ENFILE: return str::kReasonSystemTooManyFiles;
    case ELIBBAD: return str::kReasonLibraryBad;
    case EINVAL: return str::kReasonInvalidArgument;
    // 0 means no string of its own, which SystemReason tests, so no listed id may be 0.
    default: return 0;
    }
}

std::string SystemReason(int error)
{
    // Changed before strerror runs, which would otherwise describe 0 as success.
    if (error == 0) error = EIO;
    // Copied at once, because a later strerror call may overwrite the buffer it returns.
    const std::string system = std::strerror(error);
    if (const int id = SystemReasonId(error); id != 0) {
        const std::string text = App().LoadMessageText(id, {});
        // Without an application (nothing is shown then) the system's text.
        return text.empty() ? system : text;
    }
    const std::string text = App().LoadMessageText(str::kReasonSystemError, {system, error});
    return text.empty() ? system : text;
}
