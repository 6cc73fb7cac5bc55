/*
 * Builds the widgets that voice pages share, slider rows and identification fields, and keeps
 * making, laying out and filling them apart. A page first makes a row or the fields and gets a
 * struct of plain pointers to widgets that are children of the page. It hands that struct to the
 * matching grid function and, for the fields, to ShowVoiceIdent for each voice to show. Qt's
 * parent owns the widgets, so the structs can be copied freely but dangle once the page is gone.
 * Moving a slider does not write the value edit here; that is left to the page's onSlide.
 */
#include "voices/voice_edit_rows.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/piano_image_ctrl.h"
#include "app/repeat_button.h"
#include "core/voices/voice_item.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

QFont VoiceValueFont()
{
    QFont font;
    // No family is named, so the hint and the fixed pitch are what lead Qt to a monospaced font.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Pixels rather than points keep the size independent of the screen's resolution setting.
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
    // The row starts at 0; only the font of its value edit differs from what
    // MakeVoiceSliderRowFrom gives.
    VoiceSliderRow row = MakeVoiceSliderRowFrom(page, info, 0, onRepeat, onSlide);
    row.value->setFont(valueFont);
    return row;
}

VoiceSliderRow MakeVoiceSliderRowFrom(QWidget* page, const VoiceSliderRowInfo& info, int low,
                                      const std::function<void(int)>& onRepeat,
                                      const std::function<void()>& onSlide)
{
    VoiceSliderRow row;
    row.label = new QLabel(VoiceEditText(info.label), page);
    row.slider = new QSlider(Qt::Horizontal, page);
    row.slider->setRange(low, info.max);
    row.slider->setMinimumWidth(kVoiceSliderMinWidth);
    SetCtrlId(row.slider, info.slider);
    row.down = new CRepeatButton(VoiceEditText(kIdsKeyboardScrollLeft), page);
    row.up = new CRepeatButton(VoiceEditText(kIdsKeyboardScrollRight), page);
    SetCtrlId(row.down, info.down);
    SetCtrlId(row.up, info.up);
    for (CRepeatButton* b : {row.down, row.up}) {
        // An auto-default button in a dialog can be pressed by Enter; these must step only when
        // used themselves.
        b->setAutoDefault(false);
        b->setFixedWidth(22);
        // The page is the connection's context, so the calls stop when the page is destroyed. Each
        // button keeps its own copy of onRepeat.
        QObject::connect(b, &CRepeatButton::repeat, page, onRepeat);
    }
    row.value = MakeReadOnlyEdit(info.value, page);
    row.value->setFixedWidth(40);
    // The wider end of the range sets the field's width, judged by its characters: for -64 to 63
    // that is "-64", three against two. With equal lengths the highest value is used.
    const QString lowest = QString::number(low), highest = QString::number(info.max);
    FitValueField(row.value, lowest.size() > highest.size() ? lowest : highest);
    // Connected only after setRange, because a low above 0 moves the new slider off its initial 0
    // and would call onSlide before the page has the row. The new value is not passed on, so the
    // page reads it from the slider.
    QObject::connect(row.slider, &QSlider::valueChanged, page, [onSlide] { onSlide(); });
    return row;
}

void AddVoiceSliderRow(QGridLayout* grid, const VoiceSliderRow& row, int line, int column)
{
    // A row takes five columns, so a second row on the same line can start no earlier than column
    // + 5.
    grid->addWidget(row.label, line, column);
    grid->addWidget(row.down, line, column + 1);
    grid->addWidget(row.slider, line, column + 2);
    grid->addWidget(row.up, line, column + 3);
    grid->addWidget(row.value, line, column + 4);
}

VoiceIdentFields MakeVoiceIdentFields(QWidget* page, const VoiceIdentIds& ids)
{
    VoiceIdentFields f;
    f.bankMsb = MakeReadOnlyEdit(ids.bankMsb, page);
    f.bankLsb = MakeReadOnlyEdit(ids.bankLsb, page);
    f.program = MakeReadOnlyEdit(ids.program, page);
    f.voiceNo = MakeReadOnlyEdit(ids.voiceNo, page);
    f.note = MakeReadOnlyEdit(ids.note, page);
    f.name = new QLineEdit(page);
    SetCtrlId(f.name, ids.name);
    // Each field has room for its whole text whatever the font: the grid gave
    // the numbers no more than their labels left (a bank of 124 lost its last
    // digit) and the name its short neighbours' width.
    auto fit = [](QLineEdit* edit, int width) {
        const QMargins margins = edit->textMargins();
        edit->setMinimumWidth(width + margins.left() + margins.right() + 12);
    };
    // Three digits are enough for a bank such as 124. This is a minimum, so the layout may still
    // give a field more.
    for (QLineEdit* number : {f.bankMsb, f.bankLsb, f.program, f.voiceNo, f.note})
        fit(number, number->fontMetrics().horizontalAdvance(QStringLiteral("000")));
    // Room for about 16 characters of average width; a name of wide letters can still scroll
    // inside the edit.
    fit(f.name, f.name->fontMetrics().averageCharWidth() * 16);
    // These two labels are kept in the struct with control ids, so a page can reach them later.
    // The labels of the banks, program and name are made in MakeVoiceIdentGrid and not kept.
    f.voiceNoLabel = new QLabel(VoiceEditText(str::kFmVoiceNo), page);
    SetCtrlId(f.voiceNoLabel, ids.voiceNoLabel);
    f.noteLabel = new QLabel(VoiceEditText(str::kFmNote), page);
    SetCtrlId(f.noteLabel, ids.noteLabel);
    return f;
}

void ShowVoiceIdent(const VoiceIdentFields& fields, const CVoiceItem& voice, int originPch)
{
    fields.bankMsb->setText(QString::number(voice.GetBankMSB()));
    fields.bankLsb->setText(QString::number(voice.GetBankLSB()));
    // With an originPch of 1, a stored program 0 is shown as 1; the voice number below gets its 1
    // whatever originPch is.
    fields.program->setText(QString::number(voice.GetProgram() + originPch));
    fields.voiceNo->setText(QString::number(voice.GetVoiceNo() + 1));
    fields.note->setText(QString::number(voice.GetNote()));
    // The name's bytes are read in the system's 8-bit encoding. setText emits textChanged but not
    // textEdited, so only a handler of the latter can tell typing from this call.
    fields.name->setText(QString::fromLocal8Bit(voice.GetName()));
}

QGridLayout* MakeVoiceIdentGrid(QWidget* page, const VoiceIdentFields& fields, bool nameOwnLine)
{
    // The grid is made without a parent: the caller must put it into a layout or widget, which
    // then owns it.
    auto* ident = new QGridLayout;
    ident->addWidget(new QLabel(VoiceEditText(str::kFmBankMsb), page), 0, 0);
    ident->addWidget(fields.bankMsb, 0, 1);
    ident->addWidget(new QLabel(VoiceEditText(str::kFmBankLsb), page), 0, 2);
    ident->addWidget(fields.bankLsb, 0, 3);
    ident->addWidget(new QLabel(VoiceEditText(str::kFmProgram), page), 0, 4);
    ident->addWidget(fields.program, 0, 5);
    ident->addWidget(fields.voiceNoLabel, 1, 0);
    ident->addWidget(fields.voiceNo, 1, 1);
    ident->addWidget(fields.noteLabel, 1, 2);
    ident->addWidget(fields.note, 1, 3);
    auto* nameLabel = new QLabel(VoiceEditText(str::kFmVoiceName), page);
    if (nameOwnLine) {
        ident->addWidget(nameLabel, 2, 0);
        // The name spans columns 1 to 5, the full width the first line uses beside its first
        // label.
        ident->addWidget(fields.name, 2, 1, 1, 5);
    } else {
        ident->addWidget(nameLabel, 1, 4);
        ident->addWidget(fields.name, 1, 5);
    }
    return ident;
}
