// Creation and removal of user reports, the command object's ReportAdd and ReportDelete: a report is
// a row of ZuRez_Menus marked IsUserReport that runs its enquiry with "cmdView".
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

namespace Clientbook {

class modUserReports {
public:
    // The named global in which the modal enquiry editor leaves the saved enquiry.
    static QString EditedQueryGlobal() { return QStringLiteral("EditQueryModalText"); }
    // The enquiry editor, modally, on the main entity's details; then the report's name; then the new
    // row "MnuReportCustomer" + the next number by tens. 18000 when the editor or the name is
    // cancelled (a blank name counts as Cancel).
    static void ReportAdd();
    // Removes the reports the items select after asking; 18500 "Report not found" when they select
    // none or any row that is no user report (then nothing is removed).
    static void ReportDelete(const OP_ExpressionsPtr& RepFixed);
};

}  // namespace Clientbook
