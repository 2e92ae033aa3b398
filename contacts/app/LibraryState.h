// The contacts library's state for the open database: the product variant and its short name, the
// title, the main entity, the template, the export folder, the station numbering, the database version,
// whether the start-up step has completed, the database's entity names, and what the record editors
// share: the replica mode and the mandatory flags and default values of the designed fields. One object per process,
// reset whenever a database opens, so that nothing of one database drives work on another.
#pragma once

#include "platform/runtime/Collection.h"
#include <QString>
#include <cstdint>
#include <memory>

namespace Clientbook {

class LibraryState {
public:
    static LibraryState& instance();

    // Back to the values before the start-up step: the application name and folder as given at load,
    // everything else initial.
    void reset();

    QString ApplicationName;       // "AppName" at load; the variant's short name after start-up
    QString ApplicationFolder;     // "AppPath" at load
    QString ApplicationTitle;      // "AppTitle" after start-up
    QString LoadedApplicationName; // the name given at load, restored by reset
    QString MainEntity;            // "Customer", "Contact" or "Prospect"
    // MainEntity, "Customer" when it is blank.
    QString MainEntityName() const;
    QString Template;              // the parameter "Template"
    QString ExportFolder;          // where exports go unless the user chooses another folder
    std::int16_t StationCount = 1;
    std::int16_t StationId = 0;
    std::int16_t DBVersion = 0;
    bool Initialised = false;
    rt::CollectionPtr EntityNames; // nothing until loaded for this database

    enum class Replica { Unknown, No, Yes };
    Replica ReplicaMode = Replica::Unknown;  // read by the first record editor from "IsReplica"
    // "Entity-Field" -> "10" for every designed field flagged mandatory; nothing until the first Bind.
    rt::CollectionPtr MandatoryFieldMap;
    // Entity -> (field -> default text); nothing until the first Bind finds SetFields.DefValue.
    rt::CollectionPtr DefaultValueMap;
    // The parameter Tax_Rate as a multiplier (0.1 is ten per cent), read by the first sale editor of
    // the database it was read from; TaxRateDatabase tells which (expired after a close).
    double TaxRate = 0;
    std::weak_ptr<void> TaxRateDatabase;
};

}  // namespace Clientbook
