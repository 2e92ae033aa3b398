// The workbook record source: headings and records of the active sheet's used range, status reports,
// the tracer's actions, the workbook chosen by the user and remembered, and its errors.
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/FrameworkFixture.h"
#include "import/RS_Excel.h"
#include "office/XlsxTestPackage.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Zant_Import::RS_Excel;

namespace {

// Tests RS_Excel on small workbooks written into a temporary folder. RsExcelFixture makes
// RsExcelApp the global application for the length of a test and puts the earlier one back
// afterwards. The source reports status and asks for its tracer through that host, so a test reads
// both from the host's lists. A typical test writes a book, wraps its path in options, calls
// OpenSource, then GetHeadings, then GetRecord until it returns null. Errors go through failureOf,
// which turns them into a number and a text to compare.
class RsExcelTracer : public rt::Object, public QX_ITracer {
public:
    // The log belongs to the host and is held by reference, so it has to outlive the tracer.
    explicit RsExcelTracer(QStringList& log) : log_(log) {}
    // The entry made on destruction shows in the log when the source let go of its tracer, and
    // after which action.
    ~RsExcelTracer() override { log_.append(QStringLiteral("released")); }
    QString Action() const override { return action_; }
    void setAction(const QString& text) override
    {
        // The member keeps the latest action alone, while the log keeps the whole sequence for the
        // tests.
        action_ = text;
        log_.append(text);
    }

private:
    QStringList& log_;
    QString action_;
};

// The host: records status reports and tracer actions, and the parameters a tracer was created with.
class RsExcelApp : public QX_IApplication {
public:
    QStringList reports;
    QStringList tracerLog;
    QStringList tracerParameters;
    void ReportError() override {}
    void ReportStatus(const QString& statusText, bool CanCancel) override
    {
        // A report that cannot be cancelled gets a suffix, so an expected text without it also
        // checks that CanCancel was true.
        reports.append(statusText + (CanCancel ? QString() : QStringLiteral(" (no cancel)")));
    }
    void CheckEvents() override {}
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& Parameters) override
    {
        // A tracer is the one object this host makes; for any other class name the caller gets
        // null.
        if (className != QLatin1String("QX_ITracer"))
            return nullptr;
        // The creation parameters are flattened into texts, an empty value becoming an empty text.
        // Parameters that are null or not a collection leave no entry.
        if (auto c = std::dynamic_pointer_cast<rt::Collection>(Parameters))
            for (const auto& v : *c)
                tracerParameters.append(v.toString());
        return std::make_shared<RsExcelTracer>(tracerLog);
    }
};

// GoogleTest builds a new fixture for each test, so the host's lists start empty and the files of
// one test are not seen by another. The folder and its files go when the fixture is destroyed.
struct RsExcelFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<RsExcelApp> app = std::make_shared<RsExcelApp>();
    std::shared_ptr<QX_IApplication> savedApp;

    void SetUp() override
    {
        // The earlier application must be read before the line below replaces it, or TearDown
        // would have nothing to put back.
        savedApp = QX_LibGlobals::QX_Application();
        QX_LibGlobals::setQX_Application(app);
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_Application(savedApp);
        // Takes out the fake file dialog that a test may have installed, so that it does not
        // answer for later tests.
        rt::HostServices::resetToDefaults();
    }

    // Writes the bytes under the given name and returns the full path. The file is closed, and so
    // flushed, when f goes out of scope, before the caller can open the path. An existing file of
    // that name is overwritten.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Builds a book with one sheet from the given row markup. Text cells refer to the shared
    // strings by position from 0: 0 is Name, 1 Town, 2 Ann and 3 Bob. Two calls in one test need
    // different names if both books are to remain.
    QString writeBook(const std::string& rows, const QString& name = QStringLiteral("book.xlsx"))
    {
        xlsxtest::Book b;
        b.sheets = {{"Sheet1", xlsxtest::sheetXml(rows)}};
        b.sharedStrings = xlsxtest::sharedStringsXml("<si><t>Name</t></si><si><t>Town</t></si><si><t>Ann</t></si><si><t>Bob</t></si>");
        return writeFile(name, xlsxtest::bookPackage(b));
    }

    // The import options: firstRowHeadings and, when given, the workbook.
    static OP_ExpressionsPtr options(bool firstRowHeadings, const QString& workbook = QString())
    {
        auto expr = OP_Expressions::create();
        expr->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("firstRowHeadings")),
                                           OP_Lib::OP_FormConstant(rt::Variant(firstRowHeadings), 1)),
                  QStringLiteral("firstRowHeadings"));
        // Without a workbook no such item is added at all, which is what makes the source ask the
        // user for one.
        if (!workbook.isEmpty())
            expr->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("Workbook")),
                                               OP_Lib::OP_FormConstant(rt::Variant(workbook), 10)),
                      QStringLiteral("Workbook"));
        return expr;
    }

    // Copies the values with their types, so that a comparison tells the number 1.5 from the text.
    // A null collection gives an empty list, just like a record without values; the end of the
    // records is therefore checked on the pointer itself.
    static QVector<rt::Variant> values(const rt::CollectionPtr& c)
    {
        QVector<rt::Variant> out;
        if (c)
            for (const auto& v : *c)
                out.append(v);
        return out;
    }
    static QStringList texts(const rt::CollectionPtr& c)
    {
        QStringList out;
        for (const auto& v : values(c))
            out.append(v.toString());
        return out;
    }
    // Runs the call and returns the number and description of the runtime error it raises, or 0
    // and an empty text when it raises none. Exceptions of other types pass through and fail the
    // test.
    static std::pair<int, QString> failureOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const rt::RuntimeError& e) {
            return {e.number(), e.description()};
        }
        return {0, QString()};
    }
};

// Cells marked t="s" hold a position in the shared strings of writeBook, t="b" marks a boolean,
// and a cell without a type is a number. The rows therefore read Name, Town; Ann, 1.5; Bob, true.
const std::string kThreeRows =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>1.5</v></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>3</v></c><c r=\"B3\" t=\"b\"><v>1</v></c></row>";

TEST_F(RsExcelFixture, ThreeRowsWithHeadings)
{
    auto source = RS_Excel::create();
    auto expr = options(true, writeBook(kThreeRows));
    source->OpenSource(expr);
    // The property was not set by the test: its value comes from the options given to OpenSource.
    EXPECT_TRUE(source->firstRowHeadings());
    EXPECT_EQ(texts(source->GetHeadings()), (QStringList{QStringLiteral("Name"), QStringLiteral("Town")}));
    EXPECT_EQ(values(source->GetRecord()), (QVector<rt::Variant>{rt::Variant(QStringLiteral("Ann")), rt::Variant(1.5)}));
    EXPECT_EQ(values(source->GetRecord()), (QVector<rt::Variant>{rt::Variant(QStringLiteral("Bob")), rt::Variant(true)}));
    EXPECT_EQ(source->GetRecord(), nullptr);
    // Asking again after the end gives null again; it neither raises an error nor starts over.
    EXPECT_EQ(source->GetRecord(), nullptr);
}

TEST_F(RsExcelFixture, ThreeRowsWithoutHeadings)
{
    auto source = RS_Excel::create();
    auto expr = options(false, writeBook(kThreeRows));
    source->OpenSource(expr);
    // Without a heading row the names are numbered from 1, and the first row still comes back as
    // the first record below.
    EXPECT_EQ(texts(source->GetHeadings()), (QStringList{QStringLiteral("Column 1"), QStringLiteral("Column 2")}));
    EXPECT_EQ(texts(source->GetRecord()), (QStringList{QStringLiteral("Name"), QStringLiteral("Town")}));
    EXPECT_EQ(texts(source->GetRecord()), (QStringList{QStringLiteral("Ann"), rt::Variant(1.5).toString()}));
    EXPECT_EQ(values(source->GetRecord()), (QVector<rt::Variant>{rt::Variant(QStringLiteral("Bob")), rt::Variant(true)}));
    EXPECT_EQ(source->GetRecord(), nullptr);
}

TEST_F(RsExcelFixture, OnlyA1)
{
    // The smallest used range, one cell holding Ann. With headings the cell is used up as the
    // heading and no record is left; without them it is the sole record under the name Column 1.
    for (bool headings : {true, false}) {
        auto source = RS_Excel::create();
        auto expr = options(headings, writeBook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c></row>"));
        source->OpenSource(expr);
        EXPECT_EQ(texts(source->GetHeadings()), QStringList{headings ? QStringLiteral("Ann") : QStringLiteral("Column 1")});
        if (!headings) {
            EXPECT_EQ(values(source->GetRecord()), QVector<rt::Variant>{rt::Variant(QStringLiteral("Ann"))});
        }
        EXPECT_EQ(source->GetRecord(), nullptr);
    }
}

TEST_F(RsExcelFixture, BlankCellKeepsItsPlace)
{
    // The used range is A1:C3, so each record has three values whichever cells are present. The
    // missing B1 is named Column 2 after its position, and row 3, which has only B3, reads as
    // blank, 2, blank. If blanks were dropped, later values would slide under the wrong heading.
    auto source = RS_Excel::create();
    auto expr = options(true, writeBook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
                                        "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"C2\"><v>3</v></c></row>"
                                        "<row r=\"3\"><c r=\"B3\"><v>2</v></c></row>"));
    source->OpenSource(expr);
    EXPECT_EQ(texts(source->GetHeadings()), (QStringList{QStringLiteral("Name"), QStringLiteral("Column 2"), QStringLiteral("Town")}));
    EXPECT_EQ(values(source->GetRecord()), (QVector<rt::Variant>{rt::Variant(1.0), rt::Variant(), rt::Variant(3.0)}));
    EXPECT_EQ(values(source->GetRecord()), (QVector<rt::Variant>{rt::Variant(), rt::Variant(2.0), rt::Variant()}));
    EXPECT_EQ(source->GetRecord(), nullptr);
}

TEST_F(RsExcelFixture, StatusEveryFortyFirstRow)
{
    std::string rows;
    // A hundred rows of one cell each, the row number being the value. That is enough for reports
    // at 1, 1 + 41 = 42 and 42 + 41 = 83; the next would fall on 124, beyond the end.
    for (int r = 1; r <= 100; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c></row>";
    const QString path = writeBook(rows);
    for (bool headings : {true, false}) {
        // Both rounds share one host, so the reports of the first have to be cleared.
        app->reports.clear();
        auto source = RS_Excel::create();
        auto expr = options(headings, path);
        source->OpenSource(expr);
        source->GetHeadings();
        int n = 0;
        while (source->GetRecord())
            ++n;
        // The heading row is no record, which leaves 99 of the 100 rows.
        EXPECT_EQ(n, headings ? 99 : 100);
        QStringList expected{QStringLiteral("Processing line 1")};
        // Without headings row 1 is processed twice, once to find the number of columns for
        // GetHeadings and once as the first record, so its report comes twice.
        if (!headings)
            expected.append(QStringLiteral("Processing line 1"));
        expected << QStringLiteral("Processing line 42") << QStringLiteral("Processing line 83");
        EXPECT_EQ(app->reports, expected) << headings;
    }
}

TEST_F(RsExcelFixture, AUsedRangeStartingAtC3IsReadFromRowAndColumnOneToItsEnd)
{
    // The used range C3:D7: the rows above it and the columns before it are read as blank cells, and
    // none of its own rows or columns is left out.
    std::string rows;
    // Row r holds r in column C and 10 times r in column D, so row 3 reads 3 and 30. A row or
    // column read from the wrong place would show in the values.
    for (int r = 3; r <= 7; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"C" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c><c r=\"D" +
                std::to_string(r) + "\"><v>" + std::to_string(r * 10) + "</v></c></row>";
    auto source = RS_Excel::create();
    auto expr = options(false, writeBook(rows));
    source->OpenSource(expr);
    EXPECT_EQ(texts(source->GetHeadings()), (QStringList{"Column 1", "Column 2", "Column 3", "Column 4"}));
    // Rows 1 and 2 lie above the used range but still count as records, each with four empty
    // values, one per column up to D.
    for (int r = 1; r <= 2; ++r)
        EXPECT_EQ(values(source->GetRecord()), QVector<rt::Variant>(4)) << r;
    // Two blanks stand for columns A and B. The numbers are expected as doubles, the type in which
    // the source returns numeric cells.
    for (int r = 3; r <= 7; ++r)
        EXPECT_EQ(values(source->GetRecord()), (QVector<rt::Variant>{rt::Variant(), rt::Variant(), rt::Variant(double(r)), rt::Variant(double(r * 10))}))
            << r;
    EXPECT_EQ(source->GetRecord(), nullptr);
}

TEST_F(RsExcelFixture, ErrTagColIsKept)
{
    auto source = RS_Excel::create();
    EXPECT_EQ(source->ErrTagCol(), 0);
    // Set before OpenSource on purpose: opening, reading the headings and reading a record must
    // all leave the value alone.
    source->setErrTagCol(7);
    auto expr = options(true, writeBook(kThreeRows));
    source->OpenSource(expr);
    source->GetHeadings();
    source->GetRecord();
    EXPECT_EQ(source->ErrTagCol(), 7);
    // The property can still be changed after the options have set it.
    source->setFirstRowHeadings(false);
    EXPECT_FALSE(source->firstRowHeadings());
}

TEST_F(RsExcelFixture, TracerActionsInOrderAndReleased)
{
    auto source = RS_Excel::create();
    auto expr = options(true, writeBook(kThreeRows));
    source->OpenSource(expr);
    // The tracer is created with the class name, the method name and an empty third value.
    EXPECT_EQ(app->tracerParameters, (QStringList{QStringLiteral("Zant_Import.RS_Excel"), QStringLiteral("OpenSource"), QString()}));
    // The log ends with the release although the source still exists, so the tracer lives only as
    // long as the OpenSource call.
    EXPECT_EQ(app->tracerLog, (QStringList{QStringLiteral("Retrieving options"), QStringLiteral("Launching Excel"),
                                           QStringLiteral("Requesting Active sheet"), QStringLiteral("Requesting Number of rows"),
                                           QStringLiteral("Requesting Number of columns"), QStringLiteral("released")}));
    // Clearing the log makes sure that the release checked below belongs to the failing call and
    // not to the successful one.
    app->tracerLog.clear();
    auto missing = options(true, dir.filePath(QStringLiteral("none.xlsx")));
    EXPECT_NE(failureOf([&] { RS_Excel::create()->OpenSource(missing); }).first, 0);
    // The tracer is let go when OpenSource raises an error too.
    EXPECT_EQ(app->tracerLog.last(), QStringLiteral("released"));
}

TEST_F(RsExcelFixture, SheetErrors)
{
    // No value on the active sheet, formatting alone: 17600.
    auto empty = options(true, writeBook("<row r=\"1\"><c r=\"A1\" s=\"1\"/></row>"));
    auto failure = failureOf([&] { RS_Excel::create()->OpenSource(empty); });
    EXPECT_EQ(failure.first, 17600);
    EXPECT_EQ(failure.second, QStringLiteral("The active sheet does not contain any data"));

    // The active tab is a chart sheet: 17500, and the workbook and its chart named.
    xlsxtest::Book b;
    // The data sheet holds good rows, yet the open must fail: the active tab decides, and the
    // source does not fall back to another sheet. Tabs count from 0, so 1 is the chart after the
    // single data sheet.
    b.sheets = {{"Data", xlsxtest::sheetXml(kThreeRows)}};
    b.chartSheets = {"Chart1"};
    b.activeTab = 1;
    auto chart = options(true, writeFile(QStringLiteral("chart.xlsx"), xlsxtest::bookPackage(b)));
    failure = failureOf([&] { RS_Excel::create()->OpenSource(chart); });
    EXPECT_EQ(failure.first, 17500);
    EXPECT_EQ(failure.second, QStringLiteral("Excel does not have any spreadsheets open\r\nThe active sheet of the workbook ") +
                                  dir.filePath(QStringLiteral("chart.xlsx")) + QStringLiteral(" is a chart."));
}

TEST_F(RsExcelFixture, FileProblems)
{
    QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    compound += QByteArray(512, '\0');
    // Each case pairs a file with a piece of the message that should tell the user what is wrong
    // with it. The last one keeps just the first 60 bytes of a valid package, which cuts off the
    // zip directory at its end.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"old.xls", compound, ".xls"},
        {"table.csv", QByteArray("Name,Town\r\n"), "not an .xlsx"},
        {"sheet.ods", xlsxtest::zipParts({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}, true), ".ods"},
        {"book.xlsb", xlsxtest::binaryBookPackage(), "binary workbook (.xlsb)"},
        {"cut.xlsx", xlsxtest::bookPackage(xlsxtest::Book{}).left(60), "damaged"},
    };
    for (const auto& c : cases) {
        const QString path = writeFile(QString::fromUtf8(c.name), c.bytes);
        auto expr = options(true, path);
        const auto [number, text] = failureOf([&] { RS_Excel::create()->OpenSource(expr); });
        // Content that cannot be read as an .xlsx workbook shares one number; the text tells the
        // cases apart and names the path.
        EXPECT_EQ(number, 17300) << c.name;
        EXPECT_TRUE(text.contains(path)) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << text.toStdString();
    }
    auto missing = options(true, dir.filePath(QStringLiteral("none.xlsx")));
    // A file that does not exist has a number of its own, the same one the text source raises.
    EXPECT_EQ(failureOf([&] { RS_Excel::create()->OpenSource(missing); }).first, 18701);
}

TEST_F(RsExcelFixture, WorkbookChosenByTheUserIsRemembered)
{
    const QString path = writeBook(kThreeRows);
    auto dialog = std::make_shared<rt::FakeFileDialog>();
    // A single answer is queued, enough for one question.
    dialog->answers.append(QStringList{path});
    rt::HostServices::setFileDialog(dialog);
    auto expr = options(true);
    auto first = RS_Excel::create();
    first->OpenSource(expr);
    EXPECT_EQ(texts(first->GetHeadings()), (QStringList{QStringLiteral("Name"), QStringLiteral("Town")}));
    // OpenSource has added the chosen path to the caller's expression. This is how the choice
    // outlives the source that asked for it.
    ASSERT_TRUE(expr->item("Workbook"));
    EXPECT_EQ(OP_Lib::OP_GetSoleValueFromFixed(expr->item("Workbook")).toString(), path);
    ASSERT_EQ(dialog->requests.size(), 1);
    EXPECT_TRUE(dialog->requests[0].filter.contains(QLatin1String("*.xlsx")));

    // The load later opens a new source with the same expression: no second question.
    auto second = RS_Excel::create();
    second->OpenSource(expr);
    EXPECT_EQ(dialog->requests.size(), 1);
    second->GetHeadings();
    EXPECT_EQ(texts(second->GetRecord()), (QStringList{QStringLiteral("Ann"), rt::Variant(1.5).toString()}));

    // Cancel.
    auto fresh = options(true);
    // No answer is queued for this question, which counts as a cancel. The options must then stay
    // without a workbook, so that a later attempt asks again.
    const auto failure = failureOf([&] { RS_Excel::create()->OpenSource(fresh); });
    EXPECT_EQ(failure.first, rt::errDialogCancel);
    EXPECT_FALSE(fresh->item("Workbook"));
}

TEST_F(RsExcelFixture, CreatedByItsIdentifierAndCalledByName)
{
    // The registration entry of the library has to run first, since the registry finds the class
    // by its identifier.
    RunRegistrationEntryOf("libZant_Import.so");
    const rt::ObjectPtr obj = rt::ComponentRegistry::instance().create(QStringLiteral("zant_import.rs_excel"));
    // The object must answer both as the concrete class and as the record source contract.
    ASSERT_TRUE(std::dynamic_pointer_cast<RS_Excel>(obj));
    ASSERT_TRUE(std::dynamic_pointer_cast<QX_IRecordSource>(obj));
    // Properties and methods are reached here by name through the late-bound call, with arguments
    // and results passed as variants.
    rt::CallByName(obj, "firstRowHeadings", rt::CallType::Let, {rt::Variant(true)});
    rt::CallByName(obj, "OpenSource", rt::CallType::Method, {rt::Variant(options(true, writeBook(kThreeRows)))});
    EXPECT_EQ(texts(rt::CallByName(obj, "GetHeadings").as<rt::Collection>()), (QStringList{QStringLiteral("Name"), QStringLiteral("Town")}));
    EXPECT_EQ(texts(rt::CallByName(obj, "GetRecord").as<rt::Collection>()).first(), QStringLiteral("Ann"));
    EXPECT_EQ(texts(rt::CallByName(obj, "GetRecord").as<rt::Collection>()).first(), QStringLiteral("Bob"));
    // The null collection at the end of the records arrives as Nothing in a variant.
    EXPECT_TRUE(rt::CallByName(obj, "GetRecord").isNothing());
    rt::CallByName(obj, "ErrTagCol", rt::CallType::Let, {rt::Variant(4)});
    EXPECT_EQ(rt::CallByName(obj, "ErrTagCol", rt::CallType::Get).toLong(), 4);
}

}  // namespace
