#pragma once
#include "app/command_router.h"
#include "app/editor_window.h"
#include "app/transport.h"

#include <QWidget>

#include <array>
#include <string>

class CKwtApp;
class IEditorHost;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

// Control ids of the Text Score window's view.
namespace ctl {
inline constexpr int kTextScoreTabs = 2124;
inline constexpr int kTextScoreFromText = 2100; // "F": the texts into the song
inline constexpr int kTextScoreToText = 2101;   // "R": the song into the texts
inline constexpr int kTextScoreEdit = 1923;
} // namespace ctl

// The Text Score window's view: the notes of the song's first four channels
// as text, one text per tab ("Ch1".."Ch4"). "R" renders the song's channels
// into the texts, "F" replaces the song's events by the notes of the texts.
// The texts live as long as the view and are exchanged with the song only on
// those two buttons.
class CTextScoreView : public QWidget, public ICommandTarget, public IEditorView, public ITransportView {
    Q_OBJECT
public:
    CTextScoreView(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);

    CCommandMap& Commands() override { return m_commands; }
    // The texts are exchanged only on R and F: nothing to bring up to date.
    void Refresh(const void*) override {}
    // R and F; disabled while a song plays.
    void EnableEditControls(bool enable) override;

    // Song to texts; false when a channel could not be written (its message
    // was shown and the texts stay as they were).
    bool ReadFromDocument();
    // Texts to song; true when the song's events were replaced.
    bool WriteToDocument();

    // The text of a channel's tab (0..3), with the edit's unsaved text for
    // the selected tab.
    std::string ChannelText(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void StoreEdit();
    void ShowSelected();
    int ChannelCount() const;

    CKwtApp& m_app;
    IEditorHost& m_host;
    CCommandMap m_commands;
    QTabBar* m_tabs = nullptr;
    QPushButton* m_from = nullptr;
    QPushButton* m_to = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    std::array<std::string, 4> m_texts;
    int m_shown = 0; // the tab whose text the edit holds
};
