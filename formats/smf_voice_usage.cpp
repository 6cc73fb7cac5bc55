/*
 * Decides from the events of a MIDI image whether channels in mono mode play FM or PCM voices, and
 * turns a song checker's note counts into limit flags. One pass keeps bank, program and mono state
 * per channel, collects voice definitions, and classifies notes by what has been seen so far, so a
 * definition must come before the notes that use it. The checker is asked only when a mono channel
 * was found to use FM or PCM. Its outcome, its reason and its library result are then tested in
 * that order.
 */
#include "formats/smf_voice_usage.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "formats/smf_track.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"

#include <climits>
#include <vector>

namespace {

constexpr int kBusyAnimation = 5;

struct VoiceDefinition {
    uint8_t bankMsb;
    uint8_t bankLsb;
    uint8_t program;
    uint8_t drumKey;
    uint8_t type;
};

// programPending starts true so that a first note is looked up even when no program change came
// before it.
struct ChannelState {
    uint8_t bankMsb = 0;
    uint8_t bankLsb = 0;
    uint8_t program = 0;
    bool mono = false;
    bool programPending = true;
    bool fmUsed = false;
    bool pcmUsed = false;
};

constexpr int kUseFm = 1;
constexpr int kUsePcm = 2;

// The drum kit of bank 0 on channel 9 (and of the user drum bank's program
// 10): keys 31 to 59 are PCM but for these FM keys; keys outside are FM.
int DrumKitUse(uint8_t key, bool key52IsPcm)
{
    if (key < 31 || key > 59) return kUseFm;
    switch (key) {
    case 32: case 34: case 37: case 39: case 53: case 54: case 56: case 58: return kUseFm;
    case 52: return key52IsPcm ? kUsePcm : kUseFm;
    default: return kUsePcm;
    }
}

int VoiceUse(const ChannelState& ch, int channel, uint8_t key, const std::vector<VoiceDefinition>& definitions)
{
    using sq::toolsmf::kUserDrumBank;
    using sq::toolsmf::kUserMelodyBank;
    int use = 0;
    switch (ch.bankMsb) {
    case 0:
        return channel == 9 ? DrumKitUse(key, false) : kUseFm;
    case kUserMelodyBank:
        if (ch.bankLsb == 10) return kUseFm;
        for (const VoiceDefinition& d : definitions) {
            if (d.bankMsb != ch.bankMsb || d.bankLsb != ch.bankLsb || d.program != ch.program) continue;
            if (d.type == sq::toolsmf::kVoiceTypeFm) use |= kUseFm;
            if (d.type == sq::toolsmf::kVoiceTypePcm) use |= kUsePcm;
        }
        return use;
    case kUserDrumBank:
        if (ch.program == 10) return DrumKitUse(key, true);
        for (const VoiceDefinition& d : definitions) {
            if (d.bankMsb != ch.bankMsb || d.bankLsb != ch.bankLsb || d.program != ch.program) continue;
            if (d.type == sq::toolsmf::kVoiceTypeFm) use |= kUseFm;
            // A PCM definition counts only for its own key, an FM one for the whole program: with
            // an FM entry and a PCM entry on key 40, key 40 gives 3 and key 41 gives 1.
            if (d.type == sq::toolsmf::kVoiceTypePcm && d.drumKey == key) use |= kUsePcm;
        }
        return use;
    default:
        return 0;
    }
}

// The bytes after F0 and its length; null when the length is cut or longer
// than four bytes.
const uint8_t* SysExBody(const CSmfEvent& e, uint32_t& left)
{
    const uint8_t* p = e.GetData() + 1;
    const uint8_t* end = e.GetData() + e.GetLength();
    uint32_t stated = 0;
    if (e.GetLength() < 1 || !ReadVlq(p, end, stated)) return nullptr;
    // Counts the bytes really stored, not the stated length, so callers can bound their indexes by
    // it.
    left = static_cast<uint32_t>(end - p);
    return p;
}

} // namespace

int CSmfVoiceUsage::Scan(const uint8_t* image, std::size_t length, int checkMode, uint32_t* reason,
                         ISongChecker* checker)
{
    ScopedBusyDialog busy(kBusyAnimation);
    m_resultFlags = 0;
    m_streamPcmFormats = 0;
    if (reason) *reason = kReasonNone;

    CSmfTrack track;
    // The size test comes first because Parse takes an int, and a larger length would not survive
    // the cast.
    if (!image || length > static_cast<std::size_t>(INT_MAX) || !track.Parse(image, static_cast<int>(length))) {
        if (reason) *reason = kReasonNotParsed;
        return 1;
    }

    ChannelState channels[16];
    std::vector<VoiceDefinition> definitions;
    for (int i = 0; i < track.GetEventCount(); ++i) {
        const CSmfEvent& e = *track.GetEvent(i);
        const uint8_t status = e.GetByte(0);
        switch (e.GetKind()) {
        case kSmfOtherChannel: {
            ChannelState& ch = channels[status & 0x0F];
            if ((status & 0xF0) == 0xB0 && e.GetLength() == 3) {
                const uint8_t controller = e.GetByte(1);
                const uint8_t value = e.GetByte(2);
                if (controller == 0) ch.bankMsb = value;
                if (controller == 32) ch.bankLsb = value;
                // Only the value 1 sets mono mode, and nothing later in the scan clears it.
                if (controller == 126 && value == 1) {
                    ch.mono = true;
                    m_resultFlags |= kMonoModeUsed;
                }
            } else if ((status & 0xF0) == 0xC0 && e.GetLength() == 2) {
                ch.program = e.GetByte(1);
                ch.programPending = true;
            }
            break;
        }
        case kSmfNote: {
            const int channel = status & 0x0F;
            ChannelState& ch = channels[channel];
            // One note per program change is looked up: notes 60 and 62 after a program change
            // lead to one lookup, for key 60. Notes outside mono mode clear the pending mark too,
            // so when mono mode is set after such a note, lookups begin with the next program
            // change.
            if (ch.mono && ch.programPending) {
                const int use = VoiceUse(ch, channel, e.GetByte(1), definitions);
                if (use & kUseFm) ch.fmUsed = true;
                if (use & kUsePcm) ch.pcmUsed = true;
            }
            ch.programPending = false;
            break;
        }
        case kSmfVoiceDef: {
            // 43 79 form 7F 01, then bank MSB, bank LSB, program, drum key, type.
            uint32_t left = 0;
            const uint8_t* body = SysExBody(e, left);
            // Ten bytes are five of maker and command and five of definition. A repeated
            // definition is added, not replaced, and VoiceUse merges the types.
            if (body && left >= 10) definitions.push_back({body[5], body[6], body[7], body[8], body[9]});
            break;
        }
        case kSmfWaveData: {
            // 43 79 06 7F 05, the wave id, then the flags.
            uint32_t left = 0;
            const uint8_t* body = SysExBody(e, left);
            if (body && left >= 7) {
                const uint8_t format = body[6] & sq::toolsmf::kWaveFormatMask;
                if (format == 2) m_streamPcmFormats |= kStreamPcmFormat2;
                if (format == 3) m_streamPcmFormats |= kStreamPcmFormat3;
            }
            break;
        }
        default:
            break;
        }
    }

    bool fm = false;
    bool pcm = false;
    for (const ChannelState& ch : channels) {
        if (!ch.mono) continue;
        fm = fm || ch.fmUsed;
        pcm = pcm || ch.pcmUsed;
    }
    // With no FM or PCM use on a mono channel there is no limit to test, so the checker is not
    // called; kMonoModeUsed and the wave formats may still be set.
    if (!fm && !pcm) return 1;

    uint8_t result1 = 0;
    uint8_t result2 = 0;
    // Starting from this value lets a null checker take the same path as one that reports itself
    // missing.
    int checkReason = static_cast<int>(kReasonNoChecker);
    uint32_t libraryResult = 0;
    int outcome = 0;
    if (checker) {
        checkReason = 0;
        outcome = checker->RunMaxVoiceCheck(image, length, checkMode, 0, result1, result2, checkReason, libraryResult);
    }

    if (outcome == 1) {
        m_resultFlags |= kCheckerAccepted;
        IAppServices& app = App();
        const ChipMode zrMode = app.GetZRMode();
        const ContentsClass contentsClass = app.GetContentsClass();
        if (fm && (zrMode == chip::kZr3 || (zrMode == chip::kZr5 && (contentsClass == contents::kClass1 || contentsClass == contents::kClass7) && app.GetMakerID() == 2))) {
            // Mode 0 allows 16 and mode 1 allows 32: a result1 of 17 sets the flag in mode 0 but
            // not in mode 1. Other modes have no limit here.
            if ((checkMode == 0 && result1 >= 17) || (checkMode == 1 && result1 >= 33)) m_resultFlags |= kLimitExceeded;
        }
        if (pcm && (checkMode == 0 || checkMode == 1) && zrMode == chip::kZr3 && result2 >= 9) m_resultFlags |= kLimitExceeded;
        return 1;
    }

    if (reason) {
        if (checkReason == static_cast<int>(kReasonNoChecker))
            *reason = kReasonNoChecker;
        else if (checkReason != 0)
            *reason = kReasonCheckFailed;
        else if (libraryResult >= 0x80000000u)
            *reason = libraryResult;
    }
    if (checkReason != 0) return 0;
    // A set top bit marks an error result; a smaller nonzero value is handled below. Both count as
    // over the limit, yet the answer is 1, so callers must read the flags.
    if (libraryResult >= 0x80000000u) {
        m_resultFlags |= kCheckerError | kLimitExceeded;
        return 1;
    }
    if (libraryResult != 0) {
        m_resultFlags |= kCheckerOtherResult | kLimitExceeded;
        return 1;
    }
    return 0;
}
