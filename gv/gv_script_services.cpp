/*
 * Puts the two GV-Script classes behind the interfaces the model uses: each create call returns a
 * new adapter that owns one worker object and forwards its calls to it. Because that object lives
 * as long as the adapter, the text given first is what later checks and measurements work on.
 */
#include "gv/gv_script_services.h"

#include "gv/gv_script_source.h"
#include "gv/gv_script_text.h"

namespace {

class ScriptText final : public IGvScriptText {
public:
    uint32_t SetScript(uint32_t formatCode, const char* text, int length, int limit) override
    {
        return m_text.SetScript(formatCode, text, length, limit);
    }
    uint32_t CheckAndFix(uint32_t flags, uint32_t optionBits) override { return m_text.CheckAndFix(flags, optionBits); }
    bool CheckSegmentLength(int limit) override { return m_text.CheckSegmentLength(limit); }
    uint32_t GetScriptBuffer(const char** text, int* length) override { return m_text.GetScriptBuffer(text, length); }
    int GetLanguage() override { return m_text.GetLanguage(); }

private:
    // Held by value, so a pointer handed out by GetScriptBuffer does not outlive the adapter.
    CGVScriptText m_text;
};

class ScriptSource final : public IGvScriptSource {
public:
    int Set(uint32_t formatCode, const char* text, int length) override { return m_source.Set(formatCode, text, length); }
    bool GetDuration(uint32_t* ms) override { return m_source.GetDuration(ms); }

private:
    CGVScriptSource m_source;
};

} // namespace

std::unique_ptr<IGvScriptText> CGvScriptServices::CreateScriptText() { return std::make_unique<ScriptText>(); }
std::unique_ptr<IGvScriptSource> CGvScriptServices::CreateScriptSource() { return std::make_unique<ScriptSource>(); }
