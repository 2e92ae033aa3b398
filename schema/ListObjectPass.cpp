/*
 * Walks the rows of SetEntities and, for each entity, its SetFields rows in Seq_No order, handing
 * on those whose list mode is 1 or 2 and whose dictionary row has IsEntity set. BuildListObject
 * then creates or converts the object through the engine's database service, indexes it through
 * the run's target database, and last writes its ZuRez rows through the service. Failures in the
 * walk itself end the pass, while the building steps run through IgnoringFailure, so a later step
 * is still tried after an earlier one failed. ListQuerySql supplies the statement behind views and
 * tables alike.
 */
#include "schema/ListObjectPass.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/ConfigureRun.h"
#include "schema/DB_TableAccessory.h"
#include "schema/SqlNames.h"
#include "schema/modAlterDB3.h"
#include "schema/modConfigure.h"
#include <QScopeGuard>

namespace {

// Raises errObjectNotSet when no database is open, so the caller can use the result without a null
// test.
std::shared_ptr<dao::Database> listObjectDatabase()
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ListObjectPass::Run"));
    return db;
}

DB_IDatabase& listObjectService()
{
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ListObjectPass::Run"));
    return *service;
}

}  // namespace

// Both names go through SqlNames::Written, which raises for an unusable name and quotes a reserved
// word. On ACCESS, field "Date" of entity "Order" gives SELECT DISTINCT [Date] FROM [Order] WHERE
// [Date] IS NOT NULL ORDER BY [Date].
QString ListObjectPass::ListQuerySql(const QString& entity, const QString& field)
{
    const QString column = SqlNames::Written(field);
    QString sql = QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral(" FROM ") + SqlNames::Written(entity) + QStringLiteral(" WHERE ") +
                  column + QStringLiteral(" IS NOT NULL");
    // SQL Server refuses a view with ORDER BY and no TOP, and this statement also defines views,
    // so the clause is added for ACCESS alone.
    if (QX_LibGlobals::DB_DatabaseType().compare(QLatin1String("ACCESS"), Qt::CaseInsensitive) == 0)
        sql += QStringLiteral(" ORDER BY ") + column;
    return sql;
}

void ListObjectPass::Run(ConfigureRun& run)
{
    auto db = listObjectDatabase();
    auto entities = db->OpenRecordset(QStringLiteral("SELECT * FROM SetEntities"), dao::dbOpenSnapshot);
    // The guard closes the record set when an error leaves the loop too. The Close runs inside
    // tryRun because an exception thrown out of a guard's destructor would end the process.
    auto closeEntities = qScopeGuard([&] { rt::tryRun([&] { entities->Close(); }); });
    for (; !entities->Eof(); entities->MoveNext()) {
        const QString entity = entities->value(QStringLiteral("Entity")).toString();
        // Tested before the entity's fields are opened. By then the list objects of earlier
        // entities have been built, and the raise keeps all later entities from being processed.
        auto objects = QX_LibGlobals::DB_Objects();
        if (!objects || !objects->item(entity))
            rt::raise(19899, QStringLiteral("Schemasmith"), QStringLiteral("Table ") + entity + QStringLiteral(" does not exist!"));
        Proc::WriteLog(QStringLiteral("Processing entity ") + entity);
        if (auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QStringLiteral("Modifying ") + entity + QStringLiteral(" records"), false);
        auto fields = db->OpenRecordset(QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + modConfigure::Literal(entity) +
                                            QStringLiteral(" ORDER BY Seq_No"),
                                        dao::dbOpenSnapshot);
        auto closeFields = qScopeGuard([&] { rt::tryRun([&] { fields->Close(); }); });
        for (; !fields->Eof(); fields->MoveNext()) {
            if (auto app = QX_LibGlobals::QX_Application())
                app->CheckEvents();
            const int mode = modConfigure::ListOfValuesMode(*fields);
            const QString field = fields->value(QStringLiteral("Field")).toString();
            bool isEntity = false;
            {
                // The inner block ends the life of this record set, so it is closed before
                // BuildListObject starts to change objects.
                auto dictionary = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field = ") + modConfigure::Literal(field),
                                                    dao::dbOpenSnapshot);
                auto closeDictionary = qScopeGuard([&] { rt::tryRun([&] { dictionary->Close(); }); });
                const rt::Variant value = dictionary->value(QStringLiteral("IsEntity"));
                // Null and Empty are ruled out before the conversion, so a flag that was never
                // filled in counts as false.
                isEntity = !value.isNull() && !value.isEmpty() && value.toBool();
            }
            // BuildListObject tests for mode 1 and treats any other number as a table, so this
            // condition is what keeps the remaining modes from producing tables.
            if (isEntity && (mode == 1 || mode == 2))
                BuildListObject(run, entity, field, mode);
        }
    }
}

// The object's name is made from the field alone. If two entities both have a field "City", both
// lead to "Q_ListOf_City", and a call that finds it with the right kind and a registered class
// changes nothing.
void ListObjectPass::BuildListObject(ConfigureRun& run, const QString& entity, const QString& field, int mode)
{
    // Fetched outside the ignoring wrapper: a missing service raises and ends the pass instead of
    // being passed over at every step.
    DB_IDatabase& service = listObjectService();
    const QString listObject = QStringLiteral("Q_ListOf_") + field;
    const QString listLiteral = modConfigure::Literal(listObject);
    const QString step = QStringLiteral("list object ") + listObject;
    auto ignoring = [&](const std::function<void()>& body) { return modConfigure::IgnoringFailure(step, body); };

    std::shared_ptr<DB_Query> query;
    auto accessory = DB_TableAccessory::create();
    // The query and the accessory are declared outside the step because later steps use them. The
    // accessory describes an index on this one column; its name and table wait until the kind of
    // object is settled.
    ignoring([&] {
        query = DB_Query::create();
        query->setSql(ListQuerySql(entity, field));
        accessory->actype = QStringLiteral("INDEX");
        accessory->Fields->Add(rt::Variant(field), field);
    });

    auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr existing = objects ? objects->item(listObject) : nullptr;
    // A cast of a null pointer gives null, so an object that does not exist counts as the wrong
    // kind and takes the same path as one that must be converted.
    const bool rightKind = mode == 1 ? std::dynamic_pointer_cast<DB_View>(existing) != nullptr
                                     : std::dynamic_pointer_cast<DB_Table>(existing) != nullptr;
    if (!rightKind) {
        // The object of the other kind is turned into "Nothing" first, because the new one is
        // created under the same name.
        if (existing)
            ignoring([&] { service.toDBObject(existing, QStringLiteral("Nothing"), QString()); });
        ignoring([&] { service.toDBObject(query, mode == 1 ? QStringLiteral("DB_View") : QStringLiteral("DB_Table"), listObject); });
        // The view indexes the entity's column, the table its own.
        accessory->Name = mode == 1 ? QStringLiteral("IX_") + entity + QLatin1Char('_') + field
                                    : QStringLiteral("IX_") + listObject + QLatin1Char('_') + field;
        // For entity "Contact" and field "City", mode 1 gives index IX_Contact_City on Contact,
        // and mode 2 gives IX_Q_ListOf_City_City on Q_ListOf_City.
        accessory->tblName = mode == 1 ? entity : listObject;
        ignoring([&] {
            // Raised inside the step, so a run without a target database loses the index but goes
            // on to the registration.
            if (!run.targetDatabase)
                rt::raise(rt::errObjectNotSet, QStringLiteral("ListObjectPass::BuildListObject"));
            // A back end the run opened before the schema implementation changed it through another
            // connection reads its catalogue again, so that the statement sees the objects as they are now.
            if (run.targetDatabase != QX_LibGlobals::QX_DB())
                run.targetDatabase->TableDefs()->Refresh();
            run.targetDatabase->Execute(modAlterDB3::AccessoryDDL(*accessory));
        });
        // The old row still names the former class. With it gone, the lookup below finds nothing
        // and the registration is written again, for example with 'Table' where 'View' stood.
        ignoring([&] { service.Execute(QStringLiteral("DELETE FROM ZuRez_dbObjects WHERE dBObject=") + listLiteral); });
    }

    // Stays empty when there is no row, when Class is Null and when the lookup fails; all three
    // lead on to the inserts.
    QString registered;
    ignoring([&] {
        registered = rt::Nz(QX_Lib::QXLookup(QStringLiteral("Class"), QStringLiteral("Zurez_DbObjects"),
                                             QStringLiteral("dbObject=") + listLiteral),
                            rt::Variant(QString()))
                         .toString();
    });
    // A class already on record ends the work here, so the field row and the query rule are not
    // looked at either.
    if (!Proc::IsBlank(rt::Variant(registered)))
        return;
    const QString fieldLiteral = modConfigure::Literal(field);
    // The three inserts are separate steps, so one that fails does not keep the next from being
    // tried.
    ignoring([&] {
        service.Execute(QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject,Class, fieldsList, Uids) VALUES (") + listLiteral +
                        QStringLiteral(", ") + (mode == 1 ? QStringLiteral("'View'") : QStringLiteral("'Table'")) + QStringLiteral(", ") +
                        modConfigure::Literal(SqlNames::Token(field)) + QStringLiteral(", ") +
                        modConfigure::Literal(QStringLiteral("(") + SqlNames::Token(field) + QStringLiteral(")")) +
                        QStringLiteral(")"));
    });
    ignoring([&] {
        service.Execute(QStringLiteral("INSERT INTO ZuRez_DBObjects_Fields (dbObject,Field, Seq_No, TBDeleted) VALUES (") + listLiteral +
                        QStringLiteral(", ") + fieldLiteral + QStringLiteral(", 100, 0)"));
    });
    // Entity receives the field's name, not the entity parameter: Run lets through only fields
    // flagged IsEntity, so the rule belongs to the entity that the field stands for.
    ignoring([&] {
        service.Execute(QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule,Class, DBObject, Entity) VALUES (") + listLiteral +
                        QStringLiteral(", ") + QStringLiteral("'QX_QR_Table2',") + listLiteral + QStringLiteral(", ") + fieldLiteral +
                        QStringLiteral(")"));
    });
}
