/*
 * Answers the playback engine's questions about the open song by passing them to the document in
 * m_doc. The constructor or SetDocument supplies that pointer, which is borrowed and must stay
 * valid while it is set here. The plain forwarding calls need a document to be set; BuildOrvaImage
 * also copes with none by returning false.
 */
#include "app/playback_document.h"

#include "core/chunks/byte_stream.h"
#include "core/services/output_image_services.h"
#include "core/document/zr1_doc.h"
#include "formats/output_image_builders.h"

#include <algorithm>

const CMidiEventList& CPlaybackDocument::GetMidiList() const { return m_doc->GetMidiList(); }

float CPlaybackDocument::TicksToMs(int tick) const { return m_doc->TicksToMs(tick); }

void CPlaybackDocument::GetSetupBlock(uint8_t* block) { m_doc->GetSetupBlock(block, 0); }

int CPlaybackDocument::GetMarkerPoint(int kind) const { return m_doc->GetMarkerPoint(kind); }

bool CPlaybackDocument::IsPlayRangeOn() const { return m_doc->IsPlayRangeOn() != 0; }

int CPlaybackDocument::GetPlayRangeStart() const { return m_doc->GetPlayRangeStart(); }

int CPlaybackDocument::GetPlayRangeEnd() const { return m_doc->GetPlayRangeEnd(); }

int CPlaybackDocument::IsModified(int mask) const { return m_doc->IsModified(mask); }

void CPlaybackDocument::SetModified(int kind) { m_doc->SetModified(kind); }

bool CPlaybackDocument::BuildOrvaImage(const uint8_t* setupBlock, std::vector<uint8_t>& image)
{
    // Emptied before the first test, so a false return leaves no bytes of an earlier image with
    // the caller.
    image.clear();
    if (!m_doc || !setupBlock) return false;
    // The image a ZR-2 save writes, built from the block the engine took.
    COutputChannelBlock block{};
    // Reads block.size() bytes, so the caller's setup block must hold at least that many.
    std::copy_n(setupBlock, block.size(), block.begin());
    CByteStream stream;
    try {
        if (!COutputImageBuilders::BuildOrvaImageZR2(*m_doc, stream, block) || stream.GetSize() <= 0) return false;
    } catch (...) {
        // Out of memory while the image was written: no image to send.
        return false;
    }
    // The bytes are copied out because the stream goes when the function returns.
    image.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    return true;
}

int CPlaybackDocument::GetGvScriptSetId() const { return int(m_doc->GetGvScriptSet().GetChannel()); }

int CPlaybackDocument::GetGvScriptSetType() const { return int(m_doc->GetGvScriptSet().GetType()); }
