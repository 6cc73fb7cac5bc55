// The tool SMF codec object: its members, the codec mode, the inputs and
// outputs, and the operations both directions share (the merge of the two
// item lists, the redundant-pan check, the density analysis).
#include "formats/tool_smf_codec.h"

#include "core/services/app_services.h"
#include "core/services/stop_watch.h"
#include "formats/smf_density_scanner.h"

#include <unordered_map>

CToolSmfCodec::CToolSmfCodec(CZR1Doc* document)
    : m_document(document), m_mode(ModeOfContentsClass(App().GetContentsClass()))
{
    m_contentsInfo.SetDefaults(m_mode == 1 || m_mode == 6 ? contents::kClass4 : contents::kClass5);
}

CToolSmfCodec::~CToolSmfCodec()
{
    // Items left in the two lists die with the codec, so item pointers obtained through
    // GetItemList or GetPcmItemList must not be used after it.
    m_items.DeleteAllItems();
    m_pcmItems.DeleteAllItems();
}

int CToolSmfCodec::ModeOfContentsClass(ContentsClass contentsClass)
{
    switch (contentsClass) {
    case contents::kClass1:
    case contents::kClass7: return 1;
    case contents::kClass3: return 3;
    case contents::kClass4: return 4;
    case contents::kClass5: return 5;
    case contents::kClass6: return 6;
    case contents::kClass10: return 7;
    default: return 2;   // 2, 8 and every other class
    }
}

int CToolSmfCodec::SetContentsInfo(const CContentsInfo& info)
{
    m_contentsInfo.CopyFrom(info, ContentsClass());
    return 1;
}

int CToolSmfCodec::SetSetupData(const CSetupData& setup)
{
    m_setupData.CopyDeep(setup);
    return 1;
}

int CToolSmfCodec::SetGvScriptSet(const CGvScriptSet& set)
{
    // The class is asked for again here, while m_mode keeps the answer from construction.
    switch (App().GetContentsClass()) {
    case contents::kClass1:
    case contents::kClass5:
    case contents::kClass7:
        m_gvScriptSet = set;
        break;
    case contents::kClass2:
    case contents::kClass3:
    case contents::kClass8: {
        const uint8_t type = m_contentsInfo.GetContentsType();
        // For these classes the contents type decides. Without content, 0x35 becomes 0x34 and 0x37
        // becomes 0x36, and m_gvScriptSet stays as it was. With content, the set is taken only
        // under 0x35 or 0x37; under another type it is ignored, and the call still returns 1.
        if (!set.HasContent(1 | 2 | 4)) {
            // A song without GV leaves the GV contents types.
            if (type == 0x35) m_contentsInfo.SetContentsType(0x34);
            if (type == 0x37) m_contentsInfo.SetContentsType(0x36);
        } else if (type == 0x35 || type == 0x37) {
            m_gvScriptSet = set;
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

int CToolSmfCodec::MergeEventLists(const CMidiItemList& items, const CMidiItemList& pcmItems, CItemArray& out)
{
    // The array receives the lists' own item pointers. Channel ticks 0, 10 and stream ticks 0, 5,
    // 10 come out as channel 0, stream 0, stream 5, channel 10, stream 10.
    ForEachMerged(items, pcmItems, [&out](CMidiItem* item) { out.Add(item); });
    return 1;
}

namespace {

// The pan check, item by item in writing order: a pan message is redundant
// when a later item of its tick is the same pan message, so each one flags
// the equal message before it (unless that one carries a flag already).
class CPanCheck {
public:
    void See(CMidiItem& item)
    {
        if (item.GetSkipMark() != 0 || item.m_length < 3 || (item.GetByte(0) & 0xF0) != 0xB0 || item.GetByte(1) != 10)
            return;
        // The tick sits above the three message bytes, so keys match only for the same tick,
        // channel and value: B3 0A 40 at tick 480 (0x1E0) gives 0x1E0B30A40.
        const uint64_t key = (static_cast<uint64_t>(item.m_tick) << 24) |
                             (static_cast<uint64_t>(item.GetByte(0)) << 16) |
                             (static_cast<uint64_t>(item.GetByte(1)) << 8) | item.GetByte(2);
        // A reference to the map slot, null at the first sight of a key; the assignment below
        // writes through it, so the slot holds the latest such item.
        CMidiItem*& earlier = m_last[key];
        // Equal messages need not be adjacent: pans 64, 0, 64 on one channel at one tick flag the
        // first 64 and leave 0, 64, which ends at the same pan.
        if (earlier && earlier->GetFlagByte() == 0) earlier->SetFlagByte(1);
        earlier = &item;
    }

private:
    std::unordered_map<uint64_t, CMidiItem*> m_last;
};

} // namespace

int CToolSmfCodec::checkMidiList(CItemArray& items)
{
    CStopWatch watch("checkMidiList");
    watch.Start();
    CPanCheck check;
    for (CMidiItem* item : items) check.See(*item);
    watch.Stop();
    return 1;
}

void CToolSmfCodec::checkMidiLists(const CMidiItemList& items, const CMidiItemList& pcmItems)
{
    CStopWatch watch("checkMidiList");
    watch.Start();
    CPanCheck check;
    // The lists are const, but the items they point to are not: their flag bytes change here.
    ForEachMerged(items, pcmItems, [&check](CMidiItem* item) { check.See(*item); });
    watch.Stop();
}

int CToolSmfCodec::AnalyseDensity(const uint8_t* image, std::size_t size)
{
    // A channel is watched only for a set of type 1 with a channel of 0 to 15.
    const uint8_t watched = m_gvScriptSet.GetType() == 1 && m_gvScriptSet.GetChannel() <= 15
                                ? static_cast<uint8_t>(m_gvScriptSet.GetChannel())
                                : CSmfDensityScanner::kNoWatchedChannel;
    CSmfDensityScanner scanner;
    if (!scanner.Scan(image, size, m_densityWindowMs, watched)) {
        m_densityError = 1;
        return 0;
    }
    m_densityPeak = scanner.GetPeakDensity();
    m_densityPeakTimeMs = scanner.GetPeakTimeMs();
    m_densityTotalBytes = scanner.GetTotalBytes();
    m_densityDurationMs = scanner.GetSongLengthMs();
    m_densityGvFlag = scanner.GetWatchedChannelFlag();
    // Cleared only after the scan has succeeded, so a failed scan leaves the earlier samples along
    // with the earlier figures.
    m_densitySamples.RemoveAll();
    scanner.MoveSamplesTo(m_densitySamples);
    return 1;
}

int CToolSmfCodec::GetPartImage(int part, CByteStream& stream) const
{
    if (part < 1 || part > kPartImages) return 1;
    const CByteStream& image = m_partImages[part - 1];
    if (image.GetSize() > 0) stream.Write(image.GetData(), static_cast<std::size_t>(image.GetSize()));
    return 1;
}

void CToolSmfCodec::TakePartImage(int part, CByteStream& stream)
{
    if (part < 1 || part > kPartImages) return;
    stream.AppendStream(m_partImages[part - 1]);
}

int CToolSmfCodec::CopyDensitySamples(CDensitySampleList& out) const
{
    // A list that already holds samples is refused, as the copies would land behind them; having
    // no samples to copy still returns 1.
    if (!out.IsEmpty()) return 0;
    out.AppendCopies(m_densitySamples);
    return 1;
}

int CToolSmfCodec::CopyStmSizeSamples(CStmSizeSampleList& out) const
{
    if (!out.IsEmpty()) return 0;
    out.AppendCopies(m_stmSamples);
    return 1;
}

int CToolSmfCodec::CopyGvScriptSetTo(CGvScriptSet& set) const
{
    set = m_gvScriptSet;
    return 1;
}
