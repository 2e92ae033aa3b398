// Auto-completion of typed values: whether completion applies to a field (the database's
// "AutoComplete" setting, the field's attributes, the typed text), the list of candidate values
// filtered by the typed pattern and the current enquiry's filters on the field's parents, and the
// sort of a saved layout.
#pragma once

#include "framework/core/KGUI_ISelections.h"
#include "platform/runtime/Collection.h"

class modSelections : public KGUI_ISelections {
public:
    // Completion modes: off, always, per field ("AutoCompletePos"); 10 + n: after n typed characters.
    enum Mode { Unknown = 0, Off = 1, Always = 2, Individual = 3 };

    bool AutoCompleteMode(const QX_FieldPtr& field, const QString& text) override;
    rt::ObjectPtr AutoCompleteList(const QX_FieldPtr& field, const QString& text, const OP_DescriptionPtr& listDescription,
                                   const OP_ExpressionsPtr& fieldsList) override;
    void ResetMode() override { mode_ = Unknown; }

    // The sort fields (keyed by name, repeats dropped) and direction of the saved layout; no fields and
    // descending when there is no such layout. Errors are ignored.
    static void TemplateSort(const QString& name, rt::CollectionPtr& sortFields, bool& ascending);
    // The mode a value of "AutoComplete" gives.
    static int ModeOf(const QString& setting);
    int mode() const { return mode_; }

private:
    int mode_ = Unknown;
};
