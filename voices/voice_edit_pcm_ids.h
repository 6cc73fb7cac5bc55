#pragma once

// Control ids of the PCM page of the voice editor sheet. Controls carry
// these with SetCtrlId (app/ctrl_id.h) and are found with FindByCtrlId.
namespace ctl::pcm {

inline constexpr int kPage = 2015;

// Voice identification. The FM page holds the same fields; the sheet shows
// both pages at once, so these take ids of their own to stay apart.
inline constexpr int kBankMsb = 0x3110;
inline constexpr int kBankLsb = 0x3111;
inline constexpr int kProgram = 0x3112;
inline constexpr int kVoiceNo = 0x3113;
inline constexpr int kVoiceNoLabel = 0x3114;
inline constexpr int kNote = 0x3115;
inline constexpr int kNoteLabel = 0x3116;
inline constexpr int kVoiceName = 0x3117;

// Slider rows: slider, "<", ">", value edit.
inline constexpr int kLfoSlider = 1648, kLfoDown = 1645, kLfoUp = 1646, kLfoValue = 1647;
inline constexpr int kPanpotSlider = 1657, kPanpotDown = 1652, kPanpotUp = 1653, kPanpotValue = 1654;
inline constexpr int kArSlider = 1619, kArDown = 1616, kArUp = 1617, kArValue = 1618;
inline constexpr int kDrSlider = 1627, kDrDown = 1624, kDrUp = 1625, kDrValue = 1626;
inline constexpr int kSrSlider = 1671, kSrDown = 1668, kSrUp = 1669, kSrValue = 1670;
inline constexpr int kRrSlider = 1663, kRrDown = 1660, kRrUp = 1661, kRrValue = 1662;
inline constexpr int kSlSlider = 1667, kSlDown = 1664, kSlUp = 1665, kSlValue = 1666;
inline constexpr int kTlSlider = 1680, kTlDown = 1677, kTlUp = 1678, kTlValue = 1679;
inline constexpr int kDamSlider = 1623, kDamDown = 1620, kDamUp = 1621, kDamValue = 1622;
inline constexpr int kDvbSlider = 1631, kDvbDown = 1628, kDvbUp = 1629, kDvbValue = 1630;
inline constexpr int kMvSlider = 2231, kMvDown = 2228, kMvUp = 2229, kMvValue = 2230;
inline constexpr int kVelocitySlider = 2237, kVelocityDown = 2234, kVelocityUp = 2235, kVelocityValue = 2236;

// Check boxes.
inline constexpr int kXof = 1686;
inline constexpr int kSus = 1676;
inline constexpr int kEam = 1632;
inline constexpr int kEvb = 1637;
inline constexpr int kPe = 1658;
inline constexpr int kRm = 1659;

// The wave.
inline constexpr int kWaveId = 1690;
inline constexpr int kFormat = 1684;
inline constexpr int kFs = 1638, kFsSpin = 1639;
inline constexpr int kWaveName = 1683;
inline constexpr int kLp = 1649, kLpSpin = 1650;
inline constexpr int kEp = 1633, kEpSpin = 1634;
inline constexpr int kLpKey = 1651, kEpKey = 1635;
inline constexpr int kLpLabel = 2629, kEpLabel = 2630;
inline constexpr int kLpText = 2616, kEpText = 2617;
inline constexpr int kWave = 1682;
inline constexpr int kLoad = 1611;
inline constexpr int kKeyboard = 0x3118; // an id of our own: the template has none

} // namespace ctl::pcm
