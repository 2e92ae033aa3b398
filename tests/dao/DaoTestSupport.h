// Shared fixture of the database-layer tests: a fresh database file in a private folder.
#pragma once

#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Connection.h"
#include "platform/dao/Field.h"
#include "platform/dao/Index.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/dao/Workspace.h"
#include "platform/runtime/RuntimeError.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace daotest {

class DaoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("test.db"));
        db = dao::DBEngine::instance().CreateDatabase(path);
    }
    void TearDown() override
    {
        if (db)
            db->Close();
    }
    // Reopens the file, as another session would.
    void reopen()
    {
        db->Close();
        db = dao::DBEngine::instance().OpenDatabase(path);
    }

    QTemporaryDir dir;
    QString path;
    dao::DatabasePtr db;
};

struct Column {
    const char* name;
    int type;
    int size = 0;
    int attributes = 0;  // dbAutoIncrField makes it the primary key
    bool required = false;
};

// Makes a table through a table definition (text columns compare without case).
inline void makeTable(const dao::DatabasePtr& db, const QString& name, std::initializer_list<Column> columns)
{
    auto td = db->CreateTableDef(name);
    for (const Column& c : columns) {
        auto f = td->CreateField(QString::fromLatin1(c.name), c.type, c.size);
        f->setAttributes(c.attributes);
        f->setRequired(c.required);
        td->Fields()->Append(f);
    }
    db->TableDefs()->Append(td);
}

// The number of the error a call raises; 0 when it raises none.
inline int errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

inline QString errorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        return e.description();
    }
    return QString();
}

}  // namespace daotest
