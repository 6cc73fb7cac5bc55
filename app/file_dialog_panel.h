#pragma once
#include <QWidget>

// The option panel a file dialog shows below its file list. The command
// makes the panel, hands it to the dialog (FileDialogSpec::panel) and reads
// its options after OK; the dialog puts it into its layout while it runs and
// gives it back before it goes. Tests drive a panel directly.
class CFileDialogPanel : public QWidget {
    Q_OBJECT
public:
    explicit CFileDialogPanel(int templateId, QWidget* parent = nullptr);

    // Sets the controls up; the dialog calls it once, before it shows.
    virtual void OnInitDialog() {}

    // Whether the dialog's accept button (Open or Save) may be pressed.
    bool IsOkEnabled() const { return m_okEnabled; }

signals:
    void okEnabledChanged(bool enabled);

protected:
    void EnableOk(bool enabled);

private:
    bool m_okEnabled = true;
};
