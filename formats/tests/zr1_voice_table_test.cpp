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
#include <iterator>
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

// A bank whose every slot byte is distinct from slot to slot and from the
// bytes of a bank filled with `seed` + 1.
CFmVoiceBank PatternBank(uint8_t seed)
{
    CFmVoiceBank bank;
    for (int n = 0; n < CFmVoiceBank::kVoiceCount; ++n) {
        uint8_t* slot = bank.GetEntry(n);
        for (int b = 0; b < CFmVoiceBank::kVoiceSize; ++b) slot[b] = static_cast<uint8_t>(seed + n * 7 + b * 3);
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

TEST(Zr1VoiceTable, RecordsNamingNoSlotAreSkipped)
{
    const CFmVoiceBank source = PatternBank(1);
    const CFmVoiceBank before = PatternBank(100);
    std::vector<uint8_t> bytes = Written(source, 9);
    // Slots 0 and 10 are named by no record; the last record names none and
    // carries another bank byte.
    bytes[0 * 32 + 1] = 128;
    bytes[10 * 32 + 1] = 255;
    bytes[127 * 32 + 1] = 200;
    bytes[127 * 32] = 77;

    CFmVoiceBank target = before;
    Read(target, bytes);
    for (int n : {0, 10, 127}) ExpectFileBytesEqual(target.GetEntry(n), before.GetEntry(n), n);
    for (int n : {1, 9, 11, 126}) ExpectFileBytesEqual(target.GetEntry(n), source.GetEntry(n), n);
    EXPECT_EQ(target.GetBankByte(), 9);
}

TEST(Zr1VoiceTable, AShortStreamThrowsAndLeavesTheBankAsItWas)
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
    // Bytes after the 128 records are not looked at.
    std::vector<uint8_t> longer = whole;
    longer.resize(5000, 0xFF);
    CFmVoiceBank target;
    Read(target, longer);
    EXPECT_EQ(Written(target, 9), whole);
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

    const struct {
        const char* name;
        const char* file; // null: no file
        std::size_t size;
        int message;
    } cases[] = {
        {"missing", nullptr, 0, 7086},
        {"short", "x", 4095, 7085},
        {"empty", "x", 0, 7085},
        {"generated", "x", 4096, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.file) WriteAll(dir.File("DefaultVoice.dat"), generated.substr(0, c.size));
        CVoiceLibrary library;
        library.GetZR1Bank1().SetBankByte(42);
        EXPECT_EQ(LoadStartupZr1Voices(library, dir.Path()), c.message);
        if (c.message) {
            EXPECT_TRUE(SameBank(library.GetZR1Bank0(), CFmVoiceBank())) << "a failed load changes bank 0";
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
