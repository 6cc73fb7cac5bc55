/*
 * Maps song-information tag indexes to their two-letter texts and back. Each direction has its own
 * table, so both must list the tags in the order of the enum.
 */
#include "converters/orva_tunlet/orva_song_info.h"

namespace orva_cnv {

namespace {
constexpr char kTagTable[] = "STSWWWAWANVNCNCACRCDUDM2M3A0A1A2GRMIESDVASRFGVLC";
} // namespace

const char* InfoTagText(int tag)
{
    static constexpr const char* kTexts[kTagCount] = {"ST", "SW", "WW", "AW", "AN", "VN", "CN", "CA",
                                                      "CR", "CD", "UD", "M2", "M3", "A0", "A1", "A2",
                                                      "GR", "MI", "ES", "DV", "AS", "RF", "GV", "LC"};
    return tag >= 0 && tag < kTagCount ? kTexts[tag] : "";
}

int FindInfoTag(const char* tag)
{
    if (!tag || !tag[0] || !tag[1]) return -1;
    // Tag i sits at characters 2i and 2i + 1: "SW" is found at 2 and 3, giving 1.
    for (int i = 0; i < kTagCount; ++i)
        if (kTagTable[2 * i] == tag[0] && kTagTable[2 * i + 1] == tag[1]) return i;
    return -1;
}

} // namespace orva_cnv
