#pragma once
#include "app/file_dialog_panel.h"

#include <cstdint>

class QCheckBox;
class QComboBox;

// The ORVA save panel: the timebase of the written song, whether it is
// compressed and the DVX option. It always starts at 4 ms, not compressed,
// whatever the song stored last.
class CZRxSaveZR3OrvaFileDlg : public CFileDialogPanel {
    Q_OBJECT
public:
    explicit CZRxSaveZR3OrvaFileDlg(QWidget* parent = nullptr);

    // Show commands of the Compress and DVX boxes: kHide or kShow.
    static constexpr int kHide = 0;
    static constexpr int kShow = 8;

    // Before the dialog runs.
    void SetShowCompress(int show) { m_showCompress = show; }
    void SetEnableCompress(int enable) { m_enableCompress = enable; }
    void SetShowDvx(int show) { m_showDvx = show; }
    void SetDvx(int dvx) { m_dvx = dvx; }

    void OnInitDialog() override;

    // After OK.
    int GetTimebaseMs() const { return TimebaseMsOfCode(m_timebaseCode); }
    int GetTimebaseCode() const { return m_timebaseCode; }
    int GetCompress() const { return m_compress; }
    int GetDvx() const { return m_dvx; }

    QComboBox* TimebaseCombo() const { return m_combo; }
    QCheckBox* CompressBox() const { return m_compressBox; }
    QCheckBox* DvxBox() const { return m_dvxBox; }

    // The timebase code of a combo selection, and the milliseconds of a code.
    static int CodeOfSelection(int selection);
    static int TimebaseMsOfCode(int code);

private:
    QComboBox* m_combo = nullptr;
    QCheckBox* m_compressBox = nullptr;
    QCheckBox* m_dvxBox = nullptr;
    std::uint8_t m_timebaseCode = 2;
    int m_compress = 0;
    int m_showCompress = kShow;
    int m_enableCompress = 1;
    int m_showDvx = kHide;
    int m_dvx = 0;
};
