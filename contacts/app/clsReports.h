// The user reports command object "Clientbook.clsReports": a user report is an enquiry saved as a row
// of ZuRez_Menus with IsUserReport set. ReportEdit opens one in the enquiry editor through the three
// fixed rows "CusReport_Edit_Query", "CusReport_Run" and "CusReport_Save", ReportUpdate stores the
// edited enquiry back into the report's row and ReportPreview saves and runs it over the first hundred
// or so records. Only rows marked as user reports are ever read or written.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QStringList>

namespace Clientbook {

class clsReports : public rt::Object {
public:
    static std::shared_ptr<clsReports> create() { return std::make_shared<clsReports>(); }

    // True for "ReportEdit", "ReportPreview" and "ReportUpdate" (without regard to case; "ReportUpdate"
    // then says "Report saved!"), False for any other command.
    bool ExecCommand(const QString& Command, const QString& parameters);
    // Opens the one user report the items select in the editor. 18500 "Report not found" when they
    // select none or a row that is no user report, 18650 for several.
    void ReportEdit(const OP_ExpressionsPtr& RepFixed);
    // Saves the report, then runs it over the main entity's first hundred or so records by key and
    // shows the tips of its kind of window.
    void ReportPreview(const OP_DescriptionPtr& desc);
    // Stores the enquiry as the parameter text of the report being edited (nothing before ReportEdit).
    void ReportUpdate(const OP_DescriptionPtr& desc_p);

    // The MenuItem of the report being edited; empty before ReportEdit.
    const QString& CurrentReport() const { return menuItem_; }

    // A copy of the items that select reports, where a value of "MenuItem" that is no row's MenuItem
    // but the caption or title of a user report (without regard to case) stands for that report's
    // MenuItem, so that a user may name a report as the menus show it.
    static OP_ExpressionsPtr ReportSelection(const OP_ExpressionsPtr& RepFixed);
    // Whether the menu row is a user report (IsUserReport not 0).
    static bool IsUserReport(const QString& menuItem);
    // A fixed item whose value is a prompted parameter ("Field=?").
    static bool IsParameterItem(const OP_ExpressionPtr& item);
    // The fixed items of the enquiry that are prompted parameters, in order.
    static QStringList ParameterItems(const OP_DescriptionPtr& desc);
    // The tips shown while a report is edited, and those of a preview by the report's command (empty:
    // the window is hidden).
    static QString EditTips();
    static QString PreviewTips(const QString& command);

    QString className() const override { return QStringLiteral("clsReports"); }
    const rt::MemberTable* memberTable() const override;

private:
    QString menuItem_;
};

}  // namespace Clientbook
