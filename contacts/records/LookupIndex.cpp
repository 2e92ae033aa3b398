/*
 * Adds at most one index per call, on the table that really holds the rows. It first settles which
 * columns are worth leading an index, then opens the linked file if there is one, and creates the
 * index only when none there already serves. Errors from opening, inspecting or writing end the
 * attempt without reaching the caller.
 */
#include "contacts/records/LookupIndex.h"

#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"
#include <QScopeGuard>

namespace Clientbook {

namespace {

constexpr int kLookupIndexColumns = 4;

}  // namespace

void LookupIndex::Ensure(const QString& table, const QStringList& columns, const QStringList& parentKeys)
{
    QStringList wanted;
    for (const QString& c : columns)
        if (!parentKeys.contains(c, Qt::CaseInsensitive) && !wanted.contains(c, Qt::CaseInsensitive))
            wanted << c;
    if (wanted.isEmpty())
        return;
    const auto db = QX_LibGlobals::QX_DB();
    // A database with a connect string of its own is not a plain file, so it is left alone.
    if (!db || !db->Connect().isEmpty())
        return;
    rt::tryRun([&] {
        std::shared_ptr<dao::Database> target = db;
        auto def = db->TableDefs()->Item(table);
        const QString connect = def->Connect();
        if (!connect.isEmpty()) {
            const qsizetype at = connect.indexOf(QLatin1String("DATABASE="), 0, Qt::CaseInsensitive);
            if (at < 0)
                return;
            // The 9 skips "DATABASE=" itself; everything after it is taken as the path.
            target = dao::DBEngine::instance().OpenDatabase(connect.mid(at + 9));
            def = target->TableDefs()->Item(def->SourceTableName().isEmpty() ? table : def->SourceTableName());
        }
        // Closes only the connection opened here, on early returns and errors too; db belongs to
        // the library and must stay open.
        const auto closeTarget = qScopeGuard([&] {
            if (target != db)
                rt::tryRun([&] { target->Close(); });
        });
        for (int i = 0; i < def->Indexes()->Count(); ++i) {
            const auto index = def->Indexes()->Item(i);
            // Only an index's first field counts, and one match among the wanted columns is enough
            // to add nothing.
            if (index->Fields()->Count() > 0 && wanted.contains(index->Fields()->Item(0)->Name(), Qt::CaseInsensitive))
                return;
        }
        // Columns CustomerID and Name with parent key CustomerID give the order Name, CustomerID.
        QStringList indexed = wanted;
        for (const QString& c : columns)
            if (parentKeys.contains(c, Qt::CaseInsensitive) && !indexed.contains(c, Qt::CaseInsensitive))
                indexed << c;
        indexed = indexed.mid(0, kLookupIndexColumns);
        auto index = def->CreateIndex(QStringLiteral("IX_") + def->Name() + QLatin1Char('_') + indexed.join(QLatin1Char('_')));
        for (const QString& c : indexed)
            index->Fields()->Append(index->CreateField(c));
        def->Indexes()->Append(index);
    });
}

}  // namespace Clientbook
