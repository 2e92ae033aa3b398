// A fresh copy of the shipped (empty) profile database for each test, published as "DBProfile" the way
// the framework publishes it at start-up.
#pragma once

#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/core/FrameworkState.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ProfileDb {
public:
    ProfileDb()
    {
        const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/Profile.mdb");
        path = dir.filePath(QStringLiteral("Profile.mdb"));
        copied = QFile::copy(shipped, path);
        if (copied) {
            QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            db = dao::DBEngine::instance().OpenDatabase(path);
        }
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), db);
    }
    ~ProfileDb()
    {
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), nullptr);
        FrameworkState::instance().ProfileDb.reset();
        if (db)
            db->Close();
    }

    // A whole number or text read by a statement with bound values.
    rt::Variant scalar(const QString& sql, const dao::Params& params = {}) const
    {
        auto rs = db->OpenRecordset(sql, params);
        return rs->Eof() ? rt::Variant() : rs->value(0);
    }
    long count(const QString& sql, const dao::Params& params = {}) const { return scalar(sql, params).toLong(); }

    QTemporaryDir dir;
    QString path;
    bool copied = false;
    dao::DatabasePtr db;
};
