/*
 * Turns an enquiry description into an open record set. An extraction step yields a view and a
 * list of output expressions, BuildQuery writes a SELECT over that view, and an opening step runs
 * it. Both steps can be replaced for the whole process; without a replacement the data engine does
 * the work. The list of outputs is changed on the way, as repeats leave it and unnamed variables
 * receive column names, and the caller gets the resulting list along with the records.
 */
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/FrameworkState.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>

namespace {

const QString kSource = QStringLiteral("KGUI_Application::GetRecordSet");

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool blank(const rt::Variant& v) { return Proc::IsBlank(v); }

// A static inside the function is built on first use, so a step can be set from another file's
// start-up code. An empty function means that the data engine's own extraction is used.
KGUI_EnquiryData::ExtractData& extractStep()
{
    static KGUI_EnquiryData::ExtractData step;
    return step;
}

KGUI_EnquiryData::OpenRecordSet& openStep()
{
    static KGUI_EnquiryData::OpenRecordSet step;
    return step;
}

// The item when it is a function call of that name.
OP_OperationPtr callOf(const OP_ExpressionPtr& ex, const char* function)
{
    auto op = std::dynamic_pointer_cast<OP_Operation>(ex);
    if (!op || op->Operator() != OP_Function || !same(op->FunctionName(), QLatin1String(function)))
        return nullptr;
    return op;
}

// The output filed under the text of a Details item's first real argument; nothing otherwise.
OP_ExpressionPtr detailsKeyOutput(const OP_ExpressionPtr& item, const OP_ExpressionsPtr& outputs)
{
    const OP_OperationPtr details = callOf(item, "Details");
    // Position 1 does not hold a real argument, so a call with one argument counts 2 and its
    // argument is item 2.
    if (!details || !details->Arguments() || details->Arguments()->Count() < 2)
        return nullptr;
    return outputs->item(OP_Expression::textOf(details->Arguments()->item(2)));
}

// A column name as it may follow AS: a plain name, bracketed when it holds blanks.
QString columnName(const QString& name)
{
    if (!DB_Object::isSafeName(name))
        rt::raise(rt::errInvalidCall, kSource, QStringLiteral("Invalid name for a database column: ") + name);
    return name.contains(QLatin1Char(' ')) ? DB_Object::quotedName(name) : name;
}

// Empty both for an expression that gives no variable and for a variable without a column name
// yet; the callers treat the two alike.
QString dbNameOf(const OP_ExpressionPtr& ex)
{
    const OP_VariablePtr var = modOPLib::OP_GetVariable(ex);
    return var && !blank(var->DBName()) ? var->DBName().toString() : QString();
}

}  // namespace

void KGUI_EnquiryData::setExtractData(ExtractData step) { extractStep() = std::move(step); }

// Gives copies of the BreakBy fields without the entity that the Details item itself lists:
// Details of Order with BreakBy Customer, Order gives Customer alone. When the first data item is
// not a Details call with an argument, the result is an empty list, not null.
OP_ExpressionsPtr KGUI_EnquiryData::GroupingFields(const OP_DescriptionPtr& description)
{
    auto out = OP_Expressions::create();
    if (!description || !description->Data() || description->Data()->Count() == 0)
        return out;
    const OP_OperationPtr details = callOf(description->Data()->item(1), "Details");
    if (!details || !details->Arguments() || details->Arguments()->Count() < 2)
        return out;
    const QString entity = OP_Expression::textOf(details->Arguments()->item(2));
    for (const OP_ExpressionPtr& item : description->BreakBy()->items())
        if (item && !same(OP_Expression::textOf(item), entity))
            out->Add(item->Copy());
    return out;
}

void KGUI_EnquiryData::setOpenRecordSet(OpenRecordSet step) { openStep() = std::move(step); }

// True only while neither step is replaced; one replacement is enough to make it false.
bool KGUI_EnquiryData::UsesOwnSteps() { return !extractStep() && !openStep(); }

// The order of the phases matters: repeats leave the outputs first, then the names in use are
// gathered, then unnamed variables get theirs, and only then are SELECT and ORDER BY rendered,
// because they rely on those names. The outputs list and its variables are changed in place, and
// newOutputs is replaced by a new list of the outputs that remain, in their order.
std::shared_ptr<DB_Query> KGUI_EnquiryData::BuildQuery(const OP_DescriptionPtr& description,
                                                       const OP_ExpressionsPtr& outputs,
                                                       const std::shared_ptr<DB_View>& view,
                                                       OP_ExpressionsPtr& newOutputs)
{
    if (!description || !outputs || !view)
        rt::raise(rt::errObjectNotSet, kSource);
    // Read from a copy: reading a clause of a description fills its empty positions.
    const auto desc = std::dynamic_pointer_cast<OP_Description>(description->Copy());
    const OP_ExpressionsPtr data = desc->Data();
    const OP_ExpressionPtr first = data->Count() > 0 ? data->item(1) : nullptr;

    // The key column: a Details item's key output, or a plain variable standing alone.
    QString keyText;
    // Any other kind of first item leaves the key text empty, and the removal of repeated keys is
    // then skipped.
    if (const OP_ExpressionPtr keyOutput = detailsKeyOutput(first, outputs))
        keyText = keyOutput->toString();
    else if (std::dynamic_pointer_cast<OP_Variable>(first))
        keyText = first->toString();

    // The key column asked for more than once among the first ten outputs is selected once.
    if (!keyText.isEmpty()) {
        for (int i = 1; i <= std::min(10, outputs->Count()); ++i) {
            const QString text = OP_Expression::textOf(outputs->item(i));
            // Counting down keeps the positions still to be visited valid after a removal. With
            // outputs Id, Name, Id and the key Id, the pass for item 1 removes item 3 and the
            // first Id stays.
            for (int j = outputs->Count(); j > i; --j) {
                const auto var = std::dynamic_pointer_cast<OP_Variable>(outputs->item(j));
                if (!var || !same(var->toString(), text))
                    continue;
                const QX_FieldPtr field = var->Field();
                // Only a variable whose dictionary field bears the key's name goes here; other
                // repeats are left to the next loop.
                if (field && same(field->Name(), keyText))
                    outputs->Remove(j);
            }
        }
    }

    // An output that repeats an earlier one (the same variable under the same column, as a group-by
    // field the Details item also lists) is that column: it is selected once.
    for (int i = 1; i <= outputs->Count(); ++i) {
        const auto var = std::dynamic_pointer_cast<OP_Variable>(outputs->item(i));
        const QString name = var ? dbNameOf(var) : QString();
        // Unnamed outputs are left alone, since there is no column to compare yet; each of them
        // gets a name of its own further down.
        if (name.isEmpty())
            continue;
        // Both the variable and its column must match: the same variable under the columns T1 and
        // T2 stays twice.
        for (int j = outputs->Count(); j > i; --j) {
            const auto later = std::dynamic_pointer_cast<OP_Variable>(outputs->item(j));
            if (later && same(later->toString(), var->toString()) && same(dbNameOf(later), name))
                outputs->Remove(j);
        }
    }

    // The register of column names of this record set: the view's columns and the names the outputs
    // already have.
    QSet<QString> reserved;
    for (const OP_ExpressionPtr& f : view->Fields()->items()) {
        const QString name = f && std::dynamic_pointer_cast<OP_Variable>(f) ? dbNameOf(f) : OP_Expression::textOf(f);
        // Names are kept in lower case because the search for a free name must treat Amount and
        // AMOUNT as one column.
        if (!name.isEmpty())
            reserved.insert(name.toLower());
    }
    // All existing names must be registered before the first new one is chosen; otherwise an early
    // output could take a name that a later output already holds.
    for (const OP_ExpressionPtr& item : outputs->items())
        if (const QString name = dbNameOf(item); !name.isEmpty())
            reserved.insert(name.toLower());

    auto query = DB_Query::create();
    newOutputs = OP_Expressions::create();
    for (const OP_ExpressionPtr& item : outputs->items()) {
        const auto var = std::dynamic_pointer_cast<OP_Variable>(item);
        if (var && blank(var->DBName())) {
            const QString name = var->Name();
            QString alias;
            // The variable's own name is tried first, then the endings _1 to _19. With Amount and
            // Amount_1 taken, the variable becomes Amount_2; when all twenty candidates fail,
            // error 9300 ends the build.
            for (int n = 0; n < 20 && alias.isEmpty(); ++n) {
                const QString candidate = n == 0 ? name : name + QLatin1Char('_') + QString::number(n);
                if (DB_Object::isSafeName(candidate) && !reserved.contains(candidate.toLower()))
                    alias = candidate;
            }
            if (alias.isEmpty())
                rt::raise(9300, kSource, QStringLiteral("Cannot think up a suitable dbname for variable ") + name);
            // The name is stored in the variable itself, so whoever receives newOutputs can find
            // the column by it. Registering it at once keeps the next output from choosing the
            // same one.
            var->setDBName(rt::Variant(alias));
            reserved.insert(alias.toLower());
        }
        newOutputs->Add(item);
        query->Fields()->Add(item, var ? var->DBName().toString() : QString());
    }
    // The view's further columns; a name already selected is not selected again.
    for (const OP_ExpressionPtr& f : view->Fields()->items()) {
        const QString key = std::dynamic_pointer_cast<OP_Variable>(f) ? dbNameOf(f) : OP_Expression::textOf(f);
        query->Fields()->Add(f, key);
    }

    QStringList select;
    for (const OP_ExpressionPtr& f : query->Fields()->items()) {
        QString entry = modOPLib::OP_GetSQL(f);
        const QString name = dbNameOf(f);
        // AS is added only where the name differs from the rendered text: Qty named Qty stays as
        // it is, while A.Qty named Qty becomes A.Qty AS Qty.
        if (!name.isEmpty() && !same(name, entry))
            entry += QStringLiteral(" AS ") + columnName(name);
        select << entry;
    }

    // The records of a Details item come grouped: ordered by their group-by fields first.
    QStringList order;
    const OP_ExpressionsPtr grouped = GroupingFields(desc);
    // A group-by field is matched to the first output equal to it, and the output's SQL is used. A
    // field that no output equals adds nothing to the order.
    for (const OP_ExpressionPtr& byItem : grouped->items())
        for (const OP_ExpressionPtr& out : newOutputs->items())
            if (out && out->Equals(byItem)) {
                const QString entry = modOPLib::OP_GetSQL(out) + QStringLiteral(" ASC");
                if (!order.contains(entry, Qt::CaseInsensitive))
                    order << entry;
                break;
            }
    // Marks where the grouping entries end, so that the test after the sort loop can tell whether
    // the sort added any of its own.
    const qsizetype grouping = order.size();
    for (const OP_ExpressionPtr& sortItem : desc->Sort()->items()) {
        OP_OperationPtr sort = callOf(sortItem, "ASC");
        if (!sort)
            sort = callOf(sortItem, "DESC");
        // Sort items that are not ASC or DESC calls, or that carry no argument, are passed over
        // without an error.
        if (!sort || sort->Arguments()->Count() < 2)
            continue;
        const OP_ExpressionPtr sorted = sort->Arguments()->item(2);
        OP_ExpressionPtr column;
        for (const OP_ExpressionPtr& out : newOutputs->items())
            if (out && out->Equals(sorted)) {
                column = out;
                break;
            }
        // A column of the view that the list does not show sorts it too (a list of duplicates is
        // sorted by the fields it matches).
        if (const auto sortedVar = std::dynamic_pointer_cast<OP_Variable>(sorted); !column && sortedVar)
            for (const OP_ExpressionPtr& f : view->Fields()->items())
                if (const auto var = std::dynamic_pointer_cast<OP_Variable>(f); var && same(var->Name(), sortedVar->Name())) {
                    column = f;
                    break;
                }
        // The direction is the name of the call: DESC over Amount gives Amount DESC. An item found
        // neither among the outputs nor in the view is left out.
        if (column)
            order << modOPLib::OP_GetSQL(column) + QLatin1Char(' ') + sort->FunctionName().toUpper();
    }
    // Without a usable sort, a Details item standing alone is ordered by its key, after any
    // grouping. The key is written without a direction, which SQL reads as ascending; the test
    // looks for the form with ASC because the grouping entries are written that way.
    if (order.size() == grouping && data->Count() == 1)
        if (const OP_ExpressionPtr keyOutput = detailsKeyOutput(first, outputs)) {
            const QString key = modOPLib::OP_GetSQL(keyOutput);
            if (!order.contains(key + QStringLiteral(" ASC"), Qt::CaseInsensitive))
                order << key;
        }

    // The view's name goes into the statement as it stands: it must be a plain name.
    const QString viewName = view->Name();
    if (!DB_Object::isSafeName(viewName))
        rt::raise(rt::errInvalidCall, kSource, QStringLiteral("Invalid name for a database object: ") + viewName);
    // With the columns Customer and Amount of a view V1, grouped by Customer and sorted by Amount
    // descending, the text becomes SELECT Customer, Amount FROM V1 ORDER BY Customer ASC, Amount
    // DESC.
    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  (viewName.contains(QLatin1Char(' ')) ? DB_Object::quotedName(viewName) : viewName);
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    query->setSql(sql);
    // The statement mentions the view only by name; this entry ties the view object itself to the
    // query.
    query->uses()->Add(view, viewName);

    // Every output was added to the query's fields above, so a smaller count means that some did
    // not become columns of their own, and the list handed back would not fit the records.
    if (query->Fields()->Count() < newOutputs->Count())
        rt::raise(6666, kSource, QStringLiteral("myfields.Count<> dbq.Fields.Count in GetRecordSet"));
    return query;
}

std::shared_ptr<QX_IRecordset> KGUI_EnquiryData::GetRecordSet(const OP_DescriptionPtr& description,
                                                               OP_ExpressionsPtr& fieldsList)
{
    if (!description)
        rt::raise(rt::errObjectNotSet, kSource);
    const auto copy = std::dynamic_pointer_cast<OP_Description>(description->Copy());
    // Only the copy loses its sort. An order inside a view would not settle the order of the rows
    // selected from it, so BuildQuery reads the sort from the untouched description and puts it
    // into the outer statement.
    copy->setPosition(OP_Description::SortPos, nullptr);

    const OP_ExpressionsPtr outputs = OP_Expressions::create();
    std::shared_ptr<DB_Object> dbo;
    if (extractStep())
        extractStep()(copy, QStringLiteral("DB_View"), outputs, dbo, true);
    else
        QX_Lib::QX_ExtractData(copy, QStringLiteral("DB_View"), outputs, dbo, true);
    // A missing object and one of another class both end in the type mismatch below.
    const auto view = std::dynamic_pointer_cast<DB_View>(dbo);
    if (!view)
        rt::raise(rt::errTypeMismatch, kSource, QStringLiteral("The extraction gave no view"));

    OP_ExpressionsPtr newOutputs;
    const std::shared_ptr<DB_Query> query = BuildQuery(description, outputs, view, newOutputs);

    // Shown before the statement runs, so that the text of a failing statement can be seen too.
    if (FrameworkState::instance().DebugQuery)
        rt::MsgBox(query->sql(), rt::vbOKOnly, QStringLiteral("KGUI_DetailsView"),
                   [](const QString& line) { Proc::WriteLog(line); });

    std::shared_ptr<DB_Object> opened;
    // A replaced opening step needs no open database here; only the other branch asks the data
    // engine for one.
    if (openStep()) {
        opened = openStep()(query, QStringLiteral("QX_RecordSet"));
    } else {
        const auto database = QX_LibGlobals::DB_Database();
        if (!database)
            rt::raise(rt::errObjectNotSet, kSource, QStringLiteral("No database open"));
        opened = database->OpenRecordSet(query, QStringLiteral("QX_RecordSet"));
    }
    auto rs = std::dynamic_pointer_cast<QX_IRecordset>(opened);
    if (!rs)
        rt::raise(rt::errTypeMismatch, kSource, QStringLiteral("The database gave no record set"));
    // Assigned last, so that an error on the way leaves the caller's list as it was.
    fieldsList = newOutputs;
    return rs;
}

std::shared_ptr<QX_IRecordset> KGUI_EnquiryData::GetRecordSet(const OP_DescriptionPtr& description)
{
    OP_ExpressionsPtr ignored;
    return GetRecordSet(description, ignored);
}

// Asks the application for an object made from the description and passes it on only if it is a
// QX_IAppObject. Without an application, or with an object of another kind, the result is null and
// no error is raised here.
rt::ObjectPtr KGUI_EnquiryData::GetAppObject(const OP_DescriptionPtr& description)
{
    const auto app = QX_LibGlobals::QX_Application();
    if (!app)
        return nullptr;
    rt::ObjectPtr editor = app->CreateObject(QStringLiteral("GetAppObject"), description);
    return std::dynamic_pointer_cast<QX_IAppObject>(editor) ? editor : nullptr;
}
