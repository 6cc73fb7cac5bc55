// The GV Extend Voice Map on the started program: opened by its command, its
// list driven through its commands and keys, files written and read back,
// the outside editor replaced by a stand-in.
#include "gv/ui/gem_view.h"
#include "gv/ui/tests/gv_window_fixture.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/document_shell.h"
#include "app/message_format.h"
#include "app/string_table.h"
#include "core/chunks/chunk_buffer.h"
#include "core/gv/gv_voice_files.h"
#include "formats/gv_voice_edit_call.h"
#include "gv/ui/gem_list_ctrl.h"
#include "gv/ui/gv_ui_common.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <QFocusEvent>
#include <QMenu>
#include <QTest>

namespace {

// A voice marked as used. A pitch14 of 0 leaves the parameter block at its defaults.
CGvVoiceRecord Voice(int program, const char* name, int pitch14 = 0)
{
    CGvVoiceRecord r;
    r.SetProgram(uint8_t(program));
    r.SetName(name);
    r.SetFlags(CGvVoiceRecord::kFlagUsed, 0);
    if (pitch14) r.GetParamBlock().SetPitch14(pitch14);
    return r;
}

// Builds the file image with the program's own writer, so tests can compare it byte for byte. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Gvp(const CGvVoiceRecordList& voices)
{
    CGvVoiceEntry entry;
    CChunkBuffer out;
    EXPECT_EQ(entry.SetVoice(voices), 1);
    EXPECT_EQ(entry.Write(out, 3), 1);
    return {out.GetData(), out.GetData() + out.GetSize()};
}

// Reads a big-endian number: the bytes 0, 0, 1, 2 give 258. The caller makes sure that four bytes
// follow at.
uint32_t Be32(const std::vector<uint8_t>& b, std::size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Builds an element by hand, including malformed ones the writer would not produce. Four bytes are
// taken from id, so a three-letter name brings its terminating zero along, as in "GVD".
std::vector<uint8_t> Element(const char* id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out(id, id + 4);
    const auto n = uint32_t(body.size());
    // The length goes out high byte first: a body of 300 bytes is written as 0, 0, 1, 44.
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(n >> s));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// An editor that answers as told and, when it edits, gives back the image the
// test prepared.
class StandInEditor : public CGvEditContext {
public:
    // Belongs to the test and outlives the editors made from it, so it can be read after an editor
    // is gone; calls and the seen values gather here.
    struct Script {
        int answer = 1;
        std::vector<uint8_t> edited;
        int volume = 77;
        std::array<uint8_t, 120> block{};
        std::vector<uint8_t> seenVoices;
        bool seenScripts = false;
        int calls = 0;
    };
    explicit StandInEditor(Script& script) : m_script(script) {}
    int CallGVVoiceEditFromAT(void* request, int size, void*, int) override
    {
        ++m_script.calls;
        auto* b = static_cast<uint8_t*>(request);
        // The request is saved before anything is written to it, so the test sees what the program
        // sent. size must not exceed the 120 bytes of block.
        std::copy(b, b + size, m_script.block.begin());
        m_script.seenVoices = voiceImage;
        m_script.seenScripts = !scriptImage.empty();
        // Just an edit gives something back: the voices, and the volume in byte 116 of the same
        // request. With any other answer both stay untouched.
        if (m_script.answer == kEdited) {
            editedVoices = m_script.edited;
            b[116] = uint8_t(m_script.volume);
        }
        return m_script.answer;
    }

private:
    Script& m_script;
};

} // namespace

// Starts the program and opens the voice map for each test; view and list are set by Open and are
// null before it.
class GvExtVoiceMapTest : public GvWindowTest {
protected:
    CGvExtVoiceMapView* view = nullptr;
    CGvExtVoiceListCtrl* list = nullptr;

    // The voices are put into the song before the window opens, so the list meets them as it would
    // in a loaded song. With no voices given the song is left as started.
    void Open(const CGvVoiceRecordList& voices = {})
    {
        StartProgram();
        if (!voices.empty()) {
            const auto bytes = Gvp(voices);
            doc->GetGvScriptSet().SetVoiceData(bytes.data(), uint32_t(bytes.size()));
        }
        ASSERT_NO_FATAL_FAILURE(OpenWindow(cmd::kWindowGvExtendVoiceMap, WindowKind::kGvExtendVoiceMap, ctl::kGemList,
                                           QSize(400, 400), view, list));
    }
    // The editor maker, the voice clipboard and the menu tracker are static and would leak into
    // the next test. The first and last may also hold references to locals of a test body that has
    // already ended.
    void TearDown() override
    {
        CGvEditContext::SetMaker(nullptr);
        CGemVoiceListCtrl::ResetClipboard();
        gvui::SetMenuTracker(nullptr);
        GvWindowTest::TearDown();
    }
    // The list as file bytes, used as a snapshot: equal images before and after show that nothing
    // that gets written has changed.
    std::vector<uint8_t> ListImage()
    {
        std::vector<uint8_t> out;
        list->SerializeGvp(out);
        return out;
    }
    std::string Name(int row) { return list->Record(row).GetName(); }
};

TEST_F(GvExtVoiceMapTest, OpensWithTheSongsVoicesAndShowsUnusedRowsGray)
{
    Open({Voice(3, "three"), Voice(7, "seven")});
    ASSERT_EQ(list->RowCount(), 16);
    EXPECT_EQ(list->topLevelItem(3)->text(2), "3");
    EXPECT_EQ(list->topLevelItem(3)->text(3), "three");
    EXPECT_FALSE(list->IsRowGray(3));
    EXPECT_TRUE(list->IsRowGray(4));
    EXPECT_EQ(doc->IsModified(1), 0) << "showing the song's voices changes nothing";
    EXPECT_EQ(view->parentWidget() ? frame->GetWindow(WindowKind::kGvExtendVoiceMap)->windowTitle()
                                   : QString(),
              "GV Extend Voice Map");
}

TEST_F(GvExtVoiceMapTest, ExportWritesTheUsedVoicesAndImportReadsThemBack)
{
    // The voices are given out of order on purpose, so that the export has to show the row order
    // and not the order of arrival.
    Open({Voice(7, "seven"), Voice(3, "three")});
    const std::string path = dir.File("map.gvp");
    files.files.push_back(path);
    // Sets the change mark first; otherwise the 0 expected after the export would prove nothing.
    doc->SetGVMapState(2, 1);
    ASSERT_EQ(list->DoCommand(gvcmd::kExport), 1);
    EXPECT_EQ(files.dialogs.back().initialDir, app.GetDefaultDir(1));
    EXPECT_EQ(doc->GetGVMapState(2), 0) << "an export clears the map's change mark";
    const auto bytes = ReadBytes(path);
    // The outer header takes 8 bytes, GVD 8 + 2 * 48 = 104 and GVN 8 + 2 * 17 = 42, together 154.
    // The outer length leaves out its own header and is 146.
    ASSERT_EQ(bytes.size(), 154u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("GVP\0", 4));
    EXPECT_EQ(Be32(bytes, 4), 146u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), std::string("GVD\0", 4));
    EXPECT_EQ(Be32(bytes, 12), 96u);
    EXPECT_EQ(bytes[16], 3) << "row order: program 3 first";
    // Records are 48 bytes long, so the second one starts at 16 + 48 = 64.
    EXPECT_EQ(bytes[16 + 48], 7);
    // GVN follows the records directly, at 16 + 96 = 112.
    EXPECT_EQ(std::string(bytes.begin() + 112, bytes.begin() + 116), std::string("GVN\0", 4));
    EXPECT_EQ(Be32(bytes, 116), 34u);

    // Emptied, then imported: the same voices, the same bytes.
    list->Rebuild();
    // Rebuild empties the song's voice data as well as the rows, so what is found after the import
    // can only have come from the file.
    EXPECT_EQ(doc->GetGvScriptSet().GetVoiceDataBuffer().GetSize(), 0u);
    files.files.push_back(path);
    ASSERT_EQ(list->DoCommand(gvcmd::kImport), 1);
    EXPECT_EQ(files.dialogs.back().initialDir, app.GetDefaultDir(0));
    EXPECT_EQ(ListImage(), bytes);
    const CChunkBuffer& held = doc->GetGvScriptSet().GetVoiceDataBuffer();
    EXPECT_EQ(std::vector<uint8_t>(held.GetData(), held.GetData() + held.GetSize()), bytes);
    EXPECT_EQ(Name(3), "three");
    EXPECT_EQ(doc->GetGVMapState(2), 0);
    // The No. column counts the rows, imported or not.
    for (int row : {0, 3, 4, 7, 8})
        EXPECT_EQ(list->topLevelItem(row)->text(1), QString::number(row + 1)) << "row " << row;

    // The extension is compared ignoring case.
    ChooseFile("MAP2.GVP", Gvp({Voice(5, "five")}));
    ASSERT_EQ(list->DoCommand(gvcmd::kImport), 1);
    EXPECT_EQ(Name(5), "five");
    // An import replaces the whole map: row 3 was in use before, and the new file holds only
    // program 5.
    EXPECT_FALSE(list->Record(3).IsUsed());
}

TEST_F(GvExtVoiceMapTest, RefusedFilesLeaveTheListUnchanged)
{
    Open({Voice(2, "two")});
    // These bytes are well formed, so in the last case below the extension is the only reason to
    // refuse them.
    const auto good = Gvp({Voice(1, "one")});
    // One record of 48 bytes and one name of 17, the sizes the export test counts; the cases then
    // vary the number, order or length of such parts.
    const std::vector<uint8_t> gvd = Element("GVD", std::vector<uint8_t>(48, 0));
    const std::vector<uint8_t> gvn = Element("GVN", std::vector<uint8_t>(17, 0));
    auto cat = [](std::vector<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* what;
        std::string name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a second GVD", "twice.gvp", Element("GVP", cat({gvd, gvd}))},
        {"an element after GVN", "extra.gvp", Element("GVP", cat({gvd, gvn, Element("XYZ", {1})}))},
        {"a GVD body that is no whole record", "cut.gvp", Element("GVP", Element("GVD", std::vector<uint8_t>(47, 0)))},
        {"an empty file", "empty.gvp", {}},
        {"another element", "other.gvp", Element("GSZ5", {})},
        {"another extension", "voices.gvx", good},
    };
    // Taken once for all cases, so a change made by an early case would also show up in the later
    // ones.
    const auto before = ListImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectImportRefused(*list, c.name, c.bytes);
        EXPECT_EQ(ListImage(), before);
    }
}

// Each failed export has to show its own message and leave the song's change mark set, since the
// map has still not been written.
TEST_F(GvExtVoiceMapTest, AFailedOrRefusedExportKeepsTheMarksAndSaysSo)
{
    Open({Voice(2, "two")});
    struct Case {
        const char* what;
        std::string path;
        int message;
    };
    const Case cases[] = {
        {"a folder that is not there", dir.File("missing/out.gvp"), msg::kGvSaveFileFailed},
        {"a title of 60 bytes", dir.File(std::string(60, 'n') + ".gvp"), msg::kFileNameTooLong},
        {"no extension", dir.File("plain"), msg::kFileNoExtension},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so a message left by an earlier one cannot satisfy the check.
        files.boxes.clear();
        doc->SetGVMapState(2, 1);
        files.files.push_back(c.path);
        EXPECT_EQ(list->DoCommand(gvcmd::kExport), 0);
        EXPECT_TRUE(Shown(c.message));
        EXPECT_EQ(doc->GetGVMapState(2), 1);
    }
    // The old file survives a failed write whole.
    const std::string kept = dir.File("kept.gvp");
    WriteBytes(kept, {1, 2, 3});
    // A folder that already has the chosen name makes the write itself fail, although the name and
    // extension are acceptable.
    std::filesystem::create_directory(dir.File("blocked.gvp"));
    files.files.push_back(dir.File("blocked.gvp"));
    EXPECT_EQ(list->DoCommand(gvcmd::kExport), 0);
    EXPECT_EQ(ReadBytes(kept), (std::vector<uint8_t>{1, 2, 3}));

    // Nothing used: no dialog at all.
    list->SelectRow(2);
    ASSERT_EQ(list->DoCommand(gvcmd::kDelete), 1);
    // Forgets the earlier dialogs, so that an empty list proves the export stopped before asking
    // for a file.
    files.dialogs.clear();
    EXPECT_EQ(list->DoCommand(gvcmd::kExport), 0);
    EXPECT_TRUE(files.dialogs.empty());
}

TEST_F(GvExtVoiceMapTest, ImportOverAChangedMapSavesFirstAndStopsWhenThatWroteNothing)
{
    Open({Voice(2, "two")});
    const std::string source = dir.File("source.gvp");
    WriteBytes(source, Gvp({Voice(6, "six")}));
    struct Case {
        const char* what;
        std::deque<std::string> names; // the save's answer, then the load's
        bool loads;
    };
    // An empty name stands for a cancelled dialog, and "plain" is refused because it has no
    // extension. In both cases source must stay unread in the queue.
    const Case cases[] = {
        {"the save cancelled", {"", source}, false},
        {"the save refused", {dir.File("plain"), source}, false},
        {"the save written", {dir.File("saved.gvp"), source}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts voice 2 back, since the case that loads replaces the map; the change mark on the
        // next line is what brings up the question.
        list->ParseGvp(Gvp({Voice(2, "two")}).data(), Gvp({Voice(2, "two")}).size());
        doc->SetGVMapState(2, 1);
        files.boxes.clear();
        files.files = c.names;
        list->DoCommand(gvcmd::kImport);
        EXPECT_TRUE(Shown(msg::kGvExtMapOverwrite));
        // Rows 2 and 6 are never both in use: either the old map is still there or the file has
        // replaced it.
        EXPECT_EQ(list->Record(6).IsUsed(), c.loads);
        EXPECT_EQ(list->Record(2).IsUsed(), !c.loads);
    }
    // Answered No: loads without saving.
    list->ParseGvp(Gvp({Voice(2, "two")}).data(), Gvp({Voice(2, "two")}).size());
    doc->SetGVMapState(2, 1);
    files.answers = {kIdNo};
    files.files = {source};
    files.dialogs.clear();
    EXPECT_EQ(list->DoCommand(gvcmd::kImport), 1);
    // The single dialog is the one for loading; a save would have added a second.
    EXPECT_EQ(files.dialogs.size(), 1u);
    EXPECT_TRUE(list->Record(6).IsUsed());
}

TEST_F(GvExtVoiceMapTest, PasteKeepsTheRowsProgramAndTheClipboardIsShared)
{
    // The pitch of 3000 shows that a paste carries the parameter block and not just the name.
    Open({Voice(2, "two", 3000), Voice(9, "nine")});
    list->SelectRow(2);
    ASSERT_EQ(list->DoCommand(gvcmd::kCopy), 1);
    list->SelectRow(9);
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    const CGvVoiceRecord& pasted = list->Record(9);
    // The copied voice had program 2, but the paste takes the number of the row it lands on.
    EXPECT_EQ(pasted.GetProgram(), 9);
    EXPECT_EQ(pasted.GetName(), "two");
    EXPECT_EQ(pasted.GetParamBlock().GetPitch14(), 3000);
    EXPECT_TRUE(pasted.GetFlags() & CGvVoiceRecord::kFlagWindow2);
    EXPECT_FALSE(pasted.GetFlags() & CGvVoiceRecord::kFlagWindow1);
    EXPECT_EQ(doc->GetGVMapState(2), 1);
    EXPECT_NE(doc->IsModified(1), 0);
    EXPECT_EQ(sends->log, "SV") << "the voices go to the device at once";

    // Focus out hands the copy to the application; focus in takes it back.
    EXPECT_FALSE(app.GetGvVoiceClipboard().IsUsed());
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(list, &out);
    EXPECT_EQ(app.GetGvVoiceClipboard().GetName(), "two");
    // With the lists' own clipboard emptied, "shared" can only reach the paste through the
    // focus-in event.
    CGemVoiceListCtrl::ResetClipboard();
    app.GetGvVoiceClipboard().CopyFrom(Voice(0, "shared"));
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(list, &in);
    list->SelectRow(4);
    ASSERT_EQ(list->DoCommand(gvcmd::kPaste), 1);
    EXPECT_EQ(Name(4), "shared");
    EXPECT_EQ(list->Record(4).GetProgram(), 4);

    // Delete asks first; No keeps the voice.
    files.answers = {kIdNo};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(Shown(msg::kGvDeleteVoice));
    EXPECT_TRUE(list->Record(4).IsUsed());
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_FALSE(list->Record(4).IsUsed());
    // An emptied row still keeps its program number.
    EXPECT_EQ(list->Record(4).GetProgram(), 4);
}

TEST_F(GvExtVoiceMapTest, TheMenusOfferWhatTheRowAllows)
{
    Open({Voice(1, "one")});
    std::vector<std::pair<QString, bool>> seen;
    int choose = 0;
    // Takes the place of showing a menu: it records the entries without separators and returns
    // choose as the user's pick, where 0 means none. choose is captured by reference, so the test
    // can change it between menus.
    gvui::SetMenuTracker([&](QMenu& menu, const QPoint&) {
        seen.clear();
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) seen.emplace_back(a->text(), a->isEnabled());
        return choose;
    });
    list->SelectRow(5);
    list->ShowItemMenu(QPoint());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].second) << "delete: row not in use";
    EXPECT_FALSE(seen[1].second) << "copy: row not in use";
    EXPECT_FALSE(seen[2].second) << "paste: nothing copied";
    list->SelectRow(1);
    // The menu both reports its entries and runs Copy, so the clipboard is filled for the checks
    // that follow.
    choose = gvcmd::kCopy;
    list->ShowItemMenu(QPoint());
    EXPECT_TRUE(seen[0].second);
    CGvVoiceRecord clip;
    EXPECT_TRUE(CGemVoiceListCtrl::GetClipboard(clip));

    choose = 0;
    list->ShowHeaderMenu(QPoint());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].second);
    EXPECT_TRUE(seen[1].second);

    // The Edit menu's Copy and Paste through the router.
    frame->GetWindow(WindowKind::kGvExtendVoiceMap)->setFocus();
    list->SelectRow(6);
    EXPECT_TRUE(frame->Router().Execute(cmd::kEditPaste));
    // The voice pasted is the one the item menu copied from row 1.
    EXPECT_EQ(Name(6), "one");
}

TEST_F(GvExtVoiceMapTest, RefreshFollowsPlaybackTheOriginAndTheSongsReload)
{
    Open({Voice(0, "zero")});
    EXPECT_EQ(list->topLevelItem(0)->text(2), "0");
    GvCountingImages images;
    InstallDevicePlayImages(&images);
    ASSERT_TRUE(frame->Router().Execute(cmd::kTransportPlay));
    // Makes sure that playback really runs; otherwise the disabled list below would not be tested.
    ASSERT_FALSE(frame->IsStopped());
    view->Refresh(nullptr);
    EXPECT_FALSE(list->isEnabled());
    ASSERT_TRUE(frame->Router().Execute(cmd::kTransportStop));
    app.SetOriginPch(1);
    view->Refresh(nullptr);
    EXPECT_TRUE(list->isEnabled());
    // The origin shifts only what is shown: program 0 appears as 1 and program 15 as 16, while the
    // rows stay in place.
    EXPECT_EQ(list->topLevelItem(0)->text(2), "1");
    EXPECT_EQ(list->topLevelItem(15)->text(2), "16");

    // The song's rebuild reloads the open list without marking the song.
    const auto other = Gvp({Voice(12, "twelve")});
    // Changes the song behind the window's back, so the list shows the new voice only after the
    // refresh.
    doc->GetGvScriptSet().SetVoiceData(other.data(), uint32_t(other.size()));
    doc->SetModified(3);
    CDocumentShell(app).RefreshGvMapWindows();
    EXPECT_EQ(Name(12), "twelve");
    // Row 0 has to empty as row 12 fills, which shows that the reload replaces the rows and does
    // not merge them.
    EXPECT_FALSE(list->Record(0).IsUsed());
    EXPECT_EQ(doc->IsModified(1), 0);
    doc->GetGvScriptSet().SetVoiceData(nullptr, 0);
    CDocumentShell(app).RefreshGvMapWindows();
    EXPECT_FALSE(list->Record(12).IsUsed()) << "a song without voices shows none";
}

TEST_F(GvExtVoiceMapTest, TheEditorsAnswerDecidesWhatChanges)
{
    Open({Voice(3, "three"), Voice(4, "four")});
    StandInEditor::Script script;
    CGvEditContext::SetMaker([&script] { return std::make_unique<StandInEditor>(script); });
    app.SetGvMasterVolume(90);
    const uint32_t threeFlags = list->Record(3).GetFlags();

    // Edited: row 4 changed, row 3 given back as it was.
    script.edited = Gvp({Voice(3, "three"), Voice(4, "four!")});
    g_fileImageLoaded = 1;
    list->SelectRow(4);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(script.calls, 1);
    EXPECT_EQ(script.block[64], 4);
    EXPECT_EQ(script.block[108], 0x34);
    EXPECT_EQ(script.block[116], 90);
    EXPECT_EQ(script.block[117], 5);
    EXPECT_EQ(std::vector<uint8_t>(script.block.begin() + 84, script.block.begin() + 92),
              (std::vector<uint8_t>{1, 1, 0, 0, 1, 2, 0, 100}));
    // The editor receives the whole map as it was before the edit, not just the selected voice.
    EXPECT_EQ(script.seenVoices, Gvp({Voice(3, "three"), Voice(4, "four")}));
    EXPECT_EQ(Name(4), "four!");
    EXPECT_TRUE(list->Record(4).GetFlags() & CGvVoiceRecord::kFlagWindow2);
    EXPECT_FALSE(list->Record(4).GetFlags() & CGvVoiceRecord::kFlagWindow1);
    EXPECT_EQ(list->Record(3).GetFlags(), threeFlags) << "an unchanged voice keeps its flags";
    EXPECT_EQ(sends->log, "SVC SV") << "the device gets the set-up with scripts, then the new voices";
    EXPECT_EQ(app.GetGvMasterVolume(), 77);
    EXPECT_EQ(g_fileImageLoaded.load(), 0);
    EXPECT_EQ(frame->GetMidiOutCtrl().GetConnectionType(), 1);

    // An answer the list cannot read changes nothing.
    const auto before = ListImage();
    // Six bytes are too few for the four-byte id and the four-byte length, so not even the header
    // is complete.
    script.edited = {'G', 'V', 'P', 0, 0, 0};
    list->EditRecord(-1);
    EXPECT_EQ(ListImage(), before);

    // A cancelled edit changes nothing and, like an edit, says nothing.
    script.answer = CGvEditContext::kCancelled;
    list->EditRecord(-1);
    EXPECT_EQ(ListImage(), before);
    // The streamed text is evaluated only when the check fails, and then there is a box for
    // front() to return.
    EXPECT_TRUE(files.boxes.empty()) << "first box: " << files.boxes.front().text;

    // A missing editor: an unused row stays unused, the device comes back,
    // and the user is told why nothing opened.
    script.answer = CGvEditContext::kMissing;
    list->SelectRow(5);
    EXPECT_EQ(list->EditRecord(-1), 0);
    // Four calls: the edit, the unreadable answer, the cancelled one and this one.
    EXPECT_EQ(script.calls, 4);
    EXPECT_FALSE(list->Record(5).IsUsed());
    EXPECT_EQ(ListImage(), before);
    EXPECT_EQ(frame->GetMidiOutCtrl().GetConnectionType(), 1);
    ASSERT_EQ(files.boxes.size(), 1u);
    EXPECT_EQ(files.boxes[0].id, msg::kGvVoiceEditorMissing);

    // Without the stand-in the library is looked for and missing: a double
    // click on a row says so, in the interface's language.
    CGvEditContext::SetMaker(nullptr);
    files.boxes.clear();
    for (const ResLanguage language : {ResLanguage::English, ResLanguage::Chinese}) {
        StringTable().SetLanguage(language);
        const QPoint row = list->visualItemRect(list->topLevelItem(5)).center();
        // Item views receive their mouse events on the viewport, so the click goes there and its
        // point is in viewport coordinates.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        EXPECT_FALSE(list->Record(5).IsUsed());
        ASSERT_FALSE(files.boxes.empty());
        std::string text;
        StringTable().Load(msg::kGvVoiceEditorMissing, text);
        EXPECT_EQ(files.boxes.back().text, FormatMessageText(text, {}));
        // The box is compared with a string from the same table, so this check on the wording is
        // what shows that the language really changed.
        EXPECT_NE(text.find(language == ResLanguage::Chinese ? "GV 音色编辑器" : "GV voice editor is not part of"),
                  std::string::npos);
    }
    // One box for each language, so a double click never reports the missing editor twice.
    EXPECT_EQ(files.boxes.size(), 2u);
}
