/*
 * Refreshes the texts derived from the designer tables: categories, field lists of the entities,
 * enquiry parameters and the query for duplicates. BuildLists collects the enquiry lists in the
 * run, and the menu and template steps then read them, so it has to come before those. The list
 * texts are joined by Appended from name tokens, and the statements work on the run's target
 * database. Apart from opening the template rows, the steps do not catch errors, so a failure ends
 * the pass with the earlier steps already written.
 */
#include "schema/LegacyTemplatesPass.h"

#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/ConfigureLegacy.h"
#include "schema/LegacyRun.h"
#include "schema/SqlNames.h"
#include "schema/modConfigure.h"
#include <QScopeGuard>

namespace {

bool templatesHasColumn(const dao::Recordset& rs, const QString& name)
{
    const auto& fields = rs.Fields();
    for (int i = 0; i < fields->Count(); ++i)
        if (fields->Item(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Null, empty and non-numeric values are sorted out before the conversion, so they match no code.
// The comparison is exact: 8 matches code 8, 8.5 does not.
bool templatesIsCode(const rt::Variant& v, int code) { return !v.isNull() && !v.isEmpty() && rt::IsNumeric(v) && v.toDouble() == double(code); }

// A flag that was never filled in counts as false, and toBool is not asked for a null.
bool templatesTrue(const rt::Variant& v) { return !v.isNull() && !v.isEmpty() && v.toBool(); }

// The fields of the data engine's object of the designer table, as one text ("" without the object).
QString templatesDesignerFieldsText()
{
    auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr designer = objects ? objects->item(QStringLiteral("SetFields")) : nullptr;
    return designer && designer->Fields() ? designer->Fields()->toString() : QString();
}

// The caller closes the recordset; the callers here do so through a scope guard, also when an
// error passes.
std::shared_ptr<dao::Recordset> templatesSnapshot(LegacyRun& run, const QString& sql)
{
    return run.targetDatabase->OpenRecordset(sql, dao::dbOpenSnapshot);
}

}  // namespace

// A blank list gives the item alone, so no text starts with a separator. Appending A and then B to
// an empty list gives A and then A, B.
QString LegacyTemplatesPass::Appended(const QString& list, const QString& item)
{
    return Proc::IsBlank(rt::Variant(list)) ? item : list + QStringLiteral(", ") + item;
}

void LegacyTemplatesPass::Run(LegacyRun& run)
{
    WriteCategories(run);
    WriteFieldsLists(run);
    BuildLists(run);
    WriteUpdateClientsMenu(run);
    // Comes after the update-clients step and covers the same column: if the MnuUpdateClients row
    // has a template, the expanded template replaces the Params just written.
    ExpandTemplates(run, QStringLiteral("ZuRez_Menus"), QStringLiteral("Params_Template"), QStringLiteral("Params"));
    ExpandTemplates(run, QStringLiteral("ZuRez_QueryRules"), QStringLiteral("Descript_Template"), QStringLiteral("Descript"));
    WriteDuplicatesQuery(run);
}

void LegacyTemplatesPass::WriteCategories(LegacyRun& run)
{
    auto target = run.targetDatabase;
    const QString crlf = QStringLiteral("\r\n");
    // The wildcard of LIKE is the dialect's: "*" on database files, "%" on the servers.
    const bool jet = QX_LibGlobals::DB_DatabaseType().compare(QLatin1String("ACCESS"), Qt::CaseInsensitive) == 0;
    const QString numbers = jet ? QStringLiteral("'Num*'") : QStringLiteral("'Num%'");
    // Rows without a dictionary field go first. A name missing from ZuRez_Fields but still in
    // SysFields, SetFields or SetEntities gets its row back below, as Enquirable, whatever
    // category it had before.
    target->Execute(QStringLiteral("DELETE FROM ZuRez_Categories WHERE Field NOT IN (SELECT Field FROM ZuRez_Fields)"));
    // Each insert leaves out names that already have a category, so a category kept by the
    // deletion is never changed, and a later source adds only what the earlier ones did not.
    target->Execute(QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) ") + crlf + QStringLiteral("SELECT Field, 'Enquirable' FROM SysFields ") +
                    crlf + QStringLiteral(" WHERE Field NOT IN (SELECT Field FROM ZuRez_Categories)"));
    target->Execute(QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) SELECT Field, 'Enquirable' FROM SetFields") + crlf +
                    QStringLiteral(" WHERE Field NOT IN (SELECT Field FROM ZuRez_Categories)"));
    target->Execute(QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) SELECT Entity, 'Enquirable' FROM SetEntities") + crlf +
                    QStringLiteral(" WHERE Entity NOT IN (SELECT Field FROM ZuRez_Categories)"));
    target->Execute(QStringLiteral("INSERT INTO ZuRez_Categories (Field, Category) SELECT Field, 'Enquirable' FROM ZuRez_Fields WHERE Field LIKE ") +
                    numbers + crlf + QStringLiteral(" AND Field NOT IN (SELECT Field FROM ZuRez_Categories)"));
}

// Lists the designed fields by Seq_No and puts the table's other columns in front one at a time,
// which reverses them. With A and B designed and table columns X, A, Y, B, the list grows from A,
// B to X, A, B and ends as Y, X, A, B, each name as its token.
QString LegacyTemplatesPass::EntityFieldsList(LegacyRun& run, const QString& entity)
{
    QString list;
    auto designed = rt::Collection::create();
    {
        auto fields = templatesSnapshot(run, QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + ConfigureLegacy::Literal(entity) +
                                                 QStringLiteral(" ORDER BY Seq_No"));
        auto closeFields = qScopeGuard([&] { rt::tryRun([&] { fields->Close(); }); });
        for (; !fields->Eof(); fields->MoveNext()) {
            const QString field = fields->value(QStringLiteral("Field")).toString();
            list = Appended(list, SqlNames::Token(field));
            // The set serves the test in the second loop. A field listed twice is entered once,
            // since a key can be added only once.
            if (!designed->Exists(field))
                designed->Add(rt::Variant(field), field);
        }
    }
    // Opened for its columns only, as 1=2 matches no row. The table must exist under the entity's
    // name, or the call fails.
    auto columns = templatesSnapshot(run, QStringLiteral("SELECT * FROM ") + SqlNames::Written(entity) + QStringLiteral(" WHERE 1=2"));
    auto closeColumns = qScopeGuard([&] { rt::tryRun([&] { columns->Close(); }); });
    const auto& fields = columns->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const QString name = fields->Item(i)->Name();
        // Columns the designer does not list come first, the last of the table first.
        if (!designed->Exists(name))
            list = SqlNames::Token(name) + QStringLiteral(", ") + list;
    }
    return list;
}

void LegacyTemplatesPass::WriteFieldsLists(LegacyRun& run)
{
    auto entities = templatesSnapshot(run, QStringLiteral("SELECT * FROM SetEntities "));
    auto closeEntities = qScopeGuard([&] { rt::tryRun([&] { entities->Close(); }); });
    for (; !entities->Eof(); entities->MoveNext()) {
        const QString entity = entities->value(QStringLiteral("Entity")).toString();
        // An UPDATE alone: an entity without a registration row matches nothing and is not
        // registered here.
        run.targetDatabase->Execute(QStringLiteral("UPDATE ZuRez_DbOBjects SET FieldsList=") + ConfigureLegacy::Literal(EntityFieldsList(run, entity)) +
                                    QStringLiteral(" WHERE dbObject=") + ConfigureLegacy::Literal(entity));
    }
}

void LegacyTemplatesPass::BuildLists(LegacyRun& run)
{
    const rt::CollectionPtr geographic = modConfigure::GeoFieldList();
    // The lists grow by appending, so they are emptied first; a second call on the same run would
    // otherwise double them.
    run.FieldsWithList_Single.clear();
    run.FieldsWithList_Parm.clear();
    run.Filters.clear();
    run.GeoList.clear();
    run.entityLists.clear();

    // The designer table may carry its type code under either name. DataType is used when the data
    // engine's object of the table has it, and Type in every other case, including when that
    // object is not there.
    QString typeColumn = QStringLiteral("Type");
    if (auto objects = QX_LibGlobals::DB_Objects())
        if (const DB_ObjectPtr designer = objects->item(QStringLiteral("SetFields")); designer && designer->Fields())
            if (designer->Fields()->Contains(rt::Variant(QStringLiteral("DataType"))))
                typeColumn = QStringLiteral("DataType");

    bool hasIncInFilter = false;
    {
        auto rows = templatesSnapshot(run, QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + ConfigureLegacy::Literal(MainEntity()) +
                                               QStringLiteral(" ORDER BY Seq_No"));
        auto closeRows = qScopeGuard([&] { rt::tryRun([&] { rows->Close(); }); });
        // Read from the open recordset's columns, so it is known even when the main entity has no
        // fields. Reading IncInFilter below depends on this test.
        hasIncInFilter = templatesHasColumn(*rows, QStringLiteral("IncInFilter"));
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString field = rows->value(QStringLiteral("Field")).toString();
            const rt::Variant type = rows->value(typeColumn);
            // A field gets an enquiry parameter when its type code is 8 or 1 or when it has a list
            // of values. With main entity Client and the fields Client_Name and Region both
            // qualifying, the Parm list holds both as token=?, while the Single list holds only
            // Region, as token=?(SN).
            if (templatesIsCode(type, 8) || templatesIsCode(type, 1) || modConfigure::ListOfValuesMode(*rows) > 0) {
                if (field.compare(MainEntity() + QStringLiteral("_Name"), Qt::CaseInsensitive) != 0)
                    run.FieldsWithList_Single = Appended(run.FieldsWithList_Single, SqlNames::Token(field) + QStringLiteral("=?(SN)"));
                run.FieldsWithList_Parm = Appended(run.FieldsWithList_Parm, SqlNames::Token(field) + QStringLiteral("=?"));
            }
            if (hasIncInFilter && rows->value(QStringLiteral("Entity")).toString().compare(MainEntity(), Qt::CaseInsensitive) == 0 &&
                templatesTrue(rows->value(QStringLiteral("IncInFilter"))))
                run.Filters = Appended(run.Filters, SqlNames::Token(field) + QStringLiteral("=?"));
            // Only the main entity's own fields make its geographic list.
            if (geographic->Exists(field))
                run.GeoList = Appended(run.GeoList, SqlNames::Token(field));
        }
    }
    // Without the filter column the lists per entity stay empty, the geographic ones included; the
    // main entity's lists are complete at this point.
    if (!hasIncInFilter)
        return;
    // Every entity gets its lists, however many the designer holds.
    auto entities = templatesSnapshot(run, QStringLiteral("SELECT * FROM SetEntities"));
    auto closeEntities = qScopeGuard([&] { rt::tryRun([&] { entities->Close(); }); });
    for (; !entities->Eof(); entities->MoveNext()) {
        LegacyRun::EntityLists lists;
        lists.entity = entities->value(QStringLiteral("Entity")).toString();
        auto rows = templatesSnapshot(run, QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + ConfigureLegacy::Literal(lists.entity) +
                                               QStringLiteral(" ORDER BY Seq_No"));
        auto closeRows = qScopeGuard([&] { rt::tryRun([&] { rows->Close(); }); });
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString field = rows->value(QStringLiteral("Field")).toString();
            const rt::Variant filter = rows->value(QStringLiteral("IncInFilter"));
            // The flag is tested as a number here: null and empty count as not set, and any value
            // but 0, such as -1 or 1, as set.
            if (!filter.isNull() && !filter.isEmpty() && filter.toDouble() != 0)
                lists.filters = Appended(lists.filters, SqlNames::Token(field) + QStringLiteral("=?"));
            if (geographic->Exists(field))
                lists.geoList = Appended(lists.geoList, SqlNames::Token(field));
        }
        // An entity with no filter and no geographic field is still added, with empty lists. The
        // order is that of the SetEntities rows.
        run.entityLists.push_back(std::move(lists));
    }
}

// With main entity Client and S as the Single list, the text is Client, ( ?(Client)), (S). An
// empty list leaves a pair of empty brackets at the end.
QString LegacyTemplatesPass::UpdateClientsParams(const LegacyRun& run)
{
    return MainEntity() + QStringLiteral(", ( ?(") + MainEntity() + QStringLiteral(")), (") + run.FieldsWithList_Single + QStringLiteral(")");
}

void LegacyTemplatesPass::WriteUpdateClientsMenu(LegacyRun& run)
{
    // Changes an existing row only; without the menu item MnuUpdateClients nothing is written.
    run.targetDatabase->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Params=") + ConfigureLegacy::Literal(UpdateClientsParams(run)) +
                                QStringLiteral(" WHERE MenuItem='MnuUpdateClients'"));
}

QString LegacyTemplatesPass::ExpandTemplate(const LegacyRun& run, const QString& templateText) { return run.Expand(templateText); }

// The table and column names go into the statement as they are, so callers must pass fixed names,
// as Run does. The template column is only read, so the expansion can be repeated with new lists.
void LegacyTemplatesPass::ExpandTemplates(LegacyRun& run, const QString& table, const QString& templateColumn, const QString& targetColumn)
{
    std::shared_ptr<dao::Recordset> rows;
    // A database without this table or template column makes the opening fail, and the step is
    // then left out. Errors while the rows are written are not caught here.
    if (!rt::tryRun([&] {
            rows = run.targetDatabase->OpenRecordset(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + templateColumn +
                                                         QStringLiteral(" IS NOT NULL"),
                                                     dao::dbOpenDynaset, 0, dao::dbOptimistic);
        }) ||
        !rows)
        return;
    auto closeRows = qScopeGuard([&] { rt::tryRun([&] { rows->Close(); }); });
    for (; !rows->Eof(); rows->MoveNext()) {
        const QString expanded = ExpandTemplate(run, rows->value(templateColumn).toString());
        rows->Edit();
        rows->setValue(targetColumn, rt::Variant(expanded));
        rows->Update();
    }
}

// Builds a self-join that finds rows agreeing in every IncInUid field but differing in the column
// named like the entity. For Client with fields A and B, names Written leaves as they are, the
// condition is (T1.A=T2.A) AND(T1.B=T2.B), followed by WHERE T1.Client<>T2.Client.
QString LegacyTemplatesPass::DuplicatesSql(LegacyRun& run)
{
    QString condition;
    {
        auto rows = templatesSnapshot(run, QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + ConfigureLegacy::Literal(MainEntity()) +
                                               QStringLiteral(" AND IncInUid<>0 ORDER BY Seq_No"));
        auto closeRows = qScopeGuard([&] { rt::tryRun([&] { rows->Close(); }); });
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString field = rows->value(QStringLiteral("Field")).toString();
            const QString column = SqlNames::Written(field);
            const QString item = QStringLiteral("(T1.") + column + QStringLiteral("=T2.") + column + QStringLiteral(")");
            condition = condition.isEmpty() ? item : condition + QStringLiteral(" AND") + item;
        }
    }
    // With no such field the join asks for equal entity columns while the WHERE asks for different
    // ones, so the query is valid but returns no rows.
    if (Proc::IsBlank(rt::Variant(condition)))
        condition = QStringLiteral("T1.XXXX = T2.XXXX");
    const QString crlf = QStringLiteral("\r\n");
    const QString sql = QStringLiteral("SELECT T1.* FROM XXXX AS T1 INNER JOIN XXXX AS T2 ON ") + crlf + condition + crlf +
                        QStringLiteral("WHERE T1.XXXX<>T2.XXXX ");
    // Replaced last and over the whole text, so the placeholder in the fallback condition is
    // filled in by the same step.
    return Proc::ReplaceAll(sql, QStringLiteral("XXXX"), MainEntity());
}

void LegacyTemplatesPass::WriteDuplicatesQuery(LegacyRun& run)
{
    const QString name = QStringLiteral("Q_") + MainEntity() + QStringLiteral("_Dupl");
    auto queries = run.targetDatabase->QueryDefs();
    // Refreshed first, so that a query made through another connection is found by name.
    queries->Refresh();
    // Only a query that is already there gets new text; none is created. The column test protects
    // DuplicatesSql, whose statement filters on IncInUid and would fail on a designer table
    // without it. If the data engine has no SetFields object, the field text is empty and the
    // query stays as it is.
    if (!queries->Exists(name) || !templatesDesignerFieldsText().contains(QLatin1String("IncInUID"), Qt::CaseInsensitive))
        return;
    const QString sql = DuplicatesSql(run);
    queries->Item(name)->setSQL(sql);
}
