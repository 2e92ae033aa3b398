// The database layer of the framework core over the DAO-shaped engine.
#pragma once

#include "framework/core/DatabaseLayer.h"

class DaoDatabaseLayer : public DatabaseLayer {
public:
    rt::ObjectPtr OpenProfile(const QString& path) override;
    QVector<EngineError> Errors() override;
    void RefreshErrors() override;
};
