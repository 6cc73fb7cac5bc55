#pragma once
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;

namespace ctl {
inline constexpr int kInfoCopyEdit = 2205;
inline constexpr int kInfoCopySave = 2206;
inline constexpr int kInfoCopyTrans = 2207;
inline constexpr int kInfoEditEdit = 2208;
inline constexpr int kInfoEditSave = 2209;
inline constexpr int kInfoEditTrans = 2210;
inline constexpr int kInfoEditStatusLabel = 2213;
} // namespace ctl

// The contents-information bar's panel: the copy and edit status flags as
// two rows of check buttons ("Edit", "Save", "Trans."). A button is checked
// while its bit is clear.
class CContentsInfoBar : public QWidget {
    Q_OBJECT
public:
    explicit CContentsInfoBar(QWidget* parent = nullptr);
    // Shows the two status bytes.
    void Show(int copyStatus, int editStatus);
    // The status bytes the buttons give: 0xF8 with the bits of the
    // unchecked buttons.
    int GetCopyStatus() const;
    int GetEditStatus() const;
    QCheckBox* Button(int id) const; // 2205 to 2210
    // What a click on any button runs.
    void SetClickHandler(std::function<void()> handler) { m_onClick = std::move(handler); }

private:
    std::array<QCheckBox*, 6> m_buttons{};
    std::function<void()> m_onClick;
};
