// The tool SMF images of the document and its native song files (CSongImport).
#include "core/document/song_import.h"

#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "core/services/modes.h"
#include "core/document/song_clock.h"
#include "core/document/song_file_limit.h"
#include "core/services/voice_change_lines.h"
#include "core/services/tool_smf_codec_services.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Item lists whose items are deleted however the build ends.
struct ItemLists {
    CMidiItemList items;
    CMidiItemList pcmItems;
    ItemLists() = default;
    ItemLists(const ItemLists&) = delete;
    ItemLists& operator=(const ItemLists&) = delete;
    ~ItemLists()
    {
        items.DeleteAllItems();
        pcmItems.DeleteAllItems();
    }
};

constexpr uint32_t kFailRamOverflow = 0x80000001;
constexpr uint32_t kFailProgramOnSounding = 0x80000002;

// The message of a failed image write; the RAM total only when `total` is
// given (the whole-song image).
void ReportWriteFailure(const IToolSmfCodec& codec, const CZR1Doc& song, uint32_t code, std::optional<uint32_t> total)
{
    const ChipMode mode = ZrMode();
    if (code == kFailProgramOnSounding) {
        AppMessageBox(msg::kProgramChangeOnSounding);
        SayProgramFailurePlace(codec, song);
        return;
    }
    if (!chip::IsZr35(mode)) return;
    if (code == kFailRamOverflow) {
        if (total)
            AppMessageBox(mode == chip::kZr3 ? msg::kExportZ3nRamTotal : msg::kExportZ5nRamTotal, {*total});
        else
            AppMessageBox(mode == chip::kZr3 ? msg::kExportZ3nRam : msg::kExportZ5nRam);
        return;
    }
    AppMessageBox(mode == chip::kZr3 ? msg::kExportZ3nFailed : msg::kExportZ5nFailed);
}

// The ticks of values of 0 as a message names them, and the values kept
// there in the same order (one value when every tick kept the same): the
// first few, then how many more.
struct ZeroTimingLists {
    std::string ticks;
    std::string kept;
};
ZeroTimingLists ZeroTimingList(const std::vector<IToolSmfCodec::ZeroTiming>& zeros)
{
    const bool oneValue = std::all_of(zeros.begin(), zeros.end(), [&](const auto& z) { return z.kept == zeros.front().kept; });
    ZeroTimingLists lists;
    lists.ticks = BoundedList(zeros.size(), [&](std::size_t i) { return std::to_string(zeros[i].tick); });
    lists.kept = oneValue ? std::to_string(zeros.front().kept)
                          : BoundedList(
                                zeros.size(), [&](std::size_t i) { return std::to_string(zeros[i].kept); },
                                ListedItems::kValues);
    return lists;
}

} // namespace

int CSongImport::makeZR3NativeFormat(CByteStream& output, int muteNotes, int showBusy, int checkPcmVoices)
{
    std::optional<ScopedBusyDialog> busy;
    try {
        uint8_t block[CSetupData::kChannelBlockSize];
        m_doc.m_setupData.BuildChannelBlock(block);
        if (showBusy == 1) busy.emplace(2);
        m_doc.FitGvNoteLength();

        ItemLists lists;
        if (!m_doc.MakeOutputMidiList(lists.items, lists.pcmItems, block, muteNotes)) return 0;

        if (checkPcmVoices == 1)
            for (int i = 0; i < m_doc.m_voiceSlotCount; ++i) {
                const CVoiceItem* voice = m_doc.m_vam.GetVoiceItem(i);
                if (voice && !voice->IsDefault() && !m_doc.CheckPcmVoice(*voice)) return 0;
            }

        std::unique_ptr<IToolSmfCodec> codec = ToolSmfCodecs().CreateCodec(m_doc);
        if (!codec) return 0;
        m_doc.LoadCodec(*codec, static_cast<uint32_t>(m_doc.m_events.Timing().GetTimebaseMicros()) / 1000);
        uint32_t result = 0;
        m_doc.m_notesTiedAtCap.clear();
        m_doc.m_pressureLeftOut.clear();
        if (codec->ConvertToZR3Native(output, lists.items, lists.pcmItems, &result, nullptr, 0) != 1) {
            busy.reset();
            ReportWriteFailure(*codec, m_doc, result, codec->GetResult());
            return 0;
        }
        m_doc.m_notesTiedAtCap = codec->GetNotesTiedAtCap();
        m_doc.m_pressureLeftOut = codec->GetPressureLeftOut();
        m_doc.SetStmSize(*codec);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CSongImport::MakeNativeImageForDevice(CByteStream& part1, CByteStream& part2, CByteStream& part3,
                                          CByteStream& part4, int muteNotes)
{
    std::optional<ScopedBusyDialog> busy;
    try {
        uint8_t block[CSetupData::kChannelBlockSize];
        m_doc.m_setupData.BuildChannelBlock(block);
        busy.emplace(2);

        ItemLists lists;
        if (!m_doc.MakeOutputMidiList(lists.items, lists.pcmItems, block, muteNotes)) return 0;

        for (int i = 0; i < m_doc.m_voiceSlotCount; ++i) {
            const CVoiceItem* voice = m_doc.m_vam.GetVoiceItem(i);
            if (voice && !voice->IsDefault() && !m_doc.CheckPcmVoice(*voice)) return 0;
        }

        std::unique_ptr<IToolSmfCodec> codec = ToolSmfCodecs().CreateCodec(m_doc);
        if (!codec) return 0;
        m_doc.LoadCodec(*codec, static_cast<uint32_t>(m_doc.m_events.Timing().GetTimebaseMicros()) / 1000);
        uint8_t parts[kChannels];
        for (int ch = 0; ch < kChannels; ++ch) parts[ch] = static_cast<uint8_t>(m_doc.GetChannelPart(ch));
        CByteStream image;
        uint32_t result = 0;
        if (codec->ConvertToZR3Native(image, lists.items, lists.pcmItems, &result, parts, 1) != 1) {
            busy.reset();
            ReportWriteFailure(*codec, m_doc, result, std::nullopt);
            return 0;
        }
        CByteStream* streams[] = {&part1, &part2, &part3, &part4};
        for (int part = 1; part <= 4; ++part) codec->GetPartImage(part, *streams[part - 1]);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CSongImport::ReadNativeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, bytes, kMaxSongFileBytes)) {
        App().MessageBoxText(kIdOk, "Can not read the file.\n- " + path, kMbOk | kMbIconExclamation, 0);
        return 0;
    }
    return ReadNativeImage(bytes.data(), bytes.size());
}

void CSongImport::NameNotesNotRead(const IToolSmfCodec& codec)
{
    m_doc.m_loadLosses.notesNotRead = 0;
    for (const auto& [channel, notes] : codec.GetNotesNotRead()) {
        m_doc.m_loadLosses.notesNotRead += notes.count;
        AppMessageBox(notes.MessageOf(msg::kHighKeyNotRead, msg::kHighKeyNotesNotRead, msg::kHighKeysNotRead),
                      {channel + 1, notes.count, notes.KeyList()});
    }
}

void CSongImport::SayVoiceChangesRead(const IToolSmfCodec& codec)
{
    const std::vector<VoiceChangeOfSong>& changes = codec.GetVoiceChangesRead();
    if (changes.empty()) return;
    // The song's times, as its play keeps them once it is read.
    std::vector<uint64_t> times;
    for (const VoiceChangeOfSong& c : changes) times.push_back(RoundedMsOf(SongTickExactMs(m_doc, c.tick)));
    AppMessageBox(msg::kNativeVoicesChanged, {VoiceChangeLines(changes, times)});
}

int CSongImport::ReadNativeImage(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(INT_MAX)) return 0;
    // A division in SMPTE frames (top bit set) counts no ticks a quarter
    // note and no tick length: refused, with its reason, as a Standard MIDI
    // File of such a division is, in every chip mode.
    if (size >= 14 && std::memcmp(data, "MThd", 4) == 0 && (data[12] & 0x80)) {
        if (m_doc.m_loadMessages) AppMessageBox(msg::kOpenSmpteTiming);
        return kNativeRefused;
    }
    try {
        ScopedBusyDialog busy(1);
        std::unique_ptr<IToolSmfCodec> codec = ToolSmfCodecs().CreateCodec(m_doc);
        if (!codec) return 0;
        codec->SetDensityWindow(static_cast<uint32_t>(App().GetProfileInt("Setting", "DensWidth", 500)));

        CByteStream image(data, static_cast<int>(size));
        uint32_t result = 0;
        if (codec->ConvertFromZR3Native(image, &result, 1, 1) != 1) return 0;
        // A song of division 0 is timed by its tick length, one with a
        // division by its tempo messages, and a value of 0 stands its time
        // still. Chip modes 1 and 2 refuse it, as they refuse a Standard
        // MIDI File's tempo of 0; chip modes 3 and 5 play the value before
        // it there and say so, as they play a file's tempo outside their
        // range at the nearer bound.
        const std::vector<IToolSmfCodec::ZeroTiming>& zeroTicks = codec->GetZeroTickLengths();
        const std::vector<IToolSmfCodec::ZeroTiming>& zeroTempos = codec->GetZeroTempos();
        if (chip::IsZr12(ZrMode()) && (!zeroTicks.empty() || !zeroTempos.empty())) {
            if (m_doc.m_loadMessages) {
                if (!zeroTicks.empty()) AppMessageBox(msg::kNativeTickLengthZero, {static_cast<long long>(zeroTicks.front().tick)});
                else AppMessageBox(msg::kNativeTempoZero, {static_cast<long long>(zeroTempos.front().tick)});
            }
            return kNativeRefused;
        }
        if (!App().ReportImportResult(static_cast<int>(result))) return 0;
        NameNotesNotRead(*codec);
        // Each names the value the song keeps in its place: the one in force
        // before it, which is the default only at the song's start.
        if (!zeroTicks.empty()) {
            const ZeroTimingLists lists = ZeroTimingList(zeroTicks);
            AppMessageBox(msg::kNativeTickLengthsZeroRead, {lists.ticks, lists.kept});
        }
        if (!zeroTempos.empty()) {
            const ZeroTimingLists lists = ZeroTimingList(zeroTempos);
            AppMessageBox(msg::kNativeTemposZeroRead, {lists.ticks, lists.kept});
        }

        const ContentsClass contentsClass = App().GetContentsClass();
        if (contentsClass == contents::kClass4) {
            CContentsInfo copy = codec->GetContentsInfo();
            copy.SetContentsClass(0);
            copy.SetContentsType(0xF0);
            codec->GetContentsInfo() = copy;
        }
        if (!CheckContentsCodeType(*codec, ZrMode(), contentsClass)) return 0;

        const int rebuilt = init(*codec, 1, 0);
        SayVoiceChangesRead(*codec);
        m_doc.DropMissingBasicWaves(nullptr);
        FinishLoadZR12();
        if (chip::IsZr12(ZrMode())) TakeNativeTempoZR12();
        return rebuilt;
    } catch (...) {
        return 0;
    }
}
