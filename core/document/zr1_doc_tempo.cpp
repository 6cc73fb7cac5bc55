// The tempo and timebase edits of the document; the song's time is kept by
// CSongTiming (core/document/song_timing.h).
#include "core/document/zr1_doc.h"

#include "core/services/app_services.h"
#include "strings/string_ids.h"

int CZR1Doc::QuantizeTempoForTimebase(int tempo, int timebaseMs)
{
    const int quantized = QuantizeTempo(tempo, timebaseMs);
    if (quantized != tempo) {
        AppMessageBox(msg::kTempoAdjusted);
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
