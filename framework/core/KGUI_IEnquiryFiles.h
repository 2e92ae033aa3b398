// Enquiry files (modCommands.SelectAndLoadQuery2, SaveQuery) as the command table reaches them. The
// enquiry-file commands install the implementation.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <memory>

class KGUI_IEnquiryFiles {
public:
    virtual ~KGUI_IEnquiryFiles() = default;
    // Loads an enquiry file (blank: the user chooses one) and opens its enquiry.
    virtual void SelectAndLoadQuery2(const QString& fileName) = 0;
    // Saves the enquiry to a file the user chooses.
    virtual void SaveQuery(const OP_DescriptionPtr& description) = 0;

    static std::shared_ptr<KGUI_IEnquiryFiles> Current();
    static void Install(const std::shared_ptr<KGUI_IEnquiryFiles>& service);
};
