// The pivot handler's exports: the table to a workbook, the graph to a presentation slide, and
// copies to the clipboard.
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/KGUI_PivotGraphParts.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/core/KGUI_Application.h"
#include "framework/views/KGUI_CopyOptions.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_PasteText.h"
#include "framework/views/KGUI_Workbook.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartControl.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChartRender.h"
#include "platform/office/PptxPresentation.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/TextCut.h"
#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QPalette>

// ---- Exports ---------------------------------------------------------------------------------------------

namespace {

// Columns a spreadsheet sheet holds.
constexpr int kPivotSheetColumns = 16384;

// Only the attributes that the font spec sets are copied; the others keep what the cell's look
// already has. Looks can therefore be layered: a total cell first gets the value font, and the
// totals font then replaces just what it names.
void pivotExportFont(KGUI_Workbook::Look& look, const SSFontSpec& font)
{
    if (font.Name)
        look.FontName = *font.Name;
    if (font.Size)
        look.FontSize = *font.Size;
    if (font.Italic)
        look.Italic = *font.Italic;
    if (font.Bold)
        look.Bold = *font.Bold;
}

// A heading's cell value: the heading's stored date when its field is a date, else the text.
rt::Variant pivotExportHeading(const rt::Variant& stored, const QString& text, bool dateField)
{
    // Both conditions count: under a date field, a heading that has no date stored behind it falls
    // through and keeps its text.
    if (dateField && stored.isDate())
        return stored;
    return rt::Variant(text);
}

// How a date heading shows in the sheet.
const QString kPivotDateHeading = QStringLiteral("dd-mmm-yyyy");

}  // namespace

// Returns the path of the written workbook, or an empty string when there is no grid or the table
// is too wide. Other failures leave as exceptions after the status line is cleared. The sheet is
// filled by position: L heading columns on the left, C heading rows below row w, then the values.
QString KGUI_PivotGraph::TableToExcel(const QString&)
{
    if (!Grid)
        return QString();
    DCube& cube = *Grid;
    // Any text in the ExcelExport setting turns formatting off: no title lines, column widths,
    // merged headings or shaded totals, and the table then starts below row 2.
    const bool formatted = Proc::ReadIni(QStringLiteral("ExcelExport")).isEmpty();
    const QStringList dataNames = visibleDataNames();
    const int I = int(dataNames.size());
    pivotGraphStatus(QStringLiteral("Exporting table to Excel"), true);
    const int rows = cube.RowCount();
    const int cols = cube.ColCount();
    // Without rows the row fields take no sheet columns, so L is 0 and the row heading loops below
    // do nothing.
    const int L = rows > 0 ? cube.RowFields().Count() : 0;
    // Heading rows: the column fields' levels, and with several data fields one more for their names.
    const int C = I > 1 ? cube.ColFields().Count() + 1 : std::max(1, cube.ColFields().Count());
    // K counts the heading rows that hold column field levels. With two column fields and two data
    // fields C is 3 and K is 2, and row w + 3 holds the data field names.
    const int K = I > 1 ? C - 1 : C;
    // The row heading columns count towards the limit too: 3 of them and 16,382 cube columns make
    // 16,385 and are refused. This return lies before the try block, so it has to clear the status
    // itself.
    if (L + cols > kPivotSheetColumns) {
        pivotGraphStatus(QString(), false);
        KGUI_Application::ShowMessage(QStringLiteral("The table has %s1 columns: more than a spreadsheet sheet takes (16,384)."),
                                      rt::vbOKOnly, {rt::Variant(double(L + cols))});
        return QString();
    }

    QString path;
    // Tells the catch block whether the file is complete. It is declared outside the try block,
    // like path, because the handler reads both.
    bool written = false;
    try {
        path = KGUI_ListExchange::NewExportPath(TitleStr.isEmpty() ? QStringLiteral("Pivot") : TitleStr, QStringLiteral(".xlsx"));
        // The workbook lives inside the try block, so unwinding destroys it before the handler
        // removes the file.
        KGUI_Workbook book;
        if (path.isEmpty() || !book.Open(path))
            KGUI_ListExchange::NotResponding(kPivotClass + QStringLiteral("::TableToExcel"));
        const SSFontSpec headFont = cube.HeadingsFont();
        const SSFontSpec valueFont = cube.Font();
        const SSFontSpec totalFont = cube.TotalsFont();
        const std::uint32_t totalColour = cube.TotalsBackColor();

        // Row w is the last row above the table: headings fill rows w + 1 to w + C and values
        // begin at w + C + 1. The plain export keeps w at 2.
        int w = 2;
        if (formatted) {
            QString title = TitleStr;
            if (title.isEmpty() && shown_)
                title = OP_Lib::OP_GetCaptionM(shown_->Data());
            book.Put(1, L + 1, title);
            book.LookAt(1, L + 1).Bold = true;
            int row = 2;
            if (shown_ && shown_->Fixed())
                for (int f = 1; f <= shown_->Fixed()->Count(); ++f) {
                    const OP_ExpressionPtr item = shown_->Fixed()->item(f);
                    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
                    // A condition needs two arguments to show as "caption: value". One with fewer
                    // is skipped without using up a row, since row moves on only after a line is
                    // written.
                    if (!args || args->Count() < 2)
                        continue;
                    book.Put(row, L + 1, OP_Lib::OP_GetCaption(args->item(1)) + QStringLiteral(": ") + OP_Lib::OP_GetCaption(args->item(2)));
                    book.LookAt(row, L + 1).Bold = true;
                    ++row;
                }
            if (shown_ && shown_->BreakBy() && shown_->BreakBy()->Count() > 0) {
                book.Put(row, L + 1, QStringLiteral("by ") + OP_Lib::OP_GetCaptionM(shown_->BreakBy()));
                book.LookAt(row, L + 1).Bold = true;
                ++row;
            }
            // The table starts below row w, which stays empty.
            w = row;
            for (int j = 1; j <= L; ++j)
                rt::tryRun([&] { book.SetColumnWidth(j, GetRowField(cube, j - 1).Width() / 15.0 * 0.13); });
        }

        // Column headings; a total column is told by the cube, not by its caption.
        std::vector<int> gridCols;
        // Holds the cube's own numbers of the exported columns. The index i gives the place in the
        // sheet, column L + i + 1, while the cube number is still needed to read headings and
        // values and to find the data field, because GetNextCol may step by more than one.
        for (int c = 0; c < cols; c = cube.GetNextCol(c))
            gridCols.push_back(c);
        std::vector<bool> totalCol(gridCols.size(), false);
        for (size_t i = 0; i < gridCols.size(); ++i)
            totalCol[i] = cube.IsTotalCol(gridCols[i]);
        if (formatted)
            for (size_t i = 0; i < gridCols.size(); ++i)
                rt::tryRun([&] { book.SetColumnWidth(L + int(i) + 1, cube.ColWidth(gridCols[i]) / 15.0 * 0.1); });
        // Each heading level is one sheet row in which neighbouring columns with the same text
        // form a run, merged once the run ends.
        for (int k = 1; k <= K; ++k) {
            DCubeField* field = colFieldAtLevel(k);
            const bool dateField = field && [&] {
                const QX_FieldPtr f = dictionaryField(variableTextOf(*field));
                // Data type 8 is what this export treats as a date, here and for the row headings.
                return f && f->dataType() == 8;
            }();
            // A start value meant to differ from the first heading, so that the first column opens
            // a run.
            QString previous = QStringLiteral("+++");
            int runStart = L + 1;
            for (size_t i = 0; i < gridCols.size(); ++i) {
                const int col = L + int(i) + 1;
                const QString t = cube.ColHeading(k, gridCols[i]).trimmed();
                if (t != previous || !formatted) {
                    // Closes the run that ended one column earlier. With L = 1 and the headings
                    // 2023, 2023, 2024, the change at column 4 merges columns 2 to 3. At the first
                    // column no run is open yet and the range ends one column before it starts.
                    book.Merge(w + k, runStart, w + k, col - 1);
                    runStart = col;
                    // A date goes in as a date value with the date format, and the trimmed text is
                    // passed along with it.
                    book.PutValue(w + k, col,
                                  pivotExportHeading(storedValue(dictionaryField(field ? variableTextOf(*field) : QString()),
                                                                 cube.ColItemValue(k, gridCols[i])),
                                                     t, dateField),
                                  kPivotDateHeading, t);
                    KGUI_Workbook::Look& look = book.LookAt(w + k, col);
                    pivotExportFont(look, headFont);
                    // Only the formatted export remembers the text. In the plain one each column
                    // counts as a change and gets a heading cell of its own.
                    if (formatted)
                        previous = t;
                }
            }
            // The last run has no following change to close it, so it is merged here.
            if (formatted)
                book.Merge(w + k, runStart, w + k, L + int(gridCols.size()));
        }
        if (I > 1)
            for (size_t i = 0; i < gridCols.size(); ++i) {
                // Cube columns cycle through the visible data fields. With three of them, cube
                // column 7 gives 7 % 3 + 1 = 2, the second field's caption.
                book.Put(w + K + 1, L + int(i) + 1, VisibleDataCaption(gridCols[i] % I + 1));
                if (formatted)
                    pivotExportFont(book.LookAt(w + K + 1, L + int(i) + 1), headFont);
            }
        // The row fields' captions stand in the row of the last column field level, one above the
        // data field names when there are several.
        for (int j = 1; j <= L; ++j) {
            QString caption;
            rt::tryRun([&] { caption = GetRowField(cube, j - 1).Caption().trimmed(); });
            book.Put(w + K, j, caption);
            if (formatted)
                pivotExportFont(book.LookAt(w + K, j), headFont);
        }

        // Row headings: a run of one text at a level is one merged cell aligned to the top; a new group at
        // a higher level starts a new cell at every deeper level.
        std::vector<int> gridRows;
        // As with the columns, the index gives the sheet row and the stored number the cube row.
        for (int r = 0; r < rows; r = cube.GetNextRow(r))
            gridRows.push_back(r);
        // Shared by all levels and not reset between them: a row where a higher level began a new
        // cell stays marked for the deeper ones. With A, A, B, B at level 1 and x, y, y, z at
        // level 2, the third row starts a new cell although its y repeats the one above. The
        // levels must therefore run from the outermost inwards.
        std::vector<bool> marked(gridRows.size(), false);
        for (int k = 1; k <= L; ++k) {
            DCubeField* field = rowFieldAtLevel(k);
            const QX_FieldPtr dict = field ? dictionaryField(variableTextOf(*field)) : nullptr;
            const bool dateField = dict && dict->dataType() == 8;
            QString previous = QStringLiteral("+++");
            // The first value row, just below the heading rows. Row r, counted from 1, lies at
            // sheet row r + C + w.
            int runStart = C + w + 1;
            for (size_t i = 0; i < gridRows.size(); ++i) {
                const int r = int(i) + 1;
                const int gr = gridRows[i];
                const QString text = cube.RowHeading(k, gr);
                if (marked[i] || text != previous || !formatted) {
                    book.Merge(runStart, k, r + C + w - 1, k);
                    // Only a run of two or more rows needs the alignment; the condition also
                    // leaves out the first change, when no run is open yet.
                    if (runStart < r + C + w - 1)
                        book.LookAt(runStart, k).AlignTop = true;
                    runStart = r + C + w;
                    const rt::Variant stored = storedValue(dict, cube.RowItemValue(k, gr));
                    book.PutValue(r + C + w, k, pivotExportHeading(stored, text, dateField), kPivotDateHeading, text);
                    KGUI_Workbook::Look& look = book.LookAt(r + C + w, k);
                    if (formatted) {
                        pivotExportFont(look, headFont);
                        previous = text;
                    }
                    marked[i] = true;
                }
                // Events are handled once per row, so the application can respond during a long
                // export.
                yieldEvents();
                rt::tryRun([] {
                    if (const auto app = QX_LibGlobals::QX_Application())
                        app->CheckEvents();
                });
            }
            // The final run is closed at the last value row. L is above 0 only when the cube has
            // rows, so gridRows holds at least one row here.
            const int last = int(gridRows.size()) + C + w;
            book.Merge(runStart, k, last, k);
            if (runStart < last)
                book.LookAt(runStart, k).AlignTop = true;
        }

        // Values, in their data field's number format; total rows and columns shaded and bordered.
        const int firstValueRow = w + C + 1;
        const int lastValueRow = w + C + int(gridRows.size());
        const int lastValueCol = L + int(gridCols.size());
        for (size_t ri = 0; ri < gridRows.size(); ++ri) {
            const int sheetRow = firstValueRow + int(ri);
            const int gr = gridRows[ri];
            for (size_t ci = 0; ci < gridCols.size(); ++ci) {
                const int gc = gridCols[ci];
                const int col = L + int(ci) + 1;
                // This reference is used again after the PutValue below, so it has to stay valid
                // while the cell's value is set.
                KGUI_Workbook::Look& look = book.LookAt(sheetRow, col);
                QString format;
                if (I > 0)
                    rt::tryRun([&] { format = Grid->Fields().Find(dataNames[gc % I])->NumberFormat(); });
                // The number format is set on blank cells too, and in the plain export as well.
                look.NumberFormat = KGUI_Workbook::SheetFormat(format, false);
                // A cell the cube calls empty stays blank. A real zero is written unless
                // BlankZeroes is set.
                const double v = cube.DataValue(gc, gr);
                if (!cube.IsCellEmpty(gc, gr) && !(BlankZeroes && v == 0))
                    book.PutValue(sheetRow, col, rt::Variant(v), format, QString::number(v));
                if (formatted)
                    pivotExportFont(look, valueFont);
            }
            // Done after the row's values so that the totals font lands on top of the value font.
            if (formatted && cube.IsTotalRow(gr))
                for (int col = L + 1; col <= lastValueCol; ++col) {
                    KGUI_Workbook::Look& look = book.LookAt(sheetRow, col);
                    look.Fill = totalColour;
                    look.Borders = true;
                    pivotExportFont(look, totalFont);
                }
            yieldEvents();
            rt::tryRun([] {
                if (const auto app = QX_LibGlobals::QX_Application())
                    app->CheckEvents();
            });
        }
        // Total columns are shaded in a pass of their own, after every row has its value font. A
        // cell in both a total row and a total column simply gets the same look twice.
        if (formatted)
            for (size_t ci = 0; ci < gridCols.size(); ++ci)
                if (totalCol[ci])
                    for (int row = firstValueRow; row <= lastValueRow; ++row) {
                        KGUI_Workbook::Look& look = book.LookAt(row, L + int(ci) + 1);
                        look.Fill = totalColour;
                        look.Borders = true;
                        pivotExportFont(look, totalFont);
                    }
        // The names are defined only when there is at least one value cell. DataArea covers the
        // values alone, while PivotTable adds the headings and starts at row w + 1, below the
        // title lines.
        if (lastValueRow >= firstValueRow && lastValueCol >= L + 1) {
            book.DefineName(QStringLiteral("DataArea"), firstValueRow, L + 1, lastValueRow, lastValueCol);
            book.DefineName(QStringLiteral("PivotTable"), w + 1, 1, lastValueRow, lastValueCol);
        }
        if (!book.Close()) {
            rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Spreadsheet ") + path + QStringLiteral(": ") + book.ErrorText()); });
            KGUI_ListExchange::NotResponding(kPivotClass + QStringLiteral("::TableToExcel"));
        }
        // Set before the file is opened for the user, so a failure in OpenExport does not delete a
        // finished workbook.
        written = true;
        pivotGraphStatus(QString(), false);
        KGUI_ListExchange::OpenExport(path, QStringLiteral("The table"));
        return path;
    } catch (...) {
        pivotGraphStatus(QString(), false);
        // A stop or a failure leaves no file behind.
        if (!written && !path.isEmpty())
            QFile::remove(path);
        throw;
    }
}

namespace {

// The chart drawn for a slide or the clipboard: 612 x 390 points at 96 pixels an inch.
QByteArray pivotChartPng(const GraphChart& chart)
{
    // 612 points * 96 / 72 = 816 pixels, and 390 * 96 / 72 = 520.
    const QImage image = GraphChartRender::Render(chart, QSize(816, 520));
    QByteArray png;
    // The buffer writes straight into png, which is declared first and so outlives it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The graph as a slide's chart: its categories, each series with its kind, values, colour, data labels
// and value axis, the axes' titles and formats, the legend; the chart area's font Arial 16.
office::PptxChart pivotSlideChart(const GraphChart& chart)
{
    office::PptxChart out;
    // The first series sets the number of points, and the others are read to the same length. A
    // chart without series gives no categories.
    const int points = chart.SeriesCount() > 0 ? chart.PointCount(1) : 0;
    for (int p = 1; p <= points; ++p)
        out.categories << chart.CategoryName(p);
    const bool secondary = chart.HasSecondaryAxis();
    // The application palette needs a QApplication. Under another kind of application object, or
    // none, the cast gives null and a default palette is used.
    const QPalette palette = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::palette() : QPalette();
    for (int k = 1; k <= chart.SeriesCount(); ++k) {
        const GraphSeries& s = chart.Series(k);
        office::PptxChart::Series series;
        series.name = chart.SeriesName(k);
        // The slide chart is given two kinds here: a line stays a line and any other type becomes
        // columns.
        series.kind = s.ChartType == GraphChart::xlLine ? office::PptxChart::Kind::Line : office::PptxChart::Kind::Columns;
        for (int p = 1; p <= points; ++p)
            series.values << chart.PointValue(k, p);
        // rgb() carries the opacity in its top byte. The mask drops it, so 0xFF336699 becomes
        // 0x336699.
        series.colour = GraphChartRender::SeriesColour(chart, k, palette).rgb() & 0xFFFFFFu;
        series.dataLabels = s.HasDataLabels && s.ChartType != GraphChart::xlLine;
        series.numberFormat = s.DataLabelsFormat;
        // Group 2 counts only when the chart really has a secondary axis; otherwise the series
        // goes to the first group.
        series.axisGroup = secondary && s.AxisGroup == 2 ? 2 : 1;
        out.series << series;
    }
    if (chart.ValueAxis.HasTitle)
        out.valueTitle = chart.ValueAxis.Title;
    out.valueFormat = chart.ValueAxis.TickLabelsFormat;
    if (secondary) {
        if (chart.SecondaryValueAxis.HasTitle)
            out.secondaryTitle = chart.SecondaryValueAxis.Title;
        out.secondaryFormat = chart.SecondaryValueAxis.TickLabelsFormat;
    }
    out.legend = chart.HasLegend;
    out.fontName = QStringLiteral("Arial");
    out.fontSize = 16;
    return out;
}

// Called without rt::tryRun, unlike the same check in the table export, so an exception from
// CheckEvents reaches the caller and ends the copy or the slide.
void pivotExportEvents()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
}

}  // namespace

QString KGUI_PivotGraph::SlideTitle()
{
    // With an enquiry shown there are three parts: title, conditions and "by" text. A missing part
    // stays as an empty one so the others keep their places: "Sales" without conditions, by
    // Region, gives "Sales", an empty line and "by Region". Without an enquiry only the title is
    // returned.
    QStringList lines{TitleStr};
    if (shown_) {
        lines << (shown_->Fixed() ? OP_Lib::OP_GetCaptionM(shown_->Fixed()) : QString());
        if (shown_->BreakBy() && shown_->BreakBy()->Count() > 0)
            lines << QStringLiteral("by ") + OP_Lib::OP_GetCaptionM(shown_->BreakBy());
        else
            lines << QString();
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Settles which chart to use and which file to write, then leaves the slide to graphSlide.
// Whatever is thrown on the way clears the status and goes on to the caller.
void KGUI_PivotGraph::GraphToPowerPoint(const QString&)
{
    pivotGraphStatus(QStringLiteral("Exporting chart"), false);
    try {
        // A chart control is plotted first; an embedded chart shows what was last plotted.
        const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
        if (control)
            CubeToChart();
        const auto chart = control ? control->Chart() : EmbeddedChart();
        if (!chart) {
            pivotGraphStatus(QString(), false);
            return;
        }
        // The presentation: a .pptx file the user chooses; the last choice is offered again.
        rt::FileDialogRequest request;
        request.save = true;
        request.title = QStringLiteral("Presentation");
        request.filter = QStringLiteral("Presentations (*.pptx)|*.pptx");
        const QString last = Proc::ReadIni(QStringLiteral("PresentationFile"));
        request.fileName = last;
        request.initialDir = last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
        const QStringList chosen = rt::HostServices::fileDialog().choose(request);
        // Cancelling the dialog is raised as an error rather than returned, so the handler below
        // clears the status and the caller learns of it.
        if (chosen.isEmpty() || chosen.first().trimmed().isEmpty())
            rt::raise(18000, kPivotClass + QStringLiteral("::GraphToPowerPoint"), QStringLiteral("Request cancelled"));
        QString path = chosen.first();
        // Only a name without any extension gets one: "Report" becomes "Report.pptx", while
        // "Report.2024" already has a suffix and stays as it is.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pptx");
        // Remembered before the slide is made, so the choice is offered again even if making the
        // slide fails.
        rt::tryRun([&] { Proc::WriteIni(QStringLiteral("PresentationFile"), path); });
        graphSlide(path);
        pivotGraphStatus(QString(), false);
    } catch (...) {
        pivotGraphStatus(QString(), false);
        throw;
    }
}

// The caller must have made sure that there is a chart, as GraphToPowerPoint does, because it is
// used here without a test. Failures are raised, and the caller clears the status.
void KGUI_PivotGraph::graphSlide(const QString& path)
{
    const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
    const auto chart = control ? control->Chart() : EmbeddedChart();
    // A chart without series only sounds a beep, from the handler's own beeper if it has one, else
    // from the default one. The presentation file is not touched.
    if (chart->SeriesCount() == 0) {
        if (beeper_)
            beeper_();
        else if (pivotDefaultBeeper())
            pivotDefaultBeeper()();
        return;
    }
    pivotGraphStatus(QStringLiteral("Inserting slide..."), true);
    // This has to come before pivotSlideChart, which copies the formats set here. An embedded
    // chart goes onto the slide with the formats it has.
    if (control)
        pptFormats(*control);
    office::PptxPresentation presentation;
    // An existing presentation is opened and gets one more slide; otherwise a new one is started.
    // Either way the result is saved under the same path.
    if (QFileInfo::exists(path)) {
        if (!presentation.Open(path)) {
            rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Presentation ") + path + QStringLiteral(": ") + presentation.ErrorText()); });
            rt::raise(12434, kPivotClass + QStringLiteral("::GraphToSlide"), QStringLiteral("Please open a presentation in PowerPoint"));
        }
    } else {
        presentation.New();
    }
    // Without an enquiry the slide gets no tags. With the column expressions a and b the second
    // tag reads "(a, b)", and without column fields "()".
    QVector<std::pair<QString, QString>> tags;
    if (shown_) {
        QStringList horizontal;
        for (int level = 1; Grid && level <= Grid->ColFields().Count(); ++level)
            if (DCubeField* f = colFieldAtLevel(level))
                if (const OP_ExpressionPtr ex = FieldExpr(f->Name()))
                    horizontal << ex->toString();
        tags = {{QStringLiteral("Enquiry"), shown_->toString()},
                {QStringLiteral("Horizontal"), QStringLiteral("(") + horizontal.join(QStringLiteral(", ")) + QStringLiteral(")")}};
    }
    // The chart goes onto the slide as a chart of the presentation's own, with the graph's data.
    const office::PptxChart slideChart = pivotSlideChart(*chart);
    // slideChart already holds its own copy of the chart's data, so events handled here cannot
    // change the figures on the slide.
    yieldEvents();
    pivotExportEvents();
    // The title is split at the same line break that SlideTitle joins with, which keeps empty
    // parts in place.
    if (!presentation.AppendTitleSlide(SlideTitle().split(QStringLiteral("\r\n")), slideChart, tags)) {
        rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Presentation ") + path + QStringLiteral(": ") + presentation.ErrorText()); });
        rt::raise(12434, kPivotClass + QStringLiteral("::GraphToSlide"), QStringLiteral("Please open a presentation in PowerPoint"));
    }
    if (!presentation.Save(path)) {
        rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Presentation ") + path + QStringLiteral(": ") + presentation.ErrorText()); });
        rt::raise(12344, kPivotClass + QStringLiteral("::GraphToSlide"), QStringLiteral("Cannot start PowerPoint"));
    }
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
        ole->Update();
    KGUI_ListExchange::OpenExport(path, QStringLiteral("The presentation"));
}

// The chart control's series formatted for a slide from the presentation settings of their data items
// (ZuRez_PptSetting, read only), the chart as a slide shows it.
void KGUI_PivotGraph::pptFormats(GraphChartControl& control)
{
    GraphChart& chart = *control.Chart();
    const auto profile = pivotGraphProfile();
    const int size = pivotGraphFieldSize(*profile);
    // A data field without an expression is left out, so this list can be shorter than the visible
    // data names.
    QStringList items;
    for (const QString& name : visibleDataNames())
        if (const OP_ExpressionPtr ex = FieldExpr(name))
            items << ex->toString();
    // Besides leaving the chart as it is, this return protects the remainders by items.size()
    // below from a division by zero.
    if (items.isEmpty())
        return;
    QString lastFormat;
    for (int i = 1; i <= chart.SeriesCount(); ++i) {
        // The series repeat the data items in order. With two items, series 1, 3 and 5 use the
        // first and series 2 and 4 the second.
        const QString item = items[(i - 1) % items.size()];
        // The last format found that is not empty wins, and it later goes to the data labels of
        // each series that is not a line.
        if (const QX_FieldPtr fld = dictionaryField(item); fld && !fld->Format().isEmpty())
            lastFormat = fld->Format();
        // The expression is cut to the size that pivotGraphFieldSize reports, so a longer one is
        // looked up by its first characters.
        const auto rs = profile->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_PptSetting WHERE Field = ?"),
                                               dao::Params{rt::Variant(rt::TextCut::Left(item, size))}, dao::dbOpenSnapshot);
        // A return inside this block leaves only the lambda, so the recordset is still closed and
        // the next series still handled.
        rt::tryRun([&] {
            GraphSeries& s = chart.Series(i);
            // A data item without settings keeps its series format. For the first series the value
            // axis then takes the first data field's caption as its title.
            if (!rs || rs->Eof()) {
                if (i == 1)
                    chart.ValueAxis.Title = OP_Lib::OP_GetCaption(FieldExpr(visibleDataNames().value(0)));
                return;
            }
            // The chart's data has the series names in its first row, with series i in column i +
            // 1.
            if (const auto v = pivotGraphField(rs, "LegendText"); pivotGraphHas(v))
                chart.setCell(1, i + 1, v.toString());
            if (const auto v = pivotGraphField(rs, "SerieType"); pivotGraphHas(v))
                s.ChartType = int(v.toDouble());
            const auto colour = pivotGraphField(rs, "Color");
            const auto border = pivotGraphField(rs, "Border");
            // The detour through qint64 lets a negative stored number wrap into 32 bits, so -1
            // becomes 0xFFFFFFFF; converting a negative double straight to an unsigned type is
            // undefined.
            if (pivotGraphHas(colour))
                s.InteriorColor = std::uint32_t(qint64(colour.toDouble()));
            if (pivotGraphHas(border))
                s.BorderLineStyle = int(border.toDouble());
            // Tested after SerieType has been applied, so the series' new type decides between
            // markers and gradient.
            if (s.ChartType == GraphChart::xlLine) {
                s.MarkerStyle = GraphChart::xlNone;
            } else {
                s.GradientStyle = int(pivotGraphField(rs, "GradientStyle").toDouble());
                s.GradientVariant = int(pivotGraphField(rs, "GradientVariant").toDouble());
                s.GradientDegree = pivotGraphField(rs, "GradientDegree").toDouble();
            }
            if (i == 1)
                chart.ValueAxis.Title = pivotGraphField(rs, "yTitle").toString();
        });
        if (rs)
            rs->Close();
    }
    chart.CategoryAxis.HasMajorGridlines = false;
    chart.ValueAxis.HasMajorGridlines = false;
    chart.ValueAxis.HasTitle = true;
    chart.ValueAxis.TitleOrientation = 90;
    chart.ChartAreaFont.Name = QStringLiteral("Arial");
    chart.ChartAreaFont.Size = 16;
    // A second pass, because the chart types and lastFormat are final only once the settings of
    // every series have been read.
    for (int i = 1; i <= chart.SeriesCount(); ++i) {
        GraphSeries& s = chart.Series(i);
        s.HasDataLabels = s.ChartType != GraphChart::xlLine;
        if (s.HasDataLabels && !lastFormat.isEmpty())
            s.DataLabelsFormat = lastFormat;
    }
    chart.HasLegend = control.ShowLegend;
    chart.LegendPosition = GraphChart::xlLegendTop;
    chart.PlotAreaBorderLineStyle = 0;
    // Figures of another size than the first data item's keep a scale of their own, as on the screen.
    std::vector<int> seriesField;
    // Maps each series to its data item, counted from 0: five series over two items give 0, 1, 0,
    // 1, 0.
    for (int i = 1; i <= chart.SeriesCount(); ++i)
        seriesField.push_back((i - 1) % int(items.size()));
    rt::tryRun([&] { PlaceSeriesOnAxes(chart, seriesField); });
    chart.Update();
}

// In graph view the clipboard gets a picture, otherwise the table as text lines. CopySpecial
// matters only for the table, where it lets the user choose the parts to copy.
void KGUI_PivotGraph::ToClipboard(bool CopySpecial)
{
    if (!Grid)
        return;
    rt::IClipboard& clipboard = rt::HostServices::clipboard();
    if (GraphView) {
        const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
        if (const auto chart = control ? control->Chart() : EmbeddedChart()) {
            clipboard.setImage(pivotChartPng(*chart));
            if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
                ole->Update();
        }
        return;
    }
    DCube& cube = *Grid;
    bool rowHeadings = true, colHeadings = true, fieldNames = true, selected = false;
    if (CopySpecial) {
        KGUI_CopyOptions options;
        // The dialog offers headings only for a side of the table that has fields.
        options.incColHeadingEnabled = cube.ColFields().Count() > 0;
        options.IncRowHeadingEnabled = cube.RowFields().Count() > 0;
        // Declining the dialog leaves the clipboard as it was; the status has not been set yet.
        if (!KGUI_ListExchange::AskCopyOptions(options))
            return;
        selected = options.CopySelected;
        rowHeadings = options.IncRowHeading;
        colHeadings = options.incColHeading;
        fieldNames = options.incFieldNames;
    }
    std::vector<int> rows, cols;
    if (selected) {
        // A selection can be made in either direction, so its ends are sorted first: from column 5
        // back to column 2 gives 2 to 5. The loops below also hold it within the table.
        const int c0 = std::min(cube.SelStartCol(), cube.SelEndCol()), c1 = std::max(cube.SelStartCol(), cube.SelEndCol());
        const int r0 = std::min(cube.SelStartRow(), cube.SelEndRow()), r1 = std::max(cube.SelStartRow(), cube.SelEndRow());
        for (int c = std::max(0, c0); c <= c1 && c < cube.ColCount(); c = cube.GetNextCol(c))
            cols.push_back(c);
        for (int r = std::max(0, r0); r <= r1 && r < cube.RowCount(); r = cube.GetNextRow(r))
            rows.push_back(r);
    } else {
        for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c))
            cols.push_back(c);
        for (int r = 0; r < cube.RowCount(); r = cube.GetNextRow(r))
            rows.push_back(r);
    }
    const int R = cube.RowCount() > 0 ? cube.RowFields().Count() : 0;
    const int I = visibleDataCount();
    pivotGraphStatus(QStringLiteral("Copying to clipboard ..."), true);
    try {
        QStringList lines;
        // Puts one empty cell per row field in front of a heading line, so that its texts stand
        // above their value columns. Without row headings nothing is added.
        auto lead = [&](QStringList& cells) {
            if (rowHeadings)
                for (int j = 0; j < R; ++j)
                    cells << QString();
        };
        if (colHeadings) {
            // The same count of heading rows as C in TableToExcel. Here the text is repeated for
            // each column, since plain lines cannot merge cells.
            const int levels = I > 1 ? cube.ColFields().Count() + 1 : std::max(1, cube.ColFields().Count());
            for (int level = 1; level <= levels; ++level) {
                QStringList cells;
                lead(cells);
                for (int c : cols)
                    cells << cube.ColHeading(level, c).trimmed();
                lines << KGUI_PasteText::CopyLine(cells);
            }
        }
        if (fieldNames) {
            QStringList cells;
            lead(cells);
            for (int c : cols)
                cells << (I > 0 ? VisibleDataCaption(c % I + 1) : QString());
            lines << KGUI_PasteText::CopyLine(cells);
        }
        for (int r : rows) {
            yieldEvents();
            pivotExportEvents();
            QStringList cells;
            if (rowHeadings) {
                // Up to and including a total's own level; the levels after it stay empty.
                bool after = false;
                // With three row fields, a total row of depth 0 shows its text at level 1 and
                // nothing at levels 2 and 3; one of depth 1 shows levels 1 and 2.
                for (int level = 1; level <= R; ++level) {
                    const QString text = after ? QString() : cube.RowHeading(level, r);
                    cells << text;
                    if (cube.IsTotalRow(r) && level > cube.GetRowDepth(r))
                        after = true;
                }
            }
            for (int c : cols) {
                QString format;
                if (DCubeField* f = cube.DataFieldOfCol(c))
                    format = f->NumberFormat();
                // An empty cell stays empty. A value without a number format is copied with up to
                // 15 significant digits and a decimal point whatever the locale, so 0.1 + 0.2
                // reads 0.3. Otherwise the text shown in the grid is copied.
                if (cube.IsCellEmpty(c, r))
                    cells << QString();
                else if (format.trimmed().isEmpty())
                    cells << QString::number(cube.DataValue(c, r), 'g', 15);
                else
                    cells << cube.CellText(c, r);
            }
            lines << KGUI_PasteText::CopyLine(cells);
        }
        // The clipboard is set only when every line is ready, so an exception on the way leaves
        // its earlier content in place.
        clipboard.setText(lines.join(QStringLiteral("\r\n")));
    } catch (...) {
        pivotGraphStatus(QString(), false);
        throw;
    }
    pivotGraphStatus(QString(), false);
}
