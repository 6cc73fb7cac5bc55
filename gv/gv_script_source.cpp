/*
 * Stores one text with its format code and measures it on demand, with a compiler made for each
 * request.
 */
#include "gv/gv_script_source.h"

#include "gv/gv_script_compiler.h"

#include <cstring>

int CGVScriptSource::Set(uint32_t formatCode, const char* text, int length)
{
    m_formatCode = formatCode;
    // A null text or a length of zero or less gives 0 here, and memchr is then not run.
    const size_t limit = text && length > 0 ? static_cast<size_t>(length) : 0;
    const void* end = limit ? std::memchr(text, 0, limit) : nullptr;
    m_text.assign(text ? text : "", end ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit);
    m_hasText = text != nullptr;
    return 1;
}

bool CGVScriptSource::GetDuration(uint32_t* ms) const
{
    if (ms) *ms = 0;
    // A null text clears this flag; an empty one sets it and is left to the compiler to judge.
    if (!m_hasText) return false;
    CGVScriptCompiler compiler;
    if (compiler.SetScript(m_formatCode, m_text.c_str(), static_cast<int>(m_text.size()), 100) != 0) return false;
    uint32_t duration = 0;
    if (compiler.GetDuration(&duration) != 0) return false;
    if (ms) *ms = duration;
    return true;
}
