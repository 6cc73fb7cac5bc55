#pragma once
// MMMG (the Tunlet) and its INFO child.
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_chunk.h"
#include "converters/orva_tunlet/orva_sequence_chunk.h"
#include "converters/orva_tunlet/orva_voice_chunks.h"

#include <memory>
#include <string>

namespace orva_cnv {

class IOrvaSongInfo;

class COrvaInfoChunk : public COrvaChunk {
public:
    COrvaInfoChunk() : COrvaChunk(kIdInfo) {}
    // The text is the first 255 body bytes at most.
    void ParseBody(CByteStream& body) override;
    // The text's characters up to its terminator.
    void WriteBody(CByteStream& out) const override;
    // At most 255 characters of the Tunlet information text.
    void SetText(const IOrvaSongInfo& info);
    void SetText(const std::string& text);
    std::string GetText() const { return m_text; }

private:
    char m_text[256] = {};
};

class COrvaTunletChunk : public COrvaChunk {
public:
    explicit COrvaTunletChunk(const COrvaChipParams& chip = kBuildChip)
        : COrvaChunk(kIdTunlet), m_chip(chip), m_format(chip.formatByte) {}

    // Format byte (not the build's own: -1), step byte (any value reads as
    // 20), then INFO, VOIC, SEQU by identifier in any order (a repeated one
    // replaces the earlier); other children skipped.
    void ParseBody(CByteStream& body) override;
    // Format, step, then INFO, VOIC when attached, SEQU when attached and
    // not empty.
    void WriteBody(CByteStream& out) const override;

    void SetInfo(std::unique_ptr<COrvaInfoChunk> info) { m_info = std::move(info); }
    void SetVoice(std::unique_ptr<COrvaVoiceChunk> voice) { m_voice = std::move(voice); }
    void SetSequence(std::unique_ptr<COrvaSequenceChunk> sequence) { m_sequence = std::move(sequence); }
    const COrvaInfoChunk* GetInfo() const { return m_info.get(); }
    const COrvaVoiceChunk* GetVoice() const { return m_voice.get(); }
    const COrvaSequenceChunk* GetSequence() const { return m_sequence.get(); }

    uint8_t GetFormat() const { return m_format; }
    uint8_t GetStep() const { return m_step; }

private:
    COrvaChipParams m_chip;
    uint8_t m_format;
    uint8_t m_step = 20;
    std::unique_ptr<COrvaInfoChunk> m_info;
    std::unique_ptr<COrvaVoiceChunk> m_voice;
    std::unique_ptr<COrvaSequenceChunk> m_sequence;
};

} // namespace orva_cnv
