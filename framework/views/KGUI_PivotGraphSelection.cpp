// The pivot handler's filters, selection in the table, and drill-down.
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

// ---- Filters, selection, drill-down ---------------------------------------------------------------------

void KGUI_PivotGraph::FilterInGrid()
{
    // yieldEvents below can run handlers that call this method again; the flag makes such a nested
    // call return at once.
    if (filtering_ || !Grid || !lastConfigured_)
        return;
    filtering_ = true;
    // The destructor clears the flag on each way out, exceptions included. Without it, one failure
    // would block later calls.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{filtering_};
    DCube& cube = *Grid;

    // Page fields of variables that forbid totals cannot stand for several items: back to the rows.
    for (bool moved = true; moved;) {
        // Moving a field changes the collection being walked, so the inner loop is left after a
        // move and the scan starts afresh. It ends with the first pass that moves nothing.
        moved = false;
        for (int i = 0; i < cube.PageFields().Count(); ++i) {
            DCubeField& f = cube.PageFields().Item(i);
            const QString text = variableTextOf(f);
            if (text.isEmpty() || !noTotals_.contains(text.toLower()))
                continue;
            int visibleItems = 0;
            for (int k = 0; k < f.ItemCount(); ++k)
                if (f.Item(k).Visible())
                    ++visibleItems;
            // A page field narrowed to one visible item needs no total over items, so it may stay
            // where it is.
            if (visibleItems > 1) {
                f.setOrientation(dcRow);
                yieldEvents();
                moved = true;
                break;
            }
        }
    }

    // Work on copies: lastConfigured_ must keep the enquiry as configured, since later calls start
    // from it again.
    auto breakBy = lastConfigured_->BreakBy()->Copy();
    auto filters = OP_Expressions::create();
    for (int i = 0; i < cube.Fields().Count(); ++i) {
        DCubeField& f = cube.Fields().Item(i);
        if (!f.Visible() || f.Orientation() == dcData)
            continue;
        const QString text = variableTextOf(f);
        if (text.isEmpty())
            continue;
        // A page field does not split the table into rows or columns, so its variable leaves the
        // break-by list. Its visible items can still become a filter below.
        if (f.Orientation() == dcPage)
            pivotRemoveByText(breakBy, text);
        const QX_FieldPtr fld = dictionaryField(text);
        QVector<rt::Variant> values;
        bool filtered = false;
        for (int k = 0; k < f.ItemCount(); ++k) {
            // Visible items are collected, blanks included, and a hidden item marks the field as
            // filtered if it is not blank. With A and a blank visible and B hidden, the filter
            // holds A and the blank marker; with just the blank hidden, no filter is made.
            const DCubeItem& item = f.Item(k);
            if (item.Visible())
                values << storedValue(fld, item.Value());
            else if (!pivotBlank(item.Value()))
                filtered = true;
        }
        // A field with all its items hidden adds no filter, since there would be no value to
        // compare with.
        if (filtered && !values.isEmpty())
            filters->Add(filterItem(text, values));
    }
    // The break-by lists are compared by their text, which catches variables dropped for page
    // fields even when there are no filters.
    if (filters->Count() > 0 || breakBy->toString() != lastConfigured_->BreakBy()->toString()) {
        auto fixed = lastConfigured_->Fixed()->Copy();
        for (const OP_ExpressionPtr& f : *filters)
            fixed->Add(f);
        // The new filters join the fixed items already configured, and OP_NormaliseFixed is
        // applied to the whole list before the description is formed.
        shown_ = OP_Lib::OP_FormDescription(lastConfigured_->Data()->Copy(), OP_Lib::OP_NormaliseFixed(fixed), breakBy,
                                            lastConfigured_->Sort()->Copy());
    } else {
        // Nothing differs, so shown_ shares the configured description itself and not a copy.
        shown_ = lastConfigured_;
    }
}

void KGUI_PivotGraph::SelectInGrid()
{
    // Replaced before the first possible return, so a selection that cannot be read leaves an
    // empty list, not the items of the previous one, for the drill-down methods that walk it.
    selection_ = OP_Expressions::create();
    if (!Grid)
        return;
    try {
        DCube& cube = *Grid;
        int startRow = cube.SelStartRow();
        int endRow = cube.SelEndRow();
        // The selection may have been dragged upwards; the code below relies on startRow being the
        // smaller.
        if (startRow > endRow)
            std::swap(startRow, endRow);
        const int rowCount = cube.RowCount();
        if (rowCount <= 0 || startRow < 0 || endRow >= rowCount)
            return;
        int L = std::min(cube.RowFields().Count(), 20);
        // Rows are compared by typed keys, so the number 1 and the text "1" count as different
        // values.
        auto key = [&](int level, int row) { return pivotValueKey(cube.RowItemValue(level, row)); };

        // L + 1 means that no level varies between the two end rows.
        int varying = L + 1;
        for (int i = 1; i <= L; ++i) {
            DCubeField* f = rowFieldAtLevel(i);
            const QString text = f ? variableTextOf(*f) : QString();
            if (key(i, startRow) != key(i, endRow)) {
                varying = i;
                break;
            }
            // Levels on which both end rows agree, down to the first difference, each add a filter
            // with one value. For North/Oslo to North/Bergen, Region gives North and the loop
            // stops at level 2, City.
            rt::tryRun([&] {
                const rt::Variant raw = cube.RowItemValue(i, startRow);
                // A total's own level and a blank value add nothing: the row stands for its group.
                if (text.isEmpty() || pivotBlank(raw))
                    return;
                if (!selection_->ContainsKey(text))
                    selection_->Add(filterItem(text, {storedValue(dictionaryField(text), raw)}), text);
            });
        }
        // The first differing level becomes the deepest one considered; levels below it play no
        // part in the selection.
        if (varying <= L)
            L = varying;
        if (L < 1)
            return;

        // The keys of both end rows are taken before the bounds move, so the extension below
        // compares with the rows first selected.
        QStringList startKeys, endKeys;
        for (int i = 1; i <= L; ++i) {
            startKeys << key(i, startRow);
            endKeys << key(i, endRow);
        }
        auto sameKeys = [&](int row, const QStringList& keys) {
            for (int i = 1; i <= L; ++i)
                if (key(i, row) != keys[i - 1])
                    return false;
            return true;
        };
        // Grows the selection to whole groups at level L. If rows 0 to 2 are Oslo and 3 to 5
        // Bergen, selecting rows 1 to 4 becomes 0 to 5.
        while (startRow > 0 && sameKeys(startRow - 1, startKeys))
            --startRow;
        // The bound is rowCount - 2 because the test reads row endRow + 1, which must not pass the
        // last row.
        while (endRow <= rowCount - 2 && sameKeys(endRow + 1, endKeys))
            ++endRow;
        cube.setSelStartRow(startRow);
        cube.setSelEndRow(endRow);

        DCubeField* f = rowFieldAtLevel(L);
        const QString text = f ? variableTextOf(*f) : QString();
        if (text.isEmpty())
            return;
        const QX_FieldPtr fld = dictionaryField(text);
        // Collects the distinct values of level L over the extended rows; blanks are left out, as
        // they are in the loop over the levels above.
        QVector<rt::Variant> values;
        QSet<QString> seen;
        for (int row = startRow; row <= endRow && row < rowCount; row = cube.GetNextRow(row)) {
            const rt::Variant raw = cube.RowItemValue(L, row);
            if (pivotBlank(raw))
                continue;
            if (seen.contains(pivotValueKey(raw)))
                continue;
            seen.insert(pivotValueKey(raw));
            values << storedValue(fld, raw);
        }
        // When no level varied, the first loop has usually added this variable already, and the
        // key test keeps it from being added twice.
        if (!values.isEmpty() && !selection_->ContainsKey(text))
            selection_->Add(filterItem(text, values), text);
    } catch (...) {
        // A selection that cannot be read gives what was found so far.
    }
}

OP_ExpressionsPtr KGUI_PivotGraph::DrillDownCandidates()
{
    const OP_DescriptionPtr shown = descript();
    // The selection is merged into a copy, so asking for candidates does not change the
    // description on show.
    auto copy = std::static_pointer_cast<OP_Description>(shown->Copy());
    auto fixed = copy->Fixed()->Copy();
    for (const OP_ExpressionPtr& s : *selection_)
        fixed->Add(s);
    copy->setFixed(OP_Lib::OP_NormaliseFixed(fixed));

    auto candidates = OP_Expressions::create();
    // The proposals are made for the description as shown, without the selection. The loop below
    // then removes what the selection and the fixed items have settled.
    if (const auto lists = KGUI_IQryLists::Current())
        if (const auto list = lists->BreakByFieldList(shown))
            for (const OP_ExpressionPtr& e : *list)
                candidates->Add(e, OP_Expression::textOf(e));
    const auto parents = QX_LibGlobals::QX_Parents();
    for (const OP_ExpressionPtr& item : *copy->Fixed()) {
        const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
        // An item needs a variable and a value side to be judged; anything shorter removes
        // nothing.
        if (!args || args->Count() < 2)
            continue;
        rt::Variant sole;
        try {
            // A variable held to one value has nothing left to split, so it is dropped. One
            // without a sole value, whether that shows as Null or as an error, remains a
            // candidate: Region = North removes Region, while Region = (North, South) keeps it.
            sole = OP_Lib::OP_GetSoleValueFromFixed(item);
        } catch (...) {
            continue;
        }
        if (sole.isNull())
            continue;
        const OP_ExpressionPtr first = args->item(1);
        pivotRemoveByText(candidates, OP_Expression::textOf(first));
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(first); v && parents) {
            rt::tryRun([&] {
                const QX_FieldPtr fld = v->Field();
                // Parent fields of the settled field are dropped as well, so they are not offered
                // below a value that belongs to them.
                const QX_FieldsPtr ps = fld ? parents->item(fld->Name()) : nullptr;
                if (!ps)
                    return;
                for (int k = 1; k <= ps->Count(); ++k)
                    if (const QX_FieldPtr p = ps->item(k))
                        pivotRemoveByText(candidates, p->Name());
            });
        }
    }
    return candidates;
}

void KGUI_PivotGraph::Show_Drill_Down_Menu()
{
    // An installed check takes the place of the application's menus. Without one, a missing menu
    // object counts as the enquiry menu being off.
    if (pivotEnquiryMenuCheck()) {
        if (!pivotEnquiryMenuCheck()())
            return;
    } else {
        const auto menus = KGUI_Menus::Current();
        if (!menus || !menus->EnquiryMenuOn())
            return;
    }
    const OP_ExpressionsPtr candidates = DrillDownCandidates();
    if (candidates->Count() == 0) {
        // The handler's own beeper comes first, then the shared default. The last resort needs a
        // QApplication, so under a plain QCoreApplication nothing sounds.
        const auto& beep = beeper_ ? beeper_ : pivotDefaultBeeper();
        if (beep)
            beep();
        else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
        return;
    }
    QVector<std::pair<QString, QString>> items;
    for (const OP_ExpressionPtr& c : *candidates) {
        const QString text = OP_Expression::textOf(c);
        const QX_FieldPtr fld = dictionaryField(text);
        // The first text comes back as the tag, the second is what the user reads. A candidate
        // with no dictionary field shows its expression text.
        items.append({text, fld ? fld->Caption() : text});
    }
    const auto& pop = popper_ ? popper_ : pivotDefaultPopper();
    if (!pop)
        return;
    const QString tag = pop(items);
    // An empty tag means that nothing was chosen. Otherwise it travels as the argument of
    // cmdDrill_Down, through the command handler if there is one, else straight to Execute.
    if (tag.isEmpty())
        return;
    // As a click on a menu item: the command goes through the application's command handler.
    if (const auto road = QX_LibGlobals::QX_CommandHandler())
        rt::tryRun([&] { road->Execute(QStringLiteral("cmdDrill_Down"), tag); });
    else
        rt::tryRun([&] { Execute(QStringLiteral("cmdDrill_Down"), tag); });
}

OP_DescriptionPtr KGUI_PivotGraph::BuildDrillDownDescript(const QString& tag)
{
    const OP_DescriptionPtr shown = descript();
    auto fixed = shown->Fixed()->Copy();
    auto breakBy = shown->BreakBy()->Copy();
    // Selected items become fixed, and their variables leave the break-by list even when several
    // values were selected.
    for (const OP_ExpressionPtr& s : *selection_) {
        fixed->Add(s);
        const OP_ExpressionsPtr args = s->Arguments();
        if (args && args->Count() >= 1)
            pivotRemoveByText(breakBy, OP_Expression::textOf(args->item(1)));
    }
    // The chosen variable goes in after the removals, so it ends up last in the break-by list and
    // is not taken out again by the loop.
    breakBy->Add(OP_Lib::OP_FormVariable(tag), tag);
    // Data is copied from the shown description, but the sort list starts empty, so the old sort
    // order is not carried into the drill-down.
    return OP_Lib::OP_FormDescription(shown->Data()->Copy(), OP_Lib::OP_NormaliseFixed(fixed), breakBy, OP_Expressions::create());
}
