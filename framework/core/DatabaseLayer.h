// What the framework core needs of the database layer: opening the profile database and reading the
// engine's error list for error reports. The default goes to the DAO-shaped layer; tests install a
// fake.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <QVector>
#include <memory>

class DatabaseLayer {
public:
    struct EngineError {
        int number = 0;
        QString description;
        QString source;
    };

    virtual ~DatabaseLayer() = default;
    // Opens a database file with default options.
    virtual rt::ObjectPtr OpenProfile(const QString& path) = 0;
    // The engine's errors of the last failed operation, most specific first.
    virtual QVector<EngineError> Errors() = 0;
    virtual void RefreshErrors() = 0;

    static DatabaseLayer& Current();
    // Nothing puts the default back.
    static void Install(const std::shared_ptr<DatabaseLayer>& layer);
};
