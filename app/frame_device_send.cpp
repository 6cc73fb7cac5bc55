// The device sends of chip modes 3 and 5 (the song's user voices and basic
// waveforms, its stream-PCM waves, its GV data, all of them after a device
// reset) and the copies of the song's user voices from and into the voice
// library.
#include "app/frame_device_send.h"

#include "app/command_ids.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/profile_values.h"
#include "core/services/app_services.h"
#include "core/services/device_services.h"
#include "core/gv/gv_script_set.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "core/chunks/setup_data.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/voices/voice_assign_map.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <array>
#include <cstring>

using namespace settings;

namespace {

// The busy dialog's animation while the commands send.
constexpr int kBusySend = 6;
// Marks an unset pan mode or pan value in the song's setup data. The stream-PCM send gives a slot
// with an unset mode a centre default of 64 and sends no panpot for a slot with a mode but no
// value.
constexpr uint8_t kUnassigned = 255;
// Waveform selects are taken modulo this count before they index a slot, so a select of 35 lands
// on slot 3 and the usedWaves array cannot be overrun.
constexpr int kBasicWaveSlots = 32;
// What the library's search for a free wave number gives when none is left. The import treats this
// number, and a negative one, the same way.
constexpr unsigned kNoWave = 255;

// The loops below bind an entry's voice by reference before they ask this, so they rely on the map
// giving an item for free entries too.
bool IsUsed(const CVoiceAssignMap& map, int i) { return !map.IsFree(i); }

// The sizes are compared first, so memcmp stays within both blocks. Two empty blocks count as
// equal without their data pointers being looked at.
bool SameBytes(const CNamedBlock& a, const CNamedBlock& b)
{
    return a.GetDataSize() == b.GetDataSize() &&
           (a.GetDataSize() == 0 || std::memcmp(a.GetData(), b.GetData(), a.GetDataSize()) == 0);
}

// A voice of kind 1 without a ROM wave brings its own wave, so the export has to give it a wave
// number that is free in the library.
bool IsRamPcm(const CVoiceItem& voice) { return voice.GetKind() == 1 && voice.GetRomWave() == 0; }

// Read from the profile at each call, so a changed setting holds from the next menu update or
// command. A missing entry counts as 0.
int ModeSetting() { return App().GetProfileInt(kSectionSetting, kModeSetting.key, 0); }

} // namespace

// The commands' update handlers ask this. The methods that send do not repeat the test, so code
// that calls them directly has to see to the chip mode and the stopped player itself.
bool CFrameDeviceSend::IsZr35Idle() const { return chip::IsZr35(m_app.GetZRMode()) && m_frame.IsStopped(); }

// Needs both a song with notes on at least one of the 16 channels and at least one used entry in
// the assign map. Without a document the answer is false.
bool CFrameDeviceSend::HasAssignableVoices() const
{
    const CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return false;
    bool notes = false;
    for (int ch = 0; ch < 16 && !notes; ++ch) notes = doc->ChannelHasNotes(ch) != 0;
    if (!notes) return false;
    const CVoiceAssignMap& map = doc->GetVoiceAssignMap();
    // Looks at the whole map, while the voice send goes through the first kMelodyCount entries.
    // The send command's update therefore makes its own test for a user voice among those.
    for (int i = 0; i < CVoiceAssignMap::kEntries; ++i)
        if (IsUsed(map, i)) return true;
    return false;
}

bool CFrameDeviceSend::HasStreamPcmWaves() const
{
    const CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return false;
    const CStreamPcmSlots& stmSlots = doc->GetStreamPcmSlots();
    // Slots count from 1, so the last one is included. A slot whose wave has no bytes does not
    // count, and the send skips it as well.
    for (int s = 1; s <= CStreamPcmSlots::kSlotCount; ++s)
        if (const CWaveItem* wave = stmSlots.GetSlot(s); wave && wave->GetDataSize() > 0) return true;
    return false;
}

int CFrameDeviceSend::SendSlotPanpot(int slot, int v, int w)
{
    // An empty std::function tests false, so the engine's message goes out until
    // SetSlotSettingSends has put a replacement in.
    return m_sendPanpot ? m_sendPanpot(slot, v, w) : m_frame.GetMidiOutCtrl().SendStreamPcmPanpot(slot, v, w);
}

// The wave send passes 0 as the first argument here and the two slots of a pair as the other two,
// unlike the panpot, whose first argument is the slot.
int CFrameDeviceSend::SendSlotVelocity(int slot, int v, int w)
{
    return m_sendVelocity ? m_sendVelocity(slot, v, w) : m_frame.GetMidiOutCtrl().SendStreamPcmVelocity(slot, v, w);
}

void CFrameDeviceSend::BuildCommands()
{
    using namespace cmd;
    m_frame.Commands().On(kSendAssignedVoices, [this] { OnSendAssignedVoiceMessage(); });
    m_frame.Commands().OnUpdate(kSendAssignedVoices, [this](CCmdUI& ui) {
        bool userVoice = false;
        if (const CZR1Doc* doc = m_app.GetDocument()) {
            const CVoiceAssignMap& map = doc->GetVoiceAssignMap();
            // The same choice as in SendAssignedVoices, a used entry that is not a preset voice,
            // so the command is offered when at least one voice would go out. The search ends at
            // the first hit.
            for (int i = 0; i < CVoiceAssignMap::kMelodyCount && !userVoice; ++i)
                userVoice = IsUsed(map, i) && !map.GetVoiceItem(i)->IsPresetVoice();
        }
        ui.Enable(IsZr35Idle() && userVoice && HasAssignableVoices());
    });
    m_frame.Commands().On(kSendStreamPcmWaves, [this] { OnSendStreamPcmWaveMessage(); });
    m_frame.Commands().OnUpdate(kSendStreamPcmWaves, [this](CCmdUI& ui) {
        const ContentsClass cc = m_app.GetContentsClass();
        const int setting = ModeSetting();
        // Contents classes 4 and 6 and mode settings from 2 up have this command disabled, even if
        // the song holds waves.
        ui.Enable(IsZr35Idle() && cc != contents::kClass4 && cc != contents::kClass6 && m_app.GetDocument() &&
                  (setting == 0 || setting == 1) && HasStreamPcmWaves());
    });
    // Makes one update handler for each content bit: 2 for the extended voices, 4 for the scripts,
    // the same bits OnSendAllParameters tests. The inner lambda holds the flag by value, because
    // it runs long after this call has returned.
    auto gvUpdate = [this](unsigned flag) {
        return [this, flag](CCmdUI& ui) {
            const CZR1Doc* doc = m_app.GetDocument();
            ui.Enable(chip::IsZr35(m_app.GetZRMode()) && doc && m_frame.IsStopped() && doc->GetGvScriptSet().HasContent(flag));
        };
    };
    m_frame.Commands().On(kSendGvExtendVoice, [this] { OnSendGVExtendVoiceMessage(); });
    m_frame.Commands().OnUpdate(kSendGvExtendVoice, gvUpdate(2));
    m_frame.Commands().On(kSendGvScripts, [this] { OnSendGVScriptMessage(); });
    m_frame.Commands().OnUpdate(kSendGvScripts, gvUpdate(4));
    m_frame.Commands().On(kSendAllParameters, [this] { OnSendAllParameters(); });
    m_frame.Commands().OnUpdate(kSendAllParameters,
                        [this](CCmdUI& ui) { ui.Enable(IsZr35Idle() && m_app.GetDocument() != nullptr); });
    auto voiceListUpdate = [this](CCmdUI& ui) {
        ui.Enable(IsZr35Idle() && m_app.GetDocument() && HasAssignableVoices());
    };
    m_frame.Commands().On(kEditImportFromVoiceList, [this] { OnEditImportFromVoiceList(); });
    m_frame.Commands().OnUpdate(kEditImportFromVoiceList, voiceListUpdate);
    m_frame.Commands().On(kEditExportToVoiceList, [this] { OnEditExportToVoiceList(); });
    m_frame.Commands().OnUpdate(kEditExportToVoiceList, voiceListUpdate);
}

// ---------------------------------------------------------------------------
// Sends

void CFrameDeviceSend::OnSendAssignedVoiceMessage() { SendAssignedVoices(true); }

void CFrameDeviceSend::OnSendStreamPcmWaveMessage() { SendStreamPcmWaves(true); }

// Sends the channel switch, then the voices, then the basic waveforms the voices select. With ask
// false there is no question: OnSendAllParameters has already asked for the whole run.
void CFrameDeviceSend::SendAssignedVoices(bool ask)
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    if (ask && m_app.AppMessageBox(msg::kSendAssignedVoices) != kIdOk) return;
    {
        // Made after the question has been answered. The inner block ends its life before the
        // method returns, so a caller can open a busy dialog of its own afterwards.
        ScopedBusyDialog busy(kBusySend);
        CVoiceAssignMap& map = doc->GetVoiceAssignMap();
        // The GV channel's switch: on while an AL voice is in use.
        if (m_app.GetZRMode() == chip::kZr5 && ModeSetting() < 2) {
            bool al = false;
            for (int i = 0; i < CVoiceAssignMap::kMelodyCount && !al; ++i)
                al = IsUsed(map, i) && map.GetVoiceItem(i)->IsAL();
            // A GV channel of -1 means the song has none. Then, or when no used melody entry is an
            // AL voice, the switch goes out as channel 0, value 0.
            if (al && doc->GetGvChannel() != -1) Device().SendChannelSwitch(doc->GetGvChannel(), 1);
            else Device().SendChannelSwitch(0, 0);
        }
        // The user voices, and the basic waveforms their operators select.
        std::array<bool, kBasicWaveSlots> usedWaves{};
        for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
            const CVoiceItem& voice = *map.GetVoiceItem(i);
            if (!IsUsed(map, i) || voice.IsPresetVoice()) continue;
            Device().SendVoice(voice, 0);
            // Voices of kind 0 have operators, counted from 1. Their slots are gathered over all
            // voices first, so a waveform that several voices share is sent once.
            if (voice.GetKind() == 0)
                for (int op = 1; op <= voice.GetOperatorCount(); ++op)
                    usedWaves[voice.GetWaveSelect(op) % kBasicWaveSlots] = true;
        }
        for (int slot = 0; slot < kBasicWaveSlots; ++slot) {
            // A selected slot for which the song holds no waveform gives null and is passed over,
            // which leaves that slot of the device as it is.
            const CNamedBlock* wave = usedWaves[std::size_t(slot)] ? doc->GetBasicWave(slot) : nullptr;
            if (!wave) continue;
            // The slot's old table is deleted before the new one is written, so the order of these
            // two calls matters.
            Device().SendDeleteWaveTableData(slot);
            Device().SendWaveTableData(slot, wave->GetData(), wave->GetDataSize());
        }
        m_frame.LoadVolumeBar(0);
        doc->SetModified(2);
    }
}

// For each filled slot, sends the wave and then its pan and pair settings, so the settings follow
// the wave they belong to. The flag ask works as in SendAssignedVoices.
void CFrameDeviceSend::SendStreamPcmWaves(bool ask)
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    if (ask && m_app.AppMessageBox(msg::kConfirmSendStreamPcm) != kIdOk) return;
    {
        ScopedBusyDialog busy(kBusySend);
        CStreamPcmSlots& stmSlots = doc->GetStreamPcmSlots();
        CSetupData setup;
        // One copy of the setup data serves the whole loop; each slot's pan mode and value are
        // read from it by the slot number.
        doc->GetSetupData(setup);
        for (int s = 1; s <= CStreamPcmSlots::kSlotCount; ++s) {
            const CWaveItem* wave = stmSlots.GetSlot(s);
            // Stricter than HasStreamPcmWaves: a wave without a program is skipped too. The
            // command can therefore be enabled while no wave qualifies for sending.
            if (!wave || wave->GetProgram() == CWaveItem::kUnset || wave->GetDataSize() == 0) continue;
            DeviceWaveData data;
            data.id = uint8_t(wave->GetWaveId());
            data.stereo = wave->IsStereo() != 0;
            data.format = wave->GetFormat();
            data.samplingRate = wave->GetSamplingRate();
            data.data = wave->GetData();
            data.size = wave->GetDataSize();
            // The wave with this id is deleted on the device before the new data goes out under
            // the same id.
            Device().SendDeleteStreamPcmWave(data.id);
            Device().SendWaveToDevice(data);
            const uint8_t kind = setup.GetWavePanMode(s);
            const uint8_t number = setup.GetWavePanValue(s);
            const uint8_t pair = wave->GetPairSlot();
            const bool hasPair = pair != CWaveItem::kUnset;
            // No pan mode is set. A stereo wave gets mode 2 with 64 and is finished, so its pair
            // is not looked at; a mono wave gets mode 1 with 64 and goes on to the pair.
            if (kind == kUnassigned) {
                if (wave->IsStereo()) {
                    SendSlotPanpot(s, 2, 64);
                    continue;
                }
                SendSlotPanpot(s, 1, 64);
            } else if (number != kUnassigned) {
                // With mode 1 and value 30, slot 3 sends (3, 1, 30). A mode whose value is 255
                // sends no panpot, but the pair below is still handled.
                SendSlotPanpot(s, kind, number);
            }
            // Slot 3 paired with slot 4 sends (0, 3, 4). If slot 4 names slot 3 in turn, its own
            // pass sends (0, 4, 3).
            if (hasPair) SendSlotVelocity(0, s, pair);
        }
        m_frame.LoadVolumeBar(0);
        doc->SetModified(2);
    }
}

void CFrameDeviceSend::OnSendGVExtendVoiceMessage()
{
    CZR1Doc* doc = m_app.GetDocument();
    // The document is tested first, so no question appears without a song.
    if (!doc || m_app.AppMessageBox(msg::kConfirmSendGvVoice) != kIdOk) return;
    ScopedBusyDialog busy(kBusySend);
    // The second argument asks for the extended voices and the third for the scripts;
    // OnSendAllParameters fills the same two from HasContent.
    doc->SendGVSetup(1, 1, 0);
}

void CFrameDeviceSend::OnSendGVScriptMessage()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc || m_app.AppMessageBox(msg::kConfirmSendGvScript) != kIdOk) return;
    ScopedBusyDialog busy(kBusySend);
    doc->SendGVSetup(1, 0, 1);
}

void CFrameDeviceSend::OnSendAllParameters()
{
    if (m_app.AppMessageBox(msg::kConfirmSendAll) != kIdOk) return;
    // A device that cannot be set up again ends the run there.
    m_app.ConfirmResetDevice(false, false);
    // Fetched after the reset. The reset runs with or without a song, while the sends need one.
    if (CZR1Doc* doc = m_app.GetDocument()) {
        SendAssignedVoices(false);
        SendStreamPcmWaves(false);
        const CGvScriptSet& set = doc->GetGvScriptSet();
        // Opened after the two sends, each of which has closed its own busy dialog by then, so the
        // dialogs do not nest.
        ScopedBusyDialog busy(kBusySend);
        // A song with scripts but no extended voices gives (1, 0, 1), the same call as the script
        // command makes.
        doc->SendGVSetup(1, set.HasContent(2) ? 1 : 0, set.HasContent(4) ? 1 : 0);
    }
    // Also reached without a song, where neither of the sends above has refreshed the bar after
    // the reset.
    m_frame.LoadVolumeBar(0);
}

// ---------------------------------------------------------------------------
// The voice library

void CFrameDeviceSend::OnEditImportFromVoiceList()
{
    // Goes through the song's used user voices and replaces each with the library voice of the
    // same bank, program and note. Nothing is added to the song: an entry without a counterpart
    // stays as it is.
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc || m_app.AppMessageBox(msg::kImportFromVoiceList) != kIdOk) return;
    CVoiceLibrary& library = m_app.GetVoiceLibrary();
    CVoiceSet& set = library.GetVoiceSet();
    CVoiceAssignMap& map = doc->GetVoiceAssignMap();
    const ContentsClass cc = m_app.GetContentsClass();
    const int setting = ModeSetting();
    bool toldFourOperators = false;
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        const CVoiceItem& current = *map.GetVoiceItem(i);
        if (!IsUsed(map, i) || !current.IsUserVoice()) continue;
        const CVoiceItem* stored =
            set.FindVoiceKey(current.GetBankMSB(), current.GetBankLSB(), current.GetProgram(), current.GetNote());
        // An entry the library does not hold keeps its voice and wave.
        if (!stored) continue;
        // The adjustments below, to the wave number and the AL flag, are made on a copy, so the
        // library's own voice stays unchanged.
        CVoiceItem copy;
        copy.Assign(*stored);
        if (copy.GetKind() == 0) {
            // Under mode settings 1 and 2, outside classes 4 and 6, a voice with an algorithm
            // above 1 is not taken over. The entry keeps its voice, the message appears once for
            // the run, and the loop goes on.
            if ((setting == 1 || setting == 2) && copy.GetAlgorithm() > 1 && cc != contents::kClass4 &&
                cc != contents::kClass6) {
                if (!toldFourOperators) m_app.AppMessageBox(msg::kPasteFourOperatorsGm1);
                toldFourOperators = true;
                continue;
            }
        } else if (copy.GetRomWave() == 0) {
            // The entry's own wave goes with the voice it replaces, so its
            // number counts as free; the waves of entries left as they are
            // stay where they were.
            CVoiceItem kept;
            // The variable current refers to the item in the map, so its wave would be lost with
            // the next line. This copy is what restores the entry when no number is free.
            kept.Assign(current);
            map.GetVoiceItem(i)->SetWaveRecord(nullptr, 0);
            const int free = doc->FindFreeWaveNo(i);
            if (free < 0 || unsigned(free) == kNoWave) {
                map.SetVoiceItem(i, kept);
                // The entry has its old voice and wave back. The run ends here, but entries
                // replaced earlier stay replaced, and the memory check and refreshes below still
                // take place.
                m_app.AppMessageBox(cc == contents::kClass1 || cc == contents::kClass7 ? msg::kTooManyWaves
                                                                                        : msg::kTooManyWavesOrva);
                break;
            }
            copy.SetWaveId(unsigned(free));
            copy.SetWaveNo(unsigned(free));
        }
        // The AL flag survives only on an entry that the document counts as GV-only.
        if (copy.IsAL() && !doc->IsGvOnlyVoice(i)) copy.SetAL(0);
        doc->SetVamVoiceItem(i, copy, 0);
        // From here on the work is done on the item in the map rather than on the local copy,
        // which ends with this pass.
        const CVoiceItem* placed = map.GetVoiceItem(i);
        doc->MergeSameWaves(placed);
        doc->SetAlShareMode(doc->IsGvOnlyVoice(i) ? 1 : 0, placed);
        // The basic waveforms the operators select, unless the song holds
        // the same bytes.
        if (placed->GetKind() == 0) {
            for (int op = 1; op <= placed->GetOperatorCount(); ++op) {
                const int slot = int(placed->GetWaveSelect(op)) % kBasicWaveSlots;
                const CNamedBlock* held = library.GetBasicWave(slot);
                if (!held) continue;
                const CNamedBlock* song = doc->GetBasicWave(slot);
                if (song && SameBytes(*song, *held)) continue;
                // The slot belongs to the whole song, so other voices that select it take the new
                // waveform too.
                doc->SetBasicWave(slot, held);
            }
        }
    }
    if (chip::IsZr35(m_app.GetZRMode())) {
        bool over = false;
        if (cc == contents::kClass4) {
            // Class 4 is measured part by part, parts 1 to 4, each against the full limit; the
            // other classes compare the song's total. Use that equals the limit is not over. The
            // result is a message, and nothing is undone.
            for (int part = 1; part <= 4; ++part) over = over || doc->GetPartRamSize(part) > doc->GetRamLimit();
        } else {
            over = doc->GetUsedRamSize() > doc->GetRamLimit();
        }
        if (over) m_app.AppMessageBox(msg::kConvertRamOverflow);
    }
    m_frame.UpdateVoiceViews();
    m_frame.UpdateReportBar();
    m_frame.UpdateDensityReportBar();
    // The import records no undo steps here, and the earlier ones were made before voices were
    // replaced, so the stack is emptied.
    m_frame.GetVamUndoStack()->Clear();
}

void CFrameDeviceSend::OnEditExportToVoiceList()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc || m_app.AppMessageBox(msg::kExportToVoiceList) != kIdOk) return;
    CVoiceLibrary& library = m_app.GetVoiceLibrary();
    CVoiceAssignMap& map = doc->GetVoiceAssignMap();
    // The counterpart of the import, but a voice the library lacks can be added here, as the
    // lookup of an existing one is left out.
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        const CVoiceItem& entry = *map.GetVoiceItem(i);
        if (!IsUsed(map, i) || !entry.IsUserVoice()) continue;
        CVoiceItem copy;
        copy.Assign(entry);
        if (IsRamPcm(copy)) {
            // The song's wave number means nothing in the library, so a RAM wave gets one that is
            // free there. When none is left, the export stops and the voices already stored
            // remain.
            const unsigned free = library.GetVoiceSet().FindFreeWaveNo();
            if (free == kNoWave) {
                m_app.AppMessageBox(msg::kWaveNumbersExceeded);
                break;
            }
            copy.SetWaveId(free);
            copy.SetWaveNo(free);
        }
        const unsigned msb = copy.GetBankMSB(), lsb = copy.GetBankLSB(), program = copy.GetProgram();
        // Bank 124 is stored by bank and program, bank 125 also by note. A voice of another bank
        // is skipped before the library is marked as changed.
        if (msb == 124) library.SetVoice(msb, lsb, program, copy);
        else if (msb == 125) library.SetVoiceKey(msb, lsb, program, copy.GetNote(), copy);
        else continue;
        library.MergeSameWaves(&copy);
        library.SetModified(1);
        if (copy.GetKind() == 0) {
            for (int op = 1; op <= copy.GetOperatorCount(); ++op) {
                const int slot = int(copy.GetWaveSelect(op)) % kBasicWaveSlots;
                const CNamedBlock* song = doc->GetBasicWave(slot);
                if (!song) continue;
                const CNamedBlock* held = library.GetBasicWave(slot);
                // Equal bytes are left alone. A differing waveform replaces the library's for that
                // slot, which other library voices may select as well.
                if (held && SameBytes(*held, *song)) continue;
                library.SetBasicWave(slot, *song);
            }
        }
    }
    m_frame.UpdateVoiceViews();
    m_frame.UpdateReportBar();
    m_frame.UpdateDensityReportBar();
}
