/*
 * Holds one state object, built on first use, that a reset returns to its values from before the
 * start-up step.
 */
#include "contacts/app/LibraryState.h"

#include "common/Proc.h"

namespace Clientbook {

LibraryState& LibraryState::instance()
{
    static LibraryState state;
    return state;
}

QString LibraryState::MainEntityName() const
{
    return MainEntity.trimmed().isEmpty() ? QStringLiteral("Customer") : MainEntity;
}

void LibraryState::reset()
{
    // LoadedApplicationName and ApplicationFolder are left untouched, since they come from load
    // and not from the database.
    ApplicationName = LoadedApplicationName;
    Proc::setApplicationName(ApplicationName);
    ApplicationTitle.clear();
    MainEntity.clear();
    Template.clear();
    ExportFolder.clear();
    StationCount = 1;
    StationId = 0;
    DBVersion = 0;
    Initialised = false;
    EntityNames = nullptr;
    ReplicaMode = Replica::Unknown;
    MandatoryFieldMap = nullptr;
    DefaultValueMap = nullptr;
    TaxRate = 0;
    TaxRateDatabase.reset();
}

}  // namespace Clientbook
