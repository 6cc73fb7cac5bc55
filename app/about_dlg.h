#pragma once
#include "core/services/modes.h"

#include <QDialog>

#include <string>
#include <vector>

class CKwtApp;
class QLabel;
class QTreeWidget;

// The About box (dialog 2000): the program's name and version, the working
// chip mode and contents class, what the device reports, and the converter
// and outside libraries the installation uses in the mode, each with its
// version.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(CKwtApp& app, QWidget* parent = nullptr);

    // kIdOk.
    int DoModal();

    // One row of the library list: the file name shown and the converter
    // type whose version it shows (kFileVersion: the file's own version).
    struct Library {
        std::string fileName;
        int converterType;
    };
    static constexpr int kFileVersion = -1;
    static std::vector<Library> LibrariesFor(ChipMode chipMode, ContentsClass contentsClass, int makerId, bool gvAvailable);
    // The contents-class field's text.
    static std::string ContentsClassText(ContentsClass contentsClass, int makerId);
    // The device field's text for the state byte in a chip mode.
    static std::string DeviceText(ChipMode chipMode, int state);
    // The emulator's information words as shown: the low byte of word 0,
    // bytes 3, 2 and 1 of word 1; empty for -1 (no emulator answers).
    static std::string EmulatorVersionText(int word);
    static std::string PellamVersionText(int word);

protected:
    void OnInitDialog();

private:
    QLabel* Field(int id) const;

    CKwtApp& m_app;
    QTreeWidget* m_libraries = nullptr;
};
