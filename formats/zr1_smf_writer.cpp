// The ZR-1 song as a Standard MIDI File.
#include "formats/zr1_smf_writer.h"

#include "core/chunks/byte_stream.h"
#include "core/document/contents_info.h"
#include "core/chunks/midi_item.h"
#include "core/document/zr1_doc.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"
#include "platform/code_page.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace ts = sq::toolsmf;

// Thrown for a delta time or length that no variable-length quantity holds,
// or a division no header holds; caught with everything else at the
// writer's boundary.
constexpr int kErrTooLong = -1;

// The ZR-1/ZR-2 load takes nothing slower than this; 60,000,000 / 9 is the
// longest quarter note the file's 24-bit tempo can then have to carry.
constexpr int kSlowestTempo = 9;

constexpr uint8_t kMetaTrackName = 0x03;
constexpr uint8_t kMetaSmpteOffset = 0x54;
constexpr uint8_t kMetaTempo = 0x51;

constexpr int kBlockBank = 0;
constexpr int kBlockProgram = 16;
constexpr int kBlockVolume = 32;
// The banks of the chips' voice map besides bank 0: the user voices and
// the drum sets.
constexpr int kUserBank = 124;
constexpr int kDrumBank = 125;
constexpr int kMaxSoundingNotes = 32;

// The rehearsal-mark number of part marks 1 to 7 (2 is left unused).
constexpr uint8_t kRehearsalNumber[7] = {0, 1, 3, 4, 5, 6, 7};

class CTrackWriter {
public:
    explicit CTrackWriter(CByteStream& out) : m_out(out) {}

    // The delta from the last event to `tick`; a tick before it counts as 0.
    void Delta(uint32_t tick)
    {
        if (!WriteVlq(m_out, tick > m_last ? tick - m_last : 0)) throw kErrTooLong;
    }
    void MoveTo(uint32_t tick) { m_last = std::max(m_last, tick); }
    void Bytes(const uint8_t* data, std::size_t size) { m_out.Write(data, size); }
    void Bytes(std::initializer_list<uint8_t> bytes) { m_out.Write(bytes.begin(), bytes.size()); }
    // A meta event with its length as a quantity and its text.
    void MetaText(uint8_t type, std::string_view text)
    {
        Bytes({0xFF, type});
        if (!WriteVlq(m_out, static_cast<uint32_t>(text.size()))) throw kErrTooLong;
        m_out.Write(text.data(), text.size());
    }
    CByteStream& Out() { return m_out; }

private:
    CByteStream& m_out;
    uint32_t m_last = 0;
};

// The notes sounding, each to be ended with a note-on of velocity 0. The used
// entries stand first, ordered by end tick; entries of equal end keep their
// order. Once 32 notes sound, a note of a channel and key that still sounds
// is tied into that key's sound: the key's last end moves to the later of the
// two, and the note is not written. A note of a key that does not sound takes
// a new entry however many notes sound: beyond the 32, each channel and key
// sounds once at most.
class CNoteTable {
public:
    enum class Added { kSounds, kTied };

    Added Add(uint8_t channel, uint8_t key, uint32_t end)
    {
        if (m_used >= kMaxSoundingNotes) {
            Entry* last = nullptr;
            for (Entry& e : m_entries)
                if (e.channel == channel && e.key == key && (!last || e.end >= last->end)) last = &e;
            if (last) {
                last->end = std::max(last->end, end);
                Arrange();
                return Added::kTied;
            }
        }
        auto free = std::find_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.channel < 0; });
        if (free == m_entries.end()) free = m_entries.insert(m_entries.end(), Entry{});
        *free = {channel, key, end};
        ++m_used;
        Arrange();
        return Added::kSounds;
    }
    // Writes the ends of the notes ending at or before `tick` (all of them
    // with `all`), in table order.
    void EndUntil(CTrackWriter& track, uint32_t tick, bool all)
    {
        for (Entry& e : m_entries) {
            if (e.channel < 0 || (!all && e.end > tick)) continue;
            track.Delta(e.end);
            track.Bytes({static_cast<uint8_t>(0x90 | e.channel), e.key, 0x00});
            track.MoveTo(e.end);
            e.channel = -1;
            --m_used;
        }
    }

private:
    struct Entry {
        int channel = -1;
        uint8_t key = 0;
        uint32_t end = 0;
    };
    void Arrange()
    {
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            if (a.channel < 0 || b.channel < 0) return a.channel >= 0 && b.channel < 0;
            return a.end < b.end;
        });
    }
    std::vector<Entry> m_entries = std::vector<Entry>(kMaxSoundingNotes);
    int m_used = 0;
};

// The maker's lyric header: "KFln", the language code, then title, composer,
// lyricist, arranger, artist and the sixth text, separated by ':'. A text
// without a language code has the second ':' directly after the first; a
// code whose second character is zero cuts the text there. Escaped
// backslashes and commas are written as the plain characters, read from left
// to right (a backslash pair and a comma give a backslash and a comma).
std::string LyricHeader(const CContentsText& texts)
{
    const std::string language = texts.GetLanguage();
    std::string text(ts::kHeaderTextPrefix);
    text += ':';
    if (language[0] != 0) {
        text += language;
        text += ':';
    } else {
        text += ':';
    }
    const std::string* fields[] = {&texts.GetTitle(),    &texts.GetComposer(), &texts.GetLyricist(),
                                   &texts.GetArranger(), &texts.GetArtist(),   &texts.GetSixthText()};
    for (size_t i = 0; i < std::size(fields); ++i) {
        if (i) text += ':';
        text += *fields[i];
    }
    text.resize(std::strlen(text.c_str()));

    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The trail byte of a double-byte character can be a backslash; it
        // escapes nothing.
        if (platform::IsDbcsLeadByte(platform::kCodePageAnsi, static_cast<unsigned char>(text[i])) &&
            i + 1 < text.size()) {
            plain += text[i++];
        } else if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == ',')) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

// The division the song is timed at, which the file's ticks count: ticks a
// quarter note, 1 to 0x7FFF (a header's division of 0 times nothing, one
// with the top bit set counts SMPTE frames). Throws for any other.
uint16_t FileDivision(const CZR1Doc& doc)
{
    const int division = doc.GetSongDivision();
    if (division < 1 || division > 0x7FFF) throw kErrTooLong;
    return static_cast<uint16_t>(division);
}

// Everything before the item list: the file and track heads, the song's
// texts, SMPTE offset, time signature, tempo and the start-up settings.
// Answers the position of the track length.
int WriteHead(CZR1Doc& doc, CTrackWriter& track, const uint8_t* block)
{
    CByteStream& out = track.Out();
    const int lengthPosition = ts::WriteImageHead(out, FileDivision(doc));

    const CContentsInfo& info = doc.GetContentsInfo();
    const CContentsText& texts = info.GetTexts();
    if (!texts.GetTitle().empty()) {
        track.Delta(0);
        track.MetaText(kMetaTrackName, texts.GetTitle());
    }
    if (!info.GetCopyright().empty()) {
        track.Delta(0);
        track.MetaText(ts::kMetaCopyright, info.GetCopyright());
    }
    const std::string header = LyricHeader(texts);
    if (header.size() >= 7) {
        track.Delta(0);
        track.MetaText(ts::kMetaText, header);
    }

    track.Bytes({0x00, 0xFF, kMetaSmpteOffset, 0x05, 0x60, 0x00, 0x00, 0x00, 0x00});
    track.Bytes({0x00, 0xFF, ts::kMetaTimeSignature, 0x04, static_cast<uint8_t>(doc.GetBeatsPerMeasure()), 0x02,
                 0x18, 0x08});
    // A tempo below the slowest the ZR-1/ZR-2 load takes is written as that
    // one: 0 has no quarter-note length and 1 to 3 give one beyond 24 bits.
    const int tempo = std::max(doc.GetTempo(), kSlowestTempo);
    const uint32_t quarter = 60000000u / static_cast<uint32_t>(tempo);
    track.Bytes({0x00, 0xFF, kMetaTempo, 0x03, static_cast<uint8_t>(quarter >> 16), static_cast<uint8_t>(quarter >> 8),
                 static_cast<uint8_t>(quarter)});

    const int channels = std::clamp(doc.GetUsableChannelCount(), 0, CSetupData::kChannels);
    for (int c = 0; c < channels; ++c) {
        const uint8_t bank = block[kBlockBank + c];
        const uint8_t program = block[kBlockProgram + c];
        const uint8_t volume = block[kBlockVolume + c];
        if (bank == CSetupData::kUnset || program == CSetupData::kUnset || volume == CSetupData::kUnset) continue;
        // A channel that starts in a user or drum bank selects it before its
        // program, or the file would play the program of bank 0; the
        // channel block folds the bank into other values, so the bank and
        // program are taken from the channel's voice. Bank 0 and a bank LSB
        // of 0 need no select.
        const int msb = doc.GetChannelBankMSB(c);
        if (msb == kUserBank || msb == kDrumBank) {
            track.Bytes({0x00, static_cast<uint8_t>(0xB0 | c), 0x00, static_cast<uint8_t>(msb)});
            if (const int lsb = doc.GetChannelBankLSB(c) & 0x7F; lsb != 0)
                track.Bytes({0x00, static_cast<uint8_t>(0xB0 | c), 0x20, static_cast<uint8_t>(lsb)});
            track.Bytes({0x00, static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(doc.GetChannelProgram(c) & 0x7F)});
        } else {
            track.Bytes({0x00, static_cast<uint8_t>(0xC0 | c), program});
        }
        track.Bytes({0x00, static_cast<uint8_t>(0xB0 | c), ts::kVolumeController, volume});
    }
    return lengthPosition;
}

// One item of the list; true when it wrote an event. A note tied into a
// sounding note of its key is counted in `tied`.
bool WriteItem(CTrackWriter& track, CNoteTable& notes, const CMidiItem& item, std::map<int, CNotesLeftOut>& tied)
{
    const int mark = item.GetSkipMark();
    const uint32_t tick = item.m_tick;
    if (mark == 0) {
        const uint8_t status = item.GetByte(0);
        switch (status & 0xF0) {
        case 0x90:
            // A note never ends before it starts.
            if (notes.Add(status & 0x0F, item.GetByte(1) & 0x7F, std::max(item.GetEndTime(), tick)) ==
                CNoteTable::Added::kTied) {
                tied[status & 0x0F].Add(item.GetByte(1) & 0x7F);
                return false;
            }
            track.Delta(tick);
            track.Bytes(item.GetData(), item.m_length);
            return true;
        case 0xB0:
            track.Delta(tick);
            track.Bytes(item.GetData(), item.m_length);
            return true;
        case 0xC0:
            track.Delta(tick);
            track.Bytes({status, item.GetByte(1)});
            return true;
        default:
            return false;
        }
    }
    if (mark >= 1 && mark <= 7) {
        track.Delta(tick);
        track.Bytes({0xFF, ts::kMetaSequencer, 0x04, 0x43, 0x7B, 0x02, kRehearsalNumber[mark - 1]});
        return true;
    }
    if (mark == ts::kMarkStart || mark == ts::kMarkStop) {
        track.Delta(tick);
        ts::WriteCuePoint(track.Out(), mark == ts::kMarkStart ? ts::kCueStart : ts::kCueStop);
        return true;
    }
    return false;
}

// The items of one write, deleted however it ends.
struct OwnedItems {
    CMidiItemList list;
    OwnedItems() = default;
    OwnedItems(const OwnedItems&) = delete;
    OwnedItems& operator=(const OwnedItems&) = delete;
    ~OwnedItems() { list.DeleteAllItems(); }
};

} // namespace

int WriteSmfZR1(CZR1Doc& doc, CByteStream& out, const uint8_t (&setupBlock)[CSetupData::kChannelBlockSize],
                std::map<int, CNotesLeftOut>& tiedAtCap)
{
    tiedAtCap.clear();
    try {
        uint8_t block[CSetupData::kChannelBlockSize];
        std::memcpy(block, setupBlock, sizeof block);
        CTrackWriter track(out);
        CNoteTable notes;
        int result = 0;
        int lengthPosition = 0;
        {
            OwnedItems items;
            // The list first: it brings the start-up settings in the block to
            // the play-range start. The head selects the channels' banks as
            // MIDI has them.
            result = doc.makeMidiList(items.list, block, 0, true);
            lengthPosition = WriteHead(doc, track, block);
            if (result) {
                CMidiItemListIter walk(items.list);
                CMidiItem* item = nullptr;
                while (walk.Step(item)) {
                    notes.EndUntil(track, item->m_tick, false);
                    if (WriteItem(track, notes, *item, tiedAtCap)) track.MoveTo(item->m_tick);
                }
            }
        }
        notes.EndUntil(track, 0, true);

        if (!WriteVlq(out, FileDivision(doc))) throw kErrTooLong;
        ts::WriteEndOfTrack(out);
        ts::PatchTrackLength(out, lengthPosition);
        return result;
    } catch (...) {
        out.Seek(0, 0);
        tiedAtCap.clear();
        return 0;
    }
}
