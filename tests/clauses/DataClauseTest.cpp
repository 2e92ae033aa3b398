// The data and group-by clause controls' logic on fake grids and a fake combo: what a written clause
// shows and reads back, the entity box, and expressions typed through the expression dialog.
#include "clauses/ClausesSupport.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/clauses/Edit_BreakByClausePresenter.h"
#include "framework/clauses/Edit_DataClausePresenter.h"
#include "framework/views/KGUI_SelectFields.h"
#include "platform/widgets/FakeSSDBCombo.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <gtest/gtest.h>

namespace {

using namespace clausestest;

// A combo that counts the times code gave it the focus.
class FocusCountingCombo : public FakeSSDBCombo {
public:
    FocusCountingCombo() : FakeSSDBCombo(QStringLiteral("cmbEntities")) {}
    int focusCalls = 0;

protected:
    // Counts without calling the base version, so a focus request made by code shows up in
    // focusCalls only. The tests move the focus themselves with focus() and loseFocus().
    void viewSetFocus() override { ++focusCalls; }
};

// Joins a real presenter to two fake grids and a fake combo, with lambdas in place of the beep and
// the expression dialog. Tests act on the fakes as a user would, then compare the grid rows, the
// counters and the clause read back from DataSelected().
class DataClauseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto customer = makeField("Customer", true, true);
        auto sale = makeField("Sale", true, true);
        dictionary = makeDictionary({"Customer_Name", "City", "Region", "Phone", "Amount"}, {customer, sale});
        // The dictionary, the application and the enquirable fields are set in shared globals, not
        // in the presenter, so TearDown has to set each of them back to null or a later test would
        // find this test's objects.
        QX_LibGlobals::setQX_Fields(dictionary);
        QX_LibGlobals::setQX_Application(app);
        KGUI_Interface::instance().setEnquirableFields(dictionary);
        auto controls = rt::Collection::create();
        // The presenter gets its grids from a collection by name, while the combo is passed on its
        // own. The fixture keeps pointers to the same objects, which is how the tests see what the
        // presenter wrote.
        controls->Add(rt::Variant(rt::ObjectPtr(available)), QStringLiteral("lst"));
        controls->Add(rt::Variant(rt::ObjectPtr(chosen)), QStringLiteral("lst_Selected"));
        // No test here clicks these buttons, so bare objects under their names are enough.
        for (const char* b : {"cmd_Include", "cmd_Exclude", "cmd_Up", "cmd_Down"})
            controls->Add(rt::Variant(std::make_shared<rt::Object>()), QLatin1String(b));
        data = Edit_DataClausePresenter::create(controls, combo);
        data->setBeeper([this] { ++beeps; });
        // Both logs are written before the queue is looked at, so a cancelled showing is recorded
        // too. An empty queue means Cancel; this is what ends the repeated showings after a
        // refused text, since the presenter shows the dialog again each time.
        data->setExpressionDialog([this](QString& text, int faultAt) {
            shownTexts << text;
            shownFaults << faultAt;
            if (typed.isEmpty())
                return false;
            text = typed.takeFirst();
            return true;
        });
        // Counts only what the clause announces. A value set by code through setDataSelected() is
        // expected to leave the count alone, which lets the tests tell a user's change from a
        // written value.
        data->Notification()->DataChanged.connect([this] { ++changes; });
    }
    void TearDown() override
    {
        // The presenter lets go of its controls first, while the dictionary and the application it
        // works with are still set.
        data->Disconnect();
        KGUI_Interface::instance().setEnquirableFields(nullptr);
        QX_LibGlobals::setQX_Fields(nullptr);
        QX_LibGlobals::setQX_Application(nullptr);
    }
    static OP_ExpressionPtr read(const QString& text) { return OP_Lib::OP_ReadExpression(text); }
    // A list of expressions read from their texts.
    static OP_ExpressionPtr exprs(const QStringList& items)
    {
        auto list = OP_Expressions::create();
        // Each text is parsed by itself, so "Phone + Region" becomes one item holding an
        // operation. No texts give a list without items, not a null.
        for (const QString& t : items)
            list->Add(read(t));
        return OP_Lib::OP_FormList(list);
    }
    // A data clause of one Details(entity, fields...) item.
    static OP_ExpressionPtr details(const QString& entity, const QStringList& fields)
    {
        // The order of the arguments carries the meaning: the word Details, then the entity, then
        // the fields. details("Customer", {"City", "Region"}) has four arguments and reads back as
        // (CustomerDetails(City,Region)); without fields two arguments remain.
        auto args = OP_Expressions::create();
        args->Add(OP_Lib::OP_FormVariable("Details"));
        args->Add(OP_Lib::OP_FormVariable(entity));
        for (const QString& f : fields)
            args->Add(read(f));
        return OP_Lib::OP_FormList(OP_Lib::OP_FormExpressions(OP_Operation::create(7, args)));
    }
    // Takes its own copy of the text and drops the blanks, so that comparisons do not depend on
    // the spacing around operators: "Phone + Region" becomes "Phone+Region".
    static QString bare(QString text) { return text.remove(' '); }
    QStringList bareRows()
    {
        QStringList out;
        for (const QString& r : chosenRows())
            out << bare(r);
        return out;
    }
    QStringList chosenRows()
    {
        QStringList out;
        // Rows count from 1 and the row number serves as the bookmark, while columns count from 0.
        // Column 0 holds the expression's text and column 1 its caption.
        for (int b = 1; b <= chosen->Rows(); ++b)
            out << chosen->Columns().Item(0).CellText(rt::Variant(b));
        return out;
    }

    QX_FieldsPtr dictionary;
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
    std::shared_ptr<FakeSSDBGrid> available = FakeSSDBGrid::create(QStringLiteral("lst"));
    std::shared_ptr<FakeSSDBGrid> chosen = FakeSSDBGrid::create(QStringLiteral("lst_Selected"));
    std::shared_ptr<FocusCountingCombo> combo = std::make_shared<FocusCountingCombo>();
    std::shared_ptr<Edit_DataClausePresenter> data;
    QStringList typed;       // what the user types into the expression dialog, one per showing
    QStringList shownTexts;  // the text the dialog showed each time
    QList<int> shownFaults;  // and where its cursor stood (-1: at the end)
    // gtest builds a new fixture object for each test, so the counters and logs start empty there,
    // but they add up within one test.
    int beeps = 0;
    int changes = 0;
};

TEST_F(DataClauseTest, AnEmptyClauseShowsNoneAndReadsBackAnEmptyList)
{
    // A null clause and a list without items must give the same picture. What is read back is a
    // real list in both cases, so callers get something they can ask for its arguments.
    for (const OP_ExpressionPtr& empty : {OP_ExpressionPtr(), OP_ExpressionPtr(OP_Lib::OP_FormList(OP_Expressions::create()))}) {
        data->setDataSelected(empty);
        EXPECT_EQ(combo->Text(), "None");
        EXPECT_TRUE(chosenRows().isEmpty());
        const auto back = std::dynamic_pointer_cast<OP_List>(data->DataSelected());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Arguments()->Count(), 0);
    }
}

TEST_F(DataClauseTest, ADetailsClauseShowsItsRecordTypeAndEveryField)
{
    // The last case has no Details item: its expressions form a free list, the box falls back to
    // "None" and the clause is read back without an entity around it. The back texts are written
    // without blanks because they are compared through bare().
    const struct {
        OP_ExpressionPtr clause;
        const char* entity;
        QStringList rows;
        const char* back;
    } cases[] = {
        {details("Customer", {}), "Caption of Customer", {}, "(CustomerDetails())"},
        {details("Customer", {"City", "Region"}), "Caption of Customer", {"City", "Region"}, "(CustomerDetails(City,Region))"},
        {exprs({"City", "Phone + Region"}), "None", {"City", "Phone+Region"}, "(City,Phone+Region)"},
    };
    for (const auto& c : cases) {
        data->setDataSelected(c.clause);
        EXPECT_EQ(combo->Text(), c.entity) << c.back;
        EXPECT_EQ(bareRows(), c.rows) << c.back;
        EXPECT_EQ(bare(textOf(data->DataSelected())), c.back);
    }
}

TEST_F(DataClauseTest, EveryFieldOfALongDetailsItemIsTaken)
{
    QStringList names;
    for (int i = 1; i <= 40; ++i)
        names << QStringLiteral("F%1").arg(i);
    // F1 to F40 are not in the fixture's dictionary, so the variables are formed directly, without
    // the parsing that details() does. The item ends up with 42 arguments, and the comparison
    // below covers both the number and the order of the fields.
    auto args = OP_Expressions::create();
    args->Add(OP_Lib::OP_FormVariable("Details"));
    args->Add(OP_Lib::OP_FormVariable("Customer"));
    for (const QString& n : names)
        args->Add(OP_Lib::OP_FormVariable(n));
    data->setDataSelected(OP_Lib::OP_FormList(OP_Lib::OP_FormExpressions(OP_Operation::create(7, args))));
    EXPECT_EQ(texts(data->chooser()->ExprList()), names);
}

TEST_F(DataClauseTest, TheEntityBoxListsNoneThenTheEnquirableEntities)
{
    data->Fill_Entities();
    combo->openList();
    // The box shows the record types' captions.
    EXPECT_EQ(combo->shownTexts(), QStringList({"None", "Caption of Customer", "Caption of Sale"}));
    EXPECT_TRUE(combo->Enabled());
    // The flag is set before the box is filled again; the box is expected to follow it once
    // Fill_Entities() has run.
    data->AllowChangeEntity = false;
    data->Fill_Entities();
    EXPECT_FALSE(combo->Enabled());
}

TEST_F(DataClauseTest, LeavingTheBoxEmptiesTheFieldsOnlyWhenTheRecordTypeChanged)
{
    data->setDataSelected(details("Customer", {"City", "Region"}));
    // Tabbing through the box keeps the choice.
    combo->focus();
    combo->pressKey(9);
    combo->loseFocus();
    EXPECT_EQ(chosenRows(), QStringList({"City", "Region"}));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(chosen->calls().contains("SetFocus"));

    // Choosing another record type starts with no fields.
    combo->openList();
    // Entries count from 0, so 0 is None, 1 is Customer and 2 is Sale. City and Region were chosen
    // for Customer and must not survive under Sale, which leaves an entity without fields.
    combo->pick(2);  // Sale
    EXPECT_EQ(combo->Text(), "Caption of Sale");
    EXPECT_TRUE(chosenRows().isEmpty());
    // The new record type and the emptied field list are announced together, as one change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bare(textOf(data->DataSelected())), "(SaleDetails())");
}

TEST_F(DataClauseTest, AnUnknownRecordTypeBeepsAndKeepsTheFocusInTheBox)
{
    data->setDataSelected(nullptr);
    combo->focus();
    combo->setText("Nonsense");
    // Cleared just before the box is left, so that a SetFocus logged while the clause was being
    // set cannot pass for one caused by leaving the box.
    chosen->clearCalls();
    combo->loseFocus();
    EXPECT_EQ(beeps, 1);
    // The focus comes back through the combo's own viewSetFocus(), once, and the move to the
    // chosen grid does not take place.
    EXPECT_EQ(combo->focusCalls, 1);
    EXPECT_FALSE(chosen->calls().contains("SetFocus"));

    // The lower-case spelling is accepted as "None". The beep count stays at the 1 of the refused
    // text, and the focus now moves on to the grid.
    combo->setText("none");
    combo->loseFocus();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(chosen->calls().contains("SetFocus"));
}

TEST_F(DataClauseTest, InsertedExpressionsGoBeforeTheCurrentRowOrAtTheTop)
{
    data->setDataSelected(details("Customer", {"City", "Region"}));
    // No current row: the grid is emptied and filled again without choosing a row.
    chosen->RemoveAll();
    chosen->AddItem("City\tCaption of City");
    chosen->AddItem("Region\tCaption of Region");
    // With a current row the expression would go in front of that row, and the check for the top
    // of the list would prove nothing.
    ASSERT_TRUE(chosen->Bookmark().isEmpty() || chosen->Bookmark().isNull());
    typed << "Phone + City";
    data->EditExpression(true);
    EXPECT_EQ(shownTexts, QStringList({""}));
    EXPECT_EQ(bareRows(), QStringList({"Phone+City", "City", "Region"}));
    EXPECT_EQ(combo->Text(), "Caption of Customer");

    // After the first insertion the rows are Phone+City, City and Region, so Region is row 3.
    // Amount takes that place and pushes Region down to row 4.
    chosen->setBookmark(rt::Variant(3));  // Region
    typed << "Amount";
    data->EditExpression(true);
    EXPECT_EQ(bareRows(), QStringList({"Phone+City", "City", "Amount", "Region"}));

    // Edit replaces the current row and shows its text first.
    chosen->setBookmark(rt::Variant(2));
    typed << "City + Region";
    data->EditExpression(false);
    EXPECT_EQ(shownTexts.last(), "City");
    EXPECT_EQ(bareRows(), QStringList({"Phone+City", "City+Region", "Amount", "Region"}));
    EXPECT_EQ(bare(textOf(data->DataSelected())), "(CustomerDetails(Phone+City,City+Region,Amount,Region))");

    // Into an empty free list the expression is the only item.
    data->setDataSelected(exprs({}));
    typed << "Amount * 2";
    data->EditExpression(true);
    EXPECT_EQ(bareRows(), QStringList({"Amount*2"}));
    EXPECT_EQ(combo->Text(), "None");
}

TEST_F(DataClauseTest, AMalformedExpressionIsRefusedWithItsCauseAndShownAgainAtTheFault)
{
    // Each text is refused whole: the error names the cause, the dialog comes back with the text and
    // the cursor where the reading stopped, and the chosen list stays as it was.
    const struct Case {
        const char* typed;
        const char* cause;
        // A position counted from 0. In "City - * Region" the "*" that cannot be an operand stands
        // at 7; in "City Region" the second word starts at 5; after "City +" the text has simply
        // ended, at 6. For the unknown field the cursor stands behind its name, at 12.
        int faultAt;
    } cases[] = {
        {"City +", "Operand expected after \"+\"", 6},
        {"City Region", "End of statement expected", 5},
        {"City - * Region", "Operand expected after \"-\"", 7},
        {"Region /", "Operand expected after \"/\"", 8},
        {"City >= 100", "End of statement expected", 5},
        {"City + Bogus", "Field Bogus is not in data dictionary", 12},
    };
    data->setDataSelected(exprs({"City"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        app->errors.clear();
        shownTexts.clear();
        shownFaults.clear();
        typed << QString::fromUtf8(c.typed);  // then Cancel on the dialog shown again
        data->EditExpression(true);
        ASSERT_EQ(app->errors.size(), 1);
        EXPECT_TRUE(app->errors.first().contains(QString::fromUtf8(c.cause))) << app->errors.first().toStdString();
        // One queued text gives two showings: the first is empty with the cursor at the end (-1),
        // the second brings the refused text back and finds the queue empty, which cancels it.
        EXPECT_EQ(shownTexts, QStringList({"", QString::fromUtf8(c.typed)}));
        EXPECT_EQ(shownFaults, QList<int>({-1, c.faultAt}));
        EXPECT_EQ(bareRows(), QStringList({"City"}));
    }

    // Mended in the dialog shown again, the text goes in.
    typed << "City +" << "City + 1";
    data->EditExpression(true);
    EXPECT_EQ(bareRows(), QStringList({"City+1", "City"}));
}

TEST_F(DataClauseTest, TheOfferFillsTheAvailableListAndOtherValuesAreIgnored)
{
    data->setDataSelected(details("Customer", {"City"}));
    data->setDataDisplayed(listOf({"City", "Region", "Phone"}));
    // Three fields are offered and City is already chosen, so two rows remain and Region moves up
    // to row 1. DataDisplayed() still gives back the whole offer, City included.
    EXPECT_EQ(available->Rows(), 2);
    EXPECT_EQ(available->Columns().Item(0).CellText(rt::Variant(1)), "Region");
    EXPECT_EQ(textOf(data->DataDisplayed()), "(City, Region, Phone)");
    // A single expression is not a list, so it is dropped and the earlier offer stays.
    data->setDataDisplayed(read("City"));
    EXPECT_EQ(textOf(data->DataDisplayed()), "(City, Region, Phone)");
}

TEST_F(DataClauseTest, TheTipsAreThoseOfTheFieldOfTheCurrentRow)
{
    EXPECT_TRUE(data->GetTips().isEmpty());
    data->setDataSelected(details("Customer", {"City", "Region"}));
    // moveTo() counts rows from 0, unlike the bookmarks, so 1 is the second row.
    chosen->moveTo(1, 0);  // Region
    const QString tips = rt::CallByName(data, "GetTips", rt::CallType::Get).toString();
    EXPECT_TRUE(tips.startsWith("{\\rtf1")) << tips;
    EXPECT_TRUE(tips.contains("Caption of Region")) << tips;
}

TEST_F(DataClauseTest, MembersAreReachedByName)
{
    const rt::ObjectPtr self = data;
    rt::CallByName(self, "DataSelected", rt::CallType::Set, {rt::Variant(rt::ObjectPtr(details("Sale", {"Amount"})))});
    EXPECT_EQ(rt::CallByName(self, "DataSelected", rt::CallType::Get).toObject()->className(), "OP_List");
    EXPECT_TRUE(rt::CallByName(self, "Notification", rt::CallType::Get).isObject());
    rt::CallByName(self, "ParamText", rt::CallType::Let, {rt::Variant(QStringLiteral("note"))});
    EXPECT_EQ(rt::CallByName(self, "ParamText", rt::CallType::Get).toString(), "note");
    // Assigning to a name the control does not have must raise error 438 and not pass silently.
    // ADD_FAILURE is reached only when the assignment goes through.
    for (const char* missing : {"ParamSpec", "MenuName", "SelectType"}) {
        try {
            rt::CallByName(self, missing, rt::CallType::Let, {rt::Variant(QStringLiteral("x"))});
            ADD_FAILURE() << missing;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 438) << missing;
        }
    }
}

TEST(BreakByClauseTest, TheChosenItemsAreTheClauseAndNothingChangesNothing)
{
    // This test has no fixture, so it sets the dictionary and clears it itself. Its checks are all
    // EXPECT, which carry on after a failure, so the clearing at the end is still reached.
    QX_LibGlobals::setQX_Fields(makeDictionary({"City", "Region"}));
    auto controls = rt::Collection::create();
    auto available = FakeSSDBGrid::create(QStringLiteral("lst"));
    auto chosen = FakeSSDBGrid::create(QStringLiteral("lst_Selected"));
    controls->Add(rt::Variant(rt::ObjectPtr(available)), QStringLiteral("lst"));
    controls->Add(rt::Variant(rt::ObjectPtr(chosen)), QStringLiteral("lst_Selected"));
    auto breakBy = Edit_BreakByClausePresenter::create(controls);
    breakBy->setDataDisplayed(listOf({"City", "Region"}));
    breakBy->setDataSelected(listOf({"Region"}));
    EXPECT_EQ(textOf(breakBy->DataSelected()), "(Region)");
    EXPECT_EQ(available->Rows(), 1);
    // Here null means "no new value" and the chosen Region stays, unlike the data clause, where
    // null empties the list.
    breakBy->setDataSelected(nullptr);
    EXPECT_EQ(textOf(breakBy->DataSelected()), "(Region)");
    breakBy->Disconnect();
    EXPECT_FALSE(breakBy->Notification());
    QX_LibGlobals::setQX_Fields(nullptr);
}

}  // namespace
