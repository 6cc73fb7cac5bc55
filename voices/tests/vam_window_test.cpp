// The Voice Assign Map window driven as the user drives it: opened by its
// command, its grid laid out per chip mode and read back from its picture,
// clicks and menus, pastes with their wave numbers, and undo.
#include "voices/tests/voice_list_fixture.h"
#include "voices/vam_layout.h"
#include "voices/vam_view.h"

#include "app/control_ids.h"
#include "app/tests/support/app_test_support.h"
#include "core/chunks/named_block.h"
#include "core/voices/undo_stack.h"
#include "core/document/zr1_doc.h"
#include "core/voices/zr2_fm_voice.h"
#include "strings/string_ids.h"

#include <QMenu>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>
#include <set>

using namespace vam;

namespace {

// A test calls StartSong, opens the window with Open, fills entries with Assign and then sends
// mouse points from Cell straight to the view's handlers. Results are read from the song, from the
// picture's pixels, from fileUi's message boxes and from the menus the tracker recorded.
class VamWindowTest : public VoiceListTest {
protected:
    // Borrowed: the application owns the song once SetDocument has taken it. NewSong replaces the
    // pointer, so a pointer kept from the earlier song must not be used after it.
    CZR1Doc* doc = nullptr;
    std::vector<QStringList> menuTexts;          // the items each tracked menu showed
    std::vector<std::vector<bool>> menuEnabled;  // and whether each was enabled
    // The command the tracker returns as if the user had picked it; 0 picks nothing.
    int menuChoice = 0;

    // An ASSERT in here ends this helper and not the test that called it, so after a failed start
    // the test goes on with frame or doc possibly still null.
    void StartSong(ChipMode chipMode, ContentsClass contentsClass, int maker = 1)
    {
        app.SetWindowRegistration([](CMainFrame& f) { RegisterVoiceWindows(f); });
        // Class 4 starts without the start-up mode dialog; the class wanted
        // is set after the start.
        StartupTest::WriteIni(4, maker, 0);
        // The window registration and the ini file have to be in place before this call, as the
        // start is what uses them.
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        app.SetContentsClass(contentsClass);
        app.SetUiServices(&fileUi);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        Library().GetVoiceSet().Reset(2);
        NewSong(chipMode);
        // Stands in for the pop-up, which would otherwise wait for a user. It copies texts and
        // enabled states while the menu exists, then returns menuChoice. It captures this fixture,
        // so TearDown has to remove it.
        VamMenuTracker() = [this](QMenu& menu, QPoint) {
            QStringList texts;
            std::vector<bool> enabled;
            for (QAction* a : menu.actions()) {
                texts << a->text();
                enabled.push_back(a->isEnabled());
            }
            menuTexts.push_back(texts);
            menuEnabled.push_back(enabled);
            return menuChoice;
        };
    }
    // A fresh song of the chip mode (an open map is closed first).
    void NewSong(ChipMode chipMode)
    {
        // The map must go before its song is replaced. It also leaves the window closed, which
        // Open needs, because the window command closes a map that is already open.
        frame->CloseWindow(WindowKind::kVoiceAssignMap);
        app.SetZRMode(chipMode);
        auto d = std::make_unique<CZR1Doc>();
        d->SetChipMode(chipMode);
        // Taken before the move below, which leaves d empty.
        doc = d.get();
        app.SetDocument(std::move(d));
        // Commands name their entry by index, so one left over from the old song would act on the
        // same entry of the new one. It also lets tests count their own commands from 0.
        frame->GetVamUndoStack()->Clear();
    }
    // The boxes pile up during a test, so callers that may have shown the same message earlier
    // take the count before the action and compare afterwards.
    int Count(int id) const
    {
        return int(std::count_if(fileUi.boxes.begin(), fileUi.boxes.end(), [id](const auto& b) { return b.id == id; }));
    }
    void TearDown() override
    {
        // The tracker outlives the fixture it captured, and the two dialog handlers below may hold
        // references to locals of a test body that has already ended. They are dropped before the
        // base class shuts down; frame is null if the start failed.
        VamMenuTracker() = nullptr;
        if (frame) frame->HostDialogs().voiceChangeDialog = nullptr;
        if (frame) frame->HostDialogs().editSongVoice = nullptr;
        VoiceListTest::TearDown();
    }
    // The command toggles the window, so call this with the map closed. Returns null if no window
    // came up; callers check that before using the view.
    CVAMView* Open()
    {
        EXPECT_TRUE(frame->Router().Execute(cmd::kWindowVoiceAssignMap));
        CEditorFrame* window = frame->GetWindow(WindowKind::kVoiceAssignMap);
        if (!window) return nullptr;
        // Large enough for the cells the tests click and read. A cell outside the picture would
        // have no pixels to compare.
        window->resize(1400, 900);
        return FindByCtrlId<CVAMView>(window, ctl::kEditorView);
    }
    // Entry i holds the voice with bank and program of the voice; channels
    // in the mask play it.
    void Assign(int entry, const CVoiceItem& voice, unsigned channels = 1)
    {
        // Two steps make an entry: this one stores the address that the entry answers to, the next
        // one puts the voice itself there.
        doc->StoreVamEntry(entry, int(voice.GetBankMSB()), int(voice.GetBankLSB()), int(voice.GetProgram()),
                           int(voice.GetNote()), voice, 0);
        doc->SetVamVoiceItem(entry, voice, 0);
        for (int ch = 0; ch < 16; ++ch)
            if (channels & (1u << ch)) {
                // Bit 0 of the mask is channel 1, so 0b11 means channels 1 and 2, and the default
                // 1 means channel 1 alone. Channels outside the mask are left as they were. The
                // note flag is needed too, because a cell stays blank while its channel has no
                // notes.
                doc->SetChannelUse(ch, entry);
                doc->SetChannelHasNotes(ch, 1);
            }
    }
    // The client point of an entry's cell in a column (first row and column
    // visible).
    QPoint Cell(CVAMView* view, int column, int entry) const
    {
        // Adds up the widths from the first visible column; hidden columns have width 0 and shift
        // nothing. Vertically the + 1 skips the header row: with a strip of 25 and rows of 20,
        // entry 0 has its centre at 25 + 20 + 10 = 55.
        int x = kRowHeaderWidth;
        for (int c = view->FirstColumn(); c < column; ++c) x += view->Widths()[std::size_t(c)];
        return QPoint(x + view->Widths()[std::size_t(column)] / 2,
                      view->GetTabHeight() + kRowHeight * (entry - view->FirstEntry() + 1) + kRowHeight / 2);
    }
    static QRect CellRect(CVAMView* view, QPoint centre, int column)
    {
        // Drops two pixels on each side so that grid lines don't mix their colour into the cell's.
        // For a centre at y 55 and rows of 20 the rectangle starts at 55 - 10 + 2 = 47 and is 16
        // high.
        const int w = view->Widths()[std::size_t(column)];
        return QRect(centre.x() - w / 2 + 2, centre.y() - kRowHeight / 2 + 2, w - 4, kRowHeight - 4);
    }
    // Colours of the pixels of a rectangle.
    static std::set<QRgb> Colours(const QImage& image, const QRect& r)
    {
        // The mask removes the alpha byte, so colours compare by red, green and blue alone.
        // QRect's bottom and right are inclusive, hence the <= in the loops. The rectangle must
        // lie inside the image, since QImage::pixel gives no defined result elsewhere.
        std::set<QRgb> colours;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) colours.insert(image.pixel(x, y) & 0xFFFFFF);
        return colours;
    }
    static bool Has(const std::set<QRgb>& colours, QRgb c) { return colours.count(c & 0xFFFFFF) != 0; }
    // Points into the current song, so fetch it again after a paste or an undo instead of keeping
    // it.
    CVoiceItem* Entry(int i) { return doc->GetVamVoiceItem(i); }
    void Select(CVAMView* view, int entry)
    {
        // Scrolling comes first because Cell measures from the first visible entry. That also
        // keeps the click right if the scroll bar stops short of the wanted entry near the end of
        // the list.
        view->VScroll(SB_THUMBPOSITION, entry, nullptr);
        view->OnLButtonDown(Cell(view, kColName, entry));
    }
};

TEST_F(VamWindowTest, ColumnLayoutByChipModeAndContentsClass)
{
    // The last seven numbers are expected widths in pixels, with 0 for a hidden column. The ch1
    // value is checked on the first and last channel column, and ws15 on kColWs31.
    struct Case {
        ChipMode mode;
        ContentsClass cls;
        int setting;
        int name, note, al, ch1, ws15, waveId, ts;
    };
    // The rows cover the switches between layouts. AL is 30 wide in chip mode 5 with class 1 under
    // settings 0 and 1, and hidden under setting 2 or in class 6. Class 4 trades the wave select
    // columns for channel columns of 20 and narrows the wave ID from 60 to 50.
    const Case cases[] = {
        {chip::kZr1, contents::kClass1, 0, 120, 0, 0, 0, 0, 0, 0},    {chip::kZr2, contents::kClass3, 0, 120, 0, 0, 0, 0, 0, 0},
        {chip::kZr3, contents::kClass1, 0, 205, 40, 0, 0, 50, 60, 70}, {chip::kZr3, contents::kClass4, 0, 205, 40, 0, 20, 0, 50, 70},
        {chip::kZr5, contents::kClass1, 0, 205, 40, 30, 0, 50, 60, 70}, {chip::kZr5, contents::kClass1, 1, 205, 40, 30, 0, 50, 60, 70},
        {chip::kZr5, contents::kClass1, 2, 205, 40, 0, 0, 50, 60, 70},  {chip::kZr5, contents::kClass6, 0, 205, 40, 0, 0, 50, 60, 70},
        {chip::kZr5, contents::kClass4, 0, 205, 40, 0, 20, 0, 50, 70},
    };
    for (const Case& c : cases) {
        const Widths w = ColumnWidths(c.mode, c.cls, c.setting);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " class " << c.cls << " setting " << c.setting);
        EXPECT_EQ(w[kColName], c.name);
        EXPECT_EQ(w[kColNote], c.note);
        EXPECT_EQ(w[kColAl], c.al);
        EXPECT_EQ(w[kColCh1], c.ch1);
        EXPECT_EQ(w[kColCh16], c.ch1);
        EXPECT_EQ(w[kColWs31], c.ws15);
        EXPECT_EQ(w[kColWaveId], c.waveId);
        EXPECT_EQ(w[kColTs], c.ts);
        EXPECT_EQ(w[kColRegion], 0);
        EXPECT_EQ(w[kColKind], 0);
        // Compares just the sum, 190 in each case. Width moved from one of these five columns to
        // another would not be noticed here.
        EXPECT_EQ(w[kColC] + w[kColBankM] + w[kColBankL] + w[kColPch] + w[kColType], 20 + 45 + 45 + 40 + 40);
        EXPECT_EQ(TabHeight(c.mode), chip::IsZr35(c.mode) ? 25 : 0);
    }
}

TEST_F(VamWindowTest, HitTestSkipsGridLinesAndHiddenColumnsLeaveTheGridInPlace)
{
    // A grid filled in by hand is enough: HitTest works on these numbers and needs no window.
    Grid g;
    g.widths = ColumnWidths(chip::kZr3, contents::kClass1, 0);
    g.tabHeight = 25;
    g.right = 1000;
    g.bottom = 600;
    // A value no entry can have, so the check after the misses proves that HitTest leaves the
    // output alone when it returns -1.
    int entry = -7;
    // The header band, the tab strip, the row header: nothing.
    EXPECT_EQ(HitTest(g, QPoint(100, 30), &entry), -1);
    EXPECT_EQ(HitTest(g, QPoint(10, 60), &entry), -1);
    EXPECT_EQ(entry, -7);
    // The line between entries 0 and 1 (y 25 + 40), then the pixel below it.
    EXPECT_EQ(HitTest(g, QPoint(25, 65), &entry), -1);
    // With rows of 20 below the strip, y 66 is 41 pixels down: past the header row and the row of
    // entry 0, so entry 1. At y 64 it is 39 pixels down and still entry 0.
    EXPECT_EQ(HitTest(g, QPoint(25, 66), &entry), kColC);
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(HitTest(g, QPoint(25, 64), &entry), kColC);
    EXPECT_EQ(entry, 0);
    // Scrolled so that "Region" or "Kind" is first: one more step shows the
    // same columns at the same place.
    for (int first : {kColRegion, kColKind}) {
        // Both columns have width 0 in this layout, so starting at one or at the column after it
        // must put the same cell under x 30.
        g.firstColumn = first;
        const int a = HitTest(g, QPoint(30, 50));
        g.firstColumn = first + 1;
        EXPECT_EQ(HitTest(g, QPoint(30, 50)), a) << first;
        EXPECT_EQ(a, first == kColRegion ? kColName : kColType);
    }
}

TEST_F(VamWindowTest, CellTextsOfWaveIdAndRamBytes)
{
    StartSong(chip::kZr5, contents::kClass2);
    CellContext ctx;
    // RamBytes takes class and maker from this context and not from the application. The later
    // cases change only ctx and get other sizes for the same voices.
    ctx.contentsClass = contents::kClass2;
    auto fm2 = Fm(124, 1, 0, 255, "Fm2");
    auto fm4 = Fm(124, 1, 1, 255, "Fm4");
    fm4->SetAlgorithm(4);
    auto wsVoice = Fm(124, 1, 2, 255, "Ws");
    // Two operators point at user waveforms 15 and 23, so the sum further down shows which of them
    // costs memory.
    wsVoice->SetWaveSelect(1, 15);
    wsVoice->SetWaveSelect(2, 23);
    CNamedBlock wave;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    wave.SetData(bytes, sizeof bytes);
    doc->SetBasicWave(15, &wave); // 23 has no waveform: not counted
    auto rom = RamPcm(124, 1, 3, 255, 4);
    rom->SetRomWave(1);
    auto ram5 = RamPcm(124, 1, 4, 255, 9);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    ram5->SetWaveData(five, 5);
    auto ram6 = RamPcm(124, 1, 5, 255, 9);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    ram6->SetWaveData(six, 6);
    auto preset = Fm(0, 0, 3, 0, "Gm");
    // Two operators take 16 bytes and four take 30.
    EXPECT_EQ(RamBytes(*fm2, *doc, 124, 0, 255, ctx), 16);
    EXPECT_EQ(RamBytes(*fm4, *doc, 124, 1, 255, ctx), 30);
    // The one waveform present adds 2048 although the block above holds 8 bytes, so the cost is a
    // fixed size and not the length of the data.
    EXPECT_EQ(RamBytes(*wsVoice, *doc, 124, 2, 255, ctx), 16 + 2048);
    // A PCM voice on a ROM wave costs its 14 bytes of parameters alone. With a RAM wave, 5 and 6
    // data bytes both give 20, which fits 14 plus the data rounded up to an even length.
    EXPECT_EQ(RamBytes(*rom, *doc, 124, 3, 255, ctx), 14);
    EXPECT_EQ(RamBytes(*ram5, *doc, 124, 4, 255, ctx), 20);
    EXPECT_EQ(RamBytes(*ram6, *doc, 124, 5, 255, ctx), 20);
    EXPECT_EQ(RamBytes(*preset, *doc, 0, 3, 0, ctx), 0);
    ctx.contentsClass = contents::kClass1;
    ctx.makerId = 2;
    // For this class and maker the figures fit one extra byte before rounding: 6 + 1 = 7 becomes
    // 8, giving 22, while 5 + 1 = 6 stays at 20.
    EXPECT_EQ(RamBytes(*ram6, *doc, 124, 5, 255, ctx), 22);
    EXPECT_EQ(RamBytes(*ram5, *doc, 124, 4, 255, ctx), 20);

    EXPECT_EQ(WaveIdText(*preset), "ROM");
    EXPECT_EQ(WaveIdText(*fm2), "----");
    EXPECT_EQ(WaveIdText(*rom), "RM 4");
    // The noise text takes precedence over the ROM wave number, which this voice still has. The
    // test turns AL on as well as setting the noise bit in the AL parameters.
    rom->SetAL(1);
    rom->GetAlParams()[0] |= 2; // noise source
    EXPECT_EQ(WaveIdText(*rom), "Noise");
    EXPECT_EQ(WaveIdText(*ram5), "9");
    // The voice keeps wave number 9, but without data there is no wave to name.
    ram5->SetWaveData(nullptr, 0);
    EXPECT_EQ(WaveIdText(*ram5), "----");
}

TEST_F(VamWindowTest, TheCommandOpensTheWindowWithItsTabsAndTheOpenViewIsTheUndoTarget)
{
    StartSong(chip::kZr3, contents::kClass4);
    EXPECT_EQ(frame->GetOpenVamView(), nullptr);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->GetOpenVamView(), static_cast<IVamView*>(view));
    auto* tabs = FindByCtrlId<QTabBar>(frame->GetWindow(WindowKind::kVoiceAssignMap), kTabCtrl);
    ASSERT_NE(tabs, nullptr);
    // One tab for everything, 16 for the channels and 4 for the tunlets: 1 + 16 + 4 = 21. Tab n
    // therefore stands for channel n.
    ASSERT_EQ(tabs->count(), 21);
    EXPECT_EQ(tabs->tabText(0), "ALL");
    EXPECT_EQ(tabs->tabText(3), "Ch3");
    EXPECT_EQ(tabs->tabText(20), "Tunlet4");
    EXPECT_EQ(view->GetTabHeight(), 25);
    EXPECT_EQ(view->GetLastEntry(), 127);
    EXPECT_EQ(frame->GetWindow(WindowKind::kVoiceAssignMap)->windowTitle(), "Voice Assign Map");
    // The same command again closes the window, and the frame then has no view to offer as undo
    // target.
    EXPECT_TRUE(frame->Router().Execute(cmd::kWindowVoiceAssignMap));
    EXPECT_EQ(frame->GetWindow(WindowKind::kVoiceAssignMap), nullptr);
    EXPECT_EQ(frame->GetOpenVamView(), nullptr);

    // Chinese texts; chip mode 1 has 16 rows and no strip.
    StringTable().SetLanguage(ResLanguage::Chinese);
    app.SetZRMode(chip::kZr1);
    auto d = std::make_unique<CZR1Doc>();
    d->SetChipMode(chip::kZr1);
    doc = d.get();
    app.SetDocument(std::move(d));
    // The language, the chip mode and the song are all changed while the window is closed, so the
    // new view is built from them.
    view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTabHeight(), 0);
    EXPECT_EQ(view->GetLastEntry(), 15);
    EXPECT_FALSE(view->TabCtrl()->isVisible());
    EXPECT_EQ(view->TabCtrl()->tabText(0), QString::fromUtf8("全部"));
}

TEST_F(VamWindowTest, CellsShowOnlyWithNoteOnsAndAChannelTabGreysAndRefusesOthers)
{
    StartSong(chip::kZr3, contents::kClass1);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    auto a = Fm(124, 1, 5, 255, "Alpha");
    auto b = Fm(124, 1, 6, 255, "Beta");
    Assign(0, *a, 1u << 0);
    Assign(1, *b, 1u << 2);
    // Assign switched the note flags on. Clearing them leaves both entries assigned, so a blank
    // cell can come from the missing notes alone.
    for (int ch = 0; ch < 16; ++ch) doc->SetChannelHasNotes(ch, 0);
    const QPoint name0 = Cell(view, kColName, 0);
    QImage image = view->Picture();
    // Compares the whole set, so a single pixel of another colour in the cell fails the check.
    EXPECT_EQ(Colours(image, CellRect(view, name0, kColName)), std::set<QRgb>{qRgb(255, 255, 255) & 0xFFFFFF});
    // Headers and row numbers stay.
    EXPECT_TRUE(Has(Colours(image, QRect(30, 26, 100, 18)), qRgb(192, 192, 192)));
    EXPECT_TRUE(Has(Colours(image, QRect(2, 47, 16, 16)), qRgb(0, 0, 0)));

    doc->SetChannelHasNotes(0, 1);
    doc->SetChannelHasNotes(2, 1);
    image = view->Picture();
    EXPECT_TRUE(Has(Colours(image, CellRect(view, name0, kColName)), qRgb(0, 0, 0)));

    Select(view, 0);
    EXPECT_EQ(view->GetSelectedEntry(), 0);
    EXPECT_TRUE(Has(Colours(view->Picture(), CellRect(view, name0, kColName)), qRgb(0, 0, 128)));
    view->TabCtrl()->setCurrentIndex(3); // Ch3
    // The filter counts channels from 0 while tab 0 is "ALL", so tab 3 gives 2. Changing the tab
    // also drops the selection.
    EXPECT_EQ(view->GetTabFilter(), 2);
    EXPECT_EQ(view->GetSelectedEntry(), -1);
    image = view->Picture();
    const std::set<QRgb> greyed = Colours(image, CellRect(view, name0, kColName));
    EXPECT_TRUE(Has(greyed, qRgb(192, 192, 192)));
    EXPECT_FALSE(Has(greyed, qRgb(0, 0, 0)));
    EXPECT_TRUE(Has(Colours(image, CellRect(view, Cell(view, kColName, 1), kColName)), qRgb(0, 0, 0)));
    // Alpha is played by channel 1, which is out of scope in this tab, so the click must not
    // select it. Beta belongs to channel 3 and can be selected.
    Select(view, 0);
    EXPECT_EQ(view->GetSelectedEntry(), -1);
    Select(view, 1);
    EXPECT_EQ(view->GetSelectedEntry(), 1);
    // A click on "Type" clears it, one on "C" keeps it.
    view->OnLButtonDown(Cell(view, kColC, 1));
    EXPECT_EQ(view->GetSelectedEntry(), 1);
    view->OnLButtonDown(Cell(view, kColType, 1));
    EXPECT_EQ(view->GetSelectedEntry(), -1);
}

TEST_F(VamWindowTest, PastingPcmVoicesSharesEqualWavesAndRefusesPerContentsClass)
{
    struct Case {
        ContentsClass cls;
        int taken;       // wave numbers 0..taken-1 held by other entries' distinct waves
        int expectedNo;  // -1 refused
        int message;
    };
    // These are the edges of each limit. Class 1 has numbers 0 to 31, so number 31 is still given
    // and a 33rd wave is refused. Class 2 refuses number 127, which class 6 gives out.
    const Case cases[] = {
        {contents::kClass1, 31, 31, 0},  {contents::kClass1, 32, -1, msg::kTooManyWaves}, {contents::kClass2, 127, -1, msg::kWave127},
        {contents::kClass6, 127, 127, 0},
    };
    StartSong(chip::kZr3, contents::kClass2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.cls << " taken " << c.taken);
        app.SetContentsClass(c.cls);
        NewSong(chip::kZr3);
        CVAMView* view = Open();
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < c.taken; ++i) {
            // Each wave is filled with its own byte, 1 to 127, so no two entries share a number.
            // The pasted wave uses 0xEE, which none of them has, and so needs a new number.
            auto v = RamPcm(124, 2, unsigned(i), 255, unsigned(i), uint8_t(i + 1));
            Assign(i, *v);
        }
        // The first entry after the occupied ones; entries and wave numbers run in step, so the
        // number expected equals the target. An ordinary FM voice goes there because the paste
        // needs an entry to replace.
        const int target = c.taken < 128 ? c.taken : 0;
        auto empty = Fm(124, 3, 0, 255, "Target");
        if (c.taken < 128) Assign(target, *empty);
        auto pcm = RamPcm(124, 1, 0, 255, 0, 0xEE, "New");
        frame->SetVoiceClipboard(std::make_unique<CVoiceItem>(), 1);
        frame->GetVoiceClipboard()->Assign(*pcm);
        Select(view, target);
        const int before = Count(c.message);
        view->OnEditPaste();
        if (c.expectedNo >= 0) {
            EXPECT_EQ(Entry(target)->GetKind(), 1u);
            EXPECT_EQ(int(Entry(target)->GetWaveNo()), c.expectedNo);
            // NewSong emptied the stack, so this 1 is the paste itself. A refused paste must leave
            // no command, or Undo would have a step that changed nothing.
            EXPECT_EQ(frame->GetVamUndoStack()->GetCount(), 1);
        } else {
            EXPECT_EQ(Count(c.message), before + 1);
            EXPECT_EQ(frame->GetVamUndoStack()->GetCount(), 0);
        }
    }
}

TEST_F(VamWindowTest, OnePcmVoicePastedTwiceSharesItsNumberAndOtherBytesTakeTheLowestFree)
{
    StartSong(chip::kZr3, contents::kClass2);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 3; ++i) {
        auto v = Fm(124, 1, unsigned(i), 255, "Fm");
        Assign(i, *v);
    }
    // The voice carries number 40, yet the first paste gives it 0: a clipboard of kind 1 does not
    // bring its number along. The second paste finds the same bytes under 0 and shares it.
    auto pcm = RamPcm(124, 4, 0, 255, 40, 0x5A);
    frame->SetVoiceClipboard(std::make_unique<CVoiceItem>(), 1);
    frame->GetVoiceClipboard()->Assign(*pcm);
    Select(view, 0);
    view->OnEditPaste();
    Select(view, 1);
    view->OnEditPaste();
    EXPECT_EQ(Entry(0)->GetWaveNo(), 0u);
    EXPECT_EQ(Entry(1)->GetWaveNo(), 0u);
    auto other = RamPcm(124, 4, 1, 255, 0, 0x33);
    frame->GetVoiceClipboard()->Assign(*other);
    Select(view, 2);
    view->OnEditPaste();
    // Number 0 is held by other bytes, so the lowest free one is 1. The wave ID follows the
    // number.
    EXPECT_EQ(Entry(2)->GetWaveNo(), 1u);
    EXPECT_EQ(Entry(2)->GetWaveId(), 1u);

    // A voice copied in this window (kind 2) whose number another entry
    // holds with other bytes gets a number of its own; with equal bytes it
    // shares.
    auto foreign = RamPcm(124, 4, 2, 255, 0, 0x77);
    frame->SetVoiceClipboard(std::make_unique<CVoiceItem>(), 2);
    frame->GetVoiceClipboard()->Assign(*foreign);
    auto fm = Fm(124, 1, 9, 255, "Fm");
    Assign(3, *fm);
    Select(view, 3);
    view->OnEditPaste();
    // The voice asks for number 0, which belongs to the 0x5A wave. As 0 and 1 are both taken it
    // gets 2, and the next two checks show that the holder of 0 kept its number and data.
    EXPECT_EQ(Entry(3)->GetWaveNo(), 2u);
    EXPECT_EQ(Entry(0)->GetWaveNo(), 0u);
    EXPECT_EQ(Entry(0)->GetWaveData()[0], 0x5A);
    auto same = RamPcm(124, 4, 3, 255, 0, 0x5A);
    frame->GetVoiceClipboard()->Assign(*same);
    Assign(4, *fm);
    Select(view, 4);
    view->OnEditPaste();
    EXPECT_EQ(Entry(4)->GetWaveNo(), 0u);
}

TEST_F(VamWindowTest, FourOperatorsInGm1ModeAndAlVoicesOfSharedEntries)
{
    StartSong(chip::kZr5, contents::kClass2);
    // Puts chip mode 5 into GM1 mode. With that setting class 2 refuses a four-operator voice and
    // keeps the old one, while class 4 accepts it without a message.
    app.WriteProfileInt("Setting", "ZR-3_ModeSetting", 1);
    for (ContentsClass cls : {contents::kClass2, contents::kClass4}) {
        SCOPED_TRACE(cls);
        app.SetContentsClass(cls);
        NewSong(chip::kZr5);
        CVAMView* view = Open();
        ASSERT_NE(view, nullptr);
        auto target = Fm(124, 1, 0, 255, "Two");
        Assign(0, *target);
        auto four = Fm(124, 2, 0, 255, "Four");
        four->SetAlgorithm(5);
        frame->SetVoiceClipboard(std::make_unique<CVoiceItem>(), 1);
        frame->GetVoiceClipboard()->Assign(*four);
        Select(view, 0);
        const int before = Count(msg::kPasteFourOperatorsGm1);
        view->OnEditPaste();
        if (cls == contents::kClass2) {
            EXPECT_EQ(Count(msg::kPasteFourOperatorsGm1), before + 1);
            EXPECT_STREQ(Entry(0)->GetName(), "Two");
        } else {
            EXPECT_EQ(Count(msg::kPasteFourOperatorsGm1), before);
            EXPECT_STREQ(Entry(0)->GetName(), "Four");
        }
    }
    // An AL voice into an entry two channels play: stored with AL off.
    app.WriteProfileInt("Setting", "ZR-3_ModeSetting", 0);
    app.SetContentsClass(contents::kClass1);
    NewSong(chip::kZr5);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    auto target = Fm(124, 1, 0, 255, "Shared");
    Assign(0, *target, 0b11);
    doc->SetGvChannel(0, 0);
    auto al = Fm(124, 2, 0, 255, "Al");
    al->SetAL(1);
    frame->SetVoiceClipboard(std::make_unique<CVoiceItem>(), 1);
    frame->GetVoiceClipboard()->Assign(*al);
    Select(view, 0);
    view->OnEditPaste();
    // The name shows that the paste went through. The conflict with the second channel costs the
    // voice its AL setting, not the paste.
    EXPECT_STREQ(Entry(0)->GetName(), "Al");
    EXPECT_FALSE(Entry(0)->IsAL());
}

TEST_F(VamWindowTest, LibraryPasteIdsUndoRedoAndTheSelection)
{
    int msb = 0, lsb = 0, program = 0, key = 0;
    // 0x85CE is 9 × 128 + 78 above 0x8100, and 78 + 13 gives key 91 of drum program 9. 0x8AFF is 9
    // × 128 + 127 above 0x8600, giving bank LSB 9 and program 127. The two refused ids lie just
    // outside the range.
    ASSERT_TRUE(DecodeLibraryPaste(0x85CE, msb, lsb, program, key));
    EXPECT_EQ(std::vector<int>({msb, lsb, program, key}), std::vector<int>({125, 0, 9, 91}));
    ASSERT_TRUE(DecodeLibraryPaste(0x8AFF, msb, lsb, program, key));
    EXPECT_EQ(std::vector<int>({msb, lsb, program, key}), std::vector<int>({124, 9, 127, 255}));
    EXPECT_FALSE(DecodeLibraryPaste(0x80FF, msb, lsb, program, key));
    EXPECT_FALSE(DecodeLibraryPaste(0x8B00, msb, lsb, program, key));

    StartSong(chip::kZr3, contents::kClass2);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    // release() hands the voice over to the voice set, so the test must not delete it.
    Library().GetVoiceSet().AddItem(Fm(124, 9, 127, 0, "Library").release());
    auto mine = Fm(124, 1, 3, 255, "Mine");
    Assign(5, *mine);
    auto other = Fm(124, 1, 4, 255, "Other");
    Assign(6, *other);

    // Without a selection nothing is touched.
    EXPECT_TRUE(view->OnCommand(0x8AFF));
    EXPECT_STREQ(Entry(5)->GetName(), "Mine");
    EXPECT_EQ(frame->GetVamUndoStack()->GetCount(), 0);

    Select(view, 5);
    view->OnCommand(0x8AFF);
    EXPECT_STREQ(Entry(5)->GetName(), "Library");
    EXPECT_EQ(Entry(5)->GetBankLSB(), 1u); // the entry keeps its bank and program
    // Moves the selection away so that the undo can be seen to bring it back to the entry it
    // changed.
    Select(view, 6);
    EXPECT_TRUE(frame->Router().Execute(cmd::kEditUndo));
    EXPECT_STREQ(Entry(5)->GetName(), "Mine");
    EXPECT_EQ(view->GetSelectedEntry(), 5);
    EXPECT_TRUE(frame->Router().Execute(cmd::kEditRedo));
    EXPECT_STREQ(Entry(5)->GetName(), "Library");

    // Closed, the main frame disables Undo; the stack's own undo moves its
    // cursor and changes no voice.
    EXPECT_TRUE(frame->Router().Execute(cmd::kWindowVoiceAssignMap));
    EXPECT_FALSE(frame->Router().Query(cmd::kEditUndo).IsEnabled());
    frame->GetVamUndoStack()->Undo();
    // The one command is now behind the cursor, yet the song keeps the library voice: commands
    // change the song through the open view, and there is none.
    EXPECT_EQ(frame->GetVamUndoStack()->GetCursor(), 0);
    EXPECT_STREQ(Entry(5)->GetName(), "Library");
}

TEST_F(VamWindowTest, ARefusedRestoreShowsItsMessageKeepsTheEntryAndMovesTheCursor)
{
    StartSong(chip::kZr3, contents::kClass2);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    auto fm = Fm(124, 1, 0, 255, "Fm");
    Assign(0, *fm);
    for (int i = 1; i < 128; ++i) {
        // Entries 1 to 127 take numbers 0 to 126, each with bytes of its own, which leaves entry 0
        // as the FM voice and 127 as the one free number.
        auto v = RamPcm(124, 2, unsigned(i), 255, unsigned(i - 1), uint8_t(i));
        Assign(i, *v);
    }
    // Undo would bring back a PCM voice while every number but 127 is taken.
    auto pcm = RamPcm(124, 1, 0, 255, 3, 0xEE);
    // The arguments are the entry, the voice after the edit and the voice before it. Entry 0
    // already holds the later voice, so the command is pushed as if the edit had been made. The
    // PCM voice's number 3 belongs to other bytes, so it can't simply return to it.
    frame->GetVamUndoStack()->Push(std::make_unique<CVoiceEditCommand>(0, *fm, *pcm));
    EXPECT_TRUE(frame->Router().Execute(cmd::kEditUndo));
    EXPECT_TRUE(fileUi.Shown(msg::kWave127));
    EXPECT_EQ(Entry(0)->GetKind(), 0u);
    // The step counts as undone although the voice was refused, so the cursor does not stay stuck
    // in front of it.
    EXPECT_EQ(frame->GetVamUndoStack()->GetCursor(), 0);
}

TEST_F(VamWindowTest, PresetAndNonUserEntriesAndTheirMenus)
{
    StartSong(chip::kZr3, contents::kClass2);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    auto preset = Fm(0, 0, 3, 0, "Preset");
    Assign(0, *preset);
    auto bank0 = Fm(124, 0, 3, 255, "Bank0");
    Assign(1, *bank0);
    auto user = Fm(124, 1, 3, 255, "User");
    Assign(2, *user);
    int edits = 0;
    // Counts the times the editor is asked for; the comma expression adds one and then returns 2
    // as the dialog's result.
    frame->HostDialogs().editSongVoice = [&](QWidget*, CVoiceItem&, int&) { return ++edits, 2; };

    // A preset entry: no pop-up, no editor, SetEntryVoice refuses silently.
    view->OnRButtonDown(Cell(view, kColName, 0));
    // The right button selects even a preset entry; what is held back is the menu that would come
    // with the button's release.
    EXPECT_EQ(view->GetSelectedEntry(), 0);
    view->OnRButtonUp(Cell(view, kColName, 0));
    EXPECT_TRUE(menuTexts.empty());
    view->OnLButtonDblClk(Cell(view, kColName, 0));
    EXPECT_EQ(edits, 0);
    auto voice = Fm(124, 5, 0, 255, "X");
    // Returns 0 for a refusal. Callers have to look at the result, as no message tells the user.
    EXPECT_EQ(view->SetEntryVoice(*voice), 0);
    EXPECT_STREQ(Entry(0)->GetName(), "Preset");

    // Bank 124 LSB 0: "Paste Voice List" greyed; a user voice has its sub-menus.
    view->OnRButtonDown(Cell(view, kColName, 1));
    view->OnRButtonUp(Cell(view, kColName, 1));
    ASSERT_EQ(menuTexts.size(), 1u);
    EXPECT_EQ(menuTexts[0][0], "Paste Voice List");
    EXPECT_FALSE(menuEnabled[0][0]);
    view->OnRButtonDown(Cell(view, kColName, 2));
    view->OnRButtonUp(Cell(view, kColName, 2));
    ASSERT_EQ(menuTexts.size(), 2u);
    EXPECT_TRUE(menuEnabled[1][0]);
    view->OnLButtonDblClk(Cell(view, kColName, 2));
    EXPECT_EQ(edits, 1);
}

TEST_F(VamWindowTest, Zr1NewThenCancelLeavesTheEntryFreeAndDeleteIsGreyedWhileUsed)
{
    StartSong(chip::kZr1, contents::kClass1);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    int dialogs = 0;
    // Returns 0, as a cancelled dialog does, and counts how often it was opened.
    frame->HostDialogs().voiceChangeDialog = [&](QWidget*, int) { return ++dialogs, 0; };
    menuChoice = kCmdNew;
    view->OnRButtonDown(Cell(view, kColBankM, 3));
    view->OnRButtonUp(Cell(view, kColBankM, 3));
    ASSERT_EQ(menuTexts.size(), 1u);
    EXPECT_EQ(menuTexts[0], QStringList({"&New", "&Delete"}));
    EXPECT_TRUE(menuEnabled[0][0]);
    EXPECT_EQ(dialogs, 1);
    // Program 255 marks a free entry. New must not claim the entry before the dialog is confirmed,
    // or Cancel would leave it occupied.
    EXPECT_EQ(doc->GetVamProgram(3), 255);

    // An entry no channel plays can be deleted; once channel 1 points at
    // it, New and Delete are both greyed.
    ASSERT_TRUE(doc->AssignVoiceZR12(4, 0, 0));
    // From here the menus are just looked at; with kCmdNew still set, the tracker would go on
    // picking New.
    menuChoice = 0;
    view->OnRButtonUp(Cell(view, kColBankM, 4));
    ASSERT_EQ(menuTexts.size(), 2u);
    EXPECT_FALSE(menuEnabled[1][0]);
    EXPECT_TRUE(menuEnabled[1][1]);
    // The channel is counted from 0, so this is channel 1. Being pointed at is enough to lock the
    // entry, even with no notes set.
    doc->SetChannelVamIndex(0, 4);
    view->OnRButtonUp(Cell(view, kColBankM, 4));
    ASSERT_EQ(menuTexts.size(), 3u);
    EXPECT_FALSE(menuEnabled[2][0]);
    EXPECT_FALSE(menuEnabled[2][1]);
    // Chosen on a free entry, Delete is greyed too and nothing happens.
    view->OnRButtonUp(Cell(view, kColBankM, 6));
    EXPECT_FALSE(menuEnabled[3][1]);
}

} // namespace

namespace {

TEST_F(VamWindowTest, AZr2EntryUnderAFourOperatorVoiceIsHatchedAndHasNoMenu)
{
    StartSong(chip::kZr2, contents::kClass3);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    CZR2FmVoice four;
    // Algorithm 4 makes this a four-operator voice. In chip mode 2 such a voice in entry 0 also
    // occupies entry 4, which is why that entry stops being editable.
    four.SetALG(4);
    // The entry has to be assigned before a voice can be put into it.
    ASSERT_TRUE(doc->AssignVoiceZR12(0, 0, 0));
    ASSERT_TRUE(doc->SetVamZr2Voice(0, four));
    ASSERT_FALSE(doc->IsVamEntryEditable(4));
    const QImage image = view->Picture();
    // Row 5 (entry 4) is crossed with grey lines, row 6 (entry 5) is not.
    const QRect hatched(175, kRowHeight * 5 + 2, 100, kRowHeight - 4); // inside "Name"
    // The strip has height 0 in this mode, so row 5 starts at kRowHeight × 5. The same rectangle
    // one row down serves as the control.
    EXPECT_TRUE(Has(Colours(image, hatched), qRgb(192, 192, 192)));
    EXPECT_FALSE(Has(Colours(image, hatched.translated(0, kRowHeight)), qRgb(192, 192, 192)));
    view->OnRButtonUp(Cell(view, kColBankM, 4));
    EXPECT_TRUE(menuTexts.empty());
    // The click is ignored as a whole: neither a menu nor a selection.
    EXPECT_EQ(view->GetSelectedEntry(), -1);
}

TEST_F(VamWindowTest, APartCellChoosesTheVoiceForTheChannelsPartAndSetsTheFlag)
{
    StartSong(chip::kZr5, contents::kClass4);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    auto voice = Fm(124, 1, 0, 255, "Part");
    Assign(0, *voice, 1u << 2);
    doc->AddChannelUsage(2, 0);
    ASSERT_TRUE(doc->SetChannelPart(2, 1, 1));
    // Starts from 0, with the loop below clearing every choice, so that the 1 checked later can
    // come from the click alone.
    doc->SetPartVoicesFlag(0);
    for (int e = 0; e < 128; ++e)
        if (doc->GetVoicePart(2, e)) doc->SelectPartVoice(2, e, 0); // start unchosen
    // Channel columns follow one another, so + 2 is channel 3, the one that plays the entry.
    const QPoint cell = Cell(view, kColCh1 + 2, 0);
    view->OnLButtonDown(cell);
    EXPECT_NE(doc->GetVoicePart(2, 0), 0);
    EXPECT_EQ(doc->GetPartVoicesFlag(), 1);
    // The red badge of part 1 fills the cell.
    EXPECT_TRUE(Has(Colours(view->Picture(), CellRect(view, cell, kColCh1 + 2)), qRgb(200, 40, 40)));
    // In the tab of channel 1 the cell is out of scope: nothing changes.
    view->TabCtrl()->setCurrentIndex(1);
    view->OnLButtonDown(cell);
    EXPECT_NE(doc->GetVoicePart(2, 0), 0);
    view->TabCtrl()->setCurrentIndex(0);
    // A second click in scope takes the choice back, and with no voice chosen any more the flag
    // returns to 0.
    view->OnLButtonDown(cell);
    EXPECT_EQ(doc->GetVoicePart(2, 0), 0);
    EXPECT_EQ(doc->GetPartVoicesFlag(), 0);
}

} // namespace

namespace {

TEST_F(VamWindowTest, HeaderMenuImportAndExportExchangeUserVoicesWithTheLibrary)
{
    StartSong(chip::kZr3, contents::kClass2);
    CVAMView* view = Open();
    ASSERT_NE(view, nullptr);
    auto mine = Fm(124, 2, 7, 255, "SongVoice");
    Assign(0, *mine);
    auto preset = Fm(0, 0, 1, 0, "Preset");
    Assign(1, *preset);
    // The header band's menu: Import, Export, Undo, Redo.
    menuChoice = kCmdExport;
    // The header band lies below the strip of 25, from y 25 to 45, so 25 + 10 is its middle.
    view->OnRButtonUp(QPoint(300, 25 + 10));
    ASSERT_EQ(menuTexts.size(), 1u);
    EXPECT_EQ(menuTexts[0][0], "Import from Voice List...");
    EXPECT_TRUE(menuEnabled[0][0]);
    EXPECT_TRUE(fileUi.Shown(msg::kExportToVoiceList));
    const CVoiceItem* exported = Library().GetVoiceSet().FindVoice(124, 2, 7);
    ASSERT_NE(exported, nullptr);
    EXPECT_STREQ(exported->GetName(), "SongVoice");
    // Export must mark the library as changed, or the new voices could be lost without a question
    // about saving.
    EXPECT_TRUE(Library().IsModified());
    // The library's default voice of an empty bank was not written.
    EXPECT_STRNE(Library().GetVoice(124, 3, 0, 255)->GetName(), "SongVoice");

    // Same bank and program as the song's voice but another name, so that the import finds a match
    // and the name tells which version the entry holds.
    auto changed = Fm(124, 2, 7, 0, "LibraryVoice");
    Library().SetVoice(124, 2, 7, *changed);
    // Answers the box of the first import; Cancel must leave the song as it is. The second import
    // has no queued answer, goes through and replaces the voice, with the entry keeping its bank.
    fileUi.answers.push_back(kIdCancel);
    view->OnVamImport();
    EXPECT_STREQ(Entry(0)->GetName(), "SongVoice");
    view->OnVamImport();
    EXPECT_STREQ(Entry(0)->GetName(), "LibraryVoice");
    EXPECT_EQ(Entry(0)->GetBankLSB(), 2u);
}

} // namespace
