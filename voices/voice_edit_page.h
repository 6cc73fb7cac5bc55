#pragma once
#include <QWidget>

#include <cstdint>

class CVoiceItem;
class CZRxVoiceEditDlg;
class QEvent;
class QKeyEvent;

// The pages of the voice editor sheet, in the order the sheet adds them.
enum class VoiceEditPageKind { kFm, kPcm, kAl };

// What the sheet hands every page: its two voices, where the voice comes
// from (1 the voice library, 2 the song's voice assign map), whether the
// starting voice is a user voice, and the sheet's audition MV and velocity,
// which the pages edit in place.
struct VoiceEditContext {
    CVoiceItem* startVoice = nullptr;
    CVoiceItem* editVoice = nullptr;
    int source = 2;
    int userVoice = 1;
    std::uint8_t* mv = nullptr;
    std::uint8_t* velocity = nullptr;
};

// One page of the sheet. The sheet keeps the property-sheet protocol: a page
// is asked OnKillActive before it is left and OnSetActive before it is
// shown (0 refuses), OnApply when the sheet closes with OK (0 keeps the
// sheet open on it) and OnCancel when it is cancelled; only pages that were
// shown at least once take part in OK and Cancel.
class CVoiceEditPage : public QWidget {
    Q_OBJECT
public:
    CVoiceEditPage(CZRxVoiceEditDlg& sheet, VoiceEditPageKind kind, int titleId);

    VoiceEditPageKind Kind() const { return m_kind; }
    // The string id of the page's tab title.
    int TitleId() const { return m_titleId; }

    virtual int SetContext(const VoiceEditContext& context);
    const VoiceEditContext& Context() const { return m_context; }

    virtual int OnSetActive() { return 1; }
    virtual int OnKillActive() { return 1; }
    virtual int OnApply() { return 1; }
    virtual void OnCancel() {}
    // A key event on its way to a control of the sheet while this page is
    // active; true consumes it (the page's accelerators).
    virtual bool PreTranslateKey(QObject* target, QKeyEvent* event);

    // Set by the sheet once the page has been shown.
    bool WasShown() const { return m_shown; }
    void SetShown() { m_shown = true; }

protected:
    CZRxVoiceEditDlg& Sheet() const { return m_sheet; }
    VoiceEditContext m_context;

private:
    CZRxVoiceEditDlg& m_sheet;
    VoiceEditPageKind m_kind;
    int m_titleId;
    bool m_shown = false;
};

// A page whose editor is not part of the program yet: it shows its title and
// takes part in the protocol without changing anything.
class CVoiceEditEmptyPage : public CVoiceEditPage {
    Q_OBJECT
public:
    using CVoiceEditPage::CVoiceEditPage;
};

// The page of a kind for the sheet (voice_edit_pages.cpp): the one place a
// new page is wired in.
CVoiceEditPage* MakeVoiceEditPage(VoiceEditPageKind kind, CZRxVoiceEditDlg& sheet);
