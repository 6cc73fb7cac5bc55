// A converter library for the binding's tests: records every call and
// answers as scripted. Built with FAKE_CNV_FROM_ONLY it exports CnvFrom and
// nothing else of the interface (not even a file version), like an incomplete
// outside library.
#include "fake_converter.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace {

// The braces zero every field first, so until a test scripts it the library throws nothing, writes
// no output and answers CnvFrom with CNV_ERR_FAILED. Nothing here resets the state between calls,
// so scripted answers stay in force until the test changes them.
FakeCnvState g_state = [] {
    FakeCnvState s{};
    s.result = CNV_ERR_FAILED;
    s.layout[0] = sizeof(CnvParam);
    s.layout[1] = offsetof(CnvParam, flags);
    s.layout[2] = offsetof(CnvParam, input);
    s.layout[3] = offsetof(CnvParam, inputLength);
    s.layout[4] = offsetof(CnvParam, output);
    s.layout[5] = offsetof(CnvParam, outputSize);
    return s;
}();

void Record(const char* entry)
{
    ++g_state.callCount;
    // Clearing the whole record keeps paramSize and seen at zero for entries that take no
    // CnvParam, and leaves the terminator that the shortened strncpy relies on.
    std::memset(&g_state.last, 0, sizeof g_state.last);
    std::strncpy(g_state.last.entry, entry, sizeof g_state.last.entry - 1);
}

uint32_t Convert(const char* entry, CnvParam* param, uint32_t paramSize)
{
    Record(entry);
    g_state.last.paramSize = paramSize;
    // Copied before flags and outputSize are changed below, so the test sees what the caller
    // passed.
    g_state.last.seen = *param;
    if (g_state.throwFromEntry) throw std::runtime_error("scripted");
    param->flags |= g_state.flagsOr;
    if (g_state.outputCount == 0) return g_state.result;
    // outputSize is the capacity on entry and the byte count on return. With 10 bytes scripted and
    // a capacity of 8, nothing is written and outputSize stays 8, though flagsOr has already been
    // applied.
    if (g_state.outputCount > param->outputSize) return CNV_ERR_OUTPUT_OVERFLOW;
    std::memcpy(param->output, g_state.output, g_state.outputCount);
    param->outputSize = g_state.outputCount;
    return g_state.outputCount;
}

} // namespace

extern "C" CNV_EXPORT FakeCnvState* FakeCnv_State() { return &g_state; }

extern "C" CNV_EXPORT uint32_t CnvFrom(CnvParam* param, uint32_t paramSize)
{
    return Convert(CNV_ENTRY_FROM, param, paramSize);
}

#ifndef FAKE_CNV_FROM_ONLY
CNV_DEFINE_FILE_VERSION(3, 2, 2, 0)

extern "C" CNV_EXPORT uint32_t CnvTo(CnvParam* param, uint32_t paramSize)
{
    return Convert(CNV_ENTRY_TO, param, paramSize);
}

extern "C" CNV_EXPORT uint32_t GetZRxVersion(void)
{
    Record(CNV_ENTRY_VERSION);
    return g_state.version;
}

extern "C" CNV_EXPORT uint32_t GetZRxCnvReport(void* report, uint32_t reportSize)
{
    Record(CNV_ENTRY_REPORT);
    g_state.reportSizeSeen = reportSize;
    if (g_state.throwFromEntry) throw std::runtime_error("scripted");
    std::memcpy(report, g_state.report, sizeof g_state.report);
    return g_state.reportResult;
}

extern "C" CNV_EXPORT int32_t ConvertSMF1ToSMF0(const uint8_t* source, uint32_t sourceSize,
                                                uint8_t* destination, uint32_t destinationCapacity)
{
    (void)source;
    Record(SMF_FOLD_ENTRY);
    g_state.foldSourceSizeSeen = sourceSize;
    g_state.foldCapacitySeen = destinationCapacity;
    if (g_state.throwFromEntry) throw std::runtime_error("scripted");
    if (g_state.outputCount == 0) return g_state.foldResult;
    // Unlike Convert, a short destination gives no error code: 40 scripted bytes with a capacity
    // of 32 write nothing and still return 40.
    if (g_state.outputCount <= destinationCapacity) std::memcpy(destination, g_state.output, g_state.outputCount);
    return static_cast<int32_t>(g_state.outputCount);
}
#endif
