// Rebuilding the document from a decoded song (CSongImport).
#include "core/document/song_import.h"

#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/device_services.h"
#include "core/services/document_io_services.h"
#include "core/services/errors.h"
#include "core/gv/gv_voice_files.h"
#include "core/gv/gv_voice_record.h"
#include "core/services/chip_profile.h"
#include "core/voices/pcm_voice_validator.h"
#include "core/services/tool_smf_codec_services.h"
#include "core/voices/voice_library.h"
#include "core/chunks/wave_item.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// The "nothing here" value of the byte-sized fields below: the bank MSB of a free map entry, the
// id of an empty wave slot, a pan value or reservation that was not set.
constexpr int kUnset = 255;
constexpr int kDecodedWaveSlots = 33;   // stream-PCM wave slots 0..32 of a decoded setup
constexpr int kPanSlots = CSetupData::kWaveSlots;

// The installation's mode setting. In this rebuild, 1 and 2 refuse four-operator FM voices outside
// contents classes 4 and 6, 2 also leaves out stream-PCM events and waves, and only 0 and 1 let a
// mark event choose the GV channel.
int ModeSetting() { return App().GetProfileInt("Setting", "ZR-3_ModeSetting", 0); }

// Kind 0 voices are the ones whose operators select basic waveforms, kind 1 the ones whose loop
// points are checked.
bool IsFourOperatorFm(const CVoiceItem& voice) { return voice.GetKind() == 0 && voice.GetOperatorCount() == 4; }

// A deep copy of every part of a voice, its wave record included whatever
// the voice's kind.
void CopyVoiceExactly(CVoiceItem& to, const CVoiceItem& from)
{
    to.SetHeader(from.GetHeader());
    to.SetFmParams(from.GetFmParams());
    to.SetPcmParams(from.GetPcmParams());
    to.SetAlParams(from.GetAlParams());
    to.SetWaveRecord(from.GetWaveRecord(), from.GetWaveRecordSize());
}

// Copies into the voice items the target already has instead of replacing them, so pointers to
// those items, such as the ones the setup data holds, stay good after a backup is restored.
void CopyVam(CVoiceAssignMap& to, const CVoiceAssignMap& from)
{
    for (int i = 0; i < CVoiceAssignMap::kEntries; ++i) {
        to.SetBankMSB(i, from.GetBankMSB(i));
        to.SetBankLSB(i, from.GetBankLSB(i));
        to.SetProgram(i, from.GetProgram(i));
        to.SetDrumKey(i, from.GetDrumKey(i));
        to.SetZr1Voice(i, from.GetZr1VoicePtr(i));
        *to.GetZr2VoicePtr(i) = *from.GetZr2VoicePtr(i);
        CopyVoiceExactly(*to.GetVoiceItem(i), *from.GetVoiceItem(i));
    }
    // Part selections exist only for the melody entries, so this table is walked apart from the
    // whole-map loop above.
    for (int ch = 0; ch < CVoiceAssignMap::kPartChannels; ++ch)
        for (int e = 0; e < CVoiceAssignMap::kMelodyCount; ++e)
            to.SetPartSelection(ch, e, from.GetPartSelection(ch, e));
}

void SendBasicWave(int slot, const CNamedBlock& wave)
{
    // The slot is deleted on the device before the new waveform goes out, so a send replaces what
    // the slot held.
    Device().SendDeleteWaveTableData(slot);
    Device().SendWaveTableData(slot, wave.GetData(), wave.GetDataSize());
}

void SendStreamWave(const CWaveItem& wave)
{
    DeviceWaveData data;
    data.id = static_cast<uint8_t>(wave.GetWaveId());
    data.stereo = wave.IsStereo() != 0;
    data.format = wave.GetFormat();
    data.samplingRate = wave.GetSamplingRate();
    data.data = wave.GetData();
    data.size = wave.GetDataSize();
    // As with basic waveforms, the old wave of this id is deleted first. The id is sent as one
    // byte, so callers pass waves whose id is a real slot number (see IsSlotWave).
    Device().SendDeleteStreamPcmWave(data.id);
    Device().SendWaveToDevice(data);
}

// A decoded wave that names a stream-PCM slot the document has.
bool IsSlotWave(const CWaveItem* wave)
{
    // Id 0 and a null wave are refused; ids count from 1 up to and including kSlotCount.
    return wave && wave->GetWaveId() >= 1 && wave->GetWaveId() <= static_cast<uint32_t>(CStreamPcmSlots::kSlotCount);
}

// The set with its GV channel and type cleared (the set's setters take no
// "none"), keeping its voice data and scripts.
void DropGvChannel(CGvScriptSet& set)
{
    // Builds a fresh set and assigns it over the old one last, because the voice data and the
    // entries are read from the old set until then.
    CGvScriptSet cleared;
    cleared.SetType(0);
    const CChunkBuffer& voiceData = set.GetVoiceDataBuffer();
    if (voiceData.GetSize()) cleared.SetVoiceData(voiceData.GetData(), voiceData.GetSize());
    cleared.SetEntries(set.GetEntries());
    set = cleared;
}

// The old set's GV extend voices with the new set's voices of programs the
// old set lacks appended, as one type-3 voice entry. False when either
// cannot be read or the result cannot be written.
bool MergeGvVoiceData(const CChunkBuffer& oldData, const CChunkBuffer& newData, CChunkBuffer& merged)
{
    // Both blocks must parse and yield their records before anything is merged. The old song wins:
    // with old programs 1 and 5 and new programs 5 and 7, the result holds 1, 5 and 7, and its 5
    // is the old record.
    CGvVoiceEntry oldEntry;
    CGvVoiceEntry newEntry;
    CGvVoiceRecordList oldRecords;
    CGvVoiceRecordList newRecords;
    if (!oldEntry.Parse(oldData.GetData(), oldData.GetSize()) || !oldEntry.GetVoice(oldRecords)) return false;
    if (!newEntry.Parse(newData.GetData(), newData.GetSize()) || !newEntry.GetVoice(newRecords)) return false;
    // The ids the old records have, and those the new ones add as they go.
    bool known[256] = {};
    for (const CGvVoiceRecord& r : oldRecords) known[r.GetProgram()] = true;
    for (const CGvVoiceRecord& record : newRecords) {
        if (known[record.GetProgram()]) continue;
        // Marking the program here also drops a second new record of the same program; the first
        // one stands.
        known[record.GetProgram()] = true;
        oldRecords.push_back(record);
    }
    CGvVoiceEntry out;
    if (!out.SetVoice(oldRecords)) return false;
    return out.Write(merged, 3) != 0;
}

// What a rebuild in place saves of the song it replaces.
struct SavedTables {
    // Filled by ClearSongInPlace before the map and the setup data are reset. The later steps
    // compare against it to find what changed, or put single values back where the decoded song
    // brings none.
    bool vamUsed[CVoiceAssignMap::kMelodyCount] = {};
    bool slotHeldWave[CStreamPcmSlots::kItems] = {};
    uint8_t channelStatus[CZR1Doc::kChannels] = {};
    uint8_t panPending[kPanSlots] = {};
    uint8_t panMode[kPanSlots] = {};
    uint8_t panValue[kPanSlots] = {};
    // Goes back into the setup data when the user keeps the song's stream-PCM events, because the
    // decoded reservation was made for other events.
    int reservation = kUnset;
};

// Kept GV notes, deleted with the table unless handed back to the list.
struct KeptNotes {
    // Stays -1 when no GV notes were kept; TakeGvScriptSet then asks nothing and leaves the
    // decoded events alone.
    int channel = -1;
    std::vector<std::unique_ptr<CMidiEvent>> notes;
};

} // namespace

// ---- the song as it stood before a rebuild in place ----

struct CSongImport::CSongBackup {
    // Everything a rebuild in place may change in the document. A field of the document that a
    // rebuild step starts to write needs a place here and a line in both BackupSong and
    // RestoreSong, or a failed rebuild leaves it changed.
    CSongEvents events;  // the events and the timing
    CMidiEventList loadList;
    CVoiceAssignMap vam;
    CStreamPcmSlots slots;
    CSetupData setup;    // a view: its pointers name the document's items
    std::unique_ptr<CNamedBlock> basicWaves[kBasicWaveSlots];
    CGvScriptSet gvScripts;
    CContentsInfo contents;
    CSongFigures::CDensityCopy density;
    CSongVoiceUse voiceUse;
    int tunletParts[kChannels] = {};
    int noteFlags[kChannels] = {};
    int noteFlagsPcm[kChannels] = {};
    int markerPoints[kMarkerKinds] = {};
    int q00 = -1, q0f = -1, startOffset = 0, loading = 0;
    int outputSize = 0, convFlagA = 0, convFlagB = 0, upperRange = 0, gvChannel = -1;
    int playRangeOn = 0, playRangeStart = 0, playRangeEnd = 0;
    int changeFlags = 0;
    std::string lengthText;
};

std::unique_ptr<CSongImport::CSongBackup> CSongImport::BackupSong()
{
    // Events, load list, voice map, wave slots and basic waveforms are copied in depth, since the
    // rebuild deletes or overwrites the originals. Nothing in the document changes here, so an
    // exception while copying leaves the song untouched.
    auto b = std::make_unique<CSongBackup>();
    m_doc.m_events.CopyInto(b->events);
    CSongEvents::CopyList(b->loadList, m_doc.m_loadList);
    CopyVam(b->vam, m_doc.m_vam);
    for (int i = 0; i < CStreamPcmSlots::kItems; ++i) b->slots.GetSlot(i)->Assign(*m_doc.m_stmSlots.GetSlot(i));
    b->setup = m_doc.m_setupData;
    // An empty slot stays null in the copy, which RestoreSong carries back as an empty slot.
    for (int i = 0; i < kBasicWaveSlots; ++i)
        if (m_doc.m_basicWaves[i]) b->basicWaves[i] = std::make_unique<CNamedBlock>(*m_doc.m_basicWaves[i]);
    b->gvScripts = m_doc.m_gvScripts.Set();
    b->contents = m_doc.m_contentsInfo;
    m_doc.m_figures.CopyDensity(b->density);
    b->voiceUse = m_doc.m_voiceUse;
    for (int ch = 0; ch < kChannels; ++ch) {
        b->tunletParts[ch] = m_doc.m_tunletParts[ch];
        b->noteFlags[ch] = m_doc.m_noteFlags[ch];
        b->noteFlagsPcm[ch] = m_doc.m_noteFlagsPcm[ch];
    }
    std::copy(std::begin(m_doc.m_markerPoints), std::end(m_doc.m_markerPoints), b->markerPoints);
    b->q00 = m_doc.m_q00Tick; b->q0f = m_doc.m_q0fTick; b->startOffset = m_doc.m_startOffsetMs; b->loading = m_doc.m_loading;
    b->outputSize = m_doc.m_figures.GetOutputSize(); b->convFlagA = m_doc.m_convFlagA; b->convFlagB = m_doc.m_convFlagB;
    b->upperRange = m_doc.m_upperRange; b->gvChannel = m_doc.m_gvChannel;
    b->playRangeOn = m_doc.m_playRangeOn; b->playRangeStart = m_doc.m_playRangeStart; b->playRangeEnd = m_doc.m_playRangeEnd;
    b->changeFlags = m_doc.m_changeFlags;
    b->lengthText = m_doc.m_figures.GetLengthText();
    return b;
}

void CSongImport::RestoreSong(CSongBackup& b)
{
    // The backup is used up: events, load list and basic waveforms are moved or swapped out of it,
    // so it can be restored once only.
    m_doc.m_events.TakeFrom(b.events);
    // The rebuilt song's list is emptied before the swap, since DeleteAll is what frees its items;
    // the backup is then left holding an empty list.
    m_doc.m_loadList.DeleteAll();
    m_doc.m_loadList.swap(b.loadList);
    CopyVam(m_doc.m_vam, b.vam);
    for (int i = 0; i < CStreamPcmSlots::kItems; ++i) m_doc.m_stmSlots.GetSlot(i)->Assign(*b.slots.GetSlot(i));
    // Moving the blocks in destroys the ones the failed rebuild made, so the setup data must be
    // pointed at the restored blocks below before it is used.
    for (int i = 0; i < kBasicWaveSlots; ++i) m_doc.m_basicWaves[i] = std::move(b.basicWaves[i]);
    // The saved view names voices and waves at places that never move; the
    // basic waveforms are blocks of their own, now the restored ones.
    m_doc.m_setupData = b.setup;
    // Whether a slot had a waveform is read from the saved view, but the address comes from the
    // document: the saved pointer names the block that stood there before the rebuild, which may
    // be gone.
    for (int i = 0; i < kBasicWaveSlots; ++i)
        m_doc.m_setupData.SetBasicWave(i, b.setup.GetBasicWave(i) ? m_doc.m_basicWaves[i].get() : nullptr);
    m_doc.m_gvScripts.Set() = b.gvScripts;
    m_doc.m_contentsInfo = b.contents;
    m_doc.m_figures.RestoreDensity(b.density);
    m_doc.m_voiceUse = b.voiceUse;
    for (int ch = 0; ch < kChannels; ++ch) {
        m_doc.m_tunletParts[ch] = b.tunletParts[ch];
        m_doc.m_noteFlags[ch] = b.noteFlags[ch];
        m_doc.m_noteFlagsPcm[ch] = b.noteFlagsPcm[ch];
    }
    std::copy(std::begin(b.markerPoints), std::end(b.markerPoints), m_doc.m_markerPoints);
    m_doc.m_q00Tick = b.q00; m_doc.m_q0fTick = b.q0f; m_doc.m_startOffsetMs = b.startOffset; m_doc.m_loading = b.loading;
    m_doc.m_figures.SetOutputSize(b.outputSize); m_doc.m_convFlagA = b.convFlagA; m_doc.m_convFlagB = b.convFlagB;
    m_doc.m_upperRange = b.upperRange; m_doc.m_gvChannel = b.gvChannel;
    m_doc.m_playRangeOn = b.playRangeOn; m_doc.m_playRangeStart = b.playRangeStart; m_doc.m_playRangeEnd = b.playRangeEnd;
    m_doc.m_changeFlags = b.changeFlags;
    m_doc.m_figures.SetLengthText(b.lengthText);
}

// ---- the rebuild ----

int CSongImport::init(IToolSmfCodec& codec, int fresh, int libraryVoices)
{
    // A fresh song has nothing to put back, so no backup is made and a failure leaves the document
    // as far as the steps came.
    if (fresh) return RebuildSong(codec, fresh, libraryVoices);

    // The current song stays as it was until the decoded one is complete.
    // What was sent to the device meanwhile cannot be taken back, so after a
    // failure the device image counts as stale.
    std::unique_ptr<CSongBackup> backup = BackupSong();
    int result = 0;
    try {
        result = RebuildSong(codec, fresh, libraryVoices);
    } catch (...) {
        // The exception goes on to the caller after the song is back, so the caller sees the
        // failure while the views already show the old song again.
        RestoreSong(*backup);
        m_doc.SetModified(2);
        MainFrame().UpdateEventViews();
        MainFrame().UpdateVoiceViews();
        throw;
    }
    // Any answer but 1 is a failure, including the codes of the length check that
    // TakeTimingFigures hands through.
    if (result != 1) {
        RestoreSong(*backup);
        m_doc.SetModified(2);
        MainFrame().UpdateEventViews();
        MainFrame().UpdateVoiceViews();
        // The length is worked out again from the restored events and timing, after RestoreSong
        // put the old length text back.
        m_doc.UpdateTotalLength();
    }
    return result;
}

// What the steps of one rebuild share: the codec and its decoded setup, the
// modes of the installation, and what a rebuild in place kept of the song.
struct CSongImport::CRebuildPass {
    // Holds references into the codec, so the codec must outlive the pass. The modes are read once
    // here, so every step of one rebuild decides by the same settings even when a step writes to
    // the profile.
    CRebuildPass(IToolSmfCodec& c, int f, int library, ChipMode chipMode)
        : codec(c), decoded(c.GetSetupData()), fresh(f), libraryVoices(library), mode(chipMode),
          contentsClass(App().GetContentsClass()), modeSetting(ModeSetting())
    {
    }
    IToolSmfCodec& codec;
    CSetupData& decoded;
    const int fresh;
    const int libraryVoices;
    const ChipMode mode;
    const ContentsClass contentsClass;
    const int modeSetting;
    int result = 1;   // 0 once a voice check failed; the later steps still run
    int takePcm = 1;  // 0: the user kept the song's stream-PCM events
    KeptNotes kept;
    SavedTables saved;
};

// The rebuild's steps, in order: 1 device reset for contents class 5;
// 2 (in place) the current song cleared; 3 timing and markers; 4 channel
// events; 5 stream-PCM events; 6 setup data; 7 GV-Script set; 8 voice
// assignment; 9 (fresh) decoded voices and waves, or (in place) 10 the map
// compacted and the device brought up to date; 11 stream-PCM reservation;
// 12 the checks and the song's figures.
int CSongImport::RebuildSong(IToolSmfCodec& codec, int fresh, int libraryVoices)
{
    CRebuildPass p(codec, fresh, libraryVoices, ZrMode());
    // The order matters: the tempo map and markers are reset before events fill them, the setup
    // data is in place before the GV set checks its channel state, and the voice assignment reads
    // the finished event list.
    ResetDeviceForDecodedClass(p);
    if (!p.fresh) ClearSongInPlace(p);
    ResetTimingAndMarkers(p);
    TakeChannelEvents(p);
    TakeStreamPcmEvents(p);
    // Ends the loading state that ResetTimingAndMarkers began; both event lists are filled by now.
    m_doc.m_loading = 0;
    TakeSetupData(p);
    TakeGvScriptSet(p);
    // A failure here or in CompactVoiceMap ends the rebuild at once, unlike a failed voice check,
    // which only sets the pass's result and is answered after the reservation step.
    if (!AssignVoicesFromEvents(p)) return 0;
    if (p.fresh) {
        TakeDecodedVoicesAndWaves(p);
    } else {
        if (!CompactVoiceMap()) return 0;
        BringDeviceUpToDate(p);
    }
    ReserveStreamPcm(p);
    // A four-operator voice found in step 9 has already shown its message, so the checks of step
    // 12 are not run over the same song.
    if (p.result != 1) return p.result;
    if (!CheckVoicesAndVolume(p)) return 0;
    KeepUsedBasicWaves();
    TakeContentsInfo(p);
    return TakeTimingFigures(p);
}

// Contents class 5: the device is reset for the decoded song's class.
void CSongImport::ResetDeviceForDecodedClass(CRebuildPass& p)
{
    if (p.contentsClass == contents::kClass5) {
        // The decoded class stands in the document only for the length of the reset. The
        // document's own class comes back right after, because the decoded contents information is
        // taken over much later, in TakeContentsInfo.
        const uint8_t own = m_doc.m_contentsInfo.GetContentsClass();
        m_doc.m_contentsInfo.SetContentsClass(p.codec.GetContentsInfo().GetContentsClass());
        DocumentShell().ResetDeviceQuietly();
        m_doc.m_contentsInfo.SetContentsClass(own);
    }
}

// In place: the current song is cleared, what it had is noted.
void CSongImport::ClearSongInPlace(CRebuildPass& p)
{
    // Copies of the GV channel's note-ons are made before the event list below is deleted.
    // TakeGvScriptSet hands them back if the user refuses to overwrite them; otherwise they die
    // with the table.
    if (App().IsGVOn() && m_doc.m_gvScripts.Set().GetType() == 1 && m_doc.m_gvScripts.Set().GetChannel() != CGvScriptSet::kNone) {
        p.kept.channel = static_cast<int>(m_doc.m_gvScripts.Set().GetChannel());
        for (const CMidiEvent* e : m_doc.m_events.List())
            if (e->Classify() == kEventNoteOn && (e->GetByte(0) & 0x0F) == p.kept.channel)
                p.kept.notes.push_back(std::make_unique<CMidiEvent>(*e));
    }
    m_doc.m_events.EditList().DeleteAll();

    // Decoding the same song again replaces its stream-PCM events without a question. Otherwise
    // the user is asked, but only in the contents classes listed and only when there are such
    // events.
    if (m_doc.m_redecode) {
        m_doc.m_events.EditPcmList().DeleteAll();
    } else {
        const bool asks = p.contentsClass == contents::kClass1 || p.contentsClass == contents::kClass2 || p.contentsClass == contents::kClass3 || p.contentsClass == contents::kClass5 ||
                          p.contentsClass == contents::kClass7 || p.contentsClass == contents::kClass8;
        if (asks && !m_doc.m_events.PcmList().empty()) {
            // Any answer but yes keeps the events and sets takePcm to 0, which the later steps
            // follow: the decoded PCM events are skipped, and the PCM note flags and the old
            // reservation are kept.
            if (AppMessageBox(msg::kOverwriteStreamPcm) == kIdYes)
                m_doc.m_events.EditPcmList().DeleteAll();
            else
                p.takePcm = 0;
        }
    }

    m_doc.m_loadList.DeleteAll();
    m_doc.m_voiceUse.ClearMasks();

    // These tables must be read before ResetAll below and before TakeSetupData resets the setup
    // data; after that the old state can no longer be told from the new.
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) p.saved.vamUsed[i] = m_doc.m_vam.GetBankMSB(i) != kUnset;
    for (int k = 0; k < CStreamPcmSlots::kItems; ++k)
        p.saved.slotHeldWave[k] = m_doc.m_stmSlots.GetSlot(k)->GetWaveId() != static_cast<uint32_t>(kUnset);
    for (int ch = 0; ch < kChannels; ++ch) p.saved.channelStatus[ch] = m_doc.m_setupData.GetChannelStatus(ch);
    for (int k = 0; k < kPanSlots; ++k) {
        // A pan the decoded song sets is noted in place of the song's own; slots beyond the
        // decoded range, or with no decoded value, keep the pan the song had. Example: decoded 127
        // over an old 0 notes 127, decoded 255 over an old 0 notes 0.
        if (k < kDecodedWaveSlots && p.decoded.GetWavePanValue(k) != kUnset) {
            p.saved.panPending[k] = p.decoded.GetWavePanPending(k);
            p.saved.panMode[k] = p.decoded.GetWavePanMode(k);
            p.saved.panValue[k] = p.decoded.GetWavePanValue(k);
        } else {
            p.saved.panPending[k] = m_doc.m_setupData.GetWavePanPending(k);
            p.saved.panMode[k] = m_doc.m_setupData.GetWavePanMode(k);
            p.saved.panValue[k] = m_doc.m_setupData.GetWavePanValue(k);
        }
    }
    p.saved.reservation = m_doc.m_setupData.GetStreamPcmSetting();

    m_doc.m_figures.ClearDensitySamples();
    m_doc.m_vam.ResetAll(1);
    for (int ch = 0; ch < kChannels; ++ch) {
        m_doc.m_tunletParts[ch] = 0;
        m_doc.m_voiceUse.ClearUsage(ch);
    }
}

// Note flags, tempo map and markers.
void CSongImport::ResetTimingAndMarkers(CRebuildPass& p)
{
    // In modes 3 and 5 the flags start at 0 and the note-ons taken in later set them; in the other
    // modes every channel counts as having notes from the start.
    for (int ch = 0; ch < kChannels; ++ch) {
        if (chip::IsZr35(p.mode)) {
            m_doc.m_noteFlags[ch] = 0;
            // When the user kept the song's PCM events, their flags must stay too, since no
            // decoded PCM event will set them again.
            if (p.takePcm) m_doc.m_noteFlagsPcm[ch] = 0;
        } else {
            m_doc.m_noteFlags[ch] = m_doc.m_noteFlagsPcm[ch] = 1;
        }
    }
    // The map must start from the decoded timebase and division before TakeChannelEvents adds the
    // tempo changes, as this call discards what was in it.
    m_doc.m_events.EditTiming().GetTempoMap().Reset(p.codec.GetTimebaseMicros(), static_cast<int32_t>(p.codec.GetDivision()));
    // -1 means "not set" for the marker points and both ticks, as 0 is a valid tick.
    for (int& point : m_doc.m_markerPoints) point = -1;
    m_doc.m_q00Tick = m_doc.m_q0fTick = -1;
    m_doc.m_startOffsetMs = 0;
    m_doc.m_loading = 1;
}

// The decoded channel events become the song's; they place the markers, the tempo map and the GV channel.
void CSongImport::TakeChannelEvents(CRebuildPass& p)
{
    CMidiItemListIter it(p.codec.GetItemList());
    CMidiItem* item = nullptr;
    while (it.Step(item)) {
        // Each item becomes an event of the document's own, so the song does not depend on the
        // codec's list once it is read.
        auto event = std::make_unique<CMidiEvent>(item->m_tick, item->GetEndTime(), item->m_length,
                                                  item->GetData(), item->GetSkipMark());
        CMidiEvent* e = event.get();
        // The list holds plain pointers. Ownership is released only after push_back succeeded, so
        // an exception there still frees the event.
        m_doc.m_events.EditList().push_back(e);
        event.release();
        const int kind = e->Classify();
        if (kind == kEventNoteOn) m_doc.m_noteFlags[e->GetByte(0) & 0x0F] = 1;
        // An event with a mark kind only sets its marker point and is not looked at as a tempo or
        // GV event, though it stays in the list.
        if (e->GetMarkKind()) {
            m_doc.SetMarkerPoint(e->GetMarkKind(), static_cast<int>(e->m_tick), 0);
            continue;
        }
        switch (kind) {
        case kEventTempo:
            // Bytes 3 to 5 of the tempo meta event are microseconds per quarter note, high byte
            // first. Example: 07 A1 20 gives 458752 + 41216 + 32 = 500000, which is 120 beats per
            // minute.
            m_doc.m_events.EditTiming().GetTempoMap().AddTempo(
                e->m_tick, (uint32_t{e->GetByte(3)} << 16) | (uint32_t{e->GetByte(4)} << 8) | e->GetByte(5));
            break;
        case kEventNativeTempo: {
            uint32_t value = 0;
            // The value follows from byte 7 in groups of 7 bits, highest first, up to the closing
            // F7 or the end of the event. Example: 03 74 gives 3 * 128 + 116 = 500. With no byte
            // before F7 the value is 0.
            for (uint32_t i = 7; i < e->m_length && e->GetByte(i) != 0xF7; ++i)
                value = (value << 7) | (e->GetByte(i) & 0x7F);
            m_doc.m_events.EditTiming().GetTempoMap().AddNativeTempo(e->m_tick, value);
            break;
        }
        case kEventMarkerQ00:
            // The first Q00 counts but the last Q0F does, so the pair spans the widest range: Q00
            // at ticks 100 and 400 with Q0F at 200 and 500 leaves 100 and 500.
            if (m_doc.m_q00Tick == -1) m_doc.m_q00Tick = static_cast<int>(e->m_tick);
            break;
        case kEventMarkerQ0F:
            m_doc.m_q0fTick = static_cast<int>(e->m_tick);
            break;
        case kEventGvChannelMark:
            if (p.mode == chip::kZr5 && (p.modeSetting == 0 || p.modeSetting == 1)) {
                const int channel = e->GetByte(0) & 0x0F;
                // A mark with 1 in byte 2 is passed on for whichever channel it names. A mark with
                // 0 is passed on only when it names the present GV channel, so a 0 for another
                // channel leaves the choice alone.
                if (e->GetByte(2) == 1 || (e->GetByte(2) == 0 && channel == m_doc.m_gvChannel)) m_doc.SetGvChannel(channel, 0);
            }
            break;
        default:
            break;
        }
    }
}

// The decoded stream-PCM events, unless the user kept the song's own.
void CSongImport::TakeStreamPcmEvents(CRebuildPass& p)
{
    // Needs the answer ClearSongInPlace got; for a fresh song takePcm keeps its starting value of
    // 1 and only the mode setting decides.
    if (p.takePcm && p.modeSetting != 2) {
        CMidiItemListIter it(p.codec.GetPcmItemList());
        CMidiItem* item = nullptr;
        while (it.Step(item)) {
            auto event = std::make_unique<CMidiEvent>(item->m_tick, item->GetEndTime(), item->m_length,
                                                      item->GetData(), item->GetSkipMark());
            CMidiEvent* e = event.get();
            m_doc.m_events.EditPcmList().push_back(e);
            event.release();
            const int kind = e->Classify();
            if (kind == kEventNoteOn) m_doc.m_noteFlagsPcm[e->GetByte(0) & 0x0F] = 1;
            // An unmarked pair event raises the profile's reservation to 2. ReserveStreamPcm reads
            // that setting afterwards when the song itself names no reservation. The check before
            // the write spares the profile a write for each pair.
            if (kind == kEventStmPair && e->GetMarkKind() == 0 &&
                App().GetProfileInt("Setting", "ZR-3_StreamPCMReserve", 0) != 2)
                App().WriteProfileInt("Setting", "ZR-3_StreamPCMReserve", 2);
        }
    }
}

// The decoded channel setup.
void CSongImport::TakeSetupData(CRebuildPass& p)
{
    m_doc.m_events.EditTiming().SetLoadDivision(static_cast<int>(p.codec.GetDivision()));
    // The reset drops the old song's pointers to voices and waves. Only the channel setup, the
    // reservation and the GV channel come from the decoded setup here; voices and waves are
    // entered by the later steps, pointing at the document's own items.
    m_doc.m_setupData.Reset();
    for (int ch = 0; ch < kChannels; ++ch) {
        m_doc.m_setupData.SetChannelStatus(ch, p.decoded.GetChannelStatus(ch));
        m_doc.m_setupData.SetChannelState(ch, p.decoded.GetChannelState(ch));
    }
    m_doc.m_setupData.SetStreamPcmSetting(p.decoded.GetStreamPcmSetting());
    m_doc.m_setupData.SetGVChannel(p.decoded.GetGVChannel());
    // A GV channel found among the events is given up again when the decoded state of that channel
    // is 0. The state was copied just above, so this check cannot move before the loop.
    if (m_doc.m_gvChannel >= 0 && m_doc.m_gvChannel < kChannels && m_doc.m_setupData.GetChannelState(m_doc.m_gvChannel) == 0) {
        m_doc.SetGvChannel(m_doc.m_gvChannel, 1);
        m_doc.m_setupData.SetGVChannel(kUnset);
    }
}

// The decoded GV-Script set, merged with the song's voice data and entries; the kept GV notes come back when the user says so.
void CSongImport::TakeGvScriptSet(CRebuildPass& p)
{
    if (App().IsGVOn()) {
        CGvScriptSet set;
        // When the codec has no set to give, the song's present set stays as it is and no kept
        // notes go back into the events.
        if (p.codec.CopyGvScriptSetTo(set)) {
            m_doc.NormalizeGVScriptsJP(set);
            m_doc.CheckGVScripts(set);
            // The old voice data and entries are copied out first, because assigning the decoded
            // set below wipes them.
            CChunkBuffer oldVoiceData;
            m_doc.m_gvScripts.Set().GetVoiceData(oldVoiceData);
            CGvScriptEntryList oldEntries;
            m_doc.m_gvScripts.Set().CopyEntriesTo(oldEntries);

            m_doc.m_gvScripts.Set() = set;
            const unsigned gvChannel = m_doc.m_gvScripts.Set().GetChannel();
            // A set of type 1 whose channel has state 0 loses its channel but keeps its voice data
            // and entries, which the merge below still needs.
            if (m_doc.m_gvScripts.Set().GetType() == 1 && gvChannel != CGvScriptSet::kNone &&
                m_doc.m_setupData.GetChannelState(static_cast<int>(gvChannel)) == 0)
                DropGvChannel(m_doc.m_gvScripts.Set());

            // With both voice data present, the old records win and new programs are added. If the
            // decoded set has none, or the merge fails, the old data is put in alone. Without old
            // data the decoded data simply stays.
            if (oldVoiceData.GetSize()) {
                const CChunkBuffer& newVoiceData = m_doc.m_gvScripts.Set().GetVoiceDataBuffer();
                CChunkBuffer merged;
                if (newVoiceData.GetSize() && MergeGvVoiceData(oldVoiceData, newVoiceData, merged))
                    m_doc.m_gvScripts.Set().SetVoiceData(merged.GetData(), merged.GetSize());
                else
                    m_doc.m_gvScripts.Set().SetVoiceData(oldVoiceData.GetData(), oldVoiceData.GetSize());
            }
            for (const CGvScriptEntry& entry : oldEntries) m_doc.m_gvScripts.Set().PutEntry(entry, 1);

            DocumentShell().RefreshGvMapWindows();
            // Sent only after the merge, so that the device gets the joined voice data and
            // entries.
            m_doc.SendGVSetup(1, 1, 1);

            // Asked only when notes were kept and the decoded set uses the same channel. On yes
            // the decoded notes stand; on any other answer they are taken out and the kept ones go
            // in.
            if (!m_doc.m_redecode && p.kept.channel >= 0 && m_doc.m_gvScripts.Set().GetType() == 1 &&
                static_cast<int>(m_doc.m_gvScripts.Set().GetChannel()) == p.kept.channel && AppMessageBox(msg::kOverwriteGvSequence) != kIdYes) {
                CMidiEventList& events = m_doc.m_events.EditList();
                for (auto it = events.begin(); it != events.end();) {
                    CMidiEvent* e = *it;
                    if (e->Classify() == kEventNoteOn && (e->GetByte(0) & 0x0F) == p.kept.channel) {
                        // The list does not free what it drops, so the event is deleted by hand,
                        // after erase has moved the iterator past it. Only note-ons of the channel
                        // go; its other events stay.
                        it = events.erase(it);
                        delete e;
                    } else {
                        ++it;
                    }
                }
                // Each kept note goes before the first event of a later
                // tick. Every event before that place is of its tick or
                // earlier, so the next note of the same tick or later
                // finds its place from there on: one walk for notes in
                // tick order (the old song's order).
                auto from = events.begin();
                uint32_t previousTick = 0;
                for (auto& note : p.kept.notes) {
                    // The running start only holds for ticks that do not fall. A note earlier than
                    // the one before it sends the search back to the beginning, so an unordered
                    // list costs time but still lands in the right place.
                    if (note->m_tick < previousTick) from = events.begin();
                    previousTick = note->m_tick;
                    auto place = std::find_if(from, events.end(),
                                              [&](const CMidiEvent* e) { return e->m_tick > note->m_tick; });
                    // Goes before the first later event, so equal ticks keep their order: notes at
                    // 480, 480 and 700 put into events at 0, 480 and 960 give 0, 480, 480, 480,
                    // 700, 960. The next search starts from this place, which therefore has to
                    // stay valid across the insertion.
                    events.insert(place, note.get());
                    note.release();
                    from = place;
                }
            }
            p.kept.notes.clear();
        }
    }
}

// Voice assignment from the events; 0 when it failed.
int CSongImport::AssignVoicesFromEvents(CRebuildPass& p)
{
    // The flag is raised for this one call only, and CompactVoiceMap later brings entries of the
    // upper range down. If the call throws, the flag is put back by RestoreSong, as it is part of
    // the backup.
    if (!p.fresh) m_doc.m_upperRange = 1;
    const int assigned = m_doc.SetVAMFromMidiList();
    if (!p.fresh) m_doc.m_upperRange = 0;
    return assigned;
}

// A fresh song: the voices, waves and waveforms of the decoded song go to the map and the device.
void CSongImport::TakeDecodedVoicesAndWaves(CRebuildPass& p)
{
    // First the decoded voices enter the map, then the map's voices and their waves go to the
    // device, then the stream-PCM waves and the basic waveforms. The three later stages are
    // skipped once a voice check has failed.
    int adjusted = 0;
    CPcmVoiceValidator validator;
    for (int i = 0; i < CSetupData::kVoices; ++i) {
        CVoiceItem* voice = p.decoded.GetVoice(i);
        if (!voice) continue;
        if (p.contentsClass != contents::kClass4) {
            // The failure is noted in the pass and the loop goes on, so the remaining voices still
            // enter the map; the result stops the sending stages and, later, the rebuild.
            if (IsFourOperatorFm(*voice) && (p.modeSetting == 1 || p.modeSetting == 2) && p.contentsClass != contents::kClass6) {
                AppMessageBox(msg::kFourOpInGm1);
                p.result = 0;
            } else if (voice->GetKind() == 1) {
                // Corrects the loop points in the decoded voice itself, so the corrected voice is
                // what AssignDecodedVoice copies below. The count decides whether the user is
                // told, once for all voices.
                adjusted += validator.AdjustLoopEndPoints(*voice);
            }
        } else if (voice->GetKind() == 1) {
            // In contents class 4, kind 1 voices are taken only in mode 5; in the other modes they
            // do not enter the map at all.
            if (p.mode != chip::kZr5) continue;
            adjusted += validator.AdjustLoopEndPoints(*voice);
        }
        const int msb = static_cast<int>(voice->GetBankMSB());
        const int lsb = static_cast<int>(voice->GetBankLSB());
        const int program = static_cast<int>(voice->GetProgram());
        const int key = static_cast<int>(voice->GetNote());
        // The voice assignment may already have made an entry for this bank, program and key, and
        // that one is filled. Only otherwise is a free entry looked for; when there is none, the
        // voice is left out.
        int entry = m_doc.FindVamIndex(msb, lsb, program, key);
        if (entry == -1) entry = m_doc.FindFreeEntry(msb, lsb, program, key);
        if (entry < 0) continue;
        if (p.libraryVoices)
            m_doc.AssignVoice(entry, msb, lsb, program, key);
        else
            m_doc.AssignDecodedVoice(entry, msb, lsb, program, key, *voice);
        m_doc.MergeSameWaves(m_doc.m_vam.GetVoiceItem(entry));
        // The setup data gets the map's item, not the decoded voice, which belongs to the codec
        // and goes with it.
        m_doc.m_setupData.SetVoice(entry, m_doc.m_vam.GetVoiceItem(entry));
    }
    if (adjusted > 0) App().MessageBoxId(kIdOk, msg::kLoopAdjusted, kMbOk | kMbIconExclamation, 0);

    if (p.result == 1) {
        // Old wave ids are mapped to 0, 1, 2 and so on in the order of first use, so voices that
        // shared a wave still share one. Example: ids 5, 9, 5 become 0, 1, 0. The 7-bit mask keeps
        // the index inside the table.
        uint8_t renumber[128];
        std::fill(std::begin(renumber), std::end(renumber), uint8_t{kUnset});
        unsigned next = 0;
        for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
            if (m_doc.m_vam.IsFree(i)) continue;
            CVoiceItem& voice = *m_doc.m_vam.GetVoiceItem(i);
            if (voice.GetKind() == 1 && p.libraryVoices && !voice.GetRomWave() && voice.GetWaveDataSize()) {
                const unsigned old = voice.GetWaveId() & 0x7F;
                if (renumber[old] == kUnset) renumber[old] = static_cast<uint8_t>(next++);
                // Id and number are changed together before the voice and then its wave are sent,
                // so both reach the device under the new number.
                voice.SetWaveId(renumber[old]);
                voice.SetWaveNo(renumber[old]);
                Device().SendVoice(voice, 0);
            }
            // The same check as on the decoded voices, now on what stands in the map: with library
            // voices the map's voice comes from the library and can differ from the decoded one.
            // The first hit ends the sending.
            if (IsFourOperatorFm(voice) && (p.modeSetting == 1 || p.modeSetting == 2) && p.contentsClass != contents::kClass4 &&
                p.contentsClass != contents::kClass6) {
                AppMessageBox(msg::kFourOpInGm1);
                p.result = 0;
                break;
            }
            if (voice.GetWaveDataSize()) Device().SendVoiceWave(voice);
        }
    }

    if (p.modeSetting != 2 && p.result == 1) {
        for (int k = 0; k < kDecodedWaveSlots; ++k) {
            CWaveItem* wave = p.decoded.GetWave(k);
            if (!IsSlotWave(wave)) continue;
            // The slot is chosen by the wave's own id, not by its position k in the decoded table.
            // The setup data then points at the document's slot, which outlives the codec.
            const int id = static_cast<int>(wave->GetWaveId());
            m_doc.m_stmSlots.SetSlotWave(id, *wave);
            m_doc.m_setupData.SetWave(id, m_doc.m_stmSlots.GetSlot(id));
            SendStreamWave(*m_doc.m_stmSlots.GetSlot(id));
        }
    }

    if (p.result == 1) {
        for (int i = 0; i < kBasicWaveSlots; ++i) {
            const CNamedBlock* wave = p.decoded.GetBasicWave(i);
            if (!wave) continue;
            m_doc.SetBasicWave(i, wave);
            // SetBasicWave may put another block in the slot, so the setup data's pointer is set
            // from the document afterwards.
            m_doc.m_setupData.SetBasicWave(i, m_doc.m_basicWaves[i].get());
            SendBasicWave(i, *m_doc.m_basicWaves[i]);
        }
    }

    if (p.contentsClass == contents::kClass4) m_doc.PlaceChannelsInFirstPart();
}

// In place: unused entries go and the rest close up; 0 when an upper entry finds no place.
int CSongImport::CompactVoiceMap()
{
    // The unused entries go first, so the later passes move only voices the song needs and find as
    // much room as possible.
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        if (m_doc.m_vam.IsFree(i) || !m_doc.IsVoiceUnused(i, -1, 1)) continue;
        m_doc.ResetVamEntry(i);
        m_doc.m_voiceUse.ReplaceInUsage(i, -1);
    }

    // Moves one entry with everything that names it: the use mask, the usage table and the
    // channels' choice of voice. Voice, bank, program and key are read before the reset of the old
    // entry, which clears them. byWord picks the pair of channel accessors: value for entries of
    // the upper range, index for melody entries.
    auto moveEntry = [&](int from, int to, bool byWord) {
        CVoiceItem copy;
        CopyVoiceExactly(copy, *m_doc.m_vam.GetVoiceItem(from));
        const int msb = m_doc.m_vam.GetBankMSB(from), lsb = m_doc.m_vam.GetBankLSB(from);
        const int program = m_doc.m_vam.GetProgram(from), key = m_doc.m_vam.GetDrumKey(from);
        m_doc.ResetVamEntry(from);
        m_doc.AssignDecodedVoice(to, msb, lsb, program, key, copy);
        m_doc.m_voiceUse.MoveMask(from, to);
        m_doc.m_voiceUse.ReplaceInUsage(from, to);
        for (int ch = 0; ch < kChannels; ++ch) {
            if (byWord) {
                if (m_doc.GetChannelVamValue(ch) == from) m_doc.SetChannelEntry(ch, to);
            } else if (m_doc.GetChannelVamIndex(ch) == from) {
                m_doc.SetChannelVamIndex(ch, to);
            }
        }
    };
    // Each gap takes the next used entry above it, so the order stays. Example: with 0, 2 and 5
    // used, 2 moves to 1, then 5 moves to 2, and at 3 nothing is left above and the loop ends.
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        if (!m_doc.m_vam.IsFree(i)) continue;
        int j = i + 1;
        while (j < CVoiceAssignMap::kMelodyCount && m_doc.m_vam.IsFree(j)) ++j;
        if (j >= CVoiceAssignMap::kMelodyCount) break;
        moveEntry(j, i, false);
    }
    for (int j = CVoiceAssignMap::kUpperMelodyStart; j < CVoiceAssignMap::kEntries; ++j) {
        if (m_doc.m_vam.IsFree(j)) continue;
        const int to = m_doc.FindFreeEntry(m_doc.m_vam.GetBankMSB(j), m_doc.m_vam.GetBankLSB(j), m_doc.m_vam.GetProgram(j),
                                     m_doc.m_vam.GetDrumKey(j));
        // The map is half moved at this point; the 0 makes init put the whole song back from its
        // backup.
        if (to < 0) return 0;
        moveEntry(j, to, true);
    }
    return 1;
}

// In place: what changed of voices, waves, pairs, channel status, mixer and basic waveforms goes to the device.
void CSongImport::BringDeviceUpToDate(CRebuildPass& p)
{
    CVoiceLibrary* library = App().GetVoiceLibrary();
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        // Only entries whose used state differs from before the rebuild are handled; an entry used
        // both before and after is passed over. The comparison is by entry number, after
        // compaction.
        if ((!m_doc.m_vam.IsFree(i) && m_doc.m_vam.GetBankMSB(i) != kUnset) == p.saved.vamUsed[i]) continue;
        CVoiceItem& voice = *m_doc.m_vam.GetVoiceItem(i);
        if (voice.GetWaveDataSize()) Device().SendVoiceWave(voice);
        if (!library || voice.GetKind() != 0) continue;
        // Operators count from 1. Each can select a waveform the library supplies; selections the
        // library lacks, or beyond the song's slots, are passed over.
        for (int op = 1; op <= voice.GetOperatorCount(); ++op) {
            const int slot = static_cast<int>(voice.GetWaveSelect(op));
            const CNamedBlock* wave = library->GetBasicWave(slot);
            if (!wave || slot >= kBasicWaveSlots) continue;
            m_doc.SetBasicWave(slot, wave);
            m_doc.m_setupData.SetBasicWave(slot, m_doc.m_basicWaves[slot].get());
            SendBasicWave(slot, *m_doc.m_basicWaves[slot]);
        }
    }

    for (int k = 0; k < kDecodedWaveSlots; ++k) {
        CWaveItem* wave = p.decoded.GetWave(k);
        if (wave) {
            const bool holds = wave->GetWaveId() != static_cast<uint32_t>(kUnset);
            // A wave is taken only where the slot's held state changed, the mode setting allows
            // stream PCM and the wave names a real slot.
            if (holds == p.saved.slotHeldWave[k] || p.modeSetting == 2 || !IsSlotWave(wave)) continue;
            const int id = static_cast<int>(wave->GetWaveId());
            m_doc.m_stmSlots.SetSlotWave(id, *wave);
            m_doc.m_setupData.SetWave(id, m_doc.m_stmSlots.GetSlot(id));
            SendStreamWave(*m_doc.m_stmSlots.GetSlot(id));
            continue;
        }
        // From here on the decoded song has no wave at k. In mode 3, two neighbouring slots of the
        // document that name each other as a pair may need a pair event.
        if (p.mode != chip::kZr3) continue;
        const CWaveItem* a = m_doc.m_stmSlots.GetSlot(k);
        const CWaveItem* b = m_doc.m_stmSlots.GetSlot(k + 1);
        if (!a || !b || a->GetWaveId() == static_cast<uint32_t>(kUnset) ||
            b->GetWaveId() == static_cast<uint32_t>(kUnset) || a->GetPairSlot() != b->GetWaveId())
            continue;
        // Both slots must have pan mode 0 and stand at opposite extremes, in either order: 0 with
        // 127 makes a pair event, 0 with 64 does not.
        const bool panned = p.saved.panMode[k] == 0 && p.saved.panMode[k + 1] == 0 &&
                            ((p.saved.panValue[k] == 0 && p.saved.panValue[k + 1] == 127) ||
                             (p.saved.panValue[k] == 127 && p.saved.panValue[k + 1] == 0));
        if (panned) m_doc.AddStreamPcmPairEvent(static_cast<int>(a->GetWaveId()), static_cast<int>(b->GetWaveId()));
    }

    for (int ch = 0; ch < kChannels; ++ch) {
        // By now the setup data holds the decoded status, so the old one comes from the saved
        // table. Where neither case below applies, the old status is put back whole.
        const uint8_t now = m_doc.m_setupData.GetChannelStatus(ch);
        const uint8_t old = p.saved.channelStatus[ch];
        uint8_t status = old;
        // Bits 4 and 5 come from the decoded status and bits 0, 1, 6 and 7 from the old. Example:
        // decoded B2 and old 4D (hex) give 30 | 41 = 71. In the next case the top two bits are the
        // decoded ones: 80 | 01 = 81.
        if (m_doc.m_convFlagB == 1)
            status = static_cast<uint8_t>((now & 0x30) | (old & 0xC3));
        else if (chip::IsZr35(p.mode) && (p.contentsClass == contents::kClass2 || p.contentsClass == contents::kClass8))
            status = static_cast<uint8_t>((now & 0xC0) | (old & 0x33));
        m_doc.m_setupData.SetChannelStatus(ch, status);
    }
    // Cleared after the loop, because each channel reads it.
    m_doc.m_convFlagB = 0;

    // Slots the decoded song gives no pan get back the one saved from the old song, which the
    // reset of the setup data removed.
    for (int k = 0; k < kDecodedWaveSlots; ++k)
        if (p.decoded.GetWavePanValue(k) == kUnset) m_doc.SetChannelMixer(k, p.saved.panMode[k], p.saved.panValue[k]);

    for (int i = 0; i < kBasicWaveSlots; ++i) {
        const CNamedBlock* wave = p.decoded.GetBasicWave(i);
        // A waveform the song already has in the slot wins; decoded ones only fill empty slots.
        if (m_doc.m_basicWaves[i] || !wave) continue;
        m_doc.SetBasicWave(i, wave);
        m_doc.m_setupData.SetBasicWave(i, m_doc.m_basicWaves[i].get());
        SendBasicWave(i, *m_doc.m_basicWaves[i]);
    }

    if (p.contentsClass == contents::kClass4) m_doc.PlaceChannelsInFirstPart();
}

// Stream-PCM reservation.
void CSongImport::ReserveStreamPcm(CRebuildPass& p)
{
    // With the decoded PCM events taken, the reservation is worked out from them; with the song's
    // own events kept, the old one replaces what TakeSetupData wrote.
    if (p.takePcm)
        m_doc.AllocateStreamTracks();
    else
        m_doc.m_setupData.SetStreamPcmSetting(static_cast<uint8_t>(p.saved.reservation));
    // If the song still names none, the profile's value is used, which TakeStreamPcmEvents may
    // have raised to 2.
    if (m_doc.m_setupData.GetStreamPcmSetting() == kUnset)
        m_doc.m_setupData.SetStreamPcmSetting(
            static_cast<uint8_t>(App().GetProfileInt("Setting", "ZR-3_StreamPCMReserve", 0)));
    const int reservation = m_doc.m_setupData.GetStreamPcmSetting();
    // Values outside 0 to 2 reach neither the device nor the profile. A valid one is written back,
    // so the setting follows the song last loaded.
    if (reservation >= 0 && reservation <= 2) {
        Device().SendStreamPcmReserve(reservation);
        App().WriteProfileInt("Setting", "ZR-3_StreamPCMReserve", reservation);
    }
}

// The voice checks, the GV channel's key shift, the AL voices, the master volume and the channel lights; 0 after a failed check's message.
int CSongImport::CheckVoicesAndVolume(CRebuildPass& p)
{

    // Looks at the finished map, so it also covers a rebuild in place, which does not pass through
    // the voice checks of TakeDecodedVoicesAndWaves.
    if (p.contentsClass != contents::kClass4 && p.contentsClass != contents::kClass6 && (p.modeSetting == 1 || p.modeSetting == 2)) {
        for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
            if (!m_doc.m_vam.IsFree(i) && IsFourOperatorFm(*m_doc.m_vam.GetVoiceItem(i))) {
                AppMessageBox(msg::kFourOpInGm1);
                return 0;
            }
        }
    }

    if (p.mode == chip::kZr5 && (p.contentsClass == contents::kClass2 || p.contentsClass == contents::kClass8) && m_doc.m_gvScripts.Set().GetType() == 1 &&
        m_doc.m_gvScripts.Set().GetChannel() != CGvScriptSet::kNone) {
        const int channel = static_cast<int>(m_doc.m_gvScripts.Set().GetChannel());
        // Only a key shift of 0 is replaced; one that is already set stays.
        if (m_doc.GetChannelKS(channel) == 0) m_doc.SetChannelKS(channel, 2);
    }

    for (int i = CVoiceAssignMap::kMelodyCount - 1; i >= 0; --i) {
        if (m_doc.m_vam.IsFree(i) || m_doc.IsGvOnlyVoice(i)) continue;
        CVoiceItem* voice = m_doc.m_vam.GetVoiceItem(i);
        if (voice->IsAL()) m_doc.SetVoiceAL(voice, 0);
    }

    // The decoded volume stands unless convFlagA is 1 and the contents class is neither 4 nor 6.
    // In that case a fresh song takes 100 or the preset's value, and a rebuild in place takes the
    // application's present volume whatever was worked out before.
    int volume = p.decoded.GetMasterVolume();
    if (!(p.contentsClass == contents::kClass4 || p.contentsClass == contents::kClass6 || m_doc.m_convFlagA != 1)) {
        if (p.contentsClass == contents::kClass1 || p.contentsClass == contents::kClass7) {
            volume = 100;
        } else {
            std::string preset = DocumentShell().GetVolumePresetName();
            if (preset.empty()) preset = "Default";
            volume = App().GetProfileInt("Setting\\Volume\\" + preset, "MV", 100);
        }
        m_doc.m_convFlagA = 0;
        if (!p.fresh) volume = App().GetMasterVolume();
        m_doc.SetStartMasterVolume(volume);
    }
    m_doc.m_setupData.SetMasterVolume(static_cast<uint8_t>(volume));
    // A volume with the top bit set is shown as full: 128 shows 127, while 100 shows 100. The
    // setup data above keeps the byte as it is.
    DocumentShell().ShowMasterVolume((volume & 0x80) ? 127 : (volume & 0xFF));

    for (int ch = 0; ch < kChannels; ++ch) {
        // Only channels with neither ordinary nor stream-PCM notes have their LED and VS switched
        // off, and only if these are on, so unchanged channels cause no edit.
        if (m_doc.ChannelHasNotes(ch) || m_doc.ChannelHasPcmNotes(ch)) continue;
        if (m_doc.GetChannelLED(ch)) m_doc.SetChannelLED(ch, 0);
        if (m_doc.GetChannelVS(ch)) m_doc.SetChannelVS(ch, 0);
    }

    if ((p.contentsClass == contents::kClass1 || p.contentsClass == contents::kClass7) && m_doc.CountUsedWaveNos() > 32) {
        AppMessageBox(msg::kTooManyWaves);
        return 0;
    }
    return 1;
}

// Basic waveforms: the used ones are sent, the others deleted.
void CSongImport::KeepUsedBasicWaves()
{
    // Collects the slots that operators of kind 0 voices select, then settles each slot once,
    // however many operators share it. Runs after the checks, when the map no longer changes.
    bool used[kBasicWaveSlots] = {};
    for (int i = 0; i <= m_doc.m_voiceSlotCount && i < kVamEntries; ++i) {
        const CVoiceItem& voice = *m_doc.m_vam.GetVoiceItem(i);
        if (voice.GetKind() != 0) continue;
        for (int op = 1; op <= voice.GetOperatorCount(); ++op) {
            const unsigned slot = voice.GetWaveSelect(op);
            if (slot < static_cast<unsigned>(kBasicWaveSlots)) used[slot] = true;
        }
    }
    for (int i = 0; i < kBasicWaveSlots; ++i) {
        if (!m_doc.m_basicWaves[i]) continue;
        if (used[i]) {
            SendBasicWave(i, *m_doc.m_basicWaves[i]);
        } else {
            // Document, setup data and device are cleared together; a pointer left in the setup
            // data would name a block the document no longer holds.
            m_doc.SetBasicWave(i, nullptr);
            m_doc.m_setupData.SetBasicWave(i, nullptr);
            Device().SendDeleteWaveTableData(i);
        }
    }
}

// The GV note-interval warning, the decoded contents information and the sequence step.
void CSongImport::TakeContentsInfo(CRebuildPass& p)
{
    if (p.codec.GetDensityGvFlag()) AppMessageBox(contents::IsClass5Or7(p.contentsClass) ? msg::kGvNoteInterval5 : msg::kGvNoteInterval);

    {
        // Works on a copy, so the changes to the status bytes do not reach the codec's own record.
        CContentsInfo record = p.codec.GetContentsInfo();
        if (chip::IsZr35(p.mode)) {
            if (contents::IsMelodyClass(p.contentsClass)) {
                // Bit 0 is turned off and bit 2 on: 01 becomes 04. A status without bit 0 is left
                // alone. Classes that are not melody classes take both status bytes from the
                // profile instead of from the song.
                if (record.GetCopyStatus() & 1)
                    record.SetCopyStatus(static_cast<uint8_t>((record.GetCopyStatus() ^ 1) | 4));
            } else {
                record.SetCopyStatus(static_cast<uint8_t>(App().GetProfileInt("Setting", "CopyStatus", 253)));
                record.SetEditStatus(static_cast<uint8_t>(App().GetProfileInt("Setting", "EditStatus", 128)));
            }
        }
        // Every field is taken from the record, so the defaults of the
        // class do not show.
        m_doc.m_contentsInfo.CopyFrom(record, p.contentsClass);

        // Puts the contents type together again from its group and variant for the target mode. A
        // group of 0 leaves the type as the record had it.
        auto compose = [&] {
            if (m_doc.m_contentsInfo.GetContentsTypeGroup() != 0)
                m_doc.m_contentsInfo.ComposeContentsType(m_doc.m_contentsInfo.GetTargetZRMode(),
                                                   m_doc.m_contentsInfo.GetContentsTypeGroup(),
                                                   m_doc.m_contentsInfo.GetContentsTypeVariant());
        };
        // Code types 0 to 6 stay and higher ones become 0. Class 3 does not call this, since its
        // 0x80 would be cleared.
        auto limitCodeType = [&] {
            if (m_doc.m_contentsInfo.GetCodeType() > 6) m_doc.m_contentsInfo.SetCodeType(0);
        };
        switch (p.contentsClass) {
        case contents::kClass3:
            // The class is set before compose in each case that does both, so the type is composed
            // on a record that already has its final class.
            m_doc.m_contentsInfo.SetContentsClass(1);
            compose();
            m_doc.m_contentsInfo.SetCodeType(0x80);
            break;
        case contents::kClass4:
            m_doc.m_contentsInfo.SetContentsClass(0);
            m_doc.m_contentsInfo.SetContentsType(0xF0);
            m_doc.m_contentsInfo.SetCodeType(1);
            break;
        case contents::kClass5:
            break;
        case contents::kClass8:
            if (p.mode == chip::kZr5) m_doc.m_contentsInfo.SetContentsClass(2);
            compose();
            limitCodeType();
            break;
        default:
            m_doc.m_contentsInfo.SetContentsClass(0);
            compose();
            limitCodeType();
            break;
        }
    }

    {
        const uint32_t ms = p.codec.GetTimebaseMs();
        // Class 4 always runs at 20 ms. Elsewhere 4, 5, 10 and 20 are kept and any other value
        // becomes 4, so a decoded 8 ms gives 4.
        const int timebase = p.contentsClass == contents::kClass4 ? 20 : (ms == 4 || ms == 5 || ms == 10 || ms == 20) ? int(ms) : 4;
        m_doc.SetTimebaseMs(timebase);
    }
}

// The song's length, start offset, density and timing; 1, or the length check's answer.
int CSongImport::TakeTimingFigures(CRebuildPass& p)
{
    // Done first, because a song refused for its length needs no figures; for a rebuild in place
    // init then restores the old song.
    p.result = m_doc.UpdateTotalLength();
    if (p.result != 1) return p.result;

    if ((p.contentsClass == contents::kClass1 || p.contentsClass == contents::kClass7) && m_doc.m_q00Tick != -1) {
        const uint32_t q00 = static_cast<uint32_t>(m_doc.m_q00Tick);
        const uint32_t q0f = static_cast<uint32_t>(m_doc.m_q0fTick);
        const int start = m_doc.m_markerPoints[8];
        const int stop = m_doc.m_markerPoints[9];
        // The ticks are compared unsigned, so a missing Q0F of -1 becomes the largest value and a
        // lone Q00 still passes.
        if (q00 <= q0f) {
            // Without both points the range is not checked; with both, Q00 must lie from start up
            // to before stop, and Q0F before stop. Example: start 100, stop 900, Q00 300 and Q0F
            // 500 give the time of 200 ticks. An unset start counts as tick 0.
            const bool unsetPoint = start == -1 || stop == -1;
            const bool inside = !unsetPoint && start <= m_doc.m_q00Tick && m_doc.m_q00Tick < stop && m_doc.m_q0fTick < stop;
            if (unsetPoint || inside)
                m_doc.m_startOffsetMs = m_doc.TickToMs(m_doc.m_q00Tick - (start == -1 ? 0 : start), 2);
        }
    }

    m_doc.SetEventDensity(&p.codec);
    // Only a timebase of 1 to 0xFFFFFF microseconds, which fits three bytes, is taken; outside
    // that the timing keeps the one it had.
    if (p.codec.GetTimebaseMicros() > 0 && p.codec.GetTimebaseMicros() <= 0xFFFFFF)
        m_doc.m_events.EditTiming().SetTimebaseMicros(static_cast<int>(p.codec.GetTimebaseMicros()));
    m_doc.m_events.EditTiming().SetTempo(p.codec.GetTempo());
    m_doc.m_events.EditTiming().SetDivision(static_cast<int>(p.codec.GetDivision()));
    m_doc.m_events.EditTiming().SetBeatsPerMeasure(p.codec.GetBeatsPerMeasure());
    m_doc.m_figures.SetOutputSize(0);
    m_doc.m_setupData.SetTimebase(p.decoded.GetTimebase());

    // In modes 3 and 5 a channel still without a voice is pointed at entry 0 before the channels'
    // voices are set up from these indexes.
    if (chip::IsZr35(p.mode))
        for (int ch = 0; ch < kChannels; ++ch)
            if (m_doc.m_setupData.GetChannelVamIndex(ch) == kUnset) m_doc.SetChannelVamIndex(ch, 0);

    m_doc.SetupChannelVoices();
    return 1;
}
