#pragma once
#include "playback/playback_host.h"

class CZR1Doc;

// The open song as the playback engine reads it: a thin adapter over the
// document, made for the document that is open at the moment the engine
// asks (the main frame keeps one and points it at the current document).
class CPlaybackDocument final : public IPlaybackDocument {
public:
    explicit CPlaybackDocument(CZR1Doc* doc = nullptr) : m_doc(doc) {}
    void SetDocument(CZR1Doc* doc) { m_doc = doc; }
    CZR1Doc* Document() const { return m_doc; }

    const CMidiEventList& GetMidiList() const override;
    float TicksToMs(int tick) const override;
    void GetSetupBlock(uint8_t* block) override;
    int GetMarkerPoint(int kind) const override;
    bool IsPlayRangeOn() const override;
    int GetPlayRangeStart() const override;
    int GetPlayRangeEnd() const override;
    int IsModified(int mask) const override;
    void SetModified(int kind) override;
    // The ZR-2 ORVA image of the song, as a ZR-2 save writes it; false when
    // it cannot be built.
    bool BuildOrvaImage(const uint8_t* setupBlock, std::vector<uint8_t>& image) override;
    int GetGvScriptSetId() const override;
    int GetGvScriptSetType() const override;

private:
    CZR1Doc* m_doc;
};
