#pragma once
#include "app/file_dialog_panel.h"

class QComboBox;

// The ZR-1 load panel: the tempo factor ("x1" or "x2") of the song.
class CZR1LoadDlg : public CFileDialogPanel {
    Q_OBJECT
public:
    explicit CZR1LoadDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    // 1 for "x1", 2 for "x2".
    int GetTempoFactor() const { return m_tempoFactor; }
    QComboBox* TempoCombo() const { return m_combo; }

private:
    void OnTempoSelected(int index);

    QComboBox* m_combo = nullptr;
    int m_tempoFactor = 2;
};
