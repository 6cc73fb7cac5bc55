#include "converters/orva_tunlet/library/orva_tunlet_convert.h"

#include "converters/orva_tunlet/library/step_timing.h"
#include "converters/orva_tunlet/library/used_voice_scan.h"
#include "converters/orva_tunlet/library/voice_change_log.h"
#include "converters/orva_tunlet/library/zr3_voice_assign.h"
#include "converters/orva_tunlet/orva_crc.h"
#include "converters/orva_tunlet/orva_file_chunk.h"
#include "converters/orva_tunlet/orva_sequ_items.h"
#include "converters/orva_tunlet/orva_sequence_chunk.h"
#include "converters/orva_tunlet/orva_signature.h"
#include "converters/orva_tunlet/song/cnv_contents_info.h"
#include "converters/orva_tunlet/song/cnv_setup_voices.h"
#include "converters/orva_tunlet/song/cnv_song.h"
#include "converters/orva_tunlet/song/cnv_song_info.h"
#include "core/chunks/setup_data.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

namespace orva_cnv {

namespace {

// The contents class whose defaults a song without contents information
// takes, and the one every copy starts from.
constexpr int kDefaultContentsClass = 5;
constexpr std::size_t kMaxInfoText = 255;

// The output rule: the whole result or nothing.
uint32_t CopyOut(CnvParam& param, const CByteStream& result)
{
    const int size = result.GetSize();
    if (size <= 0 || !result.GetData()) return CNV_ERR_FAILED;
    const uint32_t length = static_cast<uint32_t>(size);
    if (length >= CNV_ERR_FAILED) return CNV_ERR_FAILED;
    if (!param.output || param.outputSize < length) return CNV_ERR_OUTPUT_OVERFLOW;
    std::memcpy(param.output, result.GetData(), length);
    param.outputSize = length;
    return length;
}

// The bytes a result may have: the caller's room, and never as many as
// the first error code (a longer result could not be returned, and fails
// as CopyOut fails it).
std::size_t OutputRoom(const CnvParam& param)
{
    if (!param.output) return 0;
    return std::min<std::size_t>(param.outputSize, CNV_ERR_FAILED - 1);
}

// The caller's input as a stream that only reads it; false when it is too
// large for one.
bool InputStream(const CnvParam& param, std::unique_ptr<CByteStream>& stream)
{
    if (param.inputLength > static_cast<uint32_t>(INT_MAX)) return false;
    const uint32_t length = param.input ? param.inputLength : 0;
    stream = std::make_unique<CByteStream>(static_cast<const void*>(param.input), static_cast<int>(length));
    return true;
}

// Deletes the sub-chunks of the used-voice list, which the list only points to.
struct CUsedVoiceListOwner {
    COrvaVoiceSubChunkList list;
    ~CUsedVoiceListOwner() { list.DeleteAllItems(); }
};

uint32_t ToTunlet(CnvParam& param, const COrvaChipParams& chip)
{
    CUsedVoiceListOwner used;
    uint32_t flags = param.flags & kToKeptFlags;
    param.flags = flags;

    std::unique_ptr<CByteStream> input;
    if (!InputStream(param, input)) return CNV_ERR_FAILED;
    CCnvSong song(chip);
    song.m_convMode = kConvModeLibrary;
    if (!song.ReadSmf(*input)) return CNV_ERR_FAILED;

    CContentsInfo contents;
    if (song.m_infoFound) {
        contents.CopyFrom(song.m_contentsInfo, kDefaultContentsClass);
    } else {
        contents.SetDefaults(kDefaultContentsClass);
        const std::string& text = song.m_contentsInfo.GetTunletInfo();
        contents.SetTunletInfo(std::string_view(text).substr(0, kMaxInfoText));
    }
    CCnvSongInfo info(contents, chip);

    // A view of the song's setup: the voices stay the song's.
    const CSetupData setup(song.m_setupData);
    MarkRedundantEvents(song.mMidiList, &flags);
    param.flags = flags;
    // The voice passes name each voice they change against the song's.
    struct SongVoicesInForce {
        explicit SongVoicesInForce(const CCnvSong& song) { VoiceChangeLog().SetSongVoices(&song.m_songVoices); }
        ~SongVoicesInForce() { VoiceChangeLog().SetSongVoices(nullptr); }
    } songVoices(song);

    // The entries the sequence is encoded from, collected as the items are
    // timed: a long song's items are not listed once more on the way.
    CSequItems work;
    int timedCount = 0;
    {
        // The kept items, until the entries name every item the sequence is
        // encoded from.
        CItemArray kept;
        if (chip.generation == 3) {
            // Four voices at most, declared by the song or collected from it.
            zr3::ResetZR3VoiceTables();
            zr3::AssignVoices(song.mMidiList, setup, used.list, kept);
        } else {
            ResetUsedVoiceTables();
            CUsedVoiceChannels channels;
            CollectUsedVoices(song.mMidiList, channels);
            for (int i = 0; i < UsedVoiceTable().count; ++i) BuildUsedVoiceList(used.list, i, setup);
            RewriteChannelMessages(song.mMidiList, channels, kept);
        }
        CSequCollector collector(work);
        collector.Reserve(static_cast<std::size_t>(kept.GetSize()));
        const bool fits = ConvertToSteps(kept, song.m_division, song.m_tickLength, [&](CMidiItem* item) {
            ++timedCount;
            collector.Add(item);
        });
        if (!fits) {
            // Longer than a sequence may last: refused before anything is
            // encoded, with the detail that names the cause.
            param.flags = flags | CNV_ERR_DURATION_RANGE;
            return CNV_ERR_FAILED;
        }
    }

    COrvaFileChunk file(chip);
    BuildFileCrcTable();
    auto tunlet = std::make_unique<COrvaTunletChunk>(chip);
    if (!contents.GetTunletInfo().empty()) {
        auto text = std::make_unique<COrvaInfoChunk>();
        text->SetText(info);
        tunlet->SetInfo(std::move(text));
    }
    if (used.list.GetCount() > 0) tunlet->SetVoice(std::make_unique<COrvaVoiceChunk>(used.list, chip));
    if (timedCount > 0) {
        // The sequence is the bulk of the file and grows with the song's
        // length, not with the input: it is built only as far as the
        // caller's room holds it.
        std::unique_ptr<COrvaSequenceChunk> sequence =
            COrvaSequenceChunk::Encode(std::move(work), chip, OutputRoom(param));
        if (!sequence)
            return param.output && param.outputSize >= CNV_ERR_FAILED ? CNV_ERR_FAILED : CNV_ERR_OUTPUT_OVERFLOW;
        // A song must last longer than one step.
        if (uint64_t(sequence->GetLength()) * 20 <= 20) return CNV_ERR_TOO_SHORT;
        tunlet->SetSequence(std::move(sequence));
    }
    // The sequence holds the song now (its entries went with the encoder's
    // call). A long song's items and their lists go before the file is
    // assembled, which copies the sequence more than once, so that the two
    // never take memory at the same time.
    song.mMidiList.DeleteAllItems();
    song.m_secondList.DeleteAllItems();
    file.SetTunlet(std::move(tunlet));

    CByteStream out;
    WriteSignedFile(file, info, out);
    return CopyOut(param, out);
}

uint32_t FromTunlet(CnvParam& param, const COrvaChipParams& chip)
{
    uint32_t flags = param.flags & kFromKeptFlags;
    param.flags = flags;
    if (!param.input || param.inputLength < 4 || std::memcmp(param.input, "MMMD", 4) != 0)
        return CNV_ERR_ILLEGAL_FORMAT;

    std::unique_ptr<CByteStream> input;
    if (!InputStream(param, input)) return CNV_ERR_FAILED;
    // The signature only sets its state; the conversion goes on whatever it is.
    const COrvaSigCheck signature = CheckSignature(*input, chip);
    flags |= CNV_ATSIG_FLAGS(signature.state);

    // The trailing CRC is not checked: no result tells a caller of a
    // mismatch, and the chunks themselves are checked as they are read.
    input->Rewind();
    COrvaFileChunk file(chip);
    file.Parse(*input, &flags);
    if (file.GetContentsInfoId() != kIdContentsInfo) return CNV_ERR_ILLEGAL_FORMAT;
    if (file.GetContentsType() != CContentsInfo::kTunletType) return CNV_ERR_UNSUPPORTED_TYPE;
    if (!file.HasOpda()) return CNV_ERR_ILLEGAL_ORVA;
    if (!file.HasTunlet() || file.GetTunletId() != kIdTunlet) return CNV_ERR_ILLEGAL_FORMAT;

    CCnvSong song(chip);
    CContentsInfo contents;
    CCnvSongInfo info(contents, chip);
    file.ReadContentsInfo(info, signature.unescape);
    file.ReadInfoText(info);
    song.m_contentsInfo.CopyFrom(contents, kDefaultContentsClass);

    file.DecodeSequence(song.mMidiList, &flags);
    param.flags = flags | kFromTimebaseFlags;

    CSetupData setup;
    setup.SetOwner(1);
    CCnvSetupVoices voices(setup);
    file.ToSetupVoices(voices);
    setup.SetTimebase(0);
    song.m_setupData.CopyDeep(setup);

    song.m_tickLength = kFromTickLength;
    song.m_convMode = kConvModeLibrary;
    song.m_sizeLimit = 0;
    CByteStream out;
    if (!song.WriteSmf(out, song.mMidiList, song.m_secondList, nullptr)) return CNV_ERR_FAILED;
    return CopyOut(param, out);
}

} // namespace

CVoiceChangeLog& VoiceChangeLog()
{
    static CVoiceChangeLog log;
    return log;
}

uint32_t ConvertToTunlet(CnvParam& param, const COrvaChipParams& chip)
{
    VoiceChangeLog().Clear();
    uint32_t result = CNV_ERR_FAILED;
    try {
        result = ToTunlet(param, chip);
    } catch (...) {
        result = CNV_ERR_FAILED;
    }
    // A file not written plays no voice that could be named.
    if (!CNV_SUCCEEDED(result)) VoiceChangeLog().Clear();
    return result;
}

uint32_t TunletVoiceChanges(CnvVoiceChange* records, uint32_t capacity)
{
    return VoiceChangeLog().CopyTo(records, capacity);
}

uint32_t ConvertFromTunlet(CnvParam& param, const COrvaChipParams& chip)
{
    VoiceChangeLog().Clear();
    try {
        return FromTunlet(param, chip);
    } catch (...) {
        return CNV_ERR_FAILED;
    }
}

uint32_t TunletVersionWord()
{
    return kBuildChip.versionWord;
}

} // namespace orva_cnv
