#pragma once
#include <string>
#include <vector>

// The program's command line: the song file, the board's port and the batch
// output path.
struct CCommandLineInfo {
    std::string fileName; // the first argument that is not a switch
    bool showSplash = true;
    bool hidden = false;  // the main window starts hidden (batch mode)
    int comPort = 0;      // the first "COM:" switch with a port other than 0
    // "COM:" switches with a port number, "COM:0" too: a batch run takes one.
    int comSwitches = 0;
    // The argument in the song's place (the first that is no switch) is
    // empty or white space only: a script's empty variable, not a song.
    bool emptySongArgument = false;
    std::string outputPath; // the first "OUTPUT:" switch with a path
    int outputSwitches = 0; // "OUTPUT:" switches with a path: a batch run takes one
    // "OUTPUT:" switches with nothing after the colon (a script's empty
    // variable): a batch run was asked for, but names no file to write.
    int emptyOutputSwitches = 0;
    // The arguments the program does not use, in their order, each with
    // why: a song after the first, a "COM:" switch without a port number, a
    // switch the program does not know. A batch run refuses them; a window
    // run names them and goes on.
    struct Unused {
        enum class Why {
            kSecondSong,     // a song after the first
            kInSongsPlace,   // a song after an empty or blank song argument
            kBadComPort,     // a "COM:" switch without a whole port number
            kNoSuchSwitch,   // a switch the program does not know
        };
        std::string argument;
        Why why;
        std::string song; // the argument in the song's place, for the songs
    };
    std::vector<Unused> unused;
};

// The port of a "COM:n" switch (one leading '-' or '/' skipped), 0 for
// anything else or a text after the colon that is not a whole decimal
// number ("COM:3x").
int ParseComSwitch(const std::string& argument);
// The port a "COM:" switch's text after the colon names: true when the
// whole text is a decimal number an int holds.
bool ParseComPort(const std::string& text, int& port);
// Whether an argument that stands in the song's place is a switch written
// without its '-' or '/': "OUTPUT:path", "output:", "COM:0", "COM:x" and
// every other form the parser takes for one of the two switches.
bool IsSwitchWrittenAsSong(const std::string& argument);
// The path of an "OUTPUT:path" or "output:path" switch (one leading '-' or
// '/' skipped), empty for anything else.
std::string ParseOutputSwitch(const std::string& argument);
// Whether an argument is an "OUTPUT:" or "output:" switch (one leading '-'
// or '/' skipped) with no path after it.
bool IsEmptyOutputSwitch(const std::string& argument);
// Whether an argument is a switch rather than the song file: it begins with
// '-', or it is a "/OUTPUT:", "/output:" or "/COM:" switch. Any other
// argument, an absolute path included, may be the file.
bool IsSwitchArgument(const std::string& argument);
// The arguments after the program name (in a window run, those that Qt
// leaves: it takes its own options, "-style" and the others, first).
CCommandLineInfo ParseCommandLine(const std::vector<std::string>& arguments);
// Whether an argument is empty or shows as nothing: white space only, the
// spaces of Unicode (no-break, typographic, ideographic) and the characters
// of no width among it.
bool IsBlankArgument(const std::string& argument);
// The code points of a blank argument as they are named: "U+00A0, U+2003"
// (the first ten of a longer one, then "and N more", as every list a
// message names).
std::string BlankCodePoints(const std::string& argument);
// An argument as the messages name it: "the argument -x"; "an empty
// argument", or "an argument of white space only (U+0020, U+00A0)", for one
// that would read as nothing.
std::string ArgumentName(const std::string& argument);
// "the argument ... is not used: ...": what a window run says of an argument
// it does not use, and a batch run refuses the first with.
std::string UnusedArgumentText(const CCommandLineInfo::Unused& unused);
