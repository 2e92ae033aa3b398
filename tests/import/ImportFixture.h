// Fixture of the text-file source tests: a database file holding the code table TxtDelimiter opened by
// the framework's database class (statements, record sets and the SQL renderer of the engine), an
// application object that records the status reports, files written into a temporary folder, and
// the source expression the contacts library passes.
#pragma once

#include "ImportRecords.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/DatabaseTestSupport.h"
#include "framework/db/clsDatabase.h"
#include "import/RS_Files.h"
#include <optional>

namespace importtest {

// The framework's application services with the status reports recorded.
class StatusRecorder : public QX_IApplication {
public:
    explicit StatusRecorder(std::shared_ptr<QX_IApplication> inner) : inner(std::move(inner)) {}
    std::shared_ptr<QX_IApplication> inner;
    QStringList statuses;
    void ReportError() override {}
    void ReportStatus(const QString& statusText, bool CanCancel) override
    {
        statuses << statusText + (CanCancel ? QString() : QStringLiteral(" [no cancel]"));
    }
    void CheckEvents() override {}
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& Parameters) override
    {
        return inner->CreateObject(className, Parameters);
    }
};

struct Options {
    std::optional<rt::Variant> delimiter = rt::Variant(2);  // the key of a TxtDelimiter row
    std::optional<bool> headings;
    std::optional<QString> qualifier = QStringLiteral("\"");
};

// Item 1 the files, item 2 the options as a list of fixed items keyed by variable.
inline OP_ExpressionsPtr sourceExpression(const QStringList& files, const Options& o)
{
    auto names = OP_Expressions::create();
    for (const QString& f : files)
        names->Add(OP_Constant::create(rt::Variant(f)));
    auto spec = OP_FileSpec::create();
    spec->Initialise(names);
    auto fixed = OP_Expressions::create();
    auto add = [&](const char* name, const rt::Variant& value, int type) {
        fixed->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QLatin1String(name)), OP_Lib::OP_FormConstant(value, type)),
                   QLatin1String(name));
    };
    if (o.delimiter)
        add("TxtDelimiter", *o.delimiter, o.delimiter->isString() ? 10 : 4);
    if (o.headings)
        add("firstRowHeadings", rt::Variant(*o.headings), 1);
    if (o.qualifier)
        add("TxtQualifier", rt::Variant(*o.qualifier), 10);
    auto expr = OP_Expressions::create();
    expr->Add(spec);
    expr->Add(OP_Lib::OP_FormList(fixed));
    return expr;
}

class ImportFixture : public dbtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("app.mdb"));
        dbtest::makeFile(path, {"CREATE TABLE TxtDelimiter (TxtDelimiter INTEGER PRIMARY KEY, TxtDelimiter_Code SMALLINT, "
                                "TxtDelimiter_Name TEXT(50))",
                                "INSERT INTO TxtDelimiter VALUES (1, 9, 'Tab')",
                                "INSERT INTO TxtDelimiter VALUES (2, 44, 'Comma')",
                                "INSERT INTO TxtDelimiter VALUES (3, NULL, ';')",
                                "INSERT INTO TxtDelimiter VALUES (4, NULL, NULL)"});
        openDatabase(path);
        // The dictionary field of the option, as the application's dictionary describes it.
        auto fields = QX_Fields::create();
        auto field = QX_Field::create();
        field->setName(QStringLiteral("TxtDelimiter"));
        field->setCaption(QStringLiteral("Text Delimiter"));
        field->setDataType(4);
        field->setCodeTable(rt::Variant("TxtDelimiter"));
        fields->Add(field, field->Name());
        QX_LibGlobals::setQX_Fields(fields);
        status = std::make_shared<StatusRecorder>(QX_LibGlobals::QX_Application());
        QX_LibGlobals::setQX_Application(status);
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("files")));
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_Application(nullptr);
        QX_LibGlobals::setQX_Fields(nullptr);
        QX_LibGlobals::setDB_Database(nullptr);
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        QX_LibGlobals::setQX_DB(nullptr);
        QX_LibGlobals::setDB_DatabaseType(QString());
        database.reset();
        DatabaseFixture::TearDown();
    }
    void openDatabase(const QString& path)
    {
        database = clsDatabase::create();
        database->OpenDatabase(path);
        QX_LibGlobals::setDB_Database(database);
        QX_LibGlobals::setQX_GetSQLObj(database);
        QX_LibGlobals::setQX_DB(database->QX_DB());
        QX_LibGlobals::setDB_DatabaseType(database->DatabaseType);
    }

    // A file of the temporary folder with these bytes; its full path.
    QString file(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(QStringLiteral("files/") + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // A new source opened over the files.
    std::shared_ptr<Zant_Import::RS_Files> open(const QStringList& files, const Options& o = Options())
    {
        auto source = Zant_Import::RS_Files::create();
        OP_ExpressionsPtr expr = sourceExpression(files, o);
        source->OpenSource(expr);
        return source;
    }
    // Every record left in the source.
    static QList<QStringList> rest(Zant_Import::RS_Files& source)
    {
        QList<QStringList> records;
        while (const rt::CollectionPtr r = source.GetRecord())
            records << texts(r);
        return records;
    }

    std::shared_ptr<clsDatabase> database;
    std::shared_ptr<StatusRecorder> status;
};

}  // namespace importtest
