// The rows a statement gives on a database, as one text to compare: cells joined by "|" (Null as
// "NULL"), rows by the separator, sorted unless asked otherwise; an error as "error N: text".
#pragma once

#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include <QStringList>
#include <algorithm>

struct DaoRowsFormat {
    bool sorted = true;
    QString rowSeparator = QStringLiteral(";");
    bool errorNamesStatement = false;  // the error text ends with " in " and the statement
};

inline QString DaoRows(const dao::DatabasePtr& db, const QString& sql, const DaoRowsFormat& format = {})
{
    try {
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->Fields()->Count(); ++i) {
                const rt::Variant v = rs->value(i);
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toInvariantString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        rs->Close();
        if (format.sorted)
            std::sort(out.begin(), out.end());
        return out.join(format.rowSeparator);
    } catch (const rt::RuntimeError& e) {
        QString text = QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        if (format.errorNamesStatement)
            text += QStringLiteral(" in ") + sql;
        return text;
    }
}
