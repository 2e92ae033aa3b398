// Auto-completion services of modSelections, used by the combo control object and the list view. The
// enquiries subsystem installs the implementation.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class KGUI_ISelections {
public:
    virtual ~KGUI_ISelections() = default;
    // True when auto-completion applies to the typed text of the field now; errors give false.
    virtual bool AutoCompleteMode(const QX_FieldPtr& field, const QString& text) = 0;
    // The candidate values of the field, ordered (a QX_IRecordset); fieldsList receives the output
    // columns. Errors reach the caller.
    virtual rt::ObjectPtr AutoCompleteList(const QX_FieldPtr& field, const QString& text,
                                           const OP_DescriptionPtr& listDescription,
                                           const OP_ExpressionsPtr& fieldsList) = 0;
    // Forgets the completion setting, so that the next question reads it again (a database opened).
    virtual void ResetMode() {}

    static std::shared_ptr<KGUI_ISelections> Current();
    static void Install(const std::shared_ptr<KGUI_ISelections>& selections);
};
