// The Voice List windows driven as the user drives them: opened by their
// command, controls found by id, clicks, menus and the commands of the Edit
// menu through the router.
#include "voices/tests/voice_list_fixture.h"
#include "voices/voice_list_ids.h"
#include "voices/voice_list_zr12.h"
#include "voices/voice_list_zr3.h"

#include "app/control_ids.h"
#include "core/chunks/chunk_buffer.h"
#include "core/gv/gv_voice_files.h"
#include "core/voices/zr2_fm_voice.h"
#include "strings/string_ids.h"

#include <QImage>
#include <QScrollBar>
#include <QTabBar>

using namespace vlist;

namespace {

// Unlike the tests of the library work, these call Start themselves, because some of them need
// other arguments. The application must be started before a window is opened, as frame is null
// until then.
class VoiceListWindowTest : public VoiceListTest {
protected:
    // The command is a toggle, so this expects the window to be closed; called with it open, it
    // would close it and return null. The fixed size gives the cell positions below enough room to
    // be visible.
    CVListViewZR3* OpenZr3()
    {
        EXPECT_TRUE(frame->Router().Execute(cmd::kWindowVoiceList));
        CEditorFrame* window = frame->GetWindow(WindowKind::kVoiceListZr3);
        if (!window) return nullptr;
        window->resize(1200, 900);
        return FindByCtrlId<CVListViewZR3>(window, ctl::kEditorView);
    }
    CVListView* OpenZr12(ChipMode chipMode)
    {
        // The mode is set before the command runs, because the same command opens a different list
        // window for each chip mode.
        app.SetZRMode(chipMode);
        EXPECT_TRUE(frame->Router().Execute(cmd::kWindowVoiceList));
        CEditorFrame* window = frame->GetWindow(CMainFrame::VoiceListKind(chipMode));
        if (!window) return nullptr;
        window->resize(1200, 900);
        return FindByCtrlId<CVListView>(window, ctl::kEditorView);
    }
    // The client point of a cell's centre on the ZR-3/ZR-5 list (header 60,
    // or 40 on the GV tab), first visible row and column 0.
    static QPoint Zr3Cell(int column, int row, int header = 60)
    {
        // The grid starts at x 56, with columns 225 wide and rows 20 high; above it lie the 25
        // pixels of the tab strip, the header and one line. Column 1, row 0 gives (381, 96). Row
        // and column count from the first visible cell, so after scrolling they are not the bank
        // and program.
        return QPoint(56 + column * 225 + 100, 25 + header + 1 + row * 20 + 10);
    }
    // Here the grid starts at x 33, with columns 128 wide below a header of 21 pixels. top is the
    // height of the tab strip, 0 for the ZR-1 and 25 for the ZR-2. Column 1, row 7 without a strip
    // gives (211, 171).
    static QPoint Zr12Cell(int column, int row, int top) { return QPoint(33 + column * 128 + 50, top + 21 + row * 20 + 10); }
};

// A voice editor sheet that answers as scripted.
class FakeSheet : public IVoiceEditSheet {
public:
    FakeSheet(int answer, std::string newName, int* runs) : m_answer(answer), m_name(std::move(newName)), m_runs(runs) {}
    void SetVoice(const CVoiceItem& voice, int source, int entry) override
    {
        EXPECT_EQ(source, 1);
        EXPECT_EQ(entry, 0);
        m_voice.Assign(voice);
    }
    int DoModal() override
    {
        ++*m_runs;
        // The name changes whatever the answer will be. With a cancelling answer the edited voice
        // therefore differs from the stored one, and a caller that stored it anyway would be
        // caught.
        if (!m_name.empty()) m_voice.SetName(m_name.c_str());
        return m_answer;
    }
    const CVoiceItem& GetEditedVoice() const override { return m_voice; }

private:
    int m_answer;
    std::string m_name;
    // Points to a counter in the test, because the sheet itself belongs to the caller and may be
    // gone when the test looks.
    int* m_runs;
    CVoiceItem m_voice;
};

TEST_F(VoiceListWindowTest, TheCommandOpensTheZr3ListWithItsTabsInBothLanguages)
{
    Start();
    CVListViewZR3* view = OpenZr3();
    ASSERT_NE(view, nullptr);
    CEditorFrame* window = frame->GetWindow(WindowKind::kVoiceListZr3);
    EXPECT_EQ(window->property("sqRuntimeClass").toString(), QStringLiteral("CVListFrmZR3"));
    auto* tabs = FindByCtrlId<QTabBar>(window, kTabCtrl);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Normal"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Drum"));

    // With GV on, chip mode 5 adds the GV tab; the chip-mode fan-out reaches it.
    app.SetGVAvailable(true);
    app.SetGVOn(true);
    frame->SetChipMode(chip::kZr5);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(view->GetListMode(), chip::kZr5);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("GV"));

    // With the list open the same command closes it, and GetWindow then returns null.
    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowVoiceList));
    EXPECT_EQ(frame->GetWindow(WindowKind::kVoiceListZr3), nullptr);

    // Set while the window is closed: the tab captions are checked on a newly opened list.
    StringTable().SetLanguage(ResLanguage::Chinese);
    view = OpenZr3();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->TabCtrl()->tabText(0), QString::fromUtf8("普通"));
}

TEST_F(VoiceListWindowTest, Zr3HitTestingFollowsTheGridAndTheScrollPositions)
{
    Start();
    CVListViewZR3* view = OpenZr3();
    ASSERT_NE(view, nullptr);
    // The points sit on the edges of cells. (280, 105) is the last pixel of cell 0, 0, and (281,
    // 106) the first of row 1, column 1, since 56 + 225 = 281 and 86 + 20 = 106. x 54 lies left of
    // the grid, y 84 in the header.
    struct Case {
        int x, y;
        bool hit;
        int row, column;
    } cases[] = {{56, 86, true, 0, 0},    {280, 105, true, 0, 0},  {281, 106, true, 1, 1},
                 {54, 100, false, 0, 0},  {100, 84, false, 0, 0},  {56 + 4 * 225, 86 + 7 * 20, true, 7, 4}};
    for (const Case& c : cases) {
        int row = -1, column = -1;
        EXPECT_EQ(view->HitTestCell(QPoint(c.x, c.y), row, column), c.hit) << c.x << "," << c.y;
        // Row and column are compared only for a hit; a miss promises nothing about them.
        if (c.hit) {
            EXPECT_EQ(std::make_pair(row, column), std::make_pair(c.row, c.column)) << c.x << "," << c.y;
        }
    }
    // The same pixel that gave cell 0, 0 now gives row 20, column 3, because the scroll positions
    // are added to the visible cell.
    view->VScroll(SB_THUMBPOSITION, 20, nullptr);
    view->HScroll(SB_THUMBPOSITION, 3);
    int row = 0, column = 0;
    ASSERT_TRUE(view->HitTestCell(QPoint(56, 86), row, column));
    EXPECT_EQ(row, 20);
    EXPECT_EQ(column, 3);
    // At the last position the rows end with 127.
    const int last = view->verticalScrollBar()->maximum();
    view->VScroll(SB_THUMBPOSITION, last, nullptr);
    // Row 127 is drawn 127 - last rows below the first visible one. One row further would be 128,
    // which must miss even if there is room for it on screen.
    ASSERT_TRUE(view->HitTestCell(QPoint(56, 86 + 20 * (127 - last)), row, column));
    EXPECT_EQ(row, 127);
    EXPECT_FALSE(view->HitTestCell(QPoint(56, 86 + 20 * (128 - last)), row, column)) << "row 128";
    // The horizontal position is still 3, so the eighth visible column is 3 + 7 = 10, one past the
    // end.
    EXPECT_FALSE(view->HitTestCell(QPoint(56 + 225 * 7, 86), row, column)) << "column 10";

    // Keys scroll once per press; Ctrl+End goes to the bottom, End to the last column.
    view->VScroll(SB_TOP, 0, nullptr);
    ASSERT_EQ(view->FirstRow(), 0);
    // The second argument says whether Ctrl is held; the result tells whether the list used the
    // key, and is false for a letter.
    EXPECT_TRUE(view->OnKeyDown(Qt::Key_Down, false));
    EXPECT_EQ(view->FirstRow(), 1);
    view->OnKeyDown(Qt::Key_End, true);
    EXPECT_EQ(view->FirstRow(), view->verticalScrollBar()->maximum());
    view->OnKeyDown(Qt::Key_End, false);
    EXPECT_EQ(view->FirstColumn(), view->horizontalScrollBar()->maximum());
    view->OnKeyDown(Qt::Key_Home, false);
    EXPECT_EQ(view->FirstColumn(), 0);
    EXPECT_FALSE(view->OnKeyDown(Qt::Key_A, false));

    // A vertical page moves by page - 3.
    view->VScroll(SB_TOP, 0, nullptr);
    const int page = view->verticalScrollBar()->pageStep();
    view->VScroll(SB_PAGEDOWN, 0, nullptr);
    // Three rows fewer than the scroll bar's page step: a step of 30 would move 27 rows. Page Up
    // takes the same distance back to row 0.
    EXPECT_EQ(view->FirstRow(), page - 3);
    view->VScroll(SB_PAGEUP, 0, nullptr);
    EXPECT_EQ(view->FirstRow(), 0);
}

TEST_F(VoiceListWindowTest, CopyAndPasteBetweenCellsGoThroughTheEditCommands)
{
    Start();
    // On the Normal tab the column is the bank LSB and the row the program, so this voice appears
    // in column 1, row 0.
    Library().GetVoiceSet().AddItem(Fm(124, 1, 0, 0, "Source").release());
    CVListViewZR3* view = OpenZr3();
    ASSERT_NE(view, nullptr);

    view->OnButtonDown(Zr3Cell(1, 0));
    EXPECT_EQ(view->Selection()[0], 124);
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditCopy));
    ASSERT_NE(frame->GetVoiceClipboard(), nullptr);
    EXPECT_EQ(frame->GetVoiceClipboardKind(), 1);

    // Column 0 holds preset voices: Paste is refused there.
    view->OnButtonDown(Zr3Cell(0, 4));
    // The clipboard is already filled here, so the refusal comes from the target column and not
    // from a lack of something to paste.
    EXPECT_FALSE(frame->Router().Query(cmd::kEditPaste).IsEnabled());

    view->OnButtonDown(Zr3Cell(2, 3));
    ASSERT_TRUE(frame->Router().Query(cmd::kEditPaste).IsEnabled());
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditPaste));
    const CVoiceItem* pasted = Library().GetVoiceSet().FindVoice(124, 2, 3);
    ASSERT_NE(pasted, nullptr);
    EXPECT_STREQ(pasted->GetName(), "Source");
    EXPECT_TRUE(Library().IsModified());

    // Off the cells the selection is cleared and Copy is refused.
    view->OnButtonDown(QPoint(10, 10));
    EXPECT_EQ(view->Selection()[0], -1);
    EXPECT_FALSE(frame->Router().Query(cmd::kEditCopy).IsEnabled());
}

// On the Drum tab a column is a drum program and a row is a note, so whether a cell can be used
// depends on its row as well as its column.
TEST_F(VoiceListWindowTest, DrumRowsOutsideTheDrumNotesRefuseCopyPasteAndTheirMenu)
{
    Start();
    CVListViewZR3* view = OpenZr3();
    ASSERT_NE(view, nullptr);
    view->TabCtrl()->setCurrentIndex(kTabDrum);
    // The clipboard is filled directly, so that Paste can only be refused because of the row.
    frame->SetVoiceClipboard(Fm(124, 1, 0, 0, "Clip"), 1);

    view->OnButtonDown(Zr3Cell(2, 5));
    EXPECT_FALSE(frame->Router().Query(cmd::kEditCopy).IsEnabled());
    EXPECT_FALSE(frame->Router().Query(cmd::kEditPaste).IsEnabled());
    view->OnRightButtonUp(Zr3Cell(2, 5));
    // A right click on a refused row opens no menu at all, not one with disabled items.
    EXPECT_TRUE(menus.empty());

    // Scrolled by 13, the first visible row is note 13, so a click on visible row 0 must select 13
    // and not 0.
    view->VScroll(SB_THUMBPOSITION, 13, nullptr);
    view->OnButtonDown(Zr3Cell(2, 0));
    EXPECT_EQ(view->Selection()[3], 13);
    view->OnRightButtonUp(Zr3Cell(2, 0));
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].size(), 2u);
    EXPECT_EQ(menus[0][0].id, kCmdCopy);
    EXPECT_TRUE(menus[0][0].enabled);
    EXPECT_EQ(menus[0][1].id, kCmdPaste);
    EXPECT_TRUE(menus[0][1].enabled) << "drum program 2 holds user voices";

    // The tracker now returns Paste, so the same right click also runs the command. The melody
    // clip from 124/1 ends up as a drum voice in 125/0, program 2, note 13.
    menuAnswer = kCmdPaste;
    view->OnRightButtonUp(Zr3Cell(2, 0));
    const CVoiceItem* pasted = Library().GetVoiceSet().FindVoiceKey(125, 0, 2, 13);
    ASSERT_NE(pasted, nullptr);
    EXPECT_STREQ(pasted->GetName(), "Clip");
}

TEST_F(VoiceListWindowTest, TheSheetRunsOnADoubleClickAndItsResultReachesTheLibrary)
{
    Start();
    Library().GetVoiceSet().AddItem(Fm(124, 3, 2, 0, "Before").release());
    CVListViewZR3* view = OpenZr3();
    ASSERT_NE(view, nullptr);
    int runs = 0;
    int answer = 1;
    std::string rename = "After";
    // answer and rename are captured by reference, so changing them later scripts the next sheet
    // without installing the hook again.
    GetVoiceListDialogs().makeVoiceEditSheet = [&](QWidget*, const std::string& caption) {
        EXPECT_EQ(caption, "Voice Edit");
        return std::make_unique<FakeSheet>(answer, rename, &runs);
    };
    view->OnDoubleClick(Zr3Cell(3, 2));
    EXPECT_EQ(runs, 1);
    EXPECT_STREQ(Library().GetVoiceSet().FindVoice(124, 3, 2)->GetName(), "After");
    EXPECT_TRUE(Library().IsModified());

    // Cancel keeps the voice and drops its missing basic waveforms.
    CVoiceItem* stored = Library().GetVoiceSet().FindVoice(124, 3, 2);
    // The stored voice is made to select waveform 31, which the library does not hold, so the
    // cancelled sheet has a reference to drop.
    stored->SetAlgorithm(2);
    stored->SetWaveSelect(2, 31);
    answer = 2;
    rename = "Cancelled";
    view->OnDoubleClick(Zr3Cell(3, 2));
    EXPECT_EQ(runs, 2);
    // The sheet had renamed its copy to "Cancelled"; the stored voice still has the name from the
    // first OK.
    EXPECT_STREQ(stored->GetName(), "After");
    EXPECT_EQ(stored->GetWaveSelect(2), 0u);
}

TEST_F(VoiceListWindowTest, TheBankMenuOffersImportOnUserBanksAndAChangedLibraryIsExportedFirst)
{
    Start();
    CVListViewZR3* view = OpenZr3();
    ASSERT_NE(view, nullptr);
    // y 30 lies in the header, below the 25 pixels of the tab strip, and x 66 in column 0. A right
    // click there opens the menu of the bank, not of a voice.
    view->OnRightButtonUp(QPoint(56 + 10, 30));
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].size(), 2u);
    EXPECT_EQ(menus[0][0].id, kCmdImportBank);
    EXPECT_FALSE(menus[0][0].enabled) << "bank 124/0 holds preset voices";
    EXPECT_TRUE(menus[0][1].enabled);

    Library().GetVoiceSet().AddItem(Fm(124, 2, 1, 0, "Mine").release());
    // The mark is what triggers the question before the import; Yes leads to the export dialog
    // first.
    Library().SetModified(1);
    const std::string saved = dir.File("saved.vz5");
    fileUi.files = {saved}; // the export's dialog; the import's is cancelled
    fileUi.answers = {kIdYes};
    menuAnswer = kCmdImportBank;
    // x is 56 + 450 + 10 = 516, inside column 2, and the click also selects bank 124/2. The
    // commands that follow work on that selection.
    view->OnRightButtonUp(QPoint(56 + 225 * 2 + 10, 30));
    EXPECT_EQ(view->GetBankSelection().lsb, 2);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_TRUE(menus[1][0].enabled);
    EXPECT_TRUE(ShownBox(msg::kVoiceListOverwrite));
    ASSERT_EQ(fileUi.dialogs.size(), 2u);
    EXPECT_TRUE(fileUi.dialogs[0].save);
    EXPECT_EQ(fileUi.dialogs[0].defaultExt, "vz5");
    EXPECT_EQ(fileUi.dialogs[0].filter, "Extended voice file (*.vz5)|*.vz5|Extended voice file (*.vz3)|*.vz3||");
    EXPECT_FALSE(fileUi.dialogs[1].save);
    EXPECT_EQ(fileUi.dialogs[1].defaultExt, "vz5");
    EXPECT_EQ(fileUi.dialogs[1].filter, "Extended voice file (*.vz3;*.vz5)|*.vz3;*.vz5||");
    CVoiceSet back;
    // The file is read back to show that the voice was written out before the import could replace
    // its bank.
    ASSERT_EQ(back.ReadVz5(saved, 0), 1);
    EXPECT_NE(back.FindVoice(124, 2, 1), nullptr);

    // Export refuses a title of 60 bytes.
    fileUi.files = {dir.File(std::string(60, 'x') + ".vz5")};
    // No click comes before this command: it takes the bank selected by the last right click on
    // the header.
    ASSERT_TRUE(frame->Router().Execute(kCmdExportBank));
    EXPECT_TRUE(ShownBox(msg::kFileNameTooLong));
}

// Opens the ZR-3 list on its GV tab with two banks, 0 and 1, of 128 records. There a column is a
// bank and a row a record number.
class GvTabTest : public VoiceListWindowTest {
protected:
    CVListViewZR3* view = nullptr;
    int editorCalls = 0;
    std::vector<uint8_t> editorImage; // what the editor hands back
    int editorAnswer = 1;
    VoiceListDialogs saved;

    void SetUp() override
    {
        VoiceListWindowTest::SetUp();
        // The GV tab exists only with GV available and switched on. Both are set, and the banks
        // filled, before the list is opened.
        Start(4, 1, 1);
        app.SetGVAvailable(true);
        app.SetGVOn(true);
        CGvVoiceRecord templ;
        Library().GetVoiceSet().GetGvVoices().Fill(2, 128, templ);
        view = OpenZr3();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetTabCount(), 3);
        view->TabCtrl()->setCurrentIndex(kTabGv);
        saved = GetVoiceListDialogs();
        // The hook captures this and replaces an editor that was there before. The base TearDown
        // does not touch it, so TearDown here must put the saved one back.
        GetVoiceListDialogs().gvVoiceEditor = [this](uint8_t* block, int size, std::vector<uint8_t>& image) {
            ++editorCalls;
            EXPECT_EQ(size, 120);
            EXPECT_EQ(block[117], 5);
            EXPECT_FALSE(image.empty()) << "the voice goes to the editor";
            // image goes both ways: it arrives holding the selected voice and leaves holding the
            // edited one. Byte 116 of the block carries the master volume back in the same way.
            image = editorImage;
            block[116] = 77;
            return editorAnswer;
        };
    }
    void TearDown() override
    {
        GetVoiceListDialogs().gvVoiceEditor = saved.gvVoiceEditor;
        VoiceListWindowTest::TearDown();
    }
    // Builds the bytes an editor would hand back, with the given number of records. The first is
    // named "Edited", so a test can tell which one was stored.
    static std::vector<uint8_t> EntryImage(int records)
    {
        CGvVoiceRecordList list(static_cast<std::size_t>(records));
        for (int i = 0; i < records; ++i) {
            list[std::size_t(i)].SetName(i == 0 ? "Edited" : "Second");
            list[std::size_t(i)].SetProgram(uint8_t(i));
        }
        CGvVoiceEntry entry;
        EXPECT_EQ(entry.SetVoice(list), 1);
        CChunkBuffer buffer;
        EXPECT_EQ(entry.Write(buffer, 3), 1);
        return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    }
    std::string NameAt(int bank, int number)
    {
        CGvVoiceRecord r;
        return Library().GetVoiceSet().GetGvVoices().FindByNumber(std::size_t(bank), uint8_t(number), r) ? r.GetName()
                                                                                                        : "<none>";
    }
};

TEST_F(GvTabTest, ADoubleClickRunsTheEditorAndStoresOneEditedRecord)
{
    editorImage = EntryImage(1);
    // The GV tab has a header of 40 pixels instead of 60, so the offset is passed along. Column 1,
    // row 4 is bank 1, number 4.
    view->OnDoubleClick(Zr3Cell(1, 4, 40));
    EXPECT_EQ(editorCalls, 1);
    EXPECT_EQ(NameAt(1, 4), "Edited");
    EXPECT_TRUE(Library().IsModified());
    // The editor wrote 77 into byte 116 of the block, and it comes back as the application's
    // master volume.
    EXPECT_EQ(app.GetGvMasterVolume(), 77);

    // Two records are not stored; -1 changes nothing.
    Library().SetModified(0);
    // The editor runs and answers 1 in this case too. The result is dropped because a cell can
    // take only one record, so neither the name nor the mark changes.
    editorImage = EntryImage(2);
    view->OnDoubleClick(Zr3Cell(1, 5, 40));
    EXPECT_EQ(NameAt(1, 5), "");
    EXPECT_FALSE(Library().IsModified());
    // Here the image holds a single record that could be stored, so only the answer -1 keeps it
    // out.
    editorAnswer = -1;
    editorImage = EntryImage(1);
    view->OnDoubleClick(Zr3Cell(1, 6, 40));
    EXPECT_EQ(NameAt(1, 6), "");
    EXPECT_EQ(app.GetGvMasterVolume(), 77);
    // Three double clicks on cells with a record ran the editor three times, whether or not the
    // result was stored.
    EXPECT_EQ(editorCalls, 3);

    // A cell without a record (bank 2 does not exist here) does nothing.
    view->OnDoubleClick(Zr3Cell(2, 4, 40));
    EXPECT_EQ(editorCalls, 3);
}

TEST_F(GvTabTest, CopyAndPasteUseTheGvClipboardAndTheHeaderOpensTheGvBankMenu)
{
    CGvVoiceRecord named;
    named.SetName("Copied");
    Library().GetVoiceSet().GetGvVoices().SetRecord(0, 3, named);
    view->OnButtonDown(Zr3Cell(0, 3, 40));
    view->OnRightButtonUp(Zr3Cell(0, 3, 40));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0][0].text, QStringLiteral("&Copy\tCtrl+C"));
    EXPECT_FALSE(menus[0][1].enabled) << "the GV clipboard is empty";
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditCopy));
    // GV records have a clipboard of their own in the application, apart from the frame's
    // clipboard for the other voices. It is empty until this copy, which is why Paste was disabled
    // in the menu.
    EXPECT_TRUE(app.GetGvVoiceClipboard().IsUsed());

    view->OnButtonDown(Zr3Cell(1, 9, 40));
    // The menu's own Paste command, sent through the router, acts on the selected GV cell just as
    // the Edit menu's would.
    ASSERT_TRUE(frame->Router().Execute(kCmdPaste));
    EXPECT_EQ(NameAt(1, 9), "Copied");
    // A paste into a GV bank marks the library, while the import of a GV file leaves the mark
    // alone.
    EXPECT_TRUE(Library().IsModified());

    view->OnRightButtonUp(QPoint(56 + 225 + 5, 30));
    ASSERT_EQ(menus.size(), 2u);
    // For a GV bank the selection holds the bank number in msb and 255 in lsb, which tells it from
    // a normal bank.
    EXPECT_EQ(view->GetBankSelection().msb, 1);
    EXPECT_EQ(view->GetBankSelection().lsb, 255);
    ASSERT_EQ(menus[1].size(), 2u);
    EXPECT_EQ(menus[1][0].text, QStringLiteral("&Import from GV User Voice File..."));

    // The GV import refuses a name that is not ".gv5".
    Library().SetModified(0);
    // The file has the wrong extension and was never created either, so the check below accepts
    // the message for either reason.
    fileUi.files = {dir.File("bank.vz5")};
    ASSERT_TRUE(frame->Router().Execute(kCmdImportBank));
    EXPECT_EQ(fileUi.dialogs.back().defaultExt, "gv5");
    ASSERT_FALSE(fileUi.boxes.empty());
    EXPECT_TRUE(ShownBox(msg::kUserVoiceFileIllegal) || ShownBox(msg::kUserVoiceFileUnreadable));
    EXPECT_NE(fileUi.boxes.back().text.find("\"" + dir.File("bank.vz5") + "\""), std::string::npos) << "the file is named";
}

TEST_F(VoiceListWindowTest, TheZr1ListHasNoTabStripAndPastesOnlyIntoTheExtendedBank)
{
    Start();
    CVListView* view = OpenZr12(chip::kZr1);
    ASSERT_NE(view, nullptr);
    CEditorFrame* window = frame->GetWindow(WindowKind::kVoiceListZr1);
    EXPECT_EQ(window->property("sqRuntimeClass").toString(), QStringLiteral("CVListFrm"));
    EXPECT_EQ(view->TabStripHeight(), 0);
    EXPECT_FALSE(view->TabCtrl()->isVisible());
    int row = -1, column = -1;
    ASSERT_TRUE(view->HitTestCell(QPoint(33, 21), row, column));
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(0, 0));
    // x 161 is 33 + 128, the first pixel of column 1, and y 121 is 21 + 100, the first of row 5.
    // Without a tab strip nothing is added above the header.
    ASSERT_TRUE(view->HitTestCell(QPoint(33 + 128, 21 + 20 * 5), row, column));
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(5, 1));
    EXPECT_FALSE(view->HitTestCell(QPoint(33 + 256, 21), row, column)) << "mode 1 has two columns";
    // A page of its scroll bar is 4 rows.
    view->VScroll(SB_PAGEDOWN, 0);
    // A tall window can leave fewer than 4 rows to scroll, so the expected position is capped at
    // the scroll bar's maximum.
    EXPECT_EQ(view->FirstRow(), std::min(4, view->verticalScrollBar()->maximum()));
    view->VScroll(SB_TOP, 0);

    // An empty slot shows nothing but copies.
    std::memset(Library().GetZR1Voice(1, 7), 0, 33);
    view->OnButtonDown(Zr12Cell(1, 7, 0));
    EXPECT_TRUE(view->CellName(1, 7).isEmpty());
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditCopy));
    ASSERT_NE(frame->GetZR1VoiceClipboard(), nullptr);

    // Seven bytes: the six letters and the terminating zero.
    std::memcpy(Library().GetZR1Voice(0, 2), "Bright", 7);
    view->OnButtonDown(Zr12Cell(0, 2, 0));
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditCopy));
    view->OnButtonDown(Zr12Cell(0, 3, 0));
    // Copying from bank 0 works and pasting into it does not: column 0 can be read but not
    // written.
    EXPECT_FALSE(frame->Router().Query(cmd::kEditPaste).IsEnabled()) << "bank 0 is the default bank";
    view->OnButtonDown(Zr12Cell(1, 3, 0));
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditPaste));
    EXPECT_EQ(view->CellName(1, 3), QStringLiteral("Bright"));
    EXPECT_TRUE(Library().IsModified()) << "a paste is a change of the library";

    // Its Edit menu greys Undo, Redo and Cut.
    view->OnRightButtonUp(Zr12Cell(1, 3, 0));
    ASSERT_EQ(menus.size(), 1u);
    for (const PopupItem& item : menus[0])
        if (item.id == cmd::kEditUndo || item.id == cmd::kEditCut) {
            EXPECT_FALSE(item.enabled) << item.id;
        }

    int bankSeen = -1, numberSeen = -1;
    // The dialog gets the bank from the column and the number from the row, so column 1, row 6
    // arrives as 1 and 6.
    GetVoiceListDialogs().zr1VoiceDialog = [&](QWidget*, int bank, int number) {
        bankSeen = bank;
        numberSeen = number;
        return 1;
    };
    view->OnDoubleClick(Zr12Cell(1, 6, 0));
    EXPECT_EQ(bankSeen, 1);
    EXPECT_EQ(numberSeen, 6);
}

TEST_F(VoiceListWindowTest, TheZr2ListOpensDefaultBanksReadOnlyAndRefusesPastesThere)
{
    Start();
    CVListView* view = OpenZr12(chip::kZr2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->GetWindow(WindowKind::kVoiceListZr2)->property("sqRuntimeClass").toString(),
              QStringLiteral("CVListFrmZR2"));
    EXPECT_EQ(view->GetListMode(), chip::kZr2);
    EXPECT_EQ(view->TabStripHeight(), 25);
    ASSERT_EQ(view->TabCtrl()->count(), 2);
    int row = -1, column = -1;
    // The tab strip moves the grid down by 25: x 417 is 33 + 384 and y 86 is 25 + 21 + 40, so the
    // first pixel of row 2, column 3 is hit.
    ASSERT_TRUE(view->HitTestCell(QPoint(33 + 128 * 3, 25 + 21 + 20 * 2), row, column));
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(2, 3));

    // The second tab continues the bank numbers at 128, so its columns 1 and 2 are banks 129 and
    // 130. On both tabs column 1 opens read-only and column 2 writable.
    std::vector<std::pair<int, int>> opened; // bank, writable
    GetVoiceListDialogs().zr2VoiceDialog = [&](QWidget*, int bank, int, int writable) {
        opened.emplace_back(bank, writable);
        return 1;
    };
    view->OnDoubleClick(Zr12Cell(1, 0, 25));
    view->OnDoubleClick(Zr12Cell(2, 0, 25));
    view->TabCtrl()->setCurrentIndex(1);
    view->OnDoubleClick(Zr12Cell(1, 0, 25));
    view->OnDoubleClick(Zr12Cell(2, 0, 25));
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {2, 1}, {129, 0}, {130, 1}};
    EXPECT_EQ(opened, expected);
    // Back to the first tab, as the cells below are banks 1 to 5; on the second tab the same
    // clicks would mean 129 to 133.
    view->TabCtrl()->setCurrentIndex(0);

    // An empty slot shows the default name and cannot be copied.
    view->OnButtonDown(Zr12Cell(4, 9, 25));
    EXPECT_FALSE(frame->Router().Query(cmd::kEditCopy).IsEnabled());

    // The slot needs a real voice before Copy is enabled, unlike on the ZR-1 list, where even an
    // empty slot copies.
    CZR2FmVoice voice;
    voice.SetNameText("Warm");
    voice.SetALG(1);
    voice.SetOpMULTI(1, 3);
    Library().SetZR2Voice(3, 4, voice);
    view->OnButtonDown(Zr12Cell(3, 4, 25));
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditCopy));
    ASSERT_NE(frame->GetZR2VoiceClipboard(), nullptr);
    // The clipboard is full by now, so the bank alone decides: Paste is refused in bank 1 and
    // works in bank 5.
    view->OnButtonDown(Zr12Cell(1, 4, 25));
    EXPECT_FALSE(frame->Router().Query(cmd::kEditPaste).IsEnabled()) << "bank 1 is a default bank";
    view->OnButtonDown(Zr12Cell(5, 4, 25));
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditPaste));
    EXPECT_EQ(view->CellName(5, 4), QStringLiteral("Warm"));
    EXPECT_TRUE(Library().IsModified());
}

TEST_F(VoiceListWindowTest, EveryTabAndLayoutPaintsAndThePlacementIsKept)
{
    Start(4, 1, 1);
    app.SetGVAvailable(true);
    app.SetGVOn(true);
    // The AL setting is what gives this cell the green edge looked for further down.
    auto al = Fm(124, 1, 0, 0, "Al");
    al->SetAL(1);
    Library().GetVoiceSet().AddItem(al.release());
    CGvVoiceRecord templ;
    Library().GetVoiceSet().GetGvVoices().Fill(1, 128, templ);
    CVListViewZR3* view = OpenZr3();
    ASSERT_NE(view, nullptr);
    for (int tab = 0; tab < view->GetTabCount(); ++tab) {
        view->TabCtrl()->setCurrentIndex(tab);
        // The click follows the tab's header height, 40 on the GV tab and 60 on the others, so
        // that it lands in the same visible row each time.
        view->OnButtonDown(Zr3Cell(1, 0, tab == kTabGv ? 40 : 60));
        const QImage image = view->viewport()->grab().toImage();
        ASSERT_FALSE(image.isNull()) << tab;
        // The header band is grey, the grid below it white.
        EXPECT_EQ(image.pixelColor(300, 5), QColor(192, 192, 192)) << tab;
    }
    // The selected AL cell of the Normal tab keeps its green edge.
    view->TabCtrl()->setCurrentIndex(kTabNormal);
    const QImage normal = view->viewport()->grab().toImage();
    // The image is of the viewport, which begins below the tab strip, so row 0 starts at y 61 and
    // not 86. x 282 is one pixel inside column 1, on the edge of the cell.
    EXPECT_EQ(normal.pixelColor(225 + 57, 61 + 1), QColor(128, 255, 128));
    EXPECT_EQ(normal.pixelColor(225 + 150, 61 + 10).blue(), 128) << "navy under the selected name";

    CEditorFrame* window = frame->GetWindow(WindowKind::kVoiceListZr3);
    window->setGeometry(QRect(30, 40, 500, 350));
    // Read back instead of reusing the requested rectangle, because the window may adjust what it
    // is given.
    const QRect placed = window->geometry();
    // Executed twice on purpose: the first closes the list, the second opens it again, and the new
    // window must take the old placement.
    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowVoiceList));
    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowVoiceList));
    EXPECT_EQ(frame->GetWindow(WindowKind::kVoiceListZr3)->geometry(), placed);

    app.SetZRMode(chip::kZr2);
    CVListView* zr2 = OpenZr12(chip::kZr2);
    ASSERT_NE(zr2, nullptr);
    zr2->OnButtonDown(Zr12Cell(2, 0, 25));
    const QImage list = zr2->viewport()->grab().toImage();
    EXPECT_EQ(list.pixelColor(300, 5), QColor(192, 192, 192));
}

} // namespace
