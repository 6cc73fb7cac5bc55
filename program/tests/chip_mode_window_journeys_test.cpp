// Journeys through the program as it ships in chip modes 1 and 2.
#include "program/tests/shipped_program_fixture.h"

#include "app/tests/support/generated_songs.h"
#include "app/control_bar.h"
#include <QApplication>
#include <QToolButton>
#include <QToolBar>
#include <QAction>
#include "core/services/modes.h"
#include "strings/string_ids.h"

#include <filesystem>

namespace {

class ChipModeJourneyTest : public ShippedProgramTest {
protected:
    ScriptedFileUi fileUi;
    void SetUp() override
    {
        ShippedProgramTest::SetUp();
        app.SetUiServices(&fileUi);
    }
};

} // namespace

TEST_F(ChipModeJourneyTest, Explore)
{
    for (int mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(mode);
        const std::string song = dir.File("song.mid");
        WriteAll(song, GeneratedSong({0}, 6, 240));
        ASSERT_NO_FATAL_FAILURE(Start(mode, 2, {song}));
        fileUi.files = {dir.File("saved.mmf")};
        EXPECT_TRUE(Run(cmd::kFileSaveAs));
        EXPECT_TRUE(std::filesystem::exists(dir.File("saved.mmf")));
        fileUi.boxes.clear();
        fileUi.files = {dir.File("saved.mmf")};
        EXPECT_TRUE(Run(cmd::kFileOpen));
        for (auto& b : fileUi.boxes) std::printf("box %d %s\n", b.id, b.text.c_str());
        std::printf("doc %p filelist %p play %d\n", (void*)app.GetDocument(), (void*)frame->GetWindow(WindowKind::kFileList),
                    int(frame->Router().Query(cmd::kTransportPlay).IsEnabled()));
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        std::printf("bar play %d\n", int(frame->GetControlBar()->Play()->isEnabled()));
        for (QToolBar* tb : frame->findChildren<QToolBar*>())
            for (QAction* a : tb->actions())
                if (a->property("sqCommandId").isValid() || true) if (a->isEnabled() && a->isVisible()) std::printf("  enabled action %s\n", qPrintable(a->text()));
        app.ExitInstance();
        frame = nullptr;
    }
}
