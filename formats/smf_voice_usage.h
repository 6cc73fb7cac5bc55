#pragma once
#include <cstddef>
#include <cstdint>

// The outside song checker that counts the simultaneous notes of an image.
// The program binds it through the converter library of the checker; tests
// install a fake.
class ISongChecker {
public:
    virtual ~ISongChecker() = default;
    // Counts the simultaneous notes of `image` (all voices when `allVoices`
    // is set). Answers the outcome: 1 when the checker accepted the image
    // (its two result bytes set), 0 otherwise. `reason` becomes 0 when the
    // checker ran (its own result in `libraryResult`), 3 when it is missing,
    // another value for any other failure.
    virtual int RunMaxVoiceCheck(const uint8_t* image, std::size_t size, int allVoices, int modeCheck,
                                 uint8_t& result1, uint8_t& result2, int& reason, uint32_t& libraryResult) = 0;
};

// Checks a tool SMF image before a device image is built from it: finds the
// channels that play in mono mode, decides whether they play FM or PCM
// voices, has the song checker count the simultaneous notes, and tells when
// the chip's limit for mono mode is exceeded. It also notes 8-bit stream-PCM
// waves.
class CSmfVoiceUsage {
public:
    // Result flags.
    static constexpr uint32_t kCheckerAccepted = 0x01;
    static constexpr uint32_t kCheckerOtherResult = 0x02;   // always with kLimitExceeded
    static constexpr uint32_t kCheckerError = 0x04;         // always with kLimitExceeded
    static constexpr uint32_t kMonoModeUsed = 0x08;
    static constexpr uint32_t kLimitExceeded = 0x10;
    // Stream-PCM format flags.
    static constexpr uint32_t kStreamPcmFormat2 = 0x01;
    static constexpr uint32_t kStreamPcmFormat3 = 0x02;
    // Reasons.
    static constexpr uint32_t kReasonNone = 0;
    static constexpr uint32_t kReasonCheckFailed = 1;
    static constexpr uint32_t kReasonNotParsed = 2;
    static constexpr uint32_t kReasonNoChecker = 3;

    CSmfVoiceUsage() = default;
    virtual ~CSmfVoiceUsage() = default;

    // `checkMode` is the document's ZR-3 mode setting (0..2). 1 when the
    // image may be used (look at the flags), 0 when the check cannot be made.
    // `reason`, when given, becomes 0; 2 for an image that does not parse
    // (then 1 is answered with no flag: the image goes unchecked); when the
    // check cannot be made, 3 for a missing checker, 1 for another failure,
    // or the checker's error result. A null `checker` counts as a missing
    // one. Shows the busy dialog while it runs.
    int Scan(const uint8_t* image, std::size_t length, int checkMode, uint32_t* reason, ISongChecker* checker);

    uint32_t GetResultFlags() const { return m_resultFlags; }
    uint32_t GetStreamPcmFormats() const { return m_streamPcmFormats; }

private:
    uint32_t m_streamPcmFormats = 0;
    uint32_t m_resultFlags = 0;
};
