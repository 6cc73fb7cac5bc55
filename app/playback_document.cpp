#include "app/playback_document.h"

#include "core/zr1_doc.h"

CMidiEventList& CPlaybackDocument::GetMidiList() { return m_doc->GetMidiList(); }

float CPlaybackDocument::TicksToMs(int tick) const { return m_doc->TicksToMs(tick); }

void CPlaybackDocument::GetSetupBlock(uint8_t* block) { m_doc->GetSetupBlock(block, 0); }

int CPlaybackDocument::GetMarkerPoint(int kind) const { return m_doc->GetMarkerPoint(kind); }

bool CPlaybackDocument::IsPlayRangeOn() const { return m_doc->IsPlayRangeOn() != 0; }

int CPlaybackDocument::GetPlayRangeStart() const { return m_doc->GetPlayRangeStart(); }

int CPlaybackDocument::GetPlayRangeEnd() const { return m_doc->GetPlayRangeEnd(); }

int CPlaybackDocument::IsModified(int mask) const { return m_doc->IsModified(mask); }

void CPlaybackDocument::SetModified(int kind) { m_doc->SetModified(kind); }

bool CPlaybackDocument::BuildOrvaImage(const uint8_t*, std::vector<uint8_t>& image)
{
    image.clear();
    return false;
}

int CPlaybackDocument::GetGvScriptSetId() const { return int(m_doc->GetGvScriptSet().GetChannel()); }

int CPlaybackDocument::GetGvScriptSetType() const { return int(m_doc->GetGvScriptSet().GetType()); }
