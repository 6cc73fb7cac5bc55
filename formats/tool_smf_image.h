#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CByteStream;

// The tool SMF image: the one byte form in which a song crosses between the
// program and the converter libraries, and the body of the native song files.
// A Standard MIDI File of format 0 with one track; everything a plain SMF
// cannot carry travels in maker system-exclusive messages (F0 <length> 43 79
// ...), sequencer-specific meta events and cue-point texts. This file holds
// the layout of that image: its constants, the builders of its events and the
// bounded parsers of its framing and of the maker messages. The writers and
// readers of the program and the libraries decide what goes in and what comes
// out; they all build and take the bytes here.
//
// Builders write one event without its delta time (the caller writes the
// delta first) and throw -108 when the stream cannot grow. Parsers take bytes
// and their count, check every stated length against the bytes left, and
// answer false (or kMalformed) instead of reading past the end.
//
// Compiled into the program and into each converter library.
namespace sq::toolsmf {

// ---------------------------------------------------------------------------
// Framing

constexpr int kHeaderSize = 14;      // "MThd", 6, format, track count, division
constexpr int kTrackHeaderSize = 8;  // "MTrk", 32-bit length
constexpr uint16_t kDefaultDivision = 480;

enum class ReadResult { kOk, kEnd, kMalformed };

// "MThd", 6, format 0, one track, `division`, then "MTrk" with a placeholder
// length. Answers the stream position of that length field.
int WriteImageHead(CByteStream& out, uint16_t division);
// Stores the track length: the bytes from after the length field to the
// stream's position.
void PatchTrackLength(CByteStream& out, int lengthPosition);
// FF 2F 00.
void WriteEndOfTrack(CByteStream& out);

struct ImageHeader {
    uint16_t format = 0;
    uint16_t trackCount = 0;
    uint16_t division = 0;
};
// Readers take at least 14 bytes beginning "MThd", format 0 or 1, whose
// division counts ticks per quarter note (0: ticks of the tick length); the
// track chunks follow the 14 bytes.
bool IsSmpteDivision(uint16_t division);
bool ReadImageHeader(const uint8_t* image, std::size_t size, ImageHeader& header);

struct TrackChunk {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};
// The next "MTrk" chunk at `cursor` (start at image + kHeaderSize); kEnd at
// the end of the image; kMalformed for another id, a cut chunk header or a
// length beyond the bytes left.
ReadResult NextTrackChunk(const uint8_t*& cursor, const uint8_t* end, TrackChunk& track);

// ---------------------------------------------------------------------------
// Maker system-exclusive messages: F0 <length> 43 79 <form> <command> <sub>
// <head bytes> <payload> F7, the length (a variable-length quantity) counting
// every byte after itself, F7 included.

constexpr uint8_t kMakerId = 0x43;
constexpr uint8_t kDeviceId = 0x79;
constexpr uint8_t kFormSong = 0x06;       // the song's own records
constexpr uint8_t kFormZr5Voice = 0x07;   // the ZR-5 voice definition only
constexpr uint8_t kCmdSong = 0x7D;        // song records
constexpr uint8_t kCmdResource = 0x7F;    // sound resources and settings

// Sub-commands of kCmdSong.
constexpr uint8_t kSubSongInfo = 0x01;       // contents information, packed
constexpr uint8_t kSubChannelSetup = 0x02;   // 16 channel status bytes, packed
constexpr uint8_t kSubInfoBlock = 0x03;      // "Dch" blocks, packed
constexpr uint8_t kSubTunletInfo = 0x04;     // Tunlet info text, packed
constexpr uint8_t kSubNativeTempo = 0x10;    // microseconds per quarter note, 7-bit groups
// Sub-commands of kCmdResource.
constexpr uint8_t kSubMasterVolume = 0x00;
constexpr uint8_t kSubVoiceDef = 0x01;
constexpr uint8_t kSubVoiceWave = 0x03;
constexpr uint8_t kSubWaveData = 0x05;
constexpr uint8_t kSubStreamPcmReserve = 0x07;
constexpr uint8_t kSubStreamPcmPair = 0x08;
constexpr uint8_t kSubSetting09 = 0x09;      // a device setting 0 or 1, kept as an event
constexpr uint8_t kSubWaveSlot = 0x0B;
constexpr uint8_t kSubWaveTable = 0x0C;
constexpr uint8_t kSubSetting10 = 0x10;      // a device setting 0..15, kept as an event

// Bytes of the message around its head bytes and payload: 43 79 form command
// sub ... F7.
constexpr int kMakerFrameBytes = 6;

// Writes F0, the length, 43 79 form command sub, the head bytes, the payload
// packed 8-to-7 (nothing for an empty payload) and F7. False, with nothing
// written, when the scratch block for packing cannot be had or the message
// would be longer than a quantity can state.
bool WriteMakerSysEx(CByteStream& out, uint8_t form, uint8_t command, uint8_t sub, const uint8_t* head,
                     std::size_t headSize, const uint8_t* payload, std::size_t payloadSize);

struct MakerSysEx {
    uint8_t form = 0;
    uint8_t command = 0;
    uint8_t sub = 0;
    // The bytes after the sub-command up to the first F7 (or up to the stated
    // end when the message has none).
    const uint8_t* body = nullptr;
    std::size_t bodySize = 0;
    // The whole event, F0 to its stated end.
    std::size_t eventSize = 0;
};
// `event` starts at F0. False when it is no maker message (no F0, a bad or
// cut length, fewer than 43 79 form command sub, another maker or device).
bool ParseMakerSysEx(const uint8_t* event, std::size_t size, MakerSysEx& message);

// Unpacks the message body after its first `headSize` bytes. False when the
// body is shorter than the head or the scratch block cannot be had.
bool UnpackBody(const MakerSysEx& message, std::size_t headSize, std::vector<uint8_t>& out);

// ---------------------------------------------------------------------------
// SongInfoSysEx: the five contents-information bytes (the layout of the ORVA
// contents-information chunk). A reader also accepts a longer payload: after
// the five bytes a list of "TG:value" fields, each ending at the next comma.

constexpr std::size_t kSongInfoBytes = 5;
struct SongInfoBytes {
    uint8_t contentsClass = 0;
    uint8_t contentsType = 0;
    uint8_t codeType = 0;
    uint8_t copyStatus = 0;
    uint8_t copyCount = 0;
};
void WriteSongInfoSysEx(CByteStream& out, const SongInfoBytes& info);
// The five bytes, and in `fieldList` (when given) the bytes after them. False
// for another message or fewer than five bytes.
bool DecodeSongInfo(const MakerSysEx& message, SongInfoBytes& info, std::vector<uint8_t>* fieldList = nullptr);

// ChannelSetupSysEx: 16 channel status bytes, channel 0 first.
constexpr int kChannelCount = 16;
void WriteChannelSetupSysEx(CByteStream& out, const uint8_t status[kChannelCount]);

// InfoBlockSysEx: the "Dch" blocks, concatenated, packed. Nothing is written
// for no blocks.
void WriteInfoBlockSysEx(CByteStream& out, const uint8_t* blocks, std::size_t size);
// TunletInfoSysEx: the Tunlet info text, raw bytes, no terminator. Nothing is
// written for an empty text.
void WriteTunletInfoSysEx(CByteStream& out, const uint8_t* text, std::size_t size);

// NativeTempoSysEx: microseconds per quarter note in three 7-bit groups (F0
// 09) up to 0x1FFFFF, four groups (F0 0A) above. False, with nothing written,
// above 0x0FFFFFFF.
constexpr uint32_t kDefaultNativeTempo = 500000;   // 1E 42 20
constexpr uint32_t kNativeTempoThreeGroupMax = 0x1FFFFF;
bool WriteNativeTempoSysEx(CByteStream& out, uint32_t microsecondsPerQuarter);
// Three or four groups by the body length; a first byte with bit 7 set is read
// as a variable-length quantity. False for any other body.
bool DecodeNativeTempo(const MakerSysEx& message, uint32_t& microsecondsPerQuarter);

// Short settings (F0 07 or F0 09 messages).
void WriteMasterVolumeSysEx(CByteStream& out, uint8_t volume);
void WriteStreamPcmReserveSysEx(CByteStream& out, uint8_t channels);
// ZR-3 only: flag 0 joins the neighbouring waves a and b into a stereo pair,
// flag 1 dissolves the pair.
void WriteStreamPcmPairSysEx(CByteStream& out, uint8_t flag, uint8_t waveA, uint8_t waveB);
void WriteWaveSlotSysEx(CByteStream& out, uint8_t waveId, uint8_t kind, uint8_t number);
// The 7F 09 and 7F 10 device settings.
void WriteSettingSysEx(CByteStream& out, uint8_t sub, uint8_t value);

// ---------------------------------------------------------------------------
// Voice definitions (VoiceDefSysEx): 43 79 <form> 7F 01 <bank MSB> <bank LSB>
// <program> <drum key> <type> <packed voice data> F7; length = packed + 11.

constexpr uint8_t kUserMelodyBank = 0x7C;
constexpr uint8_t kUserDrumBank = 0x7D;
constexpr std::size_t kVoiceDefHeadBytes = 5;
// Voice data by type: FM block; PCM block; AL block then FM; AL block then
// PCM (the last two in the ZR-5 form only).
constexpr uint8_t kVoiceTypeFm = 0;
constexpr uint8_t kVoiceTypePcm = 1;
constexpr uint8_t kVoiceTypeAlFm = 2;
constexpr uint8_t kVoiceTypeAlPcm = 3;
constexpr std::size_t kFmBlock2OpBytes = 17;
constexpr std::size_t kFmBlock4OpBytes = 31;
constexpr std::size_t kPcmBlockBytes = 16;
constexpr std::size_t kAlBlockBytes = 27;

struct VoiceDefHead {
    uint8_t bankMsb = 0;
    uint8_t bankLsb = 0;
    uint8_t program = 0;
    uint8_t drumKey = 0;   // 0 for melody voices
    uint8_t type = 0;
};
// `form` is kFormSong (ZR-3 form) or kFormZr5Voice (ZR-5 form).
bool WriteVoiceDefSysEx(CByteStream& out, uint8_t form, const VoiceDefHead& head, const uint8_t* data,
                        std::size_t size);
// The head and the unpacked voice data. False for a message too short for
// the head.
bool DecodeVoiceDef(const MakerSysEx& message, VoiceDefHead& head, std::vector<uint8_t>& data);

// ---------------------------------------------------------------------------
// Waves in pieces. Every piece but the last has kMorePieces in its flags; a
// reader appends the pieces of one wave in the order they come.

constexpr uint8_t kMorePieces = 0x20;
// VoiceWaveSysEx: 43 79 06 7F 03 <wave number> <flags> <packed piece> F7; flags
// bits 1-0 the wave record format of the PCM voice. Pieces of 3,500 bytes.
constexpr std::size_t kVoiceWavePieceBytes = 3500;
// WaveDataSysEx: 43 79 06 7F 05 <wave id> <flags> <packed piece> F7; flags bit
// 2 stereo, bits 1-0 the wave format (0 4-bit ADPCM, 1 16-bit, 2 and 3 8-bit).
// Each piece, before packing, is the sampling rate in Hz (16-bit big-endian)
// and up to 3,498 data bytes.
constexpr std::size_t kWaveDataPieceBytes = 3498;
constexpr uint8_t kWaveStereo = 0x04;
constexpr uint8_t kWaveFormatMask = 0x03;

// The number of pieces a wave of `size` bytes needs (at least one).
std::size_t PieceCount(std::size_t size, std::size_t pieceBytes);

bool WriteVoiceWaveSysEx(CByteStream& out, uint8_t waveNumber, uint8_t flags, const uint8_t* piece,
                         std::size_t size);
bool WriteWaveDataSysEx(CByteStream& out, uint8_t waveId, uint8_t flags, uint16_t rate, const uint8_t* piece,
                        std::size_t size);

struct WavePiece {
    uint8_t id = 0;        // wave number or wave id
    uint8_t flags = 0;
    uint16_t rate = 0;     // WaveDataSysEx only
    std::vector<uint8_t> data;
};
bool DecodeVoiceWave(const MakerSysEx& message, WavePiece& piece);
// False also for an unpacked piece shorter than its two rate bytes.
bool DecodeWaveData(const MakerSysEx& message, WavePiece& piece);

// WaveTableSysEx: 43 79 06 7F 0C <index 0..31> <packed data> F7.
constexpr int kWaveTableEntries = 32;
bool WriteWaveTableSysEx(CByteStream& out, uint8_t index, const uint8_t* data, std::size_t size);
bool DecodeWaveTable(const MakerSysEx& message, uint8_t& index, std::vector<uint8_t>& data);

// ---------------------------------------------------------------------------
// Song-information items: the "Dch" blocks of InfoBlockSysEx (and of the
// ORVA/Tunlet optional-data chunk). A block is "Dch", a code byte (the text
// code type of its items, or 0xFF for binary items), a 32-bit big-endian count
// of item bytes and the items; an item is a two-letter tag, a 16-bit
// big-endian length and that many bytes.

// The 24 tags in their fixed order; a tag's index is its position.
constexpr std::string_view kInfoTagOrder = "STSWWWAWANVNCNCACRCDUDM2M3A0A1A2GRMIESDVASRFGVLC";
constexpr int kInfoTagCount = 24;
// The tag of an index 0..23 (empty for any other).
std::string_view InfoTagAt(int index);

constexpr std::string_view kInfoBlockId = "Dch";
constexpr uint8_t kCodeTypeBinary = 0xFF;   // code byte of the block of binary items
constexpr uint8_t kCodeTypeUtf16 = 0x20;    // UTF-16 little-endian
constexpr uint8_t kCodeTypeUtf8 = 0x23;     // '#'
// Binary items: ES (1 byte, edit status), DV (1 byte, 0 or 1), LC (2 bytes).
constexpr std::size_t kInfoBlockHeadBytes = 8;
constexpr std::size_t kMaxInfoItemBytes = 0xFFFF;

// Appends tag, length and value. False, with nothing written, for a tag that
// is not two characters or a value longer than 65,535 bytes.
bool AppendInfoItem(CByteStream& items, std::string_view tag, const void* value, std::size_t size);
// Appends "Dch", the code byte, the item count and the items; nothing for no
// items.
void AppendInfoBlock(CByteStream& out, uint8_t code, const uint8_t* items, std::size_t size);

struct InfoBlock {
    uint8_t code = 0;
    const uint8_t* items = nullptr;
    std::size_t size = 0;
};
// The next "Dch" block; blocks with another id are stepped over by their
// stated size. kMalformed for a cut block head or a size beyond the bytes left.
ReadResult NextInfoBlock(const uint8_t*& cursor, const uint8_t* end, InfoBlock& block);

struct InfoItem {
    char tag[2] = {0, 0};
    const uint8_t* value = nullptr;
    std::size_t size = 0;
    bool Is(std::string_view name) const { return name.size() == 2 && tag[0] == name[0] && tag[1] == name[1]; }
};
// The next item of a block's items. kMalformed for a cut item head or a
// length beyond the bytes left.
ReadResult NextInfoItem(const uint8_t*& cursor, const uint8_t* end, InfoItem& item);

// ---------------------------------------------------------------------------
// Language codes of the header text and of the text code types 0..6: the
// position of the code is the code type.

constexpr std::string_view kLanguageCodes = "JPL1KRHZB5CYVN";
constexpr int kLanguageCount = 7;
// 0..6, or -1 for a pair that is no language code.
int LanguageCodeIndex(char first, char second);
// The text event FF 01 that begins with this is the song's information header.
constexpr std::string_view kHeaderTextPrefix = "KFln";

// ---------------------------------------------------------------------------
// Meta events: FF <type> <length> <data>.

constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaCopyright = 0x02;
constexpr uint8_t kMetaMarker = 0x06;
constexpr uint8_t kMetaCuePoint = 0x07;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTickLength = 0x51;   // microseconds per tick in this format
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaKeySignature = 0x59;
constexpr uint8_t kMetaSequencer = 0x7F;

struct MetaEvent {
    uint8_t type = 0;
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t eventSize = 0;   // FF to the end of the data
};
// `event` starts at FF. False for a cut event or a bad length.
bool ParseMetaEvent(const uint8_t* event, std::size_t size, MetaEvent& meta);

// FF 51 03 <24-bit big-endian>: the song's tick length in microseconds (per
// tick, not per quarter note). False, with nothing written, above 0xFFFFFF.
bool WriteTickLength(CByteStream& out, uint32_t microsecondsPerTick);
// False for another meta type or a length other than 3.
bool DecodeTickLength(const MetaEvent& meta, uint32_t& microsecondsPerTick);

// FF 58 04 04 02 18 08: 4/4, written when the events hold no time signature at
// tick 0.
constexpr uint8_t kDefaultTimeSignature[] = {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};

// ---------------------------------------------------------------------------
// Cue points (FF 07): "START" and "STOP" mark the song's start and stop point
// (mark kinds 8 and 9); "01LSTP" and "01LSPP" with a part letter open and close
// a Tunlet part. The part letters I E A B S K R are mark kinds 1 to 7.

constexpr uint8_t kMarkStart = 8;
constexpr uint8_t kMarkStop = 9;
constexpr std::string_view kCueStart = "START";
constexpr std::string_view kCueStop = "STOP";
constexpr std::string_view kCuePartStart = "01LSTP";
constexpr std::string_view kCuePartStop = "01LSPP";
constexpr std::string_view kPartLetters = "IEABSKR";

// 1..7 for a part letter, 0 for any other byte.
uint8_t MarkKindOfPartLetter(char letter);
// The letter of a mark kind 1..7, 0 for any other.
char PartLetterOfMarkKind(uint8_t markKind);

enum class CueKind { kOther, kStart, kStop, kPartStart, kPartStop };
struct CueText {
    CueKind kind = CueKind::kOther;
    uint8_t markKind = 0;   // 8, 9, or the part's 1..7
};
// Sorts a cue text. A part text needs exactly one known letter after its six
// characters.
CueText ClassifyCueText(const uint8_t* text, std::size_t size);

void WriteCuePoint(CByteStream& out, std::string_view text);
// The cue text of a mark kind: 8 "START", 9 "STOP", 1..7 the part's start or
// stop text. Empty for any other kind.
std::string CueTextOfMark(uint8_t markKind, bool partStop);

// ---------------------------------------------------------------------------
// Sequencer-specific meta events (FF 7F).

enum class SequencerKind { kOther, kGvSet, kGvExtendData, kGvScript, kChord, kRehearsalMark };
struct SequencerEvent {
    SequencerKind kind = SequencerKind::kOther;
    // kGvSet: GV channel and type. kGvScript: script id. kRehearsalMark: part.
    uint8_t value1 = 0;
    uint8_t value2 = 0;
    // kGvExtendData: the data; kGvScript: the script text; kChord: root, type,
    // bass root, bass type.
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};
// Sorts the data of an FF 7F event; a known prefix with too few bytes is
// kOther.
SequencerEvent ClassifySequencerEvent(const MetaEvent& meta);

// FF 7F 06 43 02 01 02 <channel> <type>: the song's GV-Script set.
void WriteGvSetEvent(CByteStream& out, uint8_t channel, uint8_t type);
// FF 7F <n+4> 43 02 01 03 <data>.
bool WriteGvExtendDataEvent(CByteStream& out, const uint8_t* data, std::size_t size);
// FF 7F <n+5> 43 02 01 04 <id> <script>.
bool WriteGvScriptEvent(CByteStream& out, uint8_t id, const uint8_t* script, std::size_t size);

// ---------------------------------------------------------------------------
// Channel events of the head.

constexpr uint8_t kGvChannelController = 56;   // Bn 38 01 marks the GV channel (ZR-5)
constexpr uint8_t kVolumeController = 7;
void WriteGvChannelMark(CByteStream& out, uint8_t channel);
void WriteChannelVolume(CByteStream& out, uint8_t channel, uint8_t volume);

} // namespace sq::toolsmf
