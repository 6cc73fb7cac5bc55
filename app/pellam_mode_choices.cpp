/*
 * Maps a variant and a button number to an offer, and a contents class and language to the
 * start-up variant. The start-up variants 2, 3, 5 and 8 fill button 0 only, with kClass2.
 */
#include "app/pellam_mode_choices.h"

#include "app/string_table.h"
#include "core/services/modes.h"

PellamChoice PellamChoiceOf(int variant, int n)
{
    static const PellamChoice kEmpty{"", 0, contents::kClass10};
    switch (variant) {
    case 1: {
        static const PellamChoice c[3] = {{"Generic", 13, contents::kClass5}, {"Japan 1", 12, contents::kClass5}, {"Japan 2", 13, contents::kClass5}};
        // n indexes the array unchecked, so it must be 0..2.
        return c[n];
    }
    case 2:
    // Variants 2 and 6 differ in the contents class alone, as do 3 and 7, and 8 and 9.
    case 6: return n == 0 ? PellamChoice{"Korea", 14, variant == 2 ? contents::kClass2 : contents::kClass5} : kEmpty;
    case 3:
    case 7: return n == 0 ? PellamChoice{"Generic", 15, variant == 3 ? contents::kClass2 : contents::kClass5} : kEmpty;
    case 4: {
        static const PellamChoice c[3] = {{"Kaleo", 13, contents::kClass8}, {"Valmont", 12, contents::kClass3}, {"Generic", 15, contents::kClass2}};
        return c[n];
    }
    case 5: return n == 0 ? PellamChoice{"Japan", 13, contents::kClass2} : kEmpty;
    case 8:
    case 9: return n == 0 ? PellamChoice{"China", 21, variant == 8 ? contents::kClass2 : contents::kClass5} : kEmpty;
    default: return kEmpty;
    }
}

int PellamStartupVariant(ContentsClass contentsClass, int uiLanguage)
{
    if (contentsClass == contents::kClass1 || contentsClass == contents::kClass4 || contentsClass == contents::kClass7) return 0;
    return uiLanguage == kUiJapanese ? 5 : uiLanguage == kUiKorean ? 2 : uiLanguage == kUiChinese ? 8 : 3;
}
