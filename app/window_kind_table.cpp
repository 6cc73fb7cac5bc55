#include "app/window_kind_table.h"

#include "strings/string_ids.h"

#include <algorithm>

namespace {

// Rows in the order of the kinds. The walks' places follow the orders the
// windows have always been closed, refreshed and told in: the Score Window
// closes last, as the song's own window; the mixers refresh after the song
// views and before the maps, and reset after the maps close.
const std::array<WindowKindInfo, kWindowKindCount> kWindowKindRows{{
    {WindowKind::kScore, "CChildFrame", str::kTitleScore, "Score Window", QRect(0, 0, 730, 400),
     {.closeWithSong = 110, .eventEdit = 10, .voiceEdit = 10, .rewind = 10, .stopNotice = 20}},
    {WindowKind::kPianoRoll, "CPRollFrm", str::kTitlePianoRoll, "Piano Roll", QRect(0, 0, 400, 300),
     {.closeWithSong = 10, .eventEdit = 20, .voiceEdit = 20, .rewind = 20, .stopNotice = 10}},
    {WindowKind::kEventList, "CEListFrm", str::kTitleEventList, "Event List", QRect(0, 0, 340, 300),
     {.closeWithSong = 20, .eventEdit = 30}},
    {WindowKind::kTextScore, "CZR1TextScoreFrm", str::kTitleTextScore, "Text Score", QRect(0, 0, 400, 300),
     {.closeWithSong = 30, .idleEdit = 10}},
    {WindowKind::kVoiceListZr1, "CVListFrm", str::kTitleVoiceList, "Voice List", QRect(0, 0, 310, 212),
     {.voiceEdit = 30}},
    {WindowKind::kVoiceListZr2, "CVListFrmZR2", str::kTitleVoiceList, "Voice List", QRect(0, 0, 310, 212),
     {.voiceEdit = 40}},
    {WindowKind::kVoiceListZr3, "CVListFrmZR3", str::kTitleVoiceList, "Voice List", QRect(0, 0, 310, 212),
     {.voiceEdit = 50}},
    {WindowKind::kVoiceAssignMap, "CVAMFrm", str::kTitleVoiceAssignMap, "Voice Assign Map", QRect(0, 0, 310, 212),
     {.closeWithSong = 40, .closeWithTools = 10, .eventEdit = 60, .voiceEdit = 80}},
    {WindowKind::kStreamPcmMap, "CAAMFrm", str::kTitleStreamPcmAssignMap, "Stream PCM Assign Map",
     QRect(0, 0, 310, 212),
     {.closeWithSong = 50, .closeWithTools = 20, .eventEdit = 70, .voiceEdit = 90}},
    {WindowKind::kFileList, "CZR5UI_PlayListFrame", str::kTitleFileList, "File List", QRect(0, 0, 310, 212),
     {.eventEdit = 80, .voiceEdit = 100, .stop = 10}},
    {WindowKind::kGvExtendVoiceMap, "CZR5UI_GEMFrame", str::kTitleGvExtendVoiceMap, "GV Extend Voice Map",
     QRect(0, 0, 310, 212),
     {.closeWithSong = 60, .closeWithTools = 30, .eventEdit = 90, .voiceEdit = 110, .stop = 20}},
    {WindowKind::kGvScriptMap, "CZR5UI_SAMFrame", str::kTitleGvScriptAssignMap, "GV-Script Assign Map",
     QRect(0, 0, 310, 212),
     {.closeWithSong = 70, .closeWithTools = 40, .eventEdit = 100, .voiceEdit = 120, .stop = 30}},
    {WindowKind::kEventDensity, "CZR3EventDensFrm", str::kTitleEventDensity, "Event Density Window",
     QRect(0, 0, 400, 300),
     {.closeWithSong = 80, .eventEdit = 110}},
    {WindowKind::kStmSize, "CZR3STMSizeFrm", str::kTitleStmSize, "STM Size Window", QRect(0, 0, 400, 300),
     {.closeWithSong = 90, .eventEdit = 120}},
    {WindowKind::kDirectPlay, "CZRxDirectPlayFrm", str::kTitleDirectPlay, "Direct Play", QRect(0, 0, 310, 212),
     {.closeWithSong = 100}},
    {WindowKind::kAccessLog, "CZRxAccessLogFrm", str::kTitleAccessLog, "File Access Log Window",
     QRect(0, 0, 400, 300),
     {.eventEdit = 130}},
}};

// The song dialogs' places in the same walks. The administration dialog is
// never made and takes part in none.
const std::array<SongDialogInfo, 3> kSongDialogRows{{
    {SongDialog::kMixer, {.closeWithTools = 50, .eventEdit = 40, .voiceEdit = 60, .idleEdit = 20}},
    {SongDialog::kMixerCh16, {.closeWithTools = 60, .eventEdit = 50, .voiceEdit = 70, .idleEdit = 30}},
    {SongDialog::kVelocityChange, {.closeWithTools = 70}},
}};

std::vector<WalkMember> MakeWalkOrder(WindowWalk walk)
{
    struct Placed {
        int place;
        WalkMember member;
    };
    std::vector<Placed> placed;
    for (const WindowKindInfo& row : kWindowKindRows)
        if (const int place = row.walks.At(walk)) placed.push_back({place, {false, row.kind, SongDialog::kMixer}});
    for (const SongDialogInfo& row : kSongDialogRows)
        if (const int place = row.walks.At(walk)) placed.push_back({place, {true, WindowKind::kCount, row.dialog}});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.place < b.place; });
    std::vector<WalkMember> members;
    for (const Placed& p : placed) members.push_back(p.member);
    return members;
}

} // namespace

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
    case WindowWalk::kCount: break;
    }
    return 0;
}

const WindowKindInfo& InfoOf(WindowKind kind) { return kWindowKindRows[std::size_t(kind)]; }

const std::array<WindowKindInfo, kWindowKindCount>& WindowKindRows() { return kWindowKindRows; }

const std::array<SongDialogInfo, 3>& SongDialogRows() { return kSongDialogRows; }

const std::vector<WalkMember>& WalkOrder(WindowWalk walk)
{
    static const std::array<std::vector<WalkMember>, kWindowWalkCount> kOrders = [] {
        std::array<std::vector<WalkMember>, kWindowWalkCount> orders;
        for (int w = 0; w < kWindowWalkCount; ++w) orders[std::size_t(w)] = MakeWalkOrder(WindowWalk(w));
        return orders;
    }();
    return kOrders[std::size_t(walk)];
}
