#pragma once
#include <QPixmap>

// The pictures of the FM voice editors, drawn in code and known by their
// picture ids: the algorithm diagrams of the ZR-3/ZR-5 FM page (1232..1259,
// one per algorithm and selected operator), those of the ZR-2 voice dialog
// (1260..1265) and the wave-select pictures (1266..1297, one per WS value).

inline constexpr int kAlgorithmPictureFirst = 1232;
inline constexpr int kAlgorithmPictureLast = 1259;
inline constexpr int kZr2AlgorithmPictureFirst = 1260; // 2 operators: ALG 0, 1
inline constexpr int kZr2FourOpPictureFirst = 1262;    // 4 operators: ALG 0..3
inline constexpr int kZr2AlgorithmPictureLast = 1265;
inline constexpr int kWavePictureBase = 1266;
inline constexpr int kWavePictureLast = 1297;

// The picture id of an FM page algorithm (0..7) with the selected operator
// tab (0-based): the algorithm's first picture plus the tab.
int AlgorithmPictureId(int alg, int selectedTab);

// The picture of an id above; a null pixmap for any other id.
QPixmap VoiceEditPicture(int id);
