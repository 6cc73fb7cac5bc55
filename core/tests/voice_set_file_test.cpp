/*
 * Tests the byte format of a voice set file: records for voices, waves, basic waves and GV
 * entries, and the container that wraps each kind in an element of id, size and body. Setters turn
 * record lists into element bodies and Write emits them; Read splits a container into elements,
 * and the getters parse a body when asked, so Read can succeed and a getter still fail. Helpers
 * assemble the expected bytes by hand, which checks the layout independently of the writer. The
 * parse mode, strict by default and lenient at 1, decides whether unknown elements and gaps in the
 * voice numbers are accepted.
 */
#include "core/voices/voice_set_file.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(const CChunkBuffer& b) { return Bytes(b.GetData(), b.GetData() + b.GetSize()); }

// The size is big-endian and counts the body without the eight header bytes: a body of 55 bytes
// gets 0, 0, 0, 55.
Bytes Element(const char* id, const Bytes& body)
{
    Bytes b(id, id + 4);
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

// Needs at least one byte, as pop_back on an empty vector is undefined. The copy leaves the
// caller's bytes whole.
Bytes WithoutLast(Bytes b)
{
    b.pop_back();
    return b;
}

// Different starts make the blocks of a voice recognisable: FM runs from 1 to 31, PCM from 100 to
// 115, AL from 200 to 226.
Bytes Ramp(size_t n, uint8_t start)
{
    Bytes b(n);
    std::iota(b.begin(), b.end(), start);
    return b;
}

// Fills all three blocks whatever the type, so the written bytes show that the type alone picks
// which are stored. The ramps are temporaries that end with their statement, so the setters have
// to copy them.
CVoiceRecord Voice(uint16_t number, const char* name, uint8_t type)
{
    CVoiceRecord r;
    r.SetNumber(number);
    r.SetName(name);
    r.SetBankMsb(124);
    r.SetBankLsb(1);
    r.SetProgram(static_cast<uint8_t>(number));
    r.SetNote(type == 1 ? 60 : 0);
    r.SetType(type);
    r.SetFmBlock(Ramp(31, 1).data());
    r.SetPcmBlock(Ramp(16, 100).data());
    r.SetAlBlock(Ramp(27, 200).data());
    return r;
}

CVoiceWaveRecord Wave(uint8_t number, const char* name, const Bytes& data)
{
    CVoiceWaveRecord w;
    w.SetNumber(number);
    w.SetName(name);
    w.SetFormat(2);
    // For size 0 SetData answers 1 with a null pointer and 0 with any other, and data() of an
    // empty vector may be either, so the call is left out.
    if (!data.empty()) {
        EXPECT_EQ(w.SetData(data.data(), static_cast<uint16_t>(data.size())), 1);
    }
    return w;
}

CBasicWaveRecord BasicWave(uint8_t slot, const char* name, const Bytes& data)
{
    CBasicWaveRecord w;
    w.SetNumber(slot);
    w.SetName(name);
    if (!data.empty()) {
        EXPECT_EQ(w.SetData(data.data(), static_cast<uint16_t>(data.size())), 1);
    }
    return w;
}

// The index belongs to the bank entry and the number to the record inside it; they are
// independent, as in entry 9 with voice 127.
CGvBankVoiceEntry GvVoice(uint8_t index, uint8_t number, const char* name)
{
    CGvVoiceRecord r;
    r.SetNumber(number);
    r.SetName(name);
    r.SetProgram(number);
    return CGvBankVoiceEntry(index, r);
}

// The voice record of type 0 as it is stored.
Bytes StoredFmVoice(uint16_t number, uint8_t type)
{
    // The layout is number (bytes 0 and 1, high byte first), name (2 to 17), count (18), bank MSB,
    // bank LSB, program, note, type (23) and then the FM block, 55 bytes in all. The count covers
    // what follows it: 5 + 31 = 36.
    Bytes b = {static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
    Bytes name(16, 0);
    name[0] = 'F';
    b.insert(b.end(), name.begin(), name.end());
    b.insert(b.end(), {36, 124, 1, static_cast<uint8_t>(number), 0, type});
    const Bytes fm = Ramp(31, 1);
    b.insert(b.end(), fm.begin(), fm.end());
    return b;
}

Bytes StoredWave(uint8_t number, uint16_t count, const Bytes& data)
{
    // Number, 16 name bytes, a two-byte count and the format make a header of 20 bytes. The count
    // is passed apart from the data so that a test can make the two disagree.
    Bytes b = {number};
    b.resize(17, 0);
    b.insert(b.end(), {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count), 2});
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes WriteFile(CVoiceSetFile& file)
{
    CChunkBuffer out;
    EXPECT_EQ(file.Write(out), 1);
    return Contents(out);
}

} // namespace

TEST(VoiceRecordTest, StoresTheHeaderAndTheBlocksOfEachType)
{
    struct Case { uint8_t type; uint32_t size; uint8_t count; };
    // The size is the 24-byte header plus the blocks, and the count is the size less 19. For type
    // 2 that is 24 + 27 + 31 = 82 and 82 - 19 = 63.
    const Case cases[] = {{0, 55, 36}, {1, 40, 21}, {2, 82, 63}, {3, 67, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        const CVoiceRecord r = Voice(2, "Piano", c.type);
        EXPECT_EQ(r.GetSize(), c.size);
        CChunkBuffer b;
        ASSERT_EQ(r.Write(b), 1);
        const Bytes bytes = Contents(b);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[1], 2);
        EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 7), "Piano");
        EXPECT_EQ(bytes[18], c.count);
        EXPECT_EQ(bytes[23], c.type);
        const Bytes al = Ramp(27, 200);
        // Even types end with the FM block and odd ones with the PCM block; types 2 and 3 put the
        // AL block in front.
        const Bytes second = c.type % 2 == 0 ? Ramp(31, 1) : Ramp(16, 100);
        const Bytes blocks = c.type >= 2 ? Cat({al, second}) : second;
        EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.end()), blocks);

        CVoiceRecord back;
        ASSERT_EQ(back.Parse(bytes.data(), bytes.size()), 1);
        EXPECT_STREQ(back.GetName(), "Piano");
        CChunkBuffer again;
        back.Write(again);
        EXPECT_EQ(Contents(again), bytes);
        // One byte short fails and leaves the record empty.
        EXPECT_EQ(back.Parse(bytes.data(), bytes.size() - 1), 0);
        EXPECT_STREQ(back.GetName(), "");
        EXPECT_EQ(back.GetType(), 0);
    }
}

TEST(VoiceRecordTest, SettersKeepBitSevenAndTheNameIsCutAt16)
{
    CVoiceRecord r;
    const Bytes header = StoredFmVoice(0, 0);
    Bytes withHighBits = header;
    // Bit 7 of a stored byte is kept apart from the value: the program byte 0x80 becomes 0x85 when
    // 5 is set, and GetProgram still answers 5.
    withHighBits[19] |= 0x80;
    withHighBits[21] |= 0x80;
    ASSERT_EQ(r.Parse(withHighBits.data(), withHighBits.size()), 1);
    r.SetBankMsb(0xFF);
    r.SetProgram(5);
    EXPECT_EQ(r.GetHeader()[19], 0xFF);
    EXPECT_EQ(r.GetHeader()[21], 0x85);
    EXPECT_EQ(r.GetProgram(), 5);
    r.SetName("SeventeenCharName");
    EXPECT_STREQ(r.GetName(), "SeventeenCharNam");
    // An unknown type gets the count 0, while the size falls back to that of an FM voice.
    r.SetType(9);
    EXPECT_EQ(r.GetHeader()[18], 0);
    EXPECT_EQ(r.GetSize(), 55u);
}

TEST(VoiceRecordTest, AnUnknownTypeReadsAsAnFmVoice)
{
    const Bytes stored = StoredFmVoice(0, 7);
    CVoiceRecord r;
    ASSERT_EQ(r.Parse(stored.data(), stored.size()), 1);
    EXPECT_EQ(r.GetType(), 7);
    EXPECT_EQ(r.GetSize(), 55u);
    EXPECT_EQ(Bytes(r.GetFmBlock(), r.GetFmBlock() + 31), Ramp(31, 1));
}

TEST(VoiceWaveRecordTest, CountsAndDataRules)
{
    CVoiceWaveRecord w;
    const Bytes data = {1, 2, 3};
    EXPECT_EQ(w.SetData(data.data(), 0), 0);
    EXPECT_EQ(w.SetData(nullptr, 3), 0);
    // The count is the data size plus one for the format byte, so 65535 bytes would need 65536,
    // which 16 bits cannot hold.
    EXPECT_EQ(w.SetData(data.data(), 0xFFFF), 0);
    ASSERT_EQ(w.SetData(data.data(), 3), 1);
    EXPECT_EQ(w.GetCount(), 4);
    EXPECT_EQ(w.GetSize(), 23u);
    EXPECT_EQ(w.SetData(nullptr, 0), 1);
    EXPECT_EQ(w.GetCount(), 0);
    EXPECT_EQ(w.GetSize(), 20u);
    w.SetNumber(0xFF);
    EXPECT_EQ(w.GetNumber(), 0x7F);

    struct Case { const char* what; Bytes in; int result; uint32_t dataSize; };
    // Count 0 is a wave without data and count 1, a format byte alone, is refused. Count 3 means
    // two data bytes; count 4 needs three, so two are too few. A failed parse leaves no data
    // behind.
    const Case cases[] = {
        {"count 0", StoredWave(1, 0, {}), 1, 0},
        {"count 1", StoredWave(1, 1, {}), 0, 0},
        {"count 3", StoredWave(1, 3, {9, 9}), 1, 2},
        {"data cut", StoredWave(1, 4, {9, 9}), 0, 0},
        {"count 65535, little data", StoredWave(1, 0xFFFF, {9}), 0, 0},
        {"header cut", Bytes(19, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVoiceWaveRecord r;
        EXPECT_EQ(r.Parse(c.in.data(), c.in.size()), c.result);
        EXPECT_EQ(r.GetDataSize(), c.dataSize);
    }
}

TEST(BasicWaveRecordTest, LengthAndDataRules)
{
    CBasicWaveRecord w;
    const Bytes data = {1, 2};
    EXPECT_EQ(w.SetData(data.data(), 0), 0);
    ASSERT_EQ(w.SetData(data.data(), 2), 1);
    // A basic wave stores its plain data length, without the extra one of a wave's count: 19
    // header bytes + 2 = 21.
    EXPECT_EQ(w.GetSize(), 21u);
    CChunkBuffer b;
    ASSERT_EQ(w.Write(b), 1);
    Bytes stored = Contents(b);
    EXPECT_EQ(stored[17], 0);
    EXPECT_EQ(stored[18], 2);
    CBasicWaveRecord r;
    EXPECT_EQ(r.Parse(stored.data(), stored.size()), 1);
    EXPECT_EQ(r.Parse(stored.data(), stored.size() - 1), 0);
    stored[18] = 0;
    EXPECT_EQ(r.Parse(stored.data(), 19), 1);
    EXPECT_EQ(r.GetDataSize(), 0u);
}

TEST(VoiceSetFileTest, AVz5WithFourElementsWritesReadsAndWritesAgainByteIdentical)
{
    CVoiceSetFile file;
    ASSERT_EQ(file.SetVoices({Voice(0, "FM", 0), Voice(1, "PCM", 1), Voice(2, "FM AL", 2), Voice(3, "PCM AL", 3)}), 1);
    ASSERT_EQ(file.SetWaves({Wave(1, "Wave 1", Ramp(10, 0)), Wave(5, "Wave 5", Ramp(3, 50))}), 1);
    ASSERT_EQ(file.SetBasicWaves({BasicWave(15, "Saw", Ramp(64, 0)), BasicWave(23, "Empty", {})}), 1);
    ASSERT_EQ(file.SetGvVoices({GvVoice(0, 0, "Lead"), GvVoice(9, 127, "Back")}), 1);
    const Bytes first = WriteFile(file);
    // The elements in their order, each with its size.
    ASSERT_GE(first.size(), 8u);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "VOZ5");
    // The sum is 244 and fits in one byte, so the lowest size byte is the whole size; the split
    // further down relies on this.
    EXPECT_EQ(first[7], 55 + 40 + 82 + 67);

    CVoiceSetFile read;
    ASSERT_EQ(read.Read(first.data(), first.size()), 1);
    CVoiceRecordList voices;
    CVoiceWaveRecordList waves;
    CBasicWaveRecordList basics;
    CGvBankVoiceEntryList gv;
    ASSERT_EQ(read.GetVoices(voices), 1);
    ASSERT_EQ(read.GetWaves(waves), 1);
    ASSERT_EQ(read.GetBasicWaves(basics), 1);
    ASSERT_EQ(read.GetGvVoices(gv), 1);
    ASSERT_EQ(voices.size(), 4u);
    ASSERT_EQ(waves.size(), 2u);
    ASSERT_EQ(basics.size(), 2u);
    ASSERT_EQ(gv.size(), 2u);
    EXPECT_STREQ(voices[3].GetName(), "PCM AL");
    EXPECT_EQ(waves[1].GetDataSize(), 3u);
    EXPECT_EQ(gv[1].GetIndex(), 9);
    EXPECT_EQ(gv[1].GetRecord().GetName(), "Back");

    CVoiceSetFile again;
    ASSERT_EQ(again.SetVoices(voices), 1);
    ASSERT_EQ(again.SetWaves(waves), 1);
    ASSERT_EQ(again.SetBasicWaves(basics), 1);
    ASSERT_EQ(again.SetGvVoices(gv), 1);
    EXPECT_EQ(WriteFile(again), first);

    // Reading accepts any order of the elements.
    const Bytes voz5(first.begin(), first.begin() + 8 + first[7]);
    const Bytes rest(first.begin() + 8 + first[7], first.end());
    const Bytes reordered = Cat({rest, voz5});
    CVoiceSetFile shuffled;
    EXPECT_EQ(shuffled.Read(reordered.data(), reordered.size()), 1);
    // The order of writing is fixed and does not follow the order of reading: VOZ5 comes first
    // again although it was read last.
    EXPECT_EQ(WriteFile(shuffled), first);
}

// A missing element is no error: its getter answers 1 with an empty list.
TEST(VoiceSetFileTest, AFileOfVoicesOnlyLeavesTheOtherGettersEmpty)
{
    const Bytes file = Element("VOZ5", StoredFmVoice(0, 0));
    CVoiceSetFile set;
    ASSERT_EQ(set.Read(file.data(), file.size()), 1);
    CVoiceWaveRecordList waves;
    CBasicWaveRecordList basics;
    CGvBankVoiceEntryList gv;
    EXPECT_EQ(set.GetWaves(waves), 1);
    EXPECT_EQ(set.GetBasicWaves(basics), 1);
    EXPECT_EQ(set.GetGvVoices(gv), 1);
    EXPECT_TRUE(waves.empty() && basics.empty() && gv.empty());
}

// Runs each input in both parse modes and checks Read and GetVoices separately, as they can
// disagree. With voices numbered 0 and 2, Read accepts the file in either mode, but the strict
// GetVoices refuses the gap.
TEST(VoiceSetFileTest, RefusalsOfTheContainerAndItsBodies)
{
    const Bytes gap = Element("VOZ5", Cat({StoredFmVoice(0, 0), StoredFmVoice(2, 0)}));
    const Bytes wave = Element("WVZ5", StoredWave(1, 3, {1, 2}));
    struct Case { const char* what; Bytes in; int strictRead, lenientRead; int strictVoices, lenientVoices; size_t lenientCount; };
    // Elements taken before a failure stay: with a second VOZ5 Read answers 0, yet the voice of
    // the first is still delivered. Lenient reading skips the unknown ABCD and reaches the voices
    // behind it, but a short tail, a size past the end and a cut voice fail in both modes.
    const Case cases[] = {
        {"voices numbered 0, 2", gap, 1, 1, 0, 1, 2},
        {"a second VOZ5", Cat({Element("VOZ5", StoredFmVoice(0, 0)), wave, Element("VOZ5", {})}), 0, 0, 1, 1, 1},
        {"an unknown element", Cat({wave, Element("ABCD", {1, 2, 3}), Element("VOZ5", StoredFmVoice(0, 0))}), 0, 1, 1, 1, 1},
        {"a short tail", Cat({wave, Bytes{'V', 'O'}}), 0, 0, 1, 1, 0},
        {"a size past the end", WithoutLast(Cat({wave, Element("VOZ5", StoredFmVoice(0, 0))})), 0, 0, 1, 1, 0},
        {"a cut voice", Element("VOZ5", WithoutLast(StoredFmVoice(0, 0))), 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes& in = c.in;
        CVoiceSetFile strict;
        EXPECT_EQ(strict.Read(in.data(), in.size()), c.strictRead);
        // Starts with one record, so that a list cleared by a failed get would be noticed.
        CVoiceRecordList list(1);
        EXPECT_EQ(strict.GetVoices(list), c.strictVoices);
        if (c.strictVoices == 0) {
            EXPECT_EQ(list.size(), 1u) << "the caller's list is left as it was";
        }

        CVoiceSetFile lenient;
        ASSERT_EQ(lenient.SetParseMode(1), 1);
        EXPECT_EQ(lenient.Read(in.data(), in.size()), c.lenientRead);
        CVoiceRecordList all;
        EXPECT_EQ(lenient.GetVoices(all), c.lenientVoices);
        EXPECT_EQ(all.size(), c.lenientCount);
    }
}

TEST(VoiceSetFileTest, WavesAreWrittenOncePerNumberAndWithoutEmptyOnes)
{
    CVoiceSetFile file;
    // The first wave with data wins its number. The empty one is passed over without using up
    // number 3, so "first" is kept and "second" dropped.
    ASSERT_EQ(file.SetWaves({Wave(3, "none", {}), Wave(3, "first", {1}), Wave(3, "second", {2}), Wave(4, "four", {4})}), 1);
    CVoiceWaveRecordList waves;
    ASSERT_EQ(file.GetWaves(waves), 1);
    ASSERT_EQ(waves.size(), 2u);
    EXPECT_STREQ(waves[0].GetName(), "first");
    EXPECT_STREQ(waves[1].GetName(), "four");

    // A wave without data is read, but not written back.
    const Bytes stored = Element("WVZ5", Cat({StoredWave(1, 0, {}), StoredWave(2, 2, {7})}));
    CVoiceSetFile read;
    ASSERT_EQ(read.Read(stored.data(), stored.size()), 1);
    waves.clear();
    ASSERT_EQ(read.GetWaves(waves), 1);
    ASSERT_EQ(waves.size(), 2u);
    EXPECT_EQ(read.SetWaves(waves), 1);
    EXPECT_EQ(WriteFile(read), Element("WVZ5", StoredWave(2, 2, {7})));

    // A wave with count 1 fails the get.
    const Bytes bad = Element("WVZ5", Cat({StoredWave(2, 2, {7}), StoredWave(1, 1, {})}));
    ASSERT_EQ(read.Read(bad.data(), bad.size()), 1);
    waves.clear();
    // One bad wave fails the whole get, and the good wave before it is not delivered either.
    EXPECT_EQ(read.GetWaves(waves), 0);
    EXPECT_TRUE(waves.empty());
}

TEST(VoiceSetFileTest, BasicWavesAreWrittenOncePerSlot)
{
    CVoiceSetFile file;
    // Unlike waves, an empty basic wave counts: "a" takes slot 15 without data, and "b" is
    // dropped.
    ASSERT_EQ(file.SetBasicWaves({BasicWave(15, "a", {}), BasicWave(15, "b", {1}), BasicWave(31, "c", {2})}), 1);
    CBasicWaveRecordList list;
    ASSERT_EQ(file.GetBasicWaves(list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].GetName(), "a");
    EXPECT_EQ(list[0].GetDataSize(), 0u);
    EXPECT_STREQ(list[1].GetName(), "c");
}

TEST(VoiceSetFileTest, ACutGvEntryFailsAndKeepsTheEntriesBeforeIt)
{
    CVoiceSetFile file;
    ASSERT_EQ(file.SetGvVoices({GvVoice(0, 1, "a"), GvVoice(1, 2, "b")}), 1);
    Bytes body(file.GetGvChunk()->GetBodyData(), file.GetGvChunk()->GetBodyData() + file.GetGvChunk()->GetBodySize());
    // Two entries of 65 bytes each; without the last byte the second has 64 and cannot be read.
    ASSERT_EQ(body.size(), 130u);
    body.pop_back();
    const Bytes in = Element("GVZ5", body);
    CVoiceSetFile read;
    ASSERT_EQ(read.Read(in.data(), in.size()), 1);
    CGvBankVoiceEntryList list;
    EXPECT_EQ(read.GetGvVoices(list), 0);
    // Differs from GetVoices and GetWaves, which hand over nothing on failure: the caller gets the
    // entries read so far along with the result 0.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].GetRecord().GetName(), "a");
    EXPECT_EQ(list[0].GetRecord().GetFlags(), CGvVoiceRecord::kFlagUsed);
    EXPECT_EQ(CGvBankVoiceEntry().GetIndex(), 255);
}

// Empty input is accepted by each setter, but an element without a body is left out, so not even
// headers are written.
TEST(VoiceSetFileTest, EmptyListsLeaveEmptyBodiesThatAreNotWritten)
{
    CVoiceSetFile file;
    ASSERT_EQ(file.SetVoices({}), 1);
    ASSERT_EQ(file.SetWaves({Wave(1, "no data", {})}), 1);
    ASSERT_EQ(file.SetBasicWaves({}), 1);
    ASSERT_EQ(file.SetGvVoices({}), 1);
    EXPECT_TRUE(WriteFile(file).empty());
}

// A mode set on the file also reaches elements it already holds. The value 2 is refused at once,
// whereas -1 is accepted and makes the later get and set fail.
TEST(VoiceSetFileTest, ParseModesReachTheElementsAndTheirChecks)
{
    CVoiceSetFile file;
    ASSERT_EQ(file.SetVoices({Voice(0, "a", 0)}), 1);
    EXPECT_EQ(file.SetVoices({Voice(1, "b", 0)}), 0); // strict: numbered from 0
    EXPECT_EQ(file.SetParseMode(2), 0);
    ASSERT_EQ(file.SetParseMode(1), 1);
    EXPECT_EQ(file.GetVoiceChunk()->GetParseMode().Get(), 1);
    EXPECT_EQ(file.SetVoices({Voice(1, "b", 0)}), 1);
    ASSERT_EQ(file.SetParseMode(-1), 1); // stored, refused where it is used
    CVoiceRecordList list;
    EXPECT_EQ(file.GetVoices(list), 0);
    EXPECT_EQ(file.SetVoices({Voice(0, "a", 0)}), 0);
}
