// Record sets: the in-memory set's row operations, and the set over the database layer with members
// bound live to its columns and memos read in parts.
#include "datalib/RecordSetFixture.h"
#include "datalib/expr/OP_Variable.h"

using rstest::RecordSetTest;

namespace {

class RSEditTest : public RecordSetTest {
protected:
    void SetUp() override
    {
        RecordSetTest::SetUp();
        if (HasFatalFailure())
            return;
        dicttest::runSql(db, "INSERT INTO Customer (Customer, Customer_Name, City) VALUES (2, 'Brook Farm', 'York');"
                             "INSERT INTO Customer (Customer, Customer_Name, City) VALUES (3, 'Cole & Sons', 'Hull');");
        rs = editSet("SELECT Customer, Customer_Name, City FROM Customer ORDER BY Customer");
    }
    QX_RSEditPtr rs;
};

TEST_F(RSEditTest, CopiesEveryRowAndMovesOverThem)
{
    ASSERT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_EQ(row(*rs), "1|Harbour Supplies|Leeds");
    EXPECT_EQ(rs->Fields()->item(2)->Field(), field("Customer_Name"));

    rs->MoveLast();
    EXPECT_EQ(row(*rs), "3|Cole & Sons|Hull");
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(row(*rs), "3|Cole & Sons|Hull");  // the members keep the last row
    rs->MoveNext();
    EXPECT_EQ(rs->AbsolutePosition(), 4);  // clamped past the end
    rs->MoveFirst();
    EXPECT_EQ(row(*rs), "1|Harbour Supplies|Leeds");
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    rs->setAbsolutePosition(2);
    EXPECT_EQ(row(*rs), "2|Brook Farm|York");
    rs->setAbsolutePosition(40);
    EXPECT_EQ(rs->AbsolutePosition(), 4);
    EXPECT_FALSE(rs->Find(rt::Variant("x"), rt::Variant(), false));
}

TEST_F(RSEditTest, AddRecordInsertsAfterTheCurrentRowWithNothingOfIt)
{
    rs->setAbsolutePosition(2);
    rs->AddRecord(nullptr);
    ASSERT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    EXPECT_EQ(cell(*rs, 3), "<null>|<null>|<null>");
    EXPECT_EQ(cell(*rs, 4), "3|Cole & Sons|Hull");
    // The members show the new row, so saving them does not carry row 2 into it.
    EXPECT_EQ(row(*rs), "<null>|<null>|<null>");
    rs->Fields()->item("City")->setValue(rt::Variant("Ripon"));
    rs->SaveData(rs->Fields());
    EXPECT_EQ(cell(*rs, 3), "<null>|<null>|Ripon");
    EXPECT_EQ(cell(*rs, 2), "2|Brook Farm|York");

    // Past the end the row is appended.
    rs->MoveLast();
    rs->MoveNext();
    auto given = QX_DataMembers::create();
    given->AddNew("Customer")->setValue(rt::Variant(9));
    given->AddNew("Customer_Name")->setValue(rt::Variant("Nine"));
    rs->AddRecord(given);
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    EXPECT_EQ(row(*rs), "9|Nine|<empty>");
}

TEST_F(RSEditTest, AddValuesAppendsWhereverTheSetStands)
{
    rs->setAbsolutePosition(1);
    rs->AddValues({rt::Variant(7), rt::Variant("Seven"), rt::Variant("Selby")});
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(rs->AbsolutePosition(), 4);
    EXPECT_EQ(cell(*rs, 4), "7|Seven|Selby");
    EXPECT_EQ(row(*rs), "1|Harbour Supplies|Leeds");  // the members are not refreshed
    rs->CopyData();
    EXPECT_EQ(row(*rs), "7|Seven|Selby");
}

TEST_F(RSEditTest, DeleteShowsTheNextRow)
{
    rs->setAbsolutePosition(2);
    rs->Delete();
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    EXPECT_EQ(row(*rs), "3|Cole & Sons|Hull");
    rs->Delete();  // the last row: past the end, the members keep their values
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(row(*rs), "3|Cole & Sons|Hull");
    rs->Delete();  // no current row: nothing happens
    EXPECT_EQ(rs->RecordCount(), 1);
}

TEST_F(RSEditTest, SaveDataTakesMembersByNameAndLeavesMissingOnesEmpty)
{
    rs->setAbsolutePosition(3);
    auto given = QX_DataMembers::create();
    given->AddNew("City")->setValue(rt::Variant("Whitby"));
    given->AddNew("Customer")->setValue(rt::Variant(33));
    rs->SaveData(given);
    EXPECT_EQ(cell(*rs, 3), "33|<empty>|Whitby");
    EXPECT_EQ(row(*rs), "33|<empty>|Whitby");
}

TEST_F(RSEditTest, TruncateKeepsThePosition)
{
    rs->setAbsolutePosition(2);
    rs->Truncate();
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    rs->MoveFirst();  // never raises on an empty set
    rs->SaveData(rs->Fields());
    EXPECT_EQ(rs->RecordCount(), 0);
}

TEST_F(RSEditTest, StaysReadableWithoutItsSourceAndAnswersByName)
{
    // The source record set is gone once the copy is made (editSet drops it).
    rs->MoveLast();
    const rt::ObjectPtr obj = rs;
    EXPECT_EQ(rt::CallByName(obj, "RecordCount", rt::CallType::Get).toLong(), 3);
    EXPECT_FALSE(rt::CallByName(obj, "EOF", rt::CallType::Get).toBool());
    rt::CallByName(obj, "MoveNext");
    EXPECT_TRUE(rt::CallByName(obj, "EOF", rt::CallType::Get).toBool());
    rt::CallByName(obj, "AddValues", rt::CallType::Method,
                   {rt::Variant::array(0, {rt::Variant(8), rt::Variant("Eight"), rt::Variant::null()})});
    rt::CallByName(obj, "CopyData");
    const auto fields = rt::CallByName(obj, "Fields", rt::CallType::Get).as<QX_DataMembers>();
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->item("Customer_Name")->Value().toString(), "Eight");

    // As a database object its fields are the members as variables.
    const DB_ObjectPtr asObject = rs;
    ASSERT_EQ(asObject->Fields()->Count(), 3);
    auto v = std::dynamic_pointer_cast<OP_Variable>(asObject->Fields()->item(2));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Name(), "Customer_Name");
    EXPECT_EQ(v->Field(), field("Customer_Name"));
}

// The members read the row shown: one held across moves follows them, a value given to it holds until
// the next move, a copy keeps its value, and rows that go (truncated, the set let go) leave the
// members with the values they showed.
TEST_F(RSEditTest, MembersHeldAcrossMovesShowEachRowAndOutliveTheirRows)
{
    const QX_DataMemberPtr city = rs->Fields()->item("City");
    rs->MoveNext();
    EXPECT_EQ(city->Value().toString(), "York");
    city->setValue(rt::Variant("Ripon"));
    EXPECT_EQ(city->Value().toString(), "Ripon");
    EXPECT_EQ(rs->valueAt(2, 3).toString(), "York");
    rs->MoveNext();
    EXPECT_EQ(city->Value().toString(), "Hull");
    const QX_DataMemberPtr copy = city->Copy();
    rs->MoveFirst();
    EXPECT_EQ(copy->Value().toString(), "Hull");
    EXPECT_EQ(city->Value().toString(), "Leeds");

    rs->Truncate();
    EXPECT_EQ(city->Value().toString(), "Leeds");
    rs->AddValues({rt::Variant(4), rt::Variant("Dale"), rt::Variant("Ripon")});
    rs->MoveFirst();
    EXPECT_EQ(city->Value().toString(), "Ripon");
    rs.reset();
    EXPECT_EQ(city->Value().toString(), "Ripon");
}

// The rows of a database record set stay in it, kept by number: they read as the rows did when the
// set was opened (a later statement does not reach them), a memo as its dictionary-wide part, and a
// row that is saved becomes a row of its own while the others still come from the record set.
TEST_F(RecordSetTest, RSEditKeepsTheRowsOfADatabaseSetByNumber)
{
    db->Execute("INSERT INTO Communication (Communication, Com_Details) VALUES (1, ?)", {rt::Variant(QString(500, 'a'))});
    db->Execute("INSERT INTO Communication (Communication, Com_Details) VALUES (2, 'two')");
    db->Execute("INSERT INTO Communication (Communication, Com_Details) VALUES (3, NULL)");
    auto rs = editSet("SELECT Communication, Com_Details FROM Communication ORDER BY Communication");
    db->Execute("UPDATE Communication SET Com_Details = 'changed'");
    ASSERT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->valueAt(1, 2).toString(), QString(200, 'a'));  // the dictionary width
    EXPECT_EQ(rs->valueAt(2, 2).toString(), "two");
    EXPECT_TRUE(rs->valueAt(3, 2).isNull());
    EXPECT_TRUE(rs->valueAt(3, 3).isEmpty());  // no such column
    EXPECT_TRUE(rs->valueAt(4, 1).isEmpty());  // no such row
    // Columns by name, any case, for readers that go by row and column.
    EXPECT_EQ(rs->ColumnNumber("com_details"), 2);
    EXPECT_EQ(rs->ColumnNumber("COMMUNICATION"), 1);
    EXPECT_EQ(rs->ColumnNumber("Com"), 0);
    EXPECT_TRUE(rs->valueAt(2, rs->ColumnNumber("Missing")).isEmpty());
    rs->setAbsolutePosition(2);
    EXPECT_EQ(row(*rs), "2|two");

    rs->Fields()->item("Com_Details")->setValue(rt::Variant("edited"));
    rs->SaveData(rs->Fields());
    rs->MoveFirst();
    rs->Delete();
    EXPECT_EQ(cell(*rs, 1), "2|edited");
    EXPECT_EQ(cell(*rs, 2), "3|<null>");
    rs->AddRecord(nullptr);
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->rows().size(), 3);
    EXPECT_EQ(cell(*rs, 3), "3|<null>");
    EXPECT_EQ(cell(*rs, 2), "<null>|<null>");
}

TEST_F(RecordSetTest, RSEditOfAnEmptySetHasNoCurrentRow)
{
    auto rs = editSet("SELECT Customer, City FROM Customer WHERE 1=2");
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->Fields()->Count(), 2);
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    rs->AddRecord(nullptr);
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->AbsolutePosition(), 1);
}

TEST_F(RecordSetTest, RSEditLoadYieldsPerRowAndStopsOnRequest)
{
    dicttest::runSql(db, "INSERT INTO Customer (Customer) VALUES (2); INSERT INTO Customer (Customer) VALUES (3);");
    app->events = 0;
    editSet("SELECT Customer FROM Customer");
    EXPECT_EQ(app->events, 3);

    // A stop request raised while yielding ends the load.
    class StoppingApplication : public dicttest::FakeApplication {
    public:
        void CheckEvents() override
        {
            if (++events == 2)
                rt::raise(18000, "CheckEvents", "Processing terminated at your request");
        }
    };
    QX_LibGlobals::setQX_Application(std::make_shared<StoppingApplication>());
    const auto f = dicttest::failure([&] { editSet("SELECT Customer FROM Customer"); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number, 18000);
}

// ---- QX_RecordSet -----------------------------------------------------------------------------------

TEST_F(RecordSetTest, MembersReadTheCurrentRowLive)
{
    dicttest::runSql(db, "INSERT INTO Customer (Customer, Customer_Name) VALUES (2, 'Brook Farm');");
    auto rs = recordSet("SELECT Customer, Customer_Name AS Name2, CRDate FROM Customer ORDER BY Customer");
    const auto members = rs->Fields();
    ASSERT_EQ(members->Count(), 3);
    EXPECT_EQ(members->item(1)->Field(), field("Customer"));
    EXPECT_EQ(members->item(2)->Name(), "Name2");
    EXPECT_FALSE(members->item(2)->Field());  // no dictionary field of that name
    EXPECT_EQ(rs->AbsolutePosition(), 1);

    const QX_DataMemberPtr name = members->item("Name2");
    const QX_DataMemberPtr copy = name->Copy();
    EXPECT_EQ(name->Value().toString(), "Harbour Supplies");
    rs->MoveNext();
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    EXPECT_EQ(name->Value().toString(), "Brook Farm");
    EXPECT_EQ(copy->Value().toString(), "Harbour Supplies");  // the copy holds the value, not the binding
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(name->Value().isEmpty());  // no current row reads as Empty
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    // Moving past the end is the layer's error.
    EXPECT_TRUE(dicttest::failure([&] { rs->MoveNext(); }));
    rs->setAbsolutePosition(1);
    EXPECT_EQ(name->Value().toString(), "Harbour Supplies");
    EXPECT_FALSE(rs->Find(rt::Variant(), rt::Variant(), false));
}

TEST_F(RecordSetTest, MemosAreReadInPartsOfTheDictionaryWidth)
{
    const QString big = QString(1 << 20, QLatin1Char('m')) + QStringLiteral("END");
    db->Execute("INSERT INTO Product (Product, Notes) VALUES (1, ?)", {rt::Variant(big)});
    db->Execute("INSERT INTO Product (Product, Notes) VALUES (2, ?)", {rt::Variant(QStringLiteral("short"))});
    db->Execute("INSERT INTO Communication (Communication, Com_Details) VALUES (1, ?)", {rt::Variant(big)});

    // Notes: a dictionary memo of width 0 (made by AutoDetect, then set to 0) gives 1000 characters.
    field("Notes")->setDataType(12);
    field("Notes")->setWidth(0);
    auto products = recordSet("SELECT Product, Notes FROM Product ORDER BY Product");
    EXPECT_EQ(products->Fields()->item("Notes")->Value().toString().size(), 1000);
    products->MoveNext();
    EXPECT_EQ(products->Fields()->item("Notes")->Value().toString(), "short");

    // Com_Details has the dictionary width 200.
    auto coms = recordSet("SELECT Com_Details FROM Communication");
    EXPECT_EQ(coms->Fields()->item(1)->Value().toString(), big.left(200));

    // Without a dictionary field the column is bound whole: a 1 MB text reads back intact.
    auto whole = recordSet("SELECT Com_Details AS Body FROM Communication");
    EXPECT_EQ(whole->Fields()->item("Body")->Value().toString(), big);
    auto plain = recordSet("SELECT Com_Details FROM Communication", false);
    EXPECT_FALSE(plain->Fields()->item(1)->Field());
    EXPECT_EQ(plain->Fields()->item(1)->Value().toString(), big);
}

TEST_F(RecordSetTest, RequeryReturnsToTheRowOrLeavesNoneWhenEmpty)
{
    dicttest::runSql(db, "INSERT INTO Customer (Customer, City) VALUES (2, 'York');"
                         "INSERT INTO Customer (Customer, City) VALUES (3, 'Hull');");
    auto rs = recordSet("SELECT Customer, City FROM Customer WHERE City <> 'Gone' ORDER BY Customer");
    rs->MoveLast();
    db->Execute("UPDATE Customer SET City = 'Hornsea' WHERE Customer = 3");
    rs->Requery();
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    EXPECT_EQ(row(*rs), "3|Hornsea");

    // The set shrank: the last row becomes current.
    db->Execute("UPDATE Customer SET City = 'Gone' WHERE Customer = 3");
    rs->Requery();
    EXPECT_EQ(row(*rs), "2|York");

    db->Execute("UPDATE Customer SET City = 'Gone'");
    rs->Requery();
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Fields()->item(1)->Value().isEmpty());
}

TEST_F(RecordSetTest, AnswersByNameAndServesTheLookup)
{
    auto rs = recordSet("SELECT Customer_Name FROM Customer");
    const rt::ObjectPtr obj = rs;
    EXPECT_FALSE(rt::CallByName(obj, "EOF", rt::CallType::Get).toBool());
    EXPECT_EQ(rt::CallByName(obj, "AbsolutePosition", rt::CallType::Get).toLong(), 1);
    const auto uses = rt::CallByName(obj, "uses", rt::CallType::Get).as<DB_Objects>();
    ASSERT_TRUE(uses);
    EXPECT_EQ(uses->Count(), 0);
    EXPECT_EQ(QX_Lib::QXLookup("Customer_Name", "Customer", "Customer=1").toString(), "Harbour Supplies");
    EXPECT_TRUE(QX_Lib::QXLookup("Customer_Name", "Customer", "Customer=99").isNull());
}

}  // namespace
