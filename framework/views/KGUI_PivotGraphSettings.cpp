// The pivot handler's saved table settings and column widths in the profile database.
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/KGUI_PivotGraphParts.h"
#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/KGUI_IQryLists.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/views/KGUI_CopyOptions.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_Workbook.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/db/clsDatabase.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeFormula.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartControl.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChartSheet.h"
#include "platform/widgets/GraphChartRender.h"
#include "platform/office/PptxPresentation.h"
#include "platform/runtime/HostServices.h"
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QFile>
#include <cmath>

// ---- Table settings ----------------------------------------------------------------------------------

QString KGUI_PivotGraph::settingsName(const DCubeField& field) const
{
    // A field of the enquiry is saved under its expression's text; the placeholder ("0") and the
    // "No breakdowns" page field ("Null") under their cube names, which no other field can carry.
    const OP_ExpressionPtr e = fieldMap_->item(field.Name());
    // A cube name the map does not know gives a null expression, so the name itself becomes the
    // key. RestoreTableSettings looks its rows up through this same function, and both sides must
    // go on agreeing.
    return e ? OP_Expression::textOf(e) : field.Name();
}

// Gives null without a grid or for an empty name, so the result has to be tested before use.
DCubeField* KGUI_PivotGraph::fieldByName(const QString& name) const
{
    if (!Grid || name.isEmpty())
        return nullptr;
    return Grid->Fields().Find(name);
}

// Writes the table's settings record first and then one row per field, because the rows are filed
// under the code that the first step returns. A blank key or a missing grid saves nothing.
void KGUI_PivotGraph::SaveTableSettings(const QString& key)
{
    if (Proc::IsBlank(rt::Variant(key)) || !Grid)
        return;
    DCube& cube = *Grid;
    KGUI_Layouts store;

    // Totals: the variables of the visible row and column fields that show them.
    auto totals = OP_Expressions::create();
    for (int i = 0; i < cube.Fields().Count(); ++i) {
        DCubeField& f = cube.Fields().Item(i);
        if ((f.Orientation() != dcRow && f.Orientation() != dcColumn) || f.Totals() == dcTotalsNone || !f.Visible())
            continue;
        // The list gets a copy, so building the totals text leaves the map's own expression alone.
        // A field without an expression adds no totals entry.
        if (const OP_ExpressionPtr e = fieldMap_->item(f.Name()))
            totals->Add(e->Copy());
    }
    const QString totalsText = totals->Count() > 0 ? OP_List::create(totals)->toString() : QString();
    const long code = store.SavePivotSettings(key, totalsText, rankingText_, rankingAscending_);

    // The width of a data field is that of the first grid column showing it.
    QHash<QString, double> widths;
    // Reading the widths is best effort: the inner guard skips a single column that fails, the
    // outer one ends the walk, and in both cases the fields are still saved below.
    rt::tryRun([&] {
        const int count = cube.ColCount();
        for (int c = 0; c < count; c = cube.GetNextCol(c)) {
            rt::tryRun([&] {
                const double w = cube.ColWidth(c);
                if (w > 0) {
                    const QString name = GetDataField(c).Name().toLower();
                    // Columns without a positive width were passed over before this test. If a
                    // field's columns measure 0, 900 and 1200, the saved width is 900.
                    if (!widths.contains(name))
                        widths.insert(name, w);
                }
            });
            yieldEvents();
        }
    });

    for (int i = 0; i < cube.Fields().Count(); ++i) {
        DCubeField& f = cube.Fields().Item(i);
        // A hidden data field still gets a row, so that a restore can hide it again. Other hidden
        // fields leave no trace in the store.
        if (!f.Visible() && !dataFields_.contains(f.Name(), Qt::CaseInsensitive))
            continue;
        KGUI_Layouts::Column row;
        row.name = settingsName(f);
        row.showCodes = ShowsCodes(f.Name());
        // A visible data field falls back to its own width when no grid column gave one.
        row.width = f.Visible() && f.Orientation() == dcData ? widths.value(f.Name().toLower(), f.Width()) : f.Width();
        row.visible = f.Visible();
        row.displayAs = rt::Variant(f.DisplayMode());
        row.orientation = rt::Variant(f.Orientation());
        store.SaveColumn(code, row);
    }
}

// Works in a fixed order: the totals and the ranking are read first, then each field is set, and
// the sort and the column widths follow, since they act on the fields as this loop leaves them. A
// blank key, no grid, a closed store or an unknown key leaves the table as it is.
void KGUI_PivotGraph::RestoreTableSettings(const QString& key)
{
    if (Proc::IsBlank(rt::Variant(key)) || !Grid)
        return;
    KGUI_Layouts store;
    if (!store.isOpen())
        return;
    const KGUI_Layouts::Settings saved = store.Read(key);
    if (!saved.found)
        return;
    DCube& cube = *Grid;

    QSet<QString> savedTotals;  // variable texts, lower case
    // If the text cannot be parsed the set stays empty, and the row and column fields matched
    // below end up without totals.
    rt::tryRun([&] {
        if (Proc::IsBlank(rt::Variant(saved.totals)))
            return;
        auto parser = OP_Parse::create();
        parser->Initialise(saved.totals);
        OP_ExpressionPtr list;
        parser->ListOfExpr(list);
        if (!list || !list->Arguments())
            return;
        auto vars = OP_Expressions::create();
        OP_Lib::OP_GetListOfVariablesM(list->Arguments(), vars, false, false);
        for (const OP_ExpressionPtr& v : *vars)
            savedTotals.insert(OP_Expression::textOf(v).toLower());
    });
    // Both members are set before the sort below reads them. With no sort field saved, value(0)
    // gives an empty text, which means no ranking.
    rt::tryRun([&] {
        rankingText_ = saved.sortFields.value(0);
        rankingAscending_ = saved.ascending;
    });

    const QVector<KGUI_Layouts::Column> rows = saved.code > 0 ? store.Columns(saved.code) : QVector<KGUI_Layouts::Column>();
    QHash<QString, double> widths;  // data field (cube name, lower case) -> width of its columns
    for (int i = 0; !rows.isEmpty() && i < cube.Fields().Count(); ++i) {
        DCubeField& f = cube.Fields().Item(i);
        // The saved name is tried first. If it misses and the field has no variable, its position
        // serves instead: the field at index 3 is looked up as "Fld3".
        const KGUI_Layouts::Column* row = store.Find(rows, settingsName(f));
        // Rows saved before fields without a variable carried their cube name.
        if (!row && !std::dynamic_pointer_cast<OP_Variable>(fieldMap_->item(f.Name())))
            row = store.Find(rows, QStringLiteral("Fld") + QString::number(i));
        if (!row)
            continue;
        // Codes are only switched on here; a row saved without them does not turn them off for a
        // field that already shows them.
        if (row->showCodes && !ShowsCodes(f.Name())) {
            showCodes_.insert(f.Name().toLower());
            ShowFieldCodes(f.Name());
        }
        f.setWidth(row->width);
        widths.insert(f.Name().toLower(), row->width);
        // This loop only hides. A row saved as visible does not bring back a field that is hidden
        // now.
        if (!row->visible)
            f.setVisible(false);
        // Orientation and display mode are guarded separately, so a bad value in one does not keep
        // the other from being restored.
        rt::tryRun([&] {
            if (!row->orientation.isEmpty())
                f.setOrientation(int(row->orientation.toLong()));
        });
        rt::tryRun([&] {
            if (row->displayAs.isEmpty())
                return;
            const int mode = int(row->displayAs.toLong());
            f.setDisplayMode(mode);
            // The share modes are shown as percentages, so 0.256 reads 25.6%. The other modes keep
            // the number format the field has.
            if (mode == dcDisplayShareOfColumn || mode == dcDisplayShareOfRow)
                f.setNumberFormat(QStringLiteral("0.0%"));
        });
        // Tests the orientation after the saved one was applied, so a field that has just become a
        // row or column has its totals settled too.
        if (f.Orientation() == dcRow || f.Orientation() == dcColumn) {
            const QString text = variableTextOf(f).toLower();
            // Totals need a variable text that is in the saved set and not in noTotals_.
            // Everything else is switched off explicitly, so totals from before the restore do not
            // linger.
            f.setTotals(!text.isEmpty() && savedTotals.contains(text) && !noTotals_.contains(text) ? dcTotalsOn : dcTotalsNone);
        }
    }

    // A ranking text of blanks counts as none. Errors are swallowed only in that branch; a failure
    // to apply a saved ranking reaches the caller.
    if (rankingText_.trimmed().isEmpty())
        // Nothing ranked: a table without a visible data field has nothing to unrank either.
        rt::tryRun([&] { SortByData(dcRankNone, QString()); });
    else
        SortByData(rankingAscending_ ? dcRankAscending : dcRankDescending, rankingText_);

    // Comes after the fields have their orientation and visibility, because these decide which
    // data field a grid column shows. The walk goes by field, so each of its columns gets the same
    // width.
    rt::tryRun([&] {
        const int count = cube.ColCount();
        for (int c = 0; c < count; c = cube.GetNextCol(c)) {
            rt::tryRun([&] {
                const auto w = widths.constFind(GetDataField(c).Name().toLower());
                if (w != widths.constEnd() && *w > 0)
                    cube.setColWidth(c, *w);
            });
            yieldEvents();
        }
        cube.RefreshDisplay();
    });
    // Filtering and the event come last, so that listeners meet the restored table. The early
    // returns above skip both.
    FilterInGrid();
    ViewChanged.raise();
}

// Keeps the widths by grid column for ColWidth_Load. Columns the walk steps over stay at 0, which
// the load takes as nothing to restore.
void KGUI_PivotGraph::ColWidth_Save()
{
    rt::tryRun([&] {
        if (!Grid)
            return;
        const int count = Grid->ColCount();
        colWidths_.assign(size_t(count + 1), 0.0);
        for (int c = 0; c < count; c = Grid->GetNextCol(c))
            colWidths_[size_t(c)] = Grid->ColWidth(c);
    });
}

// Puts the widths back by position, not by field, so they fit only while the columns keep their
// order.
void KGUI_PivotGraph::ColWidth_Load()
{
    rt::tryRun([&] {
        // Pending events run before the grid is tested and its columns counted, so both are read
        // in their latest state.
        yieldEvents();
        if (!Grid)
            return;
        const int count = Grid->ColCount();
        // Bounded by the grid and by the saved vector. Saved from 5 columns the vector has 6
        // slots; in a grid of 8 the walk stops before column 6, and slot 5 holds 0, so only
        // columns 0 to 4 can change.
        for (int c = 0; c < count && size_t(c) < colWidths_.size(); c = Grid->GetNextCol(c))
            if (colWidths_[size_t(c)] > 0)
                Grid->setColWidth(c, colWidths_[size_t(c)]);
    });
}
