#pragma once
#include <QFont>

#include <functional>

class CRepeatButton;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

// What the voice pages build their slider rows from: the label's string id,
// the control ids of the slider, its "<" and ">" repeat buttons and the
// value shown, and the slider's largest value.
struct VoiceSliderRowInfo {
    int label;
    int slider, down, up, value;
    int max;
};

// One slider row of a voice page.
struct VoiceSliderRow {
    QLabel* label = nullptr;
    QSlider* slider = nullptr;
    CRepeatButton* down = nullptr;
    CRepeatButton* up = nullptr;
    QLineEdit* value = nullptr;
};

// The small fixed-pitch font of the pages' value edits.
QFont VoiceValueFont();

// A read-only edit with a control id, for values a page shows.
QLineEdit* MakeReadOnlyEdit(int id, QWidget* parent);

// Builds one row on the page: each repeat of its buttons calls onRepeat
// with the button's control id, each move of its slider onSlide.
VoiceSliderRow MakeVoiceSliderRow(QWidget* page, const VoiceSliderRowInfo& info, const QFont& valueFont,
                                  const std::function<void(int)>& onRepeat, const std::function<void()>& onSlide);
