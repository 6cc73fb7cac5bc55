#pragma once
#include <cstdint>
#include <memory>

// What the song model asks of the GV singing-voice code: checking GV-Script
// texts and measuring how long a script sings. The GV layer sits above the
// model, so it installs its implementation at start-up; tests install the
// real one or a fake. Everything here runs on the user-interface thread.

// Results of the text analyser.
constexpr uint32_t kGvTextFormatRefused = 0xFF000001;  // SetScript: format code not accepted
constexpr uint32_t kGvTextNothingDone = 0xFF000002;    // CheckAndFix: no step applied
constexpr uint32_t kGvTextCannotFix = 0xF0000007;      // CheckAndFix: a step failed
constexpr uint32_t kGvTextNoLanguage = 0xF0000005;     // GetScriptBuffer: too short or no header
constexpr uint32_t kGvTextNoSyllable = 0xF0000008;     // GetScriptBuffer: no syllable

// One GV-Script text while the model checks and repairs it.
class IGvScriptText {
public:
    virtual ~IGvScriptText() = default;
    // Takes a text (header included) under a script format code; 0, or a
    // value with the top bit set (negative as a signed value) that refuses it.
    virtual uint32_t SetScript(uint32_t formatCode, const char* text, int length, int limit) = 0;
    // Checks and repairs the text; 0 on success.
    virtual uint32_t CheckAndFix(uint32_t flags, uint32_t optionBits) = 0;
    // True when no segment of the text is longer than the limit in bytes.
    virtual bool CheckSegmentLength(int limit) = 0;
    // The (repaired) text, valid while this object lives; 0 on success.
    virtual uint32_t GetScriptBuffer(const char** text, int* length) = 0;
    // Language of the text's header: 2 Japanese, 3 Korean, 4 romaji form,
    // 5 Chinese, -1 none.
    virtual int GetLanguage() = 0;
};

// One GV-Script text that measures how long it sings.
class IGvScriptSource {
public:
    virtual ~IGvScriptSource() = default;
    // Keeps a copy of the text under its script format code; 1.
    virtual int Set(uint32_t formatCode, const char* text, int length) = 0;
    // The playing time in milliseconds; false (and 0) when it cannot be
    // measured.
    virtual bool GetDuration(uint32_t* ms) = 0;
};

class IGvServices {
public:
    virtual ~IGvServices() = default;
    virtual std::unique_ptr<IGvScriptText> CreateScriptText() = 0;
    virtual std::unique_ptr<IGvScriptSource> CreateScriptSource() = 0;
};

// The installed services. Until the GV layer (or a test) installs its own, a
// stand-in refuses every text and measures nothing: nothing is reported as
// checked or measured that was not.
IGvServices& Gv();
void InstallGvServices(IGvServices* services);  // null restores the stand-in
