// The quick search bar's presenter on the template database: the letters and Find send one filter
// item on the search field with the value as one quoted constant, the search field comes from the
// ini file only when the dictionary defines it, the bar opens by itself when the ini key says "On"
// in any case, and the field picker switches the field and remembers it.
#include "home/HomeFakes.h"

#include "contacts/app/QuickSearchPresenter.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"

using Clientbook::QuickSearchPresenter;

namespace {

// Shows and focus requests are counted apart, because the presenter may show the bar without
// giving it the focus.
class RecordingQuickSearchView : public Clientbook::IQuickSearchView {
public:
    QString caption;
    int shows = 0;
    int focused = 0;
    void setCaption(const QString& c) override { caption = c; }
    // No search box control exists here, so the tests put the typed text straight into the
    // presenter's SearchValue().
    KGUI_WindowPtr SearchBox() override { return nullptr; }
    void ShowBar() override { ++shows; }
    void FocusBar() override { ++focused; }
};

// Answers "cmdSelectValues" as the value picker does: the chosen value in "SelectedValues".
class PickerCommands : public SentCommands {
public:
    // A null text stands for nothing chosen and publishes a null object; an empty but non-null
    // text would publish a constant.
    QString answer;
    // The result given to the presenter; false plays the user who cancels the picker.
    bool handled = true;
    bool Execute(const QString& c, const QString& t) override
    {
        // Recorded first, so a test can read which list the picker was offered.
        SentCommands::Execute(c, t);
        if (c == QLatin1String("cmdSelectValues"))
            QX_LibGlobals2::QX_SetGlobal(QStringLiteral("SelectedValues"),
                                         answer.isNull() ? nullptr : OP_Constant::create(rt::Variant(answer)));
        // The value is published even when this is false. A presenter that looked at
        // "SelectedValues" alone would take a cancelled choice, which the cancelled case of the
        // picker test would show.
        return handled;
    }
};

class QuickSearchTest : public HomeFixture {
protected:
    // The program folder's settings as given, the user having chosen nothing yet.
    void writeIni(const QStringList& lines)
    {
        // Two copies of the ini file matter: the program folder's, written here, and the user's
        // own. The second is removed so that a choice saved by an earlier case cannot decide the
        // next one. Call this before Load() or Init().
        writeLibraryIni(iniName(), lines);
        QFile::remove(Proc::UserDataFolder() + QLatin1Char('/') + iniName() + QStringLiteral(".INI"));
    }
    RecordingQuickSearchView view;
};

// Letters are numbered from 0, so 1 sends "B*" and 25 sends "Z*". The open windows are closed
// before the enquiry goes out, which is why the whole list is compared once.
TEST_F(QuickSearchTest, ALetterOpensTheContactsWhoseFieldBeginsWithIt)
{
    QuickSearchPresenter bar(&view);
    bar.Load();
    EXPECT_EQ(bar.SearchField(), "CNLastName");
    bar.letter_Click(1);
    EXPECT_EQ(sent->sent, (QStringList{"cmdClose []", "cmdCloseParmScreen []", "cmdExec [MnuEditContacts, CNLastName=\"B*\"]"}));
    sent->sent.clear();
    bar.letter_Click(25);
    EXPECT_EQ(sent->sent.value(2), "cmdExec [MnuEditContacts, CNLastName=\"Z*\"]");
    EXPECT_TRUE(view.caption.startsWith(QStringLiteral("Quick Search on field "))) << view.caption.toStdString();
}

// Proves the quoting by reading the sent filter back with the library's own parser instead of
// comparing it with an expected text.
TEST_F(QuickSearchTest, FindSendsTheTypedBeginningAsOneConstant)
{
    QuickSearchPresenter bar(&view);
    bar.Load();
    bar.cmdFind_Click();
    EXPECT_TRUE(sent->sent.isEmpty()) << "an empty box does nothing";
    bar.SearchValue()->setValue(rt::Variant(QStringLiteral("   ")));
    bar.cmdFind_Click();
    EXPECT_TRUE(sent->sent.isEmpty()) << "nor does a blank one";

    // Each text holds characters that mean something to the filter's syntax: an apostrophe, quotes
    // with a bracket and a comma, a backslash before a quote, and a bracket that would end the
    // clause.
    const QString typed[] = {QStringLiteral("O'Hara"), QStringLiteral("Say \"hi\"), then, go"), QStringLiteral("a\\\"b"),
                             QStringLiteral("x) OR (1=1")};
    for (const QString& value : typed) {
        sent->sent.clear();
        bar.SearchValue()->setValue(rt::Variant(value));
        bar.cmdFind_Click();
        // Two closing commands and the enquiry. The assertion stops the test here if one is
        // missing, as the next line reads the third entry.
        ASSERT_EQ(sent->sent.size(), 3) << value.toStdString();
        QString parameter = sent->sent[2];
        ASSERT_TRUE(parameter.startsWith(QStringLiteral("cmdExec [MnuEditContacts, "))) << parameter.toStdString();
        // Strips the command name in front and the "]" at the end, so the filter item alone is
        // left, in the form CNLastName="B*".
        parameter = parameter.mid(QStringLiteral("cmdExec [MnuEditContacts, ").size());
        parameter.chop(1);
        // The filter item reads back, as the fixed clause of an enquiry, as the field equal to one
        // constant: the value and "*".
        const auto desc = std::dynamic_pointer_cast<OP_Description>(
            OP_Lib::OP_ReadDescription(QStringLiteral("get (Customer_Name) @(") + parameter + QStringLiteral(")")));
        // A count of one is the heart of the test: a comma or bracket that got out of the constant
        // would give a second item or a text that cannot be read. The tests before it keep a null
        // from being followed.
        ASSERT_TRUE(desc && desc->Fixed() && desc->Fixed()->Count() == 1) << parameter.toStdString();
        const OP_ExpressionPtr item = desc->Fixed()->item(1);
        const OP_ExpressionsPtr args = item->Arguments();
        // The comparison has two arguments, numbered from 1: the field, then the value.
        ASSERT_TRUE(args && args->Count() == 2) << parameter.toStdString() << " read as " << OP_Expression::textOf(item).toStdString();
        EXPECT_EQ(OP_Expression::textOf(args->item(1)), "CNLastName") << parameter.toStdString();
        EXPECT_TRUE(std::dynamic_pointer_cast<OP_Constant>(args->item(2))) << parameter.toStdString();
        // The parser undoes the quoting, so the typed text must come back character for character
        // with the "*" added.
        EXPECT_EQ(OP_Lib::OP_GetValue(args->item(2)).toString(), value + QLatin1Char('*')) << parameter.toStdString();
    }
}

TEST_F(QuickSearchTest, TheSearchFieldMustBeADictionaryField)
{
    struct Case {
        const char* ini;
        const char* field;
    };
    // "city" comes back as "City", so the dictionary's spelling is used and not that of the ini
    // file. An unknown name, an empty one or one with an operator or bracket in it falls back to
    // CNLastName.
    const Case cases[] = {
        {"City", "City"},
        {"city", "City"},
        {"NoSuchField", "CNLastName"},
        {"", "CNLastName"},
        {"City=1 OR x", "CNLastName"},
        {"Customer_Name) , (x", "CNLastName"},
        // A field that does not take patterns cannot be searched by its beginning.
        {"Phone", "CNLastName"},
    };
    for (const Case& c : cases) {
        writeIni({QStringLiteral("Quick Search Field=") + QString::fromUtf8(c.ini)});
        // A new presenter for each case, since Load() is where the ini file is read.
        QuickSearchPresenter bar(&view);
        bar.Load();
        EXPECT_EQ(bar.SearchField(), QLatin1String(c.field)) << c.ini;
        sent->sent.clear();
        // The letter is sent as well, so the field shown by SearchField() and the one in the
        // filter cannot drift apart.
        bar.letter_Click(0);
        EXPECT_EQ(sent->sent.value(2), QStringLiteral("cmdExec [MnuEditContacts, %1=\"A*\"]").arg(QLatin1String(c.field))) << c.ini;
    }
}

TEST_F(QuickSearchTest, TheBarOpensByItselfWhenTheKeyIsOnInAnyCase)
{
    struct Case {
        const char* key;
        bool opensWithHome;
    };
    // Blanks around the word are ignored as well as case, while "Yes" does not count as on.
    const Case cases[] = {{"On", true}, {"on", true}, {"ON", true}, {" oN ", true}, {"Off", false}, {"", false}, {"Yes", false}};
    for (const Case& c : cases) {
        writeIni({QStringLiteral("Quick Search Bar=") + QString::fromUtf8(c.key)});
        RecordingQuickSearchView v;
        QuickSearchPresenter bar(&v);
        // Init(false) is the opening along with the home screen and Init(true) the opening on
        // request. For "On" the shows go 0, 1, 2; for "Off" they go 0, 0, 1, with the question
        // asked at the second call.
        bar.Init(false);
        EXPECT_EQ(v.shows, c.opensWithHome ? 1 : 0) << c.key;
        EXPECT_EQ(v.focused, 0) << c.key << ": opened with the home screen, the bar leaves the focus where it is";
        host.messageBox->prompts.clear();
        bar.Init(true);
        EXPECT_EQ(v.shows, c.opensWithHome ? 2 : 1) << c.key;
        EXPECT_EQ(v.focused, 1) << c.key << ": asked for, it takes the focus";
        EXPECT_EQ(host.messageBox->prompts.size(), c.opensWithHome ? 0 : 1) << c.key << ": asked only when not on";
    }
}

// Answers No, then Yes, then opens a third time on the same presenter. No leaves the ini file as
// it was, so the question returns; Yes writes the key, which ends it.
TEST_F(QuickSearchTest, YesToTheQuestionWritesOnAndItIsNotAskedAgain)
{
    writeIni({});
    QuickSearchPresenter bar(&view);
    host.messageBox->answers.enqueue(rt::vbNo);
    bar.Init(true);
    ASSERT_EQ(host.messageBox->prompts,
              QStringList{"Would you like to automatically display Quick Search Bar when starting the program?"});
    EXPECT_FALSE(readLibraryIni(iniName()).contains(QStringLiteral("Quick Search Bar=On")));
    host.messageBox->answers.enqueue(rt::vbYes);
    bar.Init(true);
    EXPECT_TRUE(readLibraryIni(iniName()).contains(QStringLiteral("Quick Search Bar=On"))) << readLibraryIni(iniName()).toStdString();
    host.messageBox->prompts.clear();
    bar.Init(true);
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
    // The answer concerns later starts only: all three requests showed the bar.
    EXPECT_EQ(view.shows, 3);
}

TEST_F(QuickSearchTest, TheFieldPickerSwitchesTheFieldAndRemembersIt)
{
    writeIni({});
    auto picker = std::make_shared<PickerCommands>();
    // Takes the place of the fixture's recorder, so from here on the commands land in picker->sent
    // and not in sent.
    QX_LibGlobals::setQX_CommandHandler(picker);
    QuickSearchPresenter bar(&view);
    bar.Load();

    struct Case {
        const char* answer;
        bool handled;
        const char* field;
    };
    // The order matters: one presenter runs through all the cases, so a refused answer shows as
    // the CNFirstName of the first case staying in place, and the last case proves that a change
    // is still possible.
    const Case cases[] = {
        {"CNFirstName", true, "CNFirstName"},
        {"Leeds", true, "CNFirstName"},          // not a field: unchanged
        {"City", false, "CNFirstName"},          // the user cancelled
        {nullptr, true, "CNFirstName"},          // nothing chosen
        {"Phone", true, "CNFirstName"},          // not searchable by its beginning
        {"City", true, "City"},
    };
    for (const Case& c : cases) {
        // A missing answer must become a null QString, which PickerCommands tells apart from an
        // empty one.
        picker->answer = c.answer ? QString::fromUtf8(c.answer) : QString();
        picker->handled = c.handled;
        picker->sent.clear();
        bar.cmdChooseField_Click();
        EXPECT_EQ(bar.SearchField(), QLatin1String(c.field)) << (c.answer ? c.answer : "<none>");
        ASSERT_FALSE(picker->sent.isEmpty());
        EXPECT_TRUE(picker->sent[0].startsWith(QStringLiteral("cmdSelectValues [ListOfValues, Constant, "))) << picker->sent[0].toStdString();
    }
    // The list was cleared at the start of each case, so this is the command of the last one.
    EXPECT_TRUE(picker->sent[0].contains(QStringLiteral("CNLastName"))) << "the main entity's fields are offered";
    EXPECT_FALSE(picker->sent[0].contains(QStringLiteral("Phone"))) << "only those searched by their beginning";
    EXPECT_TRUE(readLibraryIni(iniName()).contains(QStringLiteral("Quick Search Field=City")));
    EXPECT_EQ(bar.SearchValue()->Name(), "City");
    // A second presenter has nothing but the saved settings to go by, so finding City proves that
    // the choice was stored and not just held by the first.
    QuickSearchPresenter again(&view);
    again.Load();
    EXPECT_EQ(again.SearchField(), "City");
}

}  // namespace
