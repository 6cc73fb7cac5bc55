#pragma once
// A recording fake of the open Voice Assign Map view. Install it as the
// fake main frame's open view (FakeMainFrame::openVamView); with a document
// given it also puts each restored voice into the entry, as the view does.
#include <memory>
#include <vector>

#include "core/voices/voice_item.h"
#include "core/services/voice_view_services.h"
#include "core/document/zr1_doc.h"

class FakeVamView : public IVamView {
public:
    struct Restore {
        int entry;
        unsigned msb, lsb, program, note;
        std::string name;
    };
    std::vector<Restore> restores;
    CZR1Doc* doc = nullptr;

    int RestoreVoice(const CVoiceItem& voice, int entry) override
    {
        restores.push_back({entry, voice.GetBankMSB(), voice.GetBankLSB(), voice.GetProgram(), voice.GetNote(),
                            voice.GetName()});
        if (doc) doc->SetVamVoiceItem(entry, voice, 0);
        return 1;
    }
};
