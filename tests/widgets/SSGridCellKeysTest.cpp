// A cell of an editable grid takes keys as a text box does, a drop-down cell as a plain one: a key typed
// on a cell not being edited replaces its value, F2 edits the text in place, Backspace, Ctrl+A and
// Delete work inside the text, and Delete deletes rows only when the user selected them by their record
// selectors.
#include "platform/widgets/SSDBGridControl.h"
#include "widgets/GridSource.h"
#include "widgets/GridWindow.h"
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kPlain = 2;  // "City"
constexpr int kCombo = 3;  // "Customer name", a drop-down list

struct CellKeys : GridWindow {
    GridSource src{*grid, 5, 5};
    int rowDeletes = 0;
    rt::ScopedConnection keys;

    CellKeys() : GridWindow(5)
    {
        grid->Columns()(kCombo).setStyle(ssStyleComboBox);
        grid->setAllowDelete(true);
        // As the lists do: Delete with rows selected deletes them.
        keys = grid->KeyDown.connect([this](int& code, int) {
            if (code == 46 && grid->SelBookmarks().Count() > 0) {
                ++rowDeletes;
                code = 0;
            }
        });
        widget->grab();
    }
    // Keys go where the focus is: the open editor, else the grid.
    QWidget* target() const
    {
        QWidget* editor = widget->control().editorWidget();
        return editor ? editor : widget;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(target(), k, modifiers); }
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(target(), c.toLatin1());
    }
    QString text()
    {
        QLineEdit* box = widget->control().lineEdit();
        return box ? box->text() : QStringLiteral("<no editor>");
    }
    QString shown(int row, int col) { return widget->model()->index(row, col).data().toString(); }
    void selectRowBySelector(int row)
    {
        QHeaderView* selectors = widget->verticalHeader();
        QTest::mouseClick(selectors->viewport(), Qt::LeftButton, {},
                          QPoint(selectors->width() / 2, selectors->sectionViewportPosition(row) + selectors->sectionSize(row) / 2));
    }
};

TEST(SSGridCellKeysTest, EveryCellTakesKeysAsATextBoxDoes)
{
    for (const int col : {kPlain, kCombo}) {
        SCOPED_TRACE(col == kCombo ? "drop-down cell" : "plain cell");
        CellKeys w;

        // A key typed on a cell not being edited replaces its value.
        w.clickCell(1, col);
        ASSERT_EQ(w.grid->SelBookmarks().Count(), 1) << "a click chooses the row";
        w.type(QStringLiteral("North"));
        EXPECT_EQ(w.text(), "North");
        w.key(Qt::Key_Return);
        EXPECT_EQ(w.shown(1, col), "North");

        // F2 edits in place, from the end: Backspace takes the last character, Home and Delete the first.
        w.clickCell(2, col);
        w.key(Qt::Key_F2);
        ASSERT_TRUE(w.widget->control().lineEdit());
        EXPECT_FALSE(w.widget->control().lineEdit()->hasSelectedText());
        w.key(Qt::Key_Backspace);
        w.type(QStringLiteral("X"));
        EXPECT_EQ(w.text(), QStringLiteral("r3cX"));
        w.key(Qt::Key_Home);
        w.key(Qt::Key_Delete);
        EXPECT_EQ(w.text(), QStringLiteral("3cX"));
        // Ctrl+A selects the whole text, which the next key replaces.
        w.key(Qt::Key_A, Qt::ControlModifier);
        w.type(QStringLiteral("South"));
        EXPECT_EQ(w.text(), "South");
        w.key(Qt::Key_Escape);

        // Delete and Backspace on a cell not being edited clear it; no row is deleted.
        for (const Qt::Key k : {Qt::Key_Delete, Qt::Key_Backspace}) {
            w.clickCell(3, col);
            w.key(k);
            EXPECT_EQ(w.text(), "") << QKeySequence(k).toString().toStdString();
            w.type(QStringLiteral("Y"));
            w.key(Qt::Key_Tab);
            EXPECT_EQ(w.shown(3, col), "Y");
        }
        EXPECT_EQ(w.rowDeletes, 0);

        // Rows selected by their record selectors are deleted by Delete.
        w.selectRowBySelector(4);
        w.widget->setFocus();
        w.key(Qt::Key_Delete);
        EXPECT_EQ(w.rowDeletes, 1);
    }
}

// A drop-down cell's list opens by F4 and Alt+Down, from the cell and from its open editor; in the
// open editor Down moves to the next row with the text written, as from a plain cell (the combo box
// would step through its entries instead). The pick itself is driven on the desktop (journeys).
TEST(SSGridCellKeysTest, ADropDownCellsListOpensByKeysAndDownMovesToTheNextRow)
{
    const struct {
        const char* how;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool editing;  // the cell's editor open before the key
    } ways[] = {{"F4", Qt::Key_F4, Qt::NoModifier, false},
                {"Alt+Down", Qt::Key_Down, Qt::AltModifier, false},
                {"F4 while editing", Qt::Key_F4, Qt::NoModifier, true},
                {"Alt+Down while editing", Qt::Key_Down, Qt::AltModifier, true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        CellKeys w;
        w.window.show();
        rt::ScopedConnection fill = w.grid->ComboDropDown.connect([&w] {
            auto& col = w.grid->Columns()(kCombo);
            col.RemoveAll();
            for (const char* item : {"Alpha", "Beta", "Gamma"})
                col.AddItem(item);
        });
        w.clickCell(1, kCombo);
        if (way.editing)
            w.key(Qt::Key_F2);
        w.key(way.key, way.modifiers);
        auto* combo = qobject_cast<QComboBox*>(w.widget->control().editorWidget());
        ASSERT_TRUE(combo);
        EXPECT_TRUE(combo->view()->isVisible()) << "the list opens";
        combo->hidePopup();
        QApplication::processEvents();
    }
    CellKeys w;
    w.clickCell(1, kCombo);
    w.type(QStringLiteral("Beta"));
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.widget->currentIndex().row(), 2) << "Down moves to the next row";
    EXPECT_EQ(w.shown(1, kCombo), "Beta");
    w.type(QStringLiteral("Gamma"));
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.widget->currentIndex().row(), 1) << "Up moves to the row before";
    EXPECT_EQ(w.shown(2, kCombo), "Gamma");
}

// Where cells cannot be edited, Delete deletes the row a click chose.
TEST(SSGridCellKeysTest, DeleteWhereCellsCannotBeEditedDeletesTheChosenRow)
{
    CellKeys w;
    w.grid->setAllowUpdate(false);
    w.clickCell(1, kCombo);
    w.key(Qt::Key_Delete);
    EXPECT_EQ(w.rowDeletes, 1);
    EXPECT_EQ(w.widget->control().editorWidget(), nullptr);
}

}  // namespace
