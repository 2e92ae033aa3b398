// Auto-completion of typed values: whether completion applies to a field (the database's
// "AutoComplete" setting, the field's attributes, the typed text), the list of candidate values
// filtered by the typed pattern and the current enquiry's filters on the field's parents, and the
// sort of a saved layout.
//
// On a database file each value list (field, typed filter or not, value-list description or context
// filters, user filter, layout sort) is planned once and its statement kept with the typed pattern as
// a bound value (KGUI_ValueListStatement): a further keystroke binds and reads. The kept lists belong
// to the open database and dictionary: ResetMode (the session's hook at every opening and at a reload
// of the dictionary) drops them, and so does any change of what plans depend on (the engine's plan
// generation: the database, its dictionary, its rules).
#pragma once

#include "framework/core/KGUI_ISelections.h"
#include "platform/runtime/Collection.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class KGUI_ValueListStatement;
namespace dao {
class Database;
}

class modSelections : public KGUI_ISelections {
public:
    // Completion modes: off, always, per field ("AutoCompletePos"); 10 + n: after n typed characters.
    enum Mode { Unknown = 0, Off = 1, Always = 2, Individual = 3 };

    modSelections();
    ~modSelections() override;

    bool AutoCompleteMode(const QX_FieldPtr& field, const QString& text) override;
    rt::ObjectPtr AutoCompleteList(const QX_FieldPtr& field, const QString& text, const OP_DescriptionPtr& listDescription,
                                   const OP_ExpressionsPtr& fieldsList) override;
    // The setting is read again at the next question, and the kept value lists are dropped.
    void ResetMode() override;

    // The sort fields (keyed by name, repeats dropped) and direction of the saved layout; no fields and
    // descending when there is no such layout. Errors are ignored.
    static void TemplateSort(const QString& name, rt::CollectionPtr& sortFields, bool& ascending);
    // The mode a value of "AutoComplete" gives.
    static int ModeOf(const QString& setting);
    int mode() const { return mode_; }

    // How many value lists are kept planned, and how many statements (one per list and sort).
    int keptLists() const { return int(lists_.size()); }
    int keptStatements() const { return int(statements_.size()); }
    // The SQL of the kept statements.
    QStringList keptSql() const;

private:
    // A value list without its sort: the description with its final fixed clause (the typed item on
    // the stand-in pattern) and the name of the layout that sorts it.
    struct KeptList {
        OP_DescriptionPtr description;
        QString layoutName;
        bool cannotKeep = false;  // its statement cannot be kept, whatever its sort
    };

    // The kept statement of the list for this call, made when missing; nothing when the list cannot be
    // kept (the call then plans as every call once did).
    std::shared_ptr<KGUI_ValueListStatement> keptStatement(const QX_FieldPtr& field, const QString& text,
                                                           const OP_DescriptionPtr& listDescription);
    // The sort of the value list whose saved layout has that name (see TemplateSort), as a sort clause
    // on the field's dictionary. The layouts read are kept until a layout is written or the profile
    // database is another: they belong to the profile, not to the open database.
    QString sortText(const QX_FieldPtr& field, const QString& layoutName);
    void dropKept();

    int mode_ = Unknown;
    std::uint64_t keptGeneration_ = 0;  // the engine's plan generation the kept lists were made under
    QHash<QString, KeptList> lists_;
    // Keyed by the list's key and its sort.
    QHash<QString, std::shared_ptr<KGUI_ValueListStatement>> statements_;

    struct LayoutSort {
        QStringList fields;
        bool ascending = false;
    };
    QHash<QString, LayoutSort> layoutSorts_;  // by layout name
    std::weak_ptr<dao::Database> layoutsDatabase_;
    std::uint64_t layoutWrites_ = 0;
};
