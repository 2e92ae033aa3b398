// The first pass of a current configuration run: for every entity it writes the field dictionary
// (ZuRez_Fields) from the designer rows, keeps the entity's membership rows (ZuRez_dbObjects_Fields)
// in step, marks list objects of the wrong kind and the columns the designer no longer describes
// (TBDeleted, carried out by the schema implementation that runs next), and fills the run's
// table-list and menu-removal sets.
#pragma once

#include <QString>

class ConfigureRun;
namespace dao {
class Recordset;
}

class FieldDictionaryPass {
public:
    // Raises 19899 "Table E does not exist!" for an entity the data engine has no object of.
    static void Run(ConfigureRun& run);
    // The dictionary and membership rows of one designer row of entity E.
    static void WriteField(ConfigureRun& run, const QString& entity, const dao::Recordset& designerRow);
    // Marks the columns of E's table that no designer row of E describes.
    static void MarkRemovedColumns(ConfigureRun& run, const QString& entity);
};
