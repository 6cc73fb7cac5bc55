// The exports of the SMF converter library. The same sources build two
// libraries that differ only in the chip their songs are for: the build
// fixes the contents class whose defaults the imported song information
// takes, the version word and the file version. Nothing is thrown out of an
// entry; the record's size argument is not read.
#include "converters/cnv_interface.h"
#include "converters/smf/smf_convert.h"

#if !defined(SQ_SMF_CONTENTS_CLASS) || !defined(SQ_SMF_VERSION_WORD) || !defined(SQ_SMF_FILE_VERSION)
#error "the build names the contents class, the version word and the file version"
#endif

// The file version comes as one list "major,minor,build,revision"; the extra
// step expands it before it is split into the four arguments.
#define SQ_SMF_DEFINE_FILE_VERSION(version) CNV_DEFINE_FILE_VERSION(version)
SQ_SMF_DEFINE_FILE_VERSION(SQ_SMF_FILE_VERSION)

extern "C" CNV_EXPORT uint32_t CnvFrom(CnvParam* param, uint32_t /*paramSize*/)
{
    if (!param) {
        smfcnv::ClearVoiceChanges();
        return CNV_ERR_FAILED;
    }
    return smfcnv::ImportSmf(*param, SQ_SMF_CONTENTS_CLASS);
}

extern "C" CNV_EXPORT uint32_t CnvTo(CnvParam* param, uint32_t /*paramSize*/)
{
    smfcnv::ClearVoiceChanges();
    return param ? smfcnv::ExportSmf(*param) : CNV_ERR_FAILED;
}

extern "C" CNV_EXPORT uint32_t GetZRxVoiceChanges(CnvVoiceChange* records, uint32_t capacity)
{
    return smfcnv::VoiceChangesOfLastImport(records, capacity);
}

extern "C" CNV_EXPORT uint32_t GetZRxVersion(void)
{
    return SQ_SMF_VERSION_WORD;
}
