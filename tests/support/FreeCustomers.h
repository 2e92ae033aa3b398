// Frees customers of the demonstration database of the records that hold them (contacts,
// communications, equipment, sales with their items, list memberships), so that a test may delete them.
#pragma once

#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include <QStringList>

namespace testsupport {

inline void FreeCustomers(const QString& path, const QStringList& customers)
{
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    const QString in = QStringLiteral(" IN (%1)").arg(customers.join(QLatin1Char(',')));
    for (const char* table : {"Contact", "Communication", "Equipment"})
        db->Execute(QStringLiteral("DELETE FROM %1 WHERE Customer").arg(QLatin1String(table)) + in);
    db->Execute(QStringLiteral("DELETE FROM SaleItem WHERE Sale IN (SELECT Sale FROM Sale WHERE Customer") + in + ')');
    db->Execute(QStringLiteral("DELETE FROM Sale WHERE Customer") + in);
    db->Execute(QStringLiteral("DELETE FROM ListToContact WHERE Contact") + in);
    db->Close();
}

}  // namespace testsupport
