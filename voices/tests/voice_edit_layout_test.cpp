// The voice editor sheet laid out in English and in Simplified Chinese with
// whatever fonts the machine has: no slider is squeezed below its useful
// width and no text is cut, on any of its pages.
#include "voices/tests/voice_edit_test_support.h"

#include "app/string_table.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct SheetCase {
    int mode, contentsClass;
    ResLanguage language;
    const char* what;
};

// Test names and traces show the case's name.
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.what; }

class VoiceSheetLayoutTest : public VoiceEditTest, public ::testing::WithParamInterface<SheetCase> {
protected:
    // What the shown page (or tab bar) cuts or squeezes, one line each.
    static std::vector<std::string> Cut(QWidget* page)
    {
        std::vector<std::string> cut;
        auto say = [&cut](const QWidget* w, const QString& text, int width, int needs) {
            cut.push_back(std::string(w->metaObject()->className()) + " \"" + text.toStdString() + "\" is " +
                          std::to_string(width) + " px wide, needs " + std::to_string(needs));
        };
        for (QSlider* slider : page->findChildren<QSlider*>())
            if (slider->isVisible() && slider->width() < kVoiceSliderMinWidth)
                say(slider, QString::number(slider->value()), slider->width(), kVoiceSliderMinWidth);
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty() &&
                label->width() < label->fontMetrics().horizontalAdvance(label->text()))
                say(label, label->text(), label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty()) continue;
            QString text = button->text();
            text.remove(QLatin1Char('&'));
            // A check box needs its indicator beside the text.
            const int needs = qobject_cast<QCheckBox*>(button) ? button->minimumSizeHint().width()
                                                              : button->fontMetrics().horizontalAdvance(text) + 4;
            if (button->width() < needs) say(button, text, button->width(), needs);
        }
        for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
            if (!edit->isVisible() || edit->text().isEmpty()) continue;
            const QMargins margins = edit->textMargins();
            // The frame and the edit's own inner margin take 2 px a side each.
            const int needs = edit->fontMetrics().horizontalAdvance(edit->text()) + margins.left() + margins.right() + 8;
            if (edit->width() < needs) say(edit, edit->text(), edit->width(), needs);
        }
        QList<QTabBar*> bars = page->findChildren<QTabBar*>();
        if (auto* self = qobject_cast<QTabBar*>(page)) bars.prepend(self);
        for (QTabBar* tabs : bars) {
            if (!tabs->isVisible()) continue;
            for (int n = 0; n < tabs->count(); ++n)
                if (tabs->tabRect(n).right() >= tabs->width())
                    say(tabs, tabs->tabText(n), tabs->width(), tabs->tabRect(n).right() + 1);
        }
        return cut;
    }
};

TEST_P(VoiceSheetLayoutTest, EveryPageKeepsItsSlidersAndShowsItsTextsWhole)
{
    const SheetCase& c = GetParam();
    Start(c.mode, c.contentsClass);
    StringTable().SetLanguage(c.language);
    CVoiceItem voice;
    MakeVoice(voice);
    CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption);
    sheet.SetVoice(voice, 1, 0);
    int pages = 0;
    Run(sheet, [&](CZRxVoiceEditDlg& s) {
        QTabWidget* tabs = s.Tabs();
        pages = tabs->count();
        for (int n = 0; n < tabs->count(); ++n) {
            tabs->setCurrentIndex(n);
            QApplication::processEvents();
            SCOPED_TRACE(tabs->tabText(n).toStdString());
            for (const std::string& line : Cut(tabs->widget(n))) ADD_FAILURE() << line;
            for (const std::string& line : Cut(tabs->tabBar())) ADD_FAILURE() << line;
        }
    });
    EXPECT_GE(pages, 1);
}

// Three pages in chip mode 5's contents class 2; the FM page alone, its
// narrowest, in chip mode 3's contents class 4.
INSTANTIATE_TEST_SUITE_P(Sheets, VoiceSheetLayoutTest,
                         ::testing::Values(SheetCase{5, 2, ResLanguage::English, "Zr5Class2English"},
                                           SheetCase{5, 2, ResLanguage::Chinese, "Zr5Class2Chinese"},
                                           SheetCase{3, 4, ResLanguage::English, "Zr3Class4English"},
                                           SheetCase{3, 4, ResLanguage::Chinese, "Zr3Class4Chinese"}),
                         [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.what); });

} // namespace
