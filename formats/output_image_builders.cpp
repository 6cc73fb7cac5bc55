// The builders of a save's output images: the choice by chip mode and the
// converter-library builds of chip modes 3 and 5.
#include "formats/output_image_builders.h"

#include "formats/cnv_interface.h"
#include "core/services/app_services.h"
#include "core/chunks/byte_stream.h"
#include "core/services/bounded_list.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/services/notes_left_out.h"
#include "core/document/program_changes_left_out.h"
#include "core/document/song_clock.h"
#include "core/document/zr1_doc.h"
#include "formats/cnv_library.h"
#include "formats/smf_image_buffer.h"
#include "formats/smf_voice_usage.h"
#include "formats/tool_smf_codec.h"
#include "formats/voice_change_lines.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kBusyBuild = 2;

constexpr int kMsgMonoOverflow = msg::kSaveMonoOverflow;
constexpr int kMsgCheck8BitPcm = msg::kCheck8BitPcm;
constexpr int kMsgNo8BitPcm = msg::kSave8BitPcm;
constexpr int kMsgReportFailed = msg::kReportFailed;
constexpr int kMsgReportInadequate = msg::kReportInadequate;
constexpr int kMsgStmRate = msg::kSaveStreamPcmRate;
constexpr int kMsgProgramOnSounding = msg::kProgramChangeOnSounding;
constexpr int kMsgWave127 = msg::kWave127;
constexpr int kMsgRangeNoNotes = msg::kSaveRangeNoNotes;
constexpr int kMsgPartNotesLeftOut = msg::kPartNotesLeftOut;
constexpr int kMsgPartDrumKeysLeftOut = msg::kPartDrumKeysLeftOut;
constexpr int kMsgChannelInNoPart = msg::kChannelInNoPart;
constexpr int kMsgNoPartNotes = msg::kSaveNoPartNotes;
constexpr int kMsgTunletNotInChipMode = msg::kSaveTunletZr12;

constexpr uint32_t kGvType1 = 0x1000;
constexpr uint32_t kGvType2 = 0x2000;

bool IsMobileClass(ContentsClass contentsClass) { return contents::IsMelodyClass(contentsClass); }
bool IsOrvaCheckedClass(ContentsClass contentsClass) { return contentsClass == contents::kClass2 || contentsClass == contents::kClass3 || contentsClass == contents::kClass8; }

// The song checker of the converter library type 22, over a copy of the
// image.
class CLibrarySongChecker final : public ISongChecker {
public:
    int RunMaxVoiceCheck(const uint8_t* image, std::size_t size, int allVoices, int modeCheck, uint8_t& result1,
                         uint8_t& result2, int& reason, uint32_t& libraryResult) override
    {
        if (!image || size > static_cast<std::size_t>(INT_MAX)) {
            reason = CSmfImageBuffer::kReasonNoChecker;
            return 0;
        }
        CByteStream view(image, static_cast<int>(size));
        CSmfImageBuffer buffer;
        buffer.LoadFrom(view);
        return buffer.RunMaxVoiceCheck(allVoices, modeCheck, &result1, &result2, &reason, &libraryResult);
    }
};

// The channels that no Tunlet part holds go into no file: one box names
// them all and says how a channel reaches a part (a box for each channel
// was one to click away per channel, at every save).
void ReportChannelsInNoPart(const std::map<int, CNotesLeftOut>& outside)
{
    if (outside.empty()) return;
    AppMessageBox(kMsgChannelInNoPart, {ChannelLossLines(outside)});
}

// What a Tunlet file holds none of besides notes, named for the channels its
// parts hold: the controllers it does not keep, key and channel pressure,
// and in chip mode ZR-3, which plays every note at one velocity, each channel
// with a note of another velocity, with the velocities of its notes.
void SayTunletMessagesLeftOut(const CZR1Doc& doc, const CToolSmfCodec& codec)
{
    const std::string controllers = MessageCountLines(codec.GetPartControllersLeftOut(), true);
    if (!controllers.empty()) AppMessageBox(msg::kTunletControllersLeftOut, {controllers});
    CMessagesLeftOut pressure;
    for (const auto& [channel, kinds] : codec.GetPressureLeftOut())
        if (doc.GetChannelPart(channel) != 0) pressure[channel] = kinds;
    SayPressureLeftOut(pressure);
    constexpr int kPlayed = CToolSmfCodec::kZr3TunletVelocity;
    std::vector<std::string> velocities;
    for (const auto& [channel, notes] : codec.GetPartVelocities()) {
        if (notes.empty() || (notes.size() == 1 && notes.begin()->first == kPlayed)) continue;
        const int lowest = notes.begin()->first;
        const int highest = notes.rbegin()->first;
        velocities.push_back(lowest == highest
                                 ? App().LoadMessageText(str::kVelocityOfChannel, {channel + 1, lowest})
                                 : App().LoadMessageText(str::kVelocityRangeOfChannel, {channel + 1, lowest, highest}));
    }
    if (!velocities.empty()) AppMessageBox(msg::kZr3TunletVelocities, {kPlayed, JoinedList(velocities)});
}

// The program changes whose voice a part's file plays otherwise than the
// part's image selects, as its library reports them, with the song's
// channel of each: a part holds the first four channels (ascending) the
// part table gives it, as the split of the image does.
void TakePartVoiceChanges(const std::vector<CnvVoiceChange>& ofPart, const uint8_t* parts, int part,
                          std::vector<CnvVoiceChange>& changes)
{
    int channelOf[4] = {-1, -1, -1, -1};
    for (int ch = 0, slot = 0; ch < CSetupData::kChannels && slot < 4; ++ch)
        if (parts[ch] == part) channelOf[slot++] = ch;
    for (CnvVoiceChange change : ofPart) {
        if (change.channel >= 4 || channelOf[change.channel] < 0) continue;
        change.channel = static_cast<uint8_t>(channelOf[change.channel]);
        changes.push_back(change);
    }
}

// Every program change whose voice a Tunlet file plays otherwise than the
// song selects, one line a channel and change, with the times in the song:
// those the libraries report and the drum sets above 10 that the image
// gives them as set 0 (a library that also changes such a set's LSB reports
// it with set 0, which the song does not select).
void SayTunletVoiceChanges(const CZR1Doc& doc, std::vector<CnvVoiceChange> changes,
                           const std::vector<CnvVoiceChange>& drumSets)
{
    for (const CnvVoiceChange& set : drumSets) {
        const auto same = std::find_if(changes.begin(), changes.end(), [&](const CnvVoiceChange& c) {
            return c.channel == set.channel && c.tick == set.tick && c.msb == set.msb && c.songProgram == 0;
        });
        if (same != changes.end()) {
            same->songProgram = set.songProgram;
            same->program = set.program;
        } else {
            changes.push_back(set);
        }
    }
    if (changes.empty()) return;
    std::stable_sort(changes.begin(), changes.end(),
                     [](const CnvVoiceChange& a, const CnvVoiceChange& b) { return a.tick < b.tick; });
    // The libraries count ticks from the start of the file, the play
    // range's; the file plays them at the song's tempos as it holds them.
    const uint32_t start = static_cast<uint32_t>(std::max(doc.GetPlayRangeStart(), 0));
    std::vector<std::string> times;
    for (const CnvVoiceChange& c : changes) {
        const uint64_t tick = std::min<uint64_t>(uint64_t{c.tick} + start, UINT32_MAX);
        const double fileMs = SongTickExactMs(doc, static_cast<uint32_t>(tick)) - SongTickExactMs(doc, start);
        times.push_back(SongTickTimeText(doc, static_cast<uint32_t>(tick), RoundedMsOf(fileMs)));
    }
    AppMessageBox(msg::kTunletVoicesChanged, {VoiceChangeLines(changes, times)});
}

bool HasNote(const CMidiEventList& list)
{
    return std::any_of(list.begin(), list.end(), [](const CMidiEvent* e) { return e->Classify() == kEventNoteOn; });
}

// The steps every chip-mode-3/5 build starts with: the item lists of the
// song from a fresh channel block (naming the stream-PCM notes they leave
// out), and the checks of the PCM voices. 0 when
// the song has no note (nothing said) or a voice failed its check (the check
// has said why).
int PrepareLists(CZR1Doc& doc, COwnedItemLists& lists)
{
    uint8_t block[CSetupData::kChannelBlockSize];
    doc.GetSetup().BuildChannelBlock(block);
    doc.FitGvNoteLength();
    const int notes = doc.MakeOutputMidiList(lists.items, lists.pcmItems, block, 0);
    doc.NameUnwrittenStreamNotes();
    if (!notes) {
        // A song with notes whose play range holds none would be saved
        // without a note: say why nothing is written.
        if (doc.IsPlayRangeOn() && (HasNote(doc.GetMidiList()) || HasNote(doc.GetMidiListPCM())))
            AppMessageBox(kMsgRangeNoNotes);
        return 0;
    }
    doc.CheckImageLists(doc.GetMidiList(), doc.GetMidiListPCM());
    for (int i = 0; i < doc.GetVoiceSlotCount(); ++i) {
        const CVoiceItem* voice = doc.GetVamVoiceItem(i);
        if (voice && !voice->IsDefault() && !doc.CheckPcmVoice(*voice)) return 0;
    }
    return 1;
}

// The file a build's refusals name: the one the user saves. The tool SMF
// image is only a step towards it, never a file of its own, so a refusal
// never names a native file.
struct CSavedFileMessages {
    int ram;       // the image needs more RAM than the handset has
    bool ramTotal; // the RAM message shows the image's total
    int failed;    // any other failure of the image
};
constexpr CSavedFileMessages kOrvaFile{msg::kSaveOrvaRamTotal, true, msg::kSaveOrvaFailed};
constexpr CSavedFileMessages kMldFile{msg::kSaveMldRamTotal, true, msg::kSaveMldFailed};
constexpr CSavedFileMessages kTunletFile{msg::kSaveTunletRam, false, msg::kSaveTunletFailed};

// One write of the song's tool SMF image: the document, the codec made for
// it, the song's item lists, the build's options and the messages of the
// file saved. A part table (the Tunlet build's) splits the image into its
// parts.
struct CToolImageWrite {
    CZR1Doc& doc;
    CToolSmfCodec& codec;
    COwnedItemLists& lists;
    const COrvaBuildOptions& options;
    const CSavedFileMessages& saved;
    const uint8_t* partTable = nullptr;
};

// Writes the song's tool SMF image (split into parts with a part table).
// 0 after showing why it could not be written; `result` is the codec's.
// Once the image (or the codec's part images) holds the song, the flattened
// items are deleted: they go before the converter library builds its own
// copy of the song, which can then use their memory.
int WriteToolImage(const CToolImageWrite& write, CByteStream& image, uint32_t& result)
{
    CToolSmfCodec& codec = write.codec;
    const bool tunlet = write.partTable != nullptr;
    write.doc.LoadImageCodec(codec, static_cast<uint32_t>(write.options.timebase));
    result = 0;
    if (codec.ConvertToZR3Native(image, write.lists, &result, write.partTable, tunlet ? 1 : 0) == 1) {
        SayNotesTiedAtCap(codec.GetNotesTiedAtCap());
        return 1;
    }
    if (result == CToolSmfCodec::kFailRamOverflow) {
        if (write.saved.ramTotal)
            AppMessageBox(write.saved.ram, {codec.GetResult()});
        else
            AppMessageBox(write.saved.ram);
    } else if (result == CToolSmfCodec::kFailProgramOnSounding) {
        AppMessageBox(kMsgProgramOnSounding);
        SayProgramFailurePlace(codec, write.doc);
    } else {
        AppMessageBox(write.saved.failed);
    }
    return 0;
}

std::vector<uint8_t> BytesOf(const CByteStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

} // namespace

std::string ChannelLossLines(const std::map<int, CNotesLeftOut>& channels)
{
    std::string lines;
    for (const auto& [channel, loss] : channels) {
        if (!lines.empty()) lines += '\n';
        const int id = loss.MessageOf(str::kNoteLeftOutOfChannel, str::kNotesOfKeyLeftOutOfChannel,
                                      str::kNotesLeftOutOfChannel);
        lines += loss.count == 1 ? App().LoadMessageText(id, {channel + 1, loss.KeyList()})
                                 : App().LoadMessageText(id, {channel + 1, loss.count, loss.KeyList()});
    }
    return lines;
}

std::string MessageCountLines(const CMessagesLeftOut& channels, bool controllers)
{
    std::string lines;
    for (const auto& [channel, kinds] : channels) {
        int count = 0;
        std::vector<std::string> numbers;
        for (const auto& [kind, messages] : kinds) {
            count += messages;
            numbers.push_back(std::to_string(kind));
        }
        const std::string list = JoinedList(numbers);
        if (!lines.empty()) lines += '\n';
        // A controller line names one controller as one ("controller 7").
        if (controllers && count == 1)
            lines += App().LoadMessageText(str::kControllerMessageOfChannel, {channel + 1, list});
        else if (controllers)
            lines += App().LoadMessageText(kinds.size() == 1 ? str::kControllerMessagesOfOneController
                                                             : str::kControllerMessagesOfChannel,
                                           {channel + 1, count, list});
        else
            lines += count == 1 ? App().LoadMessageText(str::kMessageOfChannel, {channel + 1})
                                : App().LoadMessageText(str::kMessagesOfChannel, {channel + 1, count});
    }
    return lines;
}

void SayPressureLeftOut(const CMessagesLeftOut& pressure)
{
    const std::string lines = MessageCountLines(pressure, false);
    if (!lines.empty()) AppMessageBox(msg::kZr35PressureLeftOut, {lines});
}

void SayNotesTiedAtCap(const std::map<int, CNotesLeftOut>& tied, int oneNoteMessage, int notesMessage)
{
    for (const auto& [channel, notes] : tied)
        if (notes.count > 0)
            AppMessageBox(notes.count == 1 ? oneNoteMessage : notesMessage,
                          {channel + 1, notes.count, notes.KeyCountList()});
}

// ---------------------------------------------------------------------------
// The choice by chip mode

int COutputImageBuilders::BuildOrvaImage(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options,
                                         COutputChannelBlock block)
{
    switch (chip::ProfileOf(App().GetZRMode()).songs) {
    case chip::SongPath::kZr1: return BuildOrvaImageZR1(doc, image, block);
    case chip::SongPath::kZr2: return BuildOrvaImageZR2(doc, image, block);
    case chip::SongPath::kConverter: return BuildOrvaImageZR3(doc, image, options);
    case chip::SongPath::kNone: break;
    }
    return 0;
}

int COutputImageBuilders::BuildTunletImage(CZR1Doc& doc, const COutputImages& images,
                                           const COrvaBuildOptions& options, COutputChannelBlock block)
{
    (void)block;
    const ChipMode mode = App().GetZRMode();
    if (App().GetContentsClass() != contents::kClass4 || !chip::ProfileOf(mode).IsKnown()) return 0;
    // Only the converter libraries of ZR-3 and ZR-5 write Tunlet files: a
    // song of chip modes 1 and 2 is told so, before anything else about its
    // parts or the library is (a song without notes builds nothing in any
    // mode, and says nothing).
    if (!chip::IsZr35(mode)) {
        if (HasNote(doc.GetMidiList()) || HasNote(doc.GetMidiListPCM())) AppMessageBox(kMsgTunletNotInChipMode);
        return 0;
    }
    return BuildTunletImageZR3(doc, images, options);
}

int COutputImageBuilders::BuildMobileImage(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options,
                                           COutputChannelBlock block)
{
    (void)block;
    const ChipMode mode = App().GetZRMode();
    return chip::IsZr35(mode) ? BuildMobileImageZR3(doc, image, options) : 0;
}

// ---------------------------------------------------------------------------
// Flags and converter types

uint32_t COutputImageBuilders::TimebaseFlag(int timebaseMs)
{
    switch (timebaseMs) {
    case 5: return 0x30;
    case 10: return 0x40;
    case 20: return 0x50;
    default: return 0x20;
    }
}

uint32_t COutputImageBuilders::ModeBits(int modeSetting)
{
    if (modeSetting == 1) return 0x03;
    if (modeSetting == 2) return 0x0B;
    return 0x01;
}

int COutputImageBuilders::OrvaConverterType(ChipMode chipMode, ContentsClass contentsClass, uint32_t* classFlag)
{
    if (classFlag) *classFlag = contentsClass == contents::kClass5 ? CNV_FLAG_CLASS5 : 0;
    const chip::Profile& chip = chip::ProfileOf(chipMode);
    if (chip.UsesConverters())
        return contentsClass == contents::kClass4   ? chip.tunletConverter
               : contentsClass == contents::kClass5 ? chip.class5Converter
                                                    : chip.orvaConverter;
    if (classFlag) *classFlag = 0;
    return -1;
}

int COutputImageBuilders::MobileConverterType(ChipMode chipMode, ContentsClass contentsClass, int maker)
{
    // By maker 1 to 5; any other maker takes the last column.
    static constexpr int kZr3Melody[6] = {10, 11, 12, 13, 11, 10};
    static constexpr int kZr3Tunlet[6] = {17, 18, 10, 19, 10, 10};
    static constexpr int kZr5Melody[6] = {26, 27, 26, 28, 36, 26};
    static constexpr int kZr5Tunlet[6] = {30, 31, 26, 32, 31, 26};
    const int column = maker >= 1 && maker <= 5 ? maker - 1 : 5;
    const bool melody = contentsClass == contents::kClass1 || contentsClass == contents::kClass7;
    if (chipMode == chip::kZr3) return melody ? kZr3Melody[column] : contentsClass == contents::kClass6 ? kZr3Tunlet[column] : cnvtype::kZr3Mobile;
    if (chipMode == chip::kZr5) return melody ? kZr5Melody[column] : contentsClass == contents::kClass6 ? kZr5Tunlet[column] : cnvtype::kZr5Mobile;
    return -1;
}

// ---------------------------------------------------------------------------
// Chip modes 3 and 5

int COutputImageBuilders::BuildOrvaImageZR3(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options)
{
    IAppServices& app = App();
    const ChipMode chipMode = app.GetZRMode();
    const ContentsClass contentsClass = app.GetContentsClass();
    try {
        ScopedBusyDialog busy(kBusyBuild);
        COwnedItemLists lists;
        if (!PrepareLists(doc, lists)) return 0;
        if (!IsMobileClass(contentsClass) && doc.IsWaveNoUsed(127, -1)) {
            AppMessageBox(kMsgWave127);
            return 0;
        }

        CToolSmfCodec codec(&doc);
        CByteStream smf;
        uint32_t result = 0;
        if (!WriteToolImage({doc, codec, lists, options, kOrvaFile}, smf, result)) return 0;

        const int modeSetting = doc.GetZR3ModeSetting();
        if (IsOrvaCheckedClass(contentsClass)) {
            CSmfVoiceUsage usage;
            CLibrarySongChecker checker;
            if (!usage.Scan(smf.GetData(), static_cast<std::size_t>(smf.GetSize()), modeSetting, nullptr, &checker))
                return 0;
            if (usage.GetResultFlags() & CSmfVoiceUsage::kLimitExceeded) {
                AppMessageBox(kMsgMonoOverflow);
                return 0;
            }
            if (usage.GetStreamPcmFormats() != 0 && chipMode == chip::kZr3) AppMessageBox(kMsgCheck8BitPcm);
        }

        std::vector<uint8_t> input = BytesOf(smf);
        const uint64_t capacity = 2 * uint64_t(input.size());

        doc.SetStmSize(codec);
        if (IsOrvaCheckedClass(contentsClass)) {
            const int peak = doc.GetStmPeakRate();
            if (peak != -1 && GetStmRateLimit() < static_cast<uint32_t>(peak)) {
                AppMessageBox(kMsgStmRate, {static_cast<unsigned>(peak)});
                return 0;
            }
        }

        // The user's Cancel at the image's warnings stops the save without
        // a further message: no image, and the flag tells the callers.
        doc.SetReportFlag(0);
        if (!ConfirmImageWarnings(static_cast<int>(result))) {
            doc.SetReportFlag(1);
            return 0;
        }

        uint32_t classFlag = 0;
        const int type = OrvaConverterType(chipMode, contentsClass, &classFlag);
        uint32_t flags = TimebaseFlag(options.timebase) | (options.compress ? CNV_FLAG_COMPRESS : 0) |
                         ModeBits(modeSetting) | classFlag;
        if (chipMode == chip::kZr5 && app.IsGVOn()) {
            flags |= CNV_FLAG_GV;
            const int gvType = app.GetProfileInt("Setting", "GVType", 0);
            if (gvType == 1) flags |= kGvType1;
            if (gvType == 2) flags |= kGvType2;
        }

        CCnvLibrary library;
        std::vector<uint8_t> output;
        const uint32_t converted = library.ConvertBytes(type, CCnvLibrary::kTo, input, capacity, flags, output);
        if (!CNV_SUCCEEDED(converted)) {
            ReportConverterError(type, converted, flags);
            return 0;
        }
        // In batch mode any warning answers 0: nothing is written then.
        if (ReportConverterWarnings(type, flags) != 1) return 0;
        image.Write(output.data(), converted);
        doc.SetOutputSize(static_cast<int>(converted));
        return 1;
    } catch (...) {
        return 0;
    }
}

int COutputImageBuilders::BuildTunletImageZR3(CZR1Doc& doc, const COutputImages& images,
                                              const COrvaBuildOptions& options)
{
    const ChipMode chipMode = App().GetZRMode();
    try {
        ScopedBusyDialog busy(kBusyBuild);
        COwnedItemLists lists;
        if (!PrepareLists(doc, lists)) return 0;
        CToolSmfCodec codec(&doc);

        doc.SetOutputSize(0);
        uint8_t parts[CSetupData::kChannels];
        for (int channel = 0; channel < CSetupData::kChannels; ++channel)
            parts[channel] = static_cast<uint8_t>(doc.GetChannelPart(channel));
        uint32_t result = 0;
        {
            // The libraries read the codec's part images; the whole image
            // goes before they run.
            CByteStream smf;
            if (!WriteToolImage({doc, codec, lists, options, kTunletFile, parts}, smf, result)) return 0;
        }
        doc.SetStmSize(codec);
        // Notes left out are said once per channel and reason: a voice no
        // part has room for, a drum key the library has no voice for, a note
        // the library leaves out for a later one of its channel at its tick,
        // and a note the library ties into a sounding note of its pitch.
        // A reason's message has a form for one note, for notes of one key
        // and for notes of several keys (the same where it names the keys
        // with their notes).
        const struct {
            const std::map<int, CNotesLeftOut>& lost;
            int many;
            int oneKey;
            int one;
            bool keyCounts;
        } reasons[] = {
            {codec.GetPartNotesLost(), kMsgPartNotesLeftOut, msg::kPartNotesOfKeyLeftOut, msg::kPartNoteLeftOut, false},
            {codec.GetPartDrumKeysLost(), kMsgPartDrumKeysLeftOut, msg::kPartNotesOfDrumKeyLeftOut,
             msg::kPartDrumKeyLeftOut, false},
            {codec.GetPartChordNotes(), msg::kTunletChordNotesLeftOut, msg::kTunletChordNotesOfKeyLeftOut,
             msg::kTunletChordNoteLeftOut, false},
            {codec.GetPartEmptyNotes(), msg::kTunletEmptyNotesLeftOut, msg::kTunletEmptyNotesOfKeyLeftOut,
             msg::kTunletEmptyNoteLeftOut, false},
            {codec.GetNotesTiedInParts(), msg::kNotesTiedInPart, msg::kNotesTiedInPart, msg::kNoteTiedInPart, true},
        };
        for (int channel = 0; channel < CSetupData::kChannels; ++channel) {
            for (const auto& reason : reasons) {
                const auto loss = reason.lost.find(channel);
                if (loss == reason.lost.end() || loss->second.count == 0) continue;
                const CNotesLeftOut& notes = loss->second;
                AppMessageBox(notes.MessageOf(reason.one, reason.oneKey, reason.many),
                              {channel + 1, notes.count, reason.keyCounts ? notes.KeyCountList() : notes.KeyList()});
            }
        }
        ReportChannelsInNoPart(codec.GetChannelNotesOutsideParts());
        SayTunletMessagesLeftOut(doc, codec);
        SayZr35ProgramsAfterNotes(doc, Zr35File::kTunlet);

        // Chip modes 1 and 2 have no Tunlet library of their own and get no
        // output block, so the library refuses them.
        const chip::Profile& row = chip::ProfileOf(chipMode);
        const int type = row.UsesConverters() ? row.tunletConverter : cnvtype::kZr5OrvaTunlet;
        const bool outputBlock = chip::IsZr35(chipMode);
        const uint32_t modeBits = ModeBits(doc.GetZR3ModeSetting());
        uint32_t flags = 0;
        uint32_t last = 0;
        bool converted = true;
        uint64_t total = 0;
        std::vector<CnvVoiceChange> voiceChanges;
        for (int part = 1; part <= 4 && converted; ++part) {
            // The library reads the part's own bytes, which leave the codec.
            CByteStream partImage;
            codec.TakePartImage(part, partImage);
            if (partImage.GetSize() == 0) continue;
            const std::size_t inputSize = static_cast<std::size_t>(partImage.GetSize());
            flags |= TimebaseFlag(20) | (options.compress ? CNV_FLAG_COMPRESS : 0) | modeBits;
            CCnvLibrary library;
            std::vector<uint8_t> output;
            last = library.ConvertBytes(type, CCnvLibrary::kTo, partImage.GetData(), inputSize,
                                        outputBlock ? 2 * uint64_t(inputSize) : 0, flags, output);
            if (!CNV_SUCCEEDED(last)) {
                converted = false;
                break;
            }
            images[part - 1]->Write(output.data(), last);
            TakePartVoiceChanges(library.GetVoiceChanges(type), parts, part, voiceChanges);
            total += last;
            doc.SetOutputSize(static_cast<int>(std::min<uint64_t>(total, INT_MAX)));
        }

        if (converted) {
            SayTunletVoiceChanges(doc, std::move(voiceChanges), codec.GetPartDrumSetsChanged());
            ReportConverterWarnings(type, flags);
        } else {
            ReportConverterError(type, last, flags);
        }
        // Parts that play no note at all make no song: nothing is saved.
        if (converted && codec.GetPartNotesWritten() == 0) {
            AppMessageBox(kMsgNoPartNotes);
            return 0;
        }
        return converted ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int COutputImageBuilders::BuildMobileImageZR3(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options)
{
    IAppServices& app = App();
    const ChipMode chipMode = app.GetZRMode();
    const ContentsClass contentsClass = app.GetContentsClass();
    const int maker = app.GetMakerID();
    try {
        ScopedBusyDialog busy(kBusyBuild);
        COwnedItemLists lists;
        if (!PrepareLists(doc, lists)) return 0;
        CToolSmfCodec codec(&doc);
        CByteStream smf;
        uint32_t result = 0;
        if (!WriteToolImage({doc, codec, lists, options, kMldFile}, smf, result)) return 0;

        const int modeSetting = doc.GetZR3ModeSetting();
        if (contentsClass == contents::kClass1 || contentsClass == contents::kClass7) {
            CSmfVoiceUsage usage;
            CLibrarySongChecker checker;
            const int mono = modeSetting == 1 || modeSetting == 2 ? 1 : 0;
            if (!usage.Scan(smf.GetData(), static_cast<std::size_t>(smf.GetSize()), mono, nullptr, &checker)) return 0;
            if (usage.GetResultFlags() & CSmfVoiceUsage::kLimitExceeded) {
                AppMessageBox(kMsgMonoOverflow);
                return 0;
            }
            if (contentsClass == contents::kClass1 && usage.GetStreamPcmFormats() != 0) {
                AppMessageBox(kMsgNo8BitPcm);
                return 0;
            }
        }

        std::vector<uint8_t> input = BytesOf(smf);
        uint32_t flags = ModeBits(modeSetting);
        const int mobileType = app.GetProfileInt("Setting", "Mobile Type", 1);
        if (mobileType == 2 || mobileType == 3)
            flags |= CNV_MOBILE_TYPE_2;
        else if (mobileType != 0)
            flags |= CNV_MOBILE_TYPE_1;
        const int type = MobileConverterType(chipMode, contentsClass, maker);

        CCnvLibrary library;
        std::vector<uint8_t> output;
        const uint32_t converted = library.ConvertBytes(type, CCnvLibrary::kTo, input, 4 * uint64_t(input.size()), flags, output);
        if (!CNV_SUCCEEDED(converted)) {
            ReportConverterError(type, converted, flags);
            return 0;
        }
        image.Write(output.data(), converted);
        ReportConverterWarnings(type, flags);
        doc.SetOutputSize(static_cast<int>(converted));

        if (chipMode == chip::kZr5 && (contentsClass == contents::kClass1 || contentsClass == contents::kClass7) && (maker == 2 || maker == 5)) {
            uint8_t report[4] = {};
            const uint32_t answer = library.GetCnvReport(report, sizeof report, type);
            if (answer != 0) {
                if (answer == CNV_ERR_FAILED) AppMessageBox(kMsgReportFailed);
                if (answer == CNV_ERR_OUTPUT_OVERFLOW) AppMessageBox(kMsgReportInadequate);
                return 0;
            }
            doc.SetCnvReportValue(report);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// ---------------------------------------------------------------------------

void InstallOutputImageBuilderSet(bool install)
{
    static COutputImageBuilders builders;
    InstallOutputImageBuilders(install ? &builders : nullptr);
}
