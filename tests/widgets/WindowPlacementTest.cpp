// Where tiled child windows and helper windows go, as rectangles: tiles keep every window at least
// its usable size (strips, a grid, or usable cells overlapping in steps with every title showing),
// and helper windows stay inside the screen, beside the window they explain and clear of each other.
#include "platform/widgets/HelperWindowPlacement.h"
#include "platform/widgets/MdiWindowPlacement.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QStandardItemModel>
#include <QString>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

std::string placeText(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString(); }

TEST(MdiTileRects, EveryWindowGetsItsUsableSizeInStripsAGridOrSteps)
{
    const struct {
        const char* what;
        QRect area;
        int windows;
        QSize least;
        bool horizontal;
        int distinctColumns;  // how many different left edges the tiles have (0: not checked)
        int distinctRows;
    } cases[] = {
        {"three strips side by side", QRect(0, 0, 1200, 800), 3, QSize(320, 200), false, 3, 1},
        {"three strips one above the other", QRect(0, 0, 1200, 800), 3, QSize(320, 200), true, 1, 3},
        {"seven too narrow for strips: a grid", QRect(0, 0, 1580, 870), 7, QSize(320, 200), false, 4, 2},
        {"five too low for strips: a grid", QRect(0, 0, 1000, 700), 5, QSize(320, 200), true, 2, 3},
        {"five in a small area: usable cells and steps", QRect(0, 0, 792, 535), 5, QSize(320, 200), true, 0, 0},
        {"seven details windows in a small area: steps", QRect(0, 0, 792, 535), 7, QSize(449, 326), false, 0, 0},
        {"an area smaller than one window", QRect(0, 0, 300, 150), 2, QSize(449, 326), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QVector<QRect> rects = MdiWindowPlacement::TileRects(c.area, QVector<QSize>(c.windows, c.least), c.horizontal);
        ASSERT_EQ(rects.size(), c.windows);
        QSet<int> lefts, tops;
        for (int i = 0; i < rects.size(); ++i) {
            const QRect& r = rects[i];
            EXPECT_TRUE(c.area.contains(r)) << placeText(r);
            // In an area smaller than one window, a window stepped down and right is smaller by its step.
            const QPoint step = c.area.width() < c.least.width() || c.area.height() < c.least.height() ? r.topLeft() - c.area.topLeft() : QPoint();
            EXPECT_GE(r.width(), std::min(c.least.width(), c.area.width()) - step.x()) << placeText(r);
            EXPECT_GE(r.height(), std::min(c.least.height(), c.area.height()) - step.y()) << placeText(r);
            lefts << r.left();
            tops << r.top();
            // Each window in front of those before it leaves their titles showing.
            for (int j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[j].intersects(QRect(r.topLeft(), QSize(120, 16)))) << i << " under " << j;
        }
        if (c.distinctColumns) {
            EXPECT_EQ(lefts.size(), c.distinctColumns);
            EXPECT_EQ(tops.size(), c.distinctRows);
            // Tiles that do not overlap fill the area.
            int covered = 0;
            for (const QRect& r : rects)
                covered += r.width() * r.height();
            EXPECT_EQ(covered, c.area.width() * c.area.height());
        }
    }
}

// Seven windows of which one (a sale with its items) needs nearly the whole height: it does not
// cover the titles of the windows before it, and each smaller window keeps its own usable size.
TEST(MdiTileRects, StepsKeepEveryTitleShowingWhenOneWindowIsTall)
{
    const QVector<QSize> least{QSize(328, 168), QSize(320, 169), QSize(449, 395), QSize(320, 169),
                               QSize(449, 330), QSize(320, 205), QSize(449, 451)};
    const QRect area(0, 0, 790, 535);
    const QVector<QRect> rects = MdiWindowPlacement::TileRects(area, least, false);
    ASSERT_EQ(rects.size(), least.size());
    for (int i = 0; i < rects.size(); ++i) {
        EXPECT_TRUE(area.contains(rects[i])) << placeText(rects[i]);
        EXPECT_GE(rects[i].width(), least[i].width()) << i << " " << placeText(rects[i]);
        for (int j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[j].intersects(QRect(rects[i].topLeft(), QSize(120, 16)))) << i << " under " << j;
    }
}

TEST(MdiTileRects, TheLargestUsableSizeDecides)
{
    // One details window among lists: the grid is made for it.
    const QVector<QSize> least{QSize(320, 200), QSize(449, 326), QSize(320, 200), QSize(320, 200)};
    const QVector<QRect> rects = MdiWindowPlacement::TileRects(QRect(0, 0, 1200, 700), least, false);
    ASSERT_EQ(rects.size(), 4);
    for (const QRect& r : rects) {
        EXPECT_GE(r.width(), 449) << placeText(r);
        EXPECT_GE(r.height(), 326) << placeText(r);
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
