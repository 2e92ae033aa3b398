/*
 * Writes the ZuRez_Fields row of one designed field and, for a field with a list of values, the
 * list object behind it. Write copies the designer row first and then overrides single columns by
 * type and list mode, so the order of copy and flags matters. It calls WriteValueList while its
 * own row is still open for editing and saves that row last. Both methods fill the name sets of
 * the run, from which the maintenance menus are later added or removed.
 */
#include "schema/LegacyFieldRow.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/ConfigureLegacy.h"
#include "schema/DesignerRow.h"
#include "schema/LegacyRun.h"
#include "schema/SqlNames.h"
#include <QScopeGuard>

namespace {

bool legacyRowHasColumn(const dao::Recordset& rs, const QString& name)
{
    const auto& fields = rs.Fields();
    for (int i = 0; i < fields->Count(); ++i)
        if (fields->Item(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Adding only when the key is new lets a field that several entities use be reported more than
// once and still stand in the set once.
void legacyAddKeyed(const rt::CollectionPtr& set, const QString& name)
{
    if (!set->Exists(name))
        set->Add(rt::Variant(name), name);
}

}  // namespace

// For entity Client and field Region, if Written leaves both names as they are, the text is SELECT
// DISTINCT Region FROM Client ORDER BY Region.
QString LegacyFieldRow::ListQuerySql(const QString& entity, const QString& field)
{
    const QString column = SqlNames::Written(field);
    return QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral(" FROM ") + SqlNames::Written(entity) + QStringLiteral(" ORDER BY ") + column;
}

void LegacyFieldRow::Write(LegacyRun& run, const QString& entity, const dao::Recordset& designer, int rawType, int columnType, int mode)
{
    auto target = run.targetDatabase;
    const QString field = designer.value(QStringLiteral("Field")).toString();
    // The row is found by field name alone. Entities that share a field name therefore share one
    // dictionary row, and the entity written last decides its values.
    auto row = target->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field = ") + ConfigureLegacy::Literal(field),
                                     dao::dbOpenDynaset);
    auto closeRow = qScopeGuard([&] { rt::tryRun([&] { row->Close(); }); });
    if (row->Eof())
        row->AddNew();
    else
        row->Edit();
    // Every column both rows have takes the designer's value, each on its own.
    const auto& columns = row->Fields();
    // On a new row the key column Field gets its value through this copy as well; nothing below
    // sets it.
    for (int i = 0; i < columns->Count(); ++i) {
        const QString name = columns->Item(i)->Name();
        // A column that refuses the designer's value keeps what it had, and the remaining columns
        // are still copied.
        if (legacyRowHasColumn(designer, name))
            rt::tryRun([&] { row->setValue(i, designer.value(name)); });
    }
    // The caption goes in front of every value but text, the subtypes counting as text only for a
    // column made in this run.
    if (columnType != 10)
        row->setValue(QStringLiteral("InsCaption"), rt::Variant(true));
    // A type code the switch does not name, such as 1, stays an entity and gets no flag of its
    // own.
    bool isEntity = true;
    // The raw designer code decides here, not the code the column was created with. Code 10 gets
    // FreeForm and WithLike, 8 and 3 get WithLike only, and 7, 6 and 4 merely stop being entities.
    // Code 82 stops being an entity, is stored as type 10 with FreeForm, and gets the subtype URL.
    switch (rawType) {
    case 10:
    case 8:
    case 3:
        if (rawType == 10)
            row->setValue(QStringLiteral("FreeForm"), rt::Variant(true));
        row->setValue(QStringLiteral("WithLike"), rt::Variant(true));
        break;
    case 7:
    case 6:
    case 4:
        isEntity = false;
        break;
    case 12:
    case 81:
    case 82:
    case 91:
        isEntity = false;
        // The type is written under both column names, each on its own, so a table that has only
        // one of them still gets the code.
        rt::tryRun([&] { row->setValue(QStringLiteral("Type"), rt::Variant(std::int16_t(10))); });
        rt::tryRun([&] { row->setValue(QStringLiteral("dataType"), rt::Variant(std::int16_t(10))); });
        row->setValue(QStringLiteral("FreeForm"), rt::Variant(true));
        if (rawType != 12)
            row->setValue(QStringLiteral("subType"), rt::Variant(rawType == 81   ? QStringLiteral("FileRef")
                                                                 : rawType == 82 ? QStringLiteral("URL")
                                                                                 : QStringLiteral("Phone")));
        break;
    default:
        break;
    }
    row->setValue(QStringLiteral("IsEntity"), rt::Variant(isEntity));
    // Set after the copy: every row this path writes is visible.
    row->setValue(QStringLiteral("Visible"), rt::Variant(true));
    if (isEntity && (mode == 1 || mode == 2)) {
        row->setValue(QStringLiteral("Selectable"), rt::Variant(true));
        // Runs before the Update below: an error that leaves this call also leaves the dictionary
        // row unsaved.
        WriteValueList(run, entity, field, mode);
    }
    if (mode == 0) {
        row->setValue(QStringLiteral("Selectable"), rt::Variant(false));
        // Only a field that has a maintenance entry now is marked for removal, so a field that
        // never had a list adds nothing to the set.
        if (!ConfigureLegacy::Lookup(run, QStringLiteral("1"), QStringLiteral("ZuRez_Menus"), QStringLiteral("MenuItem='Maint_") + field + QLatin1Char('\''))
                 .isNull())
            legacyAddKeyed(run.menuRemovalSet, field);
    }
    row->Update();
}

void LegacyFieldRow::WriteValueList(LegacyRun& run, const QString& entity, const QString& field, int mode)
{
    auto target = run.targetDatabase;
    const QString listObject = QStringLiteral("Q_ListOf_") + field;
    const QString listLiteral = ConfigureLegacy::Literal(listObject);
    const QString step = QStringLiteral("list object ") + listObject;
    auto ignoring = [&](const std::function<void()>& body) { ConfigureLegacy::Ignoring(step, body); };
    // Gives the class the list object is registered under, or an empty text when there is no row
    // or the class is null. It is asked twice, because the deletion in between can change the
    // answer.
    auto registeredClass = [&] {
        QString found;
        ignoring([&] {
            const rt::Variant v = ConfigureLegacy::Lookup(run, QStringLiteral("Class"), QStringLiteral("Zurez_DbObjects"),
                                                          QStringLiteral("dbObject='") + listObject + QLatin1Char('\''));
            found = v.isNull() || v.isEmpty() ? QString() : v.toString();
        });
        return found;
    };

    std::shared_ptr<DB_Query> query = DB_Query::create();
    query->setSql(ListQuerySql(entity, field));
    const QString existing = registeredClass();
    // A list kept as a table needs a maintenance menu; a list that is a view does not, so any menu
    // left from an earlier table is marked to go.
    legacyAddKeyed(mode == 2 ? run.tableListSet : run.menuRemovalSet, field);
    // The list has changed its kind. If Region was a table and now has mode 1, the registration
    // says Table, so it and its rule are deleted; the second lookup then finds nothing and the row
    // is inserted again as a View. With an unchanged kind nothing is deleted and nothing inserted.
    if ((existing.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0 && mode == 1) ||
        (existing.compare(QLatin1String("View"), Qt::CaseInsensitive) == 0 && mode == 2)) {
        ignoring([&] { target->Execute(QStringLiteral("DELETE FROM ZuRez_dbObjects WHERE dbObject=") + listLiteral); });
        ignoring([&] { target->Execute(QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE QueryRule = ") + listLiteral); });
    }
    if (Proc::IsBlank(rt::Variant(registeredClass())))
        ignoring([&] {
            target->Execute(QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject,Class, fieldsList, Uids) VALUES (") + listLiteral + QStringLiteral(", ") +
                            (mode == 1 ? QStringLiteral("'View'") : QStringLiteral("'Table'")) + QStringLiteral(",'AutoDetect',") +
                            ConfigureLegacy::Literal(QStringLiteral("(") + SqlNames::Token(field) + QStringLiteral(")")) + QStringLiteral(")"));
        });

    // The return for an object of the right kind leaves only this lambda, so the query rule below
    // is still looked up and added.
    ignoring([&] {
        auto service = QX_LibGlobals::DB_Database();
        if (!service)
            rt::raise(rt::errObjectNotSet, QStringLiteral("LegacyFieldRow::WriteValueList"));
        auto objects = QX_LibGlobals::DB_Objects();
        const DB_ObjectPtr current = objects ? objects->item(listObject) : nullptr;
        // The cast gives null for a missing object as well as for one of the other kind, so both
        // lead to a new object being made.
        const bool rightKind = mode == 1 ? std::dynamic_pointer_cast<DB_View>(current) != nullptr
                                         : std::dynamic_pointer_cast<DB_Table>(current) != nullptr;
        if (rightKind)
            return;
        // An object of the wrong kind has to give up the name before the new one takes it. The
        // inner Ignoring keeps a failure here apart from the creation that follows.
        if (current)
            ignoring([&] { service->toDBObject(current, QStringLiteral("Nothing"), QString()); });
        if (mode == 1) {
            service->toDBObject(query, QStringLiteral("DB_View"), listObject);
        } else {
            service->toDBObject(query, QStringLiteral("DB_Table"), listObject);
            // The index goes where the table is: a database file's table is made in the file, which
            // the session only links.
            target->TableDefs()->Refresh();
            target->Execute(QStringLiteral("CREATE INDEX ") + SqlNames::Written(QStringLiteral("ix_") + listObject) + QStringLiteral(" ON ") +
                            SqlNames::Written(listObject) + QStringLiteral("(") + SqlNames::Written(field) + QStringLiteral(")"));
        }
    });

    // The rule is added once; a rule already there stays as it is.
    if (ConfigureLegacy::Lookup(run, QStringLiteral("1"), QStringLiteral("ZuRez_QueryRules"), QStringLiteral("QueryRule=") + listLiteral).isNull())
        target->Execute(QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule,Class, DBObject, Entity) VALUES (") + listLiteral +
                        QStringLiteral(", ") + QStringLiteral("'QX_QR_Table2',") + listLiteral + QStringLiteral(", ") + ConfigureLegacy::Literal(field) +
                        QStringLiteral(")"));
}
