// Enquiries that only the left-join rule answers, planned over the described-table fixture and turned
// into SQL by the database class: the statement of each dialect for a left join onto a grid, for grand
// totals written in as literals and for the full join built when no grid can be made (refused on
// Oracle), and on a database file the rows those statements answer.
#include "support/DaoRows.h"
#include "framework/SqlFixture.h"

#include "datalib/DictionaryFixture.h"
#include "datalib/engine/DB_FullJoin.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_QR_LJoin.h"
#include "datalib/engine/QX_QR_Table2.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/modOPLib.h"
#include "platform/dao/Recordset.h"

#include <algorithm>

namespace {

class LJoinSqlTest : public SqlFixture {
protected:
    void SetUp() override
    {
        SqlFixture::SetUp();
        // The dictionary is the fixture's alone.
        modGlobals::InitGlobals();

        const QString script = dir.filePath(QStringLiteral("ljoin-all.sql"));
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (const char* name : {"table2.sql", "ljoin.sql"}) {
            QFile in(dicttest::fixturePath(name));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << name;
            out.write(in.readAll() + "\n");
        }
        out.close();
        const QString path = dir.filePath(QStringLiteral("ljoin.mdb"));
        const QString error = dicttest::buildDictionaryDatabase(path, script);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        db->work->Close();
        db->work = dao::DBEngine::instance().OpenDatabase(path);

        // A grand total is read through a record set over the part's statement.
        db->recordSets = [this](const DB_ObjectPtr& dbo, const QString&) -> DB_ObjectPtr {
            auto q = std::dynamic_pointer_cast<DB_Query>(db->toDBObject(dbo, QStringLiteral("DB_Query"), QString()));
            if (!q)
                return nullptr;
            read << q->sql();
            auto rs = QX_RecordSet::create();
            rs->Initialise(db->work->OpenRecordset(q->sql(), dao::dbOpenSnapshot));
            return rs;
        };

        app = std::make_shared<dicttest::FakeApplication>();
        app->add(QStringLiteral("QX_QR_Table2"), [] { return QX_QR_Table2::create(); });
        app->add(QStringLiteral("QX_QR_LJoin"), [] { return QX_QR_LJoin::create(); });
        QX_LibGlobals::setQX_Application(app);
        QX_LibGlobals::setQX_DB(db->work);
        QX_Lib::QX_Initialise(db->work, QStringLiteral("ZuRez_"));
        QX_LibGlobals::setQX_Rule(QX_LibGlobals::QX_QueryRules());
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_Rule(nullptr);
        QX_LibGlobals::setQX_DB(nullptr);
        QX_LibGlobals::setQX_Application(nullptr);
        QX_LibGlobals::setQX_Resources(nullptr);
        SqlFixture::TearDown();
    }

    // The enquiry extracted as a query in the current dialect: its SQL, or the error it raised.
    QString sql(const QString& enquiry)
    {
        try {
            auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(enquiry));
            auto fields = OP_Expressions::create();
            DB_ObjectPtr dbo;
            QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_Query"), fields, dbo, false);
            // The query holds its temporary tables while the test reads its rows.
            last = std::dynamic_pointer_cast<DB_Query>(dbo);
            return last ? last->sql() : QStringLiteral("<no query>");
        } catch (const rt::RuntimeError& e) {
            return QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
    }
    // The rows of a statement on the database file, sorted: cells joined by "|", rows by ";".
    QString rows(const QString& statement)
    {
        return DaoRows(db->work, statement, {true, QStringLiteral(";"), true});
    }
    void onServer(const char* type)
    {
        useDialect(QString::fromLatin1(type));
        db->suffix = QStringLiteral("_143005");
    }

    std::shared_ptr<dicttest::FakeApplication> app;
    std::shared_ptr<DB_Query> last;
    QStringList read;  // the statements of the grand totals read
};

}  // namespace

TEST_F(LJoinSqlTest, PartsAreLeftJoinedOntoTheGridOfTheirBreakDown)
{
    // The customers' table is the grid; each part is a grouped join made a temporary table.
    const QString text = QStringLiteral("get (Amount, Minutes) by Customer");
    const QString access = sql(text);
    EXPECT_EQ(access, "SELECT Customer.Customer AS Customer, TEMP_T_00001.Amount AS Amount, TEMP_T_00003.Minutes AS Minutes "
                      "FROM ((Customer LEFT JOIN TEMP_T_00001 ON (Customer.Customer=TEMP_T_00001.Customer)) "
                      "LEFT JOIN TEMP_T_00003 ON (Customer.Customer=TEMP_T_00003.Customer)) "
                      "WHERE (TEMP_T_00001.Amount IS NOT NULL OR TEMP_T_00003.Minutes IS NOT NULL)");
    EXPECT_EQ(db->statements, QStringList({"SELECT TEMP_V_00002.Amount, TEMP_V_00002.Customer INTO TEMP_T_00001 FROM TEMP_V_00002",
                                           "SELECT TEMP_V_00004.Minutes, TEMP_V_00004.Customer INTO TEMP_T_00003 FROM TEMP_V_00004"}));
    // Customer 5 has neither sales nor calls and is left out; customer 3 made no calls.
    EXPECT_EQ(rows(access), "1|150|90;2|70|5;3|60|NULL;4|NULL|15");
    last.reset();

    onServer("SQLSRV");
    EXPECT_EQ(sql(text), "SELECT Customer.Customer AS Customer, TEMP_T__14300500005.Amount AS Amount, "
                         "TEMP_T__14300500006.Minutes AS Minutes FROM ((Customer LEFT JOIN TEMP_T__14300500005 ON "
                         "(Customer.Customer=TEMP_T__14300500005.Customer)) LEFT JOIN TEMP_T__14300500006 ON "
                         "(Customer.Customer=TEMP_T__14300500006.Customer)) WHERE (TEMP_T__14300500005.Amount IS NOT NULL "
                         "OR TEMP_T__14300500006.Minutes IS NOT NULL)");
    EXPECT_TRUE(db->statements.contains("SELECT a.*  INTO TEMP_T__14300500005 FROM (SELECT SUM(Sale.Amount) AS Amount, "
                                        "Sale.Customer AS Customer FROM Sale GROUP BY Sale.Customer) a"));

    // Oracle writes the left join as outer markers in the where clause.
    onServer("ORACLE");
    EXPECT_EQ(sql(text), "SELECT Customer.Customer AS Customer, TEMP_T__14300500007.Amount AS Amount, "
                         "TEMP_T__14300500008.Minutes AS Minutes FROM Customer, TEMP_T__14300500007, TEMP_T__14300500008 "
                         "WHERE (Customer.Customer = TEMP_T__14300500007.Customer(+)) AND "
                         "(Customer.Customer = TEMP_T__14300500008.Customer(+)) AND "
                         "(TEMP_T__14300500007.Amount IS NOT NULL OR TEMP_T__14300500008.Minutes IS NOT NULL)");
    EXPECT_TRUE(db->statements.contains("CREATE TABLE TEMP_T__14300500007 AS (SELECT SUM(Sale.Amount) AS Amount, "
                                        "Sale.Customer AS Customer FROM Sale GROUP BY Sale.Customer)"));
}

TEST_F(LJoinSqlTest, GrandTotalsAreReadOnceAndWrittenInAsLiterals)
{
    // The target has no break-down: it is read and written in; every row has it, so no row is left
    // out for null data.
    const QString byCity = sql(QStringLiteral("get (Amount, Target) by City"));
    EXPECT_EQ(byCity, "SELECT TEMP_T_00001.City AS City, TEMP_T_00001.Amount AS Amount, (5.E+2) AS Target FROM TEMP_T_00001");
    EXPECT_EQ(read, QStringList({"SELECT Targets.Target FROM Targets"}));
    EXPECT_EQ(rows(byCity), "Leeds|210|500;York|70|500");
    last.reset();

    // Only totals: selected from the dummy table, the same text in every dialect.
    for (const char* type : {"ACCESS", "SQLSRV", "ORACLE"}) {
        if (QLatin1String(type) != QLatin1String("ACCESS"))
            onServer(type);
        read.clear();
        const QString totals = sql(QStringLiteral("get (Amount, Target)"));
        EXPECT_EQ(totals, "SELECT (2.8E+2) AS Amount, (5.E+2) AS Target FROM ZuRez_Dummy") << type;
        EXPECT_EQ(read, QStringList({"SELECT SUM(Q_SalePeriods.Amount) AS Amount FROM Q_SalePeriods",
                                     "SELECT Targets.Target FROM Targets"}))
            << type;
        EXPECT_EQ(rows(totals), "280|500") << type;
    }
}

TEST_F(LJoinSqlTest, WithoutAGridThePartsAreFullyJoined)
{
    // No rule lists the periods by themselves. On a database file the full join is the union of two
    // left joins; every period of either part is there once.
    const QString text = QStringLiteral("get (Amount, Visit_Minutes) by Period");
    const QString access = sql(text);
    EXPECT_EQ(access, "SELECT TEMP_T_00001.Period AS Period, TEMP_T_00001.Amount AS Amount, "
                      "TEMP_T_00003.Visit_Minutes AS Visit_Minutes FROM TEMP_T_00001 LEFT JOIN TEMP_T_00003 ON "
                      "TEMP_T_00001.Period=TEMP_T_00003.Period\r\n"
                      " UNION ALL \r\n"
                      "SELECT TEMP_T_00003.Period AS Period, TEMP_T_00001.Amount AS Amount, "
                      "TEMP_T_00003.Visit_Minutes AS Visit_Minutes FROM TEMP_T_00003 LEFT JOIN TEMP_T_00001 ON "
                      "TEMP_T_00001.Period=TEMP_T_00003.Period WHERE TEMP_T_00001.Period IS NULL\r\n");
    EXPECT_EQ(rows(access), "2024-01|170|60;2024-02|50|NULL;2024-03|60|NULL;2024-04|NULL|45");
    last.reset();

    onServer("SQLSRV");
    EXPECT_EQ(sql(text), "SELECT COALESCE (TEMP_T__14300500005.Period, TEMP_T__14300500006.Period, NULL) AS Period, "
                         "TEMP_T__14300500005.Amount AS Amount, TEMP_T__14300500006.Visit_Minutes AS Visit_Minutes "
                         "FROM TEMP_T__14300500005 FULL JOIN TEMP_T__14300500006 ON "
                         "TEMP_T__14300500006.Period=TEMP_T__14300500005.Period");

    onServer("ORACLE");
    EXPECT_EQ(sql(text), "error 9787: DB_FullJoin is only supported for Acess and SQL Server databases");
}
