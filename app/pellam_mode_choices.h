#pragma once
#include "core/services/modes.h"
// The choices of "Pellam Mode Select" (the regional device variant and the
// working contents class), apart from the dialog that shows them, so that a
// run without windows makes the start-up choice the same way.

// What button n (0..2) of a variant offers: caption, device kind and
// contents class; an empty caption hides the button.
struct PellamChoice {
    const char* caption;
    int kind;
    ContentsClass contentsClass;
};
PellamChoice PellamChoiceOf(int variant, int n);

// The variant start-up asks with for the installation's contents class in
// an interface language (UiLanguage); 0 when start-up asks nothing. Each of
// them offers one choice, which confirms itself.
int PellamStartupVariant(ContentsClass contentsClass, int uiLanguage);
