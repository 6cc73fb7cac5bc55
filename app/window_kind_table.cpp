/*
 * Holds the constant rows of the window kinds and song dialogs and derives from them who takes
 * part in each walk, and in what order. WalkPlaces::At picks a row's place for a walk,
 * MakeWalkOrder sorts the rows that have one, and WalkOrder keeps the sorted lists for the rest of
 * the run. ReopenSteps goes through such a list and turns the members that were open into commands
 * to run or kinds to open; it opens nothing itself. Rows are found by using the enum value as the
 * index, so the order of the rows must match the enums.
 */
#include "app/window_kind_table.h"

#include "app/command_ids.h"
#include "strings/string_ids.h"

#include <algorithm>

namespace {

// Rows in the order of the kinds. The walks' places follow the orders the
// windows have always been closed, refreshed, told and reopened in: the
// Score Window closes last, as the song's own window; the mixers refresh
// after the song views and before the maps, and reset after the maps close;
// the Voice Lists of chip modes 1 and 2 come back at start-up, the Piano
// Roll, Event List and Text Score (then the mixer) with a song's Score
// Window. First placements are the sizes the windows have always opened at.
const std::array<WindowKindInfo, kWindowKindCount> kWindowKindRows{{
    {.kind = WindowKind::kScore, .runtimeClass = "CChildFrame", .titleId = str::kTitleScore,
     .title = "Score Window", .defaultRect = QRect(0, 0, 730, 400),
     .walks = {.closeWithSong = 110, .eventEdit = 10, .voiceEdit = 10, .rewind = 10, .stopNotice = 20}},
    {.kind = WindowKind::kPianoRoll, .runtimeClass = "CPRollFrm", .titleId = str::kTitlePianoRoll,
     .title = "Piano Roll", .defaultRect = QRect(0, 0, 600, 400),
     .walks = {.closeWithSong = 10, .eventEdit = 20, .voiceEdit = 20, .rewind = 20, .stopNotice = 10,
               .reopenWithScore = 10}},
    {.kind = WindowKind::kEventList, .runtimeClass = "CEListFrm", .titleId = str::kTitleEventList,
     .title = "Event List", .defaultRect = QRect(0, 0, 340, 300),
     .walks = {.closeWithSong = 20, .eventEdit = 30, .reopenWithScore = 20}},
    {.kind = WindowKind::kTextScore, .runtimeClass = "CZR1TextScoreFrm", .titleId = str::kTitleTextScore,
     .title = "Text Score", .defaultRect = QRect(0, 0, 400, 300),
     .walks = {.closeWithSong = 30, .idleEdit = 10, .reopenWithScore = 30}},
    {.kind = WindowKind::kVoiceListZr1, .runtimeClass = "CVListFrm", .titleId = str::kTitleVoiceList,
     .title = "Voice List", .defaultRect = QRect(0, 0, 320, 400),
     .walks = {.voiceEdit = 30, .reopenAtStart = 10}, .reopenCommand = cmd::kWindowVoiceList},
    {.kind = WindowKind::kVoiceListZr2, .runtimeClass = "CVListFrmZR2", .titleId = str::kTitleVoiceList,
     .title = "Voice List", .defaultRect = QRect(0, 0, 320, 400),
     .walks = {.voiceEdit = 40, .reopenAtStart = 20}, .reopenCommand = cmd::kWindowVoiceList},
    {.kind = WindowKind::kVoiceListZr3, .runtimeClass = "CVListFrmZR3", .titleId = str::kTitleVoiceList,
     .title = "Voice List", .defaultRect = QRect(0, 0, 320, 400), .walks = {.voiceEdit = 50}},
    {.kind = WindowKind::kVoiceAssignMap, .runtimeClass = "CVAMFrm", .titleId = str::kTitleVoiceAssignMap,
     .title = "Voice Assign Map", .defaultRect = QRect(0, 0, 310, 212),
     .walks = {.closeWithSong = 40, .closeWithTools = 10, .eventEdit = 60, .voiceEdit = 80}},
    {.kind = WindowKind::kStreamPcmMap, .runtimeClass = "CAAMFrm", .titleId = str::kTitleStreamPcmAssignMap,
     .title = "Stream PCM Assign Map", .defaultRect = QRect(0, 0, 310, 212),
     .walks = {.closeWithSong = 50, .closeWithTools = 20, .eventEdit = 70, .voiceEdit = 90}},
    {.kind = WindowKind::kFileList, .runtimeClass = "CZR5UI_PlayListFrame", .titleId = str::kTitleFileList,
     .title = "File List", .defaultRect = QRect(0, 0, 310, 212),
     .walks = {.eventEdit = 80, .voiceEdit = 100, .stop = 10}},
    {.kind = WindowKind::kGvExtendVoiceMap, .runtimeClass = "CZR5UI_GEMFrame", .titleId = str::kTitleGvExtendVoiceMap,
     .title = "GV Extend Voice Map", .defaultRect = QRect(0, 0, 310, 212),
     .walks = {.closeWithSong = 60, .closeWithTools = 30, .eventEdit = 90, .voiceEdit = 110, .stop = 20}},
    {.kind = WindowKind::kGvScriptMap, .runtimeClass = "CZR5UI_SAMFrame", .titleId = str::kTitleGvScriptAssignMap,
     .title = "GV-Script Assign Map", .defaultRect = QRect(0, 0, 310, 212),
     .walks = {.closeWithSong = 70, .closeWithTools = 40, .eventEdit = 100, .voiceEdit = 120, .stop = 30}},
    {.kind = WindowKind::kEventDensity, .runtimeClass = "CZR3EventDensFrm", .titleId = str::kTitleEventDensity,
     .title = "Event Density Window", .defaultRect = QRect(0, 0, 400, 300),
     .walks = {.closeWithSong = 80, .eventEdit = 110}},
    {.kind = WindowKind::kStmSize, .runtimeClass = "CZR3STMSizeFrm", .titleId = str::kTitleStmSize,
     .title = "STM Size Window", .defaultRect = QRect(0, 0, 400, 300),
     .walks = {.closeWithSong = 90, .eventEdit = 120}},
    // The frame wraps its animation: this is the animation's size.
    {.kind = WindowKind::kDirectPlay, .runtimeClass = "CZRxDirectPlayFrm", .titleId = str::kTitleDirectPlay,
     .title = "Direct Play", .defaultRect = QRect(0, 0, 308, 81), .walks = {.closeWithSong = 100},
     .keepsPlacement = false},
    {.kind = WindowKind::kAccessLog, .runtimeClass = "CZRxAccessLogFrm", .titleId = str::kTitleAccessLog,
     .title = "File Access Log Window", .defaultRect = QRect(0, 0, 400, 300), .walks = {.eventEdit = 130}},
}};

// The song dialogs' places in the same walks, in the order of their slots.
// The administration dialog is never made and takes part in none.
const std::array<SongDialogInfo, kSongDialogCount> kSongDialogRows{{
    {.dialog = SongDialog::kMixer, .runtimeClass = "CMixerDlg",
     .walks = {.closeWithTools = 50, .eventEdit = 40, .voiceEdit = 60, .idleEdit = 20, .reopenWithScore = 40},
     .reopenCommand = cmd::kWindowMixer},
    {.dialog = SongDialog::kMixerCh16, .runtimeClass = "CMixerCh16Dlg",
     .walks = {.closeWithTools = 60, .eventEdit = 50, .voiceEdit = 70, .idleEdit = 30}},
    {.dialog = SongDialog::kAdministration, .runtimeClass = nullptr, .walks = {}},
    {.dialog = SongDialog::kVelocityChange, .runtimeClass = "CVelocityChangeDlg", .walks = {.closeWithTools = 70}},
}};

// Gathers the rows with a place in the walk from both tables, sorts them by place and drops the
// places. Windows and dialogs mix freely: for kVoiceEdit the Voice Lists (30 to 50) come first,
// then the mixers (60 and 70), then the maps from 80 on.
std::vector<WalkMember> MakeWalkOrder(WindowWalk walk)
{
    struct Placed {
        int place;
        WalkMember member;
    };
    std::vector<Placed> placed;
    // The condition both reads the place and tests it, so a row with place 0 is left out. The
    // dialog given here is only a filler, as isDialog is false.
    for (const WindowKindInfo& row : kWindowKindRows)
        if (const int place = row.walks.At(walk)) placed.push_back({place, {false, row.kind, SongDialog::kMixer}});
    // For a dialog the kind is the filler: kCount has no row, so isDialog must be checked before
    // the kind is looked up.
    for (const SongDialogInfo& row : kSongDialogRows)
        if (const int place = row.walks.At(walk)) placed.push_back({place, {true, WindowKind::kCount, row.dialog}});
    // The places decide, not the order of the rows: for kStopNotice the Piano Roll (10) comes
    // before the Score Window (20), though its row is second. Equal places would keep the order of
    // gathering, windows before dialogs.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.place < b.place; });
    std::vector<WalkMember> members;
    for (const Placed& p : placed) members.push_back(p.member);
    return members;
}

} // namespace

// Maps a walk to the field of the same name. A new walk needs its own case here, or it gets 0 from
// the end of the function and has no members.
int WalkPlaces::At(WindowWalk walk) const
{
    switch (walk) {
    case WindowWalk::kCloseWithSong: return closeWithSong;
    case WindowWalk::kCloseWithTools: return closeWithTools;
    case WindowWalk::kEventEdit: return eventEdit;
    case WindowWalk::kVoiceEdit: return voiceEdit;
    case WindowWalk::kRewind: return rewind;
    case WindowWalk::kStop: return stop;
    case WindowWalk::kStopNotice: return stopNotice;
    case WindowWalk::kIdleEdit: return idleEdit;
    case WindowWalk::kReopenAtStart: return reopenAtStart;
    case WindowWalk::kReopenWithScore: return reopenWithScore;
    case WindowWalk::kCount: break;
    }
    return 0;
}

// The kind is the index and is not checked: a row out of enum order would answer for the wrong
// kind, and kCount lies past the end of the table.
const WindowKindInfo& InfoOf(WindowKind kind) { return kWindowKindRows[std::size_t(kind)]; }

// Indexed in the same way, which is why the administration dialog needs a row although it has no
// class name and no places.
const SongDialogInfo& InfoOf(SongDialog dialog) { return kSongDialogRows[std::size_t(dialog)]; }

const std::array<WindowKindInfo, kWindowKindCount>& WindowKindRows() { return kWindowKindRows; }

const std::array<SongDialogInfo, kSongDialogCount>& SongDialogRows() { return kSongDialogRows; }

// All the orders are built together on the first call and never change afterwards, so the
// reference returned stays valid and may be kept. The walk is used as an index unchecked; kCount
// is not a valid argument.
const std::vector<WalkMember>& WalkOrder(WindowWalk walk)
{
    static const std::array<std::vector<WalkMember>, kWindowWalkCount> kOrders = [] {
        std::array<std::vector<WalkMember>, kWindowWalkCount> orders;
        for (int w = 0; w < kWindowWalkCount; ++w) orders[std::size_t(w)] = MakeWalkOrder(WindowWalk(w));
        return orders;
    }();
    return kOrders[std::size_t(walk)];
}

// Works out the steps without carrying them out, so isOpen answers for the moment of this call and
// not for windows that an earlier step will open. With kReopenWithScore, if the Piano Roll and the
// mixer were open and the Piano Roll is closed now, the result is {0, kPianoRoll} followed by
// {cmd::kWindowMixer, kCount}.
std::vector<ReopenStep> ReopenSteps(WindowWalk walk, const std::function<bool(const char* runtimeClass)>& wasOpen,
                                    const std::function<bool(WindowKind)>& isOpen)
{
    std::vector<ReopenStep> steps;
    for (const WalkMember& member : WalkOrder(walk)) {
        const char* key = member.isDialog ? InfoOf(member.dialog).runtimeClass : InfoOf(member.kind).runtimeClass;
        // The null test comes first because wasOpen must not be handed a row without a class name.
        // isOpen is asked only about windows; a dialog that was open goes on whether or not it is
        // showing.
        if (!key || !wasOpen(key) || (!member.isDialog && isOpen(member.kind))) continue;
        const int command = member.isDialog ? InfoOf(member.dialog).reopenCommand : InfoOf(member.kind).reopenCommand;
        // A dialog opens only through its command.
        if (member.isDialog && command == 0) continue;
        // A step carries either a command or a kind, never both. With kCount in place of the kind,
        // two members that name the same command give equal steps, which the search below relies
        // on.
        const ReopenStep step = command ? ReopenStep{command, WindowKind::kCount} : ReopenStep{0, member.kind};
        // If the Voice Lists of both kVoiceListZr1 and kVoiceListZr2 were open, the second finds
        // the first one's cmd::kWindowVoiceList and is dropped. Steps without a command need no
        // search, since a kind occurs once in a walk.
        if (command && std::find(steps.begin(), steps.end(), step) != steps.end()) continue;
        steps.push_back(step);
    }
    return steps;
}
