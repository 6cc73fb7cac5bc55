#pragma once
#include "core/services/modes.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class CKwtApp;
class CZR1Doc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Crestcheck": sends the song as a tool SMF image to the outside checker
// and shows whether, and where, the chip's maximum number of simultaneous
// voices is exceeded. Check is disabled while the checker is not
// installed.
class CCrestcheckDlg : public QDialog {
    Q_OBJECT
public:
    CCrestcheckDlg(CKwtApp& app, CZR1Doc& doc, QWidget* parent = nullptr);

    void InitDialog();
    int DoModal();
    // The Check button.
    void OnCheck();

    // The checker's option bits: the mode setting's (0 -> 0x00, 1 -> 0x02,
    // 2 -> 0x0A), "of Sequence" adding 0x08 in chip mode 3 or 0x10 in chip
    // mode 5, "Output File" 0x8000.
    static std::uint32_t CheckFlags(int modeSetting, ChipMode chipMode, bool sequence, bool outputFile);

    // The four fields after a check.
    struct Fields {
        QString result, time, fm, pcm;
    };
    // What the checker's result and returned flags show; tickToMs gives a
    // tick's time in milliseconds.
    static Fields Evaluate(std::uint32_t result, std::uint32_t flags, bool details,
                           const std::function<int(int)>& tickToMs);

private:
    void ShowFields(const Fields& fields);

    CKwtApp& m_app;
    CZR1Doc& m_doc;
    int m_outputFile = 0;
    QComboBox* m_mode;
    QCheckBox* m_outputFileCheck;
    QPushButton* m_check;
    QLineEdit* m_result;
    QLineEdit* m_time;
    QLineEdit* m_fm;
    QLineEdit* m_pcm;
};
