#include "formats/zr1_voice_table.h"

#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "core/voices/fm_voice_bank.h"
#include "core/voices/voice_library.h"
#include "fake_app_services.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// A folder of its own for one case, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        static int n = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("sq_voice_table_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string Path() const { return m_path.string() + "/"; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A bank whose slots differ from each other and from those of a bank made
// with another seed in every byte the file carries, each of them a voice
// the program could have written: a name of 1..16 bytes, zero-padded; key
// ranges of multipliers 0..7, a basic range 0..3 whose multipliers the
// words carry, every other bit of the words and of the last byte as it
// comes. Slot bytes 17-19, which the file does not carry, differ too.
CFmVoiceBank PatternBank(uint8_t seed)
{
    CFmVoiceBank bank;
    for (int n = 0; n < CFmVoiceBank::kVoiceCount; ++n) {
        uint8_t* slot = bank.GetEntry(n);
        for (int b = 0; b < CFmVoiceBank::kVoiceSize; ++b) slot[b] = static_cast<uint8_t>(seed + n * 7 + b * 3);
        const int nameLength = 1 + (n + seed) % 16;
        for (int b = 0; b < 17; ++b) slot[b] = b < nameLength ? static_cast<uint8_t>(0x21 + (seed + n + b) % 0x5E) : 0;
        for (int r = 0; r < 4; ++r) slot[28 + r] &= 0x77;
        slot[32] = static_cast<uint8_t>((slot[32] & 0xF0) | (n + seed) % 4);
        const uint8_t basic = slot[28 + slot[32] % 4];
        slot[20] = static_cast<uint8_t>((slot[20] & 0x1F) | (basic >> 4) << 5);
        slot[24] = static_cast<uint8_t>((slot[24] & 0x1F) | (basic & 7) << 5);
    }
    bank.SetBankByte(seed);
    return bank;
}

std::vector<uint8_t> Written(const CFmVoiceBank& bank, uint8_t bankByte)
{
    CByteStream stream;
    WriteZr1VoiceTable(bank, bankByte, stream);
    return {stream.GetData(), stream.GetData() + stream.GetSize()};
}

void Read(CFmVoiceBank& bank, const std::vector<uint8_t>& bytes)
{
    CByteStream stream(bytes.data(), static_cast<int>(bytes.size()));
    ReadZr1VoiceTable(bank, stream);
}

// The bytes of a slot that the file carries: name and parameters.
void ExpectFileBytesEqual(const uint8_t* actual, const uint8_t* expected, int slot)
{
    EXPECT_EQ(std::memcmp(actual, expected, 17), 0) << "name of slot " << slot;
    EXPECT_EQ(std::memcmp(actual + 20, expected + 20, 13), 0) << "parameters of slot " << slot;
}

bool SameBank(const CFmVoiceBank& a, const CFmVoiceBank& b)
{
    return a.GetBankByte() == b.GetBankByte() &&
           std::memcmp(a.GetVoiceTable(), b.GetVoiceTable(), CFmVoiceBank::kTableSize) == 0;
}

std::string ProgramFile(const char* name)
{
    return std::string(std::getenv("SONQUILL_BIN_DIR")) + "/" + name;
}

} // namespace

TEST(Zr1VoiceTable, AWrittenTableReadsBackWithItsBankByte)
{
    const CFmVoiceBank source = PatternBank(1);
    const std::vector<uint8_t> bytes = Written(source, 0x5A);
    ASSERT_EQ(bytes.size(), 4096u);

    // Record 3: bank byte, index, name, the three words and the last byte;
    // the slot's bytes 17-19 are not written.
    const uint8_t* record = bytes.data() + 3 * 32;
    const uint8_t* slot = source.GetEntry(3);
    EXPECT_EQ(record[0], 0x5A);
    EXPECT_EQ(record[1], 3);
    EXPECT_EQ(std::memcmp(record + 2, slot, 17), 0);
    EXPECT_EQ(std::memcmp(record + 19, slot + 20, 13), 0);

    CFmVoiceBank target = PatternBank(100);
    const CFmVoiceBank before = target;
    Read(target, bytes);
    EXPECT_EQ(target.GetBankByte(), 0x5A);
    for (int n = 0; n < 128; ++n) {
        ExpectFileBytesEqual(target.GetEntry(n), source.GetEntry(n), n);
        EXPECT_EQ(std::memcmp(target.GetEntry(n) + 17, before.GetEntry(n) + 17, 3), 0) << n;
    }
    EXPECT_EQ(Written(target, 0x5A), bytes);

    // A bank of empty voices (all zero: a free voice-map entry pasted into
    // the bank is one) is written and read back too.
    const std::vector<uint8_t> empty = Written(CFmVoiceBank(), 0);
    CFmVoiceBank fromEmpty = PatternBank(100);
    Read(fromEmpty, empty);
    EXPECT_EQ(Written(fromEmpty, 0), empty);
}

TEST(Zr1VoiceTable, EachRecordGoesToTheSlotItsIndexNames)
{
    const CFmVoiceBank source = PatternBank(1);
    const CFmVoiceBank before = PatternBank(100);

    // In reverse order: the same bank.
    std::vector<uint8_t> bytes = Written(source, 9);
    std::vector<uint8_t> reversed;
    for (int n = 127; n >= 0; --n) reversed.insert(reversed.end(), bytes.begin() + n * 32, bytes.begin() + n * 32 + 32);
    CFmVoiceBank target = before;
    Read(target, reversed);
    for (int n = 0; n < 128; ++n) ExpectFileBytesEqual(target.GetEntry(n), source.GetEntry(n), n);

    // All records naming slot 5: slot 5 holds the last record, the rest
    // keep what they had; the bank byte is the last record's.
    for (int n = 0; n < 128; ++n) {
        bytes[n * 32] = static_cast<uint8_t>(n);
        bytes[n * 32 + 1] = 5;
    }
    target = before;
    Read(target, bytes);
    ExpectFileBytesEqual(target.GetEntry(5), source.GetEntry(127), 5);
    for (int n = 0; n < 128; ++n)
        if (n != 5) ExpectFileBytesEqual(target.GetEntry(n), before.GetEntry(n), n);
    EXPECT_EQ(target.GetBankByte(), 127);
}

// A table holding what the program never writes is refused whole: bytes
// after the records, or one record (the last, or one in the middle) that
// names no slot, carries a name of 17 bytes or bytes after its name, a
// multiplier above 7, a basic key range above 3, or words whose multipliers
// are not the basic range's. Random bytes are refused. The bank stays.
TEST(Zr1VoiceTable, ATableTheProgramCouldNotHaveWrittenIsRefusedAndTheBankStays)
{
    const std::vector<uint8_t> whole = Written(PatternBank(1), 9);
    ASSERT_EQ(whole.size(), 4096u);
    // The bytes of a record: 0 bank, 1 index, 2-18 name, 19-22 and 23-26
    // the words, 27-30 the key ranges, 31 the last byte.
    const struct {
        const char* what;
        std::function<void(uint8_t*)> change;
    } changes[] = {
        {"slot index 128", [](uint8_t* r) { r[1] = 128; }},
        {"slot index 255", [](uint8_t* r) { r[1] = 255; }},
        {"a name of 17 bytes", [](uint8_t* r) { std::memcpy(r + 2, "ABCDEFGHIJKLMNOPQ", 17); }},
        {"a byte after the name's end", [](uint8_t* r) { r[2 + 10] = 'Q'; }},
        {"modulator multiplier 8", [](uint8_t* r) { r[28] = 0x82; }},
        {"carrier multiplier 15", [](uint8_t* r) { r[30] = 0x3F; }},
        {"basic key range 4", [](uint8_t* r) { r[31] = 0xF4; }},
        {"basic key range 15", [](uint8_t* r) { r[31] = 0x0F; }},
        {"a modulator word without the basic range's multiplier", [](uint8_t* r) { r[19] ^= 0x20; }},
        {"a carrier word without the basic range's multiplier", [](uint8_t* r) { r[23] ^= 0x80; }},
    };
    for (const auto& c : changes) {
        for (const int record : {0, 77, 127}) {
            SCOPED_TRACE(std::string(c.what) + " in record " + std::to_string(record));
            std::vector<uint8_t> bytes = whole;
            uint8_t* at = bytes.data() + record * 32;
            // A voice named "Name" whose basic range is 0 and whose key
            // ranges all hold multipliers 3 and 2: each change breaks one
            // rule only.
            std::memset(at + 2, 0, 17);
            std::memcpy(at + 2, "Name", 4);
            for (int r = 0; r < 4; ++r) at[27 + r] = 0x32;
            at[31] = 0xF0;
            at[19] = static_cast<uint8_t>((at[19] & 0x1F) | 3 << 5);
            at[23] = static_cast<uint8_t>((at[23] & 0x1F) | 2 << 5);
            CFmVoiceBank target = PatternBank(100);
            const CFmVoiceBank before = target;
            ASSERT_NO_THROW(Read(target, bytes)) << "before the change";
            target = before;
            c.change(at);
            try {
                Read(target, bytes);
                ADD_FAILURE() << "read";
            } catch (int code) {
                EXPECT_EQ(code, zr1_voice_table::kErrIllegalRecord);
            }
            EXPECT_TRUE(SameBank(target, before));
        }
    }

    std::mt19937 random(7);
    for (const std::size_t size : {std::size_t(4096), std::size_t(4097), std::size_t(1) << 20}) {
        SCOPED_TRACE(std::to_string(size) + " random bytes");
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        CFmVoiceBank target = PatternBank(100);
        const CFmVoiceBank before = target;
        EXPECT_THROW(Read(target, bytes), int);
        EXPECT_TRUE(SameBank(target, before));
    }
}

TEST(Zr1VoiceTable, AShortOrLongStreamThrowsAndLeavesTheBankAsItWas)
{
    const std::vector<uint8_t> whole = Written(PatternBank(1), 9);
    for (std::size_t size : {0u, 1u, 31u, 32u, 4064u, 4095u}) {
        CFmVoiceBank target = PatternBank(100);
        const CFmVoiceBank before = target;
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        try {
            Read(target, bytes);
            ADD_FAILURE() << size << " bytes read";
        } catch (int code) {
            EXPECT_EQ(code, sq::kErrReadPastEnd) << size;
        }
        EXPECT_TRUE(SameBank(target, before)) << size;
    }
    // Bytes after the 128 records, even zeros, make it another file.
    for (std::size_t size : {4097u, 4128u, 8192u}) {
        CFmVoiceBank target = PatternBank(100);
        const CFmVoiceBank before = target;
        std::vector<uint8_t> longer = whole;
        longer.resize(size, 0);
        try {
            Read(target, longer);
            ADD_FAILURE() << size << " bytes read";
        } catch (int code) {
            EXPECT_EQ(code, zr1_voice_table::kErrTooLong) << size;
        }
        EXPECT_TRUE(SameBank(target, before)) << size;
    }
}

TEST(Zr1VoiceTable, CopyTakesTheSlotsButNotTheBankByte)
{
    const CFmVoiceBank source = PatternBank(1);
    CFmVoiceBank target = PatternBank(100);
    CopyZr1VoiceTable(target, source);
    EXPECT_EQ(std::memcmp(target.GetVoiceTable(), source.GetVoiceTable(), 4224), 0);
    EXPECT_EQ(target.GetBankByte(), 100);
}

TEST(Zr1VoiceTable, TheGeneratedDefaultFileFillsEverySlot)
{
    const std::string text = ReadAll(ProgramFile("DefaultVoice.dat"));
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    ASSERT_EQ(bytes.size(), 4096u);
    CFmVoiceBank bank;
    Read(bank, bytes);
    for (int n = 0; n < 128; ++n) {
        const char* name = reinterpret_cast<const char*>(bank.GetEntry(n));
        EXPECT_GT(strnlen(name, 17), 0u) << n;
        EXPECT_LT(strnlen(name, 17), 17u) << n;
    }
    // The generator writes the records in slot order with one bank byte,
    // as the writer does.
    EXPECT_EQ(Written(bank, bank.GetBankByte()), bytes);
}

TEST(Zr1VoiceTable, StartupLoadFillsBothBanksOrNamesTheFailure)
{
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr1;
    const std::string generated = ReadAll(ProgramFile("DefaultVoice.dat"));
    ASSERT_EQ(generated.size(), 4096u);

    std::string random(4096, 0);
    std::mt19937 generator(3);
    for (char& c : random) c = static_cast<char>(generator());
    const struct {
        const char* name;
        bool file;
        std::string bytes;
        int message;
    } cases[] = {
        {"missing", false, "", 7086},
        {"short", true, generated.substr(0, 4095), 7085},
        {"empty", true, "", 7085},
        {"long", true, generated + std::string(1, '\0'), 7085},
        {"random", true, random, 7085},
        {"generated", true, generated, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.file) WriteAll(dir.File("DefaultVoice.dat"), c.bytes);
        CVoiceLibrary library;
        library.GetZR1Bank1().SetBankByte(42);
        EXPECT_EQ(LoadStartupZr1Voices(library, dir.Path()), c.message);
        if (c.message) {
            EXPECT_TRUE(SameBank(library.GetZR1Bank0(), CFmVoiceBank())) << "a failed load changes bank 0";
            CFmVoiceBank bank1;
            bank1.SetBankByte(42);
            EXPECT_TRUE(SameBank(library.GetZR1Bank1(), bank1)) << "a failed load changes bank 1";
            continue;
        }
        CFmVoiceBank expected;
        Read(expected, std::vector<uint8_t>(generated.begin(), generated.end()));
        EXPECT_TRUE(SameBank(library.GetZR1Bank0(), expected));
        EXPECT_EQ(std::memcmp(library.GetZR1Bank1().GetVoiceTable(), expected.GetVoiceTable(), 4224), 0);
        EXPECT_EQ(library.GetZR1Bank1().GetBankByte(), 42);
        EXPECT_EQ(std::memcmp(library.GetZR1LoadedBank().GetVoiceTable(), expected.GetVoiceTable(), 4224), 0);
    }
}
