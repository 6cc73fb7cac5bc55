#pragma once
#include <QFont>

#include <functional>

class CRepeatButton;
class CVoiceItem;
class QGridLayout;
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

// The narrowest a page's slider may be laid out: a page whose texts or font
// take more room grows instead of squeezing its sliders.
constexpr int kVoiceSliderMinWidth = 80;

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

// The same row with a slider from low to info.max, its value edit left in
// the page's own font.
VoiceSliderRow MakeVoiceSliderRowFrom(QWidget* page, const VoiceSliderRowInfo& info, int low,
                                      const std::function<void(int)>& onRepeat,
                                      const std::function<void()>& onSlide);

// Puts a row on a grid line from column on: label, "<", slider, ">", value.
void AddVoiceSliderRow(QGridLayout* grid, const VoiceSliderRow& row, int line, int column = 0);

// The identification fields at the top of a voice page.
struct VoiceIdentFields {
    QLineEdit* bankMsb = nullptr;
    QLineEdit* bankLsb = nullptr;
    QLineEdit* program = nullptr;
    QLabel* voiceNoLabel = nullptr;
    QLineEdit* voiceNo = nullptr;
    QLabel* noteLabel = nullptr;
    QLineEdit* note = nullptr;
    QLineEdit* name = nullptr;
};

// The control ids of a page's identification fields.
struct VoiceIdentIds {
    int bankMsb, bankLsb, program, voiceNoLabel, voiceNo, noteLabel, note, name;
};

// Makes the fields with their ids: the name editable, the others read-only.
VoiceIdentFields MakeVoiceIdentFields(QWidget* page, const VoiceIdentIds& ids);

// Shows a voice's banks, program (counted from originPch), voice number
// (counted from 1), note and name.
void ShowVoiceIdent(const VoiceIdentFields& fields, const CVoiceItem& voice, int originPch);

// Lays the fields out: bank MSB, bank LSB and program on the first line,
// voice number and note on the second, the name beside them or, with
// nameOwnLine, across a third line.
QGridLayout* MakeVoiceIdentGrid(QWidget* page, const VoiceIdentFields& fields, bool nameOwnLine);
