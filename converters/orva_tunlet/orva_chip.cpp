/*
 * Takes the two high nibbles of the version word as digits, as text or as a number: 0x3221 gives
 * "Q932" and 32.
 */
#include "converters/orva_tunlet/orva_chip.h"

namespace orva_cnv {

std::string GetSigPrefix(const COrvaChipParams& chip)
{
    std::string text(chip.sigPrefix, 2);
    text += static_cast<char>('0' + ((chip.versionWord >> 12) & 0x0F));
    text += static_cast<char>('0' + ((chip.versionWord >> 8) & 0x0F));
    return text;
}

int GetSigVersion(const COrvaChipParams& chip)
{
    return ((chip.versionWord >> 12) & 0x0F) * 10 + ((chip.versionWord >> 8) & 0x0F);
}

} // namespace orva_cnv
