/*
 * Signs a finished file and classifies the signature of one being read, both through a view that
 * keeps CNTI, OPDA and the first MMMG as stored. Signing takes two passes: the file is written
 * with blank check digits, the digits are computed over that image, and the file is written again
 * with them filled in. The order of the digits matters, because the contents CRC covers the OPDA
 * bytes that hold the Tunlet digits. Checking repeats the same sums over the stored bytes and
 * compares the digits.
 */
#include "converters/orva_tunlet/orva_signature.h"

#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/orva_crc.h"
#include "converters/orva_tunlet/orva_file_chunk.h"
#include "converters/orva_tunlet/orva_song_info.h"

#include <cctype>

namespace orva_cnv {

namespace {

// Each digit is one nibble of the CRC XORed with its mask, so a mask must stay within 0 to 15 to
// index the hexadecimal table.
constexpr int kSigMaskHigh = 0x6;
constexpr int kSigMaskLow = 0xB;

// Rebuilds the eight header bytes in front of the body, so the CRC also covers the identifier and
// the size.
void AppendChunk(CByteStream& out, uint32_t id, const Bytes& body)
{
    out.WriteDwordBE(id);
    out.WriteDwordBE(static_cast<uint32_t>(body.size()));
    if (!body.empty()) out.Write(body.data(), body.size());
}

uint16_t SigCrc(const CByteStream& bytes)
{
    return CalcSigCrc16(static_cast<std::size_t>(bytes.GetSize()), bytes.GetData());
}

// The two version digits as a number, read as far as they are digits.
int VersionOf(const std::string& text)
{
    // Stops at the first character that is no digit: "17" in places 2 and 3 gives 1, then 17,
    // while "1x" gives 1. The text needs at least two characters; the caller has already checked
    // for six.
    int value = 0;
    for (std::size_t i = 2; i < 4 && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

COrvaSigFile::COrvaSigFile(CByteStream& reader, const COrvaChipParams& chip) : COrvaChunk(kIdFile)
{
    const uint32_t id = reader.ReadDwordBE();
    const uint32_t size = reader.ReadDwordBE();
    m_body = ReadBytes(reader, size);
    m_id = id;

    CByteStream body(m_body.data(), static_cast<int>(m_body.size()));
    m_cnti.Read(body);
    uint32_t next = 0;
    // OPDA counts only directly after CNTI. Anywhere else it is skipped below, and every item
    // lookup then finds nothing.
    if (PeekId(body, next) && next == kIdOptionalData) m_opda.Read(body);
    // Two bytes follow the last chunk, so the loop ends at exactly two left, not at zero.
    while (body.GetRemaining() != 2) {
        if (!PeekId(body, next)) {
            body.Seek(2, 0);
            throw kErrReadPastEnd;
        }
        if (next == kIdTunlet && !m_tunlet) {
            auto tunlet = std::make_unique<COrvaTunletChunk>(chip);
            tunlet->Read(body);
            SetTunlet(std::move(tunlet));
        } else {
            SkipChunk(body);
        }
    }
}

// Walks two levels: blocks with an 8-byte header, and in those whose fourth byte is 0xFF, items of
// a two-byte tag, a two-byte length (high byte first) and the value. With a block at 0 and a first
// item of 6 bytes, the value is at offset 12 and the next item at 18. The tag is one digit, so n
// must be 0 to 9.
bool COrvaSigFile::FindSigItem(int n, std::size_t& offset, std::size_t& length) const
{
    const Bytes& body = m_opda.GetBody();
    const uint8_t tag[2] = {'A', static_cast<uint8_t>('0' + n)};
    std::size_t pos = 0;
    while (body.size() - pos >= 8) {
        const uint8_t* head = body.data() + pos;
        const std::size_t size = (std::size_t(head[4]) << 24) | (std::size_t(head[5]) << 16) |
                                 (std::size_t(head[6]) << 8) | head[7];
        pos += 8;
        // An overlong block ends the whole search, as the place of the next one is unknown. The
        // test also keeps pos within the body, so the unsigned subtraction in the loop condition
        // cannot wrap.
        if (size > body.size() - pos) return false;
        if (head[3] == 0xFF) {
            std::size_t item = pos;
            const std::size_t blockEnd = pos + size;
            while (blockEnd - item >= 4) {
                const uint8_t* p = body.data() + item;
                const std::size_t valueLength = (std::size_t(p[2]) << 8) | p[3];
                // An overlong item gives up this block only; the search goes on with the next.
                if (valueLength > blockEnd - item - 4) break;
                if (p[0] == tag[0] && p[1] == tag[1]) {
                    offset = item + 4;
                    length = valueLength;
                    return true;
                }
                item += 4 + valueLength;
            }
        }
        pos += size;
    }
    return false;
}

std::string COrvaSigFile::GetSigItem(int n) const
{
    std::size_t offset = 0, length = 0;
    if (!FindSigItem(n, offset, length)) return std::string();
    std::string text(reinterpret_cast<const char*>(m_opda.GetBody().data() + offset), length);
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

// Tells an item with an empty value from an absent one; GetSigItem returns an empty string for
// both.
bool COrvaSigFile::HasSigItem(int n) const
{
    std::size_t offset = 0, length = 0;
    return FindSigItem(n, offset, length);
}

int COrvaSigFile::SetSigItem(int n, const std::string& text)
{
    std::size_t offset = 0, length = 0;
    if (!FindSigItem(n, offset, length) || length <= 4) return 0;
    // The item keeps its length, so the sizes around it stay valid: a 6-byte value takes two
    // characters, at its bytes 4 and 5, and longer text is cut.
    const std::size_t count = std::min(text.size(), length - 4);
    Bytes& body = m_opda.GetBody();
    for (std::size_t i = 0; i < count; ++i) body[offset + 4 + i] = static_cast<uint8_t>(text[i]);
    return static_cast<int>(count);
}

uint16_t COrvaSigFile::CalcTunletCrc() const
{
    if (!m_tunlet) return 0;
    CByteStream bytes;
    // Signs the stored body, not a rewritten one, so children the parser skipped and the step byte
    // as read count too.
    AppendChunk(bytes, m_tunlet->GetId(), m_tunlet->GetBody());
    return SigCrc(bytes);
}

uint16_t COrvaSigFile::CalcContentsCrc()
{
    // The digits cannot cover themselves, so they are blanked first. This changes the view: read
    // A2 before calling this.
    SetSigItem(2, "  ");
    CByteStream bytes;
    AppendChunk(bytes, m_cnti.GetId(), m_cnti.GetBody());
    if (!m_opda.GetBody().empty()) AppendChunk(bytes, m_opda.GetId(), m_opda.GetBody());
    return SigCrc(bytes);
}

std::string SigCheckDigits(uint16_t crc)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    // Only bits 8 to 11 and 0 to 3 enter the digits: 0x1234 gives 2 XOR 6 = 4 and 4 XOR 0xB = F,
    // so "4F".
    digits += kHex[((crc >> 8) & 0x0F) ^ kSigMaskHigh];
    digits += kHex[(crc & 0x0F) ^ kSigMaskLow];
    return digits;
}

void WriteSignedFile(COrvaFileChunk& file, IOrvaSongInfo& info, CByteStream& out)
{
    const COrvaChipParams& chip = file.GetChip();
    // The first image carries the prefix and blanks: texts left from an
    // earlier signing would give A2 digits that no longer match.
    info.SetSignatureText(0, std::string());
    info.SetSignatureText(2, std::string());

    BuildFileCrcTable();
    file.WriteContentsInfo(info);
    CByteStream first;
    file.Write(first);
    first.Rewind();

    COrvaSigFile view(first, chip);
    BuildSigCrcTable();
    const std::string tunletDigits = SigCheckDigits(view.CalcTunletCrc());
    // The final file carries the real A0 digits, so they must be in the view before the contents
    // CRC is taken, or a later check of A2 would fail.
    view.SetSigItem(0, tunletDigits);
    const std::string contentsDigits = SigCheckDigits(view.CalcContentsCrc());

    const std::string prefix = GetSigPrefix(chip);
    info.SetSignatureText(0, prefix + tunletDigits);
    info.SetSignatureText(2, prefix + contentsDigits);
    file.WriteContentsInfo(info);
    file.Write(out);
}

COrvaSigCheck CheckSignature(CByteStream& reader, const COrvaChipParams& chip)
{
    COrvaSigCheck check;
    COrvaSigFile view(reader, chip);
    BuildSigCrcTable();
    const std::string a0 = view.GetSigItem(0);
    const std::string a2 = view.GetSigItem(2);

    if (a0.size() != 6 || a2.size() != 6) {
        // A1 is looked at too: a file with only that item counts as signed by another tool, not as
        // unsigned.
        const bool none = a0.empty() && a2.empty() && view.GetSigItem(1).empty();
        check.state = none ? CNV_ATSIG_NOT_FOUND : CNV_ATSIG_OTHER_TOOL;
        return check;
    }
    if (a0.compare(0, 4, a2, 0, 4) != 0 || a0.compare(0, 2, chip.sigPrefix) != 0) {
        check.state = CNV_ATSIG_OTHER_TOOL;
        return check;
    }
    const int version = VersionOf(a0);
    const int own = GetSigVersion(chip);
    if (version > own) {
        check.state = CNV_ATSIG_UPPER_VERSION;
        return check;
    }
    if (version < own) {
        check.state = CNV_ATSIG_LOWER_VERSION;
        // Another version returns before the digits are compared. Version 17 asks for unescaping;
        // 18 and later do not.
        check.unescape = version < 18;
        return check;
    }
    const std::string tunletDigits = SigCheckDigits(view.CalcTunletCrc());
    const std::string contentsDigits = SigCheckDigits(view.CalcContentsCrc());
    if (a0.compare(4, 2, tunletDigits) != 0 || a2.compare(4, 2, contentsDigits) != 0)
        check.state = CNV_ATSIG_ILLEGAL_MAGIC;
    return check;
}

} // namespace orva_cnv
