#pragma once
// Every dialog whole on the screen: a dialog opens with its whole frame,
// title bar included, inside the work area of its screen. One whose contents
// are larger than the work area allows opens as large as the area allows,
// its contents scrolling and its buttons (OK, Cancel, Apply and the like)
// outside the scrolling part, always in view. A dialog that fits opens as
// it always did, at its size and place.
#include <QMargins>
#include <QSize>

#include <vector>

class QAbstractButton;
class QDialog;
class QObject;
class QWidget;

// The buttons that close or apply a dialog: those of its button boxes and
// its own (its children, not its contents') carrying the control id of OK or
// Cancel.
std::vector<QAbstractButton*> DialogButtons(const QWidget& dialog);

// The size a dialog's inside opens at when its frame adds `frame` and the
// work area offers `room`: its own where its frame fits, else bounded by the
// room, with the width (height) of a scroll bar, `scrollBar`, added where
// only its height (width) is cut, so that the part that scrolls keeps its
// full width (height) beside the bar.
QSize FittedDialogSize(const QSize& size, const QSize& room, const QMargins& frame, int scrollBar);

// Puts the dialog's contents into a scroll area and keeps its buttons beside
// it (below, above, right or left, where they were): the item of its top
// layout that holds them all. Without such an item everything scrolls.
// False when the dialog has no layout; true when it scrolls already.
bool MakeDialogScrollable(QDialog& dialog);
// Whether the dialog's contents were put into a scroll area.
bool IsDialogScrollable(const QDialog& dialog);

// Fits a dialog about to be shown into the work area of the screen it opens
// on: made scrollable and smaller where its contents cannot shrink enough,
// only smaller where they can, and moved whole inside where it would stick
// out. Placement that waits for the show (PlaceDialogWhenShown) places it
// after this. A message box is fitted once it has sized itself (its own
// show): a text too tall for the screen then scrolls above its buttons.
void FitDialogToScreen(QDialog& dialog);

// Fits every dialog of the program as it shows (FitDialogToScreen) for as
// long as `owner` lives: an application-wide watch, so that a dialog added
// later fits with no line of its own. Message boxes size themselves as they
// show, after the watch sees them: they fit themselves once they have
// (CQtUiServices::BuildMessageBox).
void FitEveryDialog(QObject* owner);
