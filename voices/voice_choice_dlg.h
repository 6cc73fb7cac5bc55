#pragma once
// The voice choice dialogs: Voice Index picks the voice assign map entry a
// channel uses; Voice Change sets bank, program and drum note of an entry.
// Both write into the document and mark it changed.
#include "core/services/modes.h"

#include <QDialog>

class CKwtApp;
class IEditorHost;
class CUpDownButtons;
class QLineEdit;
class QPushButton;

// An edit with its up-down buttons and its range.
struct VoiceChoiceField {
    QLineEdit* edit = nullptr;
    CUpDownButtons* spin = nullptr;
    int minimum = 0;
    int maximum = 0;
};

class CVoiceIndexDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVoiceIndexDlg(CKwtApp& app, QWidget* parent = nullptr);

    void SetChannel(int channel) { m_channel = channel; }
    // The highest index of the chip mode: 8 (ZR-1), 16 (ZR-2), else 128.
    static int MaxIndex(ChipMode chipMode);

    void InitDialog();
    int DoModal();
    void accept() override;

private:
    CKwtApp& m_app;
    int m_channel = 0;
    VoiceChoiceField m_index;
};

class CVoiceChangeDlg : public QDialog {
    Q_OBJECT
public:
    // Without a host (the dialog on its own) the song counts as stopped.
    explicit CVoiceChangeDlg(CKwtApp& app, QWidget* parent = nullptr, IEditorHost* host = nullptr);

    void SetVamEntry(int entry) { m_entry = entry; }

    void InitDialog();
    int DoModal();
    // The rules of the chip mode over the fields (OK and the note field).
    void Validate();
    void accept() override;

private:
    enum { kMsb, kLsb, kPch, kNote, kFieldCount };
    // The four values when every field is a number of its range.
    bool ReadFields(int values[kFieldCount]) const;
    void EnableNote(bool on);

    CKwtApp& m_app;
    IEditorHost* m_host = nullptr;
    int m_entry = -1;
    bool m_filling = false;
    VoiceChoiceField m_fields[kFieldCount];
    QPushButton* m_ok = nullptr;
};
