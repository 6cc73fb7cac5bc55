// What the menus offer acts, and what the song refuses is greyed. The
// program as it ships, in each chip mode, with a song:
// - while the song rests, each command the Window menu offers opens or
//   closes a window or a dialog, or answers with a message: one that would
//   do nothing is greyed;
// - while the song plays, each edit the playing song refuses is greyed in the
//   menu, on the toolbar and behind its keys, with the window in front that
//   takes it, and opens no dialog; once the song stops it is offered again.
#include "program/tests/shipped_program_fixture.h"

#include "app/tests/support/generated_songs.h"
#include "app/window_kind_table.h"

#include <QAction>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// An edit the playing song refuses, with the window in front that takes it.
struct RefusedEdit {
    const char* name;
    int command;
    WindowKind front;
};

struct Installation {
    ChipMode chipMode;
    ContentsClass contentsClass;
    std::vector<RefusedEdit> refused;
};

void PrintTo(const Installation& at, std::ostream* out)
{
    *out << "chip mode " << chip::NumberOf(at.chipMode) << ", contents class " << contents::NumberOf(at.contentsClass);
}

// The song's edits of chip modes 1 and 2 (the Piano Roll takes Erase for its
// stream-PCM row); the information dialogs of chip modes 3 and 5, whose OK a
// playing song refuses.
const std::vector<RefusedEdit> kRangeEdits = {
    {"Edit > Transpose", cmd::kEditTranspose, WindowKind::kScore},
    {"Edit > Duplicate/Move", cmd::kEditDuplicateMove, WindowKind::kScore},
    {"Edit > Erase", cmd::kEditErase, WindowKind::kScore},
    {"Edit > Erase in the Piano Roll", cmd::kEditErase, WindowKind::kPianoRoll},
};
const std::vector<RefusedEdit> kInformation = {
    {"Window > Edit Information", cmd::kWindowEditInformation, WindowKind::kScore},
};

const Installation kInstallations[] = {
    {chip::kZr1, contents::kClass2, kRangeEdits},
    {chip::kZr2, contents::kClass2, kRangeEdits},
    {chip::kZr3, contents::kClass4, kInformation},
    {chip::kZr5, contents::kClass4, kInformation},
};

class OfferedAndRefusedTest : public ShippedProgramWithDeviceTest, public ::testing::WithParamInterface<Installation> {
protected:
    void Pump()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    bool Offered(int id)
    {
        frame->Router().UpdateAll();
        return frame->Router().Query(id).IsEnabled();
    }
    // Runs `act`; the number of modal dialogs it opened (each closed).
    int DialogsOpenedBy(const std::function<void()>& act)
    {
        int dialogs = 0;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++dialogs;
                dialog->reject();
            }
        });
        watch.start();
        act();
        Pump();
        watch.stop();
        return dialogs;
    }
    // What shows: the song's windows and its dialogs.
    std::string Showing()
    {
        std::string shown;
        for (int k = 0; k < kWindowKindCount; ++k)
            if (frame->GetWindow(WindowKind(k))) shown += std::to_string(k) + " ";
        for (std::size_t d = 0; d < kSongDialogCount; ++d)
            if (QWidget* dialog = frame->GetSongDialog(SongDialog(d)); dialog && dialog->isVisible())
                shown += "d" + std::to_string(d) + " ";
        return shown;
    }
};

TEST_P(OfferedAndRefusedTest, OfferedCommandsActAndRefusedEditsAreGreyedWhileTheSongPlays)
{
    const Installation& at = GetParam();
    const std::string song = dir.File("song.mid");
    WriteAll(song, GeneratedSong({0, 1}, 240, 480));
    ASSERT_NO_FATAL_FAILURE(Start(at.chipMode, at.contentsClass, {song}));
    g_repeatOn = 0;
    ASSERT_NE(app.GetDocument(), nullptr);

    // The Window menu while the song rests.
    int offered = 0;
    for (const MenuCommand& command : MenuBarCommands(*frame, "with a song")) {
        if (command.item.find(": Window > ") == std::string::npos || !Offered(command.id)) continue;
        ++offered;
        const std::string before = Showing();
        const std::size_t boxes = fileUi.boxes.size();
        const int dialogs = DialogsOpenedBy([&] { Run(command.id); });
        EXPECT_TRUE(Showing() != before || dialogs > 0 || fileUi.boxes.size() != boxes)
            << command.item << " is offered and does nothing";
    }
    EXPECT_GT(offered, 2);

    // The refused edits, offered while the song rests, greyed while it plays.
    frame->OpenWindow(WindowKind::kScore);
    for (const RefusedEdit& edit : at.refused) {
        frame->OpenWindow(edit.front);
        EXPECT_TRUE(Offered(edit.command)) << edit.name << " while the song rests";
        EXPECT_FALSE(frame->Router().Actions(edit.command).empty()) << edit.name << ": the menu shows it";
    }
    ASSERT_TRUE(Run(cmd::kTransportPlay));
    Pump();
    ASSERT_FALSE(frame->IsStopped()) << "the song plays";
    for (const RefusedEdit& edit : at.refused) {
        frame->OpenWindow(edit.front);
        EXPECT_FALSE(Offered(edit.command)) << edit.name;
        for (QAction* item : frame->Router().Actions(edit.command)) {
            EXPECT_FALSE(item->isEnabled()) << edit.name << ": " << item->text().toStdString();
            // A greyed item's keys do nothing either.
            if (!item->shortcut().isEmpty()) QTest::keySequence(frame, item->shortcut());
        }
        bool ran = true;
        EXPECT_EQ(DialogsOpenedBy([&] { ran = Run(edit.command); }), 0) << edit.name << ": a dialog opened over the playing song";
        EXPECT_FALSE(ran) << edit.name << " runs while the song plays";
        EXPECT_FALSE(frame->IsStopped()) << edit.name << ": the song plays on";
    }
    ASSERT_TRUE(Run(cmd::kTransportStop));
    Pump();
    for (const RefusedEdit& edit : at.refused) {
        frame->OpenWindow(edit.front);
        EXPECT_TRUE(Offered(edit.command)) << edit.name << " once the song stopped";
        for (QAction* item : frame->Router().Actions(edit.command))
            EXPECT_TRUE(item->isEnabled()) << edit.name << ": " << item->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Installations, OfferedAndRefusedTest, ::testing::ValuesIn(kInstallations));

} // namespace
