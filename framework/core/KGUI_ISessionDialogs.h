// The dialogs of a database session: the login dialog, shown while a session opens when the database
// asks for a login, and the chooser of ODBC data sources that stands in for the driver manager's own
// dialog. The login window installs its implementation; without one both go through the host's input
// box.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class KGUI_ISessionDialogs {
public:
    virtual ~KGUI_ISessionDialogs() = default;
    // Shows the login dialog with the user name preset; true when OK was pressed, with the typed name
    // and password.
    virtual bool Login(QString& userName, QString& password) = 0;
    // Offers the data sources; the chosen name, empty when the user cancelled or there is none.
    virtual QString ChooseDataSource(const QStringList& names) = 0;

    // The installed dialogs, else the ones through the input box.
    static std::shared_ptr<KGUI_ISessionDialogs> Current();
    static void Install(const std::shared_ptr<KGUI_ISessionDialogs>& service);
};
