// The field chooser over two fake grids: include after the current field, exclude every equal item,
// up and down, a typed letter in the available list, Return and Space on a row, a Name typed into the
// selected list, button clicks through their handlers and the change notice.
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/KGUI_MenuHandler.h"
#include "framework/views/KGUI_SelectFields.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <gtest/gtest.h>

namespace {

class ChooserApp : public QX_IApplication {
public:
    QStringList errors;
    void ReportError() override
    {
        try {
            throw;
        } catch (const rt::RuntimeError& e) {
            errors << e.description();
        } catch (...) {
            errors << QStringLiteral("?");
        }
    }
    void ReportStatus(const QString&, bool) override {}
    void CheckEvents() override {}
    rt::ObjectPtr CreateObject(const QString&, const rt::ObjectPtr&) override { return nullptr; }
};

OP_ExpressionsPtr fields(const QStringList& names)
{
    auto list = OP_Expressions::create();
    for (const QString& n : names)
        list->Add(OP_Lib::OP_FormVariable(n));
    return list;
}

QStringList texts(const OP_ExpressionsPtr& list)
{
    QStringList out;
    for (const OP_ExpressionPtr& ex : list->items())
        out << ex->toString();
    return out;
}

class SelectFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto dictionary = QX_Fields::create();
        for (const char* name : {"Area", "Cost", "city", "Zone", "A", "B", "C", "X", "Y"}) {
            auto f = QX_Field::create();
            f->setName(QLatin1String(name));
            f->setCaption(QStringLiteral("Caption of ") + QLatin1String(name));
            f->setDataType(10);
            auto attributes = rt::Collection::create();
            attributes->Add(rt::Variant(QStringLiteral("About ") + QLatin1String(name)), QStringLiteral("Description"));
            f->setAttributes(attributes);
            dictionary->Add(f, QLatin1String(name));
        }
        QX_LibGlobals::setQX_Fields(dictionary);
        QX_LibGlobals::setQX_Application(app);
        auto controls = rt::Collection::create();
        controls->Add(rt::Variant(rt::ObjectPtr(available)), QStringLiteral("lst"));
        controls->Add(rt::Variant(rt::ObjectPtr(selected)), QStringLiteral("lst_Selected"));
        for (const char* button : {"cmd_Include", "cmd_Exclude", "cmd_Up", "cmd_Down", "cmdHelp"})
            controls->Add(rt::Variant(std::make_shared<rt::Object>()), QLatin1String(button));
        notification->DataChanged.connect([this] { ++changes; });
        chooser->SetControls(controls, notification);
        chooser->Initialise();
    }
    void TearDown() override
    {
        chooser->Disconnect();
        QX_LibGlobals::setQX_Fields(nullptr);
        QX_LibGlobals::setQX_Application(nullptr);
    }
    void choose(const QStringList& full, const QStringList& chosen, int current)
    {
        chooser->FullList = fields(full);
        chooser->setExprList(fields(chosen));
        if (current >= 0)
            selected->setBookmark(rt::Variant(current + 1));
    }
    QStringList rows(FakeSSDBGrid& grid)
    {
        QStringList out;
        for (int b = 1; b <= grid.Rows(); ++b)
            out << grid.Columns().Item(0).CellText(rt::Variant(b));
        return out;
    }
    int currentSelected() { return int(selected->Bookmark().toLong()) - 1; }

    std::shared_ptr<ChooserApp> app = std::make_shared<ChooserApp>();
    std::shared_ptr<FakeSSDBGrid> available = FakeSSDBGrid::create();
    std::shared_ptr<FakeSSDBGrid> selected = FakeSSDBGrid::create();
    std::shared_ptr<KGUI_Notification> notification = KGUI_Notification::create();
    std::shared_ptr<KGUI_SelectFields> chooser = KGUI_SelectFields::create();
    int changes = 0;
};

TEST_F(SelectFieldsTest, ListsShowTheFieldsNotChosenAndTheChoiceWithCaptions)
{
    choose({"A", "B", "C", "X"}, {"C", "A"}, 0);
    EXPECT_EQ(rows(*available), QStringList({"B", "X"}));
    EXPECT_EQ(rows(*selected), QStringList({"C", "A"}));
    EXPECT_EQ(selected->Columns().Item(1).CellText(rt::Variant(1)), QStringLiteral("Caption of C"));
    // Users read the captions: the names the chooser reads back are in a hidden column.
    EXPECT_FALSE(selected->Columns().Item(0).Visible());
    EXPECT_EQ(selected->Columns().Item(1).Caption(), QStringLiteral("Field"));
    EXPECT_EQ(available->DataMode(), ssDataModeAddItem);
    EXPECT_EQ(chooser->ToolTipText(QStringLiteral("lst_Selected")), QStringLiteral("About C"));
    EXPECT_EQ(chooser->selField()->Name(), QStringLiteral("C"));
}

TEST_F(SelectFieldsTest, IncludedFieldsFollowTheCurrentOneAndTheLastBecomesCurrent)
{
    choose({"A", "B", "C", "X", "Y"}, {"A", "B", "C"}, 1);
    available->SelBookmarks().Add(rt::Variant(1));  // X
    available->SelBookmarks().Add(rt::Variant(2));  // Y
    EXPECT_TRUE(chooser->Execute(QStringLiteral("CMD_INCLUDE"), QString()));
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"A", "B", "X", "Y", "C"}));
    EXPECT_EQ(currentSelected(), 3);
    EXPECT_TRUE(rows(*available).isEmpty());
    EXPECT_EQ(changes, 1);

    // An empty selection takes the highlighted fields in highlight order.
    choose({"A", "X", "Y"}, {}, -1);
    available->SelBookmarks().Add(rt::Variant(3));  // Y
    available->SelBookmarks().Add(rt::Variant(2));  // X
    EXPECT_TRUE(chooser->Execute(QStringLiteral("cmd_Include"), QString()));
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"Y", "X"}));

    // A double-click on the selected list excludes its highlighted fields.
    selected->SelBookmarks().Add(rt::Variant(2));
    selected->DblClick.raise();
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"Y"}));
}

TEST_F(SelectFieldsTest, UpAndDownMoveTheCurrentFieldWithinTheEnds)
{
    choose({}, {"A", "B", "C"}, 0);
    EXPECT_FALSE(chooser->Execute(QStringLiteral("cmd_Up"), QString()));
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"A", "B", "C"}));
    EXPECT_EQ(changes, 1);  // told even when nothing was done
    chooser->ButtonHandler(QStringLiteral("cmd_Down"))->Click(QString());
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"B", "A", "C"}));
    EXPECT_EQ(currentSelected(), 1);
    selected->setBookmark(rt::Variant(3));
    EXPECT_FALSE(chooser->Execute(QStringLiteral("cmd_Down"), QString()));
    EXPECT_TRUE(chooser->Execute(QStringLiteral("cmd_Up"), QString()));
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"B", "C", "A"}));
    EXPECT_EQ(currentSelected(), 1);
    EXPECT_FALSE(chooser->Execute(QStringLiteral("cmdHelp"), QString()));
    EXPECT_NE(chooser->ButtonHandler(QStringLiteral("cmdHelp")), nullptr);
}

TEST_F(SelectFieldsTest, ExcludingRemovesEveryEqualItemAndOffersTheFieldAgain)
{
    choose({"A", "B"}, {"A", "B", "A"}, 2);
    selected->SelBookmarks().Add(rt::Variant(1));
    EXPECT_TRUE(chooser->Execute(QStringLiteral("cmd_Exclude"), QString()));
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"B"}));
    EXPECT_EQ(rows(*available), QStringList({"A"}));
    EXPECT_EQ(currentSelected(), 0);  // the remembered row was beyond the shorter list
}

TEST_F(SelectFieldsTest, ATypedLetterJumpsToTheNextFieldBeginningWithIt)
{
    // The letter is the first of the caption the user reads.
    for (const char* name : {"Area", "Cost", "city", "Zone"})
        QX_LibGlobals::QX_Fields()->item(QLatin1String(name))->setCaption(QLatin1String(name));
    choose({"Area", "Cost", "city", "Zone"}, {}, -1);
    available->setBookmark(rt::Variant(1));
    const struct {
        int key;
        int row;
    } steps[] = {{'c', 2}, {'C', 3}, {'c', 3}, {'z', 3}, {'\t', 3}, {'A', 3}};  // Space moves a row (below)
    for (const auto& s : steps) {
        int key = s.key;
        available->KeyPress.raise(key);
        EXPECT_EQ(available->Bookmark().toLong(), s.row) << char(s.key);
    }
}

// Return and Space on a row move it to the other list as a double click does: the highlighted rows
// when the row marker stands among them, else the marked row alone; the available list's marker then
// stands on the row that took the moved one's place, so that the key can be pressed again.
TEST_F(SelectFieldsTest, ReturnAndSpaceMoveTheRowTheyStandOn)
{
    const struct {
        const char* name;
        bool fromAvailable;
        QChar key;
        int marked;               // bookmark of the row marker in the list the key is pressed on
        QList<int> highlighted;  // rows highlighted before the key
        QStringList chosen;       // the choice afterwards
        QStringList available;    // the available list afterwards
        int availableMarker;      // the available list's marker afterwards, 0: not looked at
    } cases[] = {
        {"Return on an available row", true, QChar(13), 2, {}, {"A", "C", "Z"}, {"B", "X"}, 2},
        {"Space on an available row", true, QChar(' '), 1, {}, {"A", "B", "Z"}, {"C", "X"}, 1},
        {"Return on the last available row", true, QChar(13), 3, {}, {"A", "X", "Z"}, {"B", "C"}, 2},
        {"the highlighted rows, the marker among them", true, QChar(13), 3, {1, 3}, {"A", "B", "X", "Z"}, {"C"}, 0},
        {"the marked row alone, the highlight elsewhere", true, QChar(' '), 2, {1}, {"A", "C", "Z"}, {"B", "X"}, 0},
        {"Return on a chosen row", false, QChar(13), 1, {}, {"Z"}, {"A", "B", "C", "X"}, 0},
        {"Space on a chosen row", false, QChar(' '), 2, {}, {"A"}, {"B", "C", "X", "Z"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose({"A", "B", "C", "X", "Z"}, {"A", "Z"}, 0);
        FakeSSDBGrid& list = c.fromAvailable ? *available : *selected;
        list.setBookmark(rt::Variant(c.marked));
        for (int row : c.highlighted)
            list.SelBookmarks().Add(rt::Variant(row));
        const int before = changes;
        list.pressKey(c.key == QChar(13) ? 13 : 32, 0, c.key == QChar(13) ? QChar() : c.key);
        EXPECT_EQ(texts(chooser->ExprList()), c.chosen);
        EXPECT_EQ(rows(*available), c.available);
        EXPECT_EQ(rows(*selected), c.chosen);
        EXPECT_EQ(changes, before + 1);
        if (c.availableMarker > 0)
            EXPECT_EQ(available->Bookmark().toLong(), c.availableMarker);
    }

    // Nothing to move: the key is taken and nothing changes.
    choose({"A"}, {"A"}, 0);
    const int before = changes;
    available->pressKey(13);
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"A"}));
    EXPECT_EQ(changes, before);
}

// A chosen row's cell that the user opened for typing keeps its keys: a Space goes into the name, and
// Return commits it. A Space on a cell not opened never blanks it.
TEST_F(SelectFieldsTest, ACellOpenedForTypingKeepsSpaceAndReturn)
{
    QX_LibGlobals::QX_Fields()->item(QStringLiteral("Cost"))->setVisible(true);
    choose({}, {"A", "B"}, 0);
    ASSERT_TRUE(selected->typeIntoCell(0, 1, QStringLiteral("Caption")));
    selected->type(QStringLiteral(" of Cost"));
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"A", "B"}));
    selected->pressKey(13);
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"Cost", "B"}));
    EXPECT_TRUE(app->errors.isEmpty()) << app->errors.join(" | ").toStdString();
}

TEST_F(SelectFieldsTest, ATypedNameReplacesTheItemOrIsReportedAsInvalid)
{
    choose({}, {"A", "B"}, 1);
    bool cancel = false;
    selected->Columns().Item(0).setText(QStringLiteral("B +"));
    selected->BeforeColUpdate.raise(0, rt::Variant(QStringLiteral("B")), cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(app->errors.size(), 1);
    EXPECT_TRUE(app->errors.value(0).contains(QStringLiteral("Invalid field"))) << app->errors.value(0).toStdString();
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"A", "B"}));

    cancel = false;
    selected->setBookmark(rt::Variant(2));
    selected->Columns().Item(0).setText(QStringLiteral("Cost"));
    selected->BeforeColUpdate.raise(0, rt::Variant(QStringLiteral("B")), cancel);
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"A", "Cost"}));
    EXPECT_EQ(rows(*selected), QStringList({"A", "Cost"}));

    // The caption column, which users see, takes a field's caption for that field, else an expression.
    QX_LibGlobals::QX_Fields()->item(QStringLiteral("X"))->setVisible(true);
    cancel = false;
    selected->setBookmark(rt::Variant(1));
    selected->Columns().Item(1).setText(QStringLiteral("caption of x"));
    selected->BeforeColUpdate.raise(1, rt::Variant(QStringLiteral("Caption of A")), cancel);
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"X", "Cost"}));
    selected->Columns().Item(1).setText(QStringLiteral("Cost * 2"));
    selected->BeforeColUpdate.raise(1, rt::Variant(QStringLiteral("Caption of X")), cancel);
    EXPECT_EQ(texts(chooser->ExprList()), QStringList({"Cost*2", "Cost"}));
}

}  // namespace
