/*
 * Paints the notes and events of the chosen tab and turns tab, scroll bar, wheel and button input
 * into new view state. Input handlers change members such as m_selected, m_vpos and m_rowHeight
 * and ask for a repaint; Draw then takes one Shown snapshot and hands it to the note area and the
 * strip. Horizontal scrolling and zooming go through the owner so that the panes keep one time
 * axis. m_selected holds a channel number or a code above the channels, not a tab index, because
 * the GV channel has no tab: FillTabs and OnTabChanged convert between the two and must stay exact
 * opposites.
 */
#include "editors/proll_view.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/editor_bitmaps.h"
#include "app/editor_host.h"
#include "app/kwt_app.h"
#include "app/string_table.h"
#include "app/wheel_wnd.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_event.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "editors/proll_frame.h"
#include "editors/proll_ids.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QColor kSilver(192, 192, 192);
const QColor kDarkGrey(96, 96, 96);
const QColor kBlackKeyRow(240, 240, 240);
const QColor kButtonStrip(165, 162, 165);

constexpr int kTabHeight = 24;
constexpr int kRulerBottom = 44;   // the dark line under the ruler band
constexpr int kFirstRowTop = 45;
constexpr int kStripHeight = 40;
constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 18;
constexpr int kTopKeyMax = 127;
constexpr int kTunletTabBase = 16; // selected channel 16..19: Tunlet part 1..4
// In class 4 the values 16..19 stand for the parts and 20 for All; in other classes a value at or
// past the channel count means All.
constexpr int kClass4All = 20;

// The KF marks' colours and labels, kinds 1..9.
struct MarkStyle {
    const char* label;
    QRgb colour;
};
// Indexed by kind - 1. The line break in a label stacks its two letters so that they fit the
// narrow box.
const MarkStyle kMarks[9] = {{"P\nI", qRgb(192, 128, 240)}, {"P\nE", qRgb(128, 144, 240)},
                             {"P\nA", qRgb(240, 32, 192)},  {"P\nB", qRgb(192, 240, 64)},
                             {"P\nS", qRgb(128, 240, 96)},  {"P\nK", qRgb(96, 144, 240)},
                             {"P\nR", qRgb(144, 240, 128)}, {"S\nT", qRgb(144, 128, 240)},
                             {"S\nP", qRgb(240, 96, 144)}};
const QRgb kQ00Colour = qRgb(204, 0, 255);
const QRgb kQ0FColour = qRgb(255, 0, 0);
const QRgb kViolet = qRgb(240, 128, 255);

// The strip's box for a channel event: label, colour and whether the All tab
// shows it; false when the event has no box.
bool EventStyle(const CMidiEvent& e, const char*& label, QRgb& colour, bool& inAll)
{
    // The low four bits carry the channel, which the caller checks by itself. On false the label
    // is left as it was, so the result has to be tested before the label is used.
    const int status = e.GetByte(0) & 0xF0;
    inAll = true;
    colour = kViolet;
    switch (status) {
    case 0xB0:
        switch (e.GetByte(1)) {
        case 0: label = "B\nS"; inAll = false; return true;
        case 1: label = "C\nC"; colour = qRgb(255, 240, 128); inAll = false; return true;
        case 10: label = "P\nN"; return true;
        case 11: label = "E\nX"; return true;
        default: return false;
        }
    case 0xC0: label = "P\nC"; colour = qRgb(128, 255, 240); inAll = false; return true;
    case 0xE0: label = "P\nB"; return true;
    case 0xF0:
        if (e.GetByte(1) == 0xF0) { label = "F\nM"; return true; }
        if (e.GetByte(1) == 0xF1) { label = "P\nB"; return true; }
        return false;
    default: return false;
    }
}

// The buttons' pictures, drawn in code: taller or lower key rows, and a
// magnifier with a plus or a minus.
QPixmap ButtonPicture(int id)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    switch (id) {
    case ctl::kPRollButtonN:
        for (int y = 1; y < 12; y += 3) p.drawLine(2, y, 13, y);
        break;
    case ctl::kPRollButtonW:
        for (int y = 0; y < 12; y += 5) p.drawLine(2, y, 13, y);
        break;
    // Both zoom buttons share the lens, the handle and the level stroke; the upright stroke turns
    // the minus into a plus.
    default:
        p.drawEllipse(1, 0, 9, 9);
        p.drawLine(9, 8, 13, 11);
        p.drawLine(3, 4, 7, 4);
        if (id == ctl::kPRollZoomIn) p.drawLine(5, 2, 5, 6);
        break;
    }
    return pixmap;
}

} // namespace

// What one paint reads of the application and the document.
struct CPRollView::Shown {
    CZR1Doc* doc = nullptr;
    ContentsClass contentsClass;
    // This channel's notes are not drawn; -1 when there is no such channel.
    int gvChannel = -1;
    // ReadShown sets exactly one of the three choices: a channel of 0 or more, a part of 1 or
    // more, or all.
    int channel = -1; // one channel shown
    int part = 0;     // one Tunlet part shown (1..4)
    bool all = false;
};

CPRollView::CPRollView(CKwtApp& app, CPRollPanes& owner, QWidget* parent) : CPRollPane(app, owner, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_lowColour = owner.Metrics().bitsPerPixel < 15;
    m_rangeMarks = EditorBitmap(bmp::kPlayRangeMarks).convertToFormat(QImage::Format_RGB32);
    m_chipMode = app.GetZRMode();
    // FillTabs reads this count, so it has to be set before the tabs are filled.
    m_channelCount = chip::UsableChannelsOf(m_chipMode);

    m_tabs = new QTabBar(this);
    SetCtrlId(m_tabs, ctl::kPRollTabs);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    FillTabs(true);
    connect(m_tabs, &QTabBar::currentChanged, this, &CPRollView::OnTabChanged);

    m_vbar = new QScrollBar(Qt::Vertical, this);
    SetCtrlId(m_vbar, ctl::kPRollVScroll);
    m_vbar->setRange(0, 128);
    m_vbar->setFocusPolicy(Qt::NoFocus);
    // The signal comes before the bar takes its new value, while sliderPosition already holds the
    // wanted one. VScroll can therefore put its own step in place of the bar's.
    connect(m_vbar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        const int code = ScrollCodeOfAction(action);
        if (code < 0) return;
        VScroll(code, m_vbar->sliderPosition());
    });

    const struct {
        int id;
        int text;
    } buttons[4] = {{ctl::kPRollZoomIn, str::kPRollZoomIn},
                    {ctl::kPRollZoomOut, str::kPRollZoomOut},
                    {ctl::kPRollButtonN, str::kPRollRowsLower},
                    {ctl::kPRollButtonW, str::kPRollRowsTaller}};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(this);
        SetCtrlId(button, buttons[i].id);
        button->setIcon(QIcon(ButtonPicture(buttons[i].id)));
        button->setIconSize(QSize(16, 12));
        button->setToolTip(DlgText(buttons[i].text));
        button->setAccessibleName(DlgText(buttons[i].text));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(kButtonWidth, kButtonHeight);
        // A copy for the lambda, which lives longer than the local buttons table.
        const int id = buttons[i].id;
        connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        m_buttons[i] = button;
    }
}

CPRollView::~CPRollView() = default;

int CPRollView::NoteAreaRight() const { return width() - m_owner.Metrics().hScrollHeight; }

int CPRollView::NoteAreaBottom() const { return height() - kStripHeight; }

// ---------------------------------------------------------------------------
// Tabs

void CPRollView::FillTabs(bool first)
{
    // The GV channel counts while GV is on and the script set has type 1. Otherwise it stays -1,
    // which matches no channel, and each channel gets a tab.
    const CZR1Doc* doc = m_owner.Host().HostDocument();
    int gvChannel = -1;
    if (doc && m_app.IsGVOn()) {
        const CGvScriptSet& set = doc->GetGvScriptSet();
        if (set.GetType() == 1) gvChannel = int(set.GetChannel());
    }
    // Removing and adding tabs makes the bar emit currentChanged. The flag keeps those signals
    // from overwriting m_selected during the rebuild.
    m_filling = true;
    while (m_tabs->count() > 0) m_tabs->removeTab(0);
    const QString chText = DlgText(str::kPRollChannelTab);
    for (int i = 0; i < m_channelCount; ++i) {
        if (i == gvChannel) continue;
        m_tabs->addTab(chText.arg(i + 1));
    }
    if (first && gvChannel == 0 && m_selected == 0) m_selected = 1;
    if (m_app.GetContentsClass() == contents::kClass4) {
        const QString tunlet = DlgText(str::kPRollTunletTab);
        for (int part = 1; part <= 4; ++part) m_tabs->addTab(tunlet.arg(part));
    }
    m_tabs->addTab(DlgText(str::kPRollAllTab));

    // The tab of the selected channel; the GV channel moves it on.
    if (m_selected == gvChannel && m_selected < m_channelCount) ++m_selected;
    // Channels after the GV channel sit one tab further left. With GV channel 3 the tabs read 1,
    // 2, 3, 5 and so on, so m_selected 4 is found at index 3.
    int index = m_selected;
    if (gvChannel >= 0 && m_selected > gvChannel) --index;
    // A selection past the last tab lands on that tab, which is All.
    m_tabs->setCurrentIndex(std::clamp(index, 0, m_tabs->count() - 1));
    m_filling = false;
}

// Refills the tabs from the current channel count, GV channel and contents class. The selection is
// kept, except that it moves on by one when it is the GV channel.
void CPRollView::RebuildChannelTabs()
{
    FillTabs(false);
    update();
}

void CPRollView::OnTabChanged(int index)
{
    // The index is -1 once the bar has no tab left.
    if (m_filling || index < 0) return;
    int selected = index;
    if (const CZR1Doc* doc = m_owner.Host().HostDocument(); doc && m_app.IsGVOn()) {
        const CGvScriptSet& set = doc->GetGvScriptSet();
        // The reverse of the step in FillTabs: with GV channel 3, index 2 stays channel 2 and
        // index 3 becomes channel 4.
        if (set.GetType() == 1 && index >= int(set.GetChannel())) ++selected;
    }
    m_selected = selected;
    update();
}

CPRollView::Shown CPRollView::ReadShown() const
{
    Shown s;
    s.doc = m_owner.Host().HostDocument();
    s.contentsClass = m_app.GetContentsClass();
    if (s.doc && m_app.IsGVOn()) {
        const CGvScriptSet& set = s.doc->GetGvScriptSet();
        if (set.GetType() == 1) s.gvChannel = int(set.GetChannel());
    }
    const bool class4 = s.contentsClass == contents::kClass4;
    // The part codes are tested before the channels: in class 4, 16 gives part 1 and 19 gives part
    // 4, while 20 falls through to All.
    if (class4 && m_selected >= kTunletTabBase && m_selected < kClass4All) s.part = m_selected - kTunletTabBase + 1;
    else if (m_selected >= 0 && m_selected < m_channelCount && !(class4 && m_selected >= kTunletTabBase))
        s.channel = m_selected;
    else s.all = true;
    return s;
}

// ---------------------------------------------------------------------------
// Commands, scrolling, sizes

void CPRollView::SetChipMode(ChipMode mode)
{
    m_chipMode = mode;
    // The channels shown are those a song of the mode plays; a value that is
    // no chip mode keeps them.
    if (const chip::Profile& row = chip::ProfileOf(mode); row.IsKnown()) m_channelCount = row.usableChannels;
    RebuildChannelTabs();
}

bool CPRollView::OnCommand(int id)
{
    bool handled = true;
    switch (id) {
    case ctl::kPRollButtonN:
        // Steps of 2 from the initial 20 keep the height within 10..24. At 10 a note bar is still
        // 4 pixels high, enough for DrawNoteBar to split it into quarters.
        if (m_rowHeight > 10) m_rowHeight -= 2;
        break;
    case ctl::kPRollButtonW:
        if (m_rowHeight < 24) m_rowHeight += 2;
        break;
    case ctl::kPRollZoomIn:
        // The owner is told only when this pane's axis reports a change, so a refused zoom leaves
        // the other panes alone.
        if (m_axis.ZoomIn()) m_owner.ZoomInPanes();
        break;
    case ctl::kPRollZoomOut:
        if (m_axis.ZoomOut()) m_owner.ZoomOutPanes();
        break;
    default: handled = false; break;
    }
    if (handled) update();
    // The page step depends on the row height, so it is worked out again after the command.
    UpdateVPage();
    return handled;
}

void CPRollView::UpdateVPage()
{
    const int areaHeight = NoteAreaBottom() - kTabHeight;
    const QSignalBlocker block(m_vbar);
    // The 20 pixels are the ruler band between the tabs and the first row. A pane 484 high has an
    // area of 420, so rows of 20 give a page of 20; the lower bound of 1 covers a pane too small
    // for a row.
    m_vbar->setPageStep(std::max(1, (areaHeight - 20) / m_rowHeight));
    m_vbar->setValue(m_vpos);
}

void CPRollView::VScroll(int code, int position)
{
    int p = m_vpos;
    switch (code) {
    case SB_LINEUP: p = m_vpos - 1; break;
    case SB_LINEDOWN: p = m_vpos + 1; break;
    // A page is 12 rows, an octave, whatever the bar's page step says. From 115 a page down
    // reaches 127 exactly; from 116 on it stops there.
    case SB_PAGEUP: p = m_vpos > 11 ? m_vpos - 12 : 0; break;
    case SB_PAGEDOWN: p = m_vpos < 116 ? m_vpos + 12 : kTopKeyMax; break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = kTopKeyMax; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = position; break;
    default: break;
    }
    // The bar reaches 128, the top key row stays within 0..127.
    p = std::clamp(p, 0, kTopKeyMax);
    {
        // With tracking on, setSliderPosition triggers a slider action that would call this
        // function again; the blocker prevents that. The position is set as well as the value
        // because the bar adopts its slider position once an action has been handled.
        const QSignalBlocker block(m_vbar);
        m_vbar->setSliderPosition(p);
        m_vbar->setValue(p);
    }
    // Tested after the bar is set: a thumb dragged to 128 while m_vpos is 127 must be pulled back
    // although the view does not move.
    if (p == m_vpos) return;
    m_vpos = p;
    update();
}

void CPRollView::ScrollToColumn(int column) { m_owner.ScrollNotePane(SB_THUMBPOSITION, column); }

void CPRollView::ScrollToStart() { ScrollToColumn(0); }

void CPRollView::resizeEvent(QResizeEvent* event)
{
    CPRollPane::resizeEvent(event);
    const int w = width();
    const int a = m_owner.Metrics().hScrollHeight;
    const int v = m_owner.Metrics().vScrollWidth;
    m_tabs->setGeometry(0, 0, std::max(0, w - 140), kTabHeight);
    // 64 is the tab height of 24 plus the strip height of 40, so the bar ends where the note area
    // ends.
    m_vbar->setGeometry(w - v, kTabHeight, v, std::max(0, height() - 64));
    const int r = w - a;
    // Buttons 24 wide stand 4 pixels apart within a pair and 8 pixels apart between the zoom pair
    // and the row height pair.
    const int xs[4] = {r - 116, r - 88, r - 56, r - 28};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i]->move(xs[i], 1);
        m_buttons[i]->show();
    }
    m_tabs->show();
    m_vbar->show();
    // A resize puts the rows back to the starting position, with key 72 (127 - 55) on top, and
    // drops any earlier vertical scroll.
    m_vpos = 55;
    UpdateVPage();
}

void CPRollView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    // Only the sign of the delta is used: one event moves by the system's number of wheel lines,
    // counted in key rows. VScroll clamps a target beyond either end.
    const int lines = QApplication::wheelScrollLines();
    // Away from the user shows higher keys.
    VScroll(SB_THUMBTRACK, delta > 0 ? m_vpos - lines : m_vpos + lines);
    event->accept();
}

// ---------------------------------------------------------------------------
// Painting

void CPRollView::Draw(QImage& picture)
{
    // Read once per paint, so that the note area and the strip show the same choice.
    const Shown s = ReadShown();
    QPainter p(&picture);
    DrawNoteArea(p, s);
    DrawStrip(p, s);
    // Behind the buttons, right of the tabs.
    const int tabsWidth = std::max(0, width() - 140);
    p.fillRect(QRect(tabsWidth, 0, width() - tabsWidth, kTabHeight), kButtonStrip);
}

void CPRollView::DrawNoteArea(QPainter& p, const Shown& s)
{
    const int right = NoteAreaRight();
    const int bottom = NoteAreaBottom();
    const int h = m_rowHeight;
    const int areaHeight = bottom - kTabHeight;
    p.save();
    // The clip takes in one pixel more than right, because the row lines run up to and including
    // that x.
    p.setClipRect(QRect(0, kTabHeight, std::max(0, right + 1), std::max(0, areaHeight)));

    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(std::max(1.0, h * 0.5));
    p.setFont(font);

    // 1. Key rows from the top key down.
    const int topKey = kTopKeyMax - m_vpos;
    // Rounded up generously so that a partly visible last row is drawn too; the clip cuts what is
    // too much.
    const int rows = (areaHeight + 1) / h + 1;
    int i = 0;
    for (int key = topKey; key >= 0 && i < rows; --key, ++i) {
        // Row i covers h pixels from here and its separator lies on the last of them. With h = 20
        // row 0 covers 45..64 and its line is at 64, so the fill has to come before the line.
        const int top = kFirstRowTop + i * h;
        const QRect row(0, top, right + 1, h);
        const std::string name = m_app.FormatNoteName(key);
        // A black key is recognised by the second character of its name. Another name format would
        // lose the tint.
        const bool black = name.size() > 1 && name[1] == '#';
        // Unplayable keys are marked when a single channel is shown, and this grey wins over the
        // black key tint. A part or All has no one channel to ask about.
        if (s.doc && s.channel >= 0 && !s.doc->IsNotePlayable(s.channel, key)) p.fillRect(row, kSilver);
        else if (black) p.fillRect(row, kBlackKeyRow);
        p.setPen(kSilver);
        p.drawLine(0, (i + 1) * h + kRulerBottom, right, (i + 1) * h + kRulerBottom);
        p.setPen(Qt::black);
        p.drawText(QRect(2, top + 1, 116, h - 3), Qt::AlignCenter, QString::fromStdString(name));
    }
    // The keys ran out at 0 before the rows did, as at position 127 where key 0 is the one row;
    // the space below is greyed.
    if (i < rows) {
        const int top = kFirstRowTop + i * h;
        if (top < bottom) p.fillRect(QRect(0, top, right + 1, bottom - top), kSilver);
    }

    // 2. The ruler's line; 3. the grid with the 1000-tick numbers.
    p.setPen(kDarkGrey);
    p.drawLine(0, kRulerBottom, right, kRulerBottom);
    QFont rulerFont = QApplication::font();
    p.setFont(rulerFont);
    // drawText at a point places the baseline, so adding the ascent puts the top of the numbers at
    // y = 26.
    const int ascent = p.fontMetrics().ascent();
    PRollForEachGridLine(m_axis, right, [&](const PRollGridLine& line) {
        p.setPen(line.dark ? kDarkGrey : kSilver);
        p.drawLine(line.x, kTabHeight, line.x, bottom - 1);
        if (line.dark) {
            p.setPen(Qt::black);
            p.drawText(QPoint(line.x + 2, 26 + ascent), QString::number(unsigned(line.column / kPRollMajorColumns)));
        }
    });

    // 4. Notes.
    if (s.doc) {
        const uint32_t first = m_axis.VisibleStart();
        const uint32_t end = VisibleEnd();
        const int lowKey = topKey - rows + 1;
        // Bars must not run over the key names, so the clip now starts right of the label column.
        p.setClipRect(QRect(kPRollLabelWidth, kTabHeight, std::max(0, right - kPRollLabelWidth), areaHeight));
        for (const CMidiEvent* e : s.doc->GetMidiList()) {
            if (e->m_length != 3 || (e->GetByte(0) & 0xF0) != 0x90) continue;
            const int ch = e->GetByte(0) & 0x0F;
            if (ch >= m_channelCount) continue;
            const uint32_t start = e->m_tick;
            // The end tick belongs to the note: 48 to 71 is 24 ticks. An end before the start
            // counts as one tick.
            const uint32_t n = e->GetEndTick() >= start ? e->GetEndTick() - start + 1 : 1;
            // Exclusive end in 64 bits, since a note near the top of the tick range would overflow
            // 32.
            const uint64_t noteEnd = uint64_t(start) + n;
            // Both intervals are half open, so a note ending exactly at the first visible tick is
            // skipped. Past this test noteEnd - first cannot wrap.
            if (noteEnd <= first || start >= end) continue;
            const int key = e->GetByte(1);
            if (key > topKey || key < lowKey) continue;
            if (ch == s.gvChannel) continue;
            if (s.channel >= 0 && ch != s.channel) continue;
            if (s.part && s.doc->GetChannelPart(ch) != s.part) continue;
            // The bar starts 3 pixels below the top of its row and leaves 3 at the bottom,
            // separator included. With h = 20 the row 45..64 holds a bar from 48 to 61.
            const int top = (kTopKeyMax - key - m_vpos) * h + 48;
            const int barBottom = top + h - 7;
            // A note that began before the visible part is cut at the label column; its length is
            // measured from the first visible tick instead.
            const int left = start < first ? kPRollLabelWidth : m_axis.XOf(start);
            const uint64_t rightPx = uint64_t(kPRollLabelWidth) + m_axis.Px(uint32_t(std::min<uint64_t>(noteEnd - first, UINT32_MAX)));
            // Capped while still in 64 bits, so the cast to int cannot overflow for a very long
            // note.
            const int barRight = int(std::min<uint64_t>(rightPx, uint64_t(right)));
            // Zoomed far out, a short note can come to no pixels at all; it is then left out.
            if (barRight <= left) continue;
            DrawNoteBar(p, QRect(QPoint(left, top), QPoint(barRight - 1, barBottom)), ch);
        }
        // Back to the full area: the mark at the range start reaches 7 pixels left of its line and
        // may touch the label column.
        p.setClipRect(QRect(0, kTabHeight, std::max(0, right + 1), std::max(0, areaHeight)));
    }

    // 6. The play range; 7. the play position.
    DrawRangeLines(p, kRulerBottom, bottom - kRulerBottom, true);
    DrawPlayBand(p, kTabHeight, areaHeight);
    p.restore();
}

void CPRollView::DrawNoteBar(QPainter& p, const QRect& bar, int channel)
{
    // Four colour families repeat over the channels: red, green, blue, yellow. Channel 5, counted
    // from 0, is green like channel 1.
    const int family = channel % 4;
    auto upper = [family](int w) {
        switch (family) {
        case 0: return QColor(255, w, w);
        case 1: return QColor(w, 255, w);
        case 2: return QColor(w, w, 255);
        default: return QColor(255, 255, w);
        }
    };
    auto lower = [family](int w) {
        switch (family) {
        case 0: return QColor(w, 0, 0);
        case 1: return QColor(0, w, 0);
        case 2: return QColor(0, 0, w);
        default: return QColor(w, w, 0);
        }
    };
    if (m_lowColour) {
        p.fillRect(bar, upper(0));
        return;
    }
    const int t = bar.top();
    const int b = bar.bottom();
    // The bar's upper half is two quarters with the highlight between them. For a bar from 48 to
    // 61, e is 3, the highlight lies at c = 51 and the lower half starts at 54.
    const int e = (b - t + 1) / 4;
    const int c = t + e;
    // The least step of 1 keeps the loops below moving. At the row heights OnCommand allows, the
    // step is 1.
    const int s = std::max((b - t) / 20, 1);
    const int lowerTop = t + 2 * e;
    // Clips a band to the upper half, as a step above 1 could overshoot either end.
    auto band = [&](int y0, int y1, const QColor& colour) {
        y0 = std::max(y0, t);
        y1 = std::min(y1, lowerTop - 1);
        if (y1 >= y0) p.fillRect(QRect(bar.left(), y0, bar.width(), y1 - y0 + 1), colour);
    };
    // The upper part: bands outwards from the highlight line.
    for (int d = 0; d < e; d += s) {
        // The white share falls away from the highlight. With e = 3 the shares are 144, 96 and 48,
        // painted at rows 50 and 51, then 49 and 52, then 48 and 53.
        const int w = std::clamp(int((1.0 - double(d) / e) * 144), 0, 255);
        band(c - d - s, c - d - 1, upper(w));
        band(c + d, c + d + s - 1, upper(w));
    }
    // The lower part darkens towards the bottom.
    const int span = b - lowerTop;
    for (int y = lowerTop; y <= b; y += s) {
        // The ratio runs from 0 to 1 and is squared, so the colour holds near the middle and drops
        // to black on the last row. A half of one row has no span and keeps full colour.
        const double r = span > 0 ? double(y - lowerTop) / span : 0.0;
        const int w = std::clamp(int((1.0 - r * r) * 255), 0, 255);
        p.fillRect(QRect(bar.left(), y, bar.width(), std::min(s, b - y + 1)), lower(w));
    }
}

void CPRollView::DrawRangeLines(QPainter& p, int top, int height, bool glyphs)
{
    if (!m_rangeOn) return;
    const uint32_t first = m_axis.VisibleStart();
    const uint32_t end = VisibleEnd();
    // Nothing to draw when the range lies wholly outside the visible ticks.
    if (m_rangeStart >= end || m_rangeEnd < first) return;
    auto line = [&](uint32_t tick, int glyphX, int glyphOffset) {
        // A border on the first visible tick is not drawn, as it would coincide with the edge of
        // the label column.
        if (tick <= first || tick >= end) return;
        const int x = m_axis.XOf(tick);
        if (glyphs && !m_rangeMarks.isNull()) {
            p.save();
            // With AND, the white parts of the mark leave the ruler as it is and the black parts
            // show.
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            p.drawImage(QPoint(x + glyphOffset, 28), m_rangeMarks, QRect(glyphX, 0, 8, 16));
            p.restore();
        }
        p.save();
        // XOR with white inverts the pixels below, so the line stands out on bars and background
        // alike.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(x, top, 1, height), Qt::white);
        p.restore();
    };
    // The picture holds two marks of 8 pixels side by side. The start mark ends on its line (x - 7
    // to x), the end mark begins on it (x to x + 7).
    line(m_rangeStart, 0, -7);
    line(m_rangeEnd, 8, 0);
}

void CPRollView::DrawStrip(QPainter& p, const Shown& s)
{
    const int top = StripTop();
    const int right = NoteAreaRight();
    p.save();
    // From here y counts from the top of the strip, while x still agrees with the note area above.
    p.translate(0, top);
    p.setClipRect(QRect(0, 0, width(), kStripHeight));
    p.fillRect(QRect(0, 0, width(), kStripHeight), Qt::white);
    p.setPen(kDarkGrey);
    p.drawLine(0, 0, right, 0);
    p.drawLine(0, 4, right, 4);
    PRollDrawGrid(p, m_axis, right, 5, 39);

    QFont font = QApplication::font();
    font.setPixelSize(9);
    p.setFont(font);
    const uint32_t first = m_axis.VisibleStart();
    const uint32_t end = VisibleEnd();
    p.setClipRect(QRect(kPRollLabelWidth, 0, std::max(0, right - kPRollLabelWidth), kStripHeight));
    // A box has a fixed width of 13 pixels at any zoom. Close events overlap, and the one drawn
    // later covers the earlier.
    auto box = [&](uint32_t tick, const char* label, QRgb colour) {
        const QRect r(m_axis.XOf(tick), 8, 13, 29);
        p.fillRect(r, QColor(colour));
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QString::fromLatin1(label));
    };
    if (s.doc) {
        for (const CMidiEvent* e : s.doc->GetMidiList()) {
            // Mark events are passed over here, since the marks below come from the document's
            // marker getters. Status bytes under 0xB0, which include the notes, have no box.
            if (e->GetMarkKind() != 0 || e->m_length > 4 || e->GetByte(0) < 0xB0) continue;
            if (e->m_tick < first || e->m_tick >= end) continue;
            const int ch = e->GetByte(0) & 0x0F;
            const char* label = nullptr;
            QRgb colour = 0;
            bool inAll = true;
            if (!EventStyle(*e, label, colour, inAll)) continue;
            if (s.all) {
                // The All tab leaves out the kinds that EventStyle flags, such as program changes.
                if (!inAll) continue;
            } else if (s.part) {
                if (s.doc->GetChannelPart(ch) != s.part) continue;
            } else if (ch != s.channel) {
                continue;
            }
            box(e->m_tick, label, colour);
        }
        const bool melody = s.contentsClass == contents::kClass1 || s.contentsClass == contents::kClass7;
        auto mark = [&](int tick, const char* label, QRgb colour) {
            // A negative tick is dropped before the cast, which would turn -1 into 4294967295.
            if (tick < 0 || uint32_t(tick) < first || uint32_t(tick) >= end) return;
            box(uint32_t(tick), label, colour);
        };
        // Classes 1 and 7 show just the last two kinds, 8 and 9, and add the two Q marks below;
        // other classes show all nine.
        for (int kind = melody ? 8 : 1; kind <= 9; ++kind)
            mark(s.doc->GetMarkerPoint(kind), kMarks[kind - 1].label, kMarks[kind - 1].colour);
        if (melody) {
            mark(s.doc->GetMarkerQ00Tick(), "Q\n0", kQ00Colour);
            mark(s.doc->GetMarkerQ0FTick(), "Q\nF", kQ0FColour);
        }
    }
    // Without the marks, whose fixed y of 28 belongs to the ruler.
    DrawRangeLines(p, 5, 35, false);
    DrawPlayBand(p, 5, 35);
    p.restore();
}
