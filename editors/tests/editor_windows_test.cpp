// The path every window takes: the program's registration installs the
// layer's makers when the main frame is made, the window's command opens it
// through the router, and its controls are found by id.
#include "editors/access_log_view.h"
#include "editors/editor_windows.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/tests/support/startup_fixture.h"

#include <QMdiArea>

namespace {

class EditorWindowsTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        app.SetWindowRegistration([](CMainFrame& frame) { RegisterEditorWindows(frame); });
        WriteIni(4, 1, 1);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
    }
    CMainFrame* frame = nullptr;
};

TEST_F(EditorWindowsTest, TheFileAccessLogOpensByItsCommandThroughTheRegisteredMaker)
{
    EXPECT_TRUE(frame->HasWindowMaker(WindowKind::kAccessLog)) << "installed when the frame was made";
    ASSERT_EQ(frame->GetWindow(WindowKind::kAccessLog), nullptr);

    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowAccessLog));
    CEditorFrame* window = frame->GetWindow(WindowKind::kAccessLog);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(frame->MdiArea()->subWindowList().contains(window));
    EXPECT_NE(FindByCtrlId<CAccessLogView>(window, ctl::kEditorView), nullptr)
        << "the view is the one the editors layer made, found by its control id";
    EXPECT_TRUE(frame->Router().Query(cmd::kWindowAccessLog).IsChecked());

    // The same command closes it again.
    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowAccessLog));
    EXPECT_EQ(frame->GetWindow(WindowKind::kAccessLog), nullptr);
}

TEST_F(EditorWindowsTest, AKindNoLayerRegisteredStillOpensAnEmptyView)
{
    EXPECT_FALSE(frame->HasWindowMaker(WindowKind::kGvScriptMap));
    CEditorFrame* window = frame->OpenWindow(WindowKind::kGvScriptMap);
    ASSERT_NE(window, nullptr);
    QWidget* view = FindByCtrlId(window, ctl::kEditorView);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(qobject_cast<CAccessLogView*>(view), nullptr);
}

} // namespace
