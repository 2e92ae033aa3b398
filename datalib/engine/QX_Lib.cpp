/*
 * Loads a database's data dictionary into the shared objects of QX_LibGlobals, checks logins and
 * turns enquiries into database objects. QX_Initialise runs the loaders in the order they build on
 * one another: fields, database objects, commands, query rules, then the dependencies worked out
 * from them. QX_LoadUser publishes the user's filter as a global entry once the login has
 * succeeded. QX_ExtractData adds the filter items that apply to an enquiry, expands it, has the
 * rule set plan it and converts the plan to the class asked for. These steps meet only through
 * global state, so an extraction needs a finished dictionary load behind it.
 */
#include "datalib/engine/QX_Lib.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/engine/QX_DependsCache.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/modExpand.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>
#include <typeinfo>
#include <crypt.h>
#include <cstring>

namespace {

// The number of break-down columns of the latest extraction. QX_ExtractData sets it from the
// expanded enquiry and lowers it for each break-down column it has to drop.
int g_numBreakDowns = 0;
// The system-table prefix of the last dictionary load; the login reads its parameters table.
QString g_sysPrefix = QStringLiteral("ZuRez_");

bool blank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::DataLibrary); }
bool blank(const QString& s) { return blank(rt::Variant(s)); }
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
QString text(const rt::Variant& v) { return rt::Nz(v).toString(); }

// EnterTracer gives nothing when there is no application or it makes no tracer, so the steps are
// announced through this function, which lets a missing tracer pass.
void setAction(const std::shared_ptr<QX_ITracer>& tracer, const QString& action)
{
    if (tracer)
        tracer->setAction(action);
}

void checkEvents()
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
}

void reportStatus(const QString& status)
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(status, false);
}

// The current row's columns keyed by column name. Strict: a column the loader requires and the table
// lacks fails the load. With columns (the keys of an earlier row of the same record set) the row is
// made from their keys, folded once for the whole table. Each row goes into the key of the kept
// dependencies as it is read.
rt::CollectionPtr rowAttributes(const dao::Recordset& rs, rt::CollectionPtr* columns)
{
    const auto& fields = rs.Fields();
    QX_DependsCache::feedText(QStringLiteral("row"));
    // Values are set by position here, so the kept keys must come from the same record set; the
    // equal count is the one check made.
    if (columns && *columns && (*columns)->Count() == fields->Count()) {
        auto attributes = rt::Collection::copyOf(**columns, rt::Collection::Policy::Strict);
        for (int i = 0; i < fields->Count(); ++i) {
            // Only the values are fed here. The column names went into the key with the first row,
            // which took the longer way below.
            rt::Variant value = rs.value(i);
            QX_DependsCache::feedValue(value);
            attributes->SetItem(i + 1, std::move(value));
        }
        return attributes;
    }
    auto attributes = rt::Collection::create();
    attributes->reserve(fields->Count());
    for (int i = 0; i < fields->Count(); ++i) {
        const QString name = fields->Item(i)->Name();
        rt::Variant value = rs.value(i);
        QX_DependsCache::feedText(name);
        QX_DependsCache::feedValue(value);
        attributes->Add(std::move(value), name);
    }
    // A copy is kept and not the row itself, so what happens to the first row's collection later
    // does not reach the keys used for the other rows.
    if (columns)
        *columns = rt::Collection::copyOf(*attributes, rt::Collection::Policy::Strict);  // the loader's own
    return attributes;
}

// Closes a record set and clears the caller's variable, ignoring errors.
void release(QX_Lib::RecordsetPtr& rs)
{
    // A failing Close is swallowed because this also runs from a destructor, possibly while
    // another error travels; the variable is cleared either way.
    if (rs)
        rt::tryRun([&] { rs->Close(); });
    rs.reset();
}

// Holds the caller's variable by reference. When the record set was released earlier, the variable
// is already empty and the second release does nothing.
struct ReleaseAtExit {
    QX_Lib::RecordsetPtr& rs;
    ~ReleaseAtExit() { release(rs); }
};

// A system-table prefix may only hold letters, digits and "_": it is put in front of table names.
bool plainPrefix(const QString& prefix)
{
    // One character outside the set refuses the whole prefix: "My_" passes, "My-" and "My " do
    // not. An empty prefix passes, for tables named without one.
    for (QChar c : prefix)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// Opens "SELECT * FROM " + prefix + rest as a snapshot; nothing when it cannot be opened.
QX_Lib::RecordsetPtr openSystemTable(const QX_Lib::DatabasePtr& db, const QString& prefix, const QString& rest)
{
    // A refused prefix gets the same answer as a table that cannot be opened, so the caller alone
    // decides whether the table was required.
    if (!db || !plainPrefix(prefix))
        return nullptr;
    QX_Lib::RecordsetPtr rs;
    rt::tryRun([&] { rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + prefix + rest, dao::dbOpenSnapshot); });
    return rs;
}

// An object by class name through the application's object factory (the closed component registry);
// nothing when the factory cannot make it.
rt::ObjectPtr createByClassName(const QString& className)
{
    auto app = QX_LibGlobals::QX_Application();
    if (!app || blank(className))
        return nullptr;
    rt::ObjectPtr obj;
    // A factory that raises is treated like one that answers nothing; the callers decide whether
    // that stops the load or just leaves something out.
    rt::tryRun([&] { obj = app->CreateObject(className, nullptr); });
    return obj;
}

OP_VariablePtr asVariable(const OP_ExpressionPtr& e) { return std::dynamic_pointer_cast<OP_Variable>(e); }

// ---- Passwords ---------------------------------------------------------------------------------------

const char kHashPrefix[] = "$y$";

// The prefix is the one libcrypt gives to yescrypt hashes. It picks the method for new hashes and
// also tells a stored hash from clear text.
bool isHashed(const QString& stored) { return stored.startsWith(QLatin1String(kHashPrefix)); }

// The hashing library reads a password up to its first NUL: "abc" NUL "xyz" would hash and verify as
// "abc". Such a password is refused instead.
void refuseNul(const QString& password, const QString& source)
{
    if (password.contains(QChar(0)))
        rt::raise(rt::errInvalidCall, source, QStringLiteral("A password cannot contain the NUL character"));
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // Different lengths end the comparison at once; only byte strings of equal length are gone
    // through.
    if (a.size() != b.size())
        return false;
    // Differences are gathered and judged at the end. Equal bytes give 0 and leave diff alone,
    // while 0x61 against 0x63 sets 0x02, which no later byte can clear.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// "SecureDatabase" asks for logins unless it is blank (the system's user without password) or "No".
bool loginRequired()
{
    // Uses the prefix of the latest QX_Initialise, so it has to be asked after the dictionary load
    // when the system tables have a prefix of their own.
    const QX_Lib::DatabasePtr db = QX_LibGlobals::QX_DB();
    if (!db || !plainPrefix(g_sysPrefix))
        return false;
    QString value;
    rt::tryRun([&] {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT ParamValue FROM ") + g_sysPrefix +
                                        QStringLiteral("Parameters WHERE ParamName = ?"),
                                    dao::Params{rt::Variant(QStringLiteral("SecureDatabase"))}, dao::dbOpenSnapshot);
        // A missing parameter row leaves the value empty, which reads the same as a blank
        // parameter.
        if (!rs->Eof())
            value = text(rs->value(0)).trimmed();
        rs->Close();
    });
    return !value.isEmpty() && !same(value, QStringLiteral("No"));
}

[[noreturn]] void refuseUnknownUser(const QString& userId)
{
    rt::raise(15442, QString(),
              QStringLiteral("User ") + userId +
                  QStringLiteral(" is not registered in the database. Please contact your system administrator"));
}

}  // namespace

// ---- Tracing -----------------------------------------------------------------------------------------

std::shared_ptr<QX_ITracer> QX_Lib::EnterTracer(const QString& className, const QString& procedure,
                                                const QString& arguments)
{
    // Tracing must not disturb the traced procedure: no application, a raising factory or an
    // object of another class all end in nothing. The caller keeps the result in a local variable,
    // so the tracer goes when the procedure is left.
    auto app = QX_LibGlobals::QX_Application();
    if (!app)
        return nullptr;
    std::shared_ptr<QX_ITracer> tracer;
    rt::tryRun([&] {
        // The order is the one the factory expects for a tracer: class name, procedure name, then
        // the arguments as one text.
        auto args = rt::Collection::create();
        args->Add(rt::Variant(className));
        args->Add(rt::Variant(procedure));
        args->Add(rt::Variant(arguments));
        tracer = std::dynamic_pointer_cast<QX_ITracer>(app->CreateObject(QStringLiteral("QX_ITracer"), args));
    });
    return tracer;
}

// ---- Services ----------------------------------------------------------------------------------------

int QX_Lib::NumBreakDowns() { return g_numBreakDowns; }
void QX_Lib::setNumBreakDowns(int v) { g_numBreakDowns = v; }

void QX_Lib::QX_ExpandDesc(OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList, OP_DescriptionPtr& descOut)
{
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_Lib::QX_ExpandDesc"));
    const OP_DescriptionPtr copy = modOPLib::NormaliseDescription(desc);
    // The caller's variable now points at the normalised description, so the break-downs completed
    // below are seen by the caller as well.
    desc = copy;
    modExpand::CompleteBreakBy(copy);
    OP_ExpressionsPtr output;
    OP_ExpressionsPtr breakByVars;
    modExpand::KGUI_ExpandDesc(copy, output, breakByVars, descOut);
    // The output is added behind what the list already holds, without keys.
    if (fieldsList)
        fieldsList->Append(output, false);
}

QString QX_Lib::QX_GetWhereClause(const OP_ExpressionsPtr& Fixed)
{
    QString out;
    if (!Fixed)
        return out;
    // Conditions A and B give "A AND B". The word WHERE is left to the caller, and a missing or
    // empty list gives an empty text, so the caller has to see that case before adding it.
    for (int i = 1; i <= Fixed->Count(); ++i) {
        if (i > 1)
            out += QStringLiteral(" AND ");
        out += modOPLib::OP_GetSQL(Fixed->item(i));
    }
    return out;
}

void QX_Lib::QX_CheckFieldSizes(const QString& table, const QStringList& columns, const QVector<rt::Variant>& values)
{
    // Without columns there is nothing to check, and without an open dictionary database the check
    // is left out.
    if (columns.isEmpty())
        return;
    if (const auto db = QX_LibGlobals::QX_DB())
        db->CheckFieldSizes(table, columns, values);
}

rt::Variant QX_Lib::QXLookup(const QString& Field, const QString& Domain, const QString& criteria)
{
    return modOPLib::QXLookup(Field, Domain, criteria);
}

// Works a formula out from its leaves: an operation calls this method for its arguments, a
// variable is read from Values or computed through its own formula, and a constant gives its
// value. An unsupported operator or kind of expression raises 12343, and a missing expression
// raises as an object not set.
rt::Variant QX_Lib::QX_Compute(const OP_ExpressionPtr& formula, const rt::CollectionPtr& Values)
{
    const QString source = QStringLiteral("QX_Compute");
    if (!formula)
        rt::raise(rt::errObjectNotSet, source);
    if (auto op = std::dynamic_pointer_cast<OP_Operation>(formula)) {
        const OP_ExpressionsPtr args = op->Arguments();
        const int n = args ? args->Count() : 0;
        switch (op->Operator()) {
        case OP_Plus: {
            // The sum starts as Null and becomes a number at the first term that is not Null; from
            // then on Null terms count as 0. So Null + 3 + Null gives 3, while Null + Null stays
            // Null.
            rt::Variant total = rt::Variant::null();
            for (int i = 1; i <= n; ++i) {
                rt::Variant v = QX_Compute(args->item(i), Values);
                if (!v.isNull() && total.isNull())
                    total = rt::Variant(0.0);
                if (!total.isNull()) {
                    if (v.isNull())
                        v = rt::Variant(0.0);
                    total = rt::Variant(v.toDouble() + total.toDouble());
                }
            }
            return total;
        }
        case OP_Minus:
            // Minus changes the sign of its first argument and looks at no other, so 5 - 2 has to
            // arrive as a Plus of 5 and Minus(2). Without arguments the call gets no formula and
            // raises.
            return rt::negate(QX_Compute(n ? args->item(1) : nullptr, Values));
        case OP_Multiply: {
            // A factor that could not be computed (a division by zero or by a blank value gives Empty)
            // leaves the product Empty rather than 0; a Null factor makes it Null.
            rt::Variant product(1.0);
            bool empty = false;
            // The loop goes on after an Empty factor, so an unsupported expression further along
            // still raises its error.
            for (int i = 1; i <= n; ++i) {
                const rt::Variant factor = QX_Compute(args->item(i), Values);
                if (factor.isEmpty())
                    empty = true;
                else
                    product = rt::multiply(product, factor);
            }
            return empty ? rt::Variant() : product;
        }
        case OP_Divide: {
            // Divide is the reciprocal of its first argument, so a quotient is a Multiply with a
            // Divide inside: 6 / 4 is 6 times 1 / 4, or 6 * 0.25 = 1.5.
            const rt::Variant v = QX_Compute(n ? args->item(1) : nullptr, Values);
            if (blank(v) || v.toDouble() == 0)
                return rt::Variant();
            return rt::Variant(1.0 / v.toDouble());
        }
        default:
            rt::raise(12343, source,
                      QStringLiteral("Error computing ") + formula->toString() + QStringLiteral(": operation not supported"));
        }
    }
    if (auto var = asVariable(formula)) {
        // A variable with a DBName is a column of the row and is read even if it has a formula
        // too. One without a DBName is computed when it has an expression or a field formula; if
        // it has neither, Values is asked all the same.
        if (!blank(var->DBName()) || (!var->expr() && !(var->Field() && var->Field()->formula()))) {
            if (!Values)
                rt::raise(rt::errObjectNotSet, source);
            return Values->Item(rt::Variant(var->DBName().toString()));
        }
        if (var->expr())
            return QX_Compute(var->expr(), Values);
        // Field and formula are both there at this point: a variable lacking either, with no
        // DBName and no expression, went into the branch above.
        return QX_Compute(var->Field()->formula(), Values);
    }
    if (auto constant = std::dynamic_pointer_cast<OP_Constant>(formula))
        return constant->Value();
    rt::raise(12343, source,
              QStringLiteral("Error computing ") + formula->toString() + QStringLiteral(": ") + formula->className() +
                  QStringLiteral(" not supported"));
}

// ---- Dictionary load ---------------------------------------------------------------------------------

void QX_Lib::QX_Initialise(const DatabasePtr& dbDataModel, const QString& SysPrefix)
{
    auto tracer = EnterTracer(QStringLiteral("QX_Lib"), QStringLiteral("Initialise"),
                              dbDataModel ? dbDataModel->Name() : QString());
    modGlobals::InitGlobals();
    // Kept for loginRequired, which reads the parameters table later and is not given a prefix.
    g_sysPrefix = SysPrefix;
    // Gathers what the dependency pass reads, from here on.
    QX_DependsCache kept;
    // What is fed from here on forms the key of the kept dependencies. A later load with the same
    // key can take the earlier result instead of asking the rules again, so whatever can change
    // that result has to be fed.
    QX_DependsCache::feedText(SysPrefix);

    setAction(tracer, QStringLiteral("Reading dictionary version"));
    // The version is optional: when the table, the row or the value is missing, the version set
    // before stays. It matters later, because finaliseDependancies picks its way of asking the
    // rules by it.
    rt::tryRun([&] {
        RecordsetPtr rs = openSystemTable(dbDataModel, SysPrefix, QStringLiteral("Parameters WHERE ParamName = 'QXVersion'"));
        if (rs && !rs->Eof()) {
            const rt::Variant v = rs->value(QStringLiteral("ParamValue"));
            QX_DependsCache::feedValue(v);
            if (!blank(v))
                modGlobals::setQXVersion(int(v.toLong()));
        }
        release(rs);
    });

    setAction(tracer, QStringLiteral("Loading field list from recordset"));
    // The order of the rows decides the Field_Id numbers, which QX_LoadFieldsList counts up from
    // 1. Without this table there is no dictionary, so the load stops.
    RecordsetPtr rs = openSystemTable(dbDataModel, SysPrefix, QStringLiteral("Fields ORDER BY Field"));
    if (!rs)
        rt::raise(16501, QString(), QStringLiteral("Data dictionary not found. This database cannot be opened"));
    QX_DependsCache::feedText(QStringLiteral("Fields"));
    QX_LoadFieldsList(rs);
    release(rs);

    const QString invalid = QStringLiteral("Data dictionary not found in the database or is invalid");
    setAction(tracer, QStringLiteral("Loading database objects from recordset"));
    rs = openSystemTable(dbDataModel, SysPrefix, QStringLiteral("DBObjects"));
    if (!rs)
        rt::raise(14200, QStringLiteral("QX_Initialise"), invalid);
    QX_DependsCache::feedText(QStringLiteral("DBObjects"));
    // This loader closes the record set and clears rs itself, even when it raises, so no release
    // follows here. QX_LoadQueryRules does the same.
    QX_LoadDBobjects(rs);
    setAction(tracer, QStringLiteral("Patching coded fields"));
    // Needs both the fields and the database objects. It runs before the rules are loaded and the
    // dependencies worked out, so that the companion fields take part in both.
    QX_PatchCodedFields();

    setAction(tracer, QStringLiteral("Loading commands from recordset"));
    // Commands are optional: a database without this table opens with none loaded from it, while
    // missing fields, objects or rules end the load.
    rs = openSystemTable(dbDataModel, SysPrefix, QStringLiteral("Commands ORDER BY Command"));
    if (rs) {
        QX_LoadCommands(rs);
        release(rs);
    }

    setAction(tracer, QStringLiteral("Loading query rules from recordset"));
    rs = openSystemTable(dbDataModel, SysPrefix, QStringLiteral("QueryRules ORDER BY QueryRule"));
    if (!rs)
        rt::raise(14200, QStringLiteral("QX_Initialise"), invalid);
    QX_DependsCache::feedText(QStringLiteral("QueryRules"));
    QX_LoadQueryRules(rs);
    setAction(tracer, QStringLiteral("Building hash"));
    // Comes after the last rule was added, as the hash is built over the whole set. The set itself
    // then becomes the planner that QX_ExtractData asks.
    QX_LibGlobals::QX_QueryRules()->BuildHash();
    QX_LibGlobals::setQX_Rule(QX_LibGlobals::QX_QueryRules());

    setAction(tracer, QStringLiteral("Finalising Dependancies"));
    // Has to follow the rules, because the dependencies come from asking them.
    finaliseDependancies(&kept);

    setAction(tracer, QStringLiteral("Loading categories from recordset"));
    // Loaded last and optional. The rows refer to fields by name, so the field list has to be
    // complete, and they play no part in the dependencies.
    rs = openSystemTable(dbDataModel, SysPrefix, QStringLiteral("Categories ORDER BY Category, Field"));
    if (rs) {
        QX_LoadCategories(rs);
        release(rs);
    }
}

void QX_Lib::QX_LoadFieldsList(const RecordsetPtr& rs)
{
    auto fields = QX_Fields::create();
    auto entities = QX_Fields::create();
    auto parents = QX_Related::create();
    auto depends = QX_Related::create();
    // The new collections are published before a row is read, so an empty table leaves empty
    // collections behind and not those of an earlier load.
    QX_LibGlobals::setQX_Fields(fields);
    QX_LibGlobals::setQX_Entities(entities);
    QX_LibGlobals::setQX_Parents(parents);
    QX_LibGlobals::setQX_Depends(depends);
    if (!rs || rs->Eof())
        return;

    // Put in front of the fields from the table, and only when the table has rows. It has no row
    // of its own, so neither Initialise pass below touches it.
    auto sysConstants = QX_Field::create();
    sysConstants->setName(QStringLiteral("__SysConstants"));
    sysConstants->setDataType(-2);
    fields->Add(sysConstants, sysConstants->Name());

    // The rows are read once: the second pass goes over the same column values again.
    QVector<rt::CollectionPtr> rows;
    rt::CollectionPtr columns;
    std::int16_t rowNo = 0;
    while (!rs->Eof()) {
        const rt::CollectionPtr attributes = rowAttributes(*rs, &columns);
        rows.push_back(attributes);
        auto field = QX_Field::create();
        // Numbers the rows from 1 in the order they are read; the constants field added above does
        // not use up a number.
        field->setField_Id(++rowNo);
        field->setName(text(attributes->Item(QStringLiteral("Field"))));
        // The name has to be set before this, since it is the key. The field goes in before its
        // first Initialise, and other fields become findable as their rows are read.
        fields->Add(field, field->Name());
        field->Initialise(attributes, 1);
        checkEvents();
        rs->MoveNext();
    }

    for (const rt::CollectionPtr& attributes : rows) {
        const QString name = text(attributes->Item(QStringLiteral("Field")));
        // By now the field of each row is in the list, so the second pass can also find fields
        // that sort after the one being set up.
        if (const QX_FieldPtr field = fields->item(name)) {
            field->Initialise(attributes, 2);
            if (field->IsEntity()) {
                // The number is taken before the field is added: with two entities in the list the
                // next gets 3. Entities get a parents set here, while a depends set is made for
                // every field found.
                field->setEntity_Id(std::int16_t(entities->Count() + 1));
                entities->Add(field, field->Name());
                parents->AddNew(field->Name());
            }
            depends->AddNew(field->Name());
        }
        checkEvents();
    }
}

void QX_Lib::QX_LoadDBobjects(RecordsetPtr& rs)
{
    ReleaseAtExit releaseAtExit{rs};
    auto objects = DB_Objects::create();
    QX_LibGlobals::setDB_Objects(objects);
    if (!rs)
        return;
    rt::CollectionPtr columns;
    while (!rs->Eof()) {
        const rt::CollectionPtr attributes = rowAttributes(*rs, &columns);
        const QString name = text(attributes->Item(QStringLiteral("dbObject")));
        const QString kind = text(attributes->Item(QStringLiteral("Class")));
        DB_ObjectPtr object;
        // The class is compared without regard to case. Another value stops the load with the
        // object's name in the error, so no object is silently left out of planning.
        if (same(kind, QStringLiteral("Table")))
            object = DB_Table::create();
        else if (same(kind, QStringLiteral("View")))
            object = DB_View::create();
        else
            rt::raise(13445, QStringLiteral("QX_Lib::CreateDBobjects"),
                      QStringLiteral("Object ") + name + QStringLiteral(" has invalid class ") + kind);
        object->setName(name);
        object->Initialise(attributes);
        objects->Add(object, name);
        checkEvents();
        rs->MoveNext();
    }
}

void QX_Lib::QX_PatchCodedFields()
{
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    if (!fields)
        return;
    QX_RelatedPtr depends = QX_LibGlobals::QX_Depends();
    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    // A copy, because the loop adds companions to the same list; going over the live list could
    // meet its iterators invalidated and the new fields as well.
    const QVector<QX_FieldPtr> coded(fields->begin(), fields->end());
    for (const QX_FieldPtr& field : coded) {
        // Only a field with a code table gets a companion, which carries the decoded name: Status
        // gets Status_Name. A dictionary that already has a field of that name keeps its own.
        if (!field || blank(field->codeTable()))
            continue;
        const QString name = field->Name() + QStringLiteral("_Name");
        if (fields->item(name))
            continue;
        auto companion = QX_Field::create();
        companion->setName(name);
        companion->setCaption(field->Caption() + QStringLiteral(" Name"));
        companion->setDataType(10);
        companion->setWidth(50);
        companion->setFreeForm(true);
        companion->setVisible(true);
        companion->setIsEntity(true);
        fields->Add(companion, name);
        if (depends)
            depends->AddNew(name);
        // The companion also becomes a column of the code table, so an enquiry for it leads to the
        // object that holds it. A code table missing from the dictionary objects is passed over.
        if (objects)
            if (const DB_ObjectPtr table = objects->item(field->codeTable().toString()))
                table->Fields()->Add(modOPLib::OP_FormVariable(name), name);
    }
}

// Works everything out afresh: without a kept result nothing is restored and nothing is stored.
void QX_Lib::QX_FinaliseDependancies() { finaliseDependancies(nullptr); }

namespace {

// What else the rules' assessments consult, for the key of the kept dependencies: the dictionary
// version, the database kind, and the classes of the objects that answer (the application, the
// renderers, each rule under its name).
void feedConsulted()
{
    // For a polymorphic object typeid gives the class it really has, not the type of the pointer.
    // Another implementation behind the same interface therefore gives another key; a missing
    // object is written as "-".
    auto classOf = [](const auto& object) {
        return object ? QString::fromLatin1(typeid(*object).name()) : QStringLiteral("-");
    };
    QX_DependsCache::feedText(QStringLiteral("consulted"));
    QX_DependsCache::feedText(QString::number(modGlobals::QXVersion()));
    QX_DependsCache::feedText(QX_LibGlobals::DB_DatabaseType());
    QX_DependsCache::feedText(classOf(QX_LibGlobals::QX_Application()));
    QX_DependsCache::feedText(classOf(QX_LibGlobals::QX_GetSQLObj()));
    QX_DependsCache::feedText(classOf(QX_LibGlobals::QX_GetCaptionObj()));
    QX_DependsCache::feedText(classOf(QX_LibGlobals::DB_Database()));
    QX_DependsCache::feedText(classOf(QX_LibGlobals::QX_Rule()));
    // The rules are fed in the order of the set, so a change of order gives another key just as a
    // change of class does.
    if (const QX_QueryRulesPtr rules = QX_LibGlobals::QX_QueryRules())
        for (const QX_IQueryRulePtr& rule : *rules) {
            QX_DependsCache::feedText(rule ? rule->Name() : QString());
            QX_DependsCache::feedText(classOf(rule));
        }
}

}  // namespace

// Completes the parents, turns them round into children, then finds by which fields each item can
// be broken down. Formula fields come last, because their sets are put together from those of the
// fields they use. Parents and children are worked out on every run; only the depends sets can
// come from the kept result.
void QX_Lib::finaliseDependancies(QX_DependsCache* kept)
{
    reportStatus(QStringLiteral("Calculating parameter dependencies"));
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    if (!fields)
        return;
    // Missing sets are made here, so that this can also be called apart from a full load; sets
    // that exist are added to.
    if (!QX_LibGlobals::QX_Parents())
        QX_LibGlobals::setQX_Parents(QX_Related::create());
    if (!QX_LibGlobals::QX_Children())
        QX_LibGlobals::setQX_Children(QX_Related::create());
    if (!QX_LibGlobals::QX_Depends())
        QX_LibGlobals::setQX_Depends(QX_Related::create());
    const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
    const QX_RelatedPtr children = QX_LibGlobals::QX_Children();
    const QX_RelatedPtr depends = QX_LibGlobals::QX_Depends();

    // Parents: each field also belongs to its parents' parents, however deep the hierarchy; passes
    // repeat until no set grows.
    for (bool grown = true; grown;) {
        grown = false;
        for (const QX_FieldPtr& field : *fields) {
            if (!field)
                continue;
            QX_FieldsPtr set = parents->AddNew(field->Name());
            children->AddNew(field->Name());
            const int before = set->Count();
            // A copy, since set grows inside the loop. With Region as parent of City and Country
            // as parent of Region, City's set grows from one field to two, which asks for another
            // pass.
            const QVector<QX_FieldPtr> direct(set->begin(), set->end());
            for (const QX_FieldPtr& parent : direct)
                if (parent)
                    set->Append(parents->item(parent->Name()), true);
            // Names already in a set are ignored when appended, so its count stops rising at some
            // point. That ends the passes even when two fields name each other as parent.
            grown = grown || set->Count() != before;
        }
    }

    // Children: a field is a child of every other dictionary field among its parents.
    for (const QX_FieldPtr& field : *fields) {
        if (!field)
            continue;
        // The set is there for each field, because the loop above made the missing ones.
        const QX_FieldsPtr set = parents->item(field->Name());
        for (const QX_FieldPtr& parent : *set) {
            // The parent is looked up again by name, so one that is not in the dictionary gets no
            // child. A field that has itself among its parents is not made its own child.
            const QX_FieldPtr other = parent ? fields->item(parent->Name()) : nullptr;
            if (other && !same(other->Name(), field->Name()))
                children->AddNew(other->Name())->Add(field, field->Name());
        }
    }

    // A result kept under the same inputs is used as it is.
    if (kept) {
        // Fed as late as this because the rules and the application's objects must be in place;
        // restore then looks up the finished key.
        feedConsulted();
        if (kept->restore(depends, fields))
            return;
    }

    // Dependencies: the rules are asked, with a probe enquiry broken down by every field without
    // formula, which of those break-downs they can deliver for the items they provide. Their scratch
    // is their own: the extraction scratch is left as it was, however the pass ends.
    struct KeepResources {
        rt::CollectionPtr found = QX_LibGlobals::QX_Resources();
        ~KeepResources() { QX_LibGlobals::setQX_Resources(found); }
    } keepResources;
    // Fields with a formula are left out, as they are fetched through other fields; they get their
    // sets at the end.
    auto breakBy = OP_Expressions::create();
    for (const QX_FieldPtr& field : *fields)
        if (field && !field->formula())
            breakBy->Add(modOPLib::OP_FormVariable(field->Name()), field->Name());
    // One probe serves all the questions: its break-downs stay, and its data are replaced before
    // each question.
    const OP_DescriptionPtr probe = modOPLib::OP_FormDescription(nullptr, nullptr, breakBy, nullptr);

    // out is the part of the probe that was found answerable, so its break-downs are the fields by
    // which the data can be split. No out means nothing is added.
    auto addDependencies = [&](const OP_ExpressionsPtr& data, const OP_DescriptionPtr& out) {
        if (!out)
            return;
        // The break-down's fields, keyed once, go to the set of every data item.
        auto byFields = QX_Fields::create();
        for (const OP_ExpressionPtr& by : *out->BreakBy()) {
            const OP_VariablePtr byVar = asVariable(by);
            if (const QX_FieldPtr byField = byVar ? byVar->Field() : nullptr)
                byFields->Add(byField, byField->Name());
        }
        for (const OP_ExpressionPtr& item : *data) {
            // A field that several rules provide collects the break-downs of them all in one set.
            if (const OP_VariablePtr var = asVariable(item))
                depends->AddNew(var->Name())->Append(byFields, true);
        }
    };

    // Newer dictionaries ask each rule once about all the items it provides. Up to version 20105
    // the rule set as a whole is asked instead, field by field.
    if (modGlobals::QXVersion() > 20105) {
        if (const QX_QueryRulesPtr rules = QX_LibGlobals::QX_QueryRules()) {
            for (const QX_IQueryRulePtr& rule : *rules) {
                // A rule that names no variables is generic, so there are no items to ask it
                // about.
                const OP_ExpressionsPtr vars = rule ? rule->Vars() : nullptr;
                if (!vars)
                    continue;
                auto data = OP_Expressions::create();
                for (const OP_ExpressionPtr& item : *vars) {
                    const OP_VariablePtr var = asVariable(item);
                    // Copies go into the probe, so that assessing it leaves the rule's own list
                    // alone. An item without a dictionary field has no set to fill and is skipped.
                    if (var && var->Field())
                        data->Add(var->Copy(), var->Name());
                }
                probe->setData(data);
                // Each question starts with an empty scratch, so nothing found for one rule can
                // colour the answer of the next.
                QX_LibGlobals::setQX_Resources(rt::Collection::create());
                OP_DescriptionPtr out;
                // The values start at "cannot answer". They are not looked at afterwards: whether
                // out was filled is what counts here.
                std::int32_t quality = QX_CANNOT_DO;
                std::int32_t cost = QX_COST_MAX;
                rule->AssessQuery(probe, out, quality, cost);
                addDependencies(probe->Data(), out);
                checkEvents();
            }
        }
    } else if (const QX_IQueryRulePtr planner = QX_LibGlobals::QX_Rule()) {
        for (const QX_FieldPtr& field : *fields) {
            if (!field || field->formula())
                continue;
            probe->setData(modOPLib::OP_FormExpressions(modOPLib::OP_FormVariable(field->Name())));
            QX_LibGlobals::setQX_Resources(rt::Collection::create());
            OP_DescriptionPtr out;
            std::int32_t quality = QX_CANNOT_DO;
            std::int32_t cost = QX_COST_MAX;
            planner->AssessQuery(probe, out, quality, cost);
            addDependencies(probe->Data(), out);
        }
    }

    // Formulas depend on what their variables depend on; a formula without variables on everything.
    reportStatus(QStringLiteral("Calculating dependencies for formulas"));
    for (const QX_FieldPtr& field : *fields) {
        if (!field || !field->formula())
            continue;
        auto vars = OP_Expressions::create();
        modOPLib::OP_GetListOfVariables(field->formula(), vars, false, false);
        const QX_FieldsPtr set = depends->AddNew(field->Name());
        if (vars->Count() == 0) {
            set->Append(fields, true);
            continue;
        }
        // The variables the formula is fetched through: the data of its expanded enquiry.
        OP_ExpressionsPtr output;
        OP_ExpressionsPtr breakByVars;
        OP_DescriptionPtr expanded;
        // Expanding a formula as an enquiry of its own shows which plain fields have to be fetched
        // for it, also where it uses fields that are formulas themselves.
        modExpand::KGUI_ExpandDesc(modOPLib::OP_FormDescription(modOPLib::OP_FormExpressions(field->formula()), nullptr,
                                                                 nullptr, nullptr),
                                   output, breakByVars, expanded);
        auto fetched = OP_Expressions::create();
        modOPLib::OP_GetListOfVariablesM(expanded->Data(), fetched, true, false);
        // The sets are joined, not intersected: if one variable can be split by Month and another
        // by Region, the formula gets both.
        for (const OP_ExpressionPtr& item : *fetched) {
            const OP_VariablePtr var = asVariable(item);
            if (const QX_FieldPtr varField = var ? var->Field() : nullptr)
                set->Append(depends->item(varField->Name()), true);
        }
    }
    // Reached only when the whole pass went through; an error on the way leaves no half-finished
    // result to be taken up later.
    if (kept)
        kept->store(depends, fields);
}

void QX_Lib::QX_LoadCategories(const RecordsetPtr& rs)
{
    if (!QX_LibGlobals::QX_Categories())
        QX_LibGlobals::setQX_Categories(QX_Related::create());
    const QX_RelatedPtr categories = QX_LibGlobals::QX_Categories();
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    if (!rs)
        return;
    while (!rs->Eof()) {
        // The category gets its set even when the row names a field the dictionary lacks; only the
        // field is left out then.
        const QX_FieldsPtr set = categories->AddNew(text(rs->value(QStringLiteral("Category"))));
        if (const QX_FieldPtr field = fields ? fields->item(text(rs->value(QStringLiteral("Field")))) : nullptr)
            set->Add(field, field->Name());
        rs->MoveNext();
    }
}

// ---- Commands and rules ------------------------------------------------------------------------------

void QX_Lib::QX_LoadCommands(const RecordsetPtr& rs)
{
    if (!rs)
        return;
    // Existing collections are kept and added to, so commands and objects registered before this
    // load stay.
    if (!QX_LibGlobals::QX_Commands())
        QX_LibGlobals::setQX_Commands(rt::Collection::create());
    if (!QX_LibGlobals::QX_CommandObjects())
        QX_LibGlobals::setQX_CommandObjects(rt::Collection::create());
    const rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
    const rt::CollectionPtr objects = QX_LibGlobals::QX_CommandObjects();

    const auto& columns = rs->Fields();
    // Counts the columns Type_Param1, Type_Param2 and so on up to the first gap: with 1, 2 and 4
    // present the count is 2. It stops at 100.
    int typeColumns = 0;
    while (typeColumns < 100 && columns->Exists(QStringLiteral("Type_Param") + QString::number(typeColumns + 1)))
        ++typeColumns;
    // An optional column. The index -1 that stands in for it is not used, because reading it
    // depends on the same flag.
    const bool hasRemote = columns->Exists(QStringLiteral("IsRemote"));
    if (rs->Eof())
        return;
    // The columns are found once, by name, for all the rows.
    const int nameColumn = rs->columnIndex(QStringLiteral("command"));
    const int captionColumn = rs->columnIndex(QStringLiteral("Command_Desc"));
    const int objectColumn = rs->columnIndex(QStringLiteral("CommandObject"));
    const int remoteColumn = hasRemote ? rs->columnIndex(QStringLiteral("IsRemote")) : -1;
    QVector<int> typeColumn;
    for (int i = 1; i <= typeColumns; ++i)
        typeColumn << rs->columnIndex(QStringLiteral("Type_Param") + QString::number(i));

    while (!rs->Eof()) {
        auto command = QX_Command::create();
        command->Name = text(rs->value(nameColumn));
        command->Caption = text(rs->value(captionColumn));
        command->objectName = text(rs->value(objectColumn));
        command->Enabled = true;
        // Parsed rows may name commands: the kept dependencies are keyed on them too.
        QX_DependsCache::feedText(QStringLiteral("command ") + command->Name + QLatin1Char(' ') + command->objectName);
        // Commands with the same object name share one object, made for the first of them. A
        // command whose object cannot be made is still listed, but disabled; the next command
        // naming that object tries again.
        if (!blank(command->objectName) && !objects->Exists(command->objectName)) {
            if (const rt::ObjectPtr obj = createByClassName(command->objectName))
                objects->Add(rt::Variant(obj), command->objectName);
            else
                command->Enabled = false;
        }
        if (hasRemote) {
            const rt::Variant remote = rs->value(remoteColumn);
            // Both 1 and -1 count as remote, whichever way the database writes True; Null, Empty
            // and 0 do not.
            command->isRemote = !remote.isNull() && !remote.isEmpty() && remote.toDouble() != 0;
        }
        for (int i = 1; i <= typeColumns; ++i) {
            // The types end at the first blank one, so a value behind a gap is not read.
            // Parameters count from 1 and typeColumn from 0, hence i - 1.
            const rt::Variant type = rs->value(typeColumn[i - 1]);
            if (blank(type))
                break;
            command->ParmTypes->Add(rt::Variant(type.toString()));
            QX_DependsCache::feedText(type.toString());
        }
        // The later row wins, also over a command of the same name from an earlier load. It has to
        // be removed first, as the name is the key.
        if (!command->Name.isEmpty() && commands->Exists(command->Name))
            commands->Remove(rt::Variant(command->Name));
        commands->Add(rt::Variant(command), command->Name);
        rs->MoveNext();
    }
}

void QX_Lib::QX_LoadQueryRules(RecordsetPtr& rs)
{
    ReleaseAtExit releaseAtExit{rs};
    const QString source = QStringLiteral("QX_Lib::CreateQueryRules");
    const QX_QueryRulesPtr rules = QX_QueryRules::create(QStringLiteral("All"));
    // A fresh set replaces that of an earlier load before the first row is read, so rules of two
    // dictionaries do not mix.
    QX_LibGlobals::setQX_QueryRules(rules);
    QStringList tableRules;
    rt::CollectionPtr columns;

    while (rs && !rs->Eof()) {
        const rt::CollectionPtr attributes = rowAttributes(*rs, &columns);
        const QString className = text(attributes->Item(QStringLiteral("Class")));
        const rt::ObjectPtr obj = createByClassName(className);
        // A rule named in the table is required, so a class that cannot be made ends the load. The
        // standard rules further down are passed over in that case.
        if (!obj)
            rt::raise(10201, source, QStringLiteral("Cannot create object of class ") + className);
        const QX_IQueryRulePtr rule = std::dynamic_pointer_cast<QX_IQueryRule>(obj);
        if (!rule)
            rt::raise(10202, source,
                      QStringLiteral("Class ") + className + QStringLiteral(" does not contain expected public member QueryRule"));
        const QString name = text(attributes->Item(QStringLiteral("QueryRule")));
        rule->setName(name);
        if (blank(name))
            rt::raise(10203, source, QStringLiteral("Query Rule name must not be blank"));
        rules->Add(rule, name);
        rule->Initialise(attributes);
        // Remembered for the standard rules below: a name used in the table, in any case, keeps
        // the standard rule of that name out.
        tableRules << name;
        checkEvents();
        rs->MoveNext();
    }

    // The standard rules, each unless the table used its name. Their classes come with the query
    // planner's rules: a class that is not registered yet is left out.
    static const char* const standard[] = {"QX_QR_DoubleDesc", "QX_QR_Aggr", "QX_QR_At",
                                           "QX_QR_LJoin",      "FN_Sum",     "FN_LastYear"};
    for (const char* s : standard) {
        const QString name = QLatin1String(s);
        if (tableRules.contains(name, Qt::CaseInsensitive))
            continue;
        rt::ObjectPtr obj;
        if (name == QLatin1String("QX_QR_DoubleDesc") || name == QLatin1String("QX_QR_At")) {
            // Made directly from this library's own classes.
            const QString progId = QStringLiteral("Zant_Lib.") + name;
            if (rt::ComponentRegistry::instance().isRegistered(progId))
                rt::tryRun([&] { obj = rt::ComponentRegistry::instance().create(progId); });
        } else {
            obj = createByClassName(name);
        }
        const QX_IQueryRulePtr rule = std::dynamic_pointer_cast<QX_IQueryRule>(obj);
        if (!rule)
            continue;
        rule->setName(name);
        // A standard rule has no row in the table, so it gets an empty collection, which the
        // contract of Initialise allows for.
        rt::tryRun([&] { rule->Initialise(rt::Collection::create()); });
        if (!rules->item(name))
            rules->Add(rule, name);
    }
}

// ---- Login -------------------------------------------------------------------------------------------

QString QX_Lib::QX_HashPassword(const QString& password)
{
    const QString source = QStringLiteral("QX_Lib::QX_HashPassword");
    refuseNul(password, source);
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A count of 0 asks for the method's default cost, and passing no random bytes lets the
    // library fetch its own, so two hashes of one password differ.
    if (!crypt_gensalt_rn(kHashPrefix, 0, nullptr, 0, setting, int(sizeof setting)))
        rt::raise(rt::errInvalidCall, source, QStringLiteral("Cannot make a password salt"));
    // crypt_data is tens of kilobytes, too much to put on the stack lightly. make_unique clears
    // it, as crypt_r needs before first use, and a work area per call keeps threads apart.
    auto data = std::make_unique<crypt_data>();
    QByteArray clear = password.toUtf8();
    const char* hash = crypt_r(clear.constData(), setting, data.get());
    // The hash lies inside data, so it must be copied before data is wiped. The library may report
    // failure by a text that begins with '*' instead of a null pointer; both become an empty
    // result.
    const QString result = hash && hash[0] != '*' ? QString::fromLatin1(hash) : QString();
    // explicit_bzero is used because a plain memset on memory that is not read again may be
    // optimised away. Wiping comes before the error below, so a failed hash leaves no clear text
    // either.
    explicit_bzero(clear.data(), size_t(clear.size()));
    explicit_bzero(data.get(), sizeof(crypt_data));
    if (result.isEmpty())
        rt::raise(rt::errInvalidCall, source, QStringLiteral("Cannot hash the password"));
    return result;
}

bool QX_Lib::QX_VerifyPassword(const QString& password, const QString& storedHash)
{
    refuseNul(password, QStringLiteral("QX_Lib::QX_VerifyPassword"));
    // Stored text without the hash prefix does not match here, even if it equals the password.
    // Comparing clear text is left to QX_LoadUser.
    if (!isHashed(storedHash))
        return false;
    auto data = std::make_unique<crypt_data>();
    QByteArray clear = password.toUtf8();
    const QByteArray stored = storedHash.toLatin1();
    // The stored hash serves as the setting: it begins with the method, the cost and the salt.
    // Hashing the right password with these gives the whole stored text again.
    const char* hash = crypt_r(clear.constData(), stored.constData(), data.get());
    const bool ok = hash && hash[0] != '*' && sameBytes(QByteArray(hash), stored);
    explicit_bzero(clear.data(), size_t(clear.size()));
    explicit_bzero(data.get(), sizeof(crypt_data));
    return ok;
}

void QX_Lib::QX_LoadUser(const QString& userId, const QString& password)
{
    // Writes the filter and the user together. Both calls come after the checks, so a refused
    // login leaves the entries of an earlier one unchanged.
    auto publish = [&](const OP_ExpressionsPtr& filter) {
        modGlobals::SetGlobalEntry(QStringLiteral("userFilter"), filter);
        modGlobals::SetGlobalEntry(QStringLiteral("userId"), OP_Pair::create(QStringLiteral("userId"), userId));
    };

    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    if (!objects || !objects->item(QStringLiteral("ZuRez_Users"))) {
        // No users table: nobody is checked, unless the database asks for logins, which then cannot
        // succeed.
        if (loginRequired())
            refuseUnknownUser(userId);
        publish(OP_Expressions::create());
        return;
    }
    if (blank(userId))
        rt::raise(15442, QString(), QStringLiteral("Please enter user name and password"));

    const DatabasePtr db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_Lib::QX_LoadUser"));
    // The identifier goes in as a bound value; the database finds the row as it compares identifiers.
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Users WHERE UserId = ?"),
                                        dao::Params{rt::Variant(userId)}, dao::dbOpenSnapshot);
    ReleaseAtExit releaseAtExit{rs};
    if (rs->Eof())
        refuseUnknownUser(userId);
    const QString stored = text(rs->value(QStringLiteral("password")));
    const QString filterText = text(rs->value(QStringLiteral("UserFilter")));
    // Closed here and not at the end, so that no snapshot of the users table is open when the
    // password may be updated below. The guard then finds the variable empty.
    release(rs);

    // Stored hashes are checked by the hash; a clear-text password of an older database exactly.
    refuseNul(password, QStringLiteral("QX_Lib::QX_LoadUser"));
    const bool hashed = isHashed(stored);
    // While logins are required a blank stored password is no credential: it matches nothing.
    const bool noCredential = stored.trimmed().isEmpty() && loginRequired();
    const bool matches = !noCredential && (hashed ? QX_VerifyPassword(password, stored)
                                                  : sameBytes(stored.toUtf8(), password.toUtf8()));
    if (!matches)
        rt::raise(15443, QString(), QStringLiteral("Incorrect password"));

    OP_ExpressionPtr clause;
    bool parsed = false;
    // Three outcomes count as not parsed: a raised error, a false answer and a missing clause. The
    // login is then refused, because letting the user in would mean working without the filter.
    try {
        OP_Parse parser;
        parser.Initialise(filterText);
        parsed = parser.FixedClause(clause) && clause;
    } catch (const rt::RuntimeError&) {
        parsed = false;
    }
    if (!parsed)
        rt::raise(15444, QString(), QStringLiteral("Unable to parse filter for user ") + userId);

    // A clear-text password is replaced by its hash at its first successful use; a database that
    // cannot be written keeps it (the login still succeeds).
    if (!hashed && !stored.isEmpty()) {
        // Placed after the filter check, so only a login that goes through changes the row. The
        // new text starts with the hash prefix, so the next login takes the hash branch and does
        // not come here.
        rt::tryRun([&] {
            db->Execute(QStringLiteral("UPDATE ZuRez_Users SET password = ? WHERE UserId = ?"),
                        dao::Params{rt::Variant(QX_HashPassword(password)), rt::Variant(userId)});
        });
    }

    // A clause without arguments is a filter without conditions and is published as an empty list.
    const OP_ExpressionsPtr items = clause->Arguments();
    publish(items ? items : OP_Expressions::create());
}

void QX_Lib::QX_MendUserFilters(const DatabasePtr& db)
{
    if (!db)
        return;
    // Mending is an extra at opening: a database without a users table, or one that cannot be
    // written, still opens.
    rt::tryRun([&] {
        // Counted first: an opening that has nothing to mend takes no write lock.
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ZuRez_Users WHERE UserFilter IS NULL"),
                                            dao::dbOpenSnapshot);
        ReleaseAtExit releaseAtExit{rs};
        const bool needed = !rs->Eof() && rs->value(0).toLong() > 0;
        // The count is closed before the update writes to the same table. Null then becomes '()',
        // a list without conditions, because QX_LoadUser has to be able to parse this column.
        release(rs);
        if (needed)
            db->Execute(QStringLiteral("UPDATE ZuRez_Users SET UserFilter = '()' WHERE UserFilter IS NULL"));
    });
}

namespace {

// The logged-in user's filter items (the registry entry "userFilter", made empty when missing).
OP_ExpressionsPtr userFilter()
{
    const QString key = QStringLiteral("userFilter");
    auto filter = std::dynamic_pointer_cast<OP_Expressions>(modGlobals::GetGlobalObject(key));
    // No entry means that nobody has logged in yet. An empty list is registered then, and
    // filterFor takes it as no restriction.
    if (!filter) {
        filter = OP_Expressions::create();
        modGlobals::SetGlobalEntry(key, filter);
    }
    return filter;
}

// The names of the variables an enquiry names anywhere, formulas walked to their fields.
QSet<QString> variablesNamed(const OP_DescriptionPtr& desc)
{
    auto vars = OP_Expressions::create();
    for (auto pos : {OP_Description::DataPos, OP_Description::FixedPos, OP_Description::BreakByPos,
                     OP_Description::SortPos})
        modOPLib::OP_GetListOfVariables(desc->position(pos), vars, true, true);
    QSet<QString> names;
    for (const OP_ExpressionPtr& item : *vars)
        if (const OP_VariablePtr v = asVariable(item))
            names.insert(v->Name().toCaseFolded());
    return names;
}

// The names of the variables of a dictionary object's first unique key (its rows' entity).
QStringList keyOf(const DB_ObjectPtr& object)
{
    QStringList names;
    const rt::CollectionPtr uids = object ? object->Uids() : nullptr;
    // Only the first unique key counts. An object without one gives an empty list, which the
    // callers read as an unknown entity.
    const rt::Variant first = uids && uids->Count() > 0 ? uids->Item(1) : rt::Variant();
    const auto key = first.isObject() ? std::dynamic_pointer_cast<OP_Expressions>(first.toObject()) : nullptr;
    if (key)
        for (const OP_ExpressionPtr& item : *key)
            if (const OP_VariablePtr v = asVariable(item))
                names << v->Name();
    return names;
}

// True when the object holds the variable and its rows are rows of entities reached.
bool heldByReached(const DB_ObjectPtr& object, const QString& variable, const QSet<QString>& reached)
{
    if (!object || !object->Fields() || !object->Fields()->ContainsKey(variable))
        return false;
    const QStringList key = keyOf(object);
    // Without this test an object that has no key would pass the loop below with nothing checked.
    if (key.isEmpty())
        return false;
    // Every part of the key has to be reached: a table keyed by Order and Line does not count when
    // just Order is reached, since its rows are finer than that.
    for (const QString& name : key)
        if (!reached.contains(name.toCaseFolded()))
            return false;
    return true;
}

// The entities an enquiry's rows can be joined to: its entity fields, the entities of the objects
// that hold its other fields and, from each, the entities the dictionary names as its parents, and
// theirs.
QSet<QString> entitiesReached(const QSet<QString>& names)
{
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    QSet<QString> reached;
    QStringList todo;
    // An entity is queued the first time it is met and not again, so parents that name each other
    // cannot keep the search going. The set holds folded names, the queue the names as written.
    auto reach = [&](const QString& name) {
        const QString key = name.toCaseFolded();
        if (!reached.contains(key)) {
            reached.insert(key);
            todo << name;
        }
    };
    for (const QString& name : names) {
        const QX_FieldPtr field = fields ? fields->item(name) : nullptr;
        if (field && field->IsEntity()) {
            reach(name);
            continue;
        }
        // Each object that holds the field adds its key. If Amount is held by a table keyed by
        // Order, and Customer is a parent of Order, both Order and Customer are reached.
        if (objects)
            for (const DB_ObjectPtr& object : *objects)
                if (object && object->Fields() && object->Fields()->ContainsKey(name))
                    for (const QString& k : keyOf(object))
                        reach(k);
    }
    while (!todo.isEmpty()) {
        // Taken from the end because that is cheap; the order does not matter, as the result is a
        // set.
        const QString entity = todo.takeLast();
        if (const QX_FieldsPtr up = parents ? parents->item(entity) : nullptr)
            for (const QX_FieldPtr& parent : *up)
                if (parent)
                    reach(parent->Name());
    }
    return reached;
}

// True when a filter on the variable can restrict the enquiry's rows: the enquiry names it, or its
// rows reach the variable (an entity) or an object whose rows hold it.
bool filterReaches(const QString& variable, const QSet<QString>& names, const QSet<QString>& reached)
{
    const QString key = variable.toCaseFolded();
    if (names.contains(key) || reached.contains(key))
        return true;
    // Finds filters on a field that is no entity itself: one on Region applies when Customer is
    // reached and a table keyed by Customer holds Region.
    if (const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects())
        for (const DB_ObjectPtr& object : *objects)
            if (heldByReached(object, variable, reached))
                return true;
    return false;
}

// The filter items that apply to an enquiry: those on variables its data reach. Data that have no
// way to a filtered field (the product catalogue, the staff, time slots, lists of values, the
// program's own menus and settings for a filter on a customer's field) are not the filter's to
// restrict and are read whole.
OP_ExpressionsPtr filterFor(const OP_DescriptionPtr& work, const OP_ExpressionsPtr& filter)
{
    // The common case of a user without a filter ends here, without walking the dictionary.
    if (filter->Count() == 0)
        return filter;
    const QSet<QString> names = variablesNamed(work);
    const QSet<QString> reached = entitiesReached(names);
    auto kept = OP_Expressions::create();
    for (const OP_ExpressionPtr& item : *filter) {
        const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
        // The variable is looked for as the first argument of the condition, as Region is in
        // Region = 'North'. A condition built in another way counts as being on no variable.
        const OP_VariablePtr v = args ? asVariable(args->item(1)) : nullptr;
        // An item on no variable cannot be judged: it is kept, as every item was before.
        if (!v || filterReaches(v->Name(), names, reached))
            kept->AddFast(item);
    }
    return kept;
}

// True when the enquiry, without the user's filter, finds a rule to answer it.
bool reportableUnfiltered(const OP_DescriptionPtr& desc, const QX_IQueryRulePtr& planner)
{
    bool reportable = false;
    rt::tryRun([&] {
        // Goes through the steps of the extraction again without the filter and asks only for an
        // assessment, so no object is made. The scratch starts empty, so nothing from the refused
        // plan is carried over. An error on the way counts as not reportable.
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        OP_ExpressionsPtr output;
        OP_ExpressionsPtr breakByVars;
        OP_DescriptionPtr expanded;
        modExpand::KGUI_ExpandDesc(modOPLib::NormaliseDescription(desc), output, breakByVars, expanded);
        modOPLib::OP_AssignFieldNames(expanded);
        OP_DescriptionPtr out;
        std::int32_t quality = QX_CANNOT_DO;
        std::int32_t cost = QX_COST_MAX;
        planner->AssessQuery(expanded, out, quality, cost);
        // A usable quality is not enough: the rule must also deliver at least one data item.
        reportable = QX_QueryRules::usable(quality) && out && out->Data()->Count() > 0;
    });
    return reportable;
}

}  // namespace

void QX_Lib::QX_ExtractData(const OP_DescriptionPtr& desc, const QString& dboClassName,
                            const OP_ExpressionsPtr& fieldsList, std::shared_ptr<DB_Object>& dbo, bool ListNulls)
{
    const QString source = QStringLiteral("QX_Lib::QX_ExtractData");
    if (!desc)
        rt::raise(rt::errObjectNotSet, source);
    const auto tracer = EnterTracer(QStringLiteral("QX_Lib"), QStringLiteral("QX_ExtractData"),
                                    desc->toString() + QStringLiteral(", ") + dboClassName);
    // Each extraction starts with its own scratch, and the caller's result is cleared first, so an
    // error cannot leave the object of an earlier enquiry in its place.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    dbo.reset();

    // This changes the caller's own description, before the working one is made from it.
    if (ListNulls)
        modExpand::CompleteBreakBy(desc);
    // The filter goes into work and not into desc. reportableUnfiltered depends on that, as it
    // plans desc again to see whether the filter was the obstacle.
    const OP_DescriptionPtr work = modOPLib::NormaliseDescription(desc);

    // The user's filter restricts every extraction of data it reaches; the planner refuses a plan that
    // leaves it out, so that such an enquiry shows nothing rather than rows outside the filter.
    const OP_ExpressionsPtr filter = filterFor(work, userFilter());
    if (filter->Count() > 0) {
        // A new list, with the enquiry's own conditions in front. The filter's items are copied
        // into it, because the registered filter has to serve later extractions unchanged.
        auto fixed = OP_Expressions::create();
        fixed->Append(modExpand::FixedOf(work), false);
        for (const OP_ExpressionPtr& item : *filter)
            fixed->AddFast(item ? item->Copy() : nullptr);
        work->setFixed(modOPLib::OP_NormaliseFixed(fixed));
        // Tells the rules which conditions a plan has to respect. It gets the items that apply to
        // this enquiry, not the user's whole filter.
        QX_QueryRules::setBoundary(filter);
    }

    setAction(tracer, QStringLiteral("Expanding the enquiry"));
    OP_ExpressionsPtr output;
    OP_ExpressionsPtr breakByVars;
    OP_DescriptionPtr expanded;
    modExpand::KGUI_ExpandDesc(work, output, breakByVars, expanded);
    // A caller that passes no list gets the same checks at the end, on a local one. Those checks
    // go by position: the break-down columns are taken to stand first.
    const OP_ExpressionsPtr columns = fieldsList ? fieldsList : OP_Expressions::create();
    columns->Append(output, false);

    if (ListNulls) {
        // Break-by fields that list nulls are asked for as data too, once.
        const OP_ExpressionsPtr data = expanded->Data();
        const OP_ExpressionsPtr byItems = expanded->BreakBy();
        for (const OP_ExpressionPtr& item : *byItems) {
            const OP_VariablePtr b = asVariable(item);
            const QX_FieldPtr field = b ? b->Field() : nullptr;
            if (!field || !field->ShowNull())
                continue;
            bool present = false;
            // The item's text is compared with the field's name, so a field that was already asked
            // for is not fetched twice.
            for (const OP_ExpressionPtr& d : *data)
                present = present || OP_Expression::textOf(d).compare(b->Name(), Qt::CaseInsensitive) == 0;
            if (!present)
                data->AddFast(b);
        }
    }

    setAction(tracer, QStringLiteral("Planning the enquiry"));
    const QX_IQueryRulePtr planner = QX_LibGlobals::QX_Rule();
    if (!planner)
        rt::raise(15205, QString(), QStringLiteral("Cannot report ") + expanded->toString());
    DB_ObjectPtr planned;
    try {
        // A planner that returns nothing is treated as a refusal and raised inside the try, so the
        // handler below can explain it in the same way.
        planned = planner->TranslateQuery(expanded);
        if (!planned)
            rt::raise(15205, QString(), QStringLiteral("Cannot report ") + expanded->toString());
    } catch (const rt::RuntimeError& e) {
        // Refused only because the user's filter cannot be applied to it: the user is told which filter.
        if (e.number() != 15205 || filter->Count() == 0 || !reportableUnfiltered(desc, planner))
            throw;
        // Only a refusal that would not have happened without the filter gets here; other errors
        // travel on unchanged. The planner's own text stays in front, followed by the filter that
        // stood in the way.
        rt::raise(15205, QString(), e.description() + QLatin1String(QX_Lib::WithinUsersFilter) + OP_Expression::textOf(OP_List::create(filter)));
    }
    // Counted on the expanded enquiry, since expansion may change the break-downs; the column
    // check below starts from this number.
    setNumBreakDowns(expanded->BreakBy()->Count());

    setAction(tracer, QStringLiteral("Converting the planned object"));
    const DB_IDatabasePtr service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, source);
    // The plan is the rules' own object; the service turns it into the class the caller asked for,
    // and later steps look at that result alone.
    dbo = service->toDBObject(planned, dboClassName, QString());
    if (!dbo)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No object of class ") + dboClassName + QStringLiteral(" was made"));

    // Columns the result does not deliver are dropped; a missing break-down is an error.
    QSet<QString> delivered;
    // Collects the column names the object really has, folded. A field without a DBName delivers
    // no column and is left out.
    for (const OP_ExpressionPtr& item : *dbo->Fields())
        if (const OP_VariablePtr v = asVariable(item); v && !blank(v->DBName()))
            delivered.insert(OP_Values::plainText(v->DBName()).toCaseFolded());
    QStringList missing;
    int numBreakDowns = NumBreakDowns();
    // The index moves on only when a column stays. Removing column i brings the next one to the
    // same place, and it has to be looked at too.
    for (int i = 1; i <= columns->Count();) {
        auto vars = OP_Expressions::create();
        modOPLib::OP_GetListOfVariables(columns->item(i), vars, true, true);
        OP_VariablePtr offending;
        for (const OP_ExpressionPtr& item : *vars) {
            const OP_VariablePtr v = asVariable(item);
            // One variable is enough to drop a column: a formula of two fields cannot be computed
            // when either of them is not delivered.
            if (v && (blank(v->DBName()) || !delivered.contains(OP_Values::plainText(v->DBName()).toCaseFolded()))) {
                offending = v;
                break;
            }
        }
        if (!offending) {
            ++i;
            continue;
        }
        columns->Remove(i);
        // Lowering the count keeps it in step with the list. With break-downs A and B before
        // column X, dropping B leaves 1, so X, now second, is judged as an ordinary column and
        // would be dropped without an error.
        if (i <= numBreakDowns) {
            --numBreakDowns;
            missing << modOPLib::OP_GetCaption(offending);
        }
    }
    // Stored before the error is raised. The missing break-downs were gathered first, so one
    // message can name them all.
    setNumBreakDowns(numBreakDowns);
    if (!missing.isEmpty())
        rt::raise(17800, source, QStringLiteral("Cannot provide requested breakdown by ") + missing.join(QStringLiteral(", ")));
}
