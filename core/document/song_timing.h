#pragma once
#include "core/document/tempo_map.h"

#include <cstdint>

// The song's time: its tempo and division, the ZR-1/ZR-2 timebase and its
// load option, the ZR-3/ZR-5 timebase in microseconds and the tempo map, the
// beats per measure, and the conversions between ticks and milliseconds.
// Owned by the song document, which records the edits of its tempo and
// timebase; this class keeps the values and converts.
class CSongTiming {
public:
    int GetTempo() const { return m_tempo; }
    void SetTempo(int tempo) { m_tempo = tempo; }
    // The tempo the song's file gave, in microseconds per quarter note,
    // before it became a whole number of quarter notes a minute; 0 when the
    // song came from no such file.
    uint32_t GetFileQuarterMicros() const { return m_fileQuarterMicros; }
    void SetFileQuarterMicros(uint32_t micros) { m_fileQuarterMicros = micros; }
    // The song's division, and the division of the file it was loaded from.
    int GetDivision() const { return m_division; }
    void SetDivision(int division) { m_division = division; }
    int GetLoadDivision() const { return m_loadDivision; }
    void SetLoadDivision(int division) { m_loadDivision = division; }
    // ZR-1/ZR-2: the sequencer step in ms, and the timebase option of the
    // next load.
    int GetTimebaseMs() const { return m_timebaseMs; }
    void SetTimebaseMs(int ms) { m_timebaseMs = ms; }
    int GetTimebaseOption() const { return m_timebaseOption; }
    void SetTimebaseOption(int option) { m_timebaseOption = option; }
    int GetTimebaseMicros() const { return m_timebaseMicros; }
    void SetTimebaseMicros(int micros) { m_timebaseMicros = micros; }
    int GetBeatsPerMeasure() const { return m_beatsPerMeasure; }
    void SetBeatsPerMeasure(int beats) { m_beatsPerMeasure = beats; }
    CTempoMap& GetTempoMap() { return m_tempoMap; }
    const CTempoMap& GetTempoMap() const { return m_tempoMap; }

    // ZR-3/ZR-5: a tick's time and a time's tick through the tempo map
    // (rounding as CTempoMap; MsToTick rounds to the nearest tick).
    int TickToMs(int tick, int rounding) const;
    int MsToTick(int ms) const;
    // ZR-1/ZR-2: ticks and milliseconds at the song's tempo and division;
    // callers cut the result to an integer. 0 while tempo or division is 0.
    float TicksToMs(int ticks) const;
    float MsToTicks(int ms) const;
    // ZR-1/ZR-2: the tempo of an index counted from the fastest entry the
    // timebase can play (0 for an index out of that range), and the index of
    // the first playable tempo not above a tempo (the slowest entry when all
    // are above). ZR-3/ZR-5: the value itself. Other chip modes: 0.
    int GetTempoTableValue(int index) const;
    int GetTempoTableIndex(int tempo) const;
    // The playable tempo nearest below a tempo at a timebase (ms per step).
    static int QuantizeTempo(int tempo, int timebaseMs);
    // ZR-1/ZR-2: the step a song read from a file plays at; its tempo is the
    // table tempo of this step at or below its own.
    static constexpr int kLoadedSongStepMs = 4;

private:
    int m_tempo = 200;
    uint32_t m_fileQuarterMicros = 0;
    int m_division = 480;
    int m_loadDivision = 480;
    int m_timebaseMs = 0;
    int m_timebaseOption = 0;
    int m_timebaseMicros = 0;
    int m_beatsPerMeasure = 4;
    CTempoMap m_tempoMap;
};
