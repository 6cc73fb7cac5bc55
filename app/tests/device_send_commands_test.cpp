// The device sends and the voice-list copies of chip modes 3 and 5, run by
// their command ids in the running program: when they are enabled, what goes
// to the device (a recording device in place of the engine), and what the
// copies between the song and the voice library change and keep.
#include "app/tests/support/startup_fixture.h"

#include "app/busy_dlg.h"
#include "app/command_ids.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/named_block.h"
#include "core/chunks/setup_data.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/tests/support/fake_device_services.h"
#include "core/voices/undo_stack.h"
#include "core/voices/voice_assign_map.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <QApplication>

#include <algorithm>

using namespace cmd;

namespace {

using Calls = std::vector<std::string>;

// An undo step that does nothing, to see the stack cleared.
class NoUndo : public CUndoCommand {
public:
    int Redo() override { return 1; }
    int Undo() override { return 1; }
};

// The recording device, noting the busy window shown while each voice and
// stream-PCM wave goes out.
class BusyWatchingDevice : public FakeDeviceServices {
public:
    std::vector<int> busyModes;

    int SendVoice(const CVoiceItem& voice, int alsoWave) override
    {
        Note();
        return FakeDeviceServices::SendVoice(voice, alsoWave);
    }
    int SendWaveToDevice(const DeviceWaveData& wave) override
    {
        Note();
        return FakeDeviceServices::SendWaveToDevice(wave);
    }

private:
    void Note()
    {
        int mode = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* busy = qobject_cast<CBusyDlg*>(w)) mode = busy->GetMode();
        for (CBusyDlg* busy : qApp->findChildren<CBusyDlg*>()) mode = busy->GetMode();
        busyModes.push_back(mode);
    }
};

} // namespace

class DeviceSendTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;
    BusyWatchingDevice device;
    Calls panpots, velocities;

    void Start(int contentsClass, const std::string& profile = "", int maker = 1)
    {
        WriteIni(contentsClass, maker);
        WriteProfile("[Setting]\nATMode=5\nOutputType=1\n" + profile);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        InstallDeviceServices(&device);
        auto record = [](Calls& to, const char* name) {
            return [&to, name](int slot, int v, int w) {
                to.push_back(std::string(name) + "(" + std::to_string(slot) + "," + std::to_string(v) + "," +
                             std::to_string(w) + ")");
                return 1;
            };
        };
        frame->SetSlotSettingSends(record(panpots, "Panpot"), record(velocities, "Velocity"));
        ui.boxes.clear();
    }
    void TearDown() override
    {
        if (frame) InstallDeviceServices(&frame->GetMidiOutCtrl());
        StartupTest::TearDown();
    }
    CZR1Doc* NewSong()
    {
        app.SetDocument(std::make_unique<CZR1Doc>());
        CZR1Doc* doc = app.GetDocument();
        doc->SetLoading(0);
        doc->SetChannelHasNotes(0, 1);
        return doc;
    }
    CVoiceAssignMap& Map() { return app.GetDocument()->GetVoiceAssignMap(); }
    // An entry of the song's map holding a voice of bank 124 (LSB 1).
    CVoiceItem& Entry(int entry, unsigned lsb = 1)
    {
        Map().SetBankMSB(entry, 124);
        Map().SetBankLSB(entry, uint8_t(lsb));
        Map().SetProgram(entry, uint8_t(entry));
        CVoiceItem& v = *Map().GetVoiceItem(entry);
        v.SetBankMSB(124);
        v.SetBankLSB(lsb);
        v.SetProgram(unsigned(entry));
        return v;
    }
    static void MakeFm(CVoiceItem& v, unsigned algorithm, unsigned waveSelect = 0)
    {
        v.SetKind(0);
        v.SetAlgorithm(algorithm);
        for (int op = 1; op <= 4; ++op) v.SetWaveSelect(op, waveSelect);
    }
    static void MakePcm(CVoiceItem& v, unsigned waveNo, uint8_t fill)
    {
        v.SetKind(1);
        v.SetRomWave(0);
        std::vector<uint8_t> samples(64, fill);
        v.SetWaveData(samples.data(), uint32_t(samples.size()));
        v.SetWaveNo(waveNo);
    }
    // The library's voice of the key of the program.
    CVoiceItem* Stored(unsigned program)
    {
        return app.GetVoiceLibrary().GetVoiceSet().FindVoiceKey(124, 1, program, 0);
    }
    void Store(const CVoiceItem& voice)
    {
        app.GetVoiceLibrary().GetVoiceSet().SetVoice(voice.GetBankMSB(), voice.GetBankLSB(), voice.GetProgram(), voice);
    }
    int Count(int id) const
    {
        return int(std::count_if(ui.boxes.begin(), ui.boxes.end(), [id](const auto& b) { return b.id == id; }));
    }
    bool Enabled(int id) { return frame->Router().Query(id).IsEnabled(); }
};

// ---------------------------------------------------------------------------
// When the commands run

TEST_F(DeviceSendTest, TheCommandsNeedChipModeThreeOrFiveAnIdleEngineAndWhatTheySend)
{
    Start(2);
    const int all[] = {kSendAssignedVoices,       kSendStreamPcmWaves,    kSendGvExtendVoice, kSendGvScripts,
                       kSendAllParameters,        kEditImportFromVoiceList, kEditExportToVoiceList};
    // Without a song none can run.
    for (int id : all) EXPECT_FALSE(Enabled(id)) << id;

    CZR1Doc* doc = NewSong();
    // Only a preset voice (bank LSB 10): nothing of the song's own to send.
    Entry(3, 10);
    EXPECT_FALSE(Enabled(kSendAssignedVoices));
    EXPECT_TRUE(Enabled(kSendAllParameters));
    EXPECT_TRUE(Enabled(kEditImportFromVoiceList));
    EXPECT_TRUE(Enabled(kEditExportToVoiceList));
    EXPECT_FALSE(Enabled(kSendStreamPcmWaves)) << "no stream-PCM wave";

    MakeFm(Entry(4), 1);
    EXPECT_TRUE(Enabled(kSendAssignedVoices));
    // No channel plays a note: nothing to assign.
    doc->SetChannelHasNotes(0, 0);
    EXPECT_FALSE(Enabled(kSendAssignedVoices));
    EXPECT_FALSE(Enabled(kEditImportFromVoiceList));
    doc->SetChannelHasNotes(0, 1);

    CWaveItem wave;
    const uint8_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    wave.SetData(samples, sizeof samples);
    doc->GetStreamPcmSlots().SetSlotWave(1, wave);
    EXPECT_TRUE(Enabled(kSendStreamPcmWaves));

    // Chip modes 1 and 2 have none of them.
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        app.SetZRMode(mode);
        for (int id : all) EXPECT_FALSE(Enabled(id)) << "chip mode " << mode << ", command " << id;
    }
    app.SetZRMode(chip::kZr5);
    EXPECT_TRUE(Enabled(kSendAssignedVoices));
    app.SetDocument(nullptr);
}

// ---------------------------------------------------------------------------
// Sends

TEST_F(DeviceSendTest, AssignedVoicesSendTheUserVoicesAndTheWaveformsTheySelect)
{
    Start(2);
    CZR1Doc* doc = NewSong();
    MakeFm(Entry(4), 5, 3); // four operators on basic waveform 3
    Entry(5, 10);           // a preset voice
    MakeFm(Entry(6), 1, 0); // two operators on the built-in waveform
    CNamedBlock table;
    const uint8_t bytes[16] = {9};
    table.SetData(bytes, sizeof bytes);
    doc->SetBasicWave(3, &table);
    doc->SetBasicWave(7, &table); // held, but no voice selects it

    // A refused question sends nothing.
    device.calls.clear();
    device.busyModes.clear();
    ui.answers = {kIdCancel};
    frame->Router().Execute(kSendAssignedVoices);
    EXPECT_TRUE(device.calls.empty());

    doc->ClearModified();
    frame->Router().Execute(kSendAssignedVoices);
    EXPECT_TRUE(Shown(msg::kSendAssignedVoices));
    // Waveform 0 is not the song's: only slot 3 goes.
    EXPECT_EQ(device.calls, (Calls{"SendChannelSwitch(0,0)", "SendVoice(124,1,4,0,wave=0)", "SendVoice(124,1,6,0,wave=0)",
                                   "SendDeleteWaveTableData(3)", "SendWaveTableData(3,16)"}));
    EXPECT_EQ(device.busyModes, (std::vector<int>{6, 6})) << "the busy window of the sends";
    EXPECT_EQ(app.GetBusyDialogCount(), 0u);
    EXPECT_NE(doc->IsModified(2), 0);
    app.SetDocument(nullptr);
}

TEST_F(DeviceSendTest, StreamPcmWavesGetTheirPanpotAndPairSettings)
{
    Start(2);
    CZR1Doc* doc = NewSong();
    CStreamPcmSlots& stm = doc->GetStreamPcmSlots();
    CSetupData& setup = doc->GetSetup();
    const uint8_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    auto put = [&](int slot, bool stereo, int pair, uint8_t kind, uint8_t number) {
        CWaveItem wave;
        wave.SetData(samples, sizeof samples);
        wave.SetStereo(stereo);
        ASSERT_EQ(stm.SetSlotWave(slot, wave), 1);
        stm.GetSlot(slot)->SetWaveId(uint32_t(slot));
        stm.GetSlot(slot)->SetPairSlot(uint8_t(pair));
        setup.SetWavePan(slot, kind, number);
    };
    put(1, true, 2, 255, 0);   // unassigned stereo: the panpot only, even with a pair
    put(3, false, 255, 255, 0); // unassigned mono without a pair
    put(4, false, 5, 255, 0);  // unassigned mono with a pair
    put(6, false, 7, 1, 100);  // assigned
    put(8, false, 255, 2, 255); // assigned without a number

    doc->ClearModified();
    frame->Router().Execute(kSendStreamPcmWaves);
    EXPECT_TRUE(Shown(msg::kConfirmSendStreamPcm));
    EXPECT_EQ(panpots, (Calls{"Panpot(1,2,64)", "Panpot(3,1,64)", "Panpot(4,1,64)", "Panpot(6,1,100)"}));
    EXPECT_EQ(velocities, (Calls{"Velocity(0,4,5)", "Velocity(0,6,7)"}));
    Calls waves;
    for (const std::string& call : device.calls)
        if (call.rfind("SendDeleteStreamPcmWave", 0) == 0) waves.push_back(call);
    EXPECT_EQ(waves, (Calls{"SendDeleteStreamPcmWave(1)", "SendDeleteStreamPcmWave(3)", "SendDeleteStreamPcmWave(4)",
                            "SendDeleteStreamPcmWave(6)", "SendDeleteStreamPcmWave(8)"}));
    EXPECT_NE(doc->IsModified(2), 0);
    app.SetDocument(nullptr);
}

TEST_F(DeviceSendTest, TheGvSendsTakeWhatTheSongHolds)
{
    Start(2);
    CZR1Doc* doc = NewSong();
    EXPECT_FALSE(Enabled(kSendGvExtendVoice));
    EXPECT_FALSE(Enabled(kSendGvScripts));
    CGvScriptSet& set = doc->GetGvScriptSet();
    const uint8_t voiceData[4] = {1, 2, 3, 4};
    set.SetVoiceData(voiceData, sizeof voiceData);
    EXPECT_TRUE(Enabled(kSendGvExtendVoice));
    EXPECT_FALSE(Enabled(kSendGvScripts));
    set.SetScriptById(1, "la", 2);
    EXPECT_TRUE(Enabled(kSendGvScripts));

    auto sent = [&](const std::string& what) {
        return std::any_of(device.calls.begin(), device.calls.end(),
                           [&](const std::string& call) { return call.rfind(what, 0) == 0; });
    };
    device.calls.clear();
    frame->Router().Execute(kSendGvExtendVoice);
    EXPECT_TRUE(Shown(msg::kConfirmSendGvVoice));
    EXPECT_TRUE(sent("SendGvSetting") && sent("SendGvVoiceData"));
    EXPECT_FALSE(sent("SendGvScript"));
    device.calls.clear();
    frame->Router().Execute(kSendGvScripts);
    EXPECT_TRUE(Shown(msg::kConfirmSendGvScript));
    EXPECT_TRUE(sent("SendGvSetting") && sent("SendGvScript"));
    EXPECT_FALSE(sent("SendGvVoiceData"));

    // All parameters: the device set up again without a question, then the
    // song's voices and GV data without theirs.
    MakeFm(Entry(4), 1);
    device.calls.clear();
    ui.boxes.clear();
    frame->Router().Execute(kSendAllParameters);
    EXPECT_TRUE(Shown(msg::kConfirmSendAll));
    EXPECT_FALSE(Shown(msg::kSendAssignedVoices));
    EXPECT_FALSE(Shown(msg::kConfirmSendStreamPcm));
    EXPECT_TRUE(sent("SendVoice(124,1,4,0") && sent("SendGvVoiceData") && sent("SendGvScript"));
    app.SetDocument(nullptr);
}

// ---------------------------------------------------------------------------
// Import from the voice library

TEST_F(DeviceSendTest, FourOperatorVoicesAreSkippedInModeSettingOneWithOneMessage)
{
    Start(2, "ZR-3_ModeSetting=1\n");
    NewSong();
    for (int entry : {10, 11, 12}) {
        MakeFm(Entry(entry), 1);
        CVoiceItem stored;
        stored.Assign(*Map().GetVoiceItem(entry));
        stored.SetAlgorithm(4);
        Store(stored);
    }
    frame->Router().Execute(kEditImportFromVoiceList);
    EXPECT_TRUE(Shown(msg::kImportFromVoiceList));
    EXPECT_EQ(Count(msg::kPasteFourOperatorsGm1), 1);
    for (int entry : {10, 11, 12}) EXPECT_EQ(Map().GetVoiceItem(entry)->GetAlgorithm(), 1u) << entry;
    app.SetDocument(nullptr);
}

TEST_F(DeviceSendTest, ImportReplacesMatchedEntriesKeepsTheOthersWavesAndClearsTheUndoStack)
{
    Start(2);
    NewSong();
    MakePcm(Entry(20, 2), 4, 0x21); // no voice in the library (bank 124/2)
    MakePcm(Entry(21), 5, 0x22); // replaced by the library's wave
    CVoiceItem stored;
    stored.Assign(*Map().GetVoiceItem(21));
    MakePcm(stored, 90, 0x77);
    Store(stored);
    frame->GetVamUndoStack()->Push(std::make_unique<NoUndo>());
    ASSERT_TRUE(frame->GetVamUndoStack()->CanUndo());

    frame->Router().Execute(kEditImportFromVoiceList);
    const CVoiceItem& kept = *Map().GetVoiceItem(20);
    ASSERT_EQ(kept.GetWaveDataSize(), 64u) << "an entry the library does not hold keeps its wave";
    EXPECT_EQ(kept.GetWaveData()[0], 0x21);
    const CVoiceItem& replaced = *Map().GetVoiceItem(21);
    ASSERT_EQ(replaced.GetWaveDataSize(), 64u);
    EXPECT_EQ(replaced.GetWaveData()[0], 0x77);
    EXPECT_NE(replaced.GetWaveNo(), kept.GetWaveNo()) << "a number of the song's own";
    EXPECT_FALSE(frame->GetVamUndoStack()->CanUndo());
    app.SetDocument(nullptr);
}

class WaveNumbersTest : public DeviceSendTest, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(WaveNumbersTest, RunningOutOfWaveNumbersEndsTheImportAndLeavesTheRestAsItWas)
{
    Start(GetParam().first, "", GetParam().second);
    NewSong();
    // 32 waves in use: the most the melody classes hold. The voices are of
    // bank 124/2, which the default sets leave empty.
    for (int entry = 0; entry < 32; ++entry) MakePcm(Entry(entry, 2), unsigned(entry), uint8_t(entry + 1));
    // An FM voice that the library holds as a PCM voice needs a number.
    MakeFm(Entry(40, 2), 1);
    CVoiceItem stored;
    stored.Assign(*Map().GetVoiceItem(40));
    MakePcm(stored, 100, 0x55);
    Store(stored);
    // A later entry that the loop never reaches.
    MakeFm(Entry(41, 2), 1);
    CVoiceItem later;
    later.Assign(*Map().GetVoiceItem(41));
    later.SetAlgorithm(0);
    Store(later);

    frame->Router().Execute(kEditImportFromVoiceList);
    EXPECT_EQ(Count(msg::kTooManyWaves), 1);
    EXPECT_FALSE(Shown(msg::kTooManyWavesOrva));
    EXPECT_EQ(Map().GetVoiceItem(40)->GetKind(), 0u);
    EXPECT_EQ(Map().GetVoiceItem(41)->GetAlgorithm(), 1u);
    for (int entry = 0; entry < 32; ++entry)
        EXPECT_EQ(Map().GetVoiceItem(entry)->GetWaveDataSize(), 64u) << "entry " << entry << " keeps its wave";
    app.SetDocument(nullptr);
}

// The melody classes, with a maker each installation takes.
INSTANTIATE_TEST_SUITE_P(MelodyClasses, WaveNumbersTest, testing::Values(std::pair{1, 2}, std::pair{7, 5}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return "Class" + std::to_string(info.param.first);
                         });

// ---------------------------------------------------------------------------
// Export to the voice library

TEST_F(DeviceSendTest, ExportStoresTheUserVoicesAndCopiesOnlyChangedWaveforms)
{
    Start(2);
    CZR1Doc* doc = NewSong();
    MakeFm(Entry(30), 5, 3);
    MakeFm(Entry(31), 5, 4);
    CNamedBlock same, changed;
    const uint8_t bytes[16] = {1, 2, 3};
    same.SetData(bytes, sizeof bytes);
    same.SetName("song");
    doc->SetBasicWave(3, &same);
    doc->SetBasicWave(4, &same);
    CVoiceLibrary& library = app.GetVoiceLibrary();
    CNamedBlock held(same);
    held.SetName("library");
    library.SetBasicWave(3, held);
    const uint8_t other[16] = {7};
    changed.SetData(other, sizeof other);
    changed.SetName("library");
    library.SetBasicWave(4, changed);
    library.SetModified(0);

    frame->Router().Execute(kEditExportToVoiceList);
    EXPECT_TRUE(Shown(msg::kExportToVoiceList));
    ASSERT_NE(Stored(30), nullptr);
    EXPECT_EQ(Stored(30)->GetAlgorithm(), 5u);
    EXPECT_NE(library.IsModified(), 0);
    EXPECT_STREQ(library.GetBasicWave(3)->GetName(), "library") << "the same bytes are not copied";
    EXPECT_STREQ(library.GetBasicWave(4)->GetName(), "song");
    app.SetDocument(nullptr);
}
