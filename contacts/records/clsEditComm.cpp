#include "contacts/records/clsEditComm.h"
#include "contacts/records/NewRecordDefaults.h"

#include "common/Proc.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/clsObjGeneral.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/JetDate.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QVector>
#include <cmath>

namespace Clientbook {

namespace {

const QString kCommToDo = QStringLiteral("TO DO");

// The variable named by a fixed item ("name = value").
QString commItemName(const OP_ExpressionPtr& item)
{
    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
    if (!op || !op->Arguments() || op->Arguments()->Count() < 1)
        return QString();
    const auto var = std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1));
    return var ? var->Name() : QString();
}

// Runs work in one transaction on a database file (nested in the caller's, when one is open): a
// program that ends meanwhile leaves the file as it was. On a server the work runs as it is.
template <class Work>
void commInOneTransaction(const std::shared_ptr<dao::Database>& db, Work&& work)
{
    const bool atomic = db && clsObjGeneral::OnFile();
    if (atomic)
        db->BeginTrans();
    try {
        work();
        if (atomic)
            db->CommitTrans();
    } catch (...) {
        if (atomic)
            rt::tryRun([&] { db->Rollback(); });
        throw;
    }
}

}  // namespace

clsEditComm::clsEditComm() : mObj(clsObjGeneral::create())
{
    mObj->setProtected(rt::Collection::create(rt::Collection::Policy::Lenient));
    mObj->setEntName(QStringLiteral("Communication"));
    rt::tryRun([] { PublishStyles(); });
}

clsEditComm::~clsEditComm() { changed_.disconnect(); }

void clsEditComm::PublishStyles()
{
    auto reminder = rt::Collection::create();
    reminder->Add(rt::Variant(RecordValues::rgb(255, 255, 200)), QStringLiteral("BackColor"));
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("Style:Reminder"), reminder);
    auto plan = rt::Collection::create();
    plan->Add(rt::Variant(RecordValues::rgb(0, 255, 200)), QStringLiteral("BackColor"));
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("Style:Com_Plan"), plan);
}

double clsEditComm::NextOccurrence(double serial, int code)
{
    dao::JetDate::Parts p = dao::JetDate::fromSerial(serial);
    auto laterDays = [&](int days) {
        int y = 0, m = 0, d = 0;
        dao::JetDate::civilFromDayNumber(dao::JetDate::dayNumber(p.year, p.month, p.day) + days, y, m, d);
        p.year = y;
        p.month = m;
        p.day = d;
    };
    switch (code) {
    case 1: laterDays(1); break;
    case 2: laterDays(7); break;
    case 3: laterDays(14); break;
    case 4: p = dao::JetDate::addMonths(p, 1); break;
    case 5: p = dao::JetDate::addMonths(p, 3); break;
    case 6: p = dao::JetDate::addMonths(p, 6); break;
    case 7: p = dao::JetDate::addMonths(p, 12); break;
    default: return serial;
    }
    return dao::JetDate::toSerial(p);
}

QX_DataMemberPtr clsEditComm::member(const QString& name) const { return mFields ? mFields->item(name) : nullptr; }

QString clsEditComm::statusText() const
{
    const QX_DataMemberPtr status = member(QStringLiteral("Com_Status"));
    return status ? RecordValues::text(status->Value()) : QString();
}

std::optional<QString> clsEditComm::knownStatus() const
{
    if (const QX_DataMemberPtr status = member(QStringLiteral("Com_Status")))
        return RecordValues::text(status->Value());
    if (context_)
        for (const OP_ExpressionPtr& item : *context_)
            if (RecordValues::same(commItemName(item), QStringLiteral("Com_Status"))) {
                const rt::Variant value = OP_Lib::OP_GetSoleValueFromFixed(item);
                if (!value.isNull())
                    return RecordValues::text(value);
            }
    return std::nullopt;
}

bool clsEditComm::InsertMode() { return mObj->InsertMode(); }
rt::CollectionPtr clsEditComm::CommandsList() { return mObj->CommandsList(); }
void clsEditComm::Delete() { mObj->Delete(); }

void clsEditComm::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                       const std::shared_ptr<QX_IRecordset>& rs)
{
    changed_.disconnect();
    mObj->Bind(desc, fieldsList, rs);
    context_ = OP_Lib::OP_NormaliseFixed(desc && desc->Fixed() ? desc->Fixed() : OP_Expressions::create());
    mFields = mObj->Fields();
    if (mFields) {
        std::weak_ptr<clsEditComm> self = std::static_pointer_cast<clsEditComm>(shared_from_this());
        changed_ = mFields->DataChanged.connect([self](const QX_DataMemberPtr& m) {
            if (auto s = self.lock())
                s->mFields_DataChanged(m);
        });
    }
}

void clsEditComm::AddNew(const rt::CollectionPtr& Defaults)
{
    mObj->AddNew(Defaults);
    const double now = rt::HostServices::clock().now().serial;
    // The start values go to the columns a window does not show as well, as the details window's.
    auto set = [&](const char* name, const rt::Variant& value) {
        if (const QX_DataMemberPtr m = mObj->StartMember(QLatin1String(name)))
            m->setValue(value);
    };
    rt::runIgnoringErrors({
        [&] { set("SDate", rt::Variant::date(std::floor(now))); },
        [&] { set("Com_Date", rt::Variant::date(std::floor(now))); },
        [&] { set("Com_Time", rt::Variant::date(now - std::floor(now))); },
        [&] { set("Communication", rt::Variant::null()); },
        [&] {
            for (const char* name : {"Staff", "Salesperson", "CreatedBy"})
                if (const QX_DataMemberPtr m = mObj->StartMember(QLatin1String(name))) {
                    m->setValue(NewRecordDefaults::UserValue(QLatin1String(name)));
                    m->setIsUpdateable(true);
                }
        },
        [&] { ApplyContextSlot(); },
        [&] {
            // A day chosen in the context (the calendar's) is the item's date too: the window shows the
            // day the item is kept on.
            for (const OP_ExpressionPtr& item : *context_)
                if (RecordValues::same(commItemName(item), QStringLiteral("SDate"))) {
                    const rt::Variant day = OP_Lib::OP_GetSoleValueFromFixed(item);
                    set("SDate", day);
                    if (RecordValues::hasValue(day))
                        set("Com_Date", day);
                }
        },
    });
    keptStatus_ = rt::Variant::null();
    keptRecurrence_ = rt::Variant::null();
    givenDate_ = rt::Variant::null();
    rt::tryRun([&] {
        if (const QX_DataMemberPtr date = member(QStringLiteral("Com_Date")))
            givenDate_ = date->Value();
    });
    rt::tryRun([&] { ApplyRowStyle(); });
}

// A new item made from a calendar slot spans the slot, from its earliest start to its latest end, and
// takes the slot's start as its time.
void clsEditComm::ApplyContextSlot()
{
    OP_ExpressionPtr slot;
    for (const OP_ExpressionPtr& item : *context_)
        if (RecordValues::same(commItemName(item), QStringLiteral("TimeSlot")))
            slot = item;
    if (!slot)
        return;
    auto desc = std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription(QStringLiteral("get (TimeSlot_Start, TimeSlot_End) by (TimeSlot)")));
    desc->setFixed(OP_Lib::OP_FormExpressions(slot->Copy()));
    std::shared_ptr<DB_Object> view;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_View"), OP_Expressions::create(), view, true);
    if (!view)
        return;
    rt::runIgnoringErrors({
        [&] {
            if (const QX_DataMemberPtr m = mObj->StartMember(QStringLiteral("Com_Start")))
                m->setValue(QX_Lib::QXLookup(QStringLiteral("MIN(TimeSlot_Start)"), view->Name(), QString()));
        },
        [&] {
            // The item's time is the slot's start, not the time it was made at.
            const QX_DataMemberPtr time = mObj->Inner()->RecordMember(QStringLiteral("Com_Time"));
            const rt::Variant start = QX_Lib::QXLookup(QStringLiteral("MIN(TimeSlot_Start)"), view->Name(), QString());
            if (time && RecordValues::hasValue(start))
                time->setValue(start);
        },
        [&] {
            if (const QX_DataMemberPtr m = mObj->StartMember(QStringLiteral("Com_End")))
                m->setValue(QX_Lib::QXLookup(QStringLiteral("MAX(TimeSlot_End)"), view->Name(), QString()));
        },
    });
}

void clsEditComm::Edit()
{
    givenDate_ = rt::Variant::null();
    mObj->Edit();
    rt::runIgnoringErrors({
        [&] {
            if (const QX_DataMemberPtr m = member(QStringLiteral("Salesperson")))
                m->setIsUpdateable(Proc::IsBlank(m->Value()));
        },
        [&] {
            if (const QX_DataMemberPtr m = member(QStringLiteral("CreatedBy")))
                m->setIsUpdateable(true);
        },
        [&] {
            if (const QX_DataMemberPtr m = member(QStringLiteral("Com_Type")))
                m->setIsMandatory(true);
        },
        [&] {
            const QX_DataMemberPtr status = member(QStringLiteral("Com_Status"));
            keptStatus_ = status ? status->Value() : rt::Variant::null();
        },
    });
    keptRecurrence_ = rt::Variant::null();
    rt::tryRun([&] { ApplyRowStyle(); });
}

void clsEditComm::mFields_DataChanged(const QX_DataMemberPtr& Field)
{
    if (Field && RecordValues::same(Field->Name(), QStringLiteral("SDate")))
        rt::tryRun([&] { FollowDay(); });
    rt::tryRun([&] { ApplyRowStyle(); });
}

// A new item's calendar day set after it was added (the day a command was given, or typed) is its
// date too, unless its date was changed meanwhile: the window shows the day the item is kept on.
void clsEditComm::FollowDay()
{
    const QX_DataMemberPtr day = member(QStringLiteral("SDate"));
    const QX_DataMemberPtr date = member(QStringLiteral("Com_Date"));
    if (!day || !date || !RecordValues::hasValue(givenDate_) || !RecordValues::hasValue(day->Value()) ||
        !RecordValues::hasValue(date->Value()) || date->Value().toDate().serial != givenDate_.toDate().serial)
        return;
    givenDate_ = day->Value();
    date->setValue(givenDate_);
    date->RefreshScreen();
}

void clsEditComm::ApplyRowStyle()
{
    if (!mFields)
        return;
    QString style = QStringLiteral("Normal");
    rt::runIgnoringErrors({
        [&] {
            if (const QX_DataMemberPtr m = member(QStringLiteral("Com_Type")); m && RecordValues::same(RecordValues::text(m->Value()), QStringLiteral("REMINDER")))
                style = QStringLiteral("Reminder");
        },
        [&] {
            if (const QX_DataMemberPtr m = member(QStringLiteral("Com_Plan")); m && !m->Value().isNull() && !m->Value().isEmpty())
                style = QStringLiteral("Com_Plan");
        },
        [&] {
            if (RecordValues::same(statusText(), kCommToDo))
                style = QStringLiteral("Reminder");
        },
    });
    for (int i = 1; i <= mFields->Count(); ++i)
        rt::tryRun([&] {
            const QX_DataMemberPtr m = mFields->item(i);
            if (!m || RecordValues::same(m->Name(), QStringLiteral("Contact")))
                return;
            m->setStyle(style);
            m->RefreshScreen();
        });
    rt::tryRun([&] {
        if (const QX_DataMemberPtr m = member(QStringLiteral("WithAttachment")))
            m->setStyle(QStringLiteral("Locked"));
    });
    // Which members may be typed follows the status; a record without it (a list of to-do items that
    // shows no status column) takes the status its enquiry fixes, and without either the members stay
    // as they are: a stored recurrence is never taken out of an item whose status is not known.
    const std::optional<QString> status = knownStatus();
    if (!status)
        return;
    const bool toDo = RecordValues::same(*status, kCommToDo);
    rt::runIgnoringErrors({
        [&] {
            if (const QX_DataMemberPtr m = member(QStringLiteral("Salesperson"))) {
                m->setIsUpdateable(toDo);
                m->RefreshScreen();
            }
        },
        [&] {
            const QX_DataMemberPtr m = member(QStringLiteral("Recurrence"));
            if (!m)
                return;
            m->setIsUpdateable(toDo);
            // A finished item is stored without recurrence; the code is kept for the next occurrence.
            // A member already emptied keeps what was taken out before.
            if (!toDo && RecordValues::hasValue(m->Value())) {
                keptRecurrence_ = m->Value();
                m->setValue(rt::Variant::null());
            }
            m->RefreshScreen();
        },
    });
}

void clsEditComm::Update()
{
    if (refreshing_)
        return;
    rt::tryRun([&] { FollowDay(); });
    const auto db = QX_LibGlobals::QX_DB();
    bool recurred = false;
    QString failure;
    // The save and what follows from it (the recurrence taken out of a finished item, its next
    // occurrence) are one: never an item done without its follow-up.
    commInOneTransaction(db, [&] {
        const QX_DataMemberPtr key = member(QStringLiteral("Communication"));
        const QX_DataMemberPtr recurrence = member(QStringLiteral("Recurrence"));
        // The item as stored before this save: whether it was still to do and, for a record that does
        // not show it (a list, the calendar), its recurrence. The rule holds whatever window saves it.
        bool stored = false;
        rt::Variant storedStatus, storedRecurrence;
        if (db && !mObj->InsertMode() && key && RecordValues::hasValue(key->Value())) {
            const auto rs = db->OpenRecordset(QStringLiteral("SELECT Com_Status, Recurrence FROM Communication WHERE Communication = ?"),
                                              {key->Value()}, dao::dbOpenSnapshot);
            if (!rs->Eof()) {
                stored = true;
                storedStatus = rs->value(0);
                storedRecurrence = rs->value(1);
            }
            rs->Close();
        }
        mObj->Update();
        givenDate_ = rt::Variant::null();
        const std::optional<QString> status = knownStatus();
        const rt::Variant code = recurrence ? keptRecurrence_ : storedRecurrence;
        // A finished item is stored without recurrence also where the record does not hold it.
        if (!recurrence && stored && status && !RecordValues::same(*status, kCommToDo) && RecordValues::hasValue(storedRecurrence))
            db->Execute(QStringLiteral("UPDATE Communication SET Recurrence = NULL WHERE Communication = ?"), {key->Value()},
                        dao::dbFailOnError);
        const bool wasToDo = RecordValues::same(RecordValues::text(stored ? storedStatus : keptStatus_), kCommToDo);
        const bool recurs = RecordValues::number(code) != 0 && status && RecordValues::same(*status, QStringLiteral("DONE")) && wasToDo;
        // The status now stored is what a later save starts from: a save again of the completed item
        // creates no second occurrence.
        if (const QX_DataMemberPtr m = member(QStringLiteral("Com_Status")))
            keptStatus_ = m->Value();
        if (recurs) {
            recurred = true;
            failure = CreateNextOccurrence(code);
        }
    });
    if (!recurred)
        return;
    refreshing_ = true;
    rt::tryRun([] {
        if (const auto handler = QX_LibGlobals::QX_CommandHandler())
            handler->Execute(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Communication"));
    });
    refreshing_ = false;
    if (!failure.isEmpty()) {
        // The completed item stays written; the user learns that its follow-up is missing.
        Proc::WriteLog(QStringLiteral("The next occurrence could not be created: ") + failure);
        rt::tryRun([&] {
            modGlobals::ShowMessage(QStringLiteral("The next occurrence could not be created: %s1"), 0, {rt::Variant(failure)});
        });
    }
}

QString clsEditComm::CreateNextOccurrence(const rt::Variant& code)
{
    const int count = mFields->Count();
    QVector<rt::Variant> kept(count);
    for (int i = 1; i <= count; ++i)
        kept[i - 1] = mFields->item(i)->Value();
    const auto& inner = mObj->Inner();
    const rt::CollectionPtr writtenValues = inner ? inner->Old_Values : nullptr;
    auto restore = [&] {
        for (int i = 1; i <= count; ++i)
            rt::tryRun([&] { mFields->item(i)->setValue(kept[i - 1]); });
    };
    const int every = int(RecordValues::number(code));

    const QX_DataMemberPtr key = member(QStringLiteral("Communication"));
    const rt::Variant completed = key ? key->Value() : rt::Variant::null();
    QString failure;
    try {
        mObj->AddNew(nullptr);
        restore();
        rt::runIgnoringErrors({
            [&] {
                if (const QX_DataMemberPtr m = member(QStringLiteral("Communication")))
                    m->setValue(rt::Variant::null());
            },
            // The next occurrence recurs as the completed item did, whether the record shows it or not.
            [&] { inner->RecordMember(QStringLiteral("Recurrence"))->setValue(code); },
            [&] {
                QX_DataMemberPtr date = member(QStringLiteral("SDate"));
                if (!date)
                    date = member(QStringLiteral("Com_Date"));
                if (date && RecordValues::hasValue(date->Value()))
                    date->setValue(rt::Variant::date(NextOccurrence(date->Value().toDate().serial, every)));
            },
            [&] {
                if (const QX_DataMemberPtr m = member(QStringLiteral("Com_Status")))
                    m->setValue(rt::Variant(kCommToDo));
            },
        });
        mObj->Update();
        const rt::Variant next = key ? key->Value() : rt::Variant::null();
        try {
            CarryOtherColumns(completed, next, every);
        } catch (const rt::RuntimeError& e) {
            // The occurrence is written; only what the record did not show is missing from it.
            Proc::WriteLog(QStringLiteral("The next occurrence lacks columns of the completed item: ") + e.description());
        }
    } catch (const rt::RuntimeError& e) {
        failure = e.description().isEmpty() ? rt::RuntimeError::standardDescription(e.number()) : e.description();
    }

    // The editor shows the completed item again, as written: a later save updates that row.
    restore();
    if (inner) {
        inner->Mode = 1;
        inner->Old_Values = writtenValues;
    }
    return failure;
}

void clsEditComm::CarryOtherColumns(const rt::Variant& completed, const rt::Variant& next, int every)
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db || !RecordValues::hasValue(completed) || !RecordValues::hasValue(next))
        return;
    const QString table = DB_Object::sqlName(QStringLiteral("Communication"));
    const QString keyColumn = table;
    QStringList sets;
    dao::Params values;
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ?"),
                                {completed}, dao::dbOpenSnapshot);
    if (!rs->Eof()) {
        const auto columns = rs->Fields();
        for (int i = 0; i < columns->Count(); ++i) {
            const QString name = columns->Item(i)->Name();
            if (member(name) || RecordValues::same(name, QStringLiteral("Communication")) ||
                RecordValues::same(name, QStringLiteral("User_Modified")) || RecordValues::same(name, QStringLiteral("When_Modified")))
                continue;
            rt::Variant value = rs->value(i);
            if (!RecordValues::hasValue(value))
                continue;
            // The scheduled date moves on with the item even where the record does not show it.
            if (RecordValues::same(name, QStringLiteral("SDate")))
                value = rt::Variant::date(NextOccurrence(value.toDate().serial, every));
            sets << DB_Object::sqlName(name) + QStringLiteral(" = ?");
            values << value;
        }
    }
    rs->Close();
    if (sets.isEmpty())
        return;
    values << next;
    db->Execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                    keyColumn + QStringLiteral(" = ?"),
                values, dao::dbFailOnError);
}

void clsEditComm::UpdateSelected(const QString& workTable, const std::shared_ptr<OP_Expressions>& newValues,
                                 const std::function<void()>& update)
{
    bool setsStatus = false;
    for (const OP_ExpressionPtr& item : *newValues)
        setsStatus = setsStatus || RecordValues::same(commItemName(item), QStringLiteral("Com_Status"));
    const auto db = QX_LibGlobals::QX_DB();
    if (!setsStatus || !db) {
        update();
        return;
    }
    QVector<rt::Variant> recurring;
    {
        const auto rs = db->OpenRecordset(QStringLiteral("SELECT Communication FROM Communication WHERE Communication IN "
                                                         "(SELECT Communication FROM ") +
                                              workTable + QStringLiteral(") AND Com_Status = 'TO DO' AND Recurrence <> 0"),
                                          dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            recurring << rs->value(0);
        rs->Close();
    }
    commInOneTransaction(db, [&] {
        for (const rt::Variant& key : recurring) {
            auto set = QX_RecordSet::create();
            set->setUseDictionary(true);
            set->Initialise(db->OpenRecordset(QStringLiteral("SELECT * FROM Communication WHERE Communication = ?"), {key},
                                              dao::dbOpenSnapshot));
            const auto editor = create();
            editor->Bind(OP_Description::create(), OP_Expressions::create(), set);
            editor->Edit();
            // The values set as a user sets them, each followed by its change rules.
            for (const OP_ExpressionPtr& item : *newValues)
                if (const QX_DataMemberPtr m = editor->member(commItemName(item))) {
                    m->setValue(OP_Lib::OP_GetSoleValueFromFixed(item));
                    m->RefreshData();
                }
            editor->Update();
        }
        update();
    });
}

const rt::MemberTable* clsEditComm::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using E = clsEditComm;
        t.property<E>("mObj", [](E& s) { return rt::Variant(rt::ObjectPtr(s.mObj)); });
        t.property<E>("mFields", [](E& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<E>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
