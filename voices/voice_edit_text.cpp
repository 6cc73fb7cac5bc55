/*
 * Fetches a string table text and turns it into a QString, reading its bytes as UTF-8.
 */
#include "voices/voice_edit_text.h"

#include "app/string_table.h"

#include <string>

QString VoiceEditText(int id)
{
    std::string text;
    StringTable().Load(id, text);
    return QString::fromStdString(text);
}
