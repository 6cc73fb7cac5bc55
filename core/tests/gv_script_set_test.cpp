/*
 * Checks how script entries, sets of them and script files behave. An entry, an id of 0 to 63 with
 * a name and a text, is stored as a fixed head followed by the text; a set keeps entries by id
 * beside a channel, a type and voice data; a file wraps entries in one GSZ5 element. The helpers
 * build the expected bytes by hand, so the writers are compared with a layout of their own and not
 * just with the readers. Refusals are checked together with the state they leave behind.
 */
#include "core/gv/gv_script_set.h"

#include "core/document/zr1_doc.h"
#include "fake_app_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(const CChunkBuffer& b) { return Bytes(b.GetData(), b.GetData() + b.GetSize()); }
std::string Text(const CChunkBuffer& b) { return std::string(b.GetData(), b.GetData() + b.GetSize()); }

// Lays out one id byte, 16 name bytes, a four-byte length with the high byte first, then the text.
// It checks nothing, so a test can also make entries the reader must refuse, such as id 64.
Bytes Stored(uint8_t id, const std::string& name, const std::string& text)
{
    Bytes b = {id};
    Bytes n(name.begin(), name.end());
    // Pads a short name with zeros and would cut a longer one, so the length field starts at
    // offset 17 whatever the name.
    n.resize(16, 0);
    b.insert(b.end(), n.begin(), n.end());
    const uint32_t len = static_cast<uint32_t>(text.size());
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(len >> s));
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// The length after the four id bytes counts the body alone, not the eight bytes in front of it.
Bytes Gsz5(const Bytes& body)
{
    Bytes b = {'G', 'S', 'Z', '5'};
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

// A length of 0 beside a text makes the setters take it up to its terminator. The results are
// ignored, so an id above 63 would leave the entry unset.
CGvScriptEntry Entry(unsigned id, const char* name, const char* text)
{
    CGvScriptEntry e;
    e.SetId(id);
    e.SetName(name, 0);
    e.SetScript(text, 0);
    return e;
}

} // namespace

TEST(GvScriptEntryTest, NamesAreCutTo16AndTheStoredFormIs21BytesPlusText)
{
    CGvScriptEntry e;
    CChunkBuffer out;
    EXPECT_EQ(e.GetName(out), 0); // unset id
    EXPECT_EQ(e.Write(out), 0);
    EXPECT_EQ(e.SetId(64), 0);
    // 63 is the highest id. Once it is set, an entry without name or text can be written: 1 + 16 +
    // 4 = 21 bytes.
    ASSERT_EQ(e.SetId(63), 1);
    EXPECT_EQ(e.Write(out), 1);
    EXPECT_EQ(Contents(out), Stored(63, "", ""));
    EXPECT_EQ(out.GetSize(), 21u);

    e.SetName("TwentyCharactersLong", 0);
    EXPECT_EQ(Text(e.GetNameBuffer()), "TwentyCharacters");
    e.SetName("abc\0def", 5);
    EXPECT_EQ(e.GetNameBuffer().GetSize(), 5u); // a length takes the bytes as given
    // A null name clears the name even when a length comes with it.
    e.SetName(nullptr, 4);
    EXPECT_EQ(e.GetNameBuffer().GetSize(), 0u);
    e.SetName("Verse", 0);
    e.SetScript("GV#Ja", 0);
    CChunkBuffer written;
    ASSERT_EQ(e.Write(written), 1);
    EXPECT_EQ(Contents(written), Stored(63, "Verse", "GV#Ja"));

    // Read starts at the buffer's position, so the buffer has to go back to the id byte first.
    written.Seek(0, 0);
    CGvScriptEntry read;
    ASSERT_EQ(read.Read(written), 1);
    // The stored form has no length for the name, so the reader keeps the whole field.
    EXPECT_EQ(read.GetNameBuffer().GetSize(), 16u); // with its padding
    CChunkBuffer script;
    ASSERT_EQ(read.GetScript(script), 1);
    EXPECT_EQ(Text(script), "GV#Ja");
}

TEST(GvScriptEntryTest, ReadRefusesHighIdsAfterOneByteAndThrowsOnACutEntry)
{
    CChunkBuffer in;
    const Bytes high = Stored(64, "x", "y");
    in.SetData(high.data(), static_cast<uint32_t>(high.size()));
    CGvScriptEntry e;
    EXPECT_EQ(e.Read(in), 0);
    EXPECT_EQ(in.GetPos(), 1u);

    Bytes huge = Stored(1, "x", "");
    // The length field follows 1 id byte and 16 name bytes, which puts it at offsets 17 to 20.
    huge[17] = huge[18] = huge[19] = huge[20] = 0xFF; // a length of 4 GiB
    // This also relies on SetData going back to the start: from position 1 the next byte is 'x',
    // 120, which would be refused as an id instead of throwing.
    in.SetData(huge.data(), static_cast<uint32_t>(huge.size()));
    try {
        e.Read(in);
        FAIL();
    } catch (int code) {
        EXPECT_EQ(code, -1);
    }
    EXPECT_EQ(e.GetId(), CGvScriptEntry::kUnset); // unchanged
}

TEST(GvScriptSetTest, ScriptsAreAddedAndRemovedById)
{
    CGvScriptSet set;
    CChunkBuffer out;
    EXPECT_EQ(set.GetScriptById(5, out), 0);
    EXPECT_EQ(set.SetScriptById(5, "GV#Ja", 5), 1);
    // The id is taken, so the call is refused and the first text stays.
    EXPECT_EQ(set.SetScriptById(5, "GV#Jb", 5), 0);
    ASSERT_EQ(set.GetScriptById(5, out), 1);
    EXPECT_EQ(Text(out), "GV#Ja");
    EXPECT_EQ(set.SetScriptById(64, "x", 1), 0);
    // Unlike in SetScript, a text with length 0 is refused here; null together with 0 is the
    // request to remove.
    EXPECT_EQ(set.SetScriptById(6, "x", 0), 0);
    EXPECT_EQ(set.SetScriptById(6, nullptr, 3), 0);
    EXPECT_EQ(set.SetScriptById(6, nullptr, 0), 0); // nothing to remove

    // Removing works whatever the name; then the id is free again.
    CGvScriptEntry named = Entry(5, "Chorus", "GV#Ja");
    ASSERT_EQ(set.PutEntry(named, 1), 1);
    EXPECT_EQ(set.SetScriptById(5, nullptr, 0), 1);
    EXPECT_EQ(set.GetEntries().size(), 0u);
    EXPECT_EQ(set.SetScriptById(5, "GV#Jb", 5), 1);
}

TEST(GvScriptSetTest, PutEntryReplacesAtTheEndOrRefuses)
{
    CGvScriptSet set;
    set.PutEntry(Entry(1, "a", "1"), 0);
    set.PutEntry(Entry(2, "b", "2"), 0);
    // With the flag at 0 a used id is refused. With 1 the old entry goes and the new one is
    // appended, so id 1 moves from index 0 to index 1.
    EXPECT_EQ(set.PutEntry(Entry(1, "c", "3"), 0), 0);
    EXPECT_EQ(set.PutEntry(Entry(1, "c", "3"), 1), 1);
    ASSERT_EQ(set.GetEntries().size(), 2u);
    EXPECT_EQ(set.GetEntries()[0].GetId(), 2u);
    EXPECT_EQ(set.GetEntries()[1], Entry(1, "c", "3"));
    CGvScriptEntry got;
    EXPECT_EQ(set.GetEntryById(1, got), 1);
    EXPECT_EQ(got, Entry(1, "c", "3"));
    EXPECT_EQ(set.GetEntryById(3, got), 0);
}

TEST(GvScriptSetTest, ChannelTypeVoiceDataAndContentFlags)
{
    CGvScriptSet set;
    EXPECT_FALSE(set.HasContent(7));
    set.SetChannel(3);
    // Channel 16 and, below, type 2 are ignored: the earlier 3 and 1 stay.
    set.SetChannel(16);
    EXPECT_EQ(set.GetChannel(), 3u);
    set.SetType(1);
    set.SetType(2);
    EXPECT_EQ(set.GetType(), 1u);
    EXPECT_TRUE(set.HasContent(1));

    const uint8_t data[] = {1, 2, 3};
    // Pointer and length must agree. Null with 0 clears the data, while one without the other is
    // refused and changes nothing.
    EXPECT_EQ(set.SetVoiceData(data, 0), 0);
    EXPECT_EQ(set.SetVoiceData(nullptr, 3), 0);
    EXPECT_EQ(set.SetVoiceData(data, 3), 1);
    CGvScriptSet voiceOnly;
    voiceOnly.SetVoiceData(data, 3);
    // The argument is a bit mask: 2 asks for voice data and 4 for scripts, while 1 is on in the
    // set above, which has a channel and a type.
    EXPECT_TRUE(voiceOnly.HasContent(2));
    EXPECT_FALSE(voiceOnly.HasContent(4));
    EXPECT_FALSE(voiceOnly.HasContent(1));
    CChunkBuffer out;
    ASSERT_EQ(voiceOnly.GetVoiceData(out), 1);
    EXPECT_EQ(Contents(out), (Bytes{1, 2, 3}));
    EXPECT_EQ(voiceOnly.SetVoiceData(nullptr, 0), 1);
    EXPECT_EQ(voiceOnly.GetVoiceData(out), 0);

    set.SetScriptById(0, "s", 1);
    CGvScriptSet copy(set);
    EXPECT_TRUE(copy.HasContent(4));
    copy.Reset();
    // 255 is the value of a channel or type that is not set.
    EXPECT_EQ(copy.GetChannel(), 255u);
    EXPECT_EQ(copy.GetType(), 255u);
    EXPECT_FALSE(copy.HasContent(7));
    EXPECT_TRUE(set.HasContent(7)); // the copy was its own
}

TEST(GvScriptMapTest, AGs5FileWritesReadsAndWritesAgainByteIdentical)
{
    // Ids out of order, an empty entry, a name that fills its field and a text with control bytes.
    // The body is 3 * 21 + 7 + 0 + 6 = 76 bytes, in the order given.
    const CGvScriptEntryList entries = {Entry(7, "Verse", "GV#Jabc"), Entry(0, "", ""), Entry(63, "SixteenCharsLong", "GV#K\x01\x02")};
    CChunkBuffer first;
    ASSERT_EQ(WriteGvScriptFile(entries, first), 1);
    EXPECT_EQ(Contents(first), Gsz5(Cat({Stored(7, "Verse", "GV#Jabc"), Stored(0, "", ""), Stored(63, "SixteenCharsLong", "GV#K\x01\x02")})));

    CGvScriptEntryList read;
    ASSERT_EQ(ReadGvScriptFile(first.GetData(), first.GetSize(), read), 1);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].GetId(), 7u);
    CChunkBuffer second;
    // The names read back carry their padding, and writing them fills the same 16 bytes again.
    ASSERT_EQ(WriteGvScriptFile(read, second), 1);
    EXPECT_EQ(Contents(second), Contents(first));
}

TEST(GvScriptMapTest, ARepeatedIdReadsAndThenFailsToWrite)
{
    const Bytes file = Gsz5(Cat({Stored(5, "a", "1"), Stored(5, "b", "2")}));
    CGvScriptEntryList read;
    ASSERT_EQ(ReadGvScriptFile(file.data(), file.size(), read), 1);
    EXPECT_EQ(read.size(), 2u);

    CGvScriptMapChunk chunk;
    const CGvScriptEntryList one = {Entry(1, "x", "y")};
    ASSERT_EQ(chunk.SetEntries(one), 1);
    // The reader accepts a repeated id but the writer does not, so a list that was read
    // successfully can still fail here.
    EXPECT_EQ(chunk.SetEntries(read), 0);
    EXPECT_EQ(chunk.GetBodySize(), 22u); // the body stays
    CChunkBuffer out;
    EXPECT_EQ(WriteGvScriptFile(read, out), 0);
    EXPECT_EQ(out.GetSize(), 0u);
}

TEST(GvScriptMapTest, ReadsDropHighIdsByteByByteAndStopAtACutEntry)
{
    // The entry count is checked for refused files too: the list can hold the entries before the
    // fault, so a caller must go by the result and not by the list.
    struct Case { const char* what; Bytes file; int result; size_t entries; };
    const Case cases[] = {
        // The byte 64 is a malformed entry: reading stops there, keeping the
        // entries before it, and the file is refused.
        {"a stray high id", Gsz5(Cat({Stored(1, "a", "1"), {64}, Stored(2, "b", "2")})), 0, 1},
        {"a cut last entry", Gsz5(Cat({Stored(1, "a", "1"), Bytes{2, 'b'}})), 0, 1},
        {"a text past the body", Gsz5(Cat({Stored(1, "a", "1"), Bytes{2}, Bytes(16, 0), Bytes{0, 0, 0, 9, 'x'}})), 0, 1},
        {"an empty body", Gsz5({}), 1, 0},
        {"another id", Bytes{'G', 'V', 'Z', '5', 0, 0, 0, 0}, 0, 0},
        {"a cut element", Bytes{'G', 'S', 'Z', '5', 0, 0, 0, 30, 1}, 0, 0},
        {"no bytes", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGvScriptEntryList list;
        EXPECT_EQ(ReadGvScriptFile(c.file.data(), c.file.size(), list), c.result);
        EXPECT_EQ(list.size(), c.entries);
    }
}

TEST(GvScriptSetTest, TheDocumentsResetClearsItsSet)
{
    // Declared before the document, so the fakes outlive it.
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr5;
    CZR1Doc doc;
    EXPECT_FALSE(doc.GetGvScriptSet().HasContent(7));
    doc.GetGvScriptSet().SetChannel(2);
    doc.GetGvScriptSet().SetScriptById(1, "GV#Ja", 5);
    doc.DeleteContents();
    EXPECT_FALSE(doc.GetGvScriptSet().HasContent(7));
    EXPECT_EQ(doc.GetGvScriptSet().GetChannel(), 255u);
}
