#pragma once
// A written ORVA/Tunlet file (".tnf") read back as the program would: the
// tool SMF image that CnvFrom of the chip mode's ORVA/Tunlet library gives,
// and that image decoded by the tool SMF codec.
#include "app/tests/support/app_test_support.h"
#include "core/chunks/byte_stream.h"
#include "core/services/modes.h"
#include "core/tests/support/fake_app_services.h"
#include "formats/cnv_interface.h"
#include "formats/cnv_library.h"
#include "formats/tool_smf_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The tool SMF image of the file; empty when the library refused it.
inline std::vector<uint8_t> TunletImage(const std::string& path, ChipMode chipMode)
{
    const std::string text = ReadAll(path);
    std::vector<uint8_t> file(text.begin(), text.end());
    std::vector<uint8_t> image(file.size() * 64 + 65536);
    CnvParam param{};
    param.input = file.data();
    param.inputLength = static_cast<uint32_t>(file.size());
    param.output = image.data();
    param.outputSize = static_cast<uint32_t>(image.size());
    CCnvLibrary library;
    const uint32_t r = library.Convert(&param, CNV_PARAM_SIZE, chipMode == chip::kZr3 ? 20 : 29, CCnvLibrary::kFrom);
    if (!CNV_SUCCEEDED(r) || r == 0 || r > image.size()) return {};
    image.resize(r);
    return image;
}

// Decodes the file's image into the codec (in the example installation's
// contents class 4); false when the library or the codec refused it.
inline bool DecodeTunlet(const std::string& path, ChipMode chipMode, CToolSmfCodec& codec)
{
    std::vector<uint8_t> image = TunletImage(path, chipMode);
    if (image.empty()) return false;
    ScopedFakeServices services;
    services.app.zrMode = chipMode;
    services.app.contentsClass = contents::kClass4;
    CByteStream stream(image.data(), static_cast<int>(image.size()));
    uint32_t word = 0;
    return codec.ConvertFromZR3Native(stream, &word, 1, 0) == 1;
}

// One note-on of a written file: its time in ms, channel (0-based) and key.
struct TunletNoteOn {
    uint64_t ms;
    int channel;
    int key;
};

// The note-ons of a written ".tnf" as the tool SMF reader takes them in, in
// the reader's order; a failure of the test when it could not be decoded.
inline std::vector<TunletNoteOn> TunletNoteOns(const std::string& path, ChipMode chipMode)
{
    CToolSmfCodec codec;
    const bool decoded = DecodeTunlet(path, chipMode, codec);
    EXPECT_TRUE(decoded) << path;
    if (!decoded) return {};
    const uint64_t tickMicros = codec.GetTimebaseMicros();
    std::vector<TunletNoteOn> notes;
    CMidiItemListIter walk(codec.GetItemList());
    CMidiItem* item = nullptr;
    while (walk.Step(item)) {
        if (item->m_length < 3 || (item->GetByte(0) & 0xF0) != 0x90 || item->GetByte(2) == 0) continue;
        notes.push_back({item->m_tick * tickMicros / 1000, item->GetByte(0) & 0x0F, int(item->GetByte(1))});
    }
    return notes;
}
