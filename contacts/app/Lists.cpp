/*
 * Runs the contact list commands on the open database. ExecCommand recognises the command, parses
 * its text into two item lists and hands them to ListAdd, ListRemove or LinkToPlan. These turn
 * selections into engine views through listsSelect, so the SQL refers to a view's name and first
 * column and no keys are gathered here. All three refuse an empty selection of contacts, ask the
 * user, and write only after OK; raising an error is how they stop early. After the write they ask
 * the framework to refresh its screens and close the prompt, and a failure there is ignored.
 */
#include "contacts/app/Lists.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <cmath>

namespace Clientbook {

namespace {

const QString kListsClass = QStringLiteral("Lists");

// Sends a command to the framework and swallows errors: the callers have already changed the
// database, and a failed refresh or alert must not make that work look failed. Without a handler
// nothing happens.
void listsSend(const QString& command, const QString& parameter)
{
    rt::tryRun([&] {
        if (const auto handler = QX_LibGlobals::QX_CommandHandler())
            handler->Execute(command, parameter);
    });
}

// Unlike listsSend this lets errors through, so an error raised while the plan's progress is
// reported ends the loop and rolls its transaction back.
void listsStatus(const QString& text, bool canCancel = false)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// Gives the open database or raises 18100 with the calling method in the error's source, so
// callers can use the result without a null test.
std::shared_ptr<dao::Database> listsDatabase(const QString& member)
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(18100, kListsClass + QStringLiteral("::") + member, QStringLiteral("No database open"));
    return db;
}

// A selection: the view the engine builds for the enquiry with the items as its fixed clause, and the
// name of its first column (the key it selects).
struct ListsSelection {
    DB_ObjectPtr view;
    QString name;    // the view's name as it stands in SQL
    QString column;  // its first column as it stands in SQL
    long count = 0;
};

// Builds the view for an enquiry, checks it, and returns its SQL names with its row count. Null
// items count as an empty list, which leaves the fixed clause empty.
ListsSelection listsSelect(const QString& enquiry, const OP_ExpressionsPtr& items, const QString& member)
{
    auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(enquiry));
    auto fixed = OP_Expressions::create();
    // The items are copied so that the description gets expressions of its own and the caller's
    // list is not shared with it.
    if (items)
        for (const OP_ExpressionPtr& item : *items)
            fixed->Add(item->Copy());
    desc->setFixed(fixed);
    ListsSelection s;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_View"), OP_Expressions::create(), s.view, true);
    // An object name cannot be bound as a parameter, so the view's name is checked here, before it
    // is joined into the text of later statements.
    if (!s.view || !DB_Object::isSafeName(s.view->Name()))
        rt::raise(rt::errObjectNotSet, kListsClass + QStringLiteral("::") + member, QStringLiteral("No view of the selection"));
    s.name = DB_Object::sqlName(s.view->Name());
    const auto fields = s.view->Fields();
    // Engine collections count from 1, so item(1) is the first column. If it is not a variable,
    // the main entity's name serves as the key column.
    const auto first = fields && fields->Count() >= 1 ? std::dynamic_pointer_cast<OP_Variable>(fields->item(1)) : nullptr;
    s.column = DB_Object::sqlName(first ? first->Name() : LibraryState::instance().MainEntityName());
    const rt::Variant n = QX_Lib::QXLookup(QStringLiteral("Count(*)"), s.name, QString());
    s.count = RecordValues::hasValue(n) ? n.toLong() : 0;
    return s;
}

// Selects records of the main entity and raises 18500 when there are none. With the entity
// "Customer" the enquiry reads "get (Customer) @()", and byKey adds " by (Customer)".
ListsSelection listsContacts(const OP_ExpressionsPtr& Fixed1, const QString& member, bool byKey)
{
    const QString main = LibraryState::instance().MainEntityName();
    ListsSelection s = listsSelect(QStringLiteral("get (") + main + QStringLiteral(") @()") +
                                       (byKey ? QStringLiteral(" by (") + main + QLatin1Char(')') : QString()),
                                   Fixed1, member);
    if (s.count <= 0)
        rt::raise(18500, kListsClass + QStringLiteral("::") + member, QStringLiteral("No contacts selected"));
    return s;
}

// The enquiry must name List first, because listsSelect takes the first column as the key;
// List_Name follows for listsSingleName to read.
ListsSelection listsLists(const QString& enquiry, const OP_ExpressionsPtr& Fixed2, const QString& member)
{
    ListsSelection s = listsSelect(enquiry, Fixed2, member);
    if (s.count <= 0)
        rt::raise(18500, kListsClass + QStringLiteral("::") + member, QStringLiteral("No lists match your criteria"));
    return s;
}

// Looks the name up without a criterion, so the answer is definite only for a view of one row; the
// callers use it when the count is 1.
QString listsSingleName(const ListsSelection& lists)
{
    const rt::Variant name = QX_Lib::QXLookup(QStringLiteral("List_Name"), lists.name, QString());
    return RecordValues::text(name);
}

// The user's stamp: the named global "userId".
rt::Variant listsUser()
{
    // Stays null when the global is missing or reading it fails, and the rows are then stamped
    // with no user instead of the command failing.
    rt::Variant id = rt::Variant::null();
    rt::tryRun([&] {
        if (const rt::ObjectPtr pair = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"), QStringLiteral("OP_Pair")))
            id = pair->defaultValue();
    });
    return id;
}

// The lists were changed: their stamps, where the table keeps them (errors ignored).
void listsStamp(const ListsSelection& lists)
{
    rt::tryRun([&] {
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE List SET User_Modified = ?, When_Modified = ? WHERE List IN (SELECT ") +
                                            lists.column + QStringLiteral(" FROM ") + lists.name + QLatin1Char(')'),
                                        dao::Params{listsUser(), rt::Variant(rt::HostServices::clock().now())}, dao::dbFailOnError);
    });
}

// Any answer but OK counts as a cancel. The error leaves the calling command before its first
// write, so nothing has to be undone.
void listsCancelIfNot(int answer, const QString& member)
{
    if (answer != rt::vbOK)
        rt::raise(18000, kListsClass + QStringLiteral("::") + member, QStringLiteral("Request cancelled"));
}

// An item is either an operation, whose first argument is then the field, or the bare variable
// itself. An operation whose first argument is no variable gives an empty name.
QString listsItemName(const OP_ExpressionPtr& item)
{
    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
    const auto var = op && op->Arguments() && op->Arguments()->Count() >= 1
                         ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                         : std::dynamic_pointer_cast<OP_Variable>(item);
    return var ? var->Name() : QString();
}

// The first item with a matching name decides and later ones are not looked at. Null means that no
// item has that name.
rt::Variant listsSoleValue(const OP_ExpressionsPtr& items, const QString& name)
{
    if (items)
        for (const OP_ExpressionPtr& item : *items)
            if (RecordValues::same(listsItemName(item), name))
                return OP_Lib::OP_GetSoleValueFromFixed(item);
    return rt::Variant::null();
}

QX_FieldPtr listsField(const QString& name)
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields ? fields->item(name) : nullptr;
}

// A missing object or one without fields counts as not having the field, so callers may pass the
// result of a lookup unchecked.
bool listsObjectHas(const DB_ObjectPtr& object, const QString& field)
{
    if (!object || !object->Fields())
        return false;
    for (const OP_ExpressionPtr& f : *object->Fields())
        if (const auto var = std::dynamic_pointer_cast<OP_Variable>(f); var && RecordValues::same(var->Name(), field))
            return true;
    return false;
}

}  // namespace

void Lists::ListAdd(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2)
{
    const QString member = QStringLiteral("ListAdd");
    const ListsSelection contacts = listsContacts(Fixed1, member, false);
    const ListsSelection lists = listsLists(QStringLiteral("get (List, List_Name) by(List)"), Fixed2, member);
    const long n = contacts.count;
    const long m = lists.count;

    // One contact and one list give "add this contact to list" and the list's name; three contacts
    // and two lists give "add 3 contacts to 2 lists".
    const QString question = QStringLiteral("You are about to add ") + (n == 1 ? QStringLiteral("this") : QString::number(n)) +
                             QStringLiteral(" contact") + (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" to ") +
                             (m == 1 ? QStringLiteral("list ") + listsSingleName(lists) : QString::number(m) + QStringLiteral(" lists")) +
                             QStringLiteral("\r\nDo you wish to proceed ?");
    listsStatus(QString());
    listsCancelIfNot(rt::MsgBox(question, rt::vbOKCancel, LibraryState::instance().ApplicationTitle, nullptr), member);

    // Every pair of a selected list and a selected contact that the table does not hold yet; the
    // contacts view names its column after the main entity, the table's column is Contact.
    const auto db = listsDatabase(member);
    // The two views are joined without a condition, which yields all pairs, and NOT EXISTS drops
    // those already stored: 3 contacts and 2 lists make 6 pairs, and with one of them stored 5
    // rows are added. The two parameters follow the column order, user first and then time.
    db->Execute(QStringLiteral("INSERT INTO ListToContact (List, Contact, User_Modified, When_Modified)\r\n") +
                    QStringLiteral(" SELECT DISTINCT L.") + lists.column + QStringLiteral(", C.") + contacts.column +
                    QStringLiteral(" AS Contact, ?, ? FROM ") + contacts.name + QStringLiteral(" C, ") + lists.name +
                    QStringLiteral(" L\r\nWHERE NOT EXISTS (SELECT 1 FROM ListToContact T WHERE T.List = L.") + lists.column +
                    QStringLiteral(" AND T.Contact = C.") + contacts.column + QLatin1Char(')'),
                dao::Params{listsUser(), rt::Variant(rt::HostServices::clock().now())}, dao::dbFailOnError);
    // Read before listsStamp, whose own UPDATE on the same database would replace the count.
    const long added = db->RecordsAffected();

    listsStamp(lists);
    listsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("List"));
    listsSend(QStringLiteral("cmdCloseParamScreen"), QString());
    if (n >= 2)
        listsSend(QStringLiteral("cmdAlert"), QString::number(added) + QStringLiteral(" contacts added"));
}

void Lists::ListRemove(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2)
{
    const QString member = QStringLiteral("ListRemove");
    const ListsSelection contacts = listsContacts(Fixed1, member, false);
    const ListsSelection lists = listsLists(QStringLiteral("get (List, List_Name) @() by (List)"), Fixed2, member);
    const long n = contacts.count;
    const long m = lists.count;

    listsStatus(QString());
    const QString question = QStringLiteral("You are about to remove ") + QString::number(n) + QStringLiteral(" contact(s)") +
                             (m == 1 ? QStringLiteral(" from list ") + listsSingleName(lists)
                                     : QStringLiteral(" from ") + QString::number(m) + QStringLiteral(" lists")) +
                             QStringLiteral("\r\nDo you wish to proceed ?");
    // The question goes through the formatter: the list's name stands as an argument, never as a
    // placeholder of the text.
    listsCancelIfNot(modGlobals::ShowMessage(QStringLiteral("%s1"), rt::vbOKCancel, {rt::Variant(question)}), member);
    listsStatus(QStringLiteral("Removing from list(s)"));

    // Both conditions must hold, so a selected contact stays on lists outside the selection, and
    // other contacts stay on the selected lists. A pair that is not stored simply matches no row.
    listsDatabase(member)->Execute(QStringLiteral("DELETE FROM ListToContact  WHERE Contact IN (SELECT ") + contacts.column +
                                       QStringLiteral(" FROM ") + contacts.name + QStringLiteral(") AND   List IN (SELECT ") +
                                       lists.column + QStringLiteral(" FROM ") + lists.name + QLatin1Char(')'),
                                   dao::dbFailOnError);

    listsStamp(lists);
    listsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("List"));
    listsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Contact"));
    listsSend(QStringLiteral("cmdCloseParamScreen"), QString());
}

void Lists::LinkToPlan(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2)
{
    const QString member = QStringLiteral("LinkToPlan");
    const QString source = kListsClass + QStringLiteral("::") + member;
    const QString main = LibraryState::instance().MainEntityName();
    const ListsSelection contacts = listsContacts(Fixed1, member, true);
    const long n = contacts.count;

    // A null second list becomes an empty one. Both lookups then give null, and the plan check
    // below raises 18500 instead of a null being followed.
    const OP_ExpressionsPtr items = OP_Lib::OP_NormaliseFixed(Fixed2 ? Fixed2 : OP_Expressions::create());
    const rt::Variant planValue = listsSoleValue(items, QStringLiteral("Com_Plan"));
    const rt::Variant anchorValue = listsSoleValue(items, QStringLiteral("AnchorDateField"));

    // The plan is a key: a whole number, bound into the statements.
    double planNumber = 0;
    const QString planText = RecordValues::text(planValue).trimmed();
    bool numeric = false;
    // The conversion comes first: if it throws, numeric stays false and the plan is refused like
    // any other text that is no number.
    if (RecordValues::hasValue(planValue))
        rt::tryRun([&] { planNumber = planValue.toDouble(); numeric = rt::IsNumeric(planValue); });
    // The range test keeps the later cast to int defined. 12 passes, 12.5 differs from its floor
    // and is refused, and so is 3000000000 for its size.
    if (!numeric || planNumber != std::floor(planNumber) || std::fabs(planNumber) > 2147483647.0)
        rt::raise(18500, source, QStringLiteral("Plan ") + planText + QStringLiteral(" is not a valid plan"));
    const rt::Variant plan = rt::Variant(int(planNumber));

    // The anchor is today or a date field of the main entity's object; nothing else reaches SQL.
    const QString anchor = RecordValues::text(anchorValue).trimmed();
    const bool today = RecordValues::same(anchor, QStringLiteral("[Today]"));
    // A field name goes into the statement as text, so it must be a known field of data type 8,
    // belong to the main entity's object and be a plain name. "[Today]" skips this because it adds
    // no column.
    if (!today) {
        const QX_FieldPtr field = listsField(anchor);
        if (anchor.isEmpty() || !field || field->dataType() != 8 || !listsObjectHas(RecordValues::dbObject(main), anchor) ||
            !DB_Object::isPlainName(anchor))
            rt::raise(18500, source, anchor + QStringLiteral(" is not a date field of ") + main);
    }

    const auto db = listsDatabase(member);
    long steps = 0;
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Com_Plan_Step WHERE Com_Plan = ?"), dao::Params{plan},
                                    dao::dbOpenSnapshot);
        steps = rs->Eof() ? 0 : rs->value(0).toLong();
        rs->Close();
    }

    // The plan's number stands in for its name when no converter is there or the conversion fails,
    // since the name is wanted for the question alone.
    QString planName = planText;
    rt::tryRun([&] {
        if (const auto convert = QX_LibGlobals::QX_Convert())
            planName = convert->toString(listsField(QStringLiteral("Com_Plan")), plan, true);
    });
    const QString question = QStringLiteral("You are about to apply plan \"") + planName + QStringLiteral("\" to ") +
                             (n == 1 ? QStringLiteral("this") : QString::number(n)) + QStringLiteral(" contact") +
                             (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(".\r\n\r\n") + QString::number(steps) +
                             QStringLiteral(" step") + (steps > 1 ? QStringLiteral("s") : QString()) +
                             QStringLiteral(" will be generated as \"TO DO\" items in the communications list");
    listsStatus(QString());
    listsCancelIfNot(rt::MsgBox(question, rt::vbOKCancel, LibraryState::instance().ApplicationTitle, nullptr), member);

    // The step fields that communications also have, each copied by its name.
    const DB_ObjectPtr stepObject = RecordValues::dbObject(QStringLiteral("Com_Plan_Step"));
    const DB_ObjectPtr commObject = RecordValues::dbObject(QStringLiteral("Communication"));
    if (!stepObject || !commObject)
        rt::raise(9899, source, QStringLiteral("DB_Object Communication not found"));
    // DaysOffSet is left out because it goes into the date, and Com_Plan_Step because it is the
    // step's own key. The names that remain are joined into the SELECT, hence the test for plain
    // names.
    QStringList shared;
    for (const OP_ExpressionPtr& f : *stepObject->Fields()) {
        const auto var = std::dynamic_pointer_cast<OP_Variable>(f);
        if (!var || RecordValues::same(var->Name(), QStringLiteral("DaysOffSet")) || !DB_Object::isPlainName(var->Name()))
            continue;
        if (RecordValues::same(var->Name(), QStringLiteral("Com_Plan_Step")) || !listsObjectHas(commObject, var->Name()))
            continue;
        shared << var->Name();
    }

    const QString key = DB_Object::sqlName(main);
    // The aliases keep the contact, the day offset and the anchor apart from step fields copied
    // under their own names. Contacts and steps are joined without a linking condition, so 4
    // contacts and a plan of 3 steps give 12 rows, one for each communication.
    QString select = QStringLiteral("SELECT M.") + key + QStringLiteral(" AS PlanContact, S.DaysOffSet AS PlanDays");
    if (!today)
        select += QStringLiteral(", M.") + anchor + QStringLiteral(" AS PlanAnchor");
    for (const QString& name : shared)
        select += QStringLiteral(", S.") + name;
    select += QStringLiteral(" FROM ") + key + QStringLiteral(" M, Com_Plan_Step S WHERE M.") + key + QStringLiteral(" IN (SELECT ") +
              contacts.column + QStringLiteral(" FROM ") + contacts.name + QStringLiteral(") AND S.Com_Plan = ? ORDER BY M.") + key +
              QStringLiteral(", S.DaysOffSet");
    // The clock is read once and its time of day cut off, so a run that passes midnight still
    // dates all items from the same day.
    const double todaySerial = std::floor(rt::HostServices::clock().now().serial);
    const rt::Variant user = listsUser();

    // The editor of new communications over the table's own columns: it allocates each key.
    auto editor = clsObjGeneral::create();
    // The editor is bound before the transaction begins, so an error during this set-up leaves
    // nothing to roll back.
    editor->setEntName(QStringLiteral("Communication"));
    {
        auto data = OP_Expressions::create();
        for (const OP_ExpressionPtr& f : *commObject->Fields())
            data->Add(f->Copy());
        auto desc = OP_Lib::OP_FormDescription(data, OP_Expressions::create(),
                                               OP_Lib::OP_FormExpressions(OP_Lib::OP_FormVariable(QStringLiteral("Communication"))),
                                               OP_Expressions::create());
        const auto database = QX_LibGlobals::DB_Database();
        const auto rows = database ? std::dynamic_pointer_cast<QX_IRecordset>(database->OpenRecordSet(commObject, QStringLiteral("QX_RecordSet")))
                                   : nullptr;
        if (!rows)
            rt::raise(rt::errObjectNotSet, source, QStringLiteral("No database open"));
        editor->Bind(desc, nullptr, rows);
    }
    // A name the editor has no member for is skipped, which lets the loop offer fields that the
    // table may lack.
    auto set = [&](const QString& name, const rt::Variant& value) {
        if (const QX_DataMemberPtr m = editor->Fields()->item(name))
            m->setValue(value);
    };

    // All of the plan's communications or none: one transaction.
    db->BeginTrans();
    long position = 0;
    try {
        auto rs = db->OpenRecordset(select, dao::Params{plan}, dao::dbOpenSnapshot);
        while (!rs->Eof()) {
            ++position;
            editor->AddNew(nullptr);
            // As any new communication: the user who made it does it, unless the step names who does.
            for (const char* name : {"Staff", "Salesperson", "CreatedBy"})
                set(QLatin1String(name), user);
            // These values come after the user's defaults and so replace them. An empty Staff in
            // the step is passed over, which keeps the user as the one who does it; other step
            // fields are copied even when empty.
            for (const QString& name : shared)
                if (!RecordValues::same(name, QStringLiteral("Staff")) || RecordValues::hasValue(rs->value(name)))
                    set(name, rs->value(name));
            const rt::Variant base = today ? rt::Variant::date(todaySerial) : rs->value(QStringLiteral("PlanAnchor"));
            const rt::Variant days = rs->value(QStringLiteral("PlanDays"));
            // The anchor loses its time of day before the days are added: serial 45000.75 with 14
            // days gives 45014. A contact whose anchor field is empty still gets its item, with
            // null dates.
            rt::Variant when = rt::Variant::null();
            if (RecordValues::hasValue(base))
                when = rt::Variant::date(std::floor(base.toDate().serial) + RecordValues::number(days));
            // The to-do stands on the calendar on its day.
            set(QStringLiteral("Com_Date"), when);
            set(QStringLiteral("SDate"), when);
            set(QStringLiteral("Com_Status"), rt::Variant(QStringLiteral("TO DO")));
            set(main, rs->value(QStringLiteral("PlanContact")));
            // Reports at records 1, 31, 61 and so on, which keeps the user informed without a
            // status call for each record.
            if (position % 30 == 1)
                listsStatus(QStringLiteral("Processed ") + QString::number(position) + QStringLiteral(" records"), true);
            editor->Update();
            if (const auto app = QX_LibGlobals::QX_Application())
                app->CheckEvents();
            rs->MoveNext();
        }
        rs->Close();
        db->CommitTrans();
    } catch (...) {
        // A rollback that fails is swallowed so that the rethrow below passes on the first error,
        // the one that tells why the plan was not applied.
        rt::tryRun([&] { db->Rollback(); });
        throw;
    }
    listsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Communication"));
    // Done: the prompt goes, as after the list commands, so that a second Run cannot make every
    // to-do again unasked, and the user is told what was made.
    listsSend(QStringLiteral("cmdCloseParamScreen"), QString());
    listsSend(QStringLiteral("cmdAlert"), QString::number(position) + QStringLiteral(" \"TO DO\" item") +
                                            (position == 1 ? QString() : QStringLiteral("s")) +
                                            QStringLiteral(" added to the communications list"));
}

bool Lists::ExecCommand(const QString& Command, const QString& parameters)
{
    const bool add = RecordValues::same(Command, QStringLiteral("ListAdd"));
    const bool remove = RecordValues::same(Command, QStringLiteral("ListRemove"));
    const bool plan = RecordValues::same(Command, QStringLiteral("LinkToPlan"));
    // Returns before the text is parsed, so parameters of a command that belongs to another object
    // cannot raise an error here.
    if (!add && !remove && !plan)
        return false;
    const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(Command, parameters);
    // Gives the arguments of the k-th parameter, counted from 1, or null when it is absent; the
    // three commands take null as an empty item list.
    auto items = [&](int k) -> OP_ExpressionsPtr {
        return E && E->Count() >= k && E->item(k) ? E->item(k)->Arguments() : nullptr;
    };
    if (add)
        ListAdd(items(1), items(2));
    else if (remove)
        ListRemove(items(1), items(2));
    else
        LinkToPlan(items(1), items(2));
    return true;
}

const rt::MemberTable* Lists::memberTable() const
{
    // Built on the first call and shared by all Lists objects. ExecCommand is the one name in it,
    // so callers by name reach the three commands through it, with the command and its parameters
    // as text.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<Lists>(QStringLiteral("ExecCommand"), [](Lists& o, rt::Args& a) {
            return rt::Variant(o.ExecCommand(a.value(0).toString(), a.value(1).toString()));
        });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
