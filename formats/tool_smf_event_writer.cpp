/*
 * Builds a one-track SMF image in a byte stream: head events at delta time 0, then the song's
 * items, then the end of track. Calls must follow the order of the bytes: Begin, the Head methods,
 * Item for the items by rising tick, and Finish, which fills in the track length Begin left open.
 * The tick length, tempo and time signature written in the head are remembered, so the event pass
 * can drop an event that merely repeats them. Delta times come from one running clock, m_lastTime,
 * and sounding notes wait in a heap until a later item or Finish ends them.
 */
#include "formats/tool_smf_event_writer.h"

#include "core/chunks/byte_stream.h"
#include "core/document/contents_info.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/named_block.h"
#include "core/chunks/setup_data.h"
#include "core/voices/voice_item.h"
#include "core/chunks/wave_item.h"
#include "formats/vlq.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace sq::toolsmf {

namespace {

// The caller passes the type byte because the two device forms build it differently; the casts
// keep the low eight bits of each number.
VoiceDefHead HeadOfVoice(const CVoiceItem& voice, uint8_t type)
{
    VoiceDefHead head;
    head.bankMsb = static_cast<uint8_t>(voice.GetBankMSB());
    head.bankLsb = static_cast<uint8_t>(voice.GetBankLSB());
    head.program = static_cast<uint8_t>(voice.GetProgram());
    head.drumKey = static_cast<uint8_t>(voice.GetNote());
    head.type = type;
    return head;
}

} // namespace

bool WriteVoiceItemDefZR5(CByteStream& out, const CVoiceItem& voice)
{
    // The parameters are joined in one buffer: AL first when present, then either PCM or FM. PCM
    // takes the place reserved for FM, so kPcmSize and GetFmParamsSize() must not exceed kFmSize.
    const bool pcm = voice.GetKind() == 1;
    const bool al = voice.IsAL();
    // Here the PCM bit is added to the FM or AL type, whereas the ZR-3 form below uses
    // kVoiceTypePcm alone.
    const VoiceDefHead head =
        HeadOfVoice(voice, static_cast<uint8_t>((al ? kVoiceTypeAlFm : kVoiceTypeFm) | (pcm ? kVoiceTypePcm : 0)));
    uint8_t data[CVoiceItem::kAlSize + CVoiceItem::kFmSize];
    std::size_t size = 0;
    if (al) {
        std::memcpy(data, voice.GetAlParams(), CVoiceItem::kAlSize);
        size = CVoiceItem::kAlSize;
    }
    if (pcm) {
        std::memcpy(data + size, voice.GetPcmParams(), CVoiceItem::kPcmSize);
        size += CVoiceItem::kPcmSize;
    } else {
        std::memcpy(data + size, voice.GetFmParams(), voice.GetFmParamsSize());
        size += voice.GetFmParamsSize();
    }
    return WriteVoiceDefSysEx(out, kFormZr5Voice, head, data, size);
}

bool WriteVoiceItemDefZR3(CByteStream& out, const CVoiceItem& voice)
{
    const bool pcm = voice.GetKind() == 1;
    const VoiceDefHead head = HeadOfVoice(voice, pcm ? kVoiceTypePcm : kVoiceTypeFm);
    if (pcm) return WriteVoiceDefSysEx(out, kFormSong, head, voice.GetPcmParams(), CVoiceItem::kPcmSize);
    return WriteVoiceDefSysEx(out, kFormSong, head, voice.GetFmParams(), voice.GetFmParamsSize());
}

// The stream is held by reference and must outlive the writer.
CToolSmfEventWriter::CToolSmfEventWriter(CByteStream& out, int failure, Rules rules)
    : m_out(out), m_failure(failure), m_rules(rules)
{
}

void CToolSmfEventWriter::Require(bool ok) const
{
    // Turns a helper's false into the exception. Bytes already written stay in the stream, such as
    // the delta byte HeadEvent put before a refused message.
    if (!ok) throw m_failure;
}

void CToolSmfEventWriter::Begin(uint16_t division)
{
    // Remembers where the length field lies; without it Finish would have no place to patch.
    m_lengthField = WriteImageHead(m_out, division);
}

void CToolSmfEventWriter::Finish()
{
    // Notes end first, which moves m_lastTime to the last note's end; `until` is ignored when
    // `all` is set. The open part then closes at that time and not in the middle of a sounding
    // note.
    EndNotes(0, true);
    ClosePart(m_lastTime);
    // With the last event at 1440, an end-of-track item at 1920 gives a delta of 480, while one at
    // 1000 gives 0, so the track is never cut short of its last event.
    Delta(m_haveEndOfTrack && m_endOfTrack > m_lastTime ? m_endOfTrack : m_lastTime);
    WriteEndOfTrack(m_out);
    PatchTrackLength(m_out, m_lengthField);
}

// ---- the head ------------------------------------------------------------------

void CToolSmfEventWriter::HeadEvent()
{
    // Zero as a one-byte delta time. It bypasses Delta, so the clock stays at 0 for the first item
    // of the event pass.
    m_out.WriteByte(0x00);
}

void CToolSmfEventWriter::HeadTickLength(uint32_t microsecondsPerTick)
{
    HeadEvent();
    Require(WriteTickLength(m_out, microsecondsPerTick));
    // Meta compares against this and drops a tick-length event that would set the same value
    // again.
    m_lastTickLength = microsecondsPerTick;
}

void CToolSmfEventWriter::HeadSongRecord(uint8_t sub, const uint8_t* body, std::size_t size)
{
    HeadEvent();
    // With no head bytes the whole body is packed to seven-bit form, so it may hold bytes of any
    // value.
    Require(WriteMakerSysEx(m_out, kFormSong, kCmdSong, sub, nullptr, 0, body, size));
}

void CToolSmfEventWriter::HeadTunletInfo(const std::string& text)
{
    if (text.empty()) return;
    HeadSongRecord(kSubTunletInfo, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void CToolSmfEventWriter::HeadInfoBlock(const InfoTextItem* texts, std::size_t count, const CContentsInfo& info,
                                        bool editStatus, bool languageCode, InfoTextWriter writeText)
{
    const uint8_t code = info.GetTextCodeType();
    // `first` takes the items in the text code, `second` the binary ones. They are collected apart
    // because a block carries one code for all its items.
    CByteStream first;
    CByteStream second;
    for (std::size_t i = 0; i < count; ++i) {
        const InfoTextItem& item = texts[i];
        // Skipped before the tag is written, since a tag without length and value would shift the
        // reading of every item after it.
        if (item.text.empty()) continue;
        // Only the tag is written here; writeText has to add the length and the bytes. The tag
        // must hold at least two characters.
        first.Write(item.tag.data(), 2);
        Require(writeText(first, item.text, code, item.convert));
    }
    // For a binary text code both kinds go into `first` and `second` stays empty, which gives one
    // block instead of two.
    CByteStream& binary = code == kCodeTypeBinary ? first : second;
    if (editStatus) {
        const uint8_t edit = info.GetEditStatus();
        Require(AppendInfoItem(binary, "ES", &edit, 1));
    }
    const uint8_t dv = info.GetDvValue();
    if (dv == 0 || dv == 1) Require(AppendInfoItem(binary, "DV", &dv, 1));
    if (languageCode && code != kCodeTypeBinary) {
        const uint8_t lc[2] = {info.GetLcFirst(), info.GetLcSecond()};
        Require(AppendInfoItem(second, "LC", lc, 2));
    }

    CByteStream blocks;
    if (first.GetSize() > 0) AppendInfoBlock(blocks, code, first.GetData(), static_cast<std::size_t>(first.GetSize()));
    if (second.GetSize() > 0)
        AppendInfoBlock(blocks, kCodeTypeBinary, second.GetData(), static_cast<std::size_t>(second.GetSize()));
    // With no item at all the record is left out entirely.
    if (blocks.GetSize() == 0) return;
    HeadSongRecord(kSubInfoBlock, blocks.GetData(), static_cast<std::size_t>(blocks.GetSize()));
}

void CToolSmfEventWriter::HeadVoiceWave(const CVoiceItem& voice, uint8_t waveNumber)
{
    const uint32_t size = voice.GetWaveDataSize();
    const uint8_t* data = voice.GetWaveData();
    // PieceCount answers 1 for an empty wave, so the loop still writes one piece without data. For
    // a piece size P, 2P + 1 bytes become pieces of P, P and 1 bytes.
    const std::size_t pieces = PieceCount(size, kVoiceWavePieceBytes);
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t offset = i * kVoiceWavePieceBytes;
        const std::size_t n = std::min<std::size_t>(kVoiceWavePieceBytes, size - offset);
        uint8_t flags = static_cast<uint8_t>(voice.GetWaveRecordFormat() & kWaveFormatMask);
        // Set on all pieces but the last, so a reader knows when the wave is complete.
        if (i + 1 < pieces) flags |= kMorePieces;
        HeadEvent();
        Require(WriteVoiceWaveSysEx(m_out, waveNumber, flags, data + offset, n));
    }
}

void CToolSmfEventWriter::HeadStreamPcmWave(const CWaveItem& wave, uint8_t waveId)
{
    const uint32_t size = wave.GetDataSize();
    const uint8_t* data = wave.GetData();
    const std::size_t pieces = PieceCount(size, kWaveDataPieceBytes);
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t offset = i * kWaveDataPieceBytes;
        // A wave without data is written as one empty piece.
        const std::size_t n = data ? std::min<std::size_t>(kWaveDataPieceBytes, size - offset) : 0;
        uint8_t flags = static_cast<uint8_t>((wave.IsStereo() ? kWaveStereo : 0) | (wave.GetFormat() & kWaveFormatMask));
        if (i + 1 < pieces) flags |= kMorePieces;
        HeadEvent();
        // The sampling rate is repeated in every piece. The null pointer for an empty piece avoids
        // computing an offset from missing data.
        Require(WriteWaveDataSysEx(m_out, waveId, flags, wave.GetSamplingRate(), n ? data + offset : nullptr, n));
    }
}

void CToolSmfEventWriter::HeadWaveSlots(const CSetupData& setup)
{
    for (int slot = 0; slot < kWaveSlotsWritten; ++slot) {
        // The value goes into the message unpacked, where a byte above 0x7F would not be a data
        // byte.
        if (!setup.GetWavePanPending(slot) || setup.GetWavePanValue(slot) > 0x7F) continue;
        HeadEvent();
        WriteWaveSlotSysEx(m_out, static_cast<uint8_t>(slot), setup.GetWavePanMode(slot), setup.GetWavePanValue(slot));
    }
}

int CToolSmfEventWriter::HeadWaveTable(const CSetupData& setup, const bool used[kWaveTableEntries])
{
    int written = 0;
    for (int index = 0; index < kWaveTableEntries; ++index) {
        const CNamedBlock* entry = setup.GetBasicWave(index);
        // Both conditions matter: a voice must use the entry and the setup must hold bytes for it.
        // The written message keeps the table index, so gaps do not renumber later entries.
        if (!used[index] || !entry || !entry->GetData() || entry->GetDataSize() == 0) continue;
        HeadEvent();
        Require(WriteWaveTableSysEx(m_out, static_cast<uint8_t>(index), entry->GetData(), entry->GetDataSize()));
        ++written;
    }
    return written;
}

void CToolSmfEventWriter::HeadChannelVolumes(const CSetupData& setup)
{
    for (int ch = 0; ch < 16; ++ch) {
        // 0xFF does not fit a controller's seven-bit value, so such a channel gets no volume even
        // when one is pending.
        if (!setup.GetVolumePending(ch) || setup.GetChannelVolume(ch) == 0xFF) continue;
        HeadEvent();
        WriteChannelVolume(m_out, static_cast<uint8_t>(ch), setup.GetChannelVolume(ch));
    }
}

void CToolSmfEventWriter::HeadDefaults(std::span<CMidiItem* const> items)
{
    bool tempoAtZero = false;
    bool timeSignatureAtZero = false;
    for (const CMidiItem* item : items) {
        // Item treats an item with a skip mark as a mark and never as a message, so its bytes
        // cannot count as a setting here either.
        if (item->m_tick != 0 || item->GetSkipMark() != 0 || item->m_length == 0) continue;
        const uint8_t* data = item->GetData();
        if (data[0] == 0xF0) {
            MakerSysEx message;
            uint32_t tempo = 0;
            if (ParseMakerSysEx(data, item->m_length, message) && message.form == kFormSong &&
                DecodeNativeTempo(message, tempo))
                tempoAtZero = true;
        } else if (data[0] == 0xFF && item->m_length >= 2 && data[1] == kMetaTimeSignature) {
            timeSignatureAtZero = true;
        }
    }
    if (!tempoAtZero) {
        HeadEvent();
        Require(WriteNativeTempoSysEx(m_out, kDefaultNativeTempo));
        // Recorded as if it had come from an item: a later tempo equal to the default is dropped
        // until a different one has passed. When an item at tick 0 sets the tempo, the flag stays
        // false and that item passes.
        m_haveNativeTempo = true;
        m_nativeTempo = kDefaultNativeTempo;
    }
    if (!timeSignatureAtZero) {
        HeadEvent();
        m_out.Write(kDefaultTimeSignature, sizeof kDefaultTimeSignature);
        // SMF stores the denominator as a power of two, so 4 and 2 mean 4/4.
        m_timeNumerator = 4;
        m_timeDenominator = 2;
    }
}

// ---- the events ------------------------------------------------------------------

void CToolSmfEventWriter::Delta(uint32_t tick)
{
    // The clock never runs back. From 480, tick 600 writes 120 and moves the clock to 600; tick
    // 470 writes 0 and leaves it at 480.
    Require(WriteVlq(m_out, tick > m_lastTime ? tick - m_lastTime : 0));
    m_lastTime = std::max(m_lastTime, tick);
}

void CToolSmfEventWriter::Pass(const CMidiItem& item, std::size_t size)
{
    // The caller gives the size of the message itself, so bytes after it in the item stay out of
    // the track.
    Delta(item.m_tick);
    m_out.Write(item.GetData(), size);
}

void CToolSmfEventWriter::EndNotes(uint32_t until, bool all)
{
    while (!m_sounding.empty()) {
        const SoundingNote first = m_sounding.front();
        // A note ending exactly at `until` is ended now. When a key is struck again at tick 480,
        // the off of the note ending at 480 thus comes before the new note-on and does not silence
        // it.
        if (!all && first.end > until) break;
        std::pop_heap(m_sounding.begin(), m_sounding.end(), std::greater<>());
        m_sounding.pop_back();
        KeySound& sound = SoundOf(first.channel, first.key);
        if (sound.notes == 1 && sound.tiedUntil > first.end) {
            // The last note of its key sounds on to the end of the notes
            // tied into the key.
            m_sounding.push_back({sound.tiedUntil, first.order, first.channel, first.key});
            // The entry goes back with the later end: a note due at 480 with tiedUntil 960 is due
            // again at 960. Nothing is written and the counts stay, since the key still sounds.
            // `sound` refers into m_keys, so growing the heap does not invalidate it.
            std::push_heap(m_sounding.begin(), m_sounding.end(), std::greater<>());
            sound.tiedUntil = 0;
            continue;
        }
        // While other notes of the key sound, the tied end is kept for the last of them. Once none
        // is left it is cleared, or it would lengthen a later, unrelated strike of the key.
        if (--sound.notes == 0) sound.tiedUntil = 0;
        Delta(first.end);
        const uint8_t off[3] = {static_cast<uint8_t>(0x90 | first.channel), first.key, 0x00};
        m_out.Write(off, sizeof off);
        --m_soundingPerChannel[first.channel];
    }
}

void CToolSmfEventWriter::ClosePart(uint32_t tick)
{
    // Zero means no part is open, so callers may close without checking first.
    if (!m_openPart) return;
    Delta(tick);
    WriteCuePoint(m_out, CueTextOfMark(m_openPart, true));
    m_openPart = 0;
}

void CToolSmfEventWriter::Item(const CMidiItem& item)
{
    const uint32_t tick = item.m_tick;
    // Ends due up to this tick are written before the item itself. This keeps the track in time
    // order and needs items to arrive by rising tick.
    EndNotes(tick, false);

    const int mark = item.GetSkipMark();
    if (mark == kMarkStart) {
        Delta(tick);
        WriteCuePoint(m_out, kCueStart);
        return;
    }
    if (mark == kMarkStop) {
        // The hook runs while the part is still open, so what a derived writer adds here lands
        // before the part's stop cue.
        BeforeStop();
        ClosePart(tick);
        Delta(tick);
        WriteCuePoint(m_out, kCueStop);
        return;
    }
    if (mark >= 1 && mark <= 7) {
        // Parts do not nest: opening one closes the one before it at the same tick.
        ClosePart(tick);
        Delta(tick);
        WriteCuePoint(m_out, CueTextOfMark(static_cast<uint8_t>(mark), false));
        m_openPart = static_cast<uint8_t>(mark);
        return;
    }
    // A mark of another kind writes no cue of its own; it just ends the open part.
    if (mark != 0) {
        ClosePart(tick);
        return;
    }
    if (item.m_length == 0) return;

    const uint8_t status = item.GetByte(0);
    // Masking the channel also makes F0 and FF alike, so they are told apart after the switch. An
    // 8n item reaches neither branch and is dropped, as note ends come from the note items' end
    // times.
    switch (status & 0xF0) {
    case 0x90:
        NoteOn(item);
        return;
    case 0xB0:
        Control(item);
        return;
    case 0xC0:
        Program(item);
        return;
    case 0xE0:
        if (item.m_length < 3) return;
        Pass(item, 3);
        return;
    case 0xA0:
    case 0xD0:
        ++m_pressureLeftOut[status & 0x0F][status & 0xF0];
        return;
    default:
        break;
    }
    if (status == 0xF0)
        SysEx(item);
    else if (status == 0xFF)
        Meta(item);
}

void CToolSmfEventWriter::NoteOn(const CMidiItem& item)
{
    if (item.m_length < 3) return;
    const uint8_t channel = static_cast<uint8_t>(item.GetByte(0) & 0x0F);
    const uint8_t key = item.GetByte(1);
    KeySound& sound = SoundOf(channel, key);
    // Item has already ended the notes due by this tick, so the heap size counts what really still
    // sounds. Below the cap, overlapping notes of one key each get their own note-on and their own
    // end.
    if (m_sounding.size() >= kMaxSoundingNotes && sound.notes > 0) {
        sound.tiedUntil = std::max(sound.tiedUntil, item.GetEndTime());
        m_tiedAtCap[channel].Add(key);
        return;
    }
    // The running number makes notes with the same end leave the heap in the order they began.
    const SoundingNote note{item.GetEndTime(), m_notesBegun++, channel, key};
    m_sounding.push_back(note);
    std::push_heap(m_sounding.begin(), m_sounding.end(), std::greater<>());
    ++sound.notes;
    ++m_soundingPerChannel[channel];
    Pass(item, 3);
}

void CToolSmfEventWriter::Control(const CMidiItem& item)
{
    if (item.m_length < 3 || item.GetByte(1) == kGvChannelController) return;
    Pass(item, 3);
}

void CToolSmfEventWriter::Program(const CMidiItem& item)
{
    if (item.m_length < 2) return;
    Pass(item, 2);
}

void CToolSmfEventWriter::SysEx(const CMidiItem& item)
{
    MakerSysEx message;
    if (!ParseMakerSysEx(item.GetData(), item.m_length, message) || message.form != kFormSong) return;
    if (message.command == kCmdResource) {
        switch (message.sub) {
        case kSubMasterVolume:
            // Leaves out one master volume only; later ones are real changes during the song and
            // pass.
            if (m_rules.headHasMasterVolume && !m_masterVolumeSeen) {
                m_masterVolumeSeen = true;
                return;
            }
            break;
        case kSubStreamPcmPair:
            if (!m_rules.pairsStreamPcm) return;
            break;
        case kSubSetting09:
        case kSubWaveSlot:
        case kSubSetting10:
            break;
        default:
            return;
        }
    } else if (message.command == kCmdSong && message.sub == kSubNativeTempo) {
        uint32_t tempo = 0;
        if (!DecodeNativeTempo(message, tempo)) return;
        // After a tempo A from the head, the items A, B, A write B and A: a tempo is compared with
        // the last one in force, not with all seen.
        if (m_haveNativeTempo && tempo == m_nativeTempo) return;
        m_haveNativeTempo = true;
        m_nativeTempo = tempo;
    } else {
        return;
    }
    Pass(item, message.eventSize);
}

void CToolSmfEventWriter::Meta(const CMidiItem& item)
{
    MetaEvent meta;
    if (!ParseMetaEvent(item.GetData(), item.m_length, meta)) return;
    switch (meta.type) {
    case kMetaMarker:
    case kMetaCuePoint:
    case kMetaKeySignature:
        break;
    case kMetaTickLength: {
        uint32_t value = 0;
        if (!DecodeTickLength(meta, value) || value == m_lastTickLength) return;
        m_lastTickLength = value;
        break;
    }
    case kMetaTimeSignature: {
        if (meta.size < 2) return;
        // Numerator and denominator alone decide; a change in just the remaining bytes of the
        // event is not written.
        const bool same = meta.data[0] == m_timeNumerator && meta.data[1] == m_timeDenominator;
        m_timeNumerator = meta.data[0];
        m_timeDenominator = meta.data[1];
        if (same) return;
        break;
    }
    case kMetaSequencer:
        // Lets through the 7B 01 events of the maker, the prefix ClassifySequencerEvent reads as a
        // chord.
        if (meta.size < 3 || meta.data[0] != kMakerId || meta.data[1] != 0x7B || meta.data[2] != 0x01) return;
        break;
    case kMetaEndOfTrack:
        // Only the position is kept. An end of track written here would stand before later events,
        // so Finish writes the single one.
        m_haveEndOfTrack = true;
        m_endOfTrack = item.m_tick;
        return;
    default:
        return;
    }
    Pass(item, meta.eventSize);
}

} // namespace sq::toolsmf
