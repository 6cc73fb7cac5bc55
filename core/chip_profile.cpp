/*
 * Answers two lookups from fixed tables: a profile by mode and a class profile by contents class.
 * Small builders start from a default object and set only what a row needs, and each lookup scans
 * its rows for an equal key. The tables are function-local statics built at the first call, so the
 * references handed out outlive it. A key without a row gets a default-constructed profile, so
 * callers receive an object either way.
 */
#include "core/chip_profile.h"

namespace chip {

namespace {

Profile Zr1()
{
    Profile p;
    p.mode = kZr1;
    p.songs = SongPath::kZr1;
    p.voices = VoiceFiles::kZr1Table;
    p.voiceSlots = 16;
    p.usableChannels = 4;
    p.setupVoices = 8;
    p.loadChannelMask = 0x000F;
    return p;
}

Profile Zr2()
{
    Profile p;
    p.mode = kZr2;
    p.songs = SongPath::kZr2;
    p.voices = VoiceFiles::kZr2List;
    p.voiceSlots = 16;
    p.usableChannels = 16;
    p.setupVoices = 16;
    p.loadChannelMask = 0xFFFF;
    p.sixteenChannelMixer = true;
    return p;
}

// Rows made here differ only in the mode and the five converter numbers. Those are all plain ints,
// so two swapped arguments still compile: keep the order smf, orva, tunlet, class5, hardware.
Profile Converted(int mode, int smf, int orva, int tunlet, int class5, int hardware)
{
    Profile p;
    p.mode = mode;
    p.songs = SongPath::kConverter;
    p.voices = VoiceFiles::kVoiceSet;
    p.voiceSlots = 128;
    p.usableChannels = 16;
    p.setupVoices = 16;
    p.loadChannelMask = 0xFFFF;
    p.sixteenChannelMixer = true;
    p.smfConverter = smf;
    p.orvaConverter = orva;
    p.tunletConverter = tunlet;
    p.class5Converter = class5;
    p.hardwareConverter = hardware;
    return p;
}

} // namespace

const Profile& ProfileOf(int mode)
{
    static const Profile kNone;
    static const Profile kRows[] = {
        Zr1(),
        Zr2(),
        Converted(kZr3, cnvtype::kZr3Smf, cnvtype::kZr3Orva, cnvtype::kZr3OrvaTunlet, cnvtype::kZr3OrvaClass5,
                  cnvtype::kZr3Hardware),
        Converted(kZr5, cnvtype::kZr5Smf, cnvtype::kZr5Orva, cnvtype::kZr5OrvaTunlet, cnvtype::kZr5OrvaClass5,
                  cnvtype::kZr5Hardware),
    };
    for (const Profile& row : kRows)
        if (row.mode == mode) return row;
    return kNone;
}

} // namespace chip

namespace contents {

namespace {

ClassProfile Row(int contentsClass)
{
    ClassProfile p;
    p.contentsClass = contentsClass;
    if (IsMelodyClass(contentsClass)) {
        p.output = OutputKind::kMelody;
        p.saveTimebaseMs = 1;
    } else if (IsTunletClass(contentsClass)) {
        p.output = OutputKind::kTunlet;
    }
    // Runs after the branches above, so its 4 replaces a 1 set for a melody class. Of these four
    // classes only kClass3 and kClass5 also get the panel options.
    if (contentsClass == kClass2 || contentsClass == kClass3 || contentsClass == kClass5 || contentsClass == kClass8) {
        p.orvaSave = true;
        p.saveTimebaseMs = 4;
        p.orvaPanelOptions = contentsClass == kClass3 || contentsClass == kClass5;
    }
    return p;
}

} // namespace

const ClassProfile& ClassProfileOf(int contentsClass)
{
    static const ClassProfile kNone;
    static const ClassProfile kRows[] = {Row(kClass1), Row(kClass2), Row(kClass3), Row(kClass4), Row(kClass5),
                                         Row(kClass6), Row(kClass7), Row(kClass8), Row(kClass9)};
    for (const ClassProfile& row : kRows)
        if (row.contentsClass == contentsClass) return row;
    return kNone;
}

} // namespace contents
