// Statements of the old dialect run on SQLite through the rewriter, checked against the rows the
// old engine gives.
#include "JetTestDb.h"

#include "platform/dao/JetLexer.h"

#include <cstring>

namespace {

// One statement of the old dialect with the answer expected for it, in the compact form JetTestDb
// gives: rows split by ";", cells by "|". So "5|2000" is one row of two cells and "2;5" is two
// rows of one.
struct Case {
    const char* jet;
    const char* rows;
};

// gtest builds a new fixture for each test, and with it a new in-memory database, so a test may
// delete or update rows without touching what the next one sees.
class JetSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows are chosen for their differences: row 3 has Null in Town, Joined and Amount,
        // rows 4 and 5 differ where an underscore could pass for a wildcard, and "York" and "york"
        // differ in case alone. Active holds -1 for true. Changing a value here shifts the
        // expected rows of many tests. A failing set-up is a fatal failure inside native(), after
        // which gtest skips the test body.
        db.native(
            "CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT COLLATE NOCASE, Town TEXT COLLATE NOCASE,"
            " Joined TEXT, Amount REAL, Active INTEGER);"
            "INSERT INTO Customers VALUES (1, 'Smith', 'York', '2024-03-05 00:00:00', 10.5, -1);"
            "INSERT INTO Customers VALUES (2, 'jones', 'Leeds', '2023-12-31 14:07:09', 20, 0);"
            "INSERT INTO Customers VALUES (3, 'O''Neil', NULL, NULL, NULL, -1);"
            "INSERT INTO Customers VALUES (4, 'Num_1', 'york', '1999-01-01 00:00:00', 2.5, 0);"
            "INSERT INTO Customers VALUES (5, 'NumX2', 'Hull', '2024-02-29 08:30:00', 7, 0);");
    }
    JetTestDb db;
};

// The cases run in order on the same database, so they should only read. EXPECT_EQ lets the
// remaining cases run after a mismatch, and the statement is printed to tell which one failed.
void runCases(JetTestDb& db, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(db.query(QString::fromUtf8(c.jet)), QString::fromUtf8(c.rows)) << c.jet;
}

TEST_F(JetSqlTest, DateLiteralsReadAsTheOldEngineReadThem)
{
    // A literal without a date falls on day zero, 1899-12-30. In the last case both times share
    // that day, so it cancels out and 14*3600 + 7*60 + 9 = 50829 seconds remain. The day counts
    // run from 1 January 1980: 16071 days to 1 January 2024, plus 64 to 5 March, make 16135.
    runCases(db, {
        {"SELECT Name FROM Customers WHERE Joined = #2024/3/5#", "Smith"},
        {"SELECT Name FROM Customers WHERE Joined = #2023/12/31 14:7:9#", "jones"},
        {"SELECT Name FROM Customers WHERE Joined >= #2024/1/1# ORDER BY Id", "Smith;NumX2"},
        {"SELECT #14:7:9#", "1899-12-30 14:07:09"},
        {"SELECT #2:07 PM#", "1899-12-30 14:07:00"},
        {"SELECT #3/5/2024#", "2024-03-05 00:00:00"},           // month first, whatever the locale
        {"SELECT #13/1/2024#", "2024-01-13 00:00:00"},          // no 13th month: day first
        {"SELECT #2024-03-05 14:07:09#", "2024-03-05 14:07:09"},
        {"SELECT #01-Jan-1980#", "1980-01-01 00:00:00"},
        {"SELECT #Jan 5, 99#", "1999-01-05 00:00:00"},
        {"SELECT #1/2/29#", "2029-01-02 00:00:00"},
        {"SELECT DateDiff('d',#01-Jan-1980#,Joined) FROM Customers WHERE Id < 3 ORDER BY Id", "16135;16070"},
        {"SELECT DateDiff('s',#00:00:00#,#14:07:09#)", "50829"},
    });
    // The number after "error" shows that the rewriter threw before SQLite saw the statement;
    // failures in SQLite read "error: " with no number. With the year in front, 30 February has no
    // other reading to fall back on, unlike #13/1/2024# above.
    EXPECT_EQ(db.query("SELECT #2024/2/30#"), "error 3075: Syntax error in date in query expression '#2024/2/30#'.");
    EXPECT_EQ(db.query("SELECT #2024/3/5"), "error 3075: Syntax error in date in query expression '#2024/3/5'.");
}

TEST_F(JetSqlTest, AmpersandJoinsTextsWithNullAsEmpty)
{
    // In the fourth case 2024+1 is worked out first, giving 2025, and only then joined. The last
    // two compare a joined text: SQLite does not carry a column's NOCASE over to the result of an
    // expression, so the match without case cannot come from the table definition there.
    runCases(db, {
        {"SELECT Name & ' of ' & Town FROM Customers WHERE Id IN (1, 3) ORDER BY Id", "Smith of York;O'Neil of "},
        {"SELECT Town & Name FROM Customers WHERE Id = 3", "O'Neil"},
        {"SELECT Town & Joined FROM Customers WHERE Id = 3", "NULL"},  // Null only when all are Null
        {"SELECT Id & '' FROM Customers WHERE Id = 1", "1"},
        {"SELECT 2024+1 & '/01/01'", "2025/01/01"},                    // + binds tighter than &
        {"SELECT Name FROM Customers WHERE Name & Town = 'SMITHYORK'", "Smith"},
        {"SELECT Name FROM Customers WHERE 'x' & Town = 'XHULL'", "NumX2"},
    });
}

TEST_F(JetSqlTest, PlusJoinsTextsAndCountsWithDates)
{
    // Joined is a TEXT column, so a plain SQLite "+" would add the leading number of the text,
    // 2024, and not move the date. The kind of the result follows the operands: Year(Joined) + 1
    // is the number 2000, while Int(Joined) + 1 is still a date, one day later. Id + '2' adds
    // because one side is a number; two texts are joined.
    runCases(db, {
        {"SELECT Name + '_' + Town FROM Customers WHERE Id = 1", "Smith_York"},
        {"SELECT Amount + 1, Amount - 1 FROM Customers WHERE Id = 1", "11.5|9.5"},
        {"SELECT Id + '2' FROM Customers WHERE Id = 1", "3"},
        {"SELECT Joined + 1 FROM Customers WHERE Id = 1", "2024-03-06 00:00:00"},
        {"SELECT Joined - 1.5 FROM Customers WHERE Id = 1", "2024-03-03 12:00:00"},
        {"SELECT #2024/3/5# - #2024/3/1#", "4"},
        {"SELECT #2024/3/5# + #12:00:00#", "2024-03-05 12:00:00"},
        {"SELECT Town + 1 FROM Customers WHERE Id = 3", "NULL"},
        {"SELECT (Id) + 1, Year(Joined) + 1, Int(Joined) + 1 FROM Customers WHERE Id = 4",
         "5|2000|1999-01-02 00:00:00"},
        {"SELECT IIF(IsNull(Amount),0,Amount)+IIF(IsNull(Id),0,Id) FROM Customers WHERE Id IN (1, 3) ORDER BY Id",
         "11.5;3"},
    });
    // Only the start is compared, because run() appends the whole statement to the message when
    // SQLite refuses it at the prepare step.
    EXPECT_TRUE(db.query("SELECT Name + 1 FROM Customers WHERE Id = 1").startsWith("error: Data type mismatch"));
}

TEST_F(JetSqlTest, ArithmeticOperators)
{
    runCases(db, {
        {"SELECT 5 / 2, 7 / 7", "2.5|1"},
        {"SELECT 7 Mod 3, -7 Mod 3, 5.5 Mod 2, 2 + 7 Mod 3 * 2", "1|-1|0|3"},
        {"SELECT 7 \\ 2, -7 \\ 2, 7.5 \\ 2, 2 * 7 \\ 2, 7 \\ 2 Mod 2", "3|-3|4|7|1"},
        {"SELECT 2 ^ 3 ^ 2, -2 ^ 2, 2 * 3 ^ 2", "64|-4|18"},
        {"SELECT Format(2024 Mod 100,'00')", "24"},
        {"SELECT 5 - -1, 3--2", "6|5"},
        {"SELECT Amount * 2 / 4 FROM Customers WHERE Id = 2", "10"},
    });
    // SQLite's own % gives Null for a zero divisor, so the error has to be raised on purpose. The
    // exact text, without " in " and the statement, shows that it comes while the row is computed,
    // not at prepare.
    EXPECT_EQ(db.query("SELECT 1 Mod 0"), "error: Division by zero");
}

TEST_F(JetSqlTest, TrueFalseAndComparisonsWithoutCase)
{
    // SQLite's own truth value is 1, so a comparison, IN, LIKE or EXISTS shown as a cell must be
    // turned into -1, or it would not equal a stored Active of -1. Double quotes delimit text
    // here, whereas SQLite reads them first as a name. The BETWEEN case keeps Leeds and Hull: 'L'
    // counts as equal to the upper bound 'l'.
    runCases(db, {
        {"SELECT Name FROM Customers WHERE Active = True ORDER BY Id", "Smith;O'Neil"},
        {"SELECT Name FROM Customers WHERE Active = False AND Amount > 5 ORDER BY Id", "jones;NumX2"},
        {"SELECT True, False, NOT True, EXISTS (SELECT 1 FROM Customers), 'a' LIKE 'A', 2 IN (1, 2)",
         "-1|0|0|-1|-1|-1"},
        {"SELECT Name FROM Customers WHERE Name = \"o'neil\"", "O'Neil"},
        {"SELECT \"say \"\"hi\"\"\", 'it''s'", "say \"hi\"|it's"},
        {"SELECT Name FROM Customers WHERE UCase(Name) = 'smith'", "Smith"},
        {"SELECT Id FROM Customers WHERE Left(Town, 1) BETWEEN 'h' AND 'l' ORDER BY Id", "2;5"},
        {"SELECT 1 WHERE 'abc' = 'ABC'", "1"},
    });
}

TEST_F(JetSqlTest, LikeWithTheOldWildcards)
{
    // '[!a-n]*' drops jones and both Num names because the range, too, ignores case. Town LIKE '*'
    // counts 4 of 5 rows, since a Null town matches nothing. The pattern Left(Name, 2) & '*'
    // differs from row to row, so wildcards cannot be translated in the literals alone. SQLite's
    // own wildcard % stands for itself.
    runCases(db, {
        {"SELECT Name FROM Customers WHERE Name LIKE 's*'", "Smith"},
        {"SELECT Name FROM Customers WHERE Name Like '?ONES'", "jones"},
        {"SELECT Name FROM Customers WHERE Name LIKE 'Num_*'", "Num_1"},          // _ is no wildcard
        {"SELECT Name FROM Customers WHERE Name LIKE '*#' ORDER BY Id", "Num_1;NumX2"},  // # is a digit
        {"SELECT Name FROM Customers WHERE Name LIKE '[sj]*' ORDER BY Id", "Smith;jones"},
        {"SELECT Name FROM Customers WHERE Name LIKE '[!a-n]*' ORDER BY Id", "Smith;O'Neil"},
        {"SELECT Name FROM Customers WHERE Name NOT LIKE '*[0-9]' ORDER BY Id", "Smith;jones;O'Neil"},
        {"SELECT Name FROM Customers WHERE Name NOT LIKE 'N*' ORDER BY Id", "Smith;jones;O'Neil"},
        {"SELECT Count(*) FROM Customers WHERE Name LIKE Left(Name, 2) & '*'", "5"},
        {"SELECT Count(*) FROM Customers WHERE Town LIKE '*'", "4"},
        {"SELECT 'a%b' LIKE 'a%b', 'axb' LIKE 'a%b', 'a\\b' LIKE 'a\\b'", "-1|0|-1"},
    });
}

TEST_F(JetSqlTest, BracketedNamesAndWordsSqliteReserves)
{
    // Set up in SQLite's SQL, where these column names need quotes. The cases below write Limit
    // and Case bare, also after an alias, so the rewriter has to tell a column from SQLite's
    // keyword by where it stands.
    db.native("CREATE TABLE [Order Details] (\"Limit\" INTEGER, \"Case\" TEXT, \"Order\" INTEGER);"
              "INSERT INTO [Order Details] VALUES (3, 'x', 1);");
    runCases(db, {
        {"SELECT [Name] FROM [Customers] WHERE [Customers].[Id] = 1", "Smith"},
        {"SELECT Limit, Case, [Order] FROM [Order Details] WHERE Limit > 2", "3|x|1"},
        {"SELECT d.Limit FROM [Order Details] AS d", "3"},
    });
}

// The steps build on each other: the final count of 3 holds because rows 3 and 4 are gone by then.
// changes() reports on the latest INSERT, UPDATE or DELETE, so it is read before the next one
// runs.
TEST_F(JetSqlTest, DeleteStarAndUpdate)
{
    EXPECT_EQ(db.query("DELETE * FROM Customers WHERE Id = 3;"), "");
    EXPECT_EQ(db.changes(), 1);
    EXPECT_EQ(db.query("Delete Customers.* From Customers Where Id = 4"), "");
    EXPECT_EQ(db.changes(), 1);
    EXPECT_EQ(db.query("UPDATE Customers SET Town = 'Hull', Amount = Amount * 2 WHERE Name = 'SMITH'"), "");
    EXPECT_EQ(db.changes(), 1);
    EXPECT_EQ(db.query("SELECT Town, Amount FROM Customers WHERE Id = 1"), "Hull|21");
    // A comparison stored by UPDATE must also become -1. Amount is 21 in row 1 after the doubling
    // above and 20 in row 2, so both exceed 15, and row 2 changes from 0.
    EXPECT_EQ(db.query("UPDATE Customers SET Active = (Amount > 15) WHERE Id <= 2"), "");
    EXPECT_EQ(db.query("SELECT Active FROM Customers WHERE Id <= 2 ORDER BY Id"), "-1;-1");
    EXPECT_EQ(db.query("SELECT Count(*) FROM Customers"), "3");
}

TEST_F(JetSqlTest, SelectIntoCreatesTheTable)
{
    const auto r = dao::JetSqlRewriter::rewrite("SELECT Name, Amount INTO [Big Ones] FROM Customers WHERE Amount > 5");
    EXPECT_EQ(r.selectIntoTable, "Big Ones");
    EXPECT_EQ(r.selectSql, "SELECT Name, Amount FROM Customers WHERE Amount > 5");
    EXPECT_TRUE(r.inFile.isEmpty());
    EXPECT_EQ(r.sql, "CREATE TABLE \"Big Ones\" AS SELECT Name, Amount FROM Customers WHERE Amount > 5");
    // r.sql is already SQLite's SQL, so it goes to run(); query() would rewrite it a second time.
    EXPECT_EQ(db.run(r.sql), "");
    EXPECT_EQ(db.query("SELECT Name FROM [Big Ones] ORDER BY Amount"), "NumX2;Smith;jones");

    // IN "file": the caller attaches that file under the rewriter's schema name.
    const auto in = dao::JetSqlRewriter::rewrite("SELECT Name INTO Copy IN \"C:\\data\\other.mdb\" FROM Customers");
    EXPECT_EQ(in.inFile, "C:\\data\\other.mdb");
    EXPECT_EQ(in.selectIntoTable, "Copy");
    // The schema must exist before in.sql runs, or SQLite refuses the CREATE TABLE for an unknown
    // database. A second in-memory database takes the place of the file here.
    db.native("ATTACH ':memory:' AS jet_in");
    EXPECT_EQ(db.run(in.sql), "");
    EXPECT_EQ(db.run("SELECT Count(*) FROM jet_in.Copy"), "5");
}

TEST_F(JetSqlTest, TopBecomesLimit)
{
    // LIMIT belongs behind ORDER BY, so it has to be placed at the end of its own SELECT: before a
    // closing semicolon, or before the bracket that ends a subquery. SQLite sorts Null first,
    // hence NULL as the first town, and last with DESC, hence jones with 20 as the highest amount.
    runCases(db, {
        {"SELECT TOP 2 Name FROM Customers ORDER BY Id", "Smith;jones"},
        {"SELECT DISTINCT TOP 1 Town FROM Customers ORDER BY Town;", "NULL"},
        {"SELECT Name FROM Customers WHERE Id = (SELECT TOP 1 Id FROM Customers ORDER BY Amount DESC)", "jones"},
        {"SELECT DISTINCTROW Name FROM Customers WHERE Id = 1", "Smith"},
    });
}

TEST_F(JetSqlTest, IIfAndNzBecomePlainSql)
{
    // The division case yields Null for Id 1, where the condition 0<>0 fails, and 20 / 1 for Id 2.
    // Nz with one argument gives an empty text, so the last row begins with an empty cell.
    runCases(db, {
        {"SELECT IIf(Amount > 15, 'big', 'small') FROM Customers ORDER BY Id", "small;big;small;small;small"},
        {"SELECT IIf(Id = 1, 'one', IIf(Id = 2, 'two', 'more')) FROM Customers WHERE Id < 4 ORDER BY Id",
         "one;two;more"},
        {"SELECT Amount / IIF(Id - 1<>0,Id - 1, NULL) FROM Customers WHERE Id < 3 ORDER BY Id", "NULL;20"},
        {"SELECT Nz(Town), Nz(Town, 'none'), Nz(Amount, 0) + 1 FROM Customers WHERE Id = 3", "|none|1"},
    });
    // Compared as text and never run, so a and b need not exist.
    EXPECT_EQ(dao::JetSqlRewriter::rewrite("SELECT IIf(a, 1, 2), Nz(b)").sql,
              "SELECT CASE WHEN a THEN 1 ELSE 2 END, IFNULL(b, '')");
}

// Statements the system itself writes, as it writes them.
TEST_F(JetSqlTest, StatementsOfTheSystem)
{
    // Year and Month are names of tables and columns here as well as functions, so the rewriter
    // must not take every such word, even before a bracket as in "INSERT INTO Year (Year)", for a
    // call.
    db.native("CREATE TABLE Year (Year INTEGER);"
              "CREATE TABLE MonYear (MonYear INTEGER, MonYear_Name TEXT);"
              "CREATE TABLE Month (Month INTEGER, Year INTEGER, MonYear INTEGER, NumMonth INTEGER, Month_Name TEXT,"
              " Month_Strt TEXT, Month_End TEXT);"
              "INSERT INTO MonYear VALUES (1, 'Jan'), (2, 'Feb'), (12, 'Dec');"
              "CREATE TABLE ZuRez_Fields (Field TEXT COLLATE NOCASE);"
              "CREATE TABLE ZuRez_Categories (Field TEXT COLLATE NOCASE, Category TEXT);"
              "INSERT INTO ZuRez_Fields VALUES ('NumSales'), ('Name'), ('numbers');"
              "INSERT INTO ZuRez_Categories VALUES ('Numbers', 'Enquirable');"
              "CREATE TABLE ZuRez_dbObjects (dbObject TEXT, IsSystem INTEGER, TBDeleted INTEGER);"
              "CREATE TABLE ZuRez_dbObjects_Fields (dbObject TEXT, Field TEXT);"
              "INSERT INTO ZuRez_dbObjects VALUES ('A', 0, -1), ('B', 0, 0);"
              "INSERT INTO ZuRez_dbObjects_Fields VALUES ('A', 'x'), ('A', 'y'), ('B', 'z');");

    EXPECT_EQ(db.query("INSERT INTO Year (Year) Values(2024)"), "");
    // The month's end is the day before the next month's first. For December the IIf takes the
    // other branch, as month 13 does not exist: CDate(2024+1 & '/01/01') is 2025-01-01, less one
    // day 2024-12-31. February gives 2024-03-01 less one day, the 29th.
    const QString month =
        "INSERT INTO Month ( Month, Year, MonYear, NumMonth, Month_Name, Month_Strt, Month_End ) \r\n"
        "SELECT Year*100+MonYear, Year.Year, MonYear.MonYear, 1 AS NumMonth, MonYear_Name & ' ''' & "
        "Format(Year Mod 100,'00'), \r\n"
        "CDate(Year & '/' & MonYear & '/01' ) , DateAdd('d',-1,IIf(MonYear<12,CDate(Year & '/' & (MonYear+1) & "
        "'/01' ), CDate(Year+1 & '/01/01'))) FROM MonYear, Year WHERE Year=2024";
    EXPECT_EQ(db.query(month), "");
    EXPECT_EQ(db.query("SELECT * FROM Month ORDER BY Month"),
              "202401|2024|1|1|Jan '24|2024-01-01 00:00:00|2024-01-31 00:00:00;"
              "202402|2024|2|1|Feb '24|2024-02-01 00:00:00|2024-02-29 00:00:00;"
              "202412|2024|12|1|Dec '24|2024-12-01 00:00:00|2024-12-31 00:00:00");

    // Of the three fields one is added: 'Name' does not fit the pattern, and 'numbers' is already
    // there as 'Numbers', which the NOCASE columns treat as equal.
    EXPECT_EQ(db.query("INSERT INTO ZuRez_Categories (Field, Category) SELECT Field, 'Enquirable' FROM ZuRez_Fields "
                       "WHERE Field LIKE 'Num*'\r\n AND Field NOT IN (SELECT Field FROM ZuRez_Categories)"),
              "");
    EXPECT_EQ(db.query("SELECT Field FROM ZuRez_Categories ORDER BY Field"), "Numbers;NumSales");

    EXPECT_EQ(db.query("DELETE * FROM ZuRez_dbObjects_Fields WHERE dbObject IN (SELECT dbObject FROM "
                       "ZuRez_dbObjects WHERE IsSystem=0 AND TBDeleted<>0)"),
              "");
    EXPECT_EQ(db.query("SELECT Field FROM ZuRez_dbObjects_Fields"), "z");

    // CLng rounds halves to the even number: 10.5 becomes 10 and 2.5 becomes 2. DateDiff counts
    // boundaries crossed, not full spans: from Tuesday 5 March to Sunday 10 March is one week,
    // though only five days pass. The nested joins step back one Id at a time, so e = 1 (Smith)
    // means d = 2 and c = 3, O'Neil.
    runCases(db, {
        {"SELECT Count(*) FROM Customers ", "5"},
        {"SELECT CLng(Amount) AS A FROM Customers WHERE Id IN (1, 4) ORDER BY Id", "10;2"},
        {"SELECT Sum(IIF(IsNull(Amount),0,Amount)) FROM Customers", "40"},
        {"SELECT Name FROM Customers WHERE Joined >= #2024/3/5# AND Joined <= #2024/3/5 23:59:59#", "Smith"},
        {"SELECT DateAdd('d',Id,Joined) AS Com_Date FROM Customers WHERE Id = 1", "2024-03-06 00:00:00"},
        {"SELECT DateDiff('ww',Joined,#2024/3/10#), DateDiff('m',Joined,#2024/5/1#) FROM Customers WHERE Id = 1",
         "1|2"},
        {"SELECT (Customers.Name='Smith' OR Customers.Name='Jones'), Id = 2 FROM Customers WHERE Id = 2", "-1|-1"},
        {"SELECT c.Name FROM (Customers AS c LEFT JOIN Customers AS d ON c.Id = d.Id + 1) LEFT JOIN Customers AS e "
         "ON d.Id = e.Id + 1 WHERE e.Name = 'smith'",
         "O'Neil"},
        {"SELECT Name FROM Customers WHERE Id = 1\r\n UNION \r\nSELECT Name FROM Customers WHERE Id = 2 ORDER BY 1",
         "jones;Smith"},
    });
}

TEST_F(JetSqlTest, TextThatIsNotSqlIsLeftAlone)
{
    // Strings keep their content; parameters and SQLite's own spellings pass through.
    const auto r = dao::JetSqlRewriter::rewrite("SELECT '#1/1/2000# & [x] * True', ? FROM t WHERE a = :p AND b <> @q");
    EXPECT_EQ(r.sql, "SELECT '#1/1/2000# & [x] * True', ? FROM t WHERE a = :p AND b <> @q");
    EXPECT_EQ(db.query("SELECT 'a' & 'b'\r\n FROM Customers WHERE Id = 1"), "ab");
    // The doubled quote in the message is no escape: one encloses the quoted expression, the other
    // is the opening quote of the text itself.
    EXPECT_EQ(db.query("SELECT 'unterminated"), "error 3075: Syntax error in string in query expression "
                                                "''unterminated'.");
    EXPECT_EQ(db.query("SELECT [bad FROM x"), "error 3126: Invalid bracketing of name '[bad FROM x'.");
}

TEST(JetSqlRewriterTest, MalformedStatementsArePassedOnForSqliteToRefuse)
{
    // Every token is consumed once, whatever the statement: no hang, no crash, SQLite reports the error.
    for (const char* sql : {"", ";", "SELECT", "SELECT (", "SELECT )", "SELECT IIf(", "SELECT IIf(a,", "SELECT Nz(",
                            "SELECT a LIKE", "SELECT a &", "SELECT a + ", "SELECT a BETWEEN 1", "SELECT TOP",
                            "SELECT TOP 5", "SELECT a INTO", "SELECT a INTO b IN", "DELETE", "DELETE *",
                            "UPDATE t SET", "UPDATE t SET a =", "SELECT a Mod", "SELECT NOT", "SELECT - ",
                            "SELECT a.", "SELECT a NOT", "SELECT a IS", "SELECT a IN", "SELECT ,,,", "= = =",
                            "SELECT a Xor b", "TRANSFORM Sum(a) SELECT b FROM t PIVOT c", "SELECT [a]]"}) {
        const auto r = dao::JetSqlRewriter::rewrite(QString::fromUtf8(sql));
        // The bound catches a rewriter that emits tokens repeatedly; an exception from any of
        // these statements would fail the test too. For the empty statement it allows 40
        // characters.
        EXPECT_LE(r.sql.size(), 4 * qsizetype(std::strlen(sql)) + 40) << sql;
    }
    // Deep nesting must end in an ordinary RuntimeError before recursion can exhaust the stack,
    // which no test could catch.
    const QString deep = QString(2000, u'(') + u'1' + QString(2000, u')');
    try {
        dao::JetSqlRewriter::rewrite(QStringLiteral("SELECT ") + deep);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 3360);
    }
    // A depth of 100 is still accepted and nothing is added to the text: 7 characters for "SELECT
    // " plus 100 + 1 + 100 make 208.
    EXPECT_EQ(dao::JetSqlRewriter::rewrite(QStringLiteral("SELECT ") + QString(100, u'(') + u'1' +
                                           QString(100, u')')).sql.size(), 208);
}

TEST(JetLexerTest, Tokens)
{
    const QString sql = "SELECT [a b].x, 'it''s', 1.5e3, #1/2/2000#, ?2 <> <= >= & \\ Mod";
    const auto toks = dao::JetLexer::tokenize(sql);
    using K = dao::JetLexer::Kind;
    const std::vector<K> kinds{K::Word,   K::Name,  K::Dot,   K::Word, K::Comma, K::String, K::Comma,
                               K::Number, K::Comma, K::Date,  K::Comma, K::Param, K::Op,     K::Op,
                               K::Op,     K::Op,    K::Op,    K::Word, K::End};
    // Fatal on purpose: the loop and the checks below index toks by position.
    ASSERT_EQ(toks.size(), qsizetype(kinds.size()));
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(toks[qsizetype(i)].kind, kinds[i]) << i;
    // Tokens are read together with the text they came from, so the same sql must be passed. The
    // values come back without delimiters, and the doubled quote is reduced to one.
    EXPECT_EQ(dao::JetLexer::stringValue(sql, toks[5]), "it's");
    EXPECT_EQ(dao::JetLexer::nameValue(sql, toks[1]), "a b");
    EXPECT_TRUE(toks[0].isKeyword(dao::JetLexer::KwSelect));
    EXPECT_TRUE(toks[17].isKeyword(dao::JetLexer::KwMod));
    EXPECT_TRUE(toks[12].isOp(dao::JetLexer::Ne));
}

}  // namespace
