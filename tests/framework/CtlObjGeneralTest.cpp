// The general control object: coded fields, commit rules (unchanged boxes, conversion errors, the
// same-second rule, members in error), keys, the check box and its click flag, lock, label and style
// rules, and file and web references.
#include "datalib/expr/OP_Constant.h"
#include "framework/CtlObjFixture.h"
#include "framework/views/KGUI_CtlObjGeneral.h"
#include "platform/runtime/Components.h"
#include "framework/views/KGUI_ControlsSetup.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Drives KGUI_CtlObjGeneral against fake controls, with no real window. A test makes a member over
// one of the fields, binds it to a fake control, raises control events such as typing, leaving or
// clicking, and then compares the member's value, the control's state and the errors recorded by
// the fake application. The tests share obj by way of bind, so a second bind within a test moves
// the same control object to a new control. The clock stands still unless a test calls tick, which
// decides whether two attempts fall in the same second. CtlObjReferences adds a temporary folder
// and fields for file and web references.
class CtlObjGeneral : public CtlObjFixture {
protected:
    void SetUp() override
    {
        CtlObjFixture::SetUp();
        region = addField(QStringLiteral("Region"), 10, 3, QStringLiteral("tblRegion"));
        // The width of 30 is the length limit expected while a box shows names; Region's own width
        // of 3 is the limit expected while it shows codes.
        addField(QStringLiteral("Region_Name"), 10, 30);
        amount = addField(QStringLiteral("Amount"), 4, 8);
        active = addField(QStringLiteral("Active"), 1, 1);
        // The table is keyed by field name and pairs code with name, so a stored N is shown as
        // North and a typed South is stored as S.
        convert->codes[QStringLiteral("Region")] = {{QStringLiteral("N"), QStringLiteral("North")},
                                                    {QStringLiteral("S"), QStringLiteral("South")}};
    }

    // A control object over a new control of that type bound to the member.
    std::shared_ptr<CtlFakeControl> bind(const QX_DataMemberPtr& member, const QString& type, const QString& tag = QString())
    {
        auto ctl = std::make_shared<CtlFakeControl>(member->Name(), type);
        // The tag has to be set before Refresh, which decides from it whether to show code or
        // name.
        ctl->tag = tag;
        obj->Connect(member, ctl);
        obj->Refresh();
        return ctl;
    }
    // Counts the member's RefreshData (each one a write the editor validates).
    int watchWrites(const QX_DataMemberPtr& member)
    {
        writes = 0;
        // The connection is kept in the fixture so that counting goes on after this method
        // returns. Tests read writes itself later, since the returned value is still zero here.
        conn = member->onRefreshData.connect([this] { ++writes; });
        return writes;
    }

    std::shared_ptr<KGUI_CtlObjGeneral> obj = KGUI_CtlObjGeneral::create();
    QX_FieldPtr region, amount, active;
    int writes = 0;
    rt::ScopedConnection conn;
};

TEST_F(CtlObjGeneral, CodedFieldShowsTheNameUnlessTaggedCode)
{
    // Each row starts from a stored N. Without a tag the box shows North with room for 30
    // characters, and typing south in lower case still stores S; with either tag it shows and
    // takes the code itself.
    struct Case {
        QString tag;
        QString shown;
        int maxLength;
        QString typed;
        QString stored;
    } cases[] = {
        {QString(), "North", 30, "south", "S"},
        {"ShowCode", "N", 3, "S", "S"},
        {"code", "N", 3, "S", "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        auto member = CtlMakeMember(region, "N");
        auto ctl = bind(member, "TextBox", c.tag);
        EXPECT_EQ(ctl->text, c.shown);
        EXPECT_EQ(ctl->maxLength, c.maxLength);
        // Showing a value must leave the box unchanged, because leaving a changed box commits it.
        EXPECT_FALSE(ctl->dataChanged);
        ctl->typeText(c.typed);
        ctl->lostFocus();
        EXPECT_EQ(member->Value().toString(), c.stored);
    }
}

TEST_F(CtlObjGeneral, LeavingAnUnchangedBoxWritesNothingAndKeysEditTheText)
{
    auto member = CtlMakeMember(amount, 120);
    auto ctl = bind(member, "TextBox");
    // Counting starts after bind, so the zero below speaks for leaving the box and not for the
    // binding.
    watchWrites(member);
    ctl->lostFocus();
    EXPECT_EQ(writes, 0);

    // Escape puts the stored value back.
    ctl->typeText("999");
    ctl->keyDown(27);
    EXPECT_EQ(ctl->text, "120");
    EXPECT_FALSE(ctl->dataChanged);

    // F2 selects all when nothing is selected, and clears a selection.
    ctl->keyDown(113);
    // The text is 120, so a full selection starts at 0 and is 3 long.
    EXPECT_EQ(ctl->selStart, 0);
    EXPECT_EQ(ctl->selLength, 3);
    ctl->keyDown(113);
    EXPECT_EQ(ctl->selLength, 0);

    // Entering the box selects its text; Enter commits a single-line box and selects the text again.
    ctl->selLength = 0;
    ctl->gotFocus();
    EXPECT_EQ(ctl->selLength, 3);
    ctl->typeText("77");
    // Clearing the selection first means that the length of 2 below, for the text 77, must come
    // from the Enter key.
    ctl->selLength = 0;
    ctl->keyDown(13);
    EXPECT_TRUE(rt::valuesEqual(member->Value(), 77));
    // The count runs from the start of the test, so this one write also shows that neither the
    // first leaving nor Escape wrote anything.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(ctl->selLength, 2);

    // In a multi-line box Enter is a line break.
    ctl->multiLine = true;
    ctl->typeText("78");
    ctl->keyDown(13);
    // The typed 78 stays in the box uncommitted, and the member keeps the 77 from before.
    EXPECT_TRUE(rt::valuesEqual(member->Value(), 77));
}

TEST_F(CtlObjGeneral, ARejectedEntryIsReportedOncePerSecond)
{
    auto member = CtlMakeMember(amount, 120);
    auto ctl = bind(member, "TextBox");
    // 12x cannot be converted for this numeric field, so the member must keep 120 while the error
    // is reported and the focus comes back.
    ctl->typeText("12x");
    ctl->lostFocus();
    EXPECT_EQ(app->reported, QList<int>{18600});
    EXPECT_EQ(ctl->focusCount, 1);
    EXPECT_TRUE(rt::valuesEqual(member->Value(), 120));

    // The report's box took the focus: leaving again in the same second restores the stored value.
    ctl->lostFocus();
    EXPECT_EQ(app->reported.size(), 1);
    EXPECT_EQ(ctl->text, "120");

    // A later attempt is reported again.
    ctl->typeText("abc");
    // Without this step the attempt would fall in the same second as the first report, and the box
    // would be restored to 120 without a second report.
    tick();
    ctl->lostFocus();
    EXPECT_EQ(app->reported.size(), 2);
}

TEST_F(CtlObjGeneral, AMemberInErrorKeepsTheFocus)
{
    auto member = CtlMakeMember(amount, 120);
    // The error is raised in the middle of the commit, during RefreshData, so the control object
    // has to look at the flag after writing. The lambda holds a raw pointer because a shared one,
    // stored in the member's own signal, would keep the member alive.
    auto rule = member->onRefreshData.connect([m = member.get()] {
        if (m->Value().toLong() < 0)
            m->setIsError(true);
    });
    for (const QString type : {"TextBox", "TextButton", "TextBox1"}) {
        SCOPED_TRACE(type.toStdString());
        auto ctl = bind(member, type);
        ctl->typeText("-5");
        // A TextBox commits when it loses the focus, the other two types when they raise change.
        type == "TextBox" ? ctl->lostFocus() : ctl->change();
        EXPECT_EQ(ctl->focusCount, 1);
        EXPECT_EQ(ctl->text, "-5") << "the typed text stays for the user to correct";
        EXPECT_TRUE(app->reported.isEmpty());
        // The member is shared by the three rounds, so its value and error flag are put back, and
        // the clock moves on to keep the same-second rule out of the next round.
        member->setValue(120);
        member->setIsError(false);
        tick();
    }
}

TEST_F(CtlObjGeneral, TextBox1HasNoSameSecondRule)
{
    auto member = CtlMakeMember(amount, 120);
    auto ctl = bind(member, "TextBox1");
    ctl->typeText("x");
    ctl->change();
    ctl->change();
    EXPECT_EQ(app->reported.size(), 2);

    // TextButton has it.
    auto button = bind(member, "TextButton");
    button->typeText("y");
    button->change();
    button->change();
    // The clock has not moved during this test. TextBox1 reported both of its changes, making 2;
    // TextButton reports the first and answers the second by restoring 120, making 3.
    EXPECT_EQ(app->reported.size(), 3);
    EXPECT_EQ(button->text, "120");

    // Leaving unchanged writes nothing; Escape restores.
    watchWrites(member);
    button->change();
    button->typeText("5");
    button->keyDown(27);
    EXPECT_EQ(button->text, "120");
    EXPECT_EQ(writes, 0);
}

TEST_F(CtlObjGeneral, CheckBoxWritesTrueOrZeroAndRefreshDoesNotCommit)
{
    auto member = CtlMakeMember(active, true);
    auto ctl = bind(member, "CheckBox");
    watchWrites(member);
    EXPECT_EQ(ctl->checkValue, 1);
    EXPECT_EQ(ctl->backColor, ctl->containerBackColor);
    EXPECT_EQ(writes, 0) << "showing the value is no click of the user";

    ctl->click();
    EXPECT_TRUE(rt::valuesEqual(member->Value(), 0));
    ctl->click();
    // A checked box is stored as a value equal to -1, not as the 1 that checkValue shows; an
    // unchecked one is stored as 0.
    EXPECT_TRUE(rt::valuesEqual(member->Value(), -1));
    EXPECT_EQ(writes, 2);

    // Blank shows unchecked, as 0 does.
    for (const rt::Variant& v : {rt::Variant::null(), rt::Variant(), rt::Variant(0), rt::Variant(false)}) {
        // The second click left the box checked, so the null value has to clear it. The box
        // follows through the member's RefreshScreen, with no call on obj.
        member->setValue(v);
        member->RefreshScreen();
        EXPECT_EQ(ctl->checkValue, 0) << v.typeName().toStdString();
    }
}

TEST_F(CtlObjGeneral, CheckBoxOfAReadOnlyMemberCannotChangeIt)
{
    auto member = CtlMakeMember(active, true, false);
    auto ctl = bind(member, "CheckBox");
    EXPECT_FALSE(ctl->enabled);
    watchWrites(member);
    // A click on the disabled box must neither write to the member nor leave the box showing
    // something else than the stored value.
    ctl->click();
    EXPECT_TRUE(rt::valuesEqual(member->Value(), -1));
    EXPECT_EQ(ctl->checkValue, 1) << "the box shows the stored value again";
    EXPECT_EQ(writes, 0);
}

TEST_F(CtlObjGeneral, LockLabelAndStyleFollowTheMember)
{
    auto member = CtlMakeMember(amount, 5, false);
    member->setIsMandatory(true);
    member->setStyle(QStringLiteral("Warn"));
    auto style = rt::Collection::create();
    style->Add(rt::Variant(0x0000FF), QStringLiteral("ForeColor"));
    style->Add(rt::Variant(true), QStringLiteral("FontBold"));
    // The member's style Warn is looked up under the prefix Style:, so the entry has to exist
    // before bind makes the first Refresh.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("Style:Warn"), style);

    auto ctl = bind(member, "TextBox");
    EXPECT_TRUE(ctl->locked);
    EXPECT_TRUE(ctl->labelBold);
    EXPECT_EQ(ctl->foreColor, 0x0000FFu);
    EXPECT_EQ(ctl->font.Bold, std::optional<bool>(true));
    EXPECT_EQ(ctl->font.Name, std::optional<QString>(QStringLiteral("Arial"))) << "parts not in the style stay";
    EXPECT_EQ(ctl->backColor, KGUI_BoundControl::vbWindowBackground) << "a text box keeps its colour";

    member->setIsUpdateable(true);
    member->setIsMandatory(false);
    member->RefreshScreen();
    EXPECT_FALSE(ctl->locked);
    EXPECT_FALSE(ctl->labelBold);

    // A control of another kind shows the state by colour; a missing label or style is no error.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("Style:Warn"), nullptr);
    auto other = std::make_shared<CtlFakeControl>("Amount", "Label");
    // With no label and no locked state to set, the background has to carry the information: the
    // container's colour for read-only, the window background for updateable.
    other->hasLabel = false;
    other->hasLocked = false;
    obj->Connect(member, other);
    member->setIsUpdateable(false);
    obj->Refresh();
    EXPECT_EQ(other->backColor, other->containerBackColor);
    member->setIsUpdateable(true);
    obj->Refresh();
    EXPECT_EQ(other->backColor, KGUI_BoundControl::vbWindowBackground);

    // Without a member the control is made read-only.
    auto unbound = std::make_shared<CtlFakeControl>("Amount", "TextBox");
    obj->Connect(nullptr, unbound);
    obj->Refresh();
    EXPECT_TRUE(unbound->locked);
    EXPECT_FALSE(unbound->tabStop);
    EXPECT_EQ(unbound->backColor, unbound->containerBackColor);
    EXPECT_EQ(obj->Name(), "Amount");
}

TEST_F(CtlObjGeneral, DisconnectStopsFollowingTheMember)
{
    auto member = CtlMakeMember(amount, 5);
    auto ctl = bind(member, "TextBox");
    obj->Disconnect();
    member->setValue(6);
    member->RefreshScreen();
    EXPECT_EQ(ctl->text, "5");
    // The control's handler has to go as well as the member's signals, or leaving the box would
    // still reach the control object.
    EXPECT_FALSE(ctl->handlers.LostFocus);
}

// The FileRefArea parameter points at a temporary folder holding letter.txt, and the field's
// subtype, FileRef or URL, decides what a double click does.
class CtlObjReferences : public CtlObjGeneral {
protected:
    void SetUp() override
    {
        CtlObjGeneral::SetUp();
        // A fatal failure here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(refs.isValid());
        session->parameters[QStringLiteral("FileRefArea")] = refs.path();
        QFile f(refs.filePath(QStringLiteral("letter.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is closed when f goes out of scope at the end of SetUp, so the text is written
        // before a test uses it.
        f.write("x");
        doc = addField(QStringLiteral("Document"), 10, 100, QString(), QStringLiteral("FileRef"));
        site = addField(QStringLiteral("Site"), 10, 100, QString(), QStringLiteral("URL"));
    }
    QTemporaryDir refs;
    QX_FieldPtr doc, site;
};

TEST_F(CtlObjReferences, ABlankFileReferenceIsChosenInsideTheFolder)
{
    auto member = CtlMakeMember(doc, rt::Variant::null());
    auto ctl = bind(member, "TextButton");
    // The answer is queued before the double click because the dialog is answered within that
    // call.
    host.fileDialog->answers.enqueue({refs.filePath(QStringLiteral("letter.txt"))});
    ctl->dblClick();
    // The dialog returns the full path, but the member stores only the part below the reference
    // folder. Opening it later joins the two again.
    EXPECT_EQ(member->Value().toString(), "letter.txt");
    EXPECT_EQ(ctl->text, "letter.txt");
    ASSERT_EQ(host.fileDialog->requests.size(), 1);
    EXPECT_EQ(host.fileDialog->requests[0].title, "Select a file");

    // Now it holds one: the double click opens it.
    ctl->dblClick();
    ASSERT_EQ(host.desktopOpen->opened.size(), 1);
    EXPECT_TRUE(host.desktopOpen->opened[0].endsWith("/letter.txt"));
    EXPECT_EQ(member->Value().toString(), "letter.txt");
}

TEST_F(CtlObjReferences, AReadOnlyReferenceOpensButIsNotChosen)
{
    auto member = CtlMakeMember(doc, rt::Variant::null(), false);
    auto ctl = bind(member, "TextButton");
    ctl->dblClick();
    EXPECT_TRUE(host.fileDialog->requests.isEmpty());
    // Being read-only stops the user from choosing a file, not the code from setting one, and a
    // reference that is set can still be opened.
    member->setValue("letter.txt");
    ctl->dblClick();
    EXPECT_EQ(host.desktopOpen->opened.size(), 1);
}

TEST_F(CtlObjReferences, WebAddressesOpenAndABlankOneIsReported)
{
    auto member = CtlMakeMember(site, rt::Variant::null());
    auto ctl = bind(member, "TextButton");
    ctl->dblClick();
    EXPECT_EQ(app->reported, QList<int>{19666});
    member->setValue("https://example.org/a");
    ctl->dblClick();
    EXPECT_EQ(host.desktopOpen->opened, QStringList{"https://example.org/a"});

    // Other subtypes, and a member without field, do nothing.
    auto plain = CtlMakeMember(amount, 5);
    bind(plain, "TextButton")->dblClick();
    auto noField = CtlMakeMember(nullptr, 5);
    bind(noField, "TextButton")->dblClick();
    // Both counts are still 1 from the two clicks on the web address, so the plain number and the
    // member without a field added nothing.
    EXPECT_EQ(app->reported.size(), 1);
    EXPECT_EQ(host.desktopOpen->opened.size(), 1);
}

TEST_F(CtlObjGeneral, MadeByTheObjectFactoryByName)
{
    rt::ComponentRegistry registry;
    KGUI_ControlsSetup::Register(registry);
    auto made = std::dynamic_pointer_cast<KGUI_IControlObject>(registry.create(QStringLiteral("Orvo2.KGUI_CtlObjGeneral")));
    ASSERT_TRUE(made);
    // The different spelling of upper and lower case shows that the registry ignores case in
    // names.
    auto combo = std::dynamic_pointer_cast<KGUI_IControlObject>(registry.create(QStringLiteral("orvo2.kgui_ctlobjsherCombo")));
    ASSERT_TRUE(combo);
    auto member = CtlMakeMember(amount, 42);
    auto ctl = std::make_shared<CtlFakeControl>("Amount", "TextBox");
    // Connect is called by its name at run time, which needs the rt::Object side of the instance,
    // hence the cast from the interface.
    rt::CallByName(std::dynamic_pointer_cast<rt::Object>(made), QStringLiteral("Connect"), rt::CallType::Method,
                   {rt::Variant(member), rt::Variant(rt::ObjectPtr(ctl))});
    made->Refresh();
    EXPECT_EQ(ctl->text, "42");
}

}  // namespace
