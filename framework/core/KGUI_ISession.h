// The database session and its database class as the start-up, the command table and the delayed
// commands reach them: opening and closing a session, the main window's caption, the ODBC chooser,
// re-connection, database parameters, the field-list compilers and plain row reads. The session
// installs the implementation; without one there is no session to open or close.
#pragma once

#include "platform/runtime/Collection.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <memory>

class KGUI_ISession {
public:
    virtual ~KGUI_ISession() = default;
    // Opens a session on the database (blank: the user chooses a file), closing any open one.
    virtual void OpenSession(const QString& databaseName) = 0;
    virtual void CloseSession() = 0;
    // The main window's caption from the application title, the database and the user.
    virtual void SetMainCaption() = 0;
    // The connect string chosen in the ODBC driver's dialog; 18000 when cancelled.
    virtual QString PromptODBCConnect() = 0;
    // The name of the open database as it was opened.
    virtual QString DatabaseName() = 0;
    // Opens the open database again and installs its connection in the data engine.
    virtual void ReconnectDatabase() = 0;
    // A database parameter of ZuRez_Parameters.
    virtual rt::Variant GetParameter(const QString& name) = 0;
    // Compiles the field list of one table or view, and of every table.
    virtual void BuildFieldsList(const QString& tableName) = 0;
    virtual void BuildFieldsLists() = 0;
    // The rows of a statement as snapshots: each row's fields keyed by column name.
    virtual QVector<rt::CollectionPtr> SelectRows(const QString& sql) = 0;

    static std::shared_ptr<KGUI_ISession> Current();
    static void Install(const std::shared_ptr<KGUI_ISession>& service);
};
