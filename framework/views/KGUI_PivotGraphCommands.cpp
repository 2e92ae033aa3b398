// The pivot handler's command table and its late-bound members.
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

// ---- Commands --------------------------------------------------------------------------------------------

int KGUI_PivotGraph::Assess(const QString&, const QString&) { return 0; }

// Finds the command by comparing its name with each known one in turn, and the first match does
// the work and returns. True tells the caller that the command was taken, even when a guard left
// nothing to do, such as a missing grid or a blank settings key. False comes back for an unknown
// name and also for the requery pair, which returns it after its work is done. The tag matters to
// two commands alone, the drill-down and the show.
bool KGUI_PivotGraph::Execute(const QString& cmdControl, const QString& cmdTag)
{
    if (pivotSame(cmdControl, "cmdDrill_Down")) {
        // The description is built before the current road is looked up, so the building runs even
        // when there is no road to load it. The command counts as handled in both cases.
        const OP_DescriptionPtr drill = BuildDrillDownDescript(cmdTag);
        if (const auto road = KGUI_IEnquiryRoad::Current())
            road->LoadQuery(drill, true, QString(), QString());
        return true;
    }
    if (pivotSame(cmdControl, "cmdShow")) {
        // The tag holds a description in text form. Whatever it reads as must be an
        // OP_Description: a null result or another kind of object raises error 13 here, so Show is
        // not reached with a null from this path.
        const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(cmdTag));
        if (!desc)
            rt::raise(13, kPivotClass + QStringLiteral("::Execute"), QStringLiteral("Type mismatch"));
        Show(desc);
        return true;
    }
    if (pivotSame(cmdControl, "cmdRequery") || pivotSame(cmdControl, "cmdRefresh")) {
        // Before the first configuration there is nothing to repeat and the command does nothing.
        // Show gets a copy because ConfigureCube edits the description it is given, moving
        // single-valued breakdowns into the filter, while lastConfigured_ has to keep the enquiry
        // as it was asked so that the next comparison with it still holds.
        if (lastConfigured_)
            Show(std::static_pointer_cast<OP_Description>(lastConfigured_->Copy()));
        return false;
    }
    if (pivotSame(cmdControl, "cmdToggleView")) {
        // Passes the opposite of the current view: with the graph on display GraphView is true, so
        // SetViewMode receives false and the table comes up.
        SetViewMode(!GraphView);
        return true;
    }
    if (pivotSame(cmdControl, "cmdTable")) {
        SetViewMode(false);
        return true;
    }
    if (pivotSame(cmdControl, "cmdGraph")) {
        SetViewMode(true);
        return true;
    }
    if (pivotSame(cmdControl, "cmdToExcel")) {
        TableToExcel(KGUI_ViewHelpers::GetQueryCaption(TitleStr, descript()));
        return true;
    }
    if (pivotSame(cmdControl, "cmdPpt")) {
        GraphToPowerPoint(KGUI_ViewHelpers::GetQueryCaption(TitleStr, descript()));
        return true;
    }
    if (pivotSame(cmdControl, "cmdSettingsSave")) {
        GraphSettingsSave();
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Blank_Zeroes")) {
        BlankZeroes = !BlankZeroes;
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Blank_Zeroes_Yes")) {
        BlankZeroes = true;
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Blank_Zeroes_No")) {
        BlankZeroes = false;
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Sort_Asc") || pivotSame(cmdControl, "Menu_Sort_Desc") ||
        pivotSame(cmdControl, "Menu_Sort_Remove")) {
        // One call serves the three sort commands. The enclosing test has already limited the name
        // to these three, so the last branch can stand for Menu_Sort_Remove without testing for
        // it.
        SortByData(pivotSame(cmdControl, "Menu_Sort_Asc")    ? dcRankAscending
                   : pivotSame(cmdControl, "Menu_Sort_Desc") ? dcRankDescending
                                                             : dcRankNone,
                   QString());
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Hide_Field")) {
        // The last visible data field stays.
        if (Grid && visibleDataCount() > 1)
            GetDataField(Grid->SelStartCol()).setVisible(false);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Show_All_Fields")) {
        // The output's data fields; operands hidden behind calculated items stay hidden.
        for (const QString& name : dataFields_)
            if (DCubeField* f = fieldByName(name))
                f->setVisible(true);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Share_By_Columns")) {
        DisplayAs(dcDisplayShareOfColumn);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Share_By_Rows")) {
        DisplayAs(dcDisplayShareOfRow);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Share_None")) {
        DisplayAs(dcDisplayNormal);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Show_Totals") || pivotSame(cmdControl, "Menu_Hide_Totals")) {
        const bool show = pivotSame(cmdControl, "Menu_Show_Totals");
        // The column widths are saved before the totals change and loaded after it, so this call
        // and ColWidth_Load must stay on either side of the change.
        ColWidth_Save();
        // rightField_ names the field the menu acts on; if it finds no field, nothing changes.
        // Totals can be hidden on any field, but they are turned on only where TotalsAllowed
        // agrees for that area and field.
        if (DCubeField* f = fieldByName(rightField_)) {
            if (!show)
                f->setTotals(dcTotalsNone);
            else if (TotalsAllowed(rightArea_, f->Name()))
                f->setTotals(dcTotalsOn);
        }
        ColWidth_Load();
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Show_Codes")) {
        // Acts only when the field does not show codes yet, so repeating the command does not
        // rebuild the captions. The set is updated before ShowFieldCodes is called, and its keys
        // are lower case, so an insert or a remove that skipped toLower would miss the entry.
        if (DCubeField* f = fieldByName(rightField_); f && !ShowsCodes(f->Name())) {
            showCodes_.insert(f->Name().toLower());
            ShowFieldCodes(f->Name());
        }
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Show_Names")) {
        // The reverse of Menu_Show_Codes, with the same lower-case key and the same order: the set
        // first, then the captions.
        if (DCubeField* f = fieldByName(rightField_); f && ShowsCodes(f->Name())) {
            showCodes_.remove(f->Name().toLower());
            ShowFieldCodes(f->Name());
        }
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Save_Settings")) {
        // Without a template key there is no name to save under, so the command is accepted and
        // nothing is written.
        if (!Proc::IsBlank(rt::Variant(templateKey_)))
            SaveTableSettings(templateKey_);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Restore_Settings")) {
        // Restoring needs the same key as saving. The grid is redrawn afterwards so that the
        // restored settings become visible, and the redraw is skipped when there is no grid.
        if (!Proc::IsBlank(rt::Variant(templateKey_))) {
            RestoreTableSettings(templateKey_);
            if (Grid)
                Grid->RefreshDisplay();
        }
        return true;
    }
    // Reached by names that no branch above knows, so the caller can offer the command elsewhere.
    return false;
}

// ---- Late-bound members ------------------------------------------------------------------------------------

const rt::MemberTable* KGUI_PivotGraph::memberTable() const
{
    // The table is built on the first call and then shared by every instance for the rest of the
    // program. The handlers must therefore not capture an instance: each one receives the object
    // it works on as its first parameter.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using P = KGUI_PivotGraph;
        // A value that is not an object becomes a null pointer here, so each handler passes null
        // on instead of converting blindly.
        auto asObj = [](const rt::Variant& v) { return v.isObject() ? v.toObject() : nullptr; };
        // Arguments the caller left out read as an empty Variant, so late-bound calls may omit
        // trailing ones without an index running past the end.
        auto arg = [](rt::Args& a, int i) { return i < a.size() ? a[i] : rt::Variant(); };
        // Members without a result return an empty Variant, here and in the entries below, because
        // every handler has to return one.
        t.method<P>(QStringLiteral("Connect"), [asObj, arg](P& p, rt::Args& a) {
            p.Connect(asObj(arg(a, 0)), asObj(arg(a, 1)));
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Initialise"), [asObj, arg](P& p, rt::Args& a) {
            p.Initialise(asObj(arg(a, 0)));
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Disconnect"), [](P& p, rt::Args&) {
            p.Disconnect();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Show"), [asObj, arg](P& p, rt::Args& a) {
            // An argument of the wrong type ends up as a null description: the cast yields null
            // and does not raise. Execute differs, as it raises error 13 for the same case.
            p.Show(std::dynamic_pointer_cast<OP_Description>(asObj(arg(a, 0))));
            return rt::Variant();
        });
        // The result is cast up to rt::Object before it goes into the Variant. With no setter
        // given, descript and selected can be read but not assigned.
        t.property<P>(QStringLiteral("descript"), [](P& p) { return rt::Variant(std::static_pointer_cast<rt::Object>(p.descript())); });
        t.property<P>(QStringLiteral("selected"), [](P& p) { return rt::Variant(std::static_pointer_cast<rt::Object>(p.selected())); });
        // Accepts the call and does nothing, so a caller that treats all handlers alike gets an
        // empty result.
        t.method<P>(QStringLiteral("SetObjectToEdit"), [](P&, rt::Args&) { return rt::Variant(); });
        t.property<P>(QStringLiteral("TitleStr"), [](P& p) { return rt::Variant(p.TitleStr); },
                      [](P& p, const rt::Variant& v) { p.TitleStr = v.toString(); });
        t.property<P>(QStringLiteral("DataValid"), [](P& p) { return rt::Variant(p.DataValid); });
        // Read-only like DataValid; late-bound callers change the view through SetViewMode.
        t.property<P>(QStringLiteral("GraphView"), [](P& p) { return rt::Variant(p.GraphView); });
        t.property<P>(QStringLiteral("BlankZeroes"), [](P& p) { return rt::Variant(p.BlankZeroes); },
                      [](P& p, const rt::Variant& v) { p.BlankZeroes = v.toBool(); });
        t.method<P>(QStringLiteral("FilterInGrid"), [](P& p, rt::Args&) {
            p.FilterInGrid();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("SelectInGrid"), [](P& p, rt::Args&) {
            p.SelectInGrid();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Show_Drill_Down_Menu"), [](P& p, rt::Args&) {
            p.Show_Drill_Down_Menu();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("BuildDrillDownDescript"), [arg](P& p, rt::Args& a) {
            return rt::Variant(std::static_pointer_cast<rt::Object>(p.BuildDrillDownDescript(arg(a, 0).toString())));
        });
        t.method<P>(QStringLiteral("ConstructRecordSource"), [arg](P& p, rt::Args& a) {
            p.ConstructRecordSource(arg(a, 0).toString());
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("GetHorFields"), [](P& p, rt::Args&) { return rt::Variant(std::static_pointer_cast<rt::Object>(p.GetHorFields())); });
        t.method<P>(QStringLiteral("GetColExpr"), [arg](P& p, rt::Args& a) {
            // Numbers arrive as double and are cut towards zero, so 2.9 selects 2. DisplayAs below
            // converts its argument in the same way.
            return rt::Variant(std::static_pointer_cast<rt::Object>(p.GetColExpr(int(arg(a, 0).toDouble()))));
        });
        t.method<P>(QStringLiteral("ColWidth_Save"), [](P& p, rt::Args&) {
            p.ColWidth_Save();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("ColWidth_Load"), [](P& p, rt::Args&) {
            p.ColWidth_Load();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("SetViewMode"), [arg](P& p, rt::Args& a) {
            p.SetViewMode(arg(a, 0).toBool());
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("CubeToChart2"), [](P& p, rt::Args&) {
            p.CubeToChart2();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("CubeToChart1"), [](P& p, rt::Args&) {
            p.CubeToChart1();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("CubeToChart"), [](P& p, rt::Args&) {
            p.CubeToChart();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("GraphSettingsSave"), [](P& p, rt::Args&) {
            p.GraphSettingsSave();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("SelectInGraph"), [](P& p, rt::Args&) {
            p.SelectInGraph();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("TableToExcel"), [arg](P& p, rt::Args& a) { return rt::Variant(p.TableToExcel(arg(a, 0).toString())); });
        t.method<P>(QStringLiteral("GraphToPowerPoint"), [arg](P& p, rt::Args& a) {
            p.GraphToPowerPoint(arg(a, 0).toString());
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("ToClipboard"), [arg](P& p, rt::Args& a) {
            p.ToClipboard(arg(a, 0).toBool());
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("ToggleTotals"), [](P& p, rt::Args&) {
            p.ToggleTotals();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("DisplayAs"), [arg](P& p, rt::Args& a) {
            p.DisplayAs(int(arg(a, 0).toDouble()));
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Execute"), [arg](P& p, rt::Args& a) {
            // Both arguments go through arg, so a command that needs no tag can be called with its
            // name alone.
            return rt::Variant(p.Execute(arg(a, 0).toString(), arg(a, 1).toString()));
        });
        t.method<P>(QStringLiteral("Assess"), [arg](P& p, rt::Args& a) {
            // Assess returns an int, which is turned into a boolean here; as it returns 0 for
            // every command, late-bound callers receive false.
            return rt::Variant(p.Assess(arg(a, 0).toString(), arg(a, 1).toString()) != 0);
        });
        return t;
    }();
    // The address stays valid after the call because the table is static.
    return &table;
}
