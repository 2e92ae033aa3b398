// The grid's protocol, through the fake grid (the Qt grid stands on the same core): rows are read
// only when shown, styles resolve, edited rows are committed at the right moments and a refused write
// keeps the row, columns and rows are selected by clicks.
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include "widgets/GridSource.h"
#include "widgets/QtPrinters.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr int vbKeyReturn = 13, vbKeyTab = 9, vbKeyEscape = 27, vbKeySpace = 32, vbKeyUp = 38, vbKeyDelete = 46,
              vbKeyDown = 40, vbKeyS = 83;

// A list-view-shaped grid: hidden key column 0, data columns 1 to 3.
std::shared_ptr<FakeSSDBGrid> makeGrid(int rows)
{
    auto g = FakeSSDBGrid::create();
    g->setViewSize(6000, 3000);
    g->Columns().Add().setVisible(false);
    for (int c = 1; c <= 3; ++c) {
        auto& col = g->Columns().Add();
        col.setName(QStringLiteral("F%1").arg(c));
        col.setCaption(QStringLiteral("Field %1").arg(c));
    }
    g->setRows(rows);
    return g;
}

TEST(SSGridCoreTest, OnlyTheRowsShownAreRead)
{
    auto g = makeGrid(100000);
    GridSource src(*g, 100000, 4);
    EXPECT_EQ(src.reads, 0) << "setting the row count reads nothing";

    g->paint();
    int shown = g->VisibleRows();
    ASSERT_GT(shown, 5);
    EXPECT_LT(shown, 20);
    EXPECT_EQ(src.reads, 1) << "one request for the whole screen";
    EXPECT_EQ(g->rowsReadCount(), shown);
    EXPECT_EQ(src.drawn.size(), shown);
    EXPECT_EQ(src.drawn.front(), 1);
    EXPECT_TRUE(src.readStarts.front().isNull());
    EXPECT_EQ(g->text(0, 1), "r1c1");

    // Jumping to the end reads the last screen, starting after the bookmark of the row above it.
    g->MoveLast();
    g->paint();
    EXPECT_EQ(g->Bookmark().toLong(), 100000);
    EXPECT_EQ(g->text(99999, 3), "r100000c3");
    EXPECT_LE(g->rowsReadCount(), 2 * shown + 1);
    EXPECT_LE(src.drawn.size(), 2 * shown);
    EXPECT_EQ(src.readStarts.back().toLong(), 100000 - g->VisibleRows());
    EXPECT_LT(g->cachedRowCount(), 300);

    // Painting again reads and draws nothing more.
    int reads = src.reads;
    qsizetype drawn = src.drawn.size();
    g->paint();
    EXPECT_EQ(src.reads, reads);
    EXPECT_EQ(src.drawn.size(), drawn);
}

TEST(SSGridCoreTest, RedrawOffAsksForNothingAndRefreshDrawsAgain)
{
    auto g = makeGrid(50);
    GridSource src(*g, 50, 4);
    g->setRedraw(false);
    g->paint();
    EXPECT_EQ(src.reads, 0);
    g->setRedraw(true);
    g->paint();
    qsizetype first = src.drawn.size();
    EXPECT_GT(first, 0);
    g->Refresh();
    g->paint();
    EXPECT_EQ(src.drawn.size(), 2 * first);
}

TEST(SSGridCoreTest, RowsTheSupplierDoesNotHaveAreAskedForAgainAfterReBind)
{
    auto g = makeGrid(30);
    GridSource src(*g, 0, 4);  // not serving yet, as a list view while it loads
    g->paint();
    EXPECT_EQ(g->text(0, 1), "");
    src.rowCount = 30;
    g->paint();
    EXPECT_EQ(g->text(0, 1), "") << "missing rows stay missing until the grid is rebound";
    g->ReBind();
    g->paint();
    EXPECT_EQ(g->text(0, 1), "r1c1");
    EXPECT_EQ(g->Bookmark().toLong(), 1) << "rebinding makes the first row current";
}

TEST(SSGridCoreTest, PositionsAndBookmarks)
{
    auto g = makeGrid(200);
    GridSource src(*g, 200, 4);
    g->setBookmark(150);
    EXPECT_EQ(g->Bookmark().toLong(), 150);
    ASSERT_GE(g->Row(), 0);
    EXPECT_EQ(g->RowBookmark(g->Row()).toLong(), 150);
    g->MoveRecords(-3);
    EXPECT_EQ(g->Bookmark().toLong(), 147);
    g->setFirstRow(20);
    EXPECT_EQ(g->FirstRow().toLong(), 20);
    EXPECT_EQ(g->Row(), -1) << "the current row is scrolled out of sight";
    EXPECT_EQ(g->Bookmark().toLong(), 147);
    g->Scroll(0, 5);
    EXPECT_EQ(g->FirstRow().toLong(), 25);
    EXPECT_EQ(g->RowBookmark(1).toLong(), 26);
    EXPECT_THROW(g->setBookmark(999), rt::RuntimeError);

    // The row and column under a point, in twips from the grid's corner.
    double y = (g->headerHeightPx() + 2 * g->rowHeightPx() + 3) * ssTwipsPerPixel;
    EXPECT_EQ(g->RowContaining(y), 2);
    EXPECT_EQ(g->RowContaining(5), -1) << "the header";
    EXPECT_EQ(g->ColContaining(g->Columns()(2).Left() + 30), 2);
    EXPECT_EQ(g->ColContaining(30), -1) << "the record selectors";
}

TEST(SSGridCoreTest, StyleSetsResolve)
{
    auto g = makeGrid(3);
    auto& ss = g->StyleSets();
    ss.Add("Normal");
    ss.Add("Locked").setBackColor(0x8000000F);
    ss.Add("Bold").setFontBold(true);
    ss.Add("Duplicate").setBackColor(0x8000000F);
    auto& total = ss.Add("Total");
    total.setFontBold(true);
    total.setBackColor(0x0000FFFF);  // red 255, green 255, blue 0
    auto& reminder = ss.Add("Reminder");
    reminder.setForeColor(0x000000FF);
    reminder.setFontName("Courier");
    reminder.setFontSize(10);
    reminder.setFontItalic(true);
    EXPECT_THROW(ss.Add("TOTAL"), rt::RuntimeError);

    const std::uint32_t window = 0x80000005, text = 0x80000008;
    struct Case {
        QString column, cell;
        std::uint32_t back, fore;
        bool bold, italic;
        QString font;
        double size;
    } cases[] = {
        {"", "", window, text, false, false, "Arial", 8.25},
        {"", "Normal", window, text, false, false, "Arial", 8.25},
        {"", "total", 0x0000FFFF, text, true, false, "Arial", 8.25},
        {"", "Locked", 0x8000000F, text, false, false, "Arial", 8.25},
        {"", "Reminder", window, 0x000000FF, false, true, "Courier", 10},
        {"Bold", "Duplicate", 0x8000000F, text, true, false, "Arial", 8.25},  // cell over column
        {"Reminder", "Total", 0x0000FFFF, 0x000000FF, true, true, "Courier", 10},
        {"", "NoSuchStyle", window, text, false, false, "Arial", 8.25},
    };
    for (const auto& c : cases) {
        SSCellLook look = g->resolveLook(1, c.column, c.cell);
        SCOPED_TRACE((c.column + "/" + c.cell).toStdString());
        EXPECT_EQ(look.BackColor, c.back);
        EXPECT_EQ(look.ForeColor, c.fore);
        EXPECT_EQ(look.Font.Bold.value(), c.bold);
        EXPECT_EQ(look.Font.Italic.value(), c.italic);
        EXPECT_EQ(look.Font.Name.value(), c.font);
        EXPECT_EQ(look.Font.Size.value(), c.size);
    }

    // Cell styles set while a row is drawn stick to that row's cells.
    GridSource src(*g, 3, 4);
    src.styleCell = [](int row, int col, SSColumn& column) {
        if (row == 3 && col >= 2)
            column.CellStyleSet("Total");
    };
    g->paint();
    EXPECT_EQ(g->style(2, 2), "Total");
    EXPECT_EQ(g->style(2, 1), "");
    EXPECT_EQ(g->look(2, 3).BackColor, 0x0000FFFFu);
    EXPECT_EQ(g->look(1, 3).BackColor, window);

    // Header style and even/odd row colours.
    g->Columns()(1).setHeadStyleSet("Bold");
    EXPECT_TRUE(g->headLook(1).Font.Bold.value());
    EXPECT_FALSE(g->headLook(2).Font.Bold.value());
    g->setBackColorOdd(0x00EEEEEE);
    EXPECT_EQ(g->resolveLook(1, "", "").BackColor, 0x00EEEEEEu);
    EXPECT_EQ(g->resolveLook(2, "", "").BackColor, window);
}

// ---- Committing rows ---------------------------------------------------------------------------

struct SSGridCommitTest : ::testing::Test {
    std::shared_ptr<FakeSSDBGrid> g = makeGrid(10);
    GridSource src{*g, 10, 4};
    int beforeUpdates = 0;
    bool vetoRow = false;
    QVector<int> afterUpdates;
    QStringList rowChanges;
    rt::ScopedConnection c1 = g->BeforeUpdate.connect([this](bool& cancel) {
        ++beforeUpdates;
        cancel = vetoRow;
    });
    rt::ScopedConnection c2 = g->AfterUpdate.connect([this](int status) { afterUpdates << status; });
    rt::ScopedConnection c3 = g->RowColChange.connect([this](const rt::Variant& lastRow, int lastCol) {
        rowChanges << QStringLiteral("%1,%2").arg(SSSelBookmarks::keyOf(lastRow)).arg(lastCol);
    });
    void SetUp() override { g->paint(); }
};

TEST_F(SSGridCommitTest, ChangingRowWritesTheEditedRow)
{
    ASSERT_TRUE(g->typeIntoCell(2, 1, "abc"));
    EXPECT_TRUE(g->DataChanged());
    EXPECT_TRUE(g->moveTo(2, 2)) << "another cell of the same row";
    EXPECT_EQ(beforeUpdates, 0) << "the row is written only when it is left";
    EXPECT_EQ(g->text(2, 1), "abc");
    ASSERT_TRUE(g->moveTo(5, 2));
    EXPECT_EQ(beforeUpdates, 1);
    EXPECT_EQ(src.writtenAt, QVector<int>{3});
    EXPECT_EQ(src.cell(3, 1), "abc");
    EXPECT_EQ(src.cell(3, 2), "r3c2") << "only changed cells are in the write buffer";
    EXPECT_EQ(afterUpdates, QVector<int>{0});
    EXPECT_FALSE(g->DataChanged());
    EXPECT_EQ(g->Bookmark().toLong(), 6);
    EXPECT_EQ(rowChanges.last(), "3,2");
    g->paint();
    EXPECT_EQ(g->text(2, 1), "abc") << "the written row is drawn again from the supplier";
}

TEST_F(SSGridCommitTest, VetoedWriteKeepsTheRowAndItsEdits)
{
    ASSERT_TRUE(g->typeIntoCell(2, 1, "abc"));
    vetoRow = true;
    EXPECT_FALSE(g->moveTo(6, 1));
    EXPECT_EQ(g->currentRow(), 2);
    EXPECT_TRUE(g->DataChanged());
    EXPECT_EQ(g->text(2, 1), "abc");
    EXPECT_TRUE(src.writtenAt.isEmpty());

    // Every other commit moment is refused the same way.
    EXPECT_FALSE(g->Update());
    g->pressKey(vbKeyS, ssCtrlMask);
    g->loseFocus();
    EXPECT_FALSE(g->closeWindow());
    EXPECT_EQ(g->currentRow(), 2);
    EXPECT_TRUE(src.writtenAt.isEmpty());
    EXPECT_EQ(beforeUpdates, 5);

    vetoRow = false;
    EXPECT_TRUE(g->closeWindow());
    EXPECT_EQ(src.writtenAt, QVector<int>{3});
}

TEST_F(SSGridCommitTest, RefusedOrFailingWriteKeepsTheRow)
{
    ASSERT_TRUE(g->typeIntoCell(1, 2, "x"));
    src.refuseWrite = true;
    EXPECT_FALSE(g->moveTo(4, 2));
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_EQ(afterUpdates, QVector<int>{-1});
    EXPECT_TRUE(g->messages().isEmpty()) << "a plain refusal is the supplier's to report";

    src.refuseWrite = false;
    src.raiseOnWrite = 18600;
    QVector<int> errors;
    EXPECT_FALSE(g->Update());
    EXPECT_EQ(g->messages(), QStringList{"Write failed"}) << "without an Error handler the grid says it";
    rt::ScopedConnection quiet = g->Error.connect([&](int number, int& response) {
        errors << number;
        response = 0;
    });
    EXPECT_FALSE(g->Update());
    EXPECT_EQ(errors, QVector<int>{18600});
    EXPECT_EQ(g->messages().size(), 1);
    EXPECT_TRUE(g->DataChanged());
    EXPECT_EQ(g->text(1, 2), "x");

    src.raiseOnWrite = 0;
    EXPECT_TRUE(g->Update());
    EXPECT_EQ(src.cell(2, 2), "x");
}

TEST_F(SSGridCommitTest, VetoedCellUpdateRestoresTheCellAndKeepsTheCell)
{
    QVector<rt::Variant> oldValues;
    rt::ScopedConnection veto = g->BeforeColUpdate.connect([&](int col, const rt::Variant& old, bool& cancel) {
        oldValues << old;
        cancel = g->Columns()(col).Text() == "bad";
    });
    ASSERT_TRUE(g->typeIntoCell(3, 1, "bad"));
    EXPECT_FALSE(g->moveTo(3, 2));
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->text(3, 1), "r4c1");
    EXPECT_FALSE(g->DataChanged());
    EXPECT_EQ(oldValues.value(0).toString(), "r4c1");

    // The handler may rewrite the cell it accepts: the value is written, the text is shown.
    rt::ScopedConnection reformat = g->BeforeColUpdate.connect([&](int col, const rt::Variant&, bool& cancel) {
        if (cancel)
            return;
        QString typed = g->Columns()(col).Text();
        g->Columns()(col).setValue(typed.toUpper());
        g->Columns()(col).setText("[" + typed.toUpper() + "]");
    });
    ASSERT_TRUE(g->typeIntoCell(3, 1, "good"));
    EXPECT_TRUE(g->leaveCell());
    EXPECT_EQ(g->text(3, 1), "[GOOD]");
    EXPECT_TRUE(g->moveTo(0, 1));
    EXPECT_EQ(src.cell(4, 1), "GOOD");
}

TEST_F(SSGridCommitTest, OwnCommitsGiveWayToHandlersThatCommit)
{
    // A LostFocus or KeyDown handler that commits (as the list view does) is not followed by a
    // second attempt of the grid's own.
    rt::ScopedConnection lost = g->LostFocus.connect([&] { g->Update(); });
    rt::ScopedConnection keys = g->KeyDown.connect([&](int& key, int shift) {
        if (key == vbKeyS && shift == ssCtrlMask)
            g->Update();
    });
    vetoRow = true;
    ASSERT_TRUE(g->typeIntoCell(1, 1, "a"));
    g->loseFocus();
    EXPECT_EQ(beforeUpdates, 1);
    g->pressKey(vbKeyS, ssCtrlMask);
    EXPECT_EQ(beforeUpdates, 2);
}

TEST_F(SSGridCommitTest, HandlerThatCancelsTheRowEditLetsTheRowGo)
{
    // The list view's before-write handler cancels the grid's edit of an untouched row.
    rt::ScopedConnection cancelEdit = g->BeforeUpdate.connect([&](bool&) { g->CancelUpdate(); });
    ASSERT_TRUE(g->typeIntoCell(1, 1, "a"));
    EXPECT_TRUE(g->moveTo(2, 1));
    EXPECT_TRUE(src.writtenAt.isEmpty());
    EXPECT_EQ(g->text(1, 1), "r2c1");
}

TEST_F(SSGridCommitTest, AddNewRowIsAddedThroughUnboundAddData)
{
    g->setAllowAddNew(true);
    int inserts = 0;
    rt::ScopedConnection ins = g->BeforeInsert.connect([&](bool&) { ++inserts; });
    ASSERT_EQ(g->modelRowCount(), 11);
    ASSERT_TRUE(g->typeIntoCell(10, 1, "new"));
    EXPECT_TRUE(g->IsAddRow());
    EXPECT_TRUE(g->Bookmark().isNull());
    EXPECT_EQ(inserts, 1);
    EXPECT_TRUE(g->moveTo(0, 1));
    EXPECT_EQ(g->Rows(), 11);
    EXPECT_EQ(g->modelRowCount(), 12);
    EXPECT_EQ(src.rowCount, 11);
    EXPECT_EQ(src.cell(11, 1), "new");
    EXPECT_EQ(g->text(10, 1), "new");
    EXPECT_EQ(g->text(11, 1), "") << "a fresh add-new row follows";
}

// Down on the add-new row stores what was typed there and goes on to a fresh add-new row, in the same
// column; a refused write keeps the row with the typing; an untouched add-new row stays as it is.
TEST_F(SSGridCommitTest, DownOnTheAddNewRowStoresItAndGoesOnToAFreshOne)
{
    g->setAllowAddNew(true);
    ASSERT_TRUE(g->typeIntoCell(10, 2, "first"));
    g->pressKey(vbKeyDown);
    EXPECT_EQ(src.rowCount, 11);
    EXPECT_EQ(src.cell(11, 2), "first");
    EXPECT_EQ(g->Rows(), 11);
    EXPECT_TRUE(g->IsAddRow()) << "the current row is the fresh add-new row";
    EXPECT_EQ(g->currentRow(), 11);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_FALSE(g->DataChanged());

    g->pressKey(vbKeyDown);
    EXPECT_EQ(src.rowCount, 11) << "an untouched add-new row is not written";
    EXPECT_EQ(g->currentRow(), 11);

    src.refuseWrite = true;
    ASSERT_TRUE(g->typeIntoCell(11, 1, "second"));
    g->pressKey(vbKeyDown);
    EXPECT_EQ(g->Rows(), 11);
    EXPECT_TRUE(g->IsAddRow());
    EXPECT_TRUE(g->DataChanged()) << "the refused row keeps the typing";
    src.refuseWrite = false;
    g->pressKey(vbKeyDown);
    EXPECT_EQ(g->Rows(), 12);
    EXPECT_EQ(src.cell(src.rowCount, 1), "second");
    EXPECT_EQ(g->currentRow(), 12);
}

TEST_F(SSGridCommitTest, EscapeCancelsTheCellThenTheRow)
{
    ASSERT_TRUE(g->typeIntoCell(1, 1, "a"));
    ASSERT_TRUE(g->leaveCell());
    ASSERT_TRUE(g->typeIntoCell(1, 2, "b"));
    g->pressKey(vbKeyEscape);
    EXPECT_EQ(g->text(1, 2), "r2c2");
    EXPECT_EQ(g->text(1, 1), "a");
    g->pressKey(vbKeyEscape);
    EXPECT_EQ(g->text(1, 1), "r2c1");
    EXPECT_FALSE(g->DataChanged());
}

TEST(SSGridCoreTest, KeysMayBeSwallowedOrReplaced)
{
    auto g = makeGrid(5);
    GridSource src(*g, 5, 4);
    rt::ScopedConnection press = g->KeyPress.connect([](int& ascii) {
        if (ascii == vbKeyReturn)
            ascii = vbKeyTab;  // Enter moves on, as Tab does
        if (ascii == 'q')
            ascii = 0;
    });
    QStringList changes;
    rt::ScopedConnection change = g->Change.connect([&] { changes << g->ActiveCell().Text(); });
    ASSERT_TRUE(g->typeIntoCell(0, 1, "aqb"));
    EXPECT_EQ(changes, (QStringList{"a", "ab"}));
    g->pressKey(vbKeyReturn);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->text(0, 1), "ab");

    // The current cell's selected text, as auto-completion uses it.
    g->type("x");
    g->ActiveCell().setText("xylophone");
    g->ActiveCell().setSelStart(1);
    g->ActiveCell().setSelLength(8);
    EXPECT_EQ(g->ActiveCell().SelText(), "ylophone");
    g->type("e");
    EXPECT_EQ(g->ActiveCell().Text(), "xe");
}

// ---- Selection ----------------------------------------------------------------------------------

TEST(SSGridCoreTest, HeaderClickSelectsColumns)
{
    auto g = makeGrid(5);
    GridSource src(*g, 5, 4);
    QVector<int> heads;
    int selChanges = 0;
    rt::ScopedConnection h = g->HeadClick.connect([&](int col) { heads << col; });
    rt::ScopedConnection s = g->SelChange.connect([&](int type) { selChanges += type == ssSelChangeColumns; });
    auto selected = [&] {
        QVector<int> cols;
        for (int c = 0; c < g->Columns().Count(); ++c)
            if (g->Columns()(c).Selected())
                cols << c;
        return cols;
    };
    g->clickHeader(2);
    EXPECT_EQ(selected(), QVector<int>{2});
    EXPECT_EQ(heads, QVector<int>{2});
    g->clickHeader(3, ssCtrlMask);
    EXPECT_EQ(selected(), (QVector<int>{2, 3}));
    g->clickHeader(1, ssShiftMask);
    EXPECT_EQ(selected(), (QVector<int>{1, 2, 3})) << "a range from the last clicked column";
    g->clickHeader(3);
    EXPECT_EQ(selected(), QVector<int>{3});
    EXPECT_TRUE(g->look(0, 3).Selected);
    EXPECT_FALSE(g->look(0, 2).Selected);

    g->rightClickHeader(3);
    EXPECT_EQ(selected(), QVector<int>{3}) << "a right press keeps a selection it belongs to";
    g->rightClickHeader(1);
    EXPECT_EQ(selected(), QVector<int>{1});
    g->clickCell(0, 2);
    EXPECT_TRUE(selected().isEmpty()) << "a click in a cell clears the column selection";
    EXPECT_EQ(selChanges, 6);

    g->setSelectTypeCol(ssSelectionTypeNone);
    g->clickHeader(2);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(heads.last(), 2) << "HeadClick is raised even when columns cannot be selected";
}

TEST(SSGridCoreTest, ClicksSelectRows)
{
    auto g = makeGrid(20);
    GridSource src(*g, 20, 4);
    g->setAllowUpdate(false);
    auto bookmarks = [&] {
        QVector<int> b;
        for (const auto& v : g->SelBookmarks().items())
            b << v.toLong();
        return b;
    };
    g->clickCell(2, 1);
    EXPECT_EQ(bookmarks(), QVector<int>{3});
    g->clickCell(5, 1, ssCtrlMask);
    EXPECT_EQ(bookmarks(), (QVector<int>{3, 6}));
    g->clickCell(4, 1, ssShiftMask);
    EXPECT_EQ(bookmarks(), (QVector<int>{6, 5})) << "a range from the last row clicked";
    g->pressKey(vbKeyDown, ssShiftMask);
    EXPECT_EQ(bookmarks(), (QVector<int>{6})) << "the range follows the keyboard";
    g->SelBookmarks().RemoveAll();
    g->setMaxSelectedRows(2);
    g->clickCell(0, 1);
    g->clickCell(9, 1, ssShiftMask);
    EXPECT_EQ(bookmarks(), (QVector<int>{1, 2}));

    // In an editable grid a click on a cell chooses its row as well, and so does a key.
    g->setAllowUpdate(true);
    g->clickCell(3, 1);
    EXPECT_EQ(bookmarks(), QVector<int>{4});
    g->clickCell(6, 1, ssCtrlMask);
    EXPECT_EQ(bookmarks(), (QVector<int>{4, 7}));
    g->pressKey(vbKeyDown);
    EXPECT_EQ(bookmarks(), QVector<int>{8});
    g->clickRecordSelector(7);
    EXPECT_EQ(bookmarks(), QVector<int>{8});
    EXPECT_EQ(g->Bookmark().toLong(), 8);
}

// What the user did, as a list of steps on a grid of 10 rows: "c3" clicks a cell of row 3 (from 0),
// "C3" with Ctrl, "S3" with Shift; "r3" right-clicks a cell of row 3 and "R3" its record selector; "d"
// and "u" press Down and Up, "D" and "U" with Shift, "^d" and "^u" with Ctrl; "^_" presses Ctrl+Space;
// "m" the menu key.
void act(FakeSSDBGrid& g, const QString& steps)
{
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar kind = step.at(0);
        const int row = step.mid(1).toInt();
        if (step == "^d" || step == "^u")
            g.pressKey(step == "^d" ? vbKeyDown : vbKeyUp, ssCtrlMask);
        else if (step == "^_")
            g.pressKey(vbKeySpace, ssCtrlMask);
        else if (kind == 'c' || kind == 'C' || kind == 'S')
            g.clickCell(row, 1, kind == 'C' ? ssCtrlMask : kind == 'S' ? ssShiftMask : 0);
        else if (kind == 'r' || kind == 'R')
            g.rightClickCell(row, kind == 'r' ? 2 : -1);
        else if (kind == 'd' || kind == 'u')
            g.pressKey(kind == 'd' ? vbKeyDown : vbKeyUp);
        else if (kind == 'D' || kind == 'U')
            g.pressKey(kind == 'D' ? vbKeyDown : vbKeyUp, ssShiftMask);
        else if (kind == 'm')
            g.pressMenuKey();
        else
            ADD_FAILURE() << "unknown step " << step.toStdString();
    }
}

TEST(SSGridCoreTest, TheSelectionFollowsTheRowTheUserPointsAt)
{
    const struct {
        const char* steps;
        QVector<int> selected;  // bookmarks, in the order selected
        int current;            // bookmark of the current row
        bool menuAtCurrent;     // the row menu's press lies on the current row
    } cases[] = {
        {"c2 r5", {6}, 6, true},                 // a right click on an unmarked row marks it alone
        {"c2 C4 r2", {3, 5}, 5, false},          // one inside the marking keeps it (and the current row)
        {"c2 S3 R6", {7}, 7, true},              // the record selector's right click as the cell's
        {"c2 S3 R3", {3, 4}, 4, true},
        {"d d d d m", {4}, 4, true},             // the marking follows the arrow keys
        {"c2 d", {4}, 4, false},
        {"c5 u u", {4}, 4, false},
        {"c2 D", {3, 4}, 4, false},              // Shift extends from the row chosen last
        {"c2 D D U", {3, 4}, 4, false},
        {"c2 ^d ^d", {3}, 5, false},             // Ctrl moves the current row only
        {"c2 ^d ^d ^_", {3, 5}, 5, false},       // and Ctrl+Space marks it
        {"c2 C4 ^_", {3}, 5, false},             // or takes its mark away
        {"c2 ^d m", {4}, 4, true},               // the menu key marks an unmarked current row alone
        {"c2 D m", {3, 4}, 4, true},             // and keeps a marking the current row is in
    };
    for (const bool editable : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.steps) + (editable ? " (editable)" : " (read-only)"));
            auto g = makeGrid(10);
            GridSource src(*g, 10, 4);
            g->setAllowUpdate(editable);
            QVector<int> menus;  // rows of the right presses the list view would open its menu at
            rt::ScopedConnection m = g->MouseDown.connect([&](int button, int, double, double y) {
                if (button == ssRightButton)
                    menus << g->RowContaining(y);
            });
            act(*g, QString::fromLatin1(c.steps));
            QVector<int> selected;
            for (const auto& v : g->SelBookmarks().items())
                selected << v.toLong();
            EXPECT_EQ(selected, c.selected);
            EXPECT_EQ(g->Bookmark().toLong(), c.current);
            if (std::strpbrk(c.steps, "rRm")) {
                ASSERT_EQ(menus.size(), 1);
                EXPECT_EQ(menus.first() + 1 == c.current, c.menuAtCurrent) << "menu at row " << menus.first();
                EXPECT_TRUE(c.selected.contains(menus.first() + 1)) << "the menu stands at a marked row";
            }
        }
    }
}

// Shift and a key with no row chosen yet (a list just shown) reaches from the row the key left.
TEST(SSGridCoreTest, ShiftAndAKeyFromTheMarkerOfAListJustShown)
{
    auto g = makeGrid(10);
    GridSource src(*g, 10, 4);
    g->ReBind();  // as a list view shows its rows: the first row current, nothing marked
    ASSERT_EQ(g->currentRow(), 0);
    ASSERT_EQ(g->SelBookmarks().Count(), 0);
    g->pressKey(vbKeyDown, ssShiftMask);
    g->pressKey(vbKeyDown, ssShiftMask);
    QVector<int> selected;
    for (const auto& v : g->SelBookmarks().items())
        selected << v.toLong();
    EXPECT_EQ(selected, (QVector<int>{1, 2, 3}));
}

// Marking from the first row to the last of a million and back is one run of rows: no row is read
// for it, and the marking's memory stays small; a Ctrl click inside it takes one row out.
TEST(SSGridCoreTest, AMarkedRangeOfAMillionRowsIsHeldAsARange)
{
    const int n = 1000000;
    auto g = makeGrid(n);
    GridSource src(*g, n, 4);
    g->setAllowUpdate(false);
    g->clickCell(0, 1);
    const int reads = src.reads;
    g->clickCell(n - 1, 1, ssShiftMask);
    EXPECT_EQ(g->SelBookmarks().Count(), n);
    EXPECT_LE(src.reads - reads, 2) << "only the screen at the end is read";
    for (int back = 1; back <= 3; ++back)
        g->pressKey(vbKeyUp, ssShiftMask);
    g->pressKey(vbKeyDown, ssShiftMask);
    EXPECT_EQ(g->SelBookmarks().Count(), n - 2);
    EXPECT_EQ(g->SelBookmarks().runCount(), 1);
    EXPECT_LT(g->SelBookmarks().memoryBytes(), 1024u);
    EXPECT_LE(src.reads - reads, 10) << "no row is read for the marking";
    EXPECT_TRUE(g->look(0, 1).Selected);
    EXPECT_EQ(g->SelBookmarks().Item(n - 3).toLong(), n - 2);
    EXPECT_TRUE(g->SelBookmarks().Contains(rt::Variant(500000)));
    g->clickCell(n - 5, 1, ssCtrlMask);
    EXPECT_EQ(g->SelBookmarks().Count(), n - 3);
    EXPECT_FALSE(g->SelBookmarks().Contains(rt::Variant(n - 4)));
    EXPECT_FALSE(g->look(n - 5, 1).Selected);
    EXPECT_TRUE(g->look(n - 6, 1).Selected);
}

TEST(SSGridCoreTest, ARowThatCannotBeLeftOpensNoMenuForAnother)
{
    auto g = makeGrid(10);
    GridSource src(*g, 10, 4);
    int menus = 0;
    rt::ScopedConnection m = g->MouseDown.connect([&](int button, int, double, double) { menus += button == ssRightButton; });
    ASSERT_TRUE(g->typeIntoCell(2, 1, "changed"));
    ASSERT_TRUE(g->leaveCell());
    src.refuseWrite = true;
    g->rightClickCell(5, 1);
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(g->Bookmark().toLong(), 3) << "the row being edited stays current";
    EXPECT_FALSE(g->SelBookmarks().Contains(6));
    src.refuseWrite = false;
    g->rightClickCell(5, 1);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(g->Bookmark().toLong(), 6);
    ASSERT_EQ(g->SelBookmarks().Count(), 1);
    EXPECT_EQ(g->SelBookmarks().Item(0).toLong(), 6);
}

TEST(SSGridCoreTest, DeleteSelectedAsksBeforeDeleteAndTheSupplier)
{
    auto g = makeGrid(10);
    GridSource src(*g, 10, 4);
    g->setAllowDelete(true);
    bool cancel = true;
    rt::ScopedConnection before = g->BeforeDelete.connect([&](bool& c, bool& prompt) {
        c = cancel;
        prompt = false;
    });
    g->clickRecordSelector(2);
    g->clickRecordSelector(4, ssCtrlMask);
    g->pressKey(vbKeyDelete);
    EXPECT_TRUE(src.deleted.isEmpty());
    EXPECT_EQ(g->Rows(), 10);
    cancel = false;
    g->pressKey(vbKeyDelete);
    EXPECT_EQ(src.deleted, (QVector<int>{5, 3})) << "from the last row up, so bookmarks above stay valid";
    EXPECT_EQ(g->Rows(), 8);
    EXPECT_EQ(g->SelBookmarks().Count(), 0);

    // A range marked with Shift goes as a whole, from its last row up.
    src.deleted.clear();
    g->clickRecordSelector(5);
    g->clickRecordSelector(2, ssShiftMask);
    g->pressKey(vbKeyDelete);
    EXPECT_EQ(src.deleted, (QVector<int>{6, 5, 4, 3}));
    EXPECT_EQ(g->Rows(), 4);
}

TEST(SSGridCoreTest, AddItemModeKeepsItsOwnRows)
{
    auto g = FakeSSDBGrid::create("LstFrom");
    g->setDataMode(ssDataModeAddItem);
    g->Columns().Add().setCaption("Name");
    g->Columns().Add().setCaption("Description");
    g->setFieldSeparator("|");
    g->AddItem("Region|Sales region");
    g->AddItem("City|Town");
    g->AddItem("Code|Customer code", 0);
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->text(0, 0), "Code");
    EXPECT_EQ(g->text(2, 1), "Town");
    EXPECT_EQ(g->Columns()(0).CellText(2), "Region");
    g->RemoveItem(0);
    EXPECT_EQ(g->text(0, 0), "Region");
    g->RemoveAll();
    EXPECT_EQ(g->Rows(), 0);
    EXPECT_THROW(makeGrid(1)->AddItem("x"), rt::RuntimeError);
}

TEST(SSGridCoreTest, CallsAreRecorded)
{
    auto g = makeGrid(5);
    g->clearCalls();
    g->setRedraw(false);
    g->setRows(300);
    g->ReBind();
    g->setCol(2);
    g->MoveRecords(3);
    g->setRedraw(true);
    EXPECT_EQ(g->calls(), (QStringList{"Redraw=False", "Rows=300", "ReBind", "Col=2", "MoveRecords(3)", "Redraw=True"}));
}

}  // namespace
