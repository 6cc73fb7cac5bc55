#include "formats/zr1_voice_table.h"

#include "core/chunks/byte_stream.h"
#include "core/voices/fm_voice_bank.h"
#include "core/voices/voice_library.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// A record after its bank byte and slot index: the name, then the
// parameter bytes (three words and the last byte), which the slot keeps
// from offset 20 on.
constexpr int kNameSize = CFmVoiceBank::kNameSize;
constexpr int kParamOffset = CFmVoiceBank::kWordOffset;
constexpr int kParamSize = 13;
static_assert(2 + kNameSize + kParamSize == zr1_voice_table::kRecordSize);
static_assert(kParamOffset + kParamSize == CFmVoiceBank::kVoiceSize);

// Offsets of the parameter bytes as the slot keeps them, less kParamOffset.
constexpr int kRangeBytes = CFmVoiceBank::kRangeOffset - kParamOffset;
constexpr int kLastByte = CFmVoiceBank::kAlgorithmOffset - kParamOffset;

// Whether the program could have written the record: its voice editor
// (and every other way a voice reaches a bank) stores the name cut to 16
// bytes and zero-padded, multipliers 0..7 in the key-range bytes, a basic
// key range 0..3, and in each operator word the multiplier of the basic
// key range. Any value of the other fields can reach a bank (a song's
// voices can be copied into it), and so can any bank byte.
bool IsLegalRecord(int index, const uint8_t* name, const uint8_t* params)
{
    if (index >= CFmVoiceBank::kVoiceCount) return false;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(name, 0, kNameSize));
    if (!end) return false;
    for (const uint8_t* p = end; p < name + kNameSize; ++p)
        if (*p != 0) return false;
    for (int r = 0; r < CFmVoiceBank::kRangeCount; ++r)
        if (params[kRangeBytes + r] & 0x88) return false;
    const int basic = params[kLastByte] & 0x0F;
    if (basic >= CFmVoiceBank::kRangeCount) return false;
    const uint8_t multiples = params[kRangeBytes + basic];
    return params[0] >> 5 == multiples >> 4 && params[4] >> 5 == (multiples & 0x0F);
}

} // namespace

void ReadZr1VoiceTable(CFmVoiceBank& bank, CByteStream& stream)
{
    // Filled in a copy, so that a stream that fails leaves the bank whole.
    CFmVoiceBank read(bank);
    for (int n = 0; n < zr1_voice_table::kRecordCount; ++n) {
        const uint8_t bankByte = stream.ReadByte();
        const int index = stream.ReadByte();
        uint8_t name[kNameSize];
        uint8_t params[kParamSize];
        stream.Read(name, sizeof name);
        stream.Read(params, sizeof params);
        if (!IsLegalRecord(index, name, params)) throw zr1_voice_table::kErrIllegalRecord;
        read.SetBankByte(bankByte);
        uint8_t* slot = read.GetEntry(index);
        std::memcpy(slot, name, sizeof name);
        std::memcpy(slot + kParamOffset, params, sizeof params);
    }
    // The table has no length of its own: more bytes would be records the
    // bank cannot hold, or another kind of file.
    if (!stream.IsAtEnd()) throw zr1_voice_table::kErrTooLong;
    bank = read;
}

void WriteZr1VoiceTable(const CFmVoiceBank& bank, uint8_t bankByte, CByteStream& stream)
{
    for (int n = 0; n < zr1_voice_table::kRecordCount; ++n) {
        const uint8_t* slot = bank.GetEntry(n);
        stream.WriteByte(bankByte);
        stream.WriteByte(static_cast<uint8_t>(n));
        stream.Write(slot, kNameSize);
        stream.Write(slot + kParamOffset, kParamSize);
    }
}

void CopyZr1VoiceTable(CFmVoiceBank& destination, const CFmVoiceBank& source)
{
    std::memcpy(destination.GetVoiceTable(), source.GetVoiceTable(), CFmVoiceBank::kTableSize);
}

int LoadStartupZr1Voices(CVoiceLibrary& library, const std::string& programDir)
{
    std::vector<uint8_t> bytes;
    // A file too large for one buffer cannot be read, as one that is missing.
    if (!platform::ReadFileBytes(programDir + zr1_voice_table::kDefaultFileName, bytes) || bytes.size() > INT_MAX) return msg::kVoiceFileNotFound;
    try {
        CByteStream stream(bytes.data(), int(bytes.size()));
        ReadZr1VoiceTable(library.GetZR1Bank0(), stream);
    } catch (...) {
        return msg::kVoiceFileUnsupported;
    }
    library.LoadDefaultVoices();
    CopyZr1VoiceTable(library.GetZR1Bank1(), library.GetZR1Bank0());
    return 0;
}
