// The pivot of the average sale by salesperson of the demonstration database printed to a PDF file
// through the window's "cmdPrint" (the print dialog, scripted, names the file), as the window shows
// it and again with its value columns narrowed, read back with pdftotext: every value and every word
// of the headings is whole on one line, a salesperson's name prints on the first row of their group
// only (on a new page too), and the table lies inside the page's margins. A page image and the PDF go to the folder named by CB_PIVOT_IMAGES when set.
#include "pivotresults/PivotDemoFixture.h"
#include "print/PrintTestSupport.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/frmResults2.h"
#include "framework/views/modPrint.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeCore.h"
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/PrintDocument.h"

namespace {

class PivotDemoPrintTest : public pivottest::PivotDemoFixture {
protected:
    void TearDown() override
    {
        closeAll();
        if (const auto print = modPrint::instance()) {
            print->PrintWindow.reset();
            print->PrintForm.reset();
            print->PrintControl.reset();
        }
        PivotDemoFixture::TearDown();
    }
};

TEST_F(PivotDemoPrintTest, ThePivotOfSalesBySalespersonPrintsEveryNumberAndHeadingWordWhole)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    frmResults2* form = openPivot("MnuPivAvgBySalesperson");
    ASSERT_TRUE(form);
    settle();
    DCube& cube = *form->Grid()->cube();
    DCubeCore& core = form->Grid()->core();

    const struct {
        const char* what;
        double narrowedTo;  // the share of its width each value column keeps
    } cases[] = {
        {"as the window shows it", 1},
        {"with its value columns narrowed by the user", 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < core.ColCount(); k = core.GetNextCol(k))
            core.setColWidth(k, core.ColWidth(k) * c.narrowedTo);
        core.RefreshDisplay();
        settle();
        const QString pdf = dir.filePath("pivot.pdf");
        QFile::remove(pdf);
        rt::PrintJob job;
        job.outputFile = pdf;
        host.printDialogs->jobs.enqueue(job);
        ASSERT_TRUE(form->Execute(QStringLiteral("cmdPrint"), QString()));
        const QStringList pages = pdfPages(pdf);
        ASSERT_GT(pages.size(), 1);
        const PrintDocument& doc = modPrint::instance()->Document();
        const QString folder = qEnvironmentVariable("CB_PIVOT_IMAGES");
        if (!folder.isEmpty()) {
            const QString name = folder + QStringLiteral("/pivot-salesperson-") + QString::number(int(c.narrowedTo * 100));
            doc.PageImage(1, 100).save(name + QStringLiteral(".png"));
            QFile::remove(name + QStringLiteral(".pdf"));
            QFile::copy(pdf, name + QStringLiteral(".pdf"));
        }

        // The table as the print engine lays it out from the pivot: its headings, bands and values.
        const KGUI_PrintTable table = cube.ColFields().Count() > 0 ? modPrint::CubeCrossTabTable(cube) : modPrint::CubeListTable(cube);
        ASSERT_FALSE(table.rows.isEmpty());
        QStringList headings = table.header, values;
        EXPECT_TRUE(headings.contains("Number of Sales")) << headings.join('|').toStdString();
        EXPECT_TRUE(headings.contains("Average Sale")) << headings.join('|').toStdString();
        for (const KGUI_PrintTable::Band& band : table.bands)
            headings << band.texts;
        int numbers = 0;
        for (const QStringList& row : table.rows)
            for (const QString& cell : row) {
                values << cell;
                numbers += cell.contains('.') ? 1 : 0;
            }
        ASSERT_GT(numbers, 5) << "the averages have decimals";
        // The header row repeats on every page; the values are each printed once.
        for (const QString& page : pages)
            EXPECT_EQ(wordsNotWhole(table.header, page), QStringList()) << page.toStdString();
        EXPECT_EQ(wordsNotWhole(headings + values, pages.join('\n')), QStringList());
        // Row by row as the table has them: a salesperson's name only on the first row of their
        // group, also where the group goes on on the next page.
        EXPECT_EQ(printedBody(doc), table.rows);

        for (int p = 1; p <= doc.PageCount(); ++p)
            for (const auto& item : doc.PageItems(p))
                if (item.kind == PrintDocument::Item::RowFrame)
                    EXPECT_LE(item.rect.right(), doc.PageWidth() - doc.MarginRight + 0.01);
    }
}

}  // namespace
