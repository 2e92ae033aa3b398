// The value picker on the demonstration database, offscreen: "cmdSelectValues" lists the values of
// City through the real picker, the user marks two and presses OK, and the choice lands in the named
// global "SelectedValues". A picture of the picker hosting each control is written to
// /tmp/picker-<type>.png.
#include "enquiry/EnquiryFixture.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/Edit_ListOfValuesPresenter.h"
#include "framework/clauses/frmSelectValues.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/views/KGUI_ListEdit.h"
#include "clauses/ClausesSupport.h"
#include "datalib/expr/OP_Parameter.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace enquirytest;

// Reaches the picker in two ways. Where a command or KGUI_ParamPrompting opens it modally, a
// zero-length timer set beforehand works it from inside the modal call; elsewhere the test builds
// a frmSelectValues of its own, fills it with SetParam and reads the hosted control through
// Ctl1(), with no modal loop. The helpers find the open picker, read grid rows and build the
// expressions that are offered.
class SelectValuesScreenTest : public EnquiryTest {
protected:
    // The statement joins extraSql before the base SetUp runs, so that the changed row is in place
    // when the command is first looked up.
    void SetUp() override
    {
        // The shipped command table declares the offer of "cmdSelectValues" as an expression, which
        // cannot hold a value-list enquiry; this copy declares it as an enquiry.
        extraSql << QStringLiteral("UPDATE ZuRez_Commands SET Type_Param3 = 'Description' WHERE Command = 'cmdSelectValues'");
        EnquiryTest::SetUp();
    }
    // Gives null when no picker is showing, which the callers assert on. Hidden pickers are passed
    // over, so one that is closed but not yet destroyed is not mistaken for the open one.
    static frmSelectValues* openPicker()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<frmSelectValues*>(w); p && p->isVisible())
                return p;
        return nullptr;
    }
    // The text a row of a value list shows: its first column with text (the list may keep a hidden
    // key column first).
    static QString shownValue(SSDBGrid& grid, const rt::Variant& bookmark)
    {
        // Columns count from 0, whereas the row bookmarks that the tests pass in count from 1.
        for (int c = 0; c < grid.Columns().Count(); ++c)
            if (const QString t = grid.Columns().Item(c).CellText(bookmark); !t.isEmpty())
                return t;
        // A row without text in any column comes back as an empty string. The callers still append
        // it, so a blank row shows up as an extra entry and fails an exact comparison.
        return QString();
    }
    // Pending events run first, so that outstanding layout and painting are done before the widget
    // is grabbed. A later call with the same type overwrites the picture.
    static void save(QWidget* w, const QString& type)
    {
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QStringLiteral("/tmp/picker-") + type + QStringLiteral(".png")));
    }
    // Makes a list expression with one variable per name, in the order given; this is how the
    // tests pass a fixed offer or a chosen set of fields.
    static OP_ExpressionPtr fields(const QStringList& names)
    {
        auto list = OP_Expressions::create();
        for (const QString& n : names)
            list->Add(OP_Lib::OP_FormVariable(n), n);
        return OP_Lib::OP_FormList(list);
    }
    // Builds a one-item list holding a Details operation. Its arguments are positional: the word
    // Details, then the record type, then the fields, so details("Customer", {"Customer_Name",
    // "City"}) has four arguments.
    static OP_ExpressionPtr details(const QString& entity, const QStringList& names)
    {
        auto args = OP_Expressions::create();
        args->Add(OP_Lib::OP_FormVariable("Details"));
        args->Add(OP_Lib::OP_FormVariable(entity));
        for (const QString& n : names)
            args->Add(OP_Lib::OP_FormVariable(n));
        return OP_Lib::OP_FormList(OP_Lib::OP_FormExpressions(OP_Operation::create(7, args)));
    }
};

TEST_F(SelectValuesScreenTest, CmdSelectValuesPutsTheChosenCitiesInSelectedValues)
{
    QStringList listed;
    QStringList chosen;
    bool seen = false;
    // Has to be scheduled before ExecCommand, because that call does not return until the picker
    // closes; the picker's own event loop fires the timer. An ASSERT in the lambda leaves only the
    // lambda, which is why seen is checked again after the command.
    QTimer::singleShot(0, [&] {
        frmSelectValues* picker = openPicker();
        ASSERT_TRUE(picker);
        seen = true;
        // The picker closes whatever happens here.
        struct Closer {
            frmSelectValues* p;
            // Runs on an early return from a failed ASSERT too; without it the modal call would go
            // on waiting and the test would hang. After a successful OK it runs as well, and the
            // choice already made has to survive that.
            ~Closer() { p->CommandCancel_Click(); }
        } closer{picker};
        auto* control = dynamic_cast<Edit_ListOfValues*>(picker->Ctl1());
        ASSERT_TRUE(control);
        ASSERT_TRUE(control->presenter()->controller()) << clausestest::textOf(control->presenter()->DataDisplayed()).toStdString();
        const std::shared_ptr<SSDBGrid> grid = control->LstFrom()->grid();
        // Rows 2 and 3 are marked below, so fewer than three rows would make the rest meaningless.
        ASSERT_GE(grid->Rows(), 3);
        // Bookmarks run from 1 up to and including Rows().
        for (int b = 1; b <= grid->Rows(); ++b)
            listed << shownValue(*grid, rt::Variant(b));
        // Neither row is the first, so a picker that merely returned its top row would fail. The
        // shown texts are noted now, while the grid is still there to read.
        for (int b : {2, 3}) {
            grid->SelBookmarks().Add(rt::Variant(b));
            chosen << shownValue(*grid, rt::Variant(b));
        }
        save(picker, QStringLiteral("ListOfValues"));
        picker->CommandOK->click();
    });
    // The parameter text has three parts separated by semicolons: the type of control to host, the
    // form of the result, and the enquiry whose values are offered.
    Commands::create()->ExecCommand(QStringLiteral("cmdSelectValues"), QStringLiteral("ListOfValues; List; get (City) @()"));
    ASSERT_TRUE(seen) << host.messageBox->prompts.join(" / ").toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("Kingsholt"))) << listed.join(", ").toStdString();
    // The cast gives null both when the global is unset and when it holds something other than an
    // expression, so the assertion below covers both.
    const auto selected = std::dynamic_pointer_cast<OP_Expression>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("SelectedValues")));
    ASSERT_TRUE(selected);
    QStringList values;
    // The argument list may be null. An item that is not a constant is left out of values, which
    // then comes out shorter than chosen and fails the comparison.
    if (selected->Arguments())
        for (const OP_ExpressionPtr& item : *selected->Arguments())
            if (auto c = std::dynamic_pointer_cast<OP_Constant>(item))
                values << c->Value().toString();
    EXPECT_EQ(values, chosen) << selected->toString().toStdString();
}

// A field kept in a table with several rows per value (the maps' rows of SetMapping): the picker lists
// each value once and no blank rows.
TEST_F(SelectValuesScreenTest, AValueOfManyRowsIsListedOnceAndNoRowIsBlank)
{
    frmSelectValues picker;
    picker.SetParam(rt::Variant(), QStringLiteral("ListOfValues"), OP_Lib::OP_ReadDescription(QStringLiteral("get (Map) @()")),
                    QStringLiteral("Constant"));
    auto* control = dynamic_cast<Edit_ListOfValues*>(picker.Ctl1());
    ASSERT_TRUE(control);
    const std::shared_ptr<SSDBGrid> grid = control->LstFrom()->grid();
    QStringList listed;
    // Only the totals row is skipped. A blank row does not start with "Total:", so it would enter
    // listed and break the comparison below.
    for (int b = 1; b <= grid->Rows(); ++b)
        if (const QString value = shownValue(*grid, rt::Variant(b)); !value.startsWith(QLatin1String("Total:")))
            listed << value;
    save(&picker, QStringLiteral("Map"));
    // The comparison is exact, so a value listed twice fails as surely as a missing one.
    EXPECT_EQ(listed, QStringList({"Customers", "email"}));
    picker.CommandCancel_Click();
}

TEST_F(SelectValuesScreenTest, AFixedListOfferedToThePickerArrivesAndComesBackChosen)
{
    // "Also filter by ..." offers a fixed list of fields: it reaches the picker as a list.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        frmSelectValues* picker = openPicker();
        ASSERT_TRUE(picker);
        seen = true;
        struct Closer {
            frmSelectValues* p;
            ~Closer() { p->CommandCancel_Click(); }
        } closer{picker};
        auto* control = dynamic_cast<Edit_ListOfValues*>(picker->Ctl1());
        ASSERT_TRUE(control);
        const std::shared_ptr<SSDBGrid> grid = control->LstFrom()->grid();
        // One row for each field offered, in the order offered: row 3 is Phone. Sorted by name,
        // row 3 would be Region and the result check would fail.
        ASSERT_EQ(grid->Rows(), 3);
        grid->SelBookmarks().Add(rt::Variant(3));
        picker->CommandOK->click();
    });
    rt::Variant values;
    // values goes in empty and is filled by the call, which returns after the timer above has
    // pressed OK.
    KGUI_ParamPrompting::SelectValuesModal(QStringLiteral("ListOfValues"), fields({"City", "Region", "Phone"}), values,
                                           QStringLiteral("List"));
    ASSERT_TRUE(seen);
    ASSERT_TRUE(values.isObject());
    EXPECT_EQ(std::dynamic_pointer_cast<OP_Expression>(values.toObject())->toString(), QStringLiteral("(Phone)"));
}

TEST_F(SelectValuesScreenTest, TheCurrentCitiesAreMarkedWhenThePickerOpens)
{
    // A value in other case and a range of values.
    auto current = OP_Expressions::create();
    current->Add(OP_Constant::create(rt::Variant(QStringLiteral("kingsHOLT"))));
    // Both ends belong to the range, and the upper one is in lower case, so Oldmoor and Penhallow
    // must both be marked.
    current->Add(OP_Lib::OP_FormRange(rt::Variant(QStringLiteral("Oldmoor")), rt::Variant(QStringLiteral("penhallow"))));
    frmSelectValues picker;
    picker.SetParam(rt::Variant(rt::ObjectPtr(OP_Lib::OP_FormList(current))), QStringLiteral("ListOfValues"),
                    OP_Lib::OP_ReadDescription(QStringLiteral("get (City) @()")), QStringLiteral("List"));
    auto* control = dynamic_cast<Edit_ListOfValues*>(picker.Ctl1());
    ASSERT_TRUE(control);
    const std::shared_ptr<SSDBGrid> grid = control->LstFrom()->grid();
    QStringList marked;
    for (const rt::Variant& b : grid->SelBookmarks().items())
        marked << shownValue(*grid, b);
    EXPECT_EQ(marked, QStringList({"Kingsholt", "Oldmoor", "Penhallow"}));
    // Marks alone are no result: Param() stays null until OK is pressed.
    EXPECT_FALSE(picker.Param());
    // Only Kingsholt stays marked: OK gives its value.
    grid->SelBookmarks().RemoveAll();
    // The row number rests on the demonstration data, so the next line confirms that row 6 is
    // Kingsholt before OK is pressed.
    grid->SelBookmarks().Add(rt::Variant(6));
    ASSERT_EQ(shownValue(*grid, rt::Variant(6)), QStringLiteral("Kingsholt"));
    picker.CommandOK->click();
    EXPECT_TRUE(picker.OK_Pressed());
    EXPECT_EQ(OP_Lib::OP_GetValue(picker.Param()).toString(), QStringLiteral("Kingsholt")) << picker.Param()->toString();
    // Unloading lets the list controller go.
    picker.Unload();
    EXPECT_FALSE(picker.HearsDoubleClicks());
}

TEST_F(SelectValuesScreenTest, ThePickerHostsEveryControl)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement. customers.bak does not match the *.txt pattern set below.
    for (const char* name : {"customers.txt", "sales.txt", "customers.bak"})
        QFile(folder.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
    auto inFiles = OP_Parameter::create();
    auto props = rt::Collection::create();
    props->Add(rt::Variant(folder.path()), QStringLiteral("Directory"));
    props->Add(rt::Variant(QStringLiteral("*.txt")), QStringLiteral("Pattern"));
    props->Add(rt::Variant(QStringLiteral("Text files")), QStringLiteral("FileType"));
    inFiles->setProperties(props);

    // One row per control type, with the offer and the current value it opens with. The two file
    // controls share one parameter object for both, as its properties carry the folder, pattern
    // and file type.
    const struct {
        const char* type;
        OP_ExpressionPtr offer;
        OP_ExpressionPtr value;
    } cases[] = {
        {"DataClause", fields({"Customer_Name", "City", "Region", "Phone", "Company"}), details("Customer", {"Customer_Name", "City"})},
        {"BreakByClause", fields({"City", "Region", "Country", "Salesperson"}), fields({"Region"})},
        {"ListOfValues", fields({"Customer_Name", "City", "Region", "Phone"}), fields({"City"})},
        {"Infiles", inFiles, inFiles},
        {"OutFile", inFiles, inFiles},
    };
    for (const auto& c : cases) {
        frmSelectValues picker;
        picker.SetParam(rt::Variant(rt::ObjectPtr(c.value)), QLatin1String(c.type), c.offer, QString());
        ASSERT_TRUE(picker.Ctl1()) << c.type;
        picker.show();
        // The suffix keeps this fixed list from overwriting picker-ListOfValues.png, which the
        // City test writes.
        save(&picker, QLatin1String(c.type) + (QLatin1String(c.type) == QLatin1String("ListOfValues") ? "-fixed" : ""));
        picker.hide();
    }
}

}  // namespace
