// The data sources that the ODBC driver manager knows (user and system data sources of unixODBC), in
// place of the driver manager's own chooser dialog, which this platform does not have.
#pragma once

#include <QString>
#include <QStringList>

class DB_DataSources {
public:
    struct Source {
        QString name;
        QString driver;  // the driver's description
    };
    // Every data source, user ones first, in the driver manager's order. Empty when the driver manager
    // cannot be reached.
    static QVector<Source> List();
    // The connect text for a chosen data source: "ODBC;DSN=" and the name, quoted as it needs.
    static QString ConnectText(const QString& name);
};
