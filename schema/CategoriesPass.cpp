/*
 * Rebuilds what the enquiry side derives from the designer tables SetFields and SetEntities.
 * Category rows and field lists go straight into the database, while the parameter lists are first
 * gathered in the ConfigureRun and then written through the clients menu row and the templates.
 * BuildLists must therefore come before UpdateClientsParams and ExpandTemplates, which read the
 * run as it stands. The work goes through two session objects, the DAO database for recordsets and
 * the DB_IDatabase service for SQL statements, and a missing one raises an error. The template
 * rewriting has its own transaction for each table; the earlier steps open none here.
 */
#include "schema/CategoriesPass.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/ConfigureRun.h"
#include "schema/SqlNames.h"
#include "schema/modConfigure.h"
#include <QScopeGuard>

namespace {

const QString kMainEntity = QStringLiteral("Contact");

// Fetches the session database afresh for each caller, so a session without one ends in a named
// run-time error and not in a null dereference.
std::shared_ptr<dao::Database> categoriesDatabase()
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("CategoriesPass::Run"));
    return db;
}

DB_IDatabase& categoriesService()
{
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("CategoriesPass::Run"));
    return *service;
}

// Looks at the recordset's columns and not at its rows, so the answer also holds for an empty
// result. Case is ignored.
bool categoriesHasColumn(const dao::Recordset& rs, const QString& name)
{
    const auto& fields = rs.Fields();
    for (int i = 0; i < fields->Count(); ++i)
        if (fields->Item(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Null and Empty count as false and are tested first, so that toBool() is not asked to convert
// them.
bool categoriesTrue(const rt::Variant& v) { return !v.isNull() && !v.isEmpty() && v.toBool(); }

// A type code equal to the number (Null and texts that are no number are not).
bool categoriesTypeIs(const rt::Variant& v, int code)
{
    return !v.isNull() && !v.isEmpty() && rt::IsNumeric(v) && v.toDouble() == double(code);
}

}  // namespace

// A blank list yields the item without a leading separator: "" and "City" give "City", then
// "Region" gives "City, Region". Duplicates are kept.
QString CategoriesPass::Appended(const QString& list, const QString& item)
{
    return Proc::IsBlank(rt::Variant(list)) ? item : list + QStringLiteral(", ") + item;
}

void CategoriesPass::Run(ConfigureRun& run)
{
    // Categories and field lists need nothing from the run; the steps from BuildLists on depend on
    // each other in this order.
    WriteCategories();
    WriteFieldsLists();
    BuildLists(run);
    // This precedes the expansion of ZuRez_Menus, so if the clients row also has a
    // Params_Template, the expanded template is what stays in Params.
    categoriesService().Execute(QStringLiteral("UPDATE ZuRez_Menus SET Params=") + modConfigure::Literal(UpdateClientsParams(run)) +
                                QStringLiteral(" WHERE MenuItem='MnuUpdateClients'"));
    ExpandTemplates(run, QStringLiteral("ZuRez_Menus"), QStringLiteral("Params_Template"), QStringLiteral("Params"));
    ExpandTemplates(run, QStringLiteral("ZuRez_QueryRules"), QStringLiteral("Descript_Template"), QStringLiteral("Descript"));
}

// Stale rows are deleted first, then four sources are added in turn. The NOT IN test of each
// insert skips names that already have a row, so categories assigned earlier survive, and a name
// found in both SysFields and SetFields is added from SysFields alone.
void CategoriesPass::WriteCategories()
{
    DB_IDatabase& service = categoriesService();
    const QString crlf = QStringLiteral("\r\n");
    // The wildcard of LIKE is the dialect's: "*" on database files, "%" on the servers.
    const bool jet = QX_LibGlobals::DB_DatabaseType().compare(QLatin1String("ACCESS"), Qt::CaseInsensitive) == 0;
    const QString numbers = jet ? QStringLiteral("'Num*'") : QStringLiteral("'Num%'");
    // Membership in ZuRez_Fields decides what stays. An entity name absent from there loses its
    // row here and gets it back as 'Enquirable' from the SetEntities insert below.
    service.Execute(QStringLiteral("DELETE FROM ZuRez_Categories WHERE Field NOT IN (SELECT Field FROM ZuRez_Fields)"));
    service.Execute(QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) ") + crlf +
                    QStringLiteral("SELECT Field, 'Enquirable' FROM SysFields ") + crlf +
                    QStringLiteral(" WHERE Field NOT IN (SELECT Field FROM ZuRez_Categories)"));
    service.Execute(QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) SELECT Field, 'Enquirable' FROM SetFields") + crlf +
                    QStringLiteral(" WHERE Field NOT IN (SELECT Field FROM ZuRez_Categories)"));
    service.Execute(QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) SELECT Entity, 'Enquirable' FROM SetEntities") + crlf +
                    QStringLiteral(" WHERE Entity NOT IN (SELECT Field FROM ZuRez_Categories)"));
    service.Execute(QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) SELECT Field, 'Enquirable' FROM ZuRez_Fields WHERE Field LIKE ") +
                    numbers + crlf + QStringLiteral(" AND Field NOT IN (SELECT Field FROM ZuRez_Categories)"));
}

// Designed fields are appended and the remaining columns are put in front one by one, which
// reverses them. With A and B designed and a table of Id, A, B, X, the list grows from "A, B" to
// "Id, A, B" and ends as "X, Id, A, B".
QString CategoriesPass::EntityFieldsList(const QString& entity)
{
    auto db = categoriesDatabase();
    QString list;
    QStringList seen;
    {
        auto fields = db->OpenRecordset(QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + modConfigure::Literal(entity) +
                                            QStringLiteral(" ORDER BY Seq_No"),
                                        dao::dbOpenSnapshot);
        // The close runs on every way out of the block, also while an exception unwinds. tryRun
        // keeps a failing Close from throwing out of the guard's destructor, which would end the
        // program.
        auto closeFields = qScopeGuard([&] { rt::tryRun([&] { fields->Close(); }); });
        for (; !fields->Eof(); fields->MoveNext()) {
            const QString field = fields->value(QStringLiteral("Field")).toString();
            list = Appended(list, SqlNames::Token(field));
            // Names are folded to lower case here and at the lookup below, so a difference in case
            // does not list a column twice.
            seen << field.toLower();
        }
    }
    // The condition 1=2 matches no row: the query is opened just for the column names of the
    // table.
    auto columns = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + SqlNames::Written(entity) + QStringLiteral(" WHERE 1=2"), dao::dbOpenSnapshot);
    auto closeColumns = qScopeGuard([&] { rt::tryRun([&] { columns->Close(); }); });
    const auto& fields = columns->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const QString name = fields->Item(i)->Name();
        // The columns the designer does not list come first, the last of the table first.
        if (!seen.contains(name.toLower()))
            list = SqlNames::Token(name) + QStringLiteral(", ") + list;
    }
    return list;
}

void CategoriesPass::WriteFieldsLists()
{
    auto db = categoriesDatabase();
    DB_IDatabase& service = categoriesService();
    auto entities = db->OpenRecordset(QStringLiteral("SELECT * FROM SetEntities "), dao::dbOpenSnapshot);
    auto closeEntities = qScopeGuard([&] { rt::tryRun([&] { entities->Close(); }); });
    for (; !entities->Eof(); entities->MoveNext()) {
        const QString entity = entities->value(QStringLiteral("Entity")).toString();
        service.Execute(QStringLiteral("UPDATE ZuRez_DbOBjects SET FieldsList=") + modConfigure::Literal(EntityFieldsList(entity)) +
                        QStringLiteral(" WHERE dbObject=") + modConfigure::Literal(entity));
    }
}

// Fills the run in three passes over SetFields: the main entity's rows, all rows for the
// geographic list, and the rows of each entity. The lists are cleared first, because Appended
// would otherwise add to those of an earlier call.
void CategoriesPass::BuildLists(ConfigureRun& run)
{
    auto db = categoriesDatabase();
    const rt::CollectionPtr geographic = modConfigure::GeoFieldList();
    run.FieldsWithList_Single.clear();
    run.FieldsWithList_Parm.clear();
    run.Filters.clear();
    run.GeoList.clear();
    run.entityLists.clear();

    // "Type" is the fallback; "DataType" is used when the loaded SetFields object has a field of
    // that name. The choice is made once, before any row is read.
    QString typeColumn = QStringLiteral("Type");
    if (auto objects = QX_LibGlobals::DB_Objects())
        if (const DB_ObjectPtr designer = objects->item(QStringLiteral("SetFields")); designer && designer->Fields())
            if (designer->Fields()->Contains(rt::Variant(QStringLiteral("DataType"))))
                typeColumn = QStringLiteral("DataType");

    {
        auto rows = db->OpenRecordset(QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + modConfigure::Literal(kMainEntity) +
                                          QStringLiteral(" ORDER BY Seq_No"),
                                      dao::dbOpenSnapshot);
        auto closeRows = qScopeGuard([&] { rt::tryRun([&] { rows->Close(); }); });
        run.hasIncInFilter = categoriesHasColumn(*rows, QStringLiteral("IncInFilter"));
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString field = rows->value(QStringLiteral("Field")).toString();
            const rt::Variant type = rows->value(typeColumn);
            // A field qualifies by a list-of-values mode above 0 or by type code 8 or 1. A
            // qualifying City adds "City=?(SN)" to the single list and "City=?" to the parameter
            // list; Contact_Name goes into the second list but not the first.
            if (modConfigure::ListOfValuesMode(*rows) > 0 || categoriesTypeIs(type, 8) || categoriesTypeIs(type, 1)) {
                if (field.compare(QLatin1String("Contact_Name"), Qt::CaseInsensitive) != 0)
                    run.FieldsWithList_Single = Appended(run.FieldsWithList_Single, SqlNames::Token(field) + QStringLiteral("=?(SN)"));
                run.FieldsWithList_Parm = Appended(run.FieldsWithList_Parm, SqlNames::Token(field) + QStringLiteral("=?"));
            }
            // hasIncInFilter is tested first, so the IncInFilter value is not requested from a
            // designer table without that column.
            if (run.hasIncInFilter && rows->value(QStringLiteral("Entity")).toString().compare(kMainEntity, Qt::CaseInsensitive) == 0 &&
                categoriesTrue(rows->value(QStringLiteral("IncInFilter"))))
                run.Filters = Appended(run.Filters, SqlNames::Token(field) + QStringLiteral("=?"));
        }
    }
    {
        // This list spans all entities and does not merge repeats, so a geographic field designed
        // for two entities appears twice.
        auto rows = db->OpenRecordset(QStringLiteral("SELECT * FROM SetFields ORDER BY Seq_No"), dao::dbOpenSnapshot);
        auto closeRows = qScopeGuard([&] { rt::tryRun([&] { rows->Close(); }); });
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString field = rows->value(QStringLiteral("Field")).toString();
            if (geographic->Exists(field))
                run.GeoList = Appended(run.GeoList, SqlNames::Token(field));
        }
    }
    // Without IncInFilter the entity lists stay empty, while the main entity's lists and GeoList
    // are already complete.
    if (!run.hasIncInFilter)
        return;
    // Every entity has its lists, however many the designer holds.
    auto entities = db->OpenRecordset(QStringLiteral("SELECT * FROM SetEntities"), dao::dbOpenSnapshot);
    auto closeEntities = qScopeGuard([&] { rt::tryRun([&] { entities->Close(); }); });
    for (; !entities->Eof(); entities->MoveNext()) {
        ConfigureRun::EntityLists lists;
        lists.entity = entities->value(QStringLiteral("Entity")).toString();
        auto rows = db->OpenRecordset(QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + modConfigure::Literal(lists.entity) +
                                          QStringLiteral(" ORDER BY Seq_No"),
                                      dao::dbOpenSnapshot);
        auto closeRows = qScopeGuard([&] { rt::tryRun([&] { rows->Close(); }); });
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString field = rows->value(QStringLiteral("Field")).toString();
            const rt::Variant filter = rows->value(QStringLiteral("IncInFilter"));
            // Any number other than 0 selects the field, so both -1 and 1 count; Null and Empty do
            // not.
            if (!filter.isNull() && !filter.isEmpty() && filter.toDouble() != 0)
                lists.filters = Appended(lists.filters, SqlNames::Token(field) + QStringLiteral("=?"));
            if (geographic->Exists(field))
                lists.geoList = Appended(lists.geoList, SqlNames::Token(field));
        }
        run.entityLists.push_back(std::move(lists));
    }
}

// Reads FieldsWithList_Single, so BuildLists must have run. With "City=?(SN)" in it the result is
// "Contact, ( ?(Contact)), (City=?(SN))"; an empty list leaves "()" at the end.
QString CategoriesPass::UpdateClientsParams(const ConfigureRun& run)
{
    return kMainEntity + QStringLiteral(", ( ?(") + kMainEntity + QStringLiteral(")), (") + run.FieldsWithList_Single + QStringLiteral(")");
}

QString CategoriesPass::ExpandTemplate(const ConfigureRun& run, const QString& templateText) { return run.Expand(templateText); }

// Reads the template column and writes the target column, leaving the template intact, so a later
// run can expand it again with new lists. Table and column names go into the SQL as given and must
// be valid identifiers.
void CategoriesPass::ExpandTemplates(const ConfigureRun& run, const QString& table, const QString& templateColumn, const QString& targetColumn)
{
    auto db = categoriesDatabase();
    std::shared_ptr<dao::Recordset> rows;
    // A table without the template column has no templates.
    if (!rt::tryRun([&] {
            // A dynaset is opened because the rows are edited in place. Any failure to open, not
            // just a missing column, ends the method quietly.
            rows = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + templateColumn +
                                         QStringLiteral(" IS NOT NULL"),
                                     dao::dbOpenDynaset);
        }) ||
        !rows)
        return;
    auto closeRows = qScopeGuard([&] { rt::tryRun([&] { rows->Close(); }); });
    // The table's targets are regenerated together or not at all.
    db->BeginTrans();
    // The transaction covers this table alone: if ZuRez_QueryRules fails, the expansions already
    // committed for ZuRez_Menus remain.
    try {
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString expanded = ExpandTemplate(run, rows->value(templateColumn).toString());
            rows->Edit();
            rows->setValue(targetColumn, rt::Variant(expanded));
            rows->Update();
        }
        db->CommitTrans();
    } catch (...) {
        // The pending Edit is abandoned before the rollback. Both calls are wrapped so that a
        // second failure cannot replace the original exception, which is rethrown.
        rt::tryRun([&] { rows->CancelUpdate(); });
        rt::tryRun([&] { db->Rollback(); });
        throw;
    }
}
