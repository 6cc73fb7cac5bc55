// The GV-Script Assign Map on the started program: opened by its command,
// its list driven by keys, menus and commands, ".gs5" files written and read
// back, the edit dialog replaced by a stand-in, and the script drag onto a
// stand-in Piano Roll pane.
#include "gv/ui/sam_view.h"
#include "gv/ui/tests/gv_window_fixture.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/document_shell.h"
#include "app/gv_views.h"
#include "core/chunks/chunk_buffer.h"
#include "core/chunks/midi_event.h"
#include "gv/ui/gv_ui_common.h"
#include "gv/ui/sam_list_ctrl.h"
#include "strings/string_ids.h"

#include <QMenu>
#include <QTest>

namespace {

const std::string kKa = "\x82\xA9";

// Builds an entry as the song stores it. The script's length is passed along, so the text is
// stored without a closing zero.
CGvScriptEntry Script(unsigned id, const char* name, const std::string& text)
{
    CGvScriptEntry e;
    e.SetId(id);
    e.SetName(name, 0);
    e.SetScript(text.data(), uint32_t(text.size()));
    return e;
}

// An entry without a script can have no data, and building a string from a null pointer is
// undefined; such an entry reads as an empty text.
std::string Text(const CGvScriptEntry& e)
{
    const CChunkBuffer& b = e.GetScriptBuffer();
    return b.GetData() ? std::string(reinterpret_cast<const char*>(b.GetData()), b.GetSize()) : std::string();
}

// Builds a whole file: the tag GSZ5, the length of the body as four bytes with the highest first,
// then the stored scripts one after the other with no count. A body of 27 bytes gives the length
// 00 00 00 1B.
std::vector<uint8_t> Gs5(const std::vector<std::vector<uint8_t>>& stored)
{
    std::vector<uint8_t> body;
    for (const auto& s : stored) body.insert(body.end(), s.begin(), s.end());
    std::vector<uint8_t> out{'G', 'S', 'Z', '5'};
    const auto n = uint32_t(body.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(n >> s));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Builds one script as the file holds it: the id byte, 16 bytes of name, four bytes of length with
// the highest first, then the text. With a six-byte text that makes 1 + 16 + 4 + 6 = 27 bytes.
std::vector<uint8_t> Stored(uint8_t id, const std::string& name, const std::string& text)
{
    std::vector<uint8_t> out{id};
    // A shorter name is filled up with zeros and a longer one is cut at 16 bytes, so the length
    // field stands at the same offset for every name.
    for (std::size_t i = 0; i < 16; ++i) out.push_back(i < name.size() ? uint8_t(name[i]) : 0);
    const auto n = uint32_t(text.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(n >> s));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// A Piano Roll whose view takes dropped scripts and counts GV changes.
class FakeGvPane : public CEmptyView, public IScriptDropTarget, public IGvSequenceView {
public:
    int gvChanges = 0;
    std::vector<int> dropped;
    // Accepts at any point, so whether a drag shows as accepted depends just on the widget under
    // the pointer.
    int CanDropScript(const QPoint&) override { return 1; }
    int DropScript(const QPoint&, int id) override
    {
        dropped.push_back(id);
        return 1;
    }
    void OnGvChanged() override { ++gvChanges; }
};

} // namespace

class GvScriptAssignMapTest : public GvWindowTest {
protected:
    // The three pointers are borrowed: the windows are made during Open() and nothing here deletes
    // them. The pane stays null unless a test asks for the Piano Roll.
    CSAMView* view = nullptr;
    CGvScriptListCtrl* list = nullptr;
    FakeGvPane* pane = nullptr;
    int edits = 0;
    // What the stand-in dialog does: 1 OK with this text, 0 Cancel.
    int editAnswer = 1;
    std::string editText = "GV#J" + kKa;

    void Open(const CGvScriptEntryList& scripts = {}, int contentsClass = 4, int gv = 1, bool roll = false)
    {
        StartProgram(contentsClass, "", gv);
        // Contents class 4 keeps GV-SG off; GV itself is switched on here.
        if (!app.IsGVOn()) {
            app.SetGVAvailable(true);
            app.SetGVOn(true);
        }
        // The maker has to be in place before the Piano Roll is opened further down, because it is
        // what puts the fake pane into the window.
        if (roll)
            frame->SetWindowMaker(WindowKind::kPianoRoll, [this](IEditorHost& mf) {
                pane = new FakeGvPane;
                return mf.MakeEditorFrame(WindowKind::kPianoRoll, pane);
            });
        // Channel, type and scripts are in the song before the map opens, so the list fills itself
        // from them. Channel 2 is the one that status byte 0x92 addresses in the marks test.
        doc->GetGvScriptSet().SetChannel(2);
        doc->GetGvScriptSet().SetType(1);
        doc->GetGvScriptSet().SetEntries(scripts);
        // Stands in for the edit dialog. With answer 0 it leaves the entry untouched; with 1 it
        // writes the text but neither id nor name, so an id found later was set by the list.
        SetGvScriptEditRunner([this](QWidget*, CGvScriptEntry& entry) {
            ++edits;
            if (editAnswer != 1) return 0;
            entry.SetScript(editText.data(), uint32_t(editText.size()));
            return 1;
        });
        if (roll) {
            ASSERT_NE(frame->OpenWindow(WindowKind::kPianoRoll), nullptr);
        }
        // A fatal failure inside a helper ends just that helper. This wrapper ends Open() as well,
        // before anything uses a null view or list.
        ASSERT_NO_FATAL_FAILURE(OpenWindow(cmd::kWindowGvScriptMap, WindowKind::kGvScriptMap, ctl::kSamList,
                                           QSize(500, 400), view, list));
    }
    void TearDown() override
    {
        // These hooks are set through static or free functions and outlive the test, while the
        // functions put in them capture the fixture or a test's locals. Left in place, they would
        // be called with dangling references.
        CWaveDrag::SetWidgetLookup(nullptr);
        gvui::SetMenuTracker(nullptr);
        SetGvScriptEditRunner(nullptr);
        GvWindowTest::TearDown();
    }
    // Takes the ids from the entries and not from the row numbers, in row order, so a script
    // stored with the wrong id would show up.
    std::vector<unsigned> Ids()
    {
        std::vector<unsigned> ids;
        for (int row = 0; row < CGvScriptListCtrl::kRows; ++row)
            if (CGvScriptListCtrl::HoldsScript(list->Entry(row))) ids.push_back(list->Entry(row).GetId());
        return ids;
    }
    // In viewport coordinates and valid for the current scroll position only.
    QPoint RowPoint(int row) { return list->visualItemRect(list->topLevelItem(row)).center(); }
    void Press(int row)
    {
        // Scrolls first, because the row's point is worked out from where the row stands now.
        // Release() does not scroll and relies on the list staying as Press() left it.
        list->scrollToItem(list->topLevelItem(row));
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(row));
    }
    void Release(int row) { QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(row)); }
};

TEST_F(GvScriptAssignMapTest, SaveWritesAscendingIdsAndLoadReadsThemBack)
{
    const std::string ja = "GV#J" + kKa;
    // Handed over out of order, so the ascending ids in the list and in the file do not simply
    // repeat the input.
    Open({Script(9, "nine", ja), Script(2, "two", ja + kKa)});
    EXPECT_EQ(Ids(), (std::vector<unsigned>{2, 9}));
    // A script's row equals its id: id 2 stands in row 2, with the name in column 2 and the text
    // in column 3.
    EXPECT_EQ(list->topLevelItem(2)->text(2), "two");
    EXPECT_EQ(list->topLevelItem(2)->text(3), QString::fromUtf8("GV#J\xE3\x81\x8B\xE3\x81\x8B"));

    const std::string path = dir.File("all.gs5");
    files.files.push_back(path);
    // Marks the map as changed, so the 0 after the export shows that saving cleared the mark.
    doc->SetGVMapState(1, 1);
    ASSERT_EQ(list->DoCommand(gvcmd::kExport), 1);
    EXPECT_EQ(files.dialogs.back().initialDir, app.GetDefaultDir(1));
    EXPECT_EQ(doc->GetGVMapState(1), 0);
    // The file is compared byte for byte. Script 2 takes 29 bytes and script 9 takes 27, so the
    // length field has to say 56.
    EXPECT_EQ(ReadBytes(path), Gs5({Stored(2, "two", ja + kKa), Stored(9, "nine", ja)}));

    // Loaded over other scripts: the file's, and the song's with them.
    ChooseFile("OTHER.GS5", Gs5({Stored(5, "five", ja), Stored(5, "again", ja + kKa), Stored(7, "empty", "")}));
    ASSERT_EQ(list->DoCommand(gvcmd::kImport), 1);
    EXPECT_EQ(Ids(), (std::vector<unsigned>{5})) << "the first of two ids fills the slot; an empty text none";
    EXPECT_EQ(list->topLevelItem(5)->text(2), "five");
    // The song gets the file's scripts in place of its own: 2 and 9 are gone and just script 5
    // remains.
    EXPECT_EQ(doc->GetGvScriptSet().GetEntries().size(), 1u);
    EXPECT_EQ(doc->GetGVMapState(1), 0);
    EXPECT_NE(sends->log.find("SC"), std::string::npos) << "the scripts went to the device";
}

TEST_F(GvScriptAssignMapTest, RefusedFilesLeaveTheListUnchanged)
{
    const std::string ja = "GV#J" + kKa;
    // One script is there from the start, so a refused file that cleared the list or added to it
    // would be noticed.
    Open({Script(1, "one", ja)});
    struct Case {
        const char* what;
        std::string name;
        std::vector<uint8_t> bytes;
    };
    // The row with id 64 has a good script 3 in front of it, which must not be taken either: a
    // file loads as a whole or not at all. The cut entry has 3 bytes where id, name and length
    // alone need 21.
    const Case cases[] = {
        {"an id byte of 64", "high.gs5", Gs5({Stored(3, "a", ja), Stored(64, "b", ja)})},
        {"a cut entry", "cut.gs5", Gs5({{3, 'a', 'b'}})},
        {"another element", "other.gs5", {'G', 'V', 'Z', '5', 0, 0, 0, 0}},
        {"an empty file", "empty.gs5", {}},
        {"another extension", "scripts.gsx", Gs5({Stored(3, "a", ja)})},
        {"a script the check refuses", "wrong.gs5", Gs5({Stored(3, "a", "GV#Xzz")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectImportRefused(*list, c.name, c.bytes);
        EXPECT_EQ(Ids(), (std::vector<unsigned>{1}));
    }
}

TEST_F(GvScriptAssignMapTest, UnderGvsgOnlyRomajiScriptsLoad)
{
    // Contents class 2 turns GV-SG on, unlike the default class 4; the assertion below makes sure
    // of it.
    Open({}, 2, 1);
    ASSERT_TRUE(app.IsGVSGOn());
    const std::string ja = "GV#J" + kKa;
    ChooseFile("kana.gs5", Gs5({Stored(1, "a", ja), Stored(2, "b", ja), Stored(3, "c", "GV#Gka")}));
    // Two kana scripts are enough to refuse the file, although the third, in romaji, would be
    // allowed. Two boxes come up in order: one for the invalid scripts together, then one for the
    // file.
    EXPECT_EQ(list->DoCommand(gvcmd::kImport), 0);
    ASSERT_EQ(files.boxes.size(), 2u);
    EXPECT_EQ(files.boxes[0].id, msg::kGvScriptDeleteInvalid) << "said once for both";
    EXPECT_EQ(files.boxes[1].id, msg::kOpenFileIllegalFormatNamed);
    EXPECT_TRUE(Ids().empty());

    files.boxes.clear();
    ChooseFile("kana.gs5", Gs5({Stored(3, "c", "GV#Gka")}));
    EXPECT_EQ(list->DoCommand(gvcmd::kImport), 1);
    EXPECT_EQ(Ids(), (std::vector<unsigned>{3}));
}

// Importing over a changed map asks first and then saves. Unless that save was written, the import
// stops and the old scripts stay.
TEST_F(GvScriptAssignMapTest, LoadingOverChangedScriptsSavesFirstAndStopsWhenThatWroteNothing)
{
    const std::string ja = "GV#J" + kKa;
    Open({Script(1, "one", ja)});
    const std::string source = dir.File("source.gs5");
    WriteBytes(source, Gs5({Stored(6, "six", ja)}));
    struct Case {
        const char* what;
        std::deque<std::string> names;
        bool loads;
    };
    // The first name answers the save and the second the import. The written case must come last,
    // since it replaces script 1 by script 6 and the other three still expect script 1.
    const Case cases[] = {
        {"the save cancelled", {"", source}, false},
        {"the save refused", {dir.File("bare"), source}, false},
        {"the save failed", {dir.File("none/x.gs5"), source}, false},
        {"the save written", {dir.File("saved.gs5"), source}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because an unchanged map would be overwritten without the
        // question.
        doc->SetGVMapState(1, 1);
        files.boxes.clear();
        // Assigned and not appended: a source left over from a failed save would otherwise answer
        // the next case's save.
        files.files = c.names;
        list->DoCommand(gvcmd::kImport);
        EXPECT_TRUE(Shown(msg::kGvScriptMapOverwrite));
        EXPECT_EQ(Ids(), c.loads ? std::vector<unsigned>{6} : std::vector<unsigned>{1});
    }
}

TEST_F(GvScriptAssignMapTest, MarksFollowTheSongsGvNotes)
{
    const std::string ja = "GV#J" + kKa;
    Open({Script(5, "five", ja), Script(6, "six", ja)});
    struct Case {
        const char* what;
        uint8_t status, note;
        unsigned channel, type;
        bool fiveMarked;
    };
    // The low half of the status byte is the channel, so 0x92 is a note-on on channel 2 and 0x93
    // on channel 3. The note number is the script's id: note 5 marks script 5, while note 64 marks
    // nothing. The last two rows take the GV channel or the type away from the song.
    const Case cases[] = {
        {"a note-on of script 5 on the GV channel", 0x92, 5, 2, 1, true},
        {"another channel", 0x93, 5, 2, 1, false},
        {"note 64 on the GV channel", 0x92, 64, 2, 1, false},
        {"no GV channel", 0x92, 5, 255, 1, false},
        {"GV type 0", 0x92, 5, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list holds plain pointers, so the events are deleted before it is cleared; clear()
        // alone would leak them.
        for (CMidiEvent* e : doc->EditMidiList()) delete e;
        doc->EditMidiList().clear();
        const uint8_t on[3] = {c.status, c.note, 100};
        doc->EditMidiList().push_back(new CMidiEvent(0, 120, 3, on));
        // Takes back the channel and type of the previous case. It comes before SetEntries() so
        // that the scripts are in place again when the marks are worked out.
        doc->GetGvScriptSet().Reset();
        doc->GetGvScriptSet().SetEntries({Script(5, "five", ja), Script(6, "six", ja)});
        // 255 stands for a song without a GV channel: nothing is set, and the state after Reset()
        // remains.
        if (c.channel != 255) doc->GetGvScriptSet().SetChannel(c.channel);
        doc->GetGvScriptSet().SetType(c.type);
        // The song was changed directly here, so the map is told to refresh before its marks are
        // read.
        CDocumentShell(app).RefreshGvMapWindows();
        EXPECT_EQ(list->GetMark(5) == 1, c.fiveMarked);
        // A script is gray when no GV note uses it. Script 6 has no note in these cases and stays
        // gray.
        EXPECT_EQ(list->IsRowGray(5), !c.fiveMarked);
        EXPECT_TRUE(list->IsRowGray(6));
        EXPECT_TRUE(list->IsRowGray(7)) << "an empty slot";
    }
}

TEST_F(GvScriptAssignMapTest, EditPasteAndDeleteChangeTheSongAndItsGvDisplay)
{
    const std::string ja = "GV#J" + kKa;
    Open({Script(3, "three", ja)}, 4, 1, true);
    ASSERT_NE(pane, nullptr);
    // Enter on an empty slot edits a new script with the row's id.
    list->SelectRow(12);
    // Differs from the text of script 3, so the new row can be told from the one that was there.
    editText = ja + kKa;
    const int changesBefore = pane->gvChanges;
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(Text(list->Entry(12)), ja + kKa);
    EXPECT_EQ(list->Entry(12).GetId(), 12u);
    CGvScriptEntry stored;
    // The list has its own copy of the entries; this checks that the song took the change too.
    ASSERT_TRUE(doc->GetGvScriptSet().GetEntryById(12, stored));
    EXPECT_EQ(Text(stored), ja + kKa);
    EXPECT_EQ(doc->GetGVMapState(1), 1);
    EXPECT_NE(doc->IsModified(1), 0);
    EXPECT_EQ(sends->log, "SC") << "type and scripts, no voices";
    EXPECT_GT(pane->gvChanges, changesBefore) << "the Piano Roll's GV pane follows";

    // Cancelled: the row stays, the scripts go to the device again.
    sends->log.clear();
    editAnswer = 0;
    list->SelectRow(3);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(3));
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(Text(list->Entry(3)), ja);
    // The real dialog brings up its own player on the device, so the scripts are sent again after
    // Cancel as well.
    EXPECT_EQ(sends->log, "SC");

    // Copy 3, paste onto 20: stored with id 20.
    list->SelectRow(3);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    list->SelectRow(20);
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    // The pasted script takes the id of its new row; keeping id 3 would give the song two scripts
    // with the same id.
    EXPECT_EQ(list->Entry(20).GetId(), 20u);
    EXPECT_EQ(Text(list->Entry(20)), ja);
    EXPECT_TRUE(doc->GetGvScriptSet().GetEntryById(20, stored));

    // Delete asks; No keeps it.
    files.answers = {kIdNo};
    // The single queued answer is the No for this first Delete. The second Delete finds the queue
    // empty and needs the fixture's default answer to let it go through.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(Shown(msg::kGvDeleteScript));
    EXPECT_TRUE(CGvScriptListCtrl::HoldsScript(list->Entry(20)));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_FALSE(CGvScriptListCtrl::HoldsScript(list->Entry(20)));
    EXPECT_FALSE(doc->GetGvScriptSet().GetEntryById(20, stored));

    // The item menu offers New only on an empty slot.
    std::vector<bool> enabled;
    // Runs in place of showing the menu, which would wait for a user. Separators are left out, so
    // the positions in the vector are those of the commands.
    gvui::SetMenuTracker([&](QMenu& menu, const QPoint&) {
        enabled.clear();
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) enabled.push_back(a->isEnabled());
        return 0;
    });
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, RowPoint(3), list->viewport()->mapToGlobal(RowPoint(3)));
    list->SelectRow(3);
    QApplication::sendEvent(list->viewport(), &onRow);
    // Row 3 holds a script, so New, the first command, is off and the other three are on.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true}));
}

TEST_F(GvScriptAssignMapTest, AScriptDraggedOntoTheGvPaneIsDroppedThereOnly)
{
    const std::string ja = "GV#J" + kKa;
    Open({Script(4, "four", ja)}, 4, 1, true);
    ASSERT_NE(pane, nullptr);
    QWidget* under = pane;
    // Captured by reference, so assigning to under moves the pointer over another widget without
    // replacing the lookup.
    CWaveDrag::SetWidgetLookup([&under](const QPoint&) { return under; });

    // Released over the pane: one drop with the script's id.
    Press(4);
    EXPECT_EQ(list->SelectedRow(), 4) << "the press selects";
    ASSERT_TRUE(view->Drag().IsDragging());
    view->Drag().Move(QPoint(10, 10));
    // The pane accepts at any point, so this shows that the drag found it through the lookup; over
    // the map's own view further down it is false.
    EXPECT_TRUE(view->Drag().IsShowingAccept());
    Release(4);
    EXPECT_EQ(pane->dropped, (std::vector<int>{4}));

    // Elsewhere, Escape, a lost grab: no drop.
    under = view;
    Press(4);
    view->Drag().Move(QPoint(10, 10));
    EXPECT_FALSE(view->Drag().IsShowingAccept());
    Release(4);
    under = pane;
    Press(4);
    // Ends the drag while the button is still down. The release that follows is over the pane and
    // must not drop any more.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(view->Drag().IsDragging());
    Release(4);
    Press(4);
    // Qt sends this event to a widget that loses the mouse grab, after which a release may not
    // arrive, so the drag has to end here.
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(list->viewport(), &ungrab);
    EXPECT_FALSE(view->Drag().IsDragging());
    Release(4);
    // Still the one drop from the first part.
    EXPECT_EQ(pane->dropped.size(), 1u);

    // An empty row, or a song whose GV type is not 1: no drag at all.
    Press(8);
    EXPECT_FALSE(view->Drag().IsDragging());
    Release(8);
    doc->GetGvScriptSet().SetType(0);
    Press(4);
    EXPECT_FALSE(view->Drag().IsDragging());
    Release(4);
    EXPECT_EQ(pane->dropped.size(), 1u);

    // Enter and a double click still edit.
    doc->GetGvScriptSet().SetType(1);
    editAnswer = 0;
    QTest::keyClick(list, Qt::Key_Return);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(4));
    // One edit for Enter and one for the double click; the press within the double click must not
    // leave a drag running.
    EXPECT_EQ(edits, 2);
    EXPECT_FALSE(view->Drag().IsDragging());
}

TEST_F(GvScriptAssignMapTest, RefreshDisablesTheListWhilePlaying)
{
    Open();
    GvCountingImages images;
    InstallDevicePlayImages(&images);
    ASSERT_TRUE(frame->Router().Execute(cmd::kTransportPlay));
    // The list takes its enabled state from Refresh(), so it is called by hand after starting and
    // after stopping.
    view->Refresh(nullptr);
    EXPECT_FALSE(list->isEnabled());
    list->SelectRow(3);
    EXPECT_EQ(view->EditScript(const_cast<CGvScriptEntry&>(list->Entry(3))), 0) << "no edit while playing";
    EXPECT_EQ(edits, 0);
    ASSERT_TRUE(frame->Router().Execute(cmd::kTransportStop));
    view->Refresh(nullptr);
    EXPECT_TRUE(list->isEnabled());
}

TEST_F(GvScriptAssignMapTest, WithoutThePianoRollTheScoreViewFollows)
{
    struct CountingScore : CEmptyView {
        int refreshes = 0;
        void Refresh(const void*) override { ++refreshes; }
    };
    CountingScore* score = nullptr;
    // Opened without the Piano Roll, so no GV pane is there to be told and the change has to reach
    // the Score window.
    Open({Script(1, "one", "GV#J" + kKa)});
    frame->SetWindowMaker(WindowKind::kScore, [&score](IEditorHost& mf) {
        score = new CountingScore;
        return mf.MakeEditorFrame(WindowKind::kScore, score);
    });
    ASSERT_NE(frame->OpenWindow(WindowKind::kScore), nullptr);
    ASSERT_NE(score, nullptr);
    // Opening the window may already have refreshed it, so only calls after this point count.
    const int before = score->refreshes;
    list->SelectRow(1);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    list->SelectRow(2);
    // Copy and paste change the song without the edit dialog, so the refresh comes from the list's
    // own change.
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    EXPECT_GT(score->refreshes, before);
}
