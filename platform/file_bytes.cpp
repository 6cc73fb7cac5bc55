#include "platform/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <new>

namespace platform {

namespace {

// Opens the file for reading without waiting (a pipe without a writer would
// block the open) and takes its status. -1 and the failure otherwise. What
// is no regular file by its name is not opened at all: opening a device
// may act on it (a serial line, a tape).
int OpenForRead(const std::string& path, std::size_t maxBytes, struct stat& st, FileReadFailure& failure, int& error)
{
    error = 0;
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        failure = FileReadFailure::kOpen;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        failure = FileReadFailure::kNotRegular;
        return -1;
    }
    // Looked at again once open: the name may have been given to another
    // file meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        failure = errno == EISDIR ? FileReadFailure::kNotRegular : FileReadFailure::kOpen;
        return -1;
    }
    failure = FileReadFailure::kNone;
    if (::fstat(fd, &st) != 0) {
        error = errno;
        failure = FileReadFailure::kRead;
    } else if (!S_ISREG(st.st_mode)) {
        failure = FileReadFailure::kNotRegular;
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        failure = FileReadFailure::kTooLarge;
    }
    if (failure != FileReadFailure::kNone) {
        ::close(fd);
        return -1;
    }
    return fd;
}

template <class Bytes>
FileReadFailure ReadInto(const std::string& path, Bytes& bytes, std::size_t maxBytes, int* errorOut)
{
    int error = 0;
    FileReadFailure failure = FileReadFailure::kNone;
    struct stat st {};
    const int fd = OpenForRead(path, maxBytes, st, failure, error);
    if (fd >= 0) {
        try {
            // The size read may differ from the size stated (a file written
            // meanwhile): read to the end, never past the bound.
            Bytes data;
            data.resize(static_cast<std::size_t>(st.st_size));
            std::size_t done = 0;
            for (;;) {
                // Full: a small read tells the end of the file from more
                // bytes, so the usual file (read whole at its stated size)
                // never grows the buffer, clears room or copies it.
                const bool full = done == data.size();
                char probe[4096];
                void* into = full ? static_cast<void*>(probe) : static_cast<void*>(&data[done]);
                const ssize_t n = ::read(fd, into, full ? sizeof probe : data.size() - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    error = errno;
                    failure = FileReadFailure::kRead;
                    break;
                }
                if (n == 0) break;
                const std::size_t got = static_cast<std::size_t>(n);
                if (full) {
                    if (done + got > maxBytes) {
                        failure = FileReadFailure::kTooLarge;
                        break;
                    }
                    data.resize(std::min<std::size_t>(maxBytes + 1, done + got + 65536));
                    std::memcpy(&data[done], probe, got);
                }
                done += got;
            }
            if (failure == FileReadFailure::kNone && done > maxBytes) failure = FileReadFailure::kTooLarge;
            if (failure == FileReadFailure::kNone) {
                data.resize(done);
                bytes = std::move(data);
            }
        } catch (const std::bad_alloc&) {
            failure = FileReadFailure::kTooLarge;
        }
        ::close(fd);
    }
    if (errorOut) *errorOut = error;
    return failure;
}

} // namespace

FileReadFailure ReadFileBytesBounded(const std::string& path, std::vector<uint8_t>& bytes, std::size_t maxBytes, int* error)
{
    return ReadInto(path, bytes, maxBytes, error);
}

FileReadFailure ReadFileBytesBounded(const std::string& path, std::string& text, std::size_t maxBytes, int* error)
{
    return ReadInto(path, text, maxBytes, error);
}

FileReadFailure CheckFileForRead(const std::string& path, std::size_t maxBytes, int* errorOut)
{
    int error = 0;
    FileReadFailure failure = FileReadFailure::kNone;
    struct stat st {};
    const int fd = OpenForRead(path, maxBytes, st, failure, error);
    if (fd >= 0) ::close(fd);
    if (errorOut) *errorOut = error;
    return failure;
}

int OpenFileForRead(const std::string& path, std::size_t maxBytes, std::uint64_t& size, FileReadFailure& failure,
                    int* errorOut)
{
    int error = 0;
    struct stat st {};
    int fd = OpenForRead(path, maxBytes, st, failure, error);
    if (fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error = errno;
            failure = FileReadFailure::kRead;
            ::close(fd);
            fd = -1;
        }
    }
    size = fd >= 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (errorOut) *errorOut = error;
    return fd;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::size_t maxBytes)
{
    return ReadInto(path, bytes, maxBytes, nullptr) == FileReadFailure::kNone;
}

bool ReadFileText(const std::string& path, std::string& text, std::size_t maxBytes)
{
    return ReadInto(path, text, maxBytes, nullptr) == FileReadFailure::kNone;
}

} // namespace platform
