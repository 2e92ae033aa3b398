// Control objects on real widgets (offscreen): a line edit, a check box, the TextButton and the
// data-widgets combo through their handles, the object factory choosing by control type, and a
// details-like window drawn to a picture.
#include "framework/CtlObjFixture.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/core/clsApplication.h"
#include "framework/views/KGUI_ControlsSetup.h"
#include "framework/views/KGUI_CtlObjGeneral.h"
#include "framework/views/KGUI_CtlObjSherCombo.h"
#include "framework/views/KGUI_QtBoundControl.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/TextBox1.h"
#include "framework/views/TextButton.h"
#include "platform/runtime/Components.h"
#include "platform/widgets/SSDBComboWidget.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Runs the control objects against real Qt widgets, so a QApplication must exist. A widget is
// wrapped in a handle, a control object connects a data member to that handle, and Refresh carries
// the member's value and state to the widget. key and leave send events straight to a widget, so
// typing and leaving can be played on a form that is not shown, and the edits travel back to the
// member. The last test puts the bound controls together in one window and saves a picture of it.
void key(QWidget* target, Qt::Key k, const QString& text = QString())
{
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and the result can be tested right after the call.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void leave(QWidget* target)
{
    // The widget gets this event whether or not it had the focus. The tab reason makes it an
    // ordinary move to another control, not a popup or a change of window.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(target, &out);
}

class CtlObjWidgets : public CtlObjFixture {
protected:
    void SetUp() override
    {
        CtlObjFixture::SetUp();
        // This comes after the base SetUp, which resets KGUI_Interface; TearDown undoes the two in
        // reverse order.
        KGUI_ViewWidgets::Install();
        amount = addField(QStringLiteral("Amount"), 4, 6);
        active = addField(QStringLiteral("Active"), 1, 1);
    }
    void TearDown() override
    {
        KGUI_ViewWidgets::Uninstall();
        CtlObjFixture::TearDown();
    }
    QX_FieldPtr amount, active;
};

TEST_F(CtlObjWidgets, ALineEditIsATextBox)
{
    // The form owns the widgets created with it as parent and deletes them when it leaves scope,
    // so the tests do not delete them.
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Amount"), &form);
    // No buddy is set, so the name, lbl_ followed by the control's own name, is what ties the
    // label to the edit. The bold font expected below depends on it.
    label->setObjectName(QStringLiteral("lbl_Amount"));
    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("Amount"));
    auto member = CtlMakeMember(amount, 15);
    member->setIsMandatory(true);

    auto handle = KGUI_QtBoundControl::For(edit);
    EXPECT_EQ(handle, KGUI_QtBoundControl::For(edit)) << "one handle per control";
    EXPECT_EQ(handle->className(), "TextBox");
    auto obj = KGUI_CtlObjGeneral::create();
    // The handle is fetched through KGUI_Interface here, while the other tests that connect a
    // widget call For directly.
    obj->Connect(member, KGUI_Interface::instance().HandleFor(edit));
    obj->Refresh();
    EXPECT_EQ(edit->text(), "15");
    EXPECT_EQ(edit->maxLength(), 6);
    EXPECT_TRUE(label->font().bold());
    EXPECT_FALSE(edit->isReadOnly());

    // End puts the cursor behind the text and drops any selection, so the 0 is appended and 15
    // becomes 150 instead of being replaced.
    key(edit, Qt::Key_End);
    key(edit, Qt::Key_0, "0");
    EXPECT_EQ(edit->text(), "150");
    leave(edit);
    EXPECT_TRUE(rt::valuesEqual(member->Value(), 150));

    // The 9 is typed but not committed, so Escape goes back to 150, the value stored on leaving,
    // and not to the 15 from the start.
    key(edit, Qt::Key_9, "9");
    key(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "150");

    member->setIsUpdateable(false);
    member->RefreshScreen();
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus) << "Refresh locks, it does not take the tab stop";
}

TEST_F(CtlObjWidgets, LockingWidgets)
{
    QWidget form;
    // This constructor derives the window colour from the grey it is given, so the form differs
    // from the usual white of an edit and the locked controls can be seen to take its colour.
    form.setPalette(QPalette(QColor(0xC0, 0xC0, 0xC0)));
    auto* edit = new QLineEdit(&form);
    auto* box = new QCheckBox(&form);
    auto* combo = new SSDBComboWidget(QStringLiteral("Region"), &form);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(box), static_cast<QWidget*>(combo)})
        KGUI_QtBoundControl::LockControl(w);
    EXPECT_TRUE(edit->isReadOnly());
    // Click focus leaves the box out of the tab order but lets the user still click into it, for
    // instance to copy the text.
    EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus) << "no tab stop";
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0)) << "the container's colour";
    // A check box has no read-only state, so locking disables it.
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(combo->combo()->Enabled());
    // The three parts of this grey are equal, so the number is the same whichever order the colour
    // parts are stored in.
    EXPECT_EQ(combo->combo()->BackColor(), 0xC0C0C0u);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(box), static_cast<QWidget*>(combo)})
        KGUI_QtBoundControl::UnlockControl(w);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(combo->combo()->BackColor(), KGUI_BoundControl::vbWindowBackground);
}

TEST_F(CtlObjWidgets, ACheckBoxWritesTheUsersClickOnly)
{
    QWidget form;
    auto* box = new QCheckBox(QStringLiteral("Active"), &form);
    box->setObjectName(QStringLiteral("Active"));
    auto member = CtlMakeMember(active, false);
    int writes = 0;
    auto watch = member->onRefreshData.connect([&] { ++writes; });
    auto obj = KGUI_CtlObjGeneral::create();
    obj->Connect(member, KGUI_QtBoundControl::For(box));
    // The member changes from false to true in code, so Refresh has to check the box, and that
    // change must not be taken for a click of the user.
    member->setValue(true);
    obj->Refresh();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(writes, 0);
    // The box is checked at this point, so the click clears it and 0 is written.
    box->click();
    EXPECT_TRUE(rt::valuesEqual(member->Value(), 0));
    EXPECT_EQ(writes, 1);

    member->setIsUpdateable(false);
    obj->Refresh();
    EXPECT_FALSE(box->isEnabled());
    // Qt ignores click on a disabled button, but setChecked still changes the box and signals it.
    // The control object must then keep the member at 0 and clear the box again.
    box->setChecked(true);  // whatever happens to the box
    EXPECT_TRUE(rt::valuesEqual(member->Value(), 0));
    EXPECT_FALSE(box->isChecked());
}

TEST_F(CtlObjWidgets, TheButtonOfATextButtonOpensItsAddress)
{
    auto site = addField(QStringLiteral("Site"), 10, 80, QString(), QStringLiteral("URL"));
    QWidget form;
    auto* button = new TextButton(&form);
    button->setObjectName(QStringLiteral("Site"));
    auto member = CtlMakeMember(site, "https://example.org");
    auto obj = KGUI_CtlObjGeneral::create();
    obj->Connect(member, KGUI_QtBoundControl::For(button));
    obj->Refresh();
    EXPECT_EQ(button->Text(), "https://example.org");
    EXPECT_EQ(button->MaxLength(), 80);
    // The small button inside the widget does what a double click does on the fake TextButton: it
    // opens the member's address.
    button->cmd()->click();
    EXPECT_EQ(host.desktopOpen->opened, QStringList{"https://example.org"});
}

TEST_F(CtlObjWidgets, TheFactoryChoosesTheControlObjectByType)
{
    // The factory is given no registry of its own, so the control objects are registered in the
    // shared instance.
    KGUI_ControlsSetup::Register(rt::ComponentRegistry::instance());
    auto factory = clsApplication::create();
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* text = new TextBox1(&form);
    auto* combo = new SSDBComboWidget(QStringLiteral("Region"), &form);
    auto* label = new QLabel(&form);
    // The requested name is the same for each widget, so the handle's control type alone decides
    // which class is made.
    auto made = [&](QWidget* w) { return factory->CreateObject(QStringLiteral("KGUI_IControlObject"), KGUI_QtBoundControl::For(w)); };
    EXPECT_TRUE(std::dynamic_pointer_cast<KGUI_CtlObjGeneral>(made(edit)));
    EXPECT_TRUE(std::dynamic_pointer_cast<KGUI_CtlObjGeneral>(made(text)));
    EXPECT_TRUE(std::dynamic_pointer_cast<KGUI_CtlObjSherCombo>(made(combo)));
    // A plain label has no control object, and the factory answers with null instead of failing.
    EXPECT_FALSE(made(label));
}

// A details-like window with every kind of bound control, a button bar and a footnote, drawn to a
// picture for a look at it.
TEST_F(CtlObjWidgets, ADetailsWindowWithEveryControl)
{
    auto customer = addField(QStringLiteral("Customer"), 4, 8);
    auto surname = addField(QStringLiteral("Surname"), 10, 30);
    auto region = addField(QStringLiteral("Region"), 10, 2, QStringLiteral("tblRegion"));
    addField(QStringLiteral("Region_Name"), 10, 14);
    auto notes = addField(QStringLiteral("Notes"), 12, 200);
    auto document = addField(QStringLiteral("Document"), 10, 100, QString(), QStringLiteral("FileRef"));
    auto site = addField(QStringLiteral("Site"), 10, 100, QString(), QStringLiteral("URL"));
    convert->codes[QStringLiteral("Region")] = {{QStringLiteral("N"), QStringLiteral("North")}};
    // The field's Description attribute is what the bound box shows as its tooltip, as tested
    // below.
    surname->attributes()->Add(rt::Variant("The customer's family name"), QStringLiteral("Description"));
    auto style = rt::Collection::create();
    style->Add(rt::Variant(0x000080), QStringLiteral("ForeColor"));
    style->Add(rt::Variant(true), QStringLiteral("FontBold"));
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("Style:Key"), style);
    // The seven values of a row line up with the seven column names. This global and Style:Key are
    // cleared by name in the base TearDown, so a further global set here would have to be added to
    // that list.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"),
                                 CtlFakeRecordset::create({"Menu", "Name", "Command", "params", "Caption", "HelpText", "Title"},
                                                       {{"Menu_Customer", "Sales", "cmdListView", "", "&Sales", "", ""},
                                                        {"Menu_Customer", "Calls", "cmdListView", "", "C&alls", "", ""}}));

    QWidget form;
    form.setObjectName(QStringLiteral("frmDetails2"));
    form.setWindowTitle(QStringLiteral("Customer 1042"));
    form.resize(520, 330);
    form.setAutoFillBackground(true);
    auto* bar = new QWidget(&form);
    // BuildButtonBar is given the form and not the bar, so the bar must exist under this name
    // before that call.
    bar->setObjectName(QStringLiteral("PicButtonBar"));
    bar->setGeometry(8, 8, 504, 26);

    struct Row {
        QString name;
        QString caption;
        QWidget* control;
        int height;
    };
    auto* customerBox = new QLineEdit(&form);
    auto* surnameBox = new QLineEdit(&form);
    auto* regionCombo = new SSDBComboWidget(QStringLiteral("Region"), &form);
    auto* notesBox = new TextBox1(&form);
    auto* documentBox = new TextButton(&form);
    auto* siteBox = new TextButton(&form);
    auto* activeBox = new QCheckBox(QStringLiteral("Active customer"), &form);
    const QList<Row> rows{{"Customer", "Customer", customerBox, 22}, {"Surname", "Surname", surnameBox, 22},
                          {"Region", "Region", regionCombo, 22},      {"Notes", "Notes", notesBox, 44},
                          {"Document", "Document", documentBox, 24}, {"Site", "Web site", siteBox, 24},
                          {"Active", "", activeBox, 22}};
    // The button bar ends at 34, and each row adds its height plus a gap of 6: Customer is at 44,
    // Surname at 72, Region at 100, Notes at 128 and Document at 178. The last row ends at 260,
    // inside the height of 330.
    int top = 44;
    for (const Row& r : rows) {
        r.control->setObjectName(r.name);
        // The check box carries its own text, so its row gets a label with an empty caption.
        auto* label = new QLabel(r.caption, &form);
        label->setObjectName(QStringLiteral("lbl_") + r.name);
        label->setGeometry(12, top + 3, 90, 18);
        r.control->setGeometry(110, top, r.name == "Region" ? 160 : 390, r.height);
        top += r.height + 6;
    }
    auto* footNote = new QLabel(QStringLiteral("Fields in bold must be filled in"), &form);
    footNote->setObjectName(QStringLiteral("lblFootNote"));

    // This list keeps the control objects alive until the test ends, because obj is a local of the
    // lambda.
    QList<std::shared_ptr<KGUI_IControlObject>> objects;
    auto bindTo = [&](QWidget* w, const QX_DataMemberPtr& m, bool combo = false) {
        std::shared_ptr<KGUI_IControlObject> obj;
        if (combo)
            obj = KGUI_CtlObjSherCombo::create();
        else
            obj = KGUI_CtlObjGeneral::create();
        obj->Connect(m, KGUI_QtBoundControl::For(w));
        obj->Refresh();
        objects << obj;
    };
    // Within this test the name hides the function key. The member is not updateable, which is why
    // the customer box is read-only below.
    auto key = CtlMakeMember(customer, 1042, false);
    key->setStyle(QStringLiteral("Key"));
    auto name = CtlMakeMember(surname, "Fairweather");
    name->setIsMandatory(true);
    auto reg = CtlMakeMember(region, "N");
    reg->setIsMandatory(true);
    // Styles and mandatory flags are set before binding, because bindTo refreshes once and nothing
    // refreshes the controls afterwards.
    bindTo(customerBox, key);
    bindTo(surnameBox, name);
    bindTo(regionCombo, reg, true);
    bindTo(notesBox, CtlMakeMember(notes, "Prefers calls in the morning.\r\nPays by transfer."));
    // The reference is only shown and never opened here, so the file need not exist.
    bindTo(documentBox, CtlMakeMember(document, "contracts/fairweather.pdf"));
    bindTo(siteBox, CtlMakeMember(site, "https://fairweather.example"));
    bindTo(activeBox, CtlMakeMember(active, true));

    KGUI_ViewWidgets::BuildButtonBar(&form, QStringLiteral("Customer"),
                                     [] {
                                         auto p = rt::Collection::create();
                                         // The list is flat, with each command followed by its
                                         // caption: cmdSave with &Save, then cmdClose with &Close.
                                         for (const char* s : {"cmdSave", "&Save", "cmdClose", "&Close"})
                                             p->Add(rt::Variant(s));
                                         return p;
                                     }(),
                                     nullptr, nullptr);
    // The width is passed at 15 units to the pixel, so 520 becomes 7800.
    KGUI_ViewWidgets::LayoutFootNote(footNote, form.width() * 15);

    EXPECT_TRUE(customerBox->isReadOnly());
    EXPECT_TRUE(form.findChild<QLabel*>("lbl_Surname")->font().bold());
    EXPECT_EQ(regionCombo->combo()->Text(), "North");
    EXPECT_EQ(surnameBox->toolTip(), "The customer's family name");
    // The button's name is RightClick followed by the Name column of the menu row, here Sales.
    EXPECT_TRUE(form.findChild<QPushButton*>("RightClickSales"));

    form.show();
    surnameBox->setFocus();
    // Entering a box selects its text, so the selection is cleared after setFocus and not before
    // it.
    surnameBox->deselect();
    QCoreApplication::processEvents();
    // The folder is taken from the program's own place, so the picture does not depend on the
    // working directory.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("details_controls.png"));
    // The file suffix selects the PNG format. The result of mkpath is not looked at, so a folder
    // that cannot be made shows up here as a failed save.
    ASSERT_TRUE(form.grab().save(path));
    std::cerr << "screenshot: " << path.toStdString() << '\n';
}

}  // namespace
