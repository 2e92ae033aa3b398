// The pivot handler's configuration of the cube from an enquiry: source expressions, aggregates,
// calculated data fields and the record source.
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

namespace {

// A calculated data field: the output item's expression over its operands' aggregates, computed by
// the data engine's calculator with the operands keyed by their cube names. An item the calculator
// cannot compute (12343) leaves its cells empty; the first such failure is logged.
class PivotItemFormula : public DCubeFormula {
public:
    // The operand names must be in the order in which Evaluate will receive their values, since
    // the two are paired by index. The caption serves the log message alone.
    PivotItemFormula(OP_ExpressionPtr formula, QStringList operands, QString caption)
        : formula_(std::move(formula)), operands_(std::move(operands)), caption_(std::move(caption))
    {
    }
    // Tells the cube which fields to aggregate for this formula; the order given here is the order
    // Evaluate relies on.
    QStringList Operands() const override { return operands_; }
    std::optional<double> Evaluate(const std::vector<double>& values) const override
    {
        // After one error 12343 the formula stays empty for the life of this object, which spares
        // a failing computation and a log line per cell. ConfigureCube deletes the fields and
        // builds new formulas, so the next configuration tries again.
        if (failed_)
            return std::nullopt;
        auto collection = rt::Collection::create(rt::Collection::Policy::Lenient);
        // Pairs each value with its operand name, which is the name the rewritten formula looks
        // up. The loop stops at the shorter of the two lists, so a short value list leaves the
        // last operands out instead of reading past the end.
        for (int i = 0; i < operands_.size() && size_t(i) < values.size(); ++i)
            collection->Add(rt::Variant(values[size_t(i)]), operands_[i]);
        try {
            const rt::Variant v = QX_Lib::QX_Compute(formula_, collection);
            // An empty, null or non-numeric result leaves the cell empty; it must not turn into a
            // zero, which would look like a real figure.
            if (v.isEmpty() || v.isNull() || !v.isNumeric())
                return std::nullopt;
            return v.toDouble();
        } catch (const rt::RuntimeError& e) {
            // Only this number marks the formula as failed for good. Any other error empties the
            // one cell and leaves failed_ unset, because another cell with other operand values
            // may still compute.
            if (e.number() == 12343) {
                failed_ = true;
                rt::tryRun([&] {
                    Proc::WriteLog(QStringLiteral("PivotGraph: cannot compute ") + caption_ + QStringLiteral(": ") + e.description());
                });
            }
            return std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    }

private:
    OP_ExpressionPtr formula_;
    QStringList operands_;
    QString caption_;
    // Mutable because Evaluate is const and still has to remember the failure between calls.
    mutable bool failed_ = false;
};

}  // namespace

// ---- Configuration ---------------------------------------------------------------------------------------

QString KGUI_PivotGraph::GetSourceExpr(const OP_ExpressionPtr& ex)
{
    // Turns an expression into the text the cube selects by, calling itself for variables that are
    // defined by a formula. A null expression gives an empty string.
    if (!ex)
        return QString();
    // Works on a copy because the variables inside are renamed further down, and the caller's
    // expression must keep its own names.
    const OP_ExpressionPtr copy = ex->Copy();
    if (auto v = std::dynamic_pointer_cast<OP_Variable>(copy)) {
        // A variable alone: its column, or its formula in brackets.
        const QString db = v->DBName().toString();
        if (!pivotBlank(v->DBName()))
            return db;
        // The brackets keep an inner formula together when it is placed in a larger one: a + b
        // used as a factor has to read (a + b) * c. A variable with neither a column nor a formula
        // falls back to its name.
        return v->expr() ? QLatin1Char('(') + GetSourceExpr(v->expr()) + QLatin1Char(')') : v->Name();
    }
    // Each variable in the copy is renamed to its source text, so that writing the copy out gives
    // the finished expression. The order of choice is the same as for a lone variable: column,
    // then bracketed formula, then name.
    pivotEachVariable(copy, [](const OP_VariablePtr& v) {
        QString text;
        if (!pivotBlank(v->DBName()))
            text = v->DBName().toString();
        else if (v->expr())
            text = QLatin1Char('(') + GetSourceExpr(v->expr()) + QLatin1Char(')');
        else
            text = v->Name();
        // The formula is dropped only after its text has been taken, since the text is built from
        // it. From here on the variable is nothing but its new name.
        v->setExpr(nullptr);
        v->setName(text);
    });
    return copy->toString();
}

// Wraps a source so that the cube receives a number instead of a date or time. Type 8 becomes days
// since 1 January 1980, so 3 January 1980 gives 2; type 22 becomes seconds since midnight, so
// 01:00:00 gives 3600. Other types pass unchanged. storedValue undoes this, so the two must change
// together.
QString KGUI_PivotGraph::CubeSourceExpr(const QString& e, int dataType, const QString& databaseType)
{
    // Literals that do not depend on the server's language or date settings.
    if (dataType == 8) {
        if (pivotSame(databaseType, "ACCESS"))
            return QStringLiteral("DateDiff('d',#01-Jan-1980#,") + e + QLatin1Char(')');
        if (pivotSame(databaseType, "SQLSRV"))
            return QStringLiteral("DateDiff(day,'19800101',") + e + QLatin1Char(')');
        // The form for every database type other than the two named above. TRUNC drops the time of
        // day, so the difference is a whole number of days.
        return QStringLiteral("TRUNC(") + e + QStringLiteral(") - DATE '1980-01-01'");
    }
    if (dataType == 22) {
        if (pivotSame(databaseType, "ACCESS"))
            return QStringLiteral("DateDiff('s',#00:00:00#,") + e + QLatin1Char(')');
        if (pivotSame(databaseType, "SQLSRV"))
            return QStringLiteral("DateDiff(s,'00:00:00',") + e + QLatin1Char(')');
        // Subtracting the truncated value leaves the fraction of the day, which is scaled to
        // seconds: 06:00 is 0.25, and 0.25 * 86400 is 21600.
        return QStringLiteral("((") + e + QStringLiteral(") - TRUNC(") + e + QStringLiteral(")) * 86400");
    }
    return e;
}

// Anything but AVG is summed, an empty method included.
int KGUI_PivotGraph::AggregateCode(const QString& method) { return pivotSame(method, "AVG") ? dcAverage : dcSum; }

// The code for what a total shows. Unlike AggregateCode, an unknown or empty method gives 0 and
// does not fall back to the sum, so callers that want a default for an empty method must test for
// it first.
int KGUI_PivotGraph::TotalCode(const QString& method)
{
    if (pivotSame(method, "SUM"))
        return 1;
    if (pivotSame(method, "AVG"))
        return 2;
    return 0;
}

// Drops everything that is keyed by the fields of the previous cube. ConfigureCube calls it right
// after deleting those fields; entries left behind would map names to expressions of the old
// enquiry.
void KGUI_PivotGraph::resetForConfigure()
{
    fieldMap_ = OP_Expressions::create();
    sourceMap_.clear();
    valueMaps_.clear();
    showCodes_.clear();
    dataFields_.clear();
    noTotals_.clear();
}

// Returns null when there is no dictionary or the text is empty, which is what variableTextOf
// gives for a field that is not a plain variable. Callers have to cope with null.
QX_FieldPtr KGUI_PivotGraph::dictionaryField(const QString& variableText) const
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields && !variableText.isEmpty() ? fields->item(variableText) : nullptr;
}

// Turns a cube value back into the value the database holds, reversing CubeSourceExpr. Empty and
// null values pass through, and a blank string becomes null. Without a dictionary field the type
// counts as 0 and the value is returned as it is.
rt::Variant KGUI_PivotGraph::storedValue(const QX_FieldPtr& fld, const rt::Variant& cubeValue) const
{
    if (cubeValue.isEmpty() || cubeValue.isNull())
        return cubeValue;
    if (cubeValue.isString() && cubeValue.toString().trimmed().isEmpty())
        return rt::Variant::null();
    const int type = fld ? fld->dataType() : 0;
    if (type == 8)
        return rt::Variant::date(kPivotDayZero + cubeValue.toDouble());
    // Seconds become a fraction of a day: 21600 / 86400.0 is 0.25, which is 06:00.
    if (type == 22)
        return rt::Variant::date(cubeValue.toDouble() / 86400.0);
    return cubeValue;
}

// Gives text only when the field stands for a plain variable. Calculated items and placeholder
// fields give an empty string, which the callers take as a sign to skip the field.
QString KGUI_PivotGraph::variableTextOf(const DCubeField& field) const
{
    const OP_ExpressionPtr e = fieldMap_->item(field.Name());
    return std::dynamic_pointer_cast<OP_Variable>(e) ? OP_Expression::textOf(e) : QString();
}

OP_ExpressionPtr KGUI_PivotGraph::FieldExpr(const QString& cubeName) const { return fieldMap_->item(cubeName); }

rt::Variant KGUI_PivotGraph::MappedValue(const QString& variable, const QString& shown) const
{
    // The variable is looked up in lower case, as ConfigureCube stores it, but the caption must
    // match exactly. An unknown variable and an unknown caption both give an empty Variant.
    const auto map = valueMaps_.constFind(variable.toLower());
    if (map == valueMaps_.constEnd())
        return rt::Variant();
    return map->value(shown);
}

// Needs sourceMap_ to hold the output's variables already, because that is where it finds their
// cube names; ConfigureCube fills the map before its output pass for this reason.
void KGUI_PivotGraph::addCalculatedFormula(DCubeField& field, const OP_ExpressionPtr& item)
{
    // The item's formula with each variable reading its cube field's aggregate by cube name.
    std::function<OP_ExpressionPtr(const OP_ExpressionPtr&)> rewrite;
    QStringList operands;
    rewrite = [&](const OP_ExpressionPtr& ex) -> OP_ExpressionPtr {
        if (!ex)
            return ex;
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(ex)) {
            const QString e = GetSourceExpr(v);
            const auto found = sourceMap_.constFind(e.toLower());
            // A variable that has no cube field and no column, but does have a formula, is
            // replaced by that formula. Its own variables then become the operands.
            if (found == sourceMap_.constEnd() && v->expr() && pivotBlank(v->DBName()))
                return rewrite(v->expr());
            const QString cube = found != sourceMap_.constEnd() ? *found : e;
            // Name and column are both set to the cube name, the key under which PivotItemFormula
            // stores the operand's value.
            auto operand = OP_Variable::create(cube);
            operand->setDBName(cube);
            // Each cube field is listed once however often the formula uses it: a / (a + b) gives
            // the operands a, b, and both uses of a read the same value.
            if (!operands.contains(cube))
                operands << cube;
            return operand;
        }
        const OP_ExpressionPtr copy = ex->Copy();
        // A function call keeps its name (its first argument); the calculator decides whether it can
        // compute it.
        const auto call = std::dynamic_pointer_cast<OP_Operation>(copy);
        // The argument list counts from 1. For a function, item 1 is its name, so rewriting starts
        // at 2; starting at 1 would treat the name as an operand.
        const int first = call && call->Operator() == OP_Function ? 2 : 1;
        if (auto args = copy->Arguments())
            for (int i = first; i <= args->Count(); ++i)
                args->Replace(i, rewrite(args->item(i)));
        return copy;
    };
    const OP_ExpressionPtr formula = rewrite(item);
    // The operand list is complete only once rewrite has returned, so the formula object is
    // created last.
    field.setCalculated(true, std::make_shared<PivotItemFormula>(formula, operands, OP_Expression::textOf(item)));
}

// Rebuilds the cube for one enquiry: it sorts variables into dimensions and data, recreates the
// fields, sets totals, loads the data and arranges the areas. It raises 91 without a grid or
// database and 18500 when Domain has no rows. Both desc and horList may be changed: single-valued
// breakdowns move into the filter of desc, and the previous column fields are added to horList.
void KGUI_PivotGraph::ConfigureCube(const OP_DescriptionPtr& desc, const rt::CollectionPtr& horList, const QString& Domain,
                                    const OP_ExpressionsPtr& results)
{
    const auto tracer = QX_Lib::EnterTracer(kPivotClass, QStringLiteral("ConfigureCube"),
                                            (desc ? desc->toString() : QString()) + QStringLiteral(", ... , ") + Domain +
                                                QStringLiteral(", ..."));
    if (!Grid)
        rt::raise(91, kPivotClass + QStringLiteral("::ConfigureCube"), QStringLiteral("Object variable or With block variable not set"));
    DCube& cube = *Grid;

    // Dimensions: the group-by items' variables, and the entities among the other items' variables.
    QSet<QString> dimensions;
    // The first items of results are the breakdowns. With 2 of them, items 1 and 2 are searched
    // here and the items from 3 onwards below, where 32000 is simply an upper bound beyond the end
    // of the list.
    const int breakDowns = QX_Lib::NumBreakDowns();
    {
        auto vars = OP_Expressions::create();
        OP_Lib::OP_GetListOfVariablesM(OP_Lib::OP_SubList(results, 1, breakDowns), vars, true, false);
        for (const OP_ExpressionPtr& e : *vars)
            if (auto v = std::dynamic_pointer_cast<OP_Variable>(e))
                dimensions.insert(v->DBName().toString().toLower());
        auto rest = OP_Expressions::create();
        OP_Lib::OP_GetListOfVariablesM(OP_Lib::OP_SubList(results, breakDowns + 1, 32000), rest, true, false);
        // Outside the breakdowns a variable counts as a dimension only if its dictionary field is
        // an entity. The others are added as data fields further down.
        for (const OP_ExpressionPtr& e : *rest)
            if (auto v = std::dynamic_pointer_cast<OP_Variable>(e); v && v->Field() && v->Field()->IsEntity())
                dimensions.insert(v->DBName().toString().toLower());
    }

    // The column fields of the previous display return to the columns.
    if (horList) {
        // The previous columns have to be read before the fields and maps are cleared below. Their
        // texts are matched against the new row fields near the end of this method.
        const rt::CollectionPtr previous = GetHorFields();
        for (int i = 1; i <= previous->Count(); ++i) {
            const QString text = previous->Item(rt::Variant(i)).toString();
            horList->Add(rt::Variant(text), text);
        }
    }
    cube.Fields().DeleteAll();

    resetForConfigure();
    const OP_ExpressionsPtr noTotals = OP_Lib::OP_GetNoTTLbyList(desc);
    // Kept in lower case, so that later lookups have to lower their text as well.
    for (const OP_ExpressionPtr& e : *noTotals)
        noTotals_ << OP_Expression::textOf(e).toLower();
    // Stays false until the data has been refreshed, so an error raised on the way leaves the
    // display marked as not valid.
    DataValid = false;
    shown_ = desc;

    // Records whether this is the enquiry configured last time, which decides later whether
    // single-valued breakdowns are moved to the pages. It must be settled before lastConfigured_
    // is replaced. A comparison that throws counts as a new enquiry.
    bool same = false;
    try {
        same = lastConfigured_ && lastConfigured_->Equals(desc);
    } catch (...) {
        same = false;
    }
    // Copied before desc is edited below, so that a requery starts from the enquiry as it was
    // asked.
    lastConfigured_ = std::static_pointer_cast<OP_Description>(desc->Copy());

    const Connection conn = connection();
    rt::tryRun([&] {
        if (!pivotSame(conn.connectType, "ODBC")) {
            // The connection properties are set only when they differ from what the cube already
            // has, so an unchanged source is not set up again.
            if (cube.DCDatabaseName() != conn.workFile) {
                cube.setDCConnectType(dcConnectFile);
                cube.setDCConnect(QStringLiteral("Access"));
                cube.setDCDatabaseName(conn.workFile);
                cube.setDCOptions(256);
            }
        } else if (cube.DCConnect() != conn.connectString.mid(5)) {
            cube.setDCConnectType(dcConnectOdbc);
            // Drops the first five characters, the length of the "ODBC;" prefix, and the
            // comparison above does the same so that like is compared with like.
            cube.setDCConnect(conn.connectString.mid(5));
            cube.setDCODBC(1);
        }
    });
    cube.setDatabase(conn.database);

    // The breakdown texts are taken now, because single-valued breakdowns are removed from
    // desc->BreakBy() later on.
    QStringList groupBy;
    {
        auto vars = OP_Expressions::create();
        OP_Lib::OP_GetListOfVariablesM(desc->BreakBy(), vars, false, false);
        for (const OP_ExpressionPtr& e : *vars)
            groupBy << OP_Expression::textOf(e);
    }

    // ConstructRecordSource returns at once unless DCBuild is set, so this has to come before its
    // first call. Domain is a provisional source until the fields are known, and automatic refresh
    // stays off so that adding them one by one does not reload the data.
    cube.setDCBuild(true);
    cube.setDCRecordSource(Domain);
    cube.setAutoDataRefresh(false);

    // Nothing to show: the cube stays without data.
    {
        if (!conn.database)
            rt::raise(91, kPivotClass + QStringLiteral("::ConfigureCube"), QStringLiteral("Object variable or With block variable not set"));
        // Asks for a constant, so the probe shows whether there is a row without depending on any
        // column. The recordset is closed before the error is raised.
        auto rs = conn.database->OpenRecordset(QStringLiteral("SELECT 1 FROM ") + DB_Object::sqlName(Domain), dao::dbOpenSnapshot);
        const bool empty = !rs || rs->Eof();
        if (rs)
            rt::tryRun([&] { rs->Close(); });
        if (empty)
            rt::raise(18500, kPivotClass + QStringLiteral("::ConfigureCube"), QStringLiteral("No data found"));
    }

    // One cube field per variable the output uses.
    auto outputVars = OP_Expressions::create();
    OP_Lib::OP_GetListOfVariablesM(results, outputVars, true, true);
    QVector<std::pair<OP_VariablePtr, QString>> cubeNames;
    for (const OP_ExpressionPtr& e : *outputVars) {
        auto v = std::dynamic_pointer_cast<OP_Variable>(e);
        if (!v)
            continue;
        const QString source = GetSourceExpr(v);
        // Variables with the same source text, ignoring case, share one cube field; the first one
        // met supplies the caption and the aggregate.
        if (sourceMap_.contains(source.toLower()))
            continue;
        const QX_FieldPtr fld = v->Field();
        const QString c = CubeSourceExpr(source, fld ? fld->dataType() : 0, conn.databaseType);
        // Two maps for two directions: sourceMap_ leads from source text to cube name, fieldMap_
        // from cube name back to the variable.
        sourceMap_.insert(source.toLower(), c);
        fieldMap_->Add(v, c);
        cubeNames.append({v, c});
        if (!cube.Fields().Find(c)) {
            const bool dimension = dimensions.contains(v->DBName().toString().toLower());
            DCubeField& f = cube.Fields().Add(c, OP_Lib::OP_GetCaption(v), dimension ? dcRow : dcData);
            f.setAggregateFunc(AggregateCode(v->AggrMethod()));
            // Fields start hidden and the output pass shows those that stand for an item. What
            // stays hidden are variables needed only as operands of calculated items.
            f.setVisible(false);
            if (!dimension)
                rt::tryRun([&] { f.setposition(cube.DataFields().Count() - 1); });
        }
    }

    // Tries the plain source text first and then the mapped cube name. The second step is needed
    // for dates and times: on SQL Server a date column d is added as DateDiff(day,'19800101',d),
    // so looking for d alone finds nothing.
    auto lookup = [&](const OP_ExpressionPtr& item) -> DCubeField* {
        const QString source = GetSourceExpr(item);
        if (DCubeField* f = cube.Fields().Find(source))
            return f;
        const auto found = sourceMap_.constFind(source.toLower());
        return found != sourceMap_.constEnd() ? cube.Fields().Find(*found) : nullptr;
    };

    // Output items, first pass: shown in their order; calculated items get their formula.
    for (int i = 1; i <= results->Count(); ++i) {
        const OP_ExpressionPtr item = results->item(i);
        DCubeField* f = nullptr;
        rt::tryRun([&] { f = lookup(item); });
        if (f) {
            f->setVisible(true);
            rt::tryRun([&] { f->setposition(i); });
            // Only data fields are recorded for Menu_Show_All_Fields; dimensions are shown too,
            // but stay out of the list.
            if (f->Orientation() == dcData)
                dataFields_ << f->Name();
            continue;
        }
        // A breakdown that found no cube field must not fall through and be added as a data field.
        if (groupBy.contains(OP_Expression::textOf(item), Qt::CaseInsensitive))
            continue;
        const auto asVar = std::dynamic_pointer_cast<OP_Variable>(item);
        // Whatever is not a plain variable is calculated, and so is a variable that has a formula.
        // Any other variable gets a data field without a formula.
        const bool calculated = !asVar || asVar->expr();
        const QString name = GetSourceExpr(item);
        DCubeField& added = cube.Fields().Add(name, OP_Lib::OP_GetCaption(item), dcData);
        rt::tryRun([&] { added.setposition(i); });
        added.setVisible(true);
        dataFields_ << name;
        fieldMap_->Add(item, name);
        if (calculated) {
            addCalculatedFormula(added, item);
            const OP_VariablePtr var = OP_Lib::OP_GetVariable(item);
            const QString method = var ? var->AggrMethod() : QString();
            // The empty method is tested first because TotalCode would turn it into 0. So no
            // method gives dcTotalsOn, SUM gives 1 and AVG gives 2.
            added.setTotals(method.trimmed().isEmpty() ? dcTotalsOn : TotalCode(method));
        }
    }

    // Second pass: alignment, formats, captions centred over the field's width.
    for (int i = 1; i <= results->Count(); ++i) {
        // Each item is wrapped on its own, so that trouble with one format or caption is kept
        // apart from the items after it.
        rt::tryRun([&] {
            const OP_ExpressionPtr item = results->item(i);
            DCubeField* f = lookup(item);
            if (!f)
                return;
            f->setAlignment(2);
            const auto var = std::dynamic_pointer_cast<OP_Variable>(item);
            if (!var) {
                // Items that are not variables have no format of their own; the share function is
                // the one shown as a percentage.
                if (OP_Lib::OP_FunctionName(item).compare(QLatin1String("share__"), Qt::CaseInsensitive) == 0)
                    f->setNumberFormat(QStringLiteral("##0%"));
                return;
            }
            if (!var->Format().trimmed().isEmpty())
                f->setNumberFormat(var->Format());
            QString caption = OP_Lib::OP_GetCaption(item);
            const QX_FieldPtr fld = var->Field();
            if (fld && fld->width() > caption.size()) {
                // Half of the spare width goes on each side. nearbyint rounds halves to even in
                // the default mode: width 12 and a caption of 5 give 3.5, so 4 spaces a side,
                // while width 5 and a caption of 4 give 0.5, so none.
                const int pad = int(std::nearbyint((fld->width() - caption.size()) / 2.0));
                caption = QString(pad, QLatin1Char(' ')) + caption + QString(pad, QLatin1Char(' '));
            }
            f->setCaption(caption);
            if (fld && fld->IsEntity())
                f->setTotals(dcTotalsNone);
            // Comes after the general setting of 2 and overrides it for fields of type 10.
            if (fld && fld->dataType() == 10)
                f->setAlignment(1);
        });
    }

    if (FrameworkState::instance().DebugQuery) {
        rt::tryRun([&] {
            ConstructRecordSource(Domain);
            cube.RefreshData();
            cube.ShowDiagnostics();
        });
    }

    // Totals per level: the aggregates a data field shows on each group-by field's totals.
    bool anyGroup = false;
    for (const QString& b : groupBy) {
        OP_ExpressionPtr match;
        // The totals belong to a cube field, so the breakdown is first traced to the output item
        // with the same text. One that is not part of the output is skipped and does not count
        // towards anyGroup.
        for (const OP_ExpressionPtr& item : *results)
            if (OP_Expression::textOf(item).compare(b, Qt::CaseInsensitive) == 0) {
                match = item;
                break;
            }
        if (!match)
            continue;
        anyGroup = true;
        rt::tryRun([&] {
            DCubeField* f = lookup(match);
            if (!f)
                return;
            for (const auto& [vField, cName] : cubeNames) {
                // Lambdas capture plain names: a structured binding is not capturable before C++20 in every compiler.
                const auto& v = vField;
                const auto& c = cName;
                // The variable's general method is set first, and a method given for this
                // breakdown then replaces it. With SUM in general and AVG for this breakdown, the
                // level gets 1 and then 2. The reverse order would lose the specific one.
                rt::tryRun([&] { f->setLevelAggregate(c, TotalCode(v->AggrMethod())); });
                rt::tryRun([&] {
                    const rt::CollectionPtr methods = v->AggrMethods();
                    if (!methods)
                        return;
                    for (int k = 1; k <= methods->Count(); ++k) {
                        const auto pair = std::dynamic_pointer_cast<OP_Pair>(methods->Item(rt::Variant(k)).toObject());
                        if (pair && pair->Name().compare(b, Qt::CaseInsensitive) == 0)
                            f->setLevelAggregate(c, TotalCode(pair->Value().toString()));
                    }
                });
            }
        });
    }
    // The name goes into the SELECT list as it stands, so Null is read there as a SQL literal and
    // needs no column in Domain.
    if (!anyGroup)
        rt::tryRun([&] { cube.Fields().Add(QStringLiteral("Null"), QStringLiteral("No breakdowns"), dcPage); });

    // The field list has to be in the record source before the first refresh, as until now the
    // source was Domain alone. Automatic refresh comes back on after the data is loaded.
    rt::tryRun([&] { ConstructRecordSource(Domain); });
    rt::tryRun([&] { cube.RefreshData(); });
    rt::tryRun([&] { cube.setAutoDataRefresh(true); });

    rt::tryRun([&] { yieldEvents(); });
    DataValid = true;

    rt::tryRun([&] {
        // Without data fields a narrow counting field stands in. Its name 0 is a valid constant in
        // the SELECT list, which is built again at the end of this method.
        if (cube.DataFields().Count() == 0) {
            const int position = cube.DataFields().Count();
            DCubeField& f = cube.Fields().Add(QStringLiteral("0"), QStringLiteral("***"), dcData);
            f.setAggregateFunc(dcCount);
            f.setVisible(true);
            f.setNumberFormat(QStringLiteral("#"));
            f.setWidth(0.1);
            f.setposition(position);
        }
    });

    // Row items: captions as the dictionary shows their values; the value map keeps the value
    // behind each caption.
    rt::tryRun([&] { yieldEvents(); });
    rt::tryRun([&] {
        const auto convert = QX_LibGlobals::QX_Convert();
        for (int r = 0; r < cube.RowFields().Count(); ++r) {
            DCubeField& f = cube.RowFields().Item(r);
            const QString text = variableTextOf(f);
            if (text.isEmpty())
                continue;
            const QX_FieldPtr fld = dictionaryField(text);
            QHash<QString, rt::Variant> map;
            for (int k = 0; k < f.ItemCount(); ++k) {
                // Captions are made from the stored value, so a day count appears as a date. If
                // there is no converter or dictionary field, the value's own text is used.
                const rt::Variant value = storedValue(fld, f.Item(k).Value());
                QString shown = value.toString();
                rt::tryRun([&] {
                    if (convert && fld)
                        shown = convert->toString(fld, value, true);
                });
                f.setItemCaption(k, shown);
                // When two values share a caption the first one keeps it, so MappedValue returns
                // that one for both.
                if (!map.contains(shown))
                    map.insert(shown, value);
            }
            valueMaps_.insert(text.toLower(), map);
        }
    });

    // A new enquiry: group-by fields with a single value go to the pages and into the filter.
    if (!same) {
        // The index moves on only when the field stays, because a field sent to the pages leaves
        // the rows and the next one takes its place. A field without items stays in the rows as
        // well.
        for (int r = 0; r < cube.RowFields().Count();) {
            DCubeField& f = cube.RowFields().Item(r);
            if (f.ItemCount() != 1) {
                ++r;
                continue;
            }
            const QString text = variableTextOf(f);
            const rt::Variant value = storedValue(dictionaryField(text), f.Item(0).Value());
            f.setOrientation(dcPage);
            // A field that is not a plain variable goes to the pages but cannot be written as a
            // filter, so desc is left alone.
            if (text.isEmpty())
                continue;
            // The breakdown becomes a condition: if region has the single value North, region
            // leaves BreakBy and region = North joins the fixed part. lastConfigured_ was copied
            // earlier and does not see the change.
            pivotRemoveByText(desc->BreakBy(), text);
            auto fixed = OP_Lib::OP_NormaliseFixed(desc->Fixed());
            auto var = OP_Lib::OP_FormVariable(text);
            fixed->Add(OP_Lib::OP_FormFixedItem(var, OP_Lib::OP_FormConstantNew(dictionaryField(text), value)));
            desc->setFixed(OP_Lib::OP_NormaliseFixed(fixed));
        }
    }
    if (cube.RowFields().Count() > 0) {
        cube.RowFields().Item(0).setTotals(dcTotalsOn);
        cube.RowFields().Item(0).setTotals(dcTotalsNone);
    }
    // Sends the row fields named in horList to the columns, the previous display's columns among
    // them. As above, the index stays put when a field leaves the rows.
    for (int r = 0; r < cube.RowFields().Count();) {
        DCubeField& f = cube.RowFields().Item(r);
        const QString text = variableTextOf(f);
        bool toColumns = false;
        if (horList && !text.isEmpty())
            for (int k = 1; k <= horList->Count(); ++k)
                if (horList->Item(rt::Variant(k)).toString().compare(text, Qt::CaseInsensitive) == 0)
                    toColumns = true;
        if (toColumns)
            f.setOrientation(dcColumn);
        else
            ++r;
    }
    FilterInGrid();
    // Built again because the fields have changed areas since the last call and a placeholder may
    // have been added; the refresh must follow it.
    ConstructRecordSource(Domain);
    cube.RefreshData();
    // The cube computes its grid when it is first looked at: its notifications come now, before the
    // description of this configuration is settled.
    cube.ColCount();
    cube.RefreshDisplay();
    yieldEvents();
    // Set a second time because the events handled since the start of this method may have
    // replaced it.
    shown_ = desc;
}

// Writes the SELECT from the cube's current fields, so it has to be called again whenever fields
// are added or moved. It does nothing without a grid or when DCBuild is off.
void KGUI_PivotGraph::ConstructRecordSource(const QString& Domain)
{
    if (!Grid || !Grid->DCBuild())
        return;
    DCube& cube = *Grid;
    QStringList names;
    // Dimensions come first, in the order rows, columns, pages, and the data fields follow. With
    // region in the rows, year in the columns and amount as data, the list reads region, year,
    // amount.
    for (DCubeFields* area : {&cube.RowFields(), &cube.ColFields(), &cube.PageFields()})
        for (int i = 0; i < area->Count(); ++i)
            names << area->Item(i).Name();
    // Every plain data field once, in position order: hidden operands of calculated items included.
    std::vector<DCubeField*> data;
    // Calculated fields are left out because their names are not columns to select; their values
    // come from the operands, which are in the list even when hidden.
    for (int i = 0; i < cube.DataFields().Count(); ++i)
        if (!cube.DataFields().Item(i).Calculated())
            data.push_back(&cube.DataFields().Item(i));
    // The sort is stable, so fields that share a position keep the order they have in DataFields
    // and the same fields give the same statement each time.
    std::stable_sort(data.begin(), data.end(), [](DCubeField* a, DCubeField* b) { return a->position() < b->position(); });
    for (DCubeField* f : data)
        names << f->Name();
    cube.setDCRecordSource(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                           DB_Object::sqlName(Domain));
}
