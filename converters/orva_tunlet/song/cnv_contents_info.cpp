#include "converters/orva_tunlet/song/cnv_contents_info.h"

namespace orva_cnv {

CContentsInfo::CContentsInfo()
{
    SetDefaults(0);
}

void CContentsInfo::SetDefaults(int contentsClass)
{
    ::CContentsInfo::SetDefaults(contents::FromNumber(contentsClass));
    SetContentsType(kTunletType);
    SetCodeType(0);
    SetCopyStatus(0);
}

int CContentsInfo::CopyFrom(const ::CContentsInfo& other, int contentsClass)
{
    // The program's copy already starts from the program's defaults of the
    // class and then takes every field; what the library's defaults set
    // differently is overwritten by the copy, except what follows.
    ::CContentsInfo::CopyFrom(other, contents::FromNumber(contentsClass));
    SetContentsClass(0);
    SetContentsType(kTunletType);
    SetFurtherStatus(0xFF);
    return 1;
}

int CContentsInfo::GetContentsTypeCode(const COrvaChipParams& chip) const
{
    if (chip.generation == 3) {
        const int type = GetContentsType();
        return type >= 0x30 ? 3 : (type & 0x0F) + 1;
    }
    return chip::NumberOf(GetTargetZRMode());
}

} // namespace orva_cnv
