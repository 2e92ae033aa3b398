/*
 * Changes or deletes many records at once, chosen by a selection of expressions. Both operations
 * follow one path: check the names and values, extract the keys of the selected records into a
 * work table, count them, ask the user, and run one SQL statement that takes its keys from that
 * table. The count shown and the rows touched therefore rest on the same stored keys. BulkDelete
 * also refuses records that other tables point at, and does so again inside its transaction.
 * Failures are raised as numbered errors, while a Cancel simply returns.
 */
#include "contacts/app/modBulkUpdate.h"

#include "common/Proc.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsEditComm.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Relations.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kBulkClass = QStringLiteral("Clientbook.clsOperations");

void bulkAction(const std::shared_ptr<QX_ITracer>& tracer, const QString& text)
{
    // The tracer may be null, and the work goes on without it.
    if (tracer)
        tracer->setAction(text);
}

void bulkStatus(const QString& text)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, false);
}

void bulkSend(const QString& command, const QString& parameter)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

DB_ObjectPtr bulkObject(const QString& name)
{
    const auto objects = QX_LibGlobals::DB_Objects();
    // A blank name gives null without a search, as does a missing object list. The callers turn
    // the null into error 14555.
    return objects && !name.trimmed().isEmpty() ? objects->item(name) : nullptr;
}

// BulkUpdate uses this to admit column names: a name that matches no field of the table never
// reaches the statement.
bool bulkHasField(const DB_ObjectPtr& object, const QString& name)
{
    if (object && object->Fields())
        for (const OP_ExpressionPtr& f : *object->Fields())
            if (RecordValues::same(OP_Expression::textOf(f), name))
                return true;
    return false;
}

QX_FieldPtr bulkField(const QString& name)
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields ? fields->item(name) : nullptr;
}

QString bulkCaption(const QString& name)
{
    const QX_FieldPtr f = bulkField(name);
    // A field without a definition, or with a blank caption, is shown under its own name.
    return f && !f->Caption().trimmed().isEmpty() ? f->Caption() : name;
}

// The keys of the records the selection finds, as a work table of the data engine.
DB_ObjectPtr bulkWorkTable(const QString& key, const OP_ExpressionsPtr& Fixed, const std::shared_ptr<QX_ITracer>& tracer)
{
    // The description asks for one column, the key, and has no other parts until the selection is
    // added.
    auto desc = OP_Lib::OP_FormDescription(OP_Lib::OP_FormExpressions(OP_Lib::OP_FormVariable(key)), OP_Expressions::create(),
                                           OP_Expressions::create(), OP_Expressions::create());
    // The items are copied, so the description holds its own and the caller's list keeps its
    // items. A null or empty selection leaves the description without any condition.
    auto fixed = OP_Expressions::create();
    if (Fixed)
        for (const OP_ExpressionPtr& item : *Fixed)
            fixed->Add(item->Copy());
    desc->setFixed(fixed);
    bulkAction(tracer, QStringLiteral("Extracting data for ") + desc->toString());
    std::shared_ptr<DB_Object> work;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_Table"), OP_Expressions::create(), work, true);
    // The table's name is later written into SQL text, so a name that fails this test is refused
    // just like a missing table.
    if (!work || !DB_Object::isSafeName(work->Name()))
        rt::raise(rt::errObjectNotSet, QStringLiteral("clsOperations::Bulk"), QStringLiteral("No work table"));
    return work;
}

long bulkCount(const QString& key, const DB_ObjectPtr& work)
{
    // COUNT over the key column leaves out rows whose key is Null; such rows could not match the
    // IN condition either.
    const rt::Variant n = QX_Lib::QXLookup(QStringLiteral("COUNT(") + DB_Object::sqlName(key) + QLatin1Char(')'),
                                           DB_Object::sqlName(work->Name()), QString());
    return n.isNull() || n.isEmpty() ? 0 : n.toLong();
}

QString bulkQuestion(const QString& verb, const QString& key, long n)
{
    // The %s1 stays in the text for the caller to fill with the count. With the caption "Contact"
    // and a count of 3 the user reads "delete 3 contacts", with 1 "delete 1 contact".
    return QStringLiteral("You are about to ") + verb + QStringLiteral(" %s1 ") + bulkCaption(key).toLower() +
           (n > 1 ? QStringLiteral("s") : QString()) + QStringLiteral("\r\nDo you wish to proceed ?");
}

void bulkExecute(const QString& sql)
{
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        rt::raise(18100, QStringLiteral("clsOperations::Bulk"), QStringLiteral("No database open"));
    // The statement goes through DB_Database, while BulkDelete opens its transaction on QX_DB.
    // Both must reach the same connection for a rollback to cover it.
    database->Execute(sql);
}

// A new value goes into its field as the record window takes it: a text no longer than the field
// holds, and in a field with a code table a code of the table. Anything else is refused with the
// field's own message before anything is asked or changed.
void bulkCheckValue(const OP_VariablePtr& var, const rt::Variant& value, const QString& where)
{
    const QX_FieldPtr f = bulkField(var->Name());
    // A blank value is let through, so a bulk update can clear a field even when it has a code
    // table. A name without a field definition has nothing to be checked against.
    if (!f || value.isObject() || Proc::IsBlank(value, Proc::Flavour::Contacts))
        return;
    const QString caption = OP_Lib::OP_GetCaption(var);
    const int type = f->dataType();
    // The width limits the types 10 and 12 only, and a width of 0 means no limit. With a width of
    // 20, a text of 20 characters passes and one of 21 raises 18600.
    if ((type == 10 || type == 12) && f->width() > 0 && value.toString().size() > f->width())
        rt::raise(18600, where, QStringLiteral("Invalid value in field ") + caption + QStringLiteral("\r\n") +
                                    QX_Lib2::FormatString(QStringLiteral("This field may contain text up to %s1 characters."),
                                                          {rt::Variant(int(f->width()))}));
    const QString table = f->codeTable().isNull() ? QString() : f->codeTable().toString().trimmed();
    if (table.isEmpty())
        return;
    // The code table must have a column named like the field itself. No row with this code there
    // means the value is unknown.
    const rt::Variant found = QX_Lib::QXLookup(QStringLiteral("COUNT(*)"), DB_Object::sqlName(table),
                                               DB_Object::sqlName(f->Name()) + QLatin1Char('=') + OP_Lib::OP_WrapForSQL(type, value));
    if (found.isNull() || found.isEmpty() || found.toLong() == 0)
        rt::raise(17655, where, QStringLiteral("Unknown value for field ") + caption);
}

// The variable a fixed item sets.
OP_VariablePtr bulkItemVariable(const OP_ExpressionPtr& item)
{
    // An item is either the bare variable or an operation with the variable as its first argument.
    // Any other shape gives null.
    if (const auto var = std::dynamic_pointer_cast<OP_Variable>(item))
        return var;
    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
    return op && op->Arguments() && op->Arguments()->Count() >= 1 ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                                                                   : nullptr;
}

}  // namespace

bool modBulkUpdate::IsReplica()
{
    auto& state = LibraryState::instance();
    // The parameter is read once and the answer kept in the library state. Later calls return the
    // kept answer until something sets the state back to Unknown.
    if (state.ReplicaMode == LibraryState::Replica::Unknown) {
        rt::Variant v;
        // A parameter that cannot be read leaves the value empty, which counts as "not a replica".
        rt::tryRun([&] { v = modGlobals::GetParameter(QStringLiteral("IsReplica")); });
        const bool yes = !v.isNull() && !v.isEmpty() && RecordValues::same(v.toString(), QStringLiteral("Yes"));
        state.ReplicaMode = yes ? LibraryState::Replica::Yes : LibraryState::Replica::No;
    }
    return state.ReplicaMode == LibraryState::Replica::Yes;
}

std::optional<QString> modBulkUpdate::ListMembersColumn(const QString& holder, const QString& key)
{
    // The result has three cases: no value when the holder is another table, "Contact" when the
    // key is the main entity, and an empty name for other keys. Callers must tell no value from an
    // empty name. A blank main entity counts as Customer.
    if (!RecordValues::same(holder, QStringLiteral("ListToContact")))
        return std::nullopt;
    QString main = LibraryState::instance().MainEntity;
    if (main.trimmed().isEmpty())
        main = QStringLiteral("Customer");
    return RecordValues::same(key, main) ? QStringLiteral("Contact") : QString();
}

DB_ObjectPtr modBulkUpdate::CheckEntity(const QString& entName, const QString& where)
{
    // An entity needs a table and a field of the same name, and the field must be marked as an
    // entity. Each test has its own error number, and the later ones rely on the earlier.
    const DB_ObjectPtr object = bulkObject(entName);
    if (!object)
        rt::raise(14555, where, QStringLiteral("Database does not have table ") + entName);
    const QX_FieldPtr field = bulkField(entName);
    if (!field)
        rt::raise(14556, where, QStringLiteral("There is no field ") + entName);
    if (!field->IsEntity())
        rt::raise(14557, where, entName + QStringLiteral(" is not an entity"));
    DB_Object::sqlName(object->Name());  // refuses a name that cannot stand in a statement
    return object;
}

void modBulkUpdate::BulkUpdate(const QString& entName, const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& NewValues)
{
    const QString where = QStringLiteral("clsOperations::BulkUpdate");
    const auto tracer = QX_Lib::EnterTracer(kBulkClass, QStringLiteral("BulkUpdate"),
                                            (Fixed ? Fixed->toString() : QString()) + QStringLiteral(", ") +
                                                (NewValues ? NewValues->toString() : QString()));
    const DB_ObjectPtr object = CheckEntity(entName, where);
    // The name is taken from the table found, not from the argument. It serves as both table name
    // and key column in the statement below.
    const QString E = object->Name();

    bulkAction(tracer, QStringLiteral("formulating SQL statement"));
    if (!NewValues || NewValues->Count() == 0)
        rt::raise(18766, where, QStringLiteral("Please specify new values"));
    QStringList assignments;
    QStringList columns;
    QVector<rt::Variant> values;
    for (const OP_ExpressionPtr& item : *NewValues) {
        const OP_VariablePtr var = bulkItemVariable(item);
        if (!var || !bulkHasField(object, var->Name()))
            rt::raise(15558, where, QStringLiteral("Field ") + (var ? OP_Lib::OP_GetCaption(var) : OP_Expression::textOf(item)) +
                                        QStringLiteral(" is not in table ") + E);
        const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
        // The new value is the second argument of the item. A bare variable passes the field test
        // above but has no value, so it ends in error 18766.
        const OP_ExpressionPtr value = op && op->Arguments() && op->Arguments()->Count() >= 2 ? op->Arguments()->item(2) : nullptr;
        if (!value)
            rt::raise(18766, where, QStringLiteral("Please specify new values"));
        // The value's literal comes from the SQL renderer; the column name was found in the table.
        assignments << DB_Object::sqlName(var->Name()) + QLatin1Char('=') + OP_Lib::OP_GetSQL(value);
        // A constant's value is checked against its field and its column; an expression's is the
        // database's.
        rt::Variant constant;
        // An expression that cannot be evaluated here leaves the constant empty instead of
        // stopping the update; its SQL text is already in the assignments.
        rt::tryRun([&] { constant = OP_Lib::OP_GetValue(value); });
        if (std::dynamic_pointer_cast<OP_Constant>(value))
            bulkCheckValue(var, constant, where);
        // Column and value are added together, evaluated or not, because the size check takes the
        // two lists side by side by position.
        columns << var->Name();
        values << constant;
    }
    // A new value longer than its column holds is refused before anything is asked or changed.
    QX_Lib::QX_CheckFieldSizes(E, columns, values);

    // The extraction waits until the new values have passed, so a refused value costs no work
    // table.
    const DB_ObjectPtr work = bulkWorkTable(E, Fixed, tracer);
    // For the entity Contact and a field City this reads, quoting aside: UPDATE Contact SET
    // City=... WHERE Contact IN (SELECT Contact FROM the work table). The keys are fixed before
    // the question, so an update that changes a field used in the selection still hits the same
    // records.
    const QString sql = QStringLiteral("UPDATE ") + DB_Object::sqlName(E) + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE ") + DB_Object::sqlName(E) + QStringLiteral(" IN (SELECT ") + DB_Object::sqlName(E) +
                        QStringLiteral(" FROM ") + DB_Object::sqlName(work->Name()) + QLatin1Char(')');
    const long n = bulkCount(E, work);
    bulkStatus(QString());
    if (n <= 0)
        rt::raise(18500, where, QStringLiteral("There is nothing to update"));
    // ShowMessage gets the count as the value for the %s1 in the question.
    if (modGlobals::ShowMessage(bulkQuestion(QStringLiteral("update"), E, n), rt::vbOKCancel, {rt::Variant(qint32(n))}) != rt::vbOK)
        return;
    bulkStatus(QX_Lib2::TranslateString(QStringLiteral("Updating records")));
    // A recurring to-do the update finishes recurs as its editor's save makes it recur.
    if (RecordValues::same(E, QStringLiteral("Communication")))
        clsEditComm::UpdateSelected(DB_Object::sqlName(work->Name()), NewValues, [&] { bulkExecute(sql); });
    else
        bulkExecute(sql);
    bulkSend(QStringLiteral("cmdRefreshEntity"), E);
    modGlobals::ShowMessage(QStringLiteral("Done!"), rt::vbOKOnly);
}

void modBulkUpdate::BulkDelete(const QString& tableName, const OP_ExpressionsPtr& Fixed)
{
    const QString where = QStringLiteral("clsOperations::BulkDelete");
    const auto tracer = QX_Lib::EnterTracer(kBulkClass, QStringLiteral("BulkDelete"),
                                            tableName + QStringLiteral(", ") + (Fixed ? Fixed->toString() : QString()));
    // Tested before anything is looked up: in a replica no deletion starts, whatever the table.
    if (IsReplica())
        rt::raise(18503, where, QStringLiteral("Record deletion is not allowed"));
    const DB_ObjectPtr object = bulkObject(tableName);
    if (!object)
        rt::raise(14555, where, QStringLiteral("Database does not have table ") + tableName);
    if (!object->Uids() || object->Uids()->Count() < 1)
        rt::raise(14556, where, QStringLiteral("Table ") + tableName + QStringLiteral(" has no Unique Ids"));
    // The first unique id is taken, counted from 1. It must consist of one field, since the IN
    // condition compares a single column with a single column of keys.
    const auto uid = object->Uids()->Item(rt::Variant(1)).as<OP_Expressions>();
    if (!uid || uid->Count() != 1)
        rt::raise(14556, where, QX_Lib2::FormatString(QStringLiteral("Table %s1 does not have a single-field Uid"), {rt::Variant(tableName)}));
    // The key decides what is deleted: for a table whose unique id is the field Contact, the rows
    // go from the table Contact, even if tableName is another.
    const QString keyName = OP_Expression::textOf(uid->item(1));
    const QX_FieldPtr field = bulkField(keyName);
    if (!field)
        rt::raise(14556, where, QX_Lib2::FormatString(QStringLiteral("There is no field %s1"), {rt::Variant(keyName)}));
    if (!field->IsEntity())
        rt::raise(14557, where, QX_Lib2::FormatString(QStringLiteral("%s1 is not an entity"), {rt::Variant(keyName)}));
    // The rows go from the entity's own table, named after its key.
    const DB_ObjectPtr entityTable = bulkObject(keyName);
    if (!entityTable)
        rt::raise(14555, where, QStringLiteral("Database does not have table ") + keyName);
    const QString K = entityTable->Name();

    bulkAction(tracer, QStringLiteral("formulating SQL statement"));
    const DB_ObjectPtr work = bulkWorkTable(K, Fixed, tracer);
    // The condition is kept apart from the key column because it is used twice, in the DELETE and
    // in the search for related records.
    const QString keys = QStringLiteral(" IN (SELECT ") + DB_Object::sqlName(K) + QStringLiteral(" FROM ") +
                         DB_Object::sqlName(work->Name()) + QLatin1Char(')');
    const QString sql = QStringLiteral("DELETE FROM ") + DB_Object::sqlName(K) + QStringLiteral(" WHERE ") + DB_Object::sqlName(K) + keys;
    const long n = bulkCount(K, work);
    bulkStatus(QString());
    if (n <= 0)
        rt::raise(18500, where, QStringLiteral("There is nothing to delete"));

    // A record another table points at is not deleted: nothing is, and the table is named.
    const auto refuseHeld = [&] {
        // HolderOf gives the name of a table with rows that point at these keys; an empty name
        // means there is none and the deletion may go on.
        const QString holder = QX_Relations::HolderOf(K, keys);
        if (!holder.isEmpty())
            rt::raise(18500, where, QX_Lib2::FormatString(QStringLiteral("The records cannot be deleted: table %s1 holds related records"),
                                                          {rt::Variant(holder)}));
    };
    // The first check comes before the question, so the user is not asked about a deletion that
    // would be refused anyway.
    refuseHeld();

    // The count is put in here, before the message box, which is given the finished text.
    const QString question = QX_Lib2::FormatString(bulkQuestion(QStringLiteral("delete"), K, n), {rt::Variant(qint32(n))});
    const QString title = LibraryState::instance().ApplicationTitle;
    if (rt::MsgBox(question, rt::vbOKCancel, title, nullptr) != rt::vbOK)
        return;
    bulkStatus(QX_Lib2::TranslateString(QStringLiteral("Deleting records")));
    // Asked again under the write lock, which the deletion keeps: no row comes to point at a record
    // between the check and the deletion.
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(18100, where, QStringLiteral("No database open"));
    // Opened outside the try block, so that a failure to begin does not lead to a rollback of a
    // transaction that was never started.
    db->BeginTrans();
    try {
        // A related record that appeared while the question was open raises 18500 here; the catch
        // block then rolls back, clears the status text and passes the error on.
        refuseHeld();
        bulkExecute(sql);
        db->CommitTrans();
    } catch (...) {
        rt::tryRun([&] { db->Rollback(); });
        bulkStatus(QString());
        throw;
    }
    // Sent after the commit, so that whoever reloads the entity finds the rows gone. A rollback
    // never gets this far.
    bulkSend(QStringLiteral("cmdRefreshEntity"), K);
}

}  // namespace Clientbook
