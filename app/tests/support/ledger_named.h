#pragma once
// What a conversion names on standard error, read for the ledger test: the
// lists of what a file leaves out ("These controller messages are not
// written:", then "Channel 1: 3 messages of controllers 64, 91"), each
// channel line with its count, controller numbers, reason and times. A list
// is known by its heading, one of the program's own texts: the headings are
// read from the English string table the program runs with, so that a
// heading reworded there is still read, and a list under a heading the
// table does not hold is reported rather than passed over.
#include "app/tests/support/app_test_support.h"
#include "app/ui_services.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ledger {

// What the lines under a heading name.
enum class Named { kNotes, kControllers, kBends, kPressure, kPrograms, kUnknown };

inline const char* NameOf(Named kind)
{
    switch (kind) {
    case Named::kNotes: return "notes";
    case Named::kControllers: return "controller messages";
    case Named::kBends: return "pitch bends";
    case Named::kPressure: return "pressure messages";
    case Named::kPrograms: return "program changes";
    case Named::kUnknown: break;
    }
    return "unknown";
}

// One text of the string table: its id, name (empty when it has none) and
// text, its escapes undone.
struct TableText {
    int id;
    std::string name;
    std::string text;
};

// The English string table the program runs with.
inline std::vector<TableText> EnglishTexts()
{
    std::vector<TableText> texts;
    std::istringstream in(ReadAll(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/strings/strings_en.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string head = line.substr(0, tab);
        const std::size_t space = head.find(' ');
        TableText entry{std::atoi(head.c_str()), space == std::string::npos ? "" : head.substr(space + 1), ""};
        for (std::size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                entry.text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                entry.text += line[i];
            }
        }
        texts.push_back(std::move(entry));
    }
    return texts;
}

// The text of a table entry by its name ("str::kProgramWhileNoteSounds").
inline std::string TextNamed(const std::string& name)
{
    static const std::vector<TableText> texts = EnglishTexts();
    for (const TableText& t : texts)
        if (t.name == name) return t.text;
    ADD_FAILURE() << "the string table holds no " << name;
    return "";
}

// A text of the table with its "%d" and "%s" as groups of a regular
// expression (a number, any text), the rest as it stands.
inline std::string FormatPattern(const std::string& format)
{
    static const std::string kSpecial = "\\^$.|?*+()[]{}";
    std::string pattern;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == 's')) {
            pattern += format[++i] == 'd' ? "(\\d+)" : "(.*?)";
            continue;
        }
        if (kSpecial.find(format[i]) != std::string::npos) pattern += '\\';
        pattern += format[i];
    }
    return pattern;
}

inline std::regex FormatRegex(const std::string& format) { return std::regex(FormatPattern(format)); }

// The line of a message that holds its "%s", as a run prints it.
inline std::string LineWithList(const std::string& text)
{
    for (const std::string& line : MessageLines(text))
        if (line.find("%s") != std::string::npos) return line;
    ADD_FAILURE() << "no list in: " << text;
    return "";
}

// The channels a file that holds no velocity plays at one (a ZR-3 Tunlet
// file, the files of chip modes 1 and 2), as its line names them: the
// velocity the file plays where the line says one (-1 where it does not),
// and per channel the text the line names it with (its velocities).
struct VelocitiesNamed {
    int played = -1;
    std::map<int, std::string> byChannel;
};

// The messages of the table that list channels with their velocities:
// every message that speaks of velocity and holds a list, as a run prints
// it: the line that holds the list ("A ZR-3 Tunlet file holds no velocity.
// The notes of these channels (their velocities in the song) play at
// velocity %d: %s."), or, where the list is on lines of its own (a channel
// a line), the line before it.
struct VelocityHeading {
    std::string line;
    bool listBelow;
};

inline const std::vector<VelocityHeading>& VelocityHeadings()
{
    static const std::vector<VelocityHeading> headings = [] {
        std::vector<VelocityHeading> found;
        for (const TableText& t : EnglishTexts()) {
            const std::size_t list = t.text.find("%s");
            if (list == std::string::npos) continue;
            std::string lower = t.text;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lower.find("velocit") == std::string::npos) continue;
            if (t.text.compare(list > 0 ? list - 1 : 0, 3, "\n%s") == 0) {
                const std::vector<std::string> lines = MessageLines(t.text.substr(0, list - 1));
                if (!lines.empty()) found.push_back({lines.back(), true});
            } else {
                found.push_back({LineWithList(t.text), false});
            }
        }
        return found;
    }();
    return headings;
}

inline VelocitiesNamed NamedVelocities(const std::string& err)
{
    VelocitiesNamed named;
    // A channel is named with its one velocity ("Channel 1 (30)") or the
    // range of its velocities ("Channel 4 (40 to 100)").
    static const std::regex item("(?:" + FormatPattern(TextNamed("str::kVelocityRangeOfChannel")) + ")|(?:" +
                                 FormatPattern(TextNamed("str::kVelocityOfChannel")) + ")");
    auto take = [&](const std::string& list) {
        for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it) {
            // The channel is the item's first number; the rest names its
            // velocities.
            const std::size_t group = (*it)[1].matched ? 1 : 4;
            const std::string said = it->str();
            const std::size_t after = std::size_t((*it).position(group) - it->position()) + std::size_t((*it)[group].length());
            const auto [at, added] = named.byChannel.try_emplace(std::stoi((*it)[group]) - 1, said.substr(after));
            EXPECT_TRUE(added) << "a channel named twice among those played at one velocity:\n" << err;
        }
    };
    static const std::string kPrefix = "sonquill: ";
    for (const VelocityHeading& heading : VelocityHeadings()) {
        const std::regex whole = FormatRegex(kPrefix + heading.line);
        // Which group of the heading is the list, which the velocity.
        const std::size_t listAt = heading.listBelow ? std::string::npos : heading.line.find("%s");
        const std::size_t numberAt = heading.line.find("%d");
        const int listGroup = heading.listBelow ? 0 : numberAt != std::string::npos && numberAt < listAt ? 2 : 1;
        const int numberGroup = numberAt == std::string::npos ? 0 : listGroup == 2 ? 1 : listGroup == 1 ? 2 : 1;
        std::istringstream in(err);
        std::string text;
        bool below = false;
        while (std::getline(in, text)) {
            std::smatch m;
            if (below) {
                // The list's lines, each a channel, up to the next line that
                // is none.
                if (text.rfind(kPrefix, 0) == 0 && std::regex_match(text.substr(kPrefix.size()), item)) {
                    take(text.substr(kPrefix.size()));
                    continue;
                }
                below = false;
            }
            if (!std::regex_match(text, m, whole)) continue;
            if (numberGroup) named.played = std::stoi(m[std::size_t(numberGroup)]);
            if (heading.listBelow)
                below = true;
            else
                take(m[std::size_t(listGroup)]);
        }
    }
    return named;
}

// The words between the lowest and highest velocity of a channel named
// with a range (" to " of "Channel 4 (40 to 100)").
inline std::string VelocityRangeWords()
{
    const std::string text = TextNamed("str::kVelocityRangeOfChannel");
    const std::size_t second = text.find("%d", text.find("%d") + 2);
    const std::size_t third = text.find("%d", second + 2);
    if (third == std::string::npos) return " to ";
    return text.substr(second + 2, third - second - 2);
}

// "Channel 10: bank 123, program 5; the file starts it with bank 0,
// program 5" of chip modes 1 and 2, by the table's text of it: the bank and
// program of each channel named as started in a bank that the files do not
// hold, and the bank and program the line says the file starts it with (-1
// where the text says none).
struct BankNamed {
    int bank = -1;
    int program = -1;
    int fileBank = -1;
    int fileProgram = -1;
};

inline std::map<int, BankNamed> BanksNamed(const std::string& err)
{
    static const std::regex line = FormatRegex("sonquill: " + TextNamed("str::kChannelBankProgram"));
    std::map<int, BankNamed> named;
    std::istringstream in(err);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        BankNamed& entry = named[std::stoi(m[1]) - 1];
        entry.bank = std::stoi(m[2]);
        entry.program = std::stoi(m[3]);
        if (m.size() > 5) {
            entry.fileBank = std::stoi(m[4]);
            entry.fileProgram = std::stoi(m[5]);
        }
    }
    return named;
}

// A line that names a program change whose voice the file does not play,
// with its channel, the song's bank and program, its time (the song's) and
// what the file plays instead: "Channel 1: bank 123, program 7, at 1.548 s;
// the file plays bank 0, program 7", "Channel 10: 2 program changes to bank
// 125 (LSB 0), program 11, at 0.000 s, 1.548 s; they play bank 125 (LSB
// 0), program 2 instead". A time of the line may have the file's time
// beside it in brackets, which is not the song's time, and the count of
// changes at it ("1.548 s (2 changes)"); a list of times may end with the
// count of more times ("and 3 more").
struct VoiceLine {
    std::string text;
    int channel; // 0-based
    int bank;
    int program;
    std::vector<double> times; // in ms, the song's, one for each change
    int places = 0;            // the times said, each once (several changes at one time with their count)
    int more = 0;              // the count of more times
    int count = 1;             // the program changes it counts (a line of one counts none)
    int fileBank = -1;
    int fileProgram = -1;
    // The bank LSBs where the line says them ("bank 124 (LSB 12)"), -1
    // where it does not.
    int lsb = -1;
    int fileLsb = -1;
};

// The times in seconds a list names ("0.781 s, 1.548 s (1.320 s in the
// file)"), in ms: of each item the first; a time in brackets beside it is
// the file's. An item of several changes at one time says it once with
// their count ("1.200 s (2 changes)", str::kTimeOfChanges): that time as
// many times. `places`, where given, takes the count of items.
inline std::vector<double> TimesListed(const std::string& listed, int* places = nullptr)
{
    // The count's words after the time, by the table's text ("%s (%d
    // changes)"), turned into a mark no bracket holds.
    static const std::regex counted = [] {
        const std::string text = TextNamed("str::kTimeOfChanges");
        const std::size_t at = text.find("%s");
        return std::regex(FormatPattern(at == std::string::npos ? text : text.substr(at + 2)));
    }();
    static const std::regex bracketed("\\([^()]*\\)");
    static const std::regex time("(\\d+)\\.(\\d{3}) s\\s*(?:#(\\d+)#)?");
    const std::string marked = std::regex_replace(listed, counted, " #$1#");
    const std::string plain = std::regex_replace(marked, bracketed, "");
    std::vector<double> times;
    int items = 0;
    for (std::sregex_iterator it(plain.begin(), plain.end(), time), end; it != end; ++it) {
        ++items;
        const int count = (*it)[3].matched ? std::stoi((*it)[3]) : 1;
        for (int i = 0; i < count; ++i) times.push_back(std::stoi((*it)[1]) * 1000.0 + std::stoi((*it)[2]));
    }
    if (places) *places = items;
    return times;
}

// The shapes of those lines: the table's texts of one line that begin
// "Channel %d:" and name a bank, a program and a time ("at %s"), and, should
// the table hold none, the shape "Channel %d: bank %d, program %d, at %s;
// the file plays bank %d, program %d". Of each its pattern and what each
// group holds, by the words before it: 'c' the channel, 'b' and 'B' the
// song's and the file's bank, 'p' and 'P' their programs, 't' the times,
// 'n' a count.
struct VoiceLineShape {
    std::regex pattern;
    std::string roles;
};

inline const std::vector<VoiceLineShape>& VoiceLineShapes()
{
    static const std::vector<VoiceLineShape> shapes = [] {
        std::vector<std::string> texts;
        for (const TableText& t : EnglishTexts())
            if (t.text.rfind("Channel %d: ", 0) == 0 && t.text.find('\n') == std::string::npos && t.text.find("bank %") != std::string::npos &&
                t.text.find("program %d") != std::string::npos && t.text.find("at %s") != std::string::npos)
                texts.push_back(t.text);
        if (texts.empty()) texts.push_back("Channel %d: bank %d, program %d, at %s; the file plays bank %d, program %d");
        std::vector<VoiceLineShape> found;
        for (const std::string& text : texts) {
            std::string roles;
            for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
                if (at + 1 >= text.size() || (text[at + 1] != 'd' && text[at + 1] != 's')) continue;
                auto after = [&](const char* words) {
                    const std::size_t n = std::char_traits<char>::length(words);
                    return at >= n && text.compare(at - n, n, words) == 0;
                };
                const bool second = roles.find(after("bank ") ? 'b' : 'p') != std::string::npos;
                roles += after("Channel ") ? 'c' : after("bank ") ? (second ? 'B' : 'b') : after("program ") ? (second ? 'P' : 'p') : after("at ") ? 't' : 'n';
            }
            found.push_back({std::regex(FormatPattern(text)), roles});
        }
        return found;
    }();
    return shapes;
}

inline std::vector<VoiceLine> VoiceLines(const std::string& err)
{
    static const std::string kPrefix = "sonquill: ";
    static const std::regex number("\\d+");
    static const std::regex more(" and (\\d+) more");
    // A bank with its LSB by its text in the table ("%d (LSB %d)").
    static const std::regex lsbSaid(FormatPattern(TextNamed("str::kBankWithLsb")));
    auto first = [](const std::string& text) {
        std::smatch m;
        return std::regex_search(text, m, number) ? std::stoi(m[0]) : -1;
    };
    auto lsbOf = [](const std::string& text) {
        std::smatch m;
        return std::regex_search(text, m, lsbSaid) && m.size() > 2 ? std::stoi(m[2]) : -1;
    };
    std::vector<VoiceLine> named;
    std::istringstream in(err);
    std::string text;
    while (std::getline(in, text)) {
        if (text.rfind(kPrefix, 0) != 0) continue;
        const std::string line = text.substr(kPrefix.size());
        for (const VoiceLineShape& shape : VoiceLineShapes()) {
            std::smatch m;
            if (!std::regex_match(line, m, shape.pattern)) continue;
            VoiceLine entry{line, -1, -1, -1, {}};
            for (std::size_t g = 0; g < shape.roles.size(); ++g) {
                const std::string said = m[g + 1];
                switch (shape.roles[g]) {
                case 'c': entry.channel = first(said) - 1; break;
                case 'b':
                    entry.bank = first(said);
                    entry.lsb = lsbOf(said);
                    break;
                case 'p': entry.program = first(said); break;
                case 'B':
                    entry.fileBank = first(said);
                    entry.fileLsb = lsbOf(said);
                    break;
                case 'P': entry.fileProgram = first(said); break;
                case 'n': entry.count = first(said); break;
                case 't': {
                    entry.times = TimesListed(said, &entry.places);
                    std::smatch rest;
                    if (std::regex_search(said, rest, more)) entry.more = std::stoi(rest[1]);
                    break;
                }
                default: break;
                }
            }
            named.push_back(std::move(entry));
            break;
        }
    }
    return named;
}

// The kind a heading names, by its last sentence: "These pitch bends are
// not written:".
inline Named KindOfHeading(const std::string& heading)
{
    const std::size_t stop = heading.rfind(". ");
    const std::string last = stop == std::string::npos ? heading : heading.substr(stop + 2);
    if (last.find("controller") != std::string::npos) return Named::kControllers;
    if (last.find("pitch bend") != std::string::npos) return Named::kBends;
    if (last.find("pressure") != std::string::npos) return Named::kPressure;
    if (last.find("program change") != std::string::npos) return Named::kPrograms;
    if (last.find("note") != std::string::npos) return Named::kNotes;
    return Named::kUnknown;
}

// The headings of the table's lists as a run prints them (a line of its
// own, without the "sonquill: " before it), with the kind each names: a
// message whose text goes on after a colon with the list on lines of its
// own ("...:\n%s").
inline const std::map<std::string, Named>& ListHeadings()
{
    static const std::map<std::string, Named> headings = [] {
        std::map<std::string, Named> found;
        for (const TableText& t : EnglishTexts()) {
            const std::size_t list = t.text.find(":\n%s");
            if (list == std::string::npos) continue;
            const std::vector<std::string> lines = MessageLines(t.text.substr(0, list + 1));
            if (!lines.empty()) found[lines.back()] = KindOfHeading(lines.back());
        }
        return found;
    }();
    return headings;
}

// The heading line of a message whose list is on lines of its own, as a
// run prints it, by the message's name.
inline std::string HeadingNamed(const std::string& name)
{
    const std::string text = TextNamed(name);
    const std::size_t list = text.find(":\n%s");
    const std::vector<std::string> lines = MessageLines(text.substr(0, list == std::string::npos ? text.size() : list + 1));
    return lines.empty() ? "" : lines.back();
}

// The program changes that a chip-mode-3/5 load names as coming after a
// note-on of their channel at their tick, which the file plays that note
// with (msg::kZr35ProgramsAfterNotes, "Channel 1: 2 program changes, at
// 0.991 s, 1.487 s"): per channel (0-based) their times in ms and the
// count of more. They are written, not left out.
struct ProgramsAfterNotes {
    std::vector<double> times;
    int count = 0;
};
inline std::map<int, ProgramsAfterNotes> ProgramsAfterNotesNamed(const std::string& err)
{
    static const std::string kPrefix = "sonquill: ";
    static const std::regex line("Channel (\\d+): (\\d+) program changes?, at (.*)");
    const std::string heading = HeadingNamed("msg::kZr35ProgramsAfterNotes");
    std::map<int, ProgramsAfterNotes> named;
    bool under = false;
    std::istringstream in(err);
    std::string text;
    while (std::getline(in, text)) {
        if (text.rfind(kPrefix, 0) != 0) continue;
        text = text.substr(kPrefix.size());
        std::smatch m;
        if (text.rfind("Channel ", 0) != 0) under = text == heading;
        else if (under && std::regex_match(text, m, line)) {
            ProgramsAfterNotes& of = named[std::stoi(m[1]) - 1];
            of.count += std::stoi(m[2]);
            for (const double t : TimesListed(m[3])) of.times.push_back(t);
        }
    }
    return named;
}

// A channel line of a list: "Channel 1: 3 messages of controllers 64, 91"
// (a list of more than ten numbers names the lowest ten and the count of
// the others: "6, 32, ..., 100 and 1 more"),
// "Channel 1: 2 program changes while a note of the channel sounds, at
// 0.815 s, 1.847 s (2 changes) and 3 more".
struct NamedLine {
    Named kind;
    std::string heading;
    std::string text;
    int channel;                    // 0-based
    int count;
    std::set<int> controllers;      // the numbers of a controller line listed
    int controllersMore = 0;        // the count of its numbers not listed ("and 1 more")
    std::string reason;             // of a program-change line; empty without one
    std::vector<double> times;      // the times listed, in ms, one for each change
    int places = 0;                 // the times said, each once (several changes at one time with their count)
    int more = 0;                   // the count of times after those listed
};

// "64, 91" or "98-101": the numbers of a list.
inline std::set<int> NumbersOf(const std::string& list)
{
    std::set<int> numbers;
    static const std::regex item("(\\d+)(?:-(\\d+))?");
    for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it) {
        const int from = std::stoi((*it)[1]);
        const int to = (*it)[2].matched ? std::stoi((*it)[2]) : from;
        for (int n = from; n <= to; ++n) numbers.insert(n);
    }
    return numbers;
}

// The channel lines of the lists a run printed (its standard error), each
// under the heading it follows. A channel line under a heading the table
// does not hold fails the test.
inline std::vector<NamedLine> NamedLines(const std::string& err)
{
    static const std::string kPrefix = "sonquill: ";
    // A list of controllers names ten of them at most, then how many more.
    static const std::regex messages("Channel (\\d+): (\\d+) messages?(?: of controllers? ([0-9, -]+?)(?: and (\\d+) more)?)?");
    static const std::regex programs("Channel (\\d+): (\\d+) program changes?(?: (.*?))?, at (.*)");
    static const std::regex more(" and (\\d+) more$");
    std::vector<NamedLine> named;
    std::string heading;
    Named kind = Named::kUnknown;
    // Program changes named as written with another order (ProgramsAfterNotesNamed).
    const std::string written = HeadingNamed("msg::kZr35ProgramsAfterNotes");
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(kPrefix, 0) != 0) continue;
        line = line.substr(kPrefix.size());
        if (line.rfind("Channel ", 0) != 0) {
            const auto it = ListHeadings().find(line);
            heading = it == ListHeadings().end() ? line : it->first;
            kind = it == ListHeadings().end() ? Named::kUnknown : it->second;
            continue;
        }
        if (heading == written) continue;
        std::smatch m;
        // A line of voices names program changes the file writes with
        // another voice than the song's (VoiceLines), not ones it leaves out,
        // whether it names one ("Channel 3: bank 124 (LSB 0), program 93, at
        // 1.611 s; it plays ...") or counts them ("Channel 7: 2 program
        // changes to bank 123 (LSB 0), program 110, at ...; they play ...").
        if (line.find("bank ") != std::string::npos &&
            std::any_of(VoiceLineShapes().begin(), VoiceLineShapes().end(),
                        [&](const VoiceLineShape& shape) { return std::regex_match(line, shape.pattern); }))
            continue;
        NamedLine entry{kind, heading, line, 0, 0, {}, 0, "", {}, 0, 0};
        if (std::regex_match(line, m, programs)) {
            entry.channel = std::stoi(m[1]) - 1;
            entry.count = std::stoi(m[2]);
            entry.reason = m[3];
            const std::string listed = m[4];
            entry.times = TimesListed(listed, &entry.places);
            std::smatch rest;
            if (std::regex_search(listed, rest, more)) entry.more = std::stoi(rest[1]);
            EXPECT_EQ(kind, Named::kPrograms) << "a program-change line under another heading:\n" << heading << "\n" << line;
        } else if (std::regex_match(line, m, messages)) {
            entry.channel = std::stoi(m[1]) - 1;
            entry.count = std::stoi(m[2]);
            if (m[3].matched) entry.controllers = NumbersOf(m[3]);
            if (m[4].matched) entry.controllersMore = std::stoi(m[4]);
            EXPECT_NE(kind, Named::kUnknown) << "a list of messages under a heading the string table does not hold:\n"
                                             << heading << "\n" << line;
            EXPECT_EQ(kind == Named::kControllers, m[3].matched)
                << "a controller list without numbers, or numbers in another list:\n" << heading << "\n" << line;
        } else {
            continue; // a note line, read by the notes' own count
        }
        named.push_back(std::move(entry));
    }
    return named;
}

// "Tempo 120 is not in the tempo table: the song plays at the next slower
// tempo, 115, and is 4.3 % longer." of chip modes 1 and 2, and its kin (a
// tempo below the table raised to its slowest, one rounded up to a whole
// tempo of it), each by its text in the string table: the song's tempo as
// the line says it, the tempo the song plays at, the change in percent and
// whether the song is longer (else shorter).
struct TempoMoved {
    std::string text;
    double own;
    int played;
    double percent;
    bool longer;
};

inline std::vector<TempoMoved> TemposMoved(const std::string& err)
{
    struct Shape {
        std::regex pattern;
        bool longer;
    };
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> found;
        for (const auto& [name, longer] : {std::pair{"msg::kTempoAdjusted", true}, {"msg::kTempoRaisedToTable", false},
                                           {"msg::kTempoRoundedUp", false}}) {
            const std::vector<std::string> lines = MessageLines(TextNamed(name));
            if (!lines.empty()) found.push_back({FormatRegex("sonquill: " + lines.back()), longer});
        }
        return found;
    }();
    // The shapes' groups in their order: the song's tempo, the tempo played,
    // the change ("4.3 %").
    std::vector<TempoMoved> moved;
    std::istringstream in(err);
    std::string text;
    while (std::getline(in, text))
        for (const Shape& shape : shapes) {
            std::smatch m;
            if (!std::regex_match(text, m, shape.pattern) || m.size() < 4) continue;
            moved.push_back({text, std::atof(m.str(1).c_str()), std::stoi(m[2]), std::atof(m.str(3).c_str()), shape.longer});
            break;
        }
    return moved;
}

// "ZR-1 and ZR-2 play a whole song at one tempo: 3 tempo changes, the
// first at 1.000 s, are not kept, ..." (and its line of one change), and
// the lines that name the 120 quarter notes a minute a file plays before a
// first tempo after its start as not kept ("..., that of its first tempo
// event, at 0.500 s: the 120 quarter notes a minute a MIDI file plays
// before it [and 2 later tempo changes, the first at 1.000 s,] are not
// kept, ..."), by their texts in the string table: the count of changes,
// the first one's time in ms (-1 without one), and the first tempo event's
// time where a line names the start's 120 (-1 without).
struct TempoChangesLost {
    int count = 0;
    double firstMs = -1;
    double startMs = -1;
    std::string text;
};

inline TempoChangesLost TempoChangesLostOf(const std::string& err)
{
    // Each shape with the groups of the first tempo's time, the count and
    // the first change's time (0 where it has none).
    struct Shape {
        std::regex pattern;
        int start, count, first;
    };
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> found;
        for (const auto& [name, start, count, first] :
             {std::tuple{"msg::kZr12TempoChangesLost", 0, 1, 2}, {"msg::kZr12TempoChangeLost", 0, 1, 2}, {"msg::kZr12StartTempoLost", 1, 0, 0},
              {"msg::kZr12StartTempoAndChangeLost", 1, 2, 3}, {"msg::kZr12StartTempoAndChangesLost", 1, 2, 3}}) {
            const std::vector<std::string> lines = MessageLines(TextNamed(name));
            if (!lines.empty()) found.push_back({FormatRegex("sonquill: " + lines.back()), start, count, first});
        }
        return found;
    }();
    TempoChangesLost lost;
    std::istringstream in(err);
    std::string text;
    while (std::getline(in, text))
        for (const Shape& shape : shapes) {
            std::smatch m;
            if (!std::regex_match(text, m, shape.pattern) || int(m.size()) <= std::max({shape.start, shape.count, shape.first})) continue;
            if (shape.count) lost.count += std::stoi(m[std::size_t(shape.count)]);
            if (shape.first) {
                const std::vector<double> times = TimesListed(m[std::size_t(shape.first)]);
                if (!times.empty()) lost.firstMs = times.front();
            }
            if (shape.start) {
                const std::vector<double> times = TimesListed(m[std::size_t(shape.start)]);
                lost.startMs = times.empty() ? 0 : times.front();
            }
            lost.text += text + "\n";
            break;
        }
    return lost;
}

// "Tempos outside 60000 to 6000000 microseconds a quarter note ... play at
// the nearer of the two. Tempo (tick): 7000000 (0), 50000 (480)." of chip
// modes 3 and 5, by its text in the string table: each tempo named and its
// tick, (tick, microseconds a quarter note).
inline std::vector<std::pair<uint32_t, uint32_t>> TemposBrought(const std::string& err)
{
    static const std::regex line = [] {
        const std::vector<std::string> lines = MessageLines(TextNamed("msg::kSmfTemposBrought"));
        return FormatRegex("sonquill: " + (lines.empty() ? std::string() : lines.back()));
    }();
    static const std::regex item("(\\d+) \\((\\d+)\\)");
    std::vector<std::pair<uint32_t, uint32_t>> brought;
    std::istringstream in(err);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line) || m.size() < 2) continue;
        const std::string list = m[1];
        for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it)
            brought.push_back({uint32_t(std::stoul((*it)[2])), uint32_t(std::stoul((*it)[1]))});
    }
    return brought;
}

} // namespace ledger
