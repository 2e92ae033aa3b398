// The three picker windows on screen (offscreen platform): names, captions, sizes and buttons; the
// user's clicks while each is shown modally; the check box that moves the buttons down. With
// CB_SHOT_DIR set each window is also saved as a picture there.
#include "contacts/app/frmMergeContact.h"
#include "contacts/app/frmSelectContact.h"
#include "contacts/app/frmSelectRecord.h"
#include "customers/CustomerEditorFixture.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/widgets/SSDBCombo.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

using namespace Clientbook;

// The folder must exist already, since save() does not create it. Its result is not looked at, so
// a picture that cannot be written does not fail the test.
void shot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("CB_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Runs the steps one after the other from the event loop while a window is shown modally.
void whileShown(std::vector<std::function<void()>> steps)
{
    // The steps move to the heap because whileShown returns before the first of them runs.
    // Whatever they capture by reference, such as the window, must still be there when they run.
    auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    // The function is held by a pointer that it also captures, so that it can queue its own next
    // call. That circle keeps it alive between steps and has to be broken at the end.
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [shared, next](size_t i) {
        if (i >= shared->size()) {
            *next = nullptr;
            // Clearing *next has destroyed the lambda being run together with its captures, so
            // nothing captured may be touched between there and this return.
            return;
        }
        // The timer fires only once an event loop runs, which is the one inside the modal call the
        // test makes next. So whileShown comes before ShowList, and the step that closes the
        // window comes last: a later one would wait for some other event loop.
        QTimer::singleShot(0, [shared, next, i] {
            (*shared)[i]();
            if (*next)
                (*next)(i + 1);
        });
    };
    (*next)(0);
}

class PickerWindowsTest : public CustomerEditorFixture {
protected:
    void SetUp() override
    {
        CustomerEditorFixture::SetUp();
        // Customers 1 and 2 differ in nothing but their key, so an enquiry by name and postcode
        // finds both and only the key tells which was picked.
        open({"INSERT INTO Customer (Customer, Customer_Name, City, CPostCode) VALUES (1, 'Brook Farm', 'Larkspur', 'LF1 4AB'), "
              "(2, 'Brook Farm', 'Larkspur', 'LF1 4AB'), (3, 'Fen Mill', 'Ashby', 'TW2 9ZZ')"});
    }
    static OP_ExpressionsPtr fixedOf(const char* enquiry)
    {
        return std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QLatin1String(enquiry)))->Fixed();
    }
    static void selectRow(SSDBGridWidget* grid, int bookmark)
    {
        // Takes a bookmark, not a row index, and adds to the selection without a click, so rows
        // selected earlier stay selected.
        grid->grid()->SelBookmarks().Add(rt::Variant(bookmark));
    }
    // The customer key the picker chose, 0 when none.
    static long chosenCustomer(frmSelectRecord& w)
    {
        if (!w.Fixed())
            return 0;
        // The key is read from the normalised form, by the name Customer. If there is no such
        // form, a null goes on to the next call and the answer comes from the test for an empty
        // key.
        const OP_ExpressionsPtr normal = OP_Lib::OP_NormaliseFixed(w.Fixed());
        const rt::Variant key = OP_Lib::OP_GetSoleValueFromFixed(normal ? normal->item(QStringLiteral("Customer")) : nullptr);
        // 0 can stand for no choice because the customers set up here have keys 1 to 3.
        return key.isNull() || key.isEmpty() ? 0 : key.toLong();
    }
};

TEST_F(PickerWindowsTest, TheRecordPickerListsTheMatchesAndKeepsOpenUntilARowIsChosen)
{
    frmSelectRecord w;
    EXPECT_EQ(w.objectName(), "frmSelectRecord");
    EXPECT_EQ(w.windowTitle(), "Select Record");
    // The 8790 x 4320 twips of the layout test at 15 twips to the pixel: 8790 / 15 = 586 and 4320
    // / 15 = 288.
    EXPECT_EQ(w.size(), QSize(586, 288));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.GridWidget->objectName(), "Grid");
    // The layout's 120 and 960 twips in pixels: 120 / 15 = 8 and 960 / 15 = 64.
    EXPECT_EQ(w.GridWidget->geometry().topLeft(), QPoint(8, 64));
    EXPECT_EQ(w.Label1->geometry(), QRect(8, 8, 553, 49));
    EXPECT_EQ(w.cmdLink->text(), "&Use this record");
    EXPECT_TRUE(w.cmdLink->isDefault());
    EXPECT_EQ(w.cmdCreateNew->text(), "&Create New");
    EXPECT_EQ(w.cmdCancel->text(), "Cancel");
    EXPECT_EQ(w.TreatSame->text(), "Treat remaining records similarly");
    // isHidden() rather than isVisible(), which would be false for every child while the window
    // itself is not yet shown.
    EXPECT_TRUE(w.TreatSame->isHidden());
    EXPECT_EQ(w.cmdLink->y(), w.cmdCreateNew->y());
    EXPECT_EQ(w.cmdLink->y(), w.cmdCancel->y());

    // Nothing selected: the row that carries the row marker (the first) is the one used.
    int shownRows = 0;
    rt::Variant marked;
    host.messageBox->prompts.clear();
    whileShown({
        [&] { shot(&w, "frmSelectRecord"); },
        [&] {
            // Rows and marker are read before the click, while the list is still on screen.
            shownRows = int(w.GridWidget->grid()->Rows());
            marked = w.GridWidget->grid()->Bookmark();
            w.cmdLink->click();
        },
    });
    const auto matches = fixedOf("get (Customer) @(Customer_Name=\"Brook Farm\", CPostCode=\"LF1 4AB\")");
    w.ShowList("Customer", matches);
    EXPECT_TRUE(host.messageBox->prompts.isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_GE(shownRows, 2);
    EXPECT_FALSE(marked.isNull() || marked.isEmpty()) << "the first row carries the marker";
    EXPECT_TRUE(w.Label1->text().startsWith("The database already contains a record for ")) << w.Label1->text().toStdString();
    // No row was selected, so customer 1 can come only from the marked row.
    EXPECT_EQ(chosenCustomer(w), 1);

    // A selected row is used rather than the marked one.
    frmSelectRecord second;
    whileShown({[&] {
        // The marker is still on the first row, so the answer 2 shows that the selection goes
        // before it.
        selectRow(second.GridWidget, 2);
        second.cmdLink->click();
    }});
    second.ShowList("Customer", matches);
    EXPECT_EQ(chosenCustomer(second), 2);

    // With no row to use, the window says so and stays open.
    frmSelectRecord none;
    bool openAfterMessage = false;
    whileShown({
        [&] {
            // Nobody matches the enquiry, so there is neither a selected nor a marked row. The
            // window has to survive this click, and the next step cancels it so that ShowList can
            // return.
            none.cmdLink->click();
            openAfterMessage = none.isVisible();
        },
        [&] { none.cmdCancel->click(); },
    });
    EXPECT_EQ(dbtest::raisedBy([&] { none.ShowList("Customer", fixedOf("get (Customer) @(Customer_Name=\"Nobody Here\")")); }).number, 18000);
    EXPECT_TRUE(openAfterMessage);
    // The prompts were last cleared before the first window, so this also shows that the second
    // one gave no message.
    EXPECT_EQ(host.messageBox->prompts, QStringList({"Please select a record to use"}));
}

TEST_F(PickerWindowsTest, TreatSameShownMovesTheButtonsDownAndShortensTheGrid)
{
    frmSelectRecord w;
    // Taken while the box is still hidden, as the measure for the shortened grid.
    const int gridHeight = w.GridWidget->height();
    w.setTreatSameVisible(true);
    EXPECT_LT(w.GridWidget->height(), gridHeight);
    EXPECT_GT(w.cmdLink->y(), w.TreatSame->y() + w.TreatSame->height());
    EXPECT_GT(w.TreatSame->y(), w.GridWidget->y() + w.GridWidget->height());
    EXPECT_EQ(w.cmdLink->y(), w.cmdCancel->y());
    EXPECT_LE(w.cmdCancel->y() + w.cmdCancel->height(), w.height()) << "the buttons stay inside";
    whileShown({
        [&] {
            // Ticked while the window is open and read after it has closed, so the answer must
            // outlast the window.
            w.TreatSame->setChecked(true);
            shot(&w, "frmSelectRecord-TreatSame");
        },
        [&] { w.cmdCreateNew->click(); },
    });
    w.ShowList("Customer", fixedOf("get (Customer) @(Customer_Name=\"Brook Farm\")"));
    EXPECT_TRUE(w.TreatSameChecked());
    // Create New ends the window as OK does but leaves no record: a null Fixed() with OK_Pressed()
    // true. Cancel differs by raising 18000.
    EXPECT_EQ(w.Fixed(), nullptr) << "Create New";
    EXPECT_TRUE(w.OK_Pressed());
}

TEST_F(PickerWindowsTest, TheContactPickerKeepsOpenSilentlyWithoutARow)
{
    frmSelectContact w;
    EXPECT_EQ(w.objectName(), "frmSelectContact");
    EXPECT_EQ(w.windowTitle(), "Select Contact");
    EXPECT_EQ(w.size(), QSize(444, 254));
    EXPECT_EQ(w.GridWidget->geometry(), QRect(8, 16, 425, 185));
    EXPECT_EQ(w.cmdLink->text(), "Select");
    EXPECT_EQ(w.cmdCancel->text(), "Cancel");
    bool openAfterSelect = false;
    host.messageBox->prompts.clear();
    whileShown({
        [&] { shot(&w, "frmSelectContact"); },
        [&] {
            w.cmdLink->click();
            // Read straight after the click, since the next step closes the window.
            openAfterSelect = w.isVisible();
        },
        [&] { w.cmdCancel->click(); },
    });
    EXPECT_EQ(dbtest::raisedBy([&] { w.ShowList(fixedOf("get (Customer) @(City=\"Nowhere\")")); }).number, 18000);
    EXPECT_TRUE(openAfterSelect);
    // In the same position the record picker asks for a record; this one says nothing.
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());

    // Rows listed and none selected: Select takes the marked one.
    frmSelectContact listed;
    whileShown({[&] { listed.cmdLink->click(); }});
    listed.ShowList(fixedOf("get (Customer) @(City=\"Larkspur\")"));
    // Two customers live in Larkspur; the test asks only that one was taken, not which.
    ASSERT_TRUE(listed.Fixed());
    EXPECT_TRUE(listed.OK_Pressed());
}

TEST_F(PickerWindowsTest, TheMergeChooserOpensOnTheFirstRecordsValue)
{
    frmMergeContact w;
    EXPECT_EQ(w.objectName(), "frmMergeContact");
    EXPECT_EQ(w.windowTitle(), "Select record");
    EXPECT_EQ(w.size(), QSize(319, 108));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint) << "no control box";
    EXPECT_EQ(w.Label1->text(), "Select the number of the record you wish to retain.");
    EXPECT_EQ(w.RecNumWidget->objectName(), "RecNum");
    EXPECT_TRUE(w.cmdOK->isDefault());
    auto rs = QX_RecordSet::create();
    rs->setUseDictionary(true);
    // Finds customers 1 and 2, in that order, so the chooser should open on 1.
    rs->Initialise(QX_LibGlobals::QX_DB()->OpenRecordset("SELECT Customer FROM Customer WHERE Customer_Name='Brook Farm' ORDER BY Customer",
                                                         dao::dbOpenSnapshot));
    QString shown;
    whileShown({
        [&] {
            // Read in a step of its own before OK, so it is the value the chooser opened with.
            shown = w.RecNum()->Text();
            shot(&w, "frmMergeContact");
        },
        [&] { w.cmdOK->click(); },
    });
    // Nothing is picked from the list, so OK returns the value shown at opening.
    EXPECT_EQ(w.ShowList(rs, "Customer"), 1);
    EXPECT_EQ(shown, "1");
}

}  // namespace
