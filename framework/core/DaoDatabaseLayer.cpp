/*
 * Carries out the DatabaseLayer calls on the process-wide DBEngine, copying its error objects into
 * plain EngineError values.
 */
#include "framework/core/DaoDatabaseLayer.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"

rt::ObjectPtr DaoDatabaseLayer::OpenProfile(const QString& path)
{
    return dao::DBEngine::instance().OpenDatabase(path);
}

QVector<DatabaseLayer::EngineError> DaoDatabaseLayer::Errors()
{
    QVector<EngineError> list;
    // Without an error list the result is empty; null entries are skipped.
    if (auto errors = dao::DBEngine::instance().ErrorList())
        for (const auto& e : *errors)
            if (e)
                list.push_back({e->Number(), e->Description(), e->Source()});
    return list;
}

void DaoDatabaseLayer::RefreshErrors()
{
    if (auto errors = dao::DBEngine::instance().ErrorList())
        errors->Refresh();
}
