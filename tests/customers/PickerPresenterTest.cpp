// The pickers' logic without windows: the record picker's layout, the contact picker's Select and
// Cancel, and the merge chooser over a data combo, each with the user's clicks scripted.
#include "contacts/app/IMergeChooserView.h"
#include "contacts/app/MergeChooserPresenter.h"
#include "customers/CustomerEditorFixture.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/widgets/FakeSSDBCombo.h"

namespace {

using Clientbook::RecordPickerPresenter;

// The expected numbers follow from fixed margins. The grid is 340 twips narrower than the window
// (8670 - 340 = 8330), and without the box the buttons begin 950 above the lower edge (3900 - 950
// = 2950), 150 below the grid. With the box the grid gives up 355 twips: 255 for the box and 100
// for the gap above it.
TEST(RecordPickerLayout, TheGridFillsTheWindowAndTreatSameMovesTheButtonsDown)
{
    struct Case {
        int width, height;
        bool treatSame;
        QRect grid, treatSameBox;
        int buttonsTop;
    } const cases[] = {
        // 8790 x 4320 twips outside; the inside of a window of that size as the old form had it.
        {8670, 3900, false, QRect(120, 960, 8330, 1840), {}, 2950},
        {8670, 3900, true, QRect(120, 960, 8330, 1485), QRect(120, 2545, 8330, 255), 2840},
        {12000, 6000, false, QRect(120, 960, 11660, 3940), {}, 5050},
        {12000, 6000, true, QRect(120, 960, 11660, 3585), QRect(120, 4645, 11660, 255), 4940},
    };
    for (const Case& c : cases) {
        // Only the left and top of the grid passed in are set; Arrange works out its width and
        // height. The 255 comes back as the height of the box.
        const auto l = RecordPickerPresenter::Arrange(c.width, c.height, QRect(120, 960, 0, 0), 375, 255, c.treatSame);
        EXPECT_EQ(l.grid, c.grid) << c.width << "x" << c.height << " " << c.treatSame;
        EXPECT_EQ(l.buttons.top(), c.buttonsTop) << c.width << "x" << c.height << " " << c.treatSame;
        if (c.treatSame) {
            EXPECT_EQ(l.treatSame, c.treatSameBox);
            // QRect::bottom() is top + height - 1, so the + 1 gives the true lower edge: 2545 +
            // 255 = 2800, and the buttons begin at 2840.
            EXPECT_EQ(l.buttons.top(), l.treatSame.bottom() + 1 + 40) << "the buttons 40 twips below the box";
            EXPECT_LT(l.grid.height(), RecordPickerPresenter::Arrange(c.width, c.height, QRect(120, 960, 0, 0), 375, 255, false).grid.height());
        }
    }
    // The same 340 twips come off here: 6540 - 340 = 6200.
    EXPECT_EQ(RecordPickerPresenter::ContactGridWidth(6540, 120), 6200);
}

class PickerPresenterTest : public CustomerEditorFixture {
protected:
    void SetUp() override
    {
        CustomerEditorFixture::SetUp();
        // The tests count on these rows: two customers in Larkspur, and customer 3 alone in Ashby,
        // so that row 0 of an Ashby list is known.
        open({"INSERT INTO Customer (Customer, Customer_Name, City) VALUES (1, 'Brook Farm', 'Larkspur'), "
              "(2, 'Elm Stores', 'Larkspur'), (3, 'Fen Mill', 'Ashby')"});
    }
    // Reads the enquiry text into a description and returns its Fixed part, the form the pickers
    // take. The text must read as an OP_Description, since the result of the cast is used at once.
    static OP_ExpressionsPtr fixedOf(const char* enquiry)
    {
        return std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QLatin1String(enquiry)))->Fixed();
    }
};

TEST_F(PickerPresenterTest, TheContactPickerSelectsARowOfTheMainEntity)
{
    ScriptedPickerView view;
    RecordPickerPresenter picker(RecordPickerPresenter::Kind::SelectContact, &view);
    view.presenter = &picker;
    bool openAfterSelect = false;
    // Runs inside ShowContacts, while the window counts as open; what holds only then is copied to
    // openAfterSelect for the checks afterwards.
    view.script = [&](ScriptedPickerView& v) {
        // With three rows this is index 3 - 1 = 2, a row that stands for no customer.
        v.grid->clickCell(int(v.rows.size()) - 1, 1);  // the total row
        picker.cmdLink();  // Select with no record: nothing, no message
        openAfterSelect = !v.hidden;
        // Rows count from 0, so this is the second Larkspur customer, whose key 2 is looked for in
        // Fixed() below.
        v.selectRow(1);
        picker.cmdLink();
    };
    // Drops earlier prompts, so that the check below concerns this picker alone.
    host.messageBox->prompts.clear();
    picker.ShowContacts(fixedOf("get (Customer) @(City=\"Larkspur\")"));
    EXPECT_TRUE(openAfterSelect);
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
    EXPECT_EQ(view.rows.size(), 3) << "two customers of Larkspur and the total row";
    ASSERT_NE(picker.Fixed(), nullptr);
    EXPECT_TRUE(picker.Fixed()->toString().contains("2")) << picker.Fixed()->toString().toStdString();
    EXPECT_TRUE(view.explanation.isEmpty());
    EXPECT_EQ(picker.ListControl(), nullptr) << "the list control is let go when the window closes";
}

TEST_F(PickerPresenterTest, ADoubleClickOnARowPicksIt)
{
    ScriptedPickerView view;
    RecordPickerPresenter picker(RecordPickerPresenter::Kind::SelectContact, &view);
    view.presenter = &picker;
    view.script = [](ScriptedPickerView& v) {
        v.selectRow(0);
        // The script does not call cmdLink, so OK_Pressed and Fixed() below can come only from the
        // double click.
        v.grid->doubleClickCell(0, 2);
    };
    picker.ShowContacts(fixedOf("get (Customer) @(City=\"Ashby\")"));
    EXPECT_TRUE(picker.OK_Pressed);
    ASSERT_NE(picker.Fixed(), nullptr);
    EXPECT_TRUE(picker.Fixed()->toString().contains("3")) << picker.Fixed()->toString().toStdString();
}

TEST_F(PickerPresenterTest, CancellingEitherPickerRaises18000)
{
    for (auto kind : {RecordPickerPresenter::Kind::SelectContact, RecordPickerPresenter::Kind::SelectRecord}) {
        ScriptedPickerView view;
        RecordPickerPresenter picker(kind, &view);
        view.presenter = &picker;
        view.script = [](ScriptedPickerView& v) {
            // A row is selected first, so that the null Fixed() below shows a choice being dropped
            // rather than one never made.
            v.selectRow(0);
            v.cancel();
        };
        // A cancelled picker tells its caller by an error out of ShowContacts or ShowList, not by
        // a return value.
        const auto error = dbtest::raisedBy([&] {
            if (kind == RecordPickerPresenter::Kind::SelectContact)
                picker.ShowContacts(fixedOf("get (Customer) @(City=\"Ashby\")"));
            else
                picker.ShowList("Customer", fixedOf("get (Customer) @(City=\"Ashby\")"));
        });
        EXPECT_EQ(error.number, 18000);
        EXPECT_EQ(error.description, "Request cancelled");
        EXPECT_EQ(picker.Fixed(), nullptr);
        EXPECT_FALSE(picker.OK_Pressed);
    }
}

// The merge chooser's window, scripted.
class ScriptedMergeView : public Clientbook::IMergeChooserView {
public:
    // The presenter gets this same combo through RecNum(), so the view reads exactly what the
    // presenter put there.
    std::shared_ptr<FakeSSDBCombo> combo = FakeSSDBCombo::create("RecNum");
    Clientbook::MergeChooserPresenter* presenter = nullptr;
    std::function<void(ScriptedMergeView&)> script;
    bool dropDownList = false;
    QString textAtOpen;
    QStringList items;
    std::shared_ptr<SSDBCombo> RecNum() override { return combo; }
    void setDropDownList() override { dropDownList = true; }
    // Stands for the window's whole life: returning from here closes it, so the script must have
    // pressed OK or Cancel by then. The text is copied before the list opens, to catch what the
    // presenter set.
    void ShowModal() override
    {
        textAtOpen = combo->Text();
        combo->openList();
        items = combo->shownTexts();
        // Chooses nothing: after it the "OK alone" case still answers with the first record.
        combo->pick(-1);
        script(*this);
    }
    void Hide() override {}
};

TEST_F(PickerPresenterTest, TheMergeChooserOpensOnTheFirstRecordSoThatOKKeepsIt)
{
    struct Case {
        const char* name;
        int pick;  // -1: OK alone
        bool cancel;
        int answer, error;
    } const cases[] = {
        {"OK alone", -1, false, 3, 0},
        {"the second record chosen", 1, false, 2, 0},
        {"Cancel", 2, true, 0, 18000},
    };
    for (const Case& c : cases) {
        auto rs = QX_RecordSet::create();
        rs->setUseDictionary(true);
        // Descending order makes the first row 3, so the first record cannot be mistaken for the
        // lowest number.
        rs->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT Customer FROM Customer ORDER BY Customer DESC", dao::dbOpenSnapshot));
        // Leaves the set on customer 1; a chooser that started from the current row would open on
        // "1" instead of "3".
        rs->MoveLast();
        ScriptedMergeView view;
        Clientbook::MergeChooserPresenter chooser(&view);
        view.script = [&](ScriptedMergeView& v) {
            // Picks count from 0 in the list 3, 2, 1: pick 1 answers 2, while pick 2 is customer
            // 1, which Cancel must not return.
            if (c.pick >= 0) {
                v.combo->openList();
                v.combo->pick(c.pick);
            }
            c.cancel ? chooser.cmdCancel() : chooser.cmdOK();
        };
        int answer = 0;
        // On Cancel the error leaves ShowList before the assignment, so answer keeps its 0.
        const auto error = dbtest::raisedBy([&] { answer = chooser.ShowList(rs, "Customer"); });
        EXPECT_EQ(error.number, c.error) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_TRUE(view.dropDownList) << c.name;
        EXPECT_EQ(view.textAtOpen, "3") << c.name << ": the first row's value, whatever row the set stood on";
        EXPECT_EQ(view.items, QStringList({"3", "2", "1"})) << c.name;
    }
}

TEST_F(PickerPresenterTest, AMergeChoiceThatIsNotANumberRaisesTheConversionError)
{
    auto rs = QX_RecordSet::create();
    rs->setUseDictionary(true);
    // The first row is 'Brook Farm', and OK alone takes it. ShowList answers with a number, so
    // this text ends in error 13, type mismatch.
    rs->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT Customer_Name FROM Customer ORDER BY Customer", dao::dbOpenSnapshot));
    ScriptedMergeView view;
    Clientbook::MergeChooserPresenter chooser(&view);
    view.script = [&](ScriptedMergeView&) { chooser.cmdOK(); };
    EXPECT_EQ(dbtest::raisedBy([&] { chooser.ShowList(rs, "Customer_Name"); }).number, 13);
}

}  // namespace
