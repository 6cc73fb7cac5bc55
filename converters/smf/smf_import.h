#pragma once
// The import of the SMF converter library (converters/smf/smf_import.cpp):
// the survey of an outside Standard MIDI File, the head events written from
// it and the event-by-event conversion into the tool SMF image, as the steps
// of one CSmfImport.
#include "converters/cnv_interface.h"
#include "converters/cnv_voice_change_store.h"
#include "converters/smf/smf_output.h"
#include "converters/smf/smf_walk.h"

#include "core/document/contents_info.h"
#include "core/services/modes.h"
#include "formats/smf_file_check.h"
#include "formats/tool_smf_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace smfcnv::importer {

namespace ts = sq::toolsmf;

constexpr uint8_t kNone = 0xFF;
constexpr uint8_t kMelodyBank = ts::kUserMelodyBank;   // 0x7C
constexpr uint8_t kDrumBank = ts::kUserDrumBank;       // 0x7D
constexpr int kDrumChannel = 9;
constexpr std::size_t kMaxVoices = CNV_SMF_MAX_VOICES; // the program sizes its block for as many declarations
constexpr uint8_t kDefaultMasterVolume = 100;
constexpr std::size_t kVoiceDataBytes = 31; // a 4-operator FM block, all zero
constexpr std::size_t kMaxText = 255;

struct Voice {
    uint8_t msb;
    uint8_t lsb;
    uint8_t program;
    uint8_t drumKey;
};

inline Voice DefaultVoice(int channel)
{
    return channel == kDrumChannel ? Voice{kDrumBank, 0, 2, 0} : Voice{kMelodyBank, 1, 0, 0};
}

// The program changes whose voice an import changed, in the song's order.
using CVoiceChangeLog = CCnvVoiceChangeStore;

inline uint8_t MapBankMsb(uint8_t value)
{
    return value == 0x7A ? kMelodyBank : value == 0x7B ? kDrumBank : value;
}

// True when a system-exclusive event ends with F7; `body` is then its bytes
// before the F7.
inline bool SysExBody(const SmfEvent& e, const uint8_t*& body, std::size_t& size)
{
    if (e.status != 0xF0 || e.size == 0 || e.data[e.size - 1] != 0xF7) return false;
    body = e.data;
    size = e.size - 1;
    return true;
}

inline bool IsMasterVolume(const uint8_t* b, std::size_t n)
{
    return n >= 6 && b[0] == 0x7F && b[2] == 0x04 && b[3] == 0x01;
}

class CSmfImport {
public:
    CSmfImport(CnvParam& param, int contentsClass, CVoiceChangeLog& voiceChanges)
        : m_param(param), m_contentsClass(contentsClass), m_voiceChanges(voiceChanges)
    {
    }

    uint32_t Run()
    {
        const uint8_t* in = m_param.input;
        const std::size_t size = in ? m_param.inputLength : 0;
        SmfHeader header;
        std::size_t tracksAt = 0;
        if (!ReadSmfHeader(in, size, header, tracksAt)) return m_status;
        if (header.format != 0) return m_status = CNV_ERR_UNSUPPORTED_TYPE;
        // A division of 0 times nothing; one in SMPTE frames (top bit set)
        // counts no ticks a quarter note.
        if (header.division == 0 || ts::IsSmpteDivision(header.division)) return m_status;
        m_division = header.division;

        COutputTrack out(header.division);
        m_out = &out;
        CMergedWalk walk(ReadTrackChunks(in, size, tracksAt, header.trackCount));
        walk.SetTickOrder(true);

        m_info.SetDefaults(contents::FromNumber(m_contentsClass));
        m_lyric.Reset();
        walk.Run([this](const SmfEvent& e) { Survey(e); });
        WriteHead();
        walk.Run([this](const SmfEvent& e) { Convert(e); });
        return out.Finish(walk.EndTick(), m_param);
    }

    uint32_t Status() const { return m_status; }

private:
    // ---- pass 1 ----------------------------------------------------------

    struct SurveyChannel {
        Voice voice{kNone, kNone, kNone, 0};
        uint8_t pendingMsb = kNone;
        uint8_t pendingLsb = kNone;
        uint8_t songMsb = kNone; // the bank the song itself selected last (as the user banks read)
        uint8_t songLsb = kNone; // and its LSB
        bool defaulted = false;
        uint8_t lastAdded = kNone;
    };

    void Survey(const SmfEvent& e)
    {
        if (e.IsChannel()) {
            SurveyChannelEvent(e);
        } else if (e.status == 0xF0) {
            SurveySysEx(e);
        } else if (e.status == 0xFF) {
            SurveyMeta(e);
        }
    }

    void SurveyChannelEvent(const SmfEvent& e)
    {
        SurveyChannel& ch = m_survey[e.Channel()];
        switch (e.Kind()) {
        case 0x80:
        case 0x90:
            if (m_headVolume == kNone) {
                m_headVolume = kDefaultMasterVolume;
                m_param.flags |= CNV_FLAG_DEFAULT_MASTER_VOLUME;
            }
            if (e.Kind() == 0x90 && e.data[1] > 0) AddVoice(e.Channel(), e.data[0]);
            break;
        case 0xB0:
            if (e.data[0] == 0) {
                ch.pendingMsb = MapBankMsb(e.data[1]);
                ch.songMsb = ch.pendingMsb;
                if (ch.pendingMsb == kMelodyBank || ch.pendingMsb == kDrumBank) {
                    // The LSB a default or replaced voice took is none of the
                    // song's: the song's own bank plays with its own LSB, as
                    // the image writes it.
                    if (ch.defaulted) ch.voice.lsb = ch.songLsb;
                    ch.defaulted = false;
                }
            } else if (e.data[0] == 32) {
                ch.pendingLsb = e.data[1];
                ch.songLsb = e.data[1];
            }
            break;
        case 0xC0:
            ch.lastAdded = kNone;
            ch.voice.program = e.data[0];
            // A program change in the song's own user or drum bank plays with
            // the song's LSB, as the image writes it, not with one the import
            // gave an earlier voice (a default one, a drum set's).
            if (ch.songMsb == kMelodyBank || ch.songMsb == kDrumBank) {
                ch.voice.msb = ch.songMsb;
                ch.voice.lsb = ch.songLsb;
                ch.defaulted = false;
            }
            if (ch.pendingMsb != kNone) ch.voice.msb = ch.pendingMsb;
            if (ch.pendingLsb != kNone) ch.voice.lsb = ch.pendingLsb;
            ch.pendingMsb = ch.pendingLsb = kNone;
            break;
        default:
            break;
        }
    }

    // A note-on on `channel` with key `key`: settles the channel's voice on
    // the user banks and lists it once.
    void AddVoice(int channel, uint8_t key)
    {
        SurveyChannel& ch = m_survey[channel];
        Voice& v = ch.voice;
        const bool drumChannel = channel == kDrumChannel;
        const bool drumKey = key >= 13 && key <= 91;
        if (v.program == kNone) {
            const Voice d = DefaultVoice(channel);
            v.msb = d.msb;
            v.lsb = d.lsb;
            v.program = d.program;
            ch.defaulted = true;
        }
        if (v.lsb == kNone) v.lsb = 0;
        if (v.msb == kNone) {
            if (drumChannel) {
                v = Voice{kDrumBank, 0, 2, 0};
            } else {
                v.msb = kMelodyBank;
                v.lsb = 1;
            }
            ch.defaulted = true;
        }
        bool candidate = false;
        uint8_t candidateKey = 0;
        if (v.msb == kDrumBank) {
            candidate = drumKey;
            candidateKey = key;
        } else if (v.msb == kMelodyBank) {
            candidate = true;
        } else {
            if (drumChannel) {
                v = Voice{kDrumBank, 0, 2, 0};
                candidate = drumKey;
                candidateKey = key;
            } else {
                v.msb = kMelodyBank;
                v.lsb = 1;
                candidate = true;
            }
            ch.defaulted = true;
        }
        if (!candidate) return;

        if (v.msb == kMelodyBank) {
            if (ch.defaulted) v.lsb = 1;
            if (v.lsb > 10) v.lsb = 1;
            if (v.lsb == 10) return; // the preset bank: nothing to declare
        } else {
            if (ch.defaulted) {
                v.lsb = 0;
                v.program = 2;
            }
            if (v.lsb != 0) v.lsb = 0;
            if (v.program > 10) v.program = 2;
            if (v.program == 10) return;
        }
        const Voice listed{v.msb, v.lsb, v.program, candidateKey};
        for (const Voice& known : m_voices) {
            if (std::memcmp(&known, &listed, sizeof listed) == 0) return;
        }
        if (listed.msb != kDrumBank && listed.program == ch.lastAdded) return;
        if (m_voices.size() >= kMaxVoices) return;
        m_voices.push_back(listed);
        ch.lastAdded = listed.program;
    }

    void SurveySysEx(const SmfEvent& e)
    {
        const uint8_t* b = nullptr;
        std::size_t n = 0;
        if (!SysExBody(e, b, n)) return;
        if (IsMasterVolume(b, n)) {
            if (m_headVolume == kNone) {
                if (b[5] > 127) throw kMalformed;
                m_headVolume = b[5];
            }
            return;
        }
        if (n < 5 || b[0] != ts::kMakerId) return;
        if (b[3] == ts::kCmdResource && b[4] == ts::kSubVoiceDef) {
            m_voiceDeclsPresent = true;
        } else if (b[3] == ts::kCmdSong && b[4] == ts::kSubChannelSetup) {
            m_channelSetup.assign(e.raw, e.raw + e.rawSize);
        } else if (b[3] == ts::kCmdSong && b[4] == ts::kSubInfoBlock) {
            m_infoBlock.assign(e.raw, e.raw + e.rawSize);
        }
    }

    void SurveyMeta(const SmfEvent& e)
    {
        switch (e.metaType) {
        case ts::kMetaTickLength:
            if (e.tick == 0) m_tempoAtZero = true;
            break;
        case ts::kMetaTimeSignature:
            if (e.tick == 0) m_timeSignatureAtZero = true;
            break;
        case ts::kMetaText:
            if (e.size >= 4 && std::memcmp(e.data, "KFln", 4) == 0) TakeLyricHeader(e.data, e.size);
            break;
        case ts::kMetaCopyright:
            m_info.SetCopyright(std::string_view(reinterpret_cast<const char*>(e.data), e.size));
            m_info.SetCopyStatus(1);
            m_info.SetCopyrightFlag(0);
            break;
        case ts::kMetaSequencer:
            // The channel-status meta event: 43 02 00 04 and 16 channel bytes.
            if (e.size >= 20 && e.data[0] == 0x43 && e.data[1] == 0x02 && e.data[2] == 0x00 && e.data[3] == 0x04) {
                for (int c = 0; c < ts::kChannelCount; ++c)
                    m_channelStatus[c] = static_cast<uint8_t>((e.data[4 + c] & 3) << 4);
                m_channelStatusFound = true;
            }
            break;
        default:
            break;
        }
    }

    // "KFln:" <language> ":" then up to six fields separated by ':'.
    void TakeLyricHeader(const uint8_t* d, std::size_t n)
    {
        const bool language = n >= 8 && d[7] == ':' && d[5] != ':';
        std::size_t pos = language ? 8 : 6;
        std::string fields[CContentsText::kTexts];
        for (std::string& field : fields) {
            if (pos >= n) break;
            const void* colon = std::memchr(d + pos, ':', n - pos);
            const std::size_t stop = colon ? static_cast<std::size_t>(static_cast<const uint8_t*>(colon) - d) : n;
            field.assign(reinterpret_cast<const char*>(d + pos), std::min(stop - pos, kMaxText));
            pos = colon ? stop + 1 : n;
        }
        m_lyric.Reset();
        m_lyric.SetTitle(fields[0]);
        m_lyric.SetComposer(fields[1]);
        m_lyric.SetLyricist(fields[2]);
        m_lyric.SetArranger(fields[3]);
        m_lyric.SetArtist(fields[4]);
        // The sixth field has no tag and never reaches the image.
        if (language) {
            const int code = ts::LanguageCodeIndex(static_cast<char>(std::toupper(d[5])),
                                                   static_cast<char>(std::toupper(d[6])));
            if (code >= 0) m_info.SetTextCodeType(static_cast<uint8_t>(code));
        }
    }

    // ---- the head events -------------------------------------------------

    void WriteHead()
    {
        CByteStream& s = m_out->Stream();

        m_out->At(0);
        ts::SongInfoBytes song;
        song.contentsClass = m_info.GetContentsClass();
        song.contentsType = m_info.GetContentsType();
        song.codeType = 1;
        song.copyStatus = m_info.GetCopyStatus();
        song.copyCount = m_info.GetCopyCount();
        ts::WriteSongInfoSysEx(s, song);

        m_out->At(0);
        if (!m_channelSetup.empty()) {
            s.Write(m_channelSetup.data(), m_channelSetup.size());
        } else {
            if (m_channelStatusFound) m_param.flags |= CNV_FLAG_CHANNEL_STATUS_META;
            ts::WriteChannelSetupSysEx(s, m_channelStatus);
        }

        if (!m_infoBlock.empty()) {
            m_out->At(0);
            s.Write(m_infoBlock.data(), m_infoBlock.size());
        } else {
            WriteInfoTexts();
        }

        m_out->At(0);
        ts::WriteMasterVolumeSysEx(s, m_headVolume == kNone ? kDefaultMasterVolume : m_headVolume);

        if (!m_voiceDeclsPresent) {
            static const uint8_t kZeroVoice[kVoiceDataBytes] = {};
            for (const Voice& v : m_voices) {
                m_out->At(0);
                ts::WriteVoiceDefSysEx(s, ts::kFormSong, {v.msb, v.lsb, v.program, v.drumKey, ts::kVoiceTypeFm},
                                       kZeroVoice, sizeof kZeroVoice);
            }
        }

        if (!m_tempoAtZero) {
            m_out->At(0);
            ts::WriteNativeTempoSysEx(s, ts::kDefaultNativeTempo);
            m_tempo = ts::kDefaultNativeTempo;
        }
        if (!m_timeSignatureAtZero) {
            m_out->At(0);
            m_out->Bytes(ts::kDefaultTimeSignature, sizeof ts::kDefaultTimeSignature);
            m_numerator = 4;
            m_denominatorPower = 2;
        }
        m_headVolume2 = m_headVolume;
    }

    void WriteInfoTexts()
    {
        const CContentsText& t = m_lyric;
        const std::pair<std::string_view, const std::string*> items[] = {
            {"ST", &t.GetTitle()},        {"SW", &t.GetComposer()},        {"WW", &t.GetLyricist()},
            {"AW", &t.GetArranger()},     {"AN", &t.GetArtist()},          {"VN", &m_info.GetVendorName()},
            {"CN", &m_info.GetCarrierName()}, {"CA", &m_info.GetCategoryName()}, {"CR", &m_info.GetCopyright()},
            {"CD", &m_info.GetCreationDate()}, {"UD", &m_info.GetRevisionDate()},
        };
        CByteStream list;
        for (const auto& [tag, text] : items) {
            if (!text->empty()) ts::AppendInfoItem(list, tag, text->data(), text->size());
        }
        if (list.GetPosition() == 0) return;
        CByteStream block;
        ts::AppendInfoBlock(block, m_info.GetTextCodeType(), list.GetData(), static_cast<std::size_t>(list.GetPosition()));
        m_out->At(0);
        ts::WriteInfoBlockSysEx(m_out->Stream(), block.GetData(), static_cast<std::size_t>(block.GetPosition()));
    }

    // ---- pass 2 ----------------------------------------------------------

    struct OutChannel {
        uint8_t msb = kNone;
        uint8_t lsb = kNone;
        uint8_t program = kNone;
        int msbAt = 0;   // output position of the last bank value bytes (0: unknown)
        int lsbAt = 0;
        // A program change has played the LSB at lsbAt since it was written:
        // changing that byte would change the voice of that program change.
        bool lsbPlayed = false;
        bool replacedBank = false;
        // The bank is the default voice's, put before the channel's first
        // note: the song selected none of it.
        bool defaultBank = false;
        bool programSeen = false;
        uint8_t rpnMsb = kNone;
        uint8_t rpnLsb = kNone;
        bool bendRange = false;
        // The bank the song itself selects, as its bank selects give it.
        uint8_t songMsb = kNone;
        uint8_t songLsb = kNone;
    };

    void Convert(const SmfEvent& e)
    {
        if (e.IsChannel()) {
            ConvertChannelEvent(e);
        } else if (e.status == 0xF0) {
            ConvertSysEx(e);
        } else if (e.status == 0xFF) {
            ConvertMeta(e);
        }
        // Every other system byte, 0xF7 events included, is dropped.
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

    void Adjusted() { m_param.flags |= CNV_WARN_BANK_ADJUSTED; }

    // Brings a bank value of the channel to `value`: writes the control
    // change when none was written, else changes the byte written last when
    // it is still known.
    void ForceBank(uint64_t tick, int channel, uint8_t controller, uint8_t value)
    {
        OutChannel& ch = m_channels[channel];
        uint8_t& current = controller == 0 ? ch.msb : ch.lsb;
        int& at = controller == 0 ? ch.msbAt : ch.lsbAt;
        if (current == value) return;
        if (current == kNone) {
            at = m_out->Control(tick, static_cast<uint8_t>(channel), controller, value);
            Adjusted();
        } else if (at) {
            m_out->Overwrite(at, value);
            at = 0;
            Adjusted();
        }
        current = value;
    }

    void ConvertChannelEvent(const SmfEvent& e)
    {
        const int c = e.Channel();
        OutChannel& ch = m_channels[c];
        switch (e.Kind()) {
        case 0x80:
        case 0x90:
            ConvertNote(e);
            return;
        case 0xA0:
        case 0xD0:
        case 0xE0:
            Copy(e);
            return;
        case 0xC0:
            ConvertProgram(e);
            return;
        default:
            break;
        }
        // Control changes.
        const uint8_t controller = e.data[0];
        const uint8_t value = e.data[1];
        switch (controller) {
        case 0: {
            ch.songMsb = value;
            uint8_t msb = MapBankMsb(value);
            if (msb == kMelodyBank || msb == kDrumBank) {
                // The LSB the import wrote for a replaced bank is none of the
                // song's: the song's own bank plays with its own LSB (0 where
                // it selects none).
                if (ch.replacedBank || ch.defaultBank) {
                    ch.msbAt = m_out->Control(e.tick, static_cast<uint8_t>(c), 0, msb);
                    ch.msb = msb;
                    ch.replacedBank = false;
                    ch.defaultBank = false;
                    ChangeLsb(e.tick, c, ch.songLsb == kNone ? 0 : ch.songLsb);
                    return;
                }
            } else {
                msb = c == kDrumChannel ? kDrumBank : kMelodyBank;
                ch.replacedBank = true;
                Adjusted();
            }
            ch.msbAt = m_out->Control(e.tick, static_cast<uint8_t>(c), 0, msb);
            ch.msb = msb;
            return;
        }
        case 32:
            ch.songLsb = value;
            ch.lsbAt = m_out->Control(e.tick, static_cast<uint8_t>(c), 32, value);
            ch.lsbPlayed = false;
            ch.lsb = value;
            return;
        case 55:
            if (e.tick == 0 && !ch.programSeen) {
                m_out->Control(e.tick, static_cast<uint8_t>(c), 55, value > 16 ? 16 : value);
            } else {
                m_param.flags |= CNV_ERR_DURATION_RANGE;
            }
            return;
        case 98:
        case 99:
            ClearRpn(ch);
            return;
        case 101:
        case 100: {
            if (value != 0) {
                ClearRpn(ch);
                return;
            }
            (controller == 101 ? ch.rpnMsb : ch.rpnLsb) = 0;
            if (ch.rpnMsb == 0 && ch.rpnLsb == 0) ch.bendRange = true;
            return;
        }
        case 6:
            if (ch.bendRange && value <= 24) {
                m_out->Control(e.tick, static_cast<uint8_t>(c), 101, 0);
                m_out->Control(e.tick, static_cast<uint8_t>(c), 100, 0);
                m_out->Control(e.tick, static_cast<uint8_t>(c), 6, value);
            }
            return;
        case 38:
            return;
        default:
            Copy(e);
            return;
        }
    }

    static void ClearRpn(OutChannel& ch)
    {
        ch.rpnMsb = ch.rpnLsb = kNone;
        ch.bendRange = false;
    }

    void ConvertNote(const SmfEvent& e)
    {
        const int c = e.Channel();
        OutChannel& ch = m_channels[c];
        if (ch.program == kNone) {
            const Voice d = DefaultVoice(c);
            ForceBank(e.tick, c, 0, d.msb);
            ForceBank(e.tick, c, 32, d.lsb);
            const uint8_t program = d.program;
            m_out->Channel(e.tick, static_cast<uint8_t>(0xC0 | c), &program, 1);
            ch.lsbPlayed = true;
            ch.program = program;
            // The bank is the import's, as a replaced one is: a later bank
            // select of the song's plays with the song's own LSB.
            ch.defaultBank = true;
            Adjusted();
        }
        uint16_t& sounding = m_sounding[static_cast<std::size_t>(c) * 128 + e.data[0]];
        bool write = false;
        if (e.Kind() == 0x90 && e.data[1] > 0) {
            write = sounding == 0;
            if (sounding < 0xFFFF) ++sounding;
        } else {
            // A note-off for a key that sounds nowhere stays at zero, so that
            // later notes of that key are not taken as tied.
            if (sounding > 0) --sounding;
            write = sounding == 0;
        }
        if (write) {
            Copy(e);
        } else {
            m_param.flags |= CNV_WARN_SMF_NOTES_TIED;
        }
        m_headVolume2 = kNone;
    }

    void ConvertProgram(const SmfEvent& e)
    {
        const int c = e.Channel();
        OutChannel& ch = m_channels[c];
        uint8_t p = e.data[0];
        ch.programSeen = true;
        // The bank LSB the import wrote for an earlier voice (the default
        // voice, whose bank is none of the song's, or a drum set's LSB 0) is
        // none of the song's either: a program change in the song's own user
        // or drum bank plays in it with the song's LSB (0 where it selects
        // none). A replaced bank is the General MIDI bank's (below).
        const uint8_t songMsb = ch.songMsb == kNone ? kNone : MapBankMsb(ch.songMsb);
        if (!ch.replacedBank && (songMsb == kMelodyBank || songMsb == kDrumBank)) {
            if (ch.msb != songMsb) {
                ch.msbAt = m_out->Control(e.tick, static_cast<uint8_t>(c), 0, songMsb);
                ch.msb = songMsb;
            }
            // (The drum bank has LSB 0 only; a melody LSB above 10 plays
            // the General MIDI voices of LSB 1.)
            const uint8_t songLsb = ch.songLsb == kNone ? 0 : ch.songLsb;
            const uint8_t lsb = songMsb == kDrumBank ? 0 : songLsb >= 11 ? 1 : songLsb;
            if ((ch.lsb == kNone ? 0 : ch.lsb) != lsb) {
                ChangeLsb(e.tick, c, lsb);
                if (lsb != songLsb) Adjusted();
            }
        }
        ch.defaultBank = false;
        if (p > 10 && ch.msb == kDrumBank) {
            p = 2;
            Adjusted();
        }
        if (ch.msb == kMelodyBank) {
            if (ch.replacedBank) {
                SetLsb(e.tick, c, 1);
            } else if (ch.lsb != kNone && ch.lsb >= 11 && ch.lsbAt) {
                ChangeLsb(e.tick, c, 1);
                Adjusted();
            }
        } else if (ch.msb == kDrumBank) {
            if (ch.replacedBank) {
                SetLsb(e.tick, c, 0);
                if (p != 2) {
                    p = 2;
                    Adjusted();
                }
            } else if (ch.lsb != kNone && ch.lsb != 0 && ch.lsbAt) {
                ChangeLsb(e.tick, c, 0);
                Adjusted();
            }
        } else {
            const bool drum = c == kDrumChannel;
            const uint8_t msb = drum ? kDrumBank : kMelodyBank;
            if (drum && p != 2) {
                p = 2;
                Adjusted();
            }
            ch.replacedBank = true;
            ch.msbAt = m_out->Control(e.tick, static_cast<uint8_t>(c), 0, msb);
            ch.msb = msb;
            Adjusted();
            SetLsb(e.tick, c, drum ? 0 : 1);
        }
        m_out->Channel(e.tick, static_cast<uint8_t>(0xC0 | c), &p, 1);
        ch.lsbPlayed = true;
        ch.program = p;
        NoteVoiceChange(e.tick, c, e.data[0], p);
    }

    // The voice a program change of the image plays, as the image is read:
    // a bank LSB it does not select is 0, a drum program above 9 is the
    // drum set of program 2, and the melody bank's LSB 10 (the preset
    // voices) is LSB 1.
    static CnvVoiceChange PlayedVoice(uint8_t msb, uint8_t lsb, uint8_t program)
    {
        CnvVoiceChange v{};
        v.msb = msb == kNone ? 0 : msb;
        v.lsb = lsb == kNone ? 0 : lsb;
        v.program = program;
        if (v.msb == kDrumBank && v.program > 9) v.program = 2;
        if (v.msb == kMelodyBank && v.lsb == 10) v.lsb = 1;
        return v;
    }

    // Whether a song's selection plays the voice `played` as the format
    // reads it: banks 0x7A and 0x7B are the user banks 0x7C and 0x7D, and
    // the General MIDI bank (bank 0, LSB 0, or none selected) plays the
    // General MIDI voices of bank 0x7C, LSB 1, by program, and on the drum
    // channel its program 0, the standard drum set, which bank 0x7D holds
    // as program 2.
    static bool SameVoice(int channel, uint8_t songMsb, uint8_t songLsb, uint8_t songProgram,
                          const CnvVoiceChange& played)
    {
        uint8_t msb = songMsb == kNone ? 0 : MapBankMsb(songMsb);
        uint8_t lsb = songLsb == kNone ? 0 : songLsb;
        uint8_t program = songProgram;
        if (msb == 0 && lsb == 0 && channel != kDrumChannel) {
            msb = kMelodyBank;
            lsb = 1;
        } else if (msb == 0 && lsb == 0 && program == 0) {
            msb = kDrumBank;
            program = 2;
        }
        return msb == played.msb && lsb == played.lsb && program == played.program;
    }

    // A program change the image plays with another voice than the song
    // selects (`songProgram` with the channel's bank selects): kept for the
    // program to name.
    void NoteVoiceChange(uint64_t tick, int c, uint8_t songProgram, uint8_t program)
    {
        const OutChannel& ch = m_channels[c];
        CnvVoiceChange change = PlayedVoice(ch.msb, ch.lsb, program);
        if (SameVoice(c, ch.songMsb, ch.songLsb, songProgram, change)) return;
        change.tick = static_cast<uint32_t>(std::min<uint64_t>(tick, UINT32_MAX));
        change.channel = static_cast<uint8_t>(c);
        change.songMsb = ch.songMsb == kNone ? CNV_NO_BANK : ch.songMsb;
        change.songLsb = ch.songLsb == kNone ? CNV_NO_BANK : ch.songLsb;
        change.songProgram = songProgram;
        m_voiceChanges.Add(change);
    }

    // The bank LSB of a replaced bank: written when none was, else changed
    // when it differs (ChangeLsb).
    void SetLsb(uint64_t tick, int c, uint8_t value)
    {
        OutChannel& ch = m_channels[c];
        if (ch.lsb == kNone) {
            ch.lsbAt = m_out->Control(tick, static_cast<uint8_t>(c), 32, value);
            ch.lsbPlayed = false;
            ch.lsb = value;
            Adjusted();
        } else if (ch.lsb != value) {
            ChangeLsb(tick, c, value);
            Adjusted();
        }
    }

    // Makes the LSB in force `value`: the byte written last changed while
    // no program change has played it yet; else (a program change before
    // plays it, or it is not known) a bank select LSB written at `tick`,
    // so that the program changes before keep their voices.
    void ChangeLsb(uint64_t tick, int c, uint8_t value)
    {
        OutChannel& ch = m_channels[c];
        if (ch.lsb == value) return;
        if (ch.lsbAt && !ch.lsbPlayed) {
            m_out->Overwrite(ch.lsbAt, value);
            ch.lsbAt = 0;
        } else {
            ch.lsbAt = m_out->Control(tick, static_cast<uint8_t>(c), 32, value);
            ch.lsbPlayed = false;
        }
        ch.lsb = value;
    }

    void ConvertSysEx(const SmfEvent& e)
    {
        const uint8_t* b = nullptr;
        std::size_t n = 0;
        if (!SysExBody(e, b, n)) return; // no closing F7
        if (IsMasterVolume(b, n)) {
            const uint8_t volume = b[5];
            if (m_headVolume2 != kNone) {
                const bool repeat = volume == m_headVolume2;
                m_headVolume2 = kNone;
                if (repeat) return; // the head carries it already
            }
            if (volume > 127) return;
            m_out->At(e.tick);
            ts::WriteMasterVolumeSysEx(m_out->Stream(), volume);
            return;
        }
        if (n < 5 || b[0] != ts::kMakerId) return; // universal and other makers' messages
        const uint8_t command = b[3];
        const uint8_t sub = b[4];
        if (command == ts::kCmdResource) {
            if (AcceptSetting(b, n, sub)) Copy(e);
            return;
        }
        if (sub == ts::kSubSongInfo || sub == ts::kSubChannelSetup || sub == ts::kSubInfoBlock
            || sub == ts::kSubNativeTempo)
            return; // the head carries these
        Copy(e);
    }

    // The device-setting messages 43 .. .. 7F <sub>: which are kept.
    bool AcceptSetting(const uint8_t* b, std::size_t n, uint8_t sub)
    {
        auto at = [&](std::size_t i) { return i < n ? static_cast<int>(b[i]) : -1; };
        bool ok = false;
        switch (sub) {
        case 0x01: ok = at(9) >= 0 && at(9) <= 3; break;
        case 0x03:
        case 0x0C:
        case 0x20: return true;
        case 0x05: ok = at(5) >= 1 && at(5) <= 32; break;
        case 0x07: ok = at(5) >= 0 && at(5) <= 2; break;
        case 0x08:
        case 0x09: ok = at(5) == 0 || at(5) == 1; break;
        case 0x0B: ok = at(5) >= 1 && at(5) <= 32 && at(6) >= 0 && at(6) <= 2; break;
        case 0x10: ok = at(5) >= 0 && at(5) <= 15; break;
        default: return false; // not a setting the chip takes; no warning
        }
        if (!ok) m_param.flags |= CNV_ERR_DURATION_RANGE;
        return ok;
    }

    void WriteSectionCue(uint64_t tick, std::string_view prefix, char letter)
    {
        uint8_t text[7];
        std::memcpy(text, prefix.data(), 6);
        text[6] = static_cast<uint8_t>(letter);
        m_out->Meta(tick, ts::kMetaCuePoint, text, sizeof text);
    }

    void ConvertMeta(const SmfEvent& e)
    {
        switch (e.metaType) {
        case ts::kMetaMarker:
        case ts::kMetaKeySignature:
            Copy(e);
            return;
        case ts::kMetaEndOfTrack:
            // One end of track closes the image, at the latest end of any
            // track (see Finish).
            return;
        case ts::kMetaCuePoint:
            if (m_section && e.size == 4 && std::memcmp(e.data, "STOP", 4) == 0) {
                WriteSectionCue(e.tick, ts::kCuePartStop, m_section);
                m_section = 0;
            }
            Copy(e);
            return;
        case ts::kMetaSequencer:
            ConvertSequencer(e);
            return;
        case ts::kMetaTickLength:
            ConvertTempo(e);
            return;
        case ts::kMetaTimeSignature:
            if (e.size < 2 || (e.data[0] == m_numerator && e.data[1] == m_denominatorPower)) return;
            m_numerator = e.data[0];
            m_denominatorPower = e.data[1];
            Copy(e);
            return;
        default:
            return; // texts, copyright (both in the head) and every other meta event
        }
    }

    void ConvertSequencer(const SmfEvent& e)
    {
        const uint8_t* d = e.data;
        if (e.size == 0 || d[0] != 0x43) {
            Copy(e);
            return;
        }
        if (e.size >= 3 && d[1] == 0x7B && d[2] == 0x01) {
            Copy(e); // chord name
            return;
        }
        if (e.size < 4 || d[1] != 0x7B || d[2] != 0x02) return;
        // The section meta event: close the open section, open the new one.
        if (m_section) {
            WriteSectionCue(e.tick, ts::kCuePartStop, m_section);
            m_section = 0;
        }
        static constexpr char kLetters[8] = {'I', 'E', 0, 'A', 'B', 'S', 'K', 'R'};
        const int code = d[3] & 0x0F;
        if (code > 7 || !kLetters[code]) return;
        WriteSectionCue(e.tick, ts::kCuePartStart, kLetters[code]);
        m_section = kLetters[code];
    }

    void ConvertTempo(const SmfEvent& e)
    {
        if (e.size < 3) throw kMalformed;
        // A tempo the chip does not play is played at the nearer bound; the
        // program names such tempos from the file.
        const uint32_t t = smfcheck::ImportTempo((static_cast<uint32_t>(e.data[0]) << 16) | (e.data[1] << 8) | e.data[2]);
        // Microseconds per tick, rounded half up.
        const uint64_t perTick = (2ull * t + m_division) / (2ull * m_division);
        m_out->At(e.tick);
        ts::WriteTickLength(m_out->Stream(), static_cast<uint32_t>(perTick));
        if (t != m_tempo) {
            m_out->At(e.tick);
            ts::WriteNativeTempoSysEx(m_out->Stream(), t);
            m_tempo = t;
        }
    }

    CnvParam& m_param;
    const int m_contentsClass;
    CVoiceChangeLog& m_voiceChanges;
    uint32_t m_status = CNV_ERR_FAILED;
    uint16_t m_division = 0;
    COutputTrack* m_out = nullptr;

    CContentsInfo m_info;
    CContentsText m_lyric;
    SurveyChannel m_survey[16];
    std::vector<Voice> m_voices;
    uint8_t m_headVolume = kNone;
    bool m_tempoAtZero = false;
    bool m_timeSignatureAtZero = false;
    bool m_voiceDeclsPresent = false;
    std::vector<uint8_t> m_channelSetup;
    std::vector<uint8_t> m_infoBlock;
    uint8_t m_channelStatus[ts::kChannelCount] = {};
    bool m_channelStatusFound = false;

    OutChannel m_channels[16];
    std::array<uint16_t, 16 * 128> m_sounding{};
    uint8_t m_headVolume2 = kNone;
    uint32_t m_tempo = 0;
    uint8_t m_numerator = 0;
    uint8_t m_denominatorPower = 0;
    char m_section = 0;
};

} // namespace smfcnv::importer
