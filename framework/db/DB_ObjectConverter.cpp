/*
 * Turns a logical database object into a query text, a view, a table or a record set, or drops it.
 * toDBObject checks the request and picks the conversion; toView, toTable and the join code call
 * it again for the form they need first, so conversions chain. SQL for joins comes from joinQuery,
 * or for full joins from unionChainQuery or fullJoinStatement, as the dialect's table says. What a
 * query or view reads is put in its uses, which keeps temporary objects alive as long as something
 * names them. The connection is held weakly and locked at each use, so a call after it has gone
 * raises 18100.
 */
#include "framework/db/DB_ObjectConverter.h"

#include "common/Proc.h"
#include "datalib/engine/DB_FullJoin.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/clsTracer.h"
#include "framework/db/DB_Dialect.h"
#include "framework/db/DB_IConnectionState.h"
#include "framework/db/DB_KeyTables.h"
#include "framework/db/DB_SQLRenderer.h"
#include "framework/db/DB_TempNames.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"

#include <QSet>

namespace {

const QString kJoinSource = QStringLiteral("clsDatabase::toDbObject");

bool blank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::Framework); }
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// A blank DBName comes out as an empty string, so callers need to test only isEmpty.
QString dbNameOf(const OP_Variable& var) { return blank(var.DBName()) ? QString() : var.DBName().toString(); }

// A name of an object or column as it goes into a statement: bare when it is a plain identifier, else
// quoted for the dialect; a name that cannot be written safely raises 5 before any statement runs.
QString sqlName(const QString& name) { return DB_Object::sqlName(name); }

// Whether text names a column of the object called name ("name." or "[name]." at its start).
bool namesColumnOf(const QString& text, const QString& name)
{
    return text.startsWith(name + QLatin1Char('.'), Qt::CaseInsensitive)
           || text.startsWith(QLatin1Char('[') + name + QStringLiteral("]."), Qt::CaseInsensitive);
}

// Whether text holds a column of the object called name, as a whole name ("Plan." is not found in
// "Com_Plan.x").
bool mentions(const QString& text, const QString& name)
{
    for (const QString& needle : {name + QLatin1Char('.'), QLatin1Char('[') + name + QStringLiteral("].")}) {
        qsizetype at = 0;
        while ((at = text.indexOf(needle, at, Qt::CaseInsensitive)) >= 0) {
            // The character before the hit decides: a letter, digit, "_" or "." there means the
            // hit is the tail of a longer or qualified name, and the search moves on by one
            // character.
            if (at == 0 || !(identChar(text[at - 1]) || text[at - 1] == QLatin1Char('.')))
                return true;
            ++at;
        }
    }
    return false;
}

// A reference "Item.Column" in an SQL text.
struct ColumnRef {
    // The range is half open: end is the position after the last character, so end - start is the
    // length to replace. For "A.x" at position 4 these are 4 and 7.
    qsizetype start = 0;
    qsizetype end = 0;
    QString item;
    QString column;
};

// A name at i: a word of letters, digits and "_", or a bracketed name; gives its end (or i).
qsizetype readName(const QString& text, qsizetype i, QString& name)
{
    // The name comes back without its brackets, the end position includes them: "[My Col]" at 0
    // gives "My Col" and 8. A bracket that is not closed gives i itself, which the caller reads as
    // "no name here".
    if (i < text.size() && text[i] == QLatin1Char('[')) {
        const qsizetype close = text.indexOf(QLatin1Char(']'), i);
        if (close < 0)
            return i;
        name = text.mid(i + 1, close - i - 1);
        return close + 1;
    }
    qsizetype j = i;
    while (j < text.size() && identChar(text[j]))
        ++j;
    name = text.mid(i, j - i);
    return j;
}

// The references to columns of the named items, outside quoted texts.
QVector<ColumnRef> columnRefs(const QString& text, const QStringList& items)
{
    QVector<ColumnRef> refs;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // A doubled quote needs no case of its own: 'it''s' is skipped as two quoted texts that
        // touch, from 0 to 3 and from 4 to 6. A quote without a partner skips the rest of the
        // text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(c, i + 1);
            i = close < 0 ? text.size() : close + 1;
            continue;
        }
        // A name may start only where no name character and no "." stands before it. In "x.A.c"
        // the A is therefore not taken as an item, as it is itself a part of x.
        const bool boundary = i == 0 || !(identChar(text[i - 1]) || text[i - 1] == QLatin1Char('.'));
        if (!boundary || !(identChar(c) || c == QLatin1Char('['))) {
            ++i;
            continue;
        }
        QString item;
        const qsizetype afterItem = readName(text, i, item);
        if (afterItem == i) {
            ++i;
            continue;
        }
        // With the items {A}, "Sum(A.x)+B.y" gives one reference, 4 to 7. "Sum" is read as a name
        // but has no "." after it, and B is not among the items; in both cases the scan goes on
        // after the name that was read.
        if (afterItem < text.size() && text[afterItem] == QLatin1Char('.') && items.contains(item, Qt::CaseInsensitive)) {
            QString column;
            const qsizetype afterColumn = readName(text, afterItem + 1, column);
            // An item name and "." without a column name after it, as in "A.*", is no reference.
            if (afterColumn > afterItem + 1) {
                refs.push_back({i, afterColumn, item, column});
                i = afterColumn;
                continue;
            }
        }
        i = afterItem;
    }
    return refs;
}

OP_VariablePtr copyOf(const OP_VariablePtr& var) { return std::static_pointer_cast<OP_Variable>(var->Copy()); }

// A copy of a field whose column is the object's own: DBName (its Name when blank) under objectName.
void addRebased(const OP_ExpressionsPtr& target, const OP_VariablePtr& var, const QString& objectName)
{
    // The request keeps its own field; only the copy is changed. A field with DBName Total added
    // for an object V gets the text V.Total and the key Total.
    auto copy = copyOf(var);
    if (blank(copy->DBName()))
        copy->setDBName(rt::Variant(copy->Name()));
    const QString dbName = copy->DBName().toString();
    copy->setComputeExpr(sqlName(objectName) + QLatin1Char('.') + sqlName(dbName));
    target->Add(copy, dbName);
}

void addRebasedFields(const DB_Object& target, const DB_Object& source)
{
    // The target's name goes into each column text, so it must be set before this is called.
    // Entries that are not variables are left out.
    for (const OP_ExpressionPtr& f : *source.Fields())
        if (auto var = std::dynamic_pointer_cast<OP_Variable>(f))
            addRebased(target.Fields(), var, target.Name());
}

DB_ObjectsPtr usesOf(const DB_ObjectsPtr& objects)
{
    // The result is a new collection that shares the objects, so later additions to one list do
    // not show in the other. A missing collection gives an empty one.
    auto uses = DB_Objects::create();
    if (objects)
        for (const DB_ObjectPtr& o : *objects)
            if (o)
                uses->Add(o, o->Name());
    return uses;
}

}  // namespace

// What joinParts works out for a join: the text after FROM, and the join conditions for the WHERE
// clause. The conditions stay empty for nested left joins, which carry them in their ON parts. The
// two name lists are filled for nested left joins only; a name in disconnected means that from
// lacks that item and cannot be used as it is.
struct DB_ObjectConverter::JoinParts {
    QString from;
    QString conditions;
    QStringList connected;
    QStringList disconnected;
};

DB_ObjectConverter::DB_ObjectConverter(std::weak_ptr<DB_IConnectionState> connection) : connection_(std::move(connection)) {}

DB_ObjectConverter::~DB_ObjectConverter() = default;

std::shared_ptr<DB_IConnectionState> DB_ObjectConverter::connection() const
{
    auto c = connection_.lock();
    if (!c)
        rt::raise(18100, QStringLiteral("DB_IDatabase_toDBObject"), QStringLiteral("No database is open"));
    return c;
}

// Looked up at each call, so that it follows the type the connection reports at that moment.
const DB_Dialect& DB_ObjectConverter::dialect() const { return DB_Dialect::forType(connection()->databaseType()); }

QString DB_ObjectConverter::sql(const OP_ExpressionPtr& ex)
{
    // A renderer installed for the whole library goes first, and this is asked again at each call.
    // The converter's own is made when first needed and then kept.
    if (auto installed = QX_LibGlobals::QX_GetSQLObj())
        return installed->toString(ex);
    if (!ownRenderer_)
        ownRenderer_ = std::make_shared<DB_SQLRenderer>(connection_);
    return ownRenderer_->toString(ex);
}

QString DB_ObjectConverter::tempName(const QString& prefix)
{
    auto c = connection();
    return DB_TempNames::Name(prefix, c->connectionSuffix(), c->nextTempNumber());
}

QString DB_ObjectConverter::derivedTableName()
{
    // The name takes the number before the one just drawn, but the counter still moves on, so two
    // derived tables differ: with the counter at 6 the first draws 7 and uses 6, the next draws 8
    // and uses 7.
    auto c = connection();
    return DB_TempNames::Name(DB_TempNames::queryPrefix(), c->connectionSuffix(), c->nextTempNumber() - 1);
}

QString DB_ObjectConverter::filePath() const { return dao::ConnectString(connection()->connectString()).value(QStringLiteral("DATABASE")); }

void DB_ObjectConverter::execute(const QString& statement) { connection()->executeStatement(statement); }

std::shared_ptr<dao::Database> DB_ObjectConverter::workDatabase() const
{
    auto work = connection()->workDatabase();
    if (!work)
        rt::raise(18100, QStringLiteral("DB_IDatabase_toDBObject"), QStringLiteral("No database is open"));
    return work;
}

// ---- Dispatch ----------------------------------------------------------------------------------------

DB_ObjectPtr DB_ObjectConverter::toDBObject(const DB_ObjectPtr& Req, const QString& dboClassName, const QString& dboObjName)
{
    const QString kind = Req ? Req->className() : QStringLiteral("Nothing");
    auto tracer = clsTracer::Enter(QStringLiteral("clsDatabase"), QStringLiteral("DB_IDatabase_toDBObject"),
                                   kind + QLatin1Char(',') + dboClassName);
    // Nothing stays nothing, whatever kind is asked for, and this comes before the check of the
    // kind, which would raise for it.
    if (!Req)
        return nullptr;
    static const QStringList kinds = {QStringLiteral("DB_Table"),    QStringLiteral("DB_Query"),
                                      QStringLiteral("DB_View"),     QStringLiteral("DB_JoinInner"),
                                      QStringLiteral("DB_FullJoin"), QStringLiteral("QX_RecordSet"),
                                      QStringLiteral("QX_RSEdit")};
    if (!kinds.contains(kind, Qt::CaseInsensitive))
        rt::raise(10002, QStringLiteral("DB_IDatabase_toDBObject"),
                  QStringLiteral("Unknown database object type '") + kind + QLatin1Char('\''));
    // An object that already has the wanted kind is handed back itself, not a copy, and a name
    // given with the call is not used. The join code and toView rely on this when they ask for a
    // query and may hold one already.
    if (same(dboClassName, kind))
        return Req;

    // Only for these kinds is the name written into a statement or a definition. A record set just
    // has the name set on its object, so it is not checked here.
    const bool makesObject = same(dboClassName, "DB_View") || same(dboClassName, "DB_Domain") || same(dboClassName, "DB_Table");
    // A given name goes into statements as it stands: it must be a plain name.
    if (makesObject && !blank(dboObjName) && !DB_Object::isSafeName(dboObjName))
        rt::raise(rt::errInvalidCall, QStringLiteral("DB_IDatabase_toDBObject"),
                  QStringLiteral("Invalid name for a database object: ") + dboObjName);

    DB_ObjectPtr result;
    if (same(dboClassName, "DB_Query")) {
        result = toQuery(Req);
    } else if (same(dboClassName, "DB_View") || same(dboClassName, "DB_Domain")) {
        // A table serves as a domain as it stands; other kinds asked for as a domain become a
        // view.
        if (same(kind, "DB_Table") && same(dboClassName, "DB_Domain"))
            return Req;
        result = toView(Req, dboObjName, *tracer);
    } else if (same(dboClassName, "DB_Table")) {
        result = toTable(Req, dboObjName, *tracer);
    } else if (same(dboClassName, "QX_RecordSet") || same(dboClassName, "QX_RSEdit")) {
        result = toRecordSet(Req, dboClassName, dboObjName);
    } else if (same(dboClassName, "Nothing")) {
        drop(Req, *tracer);
        return nullptr;
    } else {
        // An unknown target kind gives nothing without an error, while an unknown kind of request
        // raised 10002 above.
        return nullptr;
    }
    // The new object takes over the request's Uids. The early returns above need no such step, as
    // they give back the request itself.
    if (result)
        result->setUids(Req->Uids());
    return result;
}

// ---- Queries -----------------------------------------------------------------------------------------

QString DB_ObjectConverter::selectList(const OP_ExpressionsPtr& fields)
{
    QStringList items;
    for (const OP_ExpressionPtr& f : *fields) {
        auto var = std::dynamic_pointer_cast<OP_Variable>(f);
        if (!var)
            continue;
        QString item = sql(var);
        const QString dbName = dbNameOf(*var);
        const QString compute = var->ComputeExpr();
        // The alias is left out where the column's text already ends in that name: T.Id with the
        // DBName Id stays as it is, with the DBName Key it becomes T.Id AS Key. Both the bare and
        // the quoted spelling of the name are compared.
        if (dbName.size() > 1 && compute.size() > 1 && !compute.endsWith(QLatin1Char('.') + dbName, Qt::CaseInsensitive)
            && !compute.endsWith(QLatin1Char('.') + sqlName(dbName), Qt::CaseInsensitive))
            item += QStringLiteral(" AS ") + sqlName(dbName);
        items << item;
    }
    // An object without usable fields is read with all its columns.
    return items.isEmpty() ? QStringLiteral("*") : items.join(QStringLiteral(", "));
}

std::shared_ptr<DB_Query> DB_ObjectConverter::toQuery(const DB_ObjectPtr& req)
{
    auto query = DB_Query::create();
    const QString kind = req->className();
    if (same(kind, "DB_Table") || same(kind, "DB_View")) {
        query->setSql(QStringLiteral("SELECT ") + selectList(req->Fields()) + QStringLiteral(" FROM ") + sqlName(req->Name()));
        // The query reads the object: a temporary one lives as long as the query.
        query->uses()->Add(req, req->Name());
    } else if (auto join = std::dynamic_pointer_cast<DB_JoinInner>(req)) {
        joinQuery(join, *query);
    } else if (auto full = std::dynamic_pointer_cast<DB_FullJoin>(req)) {
        query = fullJoinQuery(full);
        if (dialect().fullJoin == DB_Dialect::FullJoinForm::UnionChain) {
            // unionChainQuery has already given its query the fields it selected, so the copying
            // below is skipped for it. fullJoinStatement sets only the text and the uses and needs
            // that copying.
            holdKeyTables(*query);
            return query;
        }
    }
    // This has to follow the code that writes the SQL, because the tables are found by their names
    // in the text, and it has to follow joinQuery, which replaces the query's uses as a whole.
    holdKeyTables(*query);
    for (const OP_ExpressionPtr& f : *req->Fields()) {
        auto var = std::dynamic_pointer_cast<OP_Variable>(f);
        if (!var)
            continue;
        auto copy = copyOf(var);
        // The text that computes the column is now inside the query's SQL; to a reader of the
        // query the field is just a column with a name.
        copy->setComputeExpr(QString());
        query->Fields()->Add(copy, dbNameOf(*var));
    }
    return query;
}

void DB_ObjectConverter::holdKeyTables(DB_Query& query)
{
    // A connection that has gone is no error here: the lock is tried directly instead of through
    // connection(), which would raise. A connection without key tables leaves the query as it is.
    const auto c = connection_.lock();
    DB_KeyTables* keys = c ? c->keyTables() : nullptr;
    if (!keys)
        return;
    if (!query.uses())
        query.setUses(DB_Objects::create());
    for (const DB_ObjectPtr& table : keys->namedIn(query.sql()))
        query.uses()->Add(table, table->Name());
}

// ---- Full joins --------------------------------------------------------------------------------------

namespace {

// The key under which a column is found among an object's fields: its DBName, else its Name.
QString columnKey(const OP_Variable& var)
{
    const QString dbName = dbNameOf(var);
    return dbName.isEmpty() ? var.Name() : dbName;
}

// The join columns of from item i (1-based): entry j names the item's column joined at position j.
OP_ExpressionsPtr joinColumnsOf(const DB_FullJoin& join, int i)
{
    // An item without a list, or with an entry that is no object, gives nothing, which the callers
    // read as "joined on no column".
    const rt::CollectionPtr& lists = join.joinItems();
    if (!lists || i > lists->Count())
        return nullptr;
    const rt::Variant list = lists->Item(rt::Variant(i));
    return list.isObject() ? list.as<OP_Expressions>() : nullptr;
}

OP_VariablePtr joinColumn(const OP_ExpressionsPtr& columns, int j)
{
    // A position past the end of the list, or one holding no variable, gives nothing: the item
    // takes no part in the join at that position.
    return columns && j <= columns->Count() ? std::dynamic_pointer_cast<OP_Variable>(columns->item(j)) : nullptr;
}

OP_VariablePtr fieldOf(const DB_Object* object, const QString& key)
{
    // A missing object has no fields, which lets a select list be built for one side alone.
    return object ? std::dynamic_pointer_cast<OP_Variable>(object->Fields()->item(key)) : nullptr;
}

// A copy of a full join's column for the fields of a query: no SQL of its own, keyed by its column name.
void addColumnCopy(DB_Query& query, const OP_VariablePtr& var)
{
    auto copy = copyOf(var);
    copy->setComputeExpr(QString());
    query.Fields()->Add(copy, dbNameOf(*var));
}

}  // namespace

std::shared_ptr<DB_Query> DB_ObjectConverter::fullJoinQuery(const std::shared_ptr<DB_FullJoin>& join)
{
    const DB_Dialect::FullJoinForm form = dialect().fullJoin;
    // Both checks come before any temporary object is made. The builders rely on the second one:
    // they take the first item without testing that there is one.
    if (form == DB_Dialect::FullJoinForm::Unsupported)
        rt::raise(9787, kJoinSource, QStringLiteral("DB_FullJoin is only supported for Acess and SQL Server databases"));
    if (join->fromItems()->Count() == 0)
        rt::raise(rt::errInvalidCall, kJoinSource, QStringLiteral("A full join needs at least one database object"));
    return form == DB_Dialect::FullJoinForm::UnionChain ? unionChainQuery(*join) : fullJoinStatement(*join);
}

DB_ObjectPtr DB_ObjectConverter::tableOrView(const DB_ObjectPtr& side)
{
    // A step of the union chain names both of its sides in each half, so a side must be something
    // with a name in the database. A query or a join is stored as a temporary table first, and so
    // is the result of the step before.
    if (std::dynamic_pointer_cast<DB_Table>(side) || std::dynamic_pointer_cast<DB_View>(side))
        return side;
    return toDBObject(side, QStringLiteral("DB_Table"), QString());
}

std::shared_ptr<DB_Query> DB_ObjectConverter::unionChainQuery(const DB_FullJoin& join)
{
    // The items are folded from the left. For A, B and C the first step joins A with B; the second
    // stores that result as a temporary table and joins it with C. The query of the last step is
    // the result, and its uses hold the tables it reads.
    const DB_Objects& items = *join.fromItems();
    QVector<OP_VariablePtr> fields;
    for (const OP_ExpressionPtr& f : *join.Fields())
        if (auto var = std::dynamic_pointer_cast<OP_Variable>(f))
            fields.push_back(var);

    // Columns that no from item has (constants of the producer) are selected in the last step.
    QStringList extras;
    QVector<OP_VariablePtr> extraFields;
    for (const OP_VariablePtr& var : fields) {
        bool held = false;
        // An item counts as having the column when its fields contain the column's key, the DBName
        // or else the Name.
        for (const DB_ObjectPtr& item : items)
            held = held || (item && item->Fields()->Contains(rt::Variant(columnKey(*var))));
        if (held)
            continue;
        const QString dbName = dbNameOf(*var);
        extras << sql(var) + (dbName.isEmpty() ? QString() : QStringLiteral(" AS ") + sqlName(dbName));
        extraFields.push_back(var);
    }
    // The columns of two sides: each from the first side that has it, else from the second.
    auto selectOf = [&](const DB_Object& first, const DB_Object* second, bool last, QVector<OP_VariablePtr>* chosen) {
        QStringList list;
        // Both halves of a UNION ALL match their columns by position. Going through the same
        // fields in the same order for each half, and leaving out the same ones, keeps them in
        // line.
        for (const OP_VariablePtr& var : fields) {
            // The order of the sides matters for join columns, which both sides have: in the
            // second half the right side comes first, since the left one's columns are Null in the
            // rows kept there.
            OP_VariablePtr side = fieldOf(&first, columnKey(*var));
            if (!side)
                side = fieldOf(second, columnKey(*var));
            // A column that neither side has belongs to a later item and is selected once the
            // chain reaches that item.
            if (!side)
                continue;
            QString text = sql(side);
            const QString dbName = dbNameOf(*var);
            if (!dbName.isEmpty() && !same(dbName, text))
                text += QStringLiteral(" AS ") + sqlName(dbName);
            list << text;
            if (chosen)
                chosen->push_back(var);
        }
        if (last)
            list << extras;
        return list.isEmpty() ? QStringLiteral("*") : list.join(QStringLiteral(", "));
    };

    DB_ObjectPtr left = items.item(1);
    QVector<OP_VariablePtr> leftColumns;
    // Entry j - 1 holds the column joined at position j. An empty entry is kept as a null pointer,
    // so that the later positions do not move.
    if (const OP_ExpressionsPtr first = joinColumnsOf(join, 1))
        for (int j = 1; j <= first->Count(); ++j) {
            const OP_VariablePtr column = joinColumn(first, j);
            leftColumns.push_back(column ? copyOf(column) : nullptr);
        }

    if (items.Count() == 1) {
        // A single object: its own columns with the extra ones.
        left = tableOrView(left);
        auto query = DB_Query::create();
        QVector<OP_VariablePtr> chosen;
        query->setSql(QStringLiteral("SELECT ") + selectOf(*left, nullptr, true, &chosen) + QStringLiteral(" FROM ")
                      + sqlName(left->Name()));
        for (const OP_VariablePtr& var : chosen + extraFields)
            addColumnCopy(*query, var);
        query->uses()->Add(left, left->Name());
        return query;
    }

    std::shared_ptr<DB_Query> step;
    for (int i = 2; i <= items.Count(); ++i) {
        left = tableOrView(left);
        const DB_ObjectPtr right = tableOrView(items.item(i));
        const OP_ExpressionsPtr rightColumns = joinColumnsOf(join, i);
        // The longer of the two lists counts, so that a position known on one side only is still
        // visited.
        const int positions = std::max(int(leftColumns.size()), rightColumns ? rightColumns->Count() : 0);
        QStringList terms;
        QString partnerColumn;  // a column of the left side that is never null where a row found a partner
        for (int j = 1; j <= positions; ++j) {
            const OP_VariablePtr l = j <= leftColumns.size() ? leftColumns[j - 1] : nullptr;
            const OP_VariablePtr r = joinColumn(rightColumns, j);
            if (l && r) {
                const OP_VariablePtr lf = fieldOf(left.get(), columnKey(*l));
                const OP_VariablePtr rf = fieldOf(right.get(), columnKey(*r));
                // The columns are looked up among the fields of the two sides. From the second
                // step on, the left side has only columns that the full join itself selects, so a
                // join column missing from the join's fields is reported here.
                if (!lf || !rf)
                    rt::raise(rt::errInvalidCall, kJoinSource,
                              QStringLiteral("Join column ") + columnKey(*(lf ? r : l)) + QStringLiteral(" is not a column of ")
                                  + (lf ? right : left)->Name());
                const QString leftText = sql(lf);
                terms << leftText + QLatin1Char('=') + sql(rf);
                if (partnerColumn.isEmpty())
                    partnerColumn = leftText;
            } else if (r) {
                // A column that first appears on the right is remembered for later steps. If A is
                // joined on k, and B and C on k and m, then A and B meet on k alone, m of B is
                // noted at position 2, and the step with C compares both k and m.
                while (leftColumns.size() < j)
                    leftColumns.push_back(nullptr);
                leftColumns[j - 1] = copyOf(r);
            }
        }
        const bool last = i == items.Count();
        QVector<OP_VariablePtr> chosen;
        const QString leftList = selectOf(*left, right.get(), last, &chosen);
        QString text;
        // Without a common position each row of one side is paired with each of the other.
        if (terms.isEmpty()) {
            text = QStringLiteral("SELECT ") + leftList + QStringLiteral(" FROM ") + sqlName(left->Name()) + QStringLiteral(", ")
                   + sqlName(right->Name());
        } else {
            // The second half keeps only the rows of the right side without a partner: a plain UNION
            // would also merge rows that are genuinely equal and so change counts and sums.
            const QString condition = terms.join(QStringLiteral(" AND "));
            // With the keys 1 and 2 on the left and 2 and 3 on the right, the first half gives 1
            // and 2 and the second half only 3. The test for Null works because an equality does
            // not hold for a Null, so a row with a partner has a value in partnerColumn.
            text = QStringLiteral("SELECT ") + leftList + QStringLiteral(" FROM ") + sqlName(left->Name()) + QStringLiteral(" LEFT JOIN ")
                   + sqlName(right->Name()) + QStringLiteral(" ON ") + condition + QStringLiteral("\r\n UNION ALL \r\n") + QStringLiteral("SELECT ")
                   + selectOf(*right, left.get(), last, nullptr) + QStringLiteral(" FROM ") + sqlName(right->Name())
                   + QStringLiteral(" LEFT JOIN ") + sqlName(left->Name()) + QStringLiteral(" ON ") + condition + QStringLiteral(" WHERE ")
                   + partnerColumn + QStringLiteral(" IS NULL\r\n");
        }
        step = DB_Query::create();
        step->setSql(text);
        // The fields are set here because the next step finds its columns through them, after
        // tableOrView has turned this query into a table.
        for (const OP_VariablePtr& var : chosen)
            addColumnCopy(*step, var);
        if (last)
            for (const OP_VariablePtr& var : extraFields)
                addColumnCopy(*step, var);
        // The uses keep the temporary tables of this step alive after left and right are given new
        // objects in the next round.
        step->uses()->Add(left, left->Name());
        step->uses()->Add(right, right->Name());
        left = step;
    }
    return step;
}

std::shared_ptr<DB_Query> DB_ObjectConverter::fullJoinStatement(const DB_FullJoin& join)
{
    auto query = DB_Query::create();
    QHash<QString, int> recorded;  // case-folded name of a join column -> its first position
    QVector<QStringList> keyParts;  // per position, the columns joined there so far
    QVector<QString> keyText;       // per position, the merged column
    QString from;
    int i = 0;
    for (const DB_ObjectPtr& item : *join.fromItems()) {
        ++i;
        QString name = item->Name();
        QString source;
        bool derived = false;
        if (std::dynamic_pointer_cast<DB_Table>(item) || std::dynamic_pointer_cast<DB_View>(item)) {
            source = sqlName(name);
        } else {
            // What is neither table nor view is written into the statement as a bracketed query
            // with a name, so nothing has to be stored in the database. A query without a name of
            // its own gets a temporary one.
            auto inner = std::dynamic_pointer_cast<DB_Query>(item);
            if (!inner)
                inner = std::dynamic_pointer_cast<DB_Query>(toDBObject(item, QStringLiteral("DB_Query"), QString()));
            if (blank(name))
                name = derivedTableName();
            source = QStringLiteral(" ( ") + (inner ? inner->sql() : QString()) + QStringLiteral(" ) ") + sqlName(name);
            derived = true;
            // The query made here has no other owner, and it holds the temporary objects its text
            // reads. The item itself is added to the uses at the end of the round.
            if (inner && inner != item)
                query->uses()->Add(inner);
        }
        QStringList terms;
        const OP_ExpressionsPtr columns = joinColumnsOf(join, i);
        for (int j = 1; columns && j <= columns->Count(); ++j) {
            const OP_VariablePtr column = joinColumn(columns, j);
            if (!column)
                continue;
            // The first position of a name wins. The select list below uses it to find the merged
            // column for a field of that name.
            if (!recorded.contains(column->Name().toCaseFolded()))
                recorded.insert(column->Name().toCaseFolded(), j);
            // Outside a derived table its columns are known by the table's name.
            const QString text = derived || blank(column->ComputeExpr()) ? sqlName(name) + QLatin1Char('.') + sqlName(columnKey(*column))
                                                                         : column->ComputeExpr();
            if (keyParts.size() < j) {
                keyParts.resize(j);
                keyText.resize(j);
            }
            // The term is built before this item's own column joins the list; afterwards the
            // column would be compared with a merge that contains itself. For A, B and C joined on
            // k this gives B.k=A.k and then C.k=COALESCE (A.k, B.k, NULL). The merge is needed
            // because after a full join either A.k or B.k may be Null in a row.
            if (i > 1 && !keyText[j - 1].isEmpty())
                terms << text + QLatin1Char('=') + keyText[j - 1];
            keyParts[j - 1] << text;
            keyText[j - 1] = keyParts[j - 1].size() >= 2
                                 ? QStringLiteral("COALESCE (") + keyParts[j - 1].join(QStringLiteral(", ")) + QStringLiteral(", NULL)")
                                 : keyParts[j - 1].first();
        }
        if (i == 1)
            from = source;
        else if (terms.isEmpty())
            from += QStringLiteral(" FULL JOIN ") + source + QStringLiteral(" ON 1=1 ");
        else
            from += QStringLiteral(" FULL JOIN ") + source + QStringLiteral(" ON ") + terms.join(QStringLiteral(" AND "));
        query->uses()->Add(item, item->Name());
    }

    QStringList list;
    for (const OP_ExpressionPtr& f : *join.Fields()) {
        auto var = std::dynamic_pointer_cast<OP_Variable>(f);
        if (!var)
            continue;
        // A field named like a join column takes the merged text, so the key is filled also in
        // rows that only one of the items has. Other fields are rendered as they are.
        const auto at = recorded.constFind(var->Name().toCaseFolded());
        QString text = at != recorded.constEnd() ? keyText[at.value() - 1] : sql(var);
        const QString dbName = dbNameOf(*var);
        if (!dbName.isEmpty() && !same(dbName, text))
            text += QStringLiteral(" AS ") + sqlName(dbName);
        list << text;
    }
    query->setSql(QStringLiteral("SELECT ") + (list.isEmpty() ? QStringLiteral("*") : list.join(QStringLiteral(", ")))
                  + QStringLiteral(" FROM ") + from);
    return query;
}

void DB_ObjectConverter::joinParts(const DB_JoinInner& join, JoinParts& parts)
{
    const DB_Dialect& d = dialect();
    const auto& items = *join.fromItems();
    // Inner joins, and left joins of a dialect with the outer marker, list their items with commas
    // and leave the conditions to the WHERE clause.
    if (!join.isLeftJoin() || d.leftJoin == DB_Dialect::LeftJoinForm::OuterMarker) {
        QStringList names;
        for (const DB_ObjectPtr& item : items)
            names << sqlName(item->Name());
        parts.from = names.join(QStringLiteral(", "));
        QStringList conditions;
        for (const OP_ExpressionPtr& cond : *join.joinItems()) {
            QString text;
            if (join.isLeftJoin()) {
                auto op = std::dynamic_pointer_cast<OP_Operation>(cond);
                // The marker is put after the second argument, as in A.x = B.x(+), which keeps the
                // rows of A without a partner in B. That form needs a comparison with two sides,
                // so anything but an "=" operation raises before a text is made.
                if (!op)
                    rt::raise(9233, kJoinSource, QStringLiteral("Only operators are allowed in a left join"));
                if (op->Operator() != OP_Equals)
                    rt::raise(9234, kJoinSource, QStringLiteral("Only '=' operators are allowed in a left join"));
                text = sql(op->Arguments()->item(1)) + QStringLiteral(" = ") + sql(op->Arguments()->item(2)) + QStringLiteral("(+)");
            } else {
                text = sql(cond);
            }
            conditions << QLatin1Char('(') + text + QLatin1Char(')');
        }
        parts.conditions = conditions.join(QStringLiteral(" AND "));
        return;
    }
    // Nested left joins: each later item is joined by the conditions whose second argument is one of
    // its columns.
    bool first = true;
    // The order of the items matters: the first is the one whose rows are all kept, and an ON part
    // can read only its own item and those already joined before it.
    for (const DB_ObjectPtr& item : items) {
        const QString name = item->Name();
        if (first) {
            parts.from = sqlName(name);
            parts.connected << name;
            first = false;
            continue;
        }
        QStringList conditions;
        for (const OP_ExpressionPtr& cond : *join.joinItems()) {
            auto op = std::dynamic_pointer_cast<OP_Operation>(cond);
            auto second = op && op->Arguments() ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(2)) : nullptr;
            if (second && namesColumnOf(second->ComputeExpr(), name))
                conditions << QLatin1Char('(') + sql(cond) + QLatin1Char(')');
        }
        // A LEFT JOIN cannot be written without an ON part. The item is only noted here; joinQuery
        // sees the name in the list and has the join rebuilt.
        if (conditions.isEmpty()) {
            parts.disconnected << name;
            continue;
        }
        parts.from = QLatin1Char('(') + parts.from + QStringLiteral(" LEFT JOIN ") + sqlName(name) + QStringLiteral(" ON ")
                     + conditions.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        parts.connected << name;
    }
}

std::shared_ptr<DB_JoinInner> DB_ObjectConverter::rebuildLeftJoin(const DB_JoinInner& join, const QStringList& connected,
                                                                  const QStringList& disconnected)
{
    // The connected items with all conditions become a view. It selects the columns of the connected
    // items that the fields and the where, group and order texts read; the rebuilt join computes
    // the fields and keeps the texts over the view's columns, so that aggregates and conditions are
    // worked out after the disconnected items are joined in.
    auto left = DB_JoinInner::create();
    // The work goes in three stages that cannot change places: first each column read from the
    // connected items gets a name in the view, then the view is made, then the texts are rewritten
    // to those names.
    left->setIsLeftJoin(true);
    for (const DB_ObjectPtr& item : *join.fromItems())
        if (connected.contains(item->Name(), Qt::CaseInsensitive))
            left->fromItems()->Add(item, item->Name());
    left->joinItems()->Append(join.joinItems(), false);

    QVector<OP_VariablePtr> fields;
    for (const OP_ExpressionPtr& f : *join.Fields())
        if (auto var = std::dynamic_pointer_cast<OP_Variable>(f))
            fields.push_back(var);

    // Names are kept in lower case, so that two names differing only in case count as a clash.
    QSet<QString> taken;
    QVector<QPair<QString, QString>> exported;  // column text, the view's name for it
    auto exportOf = [&](const ColumnRef& ref, const QString& preferred) {
        const QString compute = sqlName(ref.item) + QLatin1Char('.') + sqlName(ref.column);
        // A column already given to the view keeps its first name, so one column read in several
        // places is selected once.
        for (const auto& [text, name] : exported)
            if (same(text, compute))
                return name;
        const QString base = preferred.isEmpty() ? ref.column : preferred;
        QString name = base;
        // Clashing names get a number: A.Id and B.Id become Id and Id_1, and a third Id becomes
        // Id_2.
        for (int k = 1; taken.contains(name.toLower()); ++k)
            name = base + QLatin1Char('_') + QString::number(k);
        taken.insert(name.toLower());
        exported.push_back({compute, name});
        auto column = OP_Variable::create(ref.column);
        column->setComputeExpr(compute);
        column->setDBName(rt::Variant(name));
        left->Fields()->Add(column, name);
        return name;
    };
    // Fields without a column text are selected by the view as they are.
    for (const OP_VariablePtr& var : fields)
        if (blank(var->ComputeExpr())) {
            const QString name = blank(var->DBName()) ? var->Name() : var->DBName().toString();
            // The name is taken before any column is exported, so an exported column of the same
            // name gets a number and this field keeps its name.
            taken.insert(name.toLower());
            left->Fields()->Add(var, name);
        }
    // A field that is a plain column of a connected item keeps its name in the view.
    QVector<QVector<ColumnRef>> fieldRefs;
    for (const OP_VariablePtr& var : fields) {
        fieldRefs.push_back(columnRefs(var->ComputeExpr(), connected));
        const auto& refs = fieldRefs.back();
        // The reference must cover the whole text: A.x counts, A.x+1 does not. These fields go
        // first because the first export fixes the name; the passes below then find the column and
        // get that same name back.
        if (refs.size() == 1 && refs[0].start == 0 && refs[0].end == var->ComputeExpr().size())
            exportOf(refs[0], dbNameOf(*var));
    }
    const QStringList texts = {join.whereClause(), join.groupClause(), join.orderClause()};
    QVector<QVector<ColumnRef>> textRefs;
    for (const QString& text : texts)
        textRefs.push_back(columnRefs(text, connected));
    // Entry r of each name list belongs to reference r of the same field or text, which is how
    // rewrite pairs them.
    QVector<QStringList> fieldNames, textNames;
    for (const auto& refs : fieldRefs) {
        fieldNames.push_back({});
        for (const ColumnRef& ref : refs)
            fieldNames.back() << exportOf(ref, QString());
    }
    for (const auto& refs : textRefs) {
        textNames.push_back({});
        for (const ColumnRef& ref : refs)
            textNames.back() << exportOf(ref, QString());
    }

    // All columns must have been exported by now, as the view is made from the fields that left
    // has at this moment. With no name given it is a temporary view.
    auto view = std::dynamic_pointer_cast<DB_View>(toDBObject(left, QStringLiteral("DB_View"), QString()));
    auto rewrite = [&](QString text, const QVector<ColumnRef>& refs, const QStringList& names) {
        // Replacing runs from the last reference to the first, since a new text of another length
        // moves everything after it. In "A.x=B.y" a longer text for A.x would shift B.y away from
        // its position 4.
        for (int r = int(refs.size()) - 1; r >= 0; --r)
            text.replace(refs[r].start, refs[r].end - refs[r].start, sqlName(view->Name()) + QLatin1Char('.') + sqlName(names[r]));
        return text;
    };

    // No join conditions are handed on: those of the connected items are already worked into the
    // view, and a disconnected item had none.
    auto inner = DB_JoinInner::create();
    for (const DB_ObjectPtr& item : *join.fromItems())
        if (disconnected.contains(item->Name(), Qt::CaseInsensitive))
            inner->fromItems()->Add(item, item->Name());
    // The join is the view's holder from here on; joinQuery passes it to the uses of the query,
    // which keeps the temporary view alive.
    inner->fromItems()->Add(view, view->Name());
    // The fields that read the disconnected items come first.
    for (bool readsDisconnected : {true, false})
        for (int i = 0; i < fields.size(); ++i) {
            const OP_VariablePtr& var = fields[i];
            // A field that reads no disconnected item goes to the second round, also when it has
            // no column text at all.
            bool reads = false;
            for (const QString& name : disconnected)
                reads = reads || mentions(var->ComputeExpr(), name);
            if (reads != readsDisconnected)
                continue;
            // The view selected this field as it is, under its DBName or Name, so here it is
            // simply a column of the view.
            if (blank(var->ComputeExpr())) {
                addRebased(inner->Fields(), var, view->Name());
                continue;
            }
            auto copy = copyOf(var);
            // The index i is that of the original field list, which fieldRefs and fieldNames
            // share; the two rounds change the order of adding, not the index.
            copy->setComputeExpr(rewrite(var->ComputeExpr(), fieldRefs[i], fieldNames[i]));
            inner->Fields()->Add(copy, dbNameOf(*var));
        }
    inner->setWhereClause(rewrite(texts[0], textRefs[0], textNames[0]));
    inner->setGroupClause(rewrite(texts[1], textRefs[1], textNames[1]));
    inner->setOrderClause(rewrite(texts[2], textRefs[2], textNames[2]));
    inner->setHavingClause(join.havingClause());
    Proc::WriteLog(QStringLiteral("Left join had disconnected tables in an MS-Access database"));
    return inner;
}

void DB_ObjectConverter::joinQuery(const std::shared_ptr<DB_JoinInner>& request, DB_Query& query)
{
    std::shared_ptr<DB_JoinInner> join = request;
    JoinParts parts;
    joinParts(*join, parts);
    if (!parts.disconnected.isEmpty()) {
        join = rebuildLeftJoin(*join, parts.connected, parts.disconnected);
        // joinParts adds to the name lists it is given, so the second run needs empty ones.
        parts = JoinParts();
        joinParts(*join, parts);
    }

    const DB_Dialect& d = dialect();
    const bool grouped = !blank(join->groupClause());
    QStringList items;
    for (int i = 1; i <= join->Fields()->Count(); ++i) {
        auto var = std::dynamic_pointer_cast<OP_Variable>(join->Fields()->item(i));
        if (!var)
            continue;
        QString item = sql(var);
        if (!d.autoKeyCast.isEmpty()) {
            const QX_FieldPtr field = var->Field();
            // In a grouped query a selected column must be grouped or aggregated, so the key
            // column is wrapped in Max: A.Id becomes Max(A.Id). Without grouping it takes the
            // dialect's cast instead.
            if (field && same(field->subType(), "Auto"))
                item = grouped ? QStringLiteral("Max(") + item + QLatin1Char(')') : DB_Dialect::fill(d.autoKeyCast, item);
        }
        const QString dbName = dbNameOf(*var);
        // The comparison comes after the wrapping, so a key column that was wrapped gets its name
        // back through the alias.
        if (!dbName.isEmpty() && !same(dbName, item))
            item += QStringLiteral(" AS ") + sqlName(dbName);
        items << item;
        query.Fields()->Add(var, dbName);
    }

    QStringList where;
    // Nested left joins leave no conditions here, and then the WHERE clause consists of the
    // request's own text or is left out.
    if (!blank(parts.conditions))
        where << parts.conditions;
    if (!blank(join->whereClause()))
        where << join->whereClause();
    QString text = QStringLiteral("SELECT ") + (items.isEmpty() ? QStringLiteral("*") : items.join(QStringLiteral(", ")))
                   + QStringLiteral(" FROM ") + parts.from;
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!blank(join->groupClause()))
        text += QStringLiteral(" GROUP BY ") + join->groupClause();
    if (!blank(join->orderClause()))
        text += QStringLiteral(" ORDER BY ") + join->orderClause();
    query.setSql(text);
    // This replaces the query's list of uses with a new one holding the joined items, so objects
    // added earlier would be lost.
    query.setUses(usesOf(join->fromItems()));
}

// ---- Views, tables, record sets and drops ---------------------------------------------------------

std::shared_ptr<DB_View> DB_ObjectConverter::toView(const DB_ObjectPtr& req, const QString& name, QX_ITracer& tracer)
{
    // A request that is a query already comes back as itself; others are turned into one.
    auto query = std::dynamic_pointer_cast<DB_Query>(toDBObject(req, QStringLiteral("DB_Query"), QString()));
    const bool temporary = blank(name);
    auto view = DB_View::create();
    // The name has to be set before the fields are added, because the column texts are built from
    // it.
    view->setName(temporary ? tempName(DB_TempNames::viewPrefix()) : name);
    view->Initialise(nullptr);
    addRebasedFields(*view, *query);

    const QString action = QStringLiteral("CREATING ") + (temporary ? QStringLiteral("TEMPORARY") : QStringLiteral("PERMANENT"))
                           + QStringLiteral(" VIEW ") + view->Name() + QStringLiteral(" AS ") + query->sql();
    tracer.setAction(action);
    if (dialect().view == DB_Dialect::ViewForm::CreateView) {
        execute(QStringLiteral("CREATE VIEW ") + sqlName(view->Name()) + QStringLiteral(" AS (") + query->sql() + QLatin1Char(')'));
    } else {
        Proc::WriteLog(action);
        // A permanent view is stored twice, in the database file and below in the work database,
        // so that statements run there find it too.
        if (!temporary) {
            const QString path = filePath();
            tracer.setAction(QStringLiteral("Opening permanent db:") + path);
            auto file = dao::DBEngine::instance().OpenDatabase(path);
            try {
                file->CreateQueryDef(view->Name(), query->sql());
            } catch (...) {
                // The file is closed also when the definition cannot be stored. Closing goes
                // through tryRun so that an error from it does not take the place of the one
                // thrown on.
                rt::tryRun([&] { file->Close(); });
                throw;
            }
            file->Close();
        }
        workDatabase()->CreateQueryDef(view->Name(), query->sql());
    }
    // The query object made here goes when the method ends, while the view goes on reading the
    // same objects, so the view takes over the holding of them.
    if (query->uses())
        view->setUses(usesOf(query->uses()));
    // Marked only after the view has been made; an error above leaves the method before this line.
    if (temporary)
        view->setIsTemporary(true);
    return view;
}

std::shared_ptr<DB_Table> DB_ObjectConverter::toTable(const DB_ObjectPtr& req, const QString& name, QX_ITracer& tracer)
{
    const DB_Dialect& d = dialect();
    const bool temporary = blank(name);
    auto table = DB_Table::create();
    table->setName(temporary ? tempName(DB_TempNames::tablePrefix()) : name);
    QString in;
    // For a permanent table the statement names the database file to write into. A quote character
    // in the path is doubled so that it does not end the quoted path early.
    if (!temporary && d.table == DB_Dialect::TableForm::SelectIntoFromView)
        in = QStringLiteral(" IN \"") + QString(filePath()).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    table->Initialise(nullptr);

    // Released when the conversion ends: a temporary view made here is dropped then.
    const DB_ObjectPtr source = toDBObject(req, d.table == DB_Dialect::TableForm::SelectIntoFromView ? QStringLiteral("DB_View")
                                                                                                    : QStringLiteral("DB_Query"),
                                           QString());
    addRebasedFields(*table, *source);

    // The source was asked for as a view or as a query according to this same value, and the casts
    // to DB_Query in the first two cases depend on that. A new form must be added in both places.
    switch (d.table) {
    case DB_Dialect::TableForm::SelectIntoFromQuery:
        tracer.setAction(QStringLiteral("CREATING TABLE ") + table->Name());
        // The bracketed query needs a name of its own in the FROM clause, here a, through which
        // its columns are selected.
        execute(QStringLiteral("SELECT a.* ") + QStringLiteral(" INTO ") + sqlName(table->Name()) + QStringLiteral(" FROM (")
                + std::static_pointer_cast<DB_Query>(source)->sql() + QStringLiteral(") a"));
        break;
    case DB_Dialect::TableForm::CreateTableAs:
        tracer.setAction(QStringLiteral("CREATING TABLE ") + table->Name());
        execute(QStringLiteral("CREATE TABLE ") + sqlName(table->Name()) + QStringLiteral(" AS (") + std::static_pointer_cast<DB_Query>(source)->sql()
                + QLatin1Char(')'));
        break;
    case DB_Dialect::TableForm::SelectIntoFromView:
        tracer.setAction(QStringLiteral("CREATING TABLE ") + table->Name() + QStringLiteral(" FROM VIEW ") + source->Name());
        execute(QStringLiteral("SELECT ") + selectList(source->Fields()) + QStringLiteral(" INTO ") + sqlName(table->Name()) + in
                + QStringLiteral(" FROM ") + sqlName(source->Name()));
        // The table came from a statement and not through the TableDefs collection, so the
        // collection has to be read again to show it.
        workDatabase()->TableDefs()->Refresh();
        break;
    }
    if (temporary)
        table->setIsTemporary(true);
    return table;
}

DB_ObjectPtr DB_ObjectConverter::toRecordSet(const DB_ObjectPtr& req, const QString& className, const QString& name)
{
    // Record sets are opened by the database service set for the whole library, not by this
    // converter's connection, so a missing service is checked separately.
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(18100, QStringLiteral("DB_IDatabase_toDBObject"), QStringLiteral("No database is open"));
    DB_ObjectPtr rs = service->OpenRecordSet(req, className);
    if (rs && !blank(name))
        rs->setName(name);
    return rs;
}

void DB_ObjectConverter::drop(const DB_ObjectPtr& req, QX_ITracer& tracer)
{
    auto view = std::dynamic_pointer_cast<DB_View>(req);
    auto table = std::dynamic_pointer_cast<DB_Table>(req);
    // Queries, joins and record sets leave no object of their own in the database, so there is
    // nothing to drop.
    if (!view && !table)
        return;
    rt::tryRun([&] {
        // Taking the connection is inside tryRun as well, since it raises 18100 once the database
        // object has gone, which can happen before the last temporary object is released.
        auto c = connection();
        const QString name = req->Name();
        // On a server one statement removes the object; the steps below are for database files.
        if (same(c->connectType(), "ODBC")) {
            c->executeStatement((view ? QStringLiteral("DROP VIEW ") : QStringLiteral("DROP TABLE ")) + sqlName(name));
            return;
        }
        auto work = c->workDatabase();
        // A failure here, for example because the work database does not have the object, must not
        // keep the permanent one from being removed from the file.
        if (work)
            rt::tryRun([&] {
                if (view)
                    work->QueryDefs()->Delete(name);
                else
                    work->TableDefs()->Delete(name);
            });
        // Temporary objects were made in the work database only, so the file is opened just for
        // permanent ones.
        if (view ? view->isTemporary() : table->isTemporary())
            return;
        const QString path = filePath();
        tracer.setAction(QStringLiteral("Opening permanent db:") + path);
        auto file = dao::DBEngine::instance().OpenDatabase(path);
        // The name is tried as a query definition and as a table, and at most one of them is
        // expected to be there. The steps are given separately so that a failing Delete does not
        // stop the file from being closed.
        rt::runIgnoringErrors({
            [&] { file->QueryDefs()->Delete(name); },
            [&] { file->TableDefs()->Delete(name); },
            [&] { file->Close(); },
        });
    });
}
