// What users see and take away from the demonstration database's results windows, driven with the
// mouse: lists open with every heading and the values on the screen in full (a saved layout's widths
// still win); a list's Excel button writes numbers as numbers and dates as dates in their display
// formats, as the project's workbook reader reads them back; a pivot's graph printed to a PDF file
// holds the chart's drawing inside its rectangle on the page, figures of another size on an axis of
// their own, labelled in the data field's format. Pictures of the windows and of the printed page go
// to the folder named by CB_OUTPUT_IMAGES when it is set.
#include "detailtabs/Details2Fixture.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_ListWindow.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmPivotGraphMenus.h"
#include "framework/views/frmPrint.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResults2.h"
#include "framework/views/modPrint.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/office/XlsxWriter.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

namespace {

class OutputsDemoTest : public details2test::Details2Test {
protected:
    void TearDown() override
    {
        frmPrint::Unload();
        if (const auto print = modPrint::instance()) {
            print->PrintWindow.reset();
            print->PrintForm.reset();
            print->PrintControl.reset();
            print->PrintListObject.reset();
        }
        if (screen && screen->mdiArea())
            for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
                sub->close();
        settle();
        frmPivotGraphMenus::unload();
        KGUI_ListExchange::setExportFolder(QString());
        Details2Test::TearDown();
    }
    template <class W> W* newest() const
    {
        W* found = nullptr;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<W*>(sub->widget()))
                found = w;
        return found;
    }
    // The menu row opens its window, sized as a user has it.
    template <class W> W* open(const char* menuRow)
    {
        EXPECT_TRUE(app->Execute(QStringLiteral("cmdExec"), QLatin1String(menuRow)));
        settle();
        W* w = newest<W>();
        if (w) {
            w->window()->resize(1100, 700);
            settle();
        }
        return w;
    }
    static void click(QWidget* bar, const char* button)
    {
        for (auto* b : bar->findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String(button) && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                settle();
                return;
            }
        ADD_FAILURE() << "no button " << button;
    }
    static void shot(QWidget* w, const QString& name)
    {
        if (const QString folder = qEnvironmentVariable("CB_OUTPUT_IMAGES"); !folder.isEmpty())
            w->window()->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Each visible column of the grid is as wide as its heading on one line; the columns named take
    // every value on the screen in full. Gives the failures.
    static QStringList narrowColumns(frmResults* list, const QStringList& fullColumns)
    {
        QStringList narrow;
        SSDBGridWidget* grid = list->Grid();
        QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics heading(header->font());
        const QFontMetrics cells(grid->font());
        const auto model = grid->model();
        for (int c = 1; c < model->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            const QString caption = model->headerData(c, Qt::Horizontal).toString();
            const int width = header->sectionSize(c);
            if (width < heading.horizontalAdvance(caption))
                narrow << QStringLiteral("heading %1 in %2 px").arg(caption).arg(width);
            if (!fullColumns.contains(caption))
                continue;
            for (int r = grid->rowAt(0); r >= 0 && r <= grid->rowAt(grid->viewport()->height() - 1); ++r) {
                const QString text = model->index(r, c).data().toString();
                if (width < cells.horizontalAdvance(text))
                    narrow << QStringLiteral("%1 of %2 in %3 px").arg(text, caption).arg(width);
            }
        }
        return narrow;
    }
    // The number format of each cell of the first sheet (A1 references), from the package's styles.
    static QHash<QString, QString> cellFormats(const QString& book)
    {
        QProcess unzip;
        const auto member = [&](const char* name) {
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book, QLatin1String(name)});
            unzip.waitForFinished(30000);
            return unzip.readAllStandardOutput();
        };
        QHash<int, QString> codes{{0, QStringLiteral("General")}, {14, QStringLiteral("m/d/yyyy")}};
        QVector<int> xfFormats;
        QXmlStreamReader styles(member("xl/styles.xml"));
        bool inCellXfs = false;
        while (!styles.atEnd()) {
            styles.readNext();
            if (styles.isStartElement() && styles.name() == QLatin1String("numFmt"))
                codes.insert(styles.attributes().value(QLatin1String("numFmtId")).toInt(), styles.attributes().value(QLatin1String("formatCode")).toString());
            else if (styles.isStartElement() && styles.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (styles.isEndElement() && styles.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            else if (inCellXfs && styles.isStartElement() && styles.name() == QLatin1String("xf"))
                xfFormats << styles.attributes().value(QLatin1String("numFmtId")).toInt();
        }
        QHash<QString, QString> formats;
        QXmlStreamReader sheet(member("xl/worksheets/sheet1.xml"));
        while (!sheet.atEnd()) {
            sheet.readNext();
            if (sheet.isStartElement() && sheet.name() == QLatin1String("c"))
                formats.insert(sheet.attributes().value(QLatin1String("r")).toString(),
                               codes.value(xfFormats.value(sheet.attributes().value(QLatin1String("s")).toInt()), QStringLiteral("General")));
        }
        return formats;
    }
};

TEST_F(OutputsDemoTest, ListsOpenWithEveryHeadingAndTheValuesOnTheScreenInFullAndSavedWidthsWin)
{
    // The customer list the database opens on, and a report list with long headings.
    frmResults* customers = newest<frmResults>();
    ASSERT_TRUE(customers);
    customers->window()->resize(1100, 700);
    settle();
    EXPECT_EQ(narrowColumns(customers, {QStringLiteral("Name"), QStringLiteral("Company"), QStringLiteral("City")}), QStringList());
    shot(customers, QStringLiteral("customer-list"));

    frmResults* sales = open<frmResults>("MnuRepSalesBySalesperson");
    ASSERT_TRUE(sales);
    EXPECT_EQ(narrowColumns(sales, {QStringLiteral("Salesperson"), QStringLiteral("Number of Sales"), QStringLiteral("Total")}),
              QStringList());
    shot(sales, QStringLiteral("sales-by-salesperson"));

    // The user narrows a column and saves the table's settings: the next window of the list opens
    // with that width.
    const auto list = sales->ctlObject();
    ASSERT_TRUE(list);
    const auto grid = list->grid();
    int salesperson = 0;
    for (int c = 1; c < grid->Columns().Count(); ++c)
        if (grid->Columns().Item(c).Caption() == QLatin1String("Salesperson"))
            salesperson = c;
    ASSERT_GT(salesperson, 0);
    sales->Grid()->horizontalHeader()->resizeSection(salesperson, 30);
    ASSERT_TRUE(list->Execute(QStringLiteral("Menu_Save_Layout"), QString()));
    sales->window()->close();
    settle();
    frmResults* again = open<frmResults>("MnuRepSalesBySalesperson");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Grid()->horizontalHeader()->sectionSize(salesperson), 30);
}

TEST_F(OutputsDemoTest, TheListsExcelButtonWritesNumbersAndDatesAsSuchInTheirFormats)
{
    KGUI_ListExchange::setExportFolder(dir.path());
    struct Case {
        const char* menuRow;
        const char* caption;   // a column of figures or dates
        rt::VarType type;      // as the workbook reader reads its cells
        const char* format;    // the cells' number format
    } cases[] = {
        {"MnuRepSalesBySalesperson", "Number of Sales", rt::VarType::Double, "General"},
        {"MnuRepSalesBySalesperson", "Total", rt::VarType::Double, "#,##0.00"},
        {"MnuSaleList", "Sale Date", rt::VarType::Date, "dd/mm/yyyy"},
        {"MnuSaleList", "Customer", rt::VarType::String, "General"},
    };
    QString book;
    QString openedFor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        if (openedFor != QLatin1String(c.menuRow)) {
            frmResults* list = open<frmResults>(c.menuRow);
            ASSERT_TRUE(list);
            host.desktopOpen->opened.clear();
            click(list->picButtonBar, "cmdToExcel");
            ASSERT_FALSE(host.desktopOpen->opened.isEmpty());
            book = host.desktopOpen->opened.last();
            openedFor = QLatin1String(c.menuRow);
        }
        const auto reader = office::XlsxReader::openFile(book);
        const auto sheet = reader->openSheet(0);
        const int columns = sheet->usedRange().lastColumn;
        // Row 1 holds the title, row 2 the headings.
        const QVector<rt::Variant> headings = sheet->readRow(2, 1, columns);
        int col = 0;
        for (int i = 0; i < headings.size(); ++i)
            if (headings[i].toString() == QLatin1String(c.caption))
                col = i + 1;
        ASSERT_GT(col, 0);
        const rt::Variant value = sheet->readRow(3, col, col).value(0);
        EXPECT_EQ(value.type(), c.type) << value.typeName().toStdString();
        EXPECT_EQ(cellFormats(book).value(office::XlsxWriter::ColumnLetters(col) + QStringLiteral("3")), QLatin1String(c.format));
    }
}

TEST_F(OutputsDemoTest, APivotsGraphPrintsItsChartWithEachFiguresOwnScaleAndFormat)
{
    frmResults2* form = open<frmResults2>("MnuPivSalesByCustDate");
    ASSERT_TRUE(form);
    const auto pivot = form->mHandler();
    ASSERT_TRUE(pivot->DataValid);
    // The customers alone in the rows (the dates to the pages).
    const auto cube = form->Grid()->cube();
    ASSERT_EQ(cube->RowFields().Count(), 2);
    cube->RowFields().Item(1).setOrientation(dcPage);
    settle();
    click(form->picButtonBar, "cmdGraph");
    ASSERT_TRUE(pivot->GraphView);
    const auto chart = form->GraphOle()->Object();
    ASSERT_EQ(chart->SeriesCount(), 3);
    // The number of sales keeps the left axis; the amounts, a hundred times larger, take the right one.
    EXPECT_EQ(chart->SeriesName(1).trimmed(), QStringLiteral("Number of Sales"));
    EXPECT_EQ(chart->Series(1).AxisGroup, 1);
    EXPECT_EQ(chart->Series(2).AxisGroup, 2);
    EXPECT_TRUE(chart->SecondaryValueAxis.HasTitle);
    EXPECT_EQ(chart->SecondaryValueAxis.TickLabelsFormat, QStringLiteral("#,##0.00"));
    shot(form, QStringLiteral("pivot-graph"));

    // Print, to a PDF file.
    rt::PrintJob job;
    job.outputFile = dir.filePath(QStringLiteral("graph.pdf"));
    host.printDialogs->jobs.enqueue(job);
    click(form->picButtonBar, "cmdPrint");
    ASSERT_GT(QFileInfo(job.outputFile).size(), 0);
    const PrintDocument& doc = modPrint::instance()->Document();
    ASSERT_EQ(doc.PageCount(), 1);
    QRectF chartRect;
    for (const PrintDocument::Item& it : doc.PageItems(1))
        if (it.kind == PrintDocument::Item::Picture)
            chartRect = it.rect;
    ASSERT_FALSE(chartRect.isEmpty());
    EXPECT_LE(chartRect.right(), doc.PageWidth() - doc.MarginRight);
    EXPECT_LE(chartRect.bottom(), doc.PageHeight() - doc.MarginBottom);

    // The page as a picture: inside the chart's rectangle the chart is drawn, in its series' colours,
    // nothing below it runs on, and the right axis' labels are amounts with thousands separators.
    constexpr int dpi = 50;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                              QStringLiteral("-singlefile"), job.outputFile, dir.filePath(QStringLiteral("graph"))});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QImage page(dir.filePath(QStringLiteral("graph.png")));
    ASSERT_FALSE(page.isNull());
    if (const QString folder = qEnvironmentVariable("CB_OUTPUT_IMAGES"); !folder.isEmpty())
        page.save(folder + QStringLiteral("/pivot-graph-printed.png"));
    const auto px = [&](double twips) { return int(twips * dpi / 1440.0); };
    const QRect inside(QPoint(px(chartRect.left()), px(chartRect.top())), QPoint(px(chartRect.right()), px(chartRect.bottom())));
    int drawn = 0, coloured = 0, outsideBelow = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            const bool ink = c.lightness() < 245;
            if (!inside.contains(x, y)) {
                outsideBelow += ink && y > inside.bottom() + 2 && y < px(doc.PageHeight() - doc.MarginBottom);
                continue;
            }
            drawn += ink;
            coloured += c.hsvSaturation() > 60;
        }
    EXPECT_GT(drawn, inside.width() * inside.height() / 50);
    EXPECT_GT(coloured, 20);
    EXPECT_EQ(outsideBelow, 0);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {job.outputFile, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("\\b\\d{1,3},\\d{3}\\.00\\b")))) << printed.toStdString();
}

}  // namespace
