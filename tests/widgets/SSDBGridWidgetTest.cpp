// The grid on screen (offscreen platform): it asks only for the rows it shows, commits rows when the
// user leaves them or closes the window, keeps a refused row, selects columns by their headers, and
// draws style sets and total rows. The last test leaves a picture of the grid in the temp folder.
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "widgets/GridSource.h"
#include "widgets/GridWindow.h"
#include "widgets/KeySlot.h"
#include "widgets/QtPrinters.h"
#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(SSDBGridWidgetTest, CarriesItsOldNameAndType)
{
    GridWindow w(3);
    EXPECT_EQ(w.widget->objectName(), "Grid");
    EXPECT_EQ(w.widget->property("controlType").toString(), "SSDBGrid");
    EXPECT_EQ(w.grid->Name(), "Grid");
    EXPECT_EQ(w.grid->className(), "SSDBGrid");
    EXPECT_EQ(w.grid->Width(), w.widget->width() * ssTwipsPerPixel);
}

TEST(SSDBGridWidgetTest, OnlyTheRowsOnScreenAreAskedFor)
{
    GridWindow w(100000);
    GridSource src(*w.grid, 100000, 5);
    w.widget->grab();
    int onScreen = w.widget->viewport()->height() / w.widget->rowHeight(0) + 1;
    ASSERT_GT(onScreen, 5);
    EXPECT_LE(w.widget->control().rowsReadCount(), onScreen);
    EXPECT_LE(src.drawn.size(), onScreen);
    EXPECT_GE(src.drawn.size(), onScreen - 1);
    EXPECT_EQ(src.drawn.front(), 1);
    EXPECT_LE(src.reads, 2);

    // Dragging the scroll bar to the end asks for the last screen only.
    src.drawn.clear();
    w.widget->verticalScrollBar()->setValue(w.widget->verticalScrollBar()->maximum());
    w.widget->grab();
    ASSERT_FALSE(src.drawn.isEmpty());
    EXPECT_EQ(src.drawn.back(), 100000);
    EXPECT_GT(src.drawn.front(), 100000 - onScreen - 1);
    EXPECT_LE(w.widget->control().rowsReadCount(), 2 * onScreen);
    EXPECT_EQ(w.grid->FirstRow().toLong(), w.widget->rowAt(0) + 1);
    EXPECT_EQ(w.grid->RowBookmark(0).toLong(), w.widget->rowAt(0) + 1);
}

TEST(SSDBGridWidgetTest, LeavingAnEditedRowCommitsItAndARefusalKeepsIt)
{
    GridWindow w(20);
    GridSource src(*w.grid, 20, 5);
    bool veto = true;
    int beforeUpdates = 0;
    rt::ScopedConnection c = w.grid->BeforeUpdate.connect([&](bool& cancel) {
        ++beforeUpdates;
        cancel = veto;
    });
    w.clickCell(2, 2);
    EXPECT_EQ(w.grid->Bookmark().toLong(), 3);
    EXPECT_EQ(w.grid->Col(), 2);
    QTest::keyClick(w.widget, Qt::Key_X);
    ASSERT_NE(w.editor(), nullptr) << "typing opens the cell's editor";
    QTest::keyClicks(w.editor(), "yz");
    EXPECT_EQ(w.grid->ActiveCell().Text(), "xyz");
    EXPECT_TRUE(w.grid->DataChanged());

    // Down arrow: the row would change, the write is vetoed, the row stays current with its edit.
    QTest::keyClick(w.editor(), Qt::Key_Down);
    EXPECT_EQ(beforeUpdates, 1);
    EXPECT_EQ(w.grid->Bookmark().toLong(), 3);
    EXPECT_EQ(w.widget->currentIndex().row(), 2);
    EXPECT_TRUE(w.grid->DataChanged());
    EXPECT_EQ(w.widget->model()->index(2, 2).data().toString(), "xyz");
    EXPECT_TRUE(src.writtenAt.isEmpty());

    // A click on another row is refused the same way.
    w.clickCell(6, 1);
    EXPECT_EQ(w.grid->Bookmark().toLong(), 3);

    veto = false;
    w.clickCell(6, 1);
    EXPECT_EQ(w.grid->Bookmark().toLong(), 7);
    EXPECT_EQ(src.writtenAt, QVector<int>{3});
    EXPECT_EQ(src.cell(3, 2), "xyz");
    EXPECT_FALSE(w.grid->DataChanged());
}

TEST(SSDBGridWidgetTest, EnterReplacedByTabMovesToTheNextCell)
{
    GridWindow w(5);
    GridSource src(*w.grid, 5, 5);
    rt::ScopedConnection c = w.grid->KeyPress.connect([](int& ascii) {
        if (ascii == 13)
            ascii = 9;
    });
    w.clickCell(1, 1);
    QTest::keyClick(w.widget, Qt::Key_A);
    ASSERT_NE(w.editor(), nullptr);
    QTest::keyClick(w.editor(), Qt::Key_Return);
    EXPECT_EQ(w.grid->Col(), 2);
    EXPECT_EQ(w.widget->model()->index(1, 1).data().toString(), "a");
    EXPECT_TRUE(w.grid->DataChanged());
}

// Each key reaches the grid's handlers once, though every key event lies where the one before it lay,
// as a window system's do: a key typed on the grid and handed to the editor it opens, keys rolled in the
// editor (the next pressed before the last is released), Return replaced by Tab (as the lists do), which
// closes the editor before its release comes to it (as QTest sends it), a Delete on the grid after that,
// and a key the editor leaves to the grid.
TEST(SSDBGridWidgetTest, EachKeyIsRaisedOnceWhereverItsEventLies)
{
    GridWindow w(5);
    GridSource src(*w.grid, 5, 5);
    QList<int> downs, presses, ups;
    rt::ScopedConnection d = w.grid->KeyDown.connect([&](int& code, int) { downs << code; });
    rt::ScopedConnection p = w.grid->KeyPress.connect([&](int& ascii) {
        presses << ascii;
        if (ascii == 13)
            ascii = 9;
    });
    rt::ScopedConnection u = w.grid->KeyUp.connect([&](int& code, int) { ups << code; });
    KeySlot keys;
    w.clickCell(1, 1);
    keys.click(w.widget, Qt::Key_A, "a");
    QPointer<QLineEdit> editor = w.editor();
    ASSERT_TRUE(editor);
    keys.press(editor, Qt::Key_B, "b");
    keys.press(editor, Qt::Key_C, "c");
    keys.release(editor, Qt::Key_B, "b");
    keys.release(editor, Qt::Key_C, "c");
    EXPECT_EQ(editor->text(), "abc");
    keys.click(editor, Qt::Key_Return, "\r");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor) << "Tab closed the editor";
    EXPECT_EQ(w.grid->Col(), 2);
    EXPECT_EQ(w.widget->model()->index(1, 1).data().toString(), "abc");
    keys.click(w.widget, Qt::Key_Delete);
    EXPECT_EQ(downs, (QList<int>{'A', 'B', 'C', 13, 46}));
    EXPECT_EQ(presses, (QList<int>{'a', 'b', 'c', 13}));

    keys.click(w.widget, Qt::Key_D, "d");
    editor = w.editor();
    ASSERT_TRUE(editor);
    keys.press(editor, Qt::Key_Down);
    keys.release(w.widget, Qt::Key_Down);
    EXPECT_EQ(downs.mid(5), (QList<int>{'D', 40})) << "the editor leaves Down to the grid";
    EXPECT_EQ(w.grid->Bookmark().toLong(), 3);
    EXPECT_EQ(ups, (QList<int>{'A', 'B', 'C', 46, 'D', 40}));
}

TEST(SSDBGridWidgetTest, ClosingTheWindowCommitsOrStaysOpen)
{
    GridWindow w(5);
    GridSource src(*w.grid, 5, 5);
    src.refuseWrite = true;
    w.clickCell(0, 1);
    QTest::keyClick(w.widget, Qt::Key_Q);
    EXPECT_FALSE(w.window.close()) << "the row could not be written";
    EXPECT_TRUE(w.window.isVisible());
    EXPECT_TRUE(w.grid->DataChanged());
    src.refuseWrite = false;
    EXPECT_TRUE(w.window.close());
    EXPECT_EQ(src.cell(1, 1), "q");
}

TEST(SSDBGridWidgetTest, FocusLeavingTheGridCommitsTheRow)
{
    GridWindow w(5);
    auto* other = new QLineEdit(&w.window);
    w.window.layout()->addWidget(other);
    GridSource src(*w.grid, 5, 5);
    w.widget->setFocus();
    QApplication::processEvents();
    if (!w.widget->hasFocus())
        GTEST_SKIP() << "this platform gives no keyboard focus";
    w.clickCell(3, 3);
    QTest::keyClick(w.widget, Qt::Key_K);
    ASSERT_NE(w.editor(), nullptr);
    int lost = 0;
    rt::ScopedConnection c = w.grid->LostFocus.connect([&] { ++lost; });
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(src.cell(4, 3), "k");
    EXPECT_FALSE(w.grid->DataChanged());
}

TEST(SSDBGridWidgetTest, HeaderClickSelectsTheColumn)
{
    GridWindow w(5);
    GridSource src(*w.grid, 5, 5);
    QVector<int> heads;
    rt::ScopedConnection c = w.grid->HeadClick.connect([&](int col) { heads << col; });
    QHeaderView* header = w.widget->horizontalHeader();
    auto clickHeader = [&](int col, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, mods,
                          QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2));
    };
    QApplication::processEvents();
    int colBefore = w.grid->Col();
    clickHeader(3);
    EXPECT_TRUE(w.grid->Columns()(3).Selected());
    EXPECT_EQ(heads, QVector<int>{3});
    clickHeader(1, Qt::ControlModifier);
    EXPECT_TRUE(w.grid->Columns()(1).Selected());
    EXPECT_TRUE(w.grid->Columns()(3).Selected());
    EXPECT_EQ(w.grid->Col(), colBefore) << "a header click does not move the current cell";
    EXPECT_EQ(w.widget->model()->index(0, 3).data(Qt::BackgroundRole).value<QBrush>().color(),
              w.widget->palette().color(QPalette::Highlight));

    // The MouseDown the list view reads for its header menus comes in twips from the grid's corner.
    QVector<double> ys;
    rt::ScopedConnection m = w.grid->MouseDown.connect([&](int, int, double, double y) { ys << y; });
    clickHeader(2);
    ASSERT_EQ(ys.size(), 1);
    EXPECT_LT(ys[0], w.widget->control().headerHeightPx() * ssTwipsPerPixel);
    EXPECT_EQ(w.grid->RowContaining(ys[0]), -1);
    w.clickCell(1, 2);
    ASSERT_EQ(ys.size(), 2);
    EXPECT_EQ(w.grid->RowContaining(ys[1]), 1);
    EXPECT_FALSE(w.grid->Columns()(2).Selected());
}

// The row menu acts on the rows the user points at: a right press on a cell or a record selector of
// an unmarked row marks that row alone (one inside the marking keeps it), the marking follows the
// arrow keys (Shift extends it, Ctrl moves the current row only, Ctrl+Space toggles the current row),
// and Shift+F10 or the menu key opens the menu at the current row, marked.
TEST(SSDBGridWidgetTest, TheRowMenuActsOnTheRowsTheUserPointsAt)
{
    const struct {
        const char* steps;  // "c2" click row 2, "C2" with Ctrl; "r2" right press on its cell, "R2" on its
                            // record selector; "d" Down, "D" Shift+Down, "^d" Ctrl+Down, "^_" Ctrl+Space;
                            // "m" Shift+F10, "M" the menu key
        QVector<int> marked;  // bookmarks (rows from 1)
        int menuRow;          // row (from 0) of the menu's press, -1 for none
    } cases[] = {
        {"c1 r3", {4}, 3},
        {"c1 C3 r1", {2, 4}, 1},
        {"c1 R4", {5}, 4},
        {"c0 d d M", {3}, 2},
        {"c0 D m", {1, 2}, 1},
        {"c0 ^d ^d", {1}, -1},
        {"c0 ^d ^d ^_", {1, 3}, -1},
        {"c0 ^d m", {2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        GridWindow w(8);
        GridSource src(*w.grid, 8, 5);
        QVector<int> menuRows;
        rt::ScopedConnection m = w.grid->MouseDown.connect([&](int button, int, double, double y) {
            if (button == ssRightButton)
                menuRows << w.grid->RowContaining(y);
        });
        QHeaderView* selectors = w.widget->verticalHeader();
        for (const QString& step : QString::fromLatin1(c.steps).split(QLatin1Char(' '))) {
            const int row = step.mid(1).toInt();
            const QPoint cell = w.cellRect(row, 1).center();
            const QPoint selector(selectors->width() / 2, selectors->sectionViewportPosition(row) + 2);
            if (step.startsWith('c') || step.startsWith('C'))
                QTest::mouseClick(w.widget->viewport(), Qt::LeftButton,
                                  step.startsWith('C') ? Qt::ControlModifier : Qt::NoModifier, cell);
            else if (step.startsWith('r'))
                QTest::mouseClick(w.widget->viewport(), Qt::RightButton, {}, cell);
            else if (step.startsWith('R'))
                QTest::mouseClick(selectors->viewport(), Qt::RightButton, {}, selector);
            else if (step == "d" || step == "D" || step == "^d")
                QTest::keyClick(w.widget, Qt::Key_Down,
                                step == "D" ? Qt::ShiftModifier : step == "^d" ? Qt::ControlModifier : Qt::NoModifier);
            else if (step == "^_")
                QTest::keyClick(w.widget, Qt::Key_Space, Qt::ControlModifier);
            else if (step == "m")
                QTest::keyClick(w.widget, Qt::Key_F10, Qt::ShiftModifier);
            else if (step == "M")
                QTest::keyClick(w.widget, Qt::Key_Menu);
        }
        QVector<int> marked;
        for (const auto& v : w.grid->SelBookmarks().items())
            marked << v.toLong();
        std::sort(marked.begin(), marked.end());
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(menuRows, c.menuRow < 0 ? QVector<int>{} : QVector<int>{c.menuRow});
        EXPECT_EQ(w.editor(), nullptr) << "no cell editor opened";
    }
}

// The keys start from the grid's current row, the row the marker shows, also when no column is
// current (a list just shown, or the rows after a deletion): never from the first row. Shift marks
// records: in a grid with the add-new row below them (an editable list) it stops at the last record
// as in one without, and the add-new row is neither current nor marked.
TEST(SSDBGridWidgetTest, TheKeysStartFromTheRowMarker)
{
    const struct {
        const char* name;
        int start;  // the current row, no column current; -1: as a list shows its rows afresh
        QVector<QPair<Qt::Key, Qt::KeyboardModifiers>> keys;
        int current;
        QVector<int> marked;  // bookmarks
    } cases[] = {
        {"a list just shown, Down four times", -1, {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_Down, {}}}, 4, {5}},
        {"Down", 5, {{Qt::Key_Down, {}}}, 6, {7}},
        {"Up", 5, {{Qt::Key_Up, {}}}, 4, {5}},
        {"Shift+Down twice reaches from the marker", 5, {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}}, 7, {6, 7, 8}},
        {"Ctrl+Shift+End", 5, {{Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}}, 19, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"Ctrl+Shift+Home from a list just shown", -1, {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier}}, 0, {1, 2, 3}},
        {"Shift+Down past the last record", 17, {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}}, 19, {18, 19, 20}},
        {"Shift+Page Down", 12, {{Qt::Key_PageDown, Qt::ShiftModifier}, {Qt::Key_PageDown, Qt::ShiftModifier}, {Qt::Key_PageDown, Qt::ShiftModifier}}, 19, {13, 14, 15, 16, 17, 18, 19, 20}},
        {"Ctrl+Shift+End, then Ctrl+Shift+Home", 15, {{Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier}}, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const auto& c : cases) {
        for (const bool addRow : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1%2").arg(QLatin1String(c.name), addRow ? QStringLiteral(", with the add-new row") : QString()).toStdString());
            GridWindow w(20);
            GridSource src(*w.grid, 20, 5);
            w.grid->setAllowUpdate(false);
            w.grid->setAllowAddNew(addRow);
            w.grid->ReBind();
            if (c.start >= 0)
                w.grid->setBookmark(rt::Variant(c.start + 1));
            w.grid->setCol(-1);
            w.widget->setFocus();
            QApplication::processEvents();
            ASSERT_FALSE(w.widget->currentIndex().isValid()) << "no current cell, as the lists have it";
            ASSERT_EQ(w.widget->control().currentRow(), std::max(c.start, 0));
            for (const auto& key : c.keys)
                QTest::keyClick(w.widget, key.first, key.second);
            EXPECT_EQ(w.widget->control().currentRow(), c.current);
            EXPECT_FALSE(w.grid->IsAddRow());
            QVector<int> marked;
            for (const auto& v : w.grid->SelBookmarks().items())
                marked << (v.isNull() ? -1 : int(v.toLong()));
            std::sort(marked.begin(), marked.end());
            EXPECT_EQ(marked, c.marked);
        }
    }
}

// Leaving the add-new row by Down, or by Tab or Return (turned into Tab, as the lists do) past its last
// cell, writes the row typed there and goes on to the fresh add-new row: Down in the same column, Tab
// and Return in its first cell. Tab within the row only moves along it. Locked cells at the row's end
// (amounts the row works out) are no stop: Tab or Return from the last cell that takes input leaves.
TEST(SSDBGridWidgetTest, LeavingTheAddNewRowByKeysWritesItAndGoesOnToAFreshOne)
{
    const struct {
        Qt::Key leave;
        const char* name;
        int lastInput;  // the last column taking input; those after it are locked
    } cases[] = {
        {Qt::Key_Down, "Down", 4},
        {Qt::Key_Tab, "Tab", 4},
        {Qt::Key_Return, "Return", 4},
        {Qt::Key_Tab, "Tab, the last columns locked", 2},
        {Qt::Key_Return, "Return, the last column locked", 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Qt::Key leave = k.leave;
        GridWindow w(3);
        GridSource src(*w.grid, 3, 5);
        w.grid->setAllowAddNew(true);
        for (int c = k.lastInput + 1; c < 5; ++c)
            w.grid->Columns()(c).setLocked(true);
        rt::ScopedConnection enter = w.grid->KeyPress.connect([](int& ascii) {
            if (ascii == 13)
                ascii = 9;
        });
        for (int item = 0; item < 2; ++item) {
            const int addRow = 3 + item;
            if (item == 0)
                w.clickCell(addRow, 1);
            ASSERT_EQ(w.widget->control().currentRow(), addRow);
            ASSERT_TRUE(w.grid->IsAddRow());
            const int col = w.grid->Col();
            // Typed into the grid, or into the editor Tab opened on the fresh row.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_A + item));
            ASSERT_TRUE(w.grid->DataChanged());
            if (leave != Qt::Key_Down) {
                // Along the row to its last cell, which leaves the row still the add-new row.
                for (int c = col; c < k.lastInput; ++c)
                    QTest::keyClick(QApplication::focusWidget(), leave);
                ASSERT_EQ(w.grid->Col(), k.lastInput);
                ASSERT_TRUE(w.grid->IsAddRow());
                ASSERT_EQ(src.rowCount, 3 + item) << "moving along the row writes nothing";
            }
            QTest::keyClick(QApplication::focusWidget(), leave);
            QApplication::processEvents();
            EXPECT_EQ(src.rowCount, 4 + item) << "the row is written as it is left";
            EXPECT_EQ(src.cell(4 + item, col), QString(QChar('a' + item)));
            EXPECT_EQ(w.widget->control().currentRow(), addRow + 1);
            EXPECT_TRUE(w.grid->IsAddRow()) << "on the fresh add-new row";
            EXPECT_EQ(w.grid->Col(), leave == Qt::Key_Down ? col : 1);
            EXPECT_EQ(w.widget->currentIndex().row(), addRow + 1);
            EXPECT_FALSE(w.grid->DataChanged());
        }
        // Leaving an untouched add-new row writes nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(src.rowCount, 5);
    }
}

// Columns the user moved: Tab goes along the add-new row in the order its cells stand on the screen,
// leaves the row only past the last of them, and the fresh row starts in the first.
TEST(SSDBGridWidgetTest, TabFollowsTheColumnsAsTheyStandOnTheScreen)
{
    GridWindow w(3);
    GridSource src(*w.grid, 3, 5);
    w.grid->setAllowAddNew(true);
    // On the screen: the hidden key, then columns 2, 3, 4 and 1.
    QHeaderView* header = w.widget->horizontalHeader();
    header->moveSection(header->visualIndex(1), 4);
    ASSERT_EQ(w.grid->ColumnPosition(1), 4);
    ASSERT_EQ(w.grid->ColumnPosition(2), 1);
    w.clickCell(3, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    for (int expected : {3, 4, 1}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(w.grid->Col(), expected);
        EXPECT_TRUE(w.grid->IsAddRow());
        EXPECT_EQ(src.rowCount, 3) << "moving along the row writes nothing";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(src.rowCount, 4) << "the row is written as it is left";
    EXPECT_EQ(src.cell(4, 2), QStringLiteral("a"));
    EXPECT_TRUE(w.grid->IsAddRow());
    EXPECT_EQ(w.grid->Col(), 2) << "the fresh row's first cell on the screen";
    EXPECT_TRUE(w.widget->containsFocus());
}

TEST(SSDBGridWidgetTest, ClicksOnItsWindowFrameAreNotTheGrids)
{
    // The grid watches its window for closing; a click on the window itself (its title bar or
    // buttons) is no mouse event of the grid and must not be mapped into it.
    GridWindow w(3);
    int downs = 0;
    rt::ScopedConnection m = w.grid->MouseDown.connect([&](int, int, double, double) { ++downs; });
    QTest::mousePress(&w.window, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(&w.window, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(downs, 0);
    QTest::mousePress(w.widget->viewport(), Qt::LeftButton, {}, w.cellRect(0, 1).center());
    EXPECT_EQ(downs, 1);
}

TEST(SSDBGridWidgetTest, CellKindsRaiseTheirEvents)
{
    GridWindow w(5);
    GridSource src(*w.grid, 5, 5);
    w.grid->Columns()(1).setStyle(ssStyleCheckBox);
    w.grid->Columns()(2).setStyle(ssStyleEditButton);
    w.grid->Columns()(3).setStyle(ssStyleComboBox);
    w.widget->grab();

    // A check box click is a cell update like any other.
    QVector<rt::Variant> updates;
    rt::ScopedConnection c1 = w.grid->BeforeColUpdate.connect([&](int col, const rt::Variant&, bool&) {
        updates << w.grid->Columns()(col).Value();
    });
    QRect check = w.cellRect(1, 1);
    QTest::mouseClick(w.widget->viewport(), Qt::LeftButton, {}, QPoint(check.left() + 8, check.center().y()));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_TRUE(updates[0].toBool());
    EXPECT_EQ(w.grid->Bookmark().toLong(), 2);
    EXPECT_TRUE(w.grid->DataChanged());

    // The edit button of the current cell.
    int clicks = 0;
    rt::ScopedConnection c2 = w.grid->BtnClick.connect([&] { ++clicks; });
    w.clickCell(1, 2);
    QRect cell = w.cellRect(1, 2);
    QTest::mouseClick(w.widget->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
    EXPECT_EQ(clicks, 1);

    // The drop-down list is filled by its handler when it opens; the pick reaches the cell.
    int drops = 0, closes = 0;
    QString picked;
    rt::ScopedConnection c3 = w.grid->ComboDropDown.connect([&] {
        ++drops;
        auto& col = w.grid->Columns()(3);
        col.RemoveAll();
        col.AddItem("Alpha");
        col.AddItem("Beta");
    });
    rt::ScopedConnection c4 = w.grid->ComboCloseUp.connect([&] {
        ++closes;
        picked = w.grid->ActiveCell().Text();
    });
    w.clickCell(1, 3);
    cell = w.cellRect(1, 3);
    QTest::mouseClick(w.widget->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(w.grid->DroppedDown());
    auto* combo = w.widget->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    combo->hidePopup();
    QApplication::processEvents();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(picked, "Beta");
    EXPECT_EQ(w.grid->Columns()(3).ListIndex(), 1);
    EXPECT_FALSE(w.grid->DroppedDown());
}

TEST(SSDBGridWidgetTest, ScreenshotShowsStylesAndTotals)
{
    GridWindow w(9, 560, 270);
    auto& ss = w.grid->StyleSets();
    ss.Add("Normal");
    ss.Add("Locked").setBackColor(0x8000000F);
    ss.Add("Bold").setFontBold(true);
    ss.Add("Duplicate").setBackColor(0x8000000F);
    auto& total = ss.Add("Total");
    total.setFontBold(true);
    total.setBackColor(0x0000FFFF);
    auto& reminder = ss.Add("Reminder");
    reminder.setForeColor(0x000000C0);
    reminder.setFontItalic(true);
    w.grid->setHeadLines(2);
    w.grid->Columns()(3).setCaption("Customer name (full)");
    w.grid->Columns()(3).setWidth(1350);  // the caption wraps onto the second header line
    w.grid->Columns()(1).setHeadStyleSet("Bold");

    // Rows as the list view draws them: repeated leading values blank in "Duplicate", a subtotal
    // after each region and a total at the end, bold on yellow from the label on.
    const QStringList rows[] = {
        {"North", "Leeds", "Ashworth & Sons", "5"},  {"", "", "Bolton Bolt Co.", "7"},
        {"", "York", "Carter Ltd", "7"},             {"", "Total: 3", "", "19"},
        {"South", "Bath", "Dunmore Trading", "12"},  {"", "", "Ellis Hardware", "3"},
        {"", "Total: 2", "", "15"},                  {"Total: 5", "", "", "34"},
    };
    w.grid->setRows(8);
    rt::ScopedConnection draw = w.grid->RowLoaded.connect([&](const rt::Variant& bm) {
        const QStringList& r = rows[bm.toLong() - 1];
        bool isTotal = false, differs = false;
        for (int c = 1; c <= 4; ++c) {
            SSColumn& col = w.grid->Columns()(c);
            col.setText(r[c - 1]);
            if (r[c - 1].startsWith("Total:"))
                isTotal = true;
            if (!r[c - 1].isEmpty())
                differs = true;
            col.CellStyleSet(isTotal ? "Total" : !differs ? "Duplicate" : c == 3 && bm.toLong() == 5 ? "Reminder" : "");
        }
    });
    rt::ScopedConnection read = w.grid->UnboundReadData.connect([](SSRowBuffer& buf, const rt::Variant& start, bool) {
        int pos = start.isNull() ? 1 : start.toLong() + 1;
        int n = 0;
        while (n < buf.RowCount() && pos <= 8)
            buf.setBookmark(n++, pos++);
        buf.setRowCount(n);
    });
    w.grid->ReBind();
    w.grid->setAllowAddNew(true);
    w.grid->SelBookmarks().Add(2);
    w.grid->setCol(2);

    QImage image = w.window.grab().toImage();
    QString path = QDir::temp().filePath("grid-screenshot.png");
    ASSERT_TRUE(image.save(path));
    std::cout << "screenshot: " << path.toStdString() << std::endl;

    auto pixelIn = [&](int row, int col) {
        QRect r = w.cellRect(row, col);
        QPoint p = w.widget->viewport()->mapTo(&w.window, QPoint(r.right() - 3, r.top() + 2));
        return image.pixelColor(p);
    };
    EXPECT_EQ(pixelIn(3, 3), QColor(255, 255, 0)) << "the subtotal row from its label on";
    EXPECT_NE(pixelIn(3, 1), QColor(255, 255, 0)) << "the repeated region before the label";
    EXPECT_EQ(pixelIn(7, 4), QColor(255, 255, 0));
    EXPECT_EQ(pixelIn(5, 1), w.widget->palette().color(QPalette::Button)) << "a repeated value";
    EXPECT_EQ(pixelIn(1, 3), w.widget->palette().color(QPalette::Highlight)) << "the selected row";
    EXPECT_EQ(w.widget->horizontalHeader()->height(), w.widget->control().headerHeightPx());
}

}  // namespace
