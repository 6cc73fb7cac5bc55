#include "app/kwt_app_services.h"

#include "app/kwt_app.h"
#include "app/message_format.h"
#include "app/string_table.h"

ChipMode CKwtAppServices::GetZRMode() { return m_app.GetZRMode(); }
ContentsClass CKwtAppServices::GetContentsClass() { return m_app.GetContentsClass(); }
ContentsClass CKwtAppServices::GetInstalledContentsClass() { return m_app.GetIniContentsClass(); }
int CKwtAppServices::GetMakerID() { return m_app.GetMakerID(); }
bool CKwtAppServices::IsGVOn() { return m_app.IsGVOn(); }
bool CKwtAppServices::IsGVSGOn() { return m_app.IsGVSGOn(); }
int CKwtAppServices::GetCodeType() { return m_app.GetCodeType(); }
int CKwtAppServices::GetVentraCodeType() { return m_app.GetVentraCodeType(); }
uint8_t CKwtAppServices::GetOriginPch() { return m_app.GetOriginPch(); }
// The volume bar starts at its default: until a song or the bar has set the
// master volume the model gets that default, never "none", which no song
// image can carry (a new song saved would be refused by the converter).
int CKwtAppServices::GetMasterVolume()
{
    const int volume = m_app.GetMasterVolume();
    return volume >= 0 ? volume : m_app.GetDefaultMasterVolume();
}
int CKwtAppServices::GetHeadphoneVolume() { return m_app.GetHeadphoneVolume(); }
std::string CKwtAppServices::GetAppFolder() { return m_app.GetAppFolder(); }
int CKwtAppServices::GetUILanguage() { return ::GetUILanguage(); }

int CKwtAppServices::GetProfileInt(const std::string& section, const std::string& key, int defaultValue)
{
    return m_app.GetProfileInt(section, key, defaultValue);
}

void CKwtAppServices::WriteProfileInt(const std::string& section, const std::string& key, int value)
{
    m_app.WriteProfileInt(section, key, value);
}

std::string CKwtAppServices::GetProfileString(const std::string& section, const std::string& key,
                                              const std::string& defaultValue)
{
    return m_app.GetProfileString(section, key, defaultValue);
}

bool CKwtAppServices::WriteProfileString(const std::string& section, const std::string& key, const std::string& value)
{
    return m_app.WriteProfileString(section, key, value);
}

int CKwtAppServices::MessageBox(int id, const std::vector<MsgArg>& args) { return m_app.AppMessageBox(id, args); }

int CKwtAppServices::MessageBoxId(int defaultAnswer, int id, unsigned style, int helpId)
{
    return m_app.MessageBoxId(defaultAnswer, id, style, helpId);
}

int CKwtAppServices::MessageBoxText(int defaultAnswer, const std::string& text, unsigned style, int helpId)
{
    return m_app.MessageBoxText(defaultAnswer, text, style, helpId);
}

void CKwtAppServices::LogMessage(int id, const std::string& detail) { m_app.AppLogMessage(id, detail); }

int CKwtAppServices::ReportConverterError(int converterType, uint32_t result, uint32_t flags)
{
    return m_app.ReportConverterError(converterType, result, flags);
}

int CKwtAppServices::ReportConverterWarnings(int converterType, uint32_t flags)
{
    return m_app.ReportConverterWarnings(converterType, flags);
}

bool CKwtAppServices::ReportImportResult(int flags) { return m_app.ReportImportResult(flags); }
bool CKwtAppServices::ReportContentWarnings(int flags) { return m_app.ReportContentWarnings(flags); }

bool CKwtAppServices::CheckDevice(ChipMode chipMode, bool show) { return m_app.CheckDevice(chipMode, show); }

std::string CKwtAppServices::LoadMessageText(int id, const std::vector<MsgArg>& args)
{
    return FormatMessageText(m_app.GetMessageText(id), args);
}

CVoiceLibrary* CKwtAppServices::GetVoiceLibrary() { return &m_app.GetVoiceLibrary(); }

void CKwtAppServices::BeginBusy(int animationMode) { m_app.BeginBusy(animationMode); }
void CKwtAppServices::EndBusy() { m_app.EndBusy(); }
void CKwtAppServices::RunBusy(int animationMode, const std::function<void()>& work) { m_app.RunBusy(animationMode, work); }

void CKwtAppServices::BatchDetail(const std::string& text)
{
    m_app.BatchDetail(text);
}

bool CKwtAppServices::IsBatchRun()
{
    return m_app.IsBatchMode();
}
