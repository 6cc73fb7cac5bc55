// The tempo and timebase edits of the document; the song's time is kept by
// CSongTiming (core/document/song_timing.h).
#include "core/document/zr1_doc.h"

#include "core/services/app_services.h"
#include "strings/string_ids.h"

#include <cstdio>
#include <string>

int CZR1Doc::QuantizeTempoForTimebase(int tempo, int timebaseMs)
{
    const int quantized = QuantizeTempo(tempo, timebaseMs);
    if (quantized != tempo) {
        // The table tempo is the next slower one (the slowest entry for a
        // tempo below the table): the song lasts longer, or shorter, by the
        // ratio of the two, which the message gives.
        const bool slower = quantized < tempo;
        const double change = (slower ? double(tempo) / quantized - 1.0 : 1.0 - double(tempo) / quantized) * 100.0;
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.1f %%", change);
        AppMessageBox(slower ? msg::kTempoAdjusted : msg::kTempoRaisedToTable, {tempo, quantized, std::string(percent)});
        SetTempo(quantized);
    }
    return quantized;
}

int CZR1Doc::SetTimebaseMs(int timebaseMs)
{
    m_events.Timing().SetTimebaseMs(timebaseMs);
    m_events.Timing().SetTempo(CSongTiming::QuantizeTempo(m_events.Timing().GetTempo(), timebaseMs));
    m_events.Timing().SetTimebaseOption(4);
    SetModified(0);
    return 1;
}
