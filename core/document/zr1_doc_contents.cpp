// Song information of the document (contents information).
#include "core/document/zr1_doc.h"

#include "core/services/app_services.h"
#include "core/services/chip_profile.h"

// Starts from the defaults of the contents class, composes a contents type from the chip mode and
// adds the language code. The switch has to come after that, since it overwrites the class, type
// and code type just set.
void CZR1Doc::ResetContentsInfo()
{
    const ChipMode mode = App().GetZRMode();
    m_contentsInfo.SetDefaults(ContentsClass());
    m_contentsInfo.ComposeContentsType(mode, m_contentsInfo.GetContentsTypeGroup(), GetModeSettingCode());
    SetContentsLanguageCodes();

    // The record as the installation's contents class writes it: the
    // contents type becomes the number of the target chip generation.
    const auto target = static_cast<uint8_t>(chip::NumberOf(m_contentsInfo.GetTargetZRMode()));
    switch (App().GetContentsClass()) {
    case contents::kClass3:
        m_contentsInfo.SetContentsClass(1);
        m_contentsInfo.SetContentsType(target);
        m_contentsInfo.SetCodeType(0x80);
        break;
    // Class 5 keeps the composed type and the code type as they are.
    case contents::kClass5:
        break;
    case contents::kClass8:
        // In any other mode the class from the defaults stays.
        if (mode == chip::kZr3) m_contentsInfo.SetContentsClass(0);
        else if (mode == chip::kZr5) m_contentsInfo.SetContentsClass(2);
        m_contentsInfo.SetContentsType(target);
        m_contentsInfo.SetCodeType(0);
        break;
    default:
        m_contentsInfo.SetContentsClass(0);
        m_contentsInfo.SetContentsType(target);
        m_contentsInfo.SetCodeType(0);
        break;
    }

    // A profile value of 0 leaves the channel condition as the defaults set it.
    if (const int condition = chip::ProfileOf(mode).channelCondition) m_contentsInfo.SetChannelCondition(static_cast<uint8_t>(condition));
}

void CZR1Doc::SetContentsLanguageCodes()
{
    m_contentsInfo.SetLcFirst(static_cast<uint8_t>(GetUserLanguageCode()));
    m_contentsInfo.SetLcSecond(0);
}
