/*
 * Answers enquiries for the rows of an import field map with one SQL statement over SetFields and
 * SetMapping. AssessQuery accepts an enquiry only while its data, break-by and fixed variables all
 * stay within Columns(), and TranslateQuery builds the statement for it. Both take the map's name
 * from fieldMapName: with a name there is one SELECT per entity plus one for leftover rows,
 * without one a single SELECT covers every map. MapEntities supplies the entities, and their order
 * there becomes the first sort key.
 */
#include "contacts/rules/QX_QR_FieldMap.h"
#include "contacts/app/LibraryState.h"
#include "contacts/rules/ContactRuleSupport.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_ResourceGuard.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kFieldMapMap = QStringLiteral("Map");
const QString kFieldMapAlias = QStringLiteral("Q_FieldMap");

bool fieldMapColumn(const QString& name)
{
    return QX_QR_FieldMap::Columns().contains(name, Qt::CaseInsensitive);
}

// The map the enquiry names: the single value of its item Map; blank when it names none or several.
QString fieldMapName(const OP_ExpressionsPtr& fixed)
{
    const OP_ExpressionPtr item = fixed ? fixed->item(kFieldMapMap) : nullptr;
    if (!item)
        return QString();
    const rt::Variant v = modOPLib::OP_GetSoleValueFromFixed(item);
    if (QX_RuleSupport::blank(v))
        return QString();
    return v.toString().trimmed();
}

// A null object counts as lacking the column, so the result of a lookup can be passed in directly.
bool fieldMapHasColumn(const DB_ObjectPtr& object, const QString& name)
{
    return object && QX_RuleSupport::objectHas(object, name);
}

// The statement is put together as text, without parameters, so map and entity names must pass
// through here to become SQL literals.
QString fieldMapText(const QString& text) { return modOPLib::OP_WrapForSQL(10, rt::Variant(text)); }

}  // namespace

const QStringList& QX_QR_FieldMap::Columns()
{
    // These spellings must match the column aliases of each SELECT in TranslateQuery, which reads
    // them back as Q_FieldMap columns.
    static const QStringList columns{QStringLiteral("Map"),        QStringLiteral("Entity"),   QStringLiteral("Field"),
                                     QStringLiteral("Field_Name"), QStringLiteral("ExtField"), QStringLiteral("DefValue")};
    return columns;
}

OP_ExpressionsPtr QX_QR_FieldMap::Vars() const
{
    auto vars = ContactRuleSupport::oneVariable(QStringLiteral("Field"));
    vars->Add(modOPLib::OP_FormVariable(kFieldMapMap), kFieldMapMap);
    return vars;
}

QStringList QX_QR_FieldMap::MapEntities(const QString& map)
{
    const auto objects = QX_LibGlobals::DB_Objects();
    QStringList entities;
    // Blank names, names DB_Objects does not hold and repeats in another case are dropped
    // silently. The object's own spelling is stored, and the first occurrence fixes an entity's
    // position.
    auto add = [&](const QString& name) {
        if (!name.isEmpty() && !entities.contains(name, Qt::CaseInsensitive) && objects && objects->item(name))
            entities << objects->item(name)->Name();
    };
    if (const auto db = QX_LibGlobals::QX_DB()) {
        const auto rows = db->OpenRecordset(QStringLiteral("SELECT DISTINCT Entity FROM SetMapping WHERE Map=? AND Entity IS NOT NULL"),
                                            dao::Params{rt::Variant(map)}, dao::dbOpenSnapshot);
        for (; !rows->Eof(); rows->MoveNext())
            add(rows->value(0).toString().trimmed());
        rows->Close();
    }
    // This also applies when the map has rows but none of them names an entity DB_Objects holds,
    // because add has dropped those names.
    if (entities.isEmpty())
        add(LibraryState::instance().MainEntityName());
    // The entities whose tables refer to one of those: an import fills them with their parent's key.
    QStringList designed;
    if (const auto db = QX_LibGlobals::QX_DB()) {
        const auto rows = db->OpenRecordset(QStringLiteral("SELECT Entity FROM SetEntities"), dao::dbOpenSnapshot);
        for (; !rows->Eof(); rows->MoveNext())
            designed << rows->value(0).toString().trimmed();
        rows->Close();
    }
    // The loops need this copy because add appends to entities while they run. It also limits the
    // search to one level: if B has a column A and C has only a column B, a map for A gives A and
    // B, not C.
    const QStringList parents = entities;
    // A child is an entity whose object has a column named after a parent. An entity is not its
    // own child, and one matching parent is enough.
    for (const QString& child : designed)
        for (const QString& parent : parents)
            if (objects && !QX_RuleSupport::same(child, parent) && fieldMapHasColumn(objects->item(child), parent)) {
                add(child);
                break;
            }
    return entities;
}

void QX_QR_FieldMap::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                 std::int32_t& cost)
{
    // Set first, so that each early return below is a refusal.
    quality = QX_CANNOT_DO;
    QX_ResourceGuard guard(name_);
    if (guard.alreadyHeld() || !desc || !ContactRuleSupport::dataAreVariables(desc))
        return;
    const QStringList data = ContactRuleSupport::dataNames(desc);
    // Field must be among the data: an enquiry for Entity and ExtField alone is refused.
    if (!data.contains(QStringLiteral("Field"), Qt::CaseInsensitive))
        return;
    for (const QString& name : data)
        if (!fieldMapColumn(name))
            return;
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->BreakBy()))
        if (!fieldMapColumn(v->Name()))
            return;
    const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(desc->Fixed());
    // Fields alone are the designer's; rows of maps are asked for by a map or by their external columns.
    if (fieldMapName(fixed).isEmpty() && !data.contains(kFieldMapMap, Qt::CaseInsensitive) &&
        !data.contains(QStringLiteral("ExtField"), Qt::CaseInsensitive))
        return;
    QStringList answered;
    // One fixed item that is not tied to a screen column refuses the whole enquiry, as
    // TranslateQuery could not apply it. The names gathered here are then reported as the
    // restrictions this rule covers.
    for (const OP_ExpressionPtr& item : *fixed) {
        const OP_VariablePtr v = QX_RuleSupport::fixedVariable(item);
        if (!v || !fieldMapColumn(v->Name()))
            return;
        answered << v->Name();
    }
    quality = 10;
    cost = 100;
    descOut = modOPLib::OP_FormAvailable(desc, ContactRuleSupport::variablesNamed(answered));
}

std::shared_ptr<DB_Object> QX_QR_FieldMap::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_FieldMap::QX_IQueryRule_TranslateQuery");
    const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(desc->Fixed());
    const QString map = fieldMapName(fixed);
    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr mapping = objects ? objects->item(QStringLiteral("SetMapping")) : nullptr;
    if (!mapping)
        rt::raise(10100, source, QStringLiteral("DB Object SetMapping not found"));

    // UNION ALL matches columns by position, so each part must select the same eight in the same
    // order: the six of Columns(), then Q_Part and Q_Seq, which serve only for sorting.
    QStringList parts;
    if (map.isEmpty()) {
        // The rows of every map, with the captions of their fields.
        parts << QStringLiteral("SELECT m.Map AS Map, m.Entity AS Entity, m.Field AS Field, f.Field_Name AS Field_Name, "
                                "m.ExtField AS ExtField, m.DefValue AS DefValue, 0 AS Q_Part, NULL AS Q_Seq "
                                "FROM SetMapping m LEFT JOIN SetFields f ON (f.Entity=m.Entity AND f.Field=m.Field)");
    } else {
        // One part per entity, in the order of MapEntities: its designed fields with the map's values.
        const QString mapText = fieldMapText(map);
        // Holds the quoted entity names and also numbers the parts: two entities get Q_Part 1 and
        // 2, and the leftover rows get 3, which sorts them last.
        QStringList listed;
        for (const QString& entity : MapEntities(map)) {
            const QString entityText = fieldMapText(entity);
            listed << entityText;
            // The test on m.Map stands in the join condition, not in WHERE. A designed field
            // without a mapping row therefore stays in the result, with null ExtField and
            // DefValue.
            parts << QStringLiteral("SELECT ") + mapText +
                         QStringLiteral(" AS Map, f.Entity AS Entity, f.Field AS Field, f.Field_Name AS Field_Name, "
                                        "m.ExtField AS ExtField, m.DefValue AS DefValue, ") +
                         QString::number(listed.size()) + QStringLiteral(" AS Q_Part, f.Seq_No AS Q_Seq "
                                        "FROM SetFields f LEFT JOIN SetMapping m ON (m.Map=") +
                         mapText + QStringLiteral(" AND m.Entity=f.Entity AND m.Field=f.Field) WHERE f.Entity=") + entityText;
        }
        // The map's rows the parts above do not show.
        QString others = QStringLiteral("SELECT m.Map AS Map, m.Entity AS Entity, m.Field AS Field, NULL AS Field_Name, "
                                        "m.ExtField AS ExtField, m.DefValue AS DefValue, ") +
                         QString::number(listed.size() + 1) + QStringLiteral(" AS Q_Part, NULL AS Q_Seq FROM SetMapping m WHERE m.Map=") +
                         mapText;
        // Keeps out the rows already shown by the joins: a row remains if its entity is not listed
        // or its field is not in SetFields. A row with a null Entity comes in through NOT EXISTS,
        // since NOT IN gives null for it. With no entity listed, the part holds all rows of the
        // map.
        if (!listed.isEmpty())
            others += QStringLiteral(" AND (m.Entity NOT IN (") + listed.join(QStringLiteral(", ")) +
                      QStringLiteral(") OR NOT EXISTS (SELECT 1 FROM SetFields g WHERE g.Entity=m.Entity AND g.Field=m.Field))");
        parts << others;
    }

    QStringList restrictions;
    // A restriction on Map is skipped once a single name is known, because the parts are already
    // built for it. When the item holds several names, map is blank and the restriction is applied
    // here instead.
    for (const OP_ExpressionPtr& item : *fixed) {
        const OP_VariablePtr v = QX_RuleSupport::fixedVariable(item);
        if (!v || (!map.isEmpty() && QX_RuleSupport::same(v->Name(), kFieldMapMap)))
            continue;
        if (!fieldMapColumn(v->Name()))
            rt::raise(9897, source, QStringLiteral("Cannot apply the restriction on ") + v->Name() + QStringLiteral(" in QX_QR_FieldMap"));
        // The compute expression is set on a copy, which leaves the enquiry's own variable as it
        // was.
        auto column = std::static_pointer_cast<OP_Variable>(v->Copy());
        column->setComputeExpr(kFieldMapAlias + QLatin1Char('.') + v->Name());
        restrictions << ContactRuleSupport::itemSqlOn(item, column);
    }

    auto fields = OP_Expressions::create();
    QStringList selected;
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Data())) {
        // Takes the spelling from Columns() whatever case the enquiry used, while the output
        // column is named by the variable's database name.
        QString column;
        for (const QString& c : Columns())
            if (QX_RuleSupport::same(c, v->Name()))
                column = c;
        auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
        const QString db = QX_RuleSupport::dbName(v);
        copy->setComputeExpr(kFieldMapAlias + QLatin1Char('.') + column);
        selected << kFieldMapAlias + QLatin1Char('.') + column + QStringLiteral(" AS ") + db;
        fields->Add(copy, db);
    }
    // The union is wrapped as a derived table so that WHERE and ORDER BY act on all parts
    // together, and so that Q_Part and Q_Seq can sort the rows without being selected.
    QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") +
                  parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") ") + kFieldMapAlias;
    if (!restrictions.isEmpty())
        sql += QStringLiteral(" WHERE ") + restrictions.join(QStringLiteral(" AND "));
    // Each entity's fields in the designer's order, the entities in the order of MapEntities.
    sql += QStringLiteral(" ORDER BY ") + kFieldMapAlias + QStringLiteral(".Q_Part, ") + kFieldMapAlias + QStringLiteral(".Q_Seq, ") +
           kFieldMapAlias + QStringLiteral(".Map, ") + kFieldMapAlias + QStringLiteral(".Entity, ") + kFieldMapAlias + QStringLiteral(".Field");
    return ContactRuleSupport::queryOf(sql, fields, mapping, mapping->Name());
}

}  // namespace Clientbook
