// Export: a tool SMF image into an outside Standard MIDI File of format 0.
//
// One walk over the image. The maker messages become the standard or maker
// extension events an outside sequencer knows (master volume, tempo, the
// "KFln" header text, copyright, channel status and section meta events);
// what only the chip understands is dropped.
#include "converters/smf/smf_convert.h"
#include "converters/smf/smf_output.h"
#include "converters/smf/smf_walk.h"

#include "formats/sysex_pack.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace smfcnv {

namespace {

namespace ts = sq::toolsmf;

constexpr uint16_t kDefaultDivision = 480;
constexpr uint32_t kMaxTempoEvent = 0xFFFFFF;   // what FF 51 03 can hold
constexpr std::size_t kMaxText = 255;
// Song-information tags the export looks at: the first 19 of the fixed order.
constexpr int kExportTags = 19;
// Text code bytes that have a language code in the header text.
constexpr std::string_view kHeaderLanguages[] = {"JP", "L1", "KR"};

class CSmfExport {
public:
    explicit CSmfExport(CnvParam& param) : m_param(param) {}

    uint32_t Run()
    {
        const uint8_t* in = m_param.input;
        const std::size_t size = in ? m_param.inputLength : 0;
        SmfHeader header;
        std::size_t tracksAt = 0;
        if (!ReadSmfHeader(in, size, header, tracksAt) || header.format >= 2) return CNV_ERR_FAILED;
        // An image in SMPTE frames (top bit set) has no tick to time: the
        // file would carry a division no reader counts quarter notes by.
        if (ts::IsSmpteDivision(header.division)) return CNV_ERR_FAILED;

        m_division = header.division ? header.division : kDefaultDivision;
        m_stepImage = header.division == 0;
        CMergedWalk walk(ReadTrackChunks(in, size, tracksAt, header.trackCount));
        walk.Run([this](const SmfEvent& e) { Survey(e); });
        ChooseDivision();
        COutputTrack out(m_division);
        m_out = &out;
        walk.Run([this](const SmfEvent& e) { Convert(e); });
        return out.Finish(walk.EndTick(), m_param);
    }

private:
    // ---- the image's timing ------------------------------------------------
    //
    // An image of division 0 (what the ORVA/Tunlet converters return) has no
    // quarter note: its ticks are steps that last its tick length (FF 51,
    // microseconds per tick), and its native tempo names nothing. The file
    // written then keeps each step as long as it was: its tempo is the tick
    // length times the file's division, at every change of the tick length.
    // An image with a division states its tempo in its native tempo events.

    // The first walk: the longest tick length of an image of division 0.
    void Survey(const SmfEvent& e)
    {
        uint32_t value = 0;
        if (m_stepImage && TickLength(e, value)) m_longestTick = std::max(m_longestTick, value);
    }

    static bool TickLength(const SmfEvent& e, uint32_t& value)
    {
        if (e.status != 0xFF || e.metaType != ts::kMetaTickLength) return false;
        ts::MetaEvent meta;
        return ts::ParseMetaEvent(e.raw, e.rawSize, meta) && ts::DecodeTickLength(meta, value) && value > 0;
    }

    // A quarter note of the longest step times the division must fit the
    // three bytes of a tempo event; a smaller division keeps the steps.
    void ChooseDivision()
    {
        if (m_longestTick == 0) return;
        const uint32_t most = std::max<uint32_t>(1, kMaxTempoEvent / m_longestTick);
        if (m_division > most) m_division = static_cast<uint16_t>(most);
    }

    void WriteTempo(uint64_t tick, uint32_t tempo)
    {
        const uint8_t bytes[] = {static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                                 static_cast<uint8_t>(tempo)};
        m_out->Meta(tick, ts::kMetaTickLength, bytes, sizeof bytes);
    }

    // A step image's tick length: the tempo that keeps each step as long.
    void ConvertTickLength(const SmfEvent& e)
    {
        uint32_t value = 0;
        if (!m_stepImage || !TickLength(e, value)) return;
        const uint32_t tempo = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(value) * m_division, kMaxTempoEvent));
        if (m_tempoWritten && tempo == m_lastTempo) return;
        m_tempoWritten = true;
        m_lastTempo = tempo;
        WriteTempo(e.tick, tempo);
    }

    void Copy(const SmfEvent& e)
    {
        if (e.IsChannel()) {
            m_out->Channel(e.tick, e.status, e.data, e.size);
        } else {
            m_out->At(e.tick);
            m_out->Bytes(e.raw, e.rawSize);
        }
    }

    void Convert(const SmfEvent& e)
    {
        if (e.IsChannel()) {
            switch (e.Kind()) {
            case 0xA0: // polyphonic and channel pressure are not part of the image
            case 0xD0:
                return;
            case 0xB0:
                if (e.data[0] == ts::kGvChannelController) return;
                break;
            default:
                break;
            }
            Copy(e);
        } else if (e.status == 0xFF) {
            ConvertMeta(e);
        } else if (e.status == 0xF0) {
            ConvertSysEx(e);
        }
        // 0xF7 events and the other system bytes are dropped.
    }

    void ConvertMeta(const SmfEvent& e)
    {
        switch (e.metaType) {
        case ts::kMetaText:
        case ts::kMetaCopyright:
            Copy(e);
            return;
        case ts::kMetaCuePoint: {
            const ts::CueText cue = ts::ClassifyCueText(e.data, e.size);
            if (cue.kind == ts::CueKind::kStart || cue.kind == ts::CueKind::kStop) {
                Copy(e);
            } else if (cue.kind == ts::CueKind::kPartStart) {
                // Part letters I E A B S K R are section codes 0 1 3 4 5 6 7.
                const uint8_t code = cue.markKind <= 2 ? static_cast<uint8_t>(cue.markKind - 1) : cue.markKind;
                const uint8_t section[] = {0x43, 0x7B, 0x02, code};
                m_out->Meta(e.tick, ts::kMetaSequencer, section, sizeof section);
            }
            return;
        }
        case ts::kMetaEndOfTrack:
            return; // one end of track closes the file (see Finish)
        case ts::kMetaSequencer: {
            const uint8_t* d = e.data;
            const bool channelStatus = e.size >= 4 && d[0] == 0x43 && d[1] == 0x02 && d[2] == 0x00 && d[3] == 0x04;
            const bool section = e.size >= 3 && d[0] == 0x43 && d[1] == 0x7B && d[2] == 0x02;
            if (channelStatus || section) Copy(e);
            return;
        }
        case ts::kMetaTickLength:
            ConvertTickLength(e);
            return;
        default:
            return; // time and key signatures, markers, ...
        }
    }

    void ConvertSysEx(const SmfEvent& e)
    {
        const uint8_t* b = e.data;
        const std::size_t n = e.size;
        if (n < 5 || b[0] != ts::kMakerId) return;
        const uint8_t command = b[3];
        const uint8_t sub = b[4];
        if (command == ts::kCmdResource) {
            if (sub == ts::kSubMasterVolume) {
                if (n < 6) throw kMalformed;
                m_out->At(e.tick);
                m_out->Bytes({0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, static_cast<uint8_t>(b[5] & 0x7F), 0xF7});
            } else if (sub == ts::kSubStreamPcmPair || sub == ts::kSubWaveSlot || sub == ts::kSubSetting10) {
                Copy(e);
            }
            return;
        }
        if (command != ts::kCmdSong) return;
        // The payload runs from after the sub-command to the first F7.
        const uint8_t* payload = b + 5;
        const void* f7 = std::memchr(payload, 0xF7, n - 5);
        const std::size_t payloadSize =
            static_cast<std::size_t>((f7 ? static_cast<const uint8_t*>(f7) : b + n) - payload);
        switch (sub) {
        case ts::kSubChannelSetup:
            ConvertChannelSetup(e, payload, payloadSize);
            return;
        case ts::kSubInfoBlock:
            ConvertInfoBlock(e, payload, payloadSize);
            return;
        case ts::kSubNativeTempo:
            ConvertTempo(e);
            return;
        default:
            return;
        }
    }

    // A text as a 256-byte field holds it: up to its first zero byte, at
    // most 255 bytes.
    static std::string FieldText(const uint8_t* value, std::size_t size)
    {
        const void* zero = std::memchr(value, 0, size);
        if (zero) size = static_cast<std::size_t>(static_cast<const uint8_t*>(zero) - value);
        return std::string(reinterpret_cast<const char*>(value), std::min(size, kMaxText));
    }

    static std::vector<uint8_t> Unpack(const uint8_t* payload, std::size_t size)
    {
        if (size > 0x7FFFFFF) throw kMalformed;
        std::vector<uint8_t> bytes(static_cast<std::size_t>(UnpackedLength(static_cast<int>(size))));
        if (!bytes.empty() && UnpackSysExData(payload, static_cast<int>(size), bytes.data()) != static_cast<int>(bytes.size()))
            throw kMalformed;
        return bytes;
    }

    void ConvertChannelSetup(const SmfEvent& e, const uint8_t* payload, std::size_t size)
    {
        if (size == 0) {
            Copy(e);
            return;
        }
        const std::vector<uint8_t> channels = Unpack(payload, size);
        if (channels.size() < ts::kChannelCount) throw kMalformed;
        uint8_t meta[4 + ts::kChannelCount] = {0x43, 0x02, 0x00, 0x04};
        for (int c = 0; c < ts::kChannelCount; ++c) meta[4 + c] = static_cast<uint8_t>((channels[c] >> 4) & 3);
        m_out->Meta(e.tick, ts::kMetaSequencer, meta, sizeof meta);
    }

    void ConvertTempo(const SmfEvent& e)
    {
        const uint32_t tempo = ReadNativeTempo(e);
        // A tempo of 0 has no quarter-note rate: a file's reader refuses it
        // or takes another, so the tempo before it goes on, as the program
        // plays it.
        if (!m_stepImage && tempo != 0) WriteTempo(e.tick, tempo);
    }

    static uint32_t ReadNativeTempo(const SmfEvent& e)
    {
        // The value bytes after 7D 10: a quantity when the first has its top
        // bit set, else four 7-bit groups in a 12-byte event and three in any
        // other.
        const uint8_t* v = e.data + 5;
        const uint8_t* end = e.data + e.size;
        uint32_t tempo = 0;
        if (v < end && (*v & 0x80)) {
            if (!ReadVlq(v, end, tempo)) throw kMalformed;
        } else {
            const std::size_t groups = e.rawSize == 12 ? 4 : 3;
            if (groups > static_cast<std::size_t>(end - v)) throw kMalformed;
            for (std::size_t i = 0; i < groups; ++i) tempo = (tempo << 7) | (v[i] & 0x7F);
        }
        // Four groups can state more than the tempo event holds: keep the
        // slowest tempo it can carry.
        return std::min(tempo, kMaxTempoEvent);
    }

    void ConvertInfoBlock(const SmfEvent& e, const uint8_t* payload, std::size_t size)
    {
        if (size == 0) return;
        const std::vector<uint8_t> block = Unpack(payload, size);
        if (block.size() < ts::kInfoBlockHeadBytes || std::memcmp(block.data(), "Dch", 3) != 0) throw kMalformed;
        const uint8_t code = block[3];
        const uint32_t count = ReadU32BE(block.data() + 4);
        if (count > block.size() - ts::kInfoBlockHeadBytes) throw kMalformed;

        std::string fields[5];
        std::string copyright;
        bool headerTag = false;
        const uint8_t* cursor = block.data() + ts::kInfoBlockHeadBytes;
        const uint8_t* end = cursor + count;
        ts::InfoItem item;
        for (;;) {
            const ts::ReadResult r = ts::NextInfoItem(cursor, end, item);
            if (r == ts::ReadResult::kEnd) break;
            if (r == ts::ReadResult::kMalformed) throw kMalformed;
            int tag = 0;
            while (tag < kExportTags && !item.Is(ts::InfoTagAt(tag))) ++tag;
            if (tag == kExportTags) continue;
            const std::string text = FieldText(item.value, item.size);
            if (tag < 5) {
                fields[tag] = text;
                headerTag = true;
            } else if (tag == 8) {
                copyright = text;
            }
        }

        if (code >= std::size(kHeaderLanguages)) {
            if (headerTag || !copyright.empty()) m_param.flags |= CNV_WARN_INVALID_INFO;
            return;
        }
        if (headerTag) {
            std::string header = "KFln:";
            header += kHeaderLanguages[code];
            for (const std::string& field : fields) header += ":" + field;
            header += ":"; // the sixth field stays empty
            m_out->Meta(e.tick, ts::kMetaText, reinterpret_cast<const uint8_t*>(header.data()), header.size());
        }
        if (!copyright.empty()) {
            m_out->Meta(e.tick, ts::kMetaCopyright, reinterpret_cast<const uint8_t*>(copyright.data()),
                        copyright.size());
        }
    }

    CnvParam& m_param;
    COutputTrack* m_out = nullptr;
    uint16_t m_division = kDefaultDivision;
    bool m_stepImage = false;
    uint32_t m_longestTick = 0;
    bool m_tempoWritten = false;
    uint32_t m_lastTempo = 0;
};

} // namespace

uint32_t ExportSmf(CnvParam& param) noexcept
{
    try {
        CSmfExport conversion(param);
        return conversion.Run();
    } catch (...) {
        return CNV_ERR_FAILED;
    }
}

} // namespace smfcnv
