/*
 * Lists the song's MIDI events as table rows, filtered by the selected tab. The view gathers the
 * document, chip mode, contents class and tab into a context; BuildEventListRows flattens the song
 * into item lists and feeds them in order to a RowBuilder, which turns each item into one row or
 * none. The model then takes the finished rows in one reset. Tabs are known by position alone, so
 * RebuildTabs and SelectedTab must agree on their order. Rows are rebuilt from scratch on each
 * update and are never edited in place.
 */
#include "editors/event_list_view.h"

#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/string_table.h"
#include "core/services/app_services.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_item.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/chunks/setup_data.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/document/zr1_doc.h"
#include "formats/tool_smf_codec.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabBar>
#include <QTableView>

#include <algorithm>
#include <array>

namespace {

// The "Type" texts, in the order of the list in the string table.
enum TypeText {
    // The values index the split string list directly. The section and start/stop entries must
    // also stay together and in order, because Add computes their index from the skip mark.
    kWaveId, kNoteOn, kNote, kPch, kPan, kBankMsb, kBankLsb, kMod, kVol, kExp, kHold, kResonance, kBrightness,
    kRpnLsb, kRpnMsb, kDataMsb, kDataLsb, kAllSoundOff, kResetAllCtrl, kAllNoteOff, kPolyMode, kMonoMode, kPb,
    kFmVol, kPbExMsg, kTempo, kZr5MasterVol, kZr5Pair, kZr5WavePan, kZr5Pan, kZr5UserEvent, kZr3MasterVol,
    kZr3Pair, kZr3Pan, kZr3WavePan, kZr3UserEvent, kZr3NativeReset, kTypeIntro, kTypeEnding, kTypeAMelody,
    kTypeBMelody, kTypeBridge, kTypeInterlude, kTypeRefrain, kTypeStart, kTypeStop, kMarkerFormat, kTypeCount
};

// The split list is kept between calls and made again when the language changes; the impossible
// language -1 forces the first build. A list that is too short is padded with empty texts, so
// indexing stays in range and Row drops those types.
const QStringList& Types()
{
    static QStringList types;
    static ResLanguage language = ResLanguage(-1);
    if (types.size() != kTypeCount || language != StringTable().GetLanguage()) {
        language = StringTable().GetLanguage();
        types = DlgText(str::kEventListTypes).split(QLatin1Char('|'));
        while (types.size() < kTypeCount) types.append(QString());
    }
    return types;
}

QString Num(long long v) { return QString::number(v); }

bool IsClass17(ContentsClass cc) { return cc == contents::kClass1 || cc == contents::kClass7; }

// The rows of one build; the drum flags live as long as it.
class RowBuilder {
public:
    // Context, rows and type texts are held by reference and must outlive the builder.
    RowBuilder(const EventListContext& c, std::vector<EventListRow>& rows) : m_c(c), m_rows(rows), m_types(Types()) {}

    // Items must arrive in playing order, because a bank select changes how later notes on its
    // channel are listed. Each item adds at most one row.
    void Add(const CMidiItem& item)
    {
        const uint8_t status = item.GetByte(0);
        const int hi = status & 0xF0;
        const int ch = status & 0x0F;
        const ContentsClass cc = m_c.contentsClass;
        const bool stmTab = m_c.tab.kind == EventListTab::kStreamPcm;
        const int mark = item.GetSkipMark();
        const QString chText = Num(ch + 1);

        // A skip mark takes the place of the item's MIDI content, so it is tested first. Mark 1
        // picks kTypeIntro, mark 2 the next text. For classes 1 and 7 the marks up to kMarkRefrain
        // are hidden, while those after it stay. Marks ignore the tab filter.
        if (mark >= kMarkIntro && mark <= kMarkStop) {
            if (mark <= kMarkRefrain && IsClass17(cc)) return;
            Row(item.m_tick, QString(), m_types[kTypeIntro + mark - 1]);
            return;
        }
        if (hi == 0x80 || hi == 0x90) {
            const int key = item.GetByte(1);
            const int velocity = item.GetByte(2);
            // The times are unsigned, so an end before the start gives 0 instead of wrapping to a
            // huge length.
            const uint32_t length = item.GetEndTime() >= item.m_tick ? item.GetEndTime() - item.m_tick : 0;
            // On a drum channel the keys up to 12 and from 92 up stand for waves rather than
            // notes, so they are listed by wave number.
            const bool drumWave = m_drum[std::size_t(ch)] && (key <= 12 || key >= 92);
            if (stmTab || drumWave) {
                // Matches is false for any channel on the stream PCM tab, so the channel filter is
                // applied only on the other tabs.
                if (!stmTab && !Matches(ch)) return;
                int slot = m_c.doc ? m_c.doc->GetStreamPcmSlots().FindSlotByKey(key) : CStreamPcmSlots::kNoSlot;
                // A key without a slot, or a context without a document, shows the key number
                // itself.
                if (slot == CStreamPcmSlots::kNoSlot) slot = key;
                Row(item.m_tick, chText, m_types[kWaveId], Num(slot), Num(length), Num(velocity));
                return;
            }
            if (!Matches(ch)) return;
            // On the GV channel a note is listed by its plain key number, without length or
            // velocity, and keys above 63 give no row. Class 4 skips this and lists ordinary
            // notes.
            if (ch == m_c.gvChannel && cc != contents::kClass4) {
                if (key <= 63) Row(item.m_tick, DlgText(str::kScoreRowGv), m_types[kNoteOn], Num(key));
                return;
            }
            const QString name = QString::fromStdString(FormatNoteName(key, m_c.originNote));
            // For class 4 the velocity cell stays blank unless the chip mode is kZr5. An ordinary
            // note is shown with a length of at least 1, even when its computed length is 0.
            const QString vel = cc == contents::kClass4 && m_c.chipMode != chip::kZr5 ? QString() : Num(velocity);
            Row(item.m_tick, chText, m_types[kNote], name, Num(std::max<uint32_t>(1, length)), vel);
            return;
        }
        if (hi == 0xC0) {
            if (stmTab || ch == m_c.gvChannel || !Matches(ch)) return;
            Row(item.m_tick, chText, m_types[kPch], Num(item.GetByte(1) + m_c.originPch));
            return;
        }
        if (hi == 0xB0) {
            const int controller = item.GetByte(1);
            const int value = item.GetByte(2);
            // The drum flag is updated before any filter returns, so it stays right even when the
            // bank select itself gets no row, as on the GV channel. Value 125 sets the flag and
            // any other value clears it.
            if (controller == 0) m_drum[std::size_t(ch)] = value == 125;
            if (stmTab) {
                // Pan is the one control change listed on the stream PCM tab.
                if (controller == 10) Row(item.m_tick, chText, m_types[kPan], Num(value));
                return;
            }
            if (!Matches(ch)) return;
            QString chCell = chText;
            if (ch == m_c.gvChannel) {
                // Controllers outside this list give no row on the GV channel. Those in it still
                // go through ControlRow, which may drop them for the contents class.
                static constexpr int kGvControllers[] = {6, 7, 10, 11, 38, 100, 101, 120, 121};
                if (std::find(std::begin(kGvControllers), std::end(kGvControllers), controller) ==
                    std::end(kGvControllers))
                    return;
                chCell = DlgText(str::kScoreRowGv);
            }
            ControlRow(item.m_tick, chCell, controller, value);
            return;
        }
        if (hi == 0xE0) {
            if (stmTab || !Matches(ch)) return;
            // The two 7-bit halves come low byte first and are centred on 8192. Bytes 0x00 0x40
            // give 64 * 128 + 0 - 8192 = 0, and the range is -8192 to 8191.
            const int bend = (item.GetByte(2) & 0x7F) * 128 + (item.GetByte(1) & 0x7F) - 8192;
            Row(item.m_tick, ch == m_c.gvChannel ? DlgText(str::kScoreRowGv) : chText, m_types[kPb], Num(bend));
            return;
        }
        // System items have no channel and are not tested against the tab, so they appear on any
        // tab whose source list contains them.
        if (hi == 0xF0) SystemRow(item);
    }

private:
    // Channel indexes count from 0, part indexes from 1. Parts match only for class 4 and with a
    // document, which knows the part of each channel.
    bool Matches(int ch) const
    {
        switch (m_c.tab.kind) {
        case EventListTab::kChannel: return ch == m_c.tab.index;
        case EventListTab::kPart:
            return m_c.contentsClass == contents::kClass4 && m_c.doc && m_c.doc->GetChannelPart(ch) == m_c.tab.index;
        case EventListTab::kAll: return true;
        case EventListTab::kStreamPcm: return false;
        }
        return false;
    }

    void Row(uint32_t tick, const QString& ch, const QString& type, const QString& v1 = QString(),
             const QString& v2 = QString(), const QString& v3 = QString())
    {
        // A type without a text in the string table gives no row.
        if (type.isEmpty()) return;
        m_rows.push_back({tick, ch, type, v1, v2, v3});
    }

    // Works in two passes: first the controllers listed with their value, then the mode messages
    // listed by name alone. A controller barred in the first pass keeps -1 and is unknown to the
    // second, so it gives no row. Class 4 ends after the first pass.
    void ControlRow(uint32_t tick, const QString& ch, int controller, int value)
    {
        const ContentsClass cc = m_c.contentsClass;
        const bool class4 = cc == contents::kClass4;
        int type = -1;
        switch (controller) {
        case 0: type = kBankMsb; break;
        case 32: type = kBankLsb; break;
        case 1: type = kMod; break;
        case 7: type = class4 ? -1 : kVol; break;
        case 10: type = kPan; break;
        case 11: type = kExp; break;
        case 64: type = class4 ? -1 : kHold; break;
        case 71: type = !class4 && m_c.chipMode == chip::kZr5 ? kResonance : -1; break;
        case 74: type = !class4 && m_c.chipMode == chip::kZr5 ? kBrightness : -1; break;
        case 100: type = kRpnLsb; break;
        case 101: type = kRpnMsb; break;
        case 6: type = kDataMsb; break;
        case 38: type = kDataLsb; break;
        default: break;
        }
        if (type >= 0) {
            Row(tick, ch, m_types[type], Num(value));
            return;
        }
        if (class4) return;
        switch (controller) {
        case 120: type = kAllSoundOff; break;
        case 121: type = kResetAllCtrl; break;
        case 123: type = kAllNoteOff; break;
        // Poly mode is listed only with value 0 and mono mode only with value 1; other values give
        // no row.
        case 127: type = value == 0 ? kPolyMode : -1; break;
        case 126: type = value == 1 ? kMonoMode : -1; break;
        default: break;
        }
        if (type >= 0) Row(tick, ch, m_types[type]);
    }

    void SystemRow(const CMidiItem& item)
    {
        const uint32_t tick = item.m_tick;
        const ContentsClass cc = m_c.contentsClass;
        // These chip modes use a form of their own, told apart by the second byte: 0xF0 carries a
        // volume in the third, 0xF1 is listed without a value. Nothing below applies to them.
        if (chip::IsZr12(m_c.chipMode)) {
            if (item.GetByte(1) == 0xF0) Row(tick, QString(), m_types[kFmVol], Num(item.GetByte(2)));
            else if (item.GetByte(1) == 0xF1) Row(tick, QString(), m_types[kPbExMsg]);
            return;
        }
        if (!chip::IsZr35(m_c.chipMode)) return;
        const uint8_t status = item.GetByte(0);
        // The length test comes first, so that byte 6, the sub-command, is read only from a
        // message long enough to hold it. Other messages get -1.
        const bool maker = status == 0xF0 && item.m_length >= 7 && item.GetByte(2) == 0x43 &&
                           item.GetByte(3) == 0x79 && item.GetByte(4) == 0x06 && item.GetByte(5) == 0x7F;
        const int sub = maker ? item.GetByte(6) : -1;
        // With the GV-Script set in use only the meta events, the master
        // volume and the user events are listed.
        if (m_c.gvChannel >= 0 && status != 0xFF && !(maker && (sub == 0x00 || sub == 0x10))) return;

        if (status == 0xFF) {
            const int type = item.GetByte(1);
            // A tempo event is FF 51 03 and three bytes of microseconds per quarter note, high
            // byte first. 07 A1 20 gives 500000, shown as 500000 and, in milliseconds, 500.000.
            if (type == 0x51 && item.GetByte(2) == 3 && item.m_length == 6) {
                const long long micros = (static_cast<long long>(item.GetByte(3)) << 16) | (item.GetByte(4) << 8) | item.GetByte(5);
                Row(tick, QString(), m_types[kTempo], Num(micros), QString::asprintf("%1.3f", double(micros) / 1000.0));
            } else if (type == 0x06 && IsClass17(cc) && item.GetByte(2) == 3 && item.m_length >= 6) {
                // The marker text starts after the status, type and length bytes. Only Q00 and Q0F
                // are listed, put in place of the %s in the type text.
                const QString text = QString::fromLatin1(reinterpret_cast<const char*>(item.GetData()) + 3, 3);
                if (text == QLatin1String("Q00") || text == QLatin1String("Q0F"))
                    Row(tick, QString(), QString(m_types[kMarkerFormat]).replace(QStringLiteral("%s"), text));
            }
            return;
        }
        if (!maker) return;
        const bool zr5 = m_c.chipMode == chip::kZr5;
        const QString b7 = Num(item.GetByte(7));
        switch (sub) {
        case 0x00:
            if (cc != contents::kClass4) Row(tick, QString(), m_types[zr5 ? kZr5MasterVol : kZr3MasterVol], b7);
            break;
        case 0x08:
        case 0x0B: {
            // Both sub-commands carry three values in the same places, so only the type text
            // differs, by sub-command and chip mode.
            const int type = sub == 0x08 ? (zr5 ? kZr5Pair : kZr3Pair) : (zr5 ? kZr5WavePan : kZr3WavePan);
            Row(tick, QString(), m_types[type], b7, Num(item.GetByte(8)), Num(item.GetByte(9)));
            break;
        }
        case 0x09: Row(tick, QString(), m_types[zr5 ? kZr5Pan : kZr3Pan], b7); break;
        case 0x10:
            // In chip mode kZr5, user events stay out of the list for classes 1 and 7 when the
            // maker ID is 5.
            if (zr5 && IsClass17(cc) && m_c.makerId == 5) break;
            Row(tick, QString(), m_types[zr5 ? kZr5UserEvent : kZr3UserEvent], b7);
            break;
        case 0x7F:
            if (!zr5) Row(tick, QString(), m_types[kZr3NativeReset]);
            break;
        default: break;
        }
    }

    const EventListContext& m_c;
    std::vector<EventListRow>& m_rows;
    const QStringList& m_types;
    // One flag for each MIDI channel, all off until a bank select turns one on.
    std::array<bool, 16> m_drum{};
};

} // namespace

// ---------------------------------------------------------------------------

std::vector<EventListRow> BuildEventListRows(CZR1Doc& doc, const EventListContext& context)
{
    // Flattens the song with its setup block into a main list and a stream PCM list, then picks
    // the source by tab. The stream PCM tab reads the PCM list, the All tab merges both except for
    // classes 4 and 6, and the other cases read the main list.
    std::vector<EventListRow> rows;
    COwnedItemLists lists;
    try {
        CSetupData setup;
        doc.GetSetupData(setup);
        uint8_t block[CSetupData::kChannelBlockSize];
        setup.BuildChannelBlock(block);
        doc.MakeOutputMidiList(lists.items, lists.pcmItems, block, 0);
    } catch (int) {
        return rows; // out of memory while flattening: an empty list
    }
    RowBuilder builder(context, rows);
    const ContentsClass cc = context.contentsClass;
    if (context.tab.kind == EventListTab::kStreamPcm) {
        CMidiItemListIter it(lists.pcmItems);
        for (CMidiItem* item = nullptr; it.Step(item);) builder.Add(*item);
    } else if (context.tab.kind == EventListTab::kAll && cc != contents::kClass4 && cc != contents::kClass6) {
        // The stream PCM's control changes of controllers xA are left out.
        CMidiItemList pcm;
        CMidiItemListIter it(lists.pcmItems);
        for (CMidiItem* item = nullptr; it.Step(item);)
            if (!((item->GetByte(0) & 0xF0) == 0xB0 && (item->GetByte(1) & 0x0F) == 0x0A)) pcm.AddItem(item);
        CItemArray merged;
        CToolSmfCodec::MergeEventLists(lists.items, pcm, merged);
        // The merged array still points to these items, and pcm merely borrowed them from
        // lists.pcmItems; emptying it here must leave them alive.
        pcm.RemoveAll();
        // One item gives at most one row, so the merged size is enough and the vector does not
        // grow in the loop.
        rows.reserve(std::size_t(merged.GetSize()));
        for (CMidiItem* item : merged) builder.Add(*item);
    } else {
        CMidiItemListIter it(lists.items);
        for (CMidiItem* item = nullptr; it.Step(item);) builder.Add(*item);
    }
    return rows;
}

// ---------------------------------------------------------------------------

CEventListModel::CEventListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Padded to six texts, so that headerData can index any column even if the string table holds
    // fewer.
    m_headers = DlgText(str::kEventListColumns).split(QLatin1Char('|'));
    while (m_headers.size() < 6) m_headers.append(QString());
}

void CEventListModel::SetRows(std::vector<EventListRow> rows)
{
    // The reset pair tells the table that all old indexes are void; the rows may be swapped only
    // between the two calls.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// A valid parent means a child of a cell, and a flat table has none.
int CEventListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int CEventListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant CEventListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const EventListRow& r = m_rows[std::size_t(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() <= 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case 0: return QString::number(r.tick);
    case 1: return r.ch;
    case 2: return r.type;
    case 3: return r.value1;
    case 4: return r.value2;
    case 5: return r.value3;
    default: return {};
    }
}

QVariant CEventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= 6) return {};
    if (role == Qt::DisplayRole) return m_headers[section];
    if (role == Qt::TextAlignmentRole)
        return section <= 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// ---------------------------------------------------------------------------

CEListView::CEListView(CKwtApp& app, IEditorHost& host, QWidget* parent)
    : QWidget(parent), m_app(app), m_host(host)
{
    m_tabs = new QTabBar(this);
    SetCtrlId(m_tabs, ctl::kEventListTabs);
    m_tabs->setFont(QApplication::font());
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);

    m_model = new CEventListModel(this);
    m_table = new QTableView(this);
    SetCtrlId(m_table, ctl::kEventListTable);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All rows share one fixed height, so none has to be measured, however long the list is.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    // One width for each of the six columns, in the order used by data.
    const int widths[] = {50, 35, 150, 55, 55, 55};
    for (int c = 0; c < 6; ++c) m_table->setColumnWidth(c, widths[c]);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int) {
        UpdateList();
        if (m_model->rowCount() > 0) m_table->scrollToTop();
    });

    // The count must be set before the tabs are built, as both RebuildTabs and SelectedTab rely on
    // it. RebuildTabs sends no signal, so the first fill is called directly.
    m_channelCount = chip::UsableChannelsOf(m_app.GetZRMode());
    RebuildTabs();
    UpdateList();
}

void CEListView::RebuildTabs()
{
    // Removing and adding tabs changes the current tab. Without the blocker each step would refill
    // the list while the tabs are half built.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0) m_tabs->removeTab(0);
    // The tab order is channels, then four parts (class 4) or stream PCM (unless the mode setting
    // is 2), then All. The channel tabs start blank and get their names at the end.
    for (int ch = 0; ch < m_channelCount; ++ch) m_tabs->addTab(QString());
    const CZR1Doc* doc = m_host.HostDocument();
    if (m_app.GetContentsClass() == contents::kClass4) {
        const QString part = DlgText(str::kEventListPartTab);
        for (int p = 1; p <= 4; ++p) m_tabs->addTab(QString(part).replace(QStringLiteral("%d"), QString::number(p)));
    } else if (!(doc && doc->GetZR3ModeSetting() == 2)) {
        m_tabs->addTab(DlgText(str::kEventListStreamPcmTab));
    }
    m_tabs->addTab(DlgText(str::kEventListAllTab));
    m_tabs->setCurrentIndex(0);
    const int gv = Context().gvChannel;
    const QString channel = DlgText(str::kTextScoreTab);
    for (int ch = 0; ch < m_channelCount; ++ch)
        m_tabs->setTabText(ch, ch == gv ? DlgText(str::kScoreRowGv)
                                        : QString(channel).replace(QStringLiteral("%d"), QString::number(ch + 1)));
}

// Rebuilding goes back to the first tab and sends no signal, so the refresh has to be asked for
// here. With itself as sender it goes through the host.
void CEListView::SetChannelCount(ChipMode chipMode)
{
    m_channelCount = chip::UsableChannelsOf(chipMode);
    RebuildTabs();
    Refresh(this);
}

// Renames the channel tabs in place, which keeps the selection. A changed text sends no
// currentChanged signal, so the list is refilled directly.
void CEListView::UpdateChannelTabNames()
{
    const int gv = Context().gvChannel;
    const QString channel = DlgText(str::kTextScoreTab);
    for (int ch = 0; ch < std::min(16, m_channelCount); ++ch)
        m_tabs->setTabText(ch, ch == gv ? DlgText(str::kScoreRowGv)
                                        : QString(channel).replace(QStringLiteral("%d"), QString::number(ch + 1)));
    UpdateList();
}

EventListTab CEListView::SelectedTab() const
{
    EventListTab tab;
    // Position after the channel tabs; negative means a channel. With 16 channels and class 4,
    // index 17 gives 1 and so part 2, and index 20 gives 4, the All tab. In other classes index 16
    // is stream PCM and 17 is All, or 16 is All when the mode setting is 2.
    const int t = std::max(0, m_tabs->currentIndex()) - m_channelCount;
    if (t < 0) {
        tab.kind = EventListTab::kChannel;
        tab.index = m_tabs->currentIndex();
        return tab;
    }
    if (m_app.GetContentsClass() == contents::kClass4) {
        if (t <= 3) {
            tab.kind = EventListTab::kPart;
            tab.index = t + 1;
        } else {
            tab.kind = EventListTab::kAll;
        }
        return tab;
    }
    const CZR1Doc* doc = m_host.HostDocument();
    const bool noStreamPcm = doc && doc->GetZR3ModeSetting() == 2;
    tab.kind = t == 0 && !noStreamPcm ? EventListTab::kStreamPcm : EventListTab::kAll;
    return tab;
}

EventListContext CEListView::Context() const
{
    EventListContext c;
    c.doc = m_host.HostDocument();
    c.chipMode = m_app.GetZRMode();
    c.contentsClass = m_app.GetContentsClass();
    c.makerId = m_app.GetMakerID();
    c.originPch = m_app.GetOriginPch();
    c.originNote = m_app.GetOriginNote();
    // The GV channel is filled in only when GV is on, the set has type 1 and its channel is below
    // 16. Otherwise the context keeps its default, and a negative value means no GV channel to the
    // row builder.
    if (c.doc && m_app.IsGVOn()) {
        const CGvScriptSet& set = c.doc->GetGvScriptSet();
        if (set.GetType() == 1 && set.GetChannel() < 16) c.gvChannel = int(set.GetChannel());
    }
    if (m_tabs) c.tab = SelectedTab();
    return c;
}

void CEListView::Refresh(const void* sender)
{
    // With the view itself as sender, the update is handed to the host instead of being done here.
    if (sender == this) {
        m_host.UpdateEventViews();
        return;
    }
    // The rows stay while playback runs, so that it is not disturbed; the
    // stop refreshes them.
    if (m_host.IsPlayTracking()) return;
    // Only this path waits for playback to end; a tab change calls UpdateList directly and refills
    // the rows at once.
    UpdateList();
}

// Without a document the table is emptied, so no rows of a closed song remain.
void CEListView::UpdateList()
{
    CZR1Doc* doc = m_host.HostDocument();
    if (!doc) {
        m_model->SetRows({});
        return;
    }
    // Override cursors are stacked, so each one set needs its own restore; an early return added
    // between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Painting is held back until the new rows are in, so the table is drawn once.
    m_table->setUpdatesEnabled(false);
    m_model->SetRows(BuildEventListRows(*doc, Context()));
    m_table->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void CEListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_tabs->setGeometry(0, 0, width(), 24);
    // The tab bar takes the top 24 pixels; in a lower window the table's height becomes 0 rather
    // than negative.
    m_table->setGeometry(0, 24, width(), std::max(0, height() - 24));
}
