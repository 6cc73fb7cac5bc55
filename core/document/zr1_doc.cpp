#include "core/document/zr1_doc.h"

#include "core/services/app_services.h"
#include "core/document/archive.h"
#include "core/services/chip_profile.h"
#include "core/document/song_file_limit.h"
#include "platform/file_path.h"
#include "platform/user_language.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

CZR1Doc::CZR1Doc()
{
    SetChipMode(App().GetZRMode());

    // Defaults, in the order the reset expects to find them.
    m_zr1LoadTempoOption = 2;
    m_changeFlags = 2;
    m_loadMessages = 1;
    m_loading = 1;
    CSongTiming& timing = m_events.EditTiming();
    timing.SetTempo(200);
    timing.SetDivision(480);
    timing.SetBeatsPerMeasure(4);
    timing.SetTimebaseMs(0);
    timing.SetTimebaseMicros(0);
    timing.SetTimebaseOption(0);
    m_upperRange = 0;
    m_playRangeOn = 0;
    m_playRangeStart = m_playRangeEnd = 0;
    m_imageReady = 1;
    // The voice assign map is made reset, and DeleteContents resets it again.
    ResetStreamPcmSlots();
    ResetSetupData();
    for (int ch = 0; ch < kChannels; ++ch) m_channels.SetChannelMute(ch, 0);
    m_stmMute = 0;

    DeleteContents();

    for (int& point : m_markerPoints) point = -1;
    m_compress = 0;
    m_changeFlags = 2;
    m_reportFlag = m_optionWord = m_convReportWord = 0;
    m_partVoicesFlag = 1;
    m_redecode = 0;
    SetContentsLanguageCodes();
}

CZR1Doc::~CZR1Doc()
{
    DeleteContents();
}

int CZR1Doc::GetUserLanguageCode()
{
    switch (platform::PrimaryLangId(platform::GetUserDefaultLangID())) {
    case 4: return 3;
    case 7: case 9: case 10: case 12: case 16: case 22: return 1;
    case 17: return 0;
    case 18: return 2;
    default: return 255;
    }
}

int CZR1Doc::SetChipMode(ChipMode mode)
{
    const chip::Profile& row = chip::ProfileOf(mode);
    if (row.IsKnown()) {
        m_channelCount = row.channels;
        m_voiceSlotCount = row.voiceSlots;
        m_basicWaveSlotCount = row.basicWaveSlots;
        m_usableChannels = row.usableChannels;
        m_setupVoiceCount = row.setupVoices;
        m_loadChannelMask = row.loadChannelMask;
    }
    for (int ch = 0; ch < m_usableChannels && ch < kChannels; ++ch) m_channelScratch[ch] = 0;
    return 1;
}

void CZR1Doc::DeleteOutputImages()
{
    for (auto& image : m_images) image.reset();
}

void CZR1Doc::DeleteContents()
{
    // 1. Time base, tempo and the simple song state. The timing is taken
    // through the events' gate first: a player that walks this song stops
    // before anything of it changes (the reset is also the document's end).
    CSongTiming& timing = m_events.EditTiming();
    m_notices.clear();
    m_programChangesHeld.reset();
    m_loading = 1;
    timing.SetTempo(200);
    timing.SetDivision(480);
    timing.SetBeatsPerMeasure(4);
    timing.SetTimebaseMs(0);
    m_convFlagA = 0;
    m_convFlagB = 0;
    m_playRangeOn = 0;
    m_playRangeStart = m_playRangeEnd = 0;
    m_stateBlock = CStateBlock();

    // 2. Song information for the current chip mode and contents class.
    ResetContentsInfo();

    // 3. Voices, waves and setup.
    m_alShareMode = 0;
    ResetVoiceAssignMap();
    ResetStreamPcmSlots();
    ResetSetupData();
    m_voiceUse.ClearMasks();

    // 4. The default voice in entry 0, and the per-channel state.
    if (chip::ProfileOf(App().GetZRMode()).IsKnown()) AssignVoice(0, 0, 0, 0, 0);
    for (int ch = 0; ch < kChannels; ++ch) {
        m_channels.SetChannelMute(ch, 0);
        ResetChannelSetup(ch);
        m_tunletParts[ch] = 0;
        m_voiceUse.ClearUsage(ch);
    }

    // 5. Owned blocks and images.
    DeleteBasicWaveforms();
    m_stmMute = 0;
    m_gvChannel = -1;
    DeleteOutputImages();

    // 6. Figures, markers and the path.
    m_figures.SetOutputSize(0);
    ClearDensity(1);
    ClearStmSize(0);
    m_channels.SetEditLock(0);
    m_imageReady = 1;
    m_events.EditTiming().SetLoadDivision(480);
    m_path.clear();
    for (int& point : m_markerPoints) point = -1;
    m_q00Tick = m_q0fTick = -1;
    m_startOffsetMs = 0;

    // 7. The main frame's views of the song.
    MainFrame().RefreshSectionCombo();
    MainFrame().ApplyVolumeBar();
    ClearVamUndoStack();

    // 8. Flags.
    m_changeFlags = 2;
    SetGVMapState(0, 0);

    // 9. Events and loaded objects. The kept edit refers to these events.
    DropKeptEditCommand();
    m_events.ClearEvents(); // the tempo points go with the events
    m_loadList.DeleteAll();
    m_objectList.DeleteAllItems();

    // 10, 11. GV data.
    m_gvScripts.Reset();
    if (App().GetProfileInt("Setting", "GVSG", 0) != 0) App().WriteProfileInt("Setting", "GVType", 0);

    // 12.
    m_loadKind = 0;
}

void CZR1Doc::SetModified(int kind)
{
    if (kind == 0) m_notices.clear();
    switch (kind) {
    case 0: m_changeFlags |= 3; break;
    case 3: m_changeFlags &= ~1; break;
    case 4: m_changeFlags &= ~2; break;
    default: m_changeFlags |= kind; break;
    }
    DropKeptEditCommand();
}

int CZR1Doc::SetPathName(const std::string& path)
{
    std::string full;
    if (!platform::GetFullPathName(path, full)) return 0;
    m_path = full;
    return 1;
}

int CZR1Doc::OnOpenDocument(const std::string& path)
{
    CArchive archive(CArchive::load, path);
    switch (platform::ReadFileBytesBounded(path, archive.Bytes(), kMaxSongFileBytes)) {
    case platform::FileReadFailure::kNone: break;
    case platform::FileReadFailure::kNotRegular: AppMessageBox(msg::kOpenNotRegularFile, {path}); return 0;
    case platform::FileReadFailure::kTooLarge:
        AppMessageBox(msg::kOpenFileTooLarge, {static_cast<int>(kMaxSongFileBytes >> 20)});
        return 0;
    default: return 0;
    }
    DeleteContents();
    try {
        Serialize(archive);
    } catch (...) {
        DeleteContents();
        return 0;
    }
    SetPathName(path);
    return 1;
}

int CZR1Doc::OpenWithOptions(const std::string& path, int channelMask, int timebaseOption)
{
    m_loadChannelMask = channelMask & 0xFFFF;
    m_events.EditTiming().SetTimebaseOption(timebaseOption);
    return OnOpenDocument(path);
}

int CZR1Doc::OpenOrvaWithOptions(const std::string& path, int option, int compress)
{
    (void)option; // the load dialog's option is not kept
    m_compress = compress;
    return OnOpenDocument(path);
}

int CZR1Doc::SetTempo(int tempo)
{
    m_events.EditTiming().SetTempo(tempo);
    SetModified(0);
    return 1;
}

int CZR1Doc::SetTimebaseMicros(int micros)
{
    if (micros <= 0 || micros > 0xFFFFFF) return 0;
    m_events.EditTiming().SetTimebaseMicros(micros);
    return 1;
}

int CZR1Doc::GetStartOffsetMs() const
{
    return MainFrame().GetPlayState() == 1 ? m_startOffsetMs : 0;
}
