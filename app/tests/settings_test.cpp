/*
 * Checks the settings the application takes from ZR5_AT.ini and from its profile, and the queries,
 * setters and start-up rules built on them. The table tests put the profile values, the interface
 * language and the installation in place first, then call the getter, setter or rule and compare
 * both the answer in memory and what the profile holds. Order matters: the language and the
 * profile values go in before Install or ReadIniFile, since the results depend on them. The
 * fixture's app and its profile last through a whole test, so rows that must not see each other's
 * values call FreshProfile or build their own CKwtApp. The closing tests read the same application
 * through the global App() services.
 */
#include "app/kwt_app_services.h"
#include "app/profile_values.h"
#include "app/tests/support/app_test_support.h"

using namespace settings;

// ------------------------------------------------------ initialisation file

TEST_F(AppTest, InitialisationFileValues)
{
    // What one file text must give in one language. Where the mode is refused, the class and maker
    // are expected as in an application that has read nothing: a default ContentsClass and maker
    // 0.
    struct Case {
        const char* content;
        ResLanguage language;
        CKwtApp::IniStatus status;
        ContentsClass contentsClass;
        int makerId;
    };
    // ZRMode must be 5 or nothing else counts. Section and key names match in any case, and
    // leading zeros are harmless, so "05" is 5. A class that is absent or not a number gives class
    // 9. Number 3 depends on the language: class 2 in Japanese, class 9 in English. Makers run
    // from 1 to 8; with 0 or 9 the status is kIniBadMaker and the maker reads 0, though the class
    // is still set.
    const Case cases[] = {
        {"", ResLanguage::English, CKwtApp::kIniBadMode, ContentsClass(), 0},
        {"[Setting]\nZRMode=3\n", ResLanguage::English, CKwtApp::kIniBadMode, ContentsClass(), 0},
        {"[Setting]\nZRMode=5\n", ResLanguage::English, CKwtApp::kIniOk, contents::kClass9, 1},
        {"[setting]\nzrmode=05\ncontentsclass=07\nmakerid=2\n", ResLanguage::English, CKwtApp::kIniOk, contents::kClass7, 2},
        {"[Setting]\nZRMode=5\nContentsClass=1\n", ResLanguage::English, CKwtApp::kIniOk, contents::kClass1, 1},
        {"[Setting]\nZRMode=5\nContentsClass=4\nMakerID=8\n", ResLanguage::English, CKwtApp::kIniOk, contents::kClass4, 8},
        {"[Setting]\nZRMode=5\nContentsClass=3\n", ResLanguage::English, CKwtApp::kIniOk, contents::kClass9, 1},
        {"[Setting]\nZRMode=5\nContentsClass=3\n", ResLanguage::Japanese, CKwtApp::kIniOk, contents::kClass2, 1},
        {"[Setting]\nZRMode=5\nContentsClass=9\n", ResLanguage::Korean, CKwtApp::kIniOk, contents::kClass9, 1},
        {"[Setting]\nZRMode=5\nContentsClass=seven\n", ResLanguage::English, CKwtApp::kIniOk, contents::kClass9, 1},
        {"[Setting]\nZRMode=5\nMakerID=0\n", ResLanguage::English, CKwtApp::kIniBadMaker, contents::kClass9, 0},
        {"[Setting]\nZRMode=5\nMakerID=9\n", ResLanguage::English, CKwtApp::kIniBadMaker, contents::kClass9, 0},
        {"[Other]\nZRMode=5\n", ResLanguage::English, CKwtApp::kIniBadMode, ContentsClass(), 0},
    };
    for (const auto& c : cases) {
        // A new application for each row, so that a class or maker read from the previous text
        // cannot pass for this row's result.
        CKwtApp fresh;
        fresh.SetProgramDir(dir.Path());
        WriteAll(dir.File("ZR5_AT.ini"), c.content);
        // Has to come before ReadIniFile, because the language decides how a class number is
        // understood.
        SetLanguage(c.language);
        EXPECT_EQ(fresh.ReadIniFile(), c.status) << c.content;
        EXPECT_EQ(fresh.GetContentsClass(), c.contentsClass) << c.content;
        EXPECT_EQ(fresh.GetIniContentsClass(), c.contentsClass) << c.content;
        EXPECT_EQ(fresh.GetMakerID(), c.makerId) << c.content;
    }
}

TEST_F(AppTest, InitialisationFileValuesAreReadAsTextOfUpTo255Characters)
{
    platform::IniFile ini;
    ini.SetString("Setting", "ZRMode", std::string(255, ' ') + "5");
    ini.SetString("Setting", "GV", "1");
    EXPECT_EQ(CKwtApp::ReadIniValue(ini, kIniGV), 1);
    // Blanks on either side of the number do not count.
    ini.SetString("Setting", "MakerID", "  3  ");
    EXPECT_EQ(CKwtApp::ReadIniValue(ini, kIniMakerID), 3);
    // The defaults for absent keys. Only the maker has one that is valid in itself, 1; mode 0
    // makes ReadIniFile answer kIniBadMode, and class 0 ends as class 9.
    platform::IniFile empty;
    EXPECT_EQ(CKwtApp::ReadIniValue(empty, kIniZRMode), 0);
    EXPECT_EQ(CKwtApp::ReadIniValue(empty, kIniContentsClass), 0);
    EXPECT_EQ(CKwtApp::ReadIniValue(empty, kIniMakerID), 1);
    EXPECT_EQ(CKwtApp::ReadIniValue(empty, kIniGV), 0);
}

TEST_F(AppTest, InitialisationFilePath)
{
    std::string path = "unchanged";
    // This application has no program folder, so BuildIniPath has nothing to build from and must
    // leave the caller's string untouched.
    CKwtApp bare;
    bare.BuildIniPath(path);
    EXPECT_EQ(path, "unchanged");
    app.BuildIniPath(path);
    EXPECT_EQ(path, dir.Path() + "ZR5_AT.ini");

    WriteAll(dir.File("elsewhere.ini"), "[Setting]\nZRMode=5\nContentsClass=4\n");
    // The variable takes the place of the program folder's path, even for an application that has
    // no such folder. It is set only now because it would override the path expected just above.
    ScopedEnv over("SONQUILL_INI", dir.File("elsewhere.ini").c_str());
    bare.BuildIniPath(path);
    EXPECT_EQ(path, dir.File("elsewhere.ini"));
    EXPECT_EQ(bare.ReadIniFile(), CKwtApp::kIniOk);
    EXPECT_EQ(bare.GetContentsClass(), contents::kClass4);
}

// ---------------------------------------------------------- profile values

namespace {

// One profile setting and what it reads as while its key is absent. The table serves both the
// round-trip test and the test of damaged profiles.
struct ValueCase {
    const ProfileValue* value;
    int expectedDefault;
};

// The code type defaults of 35 hold for the language the fixture starts in; in Japanese or Korean
// the same absent keys read differently, as CodeTypeDefaultsFollowTheInterfaceLanguage shows.
const ValueCase kValues[] = {
    {&kOutputType, 1},       {&kCOMPort, 0},           {&kATMode, 5},           {&kGV, 1},
    {&kGVSG, 0},             {&kGVType, 0},            {&kMobileType, 1},       {&kModeSetting, 0},
    {&kOutputFormat, 3},     {&kMIDIDeviceThruIn, 0},  {&kMIDIDeviceThruOut, 0}, {&kOriginPch, 0},
    {&kOriginNote, 0},       {&kBlinkLED, 0},          {&kBlinkMTR, 0},         {&kCodeTypeVentra, 0},
    {&kCodeTypeTavrin, 35},  {&kCodeTypeORVATunlet, 35}, {&kCodeTypeORVA, 35},
};

} // namespace

TEST_F(AppTest, EveryProfileValueHasItsDefaultAndReadsBackWhatWasWritten)
{
    // Has to run before anything is written, while each answer can come only from the defaults.
    for (const auto& c : kValues) EXPECT_EQ(app.GetProfileValue(*c.value), c.expectedDefault) << c.value->key;
    for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(app.GetDefaultDir(kind), "");

    int n = 0;
    // Each setting gets its own number, 100 for the first row, 101 for the next and so on, so two
    // settings that shared a key would show up as a wrong value on reading back.
    for (const auto& c : kValues) ASSERT_TRUE(app.WriteProfileValue(*c.value, 100 + n++)) << c.value->key;
    // A blank inside a path and the UTF-8 bytes of a Chinese character must both survive the
    // profile.
    const char* dirs[4] = {"/in", "/out dir", "/sound", "/voice/\xE4\xB8\xAD"};
    for (int kind = 0; kind < 4; ++kind) ASSERT_TRUE(app.WriteProfileText(kDefaultDirs[kind], dirs[kind]));

    // A second application on the same file shows that the values reached the disk while the first
    // one was still in use.
    CKwtApp reread;
    reread.OpenProfile(ProfilePath());
    // Counting starts again at 100, so the rows must be read in the order they were written.
    n = 0;
    for (const auto& c : kValues) EXPECT_EQ(reread.GetProfileValue(*c.value), 100 + n++) << c.value->key;
    for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(reread.GetDefaultDir(kind), dirs[kind]);
    // Kinds run from 0 to 3. The numbers just outside give an empty text and must not reach past
    // the table of folders.
    EXPECT_EQ(reread.GetDefaultDir(4), "");
    EXPECT_EQ(reread.GetDefaultDir(-1), "");
    EXPECT_EQ(reread.GetProfileInt("setting", "outputtype", -5), 100); // names compare case-insensitively
}

TEST_F(AppTest, CodeTypeDefaultsFollowTheInterfaceLanguage)
{
    // Nothing is written here: the default is worked out at the time of reading, so the same
    // application answers 0, then 2, then 35 as the language changes. CodeTypeVentra does not
    // follow the language and stays 0.
    SetLanguage(ResLanguage::Japanese);
    EXPECT_EQ(app.GetProfileValue(kCodeTypeORVA), 0);
    SetLanguage(ResLanguage::Korean);
    EXPECT_EQ(app.GetProfileValue(kCodeTypeTavrin), 2);
    SetLanguage(ResLanguage::Chinese);
    EXPECT_EQ(app.GetProfileValue(kCodeTypeORVATunlet), 35);
    EXPECT_EQ(app.GetProfileValue(kCodeTypeVentra), 0);
}

TEST_F(AppTest, ACorruptOrMissingProfileGivesTheDefaults)
{
    std::filesystem::create_directories(dir.File("config/Sonquill"));
    // The length is given because the text begins with a zero byte, where a plain C string would
    // end. After it come a section name without its closing bracket, an entry without a key and a
    // key without a value.
    WriteAll(ProfilePath(), std::string("\x00\xFF[Setting\n=3\nOutputType\n\x01\x02garbage", 33));
    // The second path lies in a folder that does not exist, so a profile that cannot be opened
    // must act like an empty one.
    for (const std::string& path : {ProfilePath(), std::string("/nonexistent/Tavrin.ini")}) {
        CKwtApp fresh;
        fresh.OpenProfile(path);
        for (const auto& c : kValues) EXPECT_EQ(fresh.GetProfileValue(*c.value), c.expectedDefault) << c.value->key;
        for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(fresh.GetDefaultDir(kind), "");
    }
}

TEST_F(AppTest, ProfileSectionsOfOtherPartsKeepTheirValues)
{
    // The backslashes are part of the section names: Setting\Volume and Setting\Volume\Preset2 are
    // separate sections, and a value in one does not disturb the other.
    ASSERT_TRUE(app.WriteProfileInt("Setting\\Volume", "Preset", 2));
    ASSERT_TRUE(app.WriteProfileInt("Setting\\Volume\\Preset2", "MV", 100));
    ASSERT_TRUE(app.WriteProfileInt("WindowState", "CEListFrm", 1));
    const std::vector<std::uint8_t> bar = {1, 0, 0xFE, 0x7F};
    ASSERT_TRUE(app.WriteProfileBinary("ToolBarState5", "BarData", bar));
    // The value stored above was 1, so reading the default 0 after reopening shows that the
    // deletion, too, reached the file.
    ASSERT_TRUE(app.DeleteProfileSection("WindowState"));

    CKwtApp reread;
    reread.OpenProfile(ProfilePath());
    EXPECT_EQ(reread.GetProfileInt("Setting\\Volume", "Preset", 0), 2);
    EXPECT_EQ(reread.GetProfileInt("Setting\\Volume\\Preset2", "MV", 0), 100);
    EXPECT_EQ(reread.GetProfileInt("WindowState", "CEListFrm", 0), 0);
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(reread.GetProfileBinary("ToolBarState5", "BarData", back));
    EXPECT_EQ(back, bar);
}

TEST(Profile, TheProgramsProfileIsNamedAfterTheMakerKey)
{
    TempDir dir;
    // Must be in place before the profile's path is formed, or the test would write to the profile
    // of the user who runs it.
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path().c_str());
    CKwtApp app;
    app.SetRegistryKey(kMakerKey);
    EXPECT_EQ(app.Profile().Path(), dir.Path() + "Sonquill/Tavrin.ini");
    ASSERT_TRUE(app.WriteProfileValue(kOutputType, 0));
    // The whole file is compared: writing one value must not store the defaults of the others
    // along with it.
    EXPECT_EQ(ReadAll(dir.Path() + "Sonquill/Tavrin.ini"), "[Setting]\nOutputType=0\n");
}

// ---------------------------------------------------------- mode queries

TEST_F(AppTest, ChipModeChangesReachTheWindowsOnlyOnceAMainWindowExists)
{
    EXPECT_EQ(app.GetZRMode(), chip::kZr1);
    // Without a main window the change still succeeds and returns 1, but no window is told of it.
    windows.mainWindow = false;
    EXPECT_EQ(app.SetZRMode(chip::kZr3), 1);
    EXPECT_TRUE(windows.chipModes.empty());
    windows.mainWindow = true;
    EXPECT_EQ(app.SetZRMode(chip::kZr5), 1);
    EXPECT_EQ(app.GetZRMode(), chip::kZr5);
    // Only the change to kZr5 is in the list. The earlier one to kZr3 is not delivered late once a
    // main window exists.
    EXPECT_EQ(windows.chipModes, std::vector<ChipMode>{chip::kZr5});
}

TEST_F(AppTest, GvQueriesByModeClassLanguageAndSwitches)
{
    // A row's inputs, then the three answers. GV is available when the ini file has GV=1 and the
    // class is one that supports it (2, 3, 5, 7 and 8 here). It is on when, besides, the chip mode
    // allows it and the profile switch is 1. GVSG then follows its own switch in Japanese, Korean
    // and Chinese, while in English class 2 has it on even with the switch at 0.
    struct Case {
        ContentsClass contentsClass;
        int maker;
        bool gvInstalled;
        ChipMode chipMode;
        int gvProfile, gvsgProfile, mobileType;
        ResLanguage language;
        bool available, gvOn, gvsgOn;
    };
    const Case cases[] = {
        {contents::kClass2, 1, true, chip::kZr5, 1, 0, 1, ResLanguage::English, true, true, true},
        {contents::kClass2, 1, true, chip::kZr3, 1, 0, 1, ResLanguage::English, true, false, false}, // chip mode 3: no GV
        {contents::kClass2, 1, true, chip::kZr5, 0, 0, 1, ResLanguage::English, true, false, false},
        {contents::kClass2, 1, false, chip::kZr5, 1, 0, 1, ResLanguage::English, false, false, false},
        {contents::kClass3, 1, true, chip::kZr5, 1, 0, 1, ResLanguage::Japanese, true, true, false},
        {contents::kClass5, 1, true, chip::kZr5, 1, 0, 1, ResLanguage::Korean, true, true, false},
        {contents::kClass5, 1, true, chip::kZr5, 1, 1, 1, ResLanguage::Korean, true, true, true},
        {contents::kClass8, 1, true, chip::kZr5, 1, 1, 1, ResLanguage::Chinese, true, true, true},
        {contents::kClass9, 1, true, chip::kZr5, 1, 0, 1, ResLanguage::English, false, false, false},
        {contents::kClass4, 1, true, chip::kZr5, 1, 0, 1, ResLanguage::English, false, false, false},
        {contents::kClass7, 1, true, chip::kZr5, 1, 0, 2, ResLanguage::English, true, true, false},  // GVSG only for 2, 3, 5, 8
        {contents::kClass7, 1, true, chip::kZr5, 1, 0, 1, ResLanguage::English, true, false, false}, // needs Mobile Type 2
        {contents::kClass1, 5, true, chip::kZr5, 1, 0, 2, ResLanguage::English, false, false, false},
    };
    for (const auto& c : cases) {
        CKwtApp fresh;
        fresh.SetProgramDir(dir.Path());
        // The pointer difference is the row's index, so the rows use gv0.ini, gv1.ini and so on,
        // and no switch carries over from one to the next.
        fresh.OpenProfile(dir.File("gv" + std::to_string(&c - cases) + ".ini"));
        fresh.WriteProfileValue(kGV, c.gvProfile);
        fresh.WriteProfileValue(kGVSG, c.gvsgProfile);
        fresh.WriteProfileValue(kMobileType, c.mobileType);
        SetLanguage(c.language);
        WriteAll(dir.File("ZR5_AT.ini"), "[Setting]\nZRMode=5\nContentsClass=" + std::to_string(contents::NumberOf(c.contentsClass)) +
                                             "\nMakerID=" + std::to_string(c.maker) +
                                             "\nGV=" + (c.gvInstalled ? "1" : "0") + "\n");
        ASSERT_EQ(fresh.ReadIniFile(), CKwtApp::kIniOk);
        // Sets the row's class over the one from the file, since ReadIniFile may turn a number
        // into another class. In Japanese, for example, ContentsClass=3 is read as class 2, and
        // the row for class 3 would test the wrong one.
        fresh.SetContentsClass(c.contentsClass);
        fresh.ApplyProfileSettings();
        // Comes after the profile settings so that the row's chip mode is the one in force when
        // the queries are made.
        fresh.SetZRMode(c.chipMode);
        const std::string label = "class " + std::to_string(contents::NumberOf(c.contentsClass)) + " maker " + std::to_string(c.maker);
        EXPECT_EQ(fresh.IsGVAvailable(), c.available) << label;
        EXPECT_EQ(fresh.IsGVOn(), c.gvOn) << label;
        EXPECT_EQ(fresh.IsGVSGOn(), c.gvsgOn) << label;
    }
}

TEST_F(AppTest, SetGvOnStoresOnlyWhenAvailableButAlwaysWrites)
{
    // GV is not installed here, so SetGVOn still answers true but the switch in memory stays off.
    // The return value tells nothing about whether GV is now on; IsGVOn does.
    Install(contents::kClass2, 1, false);
    EXPECT_TRUE(app.SetGVOn(true));
    EXPECT_FALSE(app.IsGVOn());
    EXPECT_EQ(app.GetProfileValue(kGV), 1);
    app.SetGVAvailable(true);
    EXPECT_TRUE(app.SetGVOn(true));
    EXPECT_TRUE(app.IsGVOn());
    EXPECT_TRUE(app.SetGVOn(false));
    EXPECT_FALSE(app.IsGVOn());
    EXPECT_EQ(app.GetProfileValue(kGV), 0);
}

TEST_F(AppTest, CodeTypeSetter)
{
    // Some types are replaced by the language's default before they are stored: in Korean class 2
    // turns 3 into 2, and in Japanese class 4 turns 36 into 0. Class 5 stores 3 and even 200 as
    // given.
    struct Case {
        ContentsClass contentsClass;
        ResLanguage language;
        int inProfile; // code type in the profile before start-up, -1 none
        int type, stored;
        bool written;
    };
    const Case cases[] = {
        {contents::kClass2, ResLanguage::Korean, 1, 3, 2, true},
        {contents::kClass5, ResLanguage::Korean, 1, 3, 3, true},
        {contents::kClass8, ResLanguage::English, -1, 1, 1, true},
        {contents::kClass4, ResLanguage::Japanese, 1, 36, 0, true},
        {contents::kClass4, ResLanguage::English, -1, 35, 35, false}, // the language default it already holds
        {contents::kClass5, ResLanguage::English, -1, 200, 200, true},
        {contents::kClass1, ResLanguage::English, -1, 1, 35, false},  // other classes change nothing
        {contents::kClass9, ResLanguage::English, -1, 1, 35, false},
    };
    for (const auto& c : cases) {
        FreshProfile();
        const char* key = c.contentsClass == contents::kClass4 ? "CodeTypeORVATunlet" : c.contentsClass == contents::kClass5 ? "CodeTypeORVA" : "CodeTypeTavrin";
        // Without this value some rows could not show a write. In Korean an empty profile already
        // gives 2, so class 2 turning 3 into 2 would be no change; starting from 1 it is one. It
        // must be written before Install, which loads it.
        if (c.inProfile >= 0) app.WriteProfileInt("InfoWindow", key, c.inProfile);
        SetLanguage(c.language);
        Install(c.contentsClass, 1, false);
        EXPECT_TRUE(app.SetCodeType(c.type));
        const std::string label = "class " + std::to_string(contents::NumberOf(c.contentsClass)) + " type " + std::to_string(c.type);
        EXPECT_EQ(app.GetCodeType(), c.stored) << label;
        // The whole section must be empty, not just this key, so a setter that wrote under another
        // class's key would be caught as well.
        if (c.written) EXPECT_EQ(app.GetProfileInt("InfoWindow", key, -1), c.stored) << label;
        else EXPECT_TRUE(app.Profile().KeyNames("InfoWindow").empty()) << label;
    }
}

TEST_F(AppTest, VentraCodeTypeSetter)
{
    // Only classes 1 and 7 take this code type, and not for maker 1. A space is 32 as a number,
    // which is why that row expects 32. The last column tells whether the key must exist
    // afterwards: a value equal to the one already held is not written.
    struct Case {
        ContentsClass contentsClass;
        int maker, type;
        int stored;
        bool written;
    };
    const Case cases[] = {
        {contents::kClass7, 5, ' ', 35, false}, // maker 5 keeps its fixed 35
        {contents::kClass7, 2, ' ', 32, true},
        {contents::kClass1, 2, 35, 35, true},
        {contents::kClass1, 2, 7, 0, false}, // becomes 0, which it already is
        {contents::kClass1, 1, 35, 0, false},
        {contents::kClass2, 2, 35, 0, false},
    };
    for (const auto& c : cases) {
        FreshProfile();
        Install(c.contentsClass, c.maker, false);
        EXPECT_TRUE(app.SetVentraCodeType(c.type));
        const std::string label = "class " + std::to_string(contents::NumberOf(c.contentsClass)) + " maker " + std::to_string(c.maker);
        EXPECT_EQ(app.GetVentraCodeType(), c.stored) << label;
        EXPECT_EQ(app.Profile().HasKey("InfoWindow", "CodeTypeVentra"), c.written) << label;
    }
}

TEST_F(AppTest, CodeTypeSettersReportAFailedWrite)
{
    Install(contents::kClass5, 2, false);
    // A plain file stands where the profile's folder should be, so the folder cannot be made and
    // saving fails.
    WriteAll(dir.File("blocker"), "not a folder");
    app.OpenProfile(dir.File("blocker/Tavrin.ini"));
    EXPECT_FALSE(app.SetCodeType(1));
    // The new type is kept in memory although it could not be saved. That is why the next call,
    // with the same type, finds no change and returns true: true does not mean that the value is
    // on disk.
    EXPECT_EQ(app.GetCodeType(), 1);
    EXPECT_TRUE(app.SetCodeType(1)); // unchanged: nothing to write

    // The blocked profile is still the open one. The change from 0 to 35 calls for a write, and
    // the failure must be reported by this setter too.
    Install(contents::kClass7, 2, false);
    EXPECT_FALSE(app.SetVentraCodeType(35));
}

TEST_F(AppTest, ModeSetting2)
{
    // Two groups of rows answer true, both in chip mode 5. Classes 2, 5 and 8 need GV off; classes
    // 1 and 7 need maker 5, and for class 7 GV may even be on. Classes 4, 6 and 9 answer false.
    struct Case {
        ContentsClass contentsClass;
        int maker;
        ChipMode mode;
        bool gvOn, result;
    };
    const Case cases[] = {
        {contents::kClass2, 1, chip::kZr5, false, true}, {contents::kClass2, 1, chip::kZr5, true, false}, {contents::kClass3, 1, chip::kZr3, false, false}, {contents::kClass5, 1, chip::kZr5, false, true},
        {contents::kClass8, 1, chip::kZr5, true, false}, {contents::kClass1, 5, chip::kZr5, false, true}, {contents::kClass1, 2, chip::kZr5, false, false}, {contents::kClass7, 5, chip::kZr5, true, true},
        {contents::kClass4, 1, chip::kZr5, false, false}, {contents::kClass9, 1, chip::kZr5, false, false}, {contents::kClass6, 1, chip::kZr5, false, false}, {contents::kClass1, 5, chip::kZr2, false, false},
    };
    for (const auto& c : cases) {
        Install(c.contentsClass, c.maker, false);
        EXPECT_EQ(app.CanUseModeSetting2(c.mode, c.gvOn), c.result)
            << "class " << c.contentsClass << " maker " << c.maker << " mode " << c.mode << " gv " << c.gvOn;
    }
    // Without arguments: the current chip mode and GV switch.
    app.WriteProfileValue(kGV, 1);
    Install(contents::kClass2, 1, true, chip::kZr5);
    EXPECT_FALSE(app.CanUseModeSetting2());
    // From here each step changes one condition: turning GV off makes the setting usable, and
    // leaving chip mode 5 takes it away again.
    app.SetGVOn(false);
    EXPECT_TRUE(app.CanUseModeSetting2());
    app.SetZRMode(chip::kZr3);
    EXPECT_FALSE(app.CanUseModeSetting2());
}

TEST_F(AppTest, DefaultLyricCodeType)
{
    // With GV-Script on the default is type 4 whatever the language, as the two Chinese rows show:
    // 5 with the switch at 0, 4 with it at 1.
    struct Case {
        ResLanguage language;
        int gvsg;
        int type;
    };
    const Case cases[] = {
        {ResLanguage::English, 0, 4},  // GV-Script on for other languages whenever GV is on
        {ResLanguage::Japanese, 0, 2}, {ResLanguage::Korean, 0, 3}, {ResLanguage::Chinese, 0, 5},
        {ResLanguage::Chinese, 1, 4},
    };
    for (const auto& c : cases) {
        FreshProfile();
        app.WriteProfileValue(kGVSG, c.gvsg);
        SetLanguage(c.language);
        Install(contents::kClass2, 1, true);
        // Goes one past the types in the table at both ends, so that exactly one type is the
        // default and numbers outside are refused.
        for (int type = -1; type <= 6; ++type) EXPECT_EQ(app.IsDefaultLyricCodeType(type), type == c.type) << type;
    }
    // Without GV there is no GV-Script either, and English falls back from type 4 to type 2.
    Install(contents::kClass9, 1, false);
    SetLanguage(ResLanguage::English);
    EXPECT_TRUE(app.IsDefaultLyricCodeType(2));
}

TEST_F(AppTest, OriginSettersWriteNothing)
{
    EXPECT_EQ(app.SetOriginPch(1), 1);
    EXPECT_EQ(app.SetOriginNote(1), 1);
    EXPECT_EQ(app.GetOriginPch(), 1);
    EXPECT_EQ(app.GetOriginNote(), 1);
    // The setters change memory only; not even an empty profile may have been created by now.
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));

    app.WriteProfileValue(kOriginPch, 1);
    app.WriteProfileValue(kOriginNote, 2);
    // Gives memory a value that differs from the stored 1, so that the next lines show
    // LoadDisplaySettings replacing it from the profile.
    app.SetOriginPch(0);
    app.LoadDisplaySettings();
    EXPECT_EQ(app.GetOriginPch(), 1);
    EXPECT_EQ(app.GetOriginNote(), 2);
    // With no volume in the profile, -1 stands for "not set"; the services turn it into a usable
    // volume for the model.
    EXPECT_EQ(app.GetMasterVolume(), -1);
    EXPECT_EQ(app.GetHeadphoneVolume(), -1);
}

TEST_F(AppTest, FixedQueries)
{
    Install(contents::kClass5, 3, false);
    EXPECT_EQ(app.GetDvx(), 0);
    EXPECT_EQ(app.GetComPort(), 0);
    EXPECT_TRUE(app.IsContentsClass5Or7());
    EXPECT_FALSE(app.IsGVInstalled());
    // Changes only the class in use. The class from the ini file and the installed class are kept
    // apart from it and still answer class 9.
    app.SetContentsClass(contents::kClass4);
    EXPECT_FALSE(app.IsContentsClass5Or7());
    EXPECT_EQ(app.GetIniContentsClass(), contents::kClass9);
    EXPECT_EQ(app.GetInstalledContentsClass(), contents::kClass9);
}

// ------------------------------------------------------ start-up settings

TEST_F(AppTest, StartupProfileCorrections)
{
    app.PrepareProfile();
    // The default of -1 tells a stored 1 from a missing key, for which GetProfileValue would also
    // answer 1.
    EXPECT_EQ(app.GetProfileInt("Setting", "OutputType", -1), 1);
    app.WriteProfileValue(kOutputType, 0);
    app.PrepareProfile();
    EXPECT_EQ(app.GetProfileValue(kOutputType), 0); // present: kept

    // ATMode 3 becomes 5 in classes 1 and 7. Mobile Type 2 falls to 1 where GV is not installed.
    // GVSG 1 is cleared in classes 1, 4 and 9 but kept in class 2. GVType is 0 in English and
    // Japanese and 1 in Korean; in Chinese it is 2 in the row with GVSG 0, and 0 in the row with
    // GVSG 1.
    struct Case {
        ContentsClass contentsClass;
        int maker;
        bool gvInstalled;
        ResLanguage language;
        int atMode, gvsg, mobileType;                 // profile before
        int atModeAfter, gvsgAfter, mobileAfter, gvType; // profile after
    };
    const Case cases[] = {
        {contents::kClass1, 1, false, ResLanguage::English, 3, 1, 2, 5, 0, 1, 0},
        {contents::kClass7, 2, true, ResLanguage::Korean, 3, 0, 2, 5, 0, 2, 1},
        {contents::kClass2, 1, false, ResLanguage::Chinese, 3, 0, 2, 3, 0, 1, 2},
        {contents::kClass2, 1, true, ResLanguage::Chinese, 3, 1, 2, 3, 1, 2, 0},
        {contents::kClass5, 1, true, ResLanguage::Japanese, 3, 0, 2, 3, 0, 2, 0},
        {contents::kClass4, 1, true, ResLanguage::English, 3, 1, 2, 3, 0, 2, 0},
        {contents::kClass9, 1, true, ResLanguage::Korean, 5, 1, 2, 5, 0, 2, 1},
    };
    for (const auto& c : cases) {
        FreshProfile();
        app.WriteProfileValue(kOutputType, 0);
        app.WriteProfileValue(kATMode, c.atMode);
        app.WriteProfileValue(kGVSG, c.gvsg);
        app.WriteProfileValue(kMobileType, c.mobileType);
        SetLanguage(c.language);
        Install(c.contentsClass, c.maker, c.gvInstalled);
        const std::string label = "class " + std::to_string(contents::NumberOf(c.contentsClass));
        // PrepareProfile alone keeps a stored 0, but after the full Install the output type is 1.
        EXPECT_EQ(app.GetProfileValue(kOutputType), 1) << label;
        EXPECT_EQ(app.GetProfileValue(kATMode), c.atModeAfter) << label;
        EXPECT_EQ(app.GetProfileValue(kGVSG), c.gvsgAfter) << label;
        EXPECT_EQ(app.GetProfileValue(kMobileType), c.mobileAfter) << label;
        EXPECT_EQ(app.GetProfileInt("Setting", "GVType", -1), c.gvType) << label;
    }
}

TEST_F(AppTest, StartupCodeTypes)
{
    struct Case {
        ContentsClass contentsClass;
        int maker;
        ResLanguage language;
        int codeType, ventra;
    };
    // Only these two keys are stored, for all the rows. Classes 2 and 8 read the 1; classes 4 and
    // 5 have keys of their own, which are absent, and so take the language's default, as do
    // classes 1, 7 and 9. The 32 is used by class 1 with maker 2, while class 7 with maker 5 has
    // 35 regardless.
    app.WriteProfileValue(kCodeTypeTavrin, 1);
    app.WriteProfileValue(kCodeTypeVentra, 32);
    const Case cases[] = {
        {contents::kClass2, 1, ResLanguage::English, 1, 0},  {contents::kClass8, 1, ResLanguage::English, 1, 0},
        {contents::kClass4, 1, ResLanguage::Korean, 2, 0},   {contents::kClass5, 1, ResLanguage::Japanese, 0, 0},
        {contents::kClass9, 1, ResLanguage::English, 35, 0}, {contents::kClass1, 2, ResLanguage::English, 35, 32},
        {contents::kClass7, 5, ResLanguage::English, 35, 35}, {contents::kClass7, 1, ResLanguage::Japanese, 0, 0},
    };
    for (const auto& c : cases) {
        SetLanguage(c.language);
        Install(c.contentsClass, c.maker, false);
        EXPECT_EQ(app.GetCodeType(), c.codeType) << "class " << c.contentsClass;
        EXPECT_EQ(app.GetVentraCodeType(), c.ventra) << "class " << c.contentsClass;
    }
}

TEST_F(AppTest, StartupOutputFormatByContentsClass)
{
    // Classes 1, 6 and 7 end at 4 and class 4 at 5, whatever was stored. Classes 2, 3 and 8 end at
    // 3. Class 5 also accepts 0, so 0 stays there but becomes 3 in class 3. Class 9 is left alone.
    struct Case {
        ContentsClass contentsClass;
        int before, after;
    };
    const Case cases[] = {
        {contents::kClass1, 3, 4}, {contents::kClass6, 0, 4}, {contents::kClass7, 4, 4}, {contents::kClass4, 3, 5}, {contents::kClass5, 0, 0}, {contents::kClass5, 3, 3},
        {contents::kClass5, 4, 3}, {contents::kClass2, 5, 3}, {contents::kClass3, 0, 3}, {contents::kClass8, 3, 3}, {contents::kClass9, 1, 1},
    };
    for (const auto& c : cases) {
        app.WriteProfileValue(kOutputFormat, c.before);
        app.SetContentsClass(c.contentsClass);
        app.ApplyOutputFormatRule();
        EXPECT_EQ(app.GetProfileValue(kOutputFormat), c.after) << "class " << c.contentsClass << " from " << c.before;
    }
}

TEST_F(AppTest, StartupModeSetting2)
{
    struct Case {
        ContentsClass contentsClass;
        int maker;
        bool gvInstalled;
        int after;
    };
    const Case cases[] = {
        {contents::kClass4, 1, false, 0}, // never usable in class 4
        {contents::kClass2, 1, true, 0},  // GV on: not usable
        {contents::kClass2, 1, false, 2},
        {contents::kClass1, 5, false, 2},
        {contents::kClass7, 2, false, 0},
    };
    for (const auto& c : cases) {
        app.WriteProfileValue(kModeSetting, 2);
        app.WriteProfileValue(kGV, 1);
        Install(c.contentsClass, c.maker, c.gvInstalled);
        // Whether setting 2 is usable depends on the GV switch, so the rule has to consult it; the
        // comparison below makes sure that it does not change it.
        const bool gvBefore = app.IsGVOn();
        app.ApplyModeSettingRule();
        EXPECT_EQ(app.GetProfileValue(kModeSetting), c.after) << "class " << c.contentsClass;
        EXPECT_EQ(app.IsGVOn(), gvBefore) << "class " << c.contentsClass;
    }
    // The rule resets only the value 2. In class 4, where 2 would become 0, a stored 1 stays.
    app.WriteProfileValue(kModeSetting, 1);
    Install(contents::kClass4, 1, false);
    app.ApplyModeSettingRule();
    EXPECT_EQ(app.GetProfileValue(kModeSetting), 1);
}

// ----------------------------------------------- services of the application

TEST_F(AppTest, TheInstalledServicesAnswerFromTheApplication)
{
    SetLanguage(ResLanguage::Korean);
    app.WriteProfileValue(kGV, 1);
    Install(contents::kClass5, 2, true);
    app.SetMasterVolume(90);
    app.SetHeadphoneVolume(0x1234);
    app.SetOriginPch(1);
    // Forwards to app and keeps no settings of its own, so the values set above must come back
    // through App().
    CKwtAppServices services(app);
    InstallAppServices(&services);
    EXPECT_EQ(App().GetZRMode(), chip::kZr5);
    EXPECT_EQ(App().GetContentsClass(), contents::kClass5);
    EXPECT_EQ(App().GetInstalledContentsClass(), contents::kClass9);
    EXPECT_EQ(App().GetMakerID(), 2);
    EXPECT_TRUE(App().IsGVOn());
    EXPECT_FALSE(App().IsGVSGOn());
    EXPECT_EQ(App().GetCodeType(), 2);
    EXPECT_EQ(App().GetVentraCodeType(), 0);
    EXPECT_EQ(App().GetOriginPch(), 1);
    EXPECT_EQ(App().GetMasterVolume(), 90);
    EXPECT_EQ(App().GetHeadphoneVolume(), 0x1234);
    EXPECT_EQ(App().GetAppFolder(), dir.Path());
    EXPECT_EQ(App().GetUILanguage(), kUiKorean);
    App().WriteProfileInt("Setting", "GVType", 2);
    EXPECT_EQ(App().GetProfileInt("setting", "gvtype", 0), 2);
    EXPECT_TRUE(App().WriteProfileString("Setting", "DefDir_SOUND", "/snd"));
    EXPECT_EQ(App().GetProfileString("Setting", "DefDir_SOUND", ""), "/snd");
    // A text written through the services is seen by the application at once: DefDir_SOUND is the
    // key of folder kind 2.
    EXPECT_EQ(app.GetDefaultDir(2), "/snd");
    // The services object is a local of this test, so the global pointer must be cleared before it
    // goes out of scope. The checks above are EXPECTs, which do not leave the test early, so this
    // line is reached even when one fails.
    InstallAppServices(nullptr);
}

TEST_F(AppTest, TheModelGetsTheDefaultMasterVolumeUntilOneIsSet)
{
    struct Case {
        ContentsClass contentsClass;
        int profileValue; // -1: not written
        int expected;
    };
    // Only classes 2, 5 and 8 look at the profile here; the others answer 100 even with 60 stored.
    // A stored 0 is a real volume and is kept, while 128 is refused and gives 100.
    const Case cases[] = {{contents::kClass4, 60, 100}, {contents::kClass1, 60, 100}, {contents::kClass6, -1, 100}, {contents::kClass7, 60, 100},
                          {contents::kClass5, -1, 100}, {contents::kClass5, 128, 100}, {contents::kClass2, 60, 60}, {contents::kClass8, 0, 0}};
    for (const Case& c : cases) {
        Install(contents::kClass5, 1, false);
        app.SetContentsClass(c.contentsClass);
        if (c.profileValue >= 0) app.WriteProfileInt("Setting", "MasterVolume", c.profileValue);
        // Back to "not set", so that the first query has to find a default.
        app.SetMasterVolume(-1);
        CKwtAppServices services(app);
        InstallAppServices(&services);
        EXPECT_EQ(App().GetMasterVolume(), c.expected) << "class " << c.contentsClass;
        // Once a volume is set it is used in every class, and neither the profile nor the default
        // counts any more.
        app.SetMasterVolume(90);
        EXPECT_EQ(App().GetMasterVolume(), 90);
        InstallAppServices(nullptr);
        // Replaces this row's volume so that a following row marked -1 does not inherit it. Class
        // 5 with -1, for instance, would otherwise find the 60 of the class 7 row.
        app.WriteProfileInt("Setting", "MasterVolume", 128);
    }
}
