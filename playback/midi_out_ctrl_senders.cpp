// The device's command messages: transport, slots, controls, voices, waves,
// stream PCM, bulk dumps and the GV set-up. Each goes as a message on the
// outside device and the sound engine, or as a direct call of the sound
// player where the engine is driven without messages.
#include <algorithm>

#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/voices/voice_item.h"
#include "playback/midi_out_ctrl.h"
#include "playback/playback_host.h"

namespace {

// Builds the byte messages that drive a playback device and passes them to SendMidiMessage or, for
// payloads that need packing, to PackSysEx; several senders call m_player directly when
// OnEngineConnection holds instead. Each sender picks its path from the connection type, and a
// sender with nothing to do on the current connection returns 1, while 0 stands for a refused
// argument or a failed send. Long data is cut into pieces of at most kDevicePieceSize, with
// WaitDeviceReady pacing the transfer where the command needs it. Values are masked to seven bits
// before they enter a message, because a data byte with the top bit set would read as a MIDI
// status byte. Senders that change voices or waves finish by marking the document, and slot
// senders keep m_slotFlags in step with what was sent.
uint8_t Data7(int value) { return uint8_t(value & 0x7F); }

// Puts the encoded position last, between the caller's command bytes and the closing 0xF7, so a
// command with extra arguments, such as the slot in SendSlotSeek, only has to lengthen head.
DeviceBytes PositionCommand(std::initializer_list<uint8_t> head, uint32_t position)
{
    const auto p = EncodeDevicePosition(position);
    // Sized once: growing a short vector by inserts trips a false
    // -Warray-bounds of the optimiser in g++ 12.
    DeviceBytes message;
    // Three lead bytes, the command, the position and one end byte; the sum has to follow any
    // change to the inserts below.
    message.reserve(3 + head.size() + p.size() + 1);
    message.insert(message.end(), {0xF0, 0x43, 0x79});
    message.insert(message.end(), head.begin(), head.end());
    message.insert(message.end(), p.begin(), p.end());
    message.push_back(0xF7);
    return message;
}

// Only voices in bank MSB 124 or 125 that are not presets are sent; SendVoice and SendVoiceWave
// report 1 for the others without sending anything.
bool IsUserVoiceForDevice(const CVoiceItem& voice)
{
    const unsigned msb = voice.GetBankMSB();
    return (msb == 124 || msb == 125) && !voice.IsPresetVoice();
}

// Melodic voices carry 0 in the note byte, so the voice commands keep one fixed layout for both
// sorts.
uint8_t DrumNote(const CVoiceItem& voice) { return voice.IsDrumVoice() ? Data7(int(voice.GetNote())) : 0; }

} // namespace

// Sets the document's modified state to 2 after a sender has touched voices or waves; without a
// document there is nothing to mark.
void TMidiOutCtrl::MarkDeviceImageStale()
{
    if (IPlaybackDocument* doc = Document()) doc->SetModified(2);
}

// Returns 1 when there is no device connection, so callers that combine results with &= don't take
// a missing device for a failure.
int TMidiOutCtrl::SendDeviceCommand(const DeviceBytes& message)
{
    if (!OnDeviceConnection()) return 1;
    return SendMidiMessage(message) ? 1 : 0;
}

// Cuts data into pieces and asks the caller for each header, as the header may have to say whether
// more follows. With pieces of 3500 bytes, 8000 bytes go as 3500, 3500 and 1000, with more true,
// true and false. The first failure stops the transfer with 0, and pieces already sent stay sent.
// A length of 0 sends nothing and returns 1.
int TMidiOutCtrl::SendPieces(const uint8_t* data, std::size_t length,
                             const std::function<DeviceBytes(bool more)>& header,
                             const std::function<bool(bool more)>& waitBefore)
{
    for (std::size_t at = 0; at < length;) {
        const std::size_t n = std::min(kDevicePieceSize, length - at);
        const bool more = n < length - at;
        // waitBefore is asked first, so WaitDeviceReady runs only for pieces that need it. Callers
        // that return more skip the wait before the last piece, and so for data that fits in one
        // piece.
        if (waitBefore(more) && WaitDeviceReady() == kNoReply) return 0;
        const DeviceBytes head = header(more);
        if (!PackSysEx(data + at, n, head.data(), head.size(), true)) return 0;
        at += n;
    }
    return 1;
}

// Moves only the channel that matches the document's GV set id, and only when the set type is 1.
// With set id 9, channel 9 becomes 0; with set id 0, channel 0 becomes 1. Any other channel, or a
// missing document, leaves the number as it is.
int TMidiOutCtrl::SwapGvChannel(int channel) const
{
    IPlaybackDocument* doc = Document();
    if (doc && channel == doc->GetGvScriptSetId() && doc->GetGvScriptSetType() == 1) return channel == 0 ? 1 : 0;
    return channel;
}

// ---------------------------------------------------------------------------
// Transport

int TMidiOutCtrl::SendUploadBegin()
{
    const DeviceBytes message = DeviceCommand({0x05, 0x7E, 0x00});
    const ChipMode mode = App().GetZRMode();
    // In these modes the command goes out through QueryReply and the result is 1 whatever comes
    // back; in the others the send result is returned.
    if (chip::IsZr35(mode)) {
        QueryReply(message.data(), message.size());
        return 1;
    }
    return SendMidiMessage(message);
}

int TMidiOutCtrl::SendUploadEnd() { return SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x01})); }
int TMidiOutCtrl::SendStartMessage() { return SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x03, 0x01})); }
int TMidiOutCtrl::SendStopMessage() { return SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x03, 0x00})); }

int TMidiOutCtrl::SendSongPieces(const uint8_t* data, std::size_t length)
{
    const ChipMode mode = App().GetZRMode();
    // Pacing applies only in the IsZr35 modes, and there only before pieces that have another one
    // after them; the other modes send the pieces back to back.
    const bool waits = chip::IsZr35(mode);
    // Being static, the header can be used by the lambda below without a capture. It is the same
    // for all pieces, so it carries no mark for the last one.
    static const DeviceBytes kHeader{0xF0, 0x43, 0x79, 0x05, 0x00};
    return SendPieces(
        data, length, [](bool) { return kHeader; }, [waits](bool more) { return waits && more; });
}

// The sense is inverted on both paths: repeatOn 1 sends 0 and repeatOn 0 sends 1. Keep the two
// paths alike when changing either.
int TMidiOutCtrl::SendRepeat(int repeatOn)
{
    if (m_connectionType == kMidiDevice)
        return SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x02, uint8_t(repeatOn ? 0 : 1)}));
    if (OnEngineConnection()) m_player.SetRepeat(repeatOn ? 0 : 1);
    return 1;
}

int TMidiOutCtrl::SendMasterVolume(int volume)
{
    const ChipMode mode = App().GetZRMode();
    // Other modes are refused with 0 before the connection is looked at.
    if (!chip::IsZr35(mode)) return 0;
    // For this contents class the caller's volume is overridden with the seven-bit maximum.
    if (App().GetContentsClass() == contents::kClass4) volume = 127;
    if (OnDeviceConnection()) return SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x09, Data7(volume)}));
    if (OnEngineConnection()) {
        int32_t value = 127;
        m_player.Control(0, &value, 0);
    }
    return 1;
}

// While m_run is set a seek is refused with 0 unless force is given.
int TMidiOutCtrl::SendSeek(uint32_t position, int force)
{
    if (m_run && !force) return 0;
    if (m_connectionType == kMidiDevice) return SendMidiMessage(PositionCommand({0x05, 0x7E, 0x0A}, position));
    if (OnEngineConnection()) m_player.Seek(int(position), 0, 0);
    return 1;
}

// ---------------------------------------------------------------------------
// Tunlet slots

int TMidiOutCtrl::SendSlotClear(int slot)
{
    if (slot < 0 || slot > 3) return 0;
    SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x10, uint8_t(slot)}));
    // The flag is cleared whatever SendMidiMessage returned, so it records the command issued and
    // not its delivery; SendSlotReady sets it in the same way.
    m_slotFlags[slot] = 0;
    return 1;
}

// Here n runs from 1 to 4, unlike the 0 to 3 of the slot commands. It becomes the header byte
// after 0x05, where SendSongPieces has 0, so letting 0 through would send the data under the song
// header.
int TMidiOutCtrl::SendSlotData(int n, const uint8_t* data, std::size_t length, bool pack)
{
    if (m_connectionType != kMidiDevice || n < 1 || n > 4) return 0;
    for (std::size_t at = 0; at < length;) {
        const std::size_t piece = std::min(kDevicePieceSize, length - at);
        // Waits before each piece, the last included, in all modes; this is stricter than the song
        // and bulk transfers and is why SendPieces is not used with its usual rule. The caller
        // also chooses pack here.
        if (WaitDeviceReady() == kNoReply) return 0;
        const uint8_t header[5] = {0xF0, 0x43, 0x79, 0x05, uint8_t(n)};
        if (!PackSysEx(data + at, piece, header, sizeof header, pack)) return 0;
        at += piece;
    }
    return 1;
}

int TMidiOutCtrl::SendSlotReady(int slot)
{
    if (slot < 0 || slot > 3) return 0;
    SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x11, uint8_t(slot)}));
    m_slotFlags[slot] = 1;
    return 1;
}

int TMidiOutCtrl::SendSlotRepeat(int slot, int repeatOff)
{
    if (!IsSlotLoaded(slot)) return 0;
    SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x12, uint8_t(slot), Data7(repeatOff)}));
    return 1;
}

// The slot is checked before the connection, so a slot that is not loaded gives 0 everywhere,
// while a loaded one gives 1 without a message when the connection is not kMidiDevice.
int TMidiOutCtrl::SendSlotTransport(int slot, int transport)
{
    if (!IsSlotLoaded(slot)) return 0;
    if (m_connectionType != kMidiDevice) return 1;
    return SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x13, uint8_t(slot), Data7(transport)}));
}

int TMidiOutCtrl::SendSlotLink(int slot, int mask)
{
    if (!IsSlotLoaded(slot)) return 0;
    SendMidiMessage(DeviceCommand({0x05, 0x7E, 0x18, uint8_t(slot), Data7(mask)}));
    return 1;
}

// The slot number travels only in the device message; on the direct path the player is moved by
// position alone, just as in SendSeek.
int TMidiOutCtrl::SendSlotSeek(int slot, uint32_t position)
{
    if (m_connectionType == kMidiDevice)
        return SendMidiMessage(PositionCommand({0x05, 0x7E, 0x1A, Data7(slot)}, position));
    if (OnEngineConnection()) m_player.Seek(int(position), 0, 0);
    return 1;
}

// ---------------------------------------------------------------------------
// Device controls

int TMidiOutCtrl::SendRegisterWrites(std::initializer_list<std::pair<uint8_t, uint8_t>> writes)
{
    int result = SendMidiMessage(DeviceCommand({0x05, 0x7F, 0x03, 0x00, 0x0F, 0x01}));
    for (const auto& w : writes)
        result &= SendMidiMessage(DeviceCommand({0x05, 0x7F, 0x03, 0x00, w.first, Data7(w.second)}));
    return result;
}

namespace {

// Gives -1 when the player has no device. The control senders ignore the result and still return
// 1.
int DeviceControl(CZrSoundPlayer& player, int code, int a, int b, int c)
{
    CZrSoundLib* device = player.GetDevice();
    return device ? device->ZrSound_DeviceControl(code, a, b, c) : -1;
}

} // namespace

int TMidiOutCtrl::SendEqualizer(int value)
{
    // The kZr2 mode is tested before the connection type, because there the control is a plain
    // register write and not a command of its own. The headphone and speaker senders follow the
    // same order.
    if (App().GetZRMode() == chip::kZr2) return SendRegisterWrites({{0x22, uint8_t(value)}});
    if (m_connectionType == kMidiDevice)
        return SendMidiMessage(DeviceCommand({0x05, 0x7F, 0x03, 0x02, Data7(value), 0x00}));
    if (OnEngineConnection()) DeviceControl(m_player, 2, value, 0, 0);
    return 1;
}

int TMidiOutCtrl::SendHeadphoneVolume(int a, int b)
{
    if (App().GetZRMode() == chip::kZr2) return SendRegisterWrites({{0x23, uint8_t(a)}, {0x24, uint8_t(b)}});
    if (m_connectionType == kMidiDevice)
        return SendMidiMessage(DeviceCommand({0x05, 0x7F, 0x03, 0x03, Data7(a), 0x00}));
    if (OnEngineConnection()) DeviceControl(m_player, 3, 0, a, b);
    return 1;
}

int TMidiOutCtrl::SendSpeakerVolume(int value)
{
    if (App().GetZRMode() == chip::kZr2) return SendRegisterWrites({{0x25, uint8_t(value)}});
    if (m_connectionType == kMidiDevice)
        return SendMidiMessage(DeviceCommand({0x05, 0x7F, 0x03, 0x04, Data7(value), 0x00}));
    if (OnEngineConnection()) DeviceControl(m_player, 4, value, 0, 0);
    return 1;
}

// A single device message, but two direct calls: code 5 with a fixed 2 goes ahead of code 6 with
// the value. SendBlinkMtr has the same shape with codes 8 and 9.
int TMidiOutCtrl::SendBlinkLed(int value)
{
    if (m_connectionType == kMidiDevice)
        return SendMidiMessage(DeviceCommand({0x05, 0x7F, 0x03, 0x06, Data7(value), 0x00}));
    if (OnEngineConnection()) {
        DeviceControl(m_player, 5, 2, 0, 0);
        DeviceControl(m_player, 6, value, 0, 0);
    }
    return 1;
}

int TMidiOutCtrl::SendBlinkMtr(int value)
{
    if (m_connectionType == kMidiDevice)
        return SendMidiMessage(DeviceCommand({0x05, 0x7F, 0x03, 0x09, Data7(value), 0x00}));
    if (OnEngineConnection()) {
        DeviceControl(m_player, 8, 2, 0, 0);
        DeviceControl(m_player, 9, value, 0, 0);
    }
    return 1;
}

int TMidiOutCtrl::SendTempoControl(int value)
{
    // The range is checked before the connection, so a value outside 70 to 130 gives 0 even where
    // nothing would be sent.
    if (value < 70 || value > 130) return 0;
    if (m_connectionType == kMidiDevice)
        // 128 to 130 do not fit seven bits; the device takes the byte as it is.
        return SendMidiMessage(DeviceCommand({0x05, 0x7F, 0x03, 0x10, uint8_t(value), 0x00}));
    if (OnEngineConnection()) {
        int32_t tempo = value;
        m_player.Control(1, &tempo, 0);
    }
    return 1;
}

int TMidiOutCtrl::SendKeyControl(int value)
{
    if (m_connectionType == kMidiDevice)
        return SendMidiMessage(DeviceCommand({0x05, 0x7F, 0x03, 0x11, Data7(value), 0x00}));
    if (OnEngineConnection()) {
        // The device takes the value as given, while the player takes it centred on 12: 12 becomes
        // 0, 0 becomes -12 and 24 becomes 12.
        int32_t key = value - 12;
        m_player.Control(2, &key, 0);
    }
    return 1;
}

int TMidiOutCtrl::SendModeSetting(int value) { return SendDeviceCommand(DeviceCommand({0x06, 0x7F, 0x11, Data7(value)})); }

int TMidiOutCtrl::SendDeviceProfile(int a, int b, int c, int d)
{
    if (OnDeviceConnection()) {
        // OnDeviceConnection can hold for the engine too, so the profile byte is built with the
        // actual connection type.
        const bool engine = m_connectionType == kEngine;
        const uint8_t profile = DeviceProfileByte(engine, a, b, c, d, App().GetZRMode() == chip::kZr5);
        return SendMidiMessage(DeviceCommand({0x06, 0x7F, 0x13, profile}));
    }
    if (OnEngineConnection()) {
        const ContentsClass contents = App().GetContentsClass();
        if (contents == contents::kClass1 || contents == contents::kClass7) {
            // The flag is the inverse of d, and a d other than 0 or 1 leaves it unchanged.
            // Contents of other classes don't touch it either.
            if (d == 0) m_player.SetTunletFlag(1);
            if (d == 1) m_player.SetTunletFlag(0);
        }
    }
    return 1;
}

int TMidiOutCtrl::SendPlayMark(uint32_t ms)
{
    if (m_connectionType == kMidiDevice) {
        // An OutputFormat setting above 5 suppresses the message yet counts as success; a missing
        // setting reads as 3, so marks are sent by default. SendPlayEndPoint applies the same
        // test.
        if (App().GetProfileInt("Setting", "OutputFormat", 3) > 5) return 1;
        return SendMidiMessage(PositionCommand({0x06, 0x7E, 0x06}, ms));
    }
    if (OnEngineConnection()) {
        int32_t value = int32_t(ms);
        m_player.Control(12, &value, 0);
    }
    return 1;
}

int TMidiOutCtrl::SendPlayEndPoint(uint32_t ms)
{
    if (m_connectionType == kMidiDevice) {
        if (App().GetProfileInt("Setting", "OutputFormat", 3) > 5) return 1;
        return SendMidiMessage(PositionCommand({0x06, 0x7E, 0x07}, ms));
    }
    if (OnEngineConnection()) {
        int32_t value = int32_t(ms);
        m_player.Control(13, &value, 0);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Channel messages

int TMidiOutCtrl::SendBankSelect(int channel, int msb, int lsb)
{
    if (!OnDeviceConnection()) return 1;
    const uint8_t status = uint8_t(0xB0 | (SwapGvChannel(channel) & 0x0F));
    const uint8_t bank[3] = {status, 0x00, Data7(msb)};
    const uint8_t bankLow[3] = {status, 0x20, Data7(lsb)};
    // The single & is deliberate in effect: both halves of the bank are sent even if the first
    // fails, where && would skip the second. In MIDI the new bank takes hold with the next program
    // change.
    return SendMidiMessage(bank, 3) & SendMidiMessage(bankLow, 3);
}

int TMidiOutCtrl::SendProgramChange(int channel, int program)
{
    if (!OnDeviceConnection()) return 1;
    const uint8_t message[2] = {uint8_t(0xC0 | (SwapGvChannel(channel) & 0x0F)), Data7(program)};
    return SendMidiMessage(message, 2);
}

int TMidiOutCtrl::SendChannelSwitch(int channel, int on)
{
    // Arguments are checked before the connection, so a bad channel or switch value gives 0 even
    // with no device. As on is 0 or 1, it needs no mask.
    if (channel < 0 || channel > 15 || on < 0 || on > 1) return 0;
    if (!OnDeviceConnection()) return 1;
    const uint8_t message[3] = {uint8_t(0xB0 | (SwapGvChannel(channel) & 0x0F)), 0x38, uint8_t(on)};
    return SendMidiMessage(message, 3);
}

// Order matters: bank MSB, bank LSB and program change must precede the note-on, or the note would
// sound with the channel's former voice. No note-off is sent here, so ending the note is left to
// the caller; a velocity of 0 acts as one by the MIDI standard.
int TMidiOutCtrl::SendVoiceAudition(int channel, int note, int velocity, int msb, int lsb, int program)
{
    if (!OnDeviceConnection()) return 1;
    const uint8_t ch = uint8_t(SwapGvChannel(channel) & 0x0F);
    const uint8_t messages[4][3] = {
        {uint8_t(0xB0 | ch), 0x00, Data7(msb)},
        {uint8_t(0xB0 | ch), 0x20, Data7(lsb)},
        {uint8_t(0xC0 | ch), Data7(program), 0},
        {uint8_t(0x90 | ch), Data7(note), Data7(velocity)},
    };
    int result = 1;
    // Entry 2 is the program change, which has two bytes; its third array element is only padding
    // and must not be sent.
    for (int i = 0; i < 4; ++i) result &= SendMidiMessage(messages[i], i == 2 ? 2 : 3);
    return result;
}

// ---------------------------------------------------------------------------
// Voices and waves

int TMidiOutCtrl::SendFreeVoice(const CVoiceItem& voice)
{
    return SendDeviceCommand(DeviceCommand({0x06, 0x7F, 0x02, Data7(int(voice.GetBankMSB())),
                                            Data7(int(voice.GetBankLSB())), Data7(int(voice.GetProgram())),
                                            DrumNote(voice)}));
}

// Frees the voice's place first, then sends its parameters under a header that names bank, program
// and note. Kind 0 takes the FM parameters, any other kind the PCM ones. The two connection types
// use different command groups, 0x06 and 0x07, and only the engine form carries AL data.
int TMidiOutCtrl::SendVoice(const CVoiceItem& voice, int sendWave)
{
    if (!IsUserVoiceForDevice(voice)) return 1;
    const unsigned kind = voice.GetKind();
    const uint8_t* params = kind == 0 ? voice.GetFmParams() : voice.GetPcmParams();
    const std::size_t paramsSize = kind == 0 ? voice.GetFmParamsSize() : voice.GetPcmParamsSize();
    int result = 1;
    if (m_connectionType == kMidiDevice) {
        result &= SendFreeVoice(voice);
        const uint8_t header[11] = {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x01, Data7(int(voice.GetBankMSB())),
                                    Data7(int(voice.GetBankLSB())), Data7(int(voice.GetProgram())),
                                    DrumNote(voice), uint8_t(kind)};
        if (!PackSysEx(params, paramsSize, header, sizeof header, true)) result = 0;
    } else if (m_connectionType == kEngine) {
        result &= SendFreeVoice(voice);
        const bool al = voice.IsAL();
        const bool hasWave = voice.GetRomWave() != 0 || voice.GetWaveDataSize() > 0;
        // A PCM voice with neither a ROM wave nor wave data, and without AL, gets no parameter
        // message on the engine; only the free command goes out.
        if (kind == 0 || hasWave || al) {
            std::vector<uint8_t> data;
            // The AL block has to come before the ordinary parameters, and bit 1 of the last
            // header byte announces it: an AL voice of kind 1 sends 3, a plain one sends 1.
            if (al) data.assign(voice.GetAlParams(), voice.GetAlParams() + voice.GetAlParamsSize());
            data.insert(data.end(), params, params + paramsSize);
            const uint8_t header[11] = {0xF0, 0x43, 0x79, 0x07, 0x7F, 0x01, Data7(int(voice.GetBankMSB())),
                                        Data7(int(voice.GetBankLSB())), Data7(int(voice.GetProgram())),
                                        DrumNote(voice), uint8_t((al ? 2 : 0) | kind)};
            if (!PackSysEx(data.data(), data.size(), header, sizeof header, true)) result = 0;
        }
    }
    // A failed wave makes the whole result 0, while a good one keeps an earlier parameter failure
    // visible.
    if (sendWave) result = SendVoiceWave(voice) ? result : 0;
    MarkDeviceImageStale();
    return result;
}

int TMidiOutCtrl::SendVoiceWave(const CVoiceItem& voice)
{
    if (!OnDeviceConnection() || !IsUserVoiceForDevice(voice)) return 1;
    if (voice.GetKind() == 0) return 1; // FM voices have no wave
    int result = 1;
    // A voice on a ROM wave has no data to send, so its number is neither deleted nor written.
    if (!voice.GetRomWave()) {
        const uint8_t number = Data7(int(voice.GetWaveNo()));
        // The old wave under this number is deleted before the new one is sent; with no wave
        // record the deletion is all that happens.
        result = SendDeleteVoiceWave(number);
        if (voice.GetWaveRecord()) {
            const uint8_t format = Data7(int(voice.GetWaveFormat()));
            const std::size_t size = voice.GetWaveDataSize() & 0xFFFF;
            result &= SendPieces(
                voice.GetWaveData(), size,
                [number, format](bool more) {
                    // Bit 0x20 of the last byte says that more pieces follow. With format 1 the
                    // header ends in 0x21 for all pieces but the last, which ends in 0x01.
                    return DeviceBytes{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x03, number, uint8_t(format | (more ? 0x20 : 0))};
                },
                [](bool more) { return more; });
        }
    }
    MarkDeviceImageStale();
    return result;
}

int TMidiOutCtrl::SendDeleteVoiceWave(int waveNumber)
{
    return SendDeviceCommand(DeviceCommand({0x06, 0x7F, 0x04, Data7(waveNumber)}));
}

// Has its own loop instead of SendPieces because the payload itself gets a prefix in each piece.
// 7000 bytes go as 3498, 3498 and 4 bytes of wave. A failure ends the loop, but the document is
// still marked, since earlier pieces may have changed the device.
int TMidiOutCtrl::SendStreamPcmWave(int id, bool stereo, int format, int samplingRate, const uint8_t* data,
                                    std::size_t length)
{
    if (!OnDeviceConnection()) return 1;
    if (!data && length > 0) return 0;
    // Every piece starts with the sampling rate, so the wave takes 3498
    // bytes a piece.
    constexpr std::size_t kWaveBytes = kDevicePieceSize - 2;
    // Stereo is bit 2 and the format is ORed in below or beside it; stereo with format 1 gives 5.
    // The mask 0x1F keeps bit 0x20 free for the more flag, which turns that 5 into 0x25.
    const uint8_t flags = uint8_t(((stereo ? 1 : 0) << 2 | format) & 0x1F);
    int result = 1;
    for (std::size_t at = 0; at < length && result;) {
        const std::size_t n = std::min(kWaveBytes, length - at);
        const bool more = n < length - at;
        if (more && WaitDeviceReady() == kNoReply) {
            result = 0;
            break;
        }
        // The rate goes high byte first, so 8000 becomes 0x1F, 0x40. These are raw bytes:
        // PackSysEx is called with packing on, so they need no seven-bit mask.
        std::vector<uint8_t> piece{uint8_t(samplingRate >> 8), uint8_t(samplingRate)};
        piece.insert(piece.end(), data + at, data + at + n);
        const uint8_t header[8] = {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x05, Data7(id), uint8_t(flags | (more ? 0x20 : 0))};
        if (!PackSysEx(piece.data(), piece.size(), header, sizeof header, true)) result = 0;
        at += n;
    }
    MarkDeviceImageStale();
    return result;
}

int TMidiOutCtrl::SendWaveToDevice(const DeviceWaveData& wave)
{
    return SendStreamPcmWave(wave.id, wave.stereo, wave.format, wave.samplingRate, wave.data, wave.size);
}

int TMidiOutCtrl::SendDeleteStreamPcmWave(int id)
{
    return SendDeviceCommand(DeviceCommand({0x06, 0x7F, 0x06, Data7(id)}));
}

int TMidiOutCtrl::SendStreamPcmReserve(int value)
{
    if (value < 0 || value > 2) return 0;
    return SendDeviceCommand(DeviceCommand({0x06, 0x7F, 0x07, uint8_t(value)}));
}

int TMidiOutCtrl::SendStreamPcmVelocity(int id, int v, int w)
{
    return SendDeviceCommand(DeviceCommand({0x06, 0x7F, 0x08, Data7(id), Data7(v), Data7(w)}));
}

int TMidiOutCtrl::SendStreamPcmPanpot(int id, int v, int w)
{
    return SendDeviceCommand(DeviceCommand({0x06, 0x7F, 0x0B, Data7(id), Data7(v), Data7(w)}));
}

// Goes out in one PackSysEx call without splitting. The document is marked even with no device
// connection, unlike in SendStreamPcmWave, which returns before that point.
int TMidiOutCtrl::SendWaveTableData(int index, const uint8_t* data, int size)
{
    if (size < 0 || (!data && size > 0)) return 0;
    int result = 1;
    if (OnDeviceConnection()) {
        const uint8_t header[7] = {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0C, Data7(index)};
        result = PackSysEx(data, std::size_t(size), header, sizeof header, true) ? 1 : 0;
    }
    MarkDeviceImageStale();
    return result;
}

int TMidiOutCtrl::SendDeleteWaveTableData(int index)
{
    return SendDeviceCommand(DeviceCommand({0x06, 0x7F, 0x0D, Data7(index)}));
}

// ---------------------------------------------------------------------------
// Bulk dumps and the GV set-up

int TMidiOutCtrl::SendBulkDump(const uint8_t* data, std::size_t length)
{
    if (!OnDeviceConnection()) return 1;
    if (!data && length > 0) return 0;
    return SendPieces(
        data, length,
        [](bool more) { return DeviceBytes{0xF0, 0x43, 0x79, 0x07, 0x00, 0x10, uint8_t(more ? 0x20 : 0x00)}; },
        [](bool more) { return more; });
}

int TMidiOutCtrl::SendGvType(int channel, int type)
{
    // The pair 255, 255 is accepted as a special case and becomes channel 0, type 0; a 255 in only
    // one of them fails the range check below.
    if (channel == 255 && type == 255) channel = 0, type = 0;
    if (channel < 0 || channel > 15 || type < 0 || type > 1) return 0;
    const DeviceBytes event = GvTypeEvent(uint8_t(channel), uint8_t(type));
    return SendBulkDump(event.data(), event.size());
}

int TMidiOutCtrl::SendGvVoice(const uint8_t* data, std::size_t length)
{
    int result = 1;
    // Each event is its own bulk dump, and a failed one doesn't hold back the rest; the result is
    // 1 only if all succeed, or if there are no events.
    for (const DeviceBytes& event : GvVoiceEvents(data, length)) result &= SendBulkDump(event.data(), event.size());
    return result;
}

int TMidiOutCtrl::SendGvScript(int id, const char* text, int length)
{
    int result = 1;
    // A null text or a length of 0 or less counts as an empty script; GvScriptEvents is still
    // called, with size 0, and decides what is sent.
    const std::size_t n = text && length > 0 ? std::size_t(length) : 0;
    for (const DeviceBytes& event : GvScriptEvents(Data7(id), reinterpret_cast<const uint8_t*>(text), n))
        result &= SendBulkDump(event.data(), event.size());
    return result;
}
