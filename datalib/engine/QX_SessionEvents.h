// Notifications of the database session to the libraries of the process. The framework's session
// raises DatabaseOpened once the data dictionary and the menus of a newly opened database are loaded
// (before the menu rows marked "AutoExec" run); an application library subscribes to put its own
// state and objects in place for that database.
#pragma once

#include <QString>
#include <functional>

class QX_SessionEvents {
public:
    // Registers (or, under the same key, replaces) a listener; an empty handler removes it.
    static void OnDatabaseOpened(const QString& key, std::function<void()> handler);
    // Calls every listener in the order of subscription. A listener's failure reaches the caller after
    // the other listeners ran (the first failure).
    static void RaiseDatabaseOpened();
};
