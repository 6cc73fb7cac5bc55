// The program changes chip modes 1 and 2 delete, as the program that ships
// says them in its window, in English and Chinese: one box when the song is
// opened and none again when it is saved, one box at an edit that leaves a
// program change where the chip cannot keep it, and the box of a ".zr1"
// export, which keeps each channel's first voice only.
#include "program/tests/shipped_program_fixture.h"

#include "app/string_table.h"
#include "core/document/edit_history.h"
#include "core/tests/support/smf_test_bytes.h"
#include "strings/string_ids.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

class ProgramChangeJourneyTest : public ShippedProgramWithDeviceTest,
                                 public ::testing::WithParamInterface<std::pair<ChipMode, ResLanguage>> {
protected:
    std::vector<std::string> TextsOf(int id) const
    {
        std::vector<std::string> texts;
        for (const auto& box : fileUi.boxes)
            if (box.id == id) texts.push_back(box.text);
        return texts;
    }
};

// Channel 1 plays 60 and 62 with a rest between, channel 2 one long note,
// at 121 quarter notes a minute (a tempo of the chips' table) and 96 ticks
// a quarter note: program 5 at tick 150 and 10 at 340 while channel 1's
// notes sound, program 7 at 205 in its rest.
std::string WriteSong(const std::string& path)
{
    const smfbytes::Bytes file = smfbytes::Smf(
        {smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0x90, 0xFC}},
                            {0, {0xC0, 0}},
                            {0, {0xC1, 0}},
                            {0, {0x90, 60, 100}},
                            {0, {0x91, 48, 100}},
                            {150, {0xC0, 5}},
                            {200, {0x80, 60, 0}},
                            {205, {0xC0, 7}},
                            {210, {0x90, 62, 100}},
                            {340, {0xC0, 10}},
                            {400, {0x80, 62, 0}},
                            {400, {0x81, 48, 0}}})},
        96, 0);
    WriteAll(path, std::string(file.begin(), file.end()));
    return path;
}

TEST_P(ProgramChangeJourneyTest, TheWindowNamesTheDeletedProgramChangesOnce)
{
    const auto [mode, language] = GetParam();
    const bool chinese = language == ResLanguage::Chinese;
    StringTable().SetLanguage(language);
    ASSERT_NO_FATAL_FAILURE(Start(mode, contents::kClass2, {WriteSong(dir.File("song.mid"))}));
    CZR1Doc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    const std::string disagree = chinese ? "在手机上播放的声音会不一致。\n- " : "Playing sound disagree on mobiles.\n- ";
    const std::string leftOut = disagree + (chinese ? "ZR-1 和 ZR-2 只在一个通道的两个音符之间切换它的音色。以下音色切换被略去：\n"
                                                    : "ZR-1 and ZR-2 change a channel's voice only between two of its notes. "
                                                      "These program changes are left out:\n");
    EXPECT_EQ(TextsOf(msg::kZr12ProgramChangesLeftOut),
              std::vector<std::string>{leftOut + (chinese ? "通道 1：2 处音色切换（位于本通道的音符发音期间），位于 0.775 秒、1.756 秒"
                                                          : "Channel 1: 2 program changes while a note of the channel "
                                                            "sounds, at 0.775 s, 1.756 s")});
    for (const auto& box : fileUi.boxes) {
        if (box.id == msg::kZr12ProgramChangesLeftOut) {
            EXPECT_EQ(box.style, unsigned(kMbIconExclamation));
        }
    }

    // Saved, the song says it no more.
    fileUi.boxes.clear();
    fileUi.files = {dir.File("saved.mmf")};
    ASSERT_TRUE(Run(cmd::kFileSaveAs));
    ASSERT_TRUE(std::filesystem::exists(dir.File("saved.mmf")));
    EXPECT_TRUE(TextsOf(msg::kZr12ProgramChangesLeftOut).empty());

    if (mode == chip::kZr1) {
        // A ".zr1" plays channel 1 with its first voice throughout.
        fileUi.boxes.clear();
        fileUi.files = {dir.File("song.zr1")};
        ASSERT_TRUE(Run(cmd::kFileExportZr1));
        ASSERT_TRUE(std::filesystem::exists(dir.File("song.zr1")));
        EXPECT_EQ(TextsOf(msg::kZr1ProgramChangesNotHeld),
                  std::vector<std::string>{
                      disagree + (chinese ? "ZR-1 文件（.zr1）每个通道只包含一个音色：读回时，各通道始终以其起始的音色播放。"
                                            "以下音色切换未写入：\n通道 1：1 处音色切换，位于 1.059 秒"
                                          : "A ZR-1 file (.zr1) holds one voice a channel: read back, each channel plays "
                                            "the voice it starts with throughout. These program changes are not "
                                            "written:\nChannel 1: 1 program change, at 1.059 s")});
    }

    // Deleting channel 1's last note leaves the program change of its rest
    // after the channel's last note: it goes, and is named at once.
    const CMidiEvent* last = nullptr;
    for (const CMidiEvent* e : doc->GetMidiList())
        if (e->m_length >= 3 && e->GetByte(0) == 0x90 && e->GetByte(1) == 62) last = e;
    ASSERT_NE(last, nullptr);
    fileUi.boxes.clear();
    doc->GetEditHistory().Execute(new CDeleteEventCommand(doc, last));
    EXPECT_EQ(TextsOf(msg::kZr12ProgramChangesLeftOut),
              std::vector<std::string>{leftOut + (chinese ? "通道 1：1 处音色切换（位于本通道最后一个音符结束之后），位于 1.059 秒"
                                                          : "Channel 1: 1 program change after the channel's last note "
                                                            "has ended, at 1.059 s")});
    fileUi.boxes.clear();
    doc->GetEditHistory().Toggle();
    EXPECT_TRUE(fileUi.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(ChipModeAndLanguage, ProgramChangeJourneyTest,
                         ::testing::Values(std::make_pair(chip::kZr1, ResLanguage::English),
                                           std::make_pair(chip::kZr1, ResLanguage::Chinese),
                                           std::make_pair(chip::kZr2, ResLanguage::English),
                                           std::make_pair(chip::kZr2, ResLanguage::Chinese)),
                         [](const auto& info) {
                             return "ZR" + std::to_string(chip::NumberOf(info.param.first)) +
                                    (info.param.second == ResLanguage::Chinese ? "Chinese" : "English");
                         });

} // namespace
