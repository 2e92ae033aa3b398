/*
 * Lists the ODBC data sources through a short-lived environment handle of its own and builds the
 * connect text for a chosen name.
 */
#include "framework/db/DB_DataSources.h"
#include "platform/dao/ConnectString.h"
#include <QVector>
#include "platform/dao/OdbcCalls.h"

namespace {

QString fromWide(const SQLWCHAR* text, SQLSMALLINT chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), qMax<SQLSMALLINT>(chars, 0));
}

}  // namespace

QVector<DB_DataSources::Source> DB_DataSources::List()
{
    QVector<Source> list;
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return list;
    // The ODBC version has to be set before the environment is used for other calls; the driver
    // manager refuses the listing otherwise.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR driver[512];
    SQLSMALLINT nameLen = 0;
    SQLSMALLINT driverLen = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLen, driver,
                                         SQLSMALLINT(std::size(driver)), &driverLen))) {
        Source s;
        // The reported length is that of the full text even when it was cut to fit, so it is
        // capped at the buffer less its terminator: 511 characters for the driver.
        s.name = fromWide(name, qMin<SQLSMALLINT>(nameLen, SQLSMALLINT(std::size(name) - 1)));
        s.driver = fromWide(driver, qMin<SQLSMALLINT>(driverLen, SQLSMALLINT(std::size(driver) - 1)));
        if (!s.name.isEmpty())
            list.push_back(s);
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return list;
}

QString DB_DataSources::ConnectText(const QString& name)
{
    return dao::ConnectString::appendAttribute(QStringLiteral("ODBC"), QStringLiteral("DSN"), name);
}
