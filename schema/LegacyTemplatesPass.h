// The steps of the older configuration path after its pass over the entities, up to the stored
// queries: the enquiry categories, the field list of every entity's database object, the main
// entity's parameter, filter and geographic lists and the per-entity lists, the parameters of the
// menu row "MnuUpdateClients", the templates of ZuRez_Menus and ZuRez_QueryRules, and the stored
// query that finds duplicate contacts. All on the run's database.
#pragma once

#include <QString>

class LegacyRun;

class LegacyTemplatesPass {
public:
    // The main entity: its lists feed the templates, its duplicates query is "Q_Contact_Dupl".
    static QString MainEntity() { return QStringLiteral("Contact"); }

    // Every step, in order.
    static void Run(LegacyRun& run);
    // Drops the categories of fields that left the dictionary and makes the new fields and entities
    // enquirable.
    static void WriteCategories(LegacyRun& run);
    // The entity's designed fields in Seq_No order, preceded by its table's other columns in reverse
    // table order.
    static QString EntityFieldsList(LegacyRun& run, const QString& entity);
    static void WriteFieldsLists(LegacyRun& run);
    // The main entity's lists (its geographic list from its own fields) and, when the designer has
    // IncInFilter, the lists of every entity, however many there are.
    static void BuildLists(LegacyRun& run);
    static QString UpdateClientsParams(const LegacyRun& run);
    // Writes UpdateClientsParams into the menu row "MnuUpdateClients".
    static void WriteUpdateClientsMenu(LegacyRun& run);
    // A template with every placeholder replaced by its list.
    static QString ExpandTemplate(const LegacyRun& run, const QString& templateText);
    // Regenerates the target column of every row with a template; a table whose rows cannot be
    // opened (no template column) is skipped.
    static void ExpandTemplates(LegacyRun& run, const QString& table, const QString& templateColumn, const QString& targetColumn);
    // The statement of the duplicates query: the main entity joined with itself on its fields marked
    // IncInUid, different keys.
    static QString DuplicatesSql(LegacyRun& run);
    // Rewrites the stored query "Q_Contact_Dupl" when the database has it and the designer has IncInUid.
    static void WriteDuplicatesQuery(LegacyRun& run);

    // The list with the item appended after ", " (the item alone when the list is blank).
    static QString Appended(const QString& list, const QString& item);
};
