#pragma once
// Recording fakes of the application's services, for the tests of every
// layer below the application. Install one for the length of a test with
// ScopedFakeServices.
#include "core/services/app_services.h"
#include "core/tests/support/mode_print.h"
#include "core/services/editor_view_services.h"
#include "core/voices/undo_stack.h"
#include "strings/string_ids.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

class FakeAppServices : public IAppServices {
public:
    ChipMode zrMode = chip::kZr5;
    ContentsClass contentsClass = contents::kClass9;
    ContentsClass installedContentsClass = contents::kClass9;
    int makerId = 1;
    bool gvOn = false;
    bool gvsgOn = false;
    int codeType = 0x23;
    int ventraCodeType = 0;
    uint8_t originPch = 0;
    int masterVolume = 100;
    int headphoneVolume = 0;
    std::string appFolder = "./";
    int uiLanguage = 1;

    struct Message {
        int id;
        std::vector<MsgArg> args;
    };
    std::vector<Message> messages;     // AppMessageBox calls, in order
    std::vector<int> messageIds;       // their ids (and MessageBoxId's)
    std::vector<std::string> texts;    // MessageBoxText calls
    std::vector<std::pair<int, std::string>> log;
    std::deque<int> answers;           // scripted buttons; empty: kIdOk
    std::map<std::string, int> profile; // "section/key" -> value

    ChipMode GetZRMode() override { return zrMode; }
    ContentsClass GetContentsClass() override { return contentsClass; }
    ContentsClass GetInstalledContentsClass() override { return installedContentsClass; }
    int GetMakerID() override { return makerId; }
    bool IsGVOn() override { return gvOn; }
    bool IsGVSGOn() override { return gvsgOn; }
    int GetCodeType() override { return codeType; }
    int GetVentraCodeType() override { return ventraCodeType; }
    uint8_t GetOriginPch() override { return originPch; }
    int GetMasterVolume() override { return masterVolume; }
    int GetHeadphoneVolume() override { return headphoneVolume; }
    std::string GetAppFolder() override { return appFolder; }
    int GetUILanguage() override { return uiLanguage; }

    int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) override
    {
        auto it = profile.find(section + "/" + key);
        return it == profile.end() ? defaultValue : it->second;
    }
    void WriteProfileInt(const std::string& section, const std::string& key, int value) override
    {
        profile[section + "/" + key] = value;
    }

    int MessageBox(int id, const std::vector<MsgArg>& args) override
    {
        messages.push_back({id, args});
        messageIds.push_back(id);
        return NextAnswer(kIdOk);
    }
    int MessageBoxId(int defaultAnswer, int id, unsigned, int) override
    {
        messageIds.push_back(id);
        return NextAnswer(defaultAnswer);
    }
    int MessageBoxText(int defaultAnswer, const std::string& text, unsigned, int) override
    {
        texts.push_back(text);
        return NextAnswer(defaultAnswer);
    }
    void LogMessage(int id, const std::string& detail) override { log.emplace_back(id, detail); }

    // --- Busy dialog (converter library binding) ---
    std::vector<int> busyModes;        // BeginBusy calls, in order
    int busyOpen = 0;                  // dialogs shown and not yet closed
    void BeginBusy(int animationMode) override { busyModes.push_back(animationMode); ++busyOpen; }
    void EndBusy() override { --busyOpen; }

    // --- Profile texts and conversion reports: recorded; the answers are
    // set by the test.
    std::map<std::string, std::string> profileText; // "section/key" -> text
    struct Report {
        const char* kind; // "error", "warnings", "import", "content"
        int converterType;
        uint32_t result;
        uint32_t flags;
    };
    std::vector<Report> reports;
    int converterErrorAnswer = 0;
    int converterWarningsAnswer = 1;
    bool importAnswer = true;
    bool contentAnswer = true;

    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) override
    {
        auto it = profileText.find(section + "/" + key);
        return it == profileText.end() ? defaultValue : it->second;
    }
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) override
    {
        profileText[section + "/" + key] = value;
        return true;
    }
    int ReportConverterError(int converterType, uint32_t result, uint32_t flags) override
    {
        reports.push_back({"error", converterType, result, flags});
        return converterErrorAnswer;
    }
    int ReportConverterWarnings(int converterType, uint32_t flags) override
    {
        reports.push_back({"warnings", converterType, 0, flags});
        return converterWarningsAnswer;
    }
    bool ReportImportResult(int flags) override
    {
        reports.push_back({"import", 0, 0, static_cast<uint32_t>(flags)});
        return flags >= 0 && importAnswer;
    }
    bool ReportContentWarnings(int flags) override
    {
        reports.push_back({"content", 0, 0, static_cast<uint32_t>(flags)});
        return flags < 0 || contentAnswer;
    }

    // --- Voice library (voice sets) ---
    CVoiceLibrary* voiceLibrary = nullptr;
    CVoiceLibrary* GetVoiceLibrary() override { return voiceLibrary; }

    // --- Device RAM and output checks, GV and PCM voice checks ---
    bool devicePresent = true;
    std::vector<ChipMode> deviceChecks; // chip modes asked
    bool CheckDevice(ChipMode chipMode, bool) override
    {
        deviceChecks.push_back(chipMode);
        return devicePresent;
    }
    // "#<id>" and each argument after a space; but the punctuation of a
    // list and the unit of a time as the English table has them, so that a
    // list of keys, numbers or times reads as a run in English names it.
    std::string LoadMessageText(int id, const std::vector<MsgArg>& args) override
    {
        const auto arg = [&](std::size_t i) {
            return i < args.size() ? (args[i].isText ? args[i].text : std::to_string(args[i].number)) : std::string();
        };
        if (id == str::kListSeparator) return ", ";
        if (id == str::kItemWithDetail) return arg(0) + " (" + arg(1) + ")";
        if (id == str::kSecondsOfTime) return arg(0) + " s";
        std::string text = "#" + std::to_string(id);
        for (const MsgArg& a : args) text += " " + (a.isText ? a.text : std::to_string(a.number));
        return text;
    }

private:
    int NextAnswer(int fallback)
    {
        if (answers.empty()) return fallback;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

class FakeMainFrame : public IMainFrameServices {
public:
    int eventViewUpdates = 0;
    int voiceViewUpdates = 0;
    int controlBarUpdates = 0;
    int sectionComboRefreshes = 0;
    int selectedSection = 0;
    int playState = 0;
    int rangeFrom = -1, rangeTo = -1;

    void UpdateEventViews() override { ++eventViewUpdates; }
    void UpdateVoiceViews() override { ++voiceViewUpdates; }
    void UpdateControlBar() override { ++controlBarUpdates; }
    void RefreshSectionCombo() override { ++sectionComboRefreshes; }
    int GetSelectedSection() override { return selectedSection; }
    int GetPlayState() override { return playState; }
    void SetPositionEditRange(int fromMs, int toMs) override { rangeFrom = fromMs; rangeTo = toMs; }

    // ---- ZR-1 song image ----
    int fmmMode = 0;
    int GetFMMMode() override { return fmmMode; }

    // ---- Voice assign map: the undo stack and the open view ----
    CUndoStack vamUndoStack;
    IVamView* openVamView = nullptr;   // null: the window is closed
    CUndoStack* GetVamUndoStack() override { return &vamUndoStack; }
    IVamView* GetOpenVamView() override { return openVamView; }

    // ---- Editor windows ----
    IEventDensView* openDensityView = nullptr;   // null: the window is closed
    IStmSizeView* openStmSizeView = nullptr;
    IVelocityChangeDlg* velocityDialog = nullptr;
    IEventDensView* GetOpenEventDensView() override { return openDensityView; }
    IStmSizeView* GetOpenStmSizeView() override { return openStmSizeView; }
    IVelocityChangeDlg* GetVelocityChangeDlg() override { return velocityDialog; }

    // ---- Edit history ----
    std::vector<int> postedCommands;   // PostCommand calls, in order
    void PostCommand(int commandId) override { postedCommands.push_back(commandId); }
};

// Installs fresh fakes for the lifetime of the object.
struct ScopedFakeServices {
    FakeAppServices app;
    FakeMainFrame frame;
    ScopedFakeServices()
    {
        InstallAppServices(&app);
        InstallMainFrameServices(&frame);
    }
    ~ScopedFakeServices()
    {
        InstallAppServices(nullptr);
        InstallMainFrameServices(nullptr);
    }
    ScopedFakeServices(const ScopedFakeServices&) = delete;
    ScopedFakeServices& operator=(const ScopedFakeServices&) = delete;
};

// ---- Playback: window messages posted from any thread ----
#include <mutex>

// Records posted messages; safe to post from any thread.
class FakeMessagePoster : public IMessagePoster {
public:
    struct Posted {
        WindowHandle window;
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    void PostMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back({window, message, wParam, lParam});
        m_pending.push_back({window, message, wParam, lParam});
    }
    // Playback engine: the queue as the main thread would find it.
    void RemovePosted(WindowHandle window, unsigned message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::erase_if(m_pending, [&](const Posted& p) { return p.window == window && p.message == message; });
    }
    // The messages still waiting, and handling them (emptying the queue).
    std::vector<Posted> Pending() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending;
    }
    std::vector<Posted> TakePending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Posted> out;
        out.swap(m_pending);
        return out;
    }
    std::vector<Posted> Posts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posted;
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posted.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Posted> m_posted;
    std::vector<Posted> m_pending;
};

// Installs a fresh poster for the lifetime of the object.
struct ScopedFakePoster {
    FakeMessagePoster poster;
    ScopedFakePoster() { InstallMessagePoster(&poster); }
    ~ScopedFakePoster() { InstallMessagePoster(nullptr); }
    ScopedFakePoster(const ScopedFakePoster&) = delete;
    ScopedFakePoster& operator=(const ScopedFakePoster&) = delete;
};
