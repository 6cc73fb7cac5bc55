// The tempo and timebase edits of the document; the song's time is kept by
// CSongTiming (core/document/song_timing.h).
#include "core/document/zr1_doc.h"

#include "core/services/app_services.h"
#include "strings/string_ids.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// A tempo in quarter notes a minute as the messages show it: whole, or with
// one decimal when it is not.
std::string TempoText(double tempo)
{
    char text[32];
    if (std::fabs(tempo - std::round(tempo)) < 0.05)
        std::snprintf(text, sizeof text, "%.0f", tempo);
    else
        std::snprintf(text, sizeof text, "%.1f", tempo);
    return text;
}

} // namespace

int CZR1Doc::QuantizeTempoForTimebase(int tempo, int timebaseMs)
{
    const int quantized = QuantizeTempo(tempo, timebaseMs);
    // The song's own tempo: its file's, before that became a whole number
    // of quarter notes a minute and was raised to the table's slowest.
    const uint32_t fileMicros = m_events.Timing().GetFileQuarterMicros();
    m_events.EditTiming().SetFileQuarterMicros(0);
    const double own = fileMicros ? 60000000.0 / fileMicros : double(tempo);
    if (quantized > 0 && own > 0) {
        // The table tempo is the next slower one (the slowest entry for a
        // tempo below the table), or a whole tempo the file's rounds up to:
        // the song lasts longer, or shorter, by the ratio of the two, which
        // the message gives whenever it reaches the tenth of a percent the
        // message shows.
        const bool slower = quantized < own;
        const double change = (slower ? own / quantized - 1.0 : 1.0 - own / quantized) * 100.0;
        if (change >= 0.1) {
            char percent[32];
            std::snprintf(percent, sizeof percent, "%.1f %%", change);
            const int slowest = QuantizeTempo(1, timebaseMs);
            const int id = slower           ? msg::kTempoAdjusted
                           : own < slowest  ? msg::kTempoRaisedToTable
                                            : msg::kTempoRoundedUp;
            AppMessageBox(id, {TempoText(own), quantized, std::string(percent)});
        }
    }
    if (quantized != tempo) SetTempo(quantized);
    return quantized;
}

int CZR1Doc::SetTimebaseMs(int timebaseMs)
{
    m_events.EditTiming().SetTimebaseMs(timebaseMs);
    m_events.EditTiming().SetTempo(CSongTiming::QuantizeTempo(m_events.Timing().GetTempo(), timebaseMs));
    m_events.EditTiming().SetTimebaseOption(4);
    SetModified(0);
    return 1;
}
