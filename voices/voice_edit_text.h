#pragma once
#include <QString>

// The string table's text of an id in the interface language (empty when
// no table has it).
QString VoiceEditText(int id);
