#pragma once
#include "app/file_dialog_panel.h"
#include "core/services/modes.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;

// The SMF load panel: which of the sixteen MIDI channels to read (at most
// four in chip mode 1) and the timebase.
class CSMFLoadDlg : public CFileDialogPanel {
    Q_OBJECT
public:
    explicit CSMFLoadDlg(ChipMode chipMode, QWidget* parent = nullptr);

    void OnInitDialog() override;

    // Bit i set: channel i + 1 is read.
    std::uint16_t GetChannelMask() const { return m_channelMask; }
    int GetTimebase() const { return m_timebase; }
    int GetChannelLimit() const { return m_channelLimit; }

    QCheckBox* ChannelBox(int index) const { return m_boxes[std::size_t(index)]; }
    QComboBox* TimebaseCombo() const { return m_timebaseCombo; }

    static constexpr int kChannels = 16;
    static constexpr std::array<int, 6> kTimebases{6, 12, 24, 48, 15, 30};

private:
    void OnChannelClicked(int index);
    void OnTimebaseSelected(int index);

    ChipMode m_chipMode;
    std::array<QCheckBox*, kChannels> m_boxes{};
    QComboBox* m_timebaseCombo = nullptr;
    QLabel* m_timebaseLabel = nullptr;
    std::uint16_t m_channelMask = 0;
    int m_channelLimit = kChannels;
    int m_checkedCount = 0;
    int m_timebase = 24;
};
