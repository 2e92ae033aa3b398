/*
 * Brings the menu rows into line with two sets held by the run: fields in tableListSet get their
 * rows unless they are also in menuRemovalSet, and fields in menuRemovalSet lose theirs. The
 * parent entry is placed last because its position depends on the rows that the two loops leave
 * behind. Nothing is caught here, so a raised error ends the pass before the parent is placed.
 */
#include "schema/MaintenanceMenuPass.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/ConfigureRun.h"
#include "schema/SqlNames.h"
#include "schema/modConfigure.h"

namespace {

DB_IDatabase& maintenanceService()
{
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("MaintenanceMenuPass::Run"));
    return *service;
}

// Null and Empty count as 0, so callers can compare the result directly.
double maintenanceCount(const QString& criteria)
{
    const rt::Variant count = QX_Lib::QXLookup(QStringLiteral("Count(*)"), QStringLiteral("ZuRez_Menus"), criteria);
    return count.isNull() || count.isEmpty() ? 0 : count.toDouble();
}

}  // namespace

void MaintenanceMenuPass::Run(ConfigureRun& run)
{
    for (const rt::Variant& item : *run.tableListSet) {
        const QString field = item.toString();
        // Removal wins for a field in both sets; without this test its rows would be created here
        // and deleted by the next loop.
        if (!run.menuRemovalSet->Exists(field))
            AddEntry(field);
    }
    for (const rt::Variant& item : *run.menuRemovalSet)
        RemoveEntry(item.toString());
    PlaceParent();
}

void MaintenanceMenuPass::AddEntry(const QString& field)
{
    // The name stands in the statements as literals and in the entry's enquiry as a token.
    SqlNames::CheckName(field, QStringLiteral("Field"));
    Proc::WriteLog(QStringLiteral("Maintenance menu for ") + field + QStringLiteral(": Creating Menu_MF"));
    // Only the "Maint_" row is looked for. When it is there, the editor row is neither checked nor
    // added.
    if (maintenanceCount(QStringLiteral("MenuItem=") + modConfigure::Literal(QStringLiteral("Maint_") + field)) != 0)
        return;
    // Read before the first insert, so a field without a caption raises while neither of its rows
    // has been written.
    const rt::Variant name =
        QX_Lib::QXLookup(QStringLiteral("Field_Name"), QStringLiteral("ZuRez_Fields"), QStringLiteral("Field=") + modConfigure::Literal(field));
    // A field without a caption has no title for its entry.
    if (name.isNull() || name.isEmpty())
        rt::raise(rt::errTypeMismatch, QStringLiteral("MaintenanceMenuPass::AddEntry"));
    // One literal serves as both Title and Caption: a Field_Name of "Town" gives 'Maintain Town'
    // in each.
    const QString caption = modConfigure::Literal(QStringLiteral("Maintain ") + name.toString());
    DB_IDatabase& service = maintenanceService();
    const QString token = SqlNames::Token(field);
    service.Execute(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, FunctionGroup) VALUES(\r\n") +
                    modConfigure::Literal(QStringLiteral("Maint_") + field) + QStringLiteral(", 'Menu_MF',100, ") + caption +
                    QStringLiteral(", ") + caption + QStringLiteral(", 'cmdListEdit', ") +
                    modConfigure::Literal(QStringLiteral("get (") + token + QStringLiteral(" Details(") + token + QStringLiteral(")) @(), ()")) +
                    QStringLiteral(", 10) "));
    Proc::WriteLog(QStringLiteral("Maintenance menu for ") + field + QStringLiteral(": Setting standard editor"));
    // For field "City" this row is Sub1_Maint_City in menu Sub_Maint_City. Because its Menu is not
    // Menu_MF, PlaceParent does not count it.
    service.Execute(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Command, Params, FunctionGroup) VALUES(\r\n") +
                    modConfigure::Literal(QStringLiteral("Sub1_Maint_") + field) + QStringLiteral(", ") +
                    modConfigure::Literal(QStringLiteral("Sub_Maint_") + field) + QStringLiteral(", 'SetStandardEditor', ") +
                    modConfigure::Literal(SqlNames::Token(QStringLiteral("Q_ListOf_") + field) + QStringLiteral(", ") + token) +
                    QStringLiteral(", 1)"));
}

// No test for existence is needed, since a DELETE that matches no row is not an error. Both rows
// go in one statement, so an entry does not lose one and keep the other.
void MaintenanceMenuPass::RemoveEntry(const QString& field)
{
    Proc::WriteLog(QStringLiteral("Deleting maintenance menus for ") + field);
    // A column that left the designer may carry any name the table had: its rows are named by literals.
    maintenanceService().Execute(QStringLiteral("DELETE FROM Zurez_Menus WHERE MenuItem IN (") +
                                 modConfigure::Literal(QStringLiteral("Sub1_Maint_") + field) + QStringLiteral(", ") +
                                 modConfigure::Literal(QStringLiteral("Maint_") + field) + QStringLiteral(")"));
}

// The count runs against the table as it is now, so it also covers entries from earlier runs. The
// parent is one of two fixed names and can stand between quotes without Literal.
void MaintenanceMenuPass::PlaceParent()
{
    const QString parent = maintenanceCount(QStringLiteral("Menu='Menu_MF'")) > 0 ? QStringLiteral("Menu_Setup") : QStringLiteral("Menu_None");
    maintenanceService().Execute(QStringLiteral("UPDATE Zurez_Menus SET Menu='") + parent + QStringLiteral("' WHERE MenuItem='MF'"));
}
