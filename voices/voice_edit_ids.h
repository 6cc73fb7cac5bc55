#pragma once

// Control ids of the voice editor sheet and its FM page; later pages add
// their own namespace. Controls carry these with SetCtrlId (app/ctrl_id.h)
// and are found with FindByCtrlId.
namespace ctl {

// The sheet and its page control.
inline constexpr int kVoiceEditSheet = 0x3020;
inline constexpr int kVoiceEditTabs = 0x3020 + 1;

namespace fm {

// The page (its template).
inline constexpr int kPage = 2014;

// Voice identification (read-only edits) and their labels.
inline constexpr int kBankMsb = 1514;
inline constexpr int kBankLsb = 1512;
inline constexpr int kProgram = 2569;
inline constexpr int kVoiceNo = 2570;
inline constexpr int kVoiceNoLabel = 2547;
inline constexpr int kNote = 1612;
inline constexpr int kNoteLabel = 2548;
inline constexpr int kVoiceName = 1687;

// Slider rows: slider, "<", ">", value edit.
inline constexpr int kLfoSlider = 1540, kLfoDown = 1537, kLfoUp = 1538, kLfoValue = 1539;
inline constexpr int kPanpotSlider = 1606, kPanpotDown = 1601, kPanpotUp = 1602, kPanpotValue = 1603;
inline constexpr int kDrumKeySlider = 1536, kDrumKeyDown = 1533, kDrumKeyUp = 1534, kDrumKeyValue = 1535;
inline constexpr int kAlgSlider = 1528, kAlgDown = 1522, kAlgUp = 1523, kAlgValue = 1524;
inline constexpr int kMultiSlider = 1577, kMultiDown = 1574, kMultiUp = 1575, kMultiValue = 1576;
inline constexpr int kDtSlider = 1556, kDtDown = 1553, kDtUp = 1554, kDtValue = 1555;
inline constexpr int kArSlider = 1544, kArDown = 1541, kArUp = 1542, kArValue = 1543;
inline constexpr int kDrSlider = 1552, kDrDown = 1549, kDrUp = 1550, kDrValue = 1551;
inline constexpr int kSrSlider = 1589, kSrDown = 1586, kSrUp = 1587, kSrValue = 1588;
inline constexpr int kRrSlider = 1581, kRrDown = 1578, kRrUp = 1579, kRrValue = 1580;
inline constexpr int kSlSlider = 1585, kSlDown = 1582, kSlUp = 1583, kSlValue = 1584;
inline constexpr int kTlSlider = 1595, kTlDown = 1592, kTlUp = 1593, kTlValue = 1594;
inline constexpr int kKslSlider = 1571, kKslDown = 1568, kKslUp = 1569, kKslValue = 1570;
inline constexpr int kDamSlider = 1548, kDamDown = 1545, kDamUp = 1546, kDamValue = 1547;
inline constexpr int kDvbSlider = 1560, kDvbDown = 1557, kDvbUp = 1558, kDvbValue = 1559;
inline constexpr int kFbSlider = 1567, kFbDown = 1564, kFbUp = 1565, kFbValue = 1566;
inline constexpr int kWsSlider = 1599, kWsDown = 1596, kWsUp = 1597, kWsValue = 1598;
inline constexpr int kMvSlider = 2221, kMvDown = 2218, kMvUp = 2219, kMvValue = 2220;
inline constexpr int kVelocitySlider = 2227, kVelocityDown = 2224, kVelocityUp = 2225, kVelocityValue = 2226;

// Check boxes.
inline constexpr int kPe = 1607;
inline constexpr int kXof = 1600;
inline constexpr int kSus = 1590;
inline constexpr int kKsr = 1572;
inline constexpr int kEam = 1561;
inline constexpr int kEvb = 1563;
inline constexpr int kBeforeChange = 1608;
inline constexpr int kDrumKeyAssign = 2198;
inline constexpr int kMuteOp1 = 2319; // .. 2322 for operator 4

// The operator tabs, the pictures and the keyboard.
inline constexpr int kOperatorTabs = 1591;
inline constexpr int kAlgPicture = 1525;
inline constexpr int kWsPicture = 1610;
inline constexpr int kKeyboard = 2199; // an id of our own: the template has none

// The operator popup menu and its commands.
inline constexpr int kOperatorMenu = 2144;
inline constexpr int kCmdCopyOperator = 32786;
inline constexpr int kCmdPasteOperator = 32787;

// The controls whose focus lets Ctrl+C and Ctrl+V copy and paste an operator.
inline constexpr int kOperatorKeysFirst = 1541;
inline constexpr int kOperatorKeysLast = 1600;

} // namespace fm
} // namespace ctl

// The FM page's user basic waveform rows (WS15, WS23, WS31).
namespace ctl::fm {
inline constexpr int kWs15Clear = 1516, kWs15Load = 1517;
inline constexpr int kWs23Clear = 1518, kWs23Load = 1519;
inline constexpr int kWs31Clear = 1520, kWs31Load = 1521;
inline constexpr int kWs15Label = 2603, kWs23Label = 2604, kWs31Label = 2605;
} // namespace ctl::fm
