/*
 * Checks the mapping from POSIX locale names to language ids, including the fallback to US English
 * for unknown languages.
 */
#include "platform/user_language.h"

#include <gtest/gtest.h>

TEST(UserLanguage, MapsLocaleNamesToLanguageIds)
{
    struct Case { const char* locale; unsigned short id; };
    const Case cases[] = {
        {"C", 0x0409}, {"POSIX", 0x0409}, {"", 0x0409},
        {"en_US.UTF-8", 0x0409}, {"ja_JP.eucJP", 0x0411}, {"ko_KR", 0x0412},
        {"zh_CN.UTF-8", 0x0804}, {"zh_TW.Big5", 0x0404}, {"de_DE", 0x0407},
        {"xx_YY", 0x0409},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::LangIdFromLocaleName(c.locale), c.id) << c.locale;
}

TEST(UserLanguage, PrimaryLanguageIsTheLowTenBits)
{
    // 0x0804 & 0x3FF leaves 4, and 0x0411 & 0x3FF leaves 0x11, which is 17.
    EXPECT_EQ(platform::PrimaryLangId(0x0804), 4);
    EXPECT_EQ(platform::PrimaryLangId(0x0411), 17);
}
