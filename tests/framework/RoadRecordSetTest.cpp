// The statement a results window opens for an enquiry (GetRecordSet): repeated key columns, column
// aliases in a register of the record set's own, the order of the Sort clause, the failures 9300 and
// 6666, and an enquiry over a database file opened as a results window with its records.
#include "framework/RoadWindowFakes.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_DataMembers.h"
#include "framework/db/DB_Dialect.h"
#include "framework/db/DB_SQLRenderer.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"

namespace {

// Checks the SQL that KGUI_EnquiryData makes from an enquiry, its outputs and a view, and then the
// reading of records through such a statement. The first tests call BuildQuery, mostly through
// sqlOf, with outputs and views made by hand, and compare the statement text or the number raised.
// The later ones replace the extraction hook, so that GetRecordSet receives its outputs and view
// from the test, and let FileDatabase or a second hook answer the request for a record set. One of
// them goes the whole way from LoadQuery to the rows of a database file.
int raisedNumber(const std::function<void()>& call, QString* text = nullptr)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        if (text)
            *text = e.description();
        return e.number();
    }
    return 0;
}

class RoadRecordSetTest : public EnquiryRoadFixture {
protected:
    void SetUp() override
    {
        EnquiryRoadFixture::SetUp();
        // The expected statements below are written in the Access dialect, so the global renderer
        // is set to it before a query is turned into text.
        QX_LibGlobals::setQX_GetSQLObj(std::make_shared<DB_SQLRenderer>(DB_Dialect::access()));
    }

    // Each column is a variable whose column name equals its own name, and that name is its key in
    // the view too.
    static std::shared_ptr<DB_View> view(const QString& name, const QStringList& columns)
    {
        auto v = DB_View::create();
        v->setName(name);
        for (const QString& c : columns)
            v->Fields()->Add(var(c, c), c);
        return v;
    }
    // An output list as the extraction gives it: keyed by text, repeats unkeyed.
    static OP_ExpressionsPtr outputs(std::initializer_list<OP_ExpressionPtr> items)
    {
        auto list = OP_Expressions::create();
        // The first output with a given text gets that text as its key and later ones get an empty
        // key, so a repeat stays in the list instead of clashing. The repeated-column tests depend
        // on this.
        for (const OP_ExpressionPtr& item : items)
            list->Add(item, list->ContainsKey(item->toString()) ? QString() : item->toString());
        return list;
    }
    // For tests that need just the statement; the list of new outputs that BuildQuery hands back
    // is dropped.
    static QString sqlOf(const OP_DescriptionPtr& d, const OP_ExpressionsPtr& outs, const std::shared_ptr<DB_View>& v)
    {
        OP_ExpressionsPtr newOutputs;
        return KGUI_EnquiryData::BuildQuery(d, outs, v, newOutputs)->sql();
    }
};

TEST_F(RoadRecordSetTest, OutputsThenTheViewsFurtherColumnsOrderedAsTheSortClauseAsks)
{
    const auto v = view(QStringLiteral("vSales"), {"Customer_Name", "Amount", "Sale_Date", "Id"});
    const auto d = enquiry(QStringLiteral("get (Customer_Name, Amount) Sort by Amount DESC, Town ASC, Customer_Name ASC"));
    OP_ExpressionsPtr newOutputs;
    // The two outputs come first, then the view's columns that are not outputs, Sale_Date and Id,
    // in the view's order.
    const auto query = KGUI_EnquiryData::BuildQuery(
        d, outputs({var(QStringLiteral("Customer_Name"), QStringLiteral("Customer_Name")), var(QStringLiteral("Amount"), QStringLiteral("Amount"))}), v,
        newOutputs);
    // Town is no output: left out of the order.
    EXPECT_EQ(query->sql(), QStringLiteral("SELECT Customer_Name, Amount, Sale_Date, Id FROM vSales ORDER BY Amount DESC, "
                                           "Customer_Name ASC"));
    // The outputs handed back do not include the columns added from the view: four are selected,
    // two are listed here.
    EXPECT_EQ(newOutputs->toString(), QStringLiteral("Customer_Name, Amount"));
    ASSERT_EQ(query->uses()->Count(), 1);
    // Items are counted from 1, and the query must refer to the very view it was given, not to
    // another of the same name.
    EXPECT_EQ(query->uses()->item(1), v);
}

TEST_F(RoadRecordSetTest, ADetailsEnquiryIsOrderedByItsKeyWhichIsSelectedOnce)
{
    auto data = OP_Expressions::create();
    data->Add(call(QStringLiteral("Details"), {var(QStringLiteral("Id")), var(QStringLiteral("Customer_Name"))}));
    const auto d = modOPLib::OP_FormDescription(data, nullptr, nullptr, nullptr);
    // Id stands in the list three times, once with a key and twice without.
    const auto outs = outputs({var(QStringLiteral("Id"), QStringLiteral("Id")), var(QStringLiteral("Customer_Name"), QStringLiteral("Customer_Name")),
                               var(QStringLiteral("Id"), QStringLiteral("Id")), var(QStringLiteral("Id"), QStringLiteral("Id"))});
    // The enquiry has no Sort clause, so the order comes from Id, the first argument of Details.
    EXPECT_EQ(sqlOf(d, outs, view(QStringLiteral("vCust"), {"Id", "Customer_Name"})),
              QStringLiteral("SELECT Id, Customer_Name FROM vCust ORDER BY Id"));
    // BuildQuery changes the list it is given: the two repeats of Id are taken out, leaving two of
    // the four entries. A caller who needs the full list has to copy it first.
    EXPECT_EQ(outs->Count(), 2);
}

// A Details enquiry grouped by one of its own fields: the field is one column, selected once, and the
// records come ordered by it first, so that each group's records stand together. Grouped by its own
// entity it keeps the order it asks for.
TEST_F(RoadRecordSetTest, ADetailsEnquiryGroupedByOneOfItsFieldsSelectsItOnceAndOrdersByIt)
{
    auto data = OP_Expressions::create();
    data->Add(call(QStringLiteral("Details"), {var(QStringLiteral("Id")), var(QStringLiteral("Customer_Name")), var(QStringLiteral("City"))}));
    const auto byCity = modOPLib::OP_FormDescription(data, nullptr, modOPLib::OP_FormExpressions(var(QStringLiteral("City"))), nullptr);
    const auto outs = outputs({var(QStringLiteral("City"), QStringLiteral("City")), var(QStringLiteral("Id"), QStringLiteral("Id")),
                               var(QStringLiteral("Customer_Name"), QStringLiteral("Customer_Name")), var(QStringLiteral("City"), QStringLiteral("City"))});
    // City, the grouping, leads the order and the key Id follows, so records within one city are
    // ordered by Id. The second City is removed from the outputs, which fall from four to three.
    EXPECT_EQ(sqlOf(byCity, outs, view(QStringLiteral("vCust"), {"City", "Id", "Customer_Name"})),
              QStringLiteral("SELECT City, Id, Customer_Name FROM vCust ORDER BY City ASC, Id"));
    EXPECT_EQ(outs->Count(), 3);

    // The data is copied so that this second description does not share its expression list with
    // byCity.
    auto sorted = std::dynamic_pointer_cast<OP_Description>(
        modOPLib::OP_FormDescription(data->Copy(), nullptr, modOPLib::OP_FormExpressions(var(QStringLiteral("Id"))), nullptr));
    sorted->setSort(modOPLib::OP_FormExpressions(call(QStringLiteral("ASC"), {var(QStringLiteral("City"))})));
    // Grouped by Id, its own entity, the enquiry is ordered by its Sort clause alone: neither the
    // grouping nor the key is added after City.
    EXPECT_EQ(sqlOf(sorted,
                    outputs({var(QStringLiteral("Id"), QStringLiteral("Id")), var(QStringLiteral("Customer_Name"), QStringLiteral("Customer_Name")),
                             var(QStringLiteral("City"), QStringLiteral("City"))}),
                    view(QStringLiteral("vCust"), {"Id", "Customer_Name", "City"})),
              QStringLiteral("SELECT Id, Customer_Name, City FROM vCust ORDER BY City ASC"));
}

// An alias is chosen in the record set's own register, which holds the view's columns and the
// outputs' names: it never takes a column's name, so no column of the view is silently replaced.
TEST_F(RoadRecordSetTest, AliasesNeverTakeTheNameOfAColumnAndRunOutAfterTwentyCandidates)
{
    const auto d = enquiry(QStringLiteral("get (Amount)"));
    // An Amount with an expression but no column name, which forces BuildQuery to find an alias. A
    // new variable is made on each call, so a name chosen in one case cannot carry over to the
    // next.
    auto computed = [] {
        auto v = var(QStringLiteral("Amount"));
        v->setComputeExpr(QStringLiteral("Price*Qty"));
        return v;
    };
    // The variable's own name is tried first, then _1, _2 and so on. With Amount, Amount_1 and
    // Amount_2 in the view, the first free name is Amount_3, and the three columns are still
    // selected after it.
    struct Case {
        const char* name;
        QStringList viewColumns;
        QString sql;
    } cases[] = {
        {"free name", {"Price", "Qty"}, "SELECT (Price*Qty) AS Amount, Price, Qty FROM vSales"},
        {"name of a view column", {"Amount", "Price"}, "SELECT (Price*Qty) AS Amount_1, Amount, Price FROM vSales"},
        {"names taken up to _2", {"Amount", "Amount_1", "Amount_2"},
         "SELECT (Price*Qty) AS Amount_3, Amount, Amount_1, Amount_2 FROM vSales"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sqlOf(d, outputs({computed()}), view(QStringLiteral("vSales"), c.viewColumns)), c.sql);
    }
    // An output already named holds its name against an alias.
    EXPECT_EQ(sqlOf(enquiry(QStringLiteral("get (Amount, Customer_Name)")),
                    outputs({computed(), var(QStringLiteral("Customer_Name"), QStringLiteral("Amount"))}), view(QStringLiteral("v"), {})),
              QStringLiteral("SELECT (Price*Qty) AS Amount_1, Customer_Name AS Amount FROM v"));

    // Amount and Amount_1 to Amount_19 are twenty names, which uses up the candidates; the search
    // then gives up with 9300 and does not go on to Amount_20.
    QStringList taken = {"Amount"};
    for (int i = 1; i <= 19; ++i)
        taken << QStringLiteral("Amount_%1").arg(i);
    QString text;
    EXPECT_EQ(raisedNumber([&] { sqlOf(d, outputs({computed()}), view(QStringLiteral("vSales"), taken)); }, &text), 9300);
    EXPECT_EQ(text, QStringLiteral("Cannot think up a suitable dbname for variable Amount"));
}

TEST_F(RoadRecordSetTest, AnOutputLostToARepeatedColumnNameRaises6666)
{
    // Both outputs carry the column name Total, so the query ends up with one field for two
    // outputs. The difference in the counts is what raises 6666.
    const auto outs = outputs({var(QStringLiteral("Amount"), QStringLiteral("Total")), var(QStringLiteral("Customer_Name"), QStringLiteral("Total"))});
    QString text;
    EXPECT_EQ(raisedNumber([&] { sqlOf(enquiry(QStringLiteral("get (Amount, Customer_Name)")), outs, view(QStringLiteral("v"), {})); }, &text),
              6666);
    EXPECT_EQ(text, QStringLiteral("myfields.Count<> dbq.Fields.Count in GetRecordSet"));
}

TEST_F(RoadRecordSetTest, NamesThatAreNoPlainNamesNeverReachTheStatement)
{
    // View and column names go into the statement as text. One with a space, a semicolon or a dash
    // raises an error before a statement is returned.
    const auto d = enquiry(QStringLiteral("get (Amount)"));
    EXPECT_EQ(raisedNumber([&] { sqlOf(d, outputs({var(QStringLiteral("Amount"), QStringLiteral("Amount"))}), view(QStringLiteral("v; DROP TABLE Sales"), {})); }),
              rt::errInvalidCall);
    EXPECT_EQ(raisedNumber([&] { sqlOf(d, outputs({var(QStringLiteral("Amount"), QStringLiteral("x FROM Sales--"))}), view(QStringLiteral("v"), {})); }),
              rt::errInvalidCall);
    // An alias that could not be a plain name is not thought up.
    EXPECT_EQ(raisedNumber([&] { sqlOf(d, outputs({var(QStringLiteral("Amount'"))}), view(QStringLiteral("v"), {})); }), 9300);
}

// ---- An enquiry over a database file ----------------------------------------------------------------

// Rows of a statement read through the database layer, as a record set of data members.
class FileRecordSet : public DB_Object, public QX_IRecordset {
public:
    // Reads the whole result into memory and closes the source, so moving about later needs
    // neither the statement nor the database.
    FileRecordSet(const dao::DatabasePtr& db, const QString& sql)
    {
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            columns << rs->Fields()->Item(i)->Name();
        for (; !rs->Eof(); rs->MoveNext()) {
            QVector<rt::Variant> row;
            for (int i = 0; i < columns.size(); ++i)
                row << rs->value(i);
            rows << row;
        }
        rs->Close();
    }
    QStringList columns;
    QVector<QVector<rt::Variant>> rows;
    // Counts from 1: rows are at 1 to rows.size(), 0 is before the first and rows.size() + 1 is
    // past the last. With no rows, the starting position 1 is already at the end, so a loop on Eof
    // does not run.
    long position = 1;
    long AbsolutePosition() override { return position; }
    void setAbsolutePosition(long p) override { position = p; }
    bool Bof() override { return position < 1; }
    bool Eof() override { return position > rows.size(); }
    // Builds a new set of members on each call, so one taken before MoveNext keeps the values of
    // its row. A loop has to ask again for every record.
    std::shared_ptr<QX_DataMembers> Fields() override
    {
        auto members = QX_DataMembers::create();
        for (int i = 0; i < columns.size(); ++i) {
            auto m = QX_DataMember::create();
            m->setName(columns[i]);
            // The position is tested before the row is indexed; outside the rows the members exist
            // with empty values, so the column names can still be read.
            m->setValue(Eof() || Bof() ? rt::Variant() : rows[position - 1][i]);
            members->Add(m, columns[i]);
        }
        return members;
    }
    void MoveFirst() override { position = 1; }
    void MoveNext() override { ++position; }
    void MoveLast() override { position = rows.size(); }
    void MovePrevious() override { --position; }
    void Requery() override {}
    QString className() const override { return QStringLiteral("QX_RecordSet"); }
};

// The database service over one database file: record sets of the statements of queries.
class FileDatabase : public DB_IDatabase {
public:
    explicit FileDatabase(dao::DatabasePtr db) : db(std::move(db)) {}
    dao::DatabasePtr db;
    // Class name and statement of each request, which lets a test compare the exact text that
    // reached the database.
    QStringList opened;
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString& className) override
    {
        const auto query = std::dynamic_pointer_cast<DB_Query>(dbo);
        opened << className + ": " + (query ? query->sql() : QString());
        return std::make_shared<FileRecordSet>(db, query->sql());
    }
};

TEST_F(RoadRecordSetTest, AnEnquiryOverADatabaseFileOpensAsAResultsWindowWithItsRecords)
{
    const QString path = dir.filePath(QStringLiteral("sales.mdb"));
    auto db = dao::DBEngine::instance().CreateDatabase(path);
    // The order matters: the table must exist before its rows and the view. The products Price*Qty
    // are 10, 3 and 10, so Brown and Clark tie and the second sort key decides between them.
    for (const char* sql : {"CREATE TABLE Sales (Id LONG, Customer_Name TEXT(50), Price DOUBLE, Qty LONG, Amount DOUBLE)",
                            "INSERT INTO Sales VALUES (1, 'Brown', 2.5, 4, 10)",
                            "INSERT INTO Sales VALUES (2, 'Adams', 1, 3, 3)",
                            "INSERT INTO Sales VALUES (3, 'Clark', 10, 1, 10)",
                            "CREATE VIEW vSales AS SELECT Id, Customer_Name, Price, Qty, Amount FROM Sales"})
        db->Execute(QLatin1String(sql));
    // With this service installed globally, GetRecordSet reaches the file without a replacement
    // for the open hook.
    auto database = std::make_shared<FileDatabase>(db);
    QX_LibGlobals::setDB_Database(database);

    // The planner's answer: the outputs and a view holding them (its own Amount column too); the
    // enquiry's computed Amount has no column name yet.
    QStringList extractions;
    KGUI_EnquiryData::setExtractData([&](const OP_DescriptionPtr& desc, const QString& cls, const OP_ExpressionsPtr& fields,
                                         std::shared_ptr<DB_Object>& dbo, bool listNulls) {
        extractions << desc->toString() + " | " + cls + " | " + (listNulls ? "ListNulls" : "");
        fields->Add(var(QStringLiteral("Customer_Name"), QStringLiteral("Customer_Name")), QStringLiteral("Customer_Name"));
        // Left without a column name on purpose: the view has an Amount of its own, so the alias
        // has to become Amount_1.
        auto amount = var(QStringLiteral("Amount"));
        amount->setComputeExpr(QStringLiteral("Price*Qty"));
        fields->Add(amount, QStringLiteral("Amount"));
        // Price and Qty are missing from this list, yet the expression still works, because the
        // view in the file has both columns.
        dbo = view(QStringLiteral("vSales"), {"Customer_Name", "Amount", "Id"});
    });

    auto form = offer(QStringLiteral("frmResults"));
    const auto results = std::dynamic_pointer_cast<FakeResultsView>(form->ctl);
    QStringList shownRows;
    OP_ExpressionsPtr shownColumns;
    // Plays the part of a results window that fetches its records while it is being shown, so it
    // has to be set before LoadQuery runs.
    results->onShow = [&](const OP_DescriptionPtr& d) {
        const auto rs = KGUI_EnquiryData::GetRecordSet(d, shownColumns);
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const auto row = rs->Fields();
            // Reading both Amount_1 and Amount shows that the computed column and the view's own
            // one arrive side by side.
            shownRows << row->item(QStringLiteral("Customer_Name"))->Value().toString() + " " +
                             row->item(QStringLiteral("Amount_1"))->Value().toString() + " " +
                             row->item(QStringLiteral("Amount"))->Value().toString();
        }
    };
    road->LoadQuery(enquiry(QStringLiteral("get (Customer_Name, Amount) Sort by Amount DESC, Customer_Name ASC")), true,
                    QStringLiteral("Sales"), QStringLiteral("frmResults"));

    EXPECT_TRUE(form->visible);
    EXPECT_EQ(extractions, QStringList({"get (Customer_Name, Amount) @() | DB_View | ListNulls"}));  // without its Sort
    // The extraction got the enquiry without its Sort, but the statement still obeys it. The order
    // repeats the expression (Price*Qty) and does not use the alias Amount_1.
    EXPECT_EQ(database->opened,
              QStringList({"QX_RecordSet: SELECT Customer_Name, (Price*Qty) AS Amount_1, Amount, Id FROM vSales ORDER BY "
                           "(Price*Qty) DESC, Customer_Name ASC"}));
    // The two rows with 10 come first, Brown before Clark by name, and Adams with 3 comes last.
    EXPECT_EQ(shownRows, QStringList({"Brown 10 10", "Clark 10 10", "Adams 3 3"}));
    ASSERT_TRUE(shownColumns);
    // Four columns are selected, but the window is told of its two outputs; the view's Amount and
    // Id are not among them.
    EXPECT_EQ(shownColumns->Count(), 2);
    db->Close();
}

TEST_F(RoadRecordSetTest, WithDebugQueryOnTheStatementIsShownFirst)
{
    std::shared_ptr<DB_Object> handed;
    KGUI_EnquiryData::setExtractData([](const OP_DescriptionPtr&, const QString&, const OP_ExpressionsPtr& fields,
                                        std::shared_ptr<DB_Object>& dbo, bool) {
        fields->Add(var(QStringLiteral("Name"), QStringLiteral("Name")), QStringLiteral("Name"));
        dbo = view(QStringLiteral("vNames"), {"Name"});
    });
    // Replaces the way to the database and keeps the object it is handed. The record set it
    // returns comes from a new file without tables; it merely has to exist, as its row is not
    // looked at.
    KGUI_EnquiryData::setOpenRecordSet([&](const std::shared_ptr<DB_Object>& dbo, const QString&) {
        handed = dbo;
        note("opened");
        return std::shared_ptr<DB_Object>(std::make_shared<FileRecordSet>(
            dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("empty.mdb"))), QStringLiteral("SELECT 1 AS One")));
    });
    fs().DebugQuery = true;
    EXPECT_TRUE(KGUI_EnquiryData::GetRecordSet(enquiry(QStringLiteral("get (Name)"))));
    EXPECT_EQ(host.messageBox->prompts, QStringList({"SELECT Name FROM vNames"}));
    // What reaches the hook is the query built around the view, not the view that the extraction
    // returned.
    EXPECT_TRUE(std::dynamic_pointer_cast<DB_Query>(handed));

    // Without a record set from the database the request fails.
    KGUI_EnquiryData::setOpenRecordSet([](const std::shared_ptr<DB_Object>&, const QString&) { return nullptr; });
    fs().DebugQuery = false;
    // A null record set is not passed on to the caller: GetRecordSet raises a type mismatch
    // instead.
    EXPECT_EQ(raisedNumber([] { KGUI_EnquiryData::GetRecordSet(enquiry(QStringLiteral("get (Name)"))); }), rt::errTypeMismatch);
}

}  // namespace
