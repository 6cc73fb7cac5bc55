#pragma once
#include "formats/tool_smf_image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CContentsInfo;
class CContentsText;
class CSetupData;

// What the two tool SMF readers (the program's codec and the song model of
// the ORVA/Tunlet converter libraries) take from an image by the same rules:
// where a song-information text goes, the song-information blocks, the meta
// events they keep and check alike, the Tunlet text, the pieces of a voice
// wave and the stream-PCM pair and slot messages.
//
// Throws -48 for an item that runs past its block and -108 when memory runs
// out; the readers catch both at their entry points.
//
// Compiled into the program and into each converter library.
namespace sq::toolsmf {

// ---- where a song-information text goes (tags as FindInfoTag numbers them) ----

// ST SW WW AW AN: the texts of the header text record.
bool IsTextBlockTag(int tag);
void SetBlockText(CContentsText& texts, int tag, std::string_view text);
// VN CN CA CR CD UD GR MI: the texts kept in the record itself.
bool IsRecordTextTag(int tag);
// False, with nothing stored, for any other tag.
bool SetRecordText(CContentsInfo& info, int tag, std::string_view text);

// ---- the song-information blocks (kSubInfoBlock) ----

struct InfoBlockRules {
    // Called with the code of the first block once it is stored as the
    // record's text code type, before any text is read.
    std::function<void(uint8_t code)> firstCode;
    // Reads the text item at the cursor (length and bytes) for a tag and
    // moves past it; true when a text came out. Throws -48 for an item that
    // runs past the end.
    std::function<bool(const uint8_t*& cursor, const uint8_t* end, int tag, std::string& text)> readText;
    // An LC item of one byte sets the first language byte (otherwise only an
    // item of two bytes sets them, both).
    bool languageFromOneByte = false;
};

enum class InfoBlocksRead { kNone, kText, kBinaryFirst };

// The texts of the first block (the header texts through a copy that is
// stored only when one of them was there, which sets `textsGiven`), then the
// binary items (ES, DV, LC) of the first block when it is binary, else of
// the binary blocks after it. kNone when the message holds no block.
InfoBlocksRead ReadInfoBlocks(const MakerSysEx& message, CContentsInfo& info, bool& textsGiven,
                              const InfoBlockRules& rules);

// ---- meta events ----

// A lyric header text (FF 01 "KFln..."): its texts go into the record, and
// its language code, when it names one, sets the text code type. False for
// any other text.
bool TakeLyricHeader(CContentsInfo& info, std::string_view text);
// FF 02: the copyright text, which also marks the song as copyrighted.
void TakeCopyright(CContentsInfo& info, std::string_view text);
// FF 58 with a numerator of 1..64 and a denominator (power of two) of 1..5
// that differs from the last one kept; the last one becomes this one.
bool TakeTimeSignature(const MetaEvent& meta, uint8_t& numerator, uint8_t& denominator);
// FF 59 with -7..7 sharps or flats.
bool IsValidKeySignature(const MetaEvent& meta);
// The four chord bytes of a maker chord event: root, type, bass (0x7F none),
// bass type; roots and basses of octave 0..6 and note 1..7, types 0..34.
bool IsValidChord(const uint8_t* chord);

// ---- maker messages ----

// The Tunlet text into the record; false when memory runs out.
bool TakeTunletInfo(CContentsInfo& info, const MakerSysEx& message);
// Adds a voice-wave piece to the wave collected for its number (below 128)
// and gives its record format to the voices of that wave id; the last piece
// hands the collected wave (cut to the largest voice wave) to those voices
// and empties the collection.
void CollectVoiceWavePiece(CSetupData& setup, std::vector<uint8_t>& wave, const WavePiece& piece);

constexpr int kStreamPcmWaveIds = 33;   // stream-PCM wave ids 1..32
// A wave id a stream-PCM pair or slot message may name.
bool IsStreamPcmWaveId(uint8_t id);
// A pair message with a flag of 0 or 1 and two wave ids, rebuilt whole:
// F0 09 43 79 06 7F 08 flag a b F7. False for any other.
bool RebuildStreamPcmPair(const MakerSysEx& message, uint8_t (&bytes)[11]);
// The partners and pan values of the stream-PCM slots, by wave id, that the
// pair and slot messages set (0xFF none): a pair message of flag 0 pairs two
// neighbouring slots, one of flag 1 (of any flag but 0 when
// `unpairOnAnyFlag`) parts them, each only while neither slot sounds; a slot
// message of kind 0 sets the slot's pan, any other kind clears it.
void ScanStreamPcmSlots(const MakerSysEx& message, const int* soundingBySlot, uint8_t* partner, uint8_t* pan,
                        bool unpairOnAnyFlag);

} // namespace sq::toolsmf
