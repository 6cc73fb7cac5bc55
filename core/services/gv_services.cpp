#include "core/services/gv_services.h"

namespace {

class AbsentScriptText final : public IGvScriptText {
public:
    uint32_t SetScript(uint32_t, const char*, int, int) override { return kGvTextFormatRefused; }
    uint32_t CheckAndFix(uint32_t, uint32_t) override { return kGvTextCannotFix; }
    bool CheckSegmentLength(int) override { return false; }
    uint32_t GetScriptBuffer(const char** text, int* length) override
    {
        // Either output may be null; one that is given is set despite the failure, so no stale
        // pointer or length is left behind.
        if (text) *text = nullptr;
        if (length) *length = 0;
        return kGvTextNoLanguage;
    }
    int GetLanguage() override { return -1; }
};

class AbsentScriptSource final : public IGvScriptSource {
public:
    // Answers 1 though no text is kept; the missing measurement shows only in GetDuration.
    int Set(uint32_t, const char*, int) override { return 1; }
    bool GetDuration(uint32_t* ms) override
    {
        if (ms) *ms = 0;
        return false;
    }
};

class AbsentGvServices final : public IGvServices {
public:
    std::unique_ptr<IGvScriptText> CreateScriptText() override { return std::make_unique<AbsentScriptText>(); }
    std::unique_ptr<IGvScriptSource> CreateScriptSource() override { return std::make_unique<AbsentScriptSource>(); }
};

AbsentGvServices g_absentGv;
IGvServices* g_gv = &g_absentGv;

} // namespace

IGvServices& Gv() { return *g_gv; }

void InstallGvServices(IGvServices* services)
{
    g_gv = services ? services : &g_absentGv;
}
