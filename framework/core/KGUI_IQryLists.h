// The enquirable field lists of KGUI_QryLists: the field variables that may go into the Data, Fixed
// or BreakBy clause of a description. The enquiries subsystem installs the implementation; the
// framework replaces its cache each time a session opens.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <memory>

class KGUI_IQryLists {
public:
    virtual ~KGUI_IQryLists() = default;
    virtual OP_ExpressionsPtr DataFieldList(const OP_DescriptionPtr& description) = 0;
    virtual OP_ExpressionsPtr FilterFieldList(const OP_DescriptionPtr& description) = 0;
    virtual OP_ExpressionsPtr BreakByFieldList(const OP_DescriptionPtr& description) = 0;
    // Starts a new empty cache of lists.
    virtual void ResetCache() = 0;

    // The installed implementation; nothing until one is installed.
    static std::shared_ptr<KGUI_IQryLists> Current();
    static void Install(const std::shared_ptr<KGUI_IQryLists>& lists);
};
