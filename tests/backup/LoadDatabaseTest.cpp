// "LoadFromNorvane" into a copy of the demonstration database: rows matched by key and overwritten only
// by later-modified copies, designer widths that never shrink, a table without unique key, the question
// of missing fields, the system's own tables that never travel, one transaction for the whole set of
// tables, and a replica made by "SaveIntoNorvane", edited through its editors and loaded back.
#include "BackupFixture.h"

#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/modLoad.h"
#include "platform/dao/TableDef.h"
#include "support/NameLengthCases.h"

using Clientbook::modLoad;

class LoadDatabaseTest : public BackupFixture {
protected:
    // The session opens its database again after the statements ran on it (they change what it loads).
    void reopenWith(const QStringList& statements)
    {
        for (const QString& sql : statements)
            run(sql);
        session->OpenSession(dbPath);
        try {
            exec("NullOp");
        } catch (const rt::RuntimeError& e) {
            FAIL() << e.description().toStdString() << "\n" << boxes().prompts.join("\n").toStdString() << "\n"
                   << logLines().mid(logLines().size() - 30).join("\n").toStdString();
        }
        sent = recordCommands();
    }
    QString load(const QString& source)
    {
        choose(source);
        sent->sent.clear();
        const int error = errorOf("LoadFromNorvane");
        if (error)
            return QStringLiteral("error %1: %2").arg(error).arg(lastError);
        const QStringList alerts = sent->sent.filter(QRegularExpression("^cmdAlert "));
        return alerts.isEmpty() ? QString() : alerts.last();
    }
    QStringList logStarting(const QString& start) const { return logLines().filter(QRegularExpression("^" + QRegularExpression::escape(start))); }
};

TEST_F(LoadDatabaseTest, RowsMatchByKeyAndOnlyALaterModifiedCopyOverwrites)
{
    const QString base = "INSERT INTO Customer (Customer, Customer_Name, City, When_Modified) VALUES ";
    run(base + "(900001, 'Later', 'Leeds', #2025-01-01 10:00:00#)");
    run(base + "(900002, 'Earlier', 'Leeds', #2025-01-01 10:00:00#)");
    run(base + "(900003, 'Case only', 'Leeds', #2025-01-01 10:00:00#)");
    run(base + "(900004, 'Only here', 'Leeds', #2025-01-01 10:00:00#)");
    const QString source = makeDemoCopy("other.mdb", {
        base + "(900001, 'Later', 'York', #2025-02-01 10:00:00#)",
        base + "(900002, 'Earlier', 'York', #2024-12-01 10:00:00#)",
        base + "(900003, 'Case only', 'LEEDS', #2025-02-01 10:00:00#)",
        base + "(900005, 'Only there', 'Hull', #2025-02-01 10:00:00#)",
    });
    const int demoCustomers = rowsHere("SELECT Count(*) FROM Customer").toInt() - 4;
    boxes().answers.enqueue(1);  // proceed despite the overlap
    const QString alert = load(source);
    EXPECT_EQ(alert, QStringLiteral("cmdAlert [%1 customer record(s) have been processed\r\n"
                                    "Only 1 records were added to the database, %2 records duplicated already existing customer numbers.\r\n"
                                    "2 records were overwritten from imported database, the rest (%3) were ignored]")
                         .arg(demoCustomers + 4)
                         .arg(demoCustomers + 3)
                         .arg(demoCustomers + 1));
    // The overlap question tells how many numbers both databases hold.
    EXPECT_EQ(boxes().prompts.filter("Your database already has some data").size(), 1);
    EXPECT_TRUE(boxes().prompts.filter("Your database already has some data").first().contains(
        QStringLiteral("Records whose numbers are present in both databases: %1").arg(demoCustomers + 3)));
    struct Case {
        int customer;
        const char* row;
    };
    const Case cases[] = {
        {900001, "Later|York|2025-02-01 10:00:00"},
        {900002, "Earlier|Leeds|2025-01-01 10:00:00"},
        // A text differing only in letter case is not changed (the time of the change is).
        {900003, "Case only|Leeds|2025-02-01 10:00:00"},
        {900004, "Only here|Leeds|2025-01-01 10:00:00"},
        {900005, "Only there|Hull|2025-02-01 10:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowsHere(QStringLiteral("SELECT Customer_Name, City, When_Modified FROM Customer WHERE Customer = %1").arg(c.customer)),
                  c.row)
            << c.customer;
    // The key allocation starts again from the new highest key.
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM EntityMaxId WHERE Entity = 'Customer'"), "0");
    // The other file is only read.
    EXPECT_EQ(rowsIn(source, "SELECT City FROM Customer WHERE Customer = 900002"), "York");
}

TEST_F(LoadDatabaseTest, MissingFieldsAnsweredYesMergeTheDesignerRowsWithWidthsThatNeverShrink)
{
    const QString source = makeDemoCopy("designer.mdb", {
        "UPDATE SetFields SET Width = 30 WHERE Entity = 'Customer' AND Field = 'City'",
        "UPDATE SetFields SET Width = 120 WHERE Entity = 'Customer' AND Field = 'Company'",
        "UPDATE SetFields SET Field_Name = 'COMPANY' WHERE Entity = 'Customer' AND Field = 'Company'",
        "UPDATE SetFields SET Format = 'x' WHERE Entity = 'Customer' AND Field = 'Phone'",
        "INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES ('Customer', 'Hobby', 'Hobby', 10, 40, 500)",
        "INSERT INTO SetEntities (Entity) VALUES ('Boat')",
        "INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES ('Boat', 'Mast', 'Mast', 10, 40, 10)",
    });
    boxes().answers.enqueue(1);  // go on although the template differs
    boxes().answers.enqueue(6);  // upgrade the structure
    EXPECT_EQ(load(source), QString());
    EXPECT_TRUE(boxes().prompts.filter("The database you are loading from has the following fields which are not found in your database: ")
                    .first()
                    .contains("Hobby (Hobby)\r\nMast (Mast)\r\nWould you like to upgrade"))
        << boxes().prompts.join("\n").toStdString();
    EXPECT_EQ(sent->sent, QStringList{"AlterDatabase []"});
    EXPECT_EQ(boxes().prompts.last(), "The database has been amended. Please re-run the load command after it has re-opened");
    struct Case {
        const char* field;
        const char* row;
    };
    const Case cases[] = {
        {"City", "City|10|50|NULL"},            // 30 there: widths never shrink
        {"Company", "Company|10|120|NULL"},     // 120 there replaces 100
        {"Phone", "Phone|91|30|x"},
        {"Hobby", "Hobby|10|40|NULL"},          // a new field of a known entity
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowsHere(QStringLiteral("SELECT Field_Name, Type, Width, Format FROM SetFields WHERE Entity = 'Customer' AND Field = '%1'")
                               .arg(c.field)),
                  c.row)
            << c.field;
    // Only fields of entities this database knows.
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM SetFields WHERE Entity = 'Boat'"), "0");
    // No customer was loaded.
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM Customer"), rowsIn(source, "SELECT Count(*) FROM Customer"));
}

TEST_F(LoadDatabaseTest, TheSystemsOwnTablesNeverTravelOnlyTheUsersViewsDo)
{
    // Even a copy list that names the users' table loads none of it.
    reopenWith({"DELETE FROM ZuRez_Menus WHERE IsUserReport <> 0",  // the demonstration's own report
                "INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList, Uids, CopyOrder, IsSystem) "
                "VALUES ('ZuRez_Users', 'Table', 'UserId, Password, UserFilter', '(UserId) ', 200, 1)",
                "INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, IsUserReport) "
                "VALUES ('MnuReportCustomer001', 'Menu_Dynamic_Database', 1, 'Mine', 'Mine', 'cmdView', 'get (Customer) @(), ()', 1)"});
    const QString users = rowsHere("SELECT * FROM ZuRez_Users");
    const QString menus = rowsHere("SELECT * FROM ZuRez_Menus WHERE IsUserReport = 0");
    const QString menuInsert = "INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, IsUserReport) VALUES ";
    const QString source = makeDemoCopy("foreign.mdb", {
        "DELETE FROM ZuRez_Menus WHERE IsUserReport <> 0",
        "INSERT INTO ZuRez_Users (UserId, Password, UserFilter) VALUES ('mallory', 'known', '()')",
        "UPDATE ZuRez_Users SET UserFilter = '(Customer=0)'",
        // A system row marked as a user report, with another command.
        "UPDATE ZuRez_Menus SET IsUserReport = 1, Command = 'DeleteModule', Params = '(Module=1)' WHERE MenuItem = 'MnuBackup'",
        // A system row marked as a user report, with a view command.
        "UPDATE ZuRez_Menus SET IsUserReport = 1, Command = 'cmdView', Params = 'get (Customer) @(), ()' WHERE MenuItem = 'MnuCustList'",
        menuInsert + "('MnuReportCustomer001', 'Menu_Dynamic_Database', 1, 'Theirs', 'Theirs', 'cmdListView', 'get (Customer) @(), ()', 1)",
        menuInsert + "('MnuReportCustomer002', 'Menu_Dynamic_Database', 2, 'New', 'New', 'cmdView', 'get (Sale) @(), ()', 1)",
        menuInsert + "('MnuReportCustomer003', 'Menu_Dynamic_Database', 3, 'Bad', 'Bad', 'EnableSecurity', 'Y', 1)",
        // A later-modified customer: the data itself still travels.
        "UPDATE Customer SET City = 'Wakefield', When_Modified = #2030-01-01 00:00:00# WHERE Customer = 1",
    });
    boxes().answers.enqueue(1);
    const QString alert = load(source);
    EXPECT_TRUE(alert.startsWith("cmdAlert [")) << alert.toStdString();
    EXPECT_EQ(rowsHere("SELECT * FROM ZuRez_Users"), users);
    EXPECT_EQ(rowsHere("SELECT * FROM ZuRez_Menus WHERE IsUserReport = 0"), menus);
    EXPECT_EQ(rowsHere("SELECT MenuItem, Title, Command FROM ZuRez_Menus WHERE IsUserReport <> 0"),
              "MnuReportCustomer001|Theirs|cmdListView;MnuReportCustomer002|New|cmdView");
    EXPECT_EQ(rowsHere("SELECT City FROM Customer WHERE Customer = 1"), "Wakefield");
    const QStringList refused = logStarting("Not loaded");
    EXPECT_TRUE(refused.contains("Not loaded: user report MnuBackup (DeleteModule) runs no view command")) << refused.join("\n").toStdString();
    EXPECT_TRUE(refused.contains("Not loaded: user report MnuReportCustomer003 (EnableSecurity) runs no view command"))
        << refused.join("\n").toStdString();
    EXPECT_TRUE(refused.contains("Not loaded: MnuCustList is a menu row of this database, not a user report")) << refused.join("\n").toStdString();
    EXPECT_TRUE(logStarting("Not loading system table").contains("Not loading system table ZuRez_Users"));
}

TEST_F(LoadDatabaseTest, NoToTheStructureQuestionLoadsTheDataAndCountsTheUsersViews)
{
    const QString source = makeDemoCopy("extra.mdb", {
        "DELETE FROM ZuRez_Menus WHERE IsUserReport <> 0",
        "INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES ('Customer', 'Hobby', 'Hobby', 10, 40, 500)",
        "INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, IsUserReport) "
        "VALUES ('MnuReportCustomer009', 'Menu_Dynamic_Database', 1, 'Theirs', 'Theirs', 'cmdView', 'get (Customer) @(), ()', 1)",
        "INSERT INTO Customer (Customer, Customer_Name) VALUES (900009, 'New there')",
    });
    boxes().answers.enqueue(7);  // no upgrade
    boxes().answers.enqueue(1);  // proceed despite the overlap
    const QString alert = load(source);
    EXPECT_TRUE(alert.endsWith("\r\nAlso imported 1 custom views and reports\r\nBecause the source database contains extra fields, \r\n"
                               "some of the copied report may not work]"))
        << alert.toStdString();
    EXPECT_EQ(rowsHere("SELECT Customer_Name FROM Customer WHERE Customer = 900009"), "New there");
    EXPECT_EQ(rowsHere("SELECT Title FROM ZuRez_Menus WHERE MenuItem = 'MnuReportCustomer009'"), "Theirs");
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM SetFields WHERE Field = 'Hobby'"), "0");
}

TEST_F(LoadDatabaseTest, AFileWhoseMainTableIsCustomerFillsTheMainTableOfAContactDatabase)
{
    // The filing variant: its main entity is the contact.
    reopenWith({"DELETE FROM ZuRez_Parameters WHERE ParamName = 'DBName'",
                "INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('DBName', 'TBK Filing')"});
    ASSERT_EQ(state().MainEntity, "Contact");
    const QString source = makeDemoCopy("customers.mdb", {
        "DROP TABLE Contact",
        "INSERT INTO Customer (Customer, Customer_Name, Phone, When_Modified) VALUES (900050, 'Ann Other', '0113 1', #2025-02-01 10:00:00#)",
    });
    boxes().answers.enqueue(1);
    const QString alert = load(source);
    EXPECT_TRUE(alert.contains(" contact record(s) have been processed")) << alert.toStdString();
    EXPECT_EQ(rowsHere("SELECT Contact_Name, Phone FROM Contact WHERE Contact = 900050"), "Ann Other|0113 1");
    // The customers of a table that has its own key column under that name keep their keys.
    EXPECT_EQ(rowsHere("SELECT Customer_Name FROM Customer WHERE Customer = 900050"), "Ann Other");
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM Customer WHERE Customer IS NULL"), "0");
    EXPECT_EQ(rowsHere("SELECT Count(*) FROM Customer"), rowsIn(source, "SELECT Count(*) FROM Customer"));
}

TEST_F(LoadDatabaseTest, EdgeCasesOfTheLoad)
{
    struct Case {
        const char* name;
        QStringList here;    // statements on the open database before it opens again
        QStringList there;   // statements on the other database
        QString expected;    // the error, or the check's rows after the load
        QString check;
    };
    const Case cases[] = {
        {"not a database of the system", {}, {"DELETE FROM SetEntities"},
         "error 17501: The database you are trying to load from is not a valid Clientbook Test database", {}},
        {"an empty copy list", {"UPDATE ZuRez_DBObjects SET CopyOrder = NULL"}, {},
         "error 8787: None of the database objects has CopyOrder property set up", {}},
        {"a table without unique key is staged but nothing reaches it", {"UPDATE ZuRez_DBObjects SET Uids = NULL WHERE dbObject = 'Staff'"},
         {"INSERT INTO Staff (Staff, Staff_Name) VALUES ('ZZ', 'Zed')"}, "0", "SELECT Count(*) FROM Staff WHERE Staff = 'ZZ'"},
        {"the overlap question cancelled", {}, {"UPDATE Customer SET City = 'Nowhere', When_Modified = #2030-01-01 00:00:00#"},
         "0", "SELECT Count(*) FROM Customer WHERE City = 'Nowhere'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopenWith(c.here);
        const QString source = makeDemoCopy("edge.mdb", c.there);
        boxes().answers.clear();
        boxes().answers.enqueue(QString(c.name).contains("cancelled") ? 2 : 1);
        const QString alert = load(source);
        if (c.check.isEmpty())
            EXPECT_EQ(alert, c.expected);
        else
            EXPECT_EQ(rowsHere(c.check), c.expected) << alert.toStdString();
    }
}

TEST_F(LoadDatabaseTest, AFailingTableLeavesEveryTableAsItWas)
{
    // The other file's sales refer to a sale status this database refuses (a NOT NULL column left empty).
    const QString source = makeDemoCopy("failing.mdb", {
        "INSERT INTO Staff (Staff, Staff_Name) VALUES ('ZZ', 'Zed')",
        "INSERT INTO Customer (Customer, Customer_Name) VALUES (900011, 'Arrives')",
        "INSERT INTO Contact (Contact, Contact_Name, Customer) VALUES (900012, 'First', 900011)",
        "INSERT INTO Contact (Contact, Contact_Name, Customer) VALUES (900013, 'Second', 900011)",
    });
    // Contacts come after customers and staff; here the second new contact breaks a unique index.
    {
        auto file = dao::DBEngine::instance().OpenDatabase(dbPath);
        file->Execute("CREATE UNIQUE INDEX IX_Test_Second ON Contact (Contact_Name) WHERE Contact_Name = 'Second'", dao::dbSQLPassThrough);
        file->Close();
    }
    reopenWith({"INSERT INTO Contact (Contact, Contact_Name, Customer) VALUES (900020, 'Second', 1)"});
    const QString contacts = rowsHere("SELECT * FROM Contact");
    boxes().answers.enqueue(1);
    const QString alert = load(source);
    EXPECT_TRUE(alert.startsWith("error 3022")) << alert.toStdString();
    EXPECT_EQ(rowsHere("SELECT * FROM Contact"), contacts);
    // The tables loaded before the failing one are rolled back with it: the set loads whole or not at all.
    EXPECT_EQ(rowsHere("SELECT Customer_Name FROM Customer WHERE Customer = 900011"), "");
    EXPECT_EQ(rowsHere("SELECT Staff_Name FROM Staff WHERE Staff = 'ZZ'"), "");
    EXPECT_FALSE(logStarting("The load did not finish: no table was changed").isEmpty());
    // No staging table is left behind.
    QX_LibGlobals::QX_DB()->TableDefs()->Refresh();
    for (const auto& t : *QX_LibGlobals::QX_DB()->TableDefs())
        EXPECT_FALSE(t->Name().startsWith("TEMP_Load", Qt::CaseInsensitive)) << t->Name().toStdString();
}

TEST_F(LoadDatabaseTest, AReplicaEditedThroughItsEditorsAndLoadedBackBringsTheEditsAndNothingElse)
{
    host.clock->current = rt::DateValue{46600.25};  // 2027, after every row of the demonstration database
    const QString replica = target + "/replica.mdb";
    choose(replica);
    boxes().answers.enqueue(7);  // a replica
    ASSERT_EQ(errorOf("SaveIntoNorvane"), 0) << lastError.toStdString();
    ASSERT_EQ(rowsIn(replica, "SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'IsReplica'"), "Yes");
    const QStringList unchanged = {"SELECT * FROM Customer WHERE Customer <> 1", "SELECT * FROM Contact", "SELECT * FROM Communication",
                                   "SELECT * FROM Sale", "SELECT * FROM SaleItem", "SELECT * FROM Staff", "SELECT * FROM Product",
                                   "SELECT * FROM ZuRez_Menus", "SELECT * FROM ZuRez_Users", "SELECT * FROM SetFields"};
    QStringList master;
    for (const QString& sql : unchanged)
        master << rowsHere(sql);

    // Elsewhere: the replica opened, a customer changed through its editor; adding is refused there.
    session->OpenSession(replica);
    ASSERT_TRUE(exec("NullOp"));
    host.clock->current = rt::DateValue{46600.5};
    auto ed = Clientbook::clsEditCustomer::create();
    ed->entName = "Customer";
    bind(ed, recordSet("SELECT * FROM Customer WHERE Customer = 1"));
    ed->Edit();
    type(*ed, "City", rt::Variant(QStringLiteral("Replica Town")));
    ed->Update();
    EXPECT_EQ(dbtest::raisedBy([&] { ed->AddNew(nullptr); }).number, 18503);
    sets.clear();
    ed.reset();

    // Back home: the load.
    session->OpenSession(dbPath);
    ASSERT_TRUE(exec("NullOp"));
    sent = recordCommands();
    boxes().answers.enqueue(1);
    const QString alert = load(replica);
    EXPECT_TRUE(alert.contains("1 records were overwritten from imported database")) << alert.toStdString();
    EXPECT_EQ(rowsHere("SELECT City, When_Modified FROM Customer WHERE Customer = 1"), "Replica Town|2027-08-01 12:00:00");
    for (int i = 0; i < unchanged.size(); ++i)
        EXPECT_EQ(rowsHere(unchanged.at(i)), master.at(i)) << unchanged.at(i).toStdString();
}

// The developers' load test writes contacts through the contact editor until its status's stop button
// is pressed: 31 rows named "-<counter>-<minutes><seconds>", stopped with 18000 at the next round.
TEST_F(LoadDatabaseTest, TheDevelopersLoadTestWritesContactsUntilStopped)
{
    ASSERT_TRUE(exec("NullOp"));
    const auto operations = rt::ComponentRegistry::instance().create("Clientbook.clsOperations");
    const QString before = rowsHere("SELECT COUNT(*) FROM Contact");
    writeLibraryIni("Clientbook", {"DeveloperTests=1"});
    host.clock->current = rt::DateValue{46600.0 + (10 * 3600 + 7 * 60 + 5) / 86400.0};
    wait->prefix = QStringLiteral("Inserted ");
    wait->stopAfter = 1;
    EXPECT_EQ(dbtest::raisedBy([&] { rt::CallByName(operations, "Test22"); }).number, rt::errCancelled);
    EXPECT_EQ(wait->shown.filter(QStringLiteral("Inserted ")), (QStringList{"Inserted 1 records", "Inserted 31 records"}));
    EXPECT_EQ(rowsHere("SELECT COUNT(*) FROM Contact").toInt() - before.toInt(), 31);
    EXPECT_EQ(rowsHere("SELECT Contact_Name FROM Contact WHERE Contact_Name IN ('-1-0705', '-31-0705') ORDER BY Contact_Name"),
              "-1-0705;-31-0705");
}

// A source text whose emoji (two UTF-16 units) lies across, at or before a column's width is cut as
// every cut is, before the pair and never inside it, on rows the load adds and on rows it overwrites.
TEST_F(LoadDatabaseTest, ATextCutToAColumnsWidthKeepsACharacterWholeOrLeavesItOut)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char* where;
        int before;        // units of the text before the emoji, against the width
        bool emojiKept;    // the emoji fits whole
        const char* kept;  // what follows it
    } cases[] = {
        {"across the width", -1, false, ""},
        {"ending at the width", -2, true, ""},
        {"before the width", -3, true, "t"},
    };
    const auto text = [&](char letter, int width, int shift) {
        return QString(width + shift, QLatin1Char(letter)) + emoji + QStringLiteral("tail");
    };
    const auto cut = [&](char letter, int width, int shift, bool kept, const char* after) {
        return QString(width + shift, QLatin1Char(letter)) + (kept ? emoji + QLatin1String(after) : QString());
    };
    QStringList here, there;
    for (int i = 0; i < 3; ++i) {
        const int shift = cases[i].before;
        const QString added = QString::number(900100 + i), updated = QString::number(900200 + i);
        const QString sourceRow = QStringLiteral("('%1', '%2', #2025-02-01 10:00:00#)").arg(text('N', 100, shift), text('C', 50, shift));
        here << "INSERT INTO Customer (Customer, Customer_Name, City, When_Modified) VALUES (" + updated + ", 'old', 'old', #2025-01-01 10:00:00#)"
             << "INSERT INTO Communication (Communication, Customer, Com_Date, Subject, When_Modified) VALUES (" + updated + ", 1, "
                "#2025-01-01#, 'old', #2025-01-01 10:00:00#)";
        for (const QString& key : {added, updated}) {
            there << "INSERT INTO Customer (Customer, Customer_Name, City, When_Modified) VALUES (" + key + ", " + sourceRow.mid(1);
            there << "INSERT INTO Communication (Communication, Customer, Com_Date, Subject, When_Modified) VALUES (" + key + ", 1, #2025-01-01#, '" +
                         text('S', 150, shift) + "', #2025-02-01 10:00:00#)";
        }
    }
    for (const QString& sql : here)
        run(sql);
    const QString source = makeDemoCopy("emoji.mdb", there);
    boxes().answers.enqueue(1);  // proceed despite the overlap
    const QString alert = load(source);
    ASSERT_TRUE(alert.startsWith("cmdAlert")) << alert.toStdString();
    for (int i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        const QString expected = cut('N', 100, c.before, c.emojiKept, c.kept) + "|" + cut('C', 50, c.before, c.emojiKept, c.kept) + "|" +
                                 cut('S', 150, c.before, c.emojiKept, c.kept);
        for (const int key : {900100 + i, 900200 + i}) {
            SCOPED_TRACE(std::string(c.where) + (key >= 900200 ? ", an overwritten row" : ", an added row"));
            const QString row = rowsHere(QStringLiteral("SELECT Customer_Name, City, Subject FROM Customer INNER JOIN Communication "
                                                        "ON Communication.Communication = Customer.Customer WHERE Customer.Customer = %1")
                                             .arg(key));
            EXPECT_EQ(row, expected);
            EXPECT_FALSE(row.contains(QChar(QChar::ReplacementCharacter)));
        }
    }
}

// A field of the other database whose name this database could not take (a character that shows
// nothing, blanks of another kind around it, a field here spelt otherwise) is refused with the field
// editor's reason before the structure question, and nothing is written; names in other scripts with their combining marks are
// offered and, answered Yes, merged as they are.
TEST_F(LoadDatabaseTest, AFieldNameTheFieldEditorRefusesIsRefusedAndNothingIsWritten)
{
    const QString insert = "INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES ('Customer', ?, 'City', 10, 40, 500)";
    const QString reason = "Please make Field contain letters and digits and start with a letter, without spaces or special characters.";
    const struct {
        QString field;
        QString shown;
    } refused[] = {
        {QStringLiteral("City\u3164"), "City<U+3164>"},
        {QStringLiteral("Ci\u200Bty"), "Ci<U+200B>ty"},
        {QStringLiteral("City\u00A0"), "City<U+00A0>"},
        {QStringLiteral("\u0301City"), "\u0301City"},
        {QStringLiteral("Cafe\u0301"), "Cafe\u0301"},  // "Café" here, composed
    };
    run("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES ('Customer', 'Caf\u00E9', 'Caf\u00E9', 10, 40, 600)");
    const QString designer = rowsHere("SELECT * FROM SetFields");
    for (const auto& c : refused) {
        SCOPED_TRACE(c.shown.toStdString());
        const QString source = makeDemoCopy("names.mdb", {});
        {
            auto db = dao::DBEngine::instance().OpenDatabase(source);
            db->Execute(insert, {rt::Variant(c.field)});
            db->Close();
        }
        boxes().prompts.clear();
        sent->sent.clear();
        const QString expected = "error 19999: The database you are loading from has a field " + c.shown +
                                 " that cannot be added to your database.\r\n" +
                                 (c.field.startsWith(QChar(0x0301))  ? QStringLiteral("Please make Field start with a letter.")
                                  : c.field.startsWith("Caf") ? QStringLiteral("Field with this name already exists in the database.")
                                                                     : reason);
        EXPECT_EQ(load(source), expected);
        EXPECT_TRUE(boxes().prompts.filter("not found in your database").isEmpty()) << boxes().prompts.join("\n").toStdString();
        // The designer's table taken whole, straight from the other file, refuses the same name.
        EXPECT_EQ(dbtest::raisedBy([&] {
                      modLoad::ImportTable(dao::DBEngine::instance().OpenDatabase(source, rt::Variant(false), true), "SetFields");
                  }).number,
                  19999);
        EXPECT_EQ(rowsHere("SELECT * FROM SetFields"), designer);
        EXPECT_TRUE(sent->sent.isEmpty()) << sent->sent.join("\n").toStdString();
    }

    const QStringList accepted = {QStringLiteral("\u0928\u093E\u092E"), QStringLiteral("\u0E0A\u0E37\u0E48\u0E2D"), QStringLiteral("Nin\u0303o")};
    const QString source = makeDemoCopy("scripts.mdb", {});
    {
        auto db = dao::DBEngine::instance().OpenDatabase(source);
        for (const QString& name : accepted)
            db->Execute(insert, {rt::Variant(name)});
        db->Close();
    }
    boxes().prompts.clear();
    boxes().answers.enqueue(6);  // upgrade the structure
    EXPECT_EQ(load(source), QString());
    EXPECT_TRUE(boxes().prompts.first().contains("City (" + accepted.join(")\r\nCity (") + ")\r\nWould you like"))
        << boxes().prompts.join("\n").toStdString();
    EXPECT_EQ(sent->sent, QStringList{"AlterDatabase []"});
    for (const QString& name : accepted)
        EXPECT_EQ(rowsHere("SELECT Count(*) FROM SetFields WHERE Entity = 'Customer' AND Field = '" + name + "'"), "1") << name.toStdString();
}

// A field of the other database whose name is at the edge of its length, in Latin, Hindi and Thai,
// spelt composed or decomposed: counted composed, as the field editor counts it, 64 letters are loaded
// (a name that fits only composed stored composed, never cut to another name) and 65 are refused for
// their length before anything is written, as are two new fields that are one name composed.
TEST_F(LoadDatabaseTest, AFieldNameIsCountedComposedAsTheFieldEditorCountsIt)
{
    const QString insert = "INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES ('Customer', ?, 'Edge', 10, 40, ?)";
    const auto sourceWith = [&](const char* file, const QStringList& names) {
        const QString source = makeDemoCopy(file, {});
        auto db = dao::DBEngine::instance().OpenDatabase(source);
        for (int i = 0; i < names.size(); ++i)
            db->Execute(insert, {rt::Variant(names[i]), rt::Variant(500 + i)});
        db->Close();
        return source;
    };
    const QString designer = rowsHere("SELECT * FROM SetFields");
    const QString latin = QStringLiteral("F") + QString(62, QLatin1Char('x'));
    struct Refused {
        std::string what;
        QStringList names;
        QString shown, reason;
    };
    std::vector<Refused> refused = {{"one name composed and decomposed", {latin + QStringLiteral("\u00E9"), latin + QStringLiteral("e\u0301")},
                                     latin + QStringLiteral("e\u0301"), QStringLiteral("Field with this name already exists in the database.")}};
    // The names that fit, in two loads: those spelt composed, then those spelt otherwise (each of which
    // looks like one of the first).
    QStringList composed, decomposed;
    for (const auto& c : nametest::nameLengthCases()) {
        if (!c.fits)
            refused.push_back({c.what, {c.name}, c.name, QStringLiteral("Please make Field no longer than 64 characters.")});
        else
            (c.name == c.name.normalized(QString::NormalizationForm_C) ? composed : decomposed) << c.name;
    }
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(sourceWith("long.mdb", c.names)),
                  "error 19999: The database you are loading from has a field " + c.shown + " that cannot be added to your database.\r\n" + c.reason);
        EXPECT_EQ(rowsHere("SELECT * FROM SetFields"), designer);
    }
    for (const QStringList& names : {composed, decomposed}) {
        boxes().answers.enqueue(6);  // upgrade the structure
        EXPECT_EQ(load(sourceWith("edge.mdb", names)), QString());
        EXPECT_EQ(sent->sent, QStringList{"AlterDatabase []"});
        for (const QString& name : names) {
            const QString kept = name.size() > 64 ? name.normalized(QString::NormalizationForm_C) : name;
            EXPECT_EQ(rowsHere("SELECT Count(*) FROM SetFields WHERE Entity = 'Customer' AND Field = '" + kept + "'"), "1") << kept.toStdString();
        }
        run("DELETE FROM SetFields WHERE Field_Name = 'Edge'");
    }
}
