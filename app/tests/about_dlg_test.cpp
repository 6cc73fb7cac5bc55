// The About dialog: opened by its command, its fields and its library rows.
#include "app/tests/support/startup_fixture.h"

#include "app/about_dlg.h"
#include "app/app_dialog_ids.h"
#include "app/control_ids.h"
#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/tests/support/modal_driver.h"
#include "strings/string_ids.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Checks the About dialog in two ways. Some tests start the application, open the dialog by its
// command through RunAbout and compare the copied labels and library rows, while others call the
// static functions of CAboutDlg directly with tables of inputs. The settings and the profile have
// to be written before InitInstance, and InitInstance has to succeed before the command runs,
// because the router belongs to the main frame. A label that is not found is reported as a failure
// and read as empty text, so the remaining fields are still collected.
QString FieldText(QWidget& dialog, int id)
{
    auto* field = FindByCtrlId<QLabel>(&dialog, id);
    EXPECT_NE(field, nullptr) << id;
    return field ? field->text() : QString();
}

std::vector<std::string> Names(const std::vector<CAboutDlg::Library>& rows)
{
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.fileName);
    return names;
}

} // namespace

class AboutTest : public StartupTest {
protected:
    // Runs About and reads its fields and rows.
    struct AboutView {
        std::map<int, QString> fields;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    // Needs a started application. Everything is copied into plain values while the dialog is
    // open, so callers can compare the result after the dialog has closed.
    AboutView RunAbout()
    {
        AboutView shown;
        // The first callback runs the command that opens the dialog; the second receives the open
        // dialog, reads it and closes it. The result tells whether a CAboutDlg appeared at all,
        // which an empty view alone would not show.
        const bool opened = DriveModal<CAboutDlg>(
            [this] { EXPECT_TRUE(app.GetMainFrame()->Router().Execute(cmd::kAppAbout)); },
            [&](CAboutDlg& dlg) {
                for (int id : {ctl::kAboutZrMode, ctl::kAboutContentsClass, ctl::kAboutDeviceId,
                               ctl::kAboutDeviceVersion, ctl::kAboutEmulatorVersion, ctl::kAboutPellamVersion,
                               ctl::kAboutProgramVersion, ctl::kAboutFirmware1, ctl::kAboutFirmware2})
                    shown.fields[id] = FieldText(dlg, id);
                auto* list = FindByCtrlId<QTreeWidget>(&dlg, ctl::kAboutLibraries);
                EXPECT_NE(list, nullptr);
                // The list pointer is part of the loop condition, so a missing list fails the
                // check above and yields no rows instead of being dereferenced.
                for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                    shown.rows.push_back({list->topLevelItem(i)->text(0).toStdString(),
                                          list->topLevelItem(i)->text(1).toStdString()});
                FindByCtrlId<QPushButton>(&dlg, ctl::kOk)->click();
            });
        EXPECT_TRUE(opened);
        return shown;
    }
};

TEST_F(AboutTest, ChipModeFiveShowsTheModeTheEmulatorAndTheLibraries)
{
    // The arguments are contents class, maker and GV. Class 2 gives the "KWT" text below, and GV 1
    // accounts for the ZRxGVDLL.DLL row.
    WriteIni(2, 1, 1);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    ASSERT_TRUE(app.IsGVAvailable());
    const AboutView shown = RunAbout();
    EXPECT_EQ(shown.fields.at(ctl::kAboutZrMode), "ZR-5");
    EXPECT_EQ(shown.fields.at(ctl::kAboutContentsClass), "KWT");
    EXPECT_EQ(shown.fields.at(ctl::kAboutProgramVersion), "Version 1.3.4.5");
    EXPECT_EQ(shown.fields.at(ctl::kAboutEmulatorVersion), "2") << "the low byte of 0x01040102";
    EXPECT_EQ(shown.fields.at(ctl::kAboutFirmware1), "");
    EXPECT_EQ(shown.fields.at(ctl::kAboutFirmware2), "");
    // This has to stop the test on a mismatch, because the lines below index rows 0 to 4.
    ASSERT_EQ(shown.rows.size(), 5u);
    const char* names[] = {"CnvZR5SMF.DLL", "CnvZR5Orva_SW.DLL", "ZR5Crestcheck.dll", "ZRxGVDLL.DLL", "SmfFold.DLL"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(shown.rows[i].first, names[i]);
    // Built beside the program: versions; the outside libraries are not
    // installed: their rows stay, empty.
    EXPECT_FALSE(shown.rows[0].second.empty());
    EXPECT_EQ(shown.rows[2].second, "");
    EXPECT_EQ(shown.rows[3].second, "");
    EXPECT_FALSE(shown.rows[4].second.empty()) << "SmfFold's own file version";
}

TEST_F(AboutTest, ChipModeOneListsNoLibrary)
{
    WriteIni(2, 1, 0);
    // ATMode=1 in the profile selects the chip mode and must be in place before InitInstance; the
    // mode is asserted before the dialog is opened.
    WriteProfile("[Setting]\nATMode=1\n");
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    ASSERT_EQ(app.GetZRMode(), chip::kZr1);
    const AboutView shown = RunAbout();
    EXPECT_EQ(shown.fields.at(ctl::kAboutZrMode), "ZR-1");
    EXPECT_TRUE(shown.rows.empty());
    EXPECT_EQ(shown.fields.at(ctl::kAboutDeviceId), "") << "no device answers";
}

TEST_F(AboutTest, EmulatorWords)
{
    // Exactly -1 means no version and gives empty text. Otherwise the lowest byte is shown
    // unsigned: 0x7FFFFFFF ends in 0xFF and gives 255.
    EXPECT_EQ(CAboutDlg::EmulatorVersionText(-1), "");
    EXPECT_EQ(CAboutDlg::EmulatorVersionText(0x01040102), "2");
    EXPECT_EQ(CAboutDlg::EmulatorVersionText(0x7FFFFFFF), "255");
    EXPECT_EQ(CAboutDlg::PellamVersionText(-1), "");
    // The three upper bytes are shown and the lowest is dropped, so 0x01020304 gives 1.2.3.
    EXPECT_EQ(CAboutDlg::PellamVersionText(0x01020304), "1.2.3");
    // This value is negative as an int but is not -1, so it still counts as a version, and its top
    // byte 0xFE reads as 254, not as a negative number.
    EXPECT_EQ(CAboutDlg::PellamVersionText(int(0xFE000000u)), "254.0.0");
}

TEST_F(AboutTest, ContentsClassAndDeviceTexts)
{
    // The maker decides the text in classes 1 and 7, where 5 ends in S and 2 in N. Classes 6 and 9
    // have no text.
    const struct {
        ContentsClass contentsClass;
        int maker;
        const char* text;
    } classes[] = {{contents::kClass1, 5, "MLD_S"}, {contents::kClass1, 2, "MLD_N"}, {contents::kClass2, 1, "KWT"}, {contents::kClass3, 1, "KWT"}, {contents::kClass8, 1, "KWT"},
                   {contents::kClass4, 1, "KWT(ORVA/Tunlet)"}, {contents::kClass5, 1, "for Developer"}, {contents::kClass7, 5, "MLD_S for Developer"},
                   {contents::kClass7, 2, "MLD_N for Developer"}, {contents::kClass6, 1, ""}, {contents::kClass9, 1, ""}};
    for (const auto& c : classes)
        EXPECT_EQ(CAboutDlg::ContentsClassText(c.contentsClass, c.maker), c.text) << c.contentsClass;

    // Loaded from the string table, so the comparison follows the table's wording instead of
    // repeating it here.
    const std::string software = [] {
        std::string text;
        StringTable().Load(str::kAboutSoftware, text);
        return text;
    }();
    // State 0 gives the software text and state 1 gives "ZR-1", even in mode 5; otherwise the
    // state has to equal the mode number, so mode 5 with state 4 is empty. Mode number 4 gives
    // empty text even for states 0 and 1.
    const struct {
        ChipMode mode;
        int state;
        std::string text;
    } devices[] = {{chip::kZr1, 0, software}, {chip::kZr1, 1, "ZR-1"}, {chip::kZr1, 2, ""},     {chip::kZr2, 2, "ZR-2"}, {chip::kZr2, 3, ""},
                   {chip::kZr3, 3, "ZR-3"},   {chip::kZr5, 5, "ZR-5"}, {chip::kZr5, 4, ""},     {chip::kZr5, 255, ""},   {chip::FromNumber(4), 0, ""},
                   {chip::kZr3, 0, software}, {chip::kZr5, 1, "ZR-1"}, {chip::FromNumber(4), 1, ""}};
    for (const auto& d : devices) EXPECT_EQ(CAboutDlg::DeviceText(d.mode, d.state), d.text) << d.mode << "/" << d.state;
}

TEST_F(AboutTest, LibraryRowsByModeClassMakerAndGv)
{
    using V = std::vector<std::string>;
    // Whole vectors are compared, so the order of the rows counts as well as their names. GV adds
    // its row just before SmfFold.DLL.
    EXPECT_EQ(Names(CAboutDlg::LibrariesFor(chip::kZr5, contents::kClass2, 1, true)),
              (V{"CnvZR5SMF.DLL", "CnvZR5Orva_SW.DLL", "ZR5Crestcheck.dll", "ZRxGVDLL.DLL", "SmfFold.DLL"}));
    EXPECT_EQ(Names(CAboutDlg::LibrariesFor(chip::kZr5, contents::kClass4, 1, false)),
              (V{"CnvZR5SMF.DLL", "CnvZR5OrvaTunlet_SW.DLL", "SmfFold.DLL"}));
    EXPECT_EQ(Names(CAboutDlg::LibrariesFor(chip::kZr3, contents::kClass7, 2, false)),
              (V{"CnvZR3SMF.DLL", "CnvZR3MFi_N.DLL", "Crestcheck.DLL", "SmfFold.DLL"}));
    EXPECT_EQ(Names(CAboutDlg::LibrariesFor(chip::kZr5, contents::kClass1, 5, false)),
              (V{"CnvZR5SMF.DLL", "CnvZR5MLD_SS.DLL", "ZR5Crestcheck.dll", "SmfFold.DLL"}));
    EXPECT_EQ(Names(CAboutDlg::LibrariesFor(chip::kZr5, contents::kClass7, 2, true)),
              (V{"CnvZR5SMF.DLL", "CnvZR5MFiDEV_N.DLL", "ZR5Crestcheck.dll", "ZRxGVDLL.DLL", "SmfFold.DLL"}));
    EXPECT_EQ(Names(CAboutDlg::LibrariesFor(chip::kZr3, contents::kClass6, 5, false)),
              (V{"CnvZR3SMF.DLL", "CnvZR3MFiTunlet_N.DLL", "SmfFold.DLL"}));
    EXPECT_EQ(Names(CAboutDlg::LibrariesFor(chip::kZr3, contents::kClass1, 8, false)),
              (V{"CnvZR3SMF.DLL", "CnvZR3MLD_A.DLL", "Crestcheck.DLL", "SmfFold.DLL"}));
    // Without a contents class only SmfFold.DLL is left: even the GV row is missing although GV is
    // on.
    EXPECT_EQ(Names(CAboutDlg::LibrariesFor(chip::kZr3, ContentsClass(), 1, true)), (V{"SmfFold.DLL"}));
    EXPECT_TRUE(CAboutDlg::LibrariesFor(chip::kZr1, contents::kClass2, 1, true).empty());
    EXPECT_TRUE(CAboutDlg::LibrariesFor(chip::kZr2, contents::kClass2, 1, true).empty());
}

TEST_F(AboutTest, OpensWhereItWasLastClosed)
{
    WriteIni(2, 1, 0);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    // Returns whether the dialog appeared, so that each of the two openings can be asserted. Both
    // run in the same started application.
    auto run = [this](const std::function<void(CAboutDlg&)>& drive) {
        return DriveModal<CAboutDlg>([this] { app.GetMainFrame()->Router().Execute(cmd::kAppAbout); }, drive);
    };
    ASSERT_TRUE(run([](CAboutDlg& dlg) {
        // The move comes before accept, so the dialog closes at the position that the second
        // opening has to show.
        dlg.move(123, 77);
        dlg.accept();
    }));
    QPoint opened;
    ASSERT_TRUE(run([&](CAboutDlg& dlg) {
        opened = dlg.pos();
        dlg.accept();
    }));
    EXPECT_EQ(opened, QPoint(123, 77));
}
