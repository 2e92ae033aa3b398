#include "contacts/app/clsOperations.h"

#include "contacts/app/frmQuickSearch.h"
#include "contacts/app/frmSwitchboard.h"
#include "contacts/app/modAddOns.h"
#include "contacts/app/modBulkUpdate.h"
#include "contacts/app/modCalendar.h"
#include "contacts/app/modDial.h"
#include "contacts/app/modHomeCommands.h"
#include "contacts/app/modCatalog.h"
#include "contacts/app/modDocMerge.h"
#include "contacts/app/modUserReports.h"
#include "contacts/app/modDatabases.h"
#include "contacts/app/modDuplicates.h"
#include "contacts/app/modFieldDefs.h"
#include "contacts/app/modMerge.h"
#include "contacts/app/modSale.h"
#include "contacts/app/modSecurity.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/QX_File.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/ISelectContact.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsEditComm.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsObjGeneral.h"
#include "contacts/records/modLoad.h"
#include "contacts/records/modSheetLoads.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/DelimitedText.h"
#include "platform/runtime/HostServices.h"
#include <QFileInfo>
#include <cmath>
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
    NewSale,       // a sale of the selected record
    NewComm,       // a communication of the selected record
    NewCommA,      // the same with further values
    NewComm2,      // a communication of one record chosen by criteria
    NewContact,    // a contact with further values
    CommDetails,   // the details of a communication
    BulkUpdate,    // new values in every selected record
    BulkDelete,    // deletes every selected record
    DuplParam,     // prompts for the duplicate-matching fields
    DuplEntry,     // stores the duplicate-matching fields
    DuplListParam, // the duplicates list with a prompt
    DuplList,      // the duplicates list
    Merge,         // merges highlighted duplicates
    InsertField,   // a new field definition after the highlighted one
    RemoveField,   // deletes the highlighted field definitions
    ExportData,    // the calling window's enquiry into a tab-delimited file
    ExportSales,   // the sales of the selected customers into a tab-delimited file
    Security,      // switches password protection on or off
    Password,      // sets one user's password
    EditUser,      // the parameter screen of a user's filter
    UpdateUser,    // stores a user's filter
    AddOns,        // the list of add-on modules
    DeleteModule,  // un-installs an add-on module
    CreateDB,      // a new database from a template
    AttachToDB,    // another database file
    OpenDemo,      // the demonstration database
    AlterDatabase, // backup, then the structure engine, then the re-opening
    Backup,        // a full backup of the database
    BackupOrReplica, // a full backup or a replica, as the user chooses
    LoadDatabase,  // loads the data of another database of the system
    Dial,          // dials the selected record's phone number by modem
    About,         // the launcher's about screen
    Help,          // a help topic
    Catalog,       // the product catalogue for a sale
    ItemToSale,    // chosen products as items of the sale
    TaxRate,       // asks for and stores the tax rate
    ReportAdd,     // a new user report from the modal enquiry editor
    ReportDelete,  // removes the selected user reports
    LoadCustomers, // customers from a workbook file
    LoadComms,     // communications from a workbook file
    LoadSales,     // sales from a workbook file
};

struct OperationRow {
    const char* name;
    OperationKind kind;
};

// In the order of dispatch; the first equal name decides.
const OperationRow kOperationRows[] = {
    {"AlterDatabase", OperationKind::AlterDatabase},
    {"cmdFind", OperationKind::Nothing},
    {"NewSale", OperationKind::NewSale},
    {"NewComm", OperationKind::NewComm},
    {"NewCommA", OperationKind::NewCommA},
    {"NewComm2", OperationKind::NewComm2},
    {"NewContact", OperationKind::NewContact},
    {"ExportSales", OperationKind::ExportSales},
    {"ExportData", OperationKind::ExportData},
    {"LoadComms", OperationKind::LoadComms},
    {"LoadCustomers", OperationKind::LoadCustomers},
    {"LoadSales", OperationKind::LoadSales},
    {"Backupdb", OperationKind::Backup},
    {"BulkUpdate", OperationKind::BulkUpdate},
    {"BulkDelete", OperationKind::BulkDelete},
    {"Dial", OperationKind::Dial},
    {"SelectAndClose", OperationKind::Nothing},
    {"ShowQuickSearch", OperationKind::QuickSearch},
    {"CommDetails", OperationKind::CommDetails},
    {"Test22", OperationKind::Test22},
    {"ShowDuplicates", OperationKind::DuplList},
    {"ShowDuplicatesParam", OperationKind::DuplListParam},
    {"SetupDuplicatesParam", OperationKind::DuplParam},
    {"SetupDuplicatesEntry", OperationKind::DuplEntry},
    {"EnableSecurity", OperationKind::Security},
    {"MergeContacts", OperationKind::Merge},
    {"ShowSwitchboard", OperationKind::Switchboard},
    {"ShowSwitchboard2", OperationKind::Switchboard2},
    {"ShowSwitchboard3", OperationKind::Switchboard3},
    {"InsertField", OperationKind::InsertField},
    {"RemoveField", OperationKind::RemoveField},
    {"LaunchCatalog", OperationKind::Catalog},
    {"ItemToSale", OperationKind::ItemToSale},
    {"SetTaxRate", OperationKind::TaxRate},
    {"OpenDemo", OperationKind::OpenDemo},
    {"DeleteModule", OperationKind::DeleteModule},
    {"ListAddOns", OperationKind::AddOns},
    {"cmdStatsView", OperationKind::StatsView},
    {"NullOp", OperationKind::Nothing},
    {"CreateDB", OperationKind::CreateDB},
    {"GotoPage", OperationKind::GotoPage},
    {"LoadFromNorvane", OperationKind::LoadDatabase},
    {"SaveIntoNorvane", OperationKind::BackupOrReplica},
    {"EditUser", OperationKind::EditUser},
    {"UpdateUser", OperationKind::UpdateUser},
    {"EnterPassword", OperationKind::Password},
    {"AttachToDB", OperationKind::AttachToDB},
    {"ShowAbout", OperationKind::About},
    {"HelpContext", OperationKind::Help},
    // The menu rows that add and remove user reports reach the public members by these names.
    {"ReportAdd", OperationKind::ReportAdd},
    {"ReportDelete", OperationKind::ReportDelete},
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

// The fixed items of the k-th parameter (its arguments), or nothing.
OP_ExpressionsPtr operationItems(const OP_ExpressionsPtr& E, int k)
{
    const OP_ExpressionPtr p = operationParameter(E, k);
    return p ? p->Arguments() : nullptr;
}

// An item list given by name: the list itself, or its text in brackets.
OP_ExpressionsPtr operationItemList(const rt::Variant& value)
{
    if (value.isObject())
        if (const auto list = std::dynamic_pointer_cast<OP_Expressions>(value.toObject()))
            return list;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return OP_Expressions::create();
    // The text of one item list, read as the report rows' selection is.
    const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(QStringLiteral("ReportDelete"), text);
    return operationItems(E, 1);
}

// The text value of the k-th parameter.
QString operationText(const OP_ExpressionsPtr& E, int k)
{
    const OP_ExpressionPtr p = operationParameter(E, k);
    return p ? OP_Lib::OP_GetValue(p).toString() : QString();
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
    case OperationKind::Dial:
        Dial(operationItems(E, 1));
        return true;
    case OperationKind::About:
        ShowAbout();
        return true;
    case OperationKind::Help:
        HelpContext(operationText(E, 1));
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
    case OperationKind::NewSale:
        NewSale(operationItems(E, 1));
        return true;
    case OperationKind::NewComm:
        NewComm(operationItems(E, 1), nullptr);
        return true;
    case OperationKind::NewCommA:
        NewComm(operationItems(E, 1), operationItems(E, 2));
        return true;
    case OperationKind::NewComm2:
        NewComm2(operationItems(E, 1), operationItems(E, 2));
        return true;
    case OperationKind::NewContact:
        NewContact(operationItems(E, 1), operationItems(E, 2));
        return true;
    case OperationKind::CommDetails:
        CommDetails(operationItems(E, 1));
        return true;
    case OperationKind::BulkUpdate:
        BulkUpdate(operationText(E, 1), operationItems(E, 2), operationItems(E, 3));
        return true;
    case OperationKind::BulkDelete:
        BulkDelete(operationText(E, 1), operationItems(E, 2));
        return true;
    case OperationKind::DuplParam:
        SetupDuplicatesParam(operationText(E, 1), operationText(E, 2));
        return true;
    case OperationKind::DuplEntry:
        SetupDuplicatesEntry(operationText(E, 1), operationItems(E, 2));
        return true;
    case OperationKind::DuplListParam:
        ShowDuplicatesParam(std::dynamic_pointer_cast<OP_Description>(operationParameter(E, 1)));
        return true;
    case OperationKind::DuplList:
        ShowDuplicates(std::dynamic_pointer_cast<OP_Description>(operationParameter(E, 1)), operationItems(E, 2));
        return true;
    case OperationKind::Merge:
        MergeContacts(operationText(E, 1), operationItems(E, 2));
        return true;
    case OperationKind::InsertField:
        InsertField(operationItems(E, 1));
        return true;
    case OperationKind::RemoveField:
        RemoveField(operationItems(E, 1));
        return true;
    case OperationKind::ExportData:
        ExportData(std::dynamic_pointer_cast<OP_Description>(operationParameter(E, 1)), operationItems(E, 2), nullptr);
        return true;
    case OperationKind::ExportSales:
        ExportSales(operationItems(E, 1), operationParameter(E, 2));
        return true;
    case OperationKind::Security:
        modSecurity::EnableSecurity(operationText(E, 1));
        return true;
    case OperationKind::Password:
        modSecurity::EnterPassword(operationItems(E, 1));
        return true;
    case OperationKind::EditUser:
        modSecurity::EditUser(operationItems(E, 1));
        return true;
    case OperationKind::UpdateUser:
        modSecurity::UpdateUser(operationItems(E, 1));
        return true;
    case OperationKind::AddOns:
        modAddOns::ListAddOns();
        return true;
    case OperationKind::DeleteModule:
        modAddOns::DeleteModule(operationItems(E, 1));
        return true;
    case OperationKind::CreateDB:
        modDatabases::CreateDB();
        return true;
    case OperationKind::AttachToDB:
        modDatabases::AttachToDB();
        return true;
    case OperationKind::OpenDemo:
        modDatabases::OpenDemo();
        return true;
    case OperationKind::AlterDatabase:
        modLoad::AlterDatabase();
        return true;
    case OperationKind::Backup:
        modLoad::ReportBackup(modLoad::FullBackup, modLoad::BackupDatabase(modLoad::FullBackup));
        return true;
    case OperationKind::BackupOrReplica:
        modLoad::SaveIntoNorvane();
        return true;
    case OperationKind::LoadDatabase:
        modLoad::LoadFromNorvane();
        return true;
    case OperationKind::Catalog:
        modCatalog::LaunchCatalog(operationItems(E, 1), operationItems(E, 2));
        return true;
    case OperationKind::ItemToSale:
        modCatalog::ItemToSale(operationItems(E, 1), operationItems(E, 2));
        return true;
    case OperationKind::TaxRate:
        modCatalog::SetTaxRate();
        return true;
    case OperationKind::ReportAdd:
        ReportAdd();
        return true;
    case OperationKind::ReportDelete:
        ReportDelete(operationItems(E, 1));
        return true;
    case OperationKind::LoadCustomers:
        LoadCustomers();
        return true;
    case OperationKind::LoadComms:
        LoadComms();
        return true;
    case OperationKind::LoadSales:
        LoadSales();
        return true;
    }
    // Every kind of the table is handled above; a kind added without its handler ends here.
    rt::raise(18500, kOperations + QStringLiteral("::ExecCommand"),
              QX_Lib2::FormatString(QStringLiteral("Command %s1 is not available yet"), {rt::Variant(QLatin1String(row->name))}));
}

// ---- Loads of a workbook file
void clsOperations::LoadCustomers() { modSheetLoads::LoadCustomers(); }
void clsOperations::LoadComms() { modSheetLoads::LoadComms(); }
void clsOperations::LoadSales() { modSheetLoads::LoadSales(); }
void clsOperations::LoadSales1() { modSheetLoads::LoadSales1(); }

namespace {

void opsSend(const QString& command, const QString& parameter)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

DB_ObjectPtr opsRequireObject(const QString& name, const QString& member)
{
    const DB_ObjectPtr object = RecordValues::dbObject(name);
    if (!object)
        rt::raise(9899, kOperations + QStringLiteral("::") + member, QStringLiteral("DB_Object ") + name + QStringLiteral(" not found"));
    return object;
}

// The variable a fixed item names.
QString opsItemName(const OP_ExpressionPtr& item)
{
    if (const auto op = std::dynamic_pointer_cast<OP_Operation>(item)) {
        const auto var = op->Arguments() && op->Arguments()->Count() >= 1
                             ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                             : nullptr;
        return var ? var->Name() : QString();
    }
    const auto var = std::dynamic_pointer_cast<OP_Variable>(item);
    return var ? var->Name() : QString();
}

// From the first row; an empty record set has none to go to.
void opsRewind(const std::shared_ptr<QX_IRecordset>& rows)
{
    rt::tryRun([&] { rows->MoveFirst(); });
}

OP_ExpressionPtr opsFindItem(const OP_ExpressionsPtr& items, const QString& name)
{
    if (!items)
        return nullptr;
    for (const OP_ExpressionPtr& item : *items)
        if (RecordValues::same(opsItemName(item), name))
            return item;
    return nullptr;
}

// The description of a new record of the object: its fields, the selection fixed, broken by the
// object's key variable.
OP_DescriptionPtr opsNewRecordDescription(const DB_ObjectPtr& object, const OP_ExpressionsPtr& selection)
{
    auto data = OP_Expressions::create();
    if (object->Fields())
        for (const OP_ExpressionPtr& f : *object->Fields())
            data->Add(f->Copy());
    return OP_Lib::OP_FormDescription(data, selection, OP_Lib::OP_FormExpressions(OP_Lib::OP_FormVariable(object->Name())),
                                      OP_Expressions::create());
}

std::shared_ptr<QX_IRecordset> opsOpenObject(const DB_ObjectPtr& object, const QString& member)
{
    const auto database = QX_LibGlobals::DB_Database();
    const auto rows = database ? std::dynamic_pointer_cast<QX_IRecordset>(database->OpenRecordSet(object, QStringLiteral("QX_RecordSet")))
                               : nullptr;
    if (!rows)
        rt::raise(rt::errObjectNotSet, kOperations + QStringLiteral("::") + member, QStringLiteral("No database open"));
    return rows;
}

// The editor's members named by the further values take their single values; each that is then not
// blank adds its fixed item to keys.
void opsSetFurtherValues(QX_IAppObject& editor, const OP_ExpressionsPtr& further, const OP_ExpressionsPtr& keys)
{
    if (!further)
        return;
    for (const OP_ExpressionPtr& item : *further) {
        const QX_DataMemberPtr m = editor.Fields() ? editor.Fields()->item(opsItemName(item)) : nullptr;
        if (!m)
            continue;
        m->setValue(OP_Lib::OP_GetSoleValueFromFixed(item));
        if (!Proc::IsBlank(m->Value(), Proc::Flavour::Contacts))
            keys->Add(OP_Lib::OP_DataMemberToFixedItem(m));
    }
}

// The replacement parameter of the link prompt: the record to choose (a mandatory single value) and
// every other item the command was given with a value, further values included; empty when there is
// nothing but the record to choose.
QString opsLinkValues(const QString& main, const OP_ExpressionsPtr& selection, const OP_ExpressionsPtr& further)
{
    QStringList items;
    for (const OP_ExpressionsPtr& list : {selection, further ? OP_Lib::OP_NormaliseFixed(further) : nullptr}) {
        if (!list)
            continue;
        for (const OP_ExpressionPtr& item : *list)
            if (!RecordValues::same(opsItemName(item), main) && !OP_Lib::OP_HasParameter2(item))
                items << item->toString();
    }
    if (items.isEmpty())
        return QString();
    return QStringLiteral(", (") + main + QStringLiteral("=?(Mandatory Single), ") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString opsKeyText(QX_IAppObject& editor, const QString& name)
{
    const QX_DataMemberPtr m = editor.Fields() ? editor.Fields()->item(name) : nullptr;
    return m ? RecordValues::text(m->Value()) : QString();
}

QString opsCaption(const QString& field)
{
    const auto fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr f = fields ? fields->item(field) : nullptr;
    return f && !f->Caption().trimmed().isEmpty() ? f->Caption() : field;
}

}  // namespace

void clsOperations::NewSale(const OP_ExpressionsPtr& Fixed)
{
    const DB_ObjectPtr sale = opsRequireObject(QStringLiteral("Sale"), QStringLiteral("NewSale"));
    const OP_ExpressionsPtr selection = OP_Lib::OP_NormaliseFixed(Fixed ? Fixed : OP_Expressions::create());

    // The context: the sale's fields that the selection fixes to one value.
    auto vars = OP_Expressions::create();
    OP_Lib::OP_GetListOfVariablesM(selection, vars, false, false);
    QStringList contextNames;
    QList<rt::Variant> contextValues;
    for (const OP_ExpressionPtr& f : *sale->Fields()) {
        const QString name = OP_Expression::textOf(f);
        if (!opsFindItem(vars, name))
            continue;
        const rt::Variant value = OP_Lib::OP_GetSoleValueFromFixed(opsFindItem(selection, name));
        if (value.isNull())
            continue;
        contextNames << name;
        contextValues << value;
    }

    auto fixed = OP_Expressions::create();
    for (const OP_ExpressionPtr& item : *selection)
        if (!RecordValues::same(opsItemName(item), QStringLiteral("Sale_Date")))
            fixed->Add(item->Copy());
    const double today = std::floor(rt::HostServices::clock().now().serial);
    fixed->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("Sale_Date")),
                                        OP_Lib::OP_FormConstant(rt::Variant::date(today), 8)));

    auto editor = clsEditSale::create();
    editor->Bind(opsNewRecordDescription(sale, fixed), nullptr, opsOpenObject(sale, QStringLiteral("NewSale")));
    editor->AddNew(nullptr);
    for (int i = 0; i < contextNames.size(); ++i)
        if (const QX_DataMemberPtr m = editor->Fields()->item(contextNames[i]))
            m->setValue(contextValues[i]);
    editor->Update();

    opsSend(QStringLiteral("cmdRefreshEntity"), RecordValues::dbObject(QStringLiteral("SaleItem")) ? QStringLiteral("SaleItem") : QStringLiteral("Sale"));
    opsSend(QStringLiteral("cmdExec"), QStringLiteral("MnuViewSaleDetails, (Sale=") + opsKeyText(*editor, QStringLiteral("Sale")) + QStringLiteral(")"));
}

void clsOperations::NewComm(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Further)
{
    const DB_ObjectPtr comm = opsRequireObject(QStringLiteral("Communication"), QStringLiteral("NewComm"));
    const OP_ExpressionsPtr selection = OP_Lib::OP_NormaliseFixed(Fixed ? Fixed : OP_Expressions::create());
    const QString main = LibraryState::instance().MainEntityName();
    const OP_ExpressionPtr linkItem = opsFindItem(selection, main);
    const rt::Variant linked = linkItem ? OP_Lib::OP_GetSoleValueFromFixed(linkItem) : rt::Variant::null();
    const bool named = linkItem || !Proc::IsBlank(linked, Proc::Flavour::Contacts);

    if (!named) {
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QString(), false);
        const int answer = rt::MsgBox(QStringLiteral("Would you like to link this communication to a ") + opsCaption(main) + QStringLiteral("?"),
                                      rt::vbYesNoCancel + rt::vbQuestion, LibraryState::instance().ApplicationTitle, nullptr);
        if (answer == rt::vbCancel)
            rt::raise(18000, kOperations + QStringLiteral("::NewComm"), QStringLiteral("Request Cancelled"));
        if (answer == rt::vbYes) {
            // The record is chosen in the prompt of "MnuSelectContact"; what this command was given
            // (the further values of a to-do, a contact) travels with it, so that the communication
            // made for the chosen record keeps them.
            opsSend(QStringLiteral("ExecModalParam"), QStringLiteral("MnuSelectContact") + opsLinkValues(main, selection, Further));
            return;
        }
        opsSend(QStringLiteral("cmdCloseParamScreen"), QString());
    }

    auto editor = clsEditComm::create();
    editor->Bind(opsNewRecordDescription(comm, selection), nullptr, opsOpenObject(comm, QStringLiteral("NewComm")));
    editor->AddNew(nullptr);
    auto keys = OP_Expressions::create();
    opsSetFurtherValues(*editor, Further, keys);
    editor->Update();
    for (const QString& name : {QStringLiteral("Communication"), main})
        if (const QX_DataMemberPtr m = editor->Fields()->item(name))
            keys->Add(OP_Lib::OP_DataMemberToFixedItem(m));

    if (named)
        CommDetails(keys);
    opsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Communication"));
}

void clsOperations::NewComm2(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Criteria)
{
    const QString main = LibraryState::instance().MainEntityName();
    auto selection = OP_Expressions::create();
    if (Fixed)
        for (const OP_ExpressionPtr& item : *Fixed)
            selection->Add(item->Copy());
    if (Criteria && Criteria->Count() > 0) {
        auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (") + main + QStringLiteral(") @()")));
        auto criteria = OP_Expressions::create();
        for (const OP_ExpressionPtr& item : *Criteria)
            criteria->Add(item->Copy());
        desc->setFixed(criteria);
        std::shared_ptr<DB_Object> found;
        QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), found, true);
        const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(found);
        int count = 0;
        QX_DataMemberPtr first;
        if (rows)
            for (opsRewind(rows); !rows->Eof() && count < 2; rows->MoveNext())
                if (++count == 1 && rows->Fields() && rows->Fields()->item(main))
                    first = rows->Fields()->item(main)->Copy();
        if (count == 0)
            rt::raise(18500, kOperations + QStringLiteral("::NewComm2"), opsCaption(main) + QStringLiteral(" not found"));
        if (count == 1) {
            if (first)
                selection->Add(OP_Lib::OP_DataMemberToFixedItem(first));
        } else {
            // The contact picker: a record must be selected (Cancel raises 18000), so the new item is
            // never left without its record.
            const auto picker = ISelectContact::Create();
            if (!picker)
                rt::raise(rt::errObjectNotSet, kOperations + QStringLiteral("::NewComm2"), QStringLiteral("No record picker"));
            picker->ShowList(criteria);
            const OP_ExpressionsPtr chosen = picker->Fixed();
            const OP_ExpressionPtr item = chosen ? opsFindItem(OP_Lib::OP_NormaliseFixed(chosen), main) : nullptr;
            if (!item)
                rt::raise(18000, kOperations + QStringLiteral("::NewComm2"), QStringLiteral("Request cancelled"));
            selection->Add(item);
        }
    }
    const DB_ObjectPtr comm = opsRequireObject(QStringLiteral("Communication"), QStringLiteral("NewComm2"));
    auto editor = clsEditComm::create();
    editor->Bind(opsNewRecordDescription(comm, OP_Lib::OP_NormaliseFixed(selection)), nullptr, opsOpenObject(comm, QStringLiteral("NewComm2")));
    editor->AddNew(nullptr);
    editor->Update();
    opsSend(QStringLiteral("cmdCloseParamScreen"), QString());
    // The new communication opens, as one made for a selected record does, for its subject and details.
    auto keys = OP_Expressions::create();
    for (const QString& name : {QStringLiteral("Communication"), main, QStringLiteral("Com_Status")})
        if (const QX_DataMemberPtr m = editor->Fields()->item(name); m && !Proc::IsBlank(m->Value(), Proc::Flavour::Contacts))
            keys->Add(OP_Lib::OP_DataMemberToFixedItem(m));
    CommDetails(keys);
    opsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Communication"));
}

void clsOperations::NewContact(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Further)
{
    const DB_ObjectPtr contact = opsRequireObject(QStringLiteral("Contact"), QStringLiteral("NewContact"));
    const OP_ExpressionsPtr selection = OP_Lib::OP_NormaliseFixed(Fixed ? Fixed : OP_Expressions::create());
    auto editor = clsEditCustomer::create();
    editor->entName = QStringLiteral("Contact");
    editor->mObj->setEntName(editor->entName);
    editor->Bind(opsNewRecordDescription(contact, selection), nullptr, opsOpenObject(contact, QStringLiteral("NewContact")));
    editor->AddNew(nullptr);
    auto keys = OP_Expressions::create();
    opsSetFurtherValues(*editor, Further, keys);
    editor->Update();
    // The new contact itself opens, not a list of the customers holding it: the row is still to be
    // filled in by the user. The refresh goes first, so that the window that names the contact finds
    // its new key among the contacts.
    opsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Contact"));
    opsSend(QStringLiteral("cmdExec"), QStringLiteral("MnuContDetails, (Contact=") + opsKeyText(*editor, QStringLiteral("Contact")) + QStringLiteral(")"));
}

void clsOperations::CommDetails(const OP_ExpressionsPtr& Fixed)
{
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MenuRecordSet")));
    if (!rows)
        return;
    const OP_ExpressionsPtr items = Fixed ? Fixed : OP_Expressions::create();
    bool reminderRow = false;
    for (opsRewind(rows); !rows->Eof(); rows->MoveNext()) {
        const QX_DataMemberPtr m = rows->Fields() ? rows->Fields()->item("MenuItem") : nullptr;
        if (m && RecordValues::same(RecordValues::text(m->Value()), QStringLiteral("MnuReminderDetails"))) {
            reminderRow = true;
            break;
        }
    }
    QString command;
    if (!reminderRow) {
        command = QStringLiteral("MnuViewCommDetails, (") + items->toString() + QStringLiteral(")");
    } else {
        const OP_ExpressionsPtr normal = OP_Lib::OP_NormaliseFixed(items);
        QString status;
        for (int i = normal->Count(); i >= 1; --i) {
            if (RecordValues::same(opsItemName(normal->item(i)), QStringLiteral("Com_Status"))) {
                status = RecordValues::text(OP_Lib::OP_GetSoleValueFromFixed(normal->item(i)));
                normal->Remove(i);
            }
        }
        command = (RecordValues::same(status.trimmed(), QStringLiteral("TO DO")) ? QStringLiteral("MnuReminderDetails, (")
                                                                                 : QStringLiteral("MnuGenCommDetails, (")) +
                  normal->toString() + QStringLiteral(")");
    }
    opsSend(QStringLiteral("cmdExec"), command);
}

namespace {

// The export files' format: tab-separated values, a value in double quotes (inner quotes doubled)
// when the import's reader would otherwise misread it: when it holds a tab, a line break, another
// control character or a double quote. Read back with the qualifier " every value comes back whole.
const rt::DelimitedText& exportFormat()
{
    static const rt::DelimitedText format(QStringLiteral("\t"), QStringLiteral("\""));
    return format;
}

QString exportCell(const QString& text) { return exportFormat().Cell(text); }

void exportStatus(const QString& text, bool canCancel)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// The file to write: the parameter's name, after asking before an existing file is replaced, or the
// user's choice in the save dialog, whose folder becomes the export folder. Empty when the user
// declined to overwrite.
QString exportChooseFile(const OP_ExpressionPtr& outFile, const QString& member)
{
    if (outFile) {
        const OP_ExpressionsPtr files = outFile->Arguments();
        const QString name = files && files->Count() >= 1 ? OP_Lib::OP_GetValue(files->item(1)).toString() : QString();
        if (name.isEmpty())
            rt::raise(18500, kOperations + QStringLiteral("::") + member, QStringLiteral("No file name given"));
        if (QFileInfo::exists(name) &&
            modGlobals::ShowMessage(QStringLiteral("File %s1 already exists. Do you want to overwrite it ?"), rt::vbOKCancel,
                                    {rt::Variant(name)}) != rt::vbOK)
            return QString();
        return name;
    }
    exportStatus(QString(), false);
    LibraryState& state = LibraryState::instance();
    rt::FileDialogRequest request;
    request.save = true;
    request.filter = QX_Lib2::TranslateString(QStringLiteral("Tab-delimited text files (*.txt)|*.txt"));
    request.title = QX_Lib2::TranslateString(QStringLiteral("Specify name of the file to export to"));
    request.fileName = QStringLiteral("*.txt");
    request.initialDir = state.ExportFolder;
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    if (chosen.isEmpty())
        rt::raise(rt::errDialogCancel, kOperations + QStringLiteral("::") + member, QStringLiteral("Cancel was selected."));
    rt::HostServices::eventPump().processEvents();
    state.ExportFolder = Proc::GetDirectory(chosen.first());
    return chosen.first();
}

std::shared_ptr<QX_IRecordset> exportOpenRows(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputs, const QString& member)
{
    outputs = OP_Expressions::create();
    std::shared_ptr<DB_Object> view;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_View"), outputs, view, true);
    const auto database = QX_LibGlobals::DB_Database();
    if (!database || !view)
        rt::raise(rt::errObjectNotSet, kOperations + QStringLiteral("::") + member, QStringLiteral("No database open"));
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(database->OpenRecordSet(view, QStringLiteral("QX_RecordSet")));
    if (!rows)
        rt::raise(rt::errTypeMismatch, kOperations + QStringLiteral("::") + member, QStringLiteral("The database gave no record set"));
    return rows;
}

// One exported column: the record set's column name and its dictionary field.
struct ExportColumn {
    QString name;
    QX_FieldPtr field;
};

QX_FieldPtr exportFieldOf(const QX_DataMemberPtr& m)
{
    if (m->Field())
        return m->Field();
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields ? fields->item(m->Name()) : nullptr;
}

// The visible columns in the output list's order, used for the caption line and for every record
// line alike; columns of the output list the record set lacks are left out, and without a usable
// output list the record set's own order serves.
QList<ExportColumn> exportColumns(const OP_ExpressionsPtr& outputs, const std::shared_ptr<QX_IRecordset>& rows)
{
    QList<ExportColumn> columns;
    const auto members = rows->Fields();
    if (!members)
        return columns;
    QStringList names;
    if (outputs)
        for (const OP_ExpressionPtr& out : *outputs) {
            const QString name = OP_Expression::textOf(out);
            if (members->item(name) && !names.contains(name, Qt::CaseInsensitive))
                names << name;
        }
    if (names.isEmpty())
        for (int i = 1; i <= members->Count(); ++i)
            names << members->item(i)->Name();
    for (const QString& name : names) {
        const QX_DataMemberPtr m = members->item(name);
        const QX_FieldPtr field = m ? exportFieldOf(m) : nullptr;
        if (field && field->Visible())
            columns << ExportColumn{m->Name(), field};
    }
    return columns;
}

// Writes the caption line and one line per record; the number of records written. rawCustomer: the
// columns named "Customer" go out as their raw values.
long exportWrite(QX_File& file, const std::shared_ptr<QX_IRecordset>& rows, const QList<ExportColumn>& columns,
                 bool rawCustomer)
{
    QStringList cells;
    for (const ExportColumn& c : columns)
        cells << exportCell(c.field->Caption().isEmpty() ? c.name : c.field->Caption());
    file.WriteLine(cells.join(QLatin1Char('\t')));

    const auto convert = QX_LibGlobals::QX_Convert();
    const auto app = QX_LibGlobals::QX_Application();
    long count = 0;
    // The record set keeps one member per column whose value follows the current row: found once.
    std::shared_ptr<QX_DataMembers> bound;
    QList<QX_DataMemberPtr> cellMembers;
    QString line;
    opsRewind(rows);
    for (; !rows->Eof(); rows->MoveNext()) {
        // Events and the stop button every few records: a record takes about a microsecond.
        if (app && count % 32 == 0)
            app->CheckEvents();
        const long position = count;  // the rows were rewound: the record's position
        if (position % 300 == 299)
            exportStatus(rawCustomer ? QX_Lib2::FormatString(QStringLiteral("Exported %s1 records"), {rt::Variant(int(position))})
                                     : QStringLiteral("Exported ") + QString::number(position) + QStringLiteral(" records"),
                         true);
        const auto members = rows->Fields();
        if (members != bound) {
            bound = members;
            cellMembers.clear();
            for (const ExportColumn& c : columns)
                cellMembers << (members ? members->item(c.name) : nullptr);
        }
        line.clear();
        for (int k = 0; k < columns.size(); ++k) {
            const ExportColumn& c = columns[k];
            const QX_DataMemberPtr& m = cellMembers[k];
            const rt::Variant value = m ? m->Value() : rt::Variant::null();
            QString text;
            if (rawCustomer && RecordValues::same(c.name, QStringLiteral("Customer")))
                text = RecordValues::text(value);
            else if (convert)
                text = convert->toString(c.field, value, true);
            else
                text = RecordValues::text(value);
            if (k > 0)
                line += QLatin1Char('\t');
            line += exportCell(text);
        }
        file.WriteLine(line);
        ++count;
    }
    return count;
}

void exportRun(const OP_DescriptionPtr& desc, const OP_ExpressionPtr& outFile, bool sales)
{
    const QString member = sales ? QStringLiteral("ExportSales") : QStringLiteral("ExportData");
    const QString name = exportChooseFile(outFile, member);
    if (name.isEmpty())
        return;
    OP_ExpressionsPtr outputs;
    const auto rows = exportOpenRows(desc, outputs, member);
    const QList<ExportColumn> columns = exportColumns(outputs, rows);

    auto file = QX_File::create();
    file->OpenFile(name, QStringLiteral("Output"));
    exportStatus(sales ? QStringLiteral("Exporting sales") : QStringLiteral("Exporting data"), true);
    long count = 0;
    try {
        count = exportWrite(*file, rows, columns, sales);
        file->Close();
    } catch (...) {
        // The lines written so far stay; the file is released and the failure goes on, without the
        // closing message.
        rt::tryRun([&] { file->Close(); });
        rt::tryRun([] { exportStatus(QString(), false); });
        throw;
    }
    exportStatus(QString(), false);
    modGlobals::ShowMessage(QStringLiteral("Exported %s1 record(s) into %s2"), rt::vbOKOnly,
                            {rt::Variant(int(count)), rt::Variant(name)});
}

}  // namespace

void clsOperations::ExportData(const OP_DescriptionPtr& desc1, const OP_ExpressionsPtr& Fixed, const OP_ExpressionPtr& outFile)
{
    if (!desc1)
        rt::raise(rt::errObjectNotSet, kOperations + QStringLiteral("::ExportData"), QStringLiteral("No enquiry to export"));
    // An enquiry without data stands for the list the command runs from: run from elsewhere there is
    // no list to take.
    if (!desc1->Data() || desc1->Data()->Count() == 0)
        rt::raise(18500, kOperations + QStringLiteral("::ExportData"),
                  QX_Lib2::TranslateString(QStringLiteral("Open the list to export and choose Export from its right-click menu")));
    const auto copy = std::dynamic_pointer_cast<OP_Description>(desc1->Copy());
    OP_ExpressionsPtr fixed = copy->Fixed();
    if (!fixed) {
        fixed = OP_Expressions::create();
        copy->setFixed(fixed);
    }
    if (Fixed)
        for (const OP_ExpressionPtr& item : *Fixed)
            fixed->Add(item->Copy());
    exportRun(copy, outFile, false);
}

void clsOperations::ExportSales(const OP_ExpressionsPtr& Fixed, const OP_ExpressionPtr& outFile)
{
    const rt::Variant hasItems = QX_Lib::QXLookup(QStringLiteral("1"), QStringLiteral("SetEntities"), QStringLiteral("Entity='SaleItem'"));
    const QString text = hasItems.isNull()
                             ? QStringLiteral("get (Sale Details (LFields(Sale))) by (Customer_Name)")
                             : QStringLiteral("get (SaleItem Details (Customer_Name, LFields(Sale), LFields(SaleItem))) by (Customer)");
    const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(text));
    if (!desc)
        rt::raise(rt::errObjectNotSet, kOperations + QStringLiteral("::ExportSales"), QStringLiteral("No sales enquiry"));
    auto fixed = OP_Expressions::create();
    if (Fixed)
        for (const OP_ExpressionPtr& item : *Fixed)
            fixed->Add(item->Copy());
    desc->setFixed(fixed);
    exportRun(desc, outFile, true);
}

void clsOperations::SelectAndClose(const OP_ExpressionsPtr&) {}

void clsOperations::CheckYear() { modCalendar::CheckYear(); }

void clsOperations::Dial(const OP_ExpressionsPtr& Fixed) { modDial::Dial(Fixed); }

void clsOperations::HelpContext(const QString& topicNumber) { modHomeCommands::HelpContext(topicNumber); }

void clsOperations::ShowAbout() { modHomeCommands::ShowAbout(); }

void clsOperations::ShowSwitchboard()
{
    CheckYear();
    if (auto* home = frmSwitchboard::Instance())
        home->Init();
    // The bar is made only when it opens with the home screen; else when the user asks for it.
    if (frmQuickSearch::Current() || QuickSearchPresenter::BarOn())
        if (auto* bar = frmQuickSearch::Instance())
            bar->Init(false);
    modHomeCommands::CheckOnceOnly();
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

void clsOperations::BulkUpdate(const QString& entName, const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& NewValues)
{
    modBulkUpdate::BulkUpdate(entName, Fixed, NewValues);
}

void clsOperations::BulkDelete(const QString& tableName, const OP_ExpressionsPtr& Fixed) { modBulkUpdate::BulkDelete(tableName, Fixed); }

void clsOperations::SetupDuplicatesParam(const QString& entName, const QString& MnuItem)
{
    modDuplicates::SetupDuplicatesParam(entName, MnuItem);
}

void clsOperations::SetupDuplicatesEntry(const QString& entName, const OP_ExpressionsPtr& Fixed)
{
    modDuplicates::SetupDuplicatesEntry(entName, Fixed);
}

void clsOperations::ShowDuplicatesParam(const OP_DescriptionPtr&) { modDuplicates::ShowDuplicatesParam(); }

void clsOperations::ShowDuplicates(const OP_DescriptionPtr& desc1, const OP_ExpressionsPtr& Fixed)
{
    modDuplicates::ShowDuplicates(desc1, Fixed);
}

void clsOperations::MergeContacts(const QString& entName, const OP_ExpressionsPtr& Fixed) { modMerge::MergeContacts(entName, Fixed); }

void clsOperations::MergeToRecord(const QString& entName, qint64 merged, qint64 RecNum) { modMerge::MergeToRecord(entName, merged, RecNum); }

void clsOperations::InsertField(const OP_ExpressionsPtr& Fixed) { modFieldDefs::InsertField(Fixed); }

void clsOperations::RemoveField(const OP_ExpressionsPtr& Fixed) { modFieldDefs::RemoveField(Fixed); }

bool clsOperations::Test22()
{
    // Writing thousands of junk rows into a real database is for developers only.
    if (!modSale::DeveloperTestsEnabled())
        return false;
    const QString source = kOperations + QStringLiteral("::Test22");
    const auto desc = std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription(QStringLiteral("get (Contact Details (Contact_Name, CNFirstName, CNLastName, CAddress)) @(Contact=0)")));
    const auto app = QX_LibGlobals::QX_Application();
    if (!desc || !app)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No database open"));
    const auto editor = std::dynamic_pointer_cast<QX_IAppObject>(app->CreateObject(QStringLiteral("GetAppObject"), desc));
    if (!editor)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No editor of contacts"));
    std::shared_ptr<DB_Object> found;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), found, true);
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(found);
    if (!rows)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No database open"));
    editor->Bind(desc, nullptr, rows);
    for (int counter = 1; counter <= 10000; ++counter) {
        app->CheckEvents();
        editor->AddNew(nullptr);
        const QX_DataMemberPtr name = editor->Fields() ? editor->Fields()->item(QStringLiteral("Contact_Name")) : nullptr;
        if (!name)
            rt::raise(rt::errObjectNotSet, source, QStringLiteral("The contact has no name"));
        // The time of day of the serial date, as minutes and seconds ("nnss").
        const double serial = rt::HostServices::clock().now().serial;
        const int seconds = int(std::llround((serial - std::floor(serial)) * 86400.0)) % 86400;
        name->setValue(rt::Variant(QStringLiteral("-%1-%2%3")
                                       .arg(counter)
                                       .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                       .arg(seconds % 60, 2, 10, QLatin1Char('0'))));
        name->RefreshData();
        editor->Update();
        if (counter % 30 == 1)
            app->ReportStatus(QStringLiteral("Inserted ") + QString::number(counter) + QStringLiteral(" records"), true);
    }
    opsSend(QStringLiteral("cmdAlert"), QStringLiteral("Done!"));
    return true;
}

void clsOperations::ReportAdd() { modUserReports::ReportAdd(); }

QString clsOperations::MailMerge(const OP_ExpressionsPtr& Fixed) { return modDocMerge::MailMerge(Fixed); }

void clsOperations::ReportDelete(const OP_ExpressionsPtr& RepFixed) { modUserReports::ReportDelete(RepFixed); }

const rt::MemberTable* clsOperations::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using O = clsOperations;
        t.method<O>(QStringLiteral("ExecCommand"), [](O& o, rt::Args& a) {
            return rt::Variant(o.ExecCommand(a.value(0).toString(), a.value(1).toString()));
        });
        t.method<O>(QStringLiteral("Test22"), [](O& o, rt::Args&) { return rt::Variant(o.Test22()); });
        t.method<O>(QStringLiteral("ReportAdd"), [](O& o, rt::Args&) {
            o.ReportAdd();
            return rt::Variant();
        });
        // The records by an item list: its text, or the list itself.
        t.method<O>(QStringLiteral("MailMerge"), [](O& o, rt::Args& a) { return rt::Variant(o.MailMerge(operationItemList(a.value(0)))); });
        // The report rows by an item list: its text, or the list itself.
        t.method<O>(QStringLiteral("ReportDelete"), [](O& o, rt::Args& a) {
            o.ReportDelete(operationItemList(a.value(0)));
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
