#pragma once
#include "app/ui_services.h"

#include <QMessageBox>
#include <QStringList>

#include <memory>

// Message boxes and documents through Qt. Without a display (no
// application object, or Qt's offscreen or minimal platform) a box is not
// shown: its text goes to standard error and it answers with its first
// button, as CConsoleUiServices does.
class CQtUiServices : public IUiServices {
public:
    int ShowMessageBox(const std::string& text, unsigned style, int helpId) override;
    bool OpenDocument(const std::string& path) override;
    bool GetFileName(const FileDialogSpec& spec, std::string& path) override;
    void Beep() override;

    static bool HasDisplay();
    // A filter of the file commands ("Text (*.x)|*.x|...||") as Qt name
    // filters, one per pair.
    static QStringList NameFilters(const std::string& filter);
    // The box for a text and style (icon, buttons, the first button as the
    // default), not yet shown.
    static std::unique_ptr<QMessageBox> BuildMessageBox(const std::string& text, unsigned style, QWidget* parent);
    // The answer of a pressed button (kIdOk ...).
    static int ButtonToId(int standardButton);

private:
    CConsoleUiServices m_console;
};
