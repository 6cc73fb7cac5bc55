#pragma once
// Builds whole files with the chunk objects, as the converter's writer does.
#include "converters/orva_tunlet/orva_file_chunk.h"
#include "converters/orva_tunlet/orva_signature.h"
#include "fake_song_info.h"
#include "orva_test_helpers.h"

#include <memory>

namespace orva_test {

struct SongParts {
    CFakeSongInfo info;
    Items events;
    // Voices and waves in used-voice order; the test owns them.
    std::vector<std::unique_ptr<orva_cnv::COrvaVoiceSubChunk>> used;
};

// The Tunlet with INFO (when the info text is set), VOIC (when voices are
// used) and SEQU (when there are events) attached to a new file object.
inline std::unique_ptr<orva_cnv::COrvaFileChunk> BuildFile(const SongParts& song,
                                                            const orva_cnv::COrvaChipParams& chip = orva_cnv::kBuildChip)
{
    using namespace orva_cnv;
    auto file = std::make_unique<COrvaFileChunk>(chip);
    auto tunlet = std::make_unique<COrvaTunletChunk>(chip);
    if (!song.info.tunletInfo.empty()) {
        auto info = std::make_unique<COrvaInfoChunk>();
        info->SetText(song.info);
        tunlet->SetInfo(std::move(info));
    }
    if (!song.used.empty()) {
        COrvaVoiceSubChunkList list;
        for (const auto& sub : song.used) list.AddItem(sub.get());
        tunlet->SetVoice(std::make_unique<COrvaVoiceChunk>(list, chip));
    }
    if (song.events.list.GetCount() > 0) tunlet->SetSequence(COrvaSequenceChunk::Encode(song.events.list));
    file->SetTunlet(std::move(tunlet));
    return file;
}

inline Bytes WriteSigned(SongParts& song)
{
    auto file = BuildFile(song);
    CByteStream out;
    orva_cnv::WriteSignedFile(*file, song.info, out);
    return ImageOf(out);
}

// A song with texts, voices, waves and a sequence long enough for
// continuations.
inline void FillRichSong(SongParts& song, uint8_t textCode)
{
    using namespace orva_cnv;
    song.info.textCode = textCode;
    song.info.texts[kTagST] = "Title \xE9t\xE9";
    song.info.texts[kTagSW] = "Composer";
    song.info.texts[kTagAN] = "Artist";
    song.info.texts[kTagCR] = "(c) 2024";
    song.info.texts[kTagGR] = "Group";
    song.info.texts[kTagMI] = "Info";
    song.info.texts[kTagCD] = "20240101";
    song.info.texts[kTagUD] = "20240202";
    song.info.dv = 1;
    song.info.lc[0] = 'E';
    song.info.lc[1] = 'N';
    song.info.copyStatus = 2;
    song.info.copyCount = 3;
    song.info.tunletInfo = "Tunlet information";

    auto wave = std::make_unique<COrvaExWaveChunk>();
    wave->m_waveId = 1;
    const Bytes samples(1000, 0x3C);
    wave->SetData(samples.data(), static_cast<uint32_t>(samples.size()));
    song.used.push_back(std::move(wave));
    auto pcm = std::make_unique<COrvaExVoiceChunk>();
    pcm->m_pcm = 1;
    pcm->m_p1 = 1;
    pcm->m_p2 = 0;
    Bytes pcmBlock(16, 0x10);
    pcmBlock[15] = 1;
    pcm->SetData(pcmBlock.data(), 16);
    song.used.push_back(std::move(pcm));
    auto fm = std::make_unique<COrvaExVoiceChunk>();
    fm->m_p1 = 0x81;
    fm->m_p2 = 2;
    fm->m_p3 = 36;
    Bytes fmBlock(30, 0x21);
    fmBlock[1] = 0x04;
    fm->SetData(fmBlock.data(), 30);
    song.used.push_back(std::move(fm));

    song.events.Add(0, {0xB0, 0x00, 0x01});
    song.events.Add(0, {0xC0, 0x00});
    song.events.Add(0, {0xB1, 0x00, 0x80});
    for (uint32_t i = 0; i < 40; ++i) song.events.Note(i * 50, 0, 40 + static_cast<int>(i), 60 + static_cast<int>(i), i * 50 + 45);
    song.events.Note(100, 1, 38, 100, 40100); // continued twice
    song.events.Add(3000, {0xB0, 0x0B, 95});
    song.events.Add(3001, {0xE0, 0x00, 0x50});
    song.events.EndOfTrack(41000);
}

} // namespace orva_test
