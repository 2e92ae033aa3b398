#include "contacts/app/clsOperations.h"

#include "contacts/app/modSale.h"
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
    {"ShowQuickSearch", OperationKind::NotYet},
    {"CommDetails", OperationKind::NotYet},
    {"Test22", OperationKind::Test22},
    {"ShowDuplicates", OperationKind::NotYet},
    {"ShowDuplicatesParam", OperationKind::NotYet},
    {"SetupDuplicatesParam", OperationKind::NotYet},
    {"SetupDuplicatesEntry", OperationKind::NotYet},
    {"EnableSecurity", OperationKind::NotYet},
    {"MergeContacts", OperationKind::NotYet},
    {"ShowSwitchboard", OperationKind::NotYet},
    {"ShowSwitchboard2", OperationKind::NotYet},
    {"ShowSwitchboard3", OperationKind::NotYet},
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
    case OperationKind::NotYet:
        break;
    }
    rt::raise(18500, kOperations + QStringLiteral("::ExecCommand"),
              QX_Lib2::FormatString(QStringLiteral("Command %s1 is not available yet"), {rt::Variant(QLatin1String(row->name))}));
}

void clsOperations::SelectAndClose(const OP_ExpressionsPtr&) {}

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
