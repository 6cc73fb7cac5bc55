/*
 * Drives the GV side of a CZR1Doc through fakes: the GV channel and the AL flags of the voices it
 * plays, the AL settings voices share, the scripts with their check, normalising and sending, and
 * the fitting of GV notes to measured script lengths. A final test covers the error text of a PCM
 * voice. Each test sets voices, events or scripts in the document and scripts the answers of the
 * fakes. It then calls one document method and checks both the document and what the fakes logged.
 * The fakes keep their settings and logs between calls, so a test clears a log before it counts
 * again.
 */
#include "core/document/zr1_doc.h"

#include "fake_app_services.h"
#include "fake_device_services.h"
#include "fake_gv_services.h"
#include "sound/wave_reader_services.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fakes are declared before the document, so they are in place when it is built and still
// there when it is destroyed, members being destroyed in reverse order.
struct GvTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeDeviceServices device;
    ScopedFakeGvServices gv;
    std::unique_ptr<CZR1Doc> doc;

    GvTest() { NewDoc(chip::kZr5); }

    // Can be called again within a test to change the mode. The old document is destroyed then, so
    // voice references taken from it must not be used afterwards.
    void NewDoc(ChipMode mode)
    {
        // Set before the construction, so that the document is built under this mode.
        services.app.zrMode = mode;
        doc = std::make_unique<CZR1Doc>();
        doc->SetLoading(0);
        // Drops whatever building the document sent, so the log holds only the calls a test
        // causes.
        device.device.calls.clear();
    }
    // Dereferences without a check: the entry must have a voice item, as entries 0 to 128 are used
    // here.
    CVoiceItem& Voice(int entry) { return *doc->GetVoiceAssignMap().GetVoiceItem(entry); }
    // A user voice (124/1/entry) in an entry, played by the channels given.
    CVoiceItem& UserVoice(int entry, std::vector<int> channels, bool al = false)
    {
        CVoiceAssignMap& map = doc->GetVoiceAssignMap();
        map.SetBankMSB(entry, 124);
        map.SetBankLSB(entry, 1);
        // Keeps the program within seven bits: entry 127 gives 127, entry 128 gives 0. The map
        // entry and the voice get the same address.
        map.SetProgram(entry, static_cast<uint8_t>(entry & 0x7F));
        CVoiceItem& v = Voice(entry);
        v.SetBankMSB(124);
        v.SetBankLSB(1);
        v.SetProgram(static_cast<unsigned>(entry & 0x7F));
        v.SetAL(al ? 1 : 0);
        for (int ch : channels) doc->SetChannelUse(ch, entry);
        return v;
    }
    // The end defaults to 0, for events without a length such as a system exclusive message; notes
    // pass their end tick.
    static void Add(CMidiEventList& list, uint32_t tick, std::vector<uint8_t> bytes, uint32_t end = 0)
    {
        list.push_back(new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data()));
    }
    // Device calls of one kind, e.g. "SendChannelSwitch".
    std::vector<std::string> Calls(const std::string& kind) const
    {
        std::vector<std::string> out;
        // A search from position 0 backwards can only match at the start, and the added
        // parenthesis ends the name, so a longer name with the same beginning is not taken. The
        // order of the calls is kept, which lets tests index the result.
        for (const std::string& c : device.device.calls)
            if (c.rfind(kind + "(", 0) == 0) out.push_back(c);
        return out;
    }
};

} // namespace

TEST_F(GvTest, GvChannelSwitchesTheVoicesOnlyItPlays)
{
    // Three cases around channel 3: a voice it plays alone, one it shares with channel 4, and one
    // it does not play. Only the first may change its AL flag.
    CVoiceItem& only = UserVoice(1, {3});
    CVoiceItem& shared = UserVoice(2, {3, 4});
    CVoiceItem& other = UserVoice(5, {4});
    Add(doc->EditMidiList(), 0, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7});
    // Forgets the changes of the set-up, so the modified flag checked below comes from the channel
    // switch.
    doc->ClearModified();

    EXPECT_EQ(doc->SetGvChannel(3, 1), 1);
    EXPECT_EQ(doc->GetGvChannel(), 3);
    EXPECT_TRUE(only.IsAL());
    EXPECT_FALSE(shared.IsAL());
    EXPECT_FALSE(other.IsAL());
    EXPECT_EQ(Calls("SendChannelSwitch"), std::vector<std::string>{"SendChannelSwitch(3,1)"});
    EXPECT_EQ(doc->IsModified(1), 1);
    // The channel's GV mark follows the master volume.
    ASSERT_EQ(doc->GetMidiList().size(), 2u);
    // 0xB3 is a controller status on channel 3 (0xB0 | 3); the third byte carries on or off as 1
    // or 0.
    EXPECT_EQ(doc->GetMidiList().back()->GetByte(0), 0xB3);
    EXPECT_EQ(doc->GetMidiList().back()->GetByte(2), 1);
    EXPECT_EQ(doc->GetSetup().GetGVChannel(), 3);

    // Asking for the current channel switches GV off and its voices' AL too.
    device.device.calls.clear();
    // The request is a toggle: channel 3 is set already, so naming it again clears it. The second
    // argument is not the on/off state, as other tests switch a channel on with 0 too.
    EXPECT_EQ(doc->SetGvChannel(3, 0), 1);
    EXPECT_EQ(doc->GetGvChannel(), -1);
    EXPECT_FALSE(only.IsAL());
    EXPECT_EQ(Calls("SendChannelSwitch"), std::vector<std::string>{"SendChannelSwitch(3,0)"});
    EXPECT_EQ(doc->GetMidiList().back()->GetByte(2), 0);
    EXPECT_EQ(doc->GetSetup().GetGVChannel(), CSetupData::kUnset);
}

TEST_F(GvTest, GvChannelRefusals)
{
    // AL in use while no GV channel is set.
    UserVoice(1, {2}, true);
    EXPECT_EQ(doc->SetGvChannel(3, 1), 0);
    EXPECT_EQ(doc->GetGvChannel(), -1);
    EXPECT_TRUE(device.device.calls.empty());
    // With AL still in use the two range checks below would return 0 for that reason as well.
    Voice(1).SetAL(0);

    // Channels run from 0 to 15; 16 and -1 are the nearest values outside.
    EXPECT_EQ(doc->SetGvChannel(16, 1), 0);
    EXPECT_EQ(doc->SetGvChannel(-1, 1), 0);

    // A device that does not confirm leaves GV off and no AL flag changed.
    CVoiceItem& only = UserVoice(7, {3});
    device.device.result = 0;
    // The result is 1 although nothing was set: 0 stands for a request refused beforehand, not for
    // a device that fails. Only GetGvChannel tells whether GV is on.
    EXPECT_EQ(doc->SetGvChannel(3, 0), 1);
    EXPECT_EQ(doc->GetGvChannel(), -1);
    EXPECT_FALSE(only.IsAL());

    // Moving from a set channel to one the device refuses: the old channel
    // was switched off, so GV is off.
    device.device.result = 1;
    ASSERT_EQ(doc->SetGvChannel(3, 0), 1);
    device.device.result = 0;
    EXPECT_EQ(doc->SetGvChannel(5, 0), 1);
    EXPECT_EQ(doc->GetGvChannel(), -1);
}

TEST_F(GvTest, GvChannelCannotMoveWhileOtherChannelsPlayAlVoices)
{
    // Comes before the AL voices are made, because AL in use without a GV channel would refuse
    // this call.
    ASSERT_EQ(doc->SetGvChannel(3, 0), 1);
    CVoiceItem& gvOnly = UserVoice(1, {3}, true);
    CVoiceItem& foreign = UserVoice(2, {6}, true);
    // The GV channel's own voice is switched off, the other channel's AL
    // voice stays, and the call ends refused instead of trying again.
    EXPECT_EQ(doc->SetGvChannel(4, 0), 0);
    // A refused move is not without effect: the voice of channel 3 has lost its AL flag while
    // channel 3 stays the GV channel.
    EXPECT_FALSE(gvOnly.IsAL());
    EXPECT_TRUE(foreign.IsAL());
    EXPECT_EQ(doc->GetGvChannel(), 3);
}

TEST_F(GvTest, AlVoiceScansAgreeOnTheVoiceSlots)
{
    // Entry 128 lies past the 128 voice slots.
    UserVoice(128, {0}, true);
    EXPECT_FALSE(doc->HasAlVoice());
    EXPECT_EQ(doc->CountAlVoices(), 0);
    UserVoice(127, {0}, true);
    EXPECT_TRUE(doc->HasAlVoice());
    // One, not two: the AL voice in entry 128 is still there and still not counted.
    EXPECT_EQ(doc->CountAlVoices(), 1);

    // ZR-2 has 16 slots: entry 16 is not one of them.
    NewDoc(chip::kZr2);
    // The new document holds none of the voices set above, so entry 16 is the only one with AL
    // until entry 15, the last slot, gets it.
    UserVoice(16, {0}, true);
    EXPECT_FALSE(doc->HasAlVoice());
    UserVoice(15, {0}, true);
    EXPECT_TRUE(doc->HasAlVoice());
}

TEST_F(GvTest, GvOnlyVoiceCountsTheAlVoices)
{
    EXPECT_FALSE(doc->IsGvOnlyVoice(1));  // no GV channel
    // Set while no voice has AL, since the call is refused otherwise. Voice 1 is made after it and
    // so starts without AL.
    ASSERT_EQ(doc->SetGvChannel(2, 0), 1);
    for (int e = 10; e < 25; ++e) UserVoice(e, {5}, true);  // 15 AL voices
    UserVoice(1, {2});
    UserVoice(3, {2, 5});
    // The limit is 16 AL voices with the asked one included: 15 + 1 = 16 still fits. Entry 3 fails
    // for another reason, as channel 5 plays it too.
    EXPECT_TRUE(doc->IsGvOnlyVoice(1));
    EXPECT_FALSE(doc->IsGvOnlyVoice(3));
    UserVoice(25, {5}, true);  // 16
    // 16 others and this voice make 17, one too many.
    EXPECT_FALSE(doc->IsGvOnlyVoice(1));
    // A voice that already has AL is not counted twice, so the total stays 17 and the answer does
    // not change.
    Voice(1).SetAL(1);         // 17 with this one
    EXPECT_FALSE(doc->IsGvOnlyVoice(1));
    Voice(25).SetAL(0);        // 16 with this one
    EXPECT_TRUE(doc->IsGvOnlyVoice(1));
}

TEST_F(GvTest, AlNoiseVoices)
{
    CVoiceItem& v = UserVoice(1, {0});
    v.SetKind(1);
    v.SetAlNoise(1);
    EXPECT_EQ(doc->SetVoiceAL(nullptr, 1), 0);
    // A call that changes nothing returns 0, just like a null voice or an answer of No.
    EXPECT_EQ(doc->SetVoiceAL(&v, 0), 0);  // already off

    // On with a wave: asked first; No keeps everything.
    const uint8_t samples[4] = {1, 2, 3, 4};
    v.SetWaveData(samples, 4);
    v.SetSamplingRate(8000);
    v.SetLoopPoint(2);
    services.app.answers = {kIdNo};
    EXPECT_EQ(doc->SetVoiceAL(&v, 1), 0);
    EXPECT_FALSE(v.IsAL());
    EXPECT_NE(v.GetWaveRecord(), nullptr);
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7141});

    services.app.answers = {kIdYes};
    EXPECT_EQ(doc->SetVoiceAL(&v, 1), 1);
    EXPECT_TRUE(v.IsAL());
    // Yes discards the wave: the record goes, the voice points to ROM wave 0, and the rate and the
    // points are cleared.
    EXPECT_EQ(v.GetWaveRecord(), nullptr);
    EXPECT_EQ(v.GetRomWave(), 1u);
    EXPECT_EQ(v.GetWaveId(), 0u);
    EXPECT_EQ(v.GetSamplingRate(), 0u);
    EXPECT_EQ(v.GetLoopPoint(), 0u);
    EXPECT_EQ(v.GetEndPoint(), 0u);

    EXPECT_EQ(doc->SetVoiceAL(&v, 0), 1);
    EXPECT_FALSE(v.IsAL());
    // Switching AL off does not bring the discarded wave back; the voice gets default values, with
    // the loop point at the end point.
    EXPECT_EQ(v.GetSamplingRate(), 10000u);
    EXPECT_EQ(v.GetStartOffset(), 0u);
    EXPECT_EQ(v.GetLoopPoint(), 937u);
    EXPECT_EQ(v.GetEndPoint(), 937u);

    // Without a wave only the flag changes.
    services.app.messageIds.clear();
    EXPECT_EQ(doc->SetVoiceAL(&v, 1), 1);
    EXPECT_TRUE(services.app.messageIds.empty());
    // The rate kept from the step before shows that this path skips the clearing done when a wave
    // is dropped.
    EXPECT_EQ(v.GetSamplingRate(), 10000u);
}

TEST_F(GvTest, SharedAlBlockKeepsEachVoicesSourceAndNoise)
{
    CVoiceItem& source = UserVoice(1, {0}, true);
    source.SetAlResonance(9);
    source.SetAlCutoff2(300);
    source.SetAlSourceType(1);
    CVoiceItem& other = UserVoice(2, {1}, true);
    other.SetAlSourceType(2);
    other.SetAlNoise(1);
    CVoiceItem& notAl = UserVoice(3, {1});

    // Mode 0 is accepted but copies nothing; the values spread only when sharing is switched on.
    EXPECT_EQ(doc->SetAlShareMode(0, &source), 1);
    EXPECT_EQ(other.GetAlResonance(), 0u);
    EXPECT_EQ(doc->SetAlShareMode(1, &source), 1);
    EXPECT_EQ(doc->GetAlShareMode(), 1);
    EXPECT_EQ(other.GetAlResonance(), 9u);
    EXPECT_EQ(other.GetAlCutoff2(), 300u);
    // The copy leaves out the source type and the noise flag, so this voice keeps its 2 and its
    // noise while taking the resonance and cutoff of the source.
    EXPECT_EQ(other.GetAlSourceType(), 2u);
    EXPECT_TRUE(other.IsAlNoise());
    EXPECT_EQ(notAl.GetAlResonance(), 0u);
    EXPECT_EQ(doc->SetAlShareModeWord(0), 1);
    EXPECT_EQ(doc->GetAlShareMode(), 0);
}

TEST_F(GvTest, MapStateKinds)
{
    // Kinds 1 and 2 have a state each, and kind 0 stands for both: with states 0 and 1 it reads 1,
    // with 3 and 1 it reads 3, and writing it sets both.
    doc->SetGVMapState(2, 1);
    EXPECT_EQ(doc->GetGVMapState(1), 0);
    EXPECT_EQ(doc->GetGVMapState(2), 1);
    EXPECT_EQ(doc->GetGVMapState(0), 1);
    doc->SetGVMapState(1, 3);
    EXPECT_EQ(doc->GetGVMapState(0), 3);
    doc->SetGVMapState(0, 0);
    EXPECT_EQ(doc->GetGVMapState(1), 0);
    EXPECT_EQ(doc->GetGVMapState(2), 0);
}

TEST_F(GvTest, SendGvSetup)
{
    CGvScriptSet& set = doc->GetGvScriptSet();
    set.SetChannel(4);
    set.SetType(1);
    const uint8_t voiceData[3] = {1, 2, 3};
    set.SetVoiceData(voiceData, 3);
    set.SetScriptById(2, "ka", 2);
    EXPECT_EQ(doc->SendGVSetup(1, 1, 1), 1);
    EXPECT_EQ(Calls("SendGvSetting"), std::vector<std::string>{"SendGvSetting(4,1)"});
    EXPECT_EQ(Calls("SendGvVoiceData"), std::vector<std::string>{"SendGvVoiceData(3)"});
    const auto scripts = Calls("SendGvScript");
    // One call goes out for each of the 64 ids, and an id without a script is sent empty, so call
    // n carries id n.
    ASSERT_EQ(scripts.size(), 64u);
    EXPECT_EQ(scripts[0], "SendGvScript(0,)");
    EXPECT_EQ(scripts[2], "SendGvScript(2,ka)");

    // Under GVSG scripts go normalised; one that fails goes empty.
    services.app.gvsgOn = true;
    gv.gv.fixedText = "KA";
    device.device.calls.clear();
    doc->SendGVSetup(0, 0, 1);
    EXPECT_EQ(Calls("SendGvScript")[2], "SendGvScript(2,KA)");
    EXPECT_TRUE(Calls("SendGvSetting").empty());
    // The raw "ka" is not sent as a fallback.
    gv.gv.checkAndFixResult = kGvTextCannotFix;
    device.device.calls.clear();
    doc->SendGVSetup(0, 0, 1);
    EXPECT_EQ(Calls("SendGvScript")[2], "SendGvScript(2,)");
}

TEST_F(GvTest, ScriptCheckByLanguageAndSegments)
{
    struct Case {
        const char* name;
        int uiLanguage;
        bool gvsg;
        ContentsClass contentsClass;
        int language;     // what the analyser finds
        bool segmentsFit;
        int report, strict;
        std::deque<int> answers;
        int expected;
        uint32_t format;
        std::vector<int> messages;
    };
    // Outside GVSG the format follows the interface language; under GVSG it is 0x54000000 whatever
    // the interface. A row with report 0 still fails, only without its message. Strict makes the
    // difference for class 5 with a long segment: the same message, but a result of 0 instead of
    // 1.
    const std::vector<Case> cases = {
        {"Japanese fits", 1, false, contents::kClass9, 2, true, 1, 0, {}, 1, 0x52000000, {}},
        {"GVSG reads the romaji form", 2, true, contents::kClass9, 4, true, 1, 0, {}, 1, 0x54000000, {}},
        {"Korean interface, Japanese text", 3, false, contents::kClass9, 2, true, 1, 0, {}, 0, 0x53000000, {7182}},
        {"Chinese interface, quietly", 4, false, contents::kClass9, 2, true, 0, 0, {}, 0, 0x55000000, {}},
        {"class 5 strict mismatch", 1, false, contents::kClass5, 3, true, 1, 1, {}, 0, 0x52000000, {7195}},
        {"class 7 asks and goes on", 1, false, contents::kClass7, 3, true, 1, 0, {kIdYes}, 1, 0x52000000, {7194}},
        {"class 7 asks and stops", 1, false, contents::kClass7, 3, true, 1, 0, {kIdNo}, 0, 0x52000000, {7194}},
        {"long segment", 1, false, contents::kClass9, 2, false, 1, 0, {}, 0, 0x52000000, {7159}},
        {"long segment, class 5 takes it", 1, false, contents::kClass5, 2, false, 1, 0, {}, 1, 0x52000000, {7162}},
        {"long segment, class 5 strict", 1, false, contents::kClass5, 2, false, 1, 1, {}, 0, 0x52000000, {7162}},
    };
    // The rows share one document and the same fakes, so each sets every input and empties every
    // log it reads.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.app.uiLanguage = c.uiLanguage;
        services.app.gvsgOn = c.gvsg;
        services.app.contentsClass = c.contentsClass;
        services.app.answers = c.answers;
        services.app.messageIds.clear();
        services.app.messages.clear();
        gv.gv.language = c.language;
        gv.gv.segmentsFit = c.segmentsFit;
        gv.gv.analysed.clear();
        EXPECT_EQ(doc->CheckGVScript("text", c.report, c.strict), c.expected);
        ASSERT_EQ(gv.gv.analysed.size(), 1u);
        EXPECT_EQ(gv.gv.analysed[0].formatCode, c.format);
        EXPECT_EQ(services.app.messageIds, c.messages);
        if (!c.messages.empty() && (c.messages[0] == 7159 || c.messages[0] == 7162)) {
            ASSERT_EQ(services.app.messages.back().args.size(), 1u);
            EXPECT_EQ(services.app.messages.back().args[0].number, 100);
        }
    }

    // Refused texts and empty texts: invalid without a message.
    services.app.messageIds.clear();
    EXPECT_EQ(doc->CheckGVScript("", 1, 0), 0);
    // The fakes still hold the last row's settings, class 5 with a long segment, under which this
    // text passes with a message when not strict. The 0 and the silence therefore come from the
    // refusal alone.
    gv.gv.setScriptResult = kGvTextFormatRefused;
    EXPECT_EQ(doc->CheckGVScript("text", 1, 0), 0);
    EXPECT_TRUE(services.app.messageIds.empty());
}

TEST_F(GvTest, ScriptSetCheckRemovesFailuresAndReportsTheFirst)
{
    CGvScriptSet set;
    set.SetScriptById(1, "a", 1);
    set.SetScriptById(2, "b", 1);
    gv.gv.language = 3;  // every text in the wrong language
    // The result is 1 even though both scripts were removed; two failures give one message.
    EXPECT_EQ(doc->CheckGVScripts(set), 1);
    EXPECT_TRUE(set.GetEntries().empty());
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7182});

    services.app.contentsClass = contents::kClass7;
    services.app.messageIds.clear();
    set.SetScriptById(1, "a", 1);
    // Class 7 keeps the script and asks nothing here, unlike the check of a single script, which
    // puts the question to the user.
    EXPECT_EQ(doc->CheckGVScripts(set), 1);
    EXPECT_EQ(set.GetEntries().size(), 1u);
    EXPECT_TRUE(services.app.messageIds.empty());
}

TEST_F(GvTest, NormalisingAndOptimising)
{
    std::string text = "ka";
    // Without GVSG this succeeds at once and the analyser is not asked.
    EXPECT_EQ(doc->NormalizeGVScript(text), 1);
    EXPECT_TRUE(gv.gv.analysed.empty());

    services.app.gvsgOn = true;
    gv.gv.fixedText = "KA";
    EXPECT_EQ(doc->NormalizeGVScript(text), 1);
    EXPECT_EQ(text, "KA");
    EXPECT_EQ(gv.gv.analysed.back().formatCode, 0x54000000u);
    EXPECT_EQ(gv.gv.fixes.back().flags, 16u);

    std::string jp = "ka";
    // The Japanese form differs in its format code and in its fix flags, 32 instead of 16.
    EXPECT_EQ(doc->NormalizeGVScriptJP(jp), 1);
    EXPECT_EQ(gv.gv.analysed.back().formatCode, 0x52000000u);
    EXPECT_EQ(gv.gv.fixes.back().flags, 32u);

    CGvScriptSet set;
    set.SetScriptById(9, "ka", 2);
    EXPECT_EQ(doc->NormalizeGVScripts(set), 1);
    CChunkBuffer script;
    // The set is changed in place: the script under id 9 is replaced by its normalised text.
    ASSERT_EQ(set.GetScriptById(9, script), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(script.GetData()), script.GetSize()), "KA");

    gv.gv.checkAndFixResult = kGvTextCannotFix;
    text = "ka";
    // On failure the caller's text stays as it was.
    EXPECT_EQ(doc->NormalizeGVScript(text), 0);
    EXPECT_EQ(text, "ka");

    // Optimize: no repair asked, or one that fails, says why.
    services.app.gvsgOn = false;
    EXPECT_EQ(doc->ConvertGVScript(text, 0, 0), 0);
    EXPECT_EQ(services.app.messageIds.back(), 7182);
    services.app.contentsClass = contents::kClass5;
    // The repair is asked for this time but still fails, as the fake's result has not been reset;
    // the class decides which message appears.
    EXPECT_EQ(doc->ConvertGVScript(text, 1, 0), 0);
    EXPECT_EQ(services.app.messageIds.back(), 7195);
    gv.gv.checkAndFixResult = 0;
    services.app.messageIds.clear();
    EXPECT_EQ(doc->ConvertGVScript(text, 0x7, 0x1A), 1);
    EXPECT_EQ(text, "KA");
    // The caller's bits are translated, not passed on: 0x7 and 0x1A reach the fix as flags 0x83
    // and option bits 2.
    EXPECT_EQ(gv.gv.fixes.back().flags, 0x83u);
    EXPECT_EQ(gv.gv.fixes.back().optionBits, 2u);
    EXPECT_TRUE(services.app.messageIds.empty());
}

TEST_F(GvTest, GvNoteFitsItsScript)
{
    services.app.gvOn = true;
    CGvScriptSet& set = doc->GetGvScriptSet();
    set.SetChannel(2);
    set.SetType(1);
    // The script id is the key of the note it belongs to, so key 60 finds this one.
    set.SetScriptById(60, "ka", 2);
    Add(doc->EditMidiList(), 100, {0x92, 60, 100}, 200);
    Add(doc->EditMidiList(), 300, {0x92, 61, 100}, 400);  // no script
    Add(doc->EditMidiList(), 500, {0x93, 60, 100}, 600);  // another channel
    gv.gv.durationMs = 160;
    const CMidiEvent* note = doc->GetMidiList().front();

    // ms x 1000 / the timebase in microseconds per tick.
    ASSERT_EQ(doc->SetTimebaseMicros(2000), 1);
    // 160 ms x 1000 / 2000 = 80 ticks, so the note from tick 100 ends at 180. The notes without a
    // script or on another channel are not measured, which leaves one entry in the log.
    doc->FitGvNoteLength();
    EXPECT_EQ(note->GetEndTick(), 180u);
    ASSERT_EQ(gv.gv.measured.size(), 1u);
    EXPECT_EQ(gv.gv.measured[0].formatCode, 0x52100000u);
    EXPECT_EQ(gv.gv.measured[0].text, "ka");

    // Korean interface: its measuring format.
    services.app.uiLanguage = 3;
    gv.gv.durationMs = 40;
    doc->FitGvNoteLength();
    // 40 ms make 20 ticks: 100 + 20 = 120.
    EXPECT_EQ(note->GetEndTick(), 120u);
    EXPECT_EQ(gv.gv.measured.back().formatCode, 0x53100000u);

    // GVSG: the normalised text, measured as Japanese.
    services.app.gvsgOn = true;
    gv.gv.fixedText = "KA";
    doc->FitGvNoteLength();
    // The interface is still Korean here, so GVSG takes precedence over it.
    EXPECT_EQ(gv.gv.measured.back().formatCode, 0x52100000u);
    EXPECT_EQ(gv.gv.measured.back().text, "KA");

    // A result of 0 ticks or a failed measure leaves the note.
    gv.gv.durationMs = 1;
    // 1 ms x 1000 / 2000 rounds down to 0 ticks, which would leave a note without length.
    doc->FitGvNoteLength();
    EXPECT_EQ(note->GetEndTick(), 120u);
    gv.gv.measurable = false;
    // A length of 500 ms would move the end to tick 350; the unchanged 120 shows that the value of
    // a failed measure is not used.
    gv.gv.durationMs = 500;
    doc->FitGvNoteLength();
    EXPECT_EQ(note->GetEndTick(), 120u);

    // GV off or GV type 0: nothing measured.
    gv.gv.measurable = true;
    const size_t measured = gv.gv.measured.size();
    services.app.gvOn = false;
    doc->FitGvNoteLength();
    // GV goes on again before the type is cleared, so each condition is tested alone.
    services.app.gvOn = true;
    set.SetType(0);
    doc->FitGvNoteLength();
    EXPECT_EQ(gv.gv.measured.size(), measured);
}

TEST_F(GvTest, GvNoteInTicksAtTheSongTempoWithoutATimebase)
{
    services.app.gvOn = true;
    CGvScriptSet& set = doc->GetGvScriptSet();
    set.SetChannel(0);
    set.SetType(1);
    set.SetScriptById(5, "ka", 2);
    Add(doc->EditMidiList(), 0, {0x90, 5, 100}, 10);
    // Tempo 200 at 480 ticks a quarter: 0.625 ms a tick.
    gv.gv.durationMs = 160;
    doc->FitGvNoteLength();
    // The tempo and the division are those of a new document. 160 / 0.625 = 256 ticks, counted
    // from tick 0.
    EXPECT_EQ(doc->GetMidiList().front()->GetEndTick(), 256u);
}

TEST_F(GvTest, PcmVoiceErrorShowsItsReasonAndPosition)
{
    // The destructor takes the wave services out again even when an ASSERT leaves the test early,
    // so no later test meets a pointer to a dead object.
    struct ScopedWaves {
        CWaveReaderServices waves;
        ScopedWaves() { InstallWaveServices(&waves); }
        ~ScopedWaves() { InstallWaveServices(nullptr); }
    } waves;
    // Programs are shown counted from 1: program 4 appears as 5 in the texts below.
    services.app.originPch = 1;
    CVoiceItem& v = UserVoice(4, {0});
    v.SetKind(1);
    v.SetRomWave(1);
    v.SetWaveId(0);
    // A loop point of 10 behind the end point of 5 is the fault to be reported.
    v.SetLoopPoint(10);
    v.SetEndPoint(5);
    v.SetName("Bell");
    EXPECT_EQ(doc->CheckPcmVoice(v), 0);
    ASSERT_EQ(services.app.texts.size(), 1u);
    EXPECT_EQ(services.app.texts[0], "#7168\n#7166 124 1 5Bell");

    // A drum voice shows its note; a good voice shows nothing.
    v.SetBankMSB(125);
    v.SetBankLSB(0);
    v.SetNote(40);
    EXPECT_EQ(doc->CheckPcmVoice(v), 0);
    EXPECT_EQ(services.app.texts[1], "#7168\n#7167 125 0 5 40Bell");
    // Loop point 0 lies before end point 5, so the voice passes and the number of texts stays at
    // 2.
    v.SetLoopPoint(0);
    EXPECT_EQ(doc->CheckPcmVoice(v), 1);
    EXPECT_EQ(services.app.texts.size(), 2u);
}
