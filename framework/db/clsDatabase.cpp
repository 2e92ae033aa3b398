#include "framework/db/clsDatabase.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/clsTracer.h"
#include "framework/db/DB_IObjectConverter.h"
#include "framework/db/DB_ObjectConverter.h"
#include "framework/db/DB_SQLRenderer.h"
#include "framework/db/DB_TempNames.h"
#include "framework/db/DB_WorkFile.h"
#include "platform/dao/Connection.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/dao/Workspace.h"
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
    QString inner = name;
    inner.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + inner + QLatin1Char(']');
}

}  // namespace

std::shared_ptr<clsDatabase> clsDatabase::create()
{
    auto db = std::make_shared<clsDatabase>();
    db->attachCollaborators();
    return db;
}

clsDatabase::clsDatabase() = default;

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
    const std::weak_ptr<DB_IConnectionState> state = std::static_pointer_cast<DB_IConnectionState>(self);
    renderer_ = std::make_shared<DB_SQLRenderer>(state);
    converter_ = std::make_shared<DB_ObjectConverter>(state);
}

void clsDatabase::executeStatement(const QString& sql)
{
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
        if (fileName.left(4).compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0) {
            openFile(fileName, fs.CmdPwd);
        } else {
            tracer->setAction(QStringLiteral("Creating workspace"));
            Wsp = dao::DBEngine::instance().CreateWorkspace(QStringLiteral("ODBC"), QString(), QString(), dao::dbUseODBC);
            ownWorkspace_ = true;
            Wsp->setDefaultCursorDriver(dao::dbUseODBCCursor);
            tracer->setAction(QStringLiteral("Opening connection ") + shown(fileName));
            openOdbc(fileName, fs.CmdUid, fs.CmdPwd);
        }
        dao::DBEngine::instance().SetOption(dao::dbMaxBufferSize, rt::Variant(1024));

        const QString connect = opened_->Connect();
        if (blank(connect) || connect.startsWith(QLatin1String("Jet"), Qt::CaseInsensitive)) {
            Connect_String =
                dao::ConnectString::appendAttribute(QStringLiteral(";"), QStringLiteral("DATABASE"), opened_->Name());
            Connect_Type = QStringLiteral("FILE");
        } else {
            Connect_String = connect;
            Connect_Type = QStringLiteral("ODBC");
        }
        detectKind(tracer);
        // The connect text goes to the log with its passwords masked.
        Proc::WriteLog(QStringLiteral("Connect_String=") + shown(Connect_String));
        Proc::WriteLog(QStringLiteral("DatabaseType = ") + DatabaseType + QStringLiteral(", Connect_Type=") + Connect_Type);

        tracer->setAction(QStringLiteral("Initialising data model"));
        if (Connect_Type == QLatin1String("FILE"))
            buildWorkCopy(tracer);
        else
            work_ = opened_;
        tracer->setAction(QStringLiteral("Completing ..."));
        work_->setQueryTimeout(0);
        DatabaseName = fileName;
    } catch (...) {
        // A failed opening leaves the object closed, its work file deleted.
        rt::tryRun([&] { closeConnection(); });
        throw;
    }
    used_ = true;
    rt::tryRun([&] { readInternationalSupport(); });
    rt::tryRun([&] { dropLeftoverTemporaries(); });
}

void clsDatabase::openFile(const QString& fileName, const QString& password)
{
    Wsp = dao::DBEngine::instance().DefaultWorkspace();
    ownWorkspace_ = false;
    QString connect;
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
        QString first = e.description();
        rt::tryRun([&] {
            const auto errors = dao::DBEngine::instance().Errors();
            if (errors && errors->Count() > 0)
                first = errors->Item(0)->Description();
        });
        Proc::WriteLog(shown(first));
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
    auto answers = [&](const char* sql) {
        try {
            opened_->OpenRecordset(QLatin1String(sql), dao::dbOpenSnapshot)->Close();
            return true;
        } catch (const rt::RuntimeError&) {
            dao::DBEngine::clearErrors();
            return false;
        }
    };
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
    System_WorkFile = workFile_->Path();
    work_ = dao::DBEngine::instance().OpenDatabase(System_WorkFile);
    // The work file is scratch: it need not survive a crash, so its own writes skip the disk flushes
    // (the shared file it links to keeps its settings).
    rt::tryRun([&] {
        work_->Execute(QStringLiteral("PRAGMA main.synchronous = OFF"));
        work_->Execute(QStringLiteral("PRAGMA main.journal_mode = MEMORY"));
    });

    QSet<QString> present;
    for (const auto& t : *work_->TableDefs())
        present.insert(t->Name().toLower());
    for (const auto& q : *work_->QueryDefs())
        present.insert(q->Name().toLower());

    tracer->setAction(QStringLiteral("Attaching tables ..."));
    const auto tables = opened_->TableDefs();
    const auto workTables = work_->TableDefs();
    for (const auto& table : *tables) {
        const QString name = table->Name();
        if (name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) || present.contains(name.toLower()))
            continue;
        tracer->setAction(QStringLiteral("Attaching table ") + name);
        auto link = work_->CreateTableDef(name);
        if (table->Connect().isEmpty()) {
            link->setConnect(Connect_String);
            link->setSourceTableName(name);
        } else {
            // A table the file links from elsewhere keeps its own source.
            link->setConnect(table->Connect());
            link->setSourceTableName(table->SourceTableName());
        }
        work_->TableDefs()->Append(link);
        present.insert(name.toLower());
    }

    tracer->setAction(QStringLiteral("Moving queries ..."));
    const auto queries = opened_->QueryDefs();
    for (const auto& query : *queries) {
        const QString name = query->Name();
        if (present.contains(name.toLower()))
            continue;
        tracer->setAction(QStringLiteral("Movinq query ") + name);
        work_->CreateQueryDef(name, query->SQL());
        present.insert(name.toLower());
    }
}

void clsDatabase::readInternationalSupport()
{
    const auto rs = work_->OpenRecordset(QStringLiteral("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = ?"),
                                         {rt::Variant(QStringLiteral("InternationalSupport"))}, dao::dbOpenSnapshot);
    IsInternational = !rs->Eof() && same(rs->value(0).toString(), "Yes");
    rs->Close();
}

void clsDatabase::dropLeftoverTemporaries()
{
    if (!work_ || !same(DatabaseType, "SQLSRV"))
        return;
    // The suffix is made of letters and digits, so it can stand in the statement; "_" is a wildcard of
    // LIKE, so each answer is checked to be exactly this connection's before it is dropped.
    const QString sql = QStringLiteral("SELECT Table_Name, Table_Type FROM information_schema.tables ") +
                        QStringLiteral("WHERE Table_Name Like 'TEMP_T_") + suffix_ + QStringLiteral("%") +
                        QStringLiteral("' OR Table_Name Like 'TEMP_V_") + suffix_ + QStringLiteral("%") + QStringLiteral("'");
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
        rt::tryRun([&] {
            const QString drop = same(type, "VIEW") ? QStringLiteral("DROP VIEW ") : QStringLiteral("DROP TABLE ");
            work_->Execute(drop + bracketed(name));
        });
    }
}

// ---- Release ---------------------------------------------------------------------------------------

void clsDatabase::closeConnection()
{
    const auto work = std::move(work_);
    const auto opened = std::move(opened_);
    work_.reset();
    opened_.reset();
    rt::runIgnoringErrors({
        [&] { if (work && work != opened) work->Close(); },
        [&] { if (opened) opened->Close(); },
        [&] { if (ownWorkspace_ && Wsp) Wsp->Close(); },
    });
    Wsp.reset();
    ownWorkspace_ = false;
    // The work file goes only after its database was closed.
    if (workFile_) {
        workFile_->Release();
        workFile_.reset();
    }
    System_WorkFile.clear();
}

void clsDatabase::Close()
{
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

void clsDatabase::Execute(const QString&)
{
    rt::raise(rt::errNoSuchMember, QStringLiteral("clsDatabase::DB_IDatabase_Execute"));
}

DB_ObjectPtr clsDatabase::OpenRecordSet(const DB_ObjectPtr&, const QString&)
{
    rt::raise(rt::errNoSuchMember, QStringLiteral("clsDatabase::DB_IDatabase_OpenRecordSet"));
}

// ---- Late binding ----------------------------------------------------------------------------------

const rt::MemberTable* clsDatabase::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using D = clsDatabase;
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
            d.OpenDatabase(a.isEmpty() ? QString() : a[0].toString());
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
