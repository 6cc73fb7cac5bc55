/*
 * Pins the two lookup tables that turn a chip mode or a contents class into its settings. Each
 * test walks a table of expected rows, fetches the profile for the row's key and compares it field
 * by field, then asks with numbers that are no mode or class and checks the fallback profile. Some
 * expectations have no column of their own and are derived from the mode or from another column. A
 * change to a profile therefore needs the same change in the row here.
 */
#include "core/services/chip_profile.h"

#include "core/tests/support/mode_print.h"

#include <gtest/gtest.h>

// The rows hold what the installation's numbers mean to a song: the counts of
// the document, its device RAM and stream-PCM figures, and the converter
// libraries each chip mode calls.
TEST(ChipProfile, RowsOfTheChipModes)
{
    using chip::OrvaWaveRam;
    // Rows fill these fields by position, and most are plain ints, so a field added or moved in
    // the middle shifts the values behind it, often without an error from the compiler.
    struct Row {
        ChipMode mode;
        chip::SongPath songs;
        chip::VoiceFiles voices;
        int channels, voiceSlots, basicWaveSlots, usableChannels, setupVoices, loadChannelMask, channelCondition;
        int ram, tunletPartRam, maker2Ram;
        OrvaWaveRam orvaWaveRam;
        // 0xFFFFFFFF means no limit, since no 32-bit rate can be greater.
        uint32_t streamPcmRateLimit;
        // In these five, -1 means the mode has no such converter.
        int smf, orva, tunlet, class5, hardware;
        // The mode's place in the AT Mode boxes, counted from 0; -1 for a mode they do not list.
        int atModeEntry;
        uint32_t songCheckerFlag;
    };
    // In each row the channel mask has one bit for each usable channel: 4 channels give 0x000F, 16
    // give 0xFFFF.
    const Row rows[] = {
        {chip::kZr1, chip::SongPath::kZr1, chip::VoiceFiles::kZr1Table, 16, 16, 32, 4, 8, 0x000F, 1,
         8192, 8192, 8192, OrvaWaveRam::kNotCounted, 0xFFFFFFFF, -1, -1, -1, -1, -1, -1, 0},
        {chip::kZr2, chip::SongPath::kZr2, chip::VoiceFiles::kZr2List, 16, 16, 32, 16, 16, 0xFFFF, 4,
         8192, 8192, 8192, OrvaWaveRam::kNotCounted, 0xFFFFFFFF, -1, -1, -1, -1, -1, -1, 0},
        {chip::kZr3, chip::SongPath::kConverter, chip::VoiceFiles::kVoiceSet, 16, 128, 32, 16, 16, 0xFFFF, 4,
         8176, 1792, 8176, OrvaWaveRam::kPerVoice, 8000, 7, 8, 20, 21, 9, 0, 0x08},
        {chip::kZr5, chip::SongPath::kConverter, chip::VoiceFiles::kVoiceSet, 16, 128, 32, 16, 16, 0xFFFF, 4,
         8192, 1792, 8176, OrvaWaveRam::kPerWave, 12000, 24, 25, 29, 33, 34, 1, 0x10},
    };
    for (const Row& r : rows) {
        // Held by reference, not copied, because the end of the loop compares its address with
        // that of a second lookup.
        const chip::Profile& p = chip::ProfileOf(r.mode);
        EXPECT_EQ(p.mode, r.mode);
        EXPECT_TRUE(p.IsKnown()) << r.mode;
        EXPECT_EQ(p.songs, r.songs) << r.mode;
        EXPECT_EQ(p.voices, r.voices) << r.mode;
        EXPECT_EQ(p.channels, r.channels) << r.mode;
        EXPECT_EQ(p.voiceSlots, r.voiceSlots) << r.mode;
        EXPECT_EQ(p.basicWaveSlots, r.basicWaveSlots) << r.mode;
        EXPECT_EQ(p.usableChannels, r.usableChannels) << r.mode;
        // The shortcut function must agree with the profile's own field.
        EXPECT_EQ(chip::UsableChannelsOf(r.mode), r.usableChannels) << r.mode;
        EXPECT_EQ(p.setupVoices, r.setupVoices) << r.mode;
        EXPECT_EQ(p.loadChannelMask, r.loadChannelMask) << r.mode;
        EXPECT_EQ(p.channelCondition, r.channelCondition) << r.mode;
        EXPECT_EQ(p.ramBytes, r.ram) << r.mode;
        EXPECT_EQ(p.tunletPartRamBytes, r.tunletPartRam) << r.mode;
        EXPECT_EQ(p.maker2RamBytes, r.maker2Ram) << r.mode;
        EXPECT_EQ(p.orvaWaveRam, r.orvaWaveRam) << r.mode;
        EXPECT_EQ(p.streamPcmRateLimit, r.streamPcmRateLimit) << r.mode;
        // This and the voice set flag below are expected from the mode itself: the mixer for every
        // row but kZr1, the voice sets for kZr5 alone.
        EXPECT_EQ(p.sixteenChannelMixer, r.mode != chip::kZr1) << r.mode;
        EXPECT_EQ(p.vz5VoiceSets, r.mode == chip::kZr5) << r.mode;
        EXPECT_EQ(p.smfConverter, r.smf) << r.mode;
        EXPECT_EQ(p.orvaConverter, r.orva) << r.mode;
        EXPECT_EQ(p.tunletConverter, r.tunlet) << r.mode;
        EXPECT_EQ(p.class5Converter, r.class5) << r.mode;
        EXPECT_EQ(p.hardwareConverter, r.hardware) << r.mode;
        EXPECT_EQ(p.atModeEntry, r.atModeEntry) << r.mode;
        // A text id of 0 means no text. Both texts must be there exactly when the mode has an
        // entry in the boxes, so a mode given an entry needs both.
        EXPECT_EQ(p.atModeTextId != 0, r.atModeEntry >= 0) << r.mode;
        EXPECT_EQ(p.tunletAtModeTextId != 0, r.atModeEntry >= 0) << r.mode;
        // The way back from entry to mode holds only for listed modes: -1 is shared by kZr1 and
        // kZr2 and leads to no mode.
        if (r.atModeEntry >= 0) {
            EXPECT_EQ(chip::ModeOfAtModeEntry(r.atModeEntry), r.mode);
        }
        EXPECT_EQ(p.songCheckerSequenceFlag, r.songCheckerFlag) << r.mode;
        // The two ways of writing a song split the modes: kZr1 and kZr2 take the first, kZr3 and
        // kZr5 the second, and an unknown mode neither.
        EXPECT_EQ(p.WritesInProcess(), chip::IsZr12(r.mode)) << r.mode;
        EXPECT_EQ(p.UsesConverters(), chip::IsZr35(r.mode)) << r.mode;
        // A row is found again as the same object: it is chosen once and handed out.
        EXPECT_EQ(&chip::ProfileOf(r.mode), &p);
    }
    // A value that is no chip mode knows nothing, changes no count or
    // contents record, and has the whole RAM and no rate limit.
    for (const int number : {0, 4, 6, -1, 255}) {
        // FromNumber has to accept any number, negative ones too, and the result must still find a
        // profile, so callers need no check before the lookup.
        const ChipMode none = chip::FromNumber(number);
        const chip::Profile& p = chip::ProfileOf(none);
        EXPECT_FALSE(p.IsKnown()) << none;
        EXPECT_EQ(p.songs, chip::SongPath::kNone) << none;
        EXPECT_EQ(p.voices, chip::VoiceFiles::kNone) << none;
        EXPECT_FALSE(p.WritesInProcess() || p.UsesConverters()) << none;
        EXPECT_EQ(p.smfConverter, -1) << none;
        EXPECT_EQ(p.hardwareConverter, -1) << none;
        EXPECT_FALSE(p.sixteenChannelMixer) << none;
        // The fallback allows all 16 channels, not the 4 of kZr1.
        EXPECT_EQ(chip::UsableChannelsOf(none), 16) << none;
        EXPECT_FALSE(p.vz5VoiceSets) << none;
        EXPECT_EQ(p.channelCondition, 0) << none;
        EXPECT_EQ(p.ramBytes, 8192) << none;
        EXPECT_EQ(p.tunletPartRamBytes, 8192) << none;
        EXPECT_EQ(p.maker2RamBytes, 8192) << none;
        EXPECT_EQ(p.orvaWaveRam, OrvaWaveRam::kNotCounted) << none;
        EXPECT_EQ(p.streamPcmRateLimit, 0xFFFFFFFFu) << none;
        EXPECT_EQ(p.atModeEntry, -1) << none;
        EXPECT_EQ(p.songCheckerSequenceFlag, 0u) << none;
    }
    // The AT Mode boxes list the entries from 0 up to the first that no
    // mode has.
    EXPECT_EQ(chip::ModeOfAtModeEntry(-1), ChipMode());
    // Entries 0 and 1 belong to kZr3 and kZr5, so 2 is where the list ends. A further listed mode
    // would take 2 and move this check on by one.
    EXPECT_EQ(chip::ModeOfAtModeEntry(2), ChipMode());
}

TEST(ChipProfile, RowsOfTheContentsClasses)
{
    using contents::OutputKind;
    // The output kind does not settle the other columns: class 9 has kOrva like class 2, yet
    // orvaSave is false and its timebase is 20 ms instead of 4.
    struct Row {
        ContentsClass contentsClass;
        OutputKind output;
        bool orvaSave, panelOptions;
        int timebaseMs;
    };
    const Row rows[] = {
        {contents::kClass1, OutputKind::kMelody, false, false, 1}, {contents::kClass2, OutputKind::kOrva, true, false, 4},
        {contents::kClass3, OutputKind::kOrva, true, true, 4},     {contents::kClass4, OutputKind::kTunlet, false, false, 20},
        {contents::kClass5, OutputKind::kOrva, true, true, 4},     {contents::kClass6, OutputKind::kMelody, false, false, 1},
        {contents::kClass7, OutputKind::kMelody, false, false, 1}, {contents::kClass8, OutputKind::kOrva, true, false, 4},
        {contents::kClass9, OutputKind::kOrva, false, false, 20},
    };
    for (const Row& r : rows) {
        const contents::ClassProfile& p = contents::ClassProfileOf(r.contentsClass);
        EXPECT_TRUE(p.IsKnown()) << r.contentsClass;
        EXPECT_EQ(p.output, r.output) << r.contentsClass;
        EXPECT_EQ(p.orvaSave, r.orvaSave) << r.contentsClass;
        EXPECT_EQ(p.orvaPanelOptions, r.panelOptions) << r.contentsClass;
        EXPECT_EQ(p.saveTimebaseMs, r.timebaseMs) << r.contentsClass;
    }
    // Any other value saves as class 9 does, and says it is no class.
    for (const int number : {0, 10, -4}) {
        // Takes in both sides of the valid range 1 to 9 and a negative number.
        const ContentsClass none = contents::FromNumber(number);
        const contents::ClassProfile& p = contents::ClassProfileOf(none);
        // IsKnown is what tells this fallback from class 9, whose output, save flag and timebase
        // it shares.
        EXPECT_FALSE(p.IsKnown()) << none;
        EXPECT_EQ(p.output, OutputKind::kOrva) << none;
        EXPECT_FALSE(p.orvaSave) << none;
        EXPECT_EQ(p.saveTimebaseMs, 20) << none;
    }
}
