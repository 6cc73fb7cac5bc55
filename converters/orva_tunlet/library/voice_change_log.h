#pragma once
// The program changes whose voice the last conversion to a Tunlet file
// plays otherwise than its input selects (the entry "GetZRxVoiceChanges"):
// as its reader reads them (a drum set above 9 as set 2, the melody bank's
// LSB 10 as LSB 1) and as its voice passes play them (a melody bank LSB
// above 10 as 0, a drum set's LSB as 0, a drum set above 10 as set 0). Kept in storage of a fixed size from one call to
// the next: the first CNV_VOICE_CHANGES_KEPT in full, the others counted.
// Calls must not overlap, as for the other static tables.
#include "converters/cnv_interface.h"
#include "converters/cnv_voice_change_store.h"
#include "converters/orva_tunlet/song/cnv_song.h"

#include <cstdint>
#include <map>

namespace orva_cnv {

class CVoiceChangeLog {
public:
    void Clear() { m_store.Clear(); }
    // The voices the image's program changes select, as the song's reader
    // kept them (none outside a conversion).
    void SetSongVoices(const std::map<const CMidiItem*, CCnvSong::SongVoice>* voices) { m_songVoices = voices; }
    // A kept program change `item` of `channel` (0 to 3): the bank and
    // program the input selects (the reader's record of the item, else the
    // ones given; 0xFF where none) and the ones the file plays. Kept only
    // when they differ.
    void Note(const CMidiItem& item, int channel, uint8_t songMsb, uint8_t songLsb, uint8_t songProgram, uint8_t msb,
              uint8_t lsb, uint8_t program)
    {
        if (m_songVoices) {
            const auto found = m_songVoices->find(&item);
            if (found != m_songVoices->end()) {
                songMsb = found->second.msb;
                songLsb = found->second.lsb;
                songProgram = found->second.program;
            }
        }
        const uint32_t tick = item.m_tick;
        const uint8_t readMsb = songMsb == CNV_NO_BANK ? 0 : songMsb;
        const uint8_t readLsb = songLsb == CNV_NO_BANK ? 0 : songLsb;
        if (readMsb == msb && readLsb == lsb && songProgram == program) return;
        CnvVoiceChange change{};
        change.tick = tick;
        change.channel = static_cast<uint8_t>(channel);
        change.songMsb = songMsb;
        change.songLsb = songLsb;
        change.songProgram = songProgram;
        change.msb = msb;
        change.lsb = lsb;
        change.program = program;
        m_store.Add(change);
    }
    // Copies up to `capacity` changes; answers how many there are.
    uint32_t CopyTo(CnvVoiceChange* records, uint32_t capacity) const { return m_store.CopyTo(records, capacity); }

private:
    CCnvVoiceChangeStore m_store;
    const std::map<const CMidiItem*, CCnvSong::SongVoice>* m_songVoices = nullptr;
};

// The one log of the library.
CVoiceChangeLog& VoiceChangeLog();

} // namespace orva_cnv
