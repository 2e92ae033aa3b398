// The print engine: turns the window the user asks to print into a print document. A list's grid
// prints as a table of its visible columns, in the order and widths the window shows, over the rows
// of the list; a field form prints control by control, each value and its label where the window has
// them, pushed down below anything printed above that it overlaps, optionally limited to the pages
// the user ticks; a pivot table prints as a table of its row headings and values under bands of its
// column headings; a chart prints as a picture. Every document gets the window's title, a footer with
// the company name, the user and the date, and "Page n of m" on every page. The page set-up in force
// is read from the saved templates of the profile database (ZuRez_Print_Tmpl) when the window to
// print has another template key than the one read last.
//
// One object holds the module state (one print at a time). Forms are read through KGUI_IFormHost,
// grids through SSDBGrid and KGUI_ListEdit, so all of it runs headless on fakes.
#pragma once

#include "framework/core/KGUI_IPrint.h"
#include "framework/views/KGUI_IFormHost.h"
#include "framework/views/KGUI_PrintTable.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QHash>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class DCube;
class KGUI_ListEdit;
class PrintDocument;
class SSDBGrid;
namespace rt {
struct PageSetup;
}

class modPrint : public rt::Object, public KGUI_IPrint {
public:
    // A block already printed on a page: its left and right edges and its bottom, in twips.
    struct PrintedArea {
        double left = 0;
        double right = 0;
        double bottom = 0;
        int page = 0;
    };

    modPrint();
    ~modPrint() override;
    // The module's one object, made and installed as the print layer on first use.
    static std::shared_ptr<modPrint> instance();

    // ---- Module state ----------------------------------------------------------------------------------
    KGUI_WindowPtr PrintWindow;
    // The form of PrintWindow (its controls); found from the window when not set.
    KGUI_IFormHostPtr PrintForm;
    // A grid (SSDBGrid), a chart or picture control, a pivot table; nothing for a field form.
    rt::ObjectPtr PrintControl;
    std::shared_ptr<KGUI_ListEdit> PrintListObject;
    // Lower-cased names of the controls to print; empty: every control.
    QSet<QString> PrintFilter;
    QVector<PrintedArea> PrintedAreas;
    double FormOffsetY = -200;
    QString LoadedTemplateName;
    double PrintBorderWidth = 0;
    // The preview window's "HTML Export" and "RTF Export" buttons are offered.
    bool ExportEnabled = true;

    PrintDocument& Document() const { return *doc_; }

    // ---- Entry points ----------------------------------------------------------------------------------
    // Prints PrintWindow / PrintControl as they are set: into the preview (preview) or through the
    // print dialog; keepWindow only builds the document (the preview's regeneration and exports).
    void PrintActiveForm(bool preview, bool keepWindow);
    // Prints a list window's grid with its list control (PrintWindow, PrintControl and
    // PrintListObject set to them, no form and no filter), as PrintActiveForm does.
    void PrintList(const KGUI_WindowPtr& window, const rt::ObjectPtr& grid, const std::shared_ptr<KGUI_ListEdit>& list, bool preview);
    void PrintFormPages(const KGUI_WindowPtr& window, bool preview) override;
    void PrintFormPages(const KGUI_IFormHostPtr& form, bool preview);
    void UpdatePrintBorders() override;
    // The document goes to the printer or file the print dialog names; false when cancelled. Raises 75
    // when it cannot be written.
    bool PrintWithDialog();

    // ---- Inner operations ------------------------------------------------------------------------------
    void PrintDetailsForm(KGUI_IFormHost& form);
    void DoControl(KGUI_IFormHost& form, const QString& name);
    void PrintControlText(KGUI_IFormHost& form, const QString& name);
    void RecordPrintedArea(double left, double right);
    void SkipPrintedAreas(double left, double right);
    // The grid at its place; containerTop is added to its top and the block starts at blockLeft.
    void PrintGridTable(SSDBGrid& grid, KGUI_ListEdit* listObject, double containerTop = 0, double blockLeft = 0);
    // A chart control painted straight into a picture (no clipboard).
    void PrintControlPicture();
    // A graph container's chart drawn by the chart itself, as a vector picture in the rectangle of the
    // container's size below the titles (fitted to the page).
    void PrintChart();
    // rect shrunk from its top left corner, keeping its shape, until it ends left of right and above
    // bottom (twips); never grown.
    static QRectF FitChartRect(const QRectF& rect, double right, double bottom);
    void PrintPageNumbers();
    // A pivot table (PrintControl): a list of row headings and values, under bands of column headings
    // when it has column fields.
    void PrintCube();
    void PrintCubeList(DCube& cube);
    void PrintCubeCrossTab(DCube& cube);
    // The tables those print: headings repeated down a group print blank (a new outer group prints
    // its deeper headings again), zero values print as empty cells, values in the number format of
    // their data field (the data fields in turn across the columns); one band per outer level of
    // column headings, one cell per run of equal headings.
    static KGUI_PrintTable CubeListTable(DCube& cube);
    static KGUI_PrintTable CubeCrossTabTable(DCube& cube);
    // Prints a pivot's table: the title (or the pivot's print heading) at size 12, the bands, then the
    // table with a bold header row, in the pivot's font; a column narrower than one of its values or
    // heading words is widened to it, so that no number or word is broken.
    void PrintCubeTable(const KGUI_PrintTable& table, DCube& cube);

    // ---- Page set-ups ----------------------------------------------------------------------------------
    QString GetPrintTemplateName() const;
    void LoadPageSetup();
    // Raises 18655 when the profile database has no template table; a failed write is raised too.
    void SavePageSetup();
    rt::PageSetup PageSetup() const;
    void setPageSetup(const rt::PageSetup& setup);

    // ---- Hooks of the window layer ---------------------------------------------------------------------
    // Shows the preview of the finished document modally; without one, a preview prints through the
    // print dialog instead. The module's own object shows it in frmPrint.
    std::function<void()> ShowPreview;
    // Finds the form of a window; the default knows the framework's Qt windows.
    using FormFinder = std::function<KGUI_IFormHostPtr(const KGUI_WindowPtr&)>;
    static void setFormFinder(FormFinder finder);
    // Shows the page chooser for the pages (KGUI_FormPage objects); gives false when cancelled, else
    // the ticked page numbers. The default is frmPrintPages through KGUI_Dialogs::ShowDialog.
    using PageChooser = std::function<bool(const rt::CollectionPtr& pages, QVector<int>& ticked)>;
    PageChooser ChoosePages;

    QString className() const override { return QStringLiteral("modPrint"); }

private:
    static bool choosePagesWithWindow(const rt::CollectionPtr& pages, QVector<int>& ticked);
    double bottomOfText() const;
    void landscapeForPicture();

    std::unique_ptr<PrintDocument> doc_;
    int savedOrientation_ = -1;  // the orientation before a picture's landscape page
};
