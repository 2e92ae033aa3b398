#include "contacts/app/clsOperations.h"

#include "contacts/app/frmQuickSearch.h"
#include "contacts/app/frmSwitchboard.h"
#include "contacts/app/modSale.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kOperations = QStringLiteral("clsOperations");

// What a command of the table does with its parsed parameters.
enum class OperationKind {
    Nothing,       // swallowed: answers True, changes nothing
    StatsView,     // "cmdView" with the parameters printed back
    GotoPage,      // the page of the first parameter
    Test22,        // developer load test
    Switchboard,   // the home screen and the quick search bar
    Switchboard2,  // the sub-menu window, kept open after a choice
    Switchboard3,  // the sub-menu window, closed after a choice
    QuickSearch,   // the quick search bar at once
    NotYet,        // handler built later
};

struct OperationRow {
    const char* name;
    OperationKind kind;
};

// In the order of dispatch; the first equal name decides.
const OperationRow kOperationRows[] = {
    {"AlterDatabase", OperationKind::NotYet},
    {"cmdFind", OperationKind::Nothing},
    {"NewSale", OperationKind::NotYet},
    {"NewComm", OperationKind::NotYet},
    {"NewCommA", OperationKind::NotYet},
    {"NewComm2", OperationKind::NotYet},
    {"NewContact", OperationKind::NotYet},
    {"ExportSales", OperationKind::NotYet},
    {"ExportData", OperationKind::NotYet},
    {"LoadComms", OperationKind::NotYet},
    {"LoadCustomers", OperationKind::NotYet},
    {"LoadSales", OperationKind::NotYet},
    {"Backupdb", OperationKind::NotYet},
    {"BulkUpdate", OperationKind::NotYet},
    {"BulkDelete", OperationKind::NotYet},
    {"Dial", OperationKind::NotYet},
    {"SelectAndClose", OperationKind::Nothing},
    {"ShowQuickSearch", OperationKind::QuickSearch},
    {"CommDetails", OperationKind::NotYet},
    {"Test22", OperationKind::Test22},
    {"ShowDuplicates", OperationKind::NotYet},
    {"ShowDuplicatesParam", OperationKind::NotYet},
    {"SetupDuplicatesParam", OperationKind::NotYet},
    {"SetupDuplicatesEntry", OperationKind::NotYet},
    {"EnableSecurity", OperationKind::NotYet},
    {"MergeContacts", OperationKind::NotYet},
    {"ShowSwitchboard", OperationKind::Switchboard},
    {"ShowSwitchboard2", OperationKind::Switchboard2},
    {"ShowSwitchboard3", OperationKind::Switchboard3},
    {"InsertField", OperationKind::NotYet},
    {"RemoveField", OperationKind::NotYet},
    {"LaunchCatalog", OperationKind::NotYet},
    {"ItemToSale", OperationKind::NotYet},
    {"SetTaxRate", OperationKind::NotYet},
    {"OpenDemo", OperationKind::NotYet},
    {"DeleteModule", OperationKind::NotYet},
    {"ListAddOns", OperationKind::NotYet},
    {"cmdStatsView", OperationKind::StatsView},
    {"NullOp", OperationKind::Nothing},
    {"CreateDB", OperationKind::NotYet},
    {"GotoPage", OperationKind::GotoPage},
    {"LoadFromNorvane", OperationKind::NotYet},
    {"SaveIntoNorvane", OperationKind::NotYet},
    {"EditUser", OperationKind::NotYet},
    {"UpdateUser", OperationKind::NotYet},
    {"EnterPassword", OperationKind::NotYet},
    {"AttachToDB", OperationKind::NotYet},
    {"ShowAbout", OperationKind::NotYet},
    {"HelpContext", OperationKind::NotYet},
};

const OperationRow* findOperation(const QString& command)
{
    for (const OperationRow& row : kOperationRows)
        if (command.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

OP_ExpressionPtr operationParameter(const OP_ExpressionsPtr& E, int k)
{
    return E && E->Count() >= k ? E->item(k) : nullptr;
}

}  // namespace

const QStringList& clsOperations::CommandNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const OperationRow& row : kOperationRows)
            n << QLatin1String(row.name);
        return n;
    }();
    return names;
}

bool clsOperations::ExecCommand(const QString& Command, const QString& parameters)
{
    const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(Command, parameters);
    modSale::InitApplication();
    const OperationRow* row = findOperation(Command);
    if (!row)
        return false;
    switch (row->kind) {
    case OperationKind::Nothing:
        if (QLatin1String(row->name) == QLatin1String("SelectAndClose"))
            SelectAndClose(operationParameter(E, 1) ? operationParameter(E, 1)->Arguments() : nullptr);
        return true;
    case OperationKind::StatsView:
        if (const auto handler = QX_LibGlobals::QX_CommandHandler())
            handler->Execute(QStringLiteral("cmdView"), E ? E->toString() : QString());
        return true;
    case OperationKind::GotoPage:
        modSale::GotoPage(OP_Lib::OP_GetValue(operationParameter(E, 1)).toString());
        return true;
    case OperationKind::Test22:
        return Test22();
    case OperationKind::Switchboard:
        ShowSwitchboard();
        return true;
    case OperationKind::Switchboard2:
        Switchboard2(false);
        return true;
    case OperationKind::Switchboard3:
        Switchboard2(true);
        return true;
    case OperationKind::QuickSearch:
        ShowQuickSearch();
        return true;
    case OperationKind::NotYet:
        break;
    }
    rt::raise(18500, kOperations + QStringLiteral("::ExecCommand"),
              QX_Lib2::FormatString(QStringLiteral("Command %s1 is not available yet"), {rt::Variant(QLatin1String(row->name))}));
}

void clsOperations::SelectAndClose(const OP_ExpressionsPtr&) {}

void clsOperations::ShowSwitchboard()
{
    if (auto* home = frmSwitchboard::Instance())
        home->Init();
    if (auto* bar = frmQuickSearch::Instance())
        bar->Init(false);
}

void clsOperations::ShowQuickSearch()
{
    if (auto* bar = frmQuickSearch::Instance())
        bar->Init(true);
}

void clsOperations::Switchboard2(bool closeAfterSelect)
{
    auto constantText = [](const char* name) {
        const auto value = std::dynamic_pointer_cast<OP_Expression>(QX_LibGlobals2::QX_GetGlobal(QLatin1String(name)));
        return value ? OP_Lib::OP_GetValue(value).toString() : QString();
    };
    const QString title = constantText("TitleStr");
    const QString menuItem = constantText("curMenuName");
    QString caption;
    rt::tryRun([&] {
        const rt::Variant found = QX_Lib::QXLookup(QStringLiteral("Caption"), QStringLiteral("ZuRez_Menus"),
                                                   QStringLiteral("MenuItem=") + OP_Lib::OP_WrapForSQL(10, rt::Variant(menuItem)));
        caption = found.isNull() || found.isEmpty() ? QString() : found.toString();
    });
    if (auto* home = frmSwitchboard::Instance())
        home->ShowSwitchboard2(QStringLiteral("Menu_") + menuItem, closeAfterSelect, title, caption);
}

void clsOperations::RemoveFieldOld(const OP_ExpressionsPtr&) {}

bool clsOperations::Test22()
{
    // Writing thousands of junk rows into a real database is for developers only.
    if (!modSale::DeveloperTestsEnabled())
        return false;
    rt::raise(18500, kOperations + QStringLiteral("::Test22"),
              QX_Lib2::FormatString(QStringLiteral("Command %s1 is not available yet"), {rt::Variant(QStringLiteral("Test22"))}));
}

const rt::MemberTable* clsOperations::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using O = clsOperations;
        t.method<O>(QStringLiteral("ExecCommand"), [](O& o, rt::Args& a) {
            return rt::Variant(o.ExecCommand(a.value(0).toString(), a.value(1).toString()));
        });
        t.method<O>(QStringLiteral("Test22"), [](O& o, rt::Args&) { return rt::Variant(o.Test22()); });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
