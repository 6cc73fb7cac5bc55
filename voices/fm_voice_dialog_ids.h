/*
 * Names the numeric ids of controls, dialogs and bitmaps as inline constants, so that several
 * source files can include them without duplicate definitions. Most ids stand for one control;
 * those ending in 0 open a run of consecutive ids and are meant to be used as base plus index.
 * Several runs are followed directly by another control's id, so their lengths are fixed.
 */
#pragma once
// Control ids of the ZR-1 and ZR-2 FM voice dialogs and of the voice choice
// dialogs (Voice Index, Voice Change).

namespace vdlg {

// ---- ZR-1 voice dialog ----
inline constexpr int kZr1Dialog = 2029;
inline constexpr int kZr1Chooser = 1945;
inline constexpr int kZr1Bank = 1943;
inline constexpr int kZr1Number = 2058;
inline constexpr int kZr1NumberSpin = 2121;
inline constexpr int kZr1Entry = 1944;
inline constexpr int kZr1Name = 2057;
// Modulator check boxes, sliders and value texts.
inline constexpr int kZr1ModVib = 1952;
inline constexpr int kZr1ModEgt = 1950;
inline constexpr int kZr1ModSus = 1951;
inline constexpr int kZr1ModWave = 1953;
inline constexpr int kZr1ModAr = 2111;
inline constexpr int kZr1ModDr = 2112;
inline constexpr int kZr1ModRr = 2118;
inline constexpr int kZr1ModSl = 2119;
inline constexpr int kZr1ModTl = 2120;
inline constexpr int kZr1ModFl = 2113;
// Each text id is its slider's id less 64, as 2111 and 2047 show, and the carrier and the key
// range groups keep the same gap. The order is not that of the names: Fl lies between Dr and Rr.
inline constexpr int kZr1ModArText = 2047;
inline constexpr int kZr1ModDrText = 2048;
inline constexpr int kZr1ModRrText = 2054;
inline constexpr int kZr1ModSlText = 2055;
inline constexpr int kZr1ModTlText = 2056;
inline constexpr int kZr1ModFlText = 2049;
// Carrier.
inline constexpr int kZr1CarVib = 1948;
inline constexpr int kZr1CarEgt = 1946;
inline constexpr int kZr1CarSus = 1947;
inline constexpr int kZr1CarWave = 1949;
// The carrier has no counterpart to the modulator's Fl slider and text.
inline constexpr int kZr1CarAr = 2102;
inline constexpr int kZr1CarDr = 2103;
inline constexpr int kZr1CarRr = 2108;
inline constexpr int kZr1CarSl = 2109;
inline constexpr int kZr1CarTl = 2110;
inline constexpr int kZr1CarArText = 2038;
inline constexpr int kZr1CarDrText = 2039;
inline constexpr int kZr1CarRrText = 2044;
inline constexpr int kZr1CarSlText = 2045;
inline constexpr int kZr1CarTlText = 2046;
// Key ranges 0..3: first id of each group of four.
inline constexpr int kZr1Multiple0 = 1835;
// Runs from 2114 to 2117; 2118 is already kZr1ModRr, so a fifth entry would address another
// slider.
inline constexpr int kZr1ModMult0 = 2114;
inline constexpr int kZr1ModMultText0 = 2050;
inline constexpr int kZr1CarMult0 = 2104;
inline constexpr int kZr1CarMultText0 = 2040;
// Runs from 1892 to 1895, directly before the length radios at 1896.
inline constexpr int kZr1Basic0 = 1892;
// Audition.
inline constexpr int kZr1Length0 = 1896; // five radios, 1896..1900
inline constexpr int kZr1LengthPicture0 = 1913; // five statics, 1913..1917
inline constexpr int kZr1Kb = 1350;
// The keyboard buttons by key index 0..35 (three rows of C# .. C).
inline constexpr int kZr1KeyButtons[36] = {
    1954, 1955, 1966, 1977, 1984, 1985, 1986, 1987, 1988, 1989, 1956, 1957,
    1958, 1959, 1960, 1961, 1962, 1963, 1964, 1965, 1967, 1968, 1969, 1970,
    1971, 1972, 1973, 1974, 1975, 1976, 1978, 1979, 1980, 1981, 1982, 1983,
};
// Note-length pictures, whole to sixteenth, in radio order 1896..1900.
inline constexpr int kZr1LengthBitmaps[5] = {1218, 1220, 1221, 1222, 1219};

// ---- ZR-2 voice dialog ----
inline constexpr int kZr2Dialog = 2031;
inline constexpr int kZr2Tab = 1464;
inline constexpr int kZr2BankNo = 1462;
inline constexpr int kZr2ProgramNo = 1465;
inline constexpr int kZr2VoiceNo = 1509;
inline constexpr int kZr2VoiceNoSpin = 1510;
inline constexpr int kZr2Name = 1508;
inline constexpr int kZr2Lfo = 1494;
// In this dialog a value text has the id just below its control, here 1493 for 1494. Ws is the
// exception, with its picture at 1506 between text and control.
inline constexpr int kZr2LfoText = 1493;
inline constexpr int kZr2Fb = 1489;
inline constexpr int kZr2FbText = 1488;
inline constexpr int kZr2Bo0 = 1475; // four radios, 1475..1478
inline constexpr int kZr2TwoOp = 1467;
inline constexpr int kZr2FourOp = 1468;
inline constexpr int kZr2Alg = 1471;
inline constexpr int kZr2AlgPicture = 1470;
// From here to kZr2Am there is one id per operator parameter, unlike the ZR-1 block with its
// separate modulator and carrier sets.
inline constexpr int kZr2Multi = 1496;
inline constexpr int kZr2MultiText = 1495;
inline constexpr int kZr2Rr = 1498;
inline constexpr int kZr2RrText = 1497;
inline constexpr int kZr2Dr = 1484;
inline constexpr int kZr2DrText = 1483;
inline constexpr int kZr2Ar = 1474;
inline constexpr int kZr2ArText = 1473;
inline constexpr int kZr2Sl = 1500;
inline constexpr int kZr2SlText = 1499;
inline constexpr int kZr2Tl = 1503;
inline constexpr int kZr2TlText = 1502;
inline constexpr int kZr2Ksl = 1491;
inline constexpr int kZr2KslText = 1490;
inline constexpr int kZr2Dvb = 1486;
inline constexpr int kZr2DvbText = 1485;
inline constexpr int kZr2Dam = 1482;
inline constexpr int kZr2DamText = 1481;
inline constexpr int kZr2Ws = 1507;
inline constexpr int kZr2WsText = 1505;
inline constexpr int kZr2WsPicture = 1506;
inline constexpr int kZr2Vib = 1504;
inline constexpr int kZr2Egt = 1487;
inline constexpr int kZr2Sus = 1501;
inline constexpr int kZr2Ksr = 1492;
inline constexpr int kZr2Am = 1472;
// Pictures: ALG 1260 + ALG (two operators) or 1262 + ALG (four), WS 1266 + WS.
inline constexpr int kZr2AlgBitmap2 = 1260;
// ALG 0 to 3 give 1262 to 1265; the next id is already the picture of WS 0.
inline constexpr int kZr2AlgBitmap4 = 1262;
inline constexpr int kZr2WsBitmap = 1266;

// ---- Voice choice dialogs ----
inline constexpr int kVoiceIndexDialog = 2026;
inline constexpr int kVoiceIndexEdit = 1932;
inline constexpr int kVoiceIndexSpin = 1933;
inline constexpr int kVoiceChangeDialog = 2027;
// The spin ids do not simply follow their edits here: MSB pairs 1935 with 1937 and LSB pairs 1934
// with 1938.
inline constexpr int kVoiceChangeMsb = 1935;
inline constexpr int kVoiceChangeMsbSpin = 1937;
inline constexpr int kVoiceChangeLsb = 1934;
inline constexpr int kVoiceChangeLsbSpin = 1938;
inline constexpr int kVoiceChangePch = 1941;
inline constexpr int kVoiceChangePchSpin = 1942;
inline constexpr int kVoiceChangeNote = 1939;
inline constexpr int kVoiceChangeNoteSpin = 1940;

} // namespace vdlg
