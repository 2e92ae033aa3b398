// Support of the database-class, transaction and session tests: a program folder with the empty
// template Blank.mdb, a private temporary folder for work files, small database files made through
// the database layer, and the SQLite ODBC driver registered in a private odbcinst.ini.
#pragma once

#include "datalib/engine/QX_LibGlobals.h"
#include "framework/FrameworkFixture.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/clsApplication.h"
#include "platform/dao/ConnectString.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace dbtest {

// The error a call raises: number and description; 0 when it raises none.
struct Raised {
    int number = 0;
    QString description;
};
inline Raised raisedBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        return {e.number(), e.description()};
    }
    return {};
}

// A database file made from statements of the file dialect.
inline void makeFile(const QString& path, const QStringList& statements)
{
    auto db = dao::DBEngine::instance().CreateDatabase(path);
    for (const QString& sql : statements)
        db->Execute(sql);
    db->Close();
}

// The values of one column of a statement's rows, as texts.
inline QStringList column(const dao::DatabasePtr& db, const QString& sql)
{
    QStringList values;
    auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext())
        values << rs->value(0).toString();
    rs->Close();
    return values;
}

// The SQLite ODBC driver, registered once per process under kDriver in a private configuration folder
// whose odbc.ini a test may fill with data sources.
class OdbcDriver {
public:
    static constexpr const char* kDriver = "SQLite3 Framework Test";

    // True when the driver is installed; the configuration is made on the first call.
    static bool available()
    {
        static OdbcDriver driver;
        return !driver.library_.isEmpty();
    }
    // Replaces the data sources of odbc.ini: name -> database file.
    static void setDataSources(const QList<QPair<QString, QString>>& sources)
    {
        QFile ini(folder().filePath(QStringLiteral("odbc.ini")));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        for (const auto& [name, file] : sources)
            ini.write(QStringLiteral("[%1]\nDriver=%2\nDatabase=%3\n\n").arg(name, QLatin1String(kDriver), file).toUtf8());
    }
    // "ODBC;DRIVER=...;DATABASE=path" for a database file.
    static QString connectText(const QString& path)
    {
        return dao::ConnectString::appendAttribute(
            dao::ConnectString::appendAttribute(QStringLiteral("ODBC"), QStringLiteral("DRIVER"), QLatin1String(kDriver)),
            QStringLiteral("DATABASE"), path);
    }

private:
    OdbcDriver()
    {
        library_ = findLibrary();
        if (library_.isEmpty())
            return;
        QFile inst(folder().filePath(QStringLiteral("odbcinst.ini")));
        if (!inst.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            library_.clear();
            return;
        }
        inst.write(QStringLiteral("[%1]\nDescription=SQLite 3 for the tests\nDriver=%2\nSetup=%2\n")
                       .arg(QLatin1String(kDriver), library_)
                       .toUtf8());
        inst.close();
        setDataSources({});
        setenv("ODBCSYSINI", QFile::encodeName(folder().path()).constData(), 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
        setenv("ODBCINI", QFile::encodeName(folder().filePath(QStringLiteral("odbc.ini"))).constData(), 1);
    }
    static QTemporaryDir& folder()
    {
        static QTemporaryDir dir;
        return dir;
    }
    static QString findLibrary()
    {
        QProcess p;
        p.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("libsqliteodbc")});
        if (p.waitForFinished(10000))
            for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
                if (line.endsWith(QStringLiteral("/libsqlite3odbc.so")))
                    return line;
        for (const char* c : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                              "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                              "/usr/lib/odbc/libsqlite3odbc.so"})
            if (QFile::exists(QString::fromLatin1(c)))
                return QString::fromLatin1(c);
        return QString();
    }
    QString library_;
};

// A program folder holding Blank.mdb, a private temporary folder (TEMP) for work files, the
// application object installed, and the log read back.
class DatabaseFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("program")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("temp")));
        program = dir.filePath(QStringLiteral("program"));
        savedTemp = qgetenv("TEMP");
        qputenv("TEMP", QFile::encodeName(dir.filePath(QStringLiteral("temp"))));
        makeFile(program + QStringLiteral("/Blank.mdb"), {});
        FrameworkState& fs = FrameworkState::instance();
        fs.AppPath = program;
        fs.AppTitle = QStringLiteral("Tallybook");
        app = clsApplication::create();
        clsApplication::Install(app);
        fs.TheApplication = app;
    }
    void TearDown() override
    {
        FrameworkFixture::TearDown();
        if (savedTemp.isNull())
            qunsetenv("TEMP");
        else
            qputenv("TEMP", savedTemp);
    }
    // The folder work files go to.
    QString workFolder() const
    {
        return dir.filePath(QStringLiteral("temp")) + QStringLiteral("/orvo-") + QString::number(::geteuid());
    }
    QStringList workFiles() const { return QDir(workFolder()).entryList(QDir::Files); }

    QString program;
    QByteArray savedTemp;
    std::shared_ptr<clsApplication> app;
};

}  // namespace dbtest
