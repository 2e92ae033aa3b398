// The pass of a current configuration run after the list objects: every dictionary field, designer
// field and entity becomes enquirable by category, each entity's ordered field list is written into
// ZuRez_DBObjects, the parameter lists of the main entity "Contact" and of every entity are built,
// one of them goes into the menu row "MnuUpdateClients", and the enquiry templates of ZuRez_Menus
// and ZuRez_QueryRules are expanded with them.
#pragma once

#include <QString>

class ConfigureRun;

class CategoriesPass {
public:
    // The whole pass, in order: categories, field lists, lists, the clients menu, the templates.
    static void Run(ConfigureRun& run);

    // Adds the category rows of new fields and entities and drops those of fields that left the dictionary.
    static void WriteCategories();
    // The designer fields of the entity in Seq_No order, preceded by the table's other columns in
    // reverse table order.
    static QString EntityFieldsList(const QString& entity);
    // EntityFieldsList of every entity, written into the entity's row of ZuRez_DBObjects.
    static void WriteFieldsLists();
    // The main entity's lists, the geographic list and, when the designer has IncInFilter, the lists
    // of every entity.
    static void BuildLists(ConfigureRun& run);
    // The parameters of the menu row "MnuUpdateClients".
    static QString UpdateClientsParams(const ConfigureRun& run);
    // A template with every placeholder replaced by its list.
    static QString ExpandTemplate(const ConfigureRun& run, const QString& templateText);
    // Regenerates the target column of every row of the table that has a template, in one
    // transaction; a table without the template column is skipped.
    static void ExpandTemplates(const ConfigureRun& run, const QString& table, const QString& templateColumn, const QString& targetColumn);

    // The list with the item appended after ", " (the item alone when the list is blank).
    static QString Appended(const QString& list, const QString& item);
};
