// Where the child windows of the main window's document area go. A window that is not maximised keeps
// its frame (title bar and borders) inside the area, at least at the size at which it is usable, as
// far as the area allows. Tiling lays the windows side by side (vertical) or one above the other
// (horizontal), in strips, or in a grid where strips would be thinner than the windows' usable size;
// tiled windows never overlap, so where the area is too small for every window's usable size the
// windows get the room there is.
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

    // The frames of `least.size()` windows tiling `area`, in order, filling it without overlapping:
    // vertical puts the windows in columns (side by side), horizontal in rows (one above the other),
    // as many as give each window its least size, a grid of at least as many columns (rows) as each
    // holds windows where strips are too thin; where no such grid gives every window its least
    // size, the one that comes closest.
    static QVector<QRect> TileRects(const QRect& area, const QVector<QSize>& least, bool horizontal);
    // Tiles the windows of the area, in the order given; each keeps its tile (also below its usable
    // size) until it is moved or resized.
    static void Tile(QMdiArea* area, const QList<QMdiSubWindow*>& windows, bool horizontal);
    // True while a child window keeps the tile a tiling gave it.
    static bool IsTiled(const QMdiSubWindow* sub);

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
