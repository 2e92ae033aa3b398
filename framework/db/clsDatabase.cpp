/*
 * Opens a database file or an ODBC connection and runs the framework's statements and record sets
 * on it. opened_ is the database that was asked for and work_ the one statements run on: for ODBC
 * they are the same object, for a file work_ is a work file that links the file's tables and holds
 * copies of its queries. Execute, ExecuteBound and ExecuteInsert go through runStatement, which
 * turns engine errors into the framework's own numbers. closeConnection undoes an opening; it runs
 * before each new opening, after a failed one and in Close.
 */
#include "framework/db/clsDatabase.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/clsTracer.h"
#include "framework/db/DB_Dialect.h"
#include "framework/db/DB_IObjectConverter.h"
#include "framework/db/DB_KeyTables.h"
#include "framework/db/DB_ObjectConverter.h"
#include "framework/db/DB_SQLRenderer.h"
#include "framework/db/DB_TempNames.h"
#include "framework/db/DB_WorkFile.h"
#include "platform/dao/Connection.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/dao/Workspace.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>

namespace {

const QString kClass = QStringLiteral("clsDatabase");
const QString kOpenSource = QStringLiteral("clsDatabase::OpenDatabase");

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool blank(const QString& text) { return Proc::IsBlank(rt::Variant(text)); }

// A name as it may appear in a message, a trace or the log: passwords masked.
QString shown(const QString& name) { return dao::ConnectString::mask(name); }

// The data engine's dictionary, let go with the database it came from.
void releaseDictionary()
{
    // Passed as separate steps, so that a failure in one reset need not keep the others from being
    // done.
    rt::runIgnoringErrors({
        [] { QX_LibGlobals::setQX_Fields(nullptr); },
        [] { QX_LibGlobals::setQX_Entities(nullptr); },
        [] { QX_LibGlobals::setQX_Parents(nullptr); },
        [] { QX_LibGlobals::setQX_Children(nullptr); },
        [] { QX_LibGlobals::setQX_Depends(nullptr); },
        [] { QX_LibGlobals::setDB_Objects(nullptr); },
        [] { QX_LibGlobals::setQX_Categories(nullptr); },
        [] { QX_LibGlobals::setQX_QueryRules(nullptr); },
        [] { QX_LibGlobals::setQX_Rule(nullptr); },
    });
}

// An identifier read from the server, quoted for SQL Server.
QString bracketed(const QString& name)
{
    // A closing bracket inside the name is doubled, so that it cannot end the quoting early: a]b
    // becomes [a]]b].
    QString inner = name;
    inner.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + inner + QLatin1Char(']');
}

}  // namespace

std::shared_ptr<clsDatabase> clsDatabase::create()
{
    // Two steps are needed: attachCollaborators calls shared_from_this, which works only once a
    // shared_ptr owns the object and so cannot be called from the constructor. An object made
    // without create has no renderer and no converter.
    auto db = std::make_shared<clsDatabase>();
    db->attachCollaborators();
    return db;
}

clsDatabase::clsDatabase() : keyTables_(std::make_unique<DB_KeyTables>(*this)) {}

clsDatabase::~clsDatabase()
{
    try {
        Close();
    } catch (...) {
        // Release never fails.
    }
}

void clsDatabase::attachCollaborators()
{
    // The SQL renderer and the object converter read the dialect and connection from this object at
    // every call, each holding it weakly.
    const auto self = std::static_pointer_cast<clsDatabase>(shared_from_this());
    // This object owns the renderer and the converter. A strong pointer back to it would close a
    // cycle, and the destructor, which closes the database, would never run.
    const std::weak_ptr<DB_IConnectionState> state = std::static_pointer_cast<DB_IConnectionState>(self);
    renderer_ = std::make_shared<DB_SQLRenderer>(state);
    converter_ = std::make_shared<DB_ObjectConverter>(state);
}

void clsDatabase::executeStatement(const QString& sql)
{
    // Goes straight to the engine without runStatement, so a caller sees the engine's own error
    // number and text here.
    if (!work_)
        rt::raise(18100, QStringLiteral("clsDatabase::executeStatement"), QStringLiteral("No database open"));
    work_->Execute(sql);
}

// ---- Opening ---------------------------------------------------------------------------------------

void clsDatabase::OpenDatabase(const QString& fileName)
{
    auto tracer = clsTracer::Enter(kClass, QStringLiteral("OpenDatabase"), shown(fileName));
    const FrameworkState& fs = FrameworkState::instance();

    closeConnection();
    try {
        // Only the first four characters decide, in any case: "odbc;DSN=Sales" takes the
        // connection branch, "/data/sales.mdb" the file branch.
        if (fileName.left(4).compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0) {
            openFile(fileName, fs.CmdPwd);
        } else {
            tracer->setAction(QStringLiteral("Creating workspace"));
            Wsp = dao::DBEngine::instance().CreateWorkspace(QStringLiteral("ODBC"), QString(), QString(), dao::dbUseODBC);
            // Marks the workspace as made here, so that closeConnection closes it. openFile
            // borrows the engine's default workspace instead and clears the flag, since that one
            // is not this object's to close.
            ownWorkspace_ = true;
            Wsp->setDefaultCursorDriver(dao::dbUseODBCCursor);
            tracer->setAction(QStringLiteral("Opening connection ") + shown(fileName));
            openOdbc(fileName, fs.CmdUid, fs.CmdPwd);
        }
        dao::DBEngine::instance().SetOption(dao::dbMaxBufferSize, rt::Variant(1024));

        const QString connect = opened_->Connect();
        // The connect text reported by the opened database settles the type. For a file a new text
        // is built from its name; fillWorkCopy later gives that text to each link and reads the
        // path back from its DATABASE attribute.
        if (blank(connect) || connect.startsWith(QLatin1String("Jet"), Qt::CaseInsensitive)) {
            Connect_String =
                dao::ConnectString::appendAttribute(QStringLiteral(";"), QStringLiteral("DATABASE"), opened_->Name());
            Connect_Type = QStringLiteral("FILE");
        } else {
            Connect_String = connect;
            Connect_Type = QStringLiteral("ODBC");
        }
        // Must follow the lines that set Connect_Type, which detectKind reads to tell a file from
        // a server.
        detectKind(tracer);
        // The connect text goes to the log with its passwords masked.
        Proc::WriteLog(QStringLiteral("Connect_String=") + shown(Connect_String));
        Proc::WriteLog(QStringLiteral("DatabaseType = ") + DatabaseType + QStringLiteral(", Connect_Type=") + Connect_Type);

        tracer->setAction(QStringLiteral("Initialising data model"));
        // A server connection is used directly, while a file gets a separate work database. Later
        // code relies on this: work_ == opened_ means that there is one connection to close and no
        // work file to keep.
        if (Connect_Type == QLatin1String("FILE"))
            buildWorkCopy(tracer);
        else
            work_ = opened_;
        tracer->setAction(QStringLiteral("Completing ..."));
        // In DAO a timeout of 0 means that a statement may run without a time limit.
        // renewConnection repeats this for the database object it opens.
        work_->setQueryTimeout(0);
        // Set only when everything above succeeded and not cleared by closeConnection, because
        // openOdbc compares a new name with it to recognise a reconnection.
        DatabaseName = fileName;
    } catch (...) {
        // A failed opening leaves the object closed, its work file deleted.
        rt::tryRun([&] { closeConnection(false); });
        // Passes on the error of the opening itself; whatever the clean-up raised stayed inside
        // tryRun.
        throw;
    }
    // Tells Close that a dictionary and temporaries may have to be let go. The two steps below are
    // optional: the database stays open even when the parameters table is missing or a leftover
    // cannot be read.
    used_ = true;
    rt::tryRun([&] { readInternationalSupport(); });
    rt::tryRun([&] { dropLeftoverTemporaries(); });
}

void clsDatabase::openFile(const QString& fileName, const QString& password)
{
    Wsp = dao::DBEngine::instance().DefaultWorkspace();
    ownWorkspace_ = false;
    QString connect;
    // A password already written in the file name wins over the separate one. The separate one
    // travels in the connect argument, so fileName itself stays unchanged.
    if (!blank(password) && !fileName.contains(QLatin1String("PWD="), Qt::CaseInsensitive))
        connect = dao::ConnectString::appendAttribute(QStringLiteral(";"), QStringLiteral("pwd"), password);
    try {
        opened_ = Wsp->OpenDatabase(fileName, rt::Variant(false), false, connect);
    } catch (const rt::RuntimeError&) {
        rt::raise(13212, kOpenSource, QStringLiteral("Could not open database: ") + shown(fileName));
    }
}

void clsDatabase::openOdbc(const QString& fileName, const QString& user, const QString& password)
{
    // The command string's user and password join the text as quoted values, never spliced in.
    const dao::ConnectString given(fileName);
    // Either test is enough. A key that the parsed text does not report but that is spelled out as
    // "UID=" still counts as given, and no second one is appended.
    auto holds = [&](const char* key) {
        return given.contains(QLatin1String(key)) ||
               fileName.contains(QLatin1String(key) + QLatin1Char('='), Qt::CaseInsensitive);
    };
    QString text = fileName;
    if (!blank(user) && !holds("UID"))
        text = dao::ConnectString::appendAttribute(text, QStringLiteral("uid"), user);
    if (!blank(password) && !holds("PWD"))
        text = dao::ConnectString::appendAttribute(text, QStringLiteral("pwd"), password);
    try {
        opened_ = Wsp->OpenConnection(QStringLiteral("New"), dao::dbDriverNoPrompt, false, text)->Database();
    } catch (const rt::RuntimeError& e) {
        // The engine's first error is preferred for the log, with the exception's own text as the
        // fallback when the error list is empty or cannot be read.
        QString first = e.description();
        rt::tryRun([&] {
            const auto errors = dao::DBEngine::instance().Errors();
            if (errors && errors->Count() > 0)
                first = errors->Item(0)->Description();
        });
        Proc::WriteLog(shown(first));
        // 19000 means that the database named last time could not be reached again, 19001 that a
        // different one could not be opened. The comparison still works after the old connection
        // was closed, because DatabaseName outlives it.
        const int number = fileName.compare(DatabaseName, Qt::CaseInsensitive) == 0 ? 19000 : 19001;
        rt::raise(number, kOpenSource, QStringLiteral("Could not connect to the database: ") + shown(fileName));
    }
}

void clsDatabase::detectKind(const std::shared_ptr<QX_ITracer>& tracer)
{
    if (Connect_Type == QLatin1String("FILE")) {
        DatabaseType = QStringLiteral("ACCESS");
        suffix_.clear();
        return;
    }
    tracer->setAction(QStringLiteral("Determining database type"));
    // "_hhnnss" and a token, so that two connections opened in the same second never share names.
    suffix_ = DB_TempNames::ConnectionSuffix(rt::Now());
    // Probes the server with a statement that can return no rows: acceptance alone shows that the
    // named catalogue table exists. A refusal is an expected answer here, not a failure of the
    // opening.
    auto answers = [&](const char* sql) {
        try {
            opened_->OpenRecordset(QLatin1String(sql), dao::dbOpenSnapshot)->Close();
            return true;
        } catch (const rt::RuntimeError&) {
            // Without this the probe's error would stay first in the engine's list, and a later
            // failure could be reported with its text.
            dao::DBEngine::clearErrors();
            return false;
        }
    };
    // User_Tables belongs to Oracle's dictionary and syscolumns to SQL Server's. A server that
    // accepts neither statement ends the opening with 11200.
    if (answers("SELECT * FROM User_Tables where 1=2"))
        DatabaseType = QStringLiteral("ORACLE");
    else if (answers("select * from syscolumns where 1=2"))
        DatabaseType = QStringLiteral("SQLSRV");
    else
        rt::raise(11200, QStringLiteral("OpenDatabase"),
                  QStringLiteral("Unknown database type: only Access/SQL server/Oracle are supported"));
}

void clsDatabase::buildWorkCopy(const std::shared_ptr<QX_ITracer>& tracer)
{
    tracer->setAction(QStringLiteral("Creating temp file"));
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QStringLiteral("Preparing working file"), false);
    const QString blankTemplate = FrameworkState::instance().AppPath + QStringLiteral("/Blank.mdb");
    workFile_ = DB_WorkFile::Claim(DB_WorkFile::DefaultFolder(), blankTemplate);
    // openWorkFile opens whatever this path names, so it has to be set after each claim and before
    // fillWorkCopy.
    System_WorkFile = workFile_->Path();
    // A fresh copy gets no second try: its error goes up to OpenDatabase, which closes everything
    // and deletes the file.
    if (!workFile_->Reused()) {
        fillWorkCopy(tracer);
        return;
    }
    // A kept work file that cannot be brought up to date is given up for a fresh copy of the template.
    try {
        fillWorkCopy(tracer);
    } catch (const rt::RuntimeError& e) {
        Proc::WriteLog(QStringLiteral("The kept working file was replaced: ") + e.description());
        dao::DBEngine::clearErrors();
        // Moving the pointer out leaves work_ empty whatever happens next. The database is closed
        // before Release deletes its file, and the pointer may be null when opening the kept file
        // was the step that failed.
        const auto work = std::move(work_);
        rt::tryRun([&] { if (work) work->Close(); });
        workFile_->Release();
        workFile_ = DB_WorkFile::Claim(DB_WorkFile::DefaultFolder(), blankTemplate);
        System_WorkFile = workFile_->Path();
        fillWorkCopy(tracer);
    }
}

void clsDatabase::fillWorkCopy(const std::shared_ptr<QX_ITracer>& tracer)
{
    // Opens the work file, then collects in "present" the names that are already taken, and from
    // the database file the links and queries still wanted. SettleDefinitions receives both lists
    // in one call, so the lists have to be complete before it runs.
    openWorkFile();

    // The template's own tables and queries are left as they are; a kept file's links and queries are
    // settled below (of a kept file only its own tables are read here).
    QSet<QString> present;
    {
        QVector<dao::TableInfo> ownTables;
        QVector<dao::QueryInfo> ownQueries;
        work_->FileDefinitions(System_WorkFile, ownTables, ownQueries, workFile_->Reused());
        // In a fresh copy each table counts as the template's own. In a kept file a table with a
        // connect text or the attached flag is a link of an earlier session; it stays out of the
        // set, so that it is compared with the database file again below instead of being skipped.
        for (const dao::TableInfo& t : ownTables)
            if (!workFile_->Reused() || (t.connect.isEmpty() && !(t.attributes & dao::dbAttachedTable)))
                present.insert(t.name.toLower());
        if (!workFile_->Reused())
            for (const dao::QueryInfo& q : ownQueries)
                present.insert(q.name.toLower());
    }

    // The file's tables, linked, and its queries, copied: all in one transaction of the work file, and
    // in a kept file only what differs from what it holds.
    tracer->setAction(QStringLiteral("Attaching tables ..."));
    // The file's tables and queries are read through the work file, which attaches the file for its
    // links anyway: the file's catalogue is then read once, not once more by its own connection.
    QVector<dao::TableInfo> fileTables;
    QVector<dao::QueryInfo> fileQueries;
    try {
        // The path is taken back out of Connect_String, where OpenDatabase stored it as the
        // DATABASE attribute.
        work_->FileDefinitions(dao::ConnectString(Connect_String).value(QStringLiteral("DATABASE")), fileTables, fileQueries);
    } catch (const rt::RuntimeError&) {
        rt::raise(13212, kOpenSource, QStringLiteral("Could not open database: ") + shown(opened_->Name()));
    }
    QVector<dao::TableInfo> links;
    for (const dao::TableInfo& table : fileTables) {
        const QString name = table.name;
        // Jet's system tables are never linked. A name the work file already has wins over the
        // database file's table, and names are compared in lower case, so "Orders" and "ORDERS"
        // count as the same.
        if (name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) || present.contains(name.toLower()))
            continue;
        dao::TableInfo link;
        link.name = name;
        if (table.connect.isEmpty()) {
            // A table stored in the file itself is linked back to that file under its own name, so
            // the link name and the source name are equal.
            link.connect = Connect_String;
            link.sourceTable = name;
        } else {
            // A table the file links from elsewhere keeps its own source.
            link.connect = table.connect;
            link.sourceTable = table.sourceTable;
        }
        links << link;
        present.insert(name.toLower());
    }
    QVector<dao::QueryInfo> queries;
    for (const dao::QueryInfo& query : fileQueries) {
        const QString name = query.name;
        // By now the set also holds the tables linked above. A query that shares its name with a
        // table is therefore left out, as Jet keeps tables and queries in one name space.
        if (present.contains(name.toLower()))
            continue;
        dao::QueryInfo copy;
        copy.name = name;
        copy.sql = query.sql;
        queries << copy;
        present.insert(name.toLower());
    }
    // SettleDefinitions hands the callback a bare name; this set tells it whether the name is a
    // table or a query.
    QSet<QString> linked;
    for (const dao::TableInfo& link : links)
        linked.insert(link.name);
    bool movingQueries = false;
    // The callback changes nothing in the database, it only keeps the trace up to date, so that an
    // error in the middle shows which table or query was being settled. movingQueries lets the
    // heading for queries appear once, before the first of them.
    work_->SettleDefinitions(links, queries, [&](const QString& name) {
        if (linked.contains(name)) {
            tracer->setAction(QStringLiteral("Attaching table ") + name);
            return;
        }
        if (!movingQueries) {
            tracer->setAction(QStringLiteral("Moving queries ..."));
            movingQueries = true;
        }
        tracer->setAction(QStringLiteral("Movinq query ") + name);
    });
}

void clsDatabase::openWorkFile()
{
    // The work file is this program's alone (its name is locked while it is open): it is opened
    // exclusively, so that its lock is taken once rather than around every statement. It is scratch:
    // it need not survive a crash, so its own writes skip the disk flushes (the shared file it links
    // to keeps its settings; a kept file is reused only after a clean close).
    work_ = dao::DBEngine::instance().OpenDatabase(System_WorkFile, rt::Variant(true));
    // The two settings only save time, so an engine that refuses them does not stop the opening.
    // If the first is refused, the second is not tried.
    rt::tryRun([&] {
        work_->Execute(QStringLiteral("PRAGMA main.synchronous = OFF"));
        work_->Execute(QStringLiteral("PRAGMA main.journal_mode = MEMORY"));
    });
}

void clsDatabase::readInternationalSupport()
{
    const auto rs = work_->OpenRecordset(QStringLiteral("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = ?"),
                                         {rt::Variant(QStringLiteral("InternationalSupport"))}, dao::dbOpenSnapshot);
    // A missing row or a null counts as not international. The order of the tests matters: the
    // value is read only once Eof has shown that there is a row.
    IsInternational = !rs->Eof() && !rs->value(0).isNull() && IsNationalCharacterSetting(rs->value(0).toString());
    rs->Close();
}

bool clsDatabase::IsNationalCharacterSetting(const QString& value)
{
    // Spaces around the value and its case are ignored, so " yes " is accepted; any text outside
    // the four words, such as "1", is not.
    const QString v = value.trimmed();
    return same(v, "Y") || same(v, "Yes") || same(v, "True") || same(v, "T");
}

void clsDatabase::dropLeftoverTemporaries()
{
    // The search reads information_schema and is meant for SQL Server alone. For a file suffix_ is
    // empty, and the patterns would then match the TEMP_T_ and TEMP_V_ names of any connection.
    if (!work_ || !same(DatabaseType, "SQLSRV"))
        return;
    // The suffix is made of letters and digits, so it can stand in the statement; "_" is a wildcard of
    // LIKE, so each answer is checked to be exactly this connection's before it is dropped.
    const QString sql = QStringLiteral("SELECT Table_Name, Table_Type FROM information_schema.tables ") +
                        QStringLiteral("WHERE Table_Name Like 'TEMP_T_") + suffix_ + QStringLiteral("%") +
                        QStringLiteral("' OR Table_Name Like 'TEMP_V_") + suffix_ + QStringLiteral("%") + QStringLiteral("'");
    // The names are collected and the record set is closed before the first drop, so that no
    // cursor is open on the connection and the list being read does not change under it.
    QVector<QPair<QString, QString>> found;
    {
        const auto rs = work_->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            if (DB_TempNames::BelongsTo(rs->value(0).toString(), suffix_))
                found.push_back({rs->value(0).toString(), rs->value(1).toString()});
        rs->Close();
    }
    for (const auto& [name, type] : found) {
        Proc::WriteLog(QStringLiteral("Dropping ") + type + QLatin1Char(' ') + name);
        // The two names are captured with initialisers because a C++17 lambda cannot capture
        // structured bindings directly. Each drop has its own tryRun, so one object that cannot be
        // dropped does not save the others.
        rt::tryRun([&, type = type, name = name] {
            const QString drop = same(type, "VIEW") ? QStringLiteral("DROP VIEW ") : QStringLiteral("DROP TABLE ");
            work_->Execute(drop + bracketed(name));
        });
    }
}

// ---- Release ---------------------------------------------------------------------------------------

void clsDatabase::closeConnection(bool keepWorkFile)
{
    // The work tables of values are dropped while their database is still open (a kept work file
    // would carry them into the next session).
    keyTables_->clear();
    // The pointers move into locals first, so the members are already empty when a Close below
    // raises, and the locals can still be compared to see whether the two were one connection.
    const auto work = std::move(work_);
    const auto opened = std::move(opened_);
    work_.reset();
    opened_.reset();
    // True from the start only when there is no separate work database to close. Otherwise it
    // turns true after Close has returned, so a Close that raises leaves it false and the work
    // file is deleted instead of kept.
    bool workClosed = !work || work == opened;
    // The work database goes first because it links to the opened file, and the workspace last
    // because opened_ was opened in it. A server connection, where both pointers are equal, is
    // closed once, by the second step.
    rt::runIgnoringErrors({
        [&] { if (work && work != opened) { work->Close(); workClosed = true; } },
        [&] { if (opened) opened->Close(); },
        [&] { if (ownWorkspace_ && Wsp) Wsp->Close(); },
    });
    Wsp.reset();
    ownWorkspace_ = false;
    // The work file is let go only after its database was closed: kept for the next opening (its links
    // and queries then need no change) when it was closed cleanly, else deleted.
    if (workFile_) {
        // A failed opening passes false, as its file may be only partly filled. The test of work
        // itself matters too: when the file was claimed but never opened, workClosed is true
        // although nothing was closed.
        if (keepWorkFile && workClosed && work && work != opened)
            workFile_->Keep();
        else
            workFile_->Release();
        workFile_.reset();
    }
    System_WorkFile.clear();
}

void clsDatabase::Close()
{
    // Clearing the flag first makes a second call, such as the destructor's after an explicit
    // Close, skip this part. The temporaries have to go before closeConnection, since dropping
    // them needs work_.
    if (used_) {
        used_ = false;
        releaseDictionary();
        rt::tryRun([&] { dropLeftoverTemporaries(); });
    }
    closeConnection();
}

// ---- Renderer and converter ------------------------------------------------------------------------

QString clsDatabase::toString(const OP_ExpressionPtr& ex)
{
    // Null when the object was made by its constructor alone rather than by create.
    if (!renderer_)
        rt::raise(rt::errInvalidCall, QStringLiteral("clsDatabase::OP_IToString_toString"),
                  QStringLiteral("No SQL renderer is attached to the database"));
    return renderer_->toString(ex);
}

DB_ObjectPtr clsDatabase::toDBObject(const DB_ObjectPtr& Req, const QString& dboClassName, const QString& dboObjName)
{
    if (!converter_)
        rt::raise(rt::errInvalidCall, QStringLiteral("clsDatabase::DB_IDatabase_toDBObject"),
                  QStringLiteral("No object converter is attached to the database"));
    return converter_->toDBObject(Req, dboClassName, dboObjName);
}

// ---- Statements and record sets --------------------------------------------------------------------

namespace {

const QString kNoDatabase = QStringLiteral("No database open");

// The text of the engine's first error, or the failure's own text when the engine recorded none.
QString engineText(const rt::RuntimeError& e)
{
    QString text = e.description();
    rt::tryRun([&] {
        const auto errors = dao::DBEngine::instance().Errors();
        if (errors && errors->Count() > 0 && !errors->Item(0)->Description().isEmpty())
            text = errors->Item(0)->Description();
    });
    return text;
}

// A text that names a broken link to the server raises 19000, so that the user is offered to reconnect.
void checkNetwork(const QString& text)
{
    // Returns quietly when neither phrase is found, and the caller then goes on to raise its own
    // error.
    if (text.contains(QLatin1String("Communication link failure"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("General network error"), Qt::CaseInsensitive))
        rt::raise(19000, QStringLiteral("clsDatabase"),
                  QStringLiteral("Network connection to the database is broken; please re-connect and try again"));
}

// A record set's data members, read through the record-set contract or by name.
std::shared_ptr<QX_DataMembers> membersOf(const rt::ObjectPtr& rs)
{
    if (auto typed = std::dynamic_pointer_cast<QX_IRecordset>(rs))
        return typed->Fields();
    return rt::CallByName(rs, QStringLiteral("Fields"), rt::CallType::Get).as<QX_DataMembers>();
}

// An object of the record-set class through the application's object factory (the data library's
// registry when no application is installed).
rt::ObjectPtr createRecordSetObject(const QString& className)
{
    rt::ObjectPtr obj;
    if (const auto app = QX_LibGlobals::QX_Application())
        obj = app->CreateObject(className, nullptr);
    else
        rt::tryRun([&] { obj = rt::ComponentRegistry::instance().create(QStringLiteral("Zant_Lib.") + className); });
    // tryRun swallowed the reason when the registry failed, so that case and a factory that
    // returned nothing end in the same error, which names the class.
    if (!obj)
        rt::raise(rt::errCannotCreate, QStringLiteral("clsDatabase::QX_IDatabase_OpenRecordSet"),
                  QStringLiteral("Cannot create a record set of class ") + className);
    return obj;
}

}  // namespace

void clsDatabase::announceDatabaseError()
{
    // The message is shown only while DebugQuery is on. tryRun keeps a failure to show it from
    // replacing the database error that is being handled.
    if (FrameworkState::instance().DebugQuery)
        rt::tryRun([] { KGUI_Application::ShowMessage(QStringLiteral("A database error has occcured")); });
}

// Runs one step and sorts its failure, and the order of the checks matters: the user's stop first,
// then a full disk, a broken link, a message meant for the user, and last the general 9500. The
// step comes as a function, so that plain, bound and key-reading statements share the same rules.
void clsDatabase::runStatement(const std::function<void()>& step)
{
    try {
        step();
    } catch (const rt::RuntimeError& e) {
        const int n = e.number();
        // Read at once, before the calls below can change the engine's list of errors.
        const QString text = engineText(e);
        // The user's stop, from the event check or from a cancel of the connection.
        if (n == rt::errCancelled || n == dao::errCancelled) {
            // The connection may still be busy with the stopped statement, so it is renewed before
            // the stop is passed on; both cancel numbers leave here as rt::errCancelled.
            renewConnection();
            rt::raise(rt::errCancelled, QStringLiteral("clsDatabase::QX_IDatabase_Execute"), QStringLiteral("Cancelled"));
        }
        Proc::WriteLog(QStringLiteral("Database Error ") + QString::number(n) + QStringLiteral(": ") + text);
        // A full disk is the machine's fault: it keeps its number and its text, which names the file.
        if (n == dao::errDiskFull)
            rt::raise(dao::errDiskFull, e.source(), e.description());
        announceDatabaseError();
        checkNetwork(text);
        // A server text with this marker reaches the caller as 12500 without what stands before
        // it. The marker is nine characters long, so "[Server] USER_MSG:Order is closed" gives
        // "Order is closed".
        const int marker = text.indexOf(QLatin1String("USER_MSG:"), 0, Qt::CaseInsensitive);
        if (marker >= 0)
            rt::raise(12500, QStringLiteral("clsDatabase::QX_IDatabase_Execute"), text.mid(marker + 9));
        // The caller gets only this general text; the engine's own number and words were written
        // to the log above.
        rt::raise(9500, QStringLiteral("clsDatabase::QX_IDatabase_Execute"), QStringLiteral("A database error has occured"));
    }
}

void clsDatabase::renewConnection()
{
    if (!work_)
        return;
    // Stays false when the question itself fails, and the connection is then left as it is.
    bool executing = false;
    rt::tryRun([&] { executing = work_->StillExecuting(); });
    if (!executing)
        return;
    rt::tryRun([&] { work_->Cancel(); });
    // Asked before work_ is replaced. On a server both pointers must go on naming the same
    // connection, or closeConnection would take the new one for a separate work database.
    const bool shared = work_ == opened_;
    rt::tryRun([&] { work_->Close(); });
    if (Connect_Type == QLatin1String("ODBC") && Wsp) {
        work_ = Wsp->OpenConnection(QStringLiteral("New"), dao::dbDriverNoPrompt, false, Connect_String)->Database();
        if (shared)
            opened_ = work_;
    } else {
        // The name is still claimed through workFile_ and the links and queries are stored in the
        // file, so opening it again is enough and nothing is filled a second time.
        openWorkFile();
    }
    work_->setQueryTimeout(0);
    // The data library holds a pointer of its own, which would otherwise go on naming the closed
    // connection.
    QX_LibGlobals::setQX_DB(work_);
}

void clsDatabase::Execute(const QString& sql)
{
    auto tracer = clsTracer::Enter(kClass, QStringLiteral("QX_IDatabase_Execute"));
    tracer->setAction(QStringLiteral("EXECUTING QUERY: ") + sql);
    if (!work_)
        rt::raise(18100, QStringLiteral("clsDatabase::QX_IDatabase_Execute"), kNoDatabase);
    // -1 means that RecordsAffected has to ask the engine. Without the reset it would go on
    // answering with the count of an earlier ExecuteInsert.
    insertAffected_ = -1;
    runStatement([&] { work_->Execute(sql); });
}

bool clsDatabase::ExecuteBound(const QString& sql, const QVector<rt::Variant>& values)
{
    auto tracer = clsTracer::Enter(kClass, QStringLiteral("QX_IDatabase_Execute"));
    // The trace shows the statement with its placeholders; the bound values are not written to it.
    tracer->setAction(QStringLiteral("EXECUTING QUERY: ") + sql);
    if (!work_)
        rt::raise(18100, QStringLiteral("clsDatabase::QX_IDatabase_Execute"), kNoDatabase);
    insertAffected_ = -1;
    runStatement([&] { work_->Execute(sql, values); });
    // There is no false result: a statement that fails leaves through an exception.
    return true;
}

long clsDatabase::RecordsAffected()
{
    // Set to 0 or 1 by ExecuteInsert on SQL Server, where the batch hides the row count from the
    // engine.
    if (insertAffected_ >= 0)
        return insertAffected_;
    return work_ ? work_->RecordsAffected() : 0;
}

rt::Variant clsDatabase::ExecuteInsert(const QString& sql, const QString& keyColumn)
{
    (void)keyColumn;
    auto tracer = clsTracer::Enter(kClass, QStringLiteral("ExecuteInsert"));
    tracer->setAction(QStringLiteral("EXECUTING QUERY: ") + sql);
    if (!work_)
        rt::raise(18100, QStringLiteral("clsDatabase::QX_IDatabase_Execute"), kNoDatabase);
    insertAffected_ = -1;
    rt::Variant key = rt::Variant::null();
    if (same(DatabaseType, "SQLSRV")) {
        // SCOPE_IDENTITY() answers only inside the batch of the INSERT; without the row counts the
        // batch's one result is the key.
        runStatement([&] {
            const auto rs = work_->OpenRecordset(QStringLiteral("SET NOCOUNT ON; ") + sql +
                                                     QStringLiteral("; SELECT SCOPE_IDENTITY()"),
                                                 dao::dbOpenSnapshot);
            if (!rs->Eof())
                key = rs->value(0);
            rs->Close();
        });
        // With the row counts switched off, the count is derived from the key: 1 when a key came
        // back, 0 when it did not.
        insertAffected_ = key.isNull() || key.isEmpty() ? 0 : 1;
        return key;
    }
    runStatement([&] { work_->Execute(sql); });
    // When no row was added the key must stay null, because last_insert_rowid() would still answer
    // with the row of an earlier insert. A server of the other kind, Oracle, also ends here with a
    // null key, and RecordsAffected then asks the engine, as insertAffected_ is still -1.
    if (work_->RecordsAffected() <= 0 || Connect_Type != QLatin1String("FILE"))
        return key;
    // The connection's own last insert: a row another station adds meanwhile does not count.
    runStatement([&] {
        const auto rs = work_->OpenRecordset(QStringLiteral("SELECT last_insert_rowid()"), dao::dbOpenSnapshot);
        if (!rs->Eof())
            key = rs->value(0);
        rs->Close();
    });
    return key;
}

DB_ObjectPtr clsDatabase::OpenRecordSet(const DB_ObjectPtr& dbo, const QString& className)
{
    const QString source = QStringLiteral("clsDatabase::QX_IDatabase_OpenRecordSet");
    auto tracer = clsTracer::Enter(kClass, QStringLiteral("QX_IDatabase_OpenRecordSet"), className);
    if (!dbo)
        rt::raise(rt::errObjectNotSet, source);
    // The converter registered with the data library goes first, and this object's own toDBObject
    // serves when there is none. Either way the result has to be a DB_Query, since its SQL text is
    // what the engine runs.
    const auto service = QX_LibGlobals::DB_Database();
    const DB_ObjectPtr converted = service ? service->toDBObject(dbo, QStringLiteral("DB_Query"), QString())
                                           : toDBObject(dbo, QStringLiteral("DB_Query"), QString());
    const auto query = std::dynamic_pointer_cast<DB_Query>(converted);
    if (!query)
        rt::raise(rt::errTypeMismatch, source, QStringLiteral("The object cannot be read as a query"));
    tracer->setAction(QStringLiteral("RETRIEVING DATA: ") + query->sql());
    if (!work_)
        rt::raise(18100, source, kNoDatabase);

    rt::ObjectPtr result;
    try {
        const auto engineRs = work_->OpenRecordset(query->sql(), dao::dbOpenSnapshot);
        // "QX_RecordSet2" is not created as a class of its own. It asks for an ordinary
        // QX_RecordSet with the dictionary switched off, whose members receive their expressions
        // below but no dictionary fields.
        const bool plain = same(className, "QX_RecordSet2");
        const QString cls = plain ? QStringLiteral("QX_RecordSet") : className;
        tracer->setAction(QStringLiteral("Creating QX_IRecordset Object"));
        result = createRecordSetObject(cls);
        tracer->setAction(QStringLiteral("Initialising Recordset"));
        // An editing record set does not take the engine's rows directly: a QX_RecordSet is
        // initialised with them first, and the editing one is then initialised with that inner
        // object.
        if (same(cls, "QX_RSEdit")) {
            const rt::ObjectPtr inner = createRecordSetObject(QStringLiteral("QX_RecordSet"));
            rt::CallByName(inner, QStringLiteral("Initialise"), rt::CallType::Method, {rt::Variant(rt::ObjectPtr(engineRs))});
            rt::CallByName(result, QStringLiteral("Initialise"), rt::CallType::Method, {rt::Variant(inner)});
        } else {
            if (auto own = std::dynamic_pointer_cast<QX_RecordSet>(result))
                own->setUseDictionary(!plain);
            rt::CallByName(result, QStringLiteral("Initialise"), rt::CallType::Method, {rt::Variant(rt::ObjectPtr(engineRs))});
        }
        // Each member takes the expression of its column and, unless asked otherwise, the dictionary
        // field of the column's variable.
        const auto members = membersOf(result);
        // The expressions come from the object the caller passed, not from the query it was
        // converted to.
        const OP_ExpressionsPtr fields = dbo->Fields();
        // The shorter list sets the limit and a missing list gives 0, so with five columns and
        // three expressions only the first three members are filled. Both lists are counted from
        // 1.
        const int count = members && fields ? std::min(members->Count(), fields->Count()) : 0;
        for (int i = 1; i <= count; ++i) {
            const QX_DataMemberPtr m = members->item(i);
            const OP_ExpressionPtr item = fields->item(i);
            if (!m)
                continue;
            m->setExpr(item);
            // An expression from which no variable can be taken leaves the member's field as it
            // was.
            if (!plain)
                if (const OP_VariablePtr var = modOPLib::OP_GetVariable(item))
                    m->setField(var->Field());
        }
        // Called for its effect, as the result is not used, and placed after the loop, when the
        // members already have their expressions and fields.
        if (auto own = std::dynamic_pointer_cast<QX_RecordSet>(result))
            own->ObjectFields();
        else if (auto edit = std::dynamic_pointer_cast<QX_RSEdit>(result))
            edit->ObjectFields();
    } catch (const rt::RuntimeError& e) {
        // Unlike runStatement, this keeps the failure's own number: unless checkNetwork raises
        // 19000 for a broken link, the original error goes on to the caller.
        announceDatabaseError();
        checkNetwork(engineText(e));
        throw;
    }
    // The object the rows come from lives as long as the record set.
    rt::tryRun([&] {
        const auto uses = rt::CallByName(result, QStringLiteral("uses"), rt::CallType::Get).as<DB_Objects>();
        if (uses)
            uses->Add(dbo);
    });
    const auto asObject = std::dynamic_pointer_cast<DB_Object>(result);
    if (!asObject)
        rt::raise(rt::errTypeMismatch, source, QStringLiteral("The record set of class ") + className +
                                                   QStringLiteral(" is not a database object"));
    return asObject;
}

std::shared_ptr<QX_RecordSet> clsDatabase::SelectRecords(const QString& sql)
{
    // The text is wrapped in a DB_Query so that it takes the same path as any other object, with
    // its tracing and error handling. The cast at the end gives null when the object that was
    // created is not a QX_RecordSet.
    auto query = DB_Query::create();
    query->setSql(sql);
    return std::dynamic_pointer_cast<QX_RecordSet>(OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
}

// ---- Field lists -----------------------------------------------------------------------------------

void clsDatabase::BuildFieldsList(const QString& dbObjName)
{
    const QString source = QStringLiteral("clsDatabase::BuildFieldsList");
    if (!work_)
        rt::raise(18100, source, kNoDatabase);
    // The name comes from the data: it goes into the statement only as a plain, quoted identifier.
    if (!DB_Object::isSafeName(dbObjName))
        rt::raise(rt::errInvalidCall, source, QStringLiteral("Invalid name for a database object: ") + dbObjName);
    const DB_Dialect& dialect = DB_Dialect::forType(DatabaseType);

    // Three parallel lists: index i means the same column in each. They are copied out so that the
    // record set can be closed before the tables below are written.
    QStringList names;
    QVector<int> types;
    QVector<int> sizes;
    {
        // The condition is false for every row, so the result has the columns of the object and
        // none of its data.
        const auto rs = work_->OpenRecordset(QStringLiteral("SELECT * FROM ") + dialect.quoteName(dbObjName) +
                                                 QStringLiteral(" WHERE 1=2"),
                                             dao::dbOpenSnapshot);
        const auto& columns = rs->Fields();
        for (int i = 0; i < columns->Count(); ++i) {
            names << columns->Item(i)->Name();
            types << columns->Item(i)->Type();
            sizes << columns->Item(i)->Size();
        }
        rs->Close();
    }
    auto exists = [&](const QString& sql, const QString& value) {
        const auto rs = work_->OpenRecordset(sql, {rt::Variant(value)}, dao::dbOpenSnapshot);
        const bool found = !rs->Eof();
        rs->Close();
        return found;
    };
    for (int i = 0; i < names.size(); ++i) {
        // A field that is already in the dictionary is left alone, so a width or type entered
        // there earlier is not overwritten.
        if (exists(QStringLiteral("SELECT Field FROM ZuRez_Fields WHERE Field = ?"), names[i]))
            continue;
        const int type = types[i];
        // Only text columns get a width and WithLike. A text column of size 50 is stored with
        // Width 50, IsEntity 1 and WithLike 1, a date column with a null width, IsEntity 1 and
        // WithLike 0.
        const bool text = type == dao::dbText;
        const bool entity = type == dao::dbText || type == dao::dbDate || type == dao::dbInteger;
        // A field that cannot be added is passed over, and the other columns and the list below
        // are still written.
        rt::tryRun([&] {
            work_->Execute(QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, IsEntity, WithLike) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           {rt::Variant(names[i]), rt::Variant(names[i]), rt::Variant(type),
                            text ? rt::Variant(sizes[i]) : rt::Variant::null(), rt::Variant(entity ? 1 : 0),
                            rt::Variant(text ? 1 : 0)});
        });
    }
    // Holds each column in the order of the record set, including those whose dictionary row could
    // not be added, for example "Id, Name, Price".
    const QString list = names.join(QStringLiteral(", "));
    // Class is set only for a new row; an existing row keeps its class and has just its list
    // replaced. These two statements are not inside tryRun, so their failure reaches the caller.
    if (!exists(QStringLiteral("SELECT * FROM ZuRez_DBObjects WHERE dbObject = ?"), dbObjName))
        work_->Execute(QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES (?, 'Table', ?)"),
                       {rt::Variant(dbObjName), rt::Variant(list)});
    else
        work_->Execute(QStringLiteral("UPDATE ZuRez_DBObjects SET FieldsList = ? WHERE dbObject = ?"),
                       {rt::Variant(list), rt::Variant(dbObjName)});
}

void clsDatabase::BuildFieldsLists1()
{
    if (!work_)
        rt::raise(18100, QStringLiteral("clsDatabase::BuildFieldsLists1"), kNoDatabase);
    // The names are read in full before the work starts, because BuildFieldsList writes FieldsList
    // in the very table this query selects from. Only objects without a list are taken, so a run
    // that was stopped can be started again and goes on with the rest.
    QStringList objects;
    {
        const auto rs = work_->OpenRecordset(QStringLiteral("SELECT dbObject FROM ZuRez_DBObjects WHERE FieldsList IS NULL"),
                                             dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            objects << rs->value(0).toString();
        rs->Close();
    }
    for (const QString& name : objects) {
        try {
            BuildFieldsList(name);
        } catch (const rt::RuntimeError& e) {
            // The user's stop ends the whole run. Any other failure is reported with the name of
            // the object, and the loop moves on to the next one.
            if (e.number() == rt::errCancelled)
                throw;
            rt::tryRun([&] { KGUI_Application::ShowMessage(QStringLiteral("Cannot process db object ") + name, rt::vbOKOnly); });
        }
        // Stands outside the try block, so that a stop raised by the event check leaves the loop
        // instead of being reported as a failure of one object.
        if (const auto app = QX_LibGlobals::QX_Application())
            app->CheckEvents();
    }
}

// ---- Late binding ----------------------------------------------------------------------------------

const rt::MemberTable* clsDatabase::memberTable() const
{
    // Built on the first call and shared by all instances, which is why each entry receives the
    // object as an argument and captures none.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using D = clsDatabase;
        // The setters capture this helper by value, because the local is gone once the table is
        // built while the setters live on in it.
        auto text = [](const rt::Variant& v) { return v.toString(); };
        t.property<D>(QStringLiteral("Connect_String"), [](D& d) { return rt::Variant(d.Connect_String); },
                      [text](D& d, const rt::Variant& v) { d.Connect_String = text(v); });
        t.property<D>(QStringLiteral("Connect_Type"), [](D& d) { return rt::Variant(d.Connect_Type); },
                      [text](D& d, const rt::Variant& v) { d.Connect_Type = text(v); });
        t.property<D>(QStringLiteral("DatabaseName"), [](D& d) { return rt::Variant(d.DatabaseName); },
                      [text](D& d, const rt::Variant& v) { d.DatabaseName = text(v); });
        t.property<D>(QStringLiteral("DatabaseType"), [](D& d) { return rt::Variant(d.DatabaseType); },
                      [text](D& d, const rt::Variant& v) { d.DatabaseType = text(v); });
        t.property<D>(QStringLiteral("System_WorkFile"), [](D& d) { return rt::Variant(d.System_WorkFile); },
                      [text](D& d, const rt::Variant& v) { d.System_WorkFile = text(v); });
        t.property<D>(QStringLiteral("IsInternational"), [](D& d) { return rt::Variant(d.IsInternational); },
                      [](D& d, const rt::Variant& v) { d.IsInternational = v.toBool(); });
        t.method<D>(QStringLiteral("OpenDatabase"), [](D& d, rt::Args& a) {
            // A call without an argument passes an empty name, which takes the file branch of
            // OpenDatabase.
            d.OpenDatabase(a.isEmpty() ? QString() : a[0].toString());
            return rt::Variant();
        });
        t.method<D>(QStringLiteral("Execute"), [](D& d, rt::Args& a) {
            d.Execute(a.value(0).toString());
            return rt::Variant();
        });
        // The count is narrowed from long to int for the variant.
        t.method<D>(QStringLiteral("RecordsAffected"), [](D& d, rt::Args&) { return rt::Variant(int(d.RecordsAffected())); });
        t.method<D>(QStringLiteral("OpenRecordSet"), [](D& d, rt::Args& a) {
            // An argument that is not an object becomes a null pointer, and OpenRecordSet then
            // raises errObjectNotSet.
            const rt::Variant dbo = a.value(0);
            return rt::Variant(rt::ObjectPtr(d.OpenRecordSet(dbo.isObject() ? dbo.as<DB_Object>() : nullptr, a.value(1).toString())));
        });
        t.method<D>(QStringLiteral("SelectRecords"), [](D& d, rt::Args& a) {
            return rt::Variant(rt::ObjectPtr(d.SelectRecords(a.value(0).toString())));
        });
        t.method<D>(QStringLiteral("ExecuteInsert"), [](D& d, rt::Args& a) {
            return d.ExecuteInsert(a.value(0).toString(), a.value(1).toString());
        });
        t.method<D>(QStringLiteral("BuildFieldsList"), [](D& d, rt::Args& a) {
            d.BuildFieldsList(a.value(0).toString());
            return rt::Variant();
        });
        t.method<D>(QStringLiteral("BuildFieldsLists1"), [](D& d, rt::Args&) {
            d.BuildFieldsLists1();
            return rt::Variant();
        });
        // Has no setter, unlike the properties above, and answers "nothing" rather than an object
        // when there is no database.
        t.property<D>(QStringLiteral("QX_DB"), [](D& d) {
            return d.QX_DB() ? rt::Variant(rt::ObjectPtr(d.QX_DB())) : rt::Variant::nothing();
        });
        return t;
    }();
    return &table;
}
