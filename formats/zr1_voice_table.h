#pragma once
#include <cstdint>
#include <string>

class CByteStream;
class CFmVoiceBank;
class CVoiceLibrary;

// The file form of a ZR-1 voice bank ("DefaultVoice.dat" and the ZR-1 voice
// files): 128 records of 32 bytes, no header (docs/formats/zr1-voice-table.md).
namespace zr1_voice_table {
constexpr int kRecordSize = 32;
constexpr int kRecordCount = 128;
constexpr int kFileSize = kRecordSize * kRecordCount;
// Chip mode 1's default voices in the program folder.
constexpr const char* kDefaultFileName = "DefaultVoice.dat";
// Thrown by the read for bytes after the 128 records.
constexpr int kErrTooLong = -1;
// Thrown by the read for a record the program could not have written: a
// slot index above 127, a name of 17 bytes or with bytes after its end, a
// multiplier above 7, a basic key range above 3, or operator words whose
// multipliers are not those of the basic key range.
constexpr int kErrIllegalRecord = -2;
} // namespace zr1_voice_table

// Reads the 128 records of a stream that holds one table and nothing
// after it into the bank. Each record's slot index decides its slot, so
// records may come in any order and a slot no record names keeps its
// content; the bank byte is the last record's.
// A stream shorter than the 128 records throws kErrReadPastEnd, a longer
// one zr1_voice_table::kErrTooLong and one with a record the program could
// not have written zr1_voice_table::kErrIllegalRecord; each leaves the bank
// as it was.
void ReadZr1VoiceTable(CFmVoiceBank& bank, CByteStream& stream);

// Appends the 128 slots in order, each record carrying `bankByte`.
void WriteZr1VoiceTable(const CFmVoiceBank& bank, uint8_t bankByte, CByteStream& stream);

// Copies the 128 slots; the destination keeps its bank byte.
void CopyZr1VoiceTable(CFmVoiceBank& destination, const CFmVoiceBank& source);

// Chip mode 1's voices at start-up: "DefaultVoice.dat" of the program
// folder (ending with '/') read whole into ZR-1 bank 0, the library's
// defaults, then bank 0 copied to bank 1. 0 when loaded, else the message
// of the failure: 7086 when the file cannot be opened, 7085 when it does
// not read as a voice table (ReadZr1VoiceTable refuses it); a failed load
// leaves both banks as they were.
int LoadStartupZr1Voices(CVoiceLibrary& library, const std::string& programDir);
