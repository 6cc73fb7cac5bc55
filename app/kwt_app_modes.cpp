#include "app/kwt_app.h"

#include "app/menu_resource.h"
#include "app/string_table.h"
#include "core/services/modes.h"
#include "formats/cnv_library.h"

using namespace settings;

int CKwtApp::LanguageDefaultCodeType()
{
    const int lang = GetUILanguage();
    return lang == kUiJapanese ? 0 : lang == kUiKorean ? 2 : 35;
}

int CKwtApp::SetZRMode(ChipMode mode)
{
    // Another chip mode may use other converter libraries.
    if (mode != m_zrMode) CCnvLibrary::ForgetProbes();
    m_zrMode = mode;
    m_chipProfile = &chip::ProfileOf(mode);
    if (Windows().HasMainWindow()) Windows().SetChipMode(mode);
    return 1;
}

bool CKwtApp::SetGVOn(bool on)
{
    if (m_bGvAvailable) m_bGvOn = on;
    return WriteProfileValue(kGV, on ? 1 : 0);
}

bool CKwtApp::IsGVSGOn() const
{
    const ContentsClass cc = m_contentsClass;
    if (cc != contents::kClass2 && cc != contents::kClass3 && cc != contents::kClass5 && cc != contents::kClass8) return false;
    switch (GetUILanguage()) {
    case kUiJapanese: return false;
    case kUiKorean:
    case kUiChinese: return IsGVOn() && GetProfileValue(kGVSG) == 1;
    default: return IsGVOn();
    }
}

bool CKwtApp::SetCodeType(int type)
{
    const ProfileValue* value = nullptr;
    switch (m_contentsClass) {
    case contents::kClass2:
    case contents::kClass8: value = &kCodeTypeTavrin; break;
    case contents::kClass4: value = &kCodeTypeORVATunlet; break;
    case contents::kClass5: value = &kCodeTypeORVA; break;
    default: return true;
    }
    if (m_contentsClass != contents::kClass5 && type != 0 && type != 1 && type != 2 && type != 35) type = LanguageDefaultCodeType();
    if (type == m_codeType) return true;
    m_codeType = type;
    return WriteProfileValue(*value, type);
}

bool CKwtApp::SetVentraCodeType(int type)
{
    if ((m_contentsClass != contents::kClass1 && m_contentsClass != contents::kClass7) || m_makerId != 2) return true;
    if (type != 0 && type != 32 && type != 35) type = 0;
    if (type == m_ventraCodeType) return true;
    m_ventraCodeType = type;
    return WriteProfileValue(kCodeTypeVentra, type);
}

std::string CKwtApp::GetDefaultDir(int kind) const
{
    if (kind < 0 || kind > 3) return std::string();
    return GetProfileText(kDefaultDirs[kind]);
}

bool CKwtApp::CanUseModeSetting2() const { return CanUseModeSetting2(m_zrMode, IsGVAvailable() ? IsGVOn() : false); }

bool CKwtApp::CanUseModeSetting2(ChipMode mode, bool gvOn) const
{
    if (mode != chip::kZr5) return false;
    switch (m_contentsClass) {
    case contents::kClass1:
    case contents::kClass7: return m_makerId == 5;
    case contents::kClass2:
    case contents::kClass3:
    case contents::kClass5:
    case contents::kClass8: return !gvOn;
    default: return false;
    }
}

bool CKwtApp::IsDefaultLyricCodeType(int type) const
{
    int def = -1;
    if (IsGVSGOn()) {
        def = 4;
    } else {
        switch (GetUILanguage()) {
        case kUiEnglish:
        case kUiJapanese: def = 2; break;
        case kUiKorean: def = 3; break;
        case kUiChinese: def = 5; break;
        default: break;
        }
    }
    return type == def;
}

const std::string& CKwtApp::GetMenuText() const
{
    if (m_menuText.empty()) m_menuText = CMenuResource::LoadText(m_strProgramDir);
    return m_menuText;
}
