/*
 * Holds ZR-2 FM voices as raw 42-byte records and moves them between a linked list and a chunked
 * file image. Reading checks the chunk's id and size before it touches the list, derives each
 * voice's program from its place in the file, and then replaces voices by bank and program.
 * Writing works on sorted copies, so the list stays as it was. The list owns its voices through
 * plain pointers: whoever unlinks a voice must also delete it, and pointers handed out by the
 * lookups die with the voice.
 */
#include "core/voices/zr2_fm_voice.h"

#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "core/chunks/orva_chunk.h"
#include "platform/file_bytes.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {
constexpr uint32_t kFmId = sq::MakeChunkId('F', 'M', ' ', ' ');
constexpr uint32_t kAdpId = sq::MakeChunkId('A', 'D', 'P', ' ');
constexpr uint32_t kFmtId = sq::MakeChunkId('F', 'M', 'T', ' ');
constexpr int kErrBadFile = -1;
constexpr uint32_t kFmtEntrySize = 24;
} // namespace

int CZR2FmVoice::Clear()
{
    std::memset(m_bytes, 0, sizeof m_bytes);
    return 1;
}

void CZR2FmVoice::SetName(const CZR2FmVoice& other)
{
    std::memcpy(m_bytes, other.m_bytes, kNameSize);
}

void CZR2FmVoice::SetNameText(const char* text)
{
    std::memset(m_bytes, 0, kNameSize);
    if (text) std::memcpy(m_bytes, text, std::min<std::size_t>(std::strlen(text), kNameSize));
}

// A name that fills all 16 bytes has no terminator, so the search is bounded and the length falls
// back to 16.
std::string CZR2FmVoice::GetName() const
{
    const auto* end = static_cast<const uint8_t*>(std::memchr(m_bytes, 0, kNameSize));
    return std::string(reinterpret_cast<const char*>(m_bytes), end ? end - m_bytes : kNameSize);
}

void CZR2FmVoice::SetNameBytes(const uint8_t* name16)
{
    std::memcpy(m_bytes, name16, kNameSize);
}

void CZR2FmVoice::SetData(const uint8_t* data26)
{
    std::memcpy(m_bytes + kNameSize, data26, kDataSize);
}

// Only bit 2 decides the operator count, so the low two bits survive: ALG 6 becomes 2 for two
// operators, and ALG 1 becomes 5 for four.
void CZR2FmVoice::ConvertAlgorithm(int n)
{
    if (n == 2) SetALG(GetALG() & 3);
    else if (n == 4) SetALG((GetALG() & 3) | 4);
}

bool CZR2FmVoice::IsEmpty() const
{
    const uint8_t* d = GetData();
    if (d[3] != 0 || (d[4] & 3) != 0) return false;
    // Data byte 3 holds ALG and is known to be zero here, so the count is 2 and the loop covers
    // bytes 5 to 14. Bytes left over from operators 3 and 4, and the drum key, do not make a voice
    // count as filled.
    const int used = 5 * GetOperatorCount();
    for (int i = 0; i < used; ++i)
        if (d[5 + i] != 0) return false;
    return true;
}

unsigned ZR2BankToDisplay(unsigned bank)
{
    return bank >= 10 && bank <= 19 ? bank + 118 : bank;
}

// Undoes ZR2BankToDisplay for held banks 128 to 137: 130 gives 12.
unsigned CZR2FmVoiceList::DisplayToBank(unsigned bank)
{
    return bank >= 128 && bank <= 137 ? bank - 118 : bank;
}

void CZR2FmVoiceList::RemoveAll()
{
    CLinkListIter it(*this);
    void* p = nullptr;
    while (it.Step(p)) delete static_cast<CZR2FmVoice*>(p);
    // The base class holds untyped pointers, so the voices are deleted first, while the list can
    // still be walked.
    CLinkList::RemoveAll();
}

CZR2FmVoice* CZR2FmVoiceList::Find(unsigned bank, unsigned program) const
{
    CZR2FmVoiceListIter it(*this);
    CZR2FmVoice* v = nullptr;
    while (it.Step(v))
        if (v->GetBankNo() == bank && v->GetProgramNo() == program) return v;
    return nullptr;
}

// The table has 256 * 128 = 32768 places, null where no voice exists. Its pointers are borrowed
// from the list.
std::vector<const CZR2FmVoice*> CZR2FmVoiceList::FindAll() const
{
    std::vector<const CZR2FmVoice*> found(256 * 128, nullptr);
    CZR2FmVoiceListIter it(*this);
    CZR2FmVoice* v = nullptr;
    while (it.Step(v)) {
        const CZR2FmVoice*& first = found[std::size_t{v->GetBankNo()} * 128 + v->GetProgramNo()];
        // Keeps the earliest voice of a duplicated key, the one Find would return.
        if (!first) first = v;
    }
    return found;
}

bool CZR2FmVoiceList::RemoveVoice(unsigned bank, unsigned program)
{
    // Matches are gathered before any is unlinked, so the iterator never stands on a removed item.
    // Duplicates of the key all go.
    std::vector<CZR2FmVoice*> doomed;
    CZR2FmVoiceListIter it(*this);
    CZR2FmVoice* v = nullptr;
    while (it.Step(v))
        if (v->GetBankNo() == bank && v->GetProgramNo() == program) doomed.push_back(v);
    for (CZR2FmVoice* d : doomed) {
        Remove(d);
        delete d;
    }
    return !doomed.empty();
}

int CZR2FmVoiceList::SetVoice(unsigned bank, unsigned program, const CZR2FmVoice& voice)
{
    // The copy is taken before the removal because `voice` may itself be the list's voice of this
    // key, which RemoveVoice deletes.
    auto* copy = new CZR2FmVoice(voice);
    copy->SetBankNo(bank);
    copy->SetProgramNo(program);
    RemoveVoice(bank, program);
    AddTail(copy);
    return 1;
}

int CZR2FmVoiceList::ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, bytes)) return 0;
    return ReadImage(bytes.data(), bytes.size());
}

int CZR2FmVoiceList::ReadImage(const uint8_t* data, std::size_t size)
{
    // The stream takes its length as an int, so larger sizes are refused before the cast.
    if (size > 0x7FFFFFFF) return 0;
    try {
        CByteStream in(data, static_cast<int>(size));
        sq::COrvaChunk chunk(in);  // bytes after the first chunk are ignored
        const uint8_t* body = chunk.GetData();
        const uint32_t bodySize = chunk.GetSize();

        if (chunk.GetId() == kAdpId) {
            // Wave voices of the ZR-2: the program takes none of them over,
            // but the block must be well formed.
            CByteStream sub(body, static_cast<int>(bodySize));
            while (!sub.IsAtEnd()) {
                sq::COrvaChunk part(sub);
                if (part.GetId() == kFmtId && part.GetSize() % kFmtEntrySize != 0) throw kErrBadFile;
            }
            return 1;
        }
        if (chunk.GetId() != kFmId) throw kErrBadFile;
        // A voice takes 16 name bytes and 26 data bytes, so the body must be a multiple of 42. An
        // empty body passes and leaves the list unchanged.
        if (bodySize % CZR2FmVoice::kSize != 0) throw kErrBadFile;

        const uint32_t n = bodySize / CZR2FmVoice::kSize;
        const uint8_t* names = body;
        const uint8_t* records = body + CZR2FmVoice::kNameSize * static_cast<std::size_t>(n);
        // Each record goes in as SetVoice would put it: it replaces the
        // voices of its bank and program and goes to the end of the list.
        // Done record by record, that walks the list once a record; here the
        // keys are read first, the voices they replace leave the list in one
        // walk, and of the records of one key the last one goes in, in the
        // order of the file: the same list.
        constexpr uint32_t kNoRecord = UINT32_MAX;
        std::vector<uint16_t> keys(n);  // the bank as held times 128, plus the program
        unsigned counter = 0;
        // No bank byte equals -1, so the first record sets the counter too.
        int previousBank = -1;
        for (uint32_t i = 0; i < n; ++i) {
            const unsigned bank = records[CZR2FmVoice::kDataSize * static_cast<std::size_t>(i) + 1];
            // The program comes from the record's position in a run of equal banks, not from its
            // own program byte. Runs of banks 10 to 19 start at 13, others at 0, and a bank that
            // comes back later starts over.
            if (static_cast<int>(bank) != previousBank) counter = (bank >= 10 && bank <= 19) ? 13 : 0;
            previousBank = static_cast<int>(bank);
            // The first record of a run in file bank 12 gets 130 * 128 + 13 = 16653. The largest
            // key, 32767, fits 16 bits. The mask wraps a run that passes program 127 to 0, where
            // the later record wins.
            keys[i] = static_cast<uint16_t>(ZR2BankToDisplay(bank) * 128 + (counter & 0x7F));
            ++counter;
        }
        std::vector<uint32_t> last(256 * 128, kNoRecord);
        for (uint32_t i = 0; i < n; ++i) last[keys[i]] = i;
        RemoveItemsWhere([&](CZR2FmVoice* v) {
            if (last[std::size_t{v->GetBankNo()} * 128 + v->GetProgramNo()] == kNoRecord) return false;
            // The list does not free its voices, so the callback deletes the voice it reports for
            // removal.
            delete v;
            return true;
        });
        for (uint32_t i = 0; i < n; ++i) {
            if (last[keys[i]] != i) continue;
            auto v = std::make_unique<CZR2FmVoice>();
            std::memcpy(v->GetData(), records + CZR2FmVoice::kDataSize * static_cast<std::size_t>(i),
                        CZR2FmVoice::kDataSize);
            v->SetNameBytes(names + CZR2FmVoice::kNameSize * static_cast<std::size_t>(i));
            // Set after the copy of the data, since the key's bank and program must override the
            // bytes of the record: 16653 gives 130 and 13.
            v->SetBankNo(keys[i] / 128u);
            v->SetProgramNo(keys[i] % 128u);
            // The pointer is released only once the list has it, so a throwing AddTail does not
            // leak the voice.
            AddTail(v.get());
            v.release();
        }
        return 1;
    } catch (int) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CZR2FmVoiceList::BuildFmBlock(CByteStream& out) const
{
    if (out.GetSize() != 0) return 0;

    std::vector<CZR2FmVoice> copies;
    CZR2FmVoiceListIter it(*this);
    CZR2FmVoice* v = nullptr;
    while (it.Step(v)) copies.push_back(*v);
    // Groups each bank into one run, which is what ReadImage counts programs by. Equal keys keep
    // their list order.
    std::stable_sort(copies.begin(), copies.end(), [](const CZR2FmVoice& a, const CZR2FmVoice& b) {
        if (a.GetBankNo() != b.GetBankNo()) return a.GetBankNo() < b.GetBankNo();
        return a.GetProgramNo() < b.GetProgramNo();
    });
    std::vector<const CZR2FmVoice*> written;
    for (CZR2FmVoice& c : copies) {
        const unsigned bank = c.GetBankNo();
        if (bank >= 128 && bank <= 137) {
            c.SetBankNo(bank - 118);
            c.SetProgramNo(bank - 118 - 10);
        }
        // These pointers lead into `copies`, which must not grow or be sorted again from here on.
        if (!c.IsEmpty()) written.push_back(&c);
    }

    CByteStream body;
    // All names come first, then all data, as ReadImage expects: three voices give 48 bytes of
    // names and 78 of data.
    for (const CZR2FmVoice* c : written) body.Write(c->GetNameBytes(), CZR2FmVoice::kNameSize);
    for (const CZR2FmVoice* c : written) body.Write(c->GetData(), CZR2FmVoice::kDataSize);
    sq::COrvaChunk chunk(kFmId);
    // The size is read before Detach hands the buffer over.
    const uint32_t size = static_cast<uint32_t>(body.GetSize());
    chunk.SetData(body.Detach(), size);
    chunk.Write(out);
    return 1;
}
