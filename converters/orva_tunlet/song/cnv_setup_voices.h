#pragma once
// The voices of a file's VOIC chunk into a setup data: each record becomes a
// voice item. The setup data is to own its voices (SetOwner(1)), as the one
// that CnvFrom fills does.
#include "converters/orva_tunlet/orva_setup_voices.h"

class CSetupData;
class CVoiceItem;

namespace orva_cnv {

class CCnvSetupVoices final : public IOrvaSetupVoices {
public:
    explicit CCnvSetupVoices(CSetupData& setup) : m_setup(setup) {}
    // Deletes the voice held in the slot, then stores a new voice built from
    // the record. Slots outside 0..127 are ignored.
    void SetVoice(int slot, const COrvaSetupVoice& voice) override;

    // The voice item of a record.
    static CVoiceItem* MakeVoice(const COrvaSetupVoice& voice);

private:
    CSetupData& m_setup;
};

} // namespace orva_cnv
