#pragma once
#include "core/services/modes.h"

#include <cstdint>
#include <memory>

class CNamedBlock;
class CSongEvents;
class CSongFigures;
class CVoiceAssignMap;
class IToolSmfCodec;

// The checks on the song: the device RAM its voices and waves take against
// the limit of the chip mode, the song and section lengths, and the density
// and GV limits before a play or an export. Owned by the song document; it
// reads the document's events, voice assign map, note flags, marker points
// and basic waveforms through references and keeps its results in the
// document's figures.
class CSongChecks {
public:
    static constexpr int kChannels = 16;
    static constexpr int kVamEntries = 512;
    static constexpr int kBasicWaveSlots = 32;
    static constexpr int kMarkerKinds = 10;

    CSongChecks(const CSongEvents& events, CSongFigures& figures, const CVoiceAssignMap& vam,
                const int (&noteFlags)[kChannels], const int& voiceSlotCount,
                const int (&markerPoints)[kMarkerKinds],
                const std::unique_ptr<CNamedBlock> (&basicWaves)[kBasicWaveSlots]);
    CSongChecks(const CSongChecks&) = delete;
    CSongChecks& operator=(const CSongChecks&) = delete;

    // Device RAM for voices and waves in bytes by chip mode, contents class
    // and maker.
    static int GetRamLimit();
    // RAM the used voices, waves, basic waveforms and the stream-PCM reserve
    // take; kept as the used RAM result.
    int GetUsedRamSize();
    // RAM of the voices chosen for Tunlet part 1-4 (0 for another part); kept
    // per part.
    int GetPartRamSize(int part);
    // Some channel of the channel events has notes.
    bool AnyChannelHasNotes() const;
    // A channel chose the voice assign map entry for the Tunlet part (never
    // for part 0).
    static bool IsEntryInPart(const CVoiceAssignMap& vam, int part, int entry);

    // The profile value "ZR-3_ModeSetting" of "Setting" (default 0), and the
    // contents information's mode setting from it: 1 gives 3, 2 gives 4,
    // anything else 2.
    static int GetZR3ModeSetting();
    static int GetModeSettingCode();

    // A tick's time with the hardware grid of "OutputFormat" 4 (the step is
    // then 1).
    uint32_t TickTimeMs(uint32_t tick, int rounding, uint32_t step, uint32_t limit) const;
    // The time in ms of the marker point of a kind (kind 0: the song start),
    // kept between the start and stop points; fromStart measures it from the
    // start point when both points are set.
    int GetMarkerTimeMs(int kind, int fromStart) const;
    // The end time in ms of the song, or of the section of a rehearsal mark
    // (1-7), kept between the start and stop points; fine measures to the
    // millisecond instead of the sequencer step.
    int GetSectionLengthMs(int kind, int fromStart, int fine) const;
    // Recomputes the length text and the main frame's position range for the
    // selected section; 0 with message 7058 when the section is longer than
    // 2,000,000 ms.
    int UpdateTotalLength();

    // ZR-3/ZR-5: the device and the density limits of the contents class,
    // each failure with its message; 1 when the song may be exported.
    int CheckBeforeExport();
    // ZR-3/ZR-5: the density limits of the contents class and the GV note
    // interval before a play, each failure with its message; 1 when the song
    // may play (always in the other chip modes).
    int CheckPlayLimits();
    // The density and GV checks of CheckBeforeExport on a codec's figures.
    static int CheckCodecFigures(IToolSmfCodec& codec);

private:
    int GetMarkerPoint(int kind) const;

    const CSongEvents& m_events;
    CSongFigures& m_figures;
    const CVoiceAssignMap& m_vam;
    const int (&m_noteFlags)[kChannels];
    const int& m_voiceSlotCount;
    const int (&m_markerPoints)[kMarkerKinds];
    const std::unique_ptr<CNamedBlock> (&m_basicWaves)[kBasicWaveSlots];
};

// The stream-PCM data rate in bytes per second that the handsets of the chip
// mode and contents class take; 0xFFFFFFFF for no limit.
uint32_t GetStmRateLimit();
// Whether a decoded song's contents information suits the installation and
// the chip mode; unsupported text code types are replaced in the codec's
// record (most with message 7059).
int CheckContentsCodeType(IToolSmfCodec& codec, ChipMode chipMode, ContentsClass contentsClass);
