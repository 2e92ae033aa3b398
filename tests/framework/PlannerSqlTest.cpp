// An enquiry planned by the table rules and turned into SQL by the database class: the statement of
// each dialect, and on a database file the rows it answers.
#include "framework/SqlFixture.h"

#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_QR_Table.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/modOPLib.h"
#include "platform/dao/Recordset.h"

namespace {

// Plans enquiries over a small schema of clients, sales and program tables, turns them into SQL
// and runs that SQL on a real work database. SetUp describes each table twice, once as fields,
// objects and rules for the planner and once as actual tables with rows, and the two must agree.
// The sql helper takes an enquiry to its statement and the rows helper takes a statement to its
// results, so a test can check either the wording or the answer. The dialect, the rules and the
// user filter are global state that lasts from one enquiry to the next.
class PlannerSqlTest : public SqlFixture {
protected:
    void SetUp() override
    {
        SqlFixture::SetUp();
        // Clients live in towns; sales belong to clients.
        auto fields = QX_LibGlobals::QX_Fields();
        for (const char* name : {"Client", "Sale", "MenuItem", "Caption", "Setting", "Memo"}) {
            auto f = QX_Field::create();
            f->setName(QString::fromLatin1(name));
            f->setCaption(f->Name());
            // Client and Sale are LONG columns in the tables created below and get 4; the other
            // fields listed here are TEXT columns and get 10.
            f->setDataType(f->Name() == QLatin1String("Client") || f->Name() == QLatin1String("Sale") ? 4 : 10);
            f->setVisible(true);
            fields->Add(f, f->Name());
        }
        for (const char* name : {"Client", "Sale", "Town", "MenuItem", "Setting", "Memo"}) {
            field(name)->setIsEntity(true);
            // Entities are not summed up: they group or list the data. Amount is given SUM below,
            // which is why an enquiry for it by Town becomes SUM(Sales.Amount) with a GROUP BY.
            field(name)->setAggrMethod(QStringLiteral("NONE"));
            QX_LibGlobals::QX_Entities()->Add(field(name), QString::fromLatin1(name));
        }
        field("Amount")->setAggrMethod(QStringLiteral("SUM"));
        // Clients and Sales share the Client field, and this is what joins them. Town is found in
        // Clients alone, so a condition on Town reaches sales through that join.
        object("Clients", "Client, Name, Town", "(Client)");
        object("Sales", "Sale, Client, Amount", "(Sale)");
        // The program's own tables (one by its name, one by its mark) and a table of data that no
        // client reaches.
        object("ZuRez_Menus", "MenuItem, Caption", "(MenuItem)");
        object("Settings", "Setting, Caption", "(Setting)", true);
        object("Memos", "Memo", "(Memo)");

        auto rules = QX_QueryRules::create(QStringLiteral("All"));
        for (const auto& [name, entity] : {std::pair{"Clients", "Client"}, std::pair{"Sales", "Sale"},
                                           std::pair{"ZuRez_Menus", "MenuItem"}, std::pair{"Settings", "Setting"},
                                           std::pair{"Memos", "Memo"}}) {
            auto rule = QX_QR_Table::create();
            rule->setName(QString::fromLatin1(name));
            rules->Add(rule, rule->Name());
            auto row = rt::Collection::create();
            row->Add(rt::Variant(QString::fromLatin1(name)), QStringLiteral("DBObject"));
            row->Add(rt::Variant(QString::fromLatin1(entity)), QStringLiteral("Entity"));
            row->Add(rt::Variant::null(), QStringLiteral("Descript"));
            rule->Initialise(row);
        }
        // Called once every rule has been added and before the rules are put in place. The
        // dependencies are worked out last, when the fields, objects and rules are all there.
        rules->BuildHash();
        QX_LibGlobals::setQX_QueryRules(rules);
        QX_LibGlobals::setQX_Rule(rules);
        QX_Lib::QX_FinaliseDependancies();

        // The amounts are chosen to tell the towns apart: Leeds has 10 and 5 from Ada and 20 from
        // Cy, making 35, while York has 7 from Bo.
        for (const char* ddl : {"CREATE TABLE Clients (Client LONG, Name TEXT(50), Town TEXT(50))",
                                "CREATE TABLE Sales (Sale LONG, Client LONG, Amount LONG)",
                                "INSERT INTO Clients VALUES (1, 'Ada', 'Leeds'), (2, 'Bo', 'York'), (3, 'Cy', 'Leeds')",
                                "INSERT INTO Sales VALUES (1, 1, 10), (2, 1, 5), (3, 2, 7), (4, 3, 20)",
                                "CREATE TABLE ZuRez_Menus (MenuItem TEXT(20), Caption TEXT(20))",
                                "INSERT INTO ZuRez_Menus VALUES ('Home', 'Home'), ('Lists', 'Lists')",
                                "CREATE TABLE Settings (Setting TEXT(20), Caption TEXT(20))",
                                "INSERT INTO Settings VALUES ('Tips', 'On')",
                                "CREATE TABLE Memos (Memo TEXT(20))", "INSERT INTO Memos VALUES ('m1'), ('m2')"})
            db->work->Execute(QString::fromLatin1(ddl));
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_Rule(nullptr);
        // A filter left set would restrict the enquiries of whatever test runs next.
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userFilter"), nullptr);
        SqlFixture::TearDown();
    }
    // Describes a table to the planner without creating it in the database; the CREATE TABLE
    // statements in SetUp do that. The names in fieldsList have to match the columns there.
    static void object(const char* name, const char* fieldsList, const char* uids, bool isSystem = false)
    {
        auto t = DB_Table::create();
        t->setName(QString::fromLatin1(name));
        auto row = rt::Collection::create();
        row->Add(rt::Variant(QString::fromLatin1(fieldsList)), QStringLiteral("fieldsList"));
        row->Add(rt::Variant(QString::fromLatin1(uids)), QStringLiteral("Uids"));
        row->Add(rt::Variant(std::int32_t(isSystem ? 1 : 0)), QStringLiteral("IsSystem"));
        t->Initialise(row);
        QX_LibGlobals::DB_Objects()->Add(t, t->Name());
    }
    // The SQL of the query an enquiry is extracted as.
    static QString sql(const QString& enquiry)
    {
        auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(enquiry));
        auto fields = OP_Expressions::create();
        DB_ObjectPtr dbo;
        // The planner hands its result back through dbo, which is null before the call.
        QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_Query"), fields, dbo, false);
        auto query = std::dynamic_pointer_cast<DB_Query>(dbo);
        // A marker text in place of a null pointer, so a failed plan shows up as a readable
        // mismatch in the comparison.
        return query ? query->sql() : QStringLiteral("<no query>");
    }
    // The rows of a statement on the work database: cells joined by "|", rows by ";".
    QString rows(const QString& statement)
    {
        auto rs = db->work->OpenRecordset(statement, dao::dbOpenSnapshot);
        QStringList out;
        // A statement without rows gives an empty string.
        while (!rs->Eof()) {
            QStringList cells;
            for (int i = 0; i < rs->Fields()->Count(); ++i)
                cells << rs->value(i).toString();
            out << cells.join(QLatin1Char('|'));
            rs->MoveNext();
        }
        rs->Close();
        return out.join(QLatin1Char(';'));
    }
};

}  // namespace

TEST_F(PlannerSqlTest, APlannedEnquiryRendersInEachDialect)
{
    const QString text = QStringLiteral("get (Amount) @(Town = (Leeds, York)) by (Town) Sort by (Amount DESC)");
    const QString access = sql(text);
    // The two towns become an OR within their own brackets, so that it cannot loosen the join
    // condition beside it. Sorting repeats the SUM instead of using the alias.
    EXPECT_EQ(access, "SELECT SUM(Sales.Amount) AS Amount, Clients.Town AS Town FROM Sales, Clients "
                      "WHERE (Sales.Client=Clients.Client) AND ((Clients.Town='Leeds' OR Clients.Town='York')) "
                      "GROUP BY Clients.Town ORDER BY SUM(Sales.Amount) DESC");
    // Leeds comes first because the order is by amount, descending.
    EXPECT_EQ(rows(access), "35|Leeds;7|York");

    // For the server dialects just the grouping and the literals are checked, not the whole
    // wording, and the statement is not run.
    for (const char* type : {"SQLSRV", "ORACLE"}) {
        useDialect(QString::fromLatin1(type));
        const QString server = sql(text);
        EXPECT_TRUE(server.contains("GROUP BY Clients.Town")) << type << ": " << server.toStdString();
        EXPECT_TRUE(server.contains("'Leeds'") && server.contains("'York'")) << type << ": " << server.toStdString();
    }
}

TEST_F(PlannerSqlTest, TheUsersFilterHoldsInTheStatement)
{
    auto filter = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription("get (Client) @(Town = York)"));
    // Only the conditions of the enquiry are used as the filter; the Client in its data part is
    // there to make the text a complete enquiry.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userFilter"), filter->Fixed());
    // Neither the enquiry nor the Sales table mentions Town, so the planner has to bring in
    // Clients to apply the filter. Bo is the one client in York, with a single sale of 7.
    EXPECT_EQ(rows(sql(QStringLiteral("get (Amount) by (Client)"))), "7|2");
    EXPECT_EQ(rows(sql(QStringLiteral("get (Client, Name)"))), "2|Bo");
}

// A user's filter restricts the data it reaches; the program's own tables (menus, settings) load whole
// unless the filter names their own variables, and so do data that have no way to the filtered field.
TEST_F(PlannerSqlTest, TheUsersFilterLeavesTheProgramsOwnTablesWhole)
{
    struct Case {
        const char* filter;
        const char* enquiry;
        const char* rows;
    };
    // The conditions of a filter are judged one by one. In the last case Town does not touch the
    // menus but MenuItem does, so one menu row is left instead of two. Memos is not a program
    // table; it loads whole because nothing links it to Town.
    const Case cases[] = {
        {"(Town = York)", "get (MenuItem, Caption)", "Home|Home;Lists|Lists"},
        {"(Town = York)", "get (Setting, Caption)", "Tips|On"},
        {"(Town = York)", "get (Caption) by (MenuItem)", "Home|Home;Lists|Lists"},
        {"(Town = York)", "get (Client, Name)", "2|Bo"},
        {"(Town = York)", "get (Memo)", "m1;m2"},
        {"(MenuItem = Lists)", "get (MenuItem, Caption)", "Lists|Lists"},
        {"(Town = York, MenuItem = Lists)", "get (MenuItem, Caption)", "Lists|Lists"},
    };
    for (const Case& c : cases) {
        auto filter = std::dynamic_pointer_cast<OP_Description>(
            modOPLib::OP_ReadDescription(QStringLiteral("get (Client) @") + QString::fromLatin1(c.filter)));
        // Set anew for each case, replacing the filter of the case before.
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userFilter"), filter->Fixed());
        const QString enquiry = QString::fromLatin1(c.enquiry);
        const QString statement = sql(enquiry);
        // These enquiries ask for no order, so the rows are sorted before they are compared.
        QStringList got = rows(statement).split(QLatin1Char(';'));
        got.sort();
        EXPECT_EQ(got.join(QLatin1Char(';')), QString::fromLatin1(c.rows)) << c.filter << " " << c.enquiry << ": "
                                                                            << statement.toStdString();
    }
}
