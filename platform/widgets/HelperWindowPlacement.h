// Where the program's small helper windows go (the tips, the welcome of a new database, the sub-menus
// of the home screen, the hints of the report editor): inside the available area of the screen, and
// beside the window they explain rather than over it, clear of the other helper windows. The
// rectangles are window frames (title bar and borders included) in screen co-ordinates.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

class HelperWindowPlacement {
public:
    // `frame` moved into `available`; cut to its size where it is larger.
    static QRect Inside(const QRect& frame, const QRect& available);
    // `wanted`, or, where it covers one of `others`, the nearest place left of or above the ones it
    // covers that covers none; always inside `available`.
    static QRect Clear(const QRect& wanted, const QRect& available, const QList<QRect>& others);
    // A frame of `size` beside `outer` (the frame of the window that holds what is explained): right
    // of it, left of it, below it or above it, whichever first fits inside `available` without
    // covering one of `others`; where none does (that window fills the screen), inside the bottom
    // right corner of `explained`, then its other corners, clear of `others` where one is.
    static QRect Beside(const QSize& size, const QRect& explained, const QRect& outer, const QRect& available,
                        const QList<QRect>& others);

    // The helper windows on the screen: the shown top-level windows marked as helper windows.
    static QList<QRect> OtherHelpers(const QWidget* except);
    // Marks a top-level window as a helper window: the others keep clear of it, and whenever it is
    // shown, moved or resized it is kept inside the available area of its screen.
    static void Mark(QWidget* helper);

    // Places the helper window (its frame) beside `explained` (a window, or a part of one such as a
    // child window of the main window), clear of the other helper windows and inside the screen.
    static void PlaceBeside(QWidget* helper, const QWidget* explained);
    // Places the helper window's frame with its top left corner at `frameTopLeft`, moved clear of the
    // other helper windows and inside the screen.
    static void PlaceAt(QWidget* helper, const QPoint& frameTopLeft);

    // The screen's area for windows (without panels) where the point lies, else the primary screen's.
    static QRect AvailableAt(const QPoint& point);
    // The frame a window has on the screen, or, before its first showing, the frame it will have:
    // its size and the frame borders of a shown window of the program.
    static QRect FrameOf(const QWidget* window);
    static QMargins FrameMargins(const QWidget* window);
};
