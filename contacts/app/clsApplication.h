// The contacts library's application object: installed in front of the framework's application object
// in the data engine, it passes every call on, except that it answers "GetAppObject" (the record editor
// for a Details enquiry) with the library's own editors and creates the calendar window itself.
#pragma once

#include "datalib/engine/QX_IApplication.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class OP_Description;
namespace dao {
class Database;
}

namespace Clientbook {

class clsApplication : public rt::Object, public QX_IApplication {
public:
    // Remembers the data engine's current application object and installs the new one in its place.
    static std::shared_ptr<clsApplication> create();
    ~clsApplication() override;

    // Makes the previous application the data engine's application again (only while this one is
    // installed: a later object in its place is left alone).
    void Disconnect();
    // Logs "Terminate", lets the privileged connection go and disconnects; errors ignored.
    void Release();

    // The record editor for a Details enquiry by its entity, or nothing.
    rt::ObjectPtr GetAppObject(const std::shared_ptr<OP_Description>& desc);

    // ---- QX_IApplication
    void ReportError() override;
    void ReportStatus(const QString& statusText, bool CanCancel) override;
    void CheckEvents() override;
    // "GetAppObject" and "frmCalendar" (any case) here; every other name by the previous application.
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& Parameters) override;

    // The database on which record editors lock the key table: the shared connection for every kind
    // (one transaction level per connection; a second server connection would block against the
    // shared one's writes).
    std::shared_ptr<dao::Database> LockingDatabase() const;
    // The server connect string a separate locking connection would use, built from the ini value
    // DATABASE: "ODBC" and the items naming a driver, user, password, server, database, data source or
    // trusted connection, "=SQL Server" braced, ";DSN=" added when none is there. It holds a password:
    // never log or show it.
    static QString LockingConnectString(const QString& iniDatabase);

    std::shared_ptr<QX_IApplication> PreviousApplication() const { return previous_; }

    QString className() const override { return QStringLiteral("clsApplication"); }
    const rt::MemberTable* memberTable() const override;

private:
    std::shared_ptr<QX_IApplication> previous_;
};

}  // namespace Clientbook
