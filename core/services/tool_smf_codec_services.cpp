/*
 * Keeps the replaceable codec factory and words the place of a codec's program failure for the
 * batch details.
 */
#include "core/services/tool_smf_codec_services.h"

#include "core/document/song_clock.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

class AbsentCodecFactory final : public IToolSmfCodecFactory {
public:
    // Callers must test for this null before using a codec.
    std::unique_ptr<IToolSmfCodec> CreateCodec(CZR1Doc&) override { return nullptr; }
};

AbsentCodecFactory g_absentCodecs;
IToolSmfCodecFactory* g_codecs = &g_absentCodecs;

} // namespace

IToolSmfCodecFactory& ToolSmfCodecs() { return *g_codecs; }

void InstallToolSmfCodecs(IToolSmfCodecFactory* factory)
{
    g_codecs = factory ? factory : &g_absentCodecs;
}

void SayProgramFailurePlace(const IToolSmfCodec& codec, const CZR1Doc& song)
{
    int channel = 0;
    uint32_t tick = 0;
    uint64_t ms = 0;
    if (!codec.GetProgramFailure(channel, tick, ms)) return;
    // The items start at the play range's start.
    const uint64_t songTick = uint64_t{tick} + static_cast<uint64_t>(std::max(song.GetPlayRangeStart(), 0));
    // A sum beyond 32 bits is held at UINT32_MAX, since narrowing it would name an early tick.
    const std::string when = SongTickTimeText(song, static_cast<uint32_t>(std::min<uint64_t>(songTick, UINT32_MAX)), ms);
    // Channels count from 0 in the codec and from 1 in the message.
    App().BatchDetail(App().LoadMessageText(str::kProgramChangePlace, {channel + 1, when}));
}
