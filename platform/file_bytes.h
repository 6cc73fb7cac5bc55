#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Why a whole-file read was refused.
enum class FileReadFailure {
    kNone,       // read
    kOpen,       // the file could not be opened (missing, no permission)
    kNotRegular, // a folder, a device, a pipe or a socket
    kTooLarge,   // more bytes than the caller's bound
    kRead,       // a read failed
};

// The bound of a read whose caller names none: far above any file of the
// program's formats, so that no input is ever taken in unbounded.
constexpr std::size_t kDefaultFileReadLimit = std::size_t(64) << 20;

// Reads a whole regular file of at most maxBytes into `bytes`. A file that is
// not regular is refused before anything is read (opening a pipe does not
// wait for a writer), and so is a file larger than maxBytes, by its size,
// before its bytes are read; a file that grows past the bound while it is
// read is refused too. `error`, when given, receives the errno of a failed
// open or read (0 otherwise). Never throws.
FileReadFailure ReadFileBytesBounded(const std::string& path, std::vector<uint8_t>& bytes, std::size_t maxBytes,
                                     int* error = nullptr);

FileReadFailure ReadFileBytesBounded(const std::string& path, std::string& text, std::size_t maxBytes,
                                     int* error = nullptr);

// What ReadFileBytesBounded would refuse without reading the file's bytes:
// kOpen, kNotRegular or kTooLarge, or kNone when the read may go ahead.
FileReadFailure CheckFileForRead(const std::string& path, std::size_t maxBytes, int* error = nullptr);

// Opens a file for reading as ReadFileBytesBounded does: without waiting
// (a pipe without a writer does not block the open) and only when the opened
// file is a regular file of at most maxBytes, so nothing can be swapped in
// between the check and the open. The descriptor (close-on-exec; its reads
// wait as usual) with the file's size, or -1 with the failure and, in
// `error`, the errno of a failed open.
int OpenFileForRead(const std::string& path, std::size_t maxBytes, std::uint64_t& size, FileReadFailure& failure,
                    int* error = nullptr);

// ReadFileBytesBounded as a yes or no.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::size_t maxBytes = kDefaultFileReadLimit);

// The same, into a byte string.
bool ReadFileText(const std::string& path, std::string& text, std::size_t maxBytes = kDefaultFileReadLimit);

} // namespace platform
