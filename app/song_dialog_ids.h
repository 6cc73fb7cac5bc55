/*
 * Names the numeric ids of the song dialogs' templates and controls as compile-time constants,
 * grouped by dialog. The groups share one range of numbers and no number is named twice. Several
 * blocks sit directly against a block of another group, so a new id or a longer block must be
 * checked against the whole list.
 */
#pragma once
// Control ids of the song's dialogs: information, voice check, channel
// status, mixers, velocity change, panpot and audio edit. Each dialog
// carries its template id; per-channel controls are the first id plus the
// channel (0-based).
#include "app/control_ids.h"

namespace ctl {

// Information dialog.
inline constexpr int kInformationDlg = 2037;
inline constexpr int kInfoContentsClass = 1373;
inline constexpr int kInfoContentsType = 1374;
inline constexpr int kInfoCodeType = 1375;
inline constexpr int kInfoLanguage = 2690;
inline constexpr int kInfoLanguage2 = 2696;
inline constexpr int kInfoChannelCondition = 1372;
inline constexpr int kInfoTitle = 1444;
inline constexpr int kInfoVendor = 1445;
inline constexpr int kInfoCarrier = 1434;
inline constexpr int kInfoCategory = 1435;
inline constexpr int kInfoArtist = 1433;
inline constexpr int kInfoLyricist = 1441;
inline constexpr int kInfoComposer = 1436;
inline constexpr int kInfoArranger = 1432;
inline constexpr int kInfoCopyright = 1437;
inline constexpr int kInfoManagementGroup = 1438;
inline constexpr int kInfoManagementInfo = 2129;
inline constexpr int kInfoCreationDate = 1439;
inline constexpr int kInfoRevisionDate = 1440;
inline constexpr int kInfoTunletInfo = 1446;
inline constexpr int kInfoTunletLabel = 2517;
inline constexpr int kInfoTunletLabel2 = 2518;
inline constexpr int kInfoStartPoint = 1442;
inline constexpr int kInfoStopPoint = 1443;
// Index 0 to 2 is added to the first id. A fourth edit status would be 2202, which is already the
// first copy status.
inline constexpr int kInfoEditStatusFirst = 2199; // 2199..2201
inline constexpr int kInfoCopyStatusFirst = 2202; // 2202..2204

// MLD Information dialog.
inline constexpr int kMldInfoDlg = 2166;
// The run that starts at 2167 ends at 2175, right below the voice check's template id 2176.
inline constexpr int kMldDistribution = 2173;
inline constexpr int kMldVersion = 2167;
inline constexpr int kMldCodeType = 2494;
inline constexpr int kMldCodeTypeLabel = 2495;
inline constexpr int kMldTitle = 2168;
inline constexpr int kMldDate = 2172;
inline constexpr int kMldCopyright = 2174;
inline constexpr int kMldCopyrightManagement = 2175;
inline constexpr int kMldDataManagement = 2171;

// Maximum-voice check.
inline constexpr int kCrestcheckDlg = 2176;
inline constexpr int kCrestPicture = 2183;
inline constexpr int kCrestMode = 2177;
inline constexpr int kCrestOutputFile = 2188;
inline constexpr int kCrestCheck = 2182;
inline constexpr int kCrestResult = 2178;
inline constexpr int kCrestTime = 2179;
inline constexpr int kCrestFm = 2180;
inline constexpr int kCrestPcm = 2181;

// Channel Status.
inline constexpr int kChannelStatusDlg = 2243;
// The LED block starts at 2244 and this one at 2260, which leaves room for sixteen LEDs: channel
// 15 has 2244 + 15 = 2259.
inline constexpr int kChannelVsFirst = 2260;
inline constexpr int kChannelLedFirst = 2244;
inline constexpr int kChannelVsLabel = 2725;
inline constexpr int kChannelLedLabel = 2724;

// 16-channel mixer.
inline constexpr int kMixer16Dlg = 2017;
// Six blocks follow each other in steps of sixteen: mute, solo, bank LSB, bank MSB, program,
// volume. Channel 15's mute is 1691 + 15 = 1706 and channel 0's solo is 1707, so an index of 16
// would reach into the next block.
inline constexpr int kMixer16MuteFirst = 1691;
inline constexpr int kMixer16SoloFirst = 1707;
inline constexpr int kMixer16VolumeFirst = 1771;
inline constexpr int kMixer16SliderFirst = 1789;
inline constexpr int kMixer16BankMsbFirst = 1739;
inline constexpr int kMixer16BankLsbFirst = 1723;
inline constexpr int kMixer16ProgramFirst = 1755;
inline constexpr int kMixer16LabelFirst = 2583;

// 4-channel mixer.
inline constexpr int kMixerDlg = 2016;
// Here the blocks are four ids apart from bank LSB at 1805 up to the sliders at 1821: channel 3's
// mute is 1816, one below the first program id. The 16-channel mixer's sliders end at 1789 + 15 =
// 1804, just under this group.
inline constexpr int kMixerMuteFirst = 1813;
inline constexpr int kMixerSoloFirst = 1826;
inline constexpr int kMixerSliderFirst = 1821;
inline constexpr int kMixerBankMsbFirst = 1809;
inline constexpr int kMixerBankLsbFirst = 1805;
inline constexpr int kMixerProgramFirst = 1817;
inline constexpr int kMixerVolumeFirst = 1830;

// Velocity Change.
inline constexpr int kVelocityChangeDlg = 2493;
inline constexpr int kVelocityChannel = 2506;
inline constexpr int kVelocityRateRadio = 5007;
inline constexpr int kVelocityCurveRadio = 5008;
inline constexpr int kVelocityRate = 2499;
inline constexpr int kVelocitySpin = 2438;
inline constexpr int kVelocityCurve = 5006;

// Panpot and Audio Edit.
inline constexpr int kPanpotDlg = 2132;
inline constexpr int kPanpotValue = 1399;
inline constexpr int kPanpotSpin = 2131;
// The three mode ids run from 2240 to 2242; the next number is the Channel Status template.
inline constexpr int kPanpotModePanpot = 2240;
inline constexpr int kPanpotModeClear = 2241;
inline constexpr int kPanpotModeOff = 2242;
inline constexpr int kAudioEditDlg = 2655;
inline constexpr int kAudioEditVelocity = 2656;
inline constexpr int kAudioEditSpin = 2657;

} // namespace ctl
