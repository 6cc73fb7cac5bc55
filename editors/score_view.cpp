/*
 * Draws a song as a table of channel rows beside a time strip that scrolls sideways, and turns
 * scroll bar, wheel and mouse input into new positions. The table, the ruler with its grid, and
 * the note bars are each kept in an image with a dirty flag; UpdateBars redraws the marked ones,
 * and Compose stacks them into m_picture and puts the play range and play position on top. A
 * change to what a layer shows must therefore mark that layer and also request a paint. DrawRuler
 * has to run before DrawBars and the overlays, because it sets m_visibleEndTick, which both read.
 * m_hpos counts scroll units of 50 pixels; m_vpos is the 1-based row directly below the header.
 */
#include "editors/score_view.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/editor_bitmaps.h"
#include "app/kwt_app.h"
#include "app/editor_host.h"
#include "app/string_table.h"
#include "app/wheel_wnd.h"
#include "core/services/app_services.h"
#include "core/voices/fm_voice_bank.h"
#include "core/voices/gm_voice_names.h"
#include "core/services/modes.h"
#include "core/voices/voice_item.h"
#include "core/document/song_clock.h"
#include "core/document/zr1_doc.h"
#include "core/voices/zr2_fm_voice.h"
#include "editors/score_ctrl_panel.h"
#include "editors/score_ids.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

namespace {

const QColor kLightGrey(240, 240, 240);
const QColor kSilver(192, 192, 192);
const QColor kDarkGrey(96, 96, 96);
const QColor kNavy(0, 0, 128);

// The KF marks' colours, kinds 1..9.
const QRgb kMarkColours[9] = {qRgb(192, 128, 240), qRgb(128, 144, 240), qRgb(240, 32, 192),
                              qRgb(192, 240, 64),  qRgb(128, 240, 96),  qRgb(96, 144, 240),
                              qRgb(144, 240, 128), qRgb(144, 128, 240), qRgb(240, 96, 144)};
// Drawn by DrawBars in contents classes 1 and 7, after the KF marks and so over them.
const QRgb kQ00Colour = qRgb(204, 0, 255);
const QRgb kQ0FColour = qRgb(255, 0, 0);
// Bar hues by channel mod 4, then the GV channel's.
const QRgb kHues[5] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(255, 0, 255)};
// Index into kHues and m_tubes. A channel mod 4 gives 0 to 3, so no ordinary channel shares this
// colour.
constexpr int kGvHue = 4;
// In a row of 20 pixels this leaves 4 free above the bar and 3 below it.
constexpr int kBarTop = 4;
constexpr int kBarHeight = 13; // row top + 4 .. row top + 17

// A text with its numbers put in ("C#%1-C%2"); a text without the place
// for them stays as it is.
QString WithNumbers(QString text, int first, int second = -1)
{
    // Qt prints a warning when arg finds no marker to fill, so such a text returns before the
    // call.
    if (!text.contains(QLatin1String("%1"))) return text;
    // arg fills the lowest marker left in the text, so after this call the next one reaches %2:
    // "C#%1-C%2" with 3 and 6 becomes "C#3-C6". With the default second of -1 a %2 would stay in
    // the text.
    text = text.arg(first);
    return second >= 0 && text.contains(QLatin1String("%2")) ? text.arg(second) : text;
}

// Item n of a list text ("No-C|Melo|No-M|Rhy"); empty past its end.
QString Item(int id, int n)
{
    // The split keeps empty parts, so an empty entry still holds its place and the numbers after
    // it do not shift.
    const QStringList items = DlgText(id).split(QLatin1Char('|'));
    return n >= 0 && n < items.size() ? items[n] : QString();
}

QString DrumName(const ScoreDrumName& drum)
{
    // The list has no entry for kDrumNone, hence the minus 1: kDrumF4 has the value 1 and is item
    // 0. The number is passed for each kind, but shows only in a text with a %1.
    return drum.kind == kDrumNone ? QString() : WithNumbers(Item(str::kScoreDrumNames, drum.kind - 1), drum.number);
}

// A column of a shaded bar: the upper half lit from the hue to a light tint
// of it and back (brightest at a quarter of the height), the lower half
// fading from the hue to black.
QImage TubeColumn(QRgb hue)
{
    // One pixel of width is enough, since DrawBar uses the column as a brush that repeats along
    // the bar. With the height of 13, quarter is 3 and half is 6: row 0 is the plain hue, row 3
    // the full tint, row 6 the hue again, and row 12 is six sevenths of the way to black, which
    // turns 255 into 37.
    QImage column(1, kBarHeight, QImage::Format_RGB32);
    // Held at 1 or more because it is the divisor of the upper half's mix.
    const int quarter = std::max(1, kBarHeight / 4);
    const int half = kBarHeight / 2;
    // Blends in whole numbers: num 0 gives a, num equal to den gives b.
    auto mix = [](QRgb a, QRgb b, int num, int den) {
        auto c = [&](int x, int y) { return x + (y - x) * num / den; };
        return qRgb(c(qRed(a), qRed(b)), c(qGreen(a), qGreen(b)), c(qBlue(a), qBlue(b)));
    };
    // A full component stays full and the others rise to 144, so red (255, 0, 0) gets the tint
    // (255, 144, 144).
    auto tintOf = [](QRgb h) {
        auto t = [](int v) { return v == 255 ? 255 : 144; };
        return qRgb(t(qRed(h)), t(qGreen(h)), t(qBlue(h)));
    };
    const QRgb tint = tintOf(hue);
    // Pixel rows that share one shade. 13 / 20 is 0, so the lower bound applies and each row gets
    // a shade of its own.
    const int strip = std::max(1, kBarHeight / 20);
    for (int y = 0; y < kBarHeight; y += strip) {
        QRgb c;
        if (y < half) c = mix(hue, tint, quarter - std::min(quarter, std::abs(y - quarter)), quarter);
        else c = mix(hue, qRgb(0, 0, 0), y - half, kBarHeight - half);
        for (int k = y; k < std::min(kBarHeight, y + strip); ++k) column.setPixel(0, k, c);
    }
    return column;
}

} // namespace

// What one paint reads of the application and the document.
struct CScoreView::PaintState {
    CZR1Doc* doc = nullptr;
    ChipMode chipMode;
    ContentsClass contentsClass;
    int makerId = 0;
    bool gvOn = false;
    bool gvsg = false;
    // Added to the program number for display in the Pch column: program 0 with an origin of 1
    // shows as 1.
    int originPch = 0;
    int modeSetting = 0;
    int gvChannel = -1; // the GV-Script set's channel while GV is on
    // Below 0 while no channel has AL. From 0 up it ticks that channel's AL box and makes the GV
    // boxes of all rows inactive.
    int alChannel = -1;
    CScoreGvMeasure::Language language = CScoreGvMeasure::kOther;
    // While false, the KS, VS and LED boxes are drawn inactive and the channels' CTyp cells stay
    // empty.
    bool statusAvailable = true;
};

CScoreView::CScoreView(CKwtApp& app, IEditorHost& host, const CEditorMetrics& metrics, QWidget* parent)
    : QWidget(parent), m_app(app), m_host(host), m_metrics(metrics)
{
    // Qt no longer clears the background before a paint, so paintEvent has to cover each pixel
    // itself. That is why it also fills the area outside m_picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Low colour also leaves out the background tile, not just the bars' shading.
    m_lowColour = metrics.bitsPerPixel < 15;
    // This first call comes before the vertical scroll bar is created, the case SetupColumns tests
    // m_vbar for. The bar gets its range further down from the columns computed here.
    SetupColumns(app.GetZRMode());

    // Two glyphs of 8 by 16 side by side, the range's start and then its end; Compose picks one
    // with e * 8.
    m_rangeMarks = EditorBitmap(bmp::kPlayRangeMarks).convertToFormat(QImage::Format_RGB32);
    m_tile = EditorBitmap(bmp::kScoreBackground);
    m_changedMark = EditorBitmap(bmp::kChangedVoice);
    // Relies on the four badge ids being consecutive from kPart1. Slot 0 holds part 1, so the Cv
    // column reads part - 1.
    for (int part = 0; part < 4; ++part) m_partBadges[part] = EditorBitmap(bmp::kPart1 + part);
    for (int h = 0; h < 5; ++h) m_tubes[h] = TubeColumn(kHues[h]);

    // The control panel's strip.
    m_panel = new CScoreCtrlDlg(app, *this, this);
    SetCtrlId(m_panel, ctl::kScoreCtrlPanel);
    // New windows open clear of the panel (app/window_placement.cpp).
    setProperty("sqKeepClearHeight", kScorePanelHeight);
    // Without its own background the panel would let the view's picture show through, since the
    // layers are filled up to the widget's top edge.
    m_panel->setAutoFillBackground(true);

    m_hbar = new QScrollBar(Qt::Horizontal, this);
    SetCtrlId(m_hbar, ctl::kScoreHScroll);
    m_maxPos = ScoreMaxScrollPosition(host.HostDocument());
    m_hbar->setRange(0, m_maxPos + 1);
    m_hbar->setFocusPolicy(Qt::NoFocus);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    SetCtrlId(m_vbar, ctl::kScoreVScroll);
    // Starts at 1 because the bar's value is m_vpos, a row number. The stream-PCM row counts as
    // one more position.
    m_vbar->setRange(1, m_columns.rows + m_columns.extraRow);
    // This does not set how far a page scrolls: VScroll takes that from m_vpage, which resizeEvent
    // computes.
    m_vbar->setPageStep(1);
    m_vbar->setFocusPolicy(Qt::NoFocus);
    connect(m_hbar, &QAbstractSlider::actionTriggered, this, [this](int a) { OnBarAction(m_hbar, a, true); });
    connect(m_vbar, &QAbstractSlider::actionTriggered, this, [this](int a) { OnBarAction(m_vbar, a, false); });
    // The end of a thumb drag arrives as a signal of its own and goes through the same HScroll as
    // the bar's other steps, so the limits and the repaint are handled in one place.
    connect(m_hbar, &QAbstractSlider::sliderReleased, this,
            [this] { HScroll(SB_THUMBPOSITION, m_hbar->sliderPosition()); });
    connect(m_vbar, &QAbstractSlider::sliderReleased, this,
            [this] { VScroll(SB_THUMBPOSITION, m_vbar->sliderPosition()); });

    // Copy and Paste are this view's while its window is active: they do
    // nothing here and stay disabled.
    for (int id : {cmd::kEditCopy, cmd::kEditPaste}) {
        m_commands.On(id, [] {});
        m_commands.OnUpdate(id, [](CCmdUI& ui) { ui.Enable(false); });
    }

    // A range already stored in the document is taken over with redraw 0, as it only has to be in
    // place for the first paint.
    if (const CZR1Doc* doc = host.HostDocument(); doc && doc->IsPlayRangeOn())
        SetPlayRange(1, 0, doc->GetPlayRangeStart(), doc->GetPlayRangeEnd());
}

CScoreView::~CScoreView() = default;

// ---------------------------------------------------------------------------
// Columns, geometry, hit test

void CScoreView::SetupColumns(ChipMode chipMode)
{
    // All but the chip mode is read afresh from the application and the host, so this must run
    // again when the contents class, maker, GV switch, document or mode setting changes the
    // columns.
    ScoreModeInfo info;
    info.chipMode = chipMode;
    info.contentsClass = m_app.GetContentsClass();
    info.makerId = m_app.GetMakerID();
    info.gvOn = m_app.IsGVOn();
    info.hasDocument = m_host.HostDocument() != nullptr;
    info.modeSetting = m_app.GetProfileInt("Setting", "ZR-3_ModeSetting", 0);
    // Kept for ReadState, so that painting uses the mode the columns were laid out for.
    m_chipMode = chipMode;
    m_columns = SetupScoreColumns(info);
    if (m_vbar) {
        m_vbar->setRange(1, m_columns.rows + m_columns.extraRow);
        // A mode with fewer rows can leave the old top row past the end. With 16 rows and no extra
        // row, 17 becomes 16.
        m_vpos = std::clamp(m_vpos, 1, m_columns.rows + m_columns.extraRow);
        // setValue does not emit actionTriggered, so this does not lead back into VScroll.
        m_vbar->setValue(m_vpos);
    }
    // Marks the layers without requesting a paint; SetChipMode calls update itself afterwards.
    InvalidateLayers();
}

void CScoreView::SetChipMode(ChipMode mode)
{
    SetupColumns(mode);
    m_panel->SetChipMode(mode);
    update();
}

QRect CScoreView::DataArea() const
{
    // Uses the same metrics that resizeEvent places the scroll bars with, so the data area ends
    // where the bars begin. Take both from one source if either changes.
    return ScoreDataArea(rect(), m_metrics.vScrollWidth, m_metrics.hScrollHeight);
}

int CScoreView::HitTest(QPoint point, int* row) const
{
    return ScoreHitTest(m_columns, DataArea(), m_vpos, point, row);
}

void CScoreView::SetSelectedRow(int row)
{
    // Compared with the 0-based channel when the Name column is drawn: 0 highlights the row
    // numbered 1, and a value that matches no channel highlights none. The highlight lies in the
    // table alone, so the other two layers stay valid.
    m_selectedRow = row;
    m_tableDirty = true;
    update(DataArea());
}

// Counts whole bands with the header as one of them: a data area 340 pixels high has 17, the
// header and 16 rows.
int CScoreView::VisibleBands() const { return DataArea().height() / kScoreRowHeight; }

// The row m_vpos itself lands at 44, just below the header. With m_vpos 3, row 5 is at 84, while
// row 2 gives 24 and lies behind the header.
int CScoreView::BandTop(int row) const { return kScoreHeaderBottom + kScoreRowHeight * (row - m_vpos); }

void CScoreView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_panel->setGeometry(0, 0, w, kScorePanelHeight);
    // Stops short of the vertical bar, which leaves a corner at the bottom right that belongs to
    // neither bar nor picture.
    m_hbar->setGeometry(0, h - m_metrics.hScrollHeight, w - m_metrics.vScrollWidth, m_metrics.hScrollHeight);
    // The height is held at 0 or more for a window lower than the panel and the horizontal bar
    // together.
    m_vbar->setGeometry(w - m_metrics.vScrollWidth, kScorePanelHeight, m_metrics.vScrollWidth,
                        std::max(0, h - m_metrics.hScrollHeight - kScorePanelHeight));
    const QRect data = DataArea();
    // Serves the proportion of the thumb; the distance of a page step comes from
    // ScoreHScrollTarget.
    m_hbar->setPageStep(std::max(1, data.width() / kScoreUnitPixels));
    // Whole rows below the header: a height of 330 gives (330 - 20) / 20 = 15. In a window too low
    // for one row it is 0, which VScroll raises to 1 so that a page step still moves.
    m_vpage = data.height() < kScoreRowHeight ? 0 : (data.height() - kScoreRowHeight) / kScoreRowHeight;
    InvalidateLayers();
}

// ---------------------------------------------------------------------------
// Scrolling

void CScoreView::OnBarAction(QScrollBar* bar, int action, bool horizontal)
{
    // A negative code means the action has no scroll step, and the bar is left alone.
    const int code = ScrollCodeOfAction(action);
    if (code < 0) return;
    // During actionTriggered Qt has moved the slider position but not yet the value, so value()
    // would give the old place here.
    const int position = bar->sliderPosition();
    if (horizontal) HScroll(code, position);
    else VScroll(code, position);
}

void CScoreView::HScroll(int code, int position)
{
    // Every horizontal move ends here, including those for playback and ScrollToStart. The slider
    // is set before the early return because Qt may already have moved it although the limited
    // target is the old position.
    const int target = ScoreHScrollTarget(code, position, m_hpos, m_maxPos);
    // Inside the bar's own action the slider position decides where it ends.
    m_hbar->setSliderPosition(target);
    if (target == m_hpos) return;
    m_hpos = target;
    // The table does not depend on m_hpos, so it is kept.
    m_rulerDirty = m_barsDirty = true;
    // Only the strip moves.
    const QRect data = DataArea();
    update(QRect(QPoint(StripLeft(), data.top()), data.bottomRight()));
}

void CScoreView::VScroll(int code, int position)
{
    // The stream-PCM row can be scrolled to like a channel row.
    const int last = m_columns.rows + m_columns.extraRow;
    const int target = ScoreVScrollTarget(code, position, m_vpos, 1, last, std::max(1, m_vpage));
    m_vbar->setSliderPosition(target);
    if (target == m_vpos) return;
    m_vpos = target;
    // The row labels, the grid and the bars all depend on m_vpos, so unlike a horizontal scroll
    // this redraws all three layers.
    InvalidateLayers();
    update(DataArea());
}

void CScoreView::ScrollToStart() { HScroll(SB_THUMBPOSITION, 0); }

void CScoreView::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120. A smaller delta gives 0 and does not scroll.
    const int notches = event->angleDelta().y() / 120;
    // A positive delta goes towards row 1: at row 10, one notch with 3 lines per notch asks for
    // row 7. VScroll limits the result to the existing rows.
    if (notches != 0) VScroll(SB_THUMBPOSITION, m_vpos - notches * QApplication::wheelScrollLines());
    // Taken here: passed on, the MDI area would scroll as well.
    event->accept();
}

void CScoreView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(point);
    } else {
        // A button other than the left one records the row under the pointer before OnRButtonDown
        // runs. A hit in the header records 0, and a miss keeps the earlier row.
        int row = 0;
        if (HitTest(point, &row) >= 0) m_lastHitRow = row;
        if (event->button() == Qt::RightButton) OnRButtonDown(point);
    }
    // The base class ignores the event, so the press goes on to the parent widget, unlike the
    // wheel event above.
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------------------
// Refresh and play range

ScorePlayPosition CScoreView::PlayPosition() const
{
    // Read afresh on each call. Refresh and Compose both use the time only while play is followed
    // and no transfer runs.
    ScorePlayPosition p;
    p.followed = m_host.IsPlayTracking();
    p.transferring = m_host.IsImageTransferring();
    p.ms = m_host.GetPlayPositionMs();
    return p;
}

void CScoreView::Refresh(const void* sender)
{
    // With the view itself as the sender the call is handed to the host, and nothing is scrolled
    // or redrawn here.
    if (sender == this) {
        m_host.UpdateEventViews();
        return;
    }
    const ScorePlayPosition play = PlayPosition();
    if (CZR1Doc* doc = m_host.HostDocument(); doc && play.followed && !play.transferring) {
        const int tick = SongMsToTick(*doc, play.ms);
        const uint32_t x = ScoreTicksToPixels(uint32_t(tick));
        // Compared in pixels from the song's start. Four ticks are one pixel, so tick 5000 is at
        // 1250; with m_hpos 0 and a strip of 600 pixels it is out of sight, and the view scrolls
        // to unit 1250 / 50 = 25, which puts the play position near the strip's left edge.
        const uint32_t first = uint32_t(m_hpos) * kScoreUnitPixels;
        const uint32_t span = uint32_t(std::max(0, DataArea().right() - StripLeft()));
        if (x < first || x > first + span) HScroll(SB_THUMBPOSITION, int(x / kScoreUnitPixels));
    }
    m_panel->ResetSubSpins();
    // Set follows playback: disabled while a play is followed, enabled once
    // it has stopped, without waiting for an event to reach the panel.
    m_panel->UpdateSetButton();
    // The document may have changed: every layer anew. Not so for the
    // refresh of a play position notification (the frame runs it with
    // g_notifyBusy set), which changes nothing the layers show: the play
    // band is drawn over them, and a scroll has marked what it moves.
    if (!g_notifyBusy) InvalidateLayers();
    // repaint draws before it returns, whereas update would leave the paint to the event loop.
    repaint(DataArea());
}

void CScoreView::OnPlayStopped() { m_panel->UpdateSetButton(); }

int CScoreView::SetPlayRange(int on, int redraw, int start, int end)
{
    m_rangeOn = on != 0;
    // Negative ends become 0 before the cast; -1 would otherwise turn into a huge tick.
    m_rangeStart = uint32_t(std::max(0, start));
    m_rangeEnd = uint32_t(std::max(0, end));
    // No layer is marked, because Compose draws the range anew over the layers on each paint.
    if (redraw) update(DataArea());
    return 0;
}

void CScoreView::PropagatePlayRange()
{
    // No piano roll window, or a view that takes no play range, is simply passed over;
    // dynamic_cast gives null for the latter.
    if (CEditorFrame* roll = m_host.GetWindow(WindowKind::kPianoRoll))
        if (auto* target = dynamic_cast<IPlayRangeTarget*>(roll->View()))
            target->SetPlayRange(m_rangeOn ? 1 : 0, 1, int(m_rangeStart), int(m_rangeEnd));
    // The document keeps the range too, and the constructor reads it from there when a view is
    // opened later.
    if (CZR1Doc* doc = m_host.HostDocument()) doc->SetPlayRange(m_rangeOn ? 1 : 0, int(m_rangeStart), int(m_rangeEnd));
}

// ---------------------------------------------------------------------------
// Painting

void CScoreView::InvalidateLayers() { m_tableDirty = m_rulerDirty = m_barsDirty = true; }

void CScoreView::SetLowColour(bool low)
{
    m_lowColour = low;
    InvalidateLayers();
    update();
}

CScoreView::PaintState CScoreView::ReadState() const
{
    // One snapshot serves all layers drawn in the same UpdateBars call, so they agree with each
    // other.
    PaintState s;
    s.doc = m_host.HostDocument();
    s.chipMode = m_chipMode;
    s.contentsClass = m_app.GetContentsClass();
    s.makerId = m_app.GetMakerID();
    s.gvOn = m_app.IsGVOn();
    s.gvsg = m_app.IsGVSGOn();
    s.originPch = m_app.GetOriginPch();
    s.modeSetting = m_app.GetProfileInt("Setting", "ZR-3_ModeSetting", 0);
    s.statusAvailable = IsStatusColumnAvailable(s.contentsClass);
    if (s.doc) {
        const CGvScriptSet& set = s.doc->GetGvScriptSet();
        // Stays -1, which matches no row, unless GV is on, the set has type 1 and its channel is
        // below 16.
        if (s.gvOn && set.GetType() == 1 && set.GetChannel() < 16) s.gvChannel = int(set.GetChannel());
        // Read whether or not GV is on, unlike gvChannel.
        s.alChannel = s.doc->GetGvChannel();
    }
    switch (StringTable().GetLanguage()) {
    case ResLanguage::Korean: s.language = CScoreGvMeasure::kKorean; break;
    case ResLanguage::Chinese: s.language = CScoreGvMeasure::kChinese; break;
    default: break;
    }
    return s;
}

void CScoreView::paintEvent(QPaintEvent* event)
{
    const QRect region = event->rect();
    // m_picture must be up to date before it is copied. Compose changes only the pixels in this
    // region.
    Compose(region);
    QPainter painter(this);
    painter.drawImage(region.topLeft(), m_picture, region);
    // What the picture does not reach (the corner between the scroll bars)
    // in the window's colour, not left unpainted.
    for (const QRect& r : QRegion(region) - QRegion(m_picture.rect())) painter.fillRect(r, palette().window());
}

void CScoreView::render(QPainter& painter)
{
    // Composes the whole widget area, as the caller may need parts no paint event has asked for.
    Compose(rect());
    painter.drawImage(0, 0, m_picture);
    // As a paint: the rest in the window's colour, never left as it was.
    for (const QRect& r : QRegion(rect()) - QRegion(m_picture.rect())) painter.fillRect(r, palette().window());
}

void CScoreView::UpdateBars()
{
    const QRect data = DataArea();
    // The images start at the widget's origin, not the data area's, so layer heights and y values
    // are widget coordinates. right() and bottom() are the last pixels inside, hence the plus 1,
    // and the lower bound of 1 avoids an image that cannot be painted on.
    const QSize size(std::max(1, data.right() + 1), std::max(1, data.bottom() + 1));
    const int strip = StripLeft();
    // A chip mode can change the column widths and so the strip's start while the window keeps its
    // size, so both are checked.
    if (m_picture.size() != size || m_layerStrip != strip) {
        // Each layer holds only the part of the picture it is shown in: the
        // table left of the strip's start, the ruler and the bars from it
        // on (drawn moved left by the strip's start).
        const int rulerWidth = std::max(1, size.width() - strip);
        m_picture = QImage(size, QImage::Format_RGB32);
        // In a window narrower than the table the layer is cut at the picture's width.
        m_tableLayer = QImage(std::clamp(strip, 1, size.width()), size.height(), QImage::Format_RGB32);
        m_rulerLayer = QImage(rulerWidth, size.height(), QImage::Format_RGB32);
        // The one layer with alpha, as the ruler has to show between the bars.
        m_barsLayer = QImage(rulerWidth, size.height(), QImage::Format_ARGB32_Premultiplied);
        m_layerStrip = strip;
        // New images hold undefined pixels, so all three layers must be drawn before Compose uses
        // them.
        InvalidateLayers();
    }
    // The usual way out while a song plays: the play band moves without any layer being drawn
    // again.
    if (!m_tableDirty && !m_rulerDirty && !m_barsDirty) return;
    const PaintState s = ReadState();
    if (m_tableDirty) {
        DrawTable(m_tableLayer, s);
        ++m_layerDraws.table;
    }
    // Must come before the bars, which read the m_visibleEndTick that DrawRuler sets.
    if (m_rulerDirty) {
        DrawRuler(m_rulerLayer, s);
        ++m_layerDraws.ruler;
    }
    if (m_barsDirty) {
        DrawBars(m_barsLayer, s);
        ++m_layerDraws.bars;
    }
    m_tableDirty = m_rulerDirty = m_barsDirty = false;
}

void CScoreView::Compose(const QRect& region)
{
    UpdateBars();
    const QRect data = DataArea();
    const int strip = StripLeft();
    QPainter p(&m_picture);
    // Inside the clip the opaque layers replace what the last call drew, so the inverted overlays
    // start from fresh pixels. Outside it the picture keeps its earlier state, and inverting there
    // again would wipe the overlays out.
    p.setClipRect(region);
    // The table, the strip's ruler and grid, the bars over them.
    p.drawImage(QPoint(0, 0), m_tableLayer, QRect(0, 0, strip, m_tableLayer.height()));
    // When the table fills the whole width there is no strip to show.
    if (m_picture.width() > strip) {
        p.drawImage(QPoint(strip, 0), m_rulerLayer);
        p.drawImage(QPoint(strip, 0), m_barsLayer);
    }

    const uint32_t first = FirstVisibleTick();
    const int right = data.right();
    // The subtraction is unsigned, so the tick must not lie before first; both uses below test
    // that beforehand. With first 2000, tick 2600 is 150 pixels into the strip.
    auto xOf = [&](uint32_t tick) { return strip + int(ScoreTicksToPixels(tick - first)); };
    // Play range: each end that lies after the first visible tick, its
    // glyph ANDed on and a line inverted below the header.
    if (m_rangeOn && m_rangeEnd >= first && m_rangeStart < m_visibleEndTick) {
        const uint32_t ends[2] = {m_rangeStart, m_rangeEnd};
        for (int e = 0; e < 2; ++e) {
            if (ends[e] <= first) continue;
            const int x = xOf(ends[e]);
            // The visible tick range can reach a little past the strip's right edge, so the pixel
            // is tested as well.
            if (x > right) continue;
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            // The start glyph covers x - 7 to x and the end glyph x to x + 7, so each touches its
            // line from the inside or outside edge at x. Under AND, white parts of a glyph leave
            // the picture as it is.
            p.drawImage(QPoint(e == 0 ? x - 7 : x, 28), m_rangeMarks, QRect(e * 8, 0, 8, 16));
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            // XOR with white inverts the pixels, which keeps the line visible on any background
            // but mid grey. The part that reaches below the data area is cut off by the picture's
            // edge.
            p.fillRect(QRect(x, kScoreHeaderBottom, 1, data.height()), Qt::white);
        }
        // Back to normal drawing, or the raster operation would apply to whatever this painter
        // draws next.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // The play position: an inverted band 3 px wide.
    if (CZR1Doc* doc = m_host.HostDocument()) {
        const ScorePlayPosition play = PlayPosition();
        if (play.followed && !play.transferring) {
            const int tick = SongMsToTick(*doc, play.ms);
            // The sign is tested before the cast, as a negative tick would become a large unsigned
            // one.
            if (tick >= 0 && uint32_t(tick) >= first && uint32_t(tick) < m_visibleEndTick) {
                const int x = xOf(uint32_t(tick));
                if (x <= right) {
                    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                    // Narrowed at the right edge: at x equal to right the band is 1 pixel wide.
                    p.fillRect(QRect(x, data.top(), std::min(3, right + 1 - x), data.height()), Qt::white);
                    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                }
            }
        }
    }
}

void CScoreView::DrawCheckBox(QPainter& p, int column, int bandTop, bool checked, bool active)
{
    const int w = m_columns.width[std::size_t(column)];
    // Callers need not ask whether a column is shown, since a hidden one has width 0 and returns
    // here.
    if (w <= 0) return;
    const int boxW = w / 2;
    // Each combination of width and state is rendered once and then reused. The two low bits hold
    // checked and active: a box 10 wide, checked and active, has the key 40 + 2 + 1 = 43. Anything
    // else that should alter the look has to go into the key.
    const int key = (boxW << 2) | (checked ? 2 : 0) | (active ? 1 : 0);
    auto found = m_boxCache.find(key);
    if (found == m_boxCache.end()) {
        QImage box(std::max(1, boxW), 14, QImage::Format_ARGB32_Premultiplied);
        box.fill(Qt::transparent);
        QPainter bp(&box);
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = QRect(0, 0, boxW, 14);
        option.state = (checked ? QStyle::State_On : QStyle::State_Off);
        if (active) option.state |= QStyle::State_Enabled;
        else option.palette.setCurrentColorGroup(QPalette::Disabled);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &bp, this);
        // Painting has to end before the image is copied into the cache.
        bp.end();
        found = m_boxCache.emplace(key, box).first;
    }
    p.drawImage(m_columns.Start(column) + w / 4 + 2, bandTop + 4, found->second);
}

void CScoreView::DrawCellText(QPainter& p, int column, int bandTop, const QString& text, int align)
{
    const int w = m_columns.width[std::size_t(column)];
    if (w <= 0 || text.isEmpty()) return;
    // The 3 pixels the text is moved down are taken off the height, so the rectangle ends with its
    // row.
    p.drawText(QRect(m_columns.Start(column), bandTop + 3, w, kScoreRowHeight - 3), align | Qt::AlignTop, text);
}

void CScoreView::DrawTable(QImage& layer, const PaintState& s)
{
    const QRect data = DataArea();
    QPainter p(&layer);
    // 1. White, and the tile where the display has the colours for it.
    p.fillRect(layer.rect(), Qt::white);
    if (!m_lowColour && !m_tile.isNull()) p.drawTiledPixmap(QRect(0, 0, data.width(), data.bottom() + 1), QPixmap::fromImage(m_tile));
    // 2. The table part.
    p.setFont(font());
    p.fillRect(QRect(0, data.top(), m_columns.total, data.height()), kLightGrey);
    p.setPen(Qt::black);
    // The header pass also draws the column lines down through the rows. It runs between the two
    // passes so that the cells and the selection of the second one lie over those lines.
    DrawTableFirstPass(p, s);
    DrawTableHeader(p, s);
    DrawTableSecondPass(p, s);
    // 10. The etched frame around the table.
    const QRect frame(0, data.top() + 19, m_columns.total, data.bottom() - data.top() - 19);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(frame.adjusted(0, 0, -2, -2));
    p.setPen(Qt::white);
    p.drawRect(frame.adjusted(1, 1, -1, -1));
}

void CScoreView::DrawTableFirstPass(QPainter& p, const PaintState& s)
{
    const QRect data = DataArea();
    // Band 0 is the header and band k shows row m_vpos + k - 1. The loop runs to bands inclusive,
    // so a row cut off by the bottom edge is drawn too.
    const int bands = data.height() / kScoreRowHeight;
    const int last = m_columns.rows + m_columns.extraRow;
    for (int k = 0; k <= bands; ++k) {
        const int top = data.top() + kScoreRowHeight * k;
        if (k >= 1) {
            const int r = m_vpos + k - 1;
            p.setPen(Qt::black);
            if (r <= m_columns.rows && s.doc) {
                const int ch = r - 1;
                DrawCellText(p, kColCh, top, ch == s.gvChannel ? DlgText(str::kScoreRowGv) : QString::number(r));
                DrawCheckBox(p, kColMute, top, s.doc->GetChannelMute(ch) != 0, s.doc->ChannelHasNotes(ch) != 0);
            } else if (r <= m_columns.rows) {
                DrawCellText(p, kColCh, top, QString::number(r));
            } else if (r == m_columns.rows + 1 && m_columns.extraRow && s.contentsClass != contents::kClass4 && s.doc) {
                DrawCellText(p, kColCh, top, DlgText(str::kScoreRowStm));
                const bool active = !s.doc->GetMidiListPCM().empty() && s.doc->ChannelHasPcmNotes(16);
                DrawCheckBox(p, kColMute, top, s.doc->GetPcmMute() != 0, active);
            }
        }
        const int r = m_vpos + k - 1;
        // One line more than there are rows, which closes the last row at the bottom.
        if (k == 0 || r <= last + 1) {
            p.setPen(kSilver);
            p.drawLine(0, top, data.right(), top);
        }
    }
}

void CScoreView::DrawTableHeader(QPainter& p, const PaintState&)
{
    const QRect data = DataArea();
    p.setPen(kDarkGrey);
    p.drawLine(0, kScoreHeaderBottom, data.right(), kScoreHeaderBottom);
    p.fillRect(QRect(0, data.top(), m_columns.total, kScoreRowHeight), kSilver);
    int lastVisible = -1;
    // Found beforehand because the last visible cell is drawn differently below.
    for (int c = 0; c < kScoreColumnCount; ++c)
        if (m_columns.width[std::size_t(c)] > 0) lastVisible = c;
    int x = 0;
    for (int c = 0; c < kScoreColumnCount; ++c) {
        const int w = m_columns.width[std::size_t(c)];
        if (w <= 0) continue;
        p.setPen(Qt::black);
        // The list is indexed by column code, so hidden columns keep their entries and the titles
        // do not shift.
        p.drawText(QRect(x, data.top() + 3, w, kScoreRowHeight - 3), Qt::AlignHCenter | Qt::AlignTop, Item(str::kScoreColumnHeaders, c));
        // Two pixels wider than the column, so that neighbouring bevels overlap; the last one
        // keeps its width and does not stick out of the table.
        const QRect cell(x, data.top(), c == lastVisible ? w : w + 2, kScoreRowHeight);
        p.setPen(QColor(128, 128, 128));
        p.drawRect(cell.adjusted(0, 0, -2, -2));
        p.setPen(Qt::white);
        p.drawRect(cell.adjusted(1, 1, -1, -1));
        p.setPen(kDarkGrey);
        p.drawLine(x + w - 1, data.top(), x + w - 1, data.bottom());
        x += w;
    }
}

void CScoreView::DrawTableSecondPass(QPainter& p, const PaintState& s)
{
    CZR1Doc* doc = s.doc;
    // Without a document the row numbers of the first pass are all the rows show.
    if (!doc) return;
    const QRect data = DataArea();
    const int bands = data.height() / kScoreRowHeight;
    // Built on first use and shared by all Score views.
    static const CGMVoiceNames gmNames;
    for (int k = 1; k <= bands; ++k) {
        const int r = m_vpos + k - 1;
        const int top = data.top() + kScoreRowHeight * k;
        if (r == m_columns.rows + 1 && m_columns.extraRow) {
            // The stream-PCM row.
            p.setPen(Qt::black);
            if (chip::IsZr35(s.chipMode)) {
                // The row stands for all channels with PCM notes: a box is ticked as soon as one
                // of them has the flag set.
                bool vs = false, led = false;
                for (int ch = 0; ch < CZR1Doc::kChannels; ++ch)
                    if (doc->ChannelHasPcmNotes(ch)) {
                        vs = vs || doc->GetChannelVS(ch);
                        led = led || doc->GetChannelLED(ch);
                    }
                DrawCheckBox(p, kColVS, top, vs, s.statusAvailable);
                DrawCheckBox(p, kColLED, top, led, s.statusAvailable);
                if (!doc->GetMidiListPCM().empty()) DrawCellText(p, kColCTyp, top, DlgText(str::kScoreStreamPcm));
            } else if (s.chipMode == chip::kZr2) {
                CStateBlock state;
                doc->CopyStateBlock(state);
                // Item gives an empty text for a format past the list's end, so the cell stays
                // blank.
                DrawCellText(p, kColCTyp, top, Item(str::kScoreStreamFormats, state.words[0]));
            }
            continue;
        }
        if (r > m_columns.rows) break;
        const int ch = r - 1;
        const bool notes = doc->ChannelHasNotes(ch) != 0;
        const bool gv = ch == s.gvChannel;
        const bool al = ch == s.alChannel;
        // Rows without notes are written in silver. The Name cell changes the pen for a selection
        // and sets it back to this.
        p.setPen(notes ? Qt::black : kSilver);

        // KS
        const bool classGv = s.contentsClass == contents::kClass2 || s.contentsClass == contents::kClass8;
        // What a KS value means depends on the mode: with ks 1 the box is ticked in the IsZr12
        // modes and unticked in the others, where 2 is the ticked value and 0 shows a text. In
        // contents classes 2 and 8 outside those modes, a channel with notes gets a box only if it
        // is the GV channel and ks is at least 1. The order of the tests matters, as the IsZr12
        // case comes before the class.
        const int ks = doc->GetChannelKS(ch);
        if (!notes) {
            if (!classGv) DrawCheckBox(p, kColKS, top, false, false);
        } else if (!s.statusAvailable) {
            DrawCheckBox(p, kColKS, top, false, false);
        } else if (chip::IsZr12(s.chipMode)) {
            DrawCheckBox(p, kColKS, top, ks != 0, true);
        } else if (classGv) {
            if (gv && ks >= 1) DrawCheckBox(p, kColKS, top, ks == 2, true);
        } else if (ks == 0) {
            DrawCellText(p, kColKS, top, DlgText(str::kScoreKsNone));
        } else {
            DrawCheckBox(p, kColKS, top, ks == 2, true);
        }
        // VS, LED
        DrawCheckBox(p, kColVS, top, doc->GetChannelVS(ch) != 0, notes && s.statusAvailable);
        DrawCheckBox(p, kColLED, top, doc->GetChannelLED(ch) != 0, notes && s.statusAvailable);
        // CTyp
        if (s.statusAvailable) DrawCellText(p, kColCTyp, top, Item(str::kScoreChannelTypes, doc->GetChannelType(ch) & 3));
        // GV, AL
        DrawCheckBox(p, kColGV, top, gv, notes && !al && s.gvOn && s.alChannel < 0);
        // GV and AL shut each other out: the AL box is inactive on the GV channel, and the GV
        // boxes are inactive while any channel has AL.
        DrawCheckBox(p, kColAL, top, al, notes && !gv);

        // A 0-based index that the Vo column shows plus 1. The Region and Name cells read a voice
        // only when it is not negative.
        const int entry = doc->GetChannelVamIndex(ch);
        const int msb = doc->GetChannelBankMSB(ch);
        // Vo
        DrawCellText(p, kColVo, top, msb == 125 ? DlgText(str::kScoreDrumVoice) : QString::number(entry + 1));
        // C: a melody voice of this channel that differs from the library's.
        if (notes && m_columns.width[kColC] > 0) {
            bool changed = false;
            // Stops at the first edited voice the channel uses, since one is enough for the mark.
            for (int e = 0; e < doc->GetVamMelodyCount() && !changed; ++e)
                changed = doc->IsEntryUsedByChannel(ch, e) && doc->IsVamVoiceEdited(e);
            if (changed) {
                const int w = m_columns.width[kColC];
                if (!m_changedMark.isNull() && w >= m_changedMark.width() && w >= m_changedMark.height())
                    p.drawImage(m_columns.Start(kColC) + (w - m_changedMark.width()) / 2,
                                top + (kScoreRowHeight - m_changedMark.height()) / 2 + 1, m_changedMark);
                else DrawCellText(p, kColC, top, DlgText(str::kScoreChangedMark));
            }
        }
        // BM, BL, Pch
        if (notes && !gv) {
            DrawCellText(p, kColBM, top, QString::number(unsigned(msb)));
            DrawCellText(p, kColBL, top, QString::number(unsigned(doc->GetChannelBankLSB(ch))));
            // The bank and program cells stay blank for the GV channel as well as for channels
            // without notes.
            DrawCellText(p, kColPch, top, QString::number(unsigned(doc->GetChannelProgram(ch) + s.originPch)));
        }
        // Region (chip mode 1)
        if (m_columns.width[kColRegion] > 0 && entry >= 0) {
            uint8_t record[CFmVoiceBank::kVoiceSize] = {};
            doc->GetVamZr1Voice(record, entry);
            // Two bits give 0 to 3, and both numbers of the text follow from them: 1 shows as 3
            // and 6.
            const int region = record[CFmVoiceBank::kAlgorithmOffset] & 3;
            const int w = m_columns.width[kColRegion];
            // Leaves an eighth of the column free on each side: a width of 64 gives a text 48 wide
            // that starts 8 in.
            p.drawText(QRect(m_columns.Start(kColRegion) + w / 8, top + 3, w * 7 / 8 - w / 8, kScoreRowHeight - 3),
                       Qt::AlignHCenter | Qt::AlignTop, WithNumbers(DlgText(str::kScoreRegion), region + 2, region + 5));
        }
        // Name
        if (m_columns.width[kColName] > 0) {
            QString name;
            if (notes && !gv && entry >= 0) {
                if (s.chipMode == chip::kZr1) {
                    uint8_t record[CFmVoiceBank::kVoiceSize] = {};
                    doc->GetVamZr1Voice(record, entry);
                    // The name may fill its field without a closing zero, so the length is bounded
                    // by kNameSize.
                    name = QString::fromLatin1(reinterpret_cast<const char*>(record),
                                               int(strnlen(reinterpret_cast<const char*>(record), CFmVoiceBank::kNameSize)));
                } else if (s.chipMode == chip::kZr2) {
                    CZR2FmVoice voice;
                    doc->GetVamZr2Voice(voice, entry);
                    name = QString::fromStdString(voice.GetName());
                } else if (msb == 0 && r == 10) {
                    // Has to be tested before the general bank 0 case, which would look up a
                    // melody name for row 10.
                    const ScoreDrumName d = ScoreDrumNameOf(s.chipMode, s.contentsClass, s.makerId, s.modeSetting,
                                                            doc->GetChannelProgram(ch), true);
                    name = DrumName(d);
                } else if (msb == 0) {
                    // A null result leaves the name blank.
                    if (const char* gm = gmNames.GetMelodyName(0, doc->GetChannelBankLSB(ch), doc->GetChannelProgram(ch)))
                        name = QString::fromLatin1(gm);
                } else if (msb == 125) {
                    const ScoreDrumName d = ScoreDrumNameOf(s.chipMode, s.contentsClass, s.makerId, s.modeSetting,
                                                            doc->GetChannelProgram(ch), false);
                    name = DrumName(d);
                } else if (CVoiceItem* voice = doc->GetVamVoiceItem(entry)) {
                    if (const char* text = voice->GetName()) name = QString::fromLatin1(text);
                }
            }
            const int w = m_columns.width[kColName];
            // A sixteenth stays free on each side, and the cell begins one pixel down so that the
            // selection does not cover the grid line.
            const QRect cell(m_columns.Start(kColName) + w / 16, top + 1, w * 15 / 16 - w / 16, kScoreRowHeight - 1);
            if (ch == m_selectedRow) {
                p.fillRect(cell, kNavy);
                p.setPen(Qt::white);
            }
            p.drawText(cell.adjusted(0, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, name);
            p.setPen(notes ? Qt::black : kSilver);
        }
        // Cv (contents class 4): the channel's Tunlet part.
        if (m_columns.width[kColCv] > 0) {
            const int part = doc->GetChannelPart(ch);
            // Other part numbers leave the cell empty. The test also guards the index part - 1
            // into the four badges.
            if (part >= 1 && part <= 4) {
                const QImage& badge = m_partBadges[part - 1];
                const int w = m_columns.width[kColCv];
                // A badge that is missing or too large for the cell is replaced by the part's
                // number.
                if (!badge.isNull() && badge.width() <= w && badge.height() <= kScoreRowHeight)
                    p.drawImage(m_columns.Start(kColCv) + (w - badge.width()) / 2,
                                top + (kScoreRowHeight - badge.height()) / 2 + 1, badge);
                else DrawCellText(p, kColCv, top, QString::number(part));
            }
        }
    }
}

void CScoreView::DrawRuler(QImage& layer, const PaintState&)
{
    const QRect data = DataArea();
    const int strip = StripLeft();
    QPainter p(&layer);
    p.translate(-strip, 0); // the layer begins at the strip
    // The painter is shifted by -strip, so the layer's rectangle is shifted the other way to cover
    // the image from its left edge.
    p.fillRect(layer.rect().translated(strip, 0), Qt::white);
    // Tiled from the widget's origin and not from the strip, so the pattern runs on from the table
    // layer without a seam.
    if (!m_lowColour && !m_tile.isNull())
        p.drawTiledPixmap(QRect(0, 0, data.width(), data.bottom() + 1), QPixmap::fromImage(m_tile));
    // The row grid and the header line run on across the strip.
    const int bands = data.height() / kScoreRowHeight;
    const int last = m_columns.rows + m_columns.extraRow;
    p.setPen(kSilver);
    for (int k = 0; k <= bands; ++k) {
        if (k > 0 && m_vpos + k - 1 > last + 1) break;
        const int top = data.top() + kScoreRowHeight * k;
        p.drawLine(strip, top, data.right(), top);
    }
    p.setPen(kDarkGrey);
    p.drawLine(strip, kScoreHeaderBottom, data.right(), kScoreHeaderBottom);
    p.setFont(font());
    // Besides giving the lines, this call updates m_visibleEndTick. The right end is exclusive,
    // hence the plus 1.
    for (const ScoreRulerLine& line : ScoreRuler(m_hpos, strip, data.right() + 1, m_maxPos, &m_visibleEndTick)) {
        p.setPen(line.dark ? kDarkGrey : kSilver);
        p.drawLine(line.x, data.top(), line.x, data.bottom());
        if (line.labelled) {
            p.setPen(Qt::black);
            // Five units of 200 ticks make one division of 1000: unit 15 starts at tick 3000 and
            // is labelled 3.
            p.drawText(QPoint(line.x + 2, data.top() + 2 + p.fontMetrics().ascent()), QString::number(unsigned(line.unit / 5)));
        }
    }
}

void CScoreView::DrawBar(QPainter& p, const QRect& bar, QRgb hue, bool shaded)
{
    if (!shaded || m_lowColour) {
        p.fillRect(bar, QColor(hue));
        return;
    }
    // The hue's place in kHues is also its place in m_tubes. A colour not in the list runs to 5
    // and is held at 4.
    int h = 0;
    for (; h < 5; ++h)
        if (kHues[h] == hue) break;
    // The brush repeats every 13 pixels downwards. With its origin at the bar's top the shading
    // starts there; otherwise it would start at a different height in each row.
    p.setBrushOrigin(0, bar.top());
    p.fillRect(bar, QBrush(m_tubes[std::min(h, 4)]));
}

void CScoreView::DrawBars(QImage& layer, const PaintState& s)
{
    layer.fill(Qt::transparent);
    CZR1Doc* doc = s.doc;
    if (!doc) return;
    const QRect data = DataArea();
    const int strip = StripLeft();
    const uint32_t first = FirstVisibleTick();
    // Valid because UpdateBars has drawn the ruler for the present position by now.
    const uint32_t end = m_visibleEndTick;
    QPainter p(&layer);
    p.translate(-strip, 0); // the layer begins at the strip
    p.setClipRect(QRect(QPoint(strip, data.top()), data.bottomRight()));

    // 6. KF marks.
    auto markBand = [&](int tick, QRgb colour) {
        // Negative ticks are dropped before the cast to unsigned.
        if (tick < 0 || uint32_t(tick) < first || uint32_t(tick) >= end) return;
        const int x = strip + int(ScoreTicksToPixels(uint32_t(tick) - first));
        p.fillRect(QRect(x, data.top(), 4, data.height()), QColor(colour));
    };
    const bool melody = s.contentsClass == contents::kClass1 || s.contentsClass == contents::kClass7;
    // Contents classes 1 and 7 show kinds 8 and 9, the others all nine. Being drawn before the
    // notes, the marks lie under the bars.
    for (int kind = melody ? 8 : 1; kind <= 9; ++kind) markBand(doc->GetMarkerPoint(kind), kMarkColours[kind - 1]);
    if (melody) {
        markBand(doc->GetMarkerQ00Tick(), kQ00Colour);
        markBand(doc->GetMarkerQ0FTick(), kQ0FColour);
    }

    // 7. Notes; 8. the stream-PCM row's.
    const int lastRowVisible = m_vpos + data.height() / kScoreRowHeight;
    auto barRect = [&](uint32_t start, uint32_t length, int row) {
        const int top = BandTop(row) + kBarTop;
        // A note that began before the visible range is cut at the strip's start. With first 1000,
        // a note from 900 with length 301 runs from pixel 0 to 201 / 4 = 50.
        const int x0 = strip + (start < first ? 0 : int(ScoreTicksToPixels(start - first)));
        // The unsigned difference needs start + length to be at least first, which visible()
        // checks before each call.
        const int x1 = std::min(strip + int(ScoreTicksToPixels(start + length - first)), data.right() + 1);
        return QRect(QPoint(x0, top), QPoint(x1 - 1, top + kBarHeight - 1));
    };
    auto visible = [&](uint32_t start, uint32_t length, int row) {
        return start <= end && start + length >= first && row >= m_vpos && row <= lastRowVisible;
    };
    for (const CMidiEvent* e : doc->GetMidiList()) {
        // Takes note-on events of any channel that carry no mark.
        if (e->GetMarkKind() != 0 || (e->GetByte(0) & 0xF0) != 0x90) continue;
        const uint32_t start = e->m_tick;
        // The end tick belongs to the note: 100 to 199 is 100 ticks. An end before the start
        // counts as 1 tick.
        uint32_t length = e->GetEndTick() >= start ? e->GetEndTick() - start + 1 : 1;
        const int ch = e->GetByte(0) & 0x0F;
        const int row = ch + 1;
        if (ch == s.gvChannel) {
            // The length is not final until it has been measured, so only the start and the row
            // are tested here. The left edge is tested with the measured length further down.
            if (start > end || row < m_vpos || row > lastRowVisible) continue;
            const CScoreGvMeasure::Bar bar = m_gvMeasure.Measure(*doc, e->GetByte(1), length, s.gvsg, s.language);
            if (bar.shape == CScoreGvMeasure::kNone) continue;
            length = std::max<uint32_t>(1, bar.ticks);
            if (!visible(start, length, row)) continue;
            const QRect r = barRect(start, length, row);
            // Short notes can round to no width at all, 3 ticks from the strip's start for
            // example, and are then not drawn.
            if (r.width() <= 0) continue;
            // A script bar gets the GV hue and shading, any other measured shape a flat silver
            // one.
            if (bar.shape == CScoreGvMeasure::kScript) DrawBar(p, r, kHues[kGvHue], true);
            else p.fillRect(r, kSilver);
            continue;
        }
        // In a mode with 4 rows this drops channels 4 to 15, whose bars would otherwise land in
        // the stream-PCM row or below the table.
        if (ch >= m_columns.rows || !visible(start, length, row)) continue;
        const QRect r = barRect(start, length, row);
        if (r.width() > 0) DrawBar(p, r, kHues[ch % 4], true);
    }
    if (s.contentsClass != contents::kClass4 && m_columns.extraRow) {
        const int row = m_columns.rows + 1;
        for (const CMidiEvent* e : doc->GetMidiListPCM()) {
            // Unlike the channel notes, stream-PCM notes also need their play flag set.
            if (e->GetMarkKind() != 0 || (e->GetByte(0) & 0xF0) != 0x90 || !e->GetPlayFlag()) continue;
            const uint32_t start = e->m_tick;
            const uint32_t length = e->GetEndTick() >= start ? e->GetEndTick() - start + 1 : 1;
            if (!visible(start, length, row)) continue;
            const QRect r = barRect(start, length, row);
            if (r.width() > 0) DrawBar(p, r, kHues[0], true);
        }
    }
}
