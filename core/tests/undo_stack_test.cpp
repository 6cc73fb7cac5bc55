/*
 * Drives an undo stack of voice edit commands against a fake voice window that records what is
 * restored to it. Pushing only stores a command; undoing or redoing moves the cursor and has the
 * command beside it write its old or new voice to the window that the frame service names as open.
 * The tests therefore check two things apart: the cursor and count, and the names that reached the
 * window.
 */
#include "core/voices/undo_stack.h"

#include "fake_app_services.h"
#include "fake_vam_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UndoStackTest : ::testing::Test {
    ScopedFakeServices services;
    FakeVamView view;

    // The commands find their window through the frame service, so without this line the cursor
    // would move but no restore would be recorded.
    UndoStackTest() { services.frame.openVamView = &view; }

    // Command n changes entry n from voice "un" to voice "rn".
    static std::unique_ptr<CVoiceEditCommand> Command(int n)
    {
        CVoiceItem redo, undo;
        redo.SetName(("r" + std::to_string(n)).c_str());
        undo.SetName(("u" + std::to_string(n)).c_str());
        return std::make_unique<CVoiceEditCommand>(n, redo, undo);
    }

    // Joins the restored names in call order. The digits after a name's first letter must equal
    // the entry written to, so a voice sent to another entry spoils the string and fails the
    // comparison.
    std::string Restored() const
    {
        std::string out;
        for (const auto& r : view.restores) {
            out += r.name;
            if (r.name.substr(1) != std::to_string(r.entry)) out += "(wrong entry)";
        }
        return out;
    }
};

} // namespace

TEST_F(UndoStackTest, StepsThroughItsCommands)
{
    // P pushes the next command, U undoes, R redoes, C clears.
    struct Case { const char* ops; int cursor, count; const char* restored; };
    // Traced for "PPPUUPU": three pushes, then two undos restore u3 and u2 and leave the cursor at
    // 1. The fourth push drops those two commands, giving a count of 2, and the last undo restores
    // u4 and ends at 1.
    const Case cases[] = {
        {"PPP", 3, 3, ""},
        {"PPPUU", 1, 3, "u3u2"},
        {"PPPUUP", 2, 2, "u3u2"},     // the undone commands are dropped
        {"PPPUUPR", 2, 2, "u3u2"},    // nothing left to redo
        {"PPPUUPU", 1, 2, "u3u2u4"},
        {"U", 0, 0, ""},              // undo at 0 does nothing
        {"PUUU", 0, 1, "u1"},
        {"PR", 1, 1, ""},             // redo at the end does nothing
        {"PUR", 1, 1, "u1r1"},
        {"PURRR", 1, 1, "u1r1"},
        {"PPUURRR", 2, 2, "u2u1r1r2"},
        {"PPC", 0, 0, ""},
        {"PPCUR", 0, 0, ""},
        {"PPUCP", 1, 1, "u2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ops);
        view.restores.clear();
        CUndoStack stack;
        // Counts up even after undos, so a command pushed over dropped ones has a number of its
        // own and cannot be mistaken for them.
        int pushed = 0;
        for (const char* op = c.ops; *op; ++op) {
            switch (*op) {
            case 'P': {
                const int size = stack.Push(Command(++pushed));
                EXPECT_EQ(size, stack.GetCount());
                break;
            }
            case 'U': stack.Undo(); break;
            case 'R': stack.Redo(); break;
            case 'C': stack.Clear(); break;
            }
            EXPECT_GE(stack.GetCursor(), 0);
            EXPECT_LE(stack.GetCursor(), stack.GetCount());
        }
        EXPECT_EQ(stack.GetCursor(), c.cursor);
        EXPECT_EQ(stack.GetCount(), c.count);
        EXPECT_EQ(Restored(), c.restored);
    }
}

TEST_F(UndoStackTest, WithTheWindowClosedTheCursorMovesButNoVoiceChanges)
{
    CUndoStack stack;
    stack.Push(Command(1));
    services.frame.openVamView = nullptr;
    stack.Undo();
    EXPECT_EQ(stack.GetCursor(), 0);
    EXPECT_TRUE(view.restores.empty());
    EXPECT_EQ(Command(2)->Redo(), 0);

    services.frame.openVamView = &view;
    // The redo starts from cursor 0, where the silent undo left it, so r1 is the sole restore: the
    // missed u1 is not made up for.
    stack.Redo();
    EXPECT_EQ(stack.GetCursor(), 1);
    EXPECT_EQ(Restored(), "r1");
}

TEST_F(UndoStackTest, CommandsKeepTheirOwnCopiesOfTheVoices)
{
    CVoiceItem redo, undo;
    redo.SetName("after");
    undo.SetName("before");
    CVoiceEditCommand command(7, redo, undo);
    redo.SetName("changed later");
    EXPECT_EQ(command.Redo(), 1);
    EXPECT_EQ(command.Undo(), 1);
    ASSERT_EQ(view.restores.size(), 2u);
    EXPECT_EQ(view.restores[0].name, "after");
    EXPECT_EQ(view.restores[1].name, "before");
    EXPECT_EQ(view.restores[1].entry, 7);
}

TEST_F(UndoStackTest, ANullCommandIsNotPushed)
{
    CUndoStack stack;
    stack.Push(Command(1));
    stack.Undo();
    // Returns the unchanged count. The refusal has to come before the undone commands are dropped,
    // or command 1 would be lost here.
    EXPECT_EQ(stack.Push(nullptr), 1);
    EXPECT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(stack.GetCursor(), 0); // the undone command is still there to redo
}
