// A real editable list on screen (offscreen platform) over the fixture database: a customer's name is
// changed, a customer added and one deleted through the generic record editor, and the database
// holds the result. The picture of the window is left in /tmp/rowedit.png.
#include "datalib/RecordSetFixture.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmResults.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QImage>

namespace {

class ScreenApp : public QX_IApplication {
public:
    QStringList errors;
    void ReportError() override
    {
        // The bare throw raises the exception being handled again so that its type can be sorted
        // out here. ReportError must therefore be called from inside a catch block; with no
        // exception in flight the throw would end the program.
        try {
            throw;
        } catch (const rt::RuntimeError& e) {
            errors << e.description();
        } catch (...) {
            errors << QStringLiteral("?");
        }
    }
    void ReportStatus(const QString&, bool) override {}
    void CheckEvents() override {}
    rt::ObjectPtr CreateObject(const QString&, const rt::ObjectPtr&) override { return nullptr; }
};

// Puts a recording application, a scripted message box and a fixed record source into process-wide
// settings around the base fixture's database. TearDown has to take all three out again, or later
// tests would meet them.
class RowEditScreenTest : public rstest::RecordSetTest {
protected:
    void SetUp() override
    {
        RecordSetTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before the database is used.
        if (HasFatalFailure())
            return;
        QX_LibGlobals::setQX_Application(app);
        box = std::make_shared<rt::FakeMessageBox>();
        rt::HostServices::setMessageBox(box);
        dicttest::runSql(db, "INSERT INTO Customer (Customer, Customer_Name, City) VALUES (2, 'Brook Farm', 'York');\n"
                             "INSERT INTO Customer (Customer, Customer_Name, City) VALUES (3, 'Castle Mills', 'Hull');");
        // The description is ignored: every opening yields the same three columns. The names added
        // to outs follow the order of the SELECT. The lambda holds this fixture's pointer, so it
        // must not outlive the fixture.
        KGUI_ListEdit::setDefaultRecordSetOpener([this](const OP_DescriptionPtr&, OP_ExpressionsPtr& outs) {
            for (const char* name : {"Customer", "Customer_Name", "City"}) {
                auto v = OP_Lib::OP_FormVariable(QLatin1String(name));
                v->setDBName(rt::Variant(QString::fromLatin1(name)));
                outs->Add(v, QString::fromLatin1(name));
            }
            return std::static_pointer_cast<QX_IRecordset>(
                recordSet(QStringLiteral("SELECT Customer, Customer_Name, City FROM Customer ORDER BY Customer")));
        });
    }
    void TearDown() override
    {
        // The opener goes first, while the fixture and database it reaches through its captured
        // pointer still exist.
        KGUI_ListEdit::setDefaultRecordSetOpener(nullptr);
        rt::HostServices::setMessageBox(nullptr);
        QX_LibGlobals::setQX_Application(nullptr);
        RecordSetTest::TearDown();
    }
    std::shared_ptr<ScreenApp> app = std::make_shared<ScreenApp>();
    std::shared_ptr<rt::FakeMessageBox> box;
};

}  // namespace

// The steps build on one another: row numbers and counts further down rely on the change, the
// addition and the deletion before them, so a failed step that later ones need stops the test.
TEST_F(RowEditScreenTest, EditsAddsAndDeletesRowsInTheDatabase)
{
    auto form = std::make_unique<frmResults>();
    form->setTitleStr(QStringLiteral("Customers to edit"));
    form->resize(520, 220);
    auto editor = ObjGeneral::create();
    editor->tableName = QStringLiteral("Customer");
    editor->entName = QStringLiteral("Customer");
    const auto list = form->ctlObject();
    list->SetObjectToEdit(editor);
    form->show();
    form->ShowEnquiry(std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription(QStringLiteral("get (Customer, Customer_Name, City) by (Customer)"))));
    QApplication::processEvents();
    ASSERT_TRUE(list->AppObj);
    SSDBGridControl& grid = form->Grid()->control();
    // SetUp adds customers 2 and 3, so one of the three rows comes from the base fixture.
    ASSERT_EQ(grid.Rows(), 3);
    ASSERT_TRUE(grid.AllowUpdate());

    // Change a name: the row is written when the user moves on.
    ASSERT_TRUE(grid.requestMove(1, 2));
    // Rows count from 0 and the data columns from 1, so row 1, column 2 is the name of customer 2.
    // The new value reaches the table only with the move to another row.
    ASSERT_TRUE(grid.cellUpdate(2, rt::Variant(QStringLiteral("Brook Farm Shop")), QStringLiteral("Brook Farm Shop")));
    ASSERT_TRUE(grid.requestMove(2, 2));
    EXPECT_EQ(scalar("SELECT Customer_Name FROM Customer WHERE Customer = 2"), "Brook Farm Shop") << app->errors.join("; ").toStdString();

    // Add a customer on the add-new row.
    ASSERT_TRUE(grid.AllowAddNew());
    // With three rows numbered 0 to 2, row 3 is the add-new row.
    ASSERT_TRUE(grid.requestMove(3, 1));
    ASSERT_TRUE(grid.cellUpdate(1, rt::Variant(QStringLiteral("7")), QStringLiteral("7")));
    ASSERT_TRUE(grid.cellUpdate(2, rt::Variant(QStringLiteral("Dale Dairy")), QStringLiteral("Dale Dairy")));
    ASSERT_TRUE(grid.cellUpdate(3, rt::Variant(QStringLiteral("Ripon")), QStringLiteral("Ripon")));
    // Leaving the add-new row writes it, so all three cells are filled before this move.
    ASSERT_TRUE(grid.requestMove(0, 2));
    EXPECT_EQ(scalar("SELECT Customer_Name || '/' || City FROM Customer WHERE Customer = 7"), "Dale Dairy/Ripon")
        << app->errors.join("; ").toStdString();
    EXPECT_EQ(grid.Rows(), 4);

    // Delete the third customer.
    grid.SelBookmarks().Add(rt::Variant(3));
    // The answer must be queued before DeleteLines, which asks its question during the call. The
    // selected bookmark counts from 1: bookmark 3 is row 2, customer 3.
    box->answers.enqueue(rt::vbYes);
    EXPECT_TRUE(list->DeleteLines()) << app->errors.join("; ").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer WHERE Customer = 3"), "0");
    // Three customers, one added and one deleted leave three, so no other row went with the
    // deletion.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Customer"), "3");
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_TRUE(app->errors.isEmpty()) << app->errors.join("; ").toStdString();

    QApplication::processEvents();
    QStringList shown;
    for (int r = 0; r < grid.Rows(); ++r)
        shown << grid.displayText(r, 2);
    // The first name belongs to the base fixture and is taken from the grid itself; the comparison
    // is about the number of rows and the two names after it.
    EXPECT_EQ(shown, (QStringList{grid.displayText(0, 2), "Brook Farm Shop", "Dale Dairy"}));
    const QImage picture = form->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    picture.save(QStringLiteral("/tmp/rowedit.png"));
    list->Disconnect();
}
