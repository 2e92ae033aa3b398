/*
 * Runs one-time menu rows, turns a help topic number into a page on disk, and starts the launcher
 * for its about screen. Help passes from HelpContext to HelpPage, which gets its folder through
 * HelpFolderName, then through the translator to the desktop. The program folder, short name and
 * template are read from LibraryState at each call, so results depend on what start-up has put
 * there. CheckOnceOnly works on a record set that was loaded into a global beforehand.
 */
#include "contacts/app/modHomeCommands.h"

#include "common/Proc.h"
#include "contacts/app/HelpPageTranslator.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "platform/dao/Database.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/ProgramStarter.h"
#include "platform/runtime/RuntimeError.h"
#include <QFileInfo>

namespace Clientbook {

namespace {

// A failing status line must not stop the command that clears it, so its error is dropped.
void homeClearStatus()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(QString(), false); });
}

// A missing field list or column gives an empty text, so the menu loop can compare and log without
// checks of its own.
QString homeColumn(const std::shared_ptr<QX_DataMembers>& fields, const char* name)
{
    const QX_DataMemberPtr m = fields ? fields->item(QLatin1String(name)) : nullptr;
    return m ? RecordValues::text(m->Value()) : QString();
}

// The short application name: the library's name after its start-up step.
QString homeShortName()
{
    const QString name = LibraryState::instance().ApplicationName.trimmed();
    return name.isEmpty() ? QStringLiteral("Clientbook") : name;
}

}  // namespace

void modHomeCommands::CheckOnceOnly()
{
    // The delete comes before any row runs, so a command that breaks off or ends the program does
    // not leave its row to run again.
    const QString deleteSql = QStringLiteral("DELETE FROM ZuRez_Menus WHERE Menu = 'ONCEONLY'");
    rt::tryRun([&] {
        if (const auto database = QX_LibGlobals::DB_Database())
            database->Execute(deleteSql);
        else if (const auto db = QX_LibGlobals::QX_DB())
            db->Execute(deleteSql);
    });

    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MenuRecordSet")));
    if (!rows)
        return;
    // An error from MoveFirst is dropped; the loop then goes by Eof.
    rt::tryRun([&] { rows->MoveFirst(); });
    bool stopped = false;
    while (!rows->Eof()) {
        const auto fields = rows->Fields();
        if (homeColumn(fields, "Menu").trimmed().compare(QStringLiteral("ONCEONLY"), Qt::CaseInsensitive) == 0) {
            const QString command = homeColumn(fields, "Command");
            const QString params = homeColumn(fields, "Params");
            if (stopped) {
                Proc::WriteLog(QStringLiteral("One-time menu row not run: ") + homeColumn(fields, "MenuItem") +
                               QStringLiteral(" (") + command + QLatin1Char(' ') + params + QLatin1Char(')'));
            } else {
                // The record set is shared through a global, so pending events or the command
                // itself may move it. The position is taken before both and put back after a
                // handled command; otherwise MoveNext would go on from wherever they left it.
                const long position = rows->AbsolutePosition();
                rt::HostServices::eventPump().processEvents();
                bool handled = false;
                try {
                    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
                        handled = handler->Execute(command, params);
                } catch (const rt::RuntimeError& e) {
                    Proc::WriteLog(QStringLiteral("One-time menu row failed: ") + command + QStringLiteral(": ") + e.description());
                }
                // No handler, a refusal and a raised RuntimeError all end here with handled still
                // false, and from then on the loop logs the one-time rows instead of running them.
                if (!handled) {
                    stopped = true;
                    Proc::WriteLog(QStringLiteral("One-time menu row not handled: ") + homeColumn(fields, "MenuItem") +
                                   QStringLiteral(" (") + command + QLatin1Char(' ') + params + QLatin1Char(')'));
                } else {
                    rt::tryRun([&] { rows->setAbsolutePosition(position); });
                }
            }
        }
        rows->MoveNext();
    }
}

QString modHomeCommands::HelpFolderName(const QString& helpFileName)
{
    const QString name = helpFileName.trimmed();
    // A slash or two dots could lead out of the help folder. The empty result makes HelpPage fall
    // back on the application name.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
        return QString();
    // An old value may name a Windows folder ("C:\Help\Sales.hlp"): only its base name counts.
    return Proc::GetBaseName(name).trimmed();
}

QString modHomeCommands::HelpPage(const QString& topicNumber)
{
    bool ok = false;
    const qlonglong n = topicNumber.trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        return QString();
    // 300012 gives module 3 and topic 12, so the page is 12.html, without leading zeros.
    const qlonglong module = n / 100000;
    const qlonglong topic = n % 100000;
    QString folder;
    // A lookup that raises leaves the folder empty and so takes the same fallback as a blank name.
    rt::tryRun([&] {
        const rt::Variant found = QX_Lib::QXLookup(QStringLiteral("Help_FileName"), QStringLiteral("ZuRez_Modules"),
                                                   QStringLiteral("Module=") + QString::number(module));
        folder = HelpFolderName(RecordValues::text(found));
    });
    if (folder.isEmpty())
        folder = HelpFolderName(homeShortName() + QStringLiteral(".hlp"));
    // Without a program folder there are no help pages (and no path from the root instead).
    const QString programFolder = LibraryState::instance().ApplicationFolder;
    // The folder can still be empty here, since the application name passes through the same
    // checks as a file name from the table.
    if (programFolder.trimmed().isEmpty() || folder.isEmpty())
        return QString();
    const QString base = programFolder + QStringLiteral("/help/") + folder + QLatin1Char('/');
    const QString page = base + QString::number(topic) + QStringLiteral(".html");
    return QFileInfo::exists(page) ? page : base + QStringLiteral("index.html");
}

void modHomeCommands::HelpContext(const QString& topicNumber)
{
    rt::tryRun([&] {
        homeClearStatus();
        // The test for an empty path follows the translation, so Translated is also called with an
        // empty path.
        const QString page = HelpPageTranslator::Translated(HelpPage(topicNumber));
        if (page.isEmpty())
            return;
        // Where no program opens it, the user is told which page and where it is.
        Proc::OpenOnDesktop(page);
    });
}

// Without a program folder this gives "/TBK", a path from the root; ShowAbout therefore checks the
// folder before starting it.
QString modHomeCommands::AboutProgram() { return LibraryState::instance().ApplicationFolder + QStringLiteral("/TBK"); }

QStringList modHomeCommands::AboutArguments()
{
    QStringList arguments{QStringLiteral("/about")};
    // A blank template is left out altogether, so the launcher gets no empty second argument.
    const QString templ = LibraryState::instance().Template;
    if (!templ.trimmed().isEmpty())
        arguments << templ;
    return arguments;
}

void modHomeCommands::ShowAbout()
{
    rt::tryRun([] { homeClearStatus(); });
    const QString program = AboutProgram();
    // Logged before the attempt, so the log shows the path even when the start fails.
    Proc::WriteLog(program + QStringLiteral(" /about "));
    if (LibraryState::instance().ApplicationFolder.trimmed().isEmpty() ||
        !ProgramStarter::Current().Start(program, AboutArguments(), {}))
        rt::raise(53, QStringLiteral("clsOperations::ShowAbout"), QStringLiteral("File not found: ") + program);
}

}  // namespace Clientbook
