#pragma once
#include <QDialog>

#include <array>

class CKwtApp;
class CZR1Doc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Information": the song's contents information, the header values of the
// output (contents class and type, code type, channel condition, language)
// and its texts. It works on copies and writes them back on OK. What the
// lists offer depends on the chip mode and the installation's contents
// class.
class CInformationDlg : public QDialog {
    Q_OBJECT
public:
    CInformationDlg(CKwtApp& app, CZR1Doc& doc, QWidget* parent = nullptr);

    // Loads the texts and fills the controls; DoModal runs it, then the
    // dialog.
    void InitDialog();
    int DoModal();
    void accept() override; // OK

    // Code type byte and list index of chip modes 3 and 5 with contents
    // classes 2, 4 and 8 ("Shift-JIS", "Latin-1", "EUC-KR", "UTF-8");
    // appCodeType stands in for what the list cannot show.
    static int CodeIndexToByte(int index, int appCodeType);
    static int CodeByteToIndex(int code, int appCodeType);

    QComboBox* ContentsClassList() const { return m_class; }
    QComboBox* ContentsTypeList() const { return m_type; }
    QComboBox* CodeTypeList() const { return m_code; }
    QComboBox* LanguageList() const { return m_lang1; }
    QComboBox* LanguageList2() const { return m_lang2; }

private:
    QPlainTextEdit* AddText(int row, int col, int labelId, int ctrlId);
    bool IsZr35() const;
    bool MapsCodeIndex() const;
    int SelectedCodeByte() const;
    void ApplyClassRule();
    void UpdateLanguageLists();
    void FillHex(QComboBox* list, bool skipE0);
    static void Select(QComboBox* list, int index);

    CKwtApp& m_app;
    CZR1Doc& m_doc;
    QComboBox* m_class;
    QComboBox* m_type;
    QComboBox* m_code;
    QComboBox* m_lang1;
    QComboBox* m_lang2;
    QComboBox* m_channelCondition;
    QPlainTextEdit* m_title;
    QPlainTextEdit* m_vendor;
    QPlainTextEdit* m_carrier;
    QPlainTextEdit* m_category;
    QPlainTextEdit* m_artist;
    QPlainTextEdit* m_lyricist;
    QPlainTextEdit* m_composer;
    QPlainTextEdit* m_arranger;
    QPlainTextEdit* m_copyright;
    QPlainTextEdit* m_managementGroup;
    QPlainTextEdit* m_managementInfo;
    QPlainTextEdit* m_creationDate;
    QPlainTextEdit* m_revisionDate;
    QPlainTextEdit* m_tunletInfo;
    QLabel* m_tunletLabel;
    QLabel* m_tunletLabel2;
    QLabel* m_langLabel;
    std::array<QCheckBox*, 6> m_status{};
    QPushButton* m_ok;
};
