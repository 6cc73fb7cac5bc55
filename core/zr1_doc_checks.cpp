// Device RAM, song length and output checks of the document.
#include "core/zr1_doc.h"

#include "core/app_services.h"

// The contents information's mode setting from the profile's
// "ZR-3_ModeSetting": 1 gives 3, 2 gives 4, anything else 2.
int CZR1Doc::GetModeSettingCode() const
{
    switch (App().GetProfileInt("Setting", "ZR-3_ModeSetting", 0)) {
    case 1: return 3;
    case 2: return 4;
    default: return 2;
    }
}
