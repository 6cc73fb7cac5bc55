#pragma once
// The host through which the two ORVA readers see a ZR-1 ORVA image held in
// memory, the application's two ZR-1 voice banks and the output stream that
// receives the ZR-1 song image. It picks reader A in the FMM mode and
// reader B otherwise, and writes the image's length into its first word
// when the run is over. One host serves one run.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "formats/orva_reader_base.h"
#include "formats/orva_reader_host.h"

class CByteStream;
class CFmVoiceBank;
class COrvaEventReader;
class COrvaEventReaderEx;

class COrvaImportHost : public COrvaReaderHost, public COrvaImageSink {
public:
    // Keeps the four references (none is owned; all must outlive the host),
    // rewinds the ORVA image and creates both readers (-108 is thrown when
    // they cannot be made). The output must be empty and at its start.
    COrvaImportHost(CByteStream& orvaImage, CFmVoiceBank& bank0, CFmVoiceBank& bank1, CByteStream& output);
    ~COrvaImportHost() override;
    COrvaImportHost(const COrvaImportHost&) = delete;
    COrvaImportHost& operator=(const COrvaImportHost&) = delete;

    bool Read(void* destination, uint32_t n, uint32_t& count) override;
    bool Seek(int64_t position) override;
    // Bank value 63 ("?") reads the second bank, any other the first; the
    // record is bytes 20 to 32 of the bank's voice (program AND 0x7F).
    bool GetVoice(int program, int bank, const uint8_t** record) override;
    // Runs reader A (FMM mode on) or reader B over the image, then writes
    // the output's length as a big-endian word over its first two bytes and
    // leaves the position at the end. Returns the reader's result; an image
    // too long for its length word fails with kOrvaErrImageTooLong.
    virtual int Run();
    // The first note of the last run outside its voice's octaves.
    const COrvaReaderBase::NoteOutOfRange& GetNoteOutOfRange() const;
    // Reader B's part filter ("PA" ...); in the FMM mode nothing is set and
    // the answer is 1.
    virtual int SetPartMark(const char* text);

    // Appends at the output's position; false when the output cannot grow.
    bool Write(const void* bytes, uint32_t n) override;
    // Keeps what the last run made of each note it scheduled, in order.
    void NoteSettled(const COrvaNoteOutcome& outcome) override;
    // Hands them over: the host keeps none.
    std::vector<COrvaNoteOutcome> TakeNoteOutcomes() { return std::move(m_outcomes); }

private:
    CByteStream& m_image;
    CFmVoiceBank& m_bank0;
    CFmVoiceBank& m_bank1;
    CByteStream& m_output;
    std::unique_ptr<COrvaEventReader> m_readerA;
    std::unique_ptr<COrvaEventReaderEx> m_readerB;
    uint8_t m_voice[13] = {};
    std::vector<COrvaNoteOutcome> m_outcomes;
};
