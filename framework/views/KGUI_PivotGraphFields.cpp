// The pivot handler's field operations (sorting, display, totals, codes) and its look-ups of the
// cube's fields and of the expressions behind them.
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

// ---- Field operations --------------------------------------------------------------------------------

void KGUI_PivotGraph::SortByData(int mode, const QString& text)
{
    if (!Grid)
        return;
    // Widths are saved before the ranking changes and loaded at the end, after yieldEvents has let
    // pending events run, so the columns come back at the widths they had.
    ColWidth_Save();
    DCubeField* data = nullptr;
    // A blank text means the data field under the first selected column. GetDataField raises when
    // it finds none, so the null test further down concerns the search by text.
    if (text.trimmed().isEmpty()) {
        data = &GetDataField(Grid->SelStartCol());
    } else {
        // The search stops at the first data field whose expression text matches, ignoring case. A
        // field with no entry in fieldMap_ is passed over.
        for (int i = 0; i < Grid->DataFields().Count() && !data; ++i) {
            DCubeField& f = Grid->DataFields().Item(i);
            const OP_ExpressionPtr e = fieldMap_->item(f.Name());
            if (e && OP_Expression::textOf(e).compare(text, Qt::CaseInsensitive) == 0)
                data = &f;
        }
    }
    if (!data)
        return;
    // The ranking is remembered by expression text rather than by field name, and dcRankNone
    // clears it.
    rankingText_ = mode == dcRankNone ? QString() : OP_Expression::textOf(fieldMap_->item(data->Name()));
    rankingAscending_ = mode == dcRankAscending;
    // Row fields at all levels get the same ranking column and mode, so outer groups and inner
    // rows are ordered by the same data field.
    for (int i = 0; i < Grid->RowFields().Count(); ++i) {
        DCubeField& f = Grid->RowFields().Item(i);
        f.setRankingDataPos(data->position());
        f.setRankingMode(mode);
    }
    yieldEvents();
    ColWidth_Load();
}

void KGUI_PivotGraph::DisplayAs(int disp)
{
    if (!Grid)
        return;
    // This sits outside tryRun, so the error GetDataField raises when no data field is visible
    // reaches the caller.
    DCubeField& f = GetDataField(Grid->SelStartCol());
    f.setDisplayMode(disp);
    rt::tryRun([&] {
        // Shares are fractions, so they get a percent format with one decimal: 0.1234 shows as
        // 12.3%.
        if (disp == dcDisplayShareOfColumn || disp == dcDisplayShareOfRow) {
            f.setNumberFormat(QStringLiteral("0.0%"));
        } else {
            // Leaving a share display restores the variable's own format. When OP_GetVariable
            // finds no variable behind the expression, the format is set to empty text.
            const OP_VariablePtr var = OP_Lib::OP_GetVariable(fieldMap_->item(f.Name()));
            f.setNumberFormat(var ? var->Format() : QString());
        }
    });
}

bool KGUI_PivotGraph::TotalsAllowed(int area, const QString& fieldName)
{
    if (!Grid || (area != dcAreaRowHeadings && area != dcAreaColHeadings))
        return false;
    DCubeFields& fields = area == dcAreaRowHeadings ? Grid->RowFields() : Grid->ColFields();
    DCubeField* named = fields.Find(fieldName);
    if (!named)
        return false;
    // A total on this field adds up the fields nested inside it, so the field itself and those at
    // later positions must all permit totals. With positions 0, 1 and 2 and the variable at 1 in
    // noTotals_, the answer is false for 0 and 1 and true for 2.
    const int p = named->position();
    for (int i = 0; i < fields.Count(); ++i) {
        DCubeField& f = fields.Item(i);
        // Nesting is judged by position, not by the index in the collection, which need not run in
        // the same order.
        if (f.position() < p)
            continue;
        const OP_ExpressionPtr e = fieldMap_->item(f.Name());
        // Entries in noTotals_ are looked up in lower case, so the text has to be lowered here as
        // well.
        if (e && noTotals_.contains(OP_Expression::textOf(e).toLower()))
            return false;
    }
    return true;
}

void KGUI_PivotGraph::ShowFieldCodes(const QString& fieldName)
{
    DCubeField* f = fieldByName(fieldName);
    if (!f)
        return;
    const QString text = variableTextOf(*f);
    const QX_FieldPtr fld = dictionaryField(text);
    rt::tryRun([&] {
        // ShowsCodes is asked once, before the loop, so all items of the field are captioned the
        // same way.
        const bool codes = ShowsCodes(f->Name());
        const auto convert = QX_LibGlobals::QX_Convert();
        QHash<QString, rt::Variant> map;
        for (int k = 0; k < f->ItemCount(); ++k) {
            const QString v = f->Item(k).ValueText();
            const rt::Variant value = storedValue(fld, f->Item(k).Value());
            // The item's own text is the starting caption. It stays when codes are wanted, when
            // there is no converter or dictionary field, or when the conversion fails.
            QString caption = v;
            // The inner tryRun wraps a single item, so one value that cannot be converted does not
            // stop the captions of the items after it.
            if (!codes)
                rt::tryRun([&] {
                    if (convert && fld)
                        caption = convert->toString(fld, value, true);
                });
            f->setItemCaption(k, caption);
            // If two stored values share a caption, the first one met keeps it, and the caption
            // leads back to that value.
            if (!map.contains(caption))
                map.insert(caption, value);
        }
        // The captions shown either way lead back to their stored values.
        if (!text.isEmpty()) {
            // Entries from earlier calls are kept and not overwritten, so the map grows over both
            // displays. If value 12 is shown first as "12" and later as "Oslo", both captions lead
            // back to 12.
            QHash<QString, rt::Variant>& kept = valueMaps_[text.toLower()];
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                if (!kept.contains(it.key()))
                    kept.insert(it.key(), it.value());
        }
        if (Grid)
            Grid->RefreshDisplay();
    });
}

void KGUI_PivotGraph::ToggleTotals()
{
    try {
        if (!Grid)
            return;
        DCubeField* f = Grid->MouseField();
        if (!f)
            return;
        const int area = Grid->MouseArea();
        // The heading areas count just with the mouse at column -1 (rows) or row -1 (columns). Any
        // other place leaves the totals as they are.
        const bool rowHeading = area == dcAreaRowHeadings && Grid->MouseCol() == -1;
        const bool colHeading = area == dcAreaColHeadings && Grid->MouseRow() == -1;
        if (!rowHeading && !colHeading)
            return;
        // Switching totals off needs no check. Switching them on is refused when the field's own
        // variable is listed in noTotals_.
        if (f->Totals() != dcTotalsNone)
            f->setTotals(dcTotalsNone);
        else if (!noTotals_.contains(variableTextOf(*f).toLower()))
            f->setTotals(dcTotalsOn);
    } catch (...) {
        // The field under the mouse went away: nothing to switch.
    }
}

// ---- Lookups ---------------------------------------------------------------------------------------------

DCubeField& KGUI_PivotGraph::GetDataField(int col)
{
    const QString source = kPivotClass + QStringLiteral("::GetDataField");
    if (!Grid)
        rt::raise(13121, source, QStringLiteral("No selected cells"));
    // The count of visible data fields is the divisor below, so it must be known to be above zero
    // before the modulo is taken.
    int visible = 0;
    for (int i = 0; i < Grid->DataFields().Count(); ++i)
        if (Grid->DataFields().Item(i).Visible())
            ++visible;
    // No visible data field: nothing to divide the columns among.
    if (visible == 0)
        rt::raise(13121, source, QStringLiteral("No selected cells"));
    // Columns repeat the visible data fields in turn, so the remainder picks one. With 3 visible
    // fields, column 7 gives 1. The second modulo keeps negative columns in range: -1 gives 2,
    // where a plain % would give -1.
    const int k = ((col % visible) + visible) % visible;
    int seen = 0;
    // The order comes from dataFields_, not from the grid's collection. Names the grid does not
    // hold and hidden fields are skipped without being counted, so k counts visible fields alone.
    for (const QString& name : dataFields_) {
        DCubeField* f = Grid->Fields().Find(name);
        if (!f || !f->Visible())
            continue;
        if (seen == k)
            return *f;
        ++seen;
    }
    // Reached when dataFields_ leads to fewer visible fields than the grid counted. The method
    // returns a reference, so it has to raise instead of returning nothing.
    rt::raise(13121, source, QStringLiteral("No selected cells"));
}

DCubeField& KGUI_PivotGraph::GetRowField(DCube& dc, int indx)
{
    // indx is a position counted from 0, not an index in the collection. A missing position
    // raises, so callers that can do without the field use rowFieldAtLevel, which returns null.
    for (int i = 0; i < dc.RowFields().Count(); ++i)
        if (dc.RowFields().Item(i).position() == indx)
            return dc.RowFields().Item(i);
    rt::raise(19999, kPivotClass + QStringLiteral("::GetRowField"),
              QStringLiteral("Cube: row field with position ") + QString::number(indx) + QStringLiteral(" not found"));
}

DCubeField& KGUI_PivotGraph::GetColField(DCube& dc, int indx)
{
    // The column counterpart of GetRowField, with the same contract: match by position, raise when
    // there is none.
    for (int i = 0; i < dc.ColFields().Count(); ++i)
        if (dc.ColFields().Item(i).position() == indx)
            return dc.ColFields().Item(i);
    rt::raise(19999, kPivotClass + QStringLiteral("::GetColField"),
              QStringLiteral("Cube: column field with position ") + QString::number(indx) + QStringLiteral(" not found"));
}

DCubeField* KGUI_PivotGraph::rowFieldAtLevel(int level)
{
    if (!Grid)
        return nullptr;
    // Levels count from 1 and positions from 0, so level 1 is the field at position 0. The pointer
    // belongs to the grid.
    for (int i = 0; i < Grid->RowFields().Count(); ++i)
        if (Grid->RowFields().Item(i).position() == level - 1)
            return &Grid->RowFields().Item(i);
    return nullptr;
}

DCubeField* KGUI_PivotGraph::colFieldAtLevel(int level)
{
    if (!Grid)
        return nullptr;
    // Same shift from level to position as in rowFieldAtLevel; a level with no field gives null.
    for (int i = 0; i < Grid->ColFields().Count(); ++i)
        if (Grid->ColFields().Item(i).position() == level - 1)
            return &Grid->ColFields().Item(i);
    return nullptr;
}

rt::CollectionPtr KGUI_PivotGraph::GetHorFields()
{
    auto list = rt::Collection::create(rt::Collection::Policy::Lenient);
    if (!Grid)
        return list;
    // The list follows the order of the collection, not of positions, and leaves out fields
    // without an expression.
    for (int i = 0; i < Grid->ColFields().Count(); ++i) {
        const OP_ExpressionPtr e = fieldMap_->item(Grid->ColFields().Item(i).Name());
        if (!e)
            continue;
        const QString text = OP_Expression::textOf(e);
        // The text serves as both value and key, so the list can be searched by expression text.
        list->Add(rt::Variant(text), text);
    }
    return list;
}

DCubeField* KGUI_PivotGraph::CubeLocateField(DCubeFields& Flds, int pos)
{
    // pos counts visible fields from 0. With fields visible, hidden, visible, pos 1 gives the
    // third field; a pos past the last visible one gives null.
    int seen = 0;
    for (int i = 0; i < Flds.Count(); ++i) {
        DCubeField& f = Flds.Item(i);
        if (!f.Visible())
            continue;
        if (seen == pos)
            return &f;
        ++seen;
    }
    return nullptr;
}

int KGUI_PivotGraph::CubeLocateIndex(DCubeFields& Flds, int pos)
{
    // The comparison below treats positions as running on through page and column fields first, so
    // their counts are added to pos.
    const int offset = Grid ? Grid->PageFields().Count() + Grid->ColFields().Count() : 0;
    int invisible = 0;
    for (int i = 0; i < Flds.Count(); ++i) {
        DCubeField& f = Flds.Item(i);
        if (!f.Visible()) {
            ++invisible;
            continue;
        }
        // Hidden fields passed so far are taken off the position before comparing. With offset 3
        // and fields at position 3 (visible), 4 (hidden) and 5 (visible), pos 1 matches the last
        // one, as 5 - 1 = 1 + 3, and the result is 1 + 1 = 2.
        if (f.position() - invisible == pos + offset)
            break;
    }
    return invisible + pos;
}

OP_ExpressionPtr KGUI_PivotGraph::filterItem(const QString& variableText, const QVector<rt::Variant>& values) const
{
    const QX_FieldPtr fld = dictionaryField(variableText);
    auto var = OP_Lib::OP_FormVariable(variableText);
    // A Null item stands for the blank rows: the blank marker keeps them in the filter.
    auto constant = [&](const rt::Variant& v) -> OP_ExpressionPtr {
        return pivotBlank(v) ? OP_Lib::OP_FormConstantBlank(fld) : OP_Lib::OP_FormConstantNew(fld, v);
    };
    // One value gives a plain "variable equals constant", several give "variable equals list".
    // FilterInGrid and SelectInGrid test for an empty vector before passing on values they
    // collected.
    if (values.size() == 1)
        return OP_Operation::create(OP_Equals, {var, constant(values[0])});
    auto constants = OP_Expressions::create();
    for (const rt::Variant& v : values)
        constants->Add(constant(v));
    return OP_Operation::create(OP_Equals, {var, OP_List::create(constants)});
}

OP_ExpressionPtr KGUI_PivotGraph::GetColExpr(int col)
{
    DCubeField& data = GetDataField(col);
    const OP_ExpressionPtr expr = fieldMap_->item(data.Name());
    if (!Grid || !expr)
        return expr;
    auto items = OP_Expressions::create();
    const int levels = Grid->ColFields().Count();
    // Builds one restriction per heading level, from the outermost inwards, out of the values that
    // stand above this column.
    for (int level = 1; level <= levels; ++level) {
        DCubeField* f = colFieldAtLevel(level);
        if (!f)
            continue;
        const QString text = variableTextOf(*f);
        if (text.isEmpty())
            continue;
        // The heading's own stored value; a total's level has none.
        const rt::Variant raw = Grid->ColItemValue(level, col);
        // Skipping the level leaves a subtotal column restricted by its remaining headings alone.
        if (raw.isEmpty())
            continue;
        const QX_FieldPtr fld = dictionaryField(text);
        items->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(text), OP_Lib::OP_FormConstantNew(fld, storedValue(fld, raw))));
    }
    // With no heading value at all, as in a grand total column, the data expression stands
    // unrestricted.
    if (items->Count() == 0)
        return expr;
    // A single restriction is passed bare and several are wrapped in a list, so the call below has
    // two arguments after the function name either way. Expression lists count from 1.
    const OP_ExpressionPtr restriction = items->Count() == 1 ? items->item(1) : OP_ExpressionPtr(OP_Lib::OP_FormList(items));
    // A column under Year 2020 and Region North becomes the function "@" applied to the data
    // expression and the list of Year = 2020 and Region = North.
    auto call = OP_Operation::create(OP_Function, {OP_Lib::OP_FormVariable(QStringLiteral("@")), expr, restriction});
    return call;
}
