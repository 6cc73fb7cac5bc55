// The numeric edits: what each accepts, how it reads and shows its value,
// and what it hands to the main frame and the playback engine.
#include "app/numeric_edits.h"

#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/tests/support/fake_timebase_seek_host.h"
#include "app/tests/support/file_command_fakes.h"
#include "playback/player_notify.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Delivers the event synchronously, so its effect is visible as soon as the call returns. No
// window is needed, but real focus does not move either: tests that check hasFocus() have to show
// and activate a window instead.
void SendFocus(QWidget* w, QEvent::Type type)
{
    QFocusEvent event(type, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &event);
}

// Sends one key press and release per character, so each character meets the edit's typing filter
// in turn, as it would for a user. The tests use setText() where a text must get in without that
// filter.
void Type(QWidget* w, const char* text) { QTest::keyClicks(w, QString::fromLatin1(text)); }

void Enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

// The check for an empty text matters: an empty edit has an empty selection, which would otherwise
// compare equal and count as selected.
bool AllSelected(const QLineEdit& edit) { return !edit.text().isEmpty() && edit.selectedText() == edit.text(); }

// An application whose warning beeps are counted.
class IntValueEditTest : public ::testing::Test {
protected:
    // Declared before app because app is given a pointer to it. Members are destroyed in reverse
    // order, so ui outlives app.
    FileUi ui;
    CKwtApp app;
    void SetUp() override { app.SetUiServices(&ui); }
};

// A window with the edit and a sibling control that takes the focus after
// Enter.
template <typename Edit>
struct EditWindow {
    // Declared first, so it exists before the constructor makes it the parent of the layout and
    // both controls. It owns them through Qt's parent link; the raw pointers below stay valid only
    // as long as this struct lives.
    QWidget window;
    Edit* edit;
    QPushButton* next;
    explicit EditWindow(ITimebaseSeekHost* host)
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new Edit(host, &window);
        next = new QPushButton(QStringLiteral("next"), &window);
        // The focus tests pass this same number to SetNextControl(), so the two must change
        // together.
        SetCtrlId(next, 1396);
        layout->addWidget(edit);
        layout->addWidget(next);
    }
};

} // namespace

// ------------------------------------------------------------- CIntValueEdit

TEST_F(IntValueEditTest, TypingOutsideTheRangeBeepsAndKeepsTheLastValidText)
{
    CIntValueEdit edit(app);
    edit.SetRange(0, 127);
    // The check runs per key: 1 and 12 fit the range, 128 exceeds 127, so only the last key is
    // refused and 12 comes back.
    Type(&edit, "128");
    EXPECT_EQ(edit.text(), "12");
    EXPECT_TRUE(AllSelected(edit)) << "the restored text is selected";
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(edit.GetValue(), 12);

    // Emptying the edit removes the restored, selected 12, so the minus is judged as a first
    // character. The counter restarts to separate this beep from the one above.
    edit.clear();
    ui.beeps = 0;
    Type(&edit, "-");
    EXPECT_EQ(edit.text(), "") << "no minus sign while the minimum is not negative";
    EXPECT_EQ(ui.beeps, 1);

    // The count still stands at 1 from the refused minus, so the dropped x added no beep. The 7
    // after it is taken as usual.
    Type(&edit, "x7");
    EXPECT_EQ(edit.text(), "7") << "letters are dropped without a beep";
    EXPECT_EQ(ui.beeps, 1);
}

TEST_F(IntValueEditTest, SignedRangeTakesAMinusOnlyAtTheFrontAndNoLongZeros)
{
    struct Case {
        const char* typed;
        const char* shown;
        int beeps;
    };
    // In each beeping case the refused key is the last one, so the shown text is what was
    // restored. A second zero is refused but 05 passes, so a leading zero alone is no error. For
    // -101 the steps -1 and -10 fit, and the third digit falls below -100.
    const Case cases[] = {
        {"-5", "-5", 0}, {"5-", "5", 1}, {"00", "0", 1}, {"-0", "-", 1}, {"-100", "-100", 0},
        {"-101", "-10", 1}, {"100", "100", 0}, {"05", "05", 0},
    };
    for (const Case& c : cases) {
        CIntValueEdit edit(app);
        edit.SetRange(-100, 100);
        ui.beeps = 0;
        Type(&edit, c.typed);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(ui.beeps, c.beeps) << c.typed;
    }
}

TEST_F(IntValueEditTest, PastedTextMustPassTheSameCheck)
{
    struct Case {
        const char* clipboard;
        const char* shown;
        int beeps;
    };
    // A paste is taken or refused as a whole: 1a leaves nothing and beeps, whereas typing it would
    // drop the letter silently and keep the 1. The last text is too large even for 64 bits and
    // must be refused like any other number above 127.
    const Case cases[] = {{"99", "99", 0}, {"1a", "", 1}, {"200", "", 1}, {"99999999999999999999", "", 1}};
    for (const Case& c : cases) {
        CIntValueEdit edit(app);
        edit.SetRange(0, 127);
        ui.beeps = 0;
        QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.clipboard;
        EXPECT_EQ(ui.beeps, c.beeps) << c.clipboard;
    }
}

TEST_F(IntValueEditTest, CopyCutAndUndoWork)
{
    CIntValueEdit edit(app);
    edit.SetRange(0, 127);
    Type(&edit, "42");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "42");
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "42");
    EXPECT_EQ(ui.beeps, 0);
}

TEST_F(IntValueEditTest, LeavingItEmptyShowsTheMinimum)
{
    CIntValueEdit edit(app);
    edit.SetRange(0, 127);
    SendFocus(&edit, QEvent::FocusOut);
    EXPECT_EQ(edit.text(), "0");

    edit.SetRange(-64, 63);
    // The first part left 0 in the edit, so it must be emptied again. The new range contains 0,
    // which shows that the minimum is filled in, not zero.
    edit.clear();
    SendFocus(&edit, QEvent::FocusOut);
    EXPECT_EQ(edit.text(), "-64");
    EXPECT_EQ(ui.beeps, 0);
}

TEST_F(IntValueEditTest, ValueReadsAndWritesTheNumber)
{
    CIntValueEdit edit(app);
    // These are the limits of a new edit, before any SetRange() call.
    EXPECT_EQ(edit.GetMinimum(), -100);
    EXPECT_EQ(edit.GetMaximum(), 100);
    EXPECT_EQ(edit.GetValue(), 0) << "empty";
    edit.SetValue(-37);
    EXPECT_EQ(edit.text(), "-37");
    EXPECT_EQ(edit.GetValue(), -37);
}

// ------------------------------------------------------ CIntEdit, CNumberEdit

TEST(NumberEdit, LeavingANumberOutsideTheRateRangeTakesTheNearerLimit)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    // The limits are 50 and 200. A number too long for an integer counts as too large and becomes
    // 200, not a parse failure. An empty text stays empty, unlike in CIntValueEdit, where leaving
    // fills in the minimum.
    const Case cases[] = {{"30", "50"}, {"250", "200"}, {"120", "120"}, {"", ""},
                          {"99999999999999999999", "200"}, {"1x20", "120"}};
    for (const Case& c : cases) {
        CNumberEdit edit;
        Type(&edit, c.typed);
        SendFocus(&edit, QEvent::FocusOut);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(IntEdit, ShowsAnInteger)
{
    CIntEdit edit;
    edit.SetInt(-12);
    EXPECT_EQ(edit.text(), "-12");
}

// The edits that take no outside text: the paste keys and the middle button
// leave the text alone, and no context menu opens.
TEST(NumericEdits, PasteAndContextMenuAreBlocked)
{
    FakeTimebaseSeekHost host;
    // CIntValueEdit is left out because it does accept pastes, after checking them.
    std::vector<std::unique_ptr<QLineEdit>> edits;
    edits.emplace_back(new CIntEdit);
    edits.emplace_back(new CNumberEdit);
    edits.emplace_back(new CFloatEdit(&host));
    edits.emplace_back(new CTimePositionEdit(&host));
    for (auto& edit : edits) {
        const char* name = edit->metaObject()->className();
        edit->setText(QStringLiteral("12"));
        edit->setCursorPosition(2);
        QApplication::clipboard()->setText(QStringLiteral("34"));
        // The two clipboards hold different texts so a failure tells its source: 34 comes from the
        // paste keys, 56 from the middle button.
        QApplication::clipboard()->setText(QStringLiteral("56"), QClipboard::Selection);
        QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit.get(), Qt::Key_Insert, Qt::ShiftModifier);
        QTest::mouseClick(edit.get(), Qt::MiddleButton);
        EXPECT_EQ(edit->text(), "12") << name;
        EXPECT_FALSE(edit->acceptDrops()) << name;

        bool menuShown = false;
        // Armed before the event is sent, so it fires even if a menu runs its own event loop and
        // holds up sendEvent(). Closing the popup lets the test go on.
        QTimer::singleShot(100, [&menuShown] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuShown = true;
                popup->close();
            }
        });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(edit.get(), &menu);
        // Must last longer than the 100 ms timer: the callback writes to menuShown by reference,
        // and the variable ends with this loop pass.
        QTest::qWait(150);
        EXPECT_FALSE(menuShown) << name;
    }
}

// ------------------------------------------------------------------ CFloatEdit

TEST(FloatEdit, EnterHandsTheTimeBaseInMicrosecondsToTheFrame)
{
    struct Case {
        const char* typed;
        int micros;
        const char* shown;
    };
    // Without a point the number is taken as microseconds, so 500 shows as 0.500. With a point,
    // the part before it counts thousands and a short fraction is filled up to three digits: 1.25
    // gives 1000 + 250. A longer fraction is not cut: 1.2345 gives 1000 + 2345 = 3345.
    const Case cases[] = {{"0.5", 500, "0.500"}, {"1.25", 1250, "1.250"}, {"1.250", 1250, "1.250"},
                          {"500", 500, "0.500"}, {"2.1", 2100, "2.100"}, {"1.2345", 3345, "3.345"}};
    for (const Case& c : cases) {
        FakeTimebaseSeekHost host;
        CFloatEdit edit(&host);
        Type(&edit, c.typed);
        Enter(&edit);
        // Stops the test here if nothing was handed over, since the next line reads element 0.
        ASSERT_EQ(host.timebases.size(), 1u) << c.typed;
        EXPECT_EQ(host.timebases[0], c.micros) << c.typed;
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(FloatEdit, IgnoredRestoredAndRefusedTexts)
{
    FakeTimebaseSeekHost host;
    host.songTimebase = 4000;
    CFloatEdit edit(&host);
    edit.ShowTimebase();
    EXPECT_EQ(edit.text(), "4.000");
    SendFocus(&edit, QEvent::FocusIn);

    // A text starting with a point and an empty one are ignored.
    for (const char* text : {".5", ""}) {
        edit.setText(QString::fromLatin1(text));
        Enter(&edit);
        EXPECT_EQ(edit.text(), QString::fromLatin1(text));
    }
    // Zero gives the saved text back.
    edit.setText(QStringLiteral("0"));
    Enter(&edit);
    EXPECT_EQ(edit.text(), "4.000");
    // Too large for a time base: out of range, selected.
    edit.setText(QStringLiteral("99999999999"));
    Enter(&edit);
    EXPECT_TRUE(AllSelected(edit));
    // Covers every Enter so far: the ignored texts, the zero and the oversized number all stopped
    // before the frame.
    EXPECT_TRUE(host.timebases.empty());

    // The frame refuses: the text stays, selected.
    host.accept = 0;
    edit.setText(QStringLiteral("7"));
    Enter(&edit);
    // The fake records the call even when it refuses, which shows that the edit did ask the frame.
    EXPECT_EQ(host.timebases, std::vector<int>{7});
    EXPECT_EQ(edit.text(), "7");
    EXPECT_TRUE(AllSelected(edit));
    // Leaving shows the song's value again.
    SendFocus(&edit, QEvent::FocusOut);
    EXPECT_EQ(edit.text(), "4.000");
}

TEST(FloatEdit, TypingTakesDigitsAndOnePoint)
{
    FakeTimebaseSeekHost host;
    CFloatEdit edit(&host);
    Type(&edit, "1.2.3a-4");
    EXPECT_EQ(edit.text(), "1.234");
}

TEST(FloatEdit, AnAcceptedValueMovesTheFocusToTheNextControl)
{
    FakeTimebaseSeekHost host;
    EditWindow<CFloatEdit> w(&host);
    w.edit->SetNextControl(1396);
    w.window.show();
    w.window.activateWindow();
    // hasFocus() is only true in an active window, so without this the focus check below would
    // mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.edit->setFocus();
    Type(w.edit, "2");
    Enter(w.edit);
    // Holds straight after Enter with no event processing in between, unlike CTimePositionEdit,
    // which posts its focus move.
    EXPECT_TRUE(w.next->hasFocus());
    EXPECT_EQ(w.edit->text(), "0.002");
}

// ----------------------------------------------------------- CTimePositionEdit

TEST(TimePositionEdit, ReadsMinutesSecondsAndMilliseconds)
{
    struct Case {
        const char* text;
        CTimePositionEdit::Parse parse;
        std::uint64_t ms;
    };
    using P = CTimePositionEdit::Parse;
    // Fields are read from the right, the last being milliseconds unless it follows no point at
    // all: 1.02.5 is 60000 + 2000 + 500, while 750 is plain milliseconds. Spaces are skipped, so
    // the output of Format() can be read back. Only an empty text or a leading point is ignored; a
    // fourth field or a letter is out of range.
    const Case cases[] = {
        {"1.02.5", P::kValue, 62500}, {"2.25", P::kValue, 2250}, {"750", P::kValue, 750},
        {"01 . 02 . 500", P::kValue, 62500}, {"0.1.25", P::kValue, 1250}, {"3.", P::kValue, 3000},
        {".5", P::kIgnored, 0}, {"", P::kIgnored, 0}, {"1.2.3.4", P::kOutOfRange, 0},
        {"99999999999", P::kOutOfRange, 0}, {"1x", P::kOutOfRange, 0},
    };
    for (const Case& c : cases) {
        std::uint64_t ms = 0;
        EXPECT_EQ(CTimePositionEdit::ParseText(QString::fromLatin1(c.text), ms), c.parse) << c.text;
        if (c.parse == P::kValue) {
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
    EXPECT_EQ(CTimePositionEdit::Format(62500), "01 . 02 . 500");
    // The sum is 101 minutes, 1 second and 1 millisecond, and 101 modulo 100 shows as 01.
    EXPECT_EQ(CTimePositionEdit::Format(100u * 60000u + 61001u), "01 . 01 . 001") << "minutes modulo 100";
}

TEST(TimePositionEdit, EnterSeeksAndShowsThePosition)
{
    struct Case {
        const char* typed;
        std::uint32_t ms;
        const char* shown;
    };
    const Case cases[] = {{"1.02.5", 62500, "01 . 02 . 500"}, {"2.25", 2250, "00 . 02 . 250"},
                          {"750", 750, "00 . 00 . 750"}};
    for (const Case& c : cases) {
        FakeTimebaseSeekHost host;
        CTimePositionEdit edit(&host);
        // The play position is a global shared by all tests, so it is cleared before each case and
        // again at the end.
        g_playPosition = 0;
        Type(&edit, c.typed);
        Enter(&edit);
        QCoreApplication::processEvents();
        EXPECT_EQ(edit.GetPosition(), c.ms) << c.typed;
        EXPECT_TRUE(edit.IsEntered());
        EXPECT_EQ(g_playPosition.load(), int(c.ms)) << "the play position and the engine's origin";
        ASSERT_EQ(host.seeks.size(), 1u);
        EXPECT_FALSE(host.seeks[0].slot);
        EXPECT_EQ(host.seeks[0].position, c.ms);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    g_playPosition = 0;
}

TEST(TimePositionEdit, APositionOutsideTheRangeIsOnlySelected)
{
    FakeTimebaseSeekHost host;
    CTimePositionEdit edit(&host);
    ASSERT_TRUE(edit.SetRange(1000, 5000));
    // 750 lies below the minimum of 1000 and 5.001, which is 5001, just one above the maximum. The
    // last text already fails in parsing; all three end the same way.
    for (const char* text : {"750", "5.001", "99999999999"}) {
        edit.setText(QString::fromLatin1(text));
        Enter(&edit);
        EXPECT_TRUE(AllSelected(edit)) << text;
        EXPECT_EQ(edit.text(), QString::fromLatin1(text));
    }
    EXPECT_TRUE(host.seeks.empty());
    EXPECT_FALSE(edit.IsEntered());
    EXPECT_EQ(edit.GetOffset(), 0u);
}

TEST(TimePositionEdit, ContentsClassFourSeeksTheCurrentSlotFromTheRangeStart)
{
    FakeTimebaseSeekHost host;
    host.contentsClass = contents::kClass4;
    host.currentSlot = 2;
    CTimePositionEdit edit(&host);
    EXPECT_EQ(edit.GetOffset(), 0u) << "nothing entered";
    ASSERT_TRUE(edit.SetRange(1000, 100000));
    // 2.5 is position 2500. The slot is sought relative to the range start, 2500 - 1000 = 1500,
    // while the play position keeps the absolute 2500.
    edit.setText(QStringLiteral("2.5"));
    Enter(&edit);
    ASSERT_EQ(host.seeks.size(), 1u);
    EXPECT_TRUE(host.seeks[0].slot);
    EXPECT_EQ(host.seeks[0].slotNumber, 2);
    EXPECT_EQ(host.seeks[0].position, 1500u);
    EXPECT_EQ(edit.GetOffset(), 1500u);
    EXPECT_EQ(g_playPosition.load(), 2500);

    EXPECT_FALSE(edit.SetRange(10, 9));
    EXPECT_TRUE(edit.IsEntered()) << "a refused range changes nothing";
    EXPECT_EQ(edit.GetRangeMin(), 1000u);
    // The accepted range no longer holds the entered 2500, so the entry is dropped and the offset
    // returns to 0.
    EXPECT_TRUE(edit.SetRange(0, 10));
    EXPECT_FALSE(edit.IsEntered());
    EXPECT_EQ(edit.GetOffset(), 0u);
    g_playPosition = 0;
}

TEST(TimePositionEdit, FocusShowsTheBareTextAndLeavingRestoresIt)
{
    FakeTimebaseSeekHost host;
    CTimePositionEdit edit(&host);
    g_playPosition = 62500;
    edit.Show();
    EXPECT_EQ(edit.text(), "01 . 02 . 500");
    SendFocus(&edit, QEvent::FocusIn);
    EXPECT_EQ(edit.text(), "01.02.500");
    EXPECT_TRUE(AllSelected(edit));
    // Replaces the selected text. The third point is dropped but the digit after it is kept, so it
    // joins the last field as 99.
    Type(&edit, "9.9.9.9x");
    EXPECT_EQ(edit.text(), "9.9.99") << "at most two points, digits only";
    // Without Enter the typed text is discarded, and the display comes back from the play
    // position, still 62500.
    SendFocus(&edit, QEvent::FocusOut);
    EXPECT_EQ(edit.text(), "01 . 02 . 500");

    edit.Reset();
    EXPECT_FALSE(edit.IsEntered());
    EXPECT_EQ(edit.GetPosition(), 0u);
    g_playPosition = 0;
}

TEST(TimePositionEdit, EnterMovesTheFocusOnceTheKeyIsHandled)
{
    FakeTimebaseSeekHost host;
    EditWindow<CTimePositionEdit> w(&host);
    w.edit->SetNextControl(1396);
    w.window.show();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.edit->setFocus();
    Type(w.edit, "1.5");
    Enter(w.edit);
    EXPECT_TRUE(w.edit->hasFocus()) << "the move is posted";
    // Runs the posted focus move; until then the edit keeps the focus.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.next->hasFocus());
    EXPECT_EQ(w.edit->text(), "00 . 01 . 500");

    // Without a next control the edit only loses the focus.
    w.edit->SetNextControl(0);
    w.edit->setFocus();
    // Taking the focus selected the old text, so the 2 replaces it instead of being added, and
    // reads as 2 ms.
    Type(w.edit, "2");
    Enter(w.edit);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->text(), "00 . 00 . 002");
    g_playPosition = 0;
}
