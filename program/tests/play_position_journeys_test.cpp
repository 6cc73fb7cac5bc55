// The play position through the program as it ships, in every chip mode: a
// song imported from a Standard MIDI File scrolls in the Score Window and the
// Piano Roll, their play band moves with the play and sits where the song
// sounds, and a play that runs to its end leaves the transport at rest with
// the Event List showing the next edit. Chip mode 1 plays to a fake MIDI
// output, chip mode 2 uploads to a fake MIDI device (which reports the end of
// play), chip modes 3 and 5 play on the silent engine.
#include "program/tests/shipped_program_fixture.h"

#include "app/control_bar.h"
#include "app/control_ids.h"
#include "app/tests/support/generated_songs.h"
#include "app/tests/support/modal_driver.h"
#include "core/document/zr1_doc.h"
#include "core/services/modes.h"
#include "editors/child_frame.h"
#include "editors/event_list_view.h"
#include "editors/proll_frame.h"
#include "editors/proll_axis.h"
#include "editors/proll_view.h"
#include "editors/range_edit_dlg.h"
#include "editors/score_layout.h"
#include "editors/score_view.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/player_notify.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The ZR-2 device's report that the song has ended.
const FakeMidiBackend::Bytes kDeviceEndOfPlay = {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x05, 0x00, 0x00, 0x00, 0x00, 0xF7};
const char* const kDeviceInput = "Tavrin QDL Driver";

class PlayPositionJourney : public ShippedProgramTest, public ::testing::WithParamInterface<ChipMode> {
protected:
    // Kept until the program has ended: its engine holds the fake ports.
    ScopedFakeMidi midi;

    ChipMode Mode() const { return GetParam(); }
    // Starts the program in the chip mode with a generated song opened from
    // the command line.
    CZR1Doc* StartWithSong(const std::string& smf)
    {
        midi.midi.AddOutput("Synth");
        midi.midi.AddInput(kDeviceInput);
        const std::string path = dir.File("song.mid");
        WriteAll(path, smf);
        // Chip modes 3 and 5 play Tunlet images on the silent engine.
        Start(Mode(), chip::IsZr12(Mode()) ? contents::kClass2 : contents::kClass4, {path});
        if (HasFatalFailure()) return nullptr;
        g_repeatOn = 0;
        return app.GetDocument();
    }
    // The texts of the boxes shown, for a play that did not start.
    std::string Boxes() const
    {
        std::string texts;
        for (const auto& box : ui.boxes) texts += std::to_string(box.id) + " " + box.text + "; ";
        return texts;
    }
    // Moves a scroll bar's thumb as a drag does: held, moved and let go.
    static void DragThumb(QScrollBar* bar, int position)
    {
        bar->setSliderDown(true);
        bar->setSliderPosition(position);
        bar->setSliderDown(false);
    }
    // When a tick sounds: the play of chip modes 1 and 2 runs at the song's
    // one tempo, that of chip modes 3 and 5 through its tempo map.
    double SoundingMs(const CZR1Doc& doc, int tick) const
    {
        return chip::IsZr12(Mode()) ? double(doc.TicksToMs(tick)) : double(doc.TickToMs(tick, 0));
    }
    // The left edge of the play band: the first column from `left` on where
    // the picture with the band differs from the one without it; -1 for none.
    static int BandX(const QImage& with, const QImage& without, const QRect& area)
    {
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (with.pixel(x, y) != without.pixel(x, y)) return x;
        return -1;
    }
    struct Bands {
        int ms = 0;
        int scoreTick = -1;
        int rollTick = -1;
    };
    // Where both windows draw the play band now, in ticks.
    Bands ReadBands(CScoreView* score, CPRollView* roll)
    {
        auto picture = [score] {
            QImage image(score->size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            score->render(painter);
            return image;
        };
        Bands bands;
        bands.ms = frame->GetPlayPositionMs();
        const QImage scoreWith = picture();
        const QImage rollWith = roll->Picture();
        frame->SetPlayTracking(false);
        const QImage scoreWithout = picture();
        const QImage rollWithout = roll->Picture();
        frame->SetPlayTracking(true);
        const int strip = score->Columns().total;
        const QRect data = score->DataArea();
        const QRect scoreStrip(QPoint(strip, kScoreHeaderBottom + 1), data.bottomRight());
        if (const int x = BandX(scoreWith, scoreWithout, scoreStrip); x >= 0)
            bands.scoreTick = score->GetHPosition() * kScoreUnitTicks + int(ScorePixelsToTicks(uint32_t(x - strip)));
        const QRect keys(QPoint(kPRollLabelWidth, 45), QPoint(roll->NoteAreaRight() - 1, roll->NoteAreaBottom() - 1));
        if (const int x = BandX(rollWith, rollWithout, keys); x >= 0)
            bands.rollTick = roll->GetScrollColumn() * kPRollTicksPerColumn +
                             (x - kPRollLabelWidth) * kPRollTicksPerColumn / roll->GetColumnWidth();
        return bands;
    }
};

// A song of a minute: 240 notes of a quarter at 120 beats a minute.
TEST_P(PlayPositionJourney, BothWindowsScrollThroughTheSongAndTheirBandFollowsThePlay)
{
    CZR1Doc* doc = StartWithSong(GeneratedSong({0}, 240, 240));
    ASSERT_NE(doc, nullptr);
    auto* scoreFrame = dynamic_cast<CChildFrame*>(frame->GetWindow(WindowKind::kScore));
    ASSERT_NE(scoreFrame, nullptr);
    CScoreView* score = scoreFrame->ScoreView();
    auto* rollFrame = dynamic_cast<CPRollFrm*>(frame->OpenWindow(WindowKind::kPianoRoll));
    ASSERT_NE(rollFrame, nullptr);
    CPRollView* roll = rollFrame->NotePane();
    ASSERT_NE(roll, nullptr);

    // The last note's end must be in reach of both scroll ranges.
    uint32_t lastTick = 0;
    for (const CMidiEvent* e : doc->GetMidiList()) lastTick = std::max(lastTick, e->GetEndTick());
    const int lastUnit = int(lastTick / kScoreUnitTicks);
    ASSERT_GT(lastUnit, 100);
    EXPECT_GE(score->GetMaxScrollPosition(), lastUnit) << "the Score Window reaches the song's end";
    EXPECT_GE(roll->GetMaxColumn(), lastUnit) << "the Piano Roll reaches the song's end";
    EXPECT_GE(rollFrame->GetScrollBar()->maximum(), lastUnit);

    // The user drags both thumbs to 100.
    DragThumb(score->HBar(), 100);
    DragThumb(rollFrame->GetScrollBar(), 100);
    EXPECT_EQ(score->GetHPosition(), 100);
    EXPECT_EQ(roll->GetScrollColumn(), 100);

    // Play: the windows come back to the play position and their band sits
    // at the time that sounds.
    ASSERT_TRUE(Run(cmd::kTransportPlay));
    ASSERT_FALSE(frame->IsStopped()) << "boxes: " << Boxes();
    ASSERT_TRUE(PumpUntil([&] { return frame->IsPlayTracking() && frame->GetPlayPositionMs() >= 300; }))
        << frame->GetPlayPositionMs();
    const Bands first = ReadBands(score, roll);
    ASSERT_GE(first.scoreTick, 0) << "the Score Window's band is in view at " << first.ms << " ms";
    ASSERT_GE(first.rollTick, 0) << "the Piano Roll's band is in view at " << first.ms << " ms";
    EXPECT_LT(score->GetHPosition(), 100);
    EXPECT_LT(roll->GetScrollColumn(), 100);
    EXPECT_NEAR(SoundingMs(*doc, first.scoreTick), first.ms, 10.0) << "tick " << first.scoreTick;
    EXPECT_NEAR(SoundingMs(*doc, first.rollTick), first.ms, 10.0) << "tick " << first.rollTick;

    // Half a second later the bands have moved on with the play.
    ASSERT_TRUE(PumpUntil([&] { return frame->GetPlayPositionMs() >= first.ms + 500; }));
    const Bands later = ReadBands(score, roll);
    ASSERT_GT(later.scoreTick, first.scoreTick);
    ASSERT_GT(later.rollTick, first.rollTick);
    EXPECT_NEAR(SoundingMs(*doc, later.scoreTick), later.ms, 10.0) << "tick " << later.scoreTick;
    EXPECT_NEAR(SoundingMs(*doc, later.rollTick), later.ms, 10.0) << "tick " << later.rollTick;

    ASSERT_TRUE(Run(cmd::kTransportStop));
    EXPECT_FALSE(frame->IsPlayTracking());
}

// A song of three seconds plays to its end by itself. (A one-second song
// could end, on a loaded machine, before the event loop first ran after
// Play: the first position notice and the end were then handled in one
// pass, and the play was never seen followed.)
TEST_P(PlayPositionJourney, APlayThatEndsByItselfRestsTheTransportAndTheEventListShowsTheNextEdit)
{
    CZR1Doc* doc = StartWithSong(GeneratedSong({0}, 12, 240));
    ASSERT_NE(doc, nullptr);
    CEditorFrame* listFrame = frame->OpenWindow(WindowKind::kEventList);
    ASSERT_NE(listFrame, nullptr);
    auto* events = FindByCtrlId<CEListView>(listFrame, ctl::kEditorView);
    ASSERT_NE(events, nullptr);

    ASSERT_TRUE(Run(cmd::kTransportPlay));
    ASSERT_FALSE(frame->IsStopped()) << "boxes: " << Boxes();
    ASSERT_TRUE(PumpUntil([&] { return frame->IsPlayTracking(); })) << "the play is followed";
    // The ZR-2 device says when its song has ended; the others know it
    // themselves.
    if (Mode() == chip::kZr2) midi.midi.Deliver(kDeviceInput, kDeviceEndOfPlay);
    EXPECT_TRUE(PumpUntil([&] { return frame->IsStopped() && !frame->IsPlayTracking(); }))
        << "stopped " << frame->IsStopped() << ", followed " << frame->IsPlayTracking();
    // No position notice that was still on its way follows the play again.
    QApplication::processEvents();
    EXPECT_FALSE(frame->IsPlayTracking());
    frame->Router().UpdateAll();
    EXPECT_TRUE(frame->Router().Query(cmd::kTransportPlay).IsEnabled());
    EXPECT_FALSE(frame->Router().Query(cmd::kTransportStop).IsEnabled());
    EXPECT_TRUE(frame->GetControlBar()->Play()->isEnabled());
    EXPECT_FALSE(frame->GetControlBar()->Stop()->isEnabled());

    // The next edit: the first two measures duplicated after the song.
    const std::size_t rowsBefore = events->Model().Rows().size();
    ASSERT_GT(rowsBefore, 0u);
    const bool opened = DriveModal<CNoteEditDlg>([&] { Run(cmd::kEditDuplicateMove); },
                                                 [](CNoteEditDlg& dlg) {
                                                     FindByCtrlId<QLineEdit>(&dlg, ctl::kRangeToMeasure)->setText("3");
                                                     FindByCtrlId<QLineEdit>(&dlg, ctl::kRangeTargetMeasure)->setText("20");
                                                     FindByCtrlId<QPushButton>(&dlg, ctl::kRangeOk)->click();
                                                 });
    ASSERT_TRUE(opened) << "Duplicate/Move runs once the transport rests";
    EXPECT_GT(events->Model().Rows().size(), rowsBefore) << "the Event List shows the duplicated events";
}

INSTANTIATE_TEST_SUITE_P(ChipModes, PlayPositionJourney, ::testing::Values(chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5),
                         [](const ::testing::TestParamInfo<ChipMode>& info) {
                             return "ChipMode" + std::to_string(chip::NumberOf(info.param));
                         });

} // namespace
