// Auto-completion of typed values: whether completion applies to a field (the database's
// "AutoComplete" setting, the field's attributes, the typed text), the list of candidate values
// filtered by the typed pattern and the current enquiry's filters on the field's parents, and the
// sort of a saved layout.
#pragma once

#include "framework/core/KGUI_ISelections.h"
#include "platform/runtime/Collection.h"
#include <QHash>
#include <QString>
#include <memory>

class OP_Description;

class modSelections : public KGUI_ISelections {
public:
    // Completion modes: off, always, per field ("AutoCompletePos"); 10 + n: after n typed characters.
    enum Mode { Unknown = 0, Off = 1, Always = 2, Individual = 3 };

    bool AutoCompleteMode(const QX_FieldPtr& field, const QString& text) override;
    rt::ObjectPtr AutoCompleteList(const QX_FieldPtr& field, const QString& text, const OP_DescriptionPtr& listDescription,
                                   const OP_ExpressionsPtr& fieldsList) override;
    // Called when the database, dictionary or settings change: the mode is read again and the
    // prepared value lists are dropped.
    void ResetMode() override
    {
        mode_ = Unknown;
        lists_.clear();
    }

    // The sort fields (keyed by name, repeats dropped) and direction of the saved layout; no fields and
    // descending when there is no such layout. Errors are ignored.
    static void TemplateSort(const QString& name, rt::CollectionPtr& sortFields, bool& ascending);
    // The mode a value of "AutoComplete" gives.
    static int ModeOf(const QString& setting);
    int mode() const { return mode_; }

    // How many prepared value lists are kept (one per field, context and list).
    int cachedLists() const { return int(lists_.size()); }

private:
    // The value list of one field in one context, without the typed pattern and the sort: building
    // it asks the value-list rules, so it is done once per field, context and list.
    std::shared_ptr<OP_Description> preparedList(const QX_FieldPtr& field, bool pattern,
                                                 const OP_DescriptionPtr& listDescription);

    int mode_ = Unknown;
    QHash<QString, std::shared_ptr<OP_Description>> lists_;
};
