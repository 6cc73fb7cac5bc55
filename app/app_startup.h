#pragma once
#include "app/command_line.h"

#include <memory>
#include <string>
#include <vector>

class CKwtApp;
class CMenuResource;
class CSingleInstanceLock;

// The application's start-up: the command line, the single instance, the
// initialisation file and the profile, the main frame with its menus, the
// serial port and the device, the default voices, and the command-line song
// with the batch conversion. A part the application owns, with the command
// line and the instance lock as its own state; it reaches the application
// only through its public members, and CKwtApp keeps its names as
// forwarders.
class CAppStartup {
public:
    explicit CAppStartup(CKwtApp& app);
    ~CAppStartup();
    CAppStartup(const CAppStartup&) = delete;
    CAppStartup& operator=(const CAppStartup&) = delete;

    // How a step (and the start as a whole) ends: it goes on; it failed
    // (status 1); or the start ends here without a main window, a batch run
    // that has finished or a failure that has said why (status 4, in a
    // window run as in a batch run).
    enum StepResult { kStepOk, kStepFail, kStepEnded };
    // The start-up, step by step, from the arguments after the program name.
    StepResult Run(const std::vector<std::string>& arguments);
    // Names a start-up step that failed on standard error (see the .cpp).
    void ReportStartupFailure(const std::string& step, bool messageShown) const;
    // The menus pruned by chip mode, contents class, GV and language (the
    // document menu is the application's).
    void PruneMenus(CMenuResource& frameMenu);

    const CCommandLineInfo& GetCommandLine() const { return m_cmdInfo; }
    // Whether the batch run reached its song.
    bool IsBatchFinished() const { return m_batchFinished; }
    // Lets the next copy of the program start.
    void ReleaseInstance();
    // The board's serial port at start-up: the switch's port, else (not in
    // a batch run) the profile's with COM1 to COM4 as fallback; false ends
    // the start, and GetPortFailure says what was seen.
    bool OpenStartupPort(int switchPort);
    const std::string& GetPortFailure() const { return m_portFailure; }

private:
    StepResult ClaimSingleInstance();
    StepResult ReadInstallation();
    StepResult CreateMainWindow(CMenuResource& frameMenu);
    StepResult OpenStartupDevice();
    void ConnectStartupMidiThru();
    StepResult LoadStartupVoices();
    // The message of the default voice file that failed, by its path.
    void ShowDefaultVoiceFailure(const std::string& failed);
    StepResult SetUpMainWindow(CMenuResource& frameMenu);
    StepResult OpenCommandLineFile();
    // Why a batch run cannot convert (empty: it can).
    std::string BatchRefusal() const;
    // Converts the open song to the output path; true when it was written.
    bool RunBatchConversion();

    CKwtApp& m_app;
    CCommandLineInfo m_cmdInfo;
    std::unique_ptr<CSingleInstanceLock> m_instanceLock;
    bool m_batchFinished = false;
    std::string m_portFailure;
    // The menu text the installation check chose (a window run's).
    std::string m_menuText;
};
