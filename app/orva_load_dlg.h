#pragma once
#include "app/file_dialog_panel.h"
#include "core/services/modes.h"

class CUpDownButtons;
class QCheckBox;
class QLineEdit;

// The ORVA load panel: the tempo the song is read with, and, in chip modes
// 3 and 5, whether the file is compressed.
class CORVALoadDlg : public CFileDialogPanel {
    Q_OBJECT
public:
    explicit CORVALoadDlg(ChipMode chipMode, QWidget* parent = nullptr);

    void OnInitDialog() override;
    int GetTempo() const { return m_tempo; }
    int GetCompress() const { return m_compress; }

    QLineEdit* TempoEdit() const { return m_tempoEdit; }
    CUpDownButtons* TempoSpin() const { return m_spin; }
    QCheckBox* CompressBox() const { return m_compressBox; }

    // The arrows' range; a typed value is taken as it stands.
    static constexpr int kTempoMin = 0;
    static constexpr int kTempoMax = 500;
    static constexpr int kDefaultTempo = 200;

private:
    void OnTempoEdited();
    void OnTempoStepped(int direction);

    ChipMode m_chipMode;
    QLineEdit* m_tempoEdit = nullptr;
    CUpDownButtons* m_spin = nullptr;
    QCheckBox* m_compressBox = nullptr;
    int m_compress = 0;
    int m_tempo = kDefaultTempo;
};
