/*
 * Edits user report rows of the menu table. Opening and binding go through a generic storage
 * object, but saving and deleting run SQL directly on the open database. Edit and AddNew set two
 * remembered values, the command and the SQL literal of the item name; they decide whether a save
 * inserts or updates and whether a new command is refused. After Bind, a changed Menu leads to
 * MenuRule and a changed Command to CommandRule, which asks the command handler to save before the
 * report's definition opens.
 */
#include "contacts/records/clsEditMenuItem.h"

#include "common/Proc.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "platform/dao/Database.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kEditMenuItem = QStringLiteral("clsEditMenuItem");

// Blanks around the command do not count, so " cmdStatsView " is a statistics report too.
bool menuIsStatsView(const QString& command) { return RecordValues::same(command.trimmed(), QStringLiteral("cmdStatsView")); }

}  // namespace

clsEditMenuItem::clsEditMenuItem() : mObj(ObjGeneral::create())
{
    mObj->tableName = QStringLiteral("ZuRez_Menus");
    mObj->entName = QStringLiteral("MenuItem");
}

clsEditMenuItem::~clsEditMenuItem() { changed_.disconnect(); }

QX_DataMemberPtr clsEditMenuItem::member(const char* name) const { return mFields ? mFields->item(name) : nullptr; }

void clsEditMenuItem::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                           const std::shared_ptr<QX_IRecordset>& rs)
{
    changed_.disconnect();
    mObj->Bind(desc, fieldsList, rs);
    mFields = mObj->Fields();
    if (!mFields)
        return;
    if (const QX_DataMemberPtr menu = member("Menu"))
        menu->setSelectDesc(std::dynamic_pointer_cast<OP_Description>(
            OP_Lib::OP_ReadDescription(QStringLiteral("get(Menu) @() Sort (Seq_No asc)"))));
    // Members are counted from 1, so the loop includes Count itself.
    for (int i = 1; i <= mFields->Count(); ++i)
        if (const QX_DataMemberPtr m = mFields->item(i))
            m->setIsMandatory(true);
    std::weak_ptr<clsEditMenuItem> self = std::static_pointer_cast<clsEditMenuItem>(shared_from_this());
    changed_ = mFields->DataChanged.connect([self](const QX_DataMemberPtr& m) {
        if (auto s = self.lock())
            s->mFields_DataChanged(m);
    });
}

rt::CollectionPtr clsEditMenuItem::CommandsList() { return mObj->CommandsList(); }
bool clsEditMenuItem::InsertMode() { return mObj->InsertMode(); }

void clsEditMenuItem::AddNew(const rt::CollectionPtr& Defaults)
{
    mObj->AddNew(Defaults);
    keptCommand_.clear();
    openedMenuItemSql_.clear();
    if (!mFields)
        return;
    // A new row starts with Menu alone open for input, because the number and the item name are
    // made from it. MenuRule opens the others.
    for (int i = 1; i <= mFields->Count(); ++i)
        if (const QX_DataMemberPtr m = mFields->item(i))
            m->setIsUpdateable(RecordValues::same(m->Name(), QStringLiteral("Menu")));
    // When the defaults already bring a menu, the rule runs at once; otherwise the other members
    // would stay locked until Menu is changed.
    const QX_DataMemberPtr menu = member("Menu");
    if (menu && !Proc::IsBlank(menu->Value(), Proc::Flavour::Contacts))
        MenuRule();
}

void clsEditMenuItem::Edit()
{
    mObj->Edit();
    const QX_DataMemberPtr command = member("Command");
    keptCommand_ = command ? RecordValues::text(command->Value()) : QString();
    const QX_DataMemberPtr item = member("MenuItem");
    // Kept as a finished literal, ready for the WHERE clause, because MenuItem itself may change
    // before the save. A row opened as Item_3_10 and renamed Item_3_50 is found by the first name
    // and given the second.
    openedMenuItemSql_ = item ? OP_Lib::OP_DataMemberToSQL(item) : QString();
}

QStringList clsEditMenuItem::UpdateStatements()
{
    auto sql = [&](const char* name) {
        const QX_DataMemberPtr m = member(name);
        // A missing member raises here instead of leaving a gap in the statement. Update builds
        // the whole list before executing, so nothing has been written by then.
        if (!m)
            rt::raise(rt::errObjectNotSet, kEditMenuItem + QStringLiteral("::Update"), QString::fromUtf8(name) + QStringLiteral(" missing"));
        return OP_Lib::OP_DataMemberToSQL(m);
    };
    QStringList statements;
    // An empty literal means no row was opened through Edit or written before, so there is nothing
    // an UPDATE could find.
    if (mObj->InsertMode() || openedMenuItemSql_.isEmpty()) {
        // Values match the columns by position, and Caption stands twice because it also fills
        // Title. IsUserReport is set on insert alone; the UPDATE leaves it as it is.
        statements << QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, IsUserReport) \r\n VALUES(") +
                          sql("MenuItem") + QStringLiteral(", ") + sql("Menu") + QStringLiteral(", ") + sql("Seq_No") +
                          QStringLiteral(", ") + sql("Caption") + QStringLiteral(", ") + sql("Caption") + QStringLiteral(", ") +
                          sql("Command") + QStringLiteral(", 1) ");
    } else {
        statements << QStringLiteral("UPDATE ZuRez_Menus SET \r\nMenuItem=") + sql("MenuItem") + QStringLiteral(", \r\nMenu=") +
                          sql("Menu") + QStringLiteral(", \r\nSeq_No=") + sql("Seq_No") + QStringLiteral(", \r\nCaption=") +
                          sql("Caption") + QStringLiteral(", \r\nTitle=") + sql("Caption") + QStringLiteral(", \r\nCommand=") +
                          sql("Command") + QStringLiteral("\r\n WHERE MenuItem=") + openedMenuItemSql_;
    }
    // FunctionGroup is not taken for granted: it is written only if the table's description lists
    // the column and the row has such a member.
    const DB_ObjectPtr menus = RecordValues::dbObject(QStringLiteral("ZuRez_Menus"));
    bool hasColumn = false;
    if (menus && menus->Fields())
        for (const OP_ExpressionPtr& f : *menus->Fields())
            hasColumn = hasColumn || RecordValues::same(OP_Expression::textOf(f), QStringLiteral("FunctionGroup"));
    // Finds the row by its current name, not the opened one, since the statement before it has
    // already stored that name. This one must therefore stay second.
    if (hasColumn && member("FunctionGroup"))
        statements << QStringLiteral("UPDATE ZuRez_Menus SET FunctionGroup=") + sql("FunctionGroup") +
                          QStringLiteral(" WHERE MenuItem=") + sql("MenuItem");
    return statements;
}

void clsEditMenuItem::Update()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, kEditMenuItem + QStringLiteral("::Update"), QStringLiteral("No database is open"));
    // The texts the statements write, checked against their columns first: nothing is written when one
    // does not fit.
    QStringList columns;
    QVector<rt::Variant> values;
    // Columns and values are filled in step, so equal positions belong together. A member the row
    // lacks is left out of both.
    const auto written = [&](const char* column, const char* name) {
        if (const QX_DataMemberPtr m = member(name)) {
            columns << QString::fromLatin1(column);
            values << m->Value();
        }
    };
    for (const char* name : {"MenuItem", "Menu", "Caption", "Command", "FunctionGroup"})
        written(name, name);
    // Title receives the caption's text but is a column of its own, so the same text is checked
    // against its size as well.
    written("Title", "Caption");
    QX_Lib::QX_CheckFieldSizes(QStringLiteral("ZuRez_Menus"), columns, values);
    const QStringList statements = UpdateStatements();
    for (const QString& statement : statements)
        db->Execute(statement);
    // The row now stands under its current name: a later save updates it.
    openedMenuItemSql_ = OP_Lib::OP_DataMemberToSQL(member("MenuItem"));
    // UpdateStatements asks InsertMode before it looks at the opened name, so the name alone would
    // not turn the next save into an update.
    if (mObj->InsertMode())
        mObj->Mode = 1;
    // The saved command becomes the one CommandRule compares with: a new report saved as
    // cmdStatsView can no longer become another kind.
    if (const QX_DataMemberPtr command = member("Command"))
        keptCommand_ = RecordValues::text(command->Value());
}

void clsEditMenuItem::Delete()
{
    const auto db = QX_LibGlobals::QX_DB();
    const QX_DataMemberPtr item = member("MenuItem");
    // Checked first, so that no DELETE is put together without a name in its condition.
    if (!db || !item)
        rt::raise(rt::errObjectNotSet, kEditMenuItem + QStringLiteral("::Delete"));
    db->Execute(QStringLiteral("DELETE FROM ZuRez_Menus WHERE MenuItem=") + OP_Lib::OP_DataMemberToSQL(item));
}

void clsEditMenuItem::mFields_DataChanged(const QX_DataMemberPtr& Field)
{
    if (!Field)
        return;
    if (RecordValues::same(Field->Name(), QStringLiteral("Menu"))) {
        MenuRule();
        return;
    }
    if (!RecordValues::same(Field->Name(), QStringLiteral("Command")))
        return;
    try {
        CommandRule();
    } catch (const rt::RuntimeError& e) {
        // The refused command stays visible in the member, marked as an error, while keptCommand_
        // still holds the earlier one. Going back to a command of the earlier kind therefore
        // passes.
        modGlobals::ShowMessage(e.description(), rt::vbOKOnly);
        Field->setIsError(true);
        Field->RefreshScreen();
    }
}

void clsEditMenuItem::MenuRule()
{
    // An error or a missing member ends the whole rule. If the lookup fails, the number, the name
    // and the locks stay as they were.
    rt::tryRun([&] {
        const QX_DataMemberPtr menu = member("Menu");
        const QX_DataMemberPtr seq = member("Seq_No");
        const QX_DataMemberPtr item = member("MenuItem");
        if (!menu || !seq || !item)
            return;
        const rt::Variant highest = QX_Lib::QXLookup(QStringLiteral("MAX(Seq_No)"), QStringLiteral("ZuRez_Menus"),
                                                     QStringLiteral("Menu=") + OP_Lib::OP_DataMemberToSQL(menu));
        // With 30 as the highest number in menu 5, the row gets Seq_No 40 and the name Item_5_40.
        // Steps of ten leave nine free numbers between neighbours.
        const int next = int(RecordValues::number(highest)) + 10;
        seq->setValue(rt::Variant(next));
        item->setValue(rt::Variant(QStringLiteral("Item_") + RecordValues::text(menu->Value()) + QLatin1Char('_') +
                                   QString::number(next)));
        // Starts at 2, so the first member keeps its state. Command is opened by name afterwards
        // and is thus editable even if it stands first.
        for (int i = 2; i <= mFields->Count(); ++i)
            if (const QX_DataMemberPtr m = mFields->item(i))
                m->setIsUpdateable(true);
        if (const QX_DataMemberPtr command = member("Command"))
            command->setIsUpdateable(true);
        // Redrawn last, when values and locks are both in place, so the screen shows them
        // together.
        for (int i = 1; i <= mFields->Count(); ++i)
            if (const QX_DataMemberPtr m = mFields->item(i))
                m->RefreshScreen();
    });
}

void clsEditMenuItem::CommandRule()
{
    const QString source = kEditMenuItem + QStringLiteral("::Command");
    const QX_DataMemberPtr command = member("Command");
    const QString now = command ? RecordValues::text(command->Value()) : QString();
    // With no kept command, as in a new row, either kind may be chosen. After that, leaving
    // cmdStatsView raises 18002 and changing to it raises 18001; a change within the same kind
    // passes both tests.
    if (!keptCommand_.trimmed().isEmpty()) {
        if (menuIsStatsView(keptCommand_) && !menuIsStatsView(now))
            rt::raise(18002, source, QStringLiteral("Cannot change report type"));
        if (!menuIsStatsView(keptCommand_) && menuIsStatsView(now))
            rt::raise(18001, source, QStringLiteral("Cannot change report type"));
    }
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    if (!handler)
        return;
    // Saved before the definition opens, because ReportEdit is given just the item name in
    // parentheses and none of the row's other values.
    handler->Execute(QStringLiteral("cmdSave"), QString());
    const QX_DataMemberPtr item = member("MenuItem");
    const OP_OperationPtr fixed = item ? OP_Lib::OP_DataMemberToFixedItem(item) : nullptr;
    // The report editor answers when it is there; until then nothing opens.
    handler->Execute(QStringLiteral("ReportEdit"), QStringLiteral("(") + OP_Expression::textOf(fixed) + QStringLiteral(")"));
}

const rt::MemberTable* clsEditMenuItem::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using E = clsEditMenuItem;
        t.property<E>("mObj", [](E& s) { return rt::Variant(rt::ObjectPtr(s.mObj)); });
        // The member list is null until Bind has run, and is published as Nothing until then.
        t.property<E>("mFields", [](E& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<E>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
