// Where tiled child windows and helper windows go, as rectangles: tiles fill the area without
// overlapping, horizontal in rows and vertical in columns, each window at least its usable size
// where the area has room (strips or a grid), and helper windows stay inside the screen, beside the
// window they explain and clear of each other.
#include "platform/widgets/HelperWindowPlacement.h"
#include "platform/widgets/MdiWindowPlacement.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMap>
#include <QSet>
#include <QStandardItemModel>
#include <QString>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

std::string placeText(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString(); }

TEST(MdiTileRects, TilesFillTheAreaWithoutOverlappingAndGiveTheUsableSizeWhereThereIsRoom)
{
    const struct {
        const char* what;
        QRect area;
        int windows;
        QSize least;
        bool horizontal;
        int distinctColumns;  // how many different left edges the tiles have
        int distinctRows;
        bool room;  // the area holds every window at its least size
    } cases[] = {
        {"three strips side by side", QRect(0, 0, 1200, 800), 3, QSize(320, 200), false, 3, 1, true},
        {"three strips one above the other", QRect(0, 0, 1200, 800), 3, QSize(320, 200), true, 1, 3, true},
        {"seven too narrow for strips: a grid", QRect(0, 0, 1580, 870), 7, QSize(320, 200), false, 4, 2, true},
        {"five too low for strips: a grid", QRect(10, 20, 1000, 700), 5, QSize(320, 200), true, 2, 3, true},
        {"five in a small area: the nearest grid", QRect(0, 0, 792, 535), 5, QSize(320, 200), true, 2, 3, false},
        {"seven details windows in a small area", QRect(0, 0, 792, 535), 7, QSize(449, 326), false, 3, 3, false},
        {"eight details windows one above the other", QRect(0, 0, 1022, 700), 8, QSize(449, 326), true, 4, 3, false},
        {"an area smaller than one window", QRect(0, 0, 300, 150), 2, QSize(449, 326), false, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QVector<QRect> rects = MdiWindowPlacement::TileRects(c.area, QVector<QSize>(c.windows, c.least), c.horizontal);
        ASSERT_EQ(rects.size(), c.windows);
        QSet<int> lefts, tops;
        qint64 covered = 0;
        for (int i = 0; i < rects.size(); ++i) {
            const QRect& r = rects[i];
            EXPECT_TRUE(c.area.contains(r)) << placeText(r);
            if (c.room) {
                EXPECT_GE(r.width(), c.least.width()) << placeText(r);
                EXPECT_GE(r.height(), c.least.height()) << placeText(r);
            }
            for (int j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[j].intersects(r)) << placeText(r) << " and " << placeText(rects[j]);
            lefts << r.left();
            tops << r.top();
            covered += qint64(r.width()) * r.height();
        }
        EXPECT_EQ(lefts.size(), c.distinctColumns);
        EXPECT_EQ(tops.size(), c.distinctRows);
        EXPECT_EQ(covered, qint64(c.area.width()) * c.area.height()) << "the tiles fill the area";
    }
}

// Tile Horizontal and Tile Vertical gave the same columns: whatever the number of windows and their
// size, horizontal lays rows and vertical columns, and the two layouts differ.
TEST(MdiTileRects, HorizontalAndVerticalAreTwoLayouts)
{
    const QRect area(0, 0, 1022, 700);
    for (const QSize least : {QSize(320, 160), QSize(449, 326), QSize(700, 500)})
        for (int n : {2, 3, 5, 8}) {
            SCOPED_TRACE(QStringLiteral("%1 windows of %2x%3").arg(n).arg(least.width()).arg(least.height()).toStdString());
            const QVector<QRect> rows = MdiWindowPlacement::TileRects(area, QVector<QSize>(n, least), true);
            const QVector<QRect> columns = MdiWindowPlacement::TileRects(area, QVector<QSize>(n, least), false);
            ASSERT_EQ(rows.size(), n);
            ASSERT_EQ(columns.size(), n);
            // Horizontal: rows, at least as many as windows in a row; vertical: columns, at least as
            // many as windows in a column.
            QMap<int, int> inRow, inColumn;
            for (int i = 0; i < n; ++i) {
                ++inRow[rows[i].top()];
                ++inColumn[columns[i].left()];
            }
            EXPECT_GE(inRow.size(), 2);
            EXPECT_GE(inColumn.size(), 2);
            EXPECT_GE(inRow.size(), *std::max_element(inRow.cbegin(), inRow.cend()));
            EXPECT_GE(inColumn.size(), *std::max_element(inColumn.cbegin(), inColumn.cend()));
            EXPECT_NE(rows, columns);
        }
}

// One details window among lists: the grid is made for it.
TEST(MdiTileRects, TheLargestUsableSizeDecides)
{
    const QVector<QSize> least{QSize(320, 200), QSize(449, 326), QSize(320, 200), QSize(320, 200)};
    const QVector<QRect> rects = MdiWindowPlacement::TileRects(QRect(0, 0, 1200, 700), least, false);
    ASSERT_EQ(rects.size(), 4);
    for (const QRect& r : rects) {
        EXPECT_GE(r.width(), 449) << placeText(r);
        EXPECT_GE(r.height(), 326) << placeText(r);
    }
}

// Windows tiled below their usable size in a small area, one of them maximised before: each keeps its
// tile once the area has settled (the area's keeper, which gives a restored window its usable size,
// put the restored one back over the others).
TEST(MdiTile, TiledWindowsKeepTheirTilesWhenTheAreaIsSmall)
{
    QMdiArea area;
    area.resize(700, 500);
    MdiWindowPlacement::Manage(&area);
    QList<QMdiSubWindow*> windows;
    for (int i = 0; i < 4; ++i) {
        auto* form = new QWidget;
        form->setMinimumSize(400, 300);
        windows << area.addSubWindow(form);
    }
    area.show();
    for (QMdiSubWindow* sub : windows)
        sub->show();
    windows.last()->showMaximized();
    QApplication::processEvents();
    MdiWindowPlacement::Tile(&area, windows, true);
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    const QVector<QRect> tiles =
        MdiWindowPlacement::TileRects(area.viewport()->rect(), QVector<QSize>(4, MdiWindowPlacement::UsableSize(windows.first())), true);
    for (int i = 0; i < windows.size(); ++i) {
        EXPECT_FALSE(windows[i]->isMaximized());
        EXPECT_EQ(windows[i]->geometry(), tiles[i]) << i << " " << placeText(windows[i]->geometry());
    }
}

// Tiled small, the calendar's list of the day was a strip showing a few letters: a window's usable
// size gives each list it shows its header, a few rows and the beginning of its columns, whatever
// the form around it takes (here a bar above and a footnote below).
TEST(MdiUsableSize, AListKeepsItsHeaderAFewRowsAndItsFirstColumns)
{
    QMdiArea area;
    area.resize(1000, 800);
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(150, 40, 0, 30);
    auto* table = new QTableView;
    QStandardItemModel model(30, 4);
    table->setModel(&model);
    layout->addWidget(table);
    QMdiSubWindow* sub = area.addSubWindow(form);
    area.show();
    sub->show();
    sub->resize(200, 120);
    QApplication::processEvents();
    const QSize least = MdiWindowPlacement::UsableSize(sub);
    sub->resize(least);
    QApplication::processEvents();
    EXPECT_EQ(sub->size(), least);
    EXPECT_GE(table->viewport()->height(), 4 * table->verticalHeader()->defaultSectionSize()) << placeText(table->geometry());
    EXPECT_GE(table->viewport()->width(), 20 * table->fontMetrics().averageCharWidth()) << placeText(table->geometry());
    // A list already that large asks for nothing more than the window has.
    sub->resize(least + QSize(100, 100));
    QApplication::processEvents();
    EXPECT_EQ(MdiWindowPlacement::UsableSize(sub), least);
    // A hidden list asks for nothing.
    table->hide();
    EXPECT_LT(MdiWindowPlacement::UsableSize(sub).height(), least.height());
}

TEST(HelperWindowPlacement, InsideTheScreenBesideWhatItExplainsClearOfOthers)
{
    const QRect screen(0, 0, 1600, 1000);
    const QRect smallMain(404, 223, 794, 579);
    const QRect smallHome(405, 263, 792, 535);
    const QRect fullMain(0, 0, 1600, 1000);
    const QRect fullHome(1, 40, 1598, 959);
    const QRect tips(1230, 780, 362, 205);
    const struct {
        const char* what;
        QSize size;
        QRect explained, outer;
        QList<QRect> others;
        QRect expected;
    } cases[] = {
        {"room on the right of the main window", QSize(300, 200), smallHome, smallMain, {}, QRect(1204, 223, 300, 200)},
        {"too wide for either side: below", QSize(500, 150), smallHome, smallMain, {}, QRect(404, 808, 500, 150)},
        {"no room outside: the explained window's bottom right corner", QSize(561, 225), fullHome, fullMain, {},
         QRect(1032, 768, 561, 225)},
        {"that corner taken by the tips: the bottom left one", QSize(561, 225), fullHome, fullMain, {tips}, QRect(7, 768, 561, 225)},
        {"a window larger than the screen is cut to it", QSize(2000, 1200), fullHome, fullMain, {}, QRect(0, 0, 1600, 1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = HelperWindowPlacement::Beside(c.size, c.explained, c.outer, screen, c.others);
        EXPECT_EQ(placed, c.expected) << placeText(placed);
        EXPECT_TRUE(screen.contains(placed));
    }

    // The welcome of a new database ran past the bottom of the screen.
    EXPECT_EQ(HelperWindowPlacement::Inside(QRect(1041, 815, 561, 225), screen), QRect(1039, 775, 561, 225));
    // A window shown where another helper is moves to the nearest free place.
    const QRect welcome(630, 562, 561, 225);
    const QRect moved = HelperWindowPlacement::Clear(QRect(829, 771, 362, 205), screen, {welcome});
    EXPECT_FALSE(moved.intersects(welcome)) << placeText(moved);
    EXPECT_TRUE(screen.contains(moved)) << placeText(moved);
    EXPECT_EQ(moved, QRect(829, 792, 362, 205));
}

}  // namespace
