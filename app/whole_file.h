#pragma once
#include "core/byte_stream.h"

#include <memory>
#include <string>

// A whole file read into one byte buffer.
class CWholeFile {
public:
    CWholeFile();
    explicit CWholeFile(const std::string& path);
    ~CWholeFile();
    CWholeFile(const CWholeFile&) = delete;
    CWholeFile& operator=(const CWholeFile&) = delete;

    // Empties the buffer and reads the file. False when it cannot be opened
    // or read (or is too large for one buffer); an empty file is read as
    // empty. A memory failure while filling the buffer is thrown on.
    bool Load(const std::string& path);
    int GetSize() const { return m_buffer->GetSize(); }
    const uint8_t* GetData() const { return m_buffer->GetData(); }
    CByteStream& Buffer() { return *m_buffer; }

private:
    std::unique_ptr<CByteStream> m_buffer;
};
