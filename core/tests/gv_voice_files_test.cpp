/*
 * Checks voice records, banks of them and the two file kinds that store them. A record has five
 * binary forms: a map set keeps form 2 records in a GVZ5 element, and a voice entry splits its
 * records over a GVD element with form 4 and a GVN element with form 5, both inside GVP. Reading
 * goes in two steps, as the element structure is checked by Read or Parse and the records only
 * when the voices are fetched. The round-trip tests write, read and write again and compare the
 * bytes.
 */
#include "core/gv/gv_voice_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(const CChunkBuffer& b) { return Bytes(b.GetData(), b.GetData() + b.GetSize()); }

// Id and length are four bytes each with the high byte first, and the length leaves out these
// eight bytes. A nested element is just a body made by an inner call.
Bytes Element(uint32_t id, const Bytes& body)
{
    Bytes b;
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(id >> s));
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(n >> s));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A block whose pitch is `cents` (5700 is 440 Hz) and whose head byte marks it.
Bytes Block(int cents, uint8_t mark, size_t size = 46)
{
    // The pitch sits at bytes 35 and 36, so it survives a cut to 38 bytes. The size 45 serves to
    // make a record one byte short.
    CGvVoiceParam p;
    p.SetPitch14(cents);
    Bytes b(p.GetData(), p.GetData() + 46);
    b[0] = mark;
    b.resize(size);
    return b;
}

Bytes Name16(const std::string& name)
{
    Bytes b(name.begin(), name.end());
    b.resize(16, 0);
    return b;
}

// Form 2 is 1 number byte, 16 name bytes, 1 program byte and a block of 46, 64 bytes in all.
Bytes Form2(uint8_t number, const std::string& name, uint8_t program, const Bytes& block)
{
    return Cat({{number}, Name16(name), {program}, block});
}

// The pitch is 5700 in each record made here, and the mark tells their blocks apart.
CGvVoiceRecord Voice(uint8_t number, const char* name, uint8_t program, uint8_t mark)
{
    CGvVoiceRecord r;
    r.SetNumber(number);
    r.SetName(name);
    r.SetProgram(program);
    const Bytes block = Block(5700, mark);
    r.GetParamBlock().Parse(block.data(), block.size());
    return r;
}

Bytes Write(const CGvVoiceRecord& r, int form)
{
    CChunkBuffer b;
    EXPECT_EQ(r.Write(b, form), 1);
    return Contents(b);
}

} // namespace

TEST(GvVoiceRecordTest, AFreshRecordHoldsItsDefaults)
{
    CGvVoiceRecord r;
    EXPECT_EQ(r.GetFlags(), 0u);
    EXPECT_EQ(r.GetNumber(), 0);
    EXPECT_EQ(r.GetName(), "");
    EXPECT_EQ(r.GetProgram(), 127);
    // The record has a pitch of its own, 220 Hz, although the default block holds 16383 cents,
    // which is far higher.
    EXPECT_EQ(r.GetPitchHz(), 220u);
    EXPECT_EQ(Bytes(r.GetParamBlock().GetData(), r.GetParamBlock().GetData() + 46), Block(16383, 0));
}

TEST(GvVoiceRecordTest, ParsesEachFormAndTakesThePitchOfTheBlock)
{
    // Form 1 carries the older block: 1 + 16 + 1 + 38 = 56 bytes.
    const Bytes old = Block(5700, 0x11, 38);
    CGvVoiceRecord r;
    ASSERT_EQ(r.Parse(Cat({{3}, Name16("Old"), {9}, old}).data(), 56, 1), 1);
    EXPECT_EQ(r.GetNumber(), 3);
    EXPECT_EQ(r.GetName(), "Old");
    EXPECT_EQ(r.GetProgram(), 9);
    EXPECT_EQ(r.GetPitchHz(), 440u);
    EXPECT_EQ(r.GetParamBlock().GetData()[0], 0x11);

    CGvVoiceRecord four;
    // Form 4 has neither number nor name: the program, a zero byte and the block make 2 + 46 = 48
    // bytes.
    ASSERT_EQ(four.Parse(Cat({{5, 0}, Block(6900, 0x22)}).data(), 48, 4), 1);
    EXPECT_EQ(four.GetProgram(), 5);
    EXPECT_EQ(four.GetPitchHz(), 880u);
    EXPECT_EQ(four.GetParamBlock().GetData()[0], 0x22);

    CGvVoiceRecord five;
    // Form 5 has no block to take a pitch from, so the default of 220 Hz stays.
    ASSERT_EQ(five.Parse(Cat({{2}, Name16("SixteenCharsLong")}).data(), 17, 5), 1);
    EXPECT_EQ(five.GetName(), "SixteenCharsLong");
    EXPECT_EQ(five.GetPitchHz(), 220u);
}

TEST(GvVoiceRecordTest, RefusesBadFormsShortInputAndProgramsWithBitSeven)
{
    // A valid form 2 record, so the first two cases can fail only by their form number.
    const Bytes good = Form2(1, "A", 4, Block(5700, 0));
    struct Case { const char* what; Bytes in; int form; };
    const Case cases[] = {
        {"form 0", good, 0},
        {"form 6", good, 6},
        {"short form 2", Bytes(good.begin(), good.end() - 1), 2},
        {"short form 5", Bytes(good.begin(), good.begin() + 16), 5},
        {"program bit 7", Form2(1, "A", 0x80, Block(5700, 0)), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGvVoiceRecord r;
        r.SetName("Kept");
        EXPECT_EQ(r.Parse(c.in.data(), c.in.size(), c.form), 0);
        // The input holds the name A, so a parser that stored fields before it had checked them
        // would show here.
        EXPECT_EQ(r.GetName(), "Kept");
    }
    CGvVoiceRecord r;
    // Programs end at 127, which is also the default; a refused value leaves it in place.
    EXPECT_EQ(r.SetProgram(0x80), 0);
    EXPECT_EQ(r.GetProgram(), 127);
}

TEST(GvVoiceRecordTest, APitchAbove16383HzKeepsThePreviousPitch)
{
    CGvVoiceRecord r;
    ASSERT_EQ(r.Parse(Form2(0, "", 0, Block(5700, 0)).data(), 64, 2), 1);
    EXPECT_EQ(r.GetPitchHz(), 440u);
    // 16383 cents is 210558 Hz, above the limit of 16383 Hz, so the record keeps the 440 Hz of the
    // parse before.
    ASSERT_EQ(r.Parse(Form2(0, "", 0, Block(16383, 0)).data(), 64, 2), 1);
    EXPECT_EQ(r.GetPitchHz(), 440u);
}

TEST(GvVoiceRecordTest, WritesForms245AndRefusesTheOthers)
{
    const CGvVoiceRecord r = Voice(7, "Alto", 3, 0x33);
    EXPECT_EQ(Write(r, 2), Form2(7, "Alto", 3, Block(5700, 0x33)));
    EXPECT_EQ(Write(r, 4), Cat({{3, 0}, Block(5700, 0x33)}));
    EXPECT_EQ(Write(r, 5), Cat({{3}, Name16("Alto")}));
    CChunkBuffer b;
    // Forms 1 and 3 can be refused here and still have a size below: the size of a form does not
    // say that it can be written.
    for (int form : {0, 1, 3, 6}) EXPECT_EQ(r.Write(b, form), 0) << form;
    EXPECT_EQ(b.GetSize(), 0u);
    // Indexed by form. The 0 at both ends is the answer for a form outside 1 to 5.
    const int sizes[] = {0, 56, 64, 56, 48, 17, 0};
    for (int form = 0; form <= 6; ++form) EXPECT_EQ(CGvVoiceRecord::GetFormSize(form), sizes[form]) << form;
}

TEST(GvVoiceListTest, FillGivesNumberedUsedCopiesOfTheTemplate)
{
    CGvVoiceList bank;
    EXPECT_TRUE(bank.IsEmpty());
    // The number 99 must not reach the bank, because Fill numbers the copies by their place in the
    // list.
    const CGvVoiceRecord templ = Voice(99, "T", 1, 0);
    ASSERT_EQ(bank.Fill(10, 128, templ), 1);
    EXPECT_EQ(bank.GetListCount(), 10u);
    for (size_t l = 0; l < 10; ++l) {
        CGvVoiceRecordList list;
        ASSERT_EQ(bank.GetList(l, list), 1);
        ASSERT_EQ(list.size(), 128u);
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].GetNumber(), i);
            EXPECT_TRUE(list[i].IsUsed());
            EXPECT_EQ(list[i].GetName(), "T");
        }
    }
    CGvVoiceRecordList out;
    EXPECT_EQ(bank.GetList(10, out), 0);
    CGvVoiceRecord found;
    EXPECT_EQ(bank.FindByNumber(9, 127, found), 1);
    EXPECT_EQ(found.GetNumber(), 127);
    // Lists count from 0, so with ten of them 9 is the last.
    EXPECT_EQ(bank.FindByNumber(10, 0, found), 0);
}

TEST(GvVoiceListTest, SetListStoresByNumberAndStopsAtTheFirstOutOfRange)
{
    CGvVoiceList bank;
    ASSERT_EQ(bank.Fill(2, 128, CGvVoiceRecord()), 1);
    // 200 does not fit a list of 128. The record before it is stored and the one after it is not,
    // so a result of 0 can leave the list partly changed.
    const CGvVoiceRecordList records = {Voice(5, "Five", 1, 0), Voice(200, "Far", 1, 0), Voice(7, "Seven", 1, 0)};
    EXPECT_EQ(bank.SetList(1, records), 0);
    CGvVoiceRecord r;
    ASSERT_EQ(bank.FindByNumber(1, 5, r), 1);
    EXPECT_EQ(r.GetName(), "Five");
    ASSERT_EQ(bank.FindByNumber(1, 7, r), 1);
    EXPECT_EQ(r.GetName(), ""); // not stored
    // An empty list is refused as well, but the records have gone back to the template by then.
    EXPECT_EQ(bank.SetList(1, {}), 0);
    ASSERT_EQ(bank.FindByNumber(1, 5, r), 1);
    EXPECT_EQ(r.GetName(), ""); // the reset happened
    EXPECT_EQ(bank.SetList(1, {Voice(7, "Seven", 1, 0)}), 1);
    // Index 128 is one past the last record and, in the next call, list 2 one past the last list.
    EXPECT_EQ(bank.SetRecord(1, 128, CGvVoiceRecord()), 0);
    EXPECT_EQ(bank.SetRecord(2, 0, CGvVoiceRecord()), 0);
}

TEST(GvVoiceListTest, AChangedRecordLeavesTheOtherRecordsAndListsTheTemplateAndSurvivesACopy)
{
    CGvVoiceList bank;
    ASSERT_EQ(bank.Fill(3, 128, Voice(0, "T", 1, 0)), 1);
    // The place decides the number here too: the record is given as 99 and read back as 40.
    ASSERT_EQ(bank.SetRecord(1, 40, Voice(99, "Changed", 2, 0)), 1);

    const CGvVoiceList copy = bank;
    // The cast gives both pointers one type, without which the braced list would not compile.
    for (const CGvVoiceList* b : {static_cast<const CGvVoiceList*>(&bank), &copy}) {
        for (size_t l = 0; l < 3; ++l) {
            CGvVoiceRecordList list;
            ASSERT_EQ(b->GetList(l, list), 1);
            ASSERT_EQ(list.size(), 128u);
            for (size_t i = 0; i < list.size(); ++i) {
                // Just one of the 3 * 128 = 384 records may differ from the template.
                const bool changed = l == 1 && i == 40;
                EXPECT_EQ(list[i].GetNumber(), i);
                EXPECT_TRUE(list[i].IsUsed());
                EXPECT_EQ(list[i].GetName(), changed ? "Changed" : "T") << l << " " << i;
                EXPECT_EQ(list[i].GetProgram(), changed ? 2 : 1);
            }
        }
        CGvVoiceRecord r;
        ASSERT_EQ(b->FindByNumber(1, 40, r), 1);
        EXPECT_EQ(r.GetName(), "Changed");
        ASSERT_EQ(b->FindByNumber(2, 40, r), 1);
        EXPECT_EQ(r.GetName(), "T");
        EXPECT_EQ(b->FindByNumber(2, 128, r), 0);
    }

    // Puts the template back into list 1 of the bank; the record at index 40 keeps its number.
    ASSERT_EQ(bank.ResetRecords(1), 1);
    CGvVoiceRecord r;
    ASSERT_EQ(bank.FindByNumber(1, 40, r), 1);
    EXPECT_EQ(r.GetName(), "T");
    EXPECT_EQ(r.GetNumber(), 40);
}

TEST(GvMapSetTest, AGv5FileWritesReadsAndWritesAgainByteIdentical)
{
    CGvMapSet set;
    // The numbers must run 0, 1, 2 from the start, or SetVoices refuses the list. Three records of
    // 64 bytes make a body of 192.
    const CGvVoiceRecordList voices = {Voice(0, "Soprano", 0, 1), Voice(1, "Alto", 1, 2), Voice(2, "SixteenCharsLong", 2, 3)};
    ASSERT_EQ(set.SetVoices(voices), 1);
    CChunkBuffer first;
    ASSERT_EQ(set.Write(first), 1);
    EXPECT_EQ(Contents(first), Element(kChunkIdGVZ5, Cat({Write(voices[0], 2), Write(voices[1], 2), Write(voices[2], 2)})));

    CGvMapSet again;
    ASSERT_EQ(again.Read(first.GetData(), first.GetSize()), 1);
    CGvVoiceRecordList read;
    ASSERT_EQ(again.GetVoices(read, 2), 1);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].GetName(), "SixteenCharsLong");
    EXPECT_EQ(read[1].GetPitchHz(), 440u);
    CGvMapSet third;
    ASSERT_EQ(third.SetVoices(read), 1);
    CChunkBuffer second;
    ASSERT_EQ(third.Write(second), 1);
    EXPECT_EQ(Contents(second), Contents(first));
}

TEST(GvMapSetTest, ReadRecordsAreFlaggedUsedAndCleared)
{
    CGvVoiceRecord r = Voice(0, "A", 0, 0);
    r.SetFlags(CGvVoiceRecord::kFlagWindow1 | CGvVoiceRecord::kFlagWindow2, 0);
    CGvMapSet set;
    ASSERT_EQ(set.SetVoices({r}), 1);
    CGvVoiceRecordList read;
    ASSERT_EQ(set.GetVoices(read, 2), 1);
    ASSERT_EQ(read.size(), 1u);
    // The flags have no place in form 2, so the reader sets the used flag itself.
    EXPECT_EQ(read[0].GetFlags(), CGvVoiceRecord::kFlagUsed); // bits 1 and 2 are not stored
}

TEST(GvMapSetTest, StrictReadsWantRecordsNumberedInOrder)
{
    // Three whole records, so only the jump from 1 to 3 can be the reason for a refusal.
    const Bytes gap = Element(kChunkIdGVZ5, Cat({Form2(0, "a", 0, Block(5700, 0)), Form2(1, "b", 0, Block(5700, 0)), Form2(3, "c", 0, Block(5700, 0))}));
    struct Case { const char* what; Bytes in; int read, get; };
    // Read looks at the elements alone, so a bad record passes it and fails in GetVoices. For the
    // cut record, the first eight bytes of the gap input are dropped and a new head is put on,
    // whose length matches the 191 bytes left of 192.
    const Case cases[] = {
        {"numbered 0, 1, 3", gap, 1, 0},
        {"a cut record", Element(kChunkIdGVZ5, Bytes(gap.begin() + 8, gap.end() - 1)), 1, 0},
        {"program bit 7", Element(kChunkIdGVZ5, Form2(0, "a", 0x80, Block(5700, 0))), 1, 0},
        {"two GVZ5 elements", Cat({Element(kChunkIdGVZ5, Form2(0, "a", 0, Block(5700, 0))), Element(kChunkIdGVZ5, {})}), 0, 1},
        {"an unknown element", Cat({Element(kChunkIdGVZ5, Form2(0, "a", 0, Block(5700, 0))), Element(kChunkIdGVD, {})}), 0, 1},
        {"empty input", {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGvMapSet set;
        EXPECT_EQ(set.Read(c.in.data(), c.in.size()), c.read);
        // Starts with two records so that a failed GetVoices that touched the list would be
        // noticed.
        CGvVoiceRecordList list(2);
        // GetVoices answers 1 after the refused reads below, so its result does not tell whether
        // Read succeeded.
        EXPECT_EQ(set.GetVoices(list, 2), c.get);
        if (c.get == 0) {
            EXPECT_EQ(list.size(), 2u) << "the list is left as it was";
        }
    }

    // Writing refuses the gap too and keeps the body.
    CGvMapSet set;
    ASSERT_EQ(set.SetVoices({Voice(0, "a", 0, 0)}), 1);
    EXPECT_EQ(set.SetVoices({Voice(0, "a", 0, 0), Voice(2, "b", 0, 0)}), 0);
    // 64 bytes is one form 2 record, the one stored before the refused call.
    EXPECT_EQ(set.GetMapChunk()->GetBodySize(), 64u);
}

TEST(GvMapSetTest, AnEmptyListWritesNothing)
{
    CGvMapSet set;
    // No voices is a valid state: the write succeeds without even an empty element.
    ASSERT_EQ(set.SetVoices({}), 1);
    CChunkBuffer out;
    EXPECT_EQ(set.Write(out), 1);
    EXPECT_EQ(out.GetSize(), 0u);
}

TEST(GvVoiceEntryTest, AGvpFileWritesReadsAndWritesAgainByteIdentical)
{
    // The numbers are all 0 because forms 4 and 5 do not store them. The program, at most 15, is
    // what ties a name to its block.
    const CGvVoiceRecordList voices = {Voice(0, "Ext0", 0, 1), Voice(0, "Ext5", 5, 2), Voice(0, "Ext15", 15, 3)};
    CGvVoiceEntry entry;
    ASSERT_EQ(entry.SetVoice(voices), 1);
    CChunkBuffer first;
    ASSERT_EQ(entry.Write(first, 3), 1);
    const Bytes gvd = Element(kChunkIdGVD, Cat({Write(voices[0], 4), Write(voices[1], 4), Write(voices[2], 4)}));
    const Bytes gvn = Element(kChunkIdGVN, Cat({Write(voices[0], 5), Write(voices[1], 5), Write(voices[2], 5)}));
    EXPECT_EQ(Contents(first), Element(kChunkIdGVP, Cat({gvd, gvn})));

    CGvVoiceEntry read;
    ASSERT_EQ(read.Parse(first.GetData(), first.GetSize()), 1);
    CGvVoiceRecordList list;
    ASSERT_EQ(read.GetVoice(list), 1);
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The number is made from the position on reading, while the programs stay 0, 5 and 15.
        EXPECT_EQ(list[i].GetNumber(), i);
        EXPECT_EQ(list[i].GetProgram(), voices[i].GetProgram());
        EXPECT_EQ(list[i].GetName(), voices[i].GetName());
        EXPECT_TRUE(list[i].IsUsed());
    }
    CGvVoiceEntry again;
    ASSERT_EQ(again.SetVoice(list), 1);
    CChunkBuffer second;
    ASSERT_EQ(again.Write(second, 3), 1);
    EXPECT_EQ(Contents(second), Contents(first));

    // Form 1 leaves the names out.
    CChunkBuffer dataOnly;
    ASSERT_EQ(again.Write(dataOnly, 1), 1);
    EXPECT_EQ(Contents(dataOnly), Element(kChunkIdGVP, gvd));
    // Names without data, form 2, cannot be asked for.
    for (int form : {0, 2, 4}) EXPECT_EQ(again.Write(dataOnly, form), 0);
}

TEST(GvVoiceEntryTest, IdsAbove15AreSkippedAndUnmatchedNamesDropped)
{
    // Program 20 is skipped but still counts as a position, so the record after it gets number 2.
    // Of the names only the one for program 3 finds a voice; program 1 has none and stays empty.
    const Bytes gvd = Element(kChunkIdGVD, Cat({{1, 0}, Block(5700, 1), {20, 0}, Block(5700, 2), {3, 0}, Block(5700, 3)}));
    const Bytes gvn = Element(kChunkIdGVN, Cat({{3}, Name16("Three"), {9}, Name16("Nine"), {20}, Name16("Twenty")}));
    CGvVoiceEntry entry;
    // The size is the GVP head of 8 bytes plus the two inner elements: 8 + 152 + 59 = 219.
    ASSERT_EQ(entry.Parse(Element(kChunkIdGVP, Cat({gvd, gvn})).data(), 8 + gvd.size() + gvn.size()), 1);
    CGvVoiceRecordList list;
    ASSERT_EQ(entry.GetVoice(list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].GetProgram(), 1);
    EXPECT_EQ(list[0].GetNumber(), 0);
    EXPECT_EQ(list[0].GetName(), "");
    EXPECT_EQ(list[1].GetProgram(), 3);
    EXPECT_EQ(list[1].GetNumber(), 2); // counts the skipped record
    EXPECT_EQ(list[1].GetName(), "Three");
}

TEST(GvVoiceEntryTest, RefusesWrongIdsRepeatsCutRecordsAndStrictWritesOfHighIds)
{
    const Bytes gvd = Element(kChunkIdGVD, Cat({{1, 0}, Block(5700, 1)}));
    struct Case { const char* what; Bytes in; int parse, get; };
    // Parse refuses a wrong outer id, an empty GVP and repeated or unknown inner elements. Cut
    // records, such as 47 bytes of 48, and names without data pass it and fail in GetVoice. Bytes
    // after the GVP element are ignored.
    const Case cases[] = {
        {"not GVP", Element(kChunkIdGVZ5, gvd), 0, 0},
        {"empty GVP", Element(kChunkIdGVP, {}), 0, 0},
        {"two GVD", Element(kChunkIdGVP, Cat({gvd, gvd})), 0, 0},
        {"unknown inside", Element(kChunkIdGVP, Cat({gvd, Element(kChunkIdGVZ5, {1})})), 0, 0},
        {"cut GVD record", Element(kChunkIdGVP, Element(kChunkIdGVD, Cat({{1, 0}, Block(5700, 1, 45)}))), 1, 0},
        {"cut GVN record", Element(kChunkIdGVP, Cat({gvd, Element(kChunkIdGVN, {1, 'a'})})), 1, 0},
        {"only GVN", Element(kChunkIdGVP, Element(kChunkIdGVN, Cat({{1}, Name16("x")}))), 1, 0},
        {"trailing bytes", Cat({Element(kChunkIdGVP, gvd), {1, 2, 3}}), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGvVoiceEntry entry;
        EXPECT_EQ(entry.Parse(c.in.data(), c.in.size()), c.parse);
        CGvVoiceRecordList list;
        EXPECT_EQ(entry.GetVoice(list), c.get);
    }

    CGvVoiceEntry entry;
    // Writing is stricter than reading: program 16 fails the whole call, where the reader would
    // skip the record.
    EXPECT_EQ(entry.SetVoice({Voice(0, "x", 16, 0)}), 0);
    CGvVoiceEntry empty;
    CChunkBuffer out;
    // Without voices the write fails, unlike that of a map set.
    EXPECT_EQ(empty.Write(out, 3), 0);
    EXPECT_EQ(out.GetSize(), 0u);
}
