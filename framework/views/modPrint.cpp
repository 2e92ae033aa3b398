/*
 * Lays out a window, grid, pivot table or chart as pages of one PrintDocument, then previews or
 * prints them. PrintList and PrintFormPages fill the shared Print fields (window, form, control,
 * list, filter) and call PrintActiveForm, which prints the title and picks the routine for the
 * kind of control. Blocks are placed by their position on the form; finished blocks are noted in
 * PrintedAreas so that later ones move below them. Drawing has to lie between StartDoc and EndDoc,
 * and page numbers come after EndDoc because they need the final count. Page set-ups are kept in a
 * database table, keyed by window and current description.
 */
#include "framework/views/modPrint.h"

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/KGUI_BoundControl.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_FormPage.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_QtFormHost.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmResultsGen.h"
#include "framework/views/frmPrint.h"
#include "framework/views/frmPrintPages.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChartRender.h"
#include "platform/widgets/GraphChartWidget.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/dao/JetFormat.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QPicture>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPrintTemplateKeyLength = 1000;
// Both LoadPageSetup and SavePageSetup select with this statement and the key from
// GetPrintTemplateName, so a saved row is the one found at the next load.
const char* const kPrintTmplSql = "SELECT * FROM ZuRez_Print_Tmpl WHERE Template_Name = ?";

bool printSame(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

std::shared_ptr<QX_IApplication> printApp() { return QX_LibGlobals::QX_Application(); }

void printStatus(const QString& text, bool canCancel)
{
    if (const auto app = printApp())
        app->ReportStatus(text, canCancel);
}

// Called between table rows, so that the application gets its turn while a long table is being
// laid out.
void printCheckEvents()
{
    if (const auto app = printApp())
        app->CheckEvents();
}

QString printGlobalText(const QString& name)
{
    QString text;
    rt::tryRun([&] {
        if (const auto pair = std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal(name)))
            text = pair->Value().toString();
    });
    return text;
}

// Parts the specification leaves open become Arial, 8.25 point, upright and not bold.
PrintFont printFontOf(const SSFontSpec& spec)
{
    PrintFont f;
    f.Name = spec.Name.value_or(QStringLiteral("Arial"));
    f.Size = spec.Size.value_or(8.25);
    f.Bold = spec.Bold.value_or(false);
    f.Italic = spec.Italic.value_or(false);
    return f;
}

// The font of a control: what the form says, completed from the bound control.
SSFontSpec printControlFont(KGUI_IFormHost& form, const QString& name)
{
    SSFontSpec spec = form.ControlFont(name);
    // The bound control is asked just when name or size is missing. A form font that has both is
    // taken as it is, and an unset bold or italic then turns into false in printFontOf.
    if (!spec.Name || !spec.Size)
        rt::tryRun([&] {
            if (const auto bound = std::dynamic_pointer_cast<KGUI_BoundControl>(form.Control(name)))
                spec = spec.over(bound->ControlFont());
        });
    return spec;
}

modPrint::FormFinder& printFormFinder()
{
    // One finder shared by all callers, handed out by reference so that setFormFinder can replace
    // it. It starts empty, which makes the callers use printDefaultForm.
    static modPrint::FormFinder finder;
    return finder;
}

// The form of a framework window: a details window's own form (with its public members), else the
// named widgets of the window.
KGUI_IFormHostPtr printDefaultForm(const KGUI_WindowPtr& window)
{
    if (!window)
        return nullptr;
    if (auto* details = qobject_cast<frmDetails2*>(window->qObject()))
        return details->host();
    if (auto* generated = qobject_cast<frmResultsGen*>(window->qObject()))
        return generated->host();
    // The general widget test comes last: tried first, it could match the windows above and wrap
    // them anew instead of using the host they already have.
    if (auto* widget = qobject_cast<QWidget*>(window->qObject()))
        return KGUI_QtFormHost::create(widget);
    return nullptr;
}

// The list object of a grid of a form: under the grid's name in the details control object's list,
// else in the window's own list of control objects (generated windows), else any list bound to it.
std::shared_ptr<KGUI_ListEdit> printListOfGrid(KGUI_IFormHost& form, const QString& gridName, const SSDBGrid* grid)
{
    std::shared_ptr<KGUI_ListEdit> found;
    auto lookIn = [&](const rt::Variant& member) {
        if (found || !member.isObject())
            return;
        const auto list = std::dynamic_pointer_cast<rt::Collection>(member.toObject());
        if (!list)
            return;
        // Tries the grid's name as key first, then walks the 1-based collection for a list whose
        // grid is this very object. The lookups run in separate tryRun calls, so one unsuitable
        // item does not end the search.
        rt::tryRun([&] { found = list->Item(rt::Variant(gridName)).as<KGUI_ListEdit>(); });
        for (int i = 1; !found && i <= list->Count(); ++i)
            rt::tryRun([&] {
                const auto candidate = list->Item(rt::Variant(i)).as<KGUI_ListEdit>();
                if (candidate && candidate->grid().get() == grid)
                    found = candidate;
            });
    };
    // The sources are tried in order of preference, each in its own tryRun, so a form without one
    // of these members still gets to the next. Once found is set, the later steps leave it alone.
    rt::tryRun([&] {
        const rt::Variant ctlObject = form.Member(QStringLiteral("ctlObject"));
        if (ctlObject.isObject() && ctlObject.toObject())
            lookIn(rt::CallByName(ctlObject.toObject(), QStringLiteral("ctlObjects"), rt::CallType::Get));
    });
    rt::tryRun([&] { lookIn(form.Member(QStringLiteral("ctlObjects"))); });
    // A details window keeps its grids' lists as the sub-views of its details view.
    rt::tryRun([&] {
        if (found || !form.Window())
            return;
        if (auto* details = qobject_cast<frmDetails2*>(form.Window()->qObject()))
            if (details->ctlObject())
                found = std::dynamic_pointer_cast<KGUI_ListEdit>(details->ctlObject()->SubView(gridName));
    });
    return found;
}

}  // namespace

modPrint::modPrint() : doc_(std::make_unique<PrintDocument>()) {}
modPrint::~modPrint() = default;

std::shared_ptr<modPrint> modPrint::instance()
{
    // Created on first use and then shared; the same object is installed as the KGUI_IPrint
    // service.
    static const std::shared_ptr<modPrint> module = [] {
        auto m = std::make_shared<modPrint>();
        // Captures the raw pointer on purpose: a shared pointer held in the object's own member
        // would form a cycle and keep the object alive for good.
        m->ShowPreview = [raw = m.get()] { frmPrint::Load(*raw)->ShowPreview(); };
        KGUI_IPrint::Install(m);
        return m;
    }();
    return module;
}

// Applies to both PrintActiveForm and PrintFormPages. Setting an empty finder brings
// printDefaultForm back.
void modPrint::setFormFinder(FormFinder finder) { printFormFinder() = std::move(finder); }

// ---- Entry points ------------------------------------------------------------------------------------

void modPrint::PrintList(const KGUI_WindowPtr& window, const rt::ObjectPtr& grid, const std::shared_ptr<KGUI_ListEdit>& list,
                         bool preview)
{
    PrintWindow = window;
    // Dropping the form makes PrintActiveForm look it up afresh from the window, and clearing the
    // filter below keeps pages ticked for an earlier form print from limiting this one.
    PrintForm.reset();
    PrintControl = grid;
    PrintListObject = list;
    PrintFilter.clear();
    PrintActiveForm(preview, false);
}

// The common path of all printouts; the Print fields must be set before it is called. With
// keepWindow the document is built and numbered, but neither the preview nor the print dialog
// opens.
void modPrint::PrintActiveForm(bool preview, bool keepWindow)
{
    PrintDocument& doc = *doc_;
    KGUI_Interface& gui = KGUI_Interface::instance();
    rt::tryRun([&] {
        if (const auto active = gui.ActiveWindow())
            active->SetFocus();
    });
    // Undoes the landscape page of an earlier chart; -1 means there is nothing to undo. This has
    // to come before LoadPageSetup, so that an orientation stored for the new template wins over
    // the restored one.
    if (savedOrientation_ >= 0) {
        doc.Orientation = savedOrientation_;
        savedOrientation_ = -1;
    }
    rt::tryRun([&] {
        // Loads just when the template name has changed, so settings made through setPageSetup
        // survive repeated prints of the same view.
        if (GetPrintTemplateName() != LoadedTemplateName)
            LoadPageSetup();
    });
    printStatus(QStringLiteral("Generating printout"), true);
    const QString company = printGlobalText(QStringLiteral("CompanyName"));

    // Added to the top of the controls and grids when they are placed, which lifts the whole form
    // by 200.
    FormOffsetY = -200;
    doc.StartDoc();
    const QString login = FrameworkState::instance().StartUpLoginName;
    // With a login name the end reads "Printed by name on date", without one "Printed on date".
    doc.Footer = company + QStringLiteral("||Printed ") + (login.isEmpty() ? QString() : QStringLiteral("by ") + login + QLatin1Char(' ')) +
                 QStringLiteral("on ") + rt::Locale::current().formatShortDate(rt::HostServices::clock().now());
    doc.HdrFont = PrintFont{QStringLiteral("Arial"), 8, false, true, 0};
    doc.TextAlign = PrintDocument::AlignLeft;
    // Areas left from the previous document would push the new content down.
    PrintedAreas.clear();

    // The form of the window to print (a form kept from an earlier print of another window goes).
    if (PrintForm && PrintForm->Window() != PrintWindow)
        PrintForm.reset();
    // A form that PrintFormPages set for this same window is kept and not searched for again.
    if (!PrintForm && PrintWindow)
        PrintForm = printFormFinder() ? printFormFinder()(PrintWindow) : printDefaultForm(PrintWindow);
    // The window's title; a window without a "Title" control prints its caption in its stead.
    rt::tryRun([&] {
        QString title;
        PrintFont font{QStringLiteral("Arial"), 12, true, false, 0};
        if (PrintForm && PrintForm->HasControl(QStringLiteral("Title"))) {
            font = printFontOf(printControlFont(*PrintForm, QStringLiteral("Title")));
            title = PrintForm->Caption(QStringLiteral("Title"));
        } else if (PrintWindow) {
            title = PrintWindow->Caption();
        }
        // A blank title prints nothing and records no area, so the first block keeps its own
        // position.
        if (title.trimmed().isEmpty())
            return;
        doc.Font = font;
        doc.IndentLeft = doc.IndentRight = 0;
        doc.Paragraph(title);
        // Whatever follows starts below the title.
        RecordPrintedArea(0, doc.PrintableWidth());
    });

    // With neither a control nor a window there is nothing to lay out: the document is closed to
    // match StartDoc, and page numbers and dialogs are left out.
    if (!PrintControl && !PrintWindow) {
        doc.EndDoc();
        printStatus(QString(), false);
        return;
    }
    // Set before the branches below, because PrintDetailsForm and PrintChart turn it off again.
    ExportEnabled = true;

    // No control means the whole form. A control that is neither a grid, an msChart nor a cube
    // goes to PrintChart, which can fall back on a picture of the widget.
    if (!PrintControl) {
        if (PrintForm)
            PrintDetailsForm(*PrintForm);
    } else if (const auto grid = std::dynamic_pointer_cast<SSDBGrid>(PrintControl)) {
        PrintGridTable(*grid, PrintListObject.get());
    } else if (printSame(PrintControl->className(), QStringLiteral("msChart"))) {
        PrintControlPicture();
    } else if (std::dynamic_pointer_cast<DCube>(PrintControl)) {
        PrintCube();
    } else {
        PrintChart();
    }

    // EndDoc has to come first: the numbers read "Page 1 of 3" and need the final page count.
    doc.EndDoc();
    PrintPageNumbers();
    printStatus(QString(), false);

    if (!keepWindow) {
        // A preview request without a ShowPreview handler goes to the print dialog instead.
        if (preview && ShowPreview)
            ShowPreview();
        else
            PrintWithDialog();
    }
    // Reached after a cancelled dialog as well; a failed print raises in PrintWithDialog and skips
    // it.
    UpdatePrintBorders();
}

// False means the dialog gave no job, and nothing was printed. A print that fails raises error 75
// with the output file's name or, when no file was set, the printer's.
bool modPrint::PrintWithDialog()
{
    rt::PrintJob job;
    if (!rt::HostServices::printDialogs().print(PageSetup(), doc_->PageCount(), job))
        return false;
    if (!doc_->Print(job))
        rt::raise(75, QStringLiteral("modPrint::PrintActiveForm"),
                  QStringLiteral("Path/File access error: ") + (job.outputFile.isEmpty() ? job.printerName : job.outputFile));
    return true;
}

void modPrint::PrintFormPages(const KGUI_WindowPtr& window, bool preview)
{
    KGUI_IFormHostPtr form = printFormFinder() ? printFormFinder()(window) : printDefaultForm(window);
    if (!form)
        return;
    PrintFormPages(form, preview);
}

void modPrint::PrintFormPages(const KGUI_IFormHostPtr& form, bool preview)
{
    // Without a control PrintActiveForm takes its form branch, so a grid left from an earlier
    // PrintList has to go.
    PrintControl.reset();
    PrintListObject.reset();
    PrintForm = form;
    PrintWindow = form ? form->Window() : nullptr;
    rt::CollectionPtr pages;
    rt::tryRun([&] {
        const rt::Variant member = form->Member(QStringLiteral("formPages"));
        if (member.isObject())
            pages = std::dynamic_pointer_cast<rt::Collection>(member.toObject());
    });
    // The choice of pages is offered from two pages up. Otherwise the filter stays empty, which
    // PrintDetailsForm takes as no restriction.
    if (pages && pages->Count() > 1) {
        QVector<int> ticked;
        // A ChoosePages handler replaces the window. Declining ends here, before anything is laid
        // out and with the earlier filter still in place.
        const bool chosen = ChoosePages ? ChoosePages(pages, ticked) : choosePagesWithWindow(pages, ticked);
        if (!chosen)
            return;
        PrintFilter.clear();
        // Page numbers are 1-based: ticking 2 and 3 gives 1, 2, 3.
        if (!ticked.contains(1))
            ticked.prepend(1);  // the common area always prints
        for (int n : ticked) {
            const auto page = pages->Item(rt::Variant(n)).as<KGUI_FormPage>();
            if (!page || !page->ControlNames)
                continue;
            // The names are stored in lower case because PrintDetailsForm looks them up that way.
            for (int i = 1; i <= page->ControlNames->Count(); ++i)
                PrintFilter.insert(page->ControlNames->Item(rt::Variant(i)).toString().toLower());
        }
        PrintActiveForm(preview, false);
        return;
    }
    PrintFilter.clear();
    PrintActiveForm(preview, false);
}

bool modPrint::choosePagesWithWindow(const rt::CollectionPtr& pages, QVector<int>& ticked)
{
    frmPrintPages chooser;
    chooser.Initialise(pages);
    KGUI_Dialogs::ShowDialog(KGUI_Interface::instance().HandleFor(&chooser), true);
    // Without OK the caller's list is left untouched, and the false result stops the printout.
    if (!chooser.OK_Pressed)
        return false;
    ticked = chooser.GetPrintPages();
    return true;
}

void modPrint::UpdatePrintBorders()
{
    rt::tryRun([&] { PrintBorderWidth = doc_->PrintableWidth() + 200; });
    rt::tryRun([&] {
        const rt::CollectionPtr windows = KGUI_Interface::instance().OpenWindows();
        // The inner tryRun is for the single window: one that does not support SetPrintBorders
        // does not keep the remaining windows from being told.
        for (int i = 1; windows && i <= windows->Count(); ++i)
            rt::tryRun([&] {
                const rt::Variant item = windows->Item(rt::Variant(i));
                if (item.isObject() && item.toObject())
                    rt::CallByName(item.toObject(), QStringLiteral("SetPrintBorders"));
            });
    });
}

// ---- Field forms -------------------------------------------------------------------------------------

void modPrint::PrintDetailsForm(KGUI_IFormHost& form)
{
    PrintDocument& doc = *doc_;
    doc.Zoom = 100;
    doc.CurrentY = std::max(doc.CurrentY, 800.0);
    const QStringList names = form.ControlNames();
    // The order of the names matters: a control moves below the areas recorded before it, so an
    // earlier control holds its place and a later one gives way.
    for (const QString& name : names) {
        // The title has been printed by PrintActiveForm already.
        if (printSame(name, QStringLiteral("Title")) || printSame(name, QStringLiteral("RecIndex")))
            continue;
        if (!form.ControlVisible(name))
            continue;
        if (!PrintFilter.isEmpty() && !PrintFilter.contains(name.toLower()))
            continue;
        const QString type = form.ControlType(name);
        try {
            // Labels are missing from these types because DoControl prints a control's label along
            // with it; a label without such a control does not print.
            if (printSame(type, QStringLiteral("TextBox")) || printSame(type, QStringLiteral("TextBox1")) ||
                printSame(type, QStringLiteral("CheckBox")) || printSame(type, QStringLiteral("SSDBCombo"))) {
                DoControl(form, name);
            } else if (printSame(type, QStringLiteral("SSDBGrid"))) {
                const auto grid = std::dynamic_pointer_cast<SSDBGrid>(form.Control(name));
                if (!grid)
                    continue;
                const auto list = printListOfGrid(form, name, grid.get());
                double containerTop = 0, blockLeft = 0;
                const QString container = form.ControlContainer(name);
                // The grid's top counts from its container, so the container's top is handed on to
                // be added. The container's left serves just as the left end of the range that is
                // checked and recorded for overlaps.
                if (!container.isEmpty()) {
                    const auto g = form.Geometry(container);
                    containerTop = g.Top;
                    blockLeft = g.Left;
                }
                PrintGridTable(*grid, list.get(), containerTop, blockLeft);
                // PrintGridTable ends with a message that offers no cancel, so the general one is
                // put back for the controls that follow.
                printStatus(QStringLiteral("Generating printout"), true);
            }
        } catch (...) {
            // A control that cannot be printed is left out.
        }
    }
    ExportEnabled = false;
}

// Prints one control at its place on the form and then its label, if it has one. The indents stand
// in for the control's left and right edges, so long text wraps inside them.
void modPrint::DoControl(KGUI_IFormHost& form, const QString& name)
{
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("modPrint"), QStringLiteral("DoControl"), name);
    PrintDocument& doc = *doc_;
    const double savedLeft = doc.IndentLeft, savedRight = doc.IndentRight;
    const double printable = doc.PrintableWidth();
    const auto g = form.Geometry(name);
    doc.CurrentX = 0;
    doc.IndentLeft = g.Left;
    // With 10000 printable, left 1000 and width 3000 the right indent is 10000 - 4000 - 100 =
    // 5900, which leaves the text 100 more than the control's width. A control reaching past the
    // right edge gets 0, not a negative indent.
    doc.IndentRight = std::max(0.0, printable - (g.Left + g.Width) - 100);
    doc.CurrentY = doc.MarginTop + g.Top + FormOffsetY;
    // May move CurrentY down, so the label's position has to be worked out after it.
    SkipPrintedAreas(doc.IndentLeft, doc.IndentLeft + g.Width);

    // The label keeps its offset from the control.
    QString label;
    double labelX = 0, labelY = 0;
    KGUI_IFormHost::ControlGeometry lg;
    if (!printSame(form.ControlType(name), QStringLiteral("Label"))) {
        const QString candidate = QStringLiteral("lbl_") + name;
        // Both positions are measured within a container, so the label is used just when it shares
        // the control's container; otherwise the offsets below would mean nothing.
        if (form.HasControl(candidate) && printSame(form.ControlContainer(candidate), form.ControlContainer(name))) {
            label = candidate;
            lg = form.Geometry(candidate);
            labelX = doc.CurrentX + lg.Left - g.Left;
            // If a control with top 500 has been moved to 1600, its label with top 480 goes to
            // 1580.
            labelY = doc.CurrentY + lg.Top - g.Top;
        }
    }
    try {
        PrintControlText(form, name);
        RecordPrintedArea(doc.IndentLeft, doc.IndentLeft + g.Width);
        if (!label.isEmpty()) {
            // The label takes its computed place without SkipPrintedAreas, since the area just
            // recorded for its own control could push it below that control.
            doc.CurrentX = labelX;
            doc.CurrentY = labelY;
            doc.IndentLeft = lg.Left;
            doc.IndentRight = std::max(0.0, printable - (lg.Left + lg.Width) - 100);
            PrintControlText(form, label);
            RecordPrintedArea(lg.Left, lg.Left + lg.Width);
        }
    } catch (...) {
        // The indents are put back before the exception goes on, because PrintDetailsForm drops
        // the failed control and continues with the same document.
        doc.IndentLeft = savedLeft;
        doc.IndentRight = savedRight;
        throw;
    }
    doc.IndentLeft = savedLeft;
    doc.IndentRight = savedRight;
}

void modPrint::PrintControlText(KGUI_IFormHost& form, const QString& name)
{
    PrintDocument& doc = *doc_;
    // The font is set before the text and stays set afterwards, as bottomOfText works from its
    // size when the caller records the area.
    doc.Font = printFontOf(printControlFont(form, name));
    const QString type = form.ControlType(name);
    QString text;
    if (printSame(type, QStringLiteral("Label"))) {
        text = form.Caption(name);
    } else {
        const auto bound = std::dynamic_pointer_cast<KGUI_BoundControl>(form.Control(name));
        // A check box without a bound control prints "No". Other controls without one print their
        // caption.
        if (printSame(type, QStringLiteral("CheckBox")))
            text = bound && bound->CheckValue() != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
        else
            text = bound ? bound->Text() : form.Caption(name);
    }
    doc.Paragraph(text);
}

// One line below the current position: a point is 20 twips, so at size 8.25 this adds 165. It is
// right just while the font of the printed text is still set.
double modPrint::bottomOfText() const { return doc_->CurrentY + 20 * doc_->Font.Size; }

void modPrint::RecordPrintedArea(double left, double right)
{
    // The page is the last one at the time of the call, so this belongs straight after the block.
    // A block that ran over to a new page is noted on that page alone.
    PrintedAreas.append({left, right, bottomOfText(), doc_->PageCount()});
}

void modPrint::SkipPrintedAreas(double left, double right)
{
    // Below every block of this page whose range overlaps [left, right] (touching edges included).
    double y = doc_->CurrentY - 100;
    // A gap of 100 is kept. With CurrentY at 1000, an area ending at 950 moves it to 1050, and one
    // ending at 880 changes nothing. As y only grows, the result is the lowest bottom among the
    // overlapping areas, in whatever order they were recorded. No tops are stored, so a block
    // meant to lie above a recorded area also goes below it.
    const int page = doc_->PageCount();
    for (const PrintedArea& a : PrintedAreas)
        if (a.page == page && a.bottom > y && a.left <= right && a.right >= left)
            y = a.bottom;
    doc_->CurrentY = y + 100;
}

// ---- Grids -------------------------------------------------------------------------------------------

void modPrint::PrintGridTable(SSDBGrid& grid, KGUI_ListEdit* listObject, double containerTop, double blockLeft)
{
    PrintDocument& doc = *doc_;
    if (listObject)
        listObject->CompleteFill();  // a long list reads its rows in slices: all of them print
    SSColumns& columns = grid.Columns();

    // The visible columns in the order and widths the window shows.
    QVector<int> order;
    // Column 0 leads in both cases; the list object, or plain numbering from 1, gives the order of
    // the others.
    if (columns.Count() > 0)
        order << 0;
    if (listObject) {
        order += listObject->ColumnsInShownOrder(columns.Count());
    } else {
        for (int c = 1; c < columns.Count(); ++c)
            order << c;
    }
    QVector<int> shown;
    QVector<PrintDocument::Column> format;
    QStringList header;
    double tableWidth = 0;
    for (int c : order) {
        const SSColumn& col = columns.Item(c);
        if (!col.Visible())
            continue;
        // Keeps the grid's column number. shown, format and header grow together, so the same
        // index means the same printed column in all of them.
        shown << c;
        const int align = col.Alignment() == ssCaptionAlignmentRight    ? PrintDocument::AlignRight
                          : col.Alignment() == ssCaptionAlignmentCenter ? PrintDocument::AlignCentre
                                                                        : PrintDocument::AlignLeft;
        format.append({col.Width(), align});
        header << col.Caption();
        tableWidth += col.Width();
    }
    // Limits the range used for overlaps to the grid's width when that is known, e.g. columns of
    // 9000 in a grid of 6000 count as 6000. The printed column widths are not changed by it.
    tableWidth = std::min(tableWidth, grid.Width() > 0 ? grid.Width() : tableWidth);

    doc.CurrentX = doc.MarginLeft + grid.Left();
    doc.CurrentY = doc.MarginTop + grid.Top() + FormOffsetY + containerTop;
    SkipPrintedAreas(blockLeft, blockLeft + tableWidth);
    doc.CurrentY += 50;

    doc.Font = printFontOf(grid.Font());
    doc.TableHeaderBold = true;
    doc.StartTable(format, header);
    printCheckEvents();

    // The number of leading columns that hold the break-by groups. It stays 0 without a list or
    // description, and then no repeated text is blanked.
    int groupColumns = 0;
    if (listObject)
        rt::tryRun([&] {
            const OP_DescriptionPtr desc = listObject->descript();
            if (desc && desc->BreakBy())
                groupColumns = desc->BreakBy()->Count();
        });
    QHash<int, QString> lastPrinted;  // by column: the text printed last, for every column
    try {
        const int rows = grid.Rows();
        const std::shared_ptr<QX_IRecordset> rs = listObject ? listObject->DataRs : nullptr;
        const auto members = rs ? rs->Fields() : nullptr;
        // With a recordset the loop reads the records in step with the row counter, so it has to
        // start at the first one; otherwise the text comes from the grid's cells.
        if (rs && rows > 0)
            rs->MoveFirst();
        double lastReport = rt::HostServices::clock().timer();
        for (int row = 1; row <= rows; ++row) {
            printCheckEvents();
            const double now = rt::HostServices::clock().timer();
            // Reports progress about once a second instead of at each row. The absolute difference
            // also lets a timer that jumps back to a small value trigger the next report.
            if (std::fabs(now - lastReport) > 1) {
                lastReport = now;
                printStatus(QStringLiteral("Printing Line #") + QString::number(row) + QStringLiteral(" of ") +
                                QString::number(rows),
                            true);
            }
            QStringList cells;
            cells.reserve(shown.size());
            for (int k : shown) {
                QString text;
                if (rs) {
                    // The grid's column number doubles as the 1-based field number, so column 0
                    // finds no field and is passed on with an empty value.
                    const auto dm = members && k >= 1 && k <= members->Count() ? members->item(k) : nullptr;
                    const rt::Variant value = dm ? dm->Value() : rt::Variant();
                    // Total lines arrive as finished text and skip the formatting.
                    if (value.isString() && value.toString().left(6) == QLatin1String("Total:")) {
                        text = value.toString();
                    } else {
                        text = listObject->toString(dm, value);
                        // Group values A, A, B in consecutive rows print as A, blank, B. The text
                        // is remembered before it is cleared, so a third A is blanked too.
                        if (k >= 1 && k <= groupColumns) {
                            const auto last = lastPrinted.constFind(k);
                            const bool repeated = last != lastPrinted.constEnd() && *last == text;
                            lastPrinted.insert(k, text);
                            if (repeated)
                                text.clear();
                        }
                    }
                    // Remembering the total line makes the next group value print again: A,
                    // "Total: A", A shows all three texts, although the last equals the first.
                    if (k >= 1 && k <= groupColumns && text.startsWith(QLatin1String("Total:")))
                        lastPrinted.insert(k, text);
                } else {
                    text = columns.Item(k).CellText(rt::Variant(int(row)));
                }
                cells << text;
            }
            doc.AddRow(cells);
            if (rs)
                rs->MoveNext();
        }
    } catch (...) {
        // The table ends with the rows added so far; a cancel is silent, anything else is reported.
        bool cancelled = false;
        // Rethrows the current exception to learn its type: a RuntimeError with number 18000 is a
        // cancel. Control then goes on to EndTable, so the table that was started is closed in
        // this case as well.
        try {
            throw;
        } catch (const rt::RuntimeError& e) {
            cancelled = e.number() == 18000;
        } catch (...) {
        }
        if (!cancelled)
            if (const auto app = printApp())
                app->ReportError();
        printStatus(QString(), false);
    }
    printStatus(QStringLiteral("Formatting table"), false);
    printCheckEvents();
    doc.EndTable();
    // Recorded after EndTable, so that the table is laid out and the area ends below it.
    RecordPrintedArea(blockLeft, blockLeft + tableWidth);
}

// ---- Pivot tables ------------------------------------------------------------------------------------

namespace {

// Row-heading widths are 1.12 times a row field's width, value columns 0.624 times the grid column's.
constexpr double kCubeHeadingScale = 1.12;
// Both scales serve the body columns as well as the bands above a cross table, which keeps the two
// in line. A grid column of width 1000 prints 624 wide.
constexpr double kCubeValueScale = 0.624;

// The visible fields of an area in the order of their positions.
std::vector<DCubeField*> printCubeFields(DCubeFields& fields)
{
    std::vector<DCubeField*> out;
    for (int i = 0; i < fields.Count(); ++i)
        if (fields.Item(i).Visible())
            out.push_back(&fields.Item(i));
    // The stable sort leaves fields with equal positions in the order of their collection.
    std::stable_sort(out.begin(), out.end(), [](DCubeField* a, DCubeField* b) { return a->position() < b->position(); });
    return out;
}

// A value as printed: nothing for zero, else in the number format (a plain number without one).
QString printCubeValue(double v, const QString& format)
{
    if (v == 0)
        return QString();
    try {
        // A format that cannot be applied does not lose the value: the handler prints it as a
        // plain number.
        return format.isEmpty() ? dao::JetFormat::generalNumber(v) : dao::JetFormat::formatNumber(v, format, dao::JetFormat::Point::OnlyWithDigits);
    } catch (...) {
        return dao::JetFormat::generalNumber(v);
    }
}

// Row-heading columns and value columns, the header's row-field captions, and the body rows.
void printCubeBody(DCube& cube, KGUI_PrintTable& t)
{
    const auto rowFields = printCubeFields(cube.RowFields());
    const auto dataFields = printCubeFields(cube.DataFields());
    // Headers and columns are filled side by side here for the row fields. For the value columns
    // just the widths are added below; the callers must append the matching captions, one for each
    // value column.
    for (DCubeField* f : rowFields) {
        t.header << f->Caption();
        t.columns.append({kCubeHeadingScale * f->Width(), PrintDocument::AlignLeft});
    }
    QStringList formats;
    for (DCubeField* f : dataFields)
        formats << f->NumberFormat();
    const int cols = cube.ColCount();
    QVector<int> shown;
    // Steps with GetNextCol, so shown holds the cube's own column numbers, which can have gaps.
    for (int k = 0; k < cols; k = cube.GetNextCol(k)) {
        shown << k;
        t.columns.append({kCubeValueScale * cube.ColWidth(k), PrintDocument::AlignRight});
    }
    const int levels = int(rowFields.size());
    QStringList last(levels);
    QVector<bool> known(levels, false);
    const int rowCount = cube.RowCount();
    for (int row = 0; row < rowCount; row = cube.GetNextRow(row)) {
        QStringList cells;
        for (int level = 1; level <= levels; ++level) {
            const QString heading = cube.RowHeading(level, row);
            const int i = level - 1;
            // Rows (A, x), (A, y), (B, y) print as "A x", "blank y", "B y": the repeated A is left
            // out, while y appears again under B because the new group resets the deeper levels.
            if (known[i] && last[i] == heading) {
                cells << QString();
                continue;
            }
            cells << heading;
            last[i] = heading;
            known[i] = true;
            // A new group prints its deeper headings again.
            for (int deeper = i + 1; deeper < levels; ++deeper)
                known[deeper] = false;
        }
        for (int n = 0; n < shown.size(); ++n) {
            const int k = shown[n];
            // The data fields take turns across the columns, so with two formats columns 0, 1, 2,
            // 3 use 0, 1, 0, 1. The cube's number k is used and not n, as a skipped column would
            // otherwise shift the formats.
            const QString format = formats.isEmpty() ? QString() : formats[k % formats.size()];
            cells << printCubeValue(cube.DataValue(k, row), format);
        }
        t.rows << cells;
    }
}

}  // namespace

// The form for a pivot without column fields, where the value columns are the data fields
// themselves and take their captions.
KGUI_PrintTable modPrint::CubeListTable(DCube& cube)
{
    KGUI_PrintTable t;
    printCubeBody(cube, t);
    for (DCubeField* f : printCubeFields(cube.DataFields()))
        t.header << f->Caption();
    return t;
}

KGUI_PrintTable modPrint::CubeCrossTabTable(DCube& cube)
{
    KGUI_PrintTable t;
    printCubeBody(cube, t);
    // The header shows each column's innermost heading: its data field's caption when several data
    // fields share a column group, else the innermost column field's item.
    const int colFields = int(printCubeFields(cube.ColFields()).size());
    const int dataCount = int(printCubeFields(cube.DataFields()).size());
    // Two column fields with two data fields give level 3, where the data captions stand; with one
    // data field the innermost level is 2.
    const int inner = colFields + (dataCount > 1 ? 1 : 0);
    QVector<int> shown;
    for (int k = 0; k < cube.ColCount(); k = cube.GetNextCol(k))
        shown << k;
    // Keeps the level at 1 or above when there are no column fields and at most one data field.
    for (int k : shown)
        t.header << cube.ColHeading(std::max(1, inner), k);

    double rowWidth = 0;
    const auto rowFields = printCubeFields(cube.RowFields());
    for (DCubeField* f : rowFields)
        rowWidth += f->Width();
    const int headingColumns = int(rowFields.size());
    // One band for each level outside the innermost, from the top down; with a single level there
    // are none.
    for (int level = 1; level < inner; ++level) {
        KGUI_PrintTable::Band band;
        // The first cell is blank and covers the row-heading columns, so that the band's other
        // cells start where the value columns start.
        band.cells.append({kCubeHeadingScale * rowWidth, PrintDocument::AlignLeft});
        band.texts << QString();
        band.spans << headingColumns;
        QStringList current;  // the headings of levels 1..level of the open cell
        double width = 0;
        int span = 0;
        bool open = false;
        // A cell's text is added when it opens, its width and span when it closes. So a cell has
        // to be closed before the next one opens and once more after the loop, or the three lists
        // no longer match.
        auto close = [&] {
            if (!open)
                return;
            band.cells.append({kCubeValueScale * width, PrintDocument::AlignLeft});
            band.spans << span;
            open = false;
        };
        for (int k : shown) {
            // The key holds the outer headings too: North/Q1 followed by South/Q1 makes two cells
            // at level 2, although both read Q1.
            QStringList key;
            for (int l = 1; l <= level; ++l)
                key << cube.ColHeading(l, k);
            // A heading that changes, or one under an outer heading that changed, starts a cell.
            if (!open || key != current) {
                close();
                const QString text = key.last();
                band.texts << (text.isEmpty() ? QStringLiteral(" ") : text);
                current = key;
                width = 0;
                span = 0;
                open = true;
            }
            width += cube.ColWidth(k);
            ++span;
        }
        close();
        t.bands << band;
    }
    return t;
}

void modPrint::PrintCube()
{
    const auto cube = std::dynamic_pointer_cast<DCube>(PrintControl);
    if (!cube)
        return;
    // Without visible column fields there are no column headings to group, so the simple list is
    // used.
    if (printCubeFields(cube->ColFields()).empty())
        PrintCubeList(*cube);
    else
        PrintCubeCrossTab(*cube);
}

void modPrint::PrintCubeList(DCube& cube) { PrintCubeTable(CubeListTable(cube), cube); }

void modPrint::PrintCubeCrossTab(DCube& cube) { PrintCubeTable(CubeCrossTabTable(cube), cube); }

void modPrint::PrintCubeTable(const KGUI_PrintTable& table, DCube& cube)
{
    PrintDocument& doc = *doc_;
    doc.TextAlign = PrintDocument::AlignLeft;
    doc.IndentLeft = doc.IndentRight = 0;
    // The title again at size 12 (the pivot's print heading in its place when it has one).
    PrintFont titleFont{QStringLiteral("Arial"), 12, false, false, 0};
    QString title;
    rt::tryRun([&] {
        if (PrintForm && PrintForm->HasControl(QStringLiteral("Title"))) {
            // Just the name is taken from the title control's font; size 12 without bold stays.
            titleFont.Name = printFontOf(printControlFont(*PrintForm, QStringLiteral("Title"))).Name;
            title = PrintForm->Caption(QStringLiteral("Title"));
        } else if (PrintWindow) {
            title = PrintWindow->Caption();
        }
    });
    rt::tryRun([&] {
        // Runs after the window's title has been found, so a print heading that is not blank
        // replaces it.
        if (!cube.PrintHeading().trimmed().isEmpty())
            title = cube.PrintHeading();
    });
    doc.Font = titleFont;
    doc.CurrentX = doc.MarginLeft;
    if (!title.isEmpty())
        doc.Paragraph(title);
    doc.CurrentY += 800;

    PrintFont font = printFontOf(cube.Font());
    // The body prints plain whatever the cube's font says; the headings get their weight from
    // TableHeaderBold.
    font.Bold = false;
    font.Italic = false;
    doc.Font = font;
    doc.TableHeaderBold = true;
    auto columnsOf = [](const QVector<KGUI_PrintTable::Column>& cols) {
        QVector<PrintDocument::Column> out;
        for (const auto& c : cols)
            out.append({c.width, c.align});
        return out;
    };
    // Every value and heading word fits its column: a narrower column is widened to it, and the
    // bands' cells keep spanning their columns.
    QVector<PrintDocument::Column> columns = columnsOf(table.columns);
    // Has to run before the bands are built, because their cell widths are sums of the widened
    // columns.
    doc.WidenToWords(columns, table.header, table.rows);
    for (const KGUI_PrintTable::Band& band : table.bands) {
        QVector<PrintDocument::Column> cells = columnsOf(band.cells);
        // c is the first column under cell i: spans of 1, 2, 2 give c = 0, 1, 3. The step adds the
        // span of the cell just done before i moves on, so the order within it matters.
        for (int i = 0, c = 0; i < cells.size() && i < band.spans.size(); c += band.spans[i], ++i) {
            double width = 0;
            for (int k = c; k < c + band.spans[i] && k < columns.size(); ++k)
                width += columns[k].Width;
            cells[i].Width = width;
        }
        // A band is a table of one row, and the position is set back to the left margin so that
        // bands and body start on the same edge.
        doc.CurrentX = doc.MarginLeft;
        doc.StartTable(cells, {});
        doc.AddRow(band.texts);
        doc.EndTable();
    }
    doc.CurrentX = doc.MarginLeft;
    doc.StartTable(columns, table.header);
    for (const QStringList& row : table.rows) {
        doc.AddRow(row);
        printCheckEvents();
    }
    doc.EndTable();
    RecordPrintedArea(0, doc.PrintableWidth());
}

// ---- Pictures ----------------------------------------------------------------------------------------

namespace {

// A control's widget painted into a vector picture.
bool printPictureOf(const rt::ObjectPtr& control, QPicture& picture, double& width, double& height)
{
    const auto window = std::dynamic_pointer_cast<KGUI_Window>(control);
    auto* widget = window ? qobject_cast<QWidget*>(window->qObject()) : nullptr;
    // Without a widget the outputs stay as the caller set them.
    if (!widget)
        return false;
    QPainter p(&picture);
    widget->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    // The painter has to be ended before the picture is used, as the recording is completed there.
    p.end();
    // Pixels become twips at 96 pixels per inch: 1440 / 96 = 15, so 800 pixels are 12000.
    width = widget->width() * 15.0;
    height = widget->height() * 15.0;
    return true;
}

// The chart behind a graph container (its view, or the container itself) and the size it is shown at
// in pixels; a container not laid out yet counts as 800 by 500.
std::shared_ptr<GraphChart> printChartOf(const rt::ObjectPtr& control, QSize& size)
{
    // Set first, so that the early returns below leave a usable size as well.
    size = QSize(800, 500);
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(control))
        return ole->Object();
    const auto window = std::dynamic_pointer_cast<KGUI_Window>(control);
    auto* view = window ? qobject_cast<GraphChartWidget*>(window->qObject()) : nullptr;
    if (!view || !view->Ole())
        return nullptr;
    // A view of 16 pixels or less in either direction counts as not laid out, and the default size
    // stays.
    if (view->width() > 16 && view->height() > 16)
        size = view->size();
    return view->Ole()->Object();
}

}  // namespace

void modPrint::landscapeForPicture()
{
    // A chart's landscape page belongs to its own printout: the next one gets the orientation back.
    if (savedOrientation_ < 0)
        savedOrientation_ = doc_->Orientation;
    // The old orientation was stored under the guard above, so a second call before the next
    // printout cannot overwrite it with landscape. PrintActiveForm puts it back.
    doc_->Orientation = PrintDocument::Landscape;
}

void modPrint::PrintControlPicture()
{
    PrintDocument& doc = *doc_;
    QPicture picture;
    double w = 0, h = 0;
    if (!printPictureOf(PrintControl, picture, w, h))
        return;
    // Comes after the picture has been made, so a control that cannot be painted leaves the
    // orientation alone.
    landscapeForPicture();
    doc.Font.Size = 12;
    doc.TextAlign = PrintDocument::AlignCentre;
    if (PrintWindow)
        doc.Paragraph(PrintForm && PrintForm->HasControl(QStringLiteral("Title")) ? PrintForm->Caption(QStringLiteral("Title"))
                                                                                : PrintWindow->Caption());
    doc.DrawPicture(picture, QRectF(3000, 3000, w, h));
}

void modPrint::PrintChart()
{
    PrintDocument& doc = *doc_;
    // The chart itself when the container holds one, laid out at the container's size and drawn at
    // the device's resolution; else the control's own picture.
    QSize size;
    const auto chart = printChartOf(PrintControl, size);
    QPicture picture;
    // The size in twips for a real chart. The fallback passes w and h by reference and overwrites
    // them with the widget's own size.
    double w = size.width() * 15.0, h = size.height() * 15.0;
    if (chart)
        picture = GraphChartRender::Picture(*chart, size);
    else if (!printPictureOf(PrintControl, picture, w, h)) {
        ExportEnabled = false;
        return;
    }
    landscapeForPicture();
    doc.Zoom = 50;
    doc.Font.Size = 12;
    doc.TextAlign = PrintDocument::AlignCentre;
    if (PrintWindow)
        doc.Paragraph(PrintForm && PrintForm->HasControl(QStringLiteral("Title")) ? PrintForm->Caption(QStringLiteral("Title"))
                                                                                : PrintWindow->Caption());
    // A rectangle that would leave the page shrinks to the page, keeping its shape.
    doc.DrawPicture(picture, FitChartRect(QRectF(2000, 3000, w, h), doc.PageWidth() - doc.MarginRight, doc.PageHeight() - doc.MarginBottom));
    ExportEnabled = false;
}

QRectF modPrint::FitChartRect(const QRectF& rect, double right, double bottom)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return rect;
    // At (2000, 3000) a picture of 12000 by 7500 with limits 14000 and 9000 has factors 1, 1 and
    // 6000 / 7500 = 0.8, and becomes 9600 by 6000. The 1.0 in the list prevents enlarging.
    const double k = std::min({1.0, (right - rect.left()) / rect.width(), (bottom - rect.top()) / rect.height()});
    // A corner on or beyond a limit leaves no room to scale into, so the rectangle is returned as
    // it was.
    if (k <= 0)
        return rect;
    return QRectF(rect.topLeft(), rect.size() * k);
}

void modPrint::PrintPageNumbers()
{
    PrintDocument& doc = *doc_;
    // Font, alignment and indents are borrowed for the overlays and put back at the end, so the
    // document keeps the settings of its last block.
    const PrintFont saved = doc.Font;
    const int savedAlign = doc.TextAlign;
    const double savedLeft = doc.IndentLeft, savedRight = doc.IndentRight;
    doc.Font = PrintFont{doc.HdrFont.Name, 8, false, true, 0};
    doc.IndentLeft = doc.IndentRight = 0;
    const int count = doc.PageCount();
    for (int page = 1; page <= count; ++page) {
        doc.StartOverlay(page);
        doc.CurrentX = doc.MarginLeft;
        // This lies 300 below the text area, inside the bottom margin: a page height of 16000 with
        // a margin of 1000 gives 15300.
        doc.CurrentY = doc.PageHeight() - doc.MarginBottom + 300;
        doc.TextAlign = PrintDocument::AlignCentreBottom;
        doc.TextAt(QStringLiteral("Page ") + QString::number(page) + QStringLiteral(" of ") + QString::number(count));
        doc.EndOverlay();
    }
    doc.Font = saved;
    doc.TextAlign = savedAlign;
    doc.IndentLeft = savedLeft;
    doc.IndentRight = savedRight;
}

// ---- Page set-ups ------------------------------------------------------------------------------------

QString modPrint::GetPrintTemplateName() const
{
    // The key is the window's name followed by the current description, e.g. "Results: Volume by
    // Month". The active window comes before PrintWindow, so the key can change with the focus.
    // The parts are read in separate tryRun calls, so a missing description still leaves the name.
    KGUI_Interface& gui = KGUI_Interface::instance();
    QString key;
    rt::tryRun([&] {
        KGUI_WindowPtr active = gui.ActiveWindow();
        if (!active)
            active = PrintWindow;
        if (active)
            key = active->Name();
    });
    rt::tryRun([&] {
        const OP_DescriptionPtr desc = gui.CurrentDesc();
        if (!desc)
            return;
        key += QStringLiteral(": ") + (desc->Data() ? desc->Data()->toString() : QString());
        if (desc->BreakBy() && desc->BreakBy()->Count() > 0)
            key += QStringLiteral(" by ") + desc->BreakBy()->toString();
    });
    return KGUI_Layouts::CutName(key, kPrintTemplateKeyLength);
}

void modPrint::LoadPageSetup()
{
    const QString key = GetPrintTemplateName();
    // Noted before the database is read, so a view without a stored row is not looked up again at
    // each print; it goes on with the settings in force.
    LoadedTemplateName = key;
    rt::tryRun([&] {
        const auto db = KGUI_Layouts::ProfileDatabase();
        if (!db || !db->isOpen())
            return;
        const auto rs = db->OpenRecordset(QLatin1String(kPrintTmplSql), {rt::Variant(key)});
        if (rs->Eof())
            return;
        PrintDocument& doc = *doc_;
        // Columns are taken one by one, so a missing, null or empty one keeps the document's
        // present value without stopping the rest.
        auto take = [&](const char* column, double& target) {
            rt::tryRun([&] {
                const rt::Variant v = rs->value(QLatin1String(column));
                if (!v.isNull() && !v.isEmpty())
                    target = v.toDouble();
            });
        };
        rt::tryRun([&] {
            const rt::Variant v = rs->value(QStringLiteral("Orientation"));
            if (!v.isNull() && !v.isEmpty())
                doc.Orientation = v.toLong() == PrintDocument::Landscape ? PrintDocument::Landscape : PrintDocument::Portrait;
        });
        take("MarginLeft", doc.MarginLeft);
        take("MarginRight", doc.MarginRight);
        take("MarginTop", doc.MarginTop);
        take("MarginBottom", doc.MarginBottom);
        take("MarginFooter", doc.MarginFooter);
        take("MarginHeader", doc.MarginHeader);
    });
}

void modPrint::SavePageSetup()
{
    // Taken once and used for the search, the new row and LoadedTemplateName, so a change of
    // active window in between cannot mix two keys.
    const QString key = GetPrintTemplateName();
    const QString source = QStringLiteral("modPrint::SavePageSetup");
    const QString outdated = QStringLiteral("Cannot save Page Setup - you have outdated version of the Profile database.") +
                             QStringLiteral("\r\n") + QStringLiteral("Please request a newer file from the helpdesk");
    const auto db = KGUI_Layouts::ProfileDatabase();
    if (!db || !db->isOpen())
        rt::raise(18655, source, outdated);
    std::shared_ptr<dao::Recordset> rs;
    try {
        // Opened as a dynaset because the row is edited or added through it. A failure here raises
        // the same error as a database that is not open.
        rs = db->OpenRecordset(QLatin1String(kPrintTmplSql), {rt::Variant(key)}, dao::dbOpenDynaset);
    } catch (...) {
        rt::raise(18655, source, outdated);
    }
    if (rs->Eof()) {
        rs->AddNew();
        rs->setValue(QStringLiteral("Template_Name"), rt::Variant(key));
    } else {
        rs->Edit();
    }
    const PrintDocument& doc = *doc_;
    const std::pair<const char*, rt::Variant> values[] = {
        {"Orientation", rt::Variant(int(doc.Orientation))}, {"MarginLeft", rt::Variant(doc.MarginLeft)},
        {"MarginRight", rt::Variant(doc.MarginRight)},       {"MarginTop", rt::Variant(doc.MarginTop)},
        {"MarginBottom", rt::Variant(doc.MarginBottom)},     {"MarginFooter", rt::Variant(doc.MarginFooter)},
        {"MarginHeader", rt::Variant(doc.MarginHeader)},
    };
    // A column that cannot be set is skipped and the others are still saved. The key column is set
    // outside this loop, so a failure there does reach the caller.
    for (const auto& entry : values)
        rt::tryRun([&] { rs->setValue(QLatin1String(entry.first), entry.second); });
    // A row that cannot be written is an error for the caller to report, never a silent success.
    rs->Update();
    // Reached after a successful Update. The settings in force now belong to this name, so the
    // next print does not reload them.
    LoadedTemplateName = key;
}

// Returns a copy: changes made to it reach the document through setPageSetup.
rt::PageSetup modPrint::PageSetup() const
{
    const PrintDocument& d = *doc_;
    rt::PageSetup s;
    s.orientation = d.Orientation;
    s.paperWidth = d.PaperWidth;
    s.paperHeight = d.PaperHeight;
    s.marginLeft = d.MarginLeft;
    s.marginRight = d.MarginRight;
    s.marginTop = d.MarginTop;
    s.marginBottom = d.MarginBottom;
    s.marginHeader = d.MarginHeader;
    s.marginFooter = d.MarginFooter;
    return s;
}

// Changes the document alone and stores nothing, so the values last until a template of another
// name is loaded or they are saved with SavePageSetup.
void modPrint::setPageSetup(const rt::PageSetup& s)
{
    PrintDocument& d = *doc_;
    d.Orientation = s.orientation == 1 ? PrintDocument::Landscape : PrintDocument::Portrait;
    // The paper size is taken as a pair: if either side is zero or negative, the present paper
    // stays. The margins below are copied without such a test, zeros included.
    if (s.paperWidth > 0 && s.paperHeight > 0) {
        d.PaperWidth = s.paperWidth;
        d.PaperHeight = s.paperHeight;
    }
    d.MarginLeft = s.marginLeft;
    d.MarginRight = s.marginRight;
    d.MarginTop = s.marginTop;
    d.MarginBottom = s.marginBottom;
    d.MarginHeader = s.marginHeader;
    d.MarginFooter = s.marginFooter;
}
