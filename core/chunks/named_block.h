#pragma once
#include <cstdint>

#include "platform/global_memory.h"

// A named block of bytes in global memory: a user FM basic waveform of the
// document, the voice library or a voice set. The name has at most 16
// characters, the data at most 65,535 bytes. The block is held locked for as
// long as the object owns it.
//
// Compiled into the converter libraries too.
class CNamedBlock {
public:
    static constexpr unsigned kMaxName = 16;
    static constexpr unsigned kMaxSize = 0xFFFF;

    CNamedBlock();
    CNamedBlock(const CNamedBlock& other);
    CNamedBlock& operator=(const CNamedBlock& other) { return Assign(other); }
    virtual ~CNamedBlock();

    // Replaces the data by a copy of `size` bytes (a null source gives zero
    // bytes). Size 0 empties the block and answers 1. When the memory cannot
    // be had, or the size is above 65,535, the block is left empty and the
    // answer is 0.
    int SetData(const void* source, unsigned size);
    const uint8_t* GetData() const { return m_data; }
    uint8_t* GetData() { return m_data; }
    uint16_t GetDataSize() const { return m_size; }

    // Zero-fills the name and copies at most 16 characters up to the text's
    // terminator; a null text leaves the name empty.
    void SetName(const char* text);
    const char* GetName() const { return m_name; }

    // The data and the name of another block.
    CNamedBlock& Assign(const CNamedBlock& other);

    // 1 when the names, the sizes or the bytes differ, or only one of the two
    // holds data; 0 otherwise.
    int IsDifferent(const CNamedBlock& other) const;

private:
    void Free();

    platform::GlobalHandle m_handle = 0;
    uint8_t* m_data = nullptr;
    uint16_t m_size = 0;
    char m_name[kMaxName + 1] = {};
};
