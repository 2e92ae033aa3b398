// Showing an enquiry in a list view: the grid's style sets and columns, the one-shot inputs, an
// enquiry without data, keeping the current row, the selection as a fixed clause, value texts and
// named styles, and an editable list bound to its editor.
#include "framework/ListEditFixture.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Range.h"
#include "platform/runtime/Collection.h"

namespace {

using Rows = QVector<QVector<rt::Variant>>;

class ListEditShowTest : public ListEditFixture {};

// A record editor that records its binding.
class FakeEditor : public rt::Object, public QX_IAppObject {
public:
    QStringList commands;
    // The recordset passed to the last Bind, kept so that a test can check it is the list's own
    // and not a copy.
    std::shared_ptr<QX_IRecordset> boundRs;
    std::shared_ptr<QX_DataMembers> fields = QX_DataMembers::create();
    // Fills the member list from the recordset's fields. Each member is a copy, so marking it
    // updateable or not leaves the recordset's own field alone. Region alone is made read-only,
    // which gives the tests a locked column beside editable ones.
    void Bind(const OP_DescriptionPtr&, const OP_ExpressionsPtr&, const std::shared_ptr<QX_IRecordset>& rs) override
    {
        boundRs = rs;
        for (int i = 1; i <= rs->Fields()->Count(); ++i) {
            auto m = rs->Fields()->item(i)->Copy();
            m->setIsUpdateable(m->Name() != "Region");
            fields->Add(m, m->Name());
        }
    }
    // Builds a new collection on each call, with every command under its own name as the key, so
    // that a command can be looked up by name.
    rt::CollectionPtr CommandsList() override
    {
        auto c = rt::Collection::create();
        for (const QString& s : commands)
            c->Add(rt::Variant(s), s);
        return c;
    }
    void Delete() override {}
    void Edit() override {}
    // Hands out the same object that Bind fills, which is why a test can compare the list's Fields
    // with it by pointer.
    std::shared_ptr<QX_DataMembers> Fields() override { return fields; }
    void AddNew(const rt::CollectionPtr&) override {}
    bool InsertMode() override { return false; }
    void Update() override {}
};

// The order of the names is part of what is checked. Normal sets no back colour of its own, so
// that value must be absent and not merely zero.
TEST_F(ListEditShowTest, InitialiseGivesTheGridItsStyleSets)
{
    QStringList names;
    for (const auto& s : grid->StyleSets())
        names << s->Name();
    EXPECT_EQ(names, QStringList({"Normal", "Locked", "Bold", "Duplicate", "Total"}));
    // A reference to the grid's own collection, so the count after the second Initialise is read
    // from the live sets: five again, not ten.
    auto& sets = grid->StyleSets();
    EXPECT_EQ(sets.Item("Locked").BackColor(), 0x8000000Fu);
    EXPECT_EQ(sets.Item("Duplicate").BackColor(), 0x8000000Fu);
    EXPECT_EQ(sets.Item("Bold").Font().Bold, true);
    EXPECT_EQ(sets.Item("Total").BackColor(), 0x0000FFFFu);
    EXPECT_EQ(sets.Item("Total").Font().Bold, true);
    EXPECT_FALSE(sets.Item("Normal").BackColor().has_value());

    // Initialising again starts the sets afresh; nothing releases the grid.
    list->Initialise(grid);
    EXPECT_EQ(sets.Count(), 5);
    list->Initialise(nullptr);
    EXPECT_FALSE(list->grid());
}

// The columns are the hidden key column at index 0 and then the six result columns in order, which
// is why an output column's index counts from 1. A field that is not visible keeps its column and
// index, here 3, and merely has it hidden.
TEST_F(ListEditShowTest, ColumnsFollowTheOutputList)
{
    // Visibility and width are read from the dictionary field when the columns are built, so both
    // are set before the show.
    field("Phone")->setVisible(false);
    field("Customer")->setWidth(40);
    show("get (Customer, Phone, Date, Qty) by (Region)", {"Region", "Customer", "Phone", "Date", "Qty", "Remark"},
         {{"North", "Ashworth", "0113", rt::Variant::date(45000), 5, "x"}});
    SSColumns& cols = grid->Columns();
    ASSERT_EQ(cols.Count(), 7);
    EXPECT_FALSE(cols.Item(0).Visible()) << "the hidden key column";
    QStringList captions;
    for (int i = 1; i < cols.Count(); ++i)
        captions << cols.Item(i).Caption();
    EXPECT_EQ(captions, QStringList({"Region", "Customer", "Phone", "Date", "Qty", "Remark"}));
    EXPECT_FALSE(cols.Item(3).Visible()) << "a field that is not visible";
    EXPECT_EQ(cols.Item(4).NumberFormat(), "Date");
    EXPECT_EQ(cols.Item(2).Alignment(), ssCaptionAlignmentLeft);
    EXPECT_EQ(cols.Item(5).Alignment(), ssCaptionAlignmentRight);
    EXPECT_EQ(cols.Item(6).Alignment(), ssCaptionAlignmentRight) << "no dictionary field";
    // The field's width arrives as the column's FieldLen; the Width changed further down is a
    // separate property.
    EXPECT_EQ(cols.Item(2).FieldLen(), 40);
    EXPECT_EQ(cols.Item(2).HeadStyleSet(), "Normal");
    EXPECT_TRUE(list->VisibleFields->Exists("Customer"));
    EXPECT_FALSE(list->VisibleFields->Exists("Phone"));
    EXPECT_FALSE(grid->AllowAddNew());
    EXPECT_FALSE(grid->AllowUpdate());
    EXPECT_FALSE(grid->AllowDelete());
    // The layout's name is made from the enquiry's output items and its break-by items. It stays
    // the same when only the data differs, and the second show below relies on that to keep the
    // columns.
    EXPECT_EQ(list->LayoutName(), "Customer, Phone, Date, Qty by Region");

    // The same layout keeps the columns as the user left them.
    cols.Item(2).setWidth(2500);
    show("get (Customer, Phone, Date, Qty) by (Region)", {"Region", "Customer", "Phone", "Date", "Qty", "Remark"},
         {{"South", "Ellis", "0122", rt::Variant::date(45001), 3, "y"}});
    EXPECT_EQ(grid->Columns().Item(2).Width(), 2500);
    // The kept columns must not mean kept rows: the first cell now comes from the new result.
    EXPECT_EQ(grid->text(0, 1), "South");
}

// Unlike an error of the fill, this one is thrown to the caller of Show. The flag serves a single
// show and is cleared even though that show fails, so the next empty result is displayed with its
// total row.
TEST_F(ListEditShowTest, ErrorIfEmptyFailsOnceAndIsConsumed)
{
    list->ErrorIfEmpty = true;
    try {
        show("get (Customer, Qty)", {"Customer", "Qty"}, {});
        FAIL() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18500);
        EXPECT_EQ(e.description(), "No records found");
        EXPECT_EQ(e.source(), "KGUI_ListEdit::Show");
    }
    EXPECT_FALSE(list->ErrorIfEmpty);
    show("get (Customer, Qty)", {"Customer", "Qty"}, {});
    EXPECT_EQ(grid->Rows(), 1) << "the total row alone";
}

// A description without data hides the grid and lets the recordset go, yet descript still answers
// with the last real enquiry.
TEST_F(ListEditShowTest, AnEnquiryWithoutDataHidesTheGrid)
{
    show("get (Customer, Qty)", {"Customer", "Qty"}, {{"A", 1}});
    // A row is selected first, so that the empty selection checked below is the work of the show
    // and not just the starting state.
    grid->SelBookmarks().Add(1);
    list->Show(OP_Description::create());
    EXPECT_FALSE(grid->Visible());
    EXPECT_FALSE(list->DataRs);
    ASSERT_TRUE(list->descript());
    EXPECT_EQ(list->descript()->toString(), enquiry("get (Customer, Qty)")->toString());
    EXPECT_EQ(list->selected()->Count(), 0);
    // The next enquiry shows the grid again under a newly built layout.
    show("get (Customer, Qty)", {"Customer", "Qty"}, {{"B", 2}});
    EXPECT_TRUE(grid->Visible());
    EXPECT_EQ(grid->text(0, 1), "B");
}

// The list's own sort goes into the enquiry that is opened, and descript gives that enquiry with
// the sort included. Before any show there is none to give.
TEST_F(ListEditShowTest, DescriptGivesTheEnquiryWithTheListsOwnSort)
{
    EXPECT_FALSE(list->descript());
    list->setSortFields({"Customer"});
    list->setSortAscending(false);
    show("get (Customer, Qty)", {"Customer", "Qty"}, {{"B", 2}, {"A", 1}});
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Sort()->Count(), 1);
    EXPECT_EQ(list->descript()->toString(), opened->toString());
    // Two calls return different objects, so a caller can change what it gets without changing the
    // list.
    EXPECT_NE(list->descript(), list->descript()) << "a copy each time";
}

// The current row is kept by its number when the enquiry is the same, and is limited to the rows
// there are. Bookmarks count from 1.
TEST_F(ListEditShowTest, ShowingTheSameEnquiryAgainKeepsTheCurrentRow)
{
    Rows ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back({QStringLiteral("C%1").arg(i), i});
    show("get (Customer, Qty)", {"Customer", "Qty"}, ten);
    grid->setBookmark(6);
    show("GET (Customer, Qty)", {"Customer", "Qty"}, ten);
    EXPECT_EQ(grid->Bookmark().toLong(), 6) << "texts equal without regard to case";
    show("get (Customer, Qty)", {"Customer", "Qty"}, {{"A", 1}, {"B", 2}, {"C", 3}});
    // Three data rows and the total make four, so the old position 6 is past the end and becomes
    // 4, the total row.
    EXPECT_EQ(grid->Bookmark().toLong(), 4) << "the list became shorter: its last row";
    // The same two items in another order count as a different enquiry, so the position is not
    // carried over although row 4 exists.
    show("get (Qty, Customer)", {"Qty", "Customer"}, ten);
    EXPECT_EQ(grid->Bookmark().toLong(), 1) << "another enquiry starts at the top";
}

// The selected rows are turned into a condition on Date alone; Qty adds none, as the count of 1
// shows. Row i holds the date 45000 + i, so a bookmark can be read straight from the value.
TEST_F(ListEditShowTest, SelectedRowsBecomeAFixedClause)
{
    field("Date")->setAggrMethod("NONE");
    list->setSortFields({"Date"});
    list->setSortAscending(true);
    Rows dated;
    for (int i = 1; i <= 6; ++i)
        dated.push_back({rt::Variant::date(45000 + i), i});
    show("get (Date, Qty)", {"Date", "Qty"}, dated);

    auto select = [&](std::initializer_list<int> bookmarks) {
        // Bookmarks add up, so the selection of the previous call is cleared first.
        grid->SelBookmarks().RemoveAll();
        for (int b : bookmarks)
            grid->SelBookmarks().Add(b);
        return list->selected();
    };
    auto valueOf = [](const OP_ExpressionPtr& e) { return OP_Lib::OP_GetValue(e).toDouble(); };

    // The list is sorted by Date and the rows adjoin, so they become a single range, 45003 to
    // 45005, instead of three values.
    OP_ExpressionsPtr run = select({3, 4, 5});
    ASSERT_EQ(run->Count(), 1) << run->toString().toStdString();
    auto eq = std::dynamic_pointer_cast<OP_Operation>(run->item(1));
    ASSERT_TRUE(eq);
    EXPECT_EQ(OP_Lib::OP_GetVariable(eq->Arguments()->item(1))->Name(), "Date");
    auto range = std::dynamic_pointer_cast<OP_Range>(eq->Arguments()->item(2));
    ASSERT_TRUE(range) << run->toString().toStdString();
    EXPECT_EQ(valueOf(range->Low()), 45003);
    EXPECT_EQ(valueOf(range->High()), 45005);

    // Row 4 lies between these two and is not selected. A range would take in its date, so the
    // values are listed one by one.
    OP_ExpressionsPtr apart = select({3, 5});
    ASSERT_EQ(apart->Count(), 1);
    auto values = std::dynamic_pointer_cast<OP_List>(std::dynamic_pointer_cast<OP_Operation>(apart->item(1))->Arguments()->item(2));
    ASSERT_TRUE(values) << apart->toString().toStdString();
    ASSERT_EQ(values->Arguments()->Count(), 2);
    EXPECT_EQ(valueOf(values->Arguments()->item(1)), 45003);
    EXPECT_EQ(valueOf(values->Arguments()->item(2)), 45005);

    // The total row's label is no value, and a blank value gives the column no condition.
    EXPECT_EQ(select({7})->Count(), 0);
    // Index 3 is the row with bookmark 4, in the middle of the selection. One blank is enough to
    // drop the condition for the column, not just for that row.
    dated[3][0] = rt::Variant::null();
    show("get (Date, Qty)", {"Date", "Qty"}, dated);
    EXPECT_EQ(select({3, 4, 5})->Count(), 0);
}

// A format on the member's variable decides the text first; without one, a member with a field
// goes through the converter. The date serial 45356 with its format gives 2024-03-05, and a null
// gives an empty text.
TEST_F(ListEditShowTest, ValueTexts)
{
    QX_LibGlobals::setQX_Convert(std::make_shared<ListTestConvert>());
    // Builds a member whose expression is a variable of the same name. A null field name gives a
    // computed member, one with no dictionary field.
    auto member = [](const char* fieldName, const QString& format = QString()) {
        auto m = QX_DataMember::create();
        m->setName(fieldName ? fieldName : "Computed");
        if (fieldName)
            m->setField(field(fieldName));
        auto var = OP_Lib::OP_FormVariable(m->Name());
        var->setFormat(format);
        m->setExpr(var);
        return m;
    };
    struct Case {
        const char* name;
        std::shared_ptr<QX_DataMember> dm;
        rt::Variant value;
        const char* expected;
    } cases[] = {
        {"a format of the variable", member(nullptr, "0.00"), 3.14159, "3.14"},
        {"a date format", member("Date", "yyyy-mm-dd"), rt::Variant::date(45356), "2024-03-05"},
        {"decoded through the converter", member("Status"), 2, "2=name"},
        {"plain field through the converter", member("Qty"), 5, "5"},
        {"null", member("Qty"), rt::Variant::null(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list->toString(c.dm, c.value), c.expected);
    }
    // Without a field and without a format: the member's own value.
    auto own = member(nullptr);
    own->setValue("mine");
    // The value passed in is ignored here, because the member's own value is what shows.
    EXPECT_EQ(list->toString(own, "other"), "mine");
    // A coded column switched to codes shows the stored code.
    list->setShowCodes("Status", true);
    // The same member and value gave "2=name" above, so the switch alone makes the difference.
    EXPECT_EQ(list->toString(member("Status"), 2), "2");
}

// A style's look is published as a global collection under "Style:" and its name, and is put into
// the grid's style sets when a cell first needs it. Keys that the collection lacks, such as the
// fore colour, stay unset.
TEST_F(ListEditShowTest, NamedStylesAreLoadedOnce)
{
    auto look = rt::Collection::create();
    look->Add(rt::Variant(255), "BackColor");
    look->Add(rt::Variant(true), "FontItalic");
    look->Add(rt::Variant(QStringLiteral("Courier")), "Font");
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("Style:Reminder"), look);

    auto dm = QX_DataMember::create();
    dm->setStyle("Reminder");
    EXPECT_EQ(list->GetCellStyle(dm), "Reminder");
    const SSStyleSet& set = grid->StyleSets().Item("Reminder");
    EXPECT_EQ(set.BackColor(), 255u);
    EXPECT_EQ(set.Font().Italic, true);
    EXPECT_EQ(set.Font().Name, QString("Courier"));
    EXPECT_FALSE(set.ForeColor().has_value());
    list->LoadStyle("Reminder");
    // The five sets from Initialise and this one. The second load adds no further set.
    EXPECT_EQ(grid->StyleSets().Count(), 6) << "loaded once";

    dm->setStyle("Unpublished");
    // A name with no published look is still returned as the cell's style, but no set is made for
    // it.
    EXPECT_EQ(list->GetCellStyle(dm), "Unpublished");
    EXPECT_FALSE(grid->StyleSets().Exists("Unpublished"));
    dm->setStyle("");
    dm->setIsUpdateable(true);
    // With no style name the choice falls to whether the member can be updated: Normal if it can,
    // Locked if not.
    EXPECT_EQ(list->GetCellStyle(dm), "Normal");
    dm->setIsUpdateable(false);
    EXPECT_EQ(list->GetCellStyle(dm), "Locked");
}

// The editor given to SetObjectToEdit serves the next show: it becomes AppObj and ObjectToEdit is
// emptied. It therefore has to be set again before each later show that is to be editable.
TEST_F(ListEditShowTest, AnEditableListIsBoundToItsEditor)
{
    auto editor = std::make_shared<FakeEditor>();
    editor->commands = {"AddNew", "Edit", "Delete"};
    list->SetObjectToEdit(editor);
    list->setTotalsText("(Region)");
    show("get (Customer, Qty) by (Region)", {"Region", "Customer", "Qty"}, {{"North", "A", 1}, {"North", "B", 2}});
    EXPECT_EQ(list->AppObj, editor);
    EXPECT_FALSE(list->ObjectToEdit);
    EXPECT_EQ(editor->boundRs, list->DataRs);
    EXPECT_EQ(list->Fields, editor->fields);
    // The totals text asks for subtotals by region, but with an editor bound the grid holds the
    // two data rows alone.
    EXPECT_EQ(grid->Rows(), 2) << "an editable list has no total rows";
    EXPECT_TRUE(grid->AllowAddNew());
    EXPECT_TRUE(grid->AllowDelete());
    EXPECT_TRUE(grid->AllowUpdate());
    EXPECT_EQ(rowTexts(1), QStringList({"", "B", "2"}));
    // Region cannot be updated, so its first cell is Locked; in the second row the value repeats,
    // and Duplicate takes precedence over Locked.
    EXPECT_EQ(rowStyles(1), QStringList({"Duplicate", "Normal", "Normal"}));
    EXPECT_EQ(rowStyles(0), QStringList({"Locked", "Normal", "Normal"}));

    // An empty result: an editor that can add shows an empty list, one that cannot refuses.
    list->ErrorIfEmpty = true;
    list->SetObjectToEdit(editor);
    show("get (Customer, Qty) by (Region)", {"Region", "Customer", "Qty"}, {});
    // No total row appears even for an empty result, where a read-only list would have one row.
    EXPECT_EQ(grid->Rows(), 0);
    // Under another layout the commands list is the new editor's.
    auto viewer = std::make_shared<FakeEditor>();
    viewer->commands = {"Edit"};
    // The title is changed to get another layout. Under the old one the commands of the first
    // editor, which include AddNew, would still apply and no error would be raised.
    list->TitleStr = "Viewer";
    list->ErrorIfEmpty = true;
    list->SetObjectToEdit(viewer);
    try {
        show("get (Customer, Qty) by (Region)", {"Region", "Customer", "Qty"}, {});
        FAIL() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18500);
    }
    EXPECT_FALSE(list->ErrorIfEmpty);
}

// The same members are reached by their names as text, through the base object pointer. Let
// assigns a property and Method makes a call, and an object argument travels inside a variant.
TEST_F(ListEditShowTest, LateBoundMembers)
{
    rt::ObjectPtr obj = list;
    rt::CallByName(obj, "TitleStr", rt::CallType::Let, {rt::Variant("Customers")});
    rt::CallByName(obj, "ErrorIfEmpty", rt::CallType::Let, {rt::Variant(true)});
    EXPECT_EQ(list->TitleStr, "Customers");
    EXPECT_TRUE(list->ErrorIfEmpty);
    auto other = FakeSSDBGrid::create();
    rt::CallByName(obj, "Initialise", rt::CallType::Method, {rt::Variant(rt::ObjectPtr(other))});
    EXPECT_EQ(list->grid(), other);
    EXPECT_EQ(other->StyleSets().Count(), 5);
    // Casts from the list to the results interface, which fails with null if the class does not
    // implement it.
    auto* results = dynamic_cast<KGUI_IShowResults*>(list.get());
    ASSERT_TRUE(results);
    EXPECT_EQ(list->Assess("anything", ""), 0);
}

}  // namespace
