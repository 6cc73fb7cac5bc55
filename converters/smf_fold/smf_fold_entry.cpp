// The export of the SMF folder library. Nothing is thrown out of it.
#include "converters/cnv_interface.h"
#include "converters/smf_fold/smf_fold.h"

#include <new>

CNV_DEFINE_FILE_VERSION(1, 0, 0, 0)

extern "C" CNV_EXPORT int32_t ConvertSMF1ToSMF0(const uint8_t* source, uint32_t sourceSize,
                                                uint8_t* destination, uint32_t destinationCapacity)
{
    try {
        return smf_fold::FoldToFormat0(source, sourceSize, destination, destinationCapacity);
    } catch (const std::bad_alloc&) {
        return SMF_FOLD_NO_MEMORY;
    } catch (...) {
        return SMF_FOLD_MALFORMED;
    }
}
