// A converter library for the image builders' tests: CnvTo answers as
// scripted per call and records what it was given; GetZRxCnvReport answers
// the scripted report.
#include "fake_image_converter.h"

#include <cstring>

namespace {

FakeImageCnvState g_state{};

} // namespace

extern "C" CNV_EXPORT FakeImageCnvState* FakeImageCnv_State() { return &g_state; }

CNV_DEFINE_FILE_VERSION(1, 0, 0, 0)

extern "C" CNV_EXPORT uint32_t CnvTo(CnvParam* param, uint32_t paramSize)
{
    (void)paramSize;
    const int call = g_state.callCount++;
    const bool recorded = call < 8;
    // Copied before flagsOr and outputSize are applied to param, so the record keeps the caller's
    // own values.
    if (recorded) g_state.calls[call] = {param->flags, param->inputLength, param->outputSize, param->output ? 0 : 1};
    param->flags |= g_state.flagsOr;
    // results has eight entries, so a ninth call is neither recorded nor scripted and goes on to
    // the write path.
    if (recorded && g_state.results[call] != 0) return g_state.results[call];
    if (!param->output || g_state.outputCount > param->outputSize) return CNV_ERR_OUTPUT_OVERFLOW;
    // The high digit tells the calls apart: with outputCount 3 the second call (call is 1) writes
    // 0x20, 0x21, 0x22.
    for (uint32_t i = 0; i < g_state.outputCount; ++i) param->output[i] = static_cast<uint8_t>(0x10 * (call + 1) + i);
    param->outputSize = g_state.outputCount;
    return g_state.outputCount;
}

extern "C" CNV_EXPORT uint32_t CnvFrom(CnvParam* param, uint32_t paramSize)
{
    (void)param;
    (void)paramSize;
    return CNV_ERR_FAILED;
}

extern "C" CNV_EXPORT uint32_t GetZRxCnvReport(void* report, uint32_t reportSize)
{
    ++g_state.reportCalls;
    g_state.reportSizeSeen = reportSize;
    // The script holds four bytes, so a larger report keeps its remaining bytes unchanged.
    std::memcpy(report, g_state.report, reportSize < 4 ? reportSize : 4);
    return g_state.reportResult;
}
