#pragma once
#include "core/services/app_services.h"

class CKwtApp;

// The application object as the services that the lower layers ask for.
// The program installs one (InstallAppServices) for its run.
class CKwtAppServices : public IAppServices {
public:
    explicit CKwtAppServices(CKwtApp& app) : m_app(app) {}

    ChipMode GetZRMode() override;
    ContentsClass GetContentsClass() override;
    ContentsClass GetInstalledContentsClass() override;
    int GetMakerID() override;
    bool IsGVOn() override;
    bool IsGVSGOn() override;
    int GetCodeType() override;
    int GetVentraCodeType() override;
    uint8_t GetOriginPch() override;
    int GetMasterVolume() override;
    int GetHeadphoneVolume() override;
    std::string GetAppFolder() override;
    int GetUILanguage() override;
    int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) override;
    void WriteProfileInt(const std::string& section, const std::string& key, int value) override;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) override;
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) override;
    int MessageBox(int id, const std::vector<MsgArg>& args) override;
    int MessageBoxId(int defaultAnswer, int id, unsigned style, int helpId) override;
    int MessageBoxText(int defaultAnswer, const std::string& text, unsigned style, int helpId) override;
    void LogMessage(int id, const std::string& detail) override;
    int ReportConverterError(int converterType, uint32_t result, uint32_t flags) override;
    int ReportConverterWarnings(int converterType, uint32_t flags) override;
    bool ReportImportResult(int flags) override;
    bool ReportContentWarnings(int flags) override;
    bool CheckDevice(ChipMode chipMode, bool show) override;
    std::string LoadMessageText(int id, const std::vector<MsgArg>& args) override;
    void BatchDetail(const std::string& text) override;
    bool IsBatchRun() override;
    CVoiceLibrary* GetVoiceLibrary() override;
    void BeginBusy(int animationMode) override;
    void EndBusy() override;
    void RunBusy(int animationMode, const std::function<void()>& work) override;

private:
    CKwtApp& m_app;
};
