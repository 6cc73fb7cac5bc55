// The loudness of a ZR-1 channel: the attenuation a volume plays at, and the
// volume a ".zr1" channel's attenuation reads back as.
#include "core/voices/zr1_loudness.h"

#include <gtest/gtest.h>

// Every volume's attenuation reads back as a volume of that attenuation, the
// loudest of them, so that the image written of the song read back holds
// the attenuation it held; an attenuation that no volume gives reads back
// as the loudest volume that plays no louder.
TEST(Zr1Loudness, EveryAttenuationReadsBackAsTheLoudestVolumeThatPlaysIt)
{
    for (int volume = 0; volume <= 127; ++volume) {
        const int attenuation = Zr1Attenuation(volume);
        const int back = Zr1VolumeOfAttenuation(attenuation);
        EXPECT_EQ(Zr1Attenuation(back), attenuation) << volume;
        EXPECT_GE(back, volume) << volume;
        if (back < 127) {
            EXPECT_LT(Zr1Attenuation(back + 1), attenuation) << volume;
        }
    }
    const struct {
        int attenuation;
        int volume;
    } rows[] = {{0, 127}, {6, 100}, {27, 40}, {63, 8}, {62, 8}, {60, 9}, {-1, 127}, {64, 0}};
    for (const auto& row : rows) EXPECT_EQ(Zr1VolumeOfAttenuation(row.attenuation), row.volume) << row.attenuation;
    EXPECT_EQ(Zr1Attenuation(-5), 63);
    EXPECT_EQ(Zr1Attenuation(200), 0);
}
