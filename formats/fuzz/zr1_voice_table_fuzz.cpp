// A ZR-1 voice table ("DefaultVoice.dat" and the ZR-1 voice files): the
// bytes as they stand and repeated to the table's size, each of which must
// read or leave the bank whole with the error of its fault; a table that
// reads must write and read back to the same bank and file.
#include "formats/zr1_voice_table.h"
#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "core/voices/fm_voice_bank.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A bank whose voices differ in every byte a table carries, each one the
// program could hold: a short name, the multipliers of the basic key range
// in the words.
CFmVoiceBank Patterned()
{
    CFmVoiceBank bank;
    for (int n = 0; n < CFmVoiceBank::kVoiceCount; ++n) {
        uint8_t* voice = bank.GetEntry(n);
        for (int b = 0; b < CFmVoiceBank::kVoiceSize; ++b) voice[b] = static_cast<uint8_t>(n * 5 + b);
        std::memset(voice, 0, CFmVoiceBank::kNameSize);
        voice[0] = 'V';
        voice[1] = static_cast<uint8_t>('A' + n % 26);
        for (int r = 0; r < CFmVoiceBank::kRangeCount; ++r) voice[CFmVoiceBank::kRangeOffset + r] &= 0x77;
        voice[CFmVoiceBank::kAlgorithmOffset] &= 0xF3;
        const uint8_t basic = voice[CFmVoiceBank::kRangeOffset + (voice[CFmVoiceBank::kAlgorithmOffset] & 3)];
        voice[20] = static_cast<uint8_t>((voice[20] & 0x1F) | (basic >> 4) << 5);
        voice[24] = static_cast<uint8_t>((voice[24] & 0x1F) | (basic & 7) << 5);
    }
    bank.SetBankByte(0x5A);
    return bank;
}

bool Same(const CFmVoiceBank& a, const CFmVoiceBank& b)
{
    return a.GetBankByte() == b.GetBankByte() &&
           std::memcmp(a.GetVoiceTable(), b.GetVoiceTable(), CFmVoiceBank::kTableSize) == 0;
}

// Reads the bytes into the bank; false (the bank untouched) when they are
// no table: fewer bytes than a table fail as a short read, more as a long
// one, unless a record the program could not have written comes first.
bool Read(CFmVoiceBank& bank, const std::vector<uint8_t>& bytes)
{
    const CFmVoiceBank before = bank;
    CByteStream stream(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
    const std::size_t size = bytes.size();
    const std::size_t table = zr1_voice_table::kFileSize;
    try {
        ReadZr1VoiceTable(bank, stream);
        if (size != table) std::abort();
        return true;
    } catch (int code) {
        const bool known = (code == sq::kErrReadPastEnd && size < table) ||
                           (code == zr1_voice_table::kErrTooLong && size > table) ||
                           code == zr1_voice_table::kErrIllegalRecord;
        if (!known || !Same(bank, before)) std::abort();
        return false;
    }
}

std::vector<uint8_t> Written(const CFmVoiceBank& bank)
{
    CByteStream stream;
    WriteZr1VoiceTable(bank, bank.GetBankByte(), stream);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// A table that reads is written and read back to the same bank and file.
void CheckRoundTrip(const CFmVoiceBank& read)
{
    const std::vector<uint8_t> once = Written(read);
    CFmVoiceBank again = Patterned();
    if (!Read(again, once) || !Same(again, read) || Written(again) != once) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    CFmVoiceBank asGiven = Patterned();
    if (Read(asGiven, bytes)) CheckRoundTrip(asGiven);
    if (size == 0) return 0;

    std::vector<uint8_t> whole(zr1_voice_table::kFileSize);
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = data[i % size];
    CFmVoiceBank read = Patterned();
    if (Read(read, whole)) CheckRoundTrip(read);
    return 0;
}
