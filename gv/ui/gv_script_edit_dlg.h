#pragma once
#include "core/gv/gv_script_set.h"
#include "playback/zr_play_settings.h"

#include <QDialog>
#include <QIcon>

#include <memory>
#include <string>
#include <vector>

class CIntValueEdit;
class CKwtApp;
class IEditorHost;
class CUpDownButtons;
class CZR1Doc;
class CZrSoundPlayer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "GV-Script Edit": the name and text of one GV-Script entry, opened and
// saved as a ".gvs" file, optimised by the song and played on a player of
// its own, which holds the sound device while the dialog is open.
class CGvScriptEditDlg : public QDialog {
    Q_OBJECT
public:
    // Without a host (the dialog on its own) the device is left alone.
    explicit CGvScriptEditDlg(CKwtApp& app, QWidget* parent = nullptr, IEditorHost* host = nullptr);
    ~CGvScriptEditDlg() override;

    void SetOpenIcon(const QIcon& icon) { m_openIcon = icon; }
    void SetSaveIcon(const QIcon& icon) { m_saveIcon = icon; }
    void SetPlayIcon(const QIcon& icon) { m_playIcon = icon; }
    int SetEntry(const CGvScriptEntry& entry);
    int GetEntry(CGvScriptEntry& entry) const;

    // Takes the device, runs the dialog, gives the device back. 1 for OK.
    int DoModal();

    // The dialog's steps (buttons, drops, the MV edit).
    void InitDialog();
    int LoadFile(const std::string& path);
    void OnOpen();
    bool OnSave();
    void OnPlay();
    void OnOptimize();
    void OnDropFile(const std::string& path);
    int PrepareScript(bool play);
    int PlayScript(const std::string& text, bool play);
    int ValidateText(const std::string& text, int strict);

    // The device kind a script plays on under GV-SG: 11, or 14 (Korean
    // interface) and 21 (Chinese interface) for a Korean or Chinese text; 0
    // for a text that cannot be read.
    static int GvsgDeviceKind(const std::string& text, int uiLanguage);
    // The language setting the player takes for such a kind.
    static int GvsgLanguage(int kind) { return kind == 14 ? 1 : kind == 21 ? 2 : 0; }

    CZrSoundPlayer* Player() const { return m_player.get(); }
    const CZrPlaySettings& PlaySettings() const { return m_settings; }
    const std::string& ScriptText() const { return m_text; }
    const std::string& LastPlayedText() const { return m_lastText; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CZR1Doc* Doc() const;
    // Controls into the members; false (after the coding's message) when the
    // text cannot be coded.
    bool UpdateData();
    void ShowMembers();
    void UpdateEnabling();
    void ApplyCopyrightRule();
    // The script edit's text as bytes: the loaded bytes until it is edited.
    bool EditBytes(std::string& bytes);
    // Offers to save an edited text first (7065): false to stop.
    bool SaveBeforeLoading();
    void OnMvChanged();
    uint32_t LanguageSetting() const;

    CKwtApp& m_app;
    IEditorHost* m_host = nullptr;
    std::string m_text;
    std::string m_name;
    CGvScriptEntry m_entry;
    QIcon m_openIcon, m_saveIcon, m_playIcon;
    std::unique_ptr<CZrSoundPlayer> m_player;
    CZrPlaySettings m_settings;
    std::vector<uint8_t> m_gvData;
    std::string m_lastText;
    bool m_textEdited = false;
    bool m_showing = false;

    QLineEdit* m_nameEdit = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_font = nullptr;
    QLabel* m_mvLabel = nullptr;
    CIntValueEdit* m_mv = nullptr;
    CUpDownButtons* m_mvSpin = nullptr;
    QPushButton* m_play = nullptr;
    QPlainTextEdit* m_textEdit = nullptr;
    QCheckBox* m_addHeader = nullptr;
    QCheckBox* m_addCopyright = nullptr;
    QCheckBox* m_copySave = nullptr;
    QCheckBox* m_copyEdit = nullptr;
    QCheckBox* m_copyTrans = nullptr;
    QCheckBox* m_adjust = nullptr;
    QCheckBox* m_garbage = nullptr;
    QPushButton* m_optimize = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Runs the dialog over an entry as the GV windows open it (icons 2580, 2581
// and 2060): 1 when OK changed the entry.
int RunGvScriptEditDialog(CKwtApp& app, QWidget* parent, CGvScriptEntry& entry, IEditorHost* host = nullptr);
