// The figures measured of the song, kept for the windows and the checks.
#include "core/document/song_figures.h"

#include "core/services/tool_smf_codec_services.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

namespace {

// Takes the density and stream-PCM results out of a codec and keeps them as plain ints with their
// own sample lists, so they can be shown, saved and restored later. Unsigned density values too
// large for an int are held at INT_MAX instead of turning negative.
int Figure(uint32_t value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

} // namespace

void CSongFigures::ClearDensity(int clearDuration)
{
    for (int figure : {kDensValid, kDensError, kDensAverage, kDensMaximum, kDensPeakTime, kDensGvFlag})
        m_density[figure] = 0;
    if (clearDuration) m_density[kDensDuration] = 0;
    m_densitySamples.RemoveAll();
}

void CSongFigures::ClearStmSize()
{
    m_stmSize[0] = m_stmSize[1] = -1;
    m_stmSizeSamples.RemoveAll();
}

void CSongFigures::TakeDensity(IToolSmfCodec* codec)
{
    if (!codec) return;
    m_density[kDensValid] = 1;
    m_density[kDensError] = codec->GetDensityError();
    // A failed analysis leaves the other figures and the samples as they were, so a caller that
    // wants them gone clears them first.
    if (m_density[kDensError]) return;
    const uint32_t duration = codec->GetDensityDurationMs();
    m_density[kDensDuration] = Figure(duration);
    // Bytes per second: 30,000 bytes over 20,000 ms give 1500. The product is formed in 64 bits
    // because the total times 1000 can exceed 32, and a zero duration gives 0 instead of a
    // division by zero.
    m_density[kDensAverage] =
        duration ? Figure(static_cast<uint32_t>(
                       std::min<uint64_t>(uint64_t{codec->GetDensityTotalBytes()} * 1000 / duration, UINT32_MAX)))
                 : 0;
    m_density[kDensMaximum] = Figure(codec->GetMaxDensity());
    m_density[kDensPeakTime] = Figure(codec->GetDensityFigure3());
    m_density[kDensGvFlag] = Figure(codec->GetDensityGvFlag());
    m_densitySamples.RemoveAll();
    codec->CopyDensitySamples(m_densitySamples);
}

void CSongFigures::TakeStmSize(IToolSmfCodec& codec)
{
    m_stmSize[0] = static_cast<int>(codec.GetStmPeakRate());
    m_stmSize[1] = static_cast<int>(codec.GetStmFigure2());
    m_stmSizeSamples.RemoveAll();
    codec.CopyStmSizeSamples(m_stmSizeSamples);
}

void CSongFigures::CopyDensity(CDensityCopy& out) const
{
    std::copy(std::begin(m_density), std::end(m_density), out.figures);
    // Samples are appended, so `out` should start empty or it will hold older ones as well.
    out.samples.AppendCopies(m_densitySamples);
}

void CSongFigures::RestoreDensity(const CDensityCopy& copy)
{
    std::copy(std::begin(copy.figures), std::end(copy.figures), m_density);
    m_densitySamples.RemoveAll();
    m_densitySamples.AppendCopies(copy.samples);
}
