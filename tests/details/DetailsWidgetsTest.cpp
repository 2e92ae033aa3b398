// The details view on real widgets (offscreen): a customer window of line edits, labels, push buttons
// and a list of the customer's contacts, driven by the user's typing and clicks over the fixture
// database, and drawn to a picture for a look at it.
#include "details/DetailsFixture.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_QtFormHost.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <iostream>

using namespace detailstest;

namespace {

// Sends the event straight to the widget instead of moving the focus, so it needs no active
// window. sendEvent delivers at once: whatever the widget does on losing the focus is done when
// this returns.
void leave(QWidget* target)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(target, &out);
}

// The user replaces the text of a line edit and leaves it.
void typeInto(QLineEdit* edit, const QString& text)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &in);
    // With the old text selected, the first character typed replaces it; without this the new text
    // would be inserted into the old. An empty text sends no key at all, so the old content would
    // stay.
    edit->selectAll();
    for (QChar ch : text) {
        // The key code is 0 because a line edit inserts the event's text, not its key. "Bradford"
        // is sent as eight separate presses.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
    leave(edit);
}

// A test calls build() first, since the form is empty and host is null until then, and calls
// runQueue() itself whenever queued list requests should be carried out.
class DetailsWidgetsTest : public DetailsTest {
protected:
    void SetUp() override
    {
        DetailsTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be asked for
        // here before anything is installed on top.
        if (HasFatalFailure())
            return;
        KGUI_ViewWidgets::Install();
        gui->realLists = true;
        KGUI_ListEdit::setDefaultRecordSetOpener([this](const OP_DescriptionPtr& d, OP_ExpressionsPtr& outs) {
            return openRows(d, outs);
        });
    }
    void TearDown() override
    {
        // The opener is static and captures this fixture, so it must be gone before the fixture
        // is.
        KGUI_ListEdit::setDefaultRecordSetOpener(nullptr);
        KGUI_ViewWidgets::Uninstall();
        DetailsTest::TearDown();
    }

    // The customer window: a row per field with its label, the record label, the button bar and
    // the contacts list.
    void build()
    {
        form.setObjectName(QStringLiteral("frmDetails2"));
        form.setWindowTitle(QStringLiteral("Customer"));
        form.resize(460, 330);
        int top = 12;
        // The first pair is spelt out to give the list its element type; the braces after it
        // follow that type.
        for (const auto& [name, caption] : {std::pair{"Customer", "Customer"}, {"Customer_Name", "Customer Name"}, {"City", "City"}}) {
            auto* label = new QLabel(QLatin1String(caption), &form);
            label->setObjectName(QStringLiteral("lbl_") + QLatin1String(name));
            label->setGeometry(12, top + 3, 110, 18);
            auto* edit = new QLineEdit(&form);
            edit->setObjectName(QLatin1String(name));
            edit->setGeometry(126, top, 320, 22);
            // The rows stand at 12, 42 and 72, which leaves 102 for the contacts grid and, 122
            // further down, 224 for the button bar.
            top += 30;
        }
        auto* contactsLabel = new QLabel(QStringLiteral("Contacts"), &form);
        contactsLabel->setObjectName(QStringLiteral("lbl_Contacts"));
        contactsLabel->setGeometry(12, top + 3, 110, 18);
        grid = new SSDBGridWidget(QStringLiteral("Contacts"), &form);
        grid->setProperty("Tag", QStringLiteral("get (Contact_Name) @(Customer=?)"));
        grid->setGeometry(126, top, 320, 110);
        top += 122;
        auto* index = new QLabel(&form);
        index->setObjectName(QStringLiteral("RecIndex"));
        index->setGeometry(12, top + 4, 40, 18);
        int left = 50;
        for (const auto& [name, caption] : {std::pair{"cmdFirst", "<<"}, {"cmdPrev", "<"}, {"cmdNext", ">"}, {"cmdLast", ">>"},
                                            {"cmdAdd", "&Add"}, {"cmdSave", "&Save"}, {"cmdDelete", "&Delete"},
                                            {"cmdClose", "&Close"}}) {
            auto* b = new QPushButton(QLatin1String(caption), &form);
            b->setObjectName(QLatin1String(name));
            // The size counts the ampersand: "<<" has 2 characters and gets 30, "&Add" has 4 and
            // gets 58. With gaps of 4 the last button ends at 430, inside the form's 460.
            const int width = QLatin1String(caption).size() <= 2 ? 30 : 58;
            b->setGeometry(left, top, width, 26);
            left += width + 4;
        }
        host = KGUI_QtFormHost::create(&form);
    }
    // Gives null for a name that build() did not create, and the callers use the result unchecked.
    QLineEdit* edit(const char* name) { return form.findChild<QLineEdit*>(QLatin1String(name)); }
    QPushButton* button(const char* name) { return form.findChild<QPushButton*>(QLatin1String(name)); }
    QString texts() { return edit("Customer")->text() + "|" + edit("Customer_Name")->text() + "|" + edit("City")->text(); }
    // The refresh queue's work: every queued "cmdShow" shown in its list.
    void runQueue(const std::shared_ptr<KGUI_DetailsView>& view)
    {
        for (const QString& request : queue->requests) {
            // Part 0 names the list and part 2 holds the enquiry text. value() gives an empty
            // string for a part that is absent, so a short request shows an empty description
            // instead of failing.
            const QStringList parts = request.split(QLatin1Char('\t'));
            if (auto list = std::dynamic_pointer_cast<KGUI_ListEdit>(view->SubView(parts.value(0))))
                list->Show(parts.value(2).isEmpty() ? OP_Description::create() : enquiry(parts.value(2)));
        }
        queue->requests.clear();
    }
    // Walks the list's own recordset and leaves it at the end. Rows whose name starts with "Total"
    // are skipped, and a list without data gives an empty result, so a comparison fails rather
    // than crashes.
    QStringList contacts(const std::shared_ptr<KGUI_DetailsView>& view)
    {
        QStringList out;
        auto list = std::dynamic_pointer_cast<KGUI_ListEdit>(view->SubView("Contacts"));
        if (!list || !list->DataRs)
            return out;
        for (list->DataRs->MoveFirst(); !list->DataRs->Eof(); list->DataRs->MoveNext())
            if (const QString name = list->DataRs->Fields()->item(1)->Value().toString(); !name.startsWith("Total"))
                out << name;
        return out;
    }

    // Owns the widgets made in build(), grid included. Being declared before host, it is destroyed
    // after the fixture's reference to the host is released.
    QWidget form;
    SSDBGridWidget* grid = nullptr;
    std::shared_ptr<KGUI_QtFormHost> host;
};

TEST_F(DetailsWidgetsTest, ACustomerWindowOnWidgets)
{
    build();
    EXPECT_EQ(host->ControlType("cmdSave"), "CommandButton");
    EXPECT_EQ(host->ControlType("Contacts"), "SSDBGrid");
    EXPECT_EQ(host->ControlType("City"), "TextBox");
    auto view = KGUI_DetailsView::create();
    views << view;
    view->Initialise(host);
    view->SetObjectToEdit(editorOf("Customer"));
    view->Show(enquiry("get (Customer Details (Customer_Name, City))"));
    runQueue(view);
    EXPECT_EQ(texts(), "1|Harbour Supplies|Leeds");
    EXPECT_EQ(form.findChild<QLabel*>("RecIndex")->text(), "1");
    EXPECT_FALSE(button("cmdPrev")->isEnabled());
    EXPECT_TRUE(button("cmdNext")->isEnabled());
    EXPECT_EQ(contacts(view), QStringList{"Ann Shaw"});

    // The user edits the city and saves with the button.
    typeInto(edit("City"), "Bradford");
    EXPECT_TRUE(view->Dirty());
    button("cmdSave")->click();
    // Read from the table, because the line edit would show the typed city even if nothing had
    // been saved.
    EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer=1"), "Bradford");
    EXPECT_FALSE(view->Dirty());

    // Moving on shows the next customer and his contacts.
    button("cmdNext")->click();
    runQueue(view);
    EXPECT_EQ(texts(), "2|Brook Farm|York");
    EXPECT_EQ(contacts(view), QStringList{"Bob Hale"});
    EXPECT_TRUE(button("cmdPrev")->isEnabled());

    // A new record: moving buttons hidden, Close becomes Cancel and Escape abandons it.
    button("cmdAdd")->click();
    // The form has not been shown yet, so isVisible() would be false for every button; isHidden()
    // tells the ones hidden explicitly.
    EXPECT_TRUE(button("cmdNext")->isHidden());
    EXPECT_EQ(button("cmdClose")->text(), "Cancel");
    EXPECT_EQ(form.findChild<QLabel*>("RecIndex")->text(), "New");
    EXPECT_EQ(texts(), "||");
    // The same button now cancels: the window stays and customer 2 returns.
    button("cmdClose")->click();
    EXPECT_EQ(texts(), "2|Brook Farm|York");
    EXPECT_EQ(button("cmdClose")->text(), "&Close");

    // Back on the first record for the picture.
    button("cmdFirst")->click();
    runQueue(view);
    form.show();
    edit("City")->setFocus();
    edit("City")->deselect();
    // Lets the pending show and focus events be handled before the form is drawn.
    QCoreApplication::processEvents();
    // Bradford instead of Leeds: the saved city survives moving away and back.
    EXPECT_EQ(texts(), "1|Harbour Supplies|Bradford");
    const QString path = QStringLiteral("/tmp/details.png");
    ASSERT_TRUE(form.grab().save(path));
    std::cerr << "screenshot: " << path.toStdString() << '\n';
    EXPECT_TRUE(gui->reported.isEmpty()) << gui->reportedTexts.join(", ").toStdString();
}

}  // namespace
