#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a document load or store works through: the file's path and its whole
// contents (loading) or the bytes to be written (storing). Files are read and
// written whole, so a failed store never leaves half a file behind.
class CArchive {
public:
    enum Mode { load, store };

    CArchive(Mode mode, std::string path) : m_mode(mode), m_path(std::move(path)) {}

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    const std::string& GetFilePath() const { return m_path; }

    std::vector<uint8_t>& Bytes() { return m_bytes; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    Mode m_mode;
    std::string m_path;
    std::vector<uint8_t> m_bytes;
};
