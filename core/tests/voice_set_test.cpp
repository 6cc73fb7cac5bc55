/*
 * Checks a set of voices from the outside: lookup and overwriting by key, resets, merging of equal
 * sample waves, wave selects that point at basic waveforms, and the ".vz3" and ".vz5" images. The
 * helpers build voices in memory and lay out chunks byte by byte, so a test can hand the reader
 * input that a writer would not produce. Round trips write a set to a stream, read the bytes into
 * a second set and compare voices by key. Env comes first where services are needed, and its fake
 * application collects the messages that tests then compare. The tests with long input bound a
 * counted amount of work instead of elapsed time.
 */
#include "core/voices/voice_set.h"

#include "core/chunks/byte_stream.h"
#include "core/chunks/named_block.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set_file.h"
#include "core/services/wave_services.h"
#include "fake_app_services.h"
#include "sound/wave_reader_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Lays out one chunk: four id characters, the body size as 32 bits with the high byte first, then
// the body. The shifts 24, 16, 8 and 0 turn a size of 55 into 0, 0, 0, 55. The id must have at
// least four characters, since that many are copied without looking for its end.
Bytes Chunk(const char* id, const Bytes& body)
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

Bytes Contents(const CByteStream& s) { return Bytes(s.GetData(), s.GetData() + s.GetSize()); }

// Voices are keyed by bank MSB 124 with LSB 1 (a user bank) unless a test
// says otherwise.
std::unique_ptr<CVoiceItem> Fm(unsigned msb, unsigned lsb, unsigned program, unsigned note, const char* name = "Fm")
{
    auto v = std::make_unique<CVoiceItem>();
    v->SetBankMSB(msb);
    v->SetBankLSB(lsb);
    v->SetProgram(program);
    v->SetNote(note);
    v->SetName(name);
    v->SetAlgorithm(4);
    v->SetTotalLevel(1, 20);
    v->SetMultiple(2, 3);
    return v;
}

// Builds a PCM voice that refers to a RAM wave by its Wave ID. With empty samples the wave number,
// name and record format are left unset, which gives the voice a reader sees before the wave chunk
// supplies its data. The rate of 8000 is one that SnapToAllowedRate lowers to 7875, and the rate
// tests depend on that.
std::unique_ptr<CVoiceItem> RamPcm(unsigned msb, unsigned lsb, unsigned program, unsigned note, unsigned waveNo,
                                   const Bytes& samples, unsigned format = 0)
{
    // No FM changes: a PCM voice's file record carries no FM block.
    auto v = std::make_unique<CVoiceItem>();
    v->SetBankMSB(msb);
    v->SetBankLSB(lsb);
    v->SetProgram(program);
    v->SetNote(note);
    v->SetName("Pcm");
    v->SetKind(1);
    v->SetPcmTotalLevel(5);
    v->SetWaveFormat(format);
    v->SetWaveId(waveNo);
    v->SetSamplingRate(8000);
    if (!samples.empty()) {
        v->SetWaveData(samples.data(), static_cast<uint32_t>(samples.size()));
        v->SetWaveNo(waveNo);
        v->SetWaveName("Wave");
        v->SetWaveRecordFormat(format);
    }
    return v;
}

void Add(CVoiceSet& set, std::unique_ptr<CVoiceItem> v)
{
    // After release() the test no longer owns the voice, so a test that needs it again looks it up
    // in the set.
    set.AddItem(v.release());
}

int Count(const CVoiceSet& set) { return set.GetCount(); }

// A ".vz3" voice record of the new layout from a voice: header and block.
Bytes Record(const CVoiceItem& v)
{
    Bytes b(v.GetHeader(), v.GetHeader() + CVoiceItem::kHeaderSize);
    // The kind picks the block and with it the record's length: 24 header bytes plus 16 PCM bytes
    // make 40, and 24 plus 31 FM bytes make 55. The size checks further down count in these two
    // units.
    if (v.GetKind() == 1)
        b.insert(b.end(), v.GetPcmParams(), v.GetPcmParams() + CVoiceItem::kPcmSize);
    else
        b.insert(b.end(), v.GetFmParams(), v.GetFmParams() + CVoiceItem::kFmSize);
    return b;
}

// Builds a wave record of the new ".vz3" layout: number, 16-bit length with the high byte first,
// 17 more header bytes left at zero, then the samples. A correct length is the sample count plus
// 17, so three samples need 20. The length is passed in separately so that a test can also claim
// too little or too much.
Bytes WaveRecord(unsigned number, const Bytes& samples, unsigned length)
{
    Bytes b(20, 0);
    b[0] = static_cast<uint8_t>(number);
    b[1] = static_cast<uint8_t>(length >> 8);
    b[2] = static_cast<uint8_t>(length);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

// Fills a buffer with a repeatable byte sequence: seed 1 gives 48, then 251. Because 37 is odd,
// each step maps different bytes to different bytes, so two different seeds disagree at each
// position. With one seed a shorter buffer is the beginning of a longer one, so such waves differ
// by length alone.
Bytes Noise(size_t n, uint8_t seed)
{
    Bytes b(n);
    uint8_t x = seed;
    for (auto& c : b) c = x = static_cast<uint8_t>(x * 37 + 11);
    return b;
}

// Puts the fake services in place and selects kZr3; tests of the other mode change it afterwards.
// Declared ahead of the voice sets in a test, it is constructed before them and destroyed after
// them.
struct Env {
    ScopedFakeServices services;
    Env() { services.app.zrMode = chip::kZr3; }
};

// ---- Keys ----

TEST(VoiceSetKeys, DrumSetNotesOutsideItsRangeMatchNothingAndMelodyIgnoresTheNote)
{
    Env env;
    CVoiceSet set;
    // The set does hold a voice with exactly this key, yet the lookup answers null, because note 5
    // lies below the range accepted for program 0 of bank MSB 125.
    Add(set, Fm(125, 3, 0, 5));
    Add(set, Fm(124, 2, 7, 40));
    EXPECT_EQ(set.FindVoiceKey(125, 3, 0, 5), nullptr);
    // The voice is stored with note 40 and asked for with note 60: in a melody bank the note takes
    // no part in the match, and the voice found keeps its own.
    ASSERT_NE(set.FindVoiceKey(124, 2, 7, 60), nullptr);
    EXPECT_EQ(set.FindVoiceKey(124, 2, 7, 60)->GetNote(), 40u);
    // Other banks need all four values.
    Add(set, Fm(125, 3, 2, 50));
    EXPECT_NE(set.FindVoiceKey(125, 3, 2, 50), nullptr);
    EXPECT_EQ(set.FindVoiceKey(125, 3, 2, 51), nullptr);
    // FindVoice takes no note, so bank and program are enough here even though FindVoiceKey
    // refused note 51 for the same voice.
    EXPECT_NE(set.FindVoice(125, 3, 2), nullptr);
}

TEST(VoiceSetKeys, SetVoiceOverwritesOrAppendsACopyCarryingTheKey)
{
    Env env;
    CVoiceSet set;
    auto source = Fm(1, 1, 1, 1, "Source");
    // The source carries the key 1, 1, 1, which must not reach the set: the copy gets the bank and
    // program passed here. SetVoice has no note argument, so the note is the one part of the key
    // that still comes from the source.
    set.SetVoice(124, 1, 9, *source);
    ASSERT_EQ(Count(set), 1);
    CVoiceItem* v = set.FindVoice(124, 1, 9);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->GetName(), "Source");
    EXPECT_EQ(v->GetNote(), 1u);  // the copy's note

    auto other = Fm(1, 1, 1, 70, "Other");
    // The key is already taken, so the voice there is overwritten and the count stays at 1.
    set.SetVoice(124, 1, 9, *other);
    EXPECT_EQ(Count(set), 1);
    EXPECT_STREQ(set.FindVoice(124, 1, 9)->GetName(), "Other");

    // In the drum bank the note is part of the key, so notes 36 and 38 of one program are two
    // voices and the count goes from 1 to 3. SetVoiceKey also writes the note into the copy: the
    // source's note 1 becomes 38.
    set.SetVoiceKey(125, 0, 0, 36, *other);
    set.SetVoiceKey(125, 0, 0, 38, *source);
    EXPECT_EQ(Count(set), 3);
    EXPECT_STREQ(set.FindVoiceKey(125, 0, 0, 36)->GetName(), "Other");
    EXPECT_EQ(set.FindVoiceKey(125, 0, 0, 38)->GetNote(), 38u);
    // Assigning a voice onto itself keeps it.
    CVoiceItem* self = set.FindVoiceKey(125, 0, 0, 38);
    // Source and destination are the same object here. An overwrite that cleared the destination
    // before copying would lose the name checked next.
    set.SetVoiceKey(125, 0, 0, 38, *self);
    EXPECT_STREQ(set.FindVoiceKey(125, 0, 0, 38)->GetName(), "Source");
}

TEST(VoiceSetKeys, OneWalkFindsWhatFindVoiceAndFindVoiceKeyFindForEveryKey)
{
    Env env;
    CVoiceSet set;
    Add(set, Fm(124, 0, 5, 1, "First"));
    Add(set, Fm(124, 0, 5, 2, "Second")); // the same program again: not found
    Add(set, Fm(124, 0, 127, 0));
    Add(set, Fm(124, 1, 6, 0));           // another bank
    Add(set, Fm(125, 0, 0, 12));          // below the drum set's notes
    Add(set, Fm(125, 0, 0, 13));
    Add(set, Fm(125, 0, 0, 91));
    Add(set, Fm(125, 0, 0, 92));          // above them
    Add(set, Fm(125, 0, 10, 92));         // another program: every note
    // Each call fills a table of 128 slots, indexed by program or by note, with null where nothing
    // matches. The loop below holds the tables to the single lookups, so the rules for duplicates
    // and for the drum range must be the same in both ways of searching.
    const std::array<CVoiceItem*, 128> programs = set.FindPrograms(124, 0);
    const std::array<CVoiceItem*, 128> drums = set.FindNotes(125, 0, 0);
    const std::array<CVoiceItem*, 128> others = set.FindNotes(125, 0, 10);
    for (unsigned n = 0; n < 128; ++n) {
        EXPECT_EQ(programs[n], set.FindVoice(124, 0, n)) << n;
        EXPECT_EQ(drums[n], set.FindVoiceKey(125, 0, 0, n)) << n;
        EXPECT_EQ(others[n], set.FindVoiceKey(125, 0, 10, n)) << n;
    }
    EXPECT_STREQ(programs[5]->GetName(), "First");
    EXPECT_NE(drums[13], nullptr);
    EXPECT_NE(others[92], nullptr);

    // PutVoice overwrites what it is given, or appends.
    auto source = Fm(1, 1, 1, 1, "Source");
    // Takes the voice found earlier by the walk, so no second search is needed, and returns the
    // same pointer. A melody key passes null for the note, while the drum key below passes the
    // address of one.
    EXPECT_EQ(set.PutVoice(programs[5], *source, 124, 0, 5, nullptr), programs[5]);
    EXPECT_STREQ(set.FindVoice(124, 0, 5)->GetName(), "Source");
    const unsigned note = 40;
    CVoiceItem* added = set.PutVoice(nullptr, *source, 125, 0, 0, &note);
    EXPECT_EQ(set.FindVoiceKey(125, 0, 0, 40), added);
    // Nine voices were added above; the first PutVoice replaced one and the second appended one.
    EXPECT_EQ(Count(set), 10);
}

TEST(VoiceSetReset, KindsOfReset)
{
    Env env;
    CVoiceSet set;
    // Reset(0) at construction fills the GV bank.
    ASSERT_EQ(set.GetGvVoices().GetListCount(), 10u);
    CGvVoiceRecordList list;
    ASSERT_EQ(set.GetGvVoices().GetList(9, list), 1);
    ASSERT_EQ(list.size(), 128u);
    EXPECT_EQ(list[127].GetName(), "GV Voice");
    EXPECT_EQ(list[127].GetNumber(), 127);
    EXPECT_TRUE(list[0].IsUsed());

    Add(set, Fm(124, 0, 1, 0));   // preset bank, not a user voice
    Add(set, Fm(124, 10, 1, 0));  // preset
    Add(set, Fm(124, 1, 1, 0));   // user
    CNamedBlock block;
    block.SetData("abc", 3);
    set.SetBasicWave(15, &block);

    // Reset(2) removes the user voice and leaves both presets and the basic waveform. Reset(3)
    // drops the basic waveform as well but still keeps the presets, and Reset(0) empties both.
    set.Reset(2);
    EXPECT_EQ(Count(set), 2);
    EXPECT_EQ(set.FindVoice(124, 1, 1), nullptr);
    EXPECT_NE(set.GetBasicWave(15), nullptr);
    set.Reset(3);
    EXPECT_EQ(set.GetBasicWave(15), nullptr);
    EXPECT_EQ(Count(set), 2);
    // Stored again because Reset(3) has just removed it; otherwise the check after Reset(0) would
    // pass without proving anything.
    set.SetBasicWave(15, &block);
    set.Reset(0);
    EXPECT_EQ(Count(set), 0);
    EXPECT_EQ(set.GetBasicWave(15), nullptr);
    // Slots outside the set are refused, never stored.
    EXPECT_EQ(set.SetBasicWave(32, &block), 0);
    EXPECT_EQ(set.GetBasicWave(-1), nullptr);
}

// ---- Wave numbers ----

TEST(VoiceSetWaves, FreeNumbersNamesAndSharers)
{
    Env env;
    CVoiceSet set;
    Add(set, RamPcm(124, 1, 0, 0, 0, Noise(8, 1)));
    Add(set, RamPcm(124, 1, 1, 0, 1, Noise(8, 2)));
    Add(set, RamPcm(124, 1, 2, 0, 3, Noise(8, 3)));
    Add(set, RamPcm(124, 1, 3, 0, 3, Noise(8, 3)));
    // Numbers 0, 1 and 3 are taken, so the lowest gap is 2.
    EXPECT_EQ(set.FindFreeWaveNo(), 2u);
    EXPECT_TRUE(set.IsWaveNoUsed(3));
    EXPECT_FALSE(set.IsWaveNoUsed(2));
    EXPECT_STREQ(set.GetWaveNameByNo(1), "Wave");
    EXPECT_EQ(set.GetWaveNameByNo(2), nullptr);
    // Programs 2 and 3 share wave 3, and the first of them in the set is returned. The sharer
    // count leaves out the voice asked about, so two voices on one wave answer 1 and a voice alone
    // on its wave answers 0.
    EXPECT_EQ(set.FindPcmVoiceByWaveNo(3)->GetProgram(), 2u);
    EXPECT_EQ(set.CountWaveSharers(*set.FindVoice(124, 1, 2)), 1);
    EXPECT_EQ(set.CountWaveSharers(*set.FindVoice(124, 1, 0)), 0);

    // Takes the numbers 0 to 127, after which the search for a free one answers 255. Callers must
    // treat that value as none free, not as a number to use.
    for (unsigned n = 0; n < 128; ++n) Add(set, RamPcm(124, 2, n, 0, n, Noise(4, static_cast<uint8_t>(n))));
    EXPECT_EQ(set.FindFreeWaveNo(), 255u);
}

TEST(VoiceSetWaves, IdenticalWavesTakeTheLowestNumberAndEditsPropagate)
{
    Env env;
    CVoiceSet set;
    const Bytes wave = Noise(32, 7);
    Add(set, RamPcm(124, 1, 0, 0, 9, wave));
    Add(set, RamPcm(124, 1, 1, 0, 4, wave));
    Add(set, RamPcm(124, 1, 2, 0, 6, wave));
    Add(set, RamPcm(124, 1, 3, 0, 5, Noise(32, 8)));
    // The three equal waves carry 9, 4 and 6 and all end at 4, in the wave number and the Wave ID
    // alike. The voice with number 5 has other samples of the same size, so it must stay apart.
    set.MergeSameWaves(nullptr);
    for (unsigned p = 0; p < 3; ++p) {
        EXPECT_EQ(set.FindVoice(124, 1, p)->GetWaveNo(), 4u) << p;
        EXPECT_EQ(set.FindVoice(124, 1, p)->GetWaveId(), 4u) << p;
    }
    EXPECT_EQ(set.FindVoice(124, 1, 3)->GetWaveNo(), 5u);

    // An edited wave under number 4 reaches every voice that shares it.
    auto edited = RamPcm(124, 1, 0, 0, 4, Noise(40, 9));
    set.MergeSameWaves(edited.get());
    for (unsigned p = 0; p < 3; ++p) {
        const CVoiceItem* v = set.FindVoice(124, 1, p);
        ASSERT_EQ(v->GetWaveDataSize(), 40u);
        EXPECT_EQ(std::memcmp(v->GetWaveData(), edited->GetWaveData(), 40), 0);
    }
    EXPECT_EQ(set.FindVoice(124, 1, 3)->GetWaveDataSize(), 32u);
}

namespace {

// The merge as it was: every ordered pair of RAM-wave voices with records,
// one pass; the edited voice's wave then reaches the others of its number.
void MergeOverEveryPair(CVoiceSet& set, const CVoiceItem* voice)
{
    // ROM-wave voices, FM voices and voices without a record take no part, neither as a source of
    // a number nor as a receiver.
    auto ram = [](const CVoiceItem& v) { return v.GetKind() == 1 && v.GetRomWave() == 0 && v.GetWaveRecord(); };
    std::vector<CVoiceItem*> all;
    CVoiceSetIter it(set);
    for (CVoiceItem* v = nullptr; it.Step(v);)
        if (ram(*v)) all.push_back(v);
    for (CVoiceItem* a : all) {
        const uint32_t size = a->GetWaveDataSize();
        // Without this, voices with no samples would compare as equal waves and be merged under
        // one number.
        if (size == 0) continue;
        for (CVoiceItem* b : all) {
            // Equal numbers are passed over before anything is written, so a group that already
            // agrees on its number keeps its Wave IDs, even ones that differ from the number.
            if (a == b || a->GetWaveNo() == b->GetWaveNo()) continue;
            if (b->GetWaveDataSize() != size || std::memcmp(a->GetWaveData(), b->GetWaveData(), size) != 0) continue;
            // Just b is written; a gets its turn when the roles are swapped. With equal waves
            // under 9, 4 and 6, the voice with 9 first moves 6 to min(9, 6) = 6, then the voice
            // with 4 brings both to 4. The voice that had 4 all along is also written as b, which
            // sets its Wave ID to 4.
            const unsigned lowest = std::min(a->GetWaveNo(), b->GetWaveNo());
            b->SetWaveNo(lowest);
            b->SetWaveId(lowest);
        }
    }
    if (voice && ram(*voice)) {
        const unsigned n = voice->GetWaveNo();
        for (CVoiceItem* b : all) {
            if (b == voice || b->GetWaveNo() != n) continue;
            // Compares the whole record and not the samples alone. A voice whose record is already
            // identical is skipped, so its Wave ID is left as it was; a replaced record also sets
            // the ID.
            if (b->GetWaveRecordSize() == voice->GetWaveRecordSize() &&
                std::memcmp(b->GetWaveRecord(), voice->GetWaveRecord(), voice->GetWaveRecordSize()) == 0)
                continue;
            b->SetWaveRecord(voice->GetWaveRecord(), voice->GetWaveRecordSize());
            b->SetWaveId(n);
        }
    }
}

// Each voice's wave number, Wave ID and record.
std::vector<std::string> WaveState(const CVoiceSet& set)
{
    std::vector<std::string> out;
    CVoiceSetIter it(set);
    for (CVoiceItem* v = nullptr; it.Step(v);) {
        std::string line = std::to_string(v->GetWaveNo()) + "/" + std::to_string(v->GetWaveId()) + ":";
        if (v->GetWaveRecord()) line.append(reinterpret_cast<const char*>(v->GetWaveRecord()), v->GetWaveRecordSize());
        out.push_back(line);
    }
    return out;
}

} // namespace

// Grouping the voices by their waves gives each voice the number and Wave
// ID that meeting every other voice gave it, also the Wave ID of a voice
// that had the lowest number already: random sets of few waves and numbers,
// ROM-wave and FM voices and voices without samples among them.
TEST(VoiceSetWaves, MergingByGroupsEqualsMergingOverEveryPair)
{
    Env env;
    // The fixed seed repeats the same sequence on each run, so a failing round can be reached
    // again.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        CVoiceSet grouped, paired;
        const int voices = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < voices; ++i) {
            // Kind 0 is a voice without samples, 1 an FM voice, 2 a ROM-wave voice and 3 a voice
            // whose Wave ID is drawn separately; 4 and 5 stay plain RAM waves.
            const unsigned kind = random() % 6;
            const unsigned number = random() % 5;
            // Sizes 4, 8 and 12 with three seeds allow nine different waves, and there are five
            // numbers. With up to 24 voices, equal waves under different numbers and different
            // waves under one number both come up often.
            const Bytes wave = kind == 0 ? Bytes() : Noise(4 + random() % 3 * 4, static_cast<uint8_t>(random() % 3));
            const unsigned waveId = random() % 5;
            // The random values are drawn before this loop, so both sets receive the same voices
            // in the same order. Drawing inside it would make the two sets differ from the start.
            for (CVoiceSet* set : {&grouped, &paired}) {
                std::unique_ptr<CVoiceItem> v = kind == 1 ? Fm(124, 0, unsigned(i), 0)
                                                          : RamPcm(124, 0, unsigned(i), 0, number, wave);
                if (kind == 2) v->SetRomWave(1);
                if (kind == 3) v->SetWaveId(waveId);  // a Wave ID that need not be its number
                Add(*set, std::move(v));
            }
        }
        std::unique_ptr<CVoiceItem> edited;
        // Odd rounds also pass an edited voice. Seed 99 begins with byte 90 while the seeds 0 to 2
        // begin with 11, 48 and 85, so its wave equals none in the sets and has to replace those
        // of its number.
        if (round % 2) edited = RamPcm(124, 0, 0, 0, random() % 5, Noise(8, 99));
        grouped.MergeSameWaves(edited.get());
        MergeOverEveryPair(paired, edited.get());
        ASSERT_EQ(WaveState(grouped), WaveState(paired)) << "round " << round;
    }
}

TEST(VoiceSetWaveSelects, FindVoiceUsingWaveSelectLooksPastTheEditedVoice)
{
    Env env;
    CVoiceSet set;
    auto a = Fm(124, 1, 0, 0);
    a->SetWaveSelect(3, 15);
    Add(set, std::move(a));
    // The edited copy no longer uses 15 on operator 3: the set's voice with
    // its header does not count.
    auto current = Fm(124, 1, 0, 0);
    // Takes over the number held by the set's voice so that the two headers agree; that is how the
    // edited copy is recognised as the same voice.
    current->SetVoiceNo(set.FindVoice(124, 1, 0)->GetVoiceNo());
    EXPECT_EQ(set.FindVoiceUsingWaveSelect(15, current.get()), nullptr);
    current->SetWaveSelect(3, 15);
    EXPECT_NE(set.FindVoiceUsingWaveSelect(15, current.get()), nullptr);
    // Without an edited voice there is nothing to leave out, so the stored voice counts and is
    // found by its own wave select 15.
    EXPECT_NE(set.FindVoiceUsingWaveSelect(15, nullptr), nullptr);
    // A two-operator voice does not use its operator 3.
    auto b = Fm(124, 1, 1, 0);
    b->SetAlgorithm(0);
    b->SetWaveSelect(3, 23);
    Add(set, std::move(b));
    EXPECT_EQ(set.FindVoiceUsingWaveSelect(23, nullptr), nullptr);
}

TEST(VoiceSetWaveSelects, DropMissingBasicWavesClearsUserVoicesOnceWithOneMessage)
{
    Env env;
    CVoiceSet set;
    auto user = Fm(124, 1, 0, 0);
    // Slot 15 stays empty and slot 23 is filled below, so one call has to clear operator 1 and
    // leave operator 2 of the same voice.
    user->SetWaveSelect(1, 15);
    user->SetWaveSelect(2, 23);
    Add(set, std::move(user));
    auto preset = Fm(124, 0, 0, 0);
    preset->SetWaveSelect(1, 31);
    Add(set, std::move(preset));
    CNamedBlock block;
    block.SetData("x", 1);
    set.SetBasicWave(23, &block);

    set.DropMissingBasicWaves();
    EXPECT_EQ(set.FindVoice(124, 1, 0)->GetWaveSelect(1), 0u);
    EXPECT_EQ(set.FindVoice(124, 1, 0)->GetWaveSelect(2), 23u);
    EXPECT_EQ(set.FindVoice(124, 0, 0)->GetWaveSelect(1), 31u);  // not a user voice
    EXPECT_EQ(env.services.app.messageIds, std::vector<int>{7185});
    // The first call left no wave select without its waveform in a user voice, so this one changes
    // nothing and must not add a second message.
    set.DropMissingBasicWaves();
    EXPECT_EQ(env.services.app.messageIds.size(), 1u);
}

// ---- ".vz3" ----

TEST(VoiceSetVz3, OneUserFmVoiceIsOneFmz3ChunkAndReadsBackTheSame)
{
    Env env;
    CVoiceSet set;
    auto v = Fm(124, 1, 5, 0, "Lead");
    // Both values are written differently from how they are set: the record holds voice number 0,
    // its place in the file, and 1 in the octave bits. The voice read back must still count as
    // having the same contents as the original.
    v->SetVoiceNo(77);
    v->SetBasicOctave(3);
    Add(set, std::move(v));
    CByteStream out;
    ASSERT_EQ(set.WriteVz3(out, 0, nullptr), 1);
    const Bytes bytes = Contents(out);
    // Eight bytes of chunk header, then one record of 24 header bytes and 31 FM bytes.
    ASSERT_EQ(bytes.size(), 8u + 55u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Bytes({'F', 'M', 'Z', '3', 0, 0, 0, 55}));
    CVoiceItem header;
    header.SetHeader(bytes.data() + 8);
    EXPECT_EQ(header.GetVoiceNo(), 0u);
    header.SetFmParams(bytes.data() + 8 + 24);
    EXPECT_EQ(bytes[8 + 24 + 1] & 7, 1);  // BO 1

    CVoiceSet back;
    ASSERT_EQ(back.ReadVz3Image(bytes.data(), bytes.size(), 0), 1);
    ASSERT_EQ(Count(back), 1);
    EXPECT_TRUE(back.FindVoice(124, 1, 5)->IsSameContents(*set.FindVoice(124, 1, 5)));
}

TEST(VoiceSetVz3, PresetsOnlyWriteNothingUnlessAllIsAsked)
{
    Env env;
    CVoiceSet set;
    Add(set, Fm(124, 10, 3, 0));
    Add(set, Fm(124, 0, 4, 0));
    CByteStream out;
    // With the second argument 0 just user voices are written. None are here, so the stream stays
    // empty without even a chunk header, and the result is still 1. The call with 1 then writes
    // both presets into the same stream: 8 + 2 * 55 = 118 bytes.
    EXPECT_EQ(set.WriteVz3(out, 0, nullptr), 1);
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_EQ(set.WriteVz3(out, 1, nullptr), 1);
    EXPECT_EQ(out.GetSize(), 8 + 2 * 55);
}

TEST(VoiceSetVz3, RoundTripOfFmPcmWavesAndBasicWaveforms)
{
    Env env;
    CVoiceSet set;
    Add(set, Fm(124, 1, 0, 0, "A"));
    auto ws = Fm(124, 1, 1, 0, "B");
    ws->SetWaveSelect(2, 15);
    Add(set, std::move(ws));
    Add(set, RamPcm(124, 1, 2, 0, 3, Noise(50, 1), 0));
    Add(set, RamPcm(125, 1, 0, 40, 4, Noise(30, 2), 3));
    auto rom = RamPcm(125, 1, 0, 41, 2, {});
    rom->SetRomWave(1);
    Add(set, std::move(rom));
    Add(set, RamPcm(124, 1, 9, 0, 5, {}));  // a RAM wave without samples: left out
    CNamedBlock block;
    block.SetName("Cycle");
    block.SetData("\x01\x02\x03\x04", 4);
    set.SetBasicWave(15, &block);

    CByteStream out;
    ASSERT_EQ(set.WriteVz3(out, 0, nullptr), 1);
    const Bytes bytes = Contents(out);
    // FMZ3, WVZ3, FWZ3 in that order.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FMZ3");
    const uint32_t fmSize = bytes[4] << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7];
    // Two FM records and three PCM records give 230 bytes, so the next chunk id stands at offset
    // 238. The ROM-wave voice is counted although it has no samples; the RAM-wave voice without
    // samples is not.
    EXPECT_EQ(fmSize, 2u * 55 + 3u * 40);
    EXPECT_EQ(std::string(bytes.begin() + 8 + fmSize, bytes.begin() + 12 + fmSize), "WVZ3");

    CVoiceSet back;
    ASSERT_EQ(back.ReadVz3Image(bytes.data(), bytes.size(), 0), 1);
    EXPECT_EQ(Count(back), 5);
    for (const auto& key : std::vector<std::vector<unsigned>>{{124, 1, 0, 0}, {124, 1, 1, 0}, {124, 1, 2, 0},
                                                              {125, 1, 0, 40}, {125, 1, 0, 41}}) {
        const CVoiceItem* a = set.FindVoiceKey(key[0], key[1], key[2], key[3]);
        const CVoiceItem* b = back.FindVoiceKey(key[0], key[1], key[2], key[3]);
        ASSERT_NE(b, nullptr) << key[2];
        EXPECT_TRUE(a->IsSameContents(*b)) << key[2];
    }
    EXPECT_EQ(back.FindVoice(124, 1, 9), nullptr);
    ASSERT_NE(back.GetBasicWave(15), nullptr);
    EXPECT_EQ(back.GetBasicWave(15)->GetDataSize(), 4);
    EXPECT_EQ(back.FindVoice(124, 1, 1)->GetWaveSelect(2), 15u);
    // Wave select 15 of voice "B" finds its waveform in the last chunk, so the check after the
    // read has nothing to clear and shows no message.
    EXPECT_TRUE(env.services.app.messageIds.empty());
}

TEST(VoiceSetVz3, AlVoicesAreLeftOutWithoutAReportAndWrittenWithoutAlWithOne)
{
    Env env;
    CVoiceLibrary library;
    auto melody = Fm(124, 0, 7, 0, "Library");
    library.GetVoiceSet().SetVoice(124, 0, 7, *melody);
    // The writer looks for replacement voices through the application services, so the library has
    // to be set there before WriteVz3 is called with a report.
    env.services.app.voiceLibrary = &library;

    CVoiceSet set;
    auto al = Fm(124, 1, 3, 0, "Filter");
    al->SetAL(1);
    Add(set, std::move(al));
    // The library voice sits at bank LSB 0 and this one at LSB 2, both with program 7: the
    // replacement is found by program in LSB 0 and then written under the noise voice's own key.
    auto noise = Fm(124, 2, 7, 0, "Noise");
    noise->SetAL(1);
    noise->SetAlNoise(1);
    Add(set, std::move(noise));

    CByteStream plain;
    ASSERT_EQ(set.WriteVz3(plain, 0, nullptr), 1);
    EXPECT_EQ(plain.GetSize(), 0);

    // A report pointer switches the writer from leaving AL voices out to writing them without AL.
    // The report names the replaced noise voice; the voice that merely lost its AL block sets no
    // bit.
    uint32_t report = 0;
    CByteStream out;
    ASSERT_EQ(set.WriteVz3(out, 0, &report), 1);
    EXPECT_EQ(report, CVoiceSet::kReportAlNoiseReplaced);
    const Bytes bytes = Contents(out);
    ASSERT_EQ(bytes.size(), 8u + 2 * 55);
    CVoiceSet back;
    ASSERT_EQ(back.ReadVz3Image(bytes.data(), bytes.size(), 0), 1);
    const CVoiceItem* filter = back.FindVoice(124, 1, 3);
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(filter->IsAL());
    EXPECT_TRUE(filter->IsTypeCodeValid());
    // The noise voice became the library's voice of (124, 0, 7) at its key.
    const CVoiceItem* replaced = back.FindVoice(124, 2, 7);
    ASSERT_NE(replaced, nullptr);
    EXPECT_STREQ(replaced->GetName(), "Library");
    EXPECT_EQ(replaced->GetVoiceNo(), 1u);
    // The set's own AL voice keeps its AL block.
    EXPECT_TRUE(set.FindVoice(124, 1, 3)->IsAL());

    // Two bits are set, and each gives one message, in a fixed order.
    ReportVoiceImportAdjustments(report | CVoiceSet::kReportRateChanged);
    EXPECT_EQ(env.services.app.messageIds, (std::vector<int>{7196, 7197}));
}

TEST(VoiceSetVz3, ReadModesFilterVoicesWaveSelectsAndChunks)
{
    Env env;
    CVoiceSet source;
    auto fm = Fm(124, 1, 0, 0, "Fm");
    fm->SetWaveSelect(1, 31);
    Add(source, std::move(fm));
    Add(source, RamPcm(124, 1, 1, 0, 2, Noise(20, 1), 0));  // ADPCM
    Add(source, RamPcm(124, 1, 2, 0, 3, Noise(20, 2), 2));  // 8-bit
    CNamedBlock block;
    block.SetData("wave", 4);
    source.SetBasicWave(31, &block);
    CByteStream out;
    ASSERT_EQ(source.WriteVz3(out, 0, nullptr), 1);
    const Bytes bytes = Contents(out);

    // What one mode leaves in the set: whether the voice with wave format 0 and the one with
    // format 2 were kept, whether slot 31 was filled, and the wave select of operator 1. That
    // select stays 31 just where the waveform was loaded and is 0 in the other modes.
    struct Case {
        int mode;
        int result;
        bool adpcm, pcm8, basicWave;
        unsigned ws;
    };
    // Mode 2 skips the waves and the basic waveforms after reading voices;
    // modes 3 and 4 skip the basic waveforms.
    const Case cases[] = {
        {0, 1, true, true, true, 31},
        {2, 1, false, false, false, 0},
        {3, 1, true, false, false, 0},
        {4, 1, true, true, false, 0},
        {5, 0, false, false, false, 0},
    };
    for (const Case& c : cases) {
        CVoiceSet set;
        EXPECT_EQ(set.ReadVz3Image(bytes.data(), bytes.size(), c.mode), c.result) << c.mode;
        const CVoiceItem* f = set.FindVoice(124, 1, 0);
        if (c.mode == 5) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr) << c.mode;
        EXPECT_EQ(f->GetWaveSelect(1), c.ws) << c.mode;
        EXPECT_EQ(set.FindVoice(124, 1, 1) != nullptr, c.adpcm) << c.mode;
        EXPECT_EQ(set.FindVoice(124, 1, 2) != nullptr, c.pcm8) << c.mode;
        EXPECT_EQ(set.GetBasicWave(31) != nullptr, c.basicWave) << c.mode;
        // Modes 3 and 4 still read the wave chunk, so a voice that is kept must also have its 20
        // bytes of samples.
        if (c.adpcm) {
            EXPECT_EQ(set.FindVoice(124, 1, 1)->GetWaveDataSize(), 20u) << c.mode;
        }
    }
}

TEST(VoiceSetVz3, ChunkWalkEndsAndErrors)
{
    Env env;
    auto fm = Fm(124, 1, 0, 0);
    // The file built from this voice holds no basic waveform for slot 15, so the wave select shows
    // whether the check after the read ran: 15 if not, 0 if it did.
    fm->SetWaveSelect(1, 15);
    const Bytes fmz3 = Chunk("FMZ3", Record(*fm));

    {
        // Another id after the first chunk: its voices stay, 1, and the
        // basic waveform check does not run.
        CVoiceSet set;
        const Bytes file = Cat({fmz3, Chunk("XXXX", {1, 2, 3})});
        EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 0), 1);
        EXPECT_EQ(set.FindVoice(124, 1, 0)->GetWaveSelect(1), 15u);
        EXPECT_TRUE(env.services.app.messageIds.empty());
    }
    {
        // A normal end runs it.
        CVoiceSet set;
        EXPECT_EQ(set.ReadVz3Image(fmz3.data(), fmz3.size(), 0), 1);
        EXPECT_EQ(set.FindVoice(124, 1, 0)->GetWaveSelect(1), 0u);
        EXPECT_EQ(env.services.app.messageIds, std::vector<int>{7185});
    }
    {
        // A chunk skipped at the start ends the walk with 0.
        CVoiceSet set;
        const Bytes file = Cat({Chunk("WVZ3", {}), fmz3});
        // The FMZ3 chunk after the skipped one is not reached, which is why the set stays empty
        // even though the file holds a good voice.
        EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 2), 0);
        EXPECT_EQ(Count(set), 0);
    }
    {
        // A chunk that claims more than the file holds, a cut record, a
        // cut header: the voices before it stay, the result is the last
        // chunk's.
        auto second = Fm(124, 1, 1, 0);
        Bytes longer = Cat({fmz3, Chunk("FMZ3", Record(*second))});
        // The second chunk still claims 55 bytes but has 54, so its voice is not read and the
        // count stays at 1.
        longer.pop_back();
        CVoiceSet set;
        EXPECT_EQ(set.ReadVz3Image(longer.data(), longer.size(), 0), 1);
        EXPECT_EQ(Count(set), 1);

        Bytes cutRecord = Record(*second);
        // Here the chunk's size is right for its 30 bytes, but a record needs 55. With no good
        // chunk before it the result is 0.
        cutRecord.resize(30);
        const Bytes file = Chunk("FMZ3", cutRecord);
        CVoiceSet other;
        EXPECT_EQ(other.ReadVz3Image(file.data(), file.size(), 0), 0);

        const Bytes stub = Cat({fmz3, Bytes{'F', 'W'}});
        CVoiceSet third;
        EXPECT_EQ(third.ReadVz3Image(stub.data(), stub.size(), 0), 1);
        EXPECT_EQ(Count(third), 1);
    }
    {
        // An empty file reads nothing.
        CVoiceSet set;
        EXPECT_EQ(set.ReadVz3Image(nullptr, 0, 0), 0);
        EXPECT_EQ(set.ReadVz3("/nonexistent/voices.vz3", 0), 0);
    }
}

// The program writes each kind of chunk once: a repeated kind fails the
// read at the repeat, in every mode (also where the kind is skipped), with
// the voices read before it kept.
TEST(VoiceSetVz3, ARepeatedKindOfChunkFailsTheRead)
{
    Env env;
    auto fm = Fm(124, 1, 0, 0);
    auto pcm = RamPcm(124, 1, 1, 0, 6, {});
    const Bytes voices = Chunk("FMZ3", Cat({Record(*fm), Record(*pcm)}));
    const Bytes waves = Chunk("WVZ3", WaveRecord(6, {1, 2, 3}, 20));
    // One entry: slot 15, a 16-bit size of 1 with the high byte first, and the data byte 7.
    const Bytes basic = Chunk("FWZ3", {15, 0, 1, 7});
    const struct {
        const char* what;
        Bytes file;
        int mode;
    } cases[] = {
        {"voices twice", Cat({voices, waves, Chunk("FMZ3", Record(*Fm(124, 1, 2, 0)))}), 0},
        {"empty voice chunks", Cat({voices, Chunk("FMZ3", {}), Chunk("FMZ3", {})}), 0},
        {"waves twice", Cat({voices, waves, Chunk("WVZ3", {})}), 0},
        {"basic waveforms twice", Cat({voices, basic, basic}), 0},
        {"old layout", Cat({Chunk("FMZ3", Record(*fm)), Chunk("FMZ3", {})}), 1},
        {"skipped waves twice", Cat({voices, waves, waves}), 2},
        {"skipped basic waveforms twice", Cat({voices, basic, basic}), 4},
    };
    for (const auto& c : cases) {
        CVoiceSet set;
        EXPECT_EQ(set.ReadVz3Image(c.file.data(), c.file.size(), c.mode), 0) << c.what;
        EXPECT_NE(set.FindVoice(124, 1, 0), nullptr) << c.what;
        // Program 2 stands in the repeated chunk of the first case, so finding it would mean that
        // the repeat was read before it was refused.
        EXPECT_EQ(set.FindVoice(124, 1, 2), nullptr) << c.what;
    }
    // Each kind once, in any order, reads.
    CVoiceSet set;
    // The waves and the basic waveform come ahead of the voices that use them, so the reader may
    // not count on meeting the voices first.
    const Bytes once = Cat({basic, waves, voices});
    EXPECT_EQ(set.ReadVz3Image(once.data(), once.size(), 0), 1);
    EXPECT_NE(set.GetBasicWave(15), nullptr);
}

// A default voice file of 200,000 empty voice chunks (1.6 MB) over a set
// of the defaults' size: the read stops at the second chunk, and its work
// does not grow with the chunks that follow.
TEST(VoiceSetVz3, AFileOfEmptyChunksCostsNoWalkPerChunk)
{
    Env env;
    CVoiceSet set;
    // Fills the banks LSB 0 to 2 completely and 16 programs of LSB 3, so that a walk over the set
    // has a cost worth counting.
    for (unsigned n = 0; n < 400; ++n) Add(set, Fm(124, n / 128, n % 128, 0));
    Bytes file;
    for (int n = 0; n < 200000; ++n) file.insert(file.end(), {'F', 'M', 'Z', '3', 0, 0, 0, 0});
    ASSERT_EQ(file.size(), 1600000u);
    EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 0), 0);
    EXPECT_EQ(Count(set), 400);
    // Allows two walks over the 400 voices and a few steps, 810 in all. One walk for each chunk
    // would come to 80 million.
    EXPECT_LE(set.GetLastReadWork(), 2u * 400 + 10);
}

// Reading costs in proportion to the records and the set, not to their
// product: many wave records for a wave that many voices share, and an old
// layout of many voices (each once looked up by a walk over the set). The
// voices still take the last record of their number.
TEST(VoiceSetVz3, WorkGrowsWithTheRecordsAndTheSetNotTheirProduct)
{
    Env env;
    constexpr unsigned kVoices = 300;
    constexpr unsigned kRecords = 3000;
    Bytes voiceRecords;
    for (unsigned n = 0; n < kVoices; ++n) {
        const Bytes r = Record(*RamPcm(124, 1 + n / 128, n % 128, 0, 5, {}));
        voiceRecords.insert(voiceRecords.end(), r.begin(), r.end());
    }
    Bytes waveRecords;
    for (unsigned n = 0; n < kRecords; ++n) {
        // Odd records carry wave 5 and even ones wave 7, which no voice uses. The two sample bytes
        // hold n itself, so the data tells which record a voice took, and the length 19 is 17 plus
        // these two.
        const Bytes r = WaveRecord(n + 1 == kRecords ? 5 : (n % 2 ? 5 : 7), {uint8_t(n), uint8_t(n >> 8)}, 19);
        waveRecords.insert(waveRecords.end(), r.begin(), r.end());
    }
    const Bytes file = Cat({Chunk("FMZ3", voiceRecords), Chunk("WVZ3", waveRecords)});
    CVoiceSet set;
    ASSERT_EQ(set.ReadVz3Image(file.data(), file.size(), 0), 1);
    ASSERT_EQ(Count(set), int(kVoices));
    // Voice n = 135, well inside the 300. The last record has n = 2999, whose bytes are 183 and
    // 11.
    const CVoiceItem* last = set.FindVoice(124, 2, 7);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->GetWaveDataSize(), 2u);
    EXPECT_EQ(last->GetWaveData()[0], uint8_t(kRecords - 1));
    EXPECT_EQ(last->GetWaveData()[1], uint8_t((kRecords - 1) >> 8));
    // The bound is 2 * 3300 + 3000 = 9600. Visiting 300 voices for each of the 1500 records of
    // wave 5 would take 450,000 steps.
    EXPECT_LE(set.GetLastReadWork(), 2 * (kVoices + kRecords) + 10 * kVoices);

    Bytes oldRecords;
    for (unsigned n = 0; n < kRecords; ++n) {
        const Bytes r = Record(*Fm(124, n / 128, n % 128, 0));
        oldRecords.insert(oldRecords.end(), r.begin(), r.end());
    }
    const Bytes oldFile = Chunk("FMZ3", oldRecords);
    CVoiceSet old;
    ASSERT_EQ(old.ReadVz3Image(oldFile.data(), oldFile.size(), 1), 1);
    EXPECT_EQ(Count(old), int(kRecords));
    // Three steps for each of the 3000 voices, 9000 in all. Walking the voices read so far to
    // check each new key would take about 4.5 million.
    EXPECT_LE(old.GetLastReadWork(), 3 * kRecords);
}

TEST(VoiceSetVz3, AKeyHeldByANonUserVoiceFailsTheRead)
{
    Env env;
    CVoiceSet set;
    Add(set, Fm(124, 0, 5, 0, "Preset"));
    Add(set, Fm(124, 1, 6, 0, "User"));
    auto replacement = Fm(124, 1, 6, 0, "New");
    auto clash = Fm(124, 0, 5, 0, "Clash");
    auto after = Fm(124, 1, 7, 0, "After");
    // The order of the records matters: the first replaces a user voice, the second meets the
    // preset and ends the read, and the third must therefore be missing from the set.
    const Bytes file = Chunk("FMZ3", Cat({Record(*replacement), Record(*clash), Record(*after)}));
    EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 0), 0);
    EXPECT_STREQ(set.FindVoice(124, 1, 6)->GetName(), "New");  // a user voice is replaced
    EXPECT_STREQ(set.FindVoice(124, 0, 5)->GetName(), "Preset");
    EXPECT_EQ(set.FindVoice(124, 1, 7), nullptr);
}

TEST(VoiceSetVz3, L1DrumVoicesOfAZr5Class4SetAreSkippedWithOneMessage)
{
    Env env;
    env.services.app.zrMode = chip::kZr5;
    env.services.app.contentsClass = contents::kClass4;
    env.services.app.originPch = 1;
    CVoiceSet set;
    Add(set, Fm(125, 0, 1, 40, "Kept"));
    auto a = Fm(125, 0, 1, 40, "A");
    auto pcm = RamPcm(125, 0, 1, 40, 1, Noise(4, 1));
    auto b = Fm(124, 1, 2, 0, "B");
    // The first two records have the key of the voice "Kept". They are passed over before they
    // could replace it, and the read goes on to the third record and answers 1.
    const Bytes file = Chunk("FMZ3", Cat({Record(*a), Record(*pcm), Record(*b)}));
    EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 0), 1);
    EXPECT_STREQ(set.FindVoiceKey(125, 0, 1, 40)->GetName(), "Kept");
    EXPECT_NE(set.FindVoice(124, 1, 2), nullptr);
    ASSERT_EQ(env.services.app.messages.size(), 1u);
    EXPECT_EQ(env.services.app.messages[0].id, 7183);
    // The single message carries the number of skipped voices as its first argument.
    EXPECT_EQ(env.services.app.messages[0].args[0].number, 2);
}

TEST(VoiceSetVz3, WaveChunkRecords)
{
    Env env;
    auto pcm = RamPcm(124, 1, 0, 0, 6, {});
    const Bytes voices = Chunk("FMZ3", Record(*pcm));
    {
        // A record without samples still takes its 20 bytes.
        const Bytes waves = Chunk("WVZ3", Cat({WaveRecord(5, {}, 17), WaveRecord(6, {1, 2, 3}, 20)}));
        CVoiceSet set;
        const Bytes file = Cat({voices, waves});
        EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 0), 1);
        EXPECT_EQ(set.FindVoice(124, 1, 0)->GetWaveDataSize(), 3u);
    }
    {
        // A length below 17 would mean fewer than no samples: refused.
        const Bytes waves = Chunk("WVZ3", WaveRecord(6, {1, 2, 3}, 16));
        CVoiceSet set;
        const Bytes file = Cat({voices, waves});
        EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 0), 0);
        EXPECT_EQ(set.FindVoice(124, 1, 0)->GetWaveDataSize(), 0u);
    }
    {
        // A record that claims more samples than the chunk holds.
        const Bytes waves = Chunk("WVZ3", WaveRecord(6, {1, 2, 3}, 17 + 4));
        CVoiceSet set;
        const Bytes file = Cat({voices, waves});
        EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 0), 1);  // the voice chunk's result
        EXPECT_EQ(set.FindVoice(124, 1, 0)->GetWaveDataSize(), 0u);
    }
}

TEST(VoiceSetVz3, BasicWaveformSlotsBeyondTheSetArePassedOver)
{
    Env env;
    auto fm = Fm(124, 1, 0, 0);
    // Three entries of slot, 16-bit size and data: slot 40 with two bytes, slot 15 with three,
    // slot 255 with one. The data of slot 40 must be stepped over although it is not stored, or
    // slot 15 would be read from the wrong place.
    Bytes entries = {40, 0, 2, 9, 9, 15, 0, 3, 1, 2, 3, 255, 0, 1, 7};
    const Bytes file = Cat({Chunk("FMZ3", Record(*fm)), Chunk("FWZ3", entries)});
    CVoiceSet set;
    EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 0), 1);
    ASSERT_NE(set.GetBasicWave(15), nullptr);
    EXPECT_EQ(set.GetBasicWave(15)->GetDataSize(), 3);
    EXPECT_EQ(set.GetBasicWave(15)->GetData()[2], 3);
    for (int slot = 0; slot < 32; ++slot)
        if (slot != 15) {
            EXPECT_EQ(set.GetBasicWave(slot), nullptr) << slot;
        }

    // An entry cut short is an error: what came before stays.
    const Bytes cut = Cat({Chunk("FMZ3", Record(*fm)), Chunk("FWZ3", {15, 0, 9, 1})});
    CVoiceSet other;
    EXPECT_EQ(other.ReadVz3Image(cut.data(), cut.size(), 0), 1);
    EXPECT_EQ(other.GetBasicWave(15), nullptr);
}

TEST(VoiceSetVz3, OldLayout)
{
    Env env;
    auto fm = Fm(124, 1, 0, 0, "OldFm");
    auto pcm = RamPcm(124, 1, 1, 0, 2, {});
    pcm->SetStartOffset(0x1234);
    // The old PCM block is the new one without the start offset (bytes 9-10).
    Bytes pcmRecord(pcm->GetHeader(), pcm->GetHeader() + 24);
    // Nine bytes before the offset and five after it make a block of 14, so an old PCM record
    // takes 38 bytes instead of 40.
    pcmRecord.insert(pcmRecord.end(), pcm->GetPcmParams(), pcm->GetPcmParams() + 9);
    pcmRecord.insert(pcmRecord.end(), pcm->GetPcmParams() + 11, pcm->GetPcmParams() + 16);
    // Old wave records: number, length (the bytes the record takes), name,
    // samples from byte 19.
    Bytes wave = {2, 0, 19 + 4};
    // Fills the 16 name bytes after the number and the length, which brings the header to 19. Here
    // the length of 23 counts the whole record, whereas in the new layout it leaves out the first
    // three bytes.
    wave.resize(19, 'n');
    wave.insert(wave.end(), {9, 8, 7, 6});
    const Bytes file = Cat({Chunk("FMZ3", Cat({Record(*fm), pcmRecord})), Chunk("WVZ3", wave)});
    CVoiceSet set;
    EXPECT_EQ(set.ReadVz3Image(file.data(), file.size(), 1), 1);
    ASSERT_NE(set.FindVoice(124, 1, 0), nullptr);
    const CVoiceItem* v = set.FindVoice(124, 1, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetWaveDataSize(), 4u);
    EXPECT_EQ(v->GetWaveData()[0], 9);

    // A length too small to hold the record's own header is refused.
    Bytes bad = wave;
    bad[2] = 3;
    const Bytes badFile = Cat({Chunk("FMZ3", pcmRecord), Chunk("WVZ3", bad)});
    CVoiceSet other;
    EXPECT_EQ(other.ReadVz3Image(badFile.data(), badFile.size(), 1), 0);

    // In the old layout a key met again fails the read.
    const Bytes twice = Chunk("FMZ3", Cat({Record(*fm), Record(*fm)}));
    CVoiceSet third;
    EXPECT_EQ(third.ReadVz3Image(twice.data(), twice.size(), 1), 0);
    EXPECT_EQ(Count(third), 1);
}

// ---- Rate change ----

TEST(VoiceSetRates, SnapToAllowedRate)
{
    // A rate between two allowed ones goes down to the lower: 4499 becomes 4125, not 4500. Rates
    // above 48000 end there, and 0 stays 0.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {4000, 4000}, {4125, 4125}, {4499, 4125}, {4500, 4500}, {8000, 7875},
        {48000, 48000}, {50000, 48000}, {65535, 48000},
    };
    for (const auto& c : cases) EXPECT_EQ(SnapToAllowedRate(c.first), c.second) << c.first;
}

TEST(VoiceSetRates, WaveAdjustScales)
{
    CVoiceWaveAdjust a;
    a.m_oldCount = 100;
    a.m_newCount = 50;
    a.m_oldRate = 8000;
    a.m_newRate = 7875;
    // Positions scale with the sample counts, 10 * 50 / 100 = 5, and ScalePosition2 scales with
    // the rates, 16000 * 7875 / 8000 = 15750.
    EXPECT_EQ(a.ScalePosition(10), 5u);
    EXPECT_EQ(a.ScalePosition(0), 0u);
    EXPECT_EQ(a.ScalePosition2(8000), 7875u);
    EXPECT_EQ(a.ScalePosition2(16000), 15750u);
    // A wave without samples has an old count of zero; the position then becomes 0 and no division
    // by zero takes place.
    a.m_oldCount = 0;
    EXPECT_EQ(a.ScalePosition(10), 0u);
}

// A sine-like 8-bit wave long enough for the resampler.
Bytes Tone8(size_t n)
{
    Bytes b(n);
    // A ramp from -90 to 90 in steps of 12 that starts again after 16 samples, stored as signed
    // bytes. It stays inside the 8-bit range, and one byte is one sample, so sizes can be compared
    // directly with sample counts.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(static_cast<int8_t>((i % 16) * 12 - 90));
    return b;
}

TEST(VoiceSetRates, WriteVz3BringsWavesToAllowedRatesOncePerWave)
{
    Env env;
    CWaveReaderServices waves;
    // Converting a rate needs the sound layer to decode the wave, so it is installed for the
    // write. It is removed again afterwards because the object is local to this test.
    InstallWaveServices(&waves);
    CVoiceSet set;
    auto a = RamPcm(124, 1, 0, 0, 3, Tone8(4000), 3);
    a->SetLoopPoint(1000);
    a->SetEndPoint(3999);
    Add(set, std::move(a));
    auto b = RamPcm(124, 1, 1, 0, 3, Tone8(4000), 3);
    b->SetSamplingRate(16000);
    b->SetLoopPoint(2000);
    b->SetEndPoint(3000);
    Add(set, std::move(b));
    Add(set, RamPcm(124, 1, 2, 0, 4, Tone8(500), 3));
    set.FindVoice(124, 1, 2)->SetSamplingRate(7875);  // allowed already

    uint32_t report = 0;
    CByteStream out;
    ASSERT_EQ(set.WriteVz3(out, 0, &report), 1);
    InstallWaveServices(nullptr);
    EXPECT_EQ(report, CVoiceSet::kReportRateChanged);

    const Bytes bytes = Contents(out);
    CVoiceSet back;
    ASSERT_EQ(back.ReadVz3Image(bytes.data(), bytes.size(), 0), 1);
    const CVoiceItem* ra = back.FindVoice(124, 1, 0);
    const CVoiceItem* rb = back.FindVoice(124, 1, 1);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->GetSamplingRate(), 7875u);
    const uint32_t n = ra->GetWaveDataSize();
    // 4000 * 7875 / 8000 is 3937.5; the margin of 8 leaves room for the resampler's ends. The loop
    // point is checked against the size that really came out, so it has to be scaled by sample
    // counts and not by rates.
    EXPECT_NEAR(static_cast<double>(n), 4000.0 * 7875 / 8000, 8.0);
    EXPECT_EQ(ra->GetLoopPoint(), n * 1000 / 4000);
    // The old end was the last sample, 3999, and after scaling it may not point past the last
    // sample of the shorter wave.
    EXPECT_LE(ra->GetEndPoint(), n - 1);
    // The second voice of wave 3 reuses the first result, its rate scaled.
    EXPECT_EQ(rb->GetSamplingRate(), 15750u);
    ASSERT_EQ(rb->GetWaveDataSize(), n);
    EXPECT_EQ(std::memcmp(rb->GetWaveData(), ra->GetWaveData(), n), 0);
    EXPECT_EQ(rb->GetLoopPoint(), n * 2000 / 4000);
    EXPECT_EQ(back.FindVoice(124, 1, 2)->GetWaveDataSize(), 500u);
    // The set's own voices keep their waves.
    EXPECT_EQ(set.FindVoice(124, 1, 0)->GetSamplingRate(), 8000u);
    EXPECT_EQ(set.FindVoice(124, 1, 0)->GetWaveDataSize(), 4000u);
}

TEST(VoiceSetRates, AFailedConversionStillWritesTheVoiceAndAnswers0)
{
    Env env;  // no sound layer installed: nothing can be decoded
    CVoiceSet set;
    Add(set, RamPcm(124, 1, 0, 0, 3, Tone8(100), 3));
    uint32_t report = 0;
    CByteStream out;
    // The answer 0 reports the failed conversion, not an unusable stream: the voice is written
    // with its old rate and samples and can be read back. The report stays 0 because no rate was
    // changed.
    EXPECT_EQ(set.WriteVz3(out, 0, &report), 0);
    EXPECT_EQ(report, 0u);
    const Bytes bytes = Contents(out);
    CVoiceSet back;
    ASSERT_EQ(back.ReadVz3Image(bytes.data(), bytes.size(), 0), 1);
    EXPECT_EQ(back.FindVoice(124, 1, 0)->GetSamplingRate(), 8000u);
    EXPECT_EQ(back.FindVoice(124, 1, 0)->GetWaveDataSize(), 100u);
}

// ---- ".vz5" ----

TEST(VoiceSetVz5, RoundTripWithWavesBasicWaveformsAndGvVoices)
{
    Env env;
    env.services.app.zrMode = chip::kZr5;
    CVoiceSet set;
    Add(set, Fm(124, 1, 0, 0, "Fm"));
    auto al = Fm(124, 1, 1, 0, "Al");
    al->SetAL(1);
    al->SetAlResonance(9);
    Add(set, std::move(al));
    Add(set, RamPcm(124, 1, 2, 0, 3, Noise(50, 1), 0));
    auto rom = RamPcm(125, 1, 0, 41, 2, {});
    rom->SetRomWave(1);
    Add(set, std::move(rom));
    CNamedBlock block;
    block.SetName("Cycle");
    block.SetData("\x05\x06", 2);
    set.SetBasicWave(23, &block);
    CGvVoiceRecord gv;
    gv.SetName("Singer");
    set.GetGvVoices().SetRecord(3, 17, gv);

    CByteStream out;
    ASSERT_EQ(set.WriteVz5(out, 0, 1), 1);
    const Bytes bytes = Contents(out);
    CVoiceSet back;
    back.Reset(0);
    ASSERT_EQ(back.ReadVz5Image(bytes.data(), bytes.size(), 0), 1);
    EXPECT_EQ(Count(back), 4);
    for (unsigned p = 0; p < 3; ++p) {
        ASSERT_NE(back.FindVoice(124, 1, p), nullptr) << p;
        EXPECT_TRUE(back.FindVoice(124, 1, p)->IsSameContents(*set.FindVoice(124, 1, p))) << p;
    }
    // Unlike a ".vz3", this format keeps the AL block, so the voice comes back as an AL voice.
    EXPECT_TRUE(back.FindVoice(124, 1, 1)->IsAL());
    EXPECT_EQ(back.FindVoice(124, 1, 2)->GetWaveNo(), 3u);
    EXPECT_EQ(back.FindVoiceKey(125, 1, 0, 41)->GetRomWave(), 1u);
    ASSERT_NE(back.GetBasicWave(23), nullptr);
    EXPECT_STREQ(back.GetBasicWave(23)->GetName(), "Cycle");
    CGvVoiceRecord found;
    ASSERT_EQ(back.GetGvVoices().FindByNumber(3, 17, found), 1);
    EXPECT_EQ(found.GetName(), "Singer");

    // Without GV voices the image is smaller by the 1280 GV entries.
    CByteStream noGv;
    ASSERT_EQ(set.WriteVz5(noGv, 0, 0), 1);
    // The difference is one chunk header of 8 bytes and 1280 entries of 65 bytes, 83,208 in all.
    EXPECT_EQ(static_cast<size_t>(noGv.GetSize()) + 8 + 1280 * 65, bytes.size());
}

TEST(VoiceSetVz5, ARamWaveVoiceWithoutSamplesKeepsAZeroBlockAndNoWave)
{
    Env env;
    CVoiceSet set;
    auto pcm = RamPcm(124, 1, 0, 0, 6, {});
    // A value other than zero in the PCM block, so the sixteen zero bytes checked below prove that
    // the block was cleared and not copied.
    pcm->SetLoopPoint(55);
    Add(set, std::move(pcm));
    CByteStream out;
    ASSERT_EQ(set.WriteVz5(out, 0, 0), 1);
    CVoiceSetFile file;
    const Bytes bytes = Contents(out);
    ASSERT_EQ(file.Read(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(file.GetWaveChunk(), nullptr);
    CVoiceRecordList voices;
    ASSERT_EQ(file.GetVoices(voices), 1);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].GetType(), 1);
    EXPECT_EQ(Bytes(voices[0].GetPcmBlock(), voices[0].GetPcmBlock() + 16), Bytes(16, 0));

    // The same voice is left out of a ".vz3".
    CByteStream vz3;
    EXPECT_EQ(set.WriteVz3(vz3, 0, nullptr), 1);
    EXPECT_EQ(vz3.GetSize(), 0);
}

TEST(VoiceSetVz5, Mode2KeepsFmAndAdpcmVoicesAndClearsWaveSelects)
{
    Env env;
    env.services.app.zrMode = chip::kZr5;
    CVoiceSet source;
    auto al = Fm(124, 1, 0, 0, "Al");
    al->SetAL(1);
    Add(source, std::move(al));
    auto fm = Fm(124, 1, 1, 0, "Fm");
    fm->SetWaveSelect(4, 23);
    Add(source, std::move(fm));
    Add(source, RamPcm(124, 1, 2, 0, 1, Noise(10, 1), 2));
    Add(source, RamPcm(124, 1, 3, 0, 2, Noise(10, 2), 0));
    CNamedBlock block;
    block.SetData("w", 1);
    source.SetBasicWave(23, &block);
    CByteStream out;
    ASSERT_EQ(source.WriteVz5(out, 0, 0), 1);
    const Bytes bytes = Contents(out);

    CVoiceSet set;
    // Mode 2 drops the AL voice and the PCM voice of format 2. The basic waveforms are not loaded
    // either, so wave select 23 has to be cleared, or it would point at an empty slot.
    ASSERT_EQ(set.ReadVz5Image(bytes.data(), bytes.size(), 2), 1);
    EXPECT_EQ(set.FindVoice(124, 1, 0), nullptr);
    ASSERT_NE(set.FindVoice(124, 1, 1), nullptr);
    EXPECT_EQ(set.FindVoice(124, 1, 1)->GetWaveSelect(4), 0u);
    EXPECT_EQ(set.FindVoice(124, 1, 2), nullptr);
    ASSERT_NE(set.FindVoice(124, 1, 3), nullptr);
    EXPECT_EQ(set.FindVoice(124, 1, 3)->GetWaveDataSize(), 10u);
    EXPECT_EQ(set.GetBasicWave(23), nullptr);

    // These modes are refused with 0 and no voice is added.
    for (int mode : {1, 3, 5, -1}) {
        CVoiceSet other;
        EXPECT_EQ(other.ReadVz5Image(bytes.data(), bytes.size(), mode), 0) << mode;
        EXPECT_EQ(Count(other), 0) << mode;
    }
}

TEST(VoiceSetVz5, ConflictsAndBadInput)
{
    Env env;
    CVoiceSet source;
    Add(source, Fm(124, 1, 0, 0, "First"));
    Add(source, Fm(124, 0, 4, 0, "Preset"));
    CByteStream out;
    ASSERT_EQ(source.WriteVz5(out, 1, 0), 1);
    const Bytes bytes = Contents(out);

    CVoiceSet set;
    Add(set, Fm(124, 0, 4, 0, "Held"));
    // The user voice is read first and stays. The read then fails at the preset, whose key is held
    // by a voice that is not a user voice and so may not be replaced.
    EXPECT_EQ(set.ReadVz5Image(bytes.data(), bytes.size(), 0), 0);
    EXPECT_STREQ(set.FindVoice(124, 1, 0)->GetName(), "First");
    EXPECT_STREQ(set.FindVoice(124, 0, 4)->GetName(), "Held");

    CVoiceSet empty;
    EXPECT_EQ(empty.ReadVz5Image(bytes.data(), 0, 0), 0);
    Bytes cut = bytes;
    cut.pop_back();
    EXPECT_EQ(empty.ReadVz5Image(cut.data(), cut.size(), 0), 0);
    EXPECT_EQ(empty.ReadVz5("/nonexistent/voices.vz5", 0), 0);
}

// A ".vz5" wave record as it stands in the file, also where the writer
// would not put it (a number repeated): number, name, count, format, data.
Bytes Vz5Wave(unsigned number, const Bytes& data, unsigned format, const std::string& name)
{
    Bytes b(20, 0);
    b[0] = static_cast<uint8_t>(number);
    std::memcpy(&b[1], name.data(), std::min<size_t>(name.size(), 16));
    // The stored count is one more than the number of data bytes, and 0 means no data: three bytes
    // are stored as 4. The header is 1 + 16 + 2 + 1 = 20 bytes, with a longer name cut to 16.
    const unsigned count = data.empty() ? 0 : static_cast<unsigned>(data.size()) + 1;
    b[17] = static_cast<uint8_t>(count >> 8);
    b[18] = static_cast<uint8_t>(count);
    b[19] = static_cast<uint8_t>(format);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Many RAM-wave voices sharing a wave number, with as many records of that
// number (a user default voice set of that shape kept every start busy for
// minutes): each voice takes the last record of its number whole, also one
// without data, and the read's work grows with the records and the voices,
// not with their product.
TEST(VoiceSetVz5, WorkGrowsWithTheRecordsAndTheSetNotTheirProduct)
{
    Env env;
    env.services.app.zrMode = chip::kZr5;
    constexpr unsigned kVoices = 3000;
    constexpr unsigned kRecords = 3000;
    CVoiceRecordList voices;
    for (unsigned n = 0; n < kVoices; ++n) {
        // Two voices in three use wave 4 and the third uses wave 9. No samples are given, so what
        // a voice holds after the read can come just from the wave records.
        const auto v = RamPcm(124, 1 + n / 128, n % 128, 0, n % 3 == 2 ? 9 : 4, {});
        CVoiceRecord record;
        record.SetNumber(static_cast<uint16_t>(n));
        record.SetName("Pcm");
        record.SetBankMsb(124);
        record.SetBankLsb(static_cast<uint8_t>(1 + n / 128));
        record.SetProgram(static_cast<uint8_t>(n % 128));
        record.SetType(1);
        record.SetPcmBlock(v->GetPcmParams());
        voices.push_back(record);
    }
    CVoiceSetFile file;
    ASSERT_EQ(file.SetVoices(voices), 1);
    CChunkBuffer image;
    ASSERT_EQ(file.Write(image), 1);
    Bytes waves;
    auto append = [&waves](const Bytes& record) { waves.insert(waves.end(), record.begin(), record.end()); };
    for (unsigned n = 0; n < kRecords; ++n)
        append(Vz5Wave(n % 2 ? 4 : 9, {uint8_t(n), uint8_t(n >> 8)}, 0, "W" + std::to_string(n)));
    // These stand last for their numbers and so must win. The one for 9 has no data and must still
    // replace the two bytes of the records before it; 11 belongs to no voice and must do no harm.
    append(Vz5Wave(4, {1, 2, 3}, 2, "Last4"));
    append(Vz5Wave(9, {}, 0, "Last9"));
    append(Vz5Wave(11, {7}, 0, "Nobody"));
    // The voices come from the file class, while the wave chunk is put together by hand, because
    // it repeats its numbers.
    const Bytes bytes = Cat({Bytes(image.GetData(), image.GetData() + image.GetSize()), Chunk("WVZ5", waves)});

    CVoiceSet set;
    ASSERT_EQ(set.ReadVz5Image(bytes.data(), bytes.size(), 0), 1);
    ASSERT_EQ(Count(set), int(kVoices));
    // n = 2997 leaves no remainder by 3, so it uses wave 4; n = 2999 below leaves 2 and uses wave
    // 9.
    const CVoiceItem* four = set.FindVoice(124, 1 + (kVoices - 3) / 128, (kVoices - 3) % 128);
    ASSERT_NE(four, nullptr);
    ASSERT_EQ(four->GetWaveDataSize(), 3u);
    EXPECT_EQ(Bytes(four->GetWaveData(), four->GetWaveData() + 3), Bytes({1, 2, 3}));
    EXPECT_EQ(four->GetWaveNo(), 4u);
    EXPECT_STREQ(four->GetWaveName(), "Last4");
    EXPECT_EQ(four->GetWaveRecordFormat(), 2u);
    const CVoiceItem* nine = set.FindVoice(124, 1 + (kVoices - 1) / 128, (kVoices - 1) % 128);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->GetWaveDataSize(), 0u);
    EXPECT_EQ(nine->GetWaveNo(), 9u);
    EXPECT_STREQ(nine->GetWaveName(), "Last9");
    // The bound is 2 * 6000 + 30,000 = 42,000 steps. Visiting each sharer for each record would
    // take about 4.5 million.
    EXPECT_LE(set.GetLastReadWork(), 2 * (kVoices + kRecords) + 10 * kVoices);
}

TEST(VoiceSetVz5, BasicWaveformRecordsBeyondTheSetArePassedOver)
{
    Env env;
    CBasicWaveRecordList records(2);
    // The slots run from 0 to 31, so 100 has no place and is passed over without failing the read,
    // while 31 is the last one that is stored.
    records[0].SetNumber(100);
    records[0].SetData(reinterpret_cast<const uint8_t*>("abc"), 3);
    records[1].SetNumber(31);
    records[1].SetData(reinterpret_cast<const uint8_t*>("de"), 2);
    CVoiceSetFile file;
    ASSERT_EQ(file.SetBasicWaves(records), 1);
    CChunkBuffer image;
    ASSERT_EQ(file.Write(image), 1);
    CVoiceSet set;
    ASSERT_EQ(set.ReadVz5Image(image.GetData(), image.GetSize(), 0), 1);
    ASSERT_NE(set.GetBasicWave(31), nullptr);
    EXPECT_EQ(set.GetBasicWave(31)->GetDataSize(), 2);
}

} // namespace
