// The ORVA files of chip modes 1 and 2, written in process.
#include "formats/output_image_builders.h"

#include "core/byte_stream.h"
#include "core/errors.h"
#include "core/zr1_doc.h"
#include "formats/orva_audio_track.h"
#include "formats/orva_file.h"
#include "formats/orva_score_track.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

using namespace sq;

constexpr int kStatusOffset = 192;
constexpr int kChannelWordOffset = 208;

template <class T, class... Args>
std::unique_ptr<T> Make(Args&&... args)
{
    try {
        return std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
}

// The setup block of the encoders; in chip mode 2 the channel words name the
// voice assign map entries whose ZR-2 voices the song uses.
COrvaSetupBlock SetupBlockOf(CZR1Doc& doc, const COutputChannelBlock& block, bool zr2)
{
    COrvaSetupBlock setup(block.data());
    if (zr2) {
        for (int i = 0; i < 16; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, block.data() + kChannelWordOffset + 4 * i, sizeof word);
            if (word != 0 && word <= 16) setup.zr2Voices[i] = doc.GetVamZr2VoicePtr(static_cast<int>(word - 1));
        }
    }
    return setup;
}

} // namespace

int COutputImageBuilders::BuildOrvaImageZR1(CZR1Doc& doc, CByteStream& image, COutputChannelBlock block)
{
    COwnedItemLists lists;
    if (!doc.makeMidiList(lists.items, block.data(), 0)) return 0;

    const COrvaSetupBlock setup = SetupBlockOf(doc, block, false);
    COrvaSeqHolder holder;
    auto sequence = Make<COrvaScoreSeqChunk>();
    sequence->Build(doc.GetTempo(), doc.GetDivision(), doc.GetTimebaseMs(), setup, lists.items, nullptr, holder, 0);
    const uint8_t code = OrvaTimebaseCode(doc.GetTimebaseMs());
    auto track = Make<COrvaScoreTrackChunk>(uint8_t{0}, uint8_t{0}, uint8_t{0}, code, code, uint16_t{0});
    if (doc.GetFMMMode() == 0) track->SetSetupChunk(Make<COrvaSetupChunk>(setup, doc.GetTempo(), 0).release());
    if (holder.HasAny()) track->SetSeekInfoChunk(Make<COrvaSeekInfoChunk>(holder).release());
    track->SetSequenceChunk(sequence.release());

    auto file = Make<COrvaFileChunk>();
    file->AddScoreTrack(track.get());
    track.release();
    file->SetContentsInfo(doc.GetContentsInfo());
    file->WriteFile(image);
    return 1;
}

int COutputImageBuilders::BuildOrvaImageZR2(CZR1Doc& doc, CByteStream& image, COutputChannelBlock block)
{
    COwnedItemLists lists;
    if (!doc.MakeOutputMidiList(lists.items, lists.pcmItems, block.data(), 0)) return 0;
    doc.CheckImageLists(doc.GetMidiList(), doc.GetMidiListPCM());

    const COrvaSetupBlock setup = SetupBlockOf(doc, block, true);
    const int tempo = doc.GetTempo();
    const int division = doc.GetDivision();
    const int timebase = doc.GetTimebaseMs();
    const uint8_t code = OrvaTimebaseCode(timebase);
    auto file = Make<COrvaFileChunk>();

    for (int t = 1; t <= 4; ++t) {
        COrvaSeqHolder holder;
        auto sequence = Make<COrvaScoreSeqChunk>();
        sequence->Build(tempo, division, timebase, setup, lists.items, nullptr, holder, t);
        auto track = Make<COrvaScoreTrackChunk>(static_cast<uint8_t>(t), uint8_t{0}, uint8_t{0}, code, code,
                                                Zr2ChannelStatus(block, t));
        if (t == 1 && doc.GetFMMMode() == 0) track->SetSetupChunk(Make<COrvaSetupChunk>(setup, tempo, 1).release());
        if (holder.HasAny()) track->SetSeekInfoChunk(Make<COrvaSeekInfoChunk>(holder).release());
        track->SetSequenceChunk(sequence.release());
        file->AddScoreTrack(track.get());
        track.release();
    }

    if (!doc.GetMidiListPCM().empty() && lists.pcmItems.GetCount() > 0) {
        COrvaSeqHolder holder;
        auto sequence = Make<COrvaAudioSeqChunk>();
        sequence->Build(tempo, division, timebase, lists.pcmItems, nullptr, holder);
        CStateBlock state;
        doc.CopyStateBlock(state);
        const uint32_t format = (uint32_t(state.words[0]) << 15) | (uint32_t(state.words[1]) << 12) |
                                ((uint32_t(state.words[2]) & 0xFF) << 8) | (uint32_t(state.words[3]) << 4);
        auto track = Make<COrvaAudioTrackChunk>(uint8_t{0}, uint8_t{0}, uint8_t{0}, code, code,
                                                static_cast<uint16_t>(format));
        if (holder.HasAny()) track->SetSeekInfoChunk(Make<COrvaAudioSeekInfoChunk>(holder).release());
        track->SetSequenceChunk(sequence.release());
        track->AddWaves(UserWaves(doc), 0);
        file->AddAudioTrack(track.get());
        track.release();
    }

    file->SetContentsInfo(doc.GetContentsInfo());
    file->WriteFile(image);
    return 1;
}

uint16_t COutputImageBuilders::Zr2ChannelStatus(const COutputChannelBlock& block, int track)
{
    if (track < 1 || track > 4) return 0;
    uint16_t word = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const uint8_t status = block[kStatusOffset + 4 * (track - 1) + slot];
        word = static_cast<uint16_t>(word | ((status & 0x0F) << (12 - 4 * slot)));
    }
    return word;
}

std::vector<COrvaUserWave> COutputImageBuilders::UserWaves(const CZR1Doc& doc)
{
    std::vector<COrvaUserWave> waves;
    try {
        const CStreamPcmSlots& slots = doc.GetStreamPcmSlots();
        for (int slot = 1; slot <= CStreamPcmSlots::kSlotCount; ++slot) {
            const CWaveItem* wave = slots.GetSlot(slot);
            if (!wave || wave->IsEmpty() || wave->GetDataSize() == 0) continue;
            COrvaUserWave user;
            user.name = wave->GetName();
            user.number = wave->GetKey();
            user.data.assign(wave->GetData(), wave->GetData() + wave->GetDataSize());
            waves.push_back(std::move(user));
        }
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
    return waves;
}
