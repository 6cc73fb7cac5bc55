// The one member of the voice item that asks the application; kept apart so
// that the converter libraries compile the rest without the application.
#include "core/services/app_services.h"
#include "core/voices/voice_item.h"

bool CVoiceItem::IsUserVoice() const
{
    return IsUserVoice(App().GetZRMode(), App().GetContentsClass());
}
