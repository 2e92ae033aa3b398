/*
 * Adds and deletes field definition rows in SetFields and keeps each entity's Seq_No in steps of
 * 100. Inserting renumbers the entity with a gap behind the highlighted field and puts the new row
 * into that gap, both in one transaction. Removing lets a bound clsEditField delete the rows one
 * by one and renumbers afterwards in a transaction of its own. Both read the Field and Entity
 * items from the normalised fixed items and finish with a refresh command for Field. The
 * renumbering helper opens no transaction itself, so it can serve InsertField as well as the
 * public Renumber.
 */
#include "contacts/app/modFieldDefs.h"

#include "contacts/app/LibraryState.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsEditField.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"


namespace Clientbook {

namespace {

// Does nothing when no command handler is registered.
void fieldDefsSend(const QString& command, const QString& parameter)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

// The error source names InsertField whichever caller asked, Renumber included.
std::shared_ptr<dao::Database> fieldDefsDatabase()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(18100, QStringLiteral("clsOperations::InsertField"), QStringLiteral("No database open"));
    return db;
}

// The single value of the item of the normalised fixed items that sets name, as text.
QString fieldDefsValue(const OP_ExpressionsPtr& normal, const QString& name)
{
    for (const OP_ExpressionPtr& item : *normal) {
        const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
        const auto var = op && op->Arguments() && op->Arguments()->Count() >= 1 ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                                                                                 : nullptr;
        if (var && RecordValues::same(var->Name(), name))
            return RecordValues::text(OP_Lib::OP_GetSoleValueFromFixed(item)).trimmed();
    }
    return QString();
}

bool fieldDefsHasItem(const OP_ExpressionsPtr& normal, const QString& name)
{
    for (const OP_ExpressionPtr& item : *normal) {
        const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
        // An item that is no operation with arguments may still be the bare variable itself, and
        // that counts as present too.
        const auto var = op && op->Arguments() && op->Arguments()->Count() >= 1 ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                                                                                 : std::dynamic_pointer_cast<OP_Variable>(item);
        if (var && RecordValues::same(var->Name(), name))
            return true;
    }
    return false;
}

// Looks the column up in the library's description of SetFields, not in the database. When that
// description or its field list is missing the answer is false, and InsertField then leaves the
// column out.
bool fieldDefsHasColumn(const QString& column)
{
    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr object = objects ? objects->item(QStringLiteral("SetFields")) : nullptr;
    if (object && object->Fields())
        for (const OP_ExpressionPtr& f : *object->Fields())
            if (RecordValues::same(OP_Expression::textOf(f), column))
                return true;
    return false;
}

// Renumbers inside the caller's transaction.
int fieldDefsRenumber(dao::Database& db, const QString& entity, const QString& after)
{
    // The names are read completely and the record set is closed before the first update, because
    // the updates change Seq_No, the very column the rows are ordered by.
    QStringList fields;
    {
        const auto rows = db.OpenRecordset(QStringLiteral("SELECT Field FROM SetFields WHERE Entity=? ORDER BY Seq_No"),
                                           dao::Params{rt::Variant(entity)}, dao::dbOpenSnapshot);
        for (; !rows->Eof(); rows->MoveNext())
            fields << RecordValues::text(rows->value(0));
        rows->Close();
    }
    int gap = 0;
    int found = 0;
    for (int k = 0; k < fields.size(); ++k) {
        // With fields A, B, C and after = B, A gets 100 and B 200; then the gap opens and C gets
        // 400, which leaves 300 free. With an empty after, C gets 300.
        const int seq = 100 * k + 100 + gap;
        // The name is bound exactly as it was read; only the comparison with after trims it, so a
        // stored name with blanks around it still finds its row.
        db.Execute(QStringLiteral("UPDATE SetFields SET Seq_No=? WHERE Entity=? AND Field=?"),
                   dao::Params{rt::Variant(qint32(seq)), rt::Variant(entity), rt::Variant(fields[k])}, dao::dbFailOnError);
        // Only the first match opens the gap, so it is 100 wide at most even if a later name
        // compares equal.
        if (!after.isEmpty() && !found && RecordValues::same(fields[k].trimmed(), after)) {
            found = seq;
            gap = 100;
        }
    }
    return found;
}

}  // namespace

int modFieldDefs::Renumber(const QString& entity, const QString& after)
{
    const auto db = fieldDefsDatabase();
    db->BeginTrans();
    int found = 0;
    try {
        found = fieldDefsRenumber(*db, entity, after);
        db->CommitTrans();
    } catch (...) {
        // A failing rollback must not hide the error that led to it, which is thrown on.
        rt::tryRun([&] { db->Rollback(); });
        throw;
    }
    return found;
}

QString modFieldDefs::FreeNewFieldName()
{
    for (int d = 0; d <= 9; ++d) {
        const QString candidate = QStringLiteral("NewField") + QString::number(d);
        // The lookup has no condition on the entity, so a name used by another entity counts as
        // taken. The candidate is only letters and one digit and needs no escaping inside the
        // quotes.
        const rt::Variant taken = QX_Lib::QXLookup(QStringLiteral("Entity"), QStringLiteral("SetFields"),
                                                   QStringLiteral("Field='") + candidate + QLatin1Char('\''));
        if (!RecordValues::hasValue(taken))
            return candidate;
    }
    return QString();
}

void modFieldDefs::InsertField(const OP_ExpressionsPtr& Fixed)
{
    const QString where = QStringLiteral("clsOperations::InsertField");
    // The name is settled before anything is written, so running out of names leaves the order of
    // the fields untouched.
    const QString newName = FreeNewFieldName();
    if (newName.isEmpty())
        rt::raise(18787, where,
                  QX_Lib2::FormatString(QStringLiteral("You already have 10 fields 'NewField'. Please remove or rename them before proceeding")));

    const OP_ExpressionsPtr normal = OP_Lib::OP_NormaliseFixed(Fixed ? Fixed : OP_Expressions::create());
    const QString field = fieldDefsValue(normal, QStringLiteral("Field"));
    QString entity = fieldDefsValue(normal, QStringLiteral("Entity"));
    // When only the field is given, its entity comes from its own definition row. The field name
    // is the user's value and is therefore wrapped as an SQL literal.
    if (entity.isEmpty() && !field.isEmpty())
        entity = RecordValues::text(QX_Lib::QXLookup(QStringLiteral("Entity"), QStringLiteral("SetFields"),
                                                     QStringLiteral("Field=") + OP_Lib::OP_WrapForSQL(10, rt::Variant(field))))
                     .trimmed();
    // Without an entity the new row would belong to none.
    if (field.isEmpty() || entity.isEmpty())
        rt::raise(18788, where, QX_Lib2::FormatString(QStringLiteral("Please highlight a (single) field after which the new one will be inserted")));

    const auto db = fieldDefsDatabase();
    db->BeginTrans();
    try {
        // Renumbering and inserting share this transaction: if the insert fails, the gap made for
        // it disappears as well.
        const int highlighted = fieldDefsRenumber(*db, entity, field);
        // The new row takes the free number behind the highlighted field: if that one now stands
        // at 200, the next field is at 400 and the new one gets 300.
        const int order = highlighted ? highlighted + 100 : 100;
        QStringList columns{QStringLiteral("Field"), QStringLiteral("Entity")};
        dao::Params values{rt::Variant(newName), rt::Variant(entity)};
        // The name is the caption until the field is renamed in the field editor.
        if (fieldDefsHasColumn(QStringLiteral("Field_Name"))) {
            columns << QStringLiteral("Field_Name");
            values << rt::Variant(newName);
        }
        // Either column, both or neither may exist in SetFields; the row fills those that the
        // library's description lists.
        for (const QString& type : {QStringLiteral("Type"), QStringLiteral("dataType")})
            if (fieldDefsHasColumn(type)) {
                columns << type;
                values << rt::Variant(qint32(10));
            }
        columns << QStringLiteral("Visible") << QStringLiteral("Width") << QStringLiteral("Seq_No");
        values << rt::Variant(qint32(-1)) << rt::Variant(qint32(40)) << rt::Variant(qint32(order));
        // One mark per column: columns and values must grow in step, since the values are bound by
        // position. A column added above without its value would shift all that follow.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        db->Execute(QStringLiteral("INSERT INTO SetFields (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                    values, dao::dbFailOnError);
        db->CommitTrans();
    } catch (...) {
        rt::tryRun([&] { db->Rollback(); });
        throw;
    }

    fieldDefsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Field"));
    // The selection is restored only where the command is registered; the caller's own Fixed is
    // sent, not the normalised copy.
    const rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
    if (commands && commands->Exists(QStringLiteral("cmdSelect")))
        fieldDefsSend(QStringLiteral("cmdSelect"), QStringLiteral("(") + (Fixed ? Fixed->toString() : QString()) + QLatin1Char(')'));
}

void modFieldDefs::RemoveField(const OP_ExpressionsPtr& Fixed)
{
    const QString where = QStringLiteral("clsOperations::RemoveField");
    const OP_ExpressionsPtr normal = OP_Lib::OP_NormaliseFixed(Fixed ? Fixed : OP_Expressions::create());
    // This test comes before the one for the entity, so a missing Field item raises an error while
    // a missing or blank entity just ends the call.
    if (!fieldDefsHasItem(normal, QStringLiteral("Field")))
        rt::raise(18788, where, QStringLiteral("Please highlight field(s) you wish to delete"));
    const QString entity = fieldDefsValue(normal, QStringLiteral("Entity"));
    if (entity.isEmpty())
        return;

    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr setFields = objects ? objects->item(QStringLiteral("SetFields")) : nullptr;
    if (!setFields)
        rt::raise(14555, where, QStringLiteral("Database does not have table SetFields"));
    // Fields and fixed items are copied, so the description gets expressions of its own and the
    // library's SetFields object and the normalised items are not shared with it.
    auto data = OP_Expressions::create();
    if (setFields->Fields())
        for (const OP_ExpressionPtr& f : *setFields->Fields())
            data->Add(f->Copy());
    auto fixed = OP_Expressions::create();
    for (const OP_ExpressionPtr& item : *normal)
        fixed->Add(item->Copy());
    OP_DescriptionPtr desc = OP_Lib::OP_FormDescription(data, fixed, OP_Lib::OP_FormExpressions(OP_Lib::OP_FormVariable(QStringLiteral("Field"))),
                                                         OP_Expressions::create());
    auto fieldsList = OP_Expressions::create();
    std::shared_ptr<DB_Object> found;
    // The call hands the record set back through found and the field list through fieldsList; both
    // are needed for binding the editor below.
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), fieldsList, found, true);
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(found);
    if (!rows)
        rt::raise(rt::errObjectNotSet, where, QStringLiteral("No record set"));
    auto editor = clsEditField::create();
    // The editor is bound to the same record set that the loops below move through.
    editor->Bind(desc, fieldsList, rows);

    // The rows are counted by walking through them. The number goes into the question and later
    // limits the deleting loop.
    int count = 0;
    rt::tryRun([&] { rows->MoveFirst(); });
    for (; !rows->Eof(); rows->MoveNext())
        ++count;
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString(), false);
    const QString question = QX_Lib2::FormatString(QStringLiteral("You are about to delete %s1 field(s). would you like to proceed?"),
                                                   {rt::Variant(qint32(count))});
    // Any answer other than OK ends here, before a row has been changed.
    if (rt::MsgBox(question, rt::vbOKCancel, LibraryState::instance().ApplicationTitle, nullptr) != rt::vbOK)
        return;

    // Counting left the record set at its end, so it has to go back to the first row before
    // deleting.
    rt::tryRun([&] { rows->MoveFirst(); });
    for (int i = 0; i < count && !rows->Eof(); ++i) {
        // Each row has its own try block: a refusal is reported and the loop goes on, so rows
        // deleted before it stay deleted.
        try {
            editor->Edit();
            editor->Delete();
        } catch (...) {
            if (const auto app = QX_LibGlobals::QX_Application())
                app->ReportError();
        }
        rt::tryRun([&] { rows->MoveNext(); });
    }
    // The rows are already gone at this point, so an error in closing up the order is swallowed
    // and the refresh still runs. If the second of 100, 200, 300 was deleted, the last one moves
    // to 200.
    rt::tryRun([&] { Renumber(entity, QString()); });
    fieldDefsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Field"));
}

}  // namespace Clientbook
