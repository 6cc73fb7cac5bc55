// A ZR-1 voice table ("DefaultVoice.dat" and the ZR-1 voice files): the
// bytes as they stand, which must read or leave the bank whole, and the
// bytes repeated to a whole table, which must read, write and read back
// to the same file.
#include "formats/zr1_voice_table.h"
#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "core/voices/fm_voice_bank.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

CFmVoiceBank Patterned()
{
    CFmVoiceBank bank;
    for (int n = 0; n < CFmVoiceBank::kVoiceCount; ++n)
        for (int b = 0; b < CFmVoiceBank::kVoiceSize; ++b) bank.GetEntry(n)[b] = static_cast<uint8_t>(n * 5 + b);
    bank.SetBankByte(0x5A);
    return bank;
}

bool Same(const CFmVoiceBank& a, const CFmVoiceBank& b)
{
    return a.GetBankByte() == b.GetBankByte() &&
           std::memcmp(a.GetVoiceTable(), b.GetVoiceTable(), CFmVoiceBank::kTableSize) == 0;
}

// Reads the bytes into the bank; false (the bank untouched) when they end
// inside the table.
bool Read(CFmVoiceBank& bank, const std::vector<uint8_t>& bytes)
{
    const CFmVoiceBank before = bank;
    CByteStream stream(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
    try {
        ReadZr1VoiceTable(bank, stream);
        return true;
    } catch (int code) {
        if (code != sq::kErrReadPastEnd || !Same(bank, before)) std::abort();
        return false;
    }
}

std::vector<uint8_t> Written(const CFmVoiceBank& bank)
{
    CByteStream stream;
    WriteZr1VoiceTable(bank, bank.GetBankByte(), stream);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    CFmVoiceBank asGiven = Patterned();
    if (Read(asGiven, bytes) != (size >= std::size_t(zr1_voice_table::kFileSize))) std::abort();
    if (size == 0) return 0;

    std::vector<uint8_t> whole(zr1_voice_table::kFileSize);
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = data[i % size];
    CFmVoiceBank read = Patterned();
    if (!Read(read, whole)) std::abort();
    const std::vector<uint8_t> once = Written(read);
    if (once.size() != whole.size()) std::abort();
    CFmVoiceBank again = Patterned();
    if (!Read(again, once) || !Same(again, read) || Written(again) != once) std::abort();
    return 0;
}
