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

} // namespace

void ReadZr1VoiceTable(CFmVoiceBank& bank, CByteStream& stream)
{
    // Filled in a copy, so that a short stream leaves the bank whole.
    CFmVoiceBank read(bank);
    for (int n = 0; n < zr1_voice_table::kRecordCount; ++n) {
        const uint8_t bankByte = stream.ReadByte();
        const int index = stream.ReadByte();
        uint8_t name[kNameSize];
        uint8_t params[kParamSize];
        stream.Read(name, sizeof name);
        stream.Read(params, sizeof params);
        if (index >= CFmVoiceBank::kVoiceCount) continue;
        read.SetBankByte(bankByte);
        uint8_t* slot = read.GetEntry(index);
        std::memcpy(slot, name, sizeof name);
        std::memcpy(slot + kParamOffset, params, sizeof params);
    }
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
