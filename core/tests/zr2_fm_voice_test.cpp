/*
 * Checks how an FM voice packs its fields, when it counts as empty, and how a voice list replaces,
 * sorts, reads and writes its voices. The helpers build file images byte by byte, so the reader
 * meets layouts made without the writer, and Programs turns a list into numbers to compare. A
 * voice's key is its bank and program: file banks 10 to 19 appear in the list as 128 to 137, and a
 * read hands out programs by counting along each run of one bank. The last two tests hold a read
 * against repeated SetVoice calls and bound the work of replacing.
 */
#include "core/voices/zr2_fm_voice.h"

#include "core/chunks/byte_stream.h"
#include "worst_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// A non-empty voice of a bank.
CZR2FmVoice Voice(unsigned bank, const char* name = "voice", unsigned alg = 1)
{
    CZR2FmVoice v;
    v.SetNameText(name);
    v.SetBankNo(bank);
    v.SetALG(alg);
    // A name and a bank leave a voice empty, and BuildFmBlock leaves empty voices out, so a
    // sounding parameter is set as well.
    v.SetOpTL(1, 20);
    return v;
}

// A ".vzr" image of an "FM  " chunk with the voices in file order.
std::vector<uint8_t> FmFile(const std::vector<CZR2FmVoice>& voices, int extraBodyBytes = 0)
{
    std::vector<uint8_t> body;
    // All names stand before all data records: two voices give 16 + 16 name bytes, then 26 + 26
    // data bytes, 84 in all.
    for (const auto& v : voices) body.insert(body.end(), v.GetNameBytes(), v.GetNameBytes() + 16);
    for (const auto& v : voices) body.insert(body.end(), v.GetData(), v.GetData() + 26);
    // Extra bytes make the body no multiple of 42; one voice and one extra byte give 43, which the
    // reader refuses.
    body.insert(body.end(), static_cast<size_t>(extraBodyBytes), 0);
    std::vector<uint8_t> out = {'F', 'M', ' ', ' '};
    const uint32_t n = static_cast<uint32_t>(body.size());
    // The size counts the body alone and goes out high byte first: 42 becomes 0, 0, 0, 0x2A.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(n >> s));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Wraps a body in an id and a big-endian size. The result can be the body of another call, which
// is how the nested ADP cases are made. The id needs at least four characters, since four are
// copied without a length test.
std::vector<uint8_t> Chunk(const char* id, std::vector<uint8_t> body)
{
    std::vector<uint8_t> out(id, id + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(n >> s));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// One number a voice, in list order: bank 130 with program 13 gives 130013.
std::vector<unsigned> Programs(const CZR2FmVoiceList& list)
{
    std::vector<unsigned> out;
    CZR2FmVoiceListIter it(list);
    CZR2FmVoice* v = nullptr;
    while (it.Step(v)) out.push_back(v->GetBankNo() * 1000 + v->GetProgramNo());
    return out;
}

} // namespace

TEST(ZR2FmVoice, FieldsKeepTheirNeighbourBits)
{
    CZR2FmVoice v;
    v.SetLFO(3);
    v.SetFB(5);
    v.SetALG(6);
    // LFO takes the top two bits, FB the next three and ALG the lowest three: 3 << 6 is 0xC0 and 5
    // << 3 is 0x28.
    EXPECT_EQ(v.GetData()[3], 0xC0 | 0x28 | 0x06);
    v.SetFB(0xFF);  // no range test: only the field's bits change
    EXPECT_EQ(v.GetLFO(), 3);
    EXPECT_EQ(v.GetALG(), 6);
    v.SetOpMULTI(2, 15);
    v.SetOpKSR(2, 1);
    v.SetOpTL(4, 63);
    v.SetOpWS(4, 7);
    // Operators take five bytes each from byte 5 on, so operator 2 starts at byte 10. MULTI 15
    // fills the high nibble and KSR sets bit 0, which gives 0xF1.
    EXPECT_EQ(v.GetData()[5 + 5], 0xF1);
    // TL lies above the two lowest bits of its byte, so 63 is stored as 63 << 2 = 0xFC.
    EXPECT_EQ(v.GetData()[5 + 15 + 3], 0xFC);
    EXPECT_EQ(v.GetData()[5 + 15 + 4], 0x07);
    EXPECT_EQ(v.GetOperatorCount(), 4);
    // Five common bytes and four operators of five make 25; two operators make 15.
    EXPECT_EQ(v.GetParamsSize(), 25u);
    v.ConvertAlgorithm(2);
    EXPECT_EQ(v.GetALG(), 2);
    EXPECT_EQ(v.GetParamsSize(), 15u);
    v.ConvertAlgorithm(4);
    EXPECT_EQ(v.GetALG(), 6);
    v.ConvertAlgorithm(3);
    EXPECT_EQ(v.GetALG(), 6);
    EXPECT_EQ(CZR2FmVoice::GetOperatorOffset(4), 15);
}

TEST(ZR2FmVoice, EmptinessIgnoresNameIdentityDrumKeyAndUnusedOperators)
{
    CZR2FmVoice v;
    v.SetNameText("named");
    v.SetVoiceNo(3);
    v.SetBankNo(12);
    v.SetProgramNo(9);
    v.SetData(v.GetData());
    EXPECT_TRUE(v.IsEmpty());
    v.SetOpAR(3, 5);  // operator 3 is unused with two operators
    EXPECT_TRUE(v.IsEmpty());
    v.SetBO(1);
    EXPECT_FALSE(v.IsEmpty());
    EXPECT_FALSE(Voice(0).IsEmpty());
    EXPECT_TRUE(Voice(130).IsExtendedBank());
    // File banks 10 to 19 move up by 118, so 12 becomes 130. Bank 20 lies just past the range and
    // stays, as 138 does on the way back.
    EXPECT_EQ(ZR2BankToDisplay(12), 130u);
    EXPECT_EQ(ZR2BankToDisplay(20), 20u);
    EXPECT_EQ(CZR2FmVoiceList::DisplayToBank(137), 19u);
    EXPECT_EQ(CZR2FmVoiceList::DisplayToBank(138), 138u);
}

TEST(ZR2FmVoiceList, ReadNumbersProgramsPerBankRun)
{
    struct Case { std::vector<unsigned> banks; std::vector<unsigned> expected; };
    // The counter starts at 13 in banks 10 to 19 and at 0 elsewhere, and starts again whenever the
    // bank differs from the record before. In the third case bank 0 comes back and counts from 0,
    // so its voice takes the first one's key and moves behind bank 1.
    const Case cases[] = {
        {{12, 12}, {130013, 130014}},
        {{0, 0, 1}, {0, 1, 1000}},
        {{0, 1, 0}, {1000, 0}},  // the third replaces the first
    };
    for (const auto& c : cases) {
        std::vector<CZR2FmVoice> voices;
        for (unsigned b : c.banks) {
            CZR2FmVoice v = Voice(b);
            v.SetProgramNo(77);  // the file's program field is not used
            voices.push_back(v);
        }
        const auto file = FmFile(voices);
        CZR2FmVoiceList list;
        EXPECT_EQ(list.ReadImage(file.data(), file.size()), 1);
        EXPECT_EQ(Programs(list), c.expected);
    }
    const auto file = FmFile({Voice(12, "first"), Voice(12, "second")});
    EXPECT_EQ(file.size(), 8u + 84u);
    CZR2FmVoiceList list;
    list.ReadImage(file.data(), file.size());
    ASSERT_NE(list.Find(130, 14), nullptr);
    EXPECT_EQ(list.Find(130, 14)->GetName(), "second");
}

TEST(ZR2FmVoiceList, WriteStoresFileBanksAndReadsBack)
{
    CZR2FmVoiceList list;
    // The arguments give the key, not the voice passed: this one says bank 0 and is stored under
    // 130.
    list.SetVoice(130, 5, Voice(0, "extended"));
    CZR2FmVoice empty;
    empty.SetNameText("no sound");
    list.SetVoice(3, 1, empty);  // left out of the file

    CByteStream out;
    EXPECT_EQ(list.BuildFmBlock(out), 1);
    // One voice is 16 name bytes and 26 data bytes, after a chunk head of eight.
    ASSERT_EQ(out.GetSize(), 8 + 42);
    const uint8_t* b = out.GetData();
    EXPECT_EQ(std::memcmp(b, "FM  \0\0\0\x2A", 8), 0);
    EXPECT_EQ(std::memcmp(b + 8, "extended", 8), 0);
    EXPECT_EQ(b[8 + 16 + 1], 12);  // bank byte
    EXPECT_EQ(b[8 + 16 + 2], 2);   // program byte
    EXPECT_EQ(list.BuildFmBlock(out), 0);  // the stream already holds data

    const std::string path = ::testing::TempDir() + "zr2_roundtrip.vzr";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b), out.GetSize());
    CZR2FmVoiceList back;
    EXPECT_EQ(back.ReadFile(path), 1);
    // The voice went in as program 5, but the reader counts instead of using the program byte, and
    // bank 12 starts at 13.
    EXPECT_EQ(Programs(back), std::vector<unsigned>{130013});
    EXPECT_EQ(back.ReadFile(::testing::TempDir() + "no-such.vzr"), 0);
}

TEST(ZR2FmVoiceList, WriteSortsByBankThenProgramKeepingListOrder)
{
    CZR2FmVoiceList list;
    list.SetVoice(5, 2, Voice(0, "b"));
    list.SetVoice(1, 9, Voice(0, "a"));
    list.SetVoice(5, 1, Voice(0, "c", 5));  // four operators
    CByteStream out;
    list.BuildFmBlock(out);
    // The voice with four operators takes the same 42 bytes as the others.
    ASSERT_EQ(out.GetSize(), 8 + 3 * 42);
    const char* names = reinterpret_cast<const char*>(out.GetData() + 8);
    EXPECT_EQ(names[0], 'a');
    EXPECT_EQ(names[16], 'c');
    EXPECT_EQ(names[32], 'b');
}

TEST(ZR2FmVoiceList, SetAndRemoveReplaceByBankAndProgram)
{
    CZR2FmVoiceList list;
    list.SetVoice(1, 2, Voice(0, "one"));
    // The source is the very entry being replaced, so its content has to be taken before the old
    // entry goes.
    list.SetVoice(1, 2, *list.Find(1, 2));  // a copy of a voice of the list itself
    list.SetVoice(1, 2, Voice(0, "two"));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Find(1, 2)->GetName(), "two");
    EXPECT_TRUE(list.RemoveVoice(1, 2));
    EXPECT_FALSE(list.RemoveVoice(1, 2));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ZR2FmVoiceList, BadFilesAreRefusedAndEarlierVoicesStay)
{
    std::vector<uint8_t> fmt48(48), fmt50(50);
    std::vector<uint8_t> adp48 = Chunk("FMT ", fmt48);
    const auto wa = Chunk("WAV1", {1, 2, 3});
    adp48.insert(adp48.end(), wa.begin(), wa.end());
    struct Case { const char* what; std::vector<uint8_t> bytes; int result; };
    // A result of 1 does not mean that voices were added: the accepted ADP image brings none. The
    // cut sub-chunk claims nine bytes and holds one; the last FM image claims 42 and holds two.
    const std::vector<Case> cases = {
        {"body of 43", FmFile({Voice(0)}, 1), 0},
        {"ADP with FMT of 48", Chunk("ADP ", adp48), 1},
        {"ADP with FMT of 50", Chunk("ADP ", Chunk("FMT ", fmt50)), 0},
        {"ADP with a cut sub-chunk", Chunk("ADP ", {'W', 'A', 0, 0, 0, 0, 0, 9, 1}), 0},
        {"another id", Chunk("FM2 ", {}), 0},
        {"size past the data", {'F', 'M', ' ', ' ', 0, 0, 0, 42, 1, 2}, 0},
        {"empty", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CZR2FmVoiceList list;
        list.SetVoice(7, 7, Voice(0, "kept"));
        EXPECT_EQ(list.ReadImage(c.bytes.data(), c.bytes.size()), c.result);
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_NE(list.Find(7, 7), nullptr);
    }
}

// A file read into a list puts each record as SetVoice would, record after
// record: it replaces the voices of its bank and program (also ones the
// list held before) and goes to the end; of the records of one key the last
// stays. Random files over few keys meet every case.
TEST(Zr2FmVoiceList, ReadingAFileKeepsTheOrderOfSettingItsVoicesOneByOne)
{
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<CZR2FmVoice> voices;
        const int records = 1 + static_cast<int>(random() % 300);
        for (int i = 0; i < records; ++i) {
            // Rounds 0 to 39 give runs of 1 to 40 records. In round 0 the bank changes at every
            // record, so the counter keeps restarting and only the keys 0/0, 1/0, 130/13 and 200/0
            // come up, again and again.
            static const unsigned kBanks[] = {0, 1, 12, 200};
            // Runs of one bank, so that programs count up and wrap past 127.
            const unsigned bank = kBanks[(i / (1 + round % 150)) % 4];
            CZR2FmVoice v = Voice(bank, ("v" + std::to_string(i)).c_str(), 1 + random() % 7);
            v.SetProgramNo(random() % 128);  // not read: the counter gives the program
            voices.push_back(v);
        }
        CZR2FmVoiceList read, oneByOne;
        // File bank 12 is read as 130 from program 13 on, so the held voices 130/0 and 130/5 stay
        // where they are, while 130/13 and 130/20 can be replaced.
        for (unsigned program : {0u, 5u, 13u, 20u}) {
            for (CZR2FmVoiceList* list : {&read, &oneByOne}) {
                list->SetVoice(0, program, Voice(0, "held"));
                list->SetVoice(130, program, Voice(130, "held drum"));
            }
        }
        const std::vector<uint8_t> file = FmFile(voices);
        ASSERT_EQ(read.ReadImage(file.data(), file.size()), 1);
        unsigned counter = 0;
        int previous = -1;
        for (const CZR2FmVoice& v : voices) {
            const unsigned bank = v.GetBankNo();
            // The reader's numbering done by hand. Starting previous at -1 makes the first record
            // begin a run too.
            if (static_cast<int>(bank) != previous) counter = bank >= 10 && bank <= 19 ? 13 : 0;
            previous = static_cast<int>(bank);
            CZR2FmVoice copy = v;
            copy.SetProgramNo(counter++);
            oneByOne.SetVoice(ZR2BankToDisplay(bank), copy.GetProgramNo(), copy);
        }
        // Each text holds name, bank and program, so a wrong survivor of a key shows up as well as
        // a wrong place in the list.
        std::vector<std::string> got, want;
        CZR2FmVoiceListIter a(read), b(oneByOne);
        for (CZR2FmVoice* v = nullptr; a.Step(v);)
            got.push_back(v->GetName() + "@" + std::to_string(v->GetBankNo()) + "/" + std::to_string(v->GetProgramNo()));
        for (CZR2FmVoice* v = nullptr; b.Step(v);)
            want.push_back(v->GetName() + "@" + std::to_string(v->GetBankNo()) + "/" + std::to_string(v->GetProgramNo()));
        ASSERT_EQ(got, want) << "round " << round;
    }
}

// Records that replace the list's voices again and again cost one step a
// voice the list held, not a walk of the list a record.
TEST(Zr2FmVoiceList, ReplacingRecordsCostAStepAVoiceHeld)
{
    // 10000 records all get keys of their own; 100000 exceed the 246 * 128 = 31488 keys, so voices
    // are replaced within the first read already.
    for (const uint32_t records : {10000u, 100000u}) {
        const std::vector<uint8_t> file = worst::ReplacingVoiceList(records);
        CZR2FmVoiceList list;
        ASSERT_EQ(list.ReadImage(file.data(), file.size()), 1);
        const int held = list.GetCount();
        // Banks 10 to 19 are held as 128 to 137: 246 banks of 128 programs.
        EXPECT_EQ(held, static_cast<int>(std::min(records, 246u * 128u)));
        // The same file again: every voice is replaced.
        ASSERT_EQ(list.ReadImage(file.data(), file.size()), 1);
        EXPECT_EQ(list.GetCount(), held);
        // For 100000 records the bound is 31488 steps, which a search of the list for every record
        // would far exceed.
        EXPECT_LE(list.GetWork(), static_cast<uint64_t>(held)) << records << " records";
    }
}
