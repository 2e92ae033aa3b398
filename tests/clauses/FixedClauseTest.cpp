// The filter clause control's logic on an in-memory row view: rows and help texts, mandatory rows and
// defaults, the ">"/"<" shortcut, typed values read through the parser (quoting, patterns, refusals),
// the value picker by field kind, delete and "Also filter by ...".
#include "clauses/ClausesSupport.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/clauses/Edit_FixedClausePresenter.h"
#include "framework/clauses/Edit_IFixedClauseView.h"
#include "framework/core/KGUI_IParamPrompting.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <QMap>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace clausestest;

// Rows kept in memory, with the focus and the yes/no dialog's answers.
class MemoryFixedView : public Edit_IFixedClauseView {
public:
    // Keeps what the presenter loaded (look) apart from what the box holds now (text). Typing
    // changes only text, so a test can check either one.
    struct MemoryRow {
        RowLook look;
        QString text;
        int selStart = 0;
        int selLength = 0;
    };
    // Keyed by row number, from 1. The [] operator adds an empty row when the number is new, so
    // reading rows[n] for a row that was not loaded would also raise what LoadedRows() reports.
    QMap<int, MemoryRow> rows;
    int focused = 0;
    QList<int> focusCalls;
    bool filterMore = false;
    QString help;
    QString footNote;
    QList<std::optional<bool>> booleanAnswers;  // nullopt: Cancel
    QList<bool> booleanAsked;

    // Gives the highest row number, not the number of entries. The two agree only while the rows
    // run from 1 without a gap, so the row to unload is the last one.
    int LoadedRows() const override { return rows.isEmpty() ? 0 : rows.lastKey(); }
    // Loading a row again replaces everything: the text starts from the look's text and an earlier
    // selection is lost.
    void LoadRow(int n, const RowLook& look) override { rows[n] = {look, look.text, 0, 0}; }
    void UnloadRow(int n) override { rows.remove(n); }
    // value() gives an empty text for an unknown row and, unlike [], does not add it.
    QString RowText(int n) const override { return rows.value(n).text; }
    void setRowText(int n, const QString& text) override { rows[n].text = text; }
    void setRowSelection(int n, int start, int length) override
    {
        rows[n].selStart = start;
        // A negative length selects to the end of the text. With "Leeds" in its quotes, start 0
        // and length -1 give a selection of 7 characters.
        rows[n].selLength = length < 0 ? int(rows[n].text.size()) - start : length;
    }
    bool RowPickerVisible(int n) const override { return rows.value(n).look.pickerVisible; }
    int FocusedRow() const override { return focused; }
    // Moves and logs the focus but does not call the presenter's FocusIn(); a test that needs that
    // event sends it itself.
    void FocusRow(int n) override
    {
        focused = n;
        focusCalls << n;
    }
    // There is no event loop here. Focus, keys and clicks reach the presenter only as direct calls
    // from the tests, in the order they are written.
    void ProcessEvents() override {}
    void setFilterMore(bool visible, const QString&) override { filterMore = visible; }
    void setHelp(const QString& text) override { help = text; }
    void setFootNote(const QString& text) override { footNote = text; }
    QString FootNote() const override { return footNote; }
    void LayOut() override {}
    void CopyParentFont() override {}
    // yes comes in as the dialog's starting value and is logged before any answer. Cancel, or an
    // empty queue, returns false and leaves yes untouched, so the caller can keep the old value.
    bool AskBoolean(bool& yes) override
    {
        booleanAsked << yes;
        const std::optional<bool> answer = booleanAnswers.isEmpty() ? std::nullopt : booleanAnswers.takeFirst();
        if (!answer)
            return false;
        yes = *answer;
        return true;
    }
};

// The value picker: records what it was offered and answers with the next queued choice.
class ScriptedPicker : public KGUI_IParamPrompting {
public:
    struct Call {
        QString typeName;
        QString offer;
        QString initial;
        QString selectType;
    };
    QList<Call> calls;
    QList<OP_ExpressionPtr> answers;  // nothing: the picker was cancelled
    // values works both ways: it brings the initial choice in and takes the answer out. The log
    // keeps texts and not pointers, so later changes to an expression do not alter what was
    // recorded.
    void SelectValues(const QString& typeName, const OP_ExpressionPtr& selectFrom, rt::Variant& values,
                      const QString& selectType) override
    {
        const auto initial = values.isObject() ? std::dynamic_pointer_cast<OP_Expression>(values.toObject()) : nullptr;
        calls << Call{typeName, textOf(selectFrom), textOf(initial), selectType};
        const OP_ExpressionPtr answer = answers.isEmpty() ? nullptr : answers.takeFirst();
        // A cancel is an error that is raised, not a return value. values is not assigned on this
        // path, and the presenter has to catch the error and pass it to the reporter.
        if (!answer)
            rt::raise(rt::errCancelled, QStringLiteral("SelectValues"), QStringLiteral("Request cancelled"));
        values = rt::Variant(std::static_pointer_cast<rt::Object>(answer));
    }
};

// A filter item is an operation with the field's variable as argument 1 and its value as argument
// 2. value() in the fixture and the check on the moved row after a delete both rely on that order.
OP_OperationPtr fixedItem(const QString& name, const OP_ExpressionPtr& value)
{
    return OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(name), value);
}

OP_ExpressionPtr clause(std::initializer_list<OP_ExpressionPtr> items)
{
    auto list = OP_Expressions::create();
    for (const OP_ExpressionPtr& i : items)
        list->Add(i);
    return OP_Lib::OP_FormList(list);
}

// Looks the field up in the shared dictionary, so it works only after SetUp has installed one.
OP_ExpressionPtr constant(const QString& name, const rt::Variant& v)
{
    return OP_Lib::OP_FormConstantNew(QX_LibGlobals::QX_Fields()->item(name), v);
}

// The presenter writes its rows into the in-memory view, asks the scripted picker and reports to
// the recording application. Tests send it the events a form would send, then compare the view's
// rows with the items held by the presenter.
class FixedClauseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fields differ in the trait a test looks at: City is selectable, Customer_Name is
        // free-form and gets quoted, Region is read in capitals and has a description, Document is
        // a file reference, and Owner is the hidden one. Changing a trait here changes which
        // picker or reading a row gets.
        auto city = makeField("City");
        city->setSelectable(true);
        auto name = makeField("Customer_Name");
        name->setFreeForm(true);
        auto count = makeField("Staff");
        count->setDataType(4);
        auto active = makeField("Active");
        active->setDataType(1);
        auto document = makeField("Document");
        document->setSubType(QStringLiteral("FileRef"));
        auto region = makeField("Region");
        region->setIsCapital(true);
        auto attrs = rt::Collection::create();
        attrs->Add(rt::Variant(QStringLiteral("Where the customer is")), QStringLiteral("Description"));
        region->setAttributes(attrs);
        auto owner = makeField("Owner", false);
        QX_LibGlobals::setQX_Fields(makeDictionary({}, {city, name, count, active, document, region, owner}));
        QX_LibGlobals::setQX_Application(app);
        // The picker is installed for the whole program, like the dictionary and the application,
        // and is taken out again in TearDown.
        KGUI_IParamPrompting::Install(picker);
        fixed = Edit_FixedClausePresenter::create(&view);
        // Stands in for the framework's list of possible values. It notes the field and the row,
        // as in "City 1", and returns whatever offer holds at that moment, so a test must set
        // offer before it clicks the picker.
        fixed->setSuggester([this](const QString& n, OP_ExpressionsPtr&, OP_ExpressionsPtr&, int index) -> OP_ExpressionPtr {
            suggested << QStringLiteral("%1 %2").arg(n).arg(index);
            return offer;
        });
        fixed->Notification()->DataChanged.connect([this] { ++changes; });
    }
    void TearDown() override
    {
        KGUI_IParamPrompting::Install(nullptr);
        QX_LibGlobals::setQX_Fields(nullptr);
        QX_LibGlobals::setQX_Application(nullptr);
    }
    OP_ExpressionPtr value(int item) const
    {
        // Items count from 1. An item that is no operation gives null and not a crash, so the
        // tests can assert on the result.
        const auto op = std::dynamic_pointer_cast<OP_Operation>(fixed->items()->item(item));
        return op ? op->Arguments()->item(2) : nullptr;
    }
    // The user types text into row n and leaves it (through the "..." button when picker).
    void type(int n, const QString& text, bool picker = false)
    {
        // The order follows a real form. The row has the focus before FocusIn(), and since the
        // text is written straight into the view, the presenter learns of it only through
        // TextChanged(); without that call the row would not count as changed.
        view.focused = n;
        fixed->FocusIn(n);
        view.setRowText(n, text);
        fixed->TextChanged(n);
        // The mouse goes down on the button before the box loses the focus. That is how FocusOut()
        // can tell leaving for the picker from leaving with Tab, and the two read the same text
        // differently.
        if (picker)
            fixed->PickerMouseDown(n);
        // Cleared before FocusOut(), so that a presenter asking for the focused row at that point
        // finds none.
        view.focused = 0;
        fixed->FocusOut(n);
    }

    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    // Declared before fixed on purpose of lifetime: members are destroyed in reverse order, so the
    // view is still there while the presenter, which was given a plain pointer to it, goes away.
    MemoryFixedView view;
    std::shared_ptr<Edit_FixedClausePresenter> fixed;
    QStringList suggested;
    OP_ExpressionPtr offer;
    int changes = 0;
};

TEST_F(FixedClauseTest, HelpTextsSayWhatTheRowsAreAndWhichAreMandatory)
{
    struct Case {
        const char* name;
        bool offers;
        // Its length is also the number of rows, so an empty list means a clause without items.
        QList<bool> mandatory;  // one per row
        QString help;
    };
    const QList<Case> cases = {
        {"no rows, filters offered", true, {}, QStringLiteral("Press Also Filter by button to select a filter\n")},
        {"no rows, nothing offered", false, {}, QStringLiteral("There are no filters for this operation or report")},
        {"plain rows", true, {false, false}, QString()},
        {"all mandatory", false, {true, true}, QStringLiteral("All parameters are mandatory")},
        {"mixed", true, {true, false}, QStringLiteral("Mandatory parameters are shown in bold")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFixedView rows;
        auto control = Edit_FixedClausePresenter::create(&rows);
        auto spec = OP_Expressions::create();
        auto items = OP_Expressions::create();
        const QStringList names{"City", "Region"};
        // The spec and the items are built side by side under the same field names. Each item
        // starts as an open parameter, shown as "?", and a mandatory row differs only by the extra
        // property in its spec.
        for (int i = 0; i < c.mandatory.size(); ++i) {
            QList<std::pair<QString, QString>> props;
            if (c.mandatory[i])
                props << std::pair{QStringLiteral("Mandatory"), QStringLiteral("Mandatory")};
            spec->Add(fixedItem(names[i], parameter(props)));
            items->Add(fixedItem(names[i], OP_Parameter::create()));
        }
        // The spec and the offer go in before the items, because the look of the rows depends on
        // both: bold comes from the spec, and the delete tip from the spec together with whether
        // other filters are offered.
        control->setParamSpec(OP_Lib::OP_FormList(spec));
        control->setDataDisplayed(c.offers ? listOf({"City", "Region", "Staff"}) : nullptr);
        control->setDataSelected(OP_Lib::OP_FormList(items));
        EXPECT_EQ(rows.help, c.help);
        EXPECT_EQ(rows.filterMore, c.offers);
        ASSERT_EQ(rows.LoadedRows(), c.mandatory.size());
        for (int i = 0; i < c.mandatory.size(); ++i) {
            EXPECT_EQ(rows.rows[i + 1].look.bold, c.mandatory[i]);
            // Rows count from 1 and i from 0. The caption starts with the row's number behind "&",
            // so the first row reads "&1 Caption of City".
            EXPECT_EQ(rows.rows[i + 1].look.caption, QStringLiteral("&%1 Caption of %2").arg(i + 1).arg(names[i]));
            EXPECT_EQ(rows.rows[i + 1].look.text, QStringLiteral("?"));
            // A row the user may remove says so; the others are reset.
            EXPECT_EQ(rows.rows[i + 1].look.deleteTip, c.offers && !c.mandatory[i] ? QStringLiteral("Removes the field from criteria")
                                                                                : QStringLiteral("Clears or resets value to default"));
        }
    }
}

TEST_F(FixedClauseTest, RowsShowPickersTipsAndHiddenFixedFieldsAsTheFieldsSay)
{
    fixed->setDataSelected(clause({fixedItem("City", OP_Parameter::create()), fixedItem("Staff", constant("Staff", 5)),
                                   fixedItem("Active", OP_Parameter::create()), fixedItem("Document", OP_Parameter::create()),
                                   fixedItem("Region", OP_Parameter::create()), fixedItem("Owner", constant("Owner", "joe")),
                                   OP_Lib::OP_FormVariable("Stray")}));
    // A stray item that is no filter item is dropped.
    ASSERT_EQ(fixed->items()->Count(), 6);
    // City has a button because it is selectable, Active because it is a yes/no field and Document
    // because it refers to a file. Staff, Region and the hidden Owner have none.
    const QList<bool> pickers{true, false, true, true, false, false};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(view.rows[n].look.pickerVisible, pickers[n - 1]) << n;
    EXPECT_EQ(view.rows[2].look.text, QStringLiteral("5"));
    EXPECT_EQ(view.rows[5].look.textTip, QStringLiteral("Where the customer is"));
    EXPECT_TRUE(view.rows[5].look.textTip.size() > 0);
    // A hidden field whose value is fixed: shown as selected, locked.
    EXPECT_EQ(view.rows[6].look.text, QStringLiteral("Selected Caption of Owner"));
    EXPECT_TRUE(view.rows[6].look.locked);
    EXPECT_FALSE(view.rows[1].look.locked);
    // The focused row's field tips, with the list button when its "..." shows.
    view.focused = 1;
    EXPECT_TRUE(fixed->GetTips().startsWith(QStringLiteral("{\\rtf"))) << fixed->GetTips().toStdString();
    view.focused = 0;
    EXPECT_TRUE(fixed->GetTips().isEmpty());
}

TEST_F(FixedClauseTest, GreaterAndLessAtTheStartBecomeComparisons)
{
    fixed->setDataSelected(clause({fixedItem("Staff", OP_Parameter::create()), fixedItem("City", constant("City", "Leeds"))}));
    struct Case {
        const char* name;
        int row;
        QChar key;
        int caret;
        bool taken;
        QString text;
    };
    const QList<Case> cases = {
        {"'>' into a fresh row", 1, QLatin1Char('>'), 0, true, QStringLiteral(">=")},
        {"'<' into a filled row at its start", 2, QLatin1Char('<'), 0, true, QStringLiteral("<=")},
        {"'>' after the start", 2, QLatin1Char('>'), 3, false, QStringLiteral("\"Leeds\"")},
        {"another key", 1, QLatin1Char('='), 0, false, QStringLiteral("?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FocusIn() writes the item's own value into the box again. Row 2 still holds "<=" from
        // the second case, yet the third starts from "Leeds", and row 1 goes back from ">=" to "?"
        // for the fourth. The cases therefore do not depend on each other.
        fixed->FocusIn(c.row);
        // Focus shows the value's text selected as a whole (a parameter as "?").
        EXPECT_EQ(view.rows[c.row].selStart, 0);
        EXPECT_EQ(view.rows[c.row].selLength, view.rows[c.row].text.size());
        // The answer says whether the key was used up. With the caret at 0 the whole text gives
        // way to the operator and the caret lands behind its two characters with nothing selected,
        // so the next key continues the comparison. Further in, ">" is an ordinary character.
        EXPECT_EQ(fixed->KeyPress(c.row, c.key, c.caret), c.taken);
        EXPECT_EQ(view.rows[c.row].text, c.text);
        if (c.taken) {
            EXPECT_EQ(view.rows[c.row].selStart, 2);
            EXPECT_EQ(view.rows[c.row].selLength, 0);
        }
    }
}

TEST_F(FixedClauseTest, TypedTextsAreReadForTheFieldQuotedOnlyWhenFreeForm)
{
    fixed->setDataSelected(clause({fixedItem("Customer_Name", OP_Parameter::create()), fixedItem("Staff", OP_Parameter::create()),
                                   fixedItem("Region", OP_Parameter::create())}));
    struct Case {
        int row;
        QString typed;
        // An empty kind or value means that this check is skipped for the case.
        QString kind;   // class of the value read
        QString value;  // its text
    };
    // In a free-form row a plain text becomes one quoted constant, its inner quotes doubled: Joe
    // "Big" Smith turns into "Joe ""Big"" Smith". A text that is already a list of quoted values
    // is not quoted again. "?" and a text of blanks both take the value back to an open parameter.
    const QList<Case> cases = {
        {1, QStringLiteral("Joe \"Big\" Smith"), QStringLiteral("OP_Constant"), QStringLiteral("\"Joe \"\"Big\"\" Smith\"")},
        {1, QStringLiteral("50% Off"), QStringLiteral("OP_Constant"), QStringLiteral("\"50% Off\"")},
        {1, QStringLiteral("\"Acme\",\"Bolt\""), QStringLiteral("OP_List"), QStringLiteral("(\"Acme\", \"Bolt\")")},
        {1, QStringLiteral("?"), QStringLiteral("OP_Parameter"), QString()},
        {1, QStringLiteral("   "), QStringLiteral("OP_Parameter"), QString()},
        {1, QStringLiteral("blank"), QString(), QString()},
        {1, QStringLiteral("Nonblank"), QString(), QString()},
        {2, QStringLiteral(">=10"), QString(), QString()},
        {2, QStringLiteral("3,4"), QStringLiteral("OP_List"), QStringLiteral("(3, 4)")},
        {3, QStringLiteral("north"), QStringLiteral("OP_Constant"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The counter runs on through all the cases, so each one is measured from its own start;
        // leaving a row must announce exactly one change.
        const int before = changes;
        type(c.row, c.typed);
        EXPECT_TRUE(app->errors.isEmpty()) << app->errors.join(" / ").toStdString();
        // Emptied even after a failed check, so that one refused text does not fail the cases
        // after it.
        app->errors.clear();
        const OP_ExpressionPtr v = value(c.row);
        ASSERT_TRUE(v);
        if (!c.kind.isEmpty())
            EXPECT_EQ(v->className(), c.kind);
        if (!c.value.isEmpty())
            EXPECT_EQ(v->toString(), c.value);
        EXPECT_EQ(changes, before + 1);
        // Once the text has been read the row no longer counts as changed, so leaving it again
        // would not read it again.
        EXPECT_FALSE(fixed->RowChanged(c.row));
        // The box shows the value's caption.
        EXPECT_EQ(view.rows[c.row].text, OP_Lib::OP_GetCaption(v));
    }
    // "Blank" and "Nonblank" are markers, never quoted texts.
    type(1, QStringLiteral("Blank"));
    // Had the word been quoted like other free-form text, the value would be a constant containing
    // quotes, and rows without a value could not be filtered for.
    EXPECT_FALSE(value(1)->toString().contains(QLatin1Char('"'))) << value(1)->toString().toStdString();
    // A capitalised field reads the text upper-cased.
    type(3, QStringLiteral("north"));
    EXPECT_TRUE(value(3)->toString().contains(QStringLiteral("NORTH"))) << value(3)->toString().toStdString();
}

TEST_F(FixedClauseTest, AStarTextLeftForThePickerIsAPatternAndLeftByTabIsParsed)
{
    fixed->setDataSelected(clause({fixedItem("City", OP_Parameter::create())}));
    // Through the "..." button: the whole text, without its enclosing quotes, is one pattern constant.
    type(1, QStringLiteral("\"Lo*, Ma*\""), true);
    ASSERT_TRUE(app->errors.isEmpty()) << app->errors.join(" / ").toStdString();
    auto pattern = std::dynamic_pointer_cast<OP_Constant>(value(1));
    ASSERT_TRUE(pattern) << textOf(value(1)).toStdString();
    EXPECT_EQ(pattern->Value().toString(), QStringLiteral("Lo*, Ma*"));
    // The picker that follows offers the row's values with that pattern as the initial choice.
    offer = listOf({"City"});
    picker->answers << constant("City", "London");
    fixed->PickerClick(1);
    ASSERT_EQ(picker->calls.size(), 1);
    // The pattern read when the box was left has to reach the picker unchanged. The chosen London
    // then replaces it, both in the item and in the box.
    EXPECT_EQ(picker->calls[0].initial, pattern->toString());
    EXPECT_EQ(suggested, QStringList{"City 1"});
    EXPECT_EQ(textOf(value(1)), QStringLiteral("\"London\""));
    EXPECT_EQ(view.rows[1].text, OP_Lib::OP_GetCaption(value(1)));

    // Left with Tab: the same text goes to the parser, which reads quoted patterns as a list and
    // refuses the unquoted text.
    type(1, QStringLiteral("\"Lo*\", \"Ma*\""));
    ASSERT_TRUE(app->errors.isEmpty()) << app->errors.join(" / ").toStdString();
    EXPECT_EQ(value(1)->className(), QStringLiteral("OP_List")) << textOf(value(1)).toStdString();
    // The refusal leaves the item alone, so the list read from the quoted patterns just before is
    // still its value.
    type(1, QStringLiteral("Lo*, Ma*"));
    EXPECT_EQ(app->errors.size(), 1);
    EXPECT_EQ(value(1)->className(), QStringLiteral("OP_List"));
}

TEST_F(FixedClauseTest, ARefusedValueIsReportedOnceAndTheFocusGoesBackWithTheText)
{
    fixed->setDataSelected(clause({fixedItem("Staff", constant("Staff", 5)), fixedItem("City", OP_Parameter::create())}));
    // The message box takes the focus: the box being left must not read the same text again.
    int reentries = 0;
    // Records the error as usual and then runs a callback, which lets the test act while the
    // presenter is still inside its error report.
    struct FocusTakingApp : RecordingApp {
        std::function<void()> onReport;
        void ReportError() override
        {
            RecordingApp::ReportError();
            if (onReport)
                onReport();
        }
    };
    auto boxApp = std::make_shared<FocusTakingApp>();
    // Plays the message box: the row loses the focus a second time while the first FocusOut() is
    // still running. If the presenter read the text again at that point, a second error would be
    // recorded and the report would call itself over and over.
    boxApp->onReport = [&] {
        ++reentries;
        view.focused = 0;
        fixed->FocusOut(1);
    };
    QX_LibGlobals::setQX_Application(boxApp);
    struct Case {
        QString typed;
    };
    for (const QString& typed : {QStringLiteral("ten"), QStringLiteral("(3"), QStringLiteral("3) x")}) {
        SCOPED_TRACE(typed.toStdString());
        boxApp->errors.clear();
        view.focusCalls.clear();
        reentries = 0;
        type(1, typed);
        EXPECT_EQ(boxApp->errors.size(), 1) << boxApp->errors.join(" / ").toStdString();
        EXPECT_EQ(reentries, 1);
        // The item keeps its value, the box its text, and the focus is back in it.
        EXPECT_EQ(textOf(value(1)), QStringLiteral("5"));
        EXPECT_EQ(view.rows[1].text, typed);
        // The row is given the focus back once, even though it lost it twice.
        EXPECT_EQ(view.focusCalls, QList<int>{1});
        // Leaving the box again reads it again.
        EXPECT_TRUE(fixed->RowChanged(1));
    }
    boxApp->onReport = nullptr;
    // Written without TextChanged(): the mark left by the refusal is enough for FocusOut() to read
    // the new text.
    view.setRowText(1, QStringLiteral("7"));
    fixed->FocusOut(1);
    EXPECT_EQ(textOf(value(1)), QStringLiteral("7"));
    QX_LibGlobals::setQX_Application(app);
}

TEST_F(FixedClauseTest, MandatoryRowsTakeTheirDefaultsAndDeleteResetsThem)
{
    auto spec = OP_Expressions::create();
    // The default is an expression kept as text, so the quotes around Leeds belong to it.
    spec->Add(fixedItem("City", parameter({{"Mandatory", "Mandatory"}, {"Default", "\"Leeds\""}})));
    spec->Add(fixedItem("Staff", parameter({{"Single", "Single"}})));
    spec->Add(fixedItem("Region", parameter({})));
    fixed->setParamSpec(OP_Lib::OP_FormList(spec));
    EXPECT_TRUE(fixed->RowMandatory(1));
    EXPECT_TRUE(fixed->RowSingle(2));
    ASSERT_TRUE(fixed->RowDefault(1));
    fixed->setDataDisplayed(listOf({"City", "Staff", "Region", "Document"}));
    fixed->setDataSelected(clause({fixedItem("City", OP_Parameter::create()), fixedItem("Staff", constant("Staff", 3)),
                                   fixedItem("Region", constant("Region", "NORTH"))}));
    // City came in as an open parameter and took its default because the row is mandatory. Staff
    // and Region came with values.
    EXPECT_EQ(textOf(value(1)), QStringLiteral("\"Leeds\""));
    EXPECT_EQ(view.rows[1].text, OP_Lib::OP_GetCaption(value(1)));

    // A mandatory row stays and is reset to its default.
    type(1, QStringLiteral("York"));
    EXPECT_EQ(textOf(value(1)), QStringLiteral("\"York\""));
    fixed->DeleteClick(1);
    EXPECT_EQ(fixed->items()->Count(), 3);
    EXPECT_EQ(textOf(value(1)), QStringLiteral("\"Leeds\""));

    // Another row goes when further filters are offered; the rows after it move up with their flags.
    const int before = changes;
    // Staff, marked Single, is row 2. When it goes, Region moves up from row 3 to row 2, and
    // RowSingle(2) must now answer for Region; a flag left behind at the old position would make
    // Region single.
    fixed->DeleteClick(2);
    EXPECT_EQ(changes, before + 1);
    ASSERT_EQ(fixed->items()->Count(), 2);
    EXPECT_EQ(OP_Expression::textOf(fixed->items()->item(2)->Arguments()->item(1)), QStringLiteral("Region"));
    EXPECT_FALSE(fixed->RowSingle(2));
    EXPECT_EQ(view.LoadedRows(), 2);
    EXPECT_EQ(view.rows[2].look.caption, QStringLiteral("&2 Caption of Region"));

    // Without further filters a row is only reset, to "?" when it has no default.
    fixed->setDataDisplayed(nullptr);
    fixed->DeleteClick(2);
    ASSERT_EQ(fixed->items()->Count(), 2);
    EXPECT_EQ(value(2)->className(), QStringLiteral("OP_Parameter"));
    EXPECT_EQ(view.rows[2].look.text, QStringLiteral("?"));
}

TEST_F(FixedClauseTest, ThePickerGoesByTheFieldsKind)
{
    fixed->setDataSelected(clause({fixedItem("Active", constant("Active", true)), fixedItem("City", OP_Parameter::create()),
                                   fixedItem("Staff", constant("Staff", 2))}));
    // A yes/no field asks the yes/no dialog, set from the row's value.
    view.booleanAnswers = {false};
    fixed->PickerClick(1);
    // The dialog was opened with true, the row's value at that time; the queued answer then turned
    // it to false.
    ASSERT_EQ(view.booleanAsked, QList<bool>{true});
    EXPECT_FALSE(OP_Lib::OP_GetSoleValue(value(1)).toBool()) << textOf(value(1)).toStdString();
    // Its Cancel keeps the value; the cancel is handed to the reporter, which keeps it silent.
    view.booleanAnswers = {std::nullopt};
    fixed->PickerClick(1);
    EXPECT_FALSE(OP_Lib::OP_GetSoleValue(value(1)).toBool());
    // The recording application keeps cancels along with real errors, so the list holds this text
    // even though the user would see nothing. It is cleared so that it does not count further
    // down.
    EXPECT_EQ(app->errors, QStringList{"Request cancelled"});
    app->errors.clear();

    // A selectable field: the framework's offer, several values unless the row is single.
    offer = listOf({"City"});
    // The picker returns a list with one member, and the box shows it as a plain value, without
    // the brackets of a list.
    picker->answers << OP_Lib::OP_FormList(OP_Lib::OP_FormExpressions(constant("City", "Leeds")));
    fixed->PickerClick(2);
    ASSERT_EQ(picker->calls.size(), 1);
    EXPECT_EQ(picker->calls[0].typeName, QStringLiteral("ListOfValues"));
    EXPECT_EQ(picker->calls[0].selectType, QString());
    EXPECT_EQ(view.rows[2].text, QStringLiteral("\"Leeds\""));
    // A field without a picker keeps its value.
    const int before = changes;
    fixed->PickerClick(3);
    EXPECT_EQ(textOf(value(3)), QStringLiteral("2"));
    // The value stays at 2, but the click still announces one change.
    EXPECT_EQ(changes, before + 1);
    EXPECT_FALSE(app->statuses.isEmpty());
    // The last status text is empty, so whatever was shown during the click has been cleared by
    // its end.
    EXPECT_EQ(app->statuses.last(), QString());
}

TEST_F(FixedClauseTest, AlsoFilterByAddsTheChosenFieldsNotThoseAlreadyThere)
{
    fixed->setDataSelected(clause({fixedItem("City", constant("City", "Leeds"))}));
    fixed->setDataDisplayed(listOf({"City", "Region", "Staff"}));
    // City is returned although it was not offered, to show that a field already in the clause is
    // not added twice. Only Staff is new.
    picker->answers << listOf({"Staff", "City"});
    fixed->FilterMoreClick();
    ASSERT_EQ(picker->calls.size(), 1);
    // Fields already filtered on are not offered.
    EXPECT_EQ(picker->calls[0].offer, QStringLiteral("(Region, Staff)"));
    EXPECT_EQ(picker->calls[0].initial, QStringLiteral("()"));
    // The added row has no value yet and stands as "?", after the rows that were there. Region was
    // offered but not chosen and stays out.
    EXPECT_EQ(texts(fixed->items()), (QStringList{"City=\"Leeds\"", "Staff=?"}));
    EXPECT_EQ(view.LoadedRows(), 2);
    EXPECT_EQ(textOf(fixed->DataSelected()), QStringLiteral("(City=\"Leeds\", Staff=?)"));
    // A cancelled picker adds nothing and stays silent.
    fixed->FilterMoreClick();
    EXPECT_EQ(fixed->items()->Count(), 2);
    EXPECT_EQ(app->errors, QStringList{"Request cancelled"});
}

}  // namespace
