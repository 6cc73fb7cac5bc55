#pragma once
#include "core/services/modes.h"

#include <string>
#include <vector>

// The message id of a box whose text was joined from several strings.
inline constexpr int kComposedMessage = 0;

class CFileDialogPanel;

// An open or save dialog of the file commands.
struct FileDialogSpec {
    bool save = false;        // a save dialog (it asks before overwriting)
    std::string defaultExt;   // appended when the name has none (no dot)
    std::string filter;       // "Text (*.x)|*.x|Other (*.y;*.z)|*.y;*.z||"
    std::string initialDir;   // empty: the current folder
    std::string initialName;  // the name the dialog starts with (a save dialog's suggestion); empty: none
    std::string comment;      // the comment line of the comment panel; empty: none
    // The option panel below the file list (null: a plain dialog). The
    // caller owns it and reads its options after OK; the dialog initialises
    // it and lets its accept button follow IsOkEnabled.
    CFileDialogPanel* panel = nullptr;
};

// What the application object asks of the user interface. The program
// installs the Qt implementation (CQtUiServices); tests install a scripted
// answerer.
class IUiServices {
public:
    virtual ~IUiServices() = default;
    // Shows a modal message box of the style (buttons and icon, kMb...) and
    // returns the button pressed (kIdOk, kIdCancel, kIdYes, kIdNo). id is the
    // string id the text came from (msg::...), kComposedMessage for a text
    // joined from several strings. Every box the program shows passes here:
    // one whose text has nothing to read (empty, or blanks and line breaks
    // only) is a box without its reason, which BoxWithoutText reports before
    // the box is shown.
    int ShowMessageBox(int id, const std::string& text, unsigned style, int helpId);
    // A box without text was about to be shown: a line on standard error
    // names the message. The tests' answerers fail the test here instead.
    virtual void BoxWithoutText(int id, unsigned style);
    // Opens a document with the desktop's viewer; false when that failed.
    virtual bool OpenDocument(const std::string& path) = 0;

    // --- File commands
    // Runs a file dialog; false when it was cancelled (and, without anybody
    // to ask, always). `path` is the chosen file.
    virtual bool GetFileName(const FileDialogSpec& spec, std::string& path) { (void)spec; (void)path; return false; }
    // The warning sound of a command that cannot go on.
    virtual void Beep() {}

    // --- Web pages and folders
    // Opens a web page with the desktop's browser; false when that failed.
    virtual bool OpenUrl(const std::string& url) { (void)url; return false; }
    // A folder picker (folders of the file system only) titled `title`,
    // opening at `folder`; false when it was cancelled (and, without anybody
    // to ask, always). `folder` is then the chosen folder.
    virtual bool BrowseForFolder(const std::string& title, std::string& folder)
    {
        (void)title;
        (void)folder;
        return false;
    }

protected:
    // Shows the box of ShowMessageBox: each user interface's own part.
    virtual int ShowBox(int id, const std::string& text, unsigned style, int helpId) = 0;
};

// Whether a box's text has nothing to read: empty, or white space only.
bool IsTextlessBox(const std::string& text);

// What the application object asks of its windows: the main frame, the
// splash window and the editor windows implement it once they exist.
class IAppWindows {
public:
    virtual ~IAppWindows() = default;
    virtual bool HasMainWindow() = 0;
    virtual void CloseSplash() = 0;
    // A new chip mode: the main frame sets up its controls for it, then every
    // open editor window that depends on the mode follows, in a fixed order.
    virtual void SetChipMode(ChipMode mode) = 0;
    // A File Access Log entry was added: the log window, when open,
    // refreshes, and the main window updates.
    virtual void RefreshAccessLog() = 0;
};

// A box's text as standard error shows it: one line per message, each
// message's "- ..." lines joined to its first line by a space, empty lines
// left out.
std::vector<std::string> MessageLines(const std::string& text);

// Boxes without anybody to answer them: the text goes to standard error
// (one line per message, "sonquill: " before each) and the box answers with
// its first button (OK or Yes), so a run without a display never blocks on
// a modal box. Opening documents fails.
class CConsoleUiServices : public IUiServices {
public:
    bool OpenDocument(const std::string& path) override;
    // The lines of a box on standard error; its first button.
    static int WriteBox(const std::string& text, unsigned style);

protected:
    int ShowBox(int id, const std::string& text, unsigned style, int helpId) override;
};

// No windows yet: nothing is logged and nobody is told of mode changes.
class CNoAppWindows : public IAppWindows {
public:
    bool HasMainWindow() override { return false; }
    void CloseSplash() override {}
    void SetChipMode(ChipMode) override {}
    void RefreshAccessLog() override {}
};
