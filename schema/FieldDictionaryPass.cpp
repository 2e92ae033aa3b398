/*
 * Carries the designer's fields into the field dictionary, entity by entity. Run reads
 * SetEntities, passes each designed field to WriteField, which saves its dictionary row and its
 * link to the entity, and then lets MarkRemovedColumns compare the physical table with the
 * designer. Objects and links that are no longer wanted are marked with TBDeleted rather than
 * removed, while query rules are deleted at once. Fields whose menus are affected are collected in
 * the sets of the shared run.
 */
#include "schema/FieldDictionaryPass.h"

#include <cstdint>

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/ConfigureRun.h"
#include "schema/DesignerRow.h"
#include "schema/SqlNames.h"
#include "schema/modConfigure.h"
#include <QScopeGuard>

namespace {

QString dictionarySource() { return QStringLiteral("Schemasmith"); }

std::shared_ptr<dao::Database> dictionaryDatabase()
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("FieldDictionaryPass::Run"));
    return db;
}

DB_IDatabase& dictionaryService()
{
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("FieldDictionaryPass::Run"));
    return *service;
}

bool dictionaryHasColumn(const dao::Recordset& rs, const QString& name)
{
    const auto& fields = rs.Fields();
    for (int i = 0; i < fields->Count(); ++i)
        if (fields->Item(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Adds a field to a keyed set; the field already being there is no failure (the set holds it once).
void dictionaryAddKeyed(const rt::CollectionPtr& set, const QString& field)
{
    if (!set->Exists(field))
        set->Add(rt::Variant(field), field);
}

// A sequence number as it stands in a statement: a number, or NULL.
QString dictionarySeqNo(const rt::Variant& v)
{
    // The word NULL goes into the statement unquoted, so a field without a sequence number stores
    // a database Null and not 0.
    if (v.isNull() || v.isEmpty())
        return QStringLiteral("NULL");
    if (!rt::IsNumeric(v))
        rt::raise(rt::errTypeMismatch, QStringLiteral("FieldDictionaryPass::WriteField"));
    // This text is placed directly in a value list, where a decimal comma would split 2.5 into two
    // values; hence the invariant form.
    return rt::Variant(v.toDouble()).toInvariantString();
}

// Only Null is read as no match, so a lookup that returns 0 or an empty text still counts as
// found.
bool dictionaryFound(const rt::Variant& v) { return !v.isNull(); }

}  // namespace

void FieldDictionaryPass::Run(ConfigureRun& run)
{
    auto db = dictionaryDatabase();
    auto entities = db->OpenRecordset(QStringLiteral("SELECT * FROM SetEntities"), dao::dbOpenSnapshot);
    // The guard closes the record set on a raise as well; a failing Close is swallowed because an
    // exception must not leave a guard's destructor.
    auto closeEntities = qScopeGuard([&] { rt::tryRun([&] { entities->Close(); }); });
    for (; !entities->Eof(); entities->MoveNext()) {
        const QString entity = entities->value(QStringLiteral("Entity")).toString();
        auto objects = QX_LibGlobals::DB_Objects();
        // Stops the run at the first entity without a database object. No transaction is opened
        // here, so this method does not undo what it wrote for earlier entities.
        if (!objects || !objects->item(entity))
            rt::raise(19899, dictionarySource(), QStringLiteral("Table ") + entity + QStringLiteral(" does not exist!"));
        Proc::WriteLog(QStringLiteral("Compiling list of fields for entity ") + entity);
        // Fields that bear the name of an entity are left out and get no dictionary row from this
        // pass.
        auto fields = db->OpenRecordset(QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + modConfigure::Literal(entity) +
                                            QStringLiteral(" AND Field NOT IN (SELECT Entity FROM SetEntities) ORDER BY Seq_No"),
                                        dao::dbOpenSnapshot);
        auto closeFields = qScopeGuard([&] { rt::tryRun([&] { fields->Close(); }); });
        for (; !fields->Eof(); fields->MoveNext()) {
            if (auto app = QX_LibGlobals::QX_Application())
                app->CheckEvents();
            WriteField(run, entity, *fields);
        }
        MarkRemovedColumns(run, entity);
    }
}

namespace {
// This is also the largest value a signed 16-bit integer holds, so a greater width needs a wider
// type here.
constexpr std::int16_t kLongTextWidth = 32767;
}  // namespace

// Works in three stages: copy the designer's values into the dictionary row, override those that
// follow from the type code, then save by list mode. The order matters, since the overrides must
// come after the copy. Fields with a list object leave early through a branch that continues past
// failures; for the others a failing save or statement ends the run.
void FieldDictionaryPass::WriteField(ConfigureRun& run, const QString& entity, const dao::Recordset& designer)
{
    auto db = dictionaryDatabase();
    DB_IDatabase& service = dictionaryService();
    const int rawType = DesignerRow::TypeOf(designer);
    // Used only for the InsCaption test below: 81, 82 and 91 count as text there, while the switch
    // still needs the raw code to tell them apart.
    const int dictionaryType = rawType == 81 || rawType == 82 || rawType == 91 ? 10 : rawType;
    const QString field = designer.value(QStringLiteral("Field")).toString();
    const QString listObject = QStringLiteral("Q_ListOf_") + field;
    const int mode = modConfigure::ListOfValuesMode(designer);
    const QString fieldLiteral = modConfigure::Literal(field);

    // The row is found by field name alone, so entities that share a field share one row, and the
    // entity processed last decides its values.
    auto row = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field = ") + fieldLiteral, dao::dbOpenDynaset);
    auto closeRow = qScopeGuard([&] { rt::tryRun([&] { row->Close(); }); });
    if (row->Eof())
        row->AddNew();
    else
        row->Edit();
    // Set before the copy, so a Visible column in the designer row takes precedence over this
    // default.
    row->setValue(QStringLiteral("Visible"), rt::Variant(true));
    // Every column both rows have takes the designer's value (Field of a new row among them).
    const auto& columns = row->Fields();
    for (int i = 0; i < columns->Count(); ++i) {
        const QString name = columns->Item(i)->Name();
        // Each column is tried by itself: one that refuses the value keeps what it had, and the
        // remaining columns are still copied.
        if (dictionaryHasColumn(designer, name))
            rt::tryRun([&] { row->setValue(i, designer.value(name)); });
    }
    if (dictionaryType != 10)
        row->setValue(QStringLiteral("InsCaption"), rt::Variant(true));

    // Stays true for every code the switch does not name, such as 22. A false value also keeps the
    // field out of the list branch further down.
    bool isEntity = true;
    switch (rawType) {
    case 10:
        row->setValue(QStringLiteral("FreeForm"), rt::Variant(true));
        row->setValue(QStringLiteral("WithLike"), rt::Variant(true));
        break;
    case 8:
    case 3:
        row->setValue(QStringLiteral("WithLike"), rt::Variant(true));
        break;
    case 7:
    case 6:
    case 4:
        isEntity = false;
        break;
    case 12:
        // A long text keeps its type, with the most a dictionary width holds (a spreadsheet cell's
        // 32,767 characters), so that it is read whole and not to the designer's width.
        isEntity = false;
        DesignerRow::SetType(*row, 12);
        row->setValue(QStringLiteral("Width"), rt::Variant(static_cast<int>(kLongTextWidth)));
        row->setValue(QStringLiteral("FreeForm"), rt::Variant(true));
        break;
    case 81:
    case 82:
    case 91:
        isEntity = false;
        // The copy above may have stored the raw code, for example 82. It is replaced by 10, and
        // the distinction survives only in subType, here as URL.
        DesignerRow::SetType(*row, 10);
        row->setValue(QStringLiteral("FreeForm"), rt::Variant(true));
        row->setValue(QStringLiteral("subType"), rt::Variant(rawType == 81   ? QStringLiteral("FileRef")
                                                             : rawType == 82 ? QStringLiteral("URL")
                                                                             : QStringLiteral("Phone")));
        break;
    default:
        break;
    }
    // Written after the copy so that the value derived from the type replaces one taken from the
    // designer.
    row->setValue(QStringLiteral("IsEntity"), rt::Variant(isEntity));

    const QString markListObject = QStringLiteral("UPDATE ZuRez_dbObjects SET TBDeleted=1 WHERE dbObject=") + modConfigure::Literal(listObject);
    const QString dropListRule = QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE QueryRule = ") + modConfigure::Literal(listObject);
    const QString entityLiteral = modConfigure::Literal(entity);
    // Links the field to the entity, inserting the row when none exists and otherwise updating it.
    // The update also clears TBDeleted, so a field that was marked as removed and then designed
    // again comes back into use.
    auto membership = [&] {
        const rt::Variant seqNo = designer.value(QStringLiteral("Seq_No"));
        const rt::Variant count =
            QX_Lib::QXLookup(QStringLiteral("Count(*)"), QStringLiteral("ZuRez_dbObjects_Fields"),
                             QStringLiteral("dbObject=") + entityLiteral + QStringLiteral(" AND Field=") + fieldLiteral);
        // A Null count is taken as 0 and leads to the insert.
        if (rt::Nz(count, rt::Variant(0)).toDouble() == 0)
            service.Execute(QStringLiteral("INSERT INTO ZuRez_DbObjects_Fields (dbObject, Field, Seq_No, TbDeleted) VALUES (") + entityLiteral +
                            QStringLiteral(", ") + fieldLiteral + QStringLiteral(", ") + dictionarySeqNo(seqNo) + QStringLiteral(", 0)"));
        else
            service.Execute(QStringLiteral("UPDATE ZuRez_DbObjects_Fields SET TBDeleted=0, Seq_No=") + dictionarySeqNo(seqNo) +
                            QStringLiteral(" WHERE dbObject=") + entityLiteral + QStringLiteral(" AND Field=") + fieldLiteral);
    };

    // A field whose type cleared isEntity passes this by even with mode 1 or 2. Type 4 with mode
    // 2, for instance, is saved at the end with Selectable as copied, and neither set nor list
    // object is touched.
    if (isEntity && (mode == 1 || mode == 2)) {
        row->setValue(QStringLiteral("Selectable"), rt::Variant(true));
        // From here to the end of the row failures are continued past.
        const QString step = QStringLiteral("list field ") + field + QStringLiteral(" of ") + entity;
        // Remains empty when the lookup fails or finds nothing; otherKind is then false and no
        // list object is marked.
        QString existingClass;
        modConfigure::IgnoringFailure(step, [&] {
            existingClass = rt::Nz(QX_Lib::QXLookup(QStringLiteral("Class"), QStringLiteral("Zurez_DbObjects"),
                                                    QStringLiteral("dbObject='") + listObject + QLatin1Char('\'')),
                                   rt::Variant(QString()))
                                .toString();
        });
        // With mode 2 the field needs its table of values, so it is noted as a table list; with
        // mode 1 a view serves it and any maintenance menus have to go.
        dictionaryAddKeyed(mode == 2 ? run.tableListSet : run.menuRemovalSet, field);
        // True when the registered object is of the wrong kind for the mode: a Table where mode 1
        // wants a view, or a View where mode 2 wants a table. An object of the right kind is left
        // alone.
        const bool otherKind = (mode == 1 && existingClass.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0) ||
                               (mode == 2 && existingClass.compare(QLatin1String("View"), Qt::CaseInsensitive) == 0);
        if (otherKind) {
            modConfigure::IgnoringFailure(step, [&] { service.Execute(markListObject); });
            modConfigure::IgnoringFailure(step, [&] { service.Execute(dropListRule); });
        }
        // Update and membership are separate steps, so the link to the entity is still written
        // when saving the row fails.
        modConfigure::IgnoringFailure(step, [&] { row->Update(); });
        modConfigure::IgnoringFailure(step, membership);
        return;
    }
    // Without a list the field must not stay selectable, and its old list object and rule go. The
    // menu removal is requested only if a menu exists: for a field Colour the item looked for is
    // Maint_Colour.
    if (mode == 0) {
        row->setValue(QStringLiteral("Selectable"), rt::Variant(false));
        if (dictionaryFound(QX_Lib::QXLookup(QStringLiteral("1"), QStringLiteral("ZuRez_Menus"),
                                             QStringLiteral("MenuItem='Maint_") + field + QLatin1Char('\''))))
            dictionaryAddKeyed(run.menuRemovalSet, field);
        service.Execute(markListObject);
        service.Execute(dropListRule);
    }
    // Modes of 3 or more come straight here, with Selectable and the list object unchanged.
    row->Update();
    membership();
}

// Goes through the columns the table really has and passes over those with a reason to stay; what
// remains has left the designer. The lookups that decide this may raise and end the run, whereas a
// failing write is continued past.
void FieldDictionaryPass::MarkRemovedColumns(ConfigureRun& run, const QString& entity)
{
    auto db = dictionaryDatabase();
    DB_IDatabase& service = dictionaryService();
    const QString entityLiteral = modConfigure::Literal(entity);
    // The condition is never true, so no rows are fetched, yet the record set still carries the
    // table's column list.
    auto columns = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + SqlNames::Written(entity) + QStringLiteral(" WHERE 1=2"), dao::dbOpenSnapshot);
    auto closeColumns = qScopeGuard([&] { rt::tryRun([&] { columns->Close(); }); });
    const auto& fields = columns->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const QString column = fields->Item(i)->Name();
        const QString columnLiteral = modConfigure::Literal(column);
        // The suffix is compared in any case, so Customer_ID is kept as well. This test needs no
        // query and therefore comes before the lookups.
        if (column.endsWith(QLatin1String("_Id"), Qt::CaseInsensitive) || column.endsWith(QLatin1String("_Name"), Qt::CaseInsensitive))
            continue;
        // A column named after an entity is kept here, matching the query in Run that leaves such
        // fields out.
        if (dictionaryFound(QX_Lib::QXLookup(QStringLiteral("Entity"), QStringLiteral("SetEntities"), QStringLiteral("Entity=") + columnLiteral)))
            continue;
        if (column.compare(entity, Qt::CaseInsensitive) == 0)
            continue;
        if (dictionaryFound(QX_Lib::QXLookup(QStringLiteral("1"), QStringLiteral("SysFields"), QStringLiteral("Field=") + columnLiteral)))
            continue;
        // Asks about this entity only; whether another entity still uses the column is a separate
        // question further down.
        if (dictionaryFound(QX_Lib::QXLookup(QStringLiteral("Field"), QStringLiteral("SetFields"),
                                             QStringLiteral("Entity=") + entityLiteral + QStringLiteral(" AND Field=") + columnLiteral)))
            continue;

        const QString step = QStringLiteral("removed column ") + column + QStringLiteral(" of ") + entity;
        // Marks only the link between this entity and the column, which is right even if other
        // entities still have the column.
        modConfigure::IgnoringFailure(step, [&] {
            service.Execute(QStringLiteral("UPDATE ZuRez_dbObjects_Fields SET TBDeleted=1 WHERE dbObject=") + entityLiteral +
                            QStringLiteral(" AND Field = ") + columnLiteral);
        });
        // The dictionary row and list object are shared by field name. If Colour leaves one entity
        // but another still describes it, only the first entity's link is marked and the rest must
        // stay.
        if (dictionaryFound(QX_Lib::QXLookup(QStringLiteral("Field"), QStringLiteral("SetFields"), QStringLiteral("Field=") + columnLiteral)))
            continue;
        // No entity describes the column any more: its list object is marked, so that the schema
        // implementation drops the view or table with its registration.
        const QString listLiteral = modConfigure::Literal(QStringLiteral("Q_ListOf_") + column);
        modConfigure::IgnoringFailure(step, [&] {
            service.Execute(QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE QueryRule = ") + listLiteral);
        });
        modConfigure::IgnoringFailure(step, [&] {
            service.Execute(QStringLiteral("UPDATE ZuRez_DBObjects SET TBDeleted=1 WHERE DBOBject = ") + listLiteral);
        });
        modConfigure::IgnoringFailure(step, [&] {
            service.Execute(QStringLiteral("UPDATE ZuRez_Fields SET TBDeleted=1 WHERE Field = ") + columnLiteral);
        });
        // Without a key the Add cannot fail on a duplicate, but a column removed from two entities
        // is then held twice, and a search by key does not find it.
        run.menuRemovalSet->Add(rt::Variant(column));
    }
}
