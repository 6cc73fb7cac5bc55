#pragma once
// Control ids of the option panels of the file dialogs. Each panel carries
// its template id; a row of boxes is the first id plus the box (0-based).
#include "app/control_ids.h"

namespace ctl {

// SMF load panel.
inline constexpr int kSmfLoadPanel = 2024;
inline constexpr int kSmfLoadChannel1 = 1334; // .. 1349 for channel 16
inline constexpr int kSmfLoadTimebase = 1903;
inline constexpr int kSmfLoadTimebaseLabel = 1904;

// Save panel with a comment line.
inline constexpr int kCommentPanel = 2010;
inline constexpr int kCommentText = 1456;
inline constexpr int kCommentOption = 1457;

// ZR-1 load panel.
inline constexpr int kZr1LoadPanel = 2012;
inline constexpr int kZr1LoadTempo = 1460;

// ORVA load panel.
inline constexpr int kOrvaLoadPanel = 2023;
inline constexpr int kOrvaCompress = 1458; // also on the ORVA save panel
inline constexpr int kOrvaLoadTempo = 1901;
inline constexpr int kOrvaLoadTempoSpin = 1902;

// ORVA save panel.
inline constexpr int kOrvaSavePanel = 2011;
inline constexpr int kOrvaSaveTimebase = 1459;
inline constexpr int kOrvaSaveDvx = 2437;

// Bank choice of the ZR-2 voice list import.
inline constexpr int kImportVzrPanel = 2276;
inline constexpr int kImportVzrNormal0 = 2277; // .. 2286
inline constexpr int kImportVzrDrum0 = 2287;   // .. 2296

} // namespace ctl
