// Every line a batch run prints is in the run's language, through the built
// program: the lines of a run that writes nothing (a song that cannot be
// opened, an output folder that cannot be written, a song of no notes, a
// chip mode without the output asked for), its command line's refusals and
// notes, the start-up failure of a -COM: port that cannot serve, and the
// system's reasons inside them. An English run says each as
// it always has; a Chinese run holds no English word beyond names, paths
// and the English quotes its string table keeps.
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/english_words.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A note on channel 1, and a song of a tempo and no note.
smfbytes::Bytes SongOfOneNote()
{
    return smfbytes::Smf({smfbytes::TrackAt({{0, {0xC0, 5}}, {0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}})}, 96, 0);
}
smfbytes::Bytes SongOfNoNote()
{
    return smfbytes::Smf({smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {96, {0xB0, 7, 100}}})}, 96, 0);
}

// The words of a Chinese run's line that are English: the line without the
// program's name, the paths in the run's folder and the arguments the run
// was given (they are the user's), and without the names the interface
// keeps.
QStringList EnglishWordsOfBatchLine(std::string line, const TempDir& dir, const std::vector<std::string>& arguments)
{
    const std::string prefix = "sonquill: ";
    if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
    // A path runs to a space, a quote or the first byte of a Chinese mark.
    for (std::size_t at; (at = line.find(dir.Path())) != std::string::npos;) {
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '"' && static_cast<unsigned char>(line[end]) < 0x80)
            ++end;
        line.erase(at, end - at);
    }
    for (const std::string& a : arguments) {
        if (a.empty()) continue;
        for (std::size_t at; (at = line.find(a)) != std::string::npos;) line.erase(at, a.size());
    }
    // A file's extension (".mid") is its name.
    line = std::regex_replace(line, std::regex("\\.[A-Za-z0-9]+"), "");
    // The English quotes the Chinese table keeps beside its own words, the
    // switches' names, the code points' "U+", and the terms its texts keep
    // as the manual does: the unit tick and a bank's LSB.
    static const QSet<QString> kept = {"OUTPUT", "COM", "U", "ASCII", "tick", "LSB"};
    QStringList english;
    for (const QString& w : EnglishWords(QString::fromStdString(line)))
        if (!kept.contains(w)) english << w;
    return english;
}

// A song that loses much in the files of chip modes 1 and 2: on channel 1
// a later tempo, fifteen notes that start together, controllers the files
// do not keep, notes of velocity 35 and, with `programOverNote`, a program
// change while its note sounds (which chip modes 3 and 5 refuse); on
// channel 10 drum set 11, which chip modes 3 and 5 do not hold.
smfbytes::Bytes SongOfManyLosses(bool programOverNote)
{
    std::vector<std::pair<uint32_t, smfbytes::Bytes>> events = {
        {0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {0, {0xB0, 64, 127}}, {0, {0xB0, 91, 40}}, {0, {0xB9, 0, 125}},
        {0, {0xC9, 11}},  {0, {0x99, 36, 100}},   {48, {0x89, 36, 0}},  {96, {0xFF, 0x51, 0x03, 0x07, 0xA2, 0x20}}};
    for (uint8_t key = 50; key <= 64; ++key) events.push_back({0, {0x90, key, 35}});
    if (programOverNote) events.push_back({48, {0xC0, 5}});
    for (uint8_t key = 50; key <= 64; ++key) events.push_back({96, {0x80, key, 0}});
    events.push_back({192, {0x90, 60, 35}});
    events.push_back({240, {0x80, 60, 0}});
    events.push_back({260, {0xC0, 7}});
    events.push_back({288, {0x90, 62, 35}});
    events.push_back({336, {0x80, 62, 0}});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return smfbytes::Smf({smfbytes::TrackAt(events)}, 96, 0);
}

// A native song whose tempo (division 96) or tick length (division 0)
// becomes 0 in places: each is played at the one before it.
smfbytes::Bytes NativeSongOfZeros(uint16_t division)
{
    const auto timing = [division](uint32_t value) -> smfbytes::Bytes {
        if (division == 0) return {0xFF, 0x51, 0x03, uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        return {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, uint8_t(value >> 14 & 0x7F), uint8_t(value >> 7 & 0x7F),
                uint8_t(value & 0x7F), 0xF7};
    };
    const uint32_t first = division == 0 ? 1000 : 400000;
    return smfbytes::Smf({smfbytes::TrackAt({{0, timing(first)},
                                             {0, {0x90, 60, 100}},
                                             {100, timing(0)},
                                             {200, timing(first + 1)},
                                             {300, timing(0)},
                                             {400, {0x80, 60, 0}}})},
                         division, 0);
}

std::vector<std::string> LinesOfRun(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace

TEST(BatchRunLanguage, EveryLineOfAFailedRunIsInTheRunsLanguage)
{
    TempDir dir;
    const std::string song = dir.File("song.mid");
    const smfbytes::Bytes one = SongOfOneNote();
    const smfbytes::Bytes none = SongOfNoNote();
    WriteAll(song, std::string(one.begin(), one.end()));
    WriteAll(dir.File("silent.mid"), std::string(none.begin(), none.end()));
    WriteAll(dir.File("plain"), "a file, not a folder");
    WriteAll(dir.File("orva.mmf"), "MMMD");
    const std::string missing = dir.File("missing.mid");
    const std::string underFile = dir.File("plain/out.mid");
    const std::string longName = dir.File(std::string(70, 'a') + ".tnf");
    const std::string missingTty = dir.File("no-such-tty");

    const struct Case {
        const char* what;
        ChipMode chipMode;
        int contentsClass;
        std::vector<std::string> arguments;
        std::string english; // a line of the English run, as it always read
        std::string settings = ""; // the profile's [Setting] lines beside the chip mode
    } cases[] = {
        {"a song that is not there", chip::kZr3, 4, {missing, "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: cannot open the song " + missing + ": No such file or directory"},
        {"an output folder that is a file", chip::kZr1, 2, {song, "OUTPUT:" + underFile}, "sonquill: Can not save file. - " + underFile + ": Not a directory"},
        {"a file name too long", chip::kZr3, 4, {song, "OUTPUT:" + longName},
         "sonquill: the file name is longer than 63 bytes: " + longName},
        {"a song of no note to a .mmf", chip::kZr3, 2, {dir.File("silent.mid"), "OUTPUT:" + dir.File("o.mmf")},
         "sonquill: the song could not be converted"},
        {"a song of no note to a .zr1", chip::kZr1, 2, {dir.File("silent.mid"), "OUTPUT:" + dir.File("o.zr1")},
         "sonquill: no ZR-1 image could be made of the song"},
        {"a song of no note to a .mid", chip::kZr1, 2, {dir.File("silent.mid"), "OUTPUT:" + dir.File("o.mid")},
         "sonquill: the song could not be written as a Standard MIDI File"},
        {"a song of no note to a ZR-3 .mid", chip::kZr3, 4, {dir.File("silent.mid"), "OUTPUT:" + dir.File("o.mid")},
         "sonquill: no image could be made of the song"},
        {"a chip mode without a .mid", chip::kZr2, 2, {song, "OUTPUT:" + dir.File("o.mid")},
         "sonquill: this chip mode has no Standard MIDI File export"},
        {"a chip mode without ORVA files", chip::kZr1, 4, {song, "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: chip mode ZR-1 writes no ORVA/Tunlet file (contents class 4)"},
        {"an ORVA file as the song", chip::kZr3, 4, {dir.File("orva.mmf"), "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: an ORVA file is not converted: " + dir.File("orva.mmf")},
        {"an output without an extension", chip::kZr3, 4, {song, "OUTPUT:" + dir.File("o")},
         "sonquill: the output path needs an extension of three letters: " + dir.File("o")},
        {"an output of no conversion", chip::kZr3, 4, {song, "OUTPUT:" + dir.File("o.xyz")},
         "sonquill: the output extension .xyz names no conversion (.tnf, .zr1 or .mid)"},
        {"the song as its own output", chip::kZr3, 4, {song, "OUTPUT:" + song},
         "sonquill: the output is the song file itself: " + song},
        {"two outputs", chip::kZr3, 4, {song, "OUTPUT:" + dir.File("a.tnf"), "OUTPUT:" + dir.File("b.tnf")},
         "sonquill: OUTPUT: is given 2 times: a run converts to one output"},
        {"two ports", chip::kZr3, 4, {song, "-COM:0", "-COM:0", "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: COM: is given 2 times: a run opens one port"},
        {"no song", chip::kZr3, 4, {"OUTPUT:" + dir.File("o.tnf")},
         "sonquill: no song file to convert was given (the song comes before the switches)"},
        {"an empty song argument", chip::kZr3, 4, {"", "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: no song file to convert was given: the argument in the song's place is empty"},
        {"a blank song argument", chip::kZr3, 4, {"  ", "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: no song file to convert was given: the argument in the song's place is white space only (U+0020, "
         "U+0020)"},
        {"an unknown switch", chip::kZr3, 4, {song, "-verbose", "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: the argument -verbose is not used: the program has no such switch (it takes OUTPUT:<path> and "
         "COM:<port>)"},
        {"a port of no number", chip::kZr3, 4, {song, "-COM:x", "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: the argument -COM:x is not used: a COM: switch names its port by a whole decimal number (COM:1 and "
         "above for serial port COM1 and above, COM:0 for none)"},
        {"a second song", chip::kZr3, 4, {song, song, "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: the argument " + song + " is not used: a run converts one song, and the song is " + song},
        {"an empty argument after the song", chip::kZr3, 4, {song, "", "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: an empty argument is not used: a run converts one song, and the song is " + song},
        {"an output switch without a path", chip::kZr3, 4, {song, "OUTPUT:"},
         "sonquill: OUTPUT: names no file to write (OUTPUT:<path>): nothing was converted"},
        // The port of -COM: that cannot serve ends the start before the
        // song is read, with the system's reason.
        {"a port whose device is not there", chip::kZr3, 4, {song, "-COM:7", "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: start-up failed: the serial port of -COM:7 is not usable: there is no serial port " + missingTty +
             ": No such file or directory",
         "COM7Device=" + missingTty + "\n"},
        {"a port whose device is a plain file", chip::kZr3, 4, {song, "-COM:7", "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: start-up failed: the serial port of -COM:7 is not usable: there is no serial port " + dir.File("plain") +
             ": Inappropriate ioctl for device",
         "COM7Device=" + dir.File("plain") + "\n"},
        {"a port whose name is no port's", chip::kZr3, 4, {song, "-COM:7", "OUTPUT:" + dir.File("o.tnf")},
         "sonquill: start-up failed: the serial port of -COM:7 is not usable: there is no serial port COM0 (the name is no "
         "port's)",
         "COM7Device=COM0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun english = RunBatchProgram(dir, c.chipMode, c.contentsClass, c.arguments, "en", c.settings);
        EXPECT_NE(english.status, 0) << english.err;
        // The whole line, as it always read.
        EXPECT_NE(("\n" + english.err).find("\n" + c.english + "\n"), std::string::npos) << english.err;

        const ProgramRun chinese = RunBatchProgram(dir, c.chipMode, c.contentsClass, c.arguments, "zh_CN", c.settings);
        EXPECT_EQ(chinese.status, english.status) << chinese.err;
        // As many lines, each in Chinese.
        EXPECT_EQ(LinesOfRun(chinese.err).size(), LinesOfRun(english.err).size()) << english.err << chinese.err;
        for (const std::string& line : LinesOfRun(chinese.err)) {
            const QStringList words = EnglishWordsOfBatchLine(line, dir, c.arguments);
            EXPECT_TRUE(words.isEmpty()) << line << "\n  English: " << words.join(' ').toStdString();
        }
    }
}

// A run that writes its file prints what the file loses, every line in the
// run's language: a Chinese run holds no English word but the names and
// terms its texts keep, and as many lines as the English run.
TEST(BatchRunLanguage, EveryLineOfARunThatWritesItsFileIsInTheRunsLanguage)
{
    TempDir dir;
    const smfbytes::Bytes losses = SongOfManyLosses(true);
    WriteAll(dir.File("losses.mid"), std::string(losses.begin(), losses.end()));
    const smfbytes::Bytes played = SongOfManyLosses(false);
    WriteAll(dir.File("played.mid"), std::string(played.begin(), played.end()));
    const smfbytes::Bytes tempos = NativeSongOfZeros(96);
    WriteAll(dir.File("tempos.Z3N"), std::string(tempos.begin(), tempos.end()));
    const smfbytes::Bytes ticks = NativeSongOfZeros(0);
    WriteAll(dir.File("ticks.Z3N"), std::string(ticks.begin(), ticks.end()));
    const struct {
        ChipMode chipMode;
        int contentsClass;
        const char* song;
        const char* output;
        const char* english;  // a line of the English run, to show it says what is lost
    } runs[] = {
        {chip::kZr2, 2, "losses.mid", "o.mmf", "These program changes are left out:"},
        {chip::kZr1, 2, "losses.mid", "o.zr1", "These program changes are not written:"},
        {chip::kZr1, 2, "losses.mid", "o.mid", "14 notes of keys"},
        {chip::kZr3, 4, "played.mid", "o.tnf", "These program changes play another voice"},
        {chip::kZr5, 4, "played.mid", "o.mid", "These program changes play another voice"},
        {chip::kZr3, 4, "tempos.Z3N", "o.tnf", "Tick: 100, 300."},
        {chip::kZr3, 4, "ticks.Z3N", "o.tnf", "Tick: 100, 300."},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.song) + " to " + run.output + ", chip mode " + std::to_string(chip::NumberOf(run.chipMode)));
        const std::vector<std::string> arguments = {dir.File(run.song), "OUTPUT:" + dir.File(run.output)};
        const ProgramRun english = RunBatchProgram(dir, run.chipMode, run.contentsClass, arguments, "en");
        ASSERT_EQ(english.status, 0) << english.err;
        EXPECT_NE(english.err.find(run.english), std::string::npos) << english.err;
        const ProgramRun chinese = RunBatchProgram(dir, run.chipMode, run.contentsClass, arguments, "zh_CN");
        ASSERT_EQ(chinese.status, 0) << chinese.err;
        EXPECT_EQ(LinesOfRun(chinese.err).size(), LinesOfRun(english.err).size()) << english.err << chinese.err;
        for (const std::string& line : LinesOfRun(chinese.err)) {
            const QStringList words = EnglishWordsOfBatchLine(line, dir, arguments);
            EXPECT_TRUE(words.isEmpty()) << line << "\n  English: " << words.join(' ').toStdString();
        }
    }
}

// The lines a run prints on standard error are written through BatchError,
// BatchDetail or fprintf: none holds words of its own but the few kept in
// English on purpose, so that a new line cannot be English in a Chinese run.
TEST(BatchRunLanguage, NoLineOnStandardErrorIsWrittenInTheSources)
{
    // The tests run in app/tests: the sources are two folders up.
    const std::filesystem::path root = std::filesystem::current_path().parent_path().parent_path();
    ASSERT_TRUE(std::filesystem::exists(root / "app/kwt_app.h")) << root;
    const std::regex written(R"re((BatchError|BatchDetail)\(\s*"[^"]*[A-Za-z]{2}|)re"
                             R"re(fprintf\(\s*stderr,\s*"sonquill: [^"%]*[A-Za-z]{2}|std::cerr\s*<<\s*"[^"]*[A-Za-z]{2})re");
    // Lines for the program's developers or before any language is known:
    // a box the program gave no text (a fault of the program); the launcher
    // that cannot start the window program.
    const std::vector<std::string> kept = {"app/ui_services.cpp", "program/main.cpp:cannot start"};
    std::vector<std::string> found;
    for (const char* layer : {"app", "core", "formats", "playback", "program"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / layer)) {
            const std::string path = entry.path().string();
            if (path.find("/tests/") != std::string::npos || path.find("/manual/") != std::string::npos) continue;
            if (entry.path().extension() != ".cpp") continue;
            const std::string text = ReadAll(path);
            const std::string file = std::filesystem::relative(entry.path(), root).string();
            for (auto it = std::sregex_iterator(text.begin(), text.end(), written); it != std::sregex_iterator(); ++it) {
                const std::string at = file + ":" + it->str();
                const bool allowed = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
                    const std::size_t colon = k.find(':');
                    return at.rfind(k.substr(0, colon), 0) == 0 &&
                           (colon == std::string::npos || at.find(k.substr(colon + 1)) != std::string::npos);
                });
                if (!allowed) found.push_back(at);
            }
        }
    }
    std::string all;
    for (const std::string& f : found) all += f + "\n";
    EXPECT_TRUE(found.empty()) << "lines written in the sources (make them string-table texts):\n" << all;
}
