/*
 * Keeps a short name and one locked global memory block, replacing the block as a whole whenever
 * the data changes. Copying goes through Assign, which reuses SetData and SetName, so each object
 * ends up with memory of its own.
 */
#include "core/chunks/named_block.h"

#include <cstring>

CNamedBlock::CNamedBlock() = default;

CNamedBlock::CNamedBlock(const CNamedBlock& other)
{
    Assign(other);
}

CNamedBlock::~CNamedBlock()
{
    Free();
}

void CNamedBlock::Free()
{
    if (m_handle) {
        platform::GlobalUnlock(m_handle);
        platform::GlobalFree(m_handle);
    }
    // Clearing the fields makes a second call harmless and leaves the empty state that SetData's
    // early exits rely on.
    m_handle = 0;
    m_data = nullptr;
    m_size = 0;
}

int CNamedBlock::SetData(const void* source, unsigned size)
{
    if (size == 0) {
        Free();
        return 1;
    }
    if (size > kMaxSize) {
        Free();
        return 0;
    }
    // The new block first: the source may be this block's own bytes.
    const platform::GlobalHandle handle = platform::GlobalAlloc(size);
    auto* data = handle ? static_cast<uint8_t*>(platform::GlobalLock(handle)) : nullptr;
    if (!data) {
        if (handle) platform::GlobalFree(handle);
        Free();
        return 0;
    }
    if (source) std::memcpy(data, source, size);
    Free();
    m_handle = handle;
    m_data = data;
    m_size = static_cast<uint16_t>(size);
    return 1;
}

void CNamedBlock::SetName(const char* text)
{
    std::memset(m_name, 0, sizeof m_name);
    // At most 16 of the 17 zeroed bytes are overwritten, so the name stays terminated even for
    // longer text.
    if (text) std::memcpy(m_name, text, strnlen(text, kMaxName));
}

CNamedBlock& CNamedBlock::Assign(const CNamedBlock& other)
{
    if (&other != this) {
        SetData(other.m_data, other.m_size);
        SetName(other.m_name);
    }
    return *this;
}

int CNamedBlock::IsDifferent(const CNamedBlock& other) const
{
    if (std::strcmp(m_name, other.m_name) != 0) return 1;
    if (m_size != other.m_size) return 1;
    if ((m_data == nullptr) != (other.m_data == nullptr)) return 1;
    // Sizes are equal by now and both pointers are set.
    if (m_data && std::memcmp(m_data, other.m_data, m_size) != 0) return 1;
    return 0;
}
