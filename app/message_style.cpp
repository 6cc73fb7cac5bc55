#include "app/message_style.h"

#include "core/services/app_services.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

struct StyleRange {
    int first, last;
    unsigned style;
};

// Ranges by string id, 6500 to 7207.
const StyleRange kStyles[] = {
    // stop icon, OK
    {7001, 7003, kMbIconStop}, {7005, 7016, kMbIconStop}, {7018, 7023, kMbIconStop},
    {7025, 7027, kMbIconStop}, {7029, 7034, kMbIconStop}, {7037, 7053, kMbIconStop}, {7055, 7058, kMbIconStop},
    {7061, 7063, kMbIconStop}, {7068, 7070, kMbIconStop}, {7074, 7079, kMbIconStop},
    {7081, 7084, kMbIconStop}, {7087, 7090, kMbIconStop}, {7092, 7094, kMbIconStop},
    {7098, 7123, kMbIconStop}, {7127, 7130, kMbIconStop}, {7142, 7143, kMbIconStop},
    {7145, 7147, kMbIconStop}, {7152, 7159, kMbIconStop}, {7161, 7161, kMbIconStop},
    {7164, 7164, kMbIconStop}, {7166, 7172, kMbIconStop}, {7175, 7175, kMbIconStop},
    {7177, 7178, kMbIconStop}, {7180, 7182, kMbIconStop}, {7184, 7184, kMbIconStop},
    {7187, 7189, kMbIconStop}, {7193, 7193, kMbIconStop}, {7201, 7205, kMbIconStop},
    {7207, 7207, kMbIconStop},
    {62900, 62900, kMbIconStop}, // the GV windows' failed save
    {7290, 7291, kMbIconStop}, {7293, 7296, kMbIconStop}, // refused files, failed settings, unusable installation
    {7410, 7416, kMbIconStop}, // failed saves and unusable files, with the file and the reason
    {7385, 7385, kMbIconStop}, {7391, 7397, kMbIconStop}, // the same, more of them
    {7360, 7361, kMbIconStop}, // a song file that could not be written
    // exclamation icon, OK
    {7017, 7017, kMbIconExclamation}, {7028, 7028, kMbIconExclamation}, {7035, 7036, kMbIconExclamation},
    {7059, 7059, kMbIconExclamation}, {7080, 7080, kMbIconExclamation}, {7085, 7086, kMbIconExclamation},
    {7151, 7151, kMbIconExclamation}, {7160, 7160, kMbIconExclamation}, {7162, 7163, kMbIconExclamation},
    {7165, 7165, kMbIconExclamation}, {7183, 7183, kMbIconExclamation}, {7185, 7185, kMbIconExclamation},
    {7192, 7192, kMbIconExclamation}, {7195, 7197, kMbIconExclamation}, {7206, 7206, kMbIconExclamation},
    {7292, 7292, kMbIconExclamation}, // the unreadable profile kept aside
    {7398, 7398, kMbIconExclamation}, // the language's texts that cannot be used
    // exclamation icon, OK and Cancel
    {7124, 7126, kMbIconExclamation | kMbOkCancel},
    // exclamation icon, Yes and No
    {7024, 7024, kMbIconExclamation | kMbYesNo}, {7073, 7073, kMbIconExclamation | kMbYesNo},
    {7095, 7097, kMbIconExclamation | kMbYesNo}, {7173, 7174, kMbIconExclamation | kMbYesNo},
    {7186, 7186, kMbIconExclamation | kMbYesNo}, {7194, 7194, kMbIconExclamation | kMbYesNo},
    {7199, 7199, kMbIconExclamation | kMbYesNo},
    // exclamation icon, Yes, No and Cancel
    {7091, 7091, kMbIconExclamation | kMbYesNoCancel},
    // information icon, OK
    {6500, 6500, kMbIconInformation}, {7200, 7200, kMbIconInformation},
    // the tempo the program chose for a song outside the tempo table: a notice
    {7054, 7054, kMbIconInformation}, {7324, 7324, kMbIconInformation}, {7332, 7332, kMbIconInformation},
    // information icon, OK and Cancel
    {7060, 7060, kMbIconInformation | kMbOkCancel}, {7071, 7072, kMbIconInformation | kMbOkCancel},
    {7131, 7133, kMbIconInformation | kMbOkCancel}, {7137, 7140, kMbIconInformation | kMbOkCancel},
    {7148, 7150, kMbIconInformation | kMbOkCancel}, {7190, 7191, kMbIconInformation | kMbOkCancel},
    // information icon, Yes and No
    {7141, 7141, kMbIconInformation | kMbYesNo}, {7144, 7144, kMbIconInformation | kMbYesNo},
    {7179, 7179, kMbIconInformation | kMbYesNo}, {7198, 7198, kMbIconInformation | kMbYesNo},
    // information icon, Yes, No and Cancel
    {7065, 7065, kMbIconInformation | kMbYesNoCancel},
    // question icon
    {7134, 7135, kMbIconQuestion | kMbOkCancel},
    {7064, 7064, kMbIconQuestion | kMbYesNo}, {7066, 7066, kMbIconQuestion | kMbYesNo},
    // no icon, OK and Cancel
    {7067, 7067, kMbOkCancel}, {7136, 7136, kMbOkCancel},
    // what a build refuses (what it leaves out is a loss report)
    {7240, 7240, kMbIconStop}, {7242, 7242, kMbIconStop}, {7244, 7247, kMbIconStop},
    // a Save's name too long
    {7336, 7336, kMbIconStop},
    // an imported Standard MIDI File's fault
    {7340, 7357, kMbIconStop},
    // a MIDI output that cannot open; no Tunlet file of a ZR-1/ZR-2 song
    {7322, 7323, kMbIconStop}, {7325, 7325, kMbIconStop},
    // a song file that is empty, a ZR-1 song outside chip mode ZR-1, and the
    // Standard MIDI Files that chip modes 1 and 2 refuse
    {7326, 7331, kMbIconStop},
    // a File List file chip modes 1 and 2 cannot play; a song file of a kind
    // that could not be written; Reset
    {7420, 7420, kMbIconStop}, {7424, 7425, kMbIconStop},
    {7426, 7426, kMbIconInformation | kMbOkCancel},
    // a song with no note to write, a ZR-1 file of another chip mode, a note
    // too long for a ZR-1 song, a Standard MIDI File with a chunk of another
    // kind
    {7450, 7453, kMbIconStop}, {7461, 7461, kMbIconStop}, {7464, 7464, kMbIconStop},
    // Play with the File List in front and no file selected; a File List
    // file that cannot be read
    {7620, 7621, kMbIconStop},
    // a start that cannot go on: string tables that cannot serve, an
    // initialisation file's MakerID out of range, no program folder, no
    // initialisation file where it was looked for, menus or default voices
    // that cannot serve; the Chinese menus replaced by the English ones
    {7630, 7634, kMbIconStop}, {7635, 7635, kMbIconExclamation}, {7636, 7636, kMbIconStop},
    // default voices that cannot serve while the program runs (the change
    // of mode refused, a voice file not opened, the voice set left empty);
    // a start without the MIDI ports' module
    {7641, 7645, kMbIconStop},
    // a start in Chinese with neither its own menus or texts nor the English
    // ones
    {7740, 7741, kMbIconStop},
    // a GV voice edit without the outside GV voice editor
    {7660, 7660, kMbIconExclamation},
    // a converter library that cannot be used; a song of more user voices
    // than a song holds
    {7880, 7881, kMbIconStop},
    // a native song's tick length or tempo of 0 (refused; played at the one
    // before it is a loss report)
    {7550, 7550, kMbIconStop}, {7556, 7556, kMbIconStop},
};

// The corrections the program makes to a song on its way into a file
// ("Automatically operated."): loss reports beside those whose first line
// says that the song plays otherwise (the generated kPlayingDisagreesIds).
constexpr int kSongCorrections[] = {
    msg::kTempoAdjusted,        msg::kTempoRaisedToTable, msg::kTempoRoundedUp,
    msg::kSmfTemposBrought,     msg::kSmfNotesTiedOnKeys, msg::kSmfNoteTiedOnKey,
    msg::kNativeTickLengthsZeroRead, msg::kNativeTemposZeroRead,
};

template <std::size_t N>
bool Holds(const int (&ids)[N], int id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The style the ranges give an id; false for an id of none.
bool RangeStyle(int id, unsigned& style)
{
    for (const auto& r : kStyles)
        if (id >= r.first && id <= r.last) {
            style = r.style;
            return true;
        }
    return false;
}

} // namespace

unsigned GetMessageBoxStyle(int id)
{
    unsigned style = kMbOk;
    if (RangeStyle(id, style)) return style;
    // A loss report warns: its style comes from the one list of them.
    return IsLossReport(id) ? kMbIconExclamation : kMbOk;
}

int FirstButtonOf(unsigned style)
{
    switch (style & kMbButtonMask) {
    case kMbYesNo:
    case kMbYesNoCancel: return kIdYes;
    case 0x02: return 3;  // Abort, Retry, Ignore
    case 0x05: return 4;  // Retry, Cancel
    default: return kIdOk;
    }
}

bool IsLossReport(int id)
{
    // A message that asks before a file is written (OK or Cancel) is a
    // question, though its first line says the song would play otherwise.
    if (Holds(kPlayingDisagreesIds, id)) {
        unsigned style = kMbOk;
        return !RangeStyle(id, style) || (style & kMbButtonMask) == kMbOk;
    }
    return Holds(kSongCorrections, id);
}
