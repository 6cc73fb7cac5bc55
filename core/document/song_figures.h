#pragma once
#include <string>

#include "core/document/density_samples.h"

class IToolSmfCodec;

// The figures measured of the song: the event density and the stream-PCM
// size of the last tool SMF image with their samples, the length text, the
// device RAM results and the report bar's words of the Tunlet parts, and the
// converted size. Owned by the song document, which measures and shows them;
// this class only keeps them.
class CSongFigures {
public:
    static constexpr int kParts = 4;

    // Valid, error, average, maximum, peak time and GV-interval flag 0 (the
    // duration too with clearDuration), samples deleted.
    void ClearDensity(int clearDuration);
    // The density samples alone deleted (the figures stay).
    void ClearDensitySamples() { m_densitySamples.RemoveAll(); }
    // Peak rate and time -1, samples deleted.
    void ClearStmSize();
    // Takes the density figures and samples of a codec that read an image
    // (only valid and error when it failed its analysis); nothing without a
    // codec.
    void TakeDensity(IToolSmfCodec* codec);
    // Takes the stream-PCM size figures and samples of a codec that wrote an
    // image.
    void TakeStmSize(IToolSmfCodec& codec);

    int IsDensityValid() const { return m_density[kDensValid]; }
    int IsDensityError() const { return m_density[kDensError]; }
    int GetAverageDensity() const { return m_density[kDensAverage]; }
    int GetMaxDensity() const { return m_density[kDensMaximum]; }
    int GetDensityPeakTime() const { return m_density[kDensPeakTime]; }
    int GetDensityDurationMs() const { return m_density[kDensDuration]; }
    int GetDensityGvFlag() const { return m_density[kDensGvFlag]; }
    int GetStmPeakRate() const { return m_stmSize[0]; }
    int GetStmPeakTime() const { return m_stmSize[1]; }
    const CDensitySampleList& GetDensitySamples() const { return m_densitySamples; }
    const CStmSizeSampleList& GetStmSizeSamples() const { return m_stmSizeSamples; }

    // The density figures and samples as a rebuild in place keeps them, and
    // putting them back.
    struct CDensityCopy {
        int figures[7] = {};
        CDensitySampleList samples;
    };
    void CopyDensity(CDensityCopy& out) const;
    void RestoreDensity(const CDensityCopy& copy);

    const std::string& GetLengthText() const { return m_lengthText; }
    void SetLengthText(const std::string& text) { m_lengthText = text; }

    int GetUsedRam() const { return m_usedRam; }
    void SetUsedRam(int bytes) { m_usedRam = bytes; }
    // Parts 1-4; other parts answer 0 and are not stored.
    int GetPartRam(int part) const { return IsPart(part) ? m_partRam[part - 1] : 0; }
    void SetPartRam(int part, int bytes) { if (IsPart(part)) m_partRam[part - 1] = bytes; }
    int GetPartWord(int part) const { return IsPart(part) ? m_partWords[part - 1] : 0; }
    void SetPartWord(int part, int value) { if (IsPart(part)) m_partWords[part - 1] = value; }

    int GetOutputSize() const { return m_outputSize; }
    void SetOutputSize(int size) { m_outputSize = size; }

private:
    enum DensityFigure { kDensValid, kDensError, kDensAverage, kDensMaximum, kDensPeakTime, kDensDuration, kDensGvFlag };
    static bool IsPart(int part) { return part >= 1 && part <= kParts; }

    int m_density[7] = {};
    int m_stmSize[2] = {-1, -1};
    CDensitySampleList m_densitySamples;
    CStmSizeSampleList m_stmSizeSamples;
    std::string m_lengthText;
    int m_usedRam = 0;
    int m_partRam[kParts] = {};
    int m_partWords[kParts] = {};
    int m_outputSize = 0;
};
