// The services record: what it installs is there while it lives and gone
// after it; the main frame's part follows the frame.
#include "app/program_services.h"
#include "app/tests/support/startup_fixture.h"

#include "core/services/app_services.h"
#include "core/services/document_io_services.h"
#include "core/services/output_image_services.h"
#include "core/services/tool_smf_codec_services.h"
#include "core/document/zr1_doc.h"

class ProgramServicesTest : public StartupTest {};

TEST_F(ProgramServicesTest, TheRecordInstallsItsPartsAndRemovesThemWhenItGoes)
{
    CZR1Doc doc;
    // With no record in place the codec service hands out no codec, and the checks after the block
    // look for this same state again.
    EXPECT_EQ(ToolSmfCodecs().CreateCodec(doc), nullptr);
    {
        CProgramServices record(app, CProgramServices::kDocuments | CProgramServices::kFrame);
        app.SetServices(&record);
        EXPECT_NE(ToolSmfCodecs().CreateCodec(doc), nullptr);
        EXPECT_EQ(&app.Services(), &record);
        {
            // The frame has a block of its own inside the record's, so it is destroyed first and
            // its removal can be checked while the record still stands.
            CMainFrame frame(app);
            EXPECT_EQ(&MainFrame(), static_cast<IMainFrameServices*>(&frame));
        }
        // The frame took its part back as it went.
        EXPECT_EQ(dynamic_cast<CMainFrame*>(&MainFrame()), nullptr);
    }
    EXPECT_EQ(ToolSmfCodecs().CreateCodec(doc), nullptr);
    // The application was given the record's address, so that pointer has to be cleared before the
    // record is gone.
    EXPECT_EQ(app.GetServices(), nullptr);
}

TEST_F(ProgramServicesTest, AnApplicationStartedWithoutARecordMakesItsOwnForItsRun)
{
    WriteIni(4);
    // This test makes no SetServices() call first, so the services found afterwards come from the
    // start itself.
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    ASSERT_NE(app.GetServices(), nullptr);
    CZR1Doc doc;
    EXPECT_NE(ToolSmfCodecs().CreateCodec(doc), nullptr);
    EXPECT_EQ(dynamic_cast<CMainFrame*>(&MainFrame()), app.GetMainFrame());
    app.ExitInstance();
    EXPECT_EQ(app.GetServices(), nullptr);
    EXPECT_EQ(ToolSmfCodecs().CreateCodec(doc), nullptr);
    // The cast gives null once MainFrame() refers to something other than a CMainFrame.
    EXPECT_EQ(dynamic_cast<CMainFrame*>(&MainFrame()), nullptr);
}
