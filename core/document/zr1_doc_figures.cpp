// Measuring the event density and stream-PCM size of the song; the figures
// are kept by CSongFigures.
#include "core/document/zr1_doc.h"

#include "core/services/app_services.h"
#include "core/services/editor_view_services.h"
#include "core/services/errors.h"
#include "core/services/stop_watch.h"
#include "core/services/tool_smf_codec_services.h"

#include <memory>
#include <new>
#include <utility>

namespace {

// Builds the song as a native image in memory and lets a codec measure it. Stream-PCM figures come
// from the codec that writes the image, while density needs a second codec that reads the finished
// image back. Both end in m_figures, and the open view is rebuilt only after that, so it draws the
// new figures.
void RebuildDensityView()
{
    if (IEventDensView* view = MainFrame().GetOpenEventDensView()) view->Rebuild();
}

void RebuildStmSizeView()
{
    if (IStmSizeView* view = MainFrame().GetOpenStmSizeView()) view->Rebuild();
}

// Writes the two lists as a tool SMF image with a codec loaded by `load`;
// the codec when the image was written, else null.
template <class Load>
std::unique_ptr<IToolSmfCodec> WriteImage(CZR1Doc& doc, CByteStream& image, COwnedItemLists& lists, uint8_t outputMode,
                                          Load load)
{
    std::unique_ptr<IToolSmfCodec> codec = ToolSmfCodecs().CreateCodec(doc);
    if (!codec) return nullptr;
    load(*codec);
    uint32_t result = 0;
    CStopWatch watch("CZR1Doc::makeZR3NativeFormat ZR3Native");
    watch.Start();
    const int written = codec->ConvertToZR3Native(image, lists.items, lists.pcmItems, &result, nullptr, outputMode);
    watch.Stop();
    // The codec is handed back rather than a flag because the caller takes the measured figures
    // from it.
    return written == 1 ? std::move(codec) : nullptr;
}

} // namespace

void CZR1Doc::ClearDensity(int clearDuration)
{
    m_figures.ClearDensity(clearDuration);
}

void CZR1Doc::ClearStmSize(int refresh)
{
    m_figures.ClearStmSize();
    if (refresh == 1) RebuildStmSizeView();
}

int CZR1Doc::SetEventDensity(IToolSmfCodec* codec)
{
    // A null codec is passed on as well, and the view is rebuilt either way; only the return value
    // tells the two cases apart.
    m_figures.TakeDensity(codec);
    RebuildDensityView();
    return codec ? 1 : 0;
}

int CZR1Doc::SetStmSize(IToolSmfCodec& codec)
{
    m_figures.TakeStmSize(codec);
    RebuildStmSizeView();
    return 1;
}

int CZR1Doc::CopyDensitySamples(CDensitySampleList& out) const
{
    // The target must come in empty, so copies are not mixed with samples from an earlier call.
    if (!out.IsEmpty()) return 0;
    out.AppendCopies(m_figures.GetDensitySamples());
    return 1;
}

int CZR1Doc::CopyStmSizeSamples(CStmSizeSampleList& out)
{
    if (!out.IsEmpty()) return 0;
    // A peak rate of -1 marks figures not yet measured, so the costly build runs only then and
    // later calls just copy.
    if (m_figures.GetStmPeakRate() == -1) {
        try {
            // The image the device would play must be writable first; it
            // measures the played notes. Then the whole song is measured at
            // the sequencer's timebase.
            FitGvNoteLength();
            CByteStream played;
            COwnedItemLists playedLists;
            uint8_t block[CSetupData::kChannelBlockSize];
            m_setupData.BuildChannelBlock(block);
            std::unique_ptr<IToolSmfCodec> first;
            if (MakeOutputMidiList(playedLists.items, playedLists.pcmItems, block, 1))
                first = WriteImage(*this, played, playedLists, 0, [&](IToolSmfCodec& c) {
                    // The timebase in whole milliseconds, rounded down: 4500 microseconds give 4.
                    LoadCodec(c, static_cast<uint32_t>(m_events.Timing().GetTimebaseMicros()) / 1000);
                });
            // The second pass runs only when the first image could be written. Its figures then
            // replace those of the first; if it fails, the first ones stay.
            if (first) {
                SetStmSize(*first);
                CByteStream whole;
                COwnedItemLists wholeLists;
                m_setupData.BuildChannelBlock(block);
                MakeOutputMidiList(wholeLists.items, wholeLists.pcmItems, block, 0);
                std::unique_ptr<IToolSmfCodec> codec = WriteImage(*this, whole, wholeLists, 0, [&](IToolSmfCodec& c) {
                    LoadCodec(c, static_cast<uint32_t>(m_events.Timing().GetTimebaseMs()));
                });
                if (codec) {
                    SetStmSize(*codec);
                    MainFrame().UpdateControlBar();
                }
            }
        } catch (...) {
            // No figures: the samples copied are those there were.
        }
    }
    out.AppendCopies(m_figures.GetStmSizeSamples());
    return 1;
}

int CZR1Doc::CopyTimeSignatures(CMidiEventList& out) const
{
    if (!out.empty()) return 0;
    for (const CMidiEvent* e : m_events.List()) {
        if (e->Classify() != kEventTimeSignature) continue;
        try {
            auto copy = std::make_unique<CMidiEvent>(*e);
            // The pointer is released only once the list holds it. If push_back throws, the copy
            // is still owned here and is freed.
            out.push_back(copy.get());
            copy.release();
        } catch (const std::bad_alloc&) {
            throw sq::kErrNoMemory;
        }
    }
    return 1;
}

// Works in two stages: write an image from the played notes, then read it back with a fresh codec
// that samples the density. A failure after the item list is built returns 0 and leaves the
// earlier figures in place; a song without notes clears them.
int CZR1Doc::makeZR3NativeFormatForDensity()
{
    CByteStream image;
    {
        // The inner block frees the item lists before the image is read back; only the image
        // outlives it.
        COwnedItemLists lists;
        uint8_t block[CSetupData::kChannelBlockSize];
        m_setupData.BuildChannelBlock(block);
        int notes = 0;
        try {
            notes = MakeOutputMidiList(lists.items, lists.pcmItems, block, 1);
        } catch (...) {
            // A throw while listing is treated like a song with no notes.
            notes = 0;
        }
        if (!notes) {
            ClearDensity(0);
            SetEventDensity(nullptr);
            return 0;
        }
        try {
            if (!WriteImage(*this, image, lists, 1, [&](IToolSmfCodec& c) {
                    LoadCodec(c, static_cast<uint32_t>(m_events.Timing().GetTimebaseMicros()) / 1000);
                }))
                return 0;
        } catch (...) {
            return 0;
        }
    }

    std::unique_ptr<IToolSmfCodec> reader = ToolSmfCodecs().CreateCodec(*this);
    if (!reader) return 0;
    try {
        // The window width is a user setting, 500 when none is stored. It is set before the
        // conversion, which does the sampling.
        reader->SetDensityWindow(static_cast<uint32_t>(App().GetProfileInt("Setting", "DensWidth", 500)));
        // Reading has to begin at the first byte of the image just written.
        image.Rewind();
        uint32_t result = 0;
        if (reader->ConvertFromZR3Native(image, &result, 1, 1) <= 0) return 0;
    } catch (...) {
        return 0;
    }
    return SetEventDensity(reader.get());
}

// Gives a codec all it needs from the document before a conversion. The microsecond timebase is
// taken from the song each time; only the millisecond one is chosen by the caller, as the
// measuring passes differ in it.
void CZR1Doc::LoadCodec(IToolSmfCodec& codec, uint32_t timebaseMs)
{
    codec.SetContentsInfo(m_contentsInfo);
    CSetupData setup;
    GetSetupData(setup);
    codec.SetSetupData(setup);
    codec.SetTimebaseMicros(static_cast<uint32_t>(m_events.Timing().GetTimebaseMicros()));
    codec.SetTimebaseMs(timebaseMs);
    codec.SetBeatsPerMeasure(m_events.Timing().GetBeatsPerMeasure());
    // Normalizing works on a local copy of the script set.
    CGvScriptSet scripts = m_gvScripts.Set();
    NormalizeGVScripts(scripts);
    codec.SetGvScriptSet(scripts);
}
