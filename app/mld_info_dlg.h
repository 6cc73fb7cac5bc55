#pragma once
#include <QDialog>

class CKwtApp;
class CZR1Doc;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "MLD Information": the contents information the melody output of
// contents classes 1, 6 and 7 needs: distribution permission, version,
// text code type, title (50 characters), creation date (8), copyright and
// the two management texts.
class CMldInfoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTitleChars = 50;
    static constexpr int kDateChars = 8;

    CMldInfoDlg(CKwtApp& app, CZR1Doc& doc, QWidget* parent = nullptr);

    void InitDialog();
    int DoModal();
    void accept() override; // OK

    // Code byte and list index of contents classes 1 and 7 with maker 2
    // ("Shift-JIS", "UCS-2", "UTF-8"); appCode stands in for bytes the
    // list cannot show.
    static int CodeIndexToByte(int index, int appCode);
    static int CodeByteToIndex(int code, int appCode);

private:
    bool HasCodeList() const;

    CKwtApp& m_app;
    CZR1Doc& m_doc;
    QComboBox* m_distribution;
    QComboBox* m_version;
    QComboBox* m_code;
    QLabel* m_codeLabel;
    QPlainTextEdit* m_title;
    QLineEdit* m_date;
    QPlainTextEdit* m_copyright;
    QPlainTextEdit* m_copyrightManagement;
    QPlainTextEdit* m_dataManagement;
    QPushButton* m_ok;
};
