// Keys, auto-completion, drop-down lists, the cell button and re-reading fields of an editable list.
#include "framework/core/KGUI_ISelections.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "rowedit/RowEditFixture.h"

namespace {

// Candidates of value lists and auto-completion: the rows the test gives, one column per name.
class TestSelections : public KGUI_ISelections {
public:
    QStringList columns;
    QVector<QVector<rt::Variant>> rows;
    QStringList asked;  // texts passed to AutoCompleteList
    bool AutoCompleteMode(const QX_FieldPtr&, const QString& text) override { return !text.isEmpty(); }
    rt::ObjectPtr AutoCompleteList(const QX_FieldPtr&, const QString& text, const OP_DescriptionPtr&,
                                   const OP_ExpressionsPtr& fieldsList) override
    {
        asked << text;
        for (const QString& n : columns)
            if (fieldsList) {
                auto v = OP_Lib::OP_FormVariable(n);
                v->setDBName(n);
                fieldsList->Add(v, n);
            }
        // Rows whose first column begins with the text before a "*".
        QVector<QVector<rt::Variant>> matching;
        const QString prefix = text.endsWith(QLatin1Char('*')) ? text.chopped(1) : QString();
        for (const auto& r : rows)
            if (prefix.isEmpty() || r.value(0).toString().startsWith(prefix, Qt::CaseInsensitive))
                matching << r;
        return std::make_shared<FakeRecordset>(columns, matching);
    }
};

class RowEditKeysFixture : public RowEditFixture {
protected:
    void SetUp() override
    {
        RowEditFixture::SetUp();
        selections = std::make_shared<TestSelections>();
        KGUI_ISelections::Install(selections);
    }
    void TearDown() override
    {
        KGUI_ISelections::Install(nullptr);
        field("Status")->setSelectable(false);
        RowEditFixture::TearDown();
    }
    std::shared_ptr<TestSelections> selections;
};

}  // namespace

// Typing into a cell splices in the first candidate beyond what was typed, selected so that typing
// on replaces it.
TEST_F(RowEditKeysFixture, AutoCompleteSplicesTheCandidate)
{
    selections->columns = {"Customer"};
    selections->rows = {{"Smithers"}, {"Smyth"}};
    showEditable(people());
    ASSERT_TRUE(grid->typeIntoCell(0, 2, "smi"));
    // The first typed character is the candidate's own.
    EXPECT_EQ(grid->ActiveCell().Text(), "Smithers");
    EXPECT_EQ(grid->ActiveCell().SelStart(), 3);
    EXPECT_EQ(grid->ActiveCell().SelLength(), 5);
    EXPECT_EQ(selections->asked.last(), "Smi*");
    grid->type(QStringLiteral("x"));
    EXPECT_EQ(grid->ActiveCell().Text(), "Smix") << "no candidate: what was typed stays";
}

// The drop-down of a coded field shows names and stores codes; the entry already chosen changes
// nothing.
TEST_F(RowEditKeysFixture, DropDownShowsNamesAndStoresCodes)
{
    field("Status")->setSelectable(true);
    selections->columns = {"Status"};
    selections->rows = {{1}, {2}, {3}};
    showEditable({{1, "Anna", 2}, {2, "Bob", 3}}, {"CustId", "Customer", "Status"});
    ASSERT_EQ(grid->Columns().Item(3).Style(), ssStyleComboBox);
    EXPECT_EQ(grid->text(0, 3), "2=name");
    ASSERT_TRUE(grid->moveTo(0, 3));
    grid->openDropDown();
    EXPECT_EQ(grid->Columns().Item(3).listItems(), (QStringList{"1=name", "2=name", "3=name"}));
    EXPECT_EQ(grid->Columns().Item(3).ListIndex(), 1);

    grid->chooseFromDropDown(1);
    EXPECT_FALSE(list->Modified());
    EXPECT_EQ(editor->members->item(3)->Value().toInt(), 2);

    grid->openDropDown();
    grid->chooseFromDropDown(2);
    EXPECT_TRUE(list->Modified());
    EXPECT_EQ(editor->members->item(3)->Value().toInt(), 3);
    ASSERT_TRUE(grid->moveTo(1, 2));
    EXPECT_EQ(editor->written, QStringList{"1:1|Anna|3"});
    EXPECT_EQ(grid->text(0, 3), "3=name");
}

// Insert with no current cell adds a row when adding is allowed; Ctrl+C goes to the command handler
// only with the Edit menu (none here).
TEST_F(RowEditKeysFixture, InsertKeyAddsARow)
{
    showEditable(people());
    ASSERT_TRUE(grid->moveTo(1, 2));
    grid->setCol(-1);
    grid->pressKey(45);
    EXPECT_EQ(list->InsertedRow(), 3);
    EXPECT_EQ(grid->Rows(), 4);
    grid->pressKey(45);
    EXPECT_EQ(grid->Rows(), 4) << "one inserted row at a time";
}

// "cmdRefresh" reads the listed fields of the current row again from the database.
TEST_F(RowEditKeysFixture, RefreshReadsTheCurrentRowAgain)
{
    showEditable(people());
    ASSERT_NE(list->Entity, nullptr);
    ASSERT_TRUE(grid->moveTo(1, 2));
    rows = {{2, "Bob", "Paris"}};
    const int before = opens;
    EXPECT_TRUE(list->Execute(QStringLiteral("cmdRefresh"), QStringLiteral("City")));
    EXPECT_EQ(opens, before + 1);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->Fixed()->toString().contains(QLatin1String("CustId")));
    EXPECT_EQ(memRow(2), "2|Bob|Paris");
    EXPECT_EQ(grid->text(1, 3), "Paris");
    EXPECT_EQ(memRow(1), "1|Anna|Leeds");
    EXPECT_TRUE(editor->written.isEmpty()) << "re-reading writes nothing";
}
