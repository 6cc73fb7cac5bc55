#pragma once
// The song model of one conversion in the ORVA/Tunlet converter libraries.
// CnvTo fills it from the tool SMF image it is given (ReadSmf) and builds the
// file from it; CnvFrom fills it from a decoded file and writes it as a tool
// SMF image (WriteSmf). It lives for one export call and owns everything it
// holds: the items of both lists, the voice wave buffers, the setup data
// with its voices and the contents information.
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_chunk.h"
#include "converters/orva_tunlet/song/cnv_contents_info.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/pointer_array.h"
#include "core/chunks/setup_data.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CVoiceItem;

namespace orva_cnv {

// The GV-Script set a song carries into the image: GV channel and type,
// the GV extend voice data and the scripts by id 0..63. Nothing in the
// libraries fills it yet; the writer writes what it holds.
struct CCnvGvScriptSet {
    static constexpr int kScripts = 64;
    uint8_t gvChannel = 0xFF;
    uint8_t gvType = 0xFF;
    std::vector<uint8_t> extendData;
    std::map<int, std::string> scripts;
};

// Conversion modes of the song model; both exports use kConvModeLibrary.
constexpr uint32_t kConvModeDefault = 2;
constexpr uint32_t kConvModeLibrary = 4;

// The status word the writer stores on a RAM overflow, and the reader's on
// a voice definition past the last slot.
constexpr uint32_t kStatusRamOverflow = 0x80000001;
constexpr uint32_t kStatusTooManyVoices = 0x80000003;
// Bits the voice reader adds to a status word: a voice type above 3, and a
// sampling rate brought into range.
constexpr uint32_t kStatusBadVoiceType = 0x08;
constexpr uint32_t kStatusRateAdjusted = 0x20;

// The RAM the writer allows when the size limit is on (ZR-5, ZR-3).
constexpr uint32_t kRamLimit = 8192;
constexpr uint32_t kRamLimitZR3 = 8176;

class CCnvSong {
public:
    static constexpr int kVoiceWaveBuffers = 128;
    static constexpr int kDefaultTextLimit = 255;
    // Stream-PCM wave slots 1 to 32 (0 is no slot).
    static constexpr int kStreamWaveSlots = 33;

    // Contents information reset for contents class 5 (contents type 0xF0),
    // an empty setup data that owns its voices, empty lists, division 480,
    // size limit on, conversion mode 2. The chip says which build's reader
    // and writer rules the model follows.
    explicit CCnvSong(const COrvaChipParams& chip = kBuildChip);
    virtual ~CCnvSong();
    CCnvSong(const CCnvSong&) = delete;
    CCnvSong& operator=(const CCnvSong&) = delete;

    // Reads the tool SMF image from the stream's position to its end into
    // the model. 1 on success, 0 on failure (a malformed or cut image, a
    // master volume above 127, a voice definition past the 128th slot, any
    // length that runs past the image). Whatever was read before a failure
    // stays in the model, which the caller destroys.
    // The ZR-3 build also follows the stream-PCM waves: it counts the notes
    // sounding per wave slot and the pairs and pans of the slots, keeps the
    // pair messages in the second list and makes the waves' items and data
    // blocks; it adds no bank select before a program change.
    int ReadSmf(CByteStream& image);

    // Appends the model as a tool SMF image: the head from the contents
    // information, the setup data and the GV-Script set, then the events of
    // both lists merged in time order. 1 on success; 0 with the stream
    // unchanged on failure (a text that does not convert, a record that
    // cannot be packed, a RAM overflow with the size limit on, which stores
    // kStatusRamOverflow in *status when given). Stores the division (the
    // setup data's timebase) and the RAM estimate in the model.
    // The ZR-3 build writes its voice definitions in the ZR-3 form (FM or
    // PCM only), no GV channel mark and no GV-Script set, keeps the stream-
    // PCM pair messages and allows 8176 bytes of RAM.
    int WriteSmf(CByteStream& out, const CMidiItemList& events, const CMidiItemList& second, uint32_t* status);

    // One entry of a comma-separated information list at the cursor: bytes
    // up to an unescaped comma (consumed) or the end; "\," and "\\" stay as
    // pairs, a backslash before another byte gives that byte, a double-byte
    // character is taken whole. With convert, text code 0x23 or 0x20 is
    // turned into the ANSI code page. 1 with the first min(length, limit)
    // bytes in out; 0 (out untouched) when nothing results. A limit of 0 or
    // less means 255.
    int ReadListEntry(const uint8_t*& cursor, const uint8_t* end, std::string& out, int limit, bool convert) const;
    // One length-prefixed item value at the cursor (16-bit big-endian
    // length); the cursor moves past the whole item. Converted as above, then
    // cut to the limit. 1 when a text results, else 0 (out untouched).
    // Throws -48 when the length or the value runs past end.
    int ReadCodedItem(const uint8_t*& cursor, const uint8_t* end, std::string& out, int limit, bool convert) const;
    // One voice definition of the ZR-5 form: `data` points at the bytes after
    // F0 and the length field (43 79 07 7F 01 ...) and `length` is the stated
    // length, all of it readable. Stores the voice in slot voiceCounter and
    // counts on; a bank other than 0x7C/0x7D is ignored, a type above 3 adds
    // kStatusBadVoiceType. Throws for a message shorter than its 11 fixed
    // bytes and, with kStatusTooManyVoices in *status, when 128 slots are
    // filled. Returns 1. The sampling rate of a PCM voice is brought into
    // 1500..48000 Hz (kStatusRateAdjusted); the ZR-5 build sets that of an
    // AL noise voice to 0 instead.
    int ReadMakerSysEx(const uint8_t* data, std::size_t length, int& voiceCounter, uint32_t* status);
    // The same for the ZR-3 form (43 79 06 7F 01 ...): FM for type 0, the
    // 16-byte PCM block for types 1 to 3.
    int ReadVoiceDefZR3(const uint8_t* data, std::size_t length, int& voiceCounter, uint32_t* status);

    const COrvaChipParams m_chip;
    CContentsInfo m_contentsInfo;
    CSetupData m_setupData;
    CMidiItemList mMidiList;
    // Items that are no song events; the writer merges them after mMidiList.
    CMidiItemList m_secondList;
    CCnvGvScriptSet m_gvScriptSet;
    // Microseconds per tick, written as FF 51.
    uint32_t m_tickLength = 0;
    // The tick length of a song that states none (or states 0).
    static constexpr uint32_t kNoTickLength = 1042;
    // Ticks per quarter note; 0 is legal (the ticks then count tick lengths).
    uint32_t m_division = 480;
    // VoiceWaveSysEx pieces collected per wave number.
    std::vector<uint8_t> m_voiceWaves[kVoiceWaveBuffers];
    uint32_t m_sizeLimit = 1;
    uint32_t m_infoFound = 0;
    uint32_t m_convMode = kConvModeDefault;
    // The text code type the information readers apply.
    uint8_t m_textCode = 0;
    // The writer's RAM estimate, rounded up to even.
    uint32_t m_ramTotal = 0;
    // The bank and program each program change of a read image selects
    // before the reader's rules change them (a drum set above 9 read as set
    // 2, the melody bank's LSB 10 as LSB 1), by the item it became: the
    // bank as read (0x7A and 0x7B are the user banks), 0xFF where none was
    // selected.
    struct SongVoice {
        uint8_t msb;
        uint8_t lsb;
        uint8_t program;
    };
    std::map<const CMidiItem*, SongVoice> m_songVoices;
    // ZR-3 reader: the data block of each stream-PCM wave slot: the device's
    // format byte of the wave kind, the sampling rate (16-bit big-endian)
    // and the wave bytes. The slot's wave item is in the setup data.
    std::vector<uint8_t> m_waveBlocks[kStreamWaveSlots];

private:
    int ReadVoiceDefinition(const uint8_t* data, std::size_t length, bool zr5, int& voiceCounter,
                            uint32_t* status);
    std::string ConvertText(std::string bytes, bool convert) const;
};

// Appends every item of both lists to the array in time order; at equal
// ticks the items of the first list come first, and each list keeps its
// order. Returns 1; throws 999 when the array cannot grow.
int MergeMidiLists(const CMidiItemList& first, const CMidiItemList& second, CItemArray& out);
// Marks (flag byte 1) a pan control change when a later item of the array
// at the same tick is the same control change (status, controller, value);
// marked items and marks take no part. Returns 1.
int checkMidiList(CItemArray& items);

// Appends the ZR-5 form of a voice definition: type 0 FM or 1 PCM, 2 AL with
// FM, 3 AL with PCM. False, with nothing written, when it cannot be packed.
bool WriteMakerSysEx(CByteStream& out, const CVoiceItem& voice);
// Appends the ZR-3 form of a voice definition (43 79 06 7F 01): type 0 with
// the FM block or 1 with the PCM block. False, with nothing written, when it
// cannot be packed.
bool WriteVoiceDefZR3(CByteStream& out, const CVoiceItem& voice);
// Appends a variable-length quantity; throws -1 for a value above
// 0x0FFFFFFF, which has no four-byte form.
void WriteVarLen(CByteStream& out, uint32_t value);

} // namespace orva_cnv
