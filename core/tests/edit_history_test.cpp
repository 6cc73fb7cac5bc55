#include "core/document/edit_history.h"
#include "core/document/zr1_doc.h"

#include "doc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A command that records its steps and can run a hook inside Do.
struct ProbeCommand : CEditCommand {
    std::vector<std::string>* log;
    std::function<void()> duringDo;
    bool throwInDo = false;
    explicit ProbeCommand(std::vector<std::string>* l) : log(l) {}
    ~ProbeCommand() override { log->push_back("deleted"); }
    int OnDo() override
    {
        log->push_back("do");
        if (duringDo) duringDo();
        if (throwInDo) throw 999;
        return 1;
    }
    int OnUndo() override
    {
        log->push_back("undo");
        return 1;
    }
};

} // namespace

TEST(EditHistory, KeepsOneCommandAndTogglesIt)
{
    std::vector<std::string> log;
    CEditHistory history;
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    history.Toggle(); // nothing kept: nothing happens
    EXPECT_TRUE(log.empty());

    history.Execute(new ProbeCommand(&log));
    EXPECT_TRUE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    history.Toggle();
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.CanRedo());
    history.Toggle();
    EXPECT_TRUE(history.CanUndo());
    EXPECT_EQ(log, (std::vector<std::string>{"do", "undo", "do"}));

    // A new command replaces the kept one; null drops it.
    history.Execute(new ProbeCommand(&log));
    EXPECT_EQ(log, (std::vector<std::string>{"do", "undo", "do", "deleted", "do"}));
    history.Execute(nullptr);
    EXPECT_EQ(log.back(), "deleted");
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
}

TEST(EditHistory, ChangesMadeByTheRunningCommandKeepIt)
{
    std::vector<std::string> log;
    CEditHistory history;
    auto* command = new ProbeCommand(&log);
    command->duringDo = [&] {
        EXPECT_TRUE(history.IsBusy());
        history.Execute(nullptr);
    };
    history.Execute(command);
    EXPECT_FALSE(history.IsBusy());
    EXPECT_TRUE(history.CanUndo());
    history.Toggle();
    history.Toggle(); // Do again, through the same hook
    EXPECT_TRUE(history.CanUndo());
    EXPECT_EQ(std::count(log.begin(), log.end(), "deleted"), 0);
}

TEST(EditHistory, ACommandThatThrowsIsDropped)
{
    std::vector<std::string> log;
    CEditHistory history;
    auto* command = new ProbeCommand(&log);
    command->throwInDo = true;
    history.Execute(command);
    EXPECT_FALSE(history.IsBusy());
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(log, (std::vector<std::string>{"do", "deleted"}));

    auto* again = new ProbeCommand(&log);
    history.Execute(again);
    history.Toggle();
    again->throwInDo = true;
    history.Toggle(); // the redo throws
    EXPECT_FALSE(history.IsBusy());
    EXPECT_EQ(history.GetCommand(), nullptr);
}

namespace {

struct EditTest : DocFixture {
    EditTest() : DocFixture(chip::kZr3) {}

    CMidiEvent* Note(uint32_t from, uint32_t to, int ch, int key)
    {
        return Add(from, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key), 0x64}, to);
    }
    // Every event of m_midlist in the event order: tick-end/mark:bytes.
    std::string Dump() const
    {
        std::vector<const CMidiEvent*> events(doc->GetMidiList().begin(), doc->GetMidiList().end());
        std::stable_sort(events.begin(), events.end(), MidiEventLess);
        std::string out;
        char buf[8];
        for (const CMidiEvent* e : events) {
            out += std::to_string(e->m_tick) + "-" + std::to_string(e->GetEndTick()) + "/" + std::to_string(e->GetMarkKind()) + ":";
            for (uint32_t k = 0; k < e->m_length; ++k) {
                std::snprintf(buf, sizeof buf, "%02X", e->GetByte(k));
                out += buf;
            }
            out += " ";
        }
        return out;
    }
    // Runs the command, checks it changed the song, undoes it and checks the
    // song is back; redo gives the same result as the first run.
    void RoundTrip(CEditCommand* command)
    {
        const std::string before = Dump();
        doc->ExecuteCommand(command);
        const std::string after = Dump();
        EXPECT_NE(after, before);
        ASSERT_TRUE(doc->GetEditHistory().CanUndo());
        doc->GetEditHistory().Toggle();
        EXPECT_EQ(Dump(), before);
        EXPECT_TRUE(doc->GetEditHistory().CanRedo());
        doc->GetEditHistory().Toggle();
        EXPECT_EQ(Dump(), after);
        doc->GetEditHistory().Toggle();
        EXPECT_EQ(Dump(), before);
    }
    // A song of two channels with meta and system-exclusive events.
    void MixedSong()
    {
        Add(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
        Add(0, {0xC0, 0x05});
        Add(0, {0xB1, 0x07, 0x64});
        for (uint32_t t = 0; t < 800; t += 100) {
            Note(t, t + 80, 0, 60 + t / 100);
            Note(t + 50, t + 120, 1, 40 + t / 100);
        }
        Add(150, {0xB0, 0x0A, 0x20});
        Add(170, {0xFF, 0x06, 0x03, 'a', 'b', 'c'});
        Add(180, {0xF0, 0x05, 0x43, 0x79, 0x06, 0x01, 0xF7});
        Add(250, {0xC1, 0x09});
        Add(420, {0xB0, 0x01, 0x10});
    }
};

} // namespace

TEST_F(EditTest, DeleteEventAndItsUndo)
{
    MixedSong();
    const CMidiEvent* target = *std::next(doc->GetMidiList().begin(), 5);
    RoundTrip(new CDeleteEventCommand(doc.get(), target));

    // An event that has left the list is not deleted again.
    CMidiEvent* gone = Note(900, 950, 0, 70);
    doc->EditMidiList().pop_back();
    auto* command = new CDeleteEventCommand(doc.get(), gone);
    EXPECT_EQ(command->Do(), 0);
    delete command;
    delete gone;
}

// Undoing the delete of a bank select puts it back where it stood against
// its channel's program change of the same tick, which the event order
// leaves as the song has them: the program change takes its bank again.
TEST_F(EditTest, UndoingTheDeleteOfABankSelectPutsItBackBeforeItsProgramChange)
{
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(chip::NumberOf(mode));
        NewDoc(mode);
        Note(0, 96, 0, 60);
        CMidiEvent* bank = Add(192, {0xB0, 0x00, 0x7C});
        Add(192, {0xC0, 0x09});
        Note(192, 288, 0, 62);
        ASSERT_EQ(doc->ValidateMidiList(0), 1);
        auto order = [&] {
            std::string out;
            for (const CMidiEvent* e : doc->GetMidiList())
                if (e->m_tick == 192 && (e->GetByte(0) & 0xF0) != 0x90) out += std::to_string(e->GetByte(0)) + " ";
            return out;
        };
        ASSERT_EQ(order(), "176 192 ");
        doc->ExecuteCommand(new CDeleteEventCommand(doc.get(), bank));
        EXPECT_EQ(order(), "192 ");
        doc->GetEditHistory().Toggle();
        EXPECT_EQ(order(), "176 192 ");
    }
}

TEST_F(EditTest, DeletingAMarkClearsItsPointAndUndoSetsItAgain)
{
    NewDoc(chip::kZr1);
    Note(0, 100, 0, 60);
    Note(200, 300, 0, 62);
    ASSERT_EQ(doc->SetMarkerPoint(8, 50, 1), 1);
    const CMidiEvent* mark = nullptr;
    for (const CMidiEvent* e : doc->GetMidiList())
        if (e->GetMarkKind() == 8) mark = e;
    ASSERT_NE(mark, nullptr);
    doc->ExecuteCommand(new CDeleteEventCommand(doc.get(), mark));
    EXPECT_EQ(doc->GetMarkerPoint(8), -1);
    doc->GetEditHistory().Toggle();
    EXPECT_EQ(doc->GetMarkerPoint(8), 50);
    EXPECT_EQ(std::count(doc->GetMidiList().begin(), doc->GetMidiList().end(), mark), 1);
}

TEST_F(EditTest, DuplicateAndMoveRoundTrips)
{
    struct Case { ChipMode mode; int srcChannel; int start; int end; int dstChannel; int dstTick; int how; };
    const Case cases[] = {
        {chip::kZr3, -1, 100, 300, -1, 1000, 0}, {chip::kZr3, 0, 100, 300, 5, 40, 0}, {chip::kZr3, 1, 0, 420, 2, 900, 1},
        {chip::kZr3, -1, 150, 450, -1, 10, 1},   {chip::kZr1, 0, 200, 400, -1, 1200, 1}, {chip::kZr1, 1, 0, 300, 2, 850, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.srcChannel << " " << c.start << "-" << c.end << " -> "
                                        << c.dstChannel << "@" << c.dstTick << " mode " << c.how);
        NewDoc(c.mode);
        if (c.mode == chip::kZr1) {
            // Only what ZR-1 validation keeps.
            for (uint32_t t = 0; t < 800; t += 100) {
                Note(t, t + 80, 0, 60);
                Note(t + 20, t + 90, 1, 50);
            }
            Add(250, {0xB0, 0x01, 0x10});
            doc->ValidateMidiList(0);
        } else {
            MixedSong();
        }
        RoundTrip(new CDuplicateMoveCommand(doc.get(), c.srcChannel, c.start, c.end, c.dstChannel, c.dstTick, c.how));
    }
}

TEST_F(EditTest, DuplicateCopiesTheRangeOntoTheDestination)
{
    Note(100, 150, 0, 60);
    Add(120, {0xB0, 0x07, 0x50});
    Add(130, {0xFF, 0x06, 0x01, 'x'}); // not a channel event: stays behind
    Note(400, 450, 0, 62);
    doc->ExecuteCommand(new CDuplicateMoveCommand(doc.get(), 0, 100, 200, 3, 1000, 0));
    EXPECT_EQ(Dump(), "100-150/0:903C64 120-0/0:B00750 130-0/0:FF060178 400-450/0:903E64 1000-1050/0:933C64 "
                      "1020-0/0:B30750 ");
    doc->ExecuteCommand(new CDuplicateMoveCommand(doc.get(), 3, 1000, 1100, -1, 10, 1));
    EXPECT_EQ(Dump(), "10-60/0:933C64 30-0/0:B30750 100-150/0:903C64 120-0/0:B00750 130-0/0:FF060178 "
                      "400-450/0:903E64 ");
}

// An edit sets a program change at a note's tick for that note, whatever
// the list held there: a program change copied onto the start of a note of
// its channel plays that note in chip mode ZR-1 (the validation keeps it).
TEST_F(EditTest, AProgramChangeCopiedOntoANotesStartPlaysThatNote)
{
    auto programsOf = [&](int channel) {
        std::string out;
        for (const CMidiEvent* e : doc->GetMidiList())
            if (e->m_length == 2 && e->GetByte(0) == (0xC0 | channel)) out += std::to_string(e->m_tick) + ":" + std::to_string(e->GetByte(1)) + " ";
        return out;
    };
    NewDoc(chip::kZr1);
    Add(0, {0xC0, 3});
    Note(0, 96, 0, 60);
    Note(96, 192, 0, 62);
    Add(0, {0xC1, 5});
    Note(0, 40, 1, 50);
    Add(50, {0xC1, 41});
    Note(60, 90, 1, 52);
    doc->ValidateMidiList(0);
    ASSERT_EQ(programsOf(1), "50:41 ");
    // Channel 2's program change at 50 onto channel 1 at 96, where its note starts.
    doc->ExecuteCommand(new CDuplicateMoveCommand(doc.get(), 1, 50, 50, 0, 96, 0));
    EXPECT_EQ(programsOf(0), "96:41 ");
    // A modulation the song has after channel 1's note at 96, copied with it
    // onto channel 3 at 300, acts on the copied note at once: it stands
    // before the notes there, by its kind.
    Add(96, {0xB0, 1, 40});
    doc->ValidateMidiList(0);
    doc->ExecuteCommand(new CDuplicateMoveCommand(doc.get(), 0, 96, 96, 2, 300, 0));
    std::string atCopy;
    for (const CMidiEvent* e : doc->GetMidiList())
        if (e->m_tick == 300) atCopy += std::to_string(e->GetByte(0) & 0xF0) + " ";
    EXPECT_EQ(atCopy, "176 144 ");
}

TEST_F(EditTest, EraseRoundTrips)
{
    struct Case { int channel; int start; int end; int closeGap; };
    const Case cases[] = {{0, 100, 300, 0}, {-1, 100, 300, 0}, {0, 100, 300, 1}, {-1, 150, 460, 1}, {1, 0, 800, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " " << c.start << "-" << c.end << " gap " << c.closeGap);
        NewDoc(chip::kZr3);
        MixedSong();
        RoundTrip(new CEraseCommand(doc.get(), c.channel, c.start, c.end, c.closeGap));
    }
}

TEST_F(EditTest, EraseClosingTheGapMovesOnlyWhatFollowsTheRange)
{
    Note(0, 50, 0, 60);
    Note(100, 150, 0, 61);  // erased
    Note(150, 160, 1, 40);  // inside the range, another channel: stays
    Add(180, {0xFF, 0x06, 0x01, 'm'}); // inside the range, a meta event: stays
    Note(300, 350, 0, 62);  // moves to 200
    Note(320, 330, 1, 41);  // moves to 220
    const std::string before = Dump();
    doc->ExecuteCommand(new CEraseCommand(doc.get(), 0, 100, 200, 1));
    EXPECT_EQ(Dump(), "0-50/0:903C64 150-160/0:912864 180-0/0:FF06016D 200-250/0:903E64 220-230/0:912964 ");
    doc->GetEditHistory().Toggle();
    EXPECT_EQ(Dump(), before);
}

TEST_F(EditTest, EraseInZr1MovesTheMarksWithTheSong)
{
    NewDoc(chip::kZr1);
    Note(0, 50, 0, 60);
    Note(100, 150, 0, 61);
    Note(150, 160, 1, 40);
    Note(300, 350, 0, 62);
    Note(400, 450, 0, 63);
    doc->ValidateMidiList(0);
    ASSERT_EQ(doc->SetMarkerPoint(8, 300, 1), 1);
    ASSERT_EQ(doc->SetMarkerPoint(9, 420, 1), 1);
    ASSERT_EQ(doc->SetMarkerPoint(1, 120, 1), 1); // inside the range: does not move
    const std::string before = Dump();

    doc->ExecuteCommand(new CEraseCommand(doc.get(), 0, 100, 200, 1));
    EXPECT_EQ(doc->GetMarkerPoint(8), 200);
    EXPECT_EQ(doc->GetMarkerPoint(9), 320);
    EXPECT_EQ(doc->GetMarkerPoint(1), 120);
    doc->GetEditHistory().Toggle();
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(doc->GetMarkerPoint(8), 300);
    EXPECT_EQ(doc->GetMarkerPoint(9), 420);
    EXPECT_EQ(doc->GetMarkerPoint(1), 120);
}

TEST_F(EditTest, MoveThatStrandsTheStartPointAsks)
{
    Note(0, 100, 0, 60);
    Note(400, 700, 0, 62);
    ASSERT_EQ(doc->SetMarkerPoint(8, 500, 0), 1);
    ASSERT_EQ(doc->SetMarkerPoint(9, 600, 0), 1);
    const std::string before = Dump();

    // Cancel: the main frame is asked to undo the move.
    services.app.answers = {kIdCancel};
    doc->ExecuteCommand(new CDuplicateMoveCommand(doc.get(), 0, 400, 450, -1, 0, 1));
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7067});
    ASSERT_EQ(services.frame.postedCommands, std::vector<int>{57643});
    doc->GetEditHistory().Toggle(); // what Edit Undo does
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(doc->GetMarkerPoint(8), 500);
    EXPECT_EQ(doc->GetMarkerPoint(9), 600);

    // OK: the start point that cannot stay is cleared.
    services.app.answers = {kIdOk};
    doc->GetEditHistory().Toggle();
    EXPECT_EQ(doc->GetMarkerPoint(8), -1);
    EXPECT_EQ(doc->GetMarkerPoint(9), 600);
    EXPECT_EQ(services.frame.postedCommands.size(), 1u);
}

TEST_F(EditTest, TransposeRefusesNotesLeavingTheRange)
{
    NewDoc(chip::kZr1);
    Note(0, 10, 0, 120);
    Note(20, 30, 1, 3);
    Note(40, 50, 5, 126); // not a usable channel in ZR-1

    EXPECT_EQ(doc->CanTranspose(0, 8, 0, 100), 0);
    EXPECT_EQ(doc->CanTranspose(0, 7, 0, 100), 1);
    EXPECT_EQ(doc->CanTranspose(0, 8, 10, 100), 1); // the note lies outside the ticks
    EXPECT_EQ(doc->CanTranspose(1, -4, 0, 100), 0);
    EXPECT_EQ(doc->CanTranspose(1, -3, 0, 100), 1);
    EXPECT_EQ(doc->CanTranspose(-1, 7, 0, 100), 1);
    EXPECT_EQ(doc->CanTranspose(-1, -4, 0, 100), 0);
    EXPECT_EQ(doc->Transpose(0, 8, 0, 100), 0);
    EXPECT_FALSE(doc->GetEditHistory().CanUndo());

    const std::string before = Dump();
    ASSERT_EQ(doc->Transpose(-1, 2, 0, 100), 1);
    EXPECT_EQ(Dump(), "0-10/0:907A64 20-30/0:910564 40-50/0:957E64 ");
    doc->GetEditHistory().Toggle();
    EXPECT_EQ(Dump(), before);

    doc->EditMidiList().DeleteAll();
    EXPECT_EQ(doc->CanTranspose(0, 1, 0, 100), 0); // an empty song
}

TEST_F(EditTest, ChangesOutsideACommandDropIt)
{
    Note(0, 10, 0, 60);
    ASSERT_EQ(doc->Transpose(0, 1, 0, 100), 1);
    EXPECT_TRUE(doc->GetEditHistory().CanUndo());
    EXPECT_EQ(doc->IsModified(1), 1);
    doc->SetModified(0);
    EXPECT_FALSE(doc->GetEditHistory().CanUndo());

    // The reset drops it too: its events are gone.
    CMidiEvent* note = Note(20, 30, 0, 60);
    doc->ExecuteCommand(new CDeleteEventCommand(doc.get(), note));
    ASSERT_TRUE(doc->GetEditHistory().CanUndo());
    doc->DeleteContents();
    EXPECT_FALSE(doc->GetEditHistory().CanUndo());
    EXPECT_FALSE(doc->GetEditHistory().CanRedo());
}
