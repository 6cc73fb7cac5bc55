#include "formats/orva_import_host.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/services/app_services.h"
#include "core/chunks/byte_stream.h"
#include "core/voices/fm_voice_bank.h"
#include "formats/orva_event_reader.h"
#include "formats/orva_event_reader_ex.h"

namespace {
bool FmmModeOn()
{
    return MainFrame().GetFMMMode() != 0;
}
} // namespace

COrvaImportHost::COrvaImportHost(CByteStream& orvaImage, CFmVoiceBank& bank0, CFmVoiceBank& bank1,
                                 CByteStream& output)
    : m_image(orvaImage), m_bank0(bank0), m_bank1(bank1), m_output(output)
{
    m_image.Rewind();
    m_readerA.reset(new (std::nothrow) COrvaEventReader);
    m_readerB.reset(new (std::nothrow) COrvaEventReaderEx);
    if (!m_readerA || !m_readerB) throw -108;
}

COrvaImportHost::~COrvaImportHost() = default;

bool COrvaImportHost::Read(void* destination, uint32_t n, uint32_t& count)
{
    count = 0;
    const int remaining = m_image.GetRemaining();
    if (n == 0) return true;
    if (remaining <= 0) return false;
    if (uint32_t(remaining) >= n) {
        m_image.Read(destination, n);
        count = n;
        return true;
    }
    // A short read: what is left is copied, and the count says it is not
    // what was asked for.
    m_image.Read(destination, size_t(remaining));
    return true;
}

bool COrvaImportHost::Seek(int64_t position)
{
    const int64_t clamped = std::clamp<int64_t>(position, 0, m_image.GetSize());
    m_image.Seek(0, int(clamped));
    return true;
}

bool COrvaImportHost::GetVoice(int program, int bank, const uint8_t** record)
{
    const CFmVoiceBank& source = bank == 63 ? m_bank1 : m_bank0;
    std::memcpy(m_voice, source.GetEntry(program & 0x7F) + 20, sizeof m_voice);
    *record = m_voice;
    return true;
}

bool COrvaImportHost::Write(const void* bytes, uint32_t n)
{
    try {
        m_output.Write(bytes, n);
    } catch (int) {
        return false;
    }
    return true;
}

void COrvaImportHost::NoteSettled(const COrvaNoteOutcome& outcome)
{
    try {
        m_outcomes.push_back(outcome);
    } catch (const std::bad_alloc&) {
        // The image does not depend on it; only what is said of it is less.
    }
}

int COrvaImportHost::SetPartMark(const char* text)
{
    if (FmmModeOn()) return 1;
    return m_readerB->SetPartMarkFilter(text);
}

const COrvaReaderBase::NoteOutOfRange& COrvaImportHost::GetNoteOutOfRange() const
{
    return FmmModeOn() ? m_readerA->GetNoteOutOfRange() : m_readerB->GetNoteOutOfRange();
}

int COrvaImportHost::Run()
{
    m_outcomes.clear();
    int result;
    if (FmmModeOn()) {
        m_readerA->SetHost(this, this);
        result = m_readerA->Parse();
    } else {
        m_readerB->SetHost(this, this);
        result = m_readerB->Parse();
    }
    // The length word, whatever the result.
    const int n = m_output.GetPosition();
    m_output.Rewind();
    try {
        m_output.WriteWordBE(uint16_t(n));
    } catch (int) {
        // Only an output shorter than the word could need to grow.
    }
    m_output.Seek(1, n - 2);
    // A length word taken modulo 65,536 would make the image unusable.
    if (n > kZr1SongImageMaxSize && result >= 0) result = kOrvaErrImageTooLong;
    return result;
}
