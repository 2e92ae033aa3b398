/*
 * Edits one contact record on top of a general record object that does the binding, storing and
 * deleting. Bind attaches the members and subscribes to their changes, AddNew or Edit then opens a
 * row, and each reported change runs rules that compose the display name, complete the address and
 * fill a companion member. Update looks for a stored duplicate before it writes. In a bulk load
 * the same rules run without drop-downs and reuse kept statements and kept completion answers.
 * Those answers stay true only while writes are reported to keepCompletionsCurrent, as Update and
 * Delete do.
 */
#include "contacts/records/clsEditCustomer.h"

#include "common/Proc.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/BoundStatement.h"
#include "contacts/records/ISelectRecord.h"
#include "contacts/records/clsObjGeneral.h"
#include "contacts/records/clsRecordLock.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Operator.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Clientbook {

namespace {

// A change to one of these members makes mFields_DataChanged rebuild the display name rather than
// complete an address.
const char* const kNameParts[] = {"CNSalutation", "CNFirstName", "CNLastName", "CPatronymic"};
// These members narrow each other's drop-downs and complete each other. A name added here also
// joins the conditions of the completion enquiries and the row values that Update compares with
// kept answers.
const char* const kAddressFields[] = {"City", "Locality", "Region", "State", "Country", "Area", "CPostCode", "ZipCode"};
// The completion answers a bulk load keeps at most (a few per distinct address of the load).
constexpr qsizetype kKeptCompletions = 20000;

bool custBlank(const rt::Variant& v) { return Proc::IsBlank(v); }

bool custIsNamePart(const QString& name)
{
    for (const char* part : kNameParts)
        if (RecordValues::same(name, QLatin1String(part)))
            return true;
    return false;
}

bool custIsAddressField(const QString& name)
{
    for (const char* field : kAddressFields)
        if (RecordValues::same(name, QLatin1String(field)))
            return true;
    return false;
}

// How a value an enquiry asked about, or one it answered, compares with a written row's value as the
// database compares them (text without regard to case, patterns with wildcards): surely the same,
// surely different, or not sure.
enum class CustMatch { Same, Different, Unsure };

// The text under which values the database may take as equal meet.
QString custFolded(const rt::Variant& v) { return RecordValues::text(v).simplified().toCaseFolded(); }

// Callers drop an answer on Unsure instead of adjusting it, so a doubtful pair must never come out
// as Same or Different. "York" against "YORK" is Unsure because only the folded texts agree,
// "York" against "Leeds" is Different, and with pattern set "Yo*" against "York" is Unsure.
CustMatch custCompare(const rt::Variant& kept, const rt::Variant& row, bool pattern)
{
    const QString a = RecordValues::text(kept), b = RecordValues::text(row);
    // Equal text is not enough: the number 5 and the string "5" read alike here, but the database
    // may not treat them alike.
    if (a == b && kept.isString() == row.isString())
        return CustMatch::Same;
    if (pattern) {
        static const QRegularExpression wildcards(QStringLiteral("[*?#\\[%_]"));
        if (a.contains(wildcards))
            return CustMatch::Unsure;
    }
    // Different text proves a difference only between two strings; two numbers or dates may be
    // equal and still be written differently.
    if (!kept.isString() || !row.isString() || custFolded(kept) == custFolded(row))
        return CustMatch::Unsure;
    return CustMatch::Different;
}

// The key of a kept completion answer's conditions: the fields in lower case, in order, with their
// folded values; conditions the database may take as equal have the same key.
QString custConditionsKey(const QVector<QPair<QString, rt::Variant>>& conditions)
{
    // The conditions must already be sorted by field, or one set of conditions would get two keys.
    // The separators keep field and value apart: city "York" with country "UK" gives city, 0x1f,
    // york, 0x1e, country, 0x1f, uk, 0x1e. No conditions at all give the empty key.
    QString key;
    for (const auto& [field, value] : conditions)
        key += field + QChar(0x1f) + custFolded(value) + QChar(0x1e);
    return key;
}

// The key under which answers whose conditions are not plain values of other address fields are kept.
const QString kUnsureConditions = QStringLiteral("\x01");

// Rows of an enquiry as an in-memory record set, listing nulls.
std::shared_ptr<QX_IRecordset> custExtract(const OP_DescriptionPtr& desc)
{
    // The result is null when the extracted object is not a record set, so code that reads rows
    // from it tests it first.
    std::shared_ptr<DB_Object> dbo;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), dbo, true);
    return std::dynamic_pointer_cast<QX_IRecordset>(dbo);
}

// A statement of the program's own through the framework's database class, as a record set.
std::shared_ptr<QX_IRecordset> custOpenSql(const QString& sql)
{
    // A missing database raises an error, while a result that is not a record set comes back as
    // null and is left to the caller to test.
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        rt::raise(rt::errObjectNotSet, QStringLiteral("clsEditCustomer::Bind"), QStringLiteral("No database open"));
    auto query = DB_Query::create();
    query->setSql(sql);
    return std::dynamic_pointer_cast<QX_IRecordset>(database->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
}

// The variable named by a fixed item (the left side of "name = value").
OP_VariablePtr custItemVariable(const OP_ExpressionPtr& item)
{
    // Arguments are counted from 1. Anything but an operation with a variable as its first
    // argument gives null, which lets callers pass over such items.
    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
    if (!op || !op->Arguments() || op->Arguments()->Count() < 1)
        return nullptr;
    return std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1));
}

// The conditions of a completion enquiry about field (lower case) on the other address fields, each a
// plain value, in the order of their fields; false when the enquiry asks anything else.
bool custCompletionConditions(const OP_DescriptionPtr& enquiry, const QString& field,
                              QVector<QPair<QString, rt::Variant>>& conditions)
{
    // Items are appended as they are met, so after a false return the list may be partly filled
    // and must not be taken as the enquiry's conditions.
    if (const OP_ExpressionsPtr fixed = enquiry->Fixed())
        for (const OP_ExpressionPtr& item : *fixed) {
            const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
            const OP_VariablePtr var = custItemVariable(item);
            if (!op || !var || op->Operator() != OP_Equals || op->Arguments()->Count() != 2)
                return false;
            const OP_ExpressionPtr value = op->Arguments()->item(2);
            const QString name = var->Name().toLower();
            // The enquiry's own demand that the completed field be non-blank is expected and adds
            // no condition; any other demand on that field makes the enquiry unfit for matching
            // against rows.
            if (name == field) {
                if (!OP_Lib::OP_IsValueNonBlank(value))
                    return false;
                continue;
            }
            if (!custIsAddressField(name) || !OP_Lib::OP_IsSoleValue(value) || custBlank(OP_Lib::OP_GetSoleValue(value)))
                return false;
            conditions.append({name, OP_Lib::OP_GetSoleValue(value)});
        }
    std::sort(conditions.begin(), conditions.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sorting has put equal names side by side. Two conditions on one field are refused because
    // keepCompletionsCurrent builds its keys with one value per field and could never find such an
    // answer.
    for (qsizetype i = 1; i < conditions.size(); ++i)
        if (conditions[i - 1].first == conditions[i].first)
            return false;
    return true;
}

}  // namespace

clsEditCustomer::clsEditCustomer() : mObj(clsObjGeneral::create()), lock_(clsRecordLock::create())
{
    // A new record starts with today as its creation date and the user as its creator and salesperson.
    mObj->setNewRecordDefaults(true);
}

// Release runs under tryRun because an error that leaves a destructor ends the program.
clsEditCustomer::~clsEditCustomer()
{
    changed_.disconnect();
    rt::tryRun([&] { lock_->Release(); });
}

// Blank parts vanish together with their space: "Dr", "", " Smith " and "" give "Dr Smith", and
// four blank parts give an empty string. DisplayNameRule relies on that empty result to recognise
// a display name not yet filled in.
QString clsEditCustomer::JoinName(const QString& salutation, const QString& first, const QString& last,
                                  const QString& patronymic)
{
    QStringList parts;
    for (const QString& part : {salutation, first, last, patronymic})
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    return parts.join(QLatin1Char(' ')).trimmed();
}

// Null before Bind has supplied the members; callers also take null to mean that the form lacks
// the field.
QX_DataMemberPtr clsEditCustomer::member(const QString& name) const { return mFields ? mFields->item(name) : nullptr; }

// A missing member reads as empty text, so a form without a salutation still gets a name from its
// other parts.
QString clsEditCustomer::memberText(const QString& name) const
{
    const QX_DataMemberPtr m = member(name);
    return m ? RecordValues::text(m->Value()) : QString();
}

bool clsEditCustomer::InsertMode() { return mObj->InsertMode(); }
rt::CollectionPtr clsEditCustomer::CommandsList() { return mObj->CommandsList(); }

// ---- Binding -----------------------------------------------------------------------------------------

void clsEditCustomer::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                           const std::shared_ptr<QX_IRecordset>& rs)
{
    // The old subscription ends before the record object binds again, so changes made to the
    // former members during binding do not run the rules.
    changed_.disconnect();
    mObj->setEntName(entName);
    mObj->Bind(desc, fieldsList, rs);
    mFields = mObj->Fields();
    // Flags are kept by position: the flag of member i, counted from 1, is at index i - 1.
    // restoreUpdateFlags depends on the order of the members staying as it is here.
    updateFlags_.clear();
    for (int i = 1; mFields && i <= mFields->Count(); ++i)
        updateFlags_.push_back(mFields->item(i) && mFields->item(i)->isUpdateable());
    const rt::Variant locking = modGlobals::GetParameter(QStringLiteral("UseLocking"));
    useLocking_ = RecordValues::same(RecordValues::text(locking), QStringLiteral("Yes"));

    hasUidColumn_ = false;
    uidFields_.clear();
    desc_ = nullptr;
    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr setFields = objects ? objects->item(QStringLiteral("SetFields")) : nullptr;
    // The identifying fields can be read only where SetFields has the column that marks them.
    // Without it hasUidColumn_ stays false and CheckDuplicates lets each record through.
    if (setFields && setFields->Fields() && setFields->Fields()->toString().contains(QLatin1String("IncInUid"), Qt::CaseInsensitive)) {
        hasUidColumn_ = true;
        // CheckDuplicates later reads the chosen existing record with this description, so that it
        // arrives with the same fields as the form.
        desc_ = desc ? std::dynamic_pointer_cast<OP_Description>(desc->Copy()) : nullptr;
        const auto fields = custOpenSql(QStringLiteral("SELECT Field FROM SetFields WHERE Entity=") +
                                        OP_Lib::OP_WrapForSQL(10, rt::Variant(entName)) + QStringLiteral(" AND IncInUID<>0"));
        for (; fields && !fields->Eof(); fields->MoveNext())
            uidFields_ << RecordValues::text(fields->Fields()->item(1)->Value());
    }

    if (mFields) {
        // The handler holds a weak reference because a shared one would form a cycle, editor to
        // members to handler to editor, and keep the editor alive. shared_from_this also requires
        // that the editor is already owned by a shared pointer when Bind runs.
        std::weak_ptr<clsEditCustomer> self = std::static_pointer_cast<clsEditCustomer>(shared_from_this());
        changed_ = mFields->DataChanged.connect([self](const QX_DataMemberPtr& m) {
            if (auto s = self.lock())
                s->mFields_DataChanged(m);
        });
    }
}

// Both sides must agree: a member the storage allows but Bind did not becomes read-only, and one
// the storage refuses stays refused. Members beyond the recorded flags keep what the storage gave
// them.
void clsEditCustomer::restoreUpdateFlags()
{
    // The storage has just set each member's flag for this row (its key and protected members never
    // updateable); a flag is given back only where Bind allowed it too.
    for (int i = 1; mFields && i <= mFields->Count(); ++i)
        if (const QX_DataMemberPtr m = mFields->item(i))
            m->setIsUpdateable(m->isUpdateable() && (i - 1 >= updateFlags_.size() || updateFlags_[i - 1]));
}

// ---- Commands ----------------------------------------------------------------------------------------

void clsEditCustomer::AddNew(const rt::CollectionPtr& Defaults)
{
    // The lock belongs to the row edited before, so it goes before the editor turns to a new one.
    lock_->Release();
    lockedByOther_ = false;
    mObj->AddNew(Defaults);
    // The kept parts describe the new record: a default salutation starts its display name, and the
    // name typed next is built on it.
    keptSalutation_.clear();
    keptFirst_.clear();
    keptLast_.clear();
    keptPatronymic_.clear();
    // With the kept parts empty the old composed name is empty too, so a blank display name takes
    // the default salutation, while a display name that came with the defaults is left alone.
    if (member(QStringLiteral("CNSalutation")))
        rt::tryRun([&] { DisplayNameRule(); });
    restoreUpdateFlags();
    // A load's editor is never shown: its drop-downs are not built row by row.
    if (!BulkOperation)
        rt::tryRun([&] { RebuildAddressSelections(nullptr); });
}

void clsEditCustomer::Edit()
{
    lock_->Release();
    lockedByOther_ = false;
    mObj->Edit();
    // Stopping here means that a row merely shown takes no lock, is not read a second time and
    // gets no selections.
    if (QX_LibGlobals2::QX_GetGlobal(QStringLiteral("AppObj_ViewOnly"), QString()))
        return;  // a list moving through rows only to show them
    // The order counts. The name parts are kept before RereadRow sets members, because a change
    // reported then runs DisplayNameRule, which compares against them. The selections come last so
    // that they are narrowed by the values just read.
    rt::runIgnoringErrors({
        [&] { keepNameParts(); },
        [&] {
            // Of these three only Area is an address field and gets a selection again in the last
            // step; the other two stay without one.
            for (const char* name : {"Area", "CCity", "CState"})
                if (const QX_DataMemberPtr m = member(QLatin1String(name)))
                    m->setSelectDesc(nullptr);
        },
        [&] { RereadRow(); },
        [&] { RebuildAddressSelections(nullptr); },
    });
}

// A missing key, a blank key and a key that cannot be converted all give empty text.
QString clsEditCustomer::keyText() const
{
    const QX_DataMemberPtr key = member(entName);
    if (!key || custBlank(key->Value()))
        return QString();
    QString text;
    rt::tryRun([&] { text = key->Value().toInvariantString(); });
    return text;
}

// The row as stored now, under the advisory lock when locking is on: another program's live lock
// leaves every member read-only.
void clsEditCustomer::RereadRow()
{
    // A record without a key value is not stored yet, so there is nothing to lock or read again.
    const QX_DataMemberPtr key = member(entName);
    if (!key || custBlank(key->Value()))
        return;
    // With locking off, lockedByOther_ keeps the false that Edit has just given it.
    if (useLocking_) {
        const rt::ObjectPtr user = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"), QString());
        lockedByOther_ = !lock_->Acquire(entName, keyText(), user ? RecordValues::text(user->defaultValue()) : QString());
    }
    // A row locked elsewhere is still read below, so the user sees its current values and merely
    // cannot change them.
    if (lockedByOther_) {
        for (int i = 1; mFields && i <= mFields->Count(); ++i)
            mFields->item(i)->setIsUpdateable(false);
    } else {
        restoreUpdateFlags();
    }
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        return;
    // The key column bears the entity's own name, so one quoted name serves as both table and
    // column: for an entity E with key 5 the condition is E=5.
    const QString table = DB_Object::sqlName(entName);
    const auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + table +
                                          QLatin1Char('=') + OP_Lib::OP_DataMemberToSQL(key),
                                      dao::dbOpenSnapshot);
    // When the row is no longer stored, the members keep the values that mObj->Edit gave them.
    if (rs->Eof()) {
        rs->Close();
        return;
    }
    const auto& inner = mObj->Inner();
    // Database columns are counted from 0, whereas the members are counted from 1.
    for (int c = 0; c < rs->Fields()->Count(); ++c) {
        const QString column = rs->Fields()->Item(c)->Name();
        const QX_DataMemberPtr m = member(column);
        if (!m)
            continue;  // a column the form does not show
        const rt::Variant value = rs->value(c);
        m->setValue(value);
        // The write compares against what the user was shown.
        if (inner && inner->Old_Values) {
            // Entries are keyed by member name, so the earlier one is taken out before the new one
            // goes in under the same name.
            if (inner->Old_Values->Exists(m->Name()))
                inner->Old_Values->Remove(rt::Variant(m->Name()));
            // The member's value is kept rather than the raw column value, so that both sides of
            // the later comparison have passed through the member.
            inner->Old_Values->Add(m->Value(), m->Name());
        }
        m->RefreshScreen();
    }
    rs->Close();
}

void clsEditCustomer::Update()
{
    lock_->Release();
    // False means that an existing record stands in for this one. Update then returns without an
    // error and without writing, and kept answers need no change.
    if (!CheckDuplicates())
        return;
    if (completions_.isEmpty()) {
        mObj->Update();
        return;
    }
    // What a new record gives the address fields is what its write stores; any other write (a stored
    // record changed or replaced) or a failed one may change any answer.
    const QX_DataMemberPtr key = member(entName);
    // This is settled before the write because storing the record may change both the insert mode
    // and the key. Only a plain insert with a blank key counts as an added row.
    const bool added = mObj->InsertMode() && !mObj->InsOrReplace() && key && custBlank(key->Value());
    QHash<QString, rt::Variant> filled;
    // The names are put in lower case to match the field names in the kept answers and their
    // conditions.
    for (const char* field : kAddressFields)
        if (const QX_DataMemberPtr m = member(QLatin1String(field)))
            filled.insert(m->Name().toLower(), m->Value());
    try {
        mObj->Update();
    } catch (...) {
        // Clearing comes before the error is passed on, so a caller that catches it and carries on
        // with the next row starts without stale answers.
        keepCompletionsCurrent(nullptr);
        throw;
    }
    keepCompletionsCurrent(added ? &filled : nullptr);
}

void clsEditCustomer::Delete()
{
    lock_->Release();
    // The answers go before the deletion, so none outlives it even when the deletion raises an
    // error.
    keepCompletionsCurrent(nullptr);
    mObj->Delete();
}

// An answer lives in completions_, is listed under its conditions in completionsByConditions_ and
// is counted in keptCompletions_. All three change together here, and an answer or field that is
// not kept is simply passed over.
void clsEditCustomer::dropCompletion(const QString& field, const QString& enquiry)
{
    const auto answers = completions_.find(field);
    if (answers == completions_.end())
        return;
    const auto it = answers->find(enquiry);
    if (it == answers->end())
        return;
    auto& byConditions = completionsByConditions_[field];
    // The answer does not record whether it was filed under its conditions or under the unsure
    // key, so both are tried; removing a pair that is not there does nothing.
    byConditions.remove(custConditionsKey(it->conditions), enquiry);
    byConditions.remove(kUnsureConditions, enquiry);
    // The answer is erased last because its conditions are needed for the key above.
    answers->erase(it);
    --keptCompletions_;
}

// Null forgets everything. Otherwise the values are those of one added row, which can only enlarge
// what an enquiry finds: an answer moves from nothing to a single value to several, never back.
// That is why added rows can be merged in while changes and deletions cannot.
void clsEditCustomer::keepCompletionsCurrent(const QHash<QString, rt::Variant>* filledValues)
{
    if (!filledValues) {
        completions_.clear();
        completionsByConditions_.clear();
        keptCompletions_ = 0;
        return;
    }
    const auto dropField = [&](const QString& field) {
        keptCompletions_ -= completions_.value(field).size();
        completions_.remove(field);
        completionsByConditions_.remove(field);
    };
    // The row's address fields with values, in the order of the answers' conditions.
    QStringList given;
    for (auto it = filledValues->cbegin(); it != filledValues->cend(); ++it)
        if (!custBlank(it.value()))
            given << it.key();
    // The subsets below are taken in this order, and their keys match only if it is the order in
    // which the answers' conditions were sorted.
    std::sort(given.begin(), given.end());
    // The names are copied first because dropField removes entries from completions_ while the
    // loop runs.
    const QStringList fields = completions_.keys();
    for (const QString& field : fields) {
        const rt::Variant value = filledValues->value(field);
        if (value.isNull() || value.isEmpty() || (value.isString() && value.toString().isEmpty()))
            continue;  // no value: not counted by any answer about the field
        if (custBlank(value)) {
            dropField(field);  // text the editor takes as blank that the database may count
            continue;
        }
        // These answers have no conditions that could be tested against the row, so any new value
        // in their field ends them. The list from values() is a copy, which lets dropCompletion
        // change the table during the loop.
        for (const QString& enquiry : completionsByConditions_[field].values(kUnsureConditions))
            dropCompletion(field, enquiry);
        // The answers whose conditions the row may meet: those asking about some of the row's other
        // values.
        QStringList others = given;
        others.removeAll(field);
        if (others.size() > 8) {
            dropField(field);
            continue;
        }
        // Each bit of subset says whether one of the other values takes part. With city and
        // country given, 0 to 3 stand for none, city, country and both. Looking up these few keys
        // replaces a walk through all kept answers, and an answer that asks about a field the row
        // leaves blank is not reached, as the row cannot meet it.
        for (int subset = 0; subset < (1 << others.size()); ++subset) {
            QVector<QPair<QString, rt::Variant>> conditions;
            for (int i = 0; i < others.size(); ++i)
                if (subset & (1 << i))
                    conditions.append({others[i], filledValues->value(others[i])});
            for (const QString& enquiry : completionsByConditions_[field].values(custConditionsKey(conditions))) {
                // This refers to the entry inside completions_, so it must not be used once
                // dropCompletion has erased that entry.
                CompletionAnswer& answer = completions_[field][enquiry];
                // An equal key proves only that the folded texts agree, so the values themselves
                // are compared again. An answer asked for city "York" is dropped when the row says
                // "YORK", since only the database can tell whether that row counts.
                bool meets = true, sure = true;
                for (const auto& [name, asked] : answer.conditions) {
                    const CustMatch match = filledValues->contains(name) ? custCompare(asked, filledValues->value(name), true) : CustMatch::Unsure;
                    meets = meets && match != CustMatch::Different;
                    sure = sure && match != CustMatch::Unsure;
                }
                if (!meets)
                    continue;
                if (!sure) {
                    dropCompletion(field, enquiry);
                    continue;
                }
                // The row's value joins the values the enquiry found.
                if (!answer.found) {
                    answer.found = true;
                    answer.single = true;
                    answer.value = value;
                } else if (answer.single) {
                    // With "York" as the single value, another "York" changes nothing, "Leeds"
                    // makes the answer ambiguous, and "york" drops it because the database may or
                    // may not list it separately. An answer that already has several values needs
                    // no further care.
                    const CustMatch match = custCompare(answer.value, value, false);
                    if (match == CustMatch::Unsure)
                        dropCompletion(field, enquiry);
                    else if (match == CustMatch::Different)
                        answer.single = false;
                }
            }
        }
    }
}

// ---- Duplicates --------------------------------------------------------------------------------------

bool clsEditCustomer::CheckDuplicates()
{
    const QX_DataMemberPtr key = member(entName);
    // Only a record without a key can be a duplicate about to be made. TreatDuplicates at 1 stores
    // matches as new without asking, at 2 it skips them without asking, and at any other value the
    // user is asked.
    if (!key || !custBlank(key->Value()) || !hasUidColumn_ || uidFields_.isEmpty() || TreatDuplicates == 1)
        return true;
    auto fixed = OP_Expressions::create();
    QVector<QX_DataMemberPtr> members;
    for (const QString& name : uidFields_)
        if (const QX_DataMemberPtr m = member(name)) {
            // The two lists grow together, so item i of fixed, counted from 1, belongs to
            // members[i - 1]; StoredMatch depends on that pairing.
            fixed->Add(OP_Lib::OP_DataMemberToFixedItem(m));
            members << m;
        }
    // None of the identifying fields is on the form, so there is nothing to compare.
    if (fixed->Count() == 0)
        return true;
    if (!StoredMatch(fixed, members))
        return true;
    if (TreatDuplicates == 2)
        return false;

    const auto picker = ISelectRecord::Create();
    if (!picker)
        rt::raise(rt::errObjectNotSet, QStringLiteral("clsEditCustomer::Update"), QStringLiteral("No record picker"));
    picker->setTreatSameVisible(BulkOperation);
    if (BeforeAsking)
        BeforeAsking();
    picker->ShowList(entName, fixed);
    // No chosen record, whether the result is null or empty, means that the new record is to be
    // stored after all.
    const OP_ExpressionsPtr chosen = picker->Fixed();
    const bool useExisting = chosen && chosen->Count() > 0;
    // The ticked answer lasts beyond this record: later matches in this editor return at one of
    // the TreatDuplicates tests above without opening the picker.
    if (picker->TreatSameChecked())
        TreatDuplicates = useExisting ? 2 : 1;
    if (!useExisting)
        return true;
    // A load only needs to know that the row is not to be written, so the existing record is not
    // brought into the editor.
    if (BulkOperation)
        return false;

    // The existing record takes the new one's place on screen; nothing is written.
    OP_ExpressionPtr keyItem;
    // The choice may hold several conditions; only the one on the entity's key is used to read the
    // record.
    const OP_ExpressionsPtr normalised = OP_Lib::OP_NormaliseFixed(chosen);
    for (const OP_ExpressionPtr& item : *normalised)
        if (const OP_VariablePtr var = custItemVariable(item); var && RecordValues::same(var->Name(), entName))
            keyItem = item;
    if (!keyItem)
        rt::raise(rt::errInvalidCall, QStringLiteral("clsEditCustomer::Update"), QStringLiteral("The chosen record has no key"));
    // A second copy is made because setFixed below would otherwise alter the description that Bind
    // kept for later duplicates.
    OP_DescriptionPtr desc = desc_ ? std::dynamic_pointer_cast<OP_Description>(desc_->Copy()) : nullptr;
    if (!desc)
        desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
            QStringLiteral("get (") + entName + QStringLiteral(" Details(LFields(") + entName + QStringLiteral("))) @()")));
    desc->setFixed(OP_Lib::OP_FormExpressions(keyItem->Copy()));
    mObj->Substitute(custExtract(desc));
    // The kept parts must follow the substituted record, or the next change of a name part would
    // compare its display name with the name of the discarded one.
    keepNameParts();
    return false;
}

// The look-up of a stored record with the new record's identifying values. A load keeps its statement
// for each set of blank values and binds the others' texts; other values, and other editors, write
// the values into a look-up of their own.
bool clsEditCustomer::StoredMatch(const OP_ExpressionsPtr& fixed, const QVector<QX_DataMemberPtr>& members)
{
    const QString domain = DB_Object::sqlName(entName);
    // One letter per identifying member, n for no value and t for a bound text: "Smith", null and
    // "York" give "tnt" with two values. Nulls are part of the statement's wording rather than
    // bound, so each pattern needs a statement of its own.
    QString shape;
    QVector<rt::Variant> values;
    for (const QX_DataMemberPtr& m : members) {
        const rt::Variant value = m->Value();
        if (value.isNull() || value.isEmpty()) {
            shape += QLatin1Char('n');
        } else if (BoundStatement::Bindable(value, m->Field())) {
            shape += QLatin1Char('t');
            values << value;
        } else {
            // One value that cannot be bound empties the shape, which sends the whole look-up to
            // the written-out form at the end.
            shape.clear();
            break;
        }
    }
    if (BulkOperation && !shape.isEmpty()) {
        // This must come before the search, since statements made for an earlier database or plan
        // have to be gone by then.
        keepStatementsCurrent();
        auto it = matchStatements_.find(shape);
        if (it == matchStatements_.end()) {
            // The look-up written with stand-ins where the texts go.
            auto standIns = OP_Expressions::create();
            int index = 0;
            for (int i = 1; i <= fixed->Count(); ++i) {
                const OP_ExpressionPtr item = fixed->item(i)->Copy();
                if (shape.at(i - 1) == QLatin1Char('t')) {
                    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
                    const auto value = op && op->Arguments()->Count() == 2 ? std::dynamic_pointer_cast<OP_Constant>(op->Arguments()->item(2)) : nullptr;
                    if (value)
                        value->setValue(rt::Variant(BoundStatement::StandIn(index++)));
                }
                standIns->Add(item);
            }
            std::shared_ptr<BoundStatement> statement;
            rt::tryRun([&] {
                statement = BoundStatement::FromSql(QStringLiteral("SELECT 1 FROM ") + domain + QStringLiteral(" where ") +
                                                        QX_Lib::QX_GetWhereClause(standIns),
                                                    int(values.size()));
            });
            // A statement that could not be built is stored as null, so later rows of the same
            // shape go straight to the written-out look-up instead of trying again.
            it = matchStatements_.insert(shape, statement);
        }
        if (*it) {
            const auto rs = (*it)->Open(values);
            const bool found = !rs->Eof();
            rs->Close();
            return found;
        }
    }
    // The look-up asks for the constant 1, so a null result can only mean that no row matched, not
    // that a matching row holds a null.
    return !QX_Lib::QXLookup(QStringLiteral("1"), domain, QX_Lib::QX_GetWhereClause(fixed)).isNull();
}

// Kept statements are good only for the plan generation and the open database they were made with.
// When either differs, or the database is closed, both sets are emptied and built again on demand.
// The database is remembered weakly, so that this memory does not hold it open.
void clsEditCustomer::keepStatementsCurrent()
{
    const auto database = QX_LibGlobals::QX_DB();
    if (statementsGeneration_ == QX_LibGlobals::PlanGeneration() && statementsDatabase_.lock() == database && database &&
        database->isOpen())
        return;
    completionStatements_.clear();
    matchStatements_.clear();
    statementsGeneration_ = QX_LibGlobals::PlanGeneration();
    statementsDatabase_ = database;
}

// ---- Change rules ------------------------------------------------------------------------------------

void clsEditCustomer::mFields_DataChanged(const QX_DataMemberPtr& Field)
{
    // The rules set members themselves, and a change reported from there would start them again;
    // inRule_ turns such nested calls away.
    if (!Field || inRule_)
        return;
    inRule_ = true;
    const QString name = Field->Name();
    // A cleared address member completes nothing, since a blank value gives the enquiries nothing
    // to narrow by.
    if (custIsNamePart(name))
        rt::tryRun([&] { DisplayNameRule(); });
    else if (custIsAddressField(name) && !custBlank(Field->Value()))
        rt::tryRun([&] { CompleteAddress(Field); });
    // This runs for whichever member changed, name parts and address fields included, and only
    // after their own rule.
    rt::tryRun([&] { WhomRule(Field); });
    inRule_ = false;
}

// These are the parts from which the display name on screen is taken to be made, so they are
// renewed whenever another record's values come into the members.
void clsEditCustomer::keepNameParts()
{
    keptSalutation_ = memberText(QStringLiteral("CNSalutation"));
    keptFirst_ = memberText(QStringLiteral("CNFirstName"));
    keptLast_ = memberText(QStringLiteral("CNLastName"));
    keptPatronymic_ = memberText(QStringLiteral("CPatronymic"));
}

// The display name follows its parts only while it still equals the name made from the former
// parts. With "Ann" and "Lee" kept and "Ann Lee" shown, changing the first name to "Anna" gives
// "Anna Lee"; had the user typed "A. Lee", it would stay.
void clsEditCustomer::DisplayNameRule()
{
    // The old name has to be composed before the kept parts are overwritten with the new ones.
    const QString oldName = JoinName(keptSalutation_, keptFirst_, keptLast_, keptPatronymic_);
    keptSalutation_ = memberText(QStringLiteral("CNSalutation"));
    keptFirst_ = memberText(QStringLiteral("CNFirstName"));
    if (member(QStringLiteral("CNLastName")))
        keptLast_ = memberText(QStringLiteral("CNLastName"));
    if (member(QStringLiteral("CPatronymic")))
        keptPatronymic_ = memberText(QStringLiteral("CPatronymic"));
    // The display name's member is found by the entity's name followed by _Name; a form without it
    // has nothing to update.
    const QX_DataMemberPtr display = member(entName + QStringLiteral("_Name"));
    if (!display || !RecordValues::same(memberText(display->Name()).trimmed(), oldName))
        return;  // typed by the user: left as it is
    display->setValue(rt::Variant(JoinName(keptSalutation_, keptFirst_, keptLast_, keptPatronymic_)));
    display->RefreshScreen();
}

// Gives one condition for each address member that has a value. The changed member is added even
// when it is blank or no address field, so callers can count on it being among the conditions.
OP_ExpressionsPtr clsEditCustomer::AddressItems(const QX_DataMemberPtr& changed) const
{
    auto items = OP_Expressions::create();
    bool changedIncluded = false;
    for (const char* field : kAddressFields) {
        const QX_DataMemberPtr m = member(QLatin1String(field));
        if (!m || custBlank(m->Value()))
            continue;
        items->Add(OP_Lib::OP_DataMemberToFixedItem(m));
        changedIncluded = changedIncluded || m == changed;
    }
    if (changed && !changedIncluded)
        items->Add(OP_Lib::OP_DataMemberToFixedItem(changed));
    return items;
}

// Builds the list of a member's distinct non-blank values. When city has just changed to York, the
// country list is narrowed to rows with that city, while the city list stays whole so that another
// city can be picked. With no changed member each list is narrowed.
OP_DescriptionPtr clsEditCustomer::AddressSelection(const QX_DataMemberPtr& m, const QX_DataMemberPtr& changed,
                                                    const OP_ExpressionsPtr& items) const
{
    const QString name = m->Field() ? m->Field()->Name() : m->Name();
    auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
        QStringLiteral("get (") + name + QStringLiteral(") @(") + name + QStringLiteral("=Nonblank) by (") + name + QLatin1Char(')')));
    if (!desc)
        return nullptr;
    if (m != changed && items->Count() > 0) {
        // The conditions are copied because the same items serve the selections of the other
        // members as well.
        const OP_ExpressionsPtr narrowed = OP_Lib::OP_NormaliseFixed(items->Copy());
        const OP_ExpressionsPtr fixed = desc->Fixed() ? desc->Fixed() : OP_Expressions::create();
        for (const OP_ExpressionPtr& item : *narrowed) {
            const OP_VariablePtr var = custItemVariable(item);
            // A member's own value is left out, or its list would offer nothing but the value it
            // already has.
            if (var && RecordValues::same(var->Name(), name))
                continue;
            fixed->Add(item);
        }
        desc->setFixed(fixed);
    }
    return desc;
}

// The conditions are gathered once, so all lists rest on the same values. Each member is handled
// under its own tryRun, so an error with one does not keep the others from getting their
// selections.
void clsEditCustomer::RebuildAddressSelections(const QX_DataMemberPtr& changed)
{
    const OP_ExpressionsPtr items = AddressItems(changed);
    for (const char* field : kAddressFields) {
        const QX_DataMemberPtr m = member(QLatin1String(field));
        if (!m)
            continue;
        rt::tryRun([&] {
            if (const OP_DescriptionPtr desc = AddressSelection(m, changed, items))
                m->setSelectDesc(desc);
        });
    }
}

// The selection enquiry of the field, answered from the entity's own rows: the count of the entity's
// records broken down by the field. A value list of the field alone (a view of its distinct values)
// cannot apply the other address values, and the planner would answer the plain selection from it.
OP_DescriptionPtr clsEditCustomer::CompletionEnquiry(const OP_DescriptionPtr& selection, const QX_DataMemberPtr& m) const
{
    const auto fields = QX_LibGlobals::QX_Fields();
    const QString count = QStringLiteral("Num_") + entName;
    // An entity without a count field cannot be asked in this form, so the plain selection is
    // copied and used instead.
    if (!fields || !fields->item(count))
        return std::dynamic_pointer_cast<OP_Description>(selection->Copy());
    const QString name = m->Field() ? m->Field()->Name() : m->Name();
    auto desc = std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription(QStringLiteral("get (") + count + QStringLiteral(") @() by (") + name + QLatin1Char(')')));
    // The narrowing conditions move over unchanged, including the one that keeps blank values out.
    desc->setFixed(selection->Fixed() ? selection->Fixed()->Copy() : OP_Expressions::create());
    return desc;
}

// Fills the blank address members for which the stored records leave only one value. If the rows
// with city York all have the country UK, the country is filled in; if some say US, it stays
// blank.
void clsEditCustomer::CompleteAddress(const QX_DataMemberPtr& changed)
{
    if (BulkOperation) {
        // The address values the completions ask about, as they stand before any is completed.
        QVector<QX_DataMemberPtr> given;
        // Taking the values once keeps the results independent of the order of the fields: a value
        // completed for one member does not become a condition for the next.
        for (const char* field : kAddressFields)
            if (const QX_DataMemberPtr m = member(QLatin1String(field)); m && !custBlank(m->Value()))
                given << m;
        if (changed && !given.contains(changed))
            given << changed;
        for (const char* field : kAddressFields) {
            const QX_DataMemberPtr m = member(QLatin1String(field));
            if (m && m != changed && custBlank(m->Value()))
                rt::tryRun([&] { CompleteInLoad(m, changed, given); });
        }
        return;
    }
    // All selections are built before the first member is filled, so a completed value does not
    // narrow the enquiries that follow in the loop.
    RebuildAddressSelections(changed);
    for (const char* field : kAddressFields) {
        const QX_DataMemberPtr m = member(QLatin1String(field));
        if (!m || m == changed || !custBlank(m->Value()) || !m->SelectDesc())
            continue;
        rt::tryRun([&] {
            const QString name = m->Field() ? m->Field()->Name() : m->Name();
            const auto rs = custExtract(CompletionEnquiry(m->SelectDesc(), m));
            if (!rs || rs->Eof())
                return;
            const QX_DataMemberPtr column = rs->Fields()->item(name) ? rs->Fields()->item(name) : rs->Fields()->item(1);
            // The value is taken before moving on, because the column shows whichever row is
            // current.
            const rt::Variant value = column->Value();
            rs->MoveNext();
            if (!rs->Eof())
                return;  // more than one value: the user chooses
            m->setValue(value);
            m->RefreshScreen();
        });
    }
}

// Completes one blank member during a load, from a kept answer where possible, then by inference
// from a wider answer that found nothing, then by a bound statement, and last by an enquiry with
// its values written in.
void clsEditCustomer::CompleteInLoad(const QX_DataMemberPtr& m, const QX_DataMemberPtr& changed, const QVector<QX_DataMemberPtr>& given)
{
    // A bulk load asks the same enquiries row after row: an answer is kept until a written row gives
    // its field a value, and then takes in the row's value when the row meets its conditions (see
    // Update). Rows of plain texts share one statement per field and given fields, their values bound.
    const QString name = m->Field() ? m->Field()->Name() : m->Name();
    const QString field = m->Name().toLower();
    bool bindable = true;
    // shape names only the fields and selects a statement; kept adds the values and selects an
    // answer. For a country asked by city York, shape holds country and city, while kept holds
    // country, city and York.
    QString shape = field;
    QString kept = QStringLiteral("\x02") + field;
    QVector<rt::Variant> values;
    QVector<QPair<QString, rt::Variant>> conditions;
    QStringList keyParts;
    for (const QX_DataMemberPtr& n : given) {
        const rt::Variant value = n->Value();
        bindable = bindable && BoundStatement::Bindable(value, n->Field());
        shape += QChar(0x1f) + n->Name().toLower();
        keyParts << QChar(0x1f) + n->Name().toLower() + QChar(0x1e) + RecordValues::text(value);
        kept += keyParts.last();
        values << value;
        conditions.append({n->Name().toLower(), value});
    }
    std::sort(conditions.begin(), conditions.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::shared_ptr<BoundStatement> statement;
    if (bindable) {
        keepStatementsCurrent();
        auto it = completionStatements_.find(shape);
        if (it == completionStatements_.end()) {
            // The enquiry a fresh editor's drop-down would make, with stand-ins in place of the values.
            auto standIns = OP_Expressions::create();
            for (int i = 0; i < given.size(); ++i) {
                const OP_OperationPtr item = OP_Lib::OP_DataMemberToFixedItem(given[i]);
                if (const auto value = std::dynamic_pointer_cast<OP_Constant>(item->Arguments()->item(2)))
                    value->setValue(rt::Variant(BoundStatement::StandIn(i)));
                standIns->Add(item);
            }
            rt::tryRun([&] {
                const OP_DescriptionPtr selection = AddressSelection(m, changed, standIns);
                if (!selection)
                    return;
                const OP_DescriptionPtr enquiry = CompletionEnquiry(selection, m);
                // The stand-ins must come out as the plain conditions the values make.
                QVector<QPair<QString, rt::Variant>> asked;
                // If the built enquiry asks about other fields than the given ones, an answer
                // could not be matched against written rows by these conditions. The statement
                // then stays null and the written-out enquiry is used.
                if (!custCompletionConditions(enquiry, field, asked) || asked.size() != conditions.size())
                    return;
                for (qsizetype i = 0; i < asked.size(); ++i)
                    if (asked[i].first != conditions[i].first)
                        return;
                std::shared_ptr<DB_Object> dbo;
                QX_Lib::QX_ExtractData(enquiry, QStringLiteral("DB_Query"), OP_Expressions::create(), dbo, true);
                const auto query = std::dynamic_pointer_cast<DB_Query>(dbo);
                // The statement is to be opened again for later rows, so SQL that relies on
                // temporary objects is not kept.
                if (query && !query->sql().isEmpty() && !DB_Query::ReadsTemporaryObjects(query->uses()))
                    statement = BoundStatement::FromSql(query->sql(), int(given.size()));
            });
            // A null result is stored too, which spares later rows of this shape another attempt.
            it = completionStatements_.insert(shape, statement);
        }
        statement = *it;
    }

    OP_DescriptionPtr enquiry;
    if (!statement) {
        const OP_DescriptionPtr selection = AddressSelection(m, changed, AddressItems(changed));
        if (!selection)
            return;
        enquiry = CompletionEnquiry(selection, m);
        // Without a bound statement the enquiry's own text becomes the key, as it carries the
        // values. The 0x02 in front of the other keys keeps the two kinds apart.
        kept = enquiry->toString();
    }
    // Both iterators point into tables that keep() changes, so neither may be used after it has
    // run.
    const auto answers = completions_.constFind(field);
    const auto found = answers != completions_.cend() ? answers->constFind(kept) : QHash<QString, CompletionAnswer>::const_iterator();
    if (answers != completions_.cend() && found != answers->cend()) {
        // A kept answer with no value or with several also ends the work here: the member stays
        // blank and the database is not asked again.
        if (found->single) {
            m->setValue(found->value);
            m->RefreshScreen();
        }
        return;
    }

    CompletionAnswer answer;
    bool plain = true;
    const auto keep = [&] {
        // At the limit everything is forgotten at once, and the answers build up again from the
        // rows that follow.
        if (keptCompletions_ >= kKeptCompletions)
            keepCompletionsCurrent(nullptr);
        completions_[field].insert(kept, answer);
        // An answer whose conditions could not be read as plain values goes under the unsure key,
        // where the next value written to its field drops it.
        completionsByConditions_[field].insert(plain ? custConditionsKey(answer.conditions) : kUnsureConditions, kept);
        ++keptCompletions_;
    };
    // More conditions only narrow the same enquiry: when a kept answer of some of them found no value,
    // neither can this one.
    if (statement && answers != completions_.cend() && given.size() > 1 && given.size() <= 8) {
        // The bounds leave out the empty set and the full set, the latter having been looked up
        // above; three given values make the subsets 1 to 6. If city York alone found no country,
        // city York with state X cannot find one either, and the empty answer is kept under its
        // own full conditions.
        for (int subset = 1; subset < (1 << given.size()) - 1; ++subset) {
            QString key = QStringLiteral("\x02") + field;
            for (int i = 0; i < given.size(); ++i)
                if (subset & (1 << i))
                    key += keyParts[i];
            const auto fewer = answers->constFind(key);
            if (fewer != answers->cend() && !fewer->found) {
                answer.conditions = conditions;
                keep();
                return;
            }
        }
    }
    if (statement) {
        const auto rs = statement->Open(values);
        if (!rs->Eof()) {
            // The first column serves when none bears the field's name.
            int column = 0;
            for (int c = 0; c < rs->Fields()->Count(); ++c)
                if (RecordValues::same(rs->Fields()->Item(c)->Name(), name)) {
                    column = c;
                    break;
                }
            answer.found = true;
            answer.value = rs->value(column);
            // The value is read before this step; whether a second row exists then decides if the
            // answer is single.
            rs->MoveNext();
            answer.single = rs->Eof();  // more than one value: the user chooses
        }
        rs->Close();
        answer.conditions = conditions;
    } else {
        if (const auto rs = custExtract(enquiry); rs && !rs->Eof()) {
            const QX_DataMemberPtr column = rs->Fields()->item(name) ? rs->Fields()->item(name) : rs->Fields()->item(1);
            answer.found = true;
            answer.value = column->Value();
            rs->MoveNext();
            answer.single = rs->Eof();
        }
        // The conditions are read back from the enquiry itself, since its wording rather than the
        // given values decides which written rows may alter the answer.
        plain = custCompletionConditions(enquiry, field, answer.conditions);
    }
    // The answer is kept even when nothing or more than one value was found, so the next row with
    // these values is spared the enquiry.
    keep();
    if (!answer.single)
        return;
    m->setValue(answer.value);
    m->RefreshScreen();
}

// A member X may have a companion named WhomX. When X changes, the field whomX is looked up under
// the condition that X has its new value, and the first row's value goes into the companion;
// without a row the companion keeps what it had.
void clsEditCustomer::WhomRule(const QX_DataMemberPtr& changed)
{
    const QX_DataMemberPtr companion = member(QStringLiteral("Whom") + changed->Name());
    if (!companion)
        return;
    auto desc = std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription(QStringLiteral("get (whom") + changed->Name() + QStringLiteral(") @()")));
    desc->setFixed(OP_Lib::OP_FormExpressions(OP_Lib::OP_DataMemberToFixedItem(changed)));
    const auto rs = custExtract(desc);
    if (!rs || rs->Eof())
        return;
    companion->setValue(rs->Fields()->item(1)->Value());
    companion->RefreshScreen();
}

// ---- Late binding ------------------------------------------------------------------------------------

const rt::MemberTable* clsEditCustomer::memberTable() const
{
    // The table is built on the first call and shared by all editors, so its functions receive the
    // editor as an argument and hold no reference to a particular one.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using E = clsEditCustomer;
        // The record object, like mFields below, is published without a setter, so late-bound
        // callers can use it but not replace it.
        t.property<E>("mObj", [](E& s) { return rt::Variant(rt::ObjectPtr(s.mObj)); });
        t.property<E>("entName", [](E& s) { return rt::Variant(s.entName); },
                      [](E& s, const rt::Variant& v) { s.entName = v.toString(); });
        // The value is narrowed to 16 bits on the way in; CheckDuplicates gives a meaning of its
        // own only to 1 and 2.
        t.property<E>("TreatDuplicates", [](E& s) { return rt::Variant(int(s.TreatDuplicates)); },
                      [](E& s, const rt::Variant& v) { s.TreatDuplicates = std::int16_t(v.toLong()); });
        t.property<E>("BulkOperation", [](E& s) { return rt::Variant(s.BulkOperation); },
                      [](E& s, const rt::Variant& v) { s.BulkOperation = v.toBool(); });
        t.property<E>("mFields", [](E& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<E>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
