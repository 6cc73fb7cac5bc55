#pragma once

// The kinds of editor window the main frame keeps one pointer each for, in
// the order of its registry.
enum class WindowKind {
    kScore, kPianoRoll, kEventList, kTextScore,
    kVoiceListZr1, kVoiceListZr2, kVoiceListZr3,
    kVoiceAssignMap, kStreamPcmMap, kFileList, kGvExtendVoiceMap, kGvScriptMap,
    kEventDensity, kStmSize, kDirectPlay, kAccessLog,
    kCount
};
constexpr int kWindowKindCount = int(WindowKind::kCount);
