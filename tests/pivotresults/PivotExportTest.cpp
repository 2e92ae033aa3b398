// The pivot exports: the table into a spreadsheet file (formatted and plain layouts, read back by
// openpyxl, an independent reader), the chart onto a new slide of a chosen presentation (read back by
// the presentation reader), and the table or the chart to the clipboard.
#include "pivotresults/PivotGraphFixture.h"
#include "support/QStringPrinter.h"
#include "framework/views/KGUI_CopyOptions.h"
#include "platform/office/PptxPresentation.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/frmService.h"
#include "framework/core/modCommands.h"
#include "datalib/expr/OP_Lib.h"
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

using pivotresults::PivotGraphFixture;

// Base for the spreadsheet, slide and clipboard tests. A test shows an enquiry through the
// inherited handler and cube, calls an export, then judges the result by reading the written file
// or the fixture's fake host, not by looking inside the exporter. Tests that depend on the ini
// file call useIni() before they show the enquiry.
class PivotExportTest : public PivotGraphFixture {
protected:
    void TearDown() override
    {
        // Only useIni() starts the framework, so only then is there a start to undo. The service
        // is unloaded while the state still holds it, then the state is reset, and CommandString
        // is cleared so that the next test does not inherit a path into this test's folder.
        if (programFolderSet) {
            if (const auto service = FrameworkState::instance().Service)
                service->Unload();
            FrameworkState::instance().reset();
            QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"), nullptr);
        }
        // The dialog hook is static and may hold a lambda that captured this fixture, so it must
        // be emptied before the fixture goes.
        KGUI_ListExchange::setCopyDialog({});
        PivotGraphFixture::TearDown();
    }
    // Two row levels (region, customer), products in the columns, quantity and price, with totals by
    // region and by product.
    void showSales()
    {
        // show() gives 0 on success. A failed ASSERT here leaves only showSales(), and the calling
        // test carries on.
        ASSERT_EQ(show("get (Qty, Price) @() by (Region, Customer, Product)"), 0);
        // Moving Product to the columns gives each product a Qty and a Price column. Three
        // products and the Total make 4 x 2 = 8 value columns, which stand after the two row
        // heading columns, in C to J of the sheet.
        cube->dragField(QStringLiteral("Product"), dcColumn);
        cube->Fields().Find(QStringLiteral("Region"))->setTotals(dcTotalsOn);
        cube->Fields().Find(QStringLiteral("Product"))->setTotals(dcTotalsOn);
        cube->Fields().Find(QStringLiteral("Price"))->setNumberFormat(QStringLiteral("0.00"));
        // Read from the low byte up this is red FF, green FF, blue CC, so the workbook reports the
        // fill as FFFFFFCC, with the opaque alpha in front.
        cube->setTotalsBackColor(0x00CCFFFF);  // light yellow, blue-green-red order
        // Values, headings and totals each get a different font, so the font read back from a cell
        // tells which of the three settings reached it.
        cube->setFont(SSFontSpec{QStringLiteral("Tahoma"), 9.0, false, false});
        cube->setHeadingsFont(SSFontSpec{QStringLiteral("Arial"), 10.0, false, false});
        cube->setTotalsFont(SSFontSpec{QStringLiteral("Verdana"), 9.0, true, false});
    }
    // The workbook as openpyxl reads it.
    QJsonObject readBack(const QString& path)
    {
        // The reader runs as a separate Python process and prints the workbook as JSON on its
        // standard output. EXPECT is used instead of ASSERT because a function that returns a
        // value cannot contain ASSERT.
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(CB_TESTS_DIR "/pivotresults/pivot_xlsx_dump.py"), path});
        EXPECT_TRUE(p.waitForFinished(60000));
        // Exit code 3 gives an empty object, which the callers take as the sign to skip the test.
        // Any other code but 0 fails the test and shows the script's error output.
        if (p.exitCode() == 3)  // openpyxl is not installed
            return {};
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }
    // The framework's ini file holds these lines (its program folder is the test's folder).
    void useIni(const QStringList& lines)
    {
        // The file must be written and closed before modCommands::Main() runs, since the start
        // finds the folder through the Path in CommandString.
        QFile f(dir.filePath(QStringLiteral("TBK.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((QStringLiteral("[TBK]\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        f.close();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                     OP_Pair::create(QStringLiteral("CommandString"),
                                                     QStringLiteral("\"Tallybook\" TBK Path=\"%1\"").arg(dir.path())));
        // The framework's start installs its own services; the fixture's are put back.
        const auto convert = QX_LibGlobals::QX_Convert();
        const auto captions = QX_LibGlobals::QX_GetCaptionObj();
        const auto commands = QX_LibGlobals::QX_CommandHandler();
        modCommands::Main();
        // Tells TearDown() that there is a started framework to take down.
        programFolderSet = true;
        // The service that the start created is unloaded before the fixture's own application,
        // converter, captions and command handler return. The handler under test then works with
        // the same objects as in tests that never call useIni().
        if (const auto service = FrameworkState::instance().Service)
            service->Unload();
        QX_LibGlobals::setQX_Application(app);
        QX_LibGlobals::setQX_Convert(convert);
        QX_LibGlobals::setQX_GetCaptionObj(captions);
        QX_LibGlobals::setQX_CommandHandler(commands);
        // The profile is set again as well, so that the enquiries shown afterwards run on the
        // fixture's profile.
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), profile);
    }
    bool programFolderSet = false;
};

// A cell of the read-back workbook as "value type format [fill] [borders] [valign] [bold] font".
QString xlsxCell(const QJsonObject& book, const char* ref)
{
    // A cell missing from the dump is written as "-". A cell that exists with a format but no
    // value is different: its text starts with a space, as in " n 0.00 Tahoma".
    const QJsonObject c = book.value(QStringLiteral("cells")).toObject().value(QString::fromLatin1(ref)).toObject();
    if (c.isEmpty())
        return QStringLiteral("-");
    // Ten significant digits keep the expected texts short and stable: 13/6 becomes 2.166666667. A
    // null value is not a double and turns into an empty text.
    const QJsonValue v = c.value(QStringLiteral("value"));
    QStringList parts{v.isDouble() ? QString::number(v.toDouble(), 'g', 10) : v.toString(), c.value(QStringLiteral("type")).toString(),
                      c.value(QStringLiteral("format")).toString()};
    // Fill, borders, alignment and bold are added only when present, in this fixed order, so an
    // expected text without them also asserts that they are absent.
    if (!c.value(QStringLiteral("fill")).toString().isEmpty())
        parts << c.value(QStringLiteral("fill")).toString();
    if (c.value(QStringLiteral("borders")).toBool())
        parts << QStringLiteral("borders");
    if (!c.value(QStringLiteral("valign")).toString().isEmpty())
        parts << c.value(QStringLiteral("valign")).toString();
    if (c.value(QStringLiteral("bold")).toBool())
        parts << QStringLiteral("bold");
    parts << c.value(QStringLiteral("font")).toString();
    return parts.join(QLatin1Char(' '));
}

// Flattens a part of the dump to a list: an array gives its texts in order, an object gives
// "key=value" entries. QJsonObject iterates in key order, so DataArea comes before PivotTable.
QStringList xlsxList(const QJsonObject& book, const char* key)
{
    QStringList out;
    const QJsonValue v = book.value(QString::fromLatin1(key));
    if (v.isArray())
        for (const QJsonValue& e : v.toArray())
            out << e.toString();
    else {
        const QJsonObject names = v.toObject();
        for (auto it = names.begin(); it != names.end(); ++it)
            out << it.key() + QLatin1Char('=') + it.value().toString();
    }
    return out;
}

TEST_F(PivotExportTest, FormattedLayoutReadBackByASecondReader)
{
    // A product named like a formula stays a text.
    run(QStringLiteral("UPDATE Sale SET Product = '=1+2' WHERE Product = 'Plums'"));
    // The enquiry is shown after the update so that the cube holds the renamed product. "=1+2"
    // sorts before Apples, which is why it takes column C and Apples moves to E.
    showSales();
    // The title serves twice: as the text of C1 and as the name of the file, Sales.xlsx.
    handler->TitleStr = QStringLiteral("Sales");
    ASSERT_TRUE(handler->Execute(QStringLiteral("cmdToExcel"), QString()));
    ASSERT_EQ(host.desktopOpen->opened.size(), 1);
    const QString path = host.desktopOpen->opened.first();
    EXPECT_TRUE(path.endsWith(QLatin1String("/exports/Sales.xlsx"))) << path.toStdString();
    const QJsonObject book = readBack(path);
    if (book.isEmpty())
        GTEST_SKIP() << "openpyxl is not installed";

    // Rows 1 to 3 are the heading block, 4 and 5 the column headings, 6 to 9 the customers and 10
    // the total. The price is an average taken over the sales, not over the rows: J10 is 13/6 =
    // 2.1667, while averaging the four row figures 3, 1.5, 1 and 3 would give 2.125.
    const struct {
        const char* ref;
        const char* look;
    } cells[] = {
        // The heading block: the title and the group-by line in bold, row 3 empty.
        {"C1", "Sales s General bold Calibri"}, {"C2", "by Reg, Customer, Product s General bold Calibri"}, {"C3", "-"},
        // Column headings in the headings font merged over their data fields, data field names below;
        // the row field captions beside the last column heading row.
        {"C4", "=1+2 s General Arial"}, {"E4", "Apples s General Arial"}, {"I4", "Total s General Arial"},
        {"C5", "Qty s General Arial"}, {"D5", "Price s General Arial"}, {"A4", "Reg s General Arial"}, {"B4", "Customer s General Arial"},
        // A row heading repeated down the rows is one merged cell aligned to the top.
        {"A6", "North s General top Arial"}, {"B6", "Smith s General Arial"}, {"B8", "Brown s General Arial"}, {"A9", "South s General Arial"},
        // Values in their number formats and the pivot's font; empty cells stay empty.
        {"E6", "10 n General Tahoma"}, {"F6", "2 n 0.00 Tahoma"}, {"H8", " n 0.00 Tahoma"},
        // The total column and the total row shaded with the totals colour, bordered, in the totals font.
        {"I6", "15 n General FFFFFFCC borders bold Verdana"}, {"J7", "1.5 n 0.00 FFFFFFCC borders bold Verdana"},
        {"A10", "Total s General Arial"}, {"E10", "19 n General FFFFFFCC borders bold Verdana"},
        {"J10", "2.166666667 n 0.00 FFFFFFCC borders bold Verdana"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(xlsxCell(book, c.ref), QString::fromLatin1(c.look)) << c.ref;
    // North spans its three customer rows and each product its two data fields. South has a single
    // row, so A9 is not merged.
    EXPECT_EQ(xlsxList(book, "merged"), (QStringList{"A6:A8", "C4:D4", "E4:F4", "G4:H4", "I4:J4"}));
    // DataArea holds the values with their totals and starts after the two heading columns and
    // five rows above. PivotTable adds the headings but leaves out the title block.
    EXPECT_EQ(xlsxList(book, "names"), (QStringList{"DataArea=Sheet1!$C$6:$J$10", "PivotTable=Sheet1!$A$4:$J$10"}));
}

TEST_F(PivotExportTest, DataLayoutHasNoHeadingBlockAndNoMerges)
{
    // This line of the ini file selects the plain layout; the previous test has no such line and
    // gets the formatted one.
    useIni({"ExcelExport=Data"});
    showSales();
    const QString path = handler->TableToExcel(QString());
    const QJsonObject book = readBack(path);
    if (book.isEmpty())
        GTEST_SKIP() << "openpyxl is not installed";
    // Everything sits one row higher than in the formatted layout: headings in rows 3 and 4,
    // values from row 5, the total in row 9. North is repeated in A5, A6 and A7 instead of being
    // merged. The product is not renamed here, so Apples is first, in C.
    const struct {
        const char* ref;
        const char* look;
    } cells[] = {
        {"C1", "-"}, {"A2", "-"}, {"C2", "-"},
        // Every heading cell on its own; the column headings keep the headings font.
        {"C3", "Apples s General Arial"}, {"D3", "Apples s General Arial"}, {"C4", "Qty s General Calibri"},
        {"A3", "Reg s General Calibri"}, {"A5", "North s General Calibri"}, {"A6", "North s General Calibri"},
        {"A7", "North s General Calibri"}, {"A9", "Total s General Calibri"},
        // Values in their number formats, totals not shaded.
        {"D5", "2 n 0.00 Calibri"}, {"I5", "15 n General Calibri"}, {"C9", "19 n General Calibri"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(xlsxCell(book, c.ref), QString::fromLatin1(c.look)) << c.ref;
    EXPECT_TRUE(xlsxList(book, "merged").isEmpty());
    EXPECT_EQ(xlsxList(book, "names"), (QStringList{"DataArea=Sheet1!$C$5:$J$9", "PivotTable=Sheet1!$A$3:$J$9"}));
}

TEST_F(PivotExportTest, AStopLeavesNoSpreadsheetBehind)
{
    showSales();
    // The error is raised from the yield hook, so it strikes while the export is under way, as a
    // user's stop would.
    onYield = [] { rt::raise(18000, QStringLiteral("test"), QStringLiteral("Request cancelled")); };
    try {
        handler->TableToExcel(QString());
        // Without this the test would pass even if the export ran to its end.
        ADD_FAILURE() << "no stop";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18000);
    }
    // The hook is removed at once, so that nothing later in the test, TearDown() included, is
    // stopped by it.
    onYield = nullptr;
    // Hidden files are listed too, so that a temporary file with a leading dot would also be
    // found.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("exports"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(host.desktopOpen->opened.isEmpty());
}

// ---- Slides ----------------------------------------------------------------------------------------

class PivotSlideTest : public PivotExportTest {
protected:
    // A presentation of two slides written by our writer.
    QString twoSlides()
    {
        const QString path = dir.filePath(QStringLiteral("deck.pptx"));
        office::PptxPresentation deck;
        deck.New();
        office::PptxPresentation::Picture picture;
        // Only the PNG signature, not a real image: the tests check these two slides by their
        // titles and never draw them.
        picture.png = QByteArray("\x89PNG\r\n\x1a\n", 8);
        EXPECT_TRUE(deck.AppendTitleSlide({QStringLiteral("First")}, picture, {}));
        EXPECT_TRUE(deck.AppendTitleSlide({QStringLiteral("Second")}, picture, {}));
        EXPECT_TRUE(deck.Save(path)) << deck.ErrorText().toStdString();
        return path;
    }
    QVector<office::PptxPresentation::Slide> slidesOf(const QString& path)
    {
        // Opens the file afresh from disk, so the checks see what was saved and not what a writer
        // still held in memory.
        office::PptxPresentation deck;
        EXPECT_TRUE(deck.Open(path)) << deck.ErrorText().toStdString();
        return deck.Slides();
    }
    // Gives the number of the runtime error that f raises, or 0 when it raises none. Other kinds
    // of exception pass through and fail the test.
    int raised(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const rt::RuntimeError& e) {
            return e.number();
        }
        return 0;
    }
    void plot()
    {
        useIni({});
        // Region is fixed so that the slide's title has a line for the selection. Product goes to
        // the columns, which is what the "Horizontal" tag later records.
        ASSERT_EQ(show("get (Qty) @(Region=\"N\") by (Customer, Product)"), 0);
        cube->dragField(QStringLiteral("Product"), dcColumn);
        // The angle brackets and the ampersand are special in the XML of a presentation, so the
        // title comes back intact only if it is escaped on writing and unescaped on reading.
        handler->TitleStr = QStringLiteral("Sales <North> & co");
        handler->SetViewMode(true);
    }
};

TEST_F(PivotSlideTest, ASlideAfterTheLastOfAnExistingPresentationAndOfANewOne)
{
    plot();
    const QString existing = twoSlides();
    const QString fresh = dir.filePath(QStringLiteral("new"));
    // Each export takes one answer, in this order: first the existing deck, then a name without an
    // extension, to which the export adds ".pptx".
    host.fileDialog->answers.enqueue({existing});
    host.fileDialog->answers.enqueue({fresh});
    ASSERT_TRUE(handler->Execute(QStringLiteral("cmdPpt"), QString()));
    handler->GraphToPowerPoint(QString());
    // The last choice is offered again.
    ASSERT_EQ(host.fileDialog->requests.size(), 2);
    EXPECT_EQ(host.fileDialog->requests[1].fileName, existing);
    EXPECT_EQ(host.desktopOpen->opened, (QStringList{existing, fresh + ".pptx"}));

    // Three lines: the handler's title, the caption of the fixed selection and the group-by line.
    // The middle line is computed from the shown enquiry with the library's own caption function.
    const QString title = "Sales <North> & co\n" + OP_Lib::OP_GetCaptionM(shownDesc->Fixed()) + "\nby Customer, Product";
    const struct {
        QString path;
        QStringList titles;
    } cases[] = {{existing, {"First", "Second", title}}, {fresh + ".pptx", {title}}};
    // Both files must end in the same kind of slide. In the existing deck it follows "First" and
    // "Second"; in the new one it is the only slide.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto slides = slidesOf(c.path);
        QStringList titles;
        for (const auto& s : slides)
            titles << s.title;
        EXPECT_EQ(titles, c.titles);
        ASSERT_FALSE(slides.isEmpty());
        const auto& last = slides.last();
        EXPECT_EQ(last.titleSize, 16);
        EXPECT_TRUE(last.titleBold);
        EXPECT_EQ(last.titleTop, 30);
        EXPECT_EQ(last.titleHeight, 80);
        ASSERT_EQ(last.charts.size(), 1);
        EXPECT_TRUE(last.pictures.isEmpty());
        EXPECT_EQ(last.graphicBox, (QVector<double>{54, 130, 612, 390}));
        // The tags keep the enquiry's text and the column fields with the slide, apart from its
        // visible title.
        ASSERT_EQ(last.tags.size(), 2);
        EXPECT_EQ(last.tags[0].first, "Enquiry");
        EXPECT_EQ(last.tags[0].second, shownDesc->toString());
        EXPECT_EQ(last.tags[1], (std::pair<QString, QString>{"Horizontal", "(Product)"}));
    }
}

TEST_F(PivotSlideTest, CancelUnreadableFileAndStopLeaveFilesAsTheyWere)
{
    plot();
    // Cancel: 18000, nothing written or opened.
    host.fileDialog->answers.enqueue({});
    EXPECT_EQ(raised([&] { handler->GraphToPowerPoint(QString()); }), 18000);

    // A file that is no presentation: 12434 with its text, the file unchanged.
    const QString text = dir.filePath(QStringLiteral("notes.pptx"));
    {
        // The inner block closes the file, which flushes its text to disk before the export tries
        // to open it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a presentation");
    }
    host.fileDialog->answers.enqueue({text});
    // Written out instead of using raised(), because the description is checked as well as the
    // number.
    try {
        handler->GraphToPowerPoint(QString());
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 12434);
        EXPECT_EQ(e.description(), "Please open a presentation in PowerPoint");
    }
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "not a presentation");

    // A stop while the slide is made: the chosen presentation stays as it was, no temporary file.
    const QString existing = twoSlides();
    // The bytes are taken before the export, so the comparison below catches even a rewrite that
    // would still open as a valid deck.
    QFile before(existing);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    host.fileDialog->answers.enqueue({existing});
    onYield = [] { rt::raise(18000, QStringLiteral("test"), QStringLiteral("Request cancelled")); };
    EXPECT_EQ(raised([&] { handler->GraphToPowerPoint(QString()); }), 18000);
    onYield = nullptr;
    QFile after(existing);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    // The pattern needs QDir::Hidden, since names with a leading dot are otherwise left out of the
    // list.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".deck*")}, QDir::Files | QDir::Hidden), QStringList());
    // Covers all three attempts: the cancel, the unreadable file and the stop.
    EXPECT_TRUE(host.desktopOpen->opened.isEmpty());
}

TEST_F(PivotSlideTest, AChartWithoutSeriesOnlyBeeps)
{
    plot();
    chart->ClearDataSheet();
    const QString path = dir.filePath(QStringLiteral("empty.pptx"));
    // A path is ready in case the dialog is asked, so the missing file below cannot be put down to
    // a missing answer.
    host.fileDialog->answers.enqueue({path});
    // Beeps are compared with the count just before the export, so earlier ones do not matter.
    const int before = beeps;
    handler->GraphToPowerPoint(QString());
    EXPECT_EQ(beeps, before + 1);
    EXPECT_FALSE(QFile::exists(path));
}

// ---- Clipboard -------------------------------------------------------------------------------------

class PivotClipboardTest : public PivotExportTest {
protected:
    // Stands in for the copy dialog. The options are stored in shown before choose changes them,
    // so a test can check what the dialog was offered. choose is captured by value because it runs
    // after answer() has returned.
    void answer(std::function<void(KGUI_CopyOptions&)> choose)
    {
        KGUI_ListExchange::setCopyDialog([this, choose](KGUI_CopyOptions& o) {
            shown = o;
            choose(o);
        });
    }
    KGUI_CopyOptions shown;
};

TEST_F(PivotClipboardTest, TheWholeTableWithHeadingsAndFieldNames)
{
    showSales();
    // With false the whole table is copied without asking; with true the options come from the
    // dialog first.
    handler->ToClipboard(false);
    const QStringList lines = host.clipboard->content.split(QStringLiteral("\r\n"));
    // Three heading lines, four customers and the total. There is no line break after the last
    // line, or the split would give a ninth, empty entry.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "\t\tApples\tApples\tPears\tPears\tPlums\tPlums\tTotal\tTotal");
    EXPECT_EQ(lines[1], "\t\tQty\tPrice\tQty\tPrice\tQty\tPrice\tQty\tPrice");
    EXPECT_EQ(lines[2], "\t\tQty\tPrice\tQty\tPrice\tQty\tPrice\tQty\tPrice");
    EXPECT_EQ(lines[3], "North\tSmith\t10\t2.00\t5\t4.00\t\t\t15\t3.00");
    // The grand total's levels after "Total" are empty.
    EXPECT_EQ(lines[7], "Total\t\t19\t2.33\t9\t2.50\t3\t1.00\t31\t2.17");
}

TEST_F(PivotClipboardTest, HeadingsWithLineBreaksOrTabsAreQuoted)
{
    // A city whose name the data gives on two lines.
    db->Execute(QStringLiteral("UPDATE Customer SET City = 'Le' & char(13) & char(10) & 'eds' WHERE City = 'Leeds'"));
    // The enquiry is shown after the update, so that the cube reads the two-line city name.
    ASSERT_EQ(show("get (Qty) @() by (City, Product)"), 0);
    handler->ToClipboard(false);
    const QString copied = host.clipboard->content;
    // The line break stays inside the quotes, so a program that pastes the text can keep the
    // heading in one cell. In the quoted form "eds" is followed by a quote and not by a TAB, which
    // is what the next check relies on.
    EXPECT_TRUE(copied.contains(QStringLiteral("\r\n\"Le\r\neds\"\t"))) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QStringLiteral("\r\neds\t"))) << "no line starts inside the heading";
}

TEST_F(PivotClipboardTest, HighlightedCellsWithoutHeadingsAndACancelledDialog)
{
    showSales();
    // Both ends count: rows 2 and 3, columns 0 to 4, so five values and four TABs to a line. Row 2
    // has only the Plums quantity, 3, in column 4; row 3 has 7 and 3.00 for Apples and then three
    // blanks.
    cube->setSelStartRow(2);
    cube->setSelEndRow(3);
    cube->setSelStartCol(0);
    cube->setSelEndCol(4);
    answer([](KGUI_CopyOptions& o) {
        o.OK_Pressed = true;
        o.CopySelected = true;
        o.IncRowHeading = false;
        o.incColHeading = false;
        o.incFieldNames = false;
    });
    handler->ToClipboard(true);
    EXPECT_TRUE(shown.incColHeadingEnabled);
    EXPECT_TRUE(shown.IncRowHeadingEnabled);
    // Values only; Brown's blank first values keep their TABs.
    EXPECT_EQ(host.clipboard->content, "\t\t\t\t3\r\n7\t3.00\t\t\t");

    answer([](KGUI_CopyOptions& o) { o.OK_Pressed = false; });
    // A marker replaces the earlier copy, so that any write after the cancelled dialog would show.
    host.clipboard->content = QStringLiteral("kept");
    handler->ToClipboard(true);
    EXPECT_EQ(host.clipboard->content, "kept");
}

TEST_F(PivotClipboardTest, WithoutColumnFieldsTheColumnHeadingsBoxIsDisabledAndTheChartGoesAsAPicture)
{
    // No field is dragged to the columns here, so there are no column headings to offer.
    ASSERT_EQ(show("get (Qty) @() by (Region, Product)"), 0);
    answer([](KGUI_CopyOptions& o) { o.OK_Pressed = false; });
    handler->ToClipboard(true);
    EXPECT_FALSE(shown.incColHeadingEnabled);
    EXPECT_TRUE(shown.IncRowHeadingEnabled);

    handler->SetViewMode(true);
    handler->ToClipboard(false);
    // In graph view the same call leaves no text on the clipboard, only the PNG.
    EXPECT_TRUE(host.clipboard->content.isEmpty());
    QImage image;
    ASSERT_TRUE(image.loadFromData(host.clipboard->image, "PNG"));
    // 816 by 520 is 4/3 of the 612 by 390 that the slide test expects for the chart, the ratio of
    // 96 to 72 dots per inch.
    EXPECT_EQ(image.size(), QSize(816, 520));
}

}  // namespace
