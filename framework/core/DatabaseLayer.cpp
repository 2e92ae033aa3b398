/*
 * Holds the process-wide database layer, making the DAO one when Current() finds none.
 */
#include "framework/core/DatabaseLayer.h"
#include "framework/core/DaoDatabaseLayer.h"

namespace {
std::shared_ptr<DatabaseLayer>& installed()
{
    static std::shared_ptr<DatabaseLayer> layer;
    return layer;
}
}  // namespace

DatabaseLayer& DatabaseLayer::Current()
{
    if (!installed())
        installed() = std::make_shared<DaoDatabaseLayer>();
    return *installed();
}

void DatabaseLayer::Install(const std::shared_ptr<DatabaseLayer>& layer)
{
    // May destroy the earlier layer, so a reference from Current() must not be kept across this
    // call.
    installed() = layer;
}
