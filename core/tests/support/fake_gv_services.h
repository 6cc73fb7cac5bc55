#pragma once
// A scripted fake of the GV services for the model's tests: every text it
// is given is recorded, and the answers are set by the test. Install one for
// the length of a test with ScopedFakeGvServices.
#include "core/services/gv_services.h"

#include <string>
#include <vector>

class FakeGvServices : public IGvServices {
public:
    // Answers of every analyser created.
    uint32_t setScriptResult = 0;
    uint32_t checkAndFixResult = 0;
    bool segmentsFit = true;
    int language = 2;
    std::string fixedText;  // what GetScriptBuffer hands out; empty: the text given

    // Answers of every source created.
    bool measurable = true;
    uint32_t durationMs = 160;

    struct Call {
        uint32_t formatCode;
        std::string text;
    };
    std::vector<Call> analysed;  // SetScript calls
    std::vector<Call> measured;  // GetDuration calls, with the text last Set
    struct Fix {
        uint32_t flags;
        uint32_t optionBits;
    };
    std::vector<Fix> fixes;      // CheckAndFix calls

    std::unique_ptr<IGvScriptText> CreateScriptText() override { return std::make_unique<Text>(*this); }
    std::unique_ptr<IGvScriptSource> CreateScriptSource() override { return std::make_unique<Source>(*this); }

private:
    class Text final : public IGvScriptText {
    public:
        explicit Text(FakeGvServices& owner) : m_owner(owner) {}
        uint32_t SetScript(uint32_t formatCode, const char* text, int length, int) override
        {
            m_text.assign(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
            m_owner.analysed.push_back({formatCode, m_text});
            if (!m_owner.fixedText.empty()) m_text = m_owner.fixedText;
            return m_owner.setScriptResult;
        }
        uint32_t CheckAndFix(uint32_t flags, uint32_t optionBits) override
        {
            m_owner.fixes.push_back({flags, optionBits});
            return m_owner.checkAndFixResult;
        }
        bool CheckSegmentLength(int) override { return m_owner.segmentsFit; }
        uint32_t GetScriptBuffer(const char** text, int* length) override
        {
            *text = m_text.c_str();
            *length = static_cast<int>(m_text.size());
            return 0;
        }
        int GetLanguage() override { return m_owner.language; }

    private:
        FakeGvServices& m_owner;
        std::string m_text;
    };

    class Source final : public IGvScriptSource {
    public:
        explicit Source(FakeGvServices& owner) : m_owner(owner) {}
        int Set(uint32_t formatCode, const char* text, int length) override
        {
            m_format = formatCode;
            m_text.assign(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
            return 1;
        }
        bool GetDuration(uint32_t* ms) override
        {
            m_owner.measured.push_back({m_format, m_text});
            *ms = m_owner.measurable ? m_owner.durationMs : 0;
            return m_owner.measurable;
        }

    private:
        FakeGvServices& m_owner;
        uint32_t m_format = 0;
        std::string m_text;
    };
};

struct ScopedFakeGvServices {
    FakeGvServices gv;
    ScopedFakeGvServices() { InstallGvServices(&gv); }
    ~ScopedFakeGvServices() { InstallGvServices(nullptr); }
    ScopedFakeGvServices(const ScopedFakeGvServices&) = delete;
    ScopedFakeGvServices& operator=(const ScopedFakeGvServices&) = delete;
};
