/*
 * Keeps the rows of one database table in a single process-wide map from which lookups are
 * answered. The first lookup fills the map, and a write goes straight to the table and then drops
 * the map, so that the next lookup reads the table again. Reading hides its errors behind an empty
 * text, whereas writing lets them reach the caller.
 */
#include "framework/db/modDBParameters.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include <QHash>
#include <optional>

namespace modDBParameters {

namespace {

// Values keyed by the lower-cased parameter name; absent until the first lookup after a reset.
std::optional<QHash<QString, rt::Variant>>& cache()
{
    static std::optional<QHash<QString, rt::Variant>> values;
    return values;
}

// The data engine's open database.
std::shared_ptr<dao::Database> engineDatabase()
{
    return QX_LibGlobals::QX_DB();
}

void load(QHash<QString, rt::Variant>& values)
{
    const auto db = engineDatabase();
    if (!db)
        return;
    const auto rs =
        db->OpenRecordset(QStringLiteral("SELECT ParamName, ParamValue FROM ZuRez_Parameters"), dao::dbOpenSnapshot);
    const auto app = QX_LibGlobals::QX_Application();
    for (long row = 1; !rs->Eof(); ++row) {
        // Each row has its own guard, so a value that cannot be read costs that row alone and the
        // loop still moves on.
        rt::tryRun([&] {
            const rt::Variant name = rs->value(0);
            // The first row of a name wins; a row without a name is skipped.
            if (!name.isNull() && !name.isEmpty() && !values.contains(name.toString().toLower()))
                values.insert(name.toString().toLower(), rs->value(1));
        });
        if (row % 100 == 0 && app)
            rt::tryRun([&] { app->CheckEvents(); });
        rs->MoveNext();
    }
    rt::tryRun([&] { rs->Close(); });
}

}  // namespace

QString GetParameter(const QString& name)
{
    auto& values = cache();
    if (!values) {
        // The map exists before the load starts: if the load fails, the rows read so far stay and
        // later lookups do not try again until a reset.
        values.emplace();
        rt::tryRun([&] { load(*values); });
    }
    const auto it = values->constFind(name.toLower());
    if (it == values->constEnd() || it->isNull())
        return QString();
    QString text;
    rt::tryRun([&] { text = it->toString(); });
    return text;
}

void SetParameter(const QString& name, const QString& value)
{
    const auto db = engineDatabase();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modDBParameters::SetParameter"), QStringLiteral("No database is open"));
    db->CheckFieldSizes(QStringLiteral("ZuRez_Parameters"), {QStringLiteral("ParamValue"), QStringLiteral("ParamName")},
                        {rt::Variant(value), rt::Variant(name)});
    db->Execute(QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = ? WHERE ParamName = ?"), {rt::Variant(value), rt::Variant(name)},
                dao::dbFailOnError);
    // No row touched is taken to mean that the name is new, so the first write of a name runs both
    // statements.
    if (db->RecordsAffected() == 0)
        db->Execute(QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES (?, ?)"),
                    {rt::Variant(name), rt::Variant(value)}, dao::dbFailOnError);
    // Reached only when the write succeeded; an error above leaves the cached values in place.
    cache().reset();
}

void ResetParameters()
{
    cache().reset();
}

}  // namespace modDBParameters
