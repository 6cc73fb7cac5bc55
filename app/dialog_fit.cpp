#include "app/dialog_fit.h"

#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/window_placement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace {

const char* const kScrollName = "sqDialogScroll";

// Where the buttons stand beside the contents.
enum class Side { kBelow, kAbove, kRight, kLeft };

struct ButtonsItem {
    int index = -1; // in the top layout; -1: none to keep apart
    Side side = Side::kBelow;
};

// Whether the layout item holds the widget: is it, holds it as a descendant,
// or has it in its layout at any depth.
bool ItemHolds(QLayoutItem* item, const QWidget* widget)
{
    if (const QWidget* own = item->widget()) return own == widget || own->isAncestorOf(widget);
    if (QLayout* layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i)
            if (ItemHolds(layout->itemAt(i), widget)) return true;
    }
    return false;
}

// The side of a box layout's first or last item, by the layout's direction.
Side BoxSide(QBoxLayout::Direction direction, bool first)
{
    switch (direction) {
    case QBoxLayout::LeftToRight: return first ? Side::kLeft : Side::kRight;
    case QBoxLayout::RightToLeft: return first ? Side::kRight : Side::kLeft;
    case QBoxLayout::BottomToTop: return first ? Side::kBelow : Side::kAbove;
    case QBoxLayout::TopToBottom: break;
    }
    return first ? Side::kAbove : Side::kBelow;
}

// The item of the top layout that holds every button, when it stands apart
// on one side of everything else: the last (or first) item of a box
// layout, the cells of a grid below (above, right of, left of) all others.
ButtonsItem FindButtonsItem(QLayout& top, const std::vector<QAbstractButton*>& buttons)
{
    if (buttons.empty()) return {};
    int index = -1;
    for (int i = 0; i < top.count() && index < 0; ++i) {
        QLayoutItem* item = top.itemAt(i);
        if (std::all_of(buttons.begin(), buttons.end(), [item](const QWidget* b) { return ItemHolds(item, b); }))
            index = i;
    }
    if (index < 0) return {};
    if (auto* box = qobject_cast<QBoxLayout*>(&top)) {
        // Only spacing may stand beyond the buttons.
        auto onlySpacing = [box](int from, int to) {
            for (int i = from; i < to; ++i)
                if (!box->itemAt(i)->spacerItem()) return false;
            return true;
        };
        if (onlySpacing(index + 1, box->count())) return {index, BoxSide(box->direction(), false)};
        if (onlySpacing(0, index)) return {index, BoxSide(box->direction(), true)};
        return {};
    }
    if (auto* grid = qobject_cast<QGridLayout*>(&top)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        bool below = true, above = true, right = true, left = true;
        for (int i = 0; i < grid->count(); ++i) {
            if (i == index) continue;
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            below = below && r + rs <= row;
            above = above && r >= row + rows;
            right = right && c + cs <= column;
            left = left && c >= column + columns;
        }
        if (below) return {index, Side::kBelow};
        if (right) return {index, Side::kRight};
        if (above) return {index, Side::kAbove};
        if (left) return {index, Side::kLeft};
    }
    return {};
}

// The room a layout leaves between its items across the side.
int SpacingOf(const QLayout& layout, const QWidget& dialog, Side side)
{
    const bool vertical = side == Side::kBelow || side == Side::kAbove;
    int spacing = layout.spacing();
    if (const auto* grid = qobject_cast<const QGridLayout*>(&layout))
        spacing = vertical ? grid->verticalSpacing() : grid->horizontalSpacing();
    if (spacing < 0)
        spacing = dialog.style()->pixelMetric(vertical ? QStyle::PM_LayoutVerticalSpacing
                                                       : QStyle::PM_LayoutHorizontalSpacing,
                                              nullptr, &dialog);
    return std::max(0, spacing);
}

// The place Qt gives a dialog that nothing placed as it shows: centred over
// its parent's window (QDialog::adjustPosition, reached through a member
// pointer named in a class of its own).
class CQtDialogPlacement : public QDialog {
public:
    static void Centre(QDialog& dialog)
    {
        const auto adjust = &CQtDialogPlacement::adjustPosition;
        (dialog.*adjust)(dialog.parentWidget());
    }
};

// The work area of the screen the dialog opens on: the one nearest to where
// it stands when it was put somewhere, else to its owner, else its own.
QRect WorkAreaOf(const QDialog& dialog, const std::vector<QRect>& screens)
{
    const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QPoint near;
    if (dialog.testAttribute(Qt::WA_Moved)) near = dialog.frameGeometry().topLeft();
    else if (owner && owner->isVisible()) near = owner->frameGeometry().center();
    else if (const QScreen* screen = dialog.screen()) return screen->availableGeometry();
    const int index = NearestScreen(near, screens);
    return index < 0 ? QRect() : screens[std::size_t(index)];
}

// Gives the window a dialog is shown in the dialog's size, before anything
// moves the dialog as it shows. The window is made at the size Qt gives a
// child window it has not sized (100x30), before the dialog takes its
// contents' size, and Qt hands it the dialog's size only after the show: a
// move made before then (the placements, Qt's own centring) asks the window
// system for the new place at the old size. Its answer, handled on its own
// on a busy machine, lays the dialog out at 100x30 until the next one comes,
// its buttons squeezed to nothing.
void GiveWindowItsSize(QWidget& dialog)
{
    QWindow* window = dialog.windowHandle();
    if (!window || !window->handle() || !dialog.isWindow() || dialog.testAttribute(Qt::WA_DontShowOnScreen) ||
        dialog.testAttribute(Qt::WA_OutsideWSRange))
        return;
    if (window->size() != dialog.size()) window->resize(dialog.size());
}

class CDialogFitter : public QObject {
public:
    explicit CDialogFitter(QObject* owner) : QObject(owner) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show sent before the window is made visible: its size is
        // settled (a window not resized is given its contents' size first)
        // and the window manager has not seen it yet.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (!dialog || !dialog->isWindow()) return false;
            // First of all that places it as it shows (this, the placement
            // that waits for the show, Qt's centring, a message box's own).
            GiveWindowItsSize(*dialog);
            // A message box sets its own size as it shows, after this would
            // run: it is fitted once it has (CQtUiServices::BuildMessageBox).
            if (!qobject_cast<QMessageBox*>(dialog)) FitDialogToScreen(*dialog);
        }
        return false;
    }
};

} // namespace

std::vector<QAbstractButton*> DialogButtons(const QWidget& dialog)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // A control of the contents may carry the same small ids (the
        // keyboard's octave buttons): only the dialog's own buttons count.
        const int id = CtrlId(button);
        const bool own = button->parentWidget() == &dialog && (id == ctl::kOk || id == ctl::kCancel);
        if (own || qobject_cast<QDialogButtonBox*>(button->parentWidget())) buttons.push_back(button);
    }
    return buttons;
}

QSize FittedDialogSize(const QSize& size, const QSize& area, const QMargins& frame, int scrollBar)
{
    const QSize room = area.shrunkBy(frame).expandedTo(QSize(1, 1));
    const bool cutHeight = size.height() > room.height();
    const bool cutWidth = size.width() > room.width();
    QSize fitted = size;
    if (cutHeight && !cutWidth) fitted.rwidth() += scrollBar;
    if (cutWidth && !cutHeight) fitted.rheight() += scrollBar;
    return fitted.boundedTo(room);
}

bool IsDialogScrollable(const QDialog& dialog)
{
    return dialog.findChild<QScrollArea*>(QLatin1String(kScrollName), Qt::FindDirectChildrenOnly) != nullptr;
}

bool MakeDialogScrollable(QDialog& dialog)
{
    if (IsDialogScrollable(dialog)) return true;
    QLayout* top = dialog.layout();
    if (!top) return false;
    const ButtonsItem buttons = FindButtonsItem(*top, DialogButtons(dialog));
    const int spacing = SpacingOf(*top, dialog, buttons.side);
    QLayoutItem* kept = buttons.index >= 0 ? top->takeAt(buttons.index) : nullptr;

    auto* scroll = new QScrollArea(&dialog);
    scroll->setObjectName(QLatin1String(kScrollName));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    // The contents' layout moves to the body with the widgets it holds.
    body->setLayout(top);
    scroll->setWidget(body);

    const bool across = buttons.side == Side::kBelow || buttons.side == Side::kAbove;
    auto* outer = new QBoxLayout(across ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, &dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Shown at once with its contents: a layout shows a widget it takes in
    // only once the event loop runs again, and the dialog is showing now.
    scroll->show();
    if (!kept) {
        outer->addWidget(scroll);
        return true;
    }
    // The buttons keep the dialog's margins on their sides and its spacing
    // toward the contents, which keep their margins but that one.
    QMargins contents = top->contentsMargins();
    QMargins around = contents;
    switch (buttons.side) {
    case Side::kBelow:
        contents.setBottom(0);
        around.setTop(spacing);
        break;
    case Side::kAbove:
        contents.setTop(0);
        around.setBottom(spacing);
        break;
    case Side::kRight:
        contents.setRight(0);
        around.setLeft(spacing);
        break;
    case Side::kLeft:
        contents.setLeft(0);
        around.setRight(spacing);
        break;
    }
    top->setContentsMargins(contents);
    auto* row = new QVBoxLayout;
    row->setContentsMargins(around);
    if (QLayout* layout = kept->layout()) {
        row->addLayout(layout);
    } else {
        if (QWidget* widget = kept->widget()) row->addWidget(widget, 0, kept->alignment());
        delete kept;
    }
    if (buttons.side == Side::kAbove || buttons.side == Side::kLeft) outer->addLayout(row);
    outer->addWidget(scroll, 1);
    if (buttons.side == Side::kBelow || buttons.side == Side::kRight) outer->addLayout(row);
    return true;
}

void FitDialogToScreen(QDialog& dialog)
{
    if (!dialog.isWindow()) return;
    // The size its polished contents ask for: a size given before the
    // dialog was polished (its contents' size taken early) grows to it.
    if (QLayout* layout = dialog.layout()) layout->activate();
    const std::vector<QRect> screens = AvailableScreens();
    const QRect area = WorkAreaOf(dialog, screens);
    if (area.isEmpty()) return;
    // Round the inside: what frameGeometry holds already and what a window
    // manager is still to draw.
    const QMargins toCome = FrameStillToCome(dialog);
    const QMargins frame = PlatformFrameMargins(dialog) + toCome;
    const QSize room = area.size().shrunkBy(frame);
    if (dialog.width() > room.width() || dialog.height() > room.height()) {
        // Contents that cannot shrink to the room scroll; others shrink.
        const QSize least = dialog.minimumSizeHint().expandedTo(dialog.minimumSize());
        const bool shrinks = least.width() <= room.width() && least.height() <= room.height();
        const bool scrolls = !shrinks && MakeDialogScrollable(dialog);
        const int bar = scrolls ? dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &dialog) : 0;
        const QSize fitted = FittedDialogSize(dialog.size(), area.size(), frame, bar);
        // A dialog of a fixed size (a message box sizes itself so) grows by
        // the scroll bar, as another does.
        dialog.setMinimumSize(dialog.minimumSize().boundedTo(fitted));
        dialog.setMaximumSize(dialog.maximumSize().expandedTo(fitted));
        dialog.resize(fitted);
    }

    // The placement that waits for the show places the frame whole next.
    if (IsPlacedWhenShown(dialog)) return;
    if (!dialog.testAttribute(Qt::WA_Moved)) {
        // Qt's place; its move places the inside of a window not yet
        // framed, the frame a window manager draws going above and left.
        CQtDialogPlacement::Centre(dialog);
        const QMargins drawn = toCome.isNull() ? QMargins() : DrawnFrameMargins(dialog);
        const QPoint corner = dialog.pos() - QPoint(drawn.left(), drawn.top());
        const QPoint at = DialogOpenPosition(dialog.frameGeometry().size(), corner, QRect(), screens, toCome);
        // Where Qt's place holds the frame, Qt gives it again as it shows.
        if (at == corner) dialog.setAttribute(Qt::WA_Moved, false);
        else MoveFrameTo(dialog, at);
        return;
    }
    const QPoint at = DialogOpenPosition(dialog.frameGeometry().size(), dialog.pos(), QRect(), screens, toCome);
    if (at != dialog.pos()) MoveFrameTo(dialog, at);
}

void FitEveryDialog(QObject* owner)
{
    if (qApp) new CDialogFitter(owner);
}
