// A chip-mode-1 song opened in the running program: the Score Window draws
// the channels that play notes in black and the others grey, and Mute on a
// channel with notes changes the song.
#include "editors/child_frame.h"
#include "editors/editor_windows.h"
#include "editors/tests/support/editor_test_metrics.h"
#include "editors/score_layout.h"
#include "editors/score_view.h"

#include "app/tests/support/generated_songs.h"
#include "app/tests/support/startup_fixture.h"
#include "core/document/zr1_doc.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstring>

namespace {

class ScoreZr1SongTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;
    CScoreView* view = nullptr;

    void Open(std::initializer_list<int> channels)
    {
        const std::string song = dir.File("four.mid");
        WriteAll(song, GeneratedSong(channels, 8, 240));
        WriteIni(2);
        WriteProfile("[Setting]\nATMode=1\n");
        app.SetWindowRegistration([](CMainFrame& f) { RegisterEditorWindows(f, TestMetrics()); });
        ASSERT_EQ(app.InitInstance({song}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(app.GetDocument(), nullptr);
        CEditorFrame* score = frame->GetWindow(WindowKind::kScore);
        ASSERT_NE(score, nullptr);
        auto* child = dynamic_cast<CChildFrame*>(score);
        ASSERT_NE(child, nullptr);
        view = child->ScoreView();
        ASSERT_NE(view, nullptr);
        frame->resize(1000, 700);
        frame->show();
        QApplication::processEvents();
    }
    // The cell of a column in a table row (1 = channel 0), empty when it is
    // not on the view.
    QRect Cell(int column, int row) const
    {
        QRect cell;
        for (int y = 0; y < view->height(); ++y)
            for (int x = 0; x < view->width(); ++x) {
                int r = -1;
                if (view->HitTest(QPoint(x, y), &r) == column && r == row) cell |= QRect(x, y, 1, 1);
            }
        return cell;
    }
};

// Pixels darker than any shade of the grey that marks a channel without
// notes: the black of a channel that plays.
int DarkPixels(const QImage& image, const QRect& cell)
{
    int n = 0;
    const QRect inside = cell.adjusted(2, 2, -2, -2);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) < 128) ++n;
        }
    return n;
}

} // namespace

TEST_F(ScoreZr1SongTest, ChannelsWithNotesAreDrawnAsSuchAndMuteChangesTheSong)
{
    Open({0, 2});
    if (HasFatalFailure()) return;
    CZR1Doc* doc = app.GetDocument();
    const std::array<bool, 4> plays = {true, false, true, false};
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(doc->ChannelHasNotes(ch) != 0, plays[std::size_t(ch)]) << ch;

    QImage picture(view->size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        view->render(painter);
    }
    for (int ch = 0; ch < 4; ++ch) {
        // The voice column: black for a channel that plays, grey otherwise.
        const QRect cell = Cell(kColVo, ch + 1);
        ASSERT_FALSE(cell.isEmpty()) << ch;
        EXPECT_EQ(DarkPixels(picture, cell) > 0, plays[std::size_t(ch)]) << "channel " << ch;
    }

    // Mute on channel 0 mutes it and leaves it out of what plays.
    uint8_t before[272] = {};
    doc->GetSetupBlock(before, 0);
    const QRect mute = Cell(kColMute, 1);
    ASSERT_FALSE(mute.isEmpty());
    view->OnLButtonDown(mute.center());
    EXPECT_EQ(doc->GetChannelMute(0), 1);
    EXPECT_TRUE(doc->IsModified(1));
    uint8_t after[272] = {};
    doc->GetSetupBlock(after, 0);
    EXPECT_NE(std::memcmp(before, after, sizeof before), 0) << "the muted channel does not play";

    // A channel without notes has nothing to mute.
    view->OnLButtonDown(Cell(kColMute, 2).center());
    EXPECT_EQ(doc->GetChannelMute(1), 0);
}
