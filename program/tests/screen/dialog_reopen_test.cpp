// A dialog opens where it was last: on a screen of 1024x600 whose desktop
// panels keep strips along the top and the bottom clear, a dialog too tall
// for the work area (its texts larger than the toolkit's own, as a user may
// have them), shortened to it as it opens, opens at the same
// place every time it is opened and closed again, and where the user moved
// it, it opens again there. The place is the frame's: a window manager puts
// the frame where the window asks it to, so each reopening must ask for its
// frame's corner where the frame was last. Asked for the inside's place
// instead, the frame a window manager draws round it goes left by its
// border and up by its title bar, and the dialog creeps at every close.
#include "program/tests/screen/screen_application.h"
#include "program/tests/shipped_program_fixture.h"

#include "app/dialog_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

// What a window manager draws round a dialog: openbox's title bar and
// borders (its default theme).
const QMargins kOpenboxFrame(1, 20, 1, 4);

// Where the window asks the window system to put the corner of its frame,
// read back from the X server (xprop): its size hints' location is the
// frame's with north-west gravity; with static gravity it is the inside's,
// and a window manager draws the frame above and left of it. Nothing when
// the hints give no location.
std::optional<QPoint> FrameCornerAsked(const QWidget& dialog, std::string& hints)
{
    const char* display = std::getenv("DISPLAY");
    const std::string command = "xprop -display '" + std::string(display ? display : "") + "' -id " +
                                std::to_string(dialog.winId()) + " WM_NORMAL_HINTS 2>&1";
    hints.clear();
    if (FILE* said = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, said)) hints += buffer;
        pclose(said);
    }
    std::smatch location, gravity;
    if (!std::regex_search(hints, location, std::regex("specified location: (-?[0-9]+), (-?[0-9]+)"))) return {};
    const QPoint at(std::stoi(location[1]), std::stoi(location[2]));
    const bool inside = std::regex_search(hints, gravity, std::regex("window gravity: Static"));
    return inside ? at - QPoint(kOpenboxFrame.left(), kOpenboxFrame.top()) : at;
}

// Each dialog of the class `name` that shows: once the loop of its own runs
// (the placement and fitting of its show done), its frame and inside are
// taken, `whileOpen` acts on it, and it is closed as Cancel closes it.
class CReopenWatch : public QObject {
public:
    explicit CReopenWatch(std::string name) : m_name(std::move(name)) { qApp->installEventFilter(this); }

    struct Opening {
        QRect frame, inside;
        bool shortened = false;
        std::optional<QPoint> asked; // FrameCornerAsked
        std::string hints;
    };
    std::vector<Opening> openings;
    std::function<void(QDialog&)> whileOpen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show || event->spontaneous() || !dialog->isWindow() ||
            m_name != dialog->metaObject()->className())
            return false;
        QPointer<QDialog> shown(dialog);
        QTimer::singleShot(0, this, [this, shown] {
            if (!shown) return;
            for (int n = 0; n < 10; ++n) QApplication::processEvents();
            // Shortened: lower than its contents ask for, which scroll.
            Opening o{shown->frameGeometry(), shown->geometry(),
                      shown->height() < shown->sizeHint().height() || IsDialogScrollable(*shown), {}, {}};
            o.asked = FrameCornerAsked(*shown, o.hints);
            openings.push_back(o);
            if (whileOpen) whileOpen(*shown);
            shown->reject();
        });
        return false;
    }

private:
    std::string m_name;
};

std::string Corner(const std::optional<QPoint>& at)
{
    return at ? std::to_string(at->x()) + "," + std::to_string(at->y()) : "nowhere";
}

std::string Describe(const CReopenWatch::Opening& o)
{
    return "frame " + ::Describe(o.frame) + ", inside " + ::Describe(o.inside);
}

struct ReopenCase {
    const char* what;
    ChipMode chipMode;
    int command;
    const char* dialog; // its class
    double fontScale;   // the texts' size, to the toolkit's own
};

void PrintTo(const ReopenCase& c, std::ostream* out) { *out << c.what; }

class DialogReopenTest : public ShippedProgramTest, public ::testing::WithParamInterface<ReopenCase> {
protected:
    const TestScreen screen{{1024, 600}, kPanels};

    QFont font;

    void SetUp() override
    {
        if (const std::string missing = ScreenToolsMissing(screen); !missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        ASSERT_NE(UseScreen(screen, error), nullptr) << "the screen " << screen.Describe() << ": " << error;
        ShippedProgramTest::SetUp();
        font = QApplication::font();
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() * GetParam().fontScale);
        QApplication::setFont(larger);
    }
    void TearDown() override
    {
        ShippedProgramTest::TearDown();
        if (qApp) QApplication::setFont(font);
    }

    // Opens the dialog `times` times, each open closed again.
    void Open(int times)
    {
        for (int n = 0; n < times; ++n) {
            frame->activateWindow();
            QApplication::processEvents();
            Run(GetParam().command);
        }
    }
};

} // namespace

TEST_P(DialogReopenTest, AShortenedDialogOpensWhereItWasLast)
{
    const ReopenCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(c.chipMode, contents::kClass2));
    CReopenWatch watch(c.dialog);
    Open(30);
    ASSERT_EQ(watch.openings.size(), 30u) << "the dialog did not open at every command";
    const CReopenWatch::Opening first = watch.openings.front();
    ASSERT_TRUE(first.shortened) << "the dialog fits the work area: " << Describe(first);
    const QRect area = screen.WorkArea();
    for (std::size_t n = 0; n < watch.openings.size(); ++n) {
        SCOPED_TRACE("opening " + std::to_string(n + 1));
        const CReopenWatch::Opening& o = watch.openings[n];
        EXPECT_EQ(Describe(o), Describe(first)) << "the dialog moved or changed its size";
        EXPECT_TRUE(area.contains(o.frame)) << Describe(o) << " is not inside the work area " << ::Describe(area);
        if (n == 0) continue;
        // Where it was last, by its frame.
        const QPoint last = watch.openings[n - 1].frame.topLeft();
        EXPECT_EQ(Corner(o.asked), Corner(last)) << "the frame is asked for elsewhere than where it was last:\n" << o.hints;
    }

    // Moved by the user (up to the work area's corner, then 40 pixels right
    // of where it was), it opens again where it was moved to.
    for (const QPoint& to : {area.topLeft(), first.frame.topLeft() + QPoint(40, 0)}) {
        SCOPED_TRACE("moved to " + std::to_string(to.x()) + "," + std::to_string(to.y()));
        watch.openings.clear();
        watch.whileOpen = [to](QDialog& dialog) {
            dialog.move(to);
            for (int n = 0; n < 10; ++n) QApplication::processEvents();
        };
        Open(1);
        watch.whileOpen = nullptr;
        Open(5);
        ASSERT_EQ(watch.openings.size(), 6u);
        for (std::size_t n = 1; n < watch.openings.size(); ++n) {
            const CReopenWatch::Opening& o = watch.openings[n];
            EXPECT_EQ(o.frame.topLeft(), to) << "opening " << n << ": " << Describe(o);
            EXPECT_EQ(o.frame.size(), first.frame.size()) << "opening " << n;
            EXPECT_EQ(Corner(o.asked), Corner(to)) << "opening " << n << ": the frame is asked for elsewhere:\n" << o.hints;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    OnAScreenWithPanels, DialogReopenTest,
    testing::Values(ReopenCase{"the Preference dialog of chip mode 5", chip::kZr5, cmd::kOptionPreference, "CPreferenceDlg", 1.5},
                    ReopenCase{"the Preference dialog of chip mode 1", chip::kZr1, cmd::kOptionPreference,
                               "CZR12PreferenceDlg", 2}),
    [](const testing::TestParamInfo<ReopenCase>& info) {
        return std::string(info.param.dialog) + "OfChipMode" + std::to_string(chip::NumberOf(info.param.chipMode));
    });
