// Cell text longer than its column's field length is cut at a character boundary: a character outside
// the basic plane (two UTF-16 units) is kept whole or left out, never halved.
#include "platform/widgets/SSColumn.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "widgets/GridSource.h"
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Its left(1) is the high half alone, which the cases below use as text that was already cut
// badly.
const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two UTF-16 units

// True when some high half has no low half right after it, or some low half has no high half right
// before it. For "ab" plus the first unit of kSmile it stops at i = 2, where no next unit is left.
// The bounds are tested before the neighbour is read, so neither end of the string is overrun.
bool hasLoneSurrogate(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && (i + 1 >= s.size() || !s[i + 1].isLowSurrogate()))
            return true;
        if (s[i].isLowSurrogate() && (i == 0 || !s[i - 1].isHighSurrogate()))
            return true;
    }
    return false;
}

}  // namespace

TEST(SSGridFieldLen, CutsAtCharacterBoundaries)
{
    struct Case {
        const char* name;
        // Counted in UTF-16 units, with 0 for no limit: "ab" + kSmile + "c" is five units, so it
        // fits 5, while a limit of 3 falls between the halves of the pair.
        int fieldLen;
        QString text;
        QString expected;
    } cases[] = {
        {"no limit", 0, "ab" + kSmile + "c", "ab" + kSmile + "c"},
        {"fits", 5, "ab" + kSmile + "c", "ab" + kSmile + "c"},
        {"cut inside the pair leaves the pair out", 3, "ab" + kSmile + "c", "ab"},
        {"cut after the pair keeps it", 4, "ab" + kSmile + "c", "ab" + kSmile},
        {"plain text", 2, "abcd", "ab"},
        {"pair at the start", 1, kSmile + "x", ""},
        {"two pairs", 3, kSmile + kSmile, kSmile},
        {"half a character already cut at the limit", 3, "ab" + kSmile.left(1), "ab"},
        {"a whole pair at the limit", 4, "ab" + kSmile, "ab" + kSmile},
    };
    SSColumn column(nullptr, 0);
    for (const auto& c : cases) {
        // One column serves all the cases, so each pass must set its own limit before cutting.
        column.setFieldLen(c.fieldLen);
        const QString cut = column.cutToFieldLen(c.text);
        EXPECT_EQ(cut, c.expected) << c.name;
        EXPECT_FALSE(hasLoneSurrogate(cut)) << c.name;
    }
}

TEST(SSGridFieldLen, EditedTextIsWrittenWithoutAHalfCharacter)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* widget = new SSDBGridWidget("Grid", &window);
    layout->addWidget(widget);
    auto grid = widget->grid();
    // The hidden column takes index 0, which puts F1 at column 1, the one that the model indexes
    // and src.cell below ask for.
    grid->Columns().Add().setVisible(false);
    auto& col = grid->Columns().Add();
    col.setName("F1");
    col.setWidth(2000);
    col.setFieldLen(3);
    grid->setRows(5);
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    GridSource src(*grid, 5, 2);
    QApplication::processEvents();
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualRect(widget->model()->index(1, 1)).center());
    // Model rows count from 0 and bookmarks here from 1, so row 1 has bookmark 2. Without this row
    // current, the key press would edit something else.
    ASSERT_EQ(grid->Bookmark().toLong(), 2);
    QTest::keyClick(widget, Qt::Key_X);
    auto* editor = widget->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // A paste longer than the field: the editor's own limit keeps three units, half a character.
    editor->selectAll();
    // Inserting replaces the selection, so the typed x does not stay in front of the pasted text.
    editor->insert("ab" + kSmile + "c");
    // Moving to another row ends the edit and has the row written; the list checked next shows a
    // single write, for bookmark 2.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualRect(widget->model()->index(3, 1)).center());
    ASSERT_EQ(src.writtenAt, QVector<int>{2});
    EXPECT_EQ(src.cell(2, 1), "ab");
    EXPECT_FALSE(hasLoneSurrogate(src.cell(2, 1)));
}

TEST(SSGridFieldLen, TextSetThroughTheGridsModelIsCutTheSameWay)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* widget = new SSDBGridWidget("Grid", &window);
    layout->addWidget(widget);
    auto grid = widget->grid();
    grid->Columns().Add().setVisible(false);
    auto& col = grid->Columns().Add();
    col.setName("F1");
    col.setFieldLen(3);
    grid->setRows(5);
    window.resize(400, 300);
    window.show();
    GridSource src(*grid, 5, 2);
    QApplication::processEvents();
    widget->setCurrentIndex(widget->model()->index(1, 1));
    ASSERT_EQ(grid->Bookmark().toLong(), 2);
    // No line editor takes part here, so no editor limit shortens the text first: all five units
    // reach the model.
    ASSERT_TRUE(widget->model()->setData(widget->model()->index(1, 1), "ab" + kSmile + "c", Qt::EditRole));
    EXPECT_EQ(widget->model()->index(1, 1).data().toString(), "ab");
}
