#pragma once
#include "app/string_table.h"
#include "app/ui_services.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTranslator>

#include <memory>

// Message boxes and documents through Qt. Without a display (no
// application object, or Qt's offscreen or minimal platform) a box is not
// shown: its text goes to standard error and it answers with its first
// button, as CConsoleUiServices does.
class CQtUiServices : public IUiServices {
public:
    bool OpenDocument(const std::string& path) override;
    bool GetFileName(const FileDialogSpec& spec, std::string& path) override;
    void Beep() override;
    bool OpenUrl(const std::string& url) override;
    bool BrowseForFolder(const std::string& title, std::string& folder) override;

    static bool HasDisplay();
    // A filter of the file commands ("Text (*.x)|*.x|...||") as Qt name
    // filters, one per pair.
    static QStringList NameFilters(const std::string& filter);
    // The dialog of a spec, not yet shown: Qt's own (not the desktop's)
    // file dialog, with the spec's panel initialised and placed below the
    // file list and its accept button following the panel. The panel goes
    // back to its owner (no parent) when the dialog is destroyed.
    static std::unique_ptr<QFileDialog> BuildFileDialog(const FileDialogSpec& spec, QWidget* parent);
    // Runs the file dialog of a spec (BuildFileDialog) modally over
    // `parent`; false when it was cancelled. GetFileName with a display.
    static bool ChooseFile(const FileDialogSpec& spec, std::string& path, QWidget* parent);
    // The folder picker of BrowseForFolder, not yet shown: the dialog Qt's
    // own folder chooser shows (the desktop's where the platform has one),
    // folders only, titled `title` and opening at `folder`.
    static std::unique_ptr<QFileDialog> BuildFolderDialog(const std::string& title, const std::string& folder,
                                                          QWidget* parent);
    // Runs the folder picker modally over `parent`; false when it was
    // cancelled. BrowseForFolder with a display.
    static bool ChooseFolder(const std::string& title, std::string& folder, QWidget* parent);
    // The box for a text and style (icon, buttons, the first button as the
    // default), not yet shown.
    static std::unique_ptr<QMessageBox> BuildMessageBox(const std::string& text, unsigned style, QWidget* parent);
    // The answer of a pressed button (kIdOk ...).
    static int ButtonToId(int standardButton);
    // Installs Qt's own catalogue of the interface language (Simplified
    // Chinese: qtbase_zh_CN from Qt's translations folder), so the standard
    // buttons and file dialogs follow the string tables' language. Returns the
    // installed translator (owned by the application object); null when the
    // language needs none or the catalogue is not installed.
    static QTranslator* LoadQtTranslations(ResLanguage language);

protected:
    int ShowBox(int id, const std::string& text, unsigned style, int helpId) override;
};
