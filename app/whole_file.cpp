/*
 * Reads a regular file in one go into a fresh CByteStream, which GetSize, GetData and Buffer then
 * give access to.
 */
#include "app/whole_file.h"

#include <climits>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <vector>

CWholeFile::CWholeFile() : m_buffer(std::make_unique<CByteStream>()) {}

CWholeFile::CWholeFile(const std::string& path) : CWholeFile() { Load(path); }

CWholeFile::~CWholeFile() = default;

bool CWholeFile::Load(const std::string& path)
{
    // Replacing the stream first leaves the buffer empty on every false return, and ends the life
    // of a stream taken earlier from Buffer().
    m_buffer = std::make_unique<CByteStream>();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff length = in.tellg();
    if (length < 0) return false;
    if (length == 0) return true;
    if (length > INT_MAX) return false;
    std::vector<char> block(static_cast<std::size_t>(length));
    in.seekg(0);
    in.read(block.data(), length);
    const std::streamsize got = in.gcount();
    if (got <= 0) return false;
    // Only the bytes that arrived are kept: 60 read of 100 still count as success, with 60 in the
    // buffer.
    m_buffer->Write(block.data(), static_cast<std::size_t>(got));
    return true;
}
