#include "voices/voice_edit_rows.h"

#include "app/ctrl_id.h"
#include "app/piano_image_ctrl.h"
#include "app/repeat_button.h"
#include "voices/voice_edit_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>

QFont VoiceValueFont()
{
    QFont font;
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(14);
    font.setWeight(QFont::Thin);
    return font;
}

QLineEdit* MakeReadOnlyEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    SetCtrlId(edit, id);
    return edit;
}

VoiceSliderRow MakeVoiceSliderRow(QWidget* page, const VoiceSliderRowInfo& info, const QFont& valueFont,
                                  const std::function<void(int)>& onRepeat, const std::function<void()>& onSlide)
{
    VoiceSliderRow row;
    row.label = new QLabel(VoiceEditText(info.label), page);
    row.slider = new QSlider(Qt::Horizontal, page);
    row.slider->setRange(0, info.max);
    SetCtrlId(row.slider, info.slider);
    row.down = new CRepeatButton(VoiceEditText(kIdsKeyboardScrollLeft), page);
    row.up = new CRepeatButton(VoiceEditText(kIdsKeyboardScrollRight), page);
    SetCtrlId(row.down, info.down);
    SetCtrlId(row.up, info.up);
    for (CRepeatButton* b : {row.down, row.up}) {
        b->setAutoDefault(false);
        b->setFixedWidth(22);
        QObject::connect(b, &CRepeatButton::repeat, page, onRepeat);
    }
    row.value = MakeReadOnlyEdit(info.value, page);
    row.value->setFont(valueFont);
    row.value->setFixedWidth(40);
    QObject::connect(row.slider, &QSlider::valueChanged, page, [onSlide] { onSlide(); });
    return row;
}
