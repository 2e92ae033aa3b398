// A row another station changed while this one edited it: the generic record editor writes nothing,
// raises 3197 and keeps the user's values, which a second save applies over the other station's; the
// list reports it as a message (not as a fault) and keeps the user's values on screen.
#include "datalib/RecordSetFixture.h"
#include "datalib/engine/ObjGeneral.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Error.h"
#include "rowedit/RowEditFixture.h"

namespace {

const QString kChanged = QStringLiteral(
    "The Microsoft Jet database engine stopped the process because you and another user are attempting to change the "
    "same data at the same time.");

class ObjGeneralStationTest : public rstest::RecordSetTest {
protected:
    void SetUp() override
    {
        RecordSetTest::SetUp();
        if (HasFatalFailure())
            return;
        dicttest::runSql(db, "INSERT INTO Customer (Customer, Customer_Name, City) VALUES (2, 'Brook Farm', 'York');");
    }
    QString scalar(const QString& sql)
    {
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        return rs->Eof() ? QString() : rs->value(0).toString();
    }
};

// An editor whose first write finds the row changed by another station, as the generic editor does.
class ConflictEditor : public TestEditor {
public:
    int conflicts = 1;
    void Update() override
    {
        if (conflicts > 0) {
            --conflicts;
            rt::raise(dao::errDataChanged, QStringLiteral("ObjGeneral::Update"), dao::Error::standardText(dao::errDataChanged));
        }
        TestEditor::Update();
    }
};

class RowEditConflictTest : public RowEditFixture {
protected:
    void SetUp() override
    {
        RowEditFixture::SetUp();
        conflicting = std::make_shared<ConflictEditor>();
        editor = conflicting;
    }
    std::shared_ptr<ConflictEditor> conflicting;
};

}  // namespace

TEST_F(ObjGeneralStationTest, AnEditOverAnotherStationsChangeIsRefusedThenAppliedOnTheSecondSave)
{
    struct Case {
        const char* name;
        const char* other;  // what the other station writes between Edit and Update
        bool conflict;
        const char* nameAfter;
        const char* cityAfter;  // after the first Update
    } cases[] = {
        {"nobody wrote", nullptr, false, "Brook Farm", "Hull"},
        {"the same column", "UPDATE Customer SET City = 'Leeds' WHERE Customer = 2", true, "Brook Farm", "Leeds"},
        {"only its case", "UPDATE Customer SET City = 'YORK' WHERE Customer = 2", true, "Brook Farm", "YORK"},
        {"another column", "UPDATE Customer SET Customer_Name = 'Beck Farm' WHERE Customer = 2", false, "Beck Farm", "Hull"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->Execute("UPDATE Customer SET Customer_Name = 'Brook Farm', City = 'York' WHERE Customer = 2");
        auto ed = ObjGeneral::create();
        ed->tableName = "Customer";
        ed->Bind(nullptr, nullptr, recordSet("SELECT Customer, Customer_Name, City FROM Customer WHERE Customer = 2"));
        ed->Edit();
        if (c.other) {
            auto other = dao::DBEngine::instance().OpenDatabase(db->Name());
            other->Execute(QString::fromLatin1(c.other));
            other->Close();
        }
        ed->Fields()->item("City")->setValue("Hull");
        const auto f = dicttest::failure([&] { ed->Update(); });
        EXPECT_EQ(scalar("SELECT Customer_Name FROM Customer WHERE Customer = 2"), c.nameAfter);
        EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer = 2"), c.cityAfter);
        if (!c.conflict) {
            EXPECT_FALSE(f);
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(f->number, dao::errDataChanged);
        EXPECT_EQ(f->source, "ObjGeneral::Update");
        EXPECT_EQ(f->description, kChanged);
        // The user's value stays; the editor now knows the row as it is, so saving again writes it.
        EXPECT_EQ(ed->Fields()->item("City")->Value().toString(), "Hull");
        EXPECT_EQ(ed->Mode, 1);
        ed->Update();
        EXPECT_EQ(scalar("SELECT City FROM Customer WHERE Customer = 2"), "Hull");
    }
}

TEST_F(RowEditConflictTest, AChangedRowIsAMessageAndTheUsersValuesStayForTheNextSave)
{
    showEditable(people());
    ASSERT_TRUE(grid->typeIntoCell(1, 3, "Hull"));
    grid->pressKey(83, ssCtrlMask);
    // A message box with the text, not an error report; nothing written.
    EXPECT_TRUE(app->errors.isEmpty());
    ASSERT_EQ(box->prompts.size(), 1);
    EXPECT_EQ(box->prompts[0], kChanged);
    EXPECT_TRUE(conflicting->written.isEmpty());
    // The row keeps the user's value on screen and in the editor, still to be saved.
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_TRUE(list->Modified());
    EXPECT_TRUE(grid->DataChanged());
    EXPECT_EQ(grid->text(1, 3), "Hull");
    EXPECT_EQ(conflicting->members->item(3)->Value().toString(), "Hull");
    EXPECT_EQ(memRow(2), "2|Bob|Leeds");

    // Saving again writes it.
    grid->pressKey(83, ssCtrlMask);
    EXPECT_EQ(conflicting->written, QStringList{"1:2|Bob|Hull"});
    EXPECT_EQ(memRow(2), "2|Bob|Hull");
    EXPECT_FALSE(grid->DataChanged());
    EXPECT_EQ(box->prompts.size(), 1);
}
