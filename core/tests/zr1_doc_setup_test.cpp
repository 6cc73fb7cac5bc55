/*
 * Checks what a reset leaves in the document's set-up data, both when it holds plain values and
 * when it owns deep-copied objects. Each test dirties the set-up through GetSetup, calls
 * DeleteContents and reads the same object again. The fake services come first, because the
 * document takes its chip mode from them.
 */
#include "core/document/zr1_doc.h"

#include "core/voices/voice_item.h"

#include "fake_app_services.h"

#include <gtest/gtest.h>

TEST(DocSetup, ResetGivesDefaultSetupWithMapEntryZeroForTheVoiceSlots)
{
    ScopedFakeServices services;
    struct Case { ChipMode mode; int slots; };
    for (const Case c : {Case{chip::kZr2, 16}, Case{chip::kZr5, 128}}) {
        SCOPED_TRACE(c.mode);
        services.app.zrMode = c.mode;
        CZR1Doc doc;
        CSetupData& s = doc.GetSetup();
        s.SetChannelStatus(3, 0x44);
        s.SetChannelProgram(3, 9);
        s.SetChannelVamIndex(c.slots, 7);
        doc.DeleteContents();
        EXPECT_EQ(s.GetChannelStatus(3), 0);
        // Every channel points at entry 0, which the reset fills with 0/0/0.
        EXPECT_EQ(s.GetChannelProgram(3), 0);
        EXPECT_EQ(s.GetMasterVolume(), 100);
        for (int i = 0; i < c.slots; ++i) ASSERT_EQ(s.GetChannelVamIndex(i), 0) << i;
        // Where the table runs past the mode's slots, the 7 written to the first index beyond them
        // must come back as 255, not 0.
        if (c.slots < CSetupData::kMapEntries) {
            EXPECT_EQ(s.GetChannelVamIndex(c.slots), 255);
        }
    }
}

TEST(DocSetup, ResetReleasesAnOwnedSetup)
{
    ScopedFakeServices services;
    CZR1Doc doc;
    CVoiceItem voice;
    CSetupData view;
    view.SetVoice(0, &voice);
    doc.GetSetup().CopyDeep(view);
    ASSERT_EQ(doc.GetSetup().IsOwner(), 1);
    doc.DeleteContents();  // the sanitizers catch a leak of the copy
    EXPECT_EQ(doc.GetSetup().IsOwner(), 0);
    EXPECT_EQ(doc.GetSetup().GetVoice(0), nullptr);
}
