// The entries of the ORVA/Tunlet converter library. The same sources build
// the ZR-5 library and, with SQ_ORVA_CHIP_ZR3, the ZR-3 one; the build also
// names the file version. Calls into one loaded library are serialised,
// because the conversions share static tables; nothing is thrown out of an
// entry, and the record's size argument is not read.
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/library/orva_tunlet_convert.h"

#include <mutex>

#ifndef SQ_ORVA_FILE_VERSION
#error "the build names the file version"
#endif

// The file version comes as one list "major,minor,build,revision"; the extra
// step expands it before it is split into the four arguments.
#define SQ_ORVA_DEFINE_FILE_VERSION(version) CNV_DEFINE_FILE_VERSION(version)
SQ_ORVA_DEFINE_FILE_VERSION(SQ_ORVA_FILE_VERSION)

namespace {

std::mutex g_callLock;

template <class Convert>
uint32_t Serialised(CnvParam* param, Convert convert)
{
    if (!param) return CNV_ERR_FAILED;
    try {
        const std::lock_guard<std::mutex> lock(g_callLock);
        return convert(*param);
    } catch (...) {
        return CNV_ERR_FAILED;
    }
}

} // namespace

extern "C" CNV_EXPORT uint32_t CnvFrom(CnvParam* param, uint32_t /*paramSize*/)
{
    return Serialised(param, [](CnvParam& p) { return orva_cnv::ConvertFromTunlet(p, orva_cnv::kBuildChip); });
}

extern "C" CNV_EXPORT uint32_t CnvTo(CnvParam* param, uint32_t /*paramSize*/)
{
    return Serialised(param, [](CnvParam& p) { return orva_cnv::ConvertToTunlet(p, orva_cnv::kBuildChip); });
}

extern "C" CNV_EXPORT uint32_t GetZRxVersion(void)
{
    return orva_cnv::TunletVersionWord();
}

extern "C" CNV_EXPORT uint32_t GetZRxVoiceChanges(CnvVoiceChange* records, uint32_t capacity)
{
    try {
        const std::lock_guard<std::mutex> lock(g_callLock);
        return orva_cnv::TunletVoiceChanges(records, capacity);
    } catch (...) {
        return 0;
    }
}
