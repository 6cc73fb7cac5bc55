// Feeds one image to every analysis of the tool SMF: the density scan, the
// part splitter, the channel spreader, the stream-PCM load scan and the
// voice-usage scan. The images the splitter and the spreader write must
// themselves parse.
#include "formats/smf_channel_spreader.h"
#include "formats/smf_density_scanner.h"
#include "formats/smf_part_splitter.h"
#include "formats/smf_stm_scanner.h"
#include "formats/smf_track.h"
#include "formats/smf_voice_usage.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class AcceptingChecker : public ISongChecker {
public:
    int RunMaxVoiceCheck(const uint8_t*, std::size_t, int, int, uint8_t& r1, uint8_t& r2, int& reason,
                         uint32_t& lib) override
    {
        r1 = 20;
        r2 = 10;
        reason = 0;
        lib = 0;
        return 1;
    }
};

void MustParse(const std::vector<uint8_t>& image)
{
    CSmfTrack track;
    if (!track.Parse(image.data(), static_cast<int>(image.size()))) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX / 4) return 0;
    try {
        CSmfDensityScanner density;
        density.Scan(data, size, 500, 9);

        const uint8_t table[16] = {1, 1, 2, 2, 3, 3, 4, 4, 1, 2, 3, 4, 0, 1, 9, 2};
        CSmfPartSplitter splitter;
        if (splitter.Split(data, size, table)) {
            for (int part = 1; part <= CSmfPartSplitter::kPartCount; ++part) {
                std::vector<uint8_t> out(static_cast<size_t>(splitter.GetPartSize(part)));
                if (out.empty()) continue;
                if (!splitter.CopyPart(part, out.data(), out.size())) std::abort();
                MustParse(out);
            }
        }

        CSmfChannelSpreader spreader;
        if (spreader.Spread(data, size)) {
            std::vector<uint8_t> out(static_cast<size_t>(spreader.GetOutputSize()));
            if (!spreader.CopyOutput(out.data(), out.size())) std::abort();
            MustParse(out);
        }

        CStmWaveTable waves;
        for (int id = 1; id <= CSmfStmScanner::kStreamWaves; id += 2)
            waves.SetWave(id, {static_cast<uint32_t>(4000 * id), static_cast<uint8_t>(id % 5), id % 3 == 0});
        CSmfStmScanner stm;
        stm.Scan(data, size, waves, 3);

        AcceptingChecker checker;
        CSmfVoiceUsage usage;
        usage.Scan(data, size, 0, nullptr, &checker);
    } catch (int) {
        // -108: a sample list could not grow.
    }
    return 0;
}
