#pragma once
// A document over fake application and device services, made in the chip
// mode a test asks for, with helpers that put raw events into its lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/document/zr1_doc.h"
#include "fake_app_services.h"
#include "fake_device_services.h"

// The set-up of a document as a load finds it, before the song's events
// fill it: no channel's bank or program known, nor, with `volumes`, its
// volume.
inline void ClearChannelSetup(CZR1Doc& doc, bool volumes = false)
{
    for (int ch = 0; ch < 16; ++ch) {
        doc.GetSetup().SetChannelBankMSB(ch, 255);
        doc.GetSetup().SetChannelBankLSB(ch, 255);
        doc.GetSetup().SetChannelProgram(ch, 255);
        if (volumes) doc.GetSetup().SetChannelVolume(ch, 255);
    }
}

struct DocFixture : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeDeviceServices device;
    std::unique_ptr<CZR1Doc> doc;

    explicit DocFixture(ChipMode mode) { NewDoc(mode); }

    // A fresh document in chip mode `mode`, not loading.
    void NewDoc(ChipMode mode)
    {
        services.app.zrMode = mode;
        doc = std::make_unique<CZR1Doc>();
        doc->SetLoading(0);
    }
    static CMidiEvent* Add(CMidiEventList& list, uint32_t tick, std::vector<uint8_t> bytes, uint32_t end = 0)
    {
        auto* e = new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data());
        list.push_back(e);
        return e;
    }
    // An event added to the document's own list.
    CMidiEvent* Add(uint32_t tick, std::vector<uint8_t> bytes, uint32_t end = 0)
    {
        return Add(doc->EditMidiList(), tick, std::move(bytes), end);
    }
};
