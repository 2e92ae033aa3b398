// Where the child windows of the main window's document area go. A window that is not maximised keeps
// its frame (title bar and borders) inside the area, at least at the size at which it is usable, as
// far as the area allows. Tiling gives every window at least its usable size: strips side by side
// or one above the other, a grid of rows and columns where strips would be too thin, and, where even
// the grid leaves too little, a grid of usable cells whose windows overlap in steps.
#pragma once

#include <QList>
#include <QRect>
#include <QVector>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

class MdiWindowPlacement {
public:
    // The least size of a child window at which its fields, rows and buttons can be used: its form's
    // own least size (minimumSizeHint or minimumSize), grown so that every list it shows keeps its
    // header, a few rows and the beginning of its columns, with the frame, and never below a title
    // bar, a button bar and a few lines.
    static QSize UsableSize(const QMdiSubWindow* sub);

    // The frames of `least.size()` windows tiling `area`, in order: vertical puts the windows side
    // by side (columns), horizontal one above the other (rows). Every frame is at least its window's
    // least size where the area is that large.
    static QVector<QRect> TileRects(const QRect& area, const QVector<QSize>& least, bool horizontal);
    // Tiles the windows (shown, not minimised) of the area, in the order given (the active one last:
    // where windows overlap, each is in front of those before it).
    static void Tile(QMdiArea* area, const QList<QMdiSubWindow*>& windows, bool horizontal);

    // Gives a child window that is neither maximised nor minimised at least its usable size and puts
    // its frame inside the area.
    static void KeepInside(QMdiSubWindow* sub);
    // Resizes a child window to `size` (its frame), kept inside the area as above; a maximised or
    // minimised window keeps its state and size.
    static void Resize(QMdiSubWindow* sub, const QSize& size);
    // The frame a window gets when it is shown, or restored from maximised or minimised, without a
    // usable size of its own: two thirds of the area, at least its usable size, where a cascade
    // puts the window, inside the area.
    static QRect NormalFrame(QMdiSubWindow* sub);

    // Looks after the child windows of an area from now on: each one that is shown or restored
    // without being maximised or minimised gets at least its usable size with its frame inside the
    // area (a window first shown maximised has no size of its own to come back to).
    static void Manage(QMdiArea* area);
};
