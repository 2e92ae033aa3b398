// The database session: the time during which one application database is open. Opening connects a
// new database class, installs it in the data engine, applies program-file updates, loads the data
// dictionary, settles the enquirable fields, logs the user in (with the login dialog when the database
// asks for it), builds the menus, reads the session parameters, loads the code tables and runs the
// menu rows marked "AutoExec". Closing unloads every window and clears what the session put into the
// data engine. Installed as the framework's session service.
#pragma once

#include "framework/core/KGUI_ISession.h"

class clsSession : public KGUI_ISession {
public:
    // Blank name: the user chooses a database file (Cancel raises the dialog's silent 32755). Failures
    // of connecting end the opening with their error; failures of the dictionary, settings and menu
    // steps are reported and the opening goes on; a refused or cancelled login (18500) closes the
    // session again.
    void OpenSession(const QString& databaseName) override;
    // Every step with errors ignored.
    void CloseSession() override;
    // Application title + " - " + database + " for " + user, or " - no database open for " + user.
    void SetMainCaption() override;
    // The data sources of the ODBC driver manager offered through the session dialogs; 18000
    // "Connection cancelled" when the user chooses none.
    QString PromptODBCConnect() override;
    QString DatabaseName() override;
    // Opens the session's database again on the same database class; 18100 without a session.
    void ReconnectDatabase() override;
    rt::Variant GetParameter(const QString& name) override;
    // Not served yet: each raises 438.
    void BuildFieldsList(const QString& tableName) override;
    void BuildFieldsLists() override;
    // 18100 without a session.
    QVector<rt::CollectionPtr> SelectRows(const QString& sql) override;

    // The database part of the caption: from "DATABASE=" (else "DSN=") up to the first ";", and before
    // any "uid"; passwords masked.
    static QString CaptionPart(const QString& databaseName);

private:
    void loadUser();
    void runAutoExecRows();
};
