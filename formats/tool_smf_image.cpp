/*
 * Encodes and decodes the byte layout of the image: chunk framing, the maker's system-exclusive
 * messages, song-information blocks, meta events and cue texts. Maker messages are written through
 * WriteMakerSysEx, which puts head bytes in raw and packs the payload to seven bits; on the way
 * back ParseMakerSysEx finds the body and the Decode functions unpack it. The Next functions step
 * a cursor through chunks, blocks or items and tell a proper end from malformed data. Parsed
 * results mostly point into the caller's bytes, which must stay alive and unmoved while they are
 * used.
 */
#include "formats/tool_smf_image.h"

#include "core/chunks/byte_stream.h"
#include "formats/sysex_pack.h"
#include "formats/vlq.h"

#include <climits>
#include <initializer_list>
#include <cstring>
#include <new>

namespace sq::toolsmf {

namespace {

std::size_t Left(const uint8_t* cursor, const uint8_t* end)
{
    // Zero for a null or exhausted cursor. Readers compare a stored length with this remainder
    // instead of adding it to a pointer, which could overflow.
    return cursor && end && cursor < end ? static_cast<std::size_t>(end - cursor) : 0;
}

bool IsMessage(const MakerSysEx& message, uint8_t command, uint8_t sub)
{
    return message.command == command && message.sub == sub;
}

void WriteBytes(CByteStream& out, std::initializer_list<uint8_t> bytes)
{
    out.Write(bytes.begin(), bytes.size());
}

// A short message of head bytes only.
void WriteShort(CByteStream& out, uint8_t command, uint8_t sub, std::initializer_list<uint8_t> head)
{
    // These bytes go out unpacked, so callers must keep each value below 0x80 for it to be a valid
    // data byte.
    WriteMakerSysEx(out, kFormSong, command, sub, head.begin(), head.size(), nullptr, 0);
}

// FF <type> <length> <data>.
bool WriteMeta(CByteStream& out, uint8_t type, const uint8_t* head, std::size_t headSize, const uint8_t* data,
               std::size_t size)
{
    // Subtracting from the limit avoids a sum that could wrap. The test comes before the first
    // write, so a refused event leaves the stream as it was.
    if (size > kVlqMaxValue - headSize) return false;
    WriteBytes(out, {0xFF, type});
    WriteVlq(out, static_cast<uint32_t>(headSize + size));
    if (headSize) out.Write(head, headSize);
    if (size) out.Write(data, size);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Framing

int WriteImageHead(CByteStream& out, uint16_t division)
{
    out.Write("MThd", 4);
    // The header chunk's six bytes are three words: format 0, one track and the division.
    out.WriteDwordBE(6);
    out.WriteWordBE(0);
    out.WriteWordBE(1);
    out.WriteWordBE(division);
    out.Write("MTrk", 4);
    // In an empty stream this is 18: 14 bytes of header chunk and the four of "MTrk". The zero
    // written next only holds the place until PatchTrackLength.
    const int lengthPosition = out.GetPosition();
    out.WriteDwordBE(0);
    return lengthPosition;
}

void PatchTrackLength(CByteStream& out, int lengthPosition)
{
    const int end = out.GetPosition();
    // The length counts the bytes after its own four-byte field: with the field at 18 and the end
    // at 122 it is 122 - 22 = 100.
    const int length = end - (lengthPosition + 4);
    out.Seek(0, lengthPosition);
    out.WriteDwordBE(static_cast<uint32_t>(length > 0 ? length : 0));
    // Back to the end, so that further writing appends and does not overwrite the track.
    out.Seek(0, end);
}

void WriteEndOfTrack(CByteStream& out)
{
    WriteBytes(out, {0xFF, kMetaEndOfTrack, 0x00});
}

bool IsSmpteDivision(uint16_t division)
{
    // A division of 480 is 0x01E0, top bit clear, and counts ticks per quarter note.
    return (division & 0x8000) != 0;
}

bool ReadImageHeader(const uint8_t* image, std::size_t size, ImageHeader& header)
{
    // The size is tested first, which keeps the comparison and the fixed offsets below inside the
    // image. `header` is filled only once all checks have passed.
    if (!image || size < static_cast<std::size_t>(kHeaderSize) || std::memcmp(image, "MThd", 4) != 0) return false;
    const uint16_t format = ReadU16BE(image + 8);
    if (format > 1) return false;
    // A division in SMPTE frames (top bit set) counts no ticks a quarter
    // note and no tick length: no reader could time the song.
    const uint16_t division = ReadU16BE(image + 12);
    if (IsSmpteDivision(division)) return false;
    header.format = format;
    header.trackCount = ReadU16BE(image + 10);
    header.division = division;
    return true;
}

ReadResult NextTrackChunk(const uint8_t*& cursor, const uint8_t* end, TrackChunk& track)
{
    const std::size_t left = Left(cursor, end);
    // Ending exactly at a chunk boundary is the regular end; a few stray bytes are malformed. The
    // cursor moves only when a chunk is returned.
    if (left == 0) return ReadResult::kEnd;
    if (left < static_cast<std::size_t>(kTrackHeaderSize) || std::memcmp(cursor, "MTrk", 4) != 0)
        return ReadResult::kMalformed;
    const uint32_t length = ReadU32BE(cursor + 4);
    // The header size was checked above, so the subtraction cannot wrap.
    if (length > left - kTrackHeaderSize) return ReadResult::kMalformed;
    track.data = cursor + kTrackHeaderSize;
    track.size = length;
    cursor = track.data + length;
    return ReadResult::kOk;
}

// ---------------------------------------------------------------------------
// Maker messages

bool WriteMakerSysEx(CByteStream& out, uint8_t form, uint8_t command, uint8_t sub, const uint8_t* head,
                     std::size_t headSize, const uint8_t* payload, std::size_t payloadSize)
{
    // Every refusal comes before the first byte is written, so false leaves the stream unchanged.
    // The INT_MAX limit is there because the packing functions take an int.
    if (payloadSize > static_cast<std::size_t>(INT_MAX) || headSize > kVlqMaxValue) return false;
    const int packedSize = PackedLength(static_cast<int>(payloadSize));
    if (payloadSize && packedSize == 0) return false;
    // The stored length covers what follows it, so kMakerFrameBytes must stay in step with the
    // five identifying bytes and the F7 written below.
    const std::size_t length = kMakerFrameBytes + headSize + static_cast<std::size_t>(packedSize);
    if (length > kVlqMaxValue) return false;

    if (payloadSize && !payload) return false;

    // The payload is packed straight into the stream, unless it lies in the
    // stream's own bytes, which growing the stream may move.
    const auto at = reinterpret_cast<std::uintptr_t>(payload);
    const auto data = reinterpret_cast<std::uintptr_t>(out.GetData());
    // Two half-open ranges overlap when each begins before the other ends: a payload at 100 to 110
    // and a stream at 50 to 105 do, as 100 < 105 and 50 < 110. Integers are used because ordering
    // pointers to unrelated blocks has no defined result.
    const bool inStream = payload && data && at < data + static_cast<std::uintptr_t>(out.GetSize()) && data < at + payloadSize;
    std::vector<uint8_t> packed;
    if (packedSize && inStream) {
        try {
            packed.resize(static_cast<std::size_t>(packedSize));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Must happen before the first write below, which could already move the payload's bytes.
        if (PackSysExData(payload, static_cast<int>(payloadSize), packed.data()) != packedSize) return false;
    }
    out.WriteByte(0xF0);
    WriteVlq(out, static_cast<uint32_t>(length));
    WriteBytes(out, {kMakerId, kDeviceId, form, command, sub});
    if (headSize) out.Write(head, headSize);
    // A filled `packed` marks the overlapping case; otherwise the payload is packed directly into
    // space reserved in the stream, without a second buffer.
    if (!packed.empty())
        out.Write(packed.data(), packed.size());
    else if (packedSize)
        PackSysExData(payload, static_cast<int>(payloadSize), out.WriteSpace(static_cast<std::size_t>(packedSize)));
    out.WriteByte(0xF7);
    return true;
}

bool ParseMakerSysEx(const uint8_t* event, std::size_t size, MakerSysEx& message)
{
    if (!event || size == 0 || event[0] != 0xF0) return false;
    const uint8_t* end = event + size;
    const uint8_t* cursor = event + 1;
    uint32_t length = 0;
    // The length is variable-length here, so messages longer than 127 bytes parse too. It must fit
    // in the bytes given.
    if (!ReadVlq(cursor, end, length) || length > Left(cursor, end)) return false;
    // Five bytes are the least that hold maker, device, form, command and sub, which are read
    // without further checks.
    if (length < 5 || cursor[0] != kMakerId || cursor[1] != kDeviceId) return false;
    const uint8_t* messageEnd = cursor + length;
    message.form = cursor[2];
    message.command = cursor[3];
    message.sub = cursor[4];
    message.body = cursor + 5;
    // The body stops at the first F7, or at the declared end when there is none. For F0 09 43 79
    // 06 7D 10, three bytes and F7, bodySize is 3 while eventSize is the full 11.
    const void* f7 = std::memchr(message.body, 0xF7, static_cast<std::size_t>(messageEnd - message.body));
    message.bodySize = static_cast<std::size_t>((f7 ? static_cast<const uint8_t*>(f7) : messageEnd) - message.body);
    message.eventSize = static_cast<std::size_t>(messageEnd - event);
    return true;
}

bool UnpackBody(const MakerSysEx& message, std::size_t headSize, std::vector<uint8_t>& out)
{
    // `headSize` counts raw bytes in front of the packed part. A true result therefore also tells
    // the caller that those bytes exist in the body.
    if (headSize > message.bodySize) return false;
    const std::size_t packed = message.bodySize - headSize;
    if (packed > static_cast<std::size_t>(INT_MAX)) return false;
    const int expected = UnpackedLength(static_cast<int>(packed));
    try {
        out.assign(static_cast<std::size_t>(expected), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A body with head bytes only is valid and gives an empty result.
    if (expected == 0) return true;
    return UnpackSysExData(message.body + headSize, static_cast<int>(packed), out.data()) == expected;
}

void WriteSongInfoSysEx(CByteStream& out, const SongInfoBytes& info)
{
    // The order of these five bytes is the format; DecodeSongInfo reads them back by index.
    const uint8_t bytes[kSongInfoBytes] = {info.contentsClass, info.contentsType, info.codeType, info.copyStatus,
                                           info.copyCount};
    WriteMakerSysEx(out, kFormSong, kCmdSong, kSubSongInfo, nullptr, 0, bytes, sizeof bytes);
}

bool DecodeSongInfo(const MakerSysEx& message, SongInfoBytes& info, std::vector<uint8_t>* fieldList)
{
    std::vector<uint8_t> bytes;
    if (!IsMessage(message, kCmdSong, kSubSongInfo) || !UnpackBody(message, 0, bytes) || bytes.size() < kSongInfoBytes)
        return false;
    info.contentsClass = bytes[0];
    info.contentsType = bytes[1];
    info.codeType = bytes[2];
    info.copyStatus = bytes[3];
    info.copyCount = bytes[4];
    // Whatever follows the five fixed bytes is handed over as it stands. Messages from
    // WriteSongInfoSysEx have none, so the list comes out empty for them.
    if (fieldList) fieldList->assign(bytes.begin() + kSongInfoBytes, bytes.end());
    return true;
}

void WriteChannelSetupSysEx(CByteStream& out, const uint8_t status[kChannelCount])
{
    WriteMakerSysEx(out, kFormSong, kCmdSong, kSubChannelSetup, nullptr, 0, status, kChannelCount);
}

void WriteInfoBlockSysEx(CByteStream& out, const uint8_t* blocks, std::size_t size)
{
    // Nothing to store means no message, rather than one with an empty body.
    if (size) WriteMakerSysEx(out, kFormSong, kCmdSong, kSubInfoBlock, nullptr, 0, blocks, size);
}

void WriteTunletInfoSysEx(CByteStream& out, const uint8_t* text, std::size_t size)
{
    if (size) WriteMakerSysEx(out, kFormSong, kCmdSong, kSubTunletInfo, nullptr, 0, text, size);
}

bool WriteNativeTempoSysEx(CByteStream& out, uint32_t microsecondsPerQuarter)
{
    const uint32_t v = microsecondsPerQuarter;
    if (v > kVlqMaxValue) return false;
    // Four plain seven-bit groups, highest first, without the continuation bits of a VLQ. 500000
    // splits into 0, 30, 66 and 32.
    const uint8_t groups[4] = {static_cast<uint8_t>((v >> 21) & 0x7F), static_cast<uint8_t>((v >> 14) & 0x7F),
                               static_cast<uint8_t>((v >> 7) & 0x7F), static_cast<uint8_t>(v & 0x7F)};
    // Small values drop the top group, so 500000 goes out in the three-group form as 1E 42 20.
    const bool three = v <= kNativeTempoThreeGroupMax;
    return WriteMakerSysEx(out, kFormSong, kCmdSong, kSubNativeTempo, three ? groups + 1 : groups, three ? 3 : 4,
                           nullptr, 0);
}

bool DecodeNativeTempo(const MakerSysEx& message, uint32_t& microsecondsPerQuarter)
{
    if (!IsMessage(message, kCmdSong, kSubNativeTempo) || message.bodySize == 0) return false;
    const uint8_t* b = message.body;
    // A set top bit can only come from a true VLQ, as plain groups stay below 0x80. The plain form
    // cannot go through ReadVlq, which would stop at the first byte without a continuation bit.
    if (b[0] & 0x80) {
        const uint8_t* cursor = b;
        return ReadVlq(cursor, b + message.bodySize, microsecondsPerQuarter);
    }
    // Without continuation bits the body size alone tells the number of groups: 1E 42 20 gives 30
    // * 16384 + 66 * 128 + 32 = 500000.
    if (message.bodySize != 3 && message.bodySize != 4) return false;
    microsecondsPerQuarter = DecodeVlq(b, static_cast<int>(message.bodySize));
    return true;
}

void WriteMasterVolumeSysEx(CByteStream& out, uint8_t volume)
{
    WriteShort(out, kCmdResource, kSubMasterVolume, {volume});
}

void WriteStreamPcmReserveSysEx(CByteStream& out, uint8_t channels)
{
    WriteShort(out, kCmdResource, kSubStreamPcmReserve, {channels});
}

void WriteStreamPcmPairSysEx(CByteStream& out, uint8_t flag, uint8_t waveA, uint8_t waveB)
{
    WriteShort(out, kCmdResource, kSubStreamPcmPair, {flag, waveA, waveB});
}

void WriteWaveSlotSysEx(CByteStream& out, uint8_t waveId, uint8_t kind, uint8_t number)
{
    WriteShort(out, kCmdResource, kSubWaveSlot, {waveId, kind, number});
}

void WriteSettingSysEx(CByteStream& out, uint8_t sub, uint8_t value)
{
    WriteShort(out, kCmdResource, sub, {value});
}

// ---------------------------------------------------------------------------
// Voices and waves

bool WriteVoiceDefSysEx(CByteStream& out, uint8_t form, const VoiceDefHead& head, const uint8_t* data,
                        std::size_t size)
{
    // Bank, program, key and type stay raw in front of the packed parameters; DecodeVoiceDef
    // relies on this order.
    const uint8_t bytes[kVoiceDefHeadBytes] = {head.bankMsb, head.bankLsb, head.program, head.drumKey, head.type};
    return WriteMakerSysEx(out, form, kCmdResource, kSubVoiceDef, bytes, sizeof bytes, data, size);
}

bool DecodeVoiceDef(const MakerSysEx& message, VoiceDefHead& head, std::vector<uint8_t>& data)
{
    // UnpackBody fails on a body shorter than the head, so the five reads below are in range.
    if (!IsMessage(message, kCmdResource, kSubVoiceDef) || !UnpackBody(message, kVoiceDefHeadBytes, data))
        return false;
    const uint8_t* b = message.body;
    head.bankMsb = b[0];
    head.bankLsb = b[1];
    head.program = b[2];
    head.drumKey = b[3];
    head.type = b[4];
    return true;
}

std::size_t PieceCount(std::size_t size, std::size_t pieceBytes)
{
    // An empty wave still counts as one piece, so that a message for it is written.
    if (pieceBytes == 0 || size == 0) return 1;
    // Rounds up without a sum that could overflow: with pieces of 512 bytes, 1024 bytes give 1023
    // / 512 + 1 = 2 and 1025 give 3.
    return (size - 1) / pieceBytes + 1;
}

bool WriteVoiceWaveSysEx(CByteStream& out, uint8_t waveNumber, uint8_t flags, const uint8_t* piece,
                         std::size_t size)
{
    // The limit applies to the bytes before packing; the message itself is longer.
    if (size > kVoiceWavePieceBytes) return false;
    const uint8_t head[2] = {waveNumber, flags};
    return WriteMakerSysEx(out, kFormSong, kCmdResource, kSubVoiceWave, head, 2, piece, size);
}

bool WriteWaveDataSysEx(CByteStream& out, uint8_t waveId, uint8_t flags, uint16_t rate, const uint8_t* piece,
                        std::size_t size)
{
    // This also guards the copy into the fixed buffer below.
    if (size > kWaveDataPieceBytes) return false;
    uint8_t payload[2 + kWaveDataPieceBytes];
    // The rate travels in the packed payload and not in the head, because its bytes can exceed
    // 0x7F: 44100 is AC 44.
    payload[0] = static_cast<uint8_t>(rate >> 8);
    payload[1] = static_cast<uint8_t>(rate);
    if (size) std::memcpy(payload + 2, piece, size);
    const uint8_t head[2] = {waveId, flags};
    return WriteMakerSysEx(out, kFormSong, kCmdResource, kSubWaveData, head, 2, payload, 2 + size);
}

bool DecodeVoiceWave(const MakerSysEx& message, WavePiece& piece)
{
    if (!IsMessage(message, kCmdResource, kSubVoiceWave) || !UnpackBody(message, 2, piece.data)) return false;
    piece.id = message.body[0];
    piece.flags = message.body[1];
    // This message carries no rate, and clearing the field keeps one from an earlier use of
    // `piece` from lingering.
    piece.rate = 0;
    return true;
}

bool DecodeWaveData(const MakerSysEx& message, WavePiece& piece)
{
    if (!IsMessage(message, kCmdResource, kSubWaveData) || !UnpackBody(message, 2, piece.data)
        || piece.data.size() < 2)
        return false;
    piece.id = message.body[0];
    piece.flags = message.body[1];
    piece.rate = ReadU16BE(piece.data.data());
    // Removes the two rate bytes, so that `data` holds wave bytes alone and pieces can be joined
    // end to end.
    piece.data.erase(piece.data.begin(), piece.data.begin() + 2);
    return true;
}

bool WriteWaveTableSysEx(CByteStream& out, uint8_t index, const uint8_t* data, std::size_t size)
{
    // The index is a single raw head byte, hence the 1 in DecodeWaveTable's call of UnpackBody.
    return WriteMakerSysEx(out, kFormSong, kCmdResource, kSubWaveTable, &index, 1, data, size);
}

bool DecodeWaveTable(const MakerSysEx& message, uint8_t& index, std::vector<uint8_t>& data)
{
    if (!IsMessage(message, kCmdResource, kSubWaveTable) || !UnpackBody(message, 1, data)) return false;
    index = message.body[0];
    return true;
}

// ---------------------------------------------------------------------------
// Song-information items

std::string_view InfoTagAt(int index)
{
    // Tag i lies at characters 2i and 2i + 1, as FindInfoTag assumes; an index out of range gives
    // an empty view.
    if (index < 0 || index >= kInfoTagCount) return {};
    return kInfoTagOrder.substr(static_cast<std::size_t>(index) * 2, 2);
}

bool AppendInfoItem(CByteStream& items, std::string_view tag, const void* value, std::size_t size)
{
    // The length field is one word, so an oversized value is refused before the tag is written. A
    // DV item of value 1 becomes the letters DV, then 00 01 and 01.
    if (tag.size() != 2 || size > kMaxInfoItemBytes) return false;
    items.Write(tag.data(), 2);
    items.WriteWordBE(static_cast<uint16_t>(size));
    if (size) items.Write(value, size);
    return true;
}

void AppendInfoBlock(CByteStream& out, uint8_t code, const uint8_t* items, std::size_t size)
{
    if (size == 0) return;
    out.Write(kInfoBlockId.data(), kInfoBlockId.size());
    out.WriteByte(code);
    // The size counts the items alone, without the block's head, and NextInfoBlock steps over a
    // block by it.
    out.WriteDwordBE(static_cast<uint32_t>(size));
    out.Write(items, size);
}

ReadResult NextInfoBlock(const uint8_t*& cursor, const uint8_t* end, InfoBlock& block)
{
    for (;;) {
        const std::size_t left = Left(cursor, end);
        if (left == 0) return ReadResult::kEnd;
        // On malformed data the cursor stays at the bad block.
        if (left < kInfoBlockHeadBytes) return ReadResult::kMalformed;
        const uint32_t size = ReadU32BE(cursor + 4);
        if (size > left - kInfoBlockHeadBytes) return ReadResult::kMalformed;
        const uint8_t* items = cursor + kInfoBlockHeadBytes;
        const bool ours = std::memcmp(cursor, kInfoBlockId.data(), kInfoBlockId.size()) == 0;
        const uint8_t code = cursor[3];
        // Moves on before the id is judged, so a block with a foreign id is skipped and the loop
        // looks at the next one.
        cursor = items + size;
        if (ours) {
            block.code = code;
            block.items = items;
            block.size = size;
            return ReadResult::kOk;
        }
    }
}

ReadResult NextInfoItem(const uint8_t*& cursor, const uint8_t* end, InfoItem& item)
{
    const std::size_t left = Left(cursor, end);
    if (left == 0) return ReadResult::kEnd;
    // Two tag letters and a two-byte length come before the value, which may be empty.
    if (left < 4) return ReadResult::kMalformed;
    const uint16_t size = ReadU16BE(cursor + 2);
    if (size > left - 4) return ReadResult::kMalformed;
    item.tag[0] = static_cast<char>(cursor[0]);
    item.tag[1] = static_cast<char>(cursor[1]);
    item.value = cursor + 4;
    item.size = size;
    cursor = item.value + size;
    return ReadResult::kOk;
}

int LanguageCodeIndex(char first, char second)
{
    for (int i = 0; i < kLanguageCount; ++i) {
        if (kLanguageCodes[static_cast<std::size_t>(i) * 2] == first
            && kLanguageCodes[static_cast<std::size_t>(i) * 2 + 1] == second)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Meta events

bool ParseMetaEvent(const uint8_t* event, std::size_t size, MetaEvent& meta)
{
    if (!event || size < 2 || event[0] != 0xFF) return false;
    const uint8_t* end = event + size;
    const uint8_t* cursor = event + 2;
    uint32_t length = 0;
    // Data that claims more bytes than remain is refused, so `data` and `size` describe readable
    // bytes.
    if (!ReadVlq(cursor, end, length) || length > Left(cursor, end)) return false;
    meta.type = event[1];
    meta.data = cursor;
    meta.size = length;
    // Counts FF, type, length field and data: FF 58 04 with four data bytes gives 7.
    meta.eventSize = static_cast<std::size_t>(cursor + length - event);
    return true;
}

bool WriteTickLength(CByteStream& out, uint32_t microsecondsPerTick)
{
    // The event has three data bytes, so a larger value is refused and not cut; 1000 is stored as
    // 00 03 E8.
    if (microsecondsPerTick > 0xFFFFFF) return false;
    WriteBytes(out, {0xFF, kMetaTickLength, 0x03, static_cast<uint8_t>(microsecondsPerTick >> 16),
                     static_cast<uint8_t>(microsecondsPerTick >> 8), static_cast<uint8_t>(microsecondsPerTick)});
    return true;
}

bool DecodeTickLength(const MetaEvent& meta, uint32_t& microsecondsPerTick)
{
    if (meta.type != kMetaTickLength || meta.size != 3) return false;
    microsecondsPerTick = (static_cast<uint32_t>(meta.data[0]) << 16) | (meta.data[1] << 8) | meta.data[2];
    return true;
}

// ---------------------------------------------------------------------------
// Cue points

uint8_t MarkKindOfPartLetter(char letter)
{
    const std::size_t at = kPartLetters.find(letter);
    // Kinds are positions in kPartLetters plus one, which leaves 0 free to mean that the letter
    // names no part. PartLetterOfMarkKind undoes the step.
    return letter && at != std::string_view::npos ? static_cast<uint8_t>(at + 1) : 0;
}

char PartLetterOfMarkKind(uint8_t markKind)
{
    return markKind >= 1 && markKind <= kPartLetters.size() ? kPartLetters[markKind - 1u] : 0;
}

CueText ClassifyCueText(const uint8_t* text, std::size_t size)
{
    CueText cue;
    if (!text) return cue;
    const std::string_view s(reinterpret_cast<const char*>(text), size);
    if (s == kCueStart) return {CueKind::kStart, kMarkStart};
    if (s == kCueStop) return {CueKind::kStop, kMarkStop};
    // Cue texts must match exactly, with one letter after the prefix. This one length test serves
    // both prefixes, so the start and stop texts have to be equally long.
    if (size == kCuePartStart.size() + 1) {
        const uint8_t kind = MarkKindOfPartLetter(s.back());
        if (kind && s.starts_with(kCuePartStart)) return {CueKind::kPartStart, kind};
        if (kind && s.starts_with(kCuePartStop)) return {CueKind::kPartStop, kind};
    }
    return cue;
}

void WriteCuePoint(CByteStream& out, std::string_view text)
{
    WriteMeta(out, kMetaCuePoint, nullptr, 0, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string CueTextOfMark(uint8_t markKind, bool partStop)
{
    if (markKind == kMarkStart) return std::string(kCueStart);
    if (markKind == kMarkStop) return std::string(kCueStop);
    const char letter = PartLetterOfMarkKind(markKind);
    // A kind that names no part gives an empty text.
    if (!letter) return {};
    std::string text(partStop ? kCuePartStop : kCuePartStart);
    text += letter;
    return text;
}

// ---------------------------------------------------------------------------
// Sequencer-specific meta events

SequencerEvent ClassifySequencerEvent(const MetaEvent& meta)
{
    SequencerEvent e;
    const uint8_t* d = meta.data;
    const std::size_t n = meta.size;
    // Three bytes are required up front, so d[1] and d[2] can be read below; longer forms test
    // their own length. An event that matches nothing returns with the default kind.
    if (meta.type != kMetaSequencer || !d || n < 3 || d[0] != kMakerId) return e;
    if (n >= 4 && d[1] == 0x02 && d[2] == 0x01) {
        switch (d[3]) {
        case 0x02:
            if (n >= 6) {
                e.kind = SequencerKind::kGvSet;
                e.value1 = d[4];
                e.value2 = d[5];
            }
            break;
        case 0x03:
            e.kind = SequencerKind::kGvExtendData;
            // Points past the four identifying bytes into the event itself; nothing is copied.
            e.data = d + 4;
            e.size = n - 4;
            break;
        case 0x04:
            if (n >= 5) {
                e.kind = SequencerKind::kGvScript;
                e.value1 = d[4];
                e.data = d + 5;
                e.size = n - 5;
            }
            break;
        default: break;
        }
    } else if (d[1] == 0x7B) {
        // Seven bytes are three of prefix and the four chord bytes handed on.
        if (d[2] == 0x01 && n >= 7) {
            e.kind = SequencerKind::kChord;
            e.data = d + 3;
            e.size = 4;
        } else if (d[2] == 0x02 && n >= 4) {
            e.kind = SequencerKind::kRehearsalMark;
            e.value1 = d[3];
        }
    }
    return e;
}

void WriteGvSetEvent(CByteStream& out, uint8_t channel, uint8_t type)
{
    // The 06 counts the bytes after it, from the maker id to the type. ClassifySequencerEvent
    // returns the last two as value1 and value2.
    WriteBytes(out, {0xFF, kMetaSequencer, 0x06, kMakerId, 0x02, 0x01, 0x02, channel, type});
}

bool WriteGvExtendDataEvent(CByteStream& out, const uint8_t* data, std::size_t size)
{
    const uint8_t head[4] = {kMakerId, 0x02, 0x01, 0x03};
    return WriteMeta(out, kMetaSequencer, head, sizeof head, data, size);
}

bool WriteGvScriptEvent(CByteStream& out, uint8_t id, const uint8_t* script, std::size_t size)
{
    // The script's id follows the prefix directly, which is where ClassifySequencerEvent takes
    // value1 from; the script bytes start after it.
    const uint8_t head[5] = {kMakerId, 0x02, 0x01, 0x04, id};
    return WriteMeta(out, kMetaSequencer, head, sizeof head, script, size);
}

// ---------------------------------------------------------------------------
// Channel events

void WriteGvChannelMark(CByteStream& out, uint8_t channel)
{
    // The mask keeps a channel above 15 from changing the status. CToolSmfEventWriter::Control
    // leaves this controller out of the event pass by default.
    WriteBytes(out, {static_cast<uint8_t>(0xB0 | (channel & 0x0F)), kGvChannelController, 0x01});
}

void WriteChannelVolume(CByteStream& out, uint8_t channel, uint8_t volume)
{
    // `volume` is written unmasked, so the caller must keep it at or below 0x7F.
    WriteBytes(out, {static_cast<uint8_t>(0xB0 | (channel & 0x0F)), kVolumeController, volume});
}

} // namespace sq::toolsmf
