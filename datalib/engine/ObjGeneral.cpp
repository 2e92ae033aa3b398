/*
 * Loads, compares and writes single rows of one table for an enquiry's record set. Bind must come
 * first: it takes the key, the columns and the fixed values from the table's definition and the
 * enquiry, and copies the shown members. Edit or AddNew then fills those members and Old_Values
 * and sets Mode to 1 or 2. Update compares the members with Old_Values, builds an INSERT or UPDATE
 * from the difference, runs it and takes the written values as the new old ones. Delete loads the
 * current row through Edit and removes it by the same WHERE text that updates use.
 */
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_Relations.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Error.h"
#include "platform/runtime/RuntimeError.h"
#include <QRegularExpression>

namespace {

const QString kUpdate = QStringLiteral("ObjGeneral::Update");

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool blank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::DataLibrary); }

// The text a value is compared by: one invariant form, so that dates and numbers compare the same
// whatever the locale; Null and Empty give the empty text.
QString valueText(const rt::Variant& v)
{
    QString text;
    rt::tryRun([&] { text = v.toInvariantString(); });
    return text;
}

// A name as it may stand in a statement: a plain identifier as it is, any other safe name quoted.
QString sqlName(const QString& name)
{
    // Built once and kept for later calls. A name such as Order_1 passes unchanged, while 2nd or a
    // name with a space goes on to the check and the quoting below.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch())
        return name;
    // Names cannot be passed as literals, so one that fails the check stops the statement here,
    // before any SQL text holds it.
    if (!DB_Object::isSafeName(name))
        rt::raise(rt::errInvalidCall, kUpdate, QStringLiteral("Invalid column or table name: ") + name);
    return DB_Object::quotedName(name);
}

// name=literal, or name IS NULL.
QString term(const QString& name, const QString& literal)
{
    // In SQL a comparison with =NULL matches no row, so the literal NULL needs IS: Code with 5
    // gives Code=5, Code with NULL gives Code IS NULL.
    return sqlName(name) + (literal == QLatin1String("NULL") ? QStringLiteral(" IS ") : QStringLiteral("=")) + literal;
}

// The fixed item of a column, when the enquiry has one.
OP_OperationPtr fixedItemOf(const OP_ExpressionsPtr& fixed, const QString& column)
{
    // A fixed item counts only if it is an operation whose first argument is a variable. Other
    // expressions are passed over, and the first item naming the column, whatever its case, is the
    // answer. Callers take null as "not fixed".
    if (!fixed)
        return nullptr;
    for (const OP_ExpressionPtr& e : *fixed) {
        auto op = std::dynamic_pointer_cast<OP_Operation>(e);
        if (!op || !op->Arguments() || op->Arguments()->Count() < 1)
            continue;
        auto var = std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1));
        if (var && same(var->Name(), column))
            return op;
    }
    return nullptr;
}

// The second argument of a fixed item is its value. A missing item or one with a single argument
// gives null.
OP_ExpressionPtr valueSide(const OP_OperationPtr& item)
{
    return item && item->Arguments() && item->Arguments()->Count() >= 2 ? item->Arguments()->item(2) : nullptr;
}

// Raises instead of returning null, so the callers use the result without a test of their own.
std::shared_ptr<DB_IDatabase> service()
{
    auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, kUpdate, QStringLiteral("No database service"));
    return db;
}

}  // namespace

// AutoCheckDuplicates starts on only when QXVersion() is above 20105. It also decides which values
// GetWhereClause takes for a new row, so changing it affects more than the duplicate check.
ObjGeneral::ObjGeneral()
    : fieldsList(rt::Collection::create(rt::Collection::Policy::Lenient)),
      Uid(rt::Collection::create(rt::Collection::Policy::Lenient)),
      Old_Values(rt::Collection::create(rt::Collection::Policy::Lenient)),
      AutoCheckDuplicates(modGlobals::QXVersion() > 20105),
      Protected(rt::Collection::create(rt::Collection::Policy::Lenient))
{
}

ObjGeneral::~ObjGeneral() = default;

// Null when there is no dictionary. Callers treat null as a column unknown to the dictionary: some
// skip it, the WHERE builders raise 13333.
std::shared_ptr<QX_Field> ObjGeneral::dictionaryField(const QString& name) const
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields ? fields->item(name) : nullptr;
}

bool ObjGeneral::isKeyColumn(const QString& name) const
{
    for (const rt::Variant& k : *Uid)
        if (same(k.toString(), name))
            return true;
    return false;
}

// Only the field named entName can be the automatic key. Another field of subtype Auto is handled
// as an ordinary column.
bool ObjGeneral::isAutoKey(const std::shared_ptr<QX_Field>& field) const
{
    return field && same(field->subType(), QStringLiteral("Auto")) && same(field->Name(), entName);
}

// A name that is not held gives an empty value, which looks the same as a held blank. Code that
// must tell the two apart asks Old_Values->Exists first, as buildStatement does.
rt::Variant ObjGeneral::oldValue(const QString& name) const
{
    return Old_Values && Old_Values->Exists(name) ? Old_Values->Item(rt::Variant(name)) : rt::Variant();
}

QString ObjGeneral::caption() const
{
    const auto f = dictionaryField(entName);
    return f ? f->Caption() : QStringLiteral("Record");
}

// ---- Binding -----------------------------------------------------------------------------------------

void ObjGeneral::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& myFieldsList,
                      const std::shared_ptr<QX_IRecordset>& rs)
{
    (void)myFieldsList;
    // The order of the steps below matters: hidden columns are picked from fieldsList, the unshown
    // members from what mFields lacks, and the final updateable test reads Uid, mFields and
    // hiddenColumns_ together. An unknown table raises before any of this state is changed.
    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr object = objects ? objects->item(tableName) : nullptr;
    if (!object)
        rt::raise(10100, QStringLiteral("ObjGeneral::Bind"), QStringLiteral("DB Object ") + tableName + QStringLiteral(" not found"));
    desc_ = desc;
    fixed_ = modOPLib::OP_NormaliseFixed(desc ? desc->Fixed() : nullptr);

    Uid = rt::Collection::create(rt::Collection::Policy::Lenient);
    // entName, when given, is the whole key. Otherwise the key is the table's first unique key,
    // with one Uid entry for each of its variables; a table without unique keys leaves Uid empty
    // and the binding read-only.
    if (!Proc::IsBlank(rt::Variant(entName), Proc::Flavour::DataLibrary)) {
        Uid->Add(rt::Variant(entName), entName);
    } else if (object->Uids()->Count() > 0) {
        const auto key = object->Uids()->Item(rt::Variant(1)).as<OP_Expressions>();
        if (key)
            for (const OP_ExpressionPtr& v : *key)
                if (auto var = std::dynamic_pointer_cast<OP_Variable>(v))
                    Uid->Add(rt::Variant(var->Name()), var->Name());
    }

    fieldsList = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const OP_ExpressionPtr& f : *object->Fields()) {
        const QString name = OP_Expression::textOf(f);
        fieldsList->Add(rt::Variant(name), name);
    }

    // Columns the enquiry fixes to one value but the record set does not show: their terms find the
    // row, and a new row takes their value.
    hiddenWhere_.clear();
    hiddenColumns_.clear();
    const auto shown = rs ? rs->Fields() : nullptr;
    for (const rt::Variant& c : *fieldsList) {
        const QString column = c.toString();
        if (shown && shown->item(column))
            continue;
        const OP_OperationPtr item = fixedItemOf(fixed_, column);
        // An item that allows several values can neither single out a row nor supply a value for a
        // new one, so only a sole value is taken.
        if (!item || !modOPLib::OP_IsSoleValue(valueSide(item)))
            continue;
        // The compute expression is set on the variable inside fixed_ itself, before OP_GetSQL
        // turns the item into text.
        std::dynamic_pointer_cast<OP_Variable>(item->Arguments()->item(1))->setComputeExpr(column);
        const QString sql = modOPLib::OP_GetSQL(item);
        // Terms are joined without a leading WHERE, so Region=1 and Year=2 become Region=1 AND
        // Year=2. GetWhereClause adds the key terms and the keyword.
        hiddenWhere_ = hiddenWhere_.isEmpty() ? sql : hiddenWhere_ + QStringLiteral(" AND ") + sql;
        hiddenColumns_ << column;
    }

    mRs = rs;
    mFields = QX_DataMembers::create();
    autoField.reset();
    updateFlags_.clear();
    const int count = shown ? shown->Count() : 0;
    for (int i = 1; i <= count; ++i) {
        const QX_DataMemberPtr source = shown->item(i);
        if (!source)
            continue;
        // The members edited here are copies, so typing a value does not alter the record set's
        // own members, from which Edit reloads.
        const QX_DataMemberPtr copy = source->Copy();
        mFields->Add(copy, copy->Name());
        const bool isAuto = isAutoKey(copy->Field());
        // A column can be changed only if the table has it, it is not in Protected and it is not
        // the automatic key. The result is also kept in updateFlags_, because Edit and AddNew set
        // the member's flag afresh for each row and need the original answer.
        const bool flag = fieldsList->Exists(copy->Name()) && !Protected->Exists(copy->Name()) && !isAuto;
        copy->setIsUpdateable(flag);
        updateFlags_.push_back(flag);
        if (isAuto && !autoField)
            autoField = copy;
    }

    // The table's other columns: a new row takes their values too.
    unshown_ = QX_DataMembers::create();
    for (const rt::Variant& c : *fieldsList) {
        const QString column = c.toString();
        // Whatever the record set shows already has a member in mFields. A column in both lists
        // would have two values, so unshown_ takes only the rest, and only those the dictionary
        // knows.
        if (mFields->item(column))
            continue;
        const auto field = dictionaryField(column);
        if (!field)
            continue;
        const QX_DataMemberPtr m = QX_DataMember::create();
        m->setName(column);
        m->setField(field);
        unshown_->Add(m, column);
    }

    // The columns of the table's first unique key, its primary key, are never null: a new row must be
    // given them, but for a key of one numeric column, which the database or the editor numbers. A key
    // column shown is mandatory.
    requiredKeys_.clear();
    const auto primary = object->Uids()->Count() > 0 ? object->Uids()->Item(rt::Variant(1)).as<OP_Expressions>() : nullptr;
    for (int i = 1; primary && i <= primary->Count(); ++i) {
        const QString column = OP_Expression::textOf(primary->item(i));
        const auto field = dictionaryField(column);
        // A key of one column whose type is not 10 is left out of the required ones. With two key
        // columns both are required, whatever their types.
        if (!field || (primary->Count() == 1 && field->dataType() != 10))
            continue;
        requiredKeys_ << column;
        if (const QX_DataMemberPtr m = mFields->item(column))
            m->setIsMandatory(true);
    }

    // Updateable only when every key column is shown or fixed to one value by the enquiry.
    isUpdateable = Uid->Count() > 0;
    for (const rt::Variant& k : *Uid) {
        const QString key = k.toString();
        if (!mFields->item(key) && !hiddenColumns_.contains(key, Qt::CaseInsensitive))
            isUpdateable = false;
    }
    // Normalised again from the enquiry, since the loop over hidden columns set compute
    // expressions on variables of the first list. AddNew reads this second list.
    fixed_ = modOPLib::OP_NormaliseFixed(desc ? desc->Fixed() : nullptr);
}

// ---- Loading rows ------------------------------------------------------------------------------------

void ObjGeneral::Edit()
{
    // The lock is the row's own: the current row's DataLock, not the value the member kept from the
    // row edited before.
    const auto shown = mRs ? mRs->Fields() : nullptr;
    // Reset first, so a record set without DataLock leaves the row unlocked. With the column, any
    // value that is not blank locks the row.
    locked_ = false;
    if (mFields && mFields->item("DataLock")) {
        const QX_DataMemberPtr current = shown ? shown->item("DataLock") : nullptr;
        locked_ = !blank((current ? current : mFields->item("DataLock"))->Value());
    }
    Old_Values = rt::Collection::create(rt::Collection::Policy::Lenient);
    // Members are matched to the record set by position, in the order Bind copied them. The
    // smaller count keeps both lists within range and gives 0 when there is no record set.
    const int count = shown && mFields ? std::min(shown->Count(), mFields->Count()) : 0;
    for (int i = 1; i <= count; ++i) {
        const QX_DataMemberPtr m = mFields->item(i);
        if (!m)
            continue;
        rt::tryRun([&] { m->setValue(shown->item(i)->Value()); });
        // The value itself, not its text: a date or a number finds its row again whatever the locale.
        Old_Values->Add(m->Value(), m->Name());
        const bool flag = i - 1 < updateFlags_.size() && updateFlags_[i - 1];
        // Three conditions must hold before a member can be changed: the binding is updateable,
        // the column's own flag from Bind is set and the row is not locked.
        m->setIsUpdateable(isUpdateable ? flag && !locked_ : false);
    }
    Mode = 1;
}

void ObjGeneral::AddNew(const rt::CollectionPtr& Defaults)
{
    // Each shown member takes its value from the first source that has one: Defaults, then the
    // enquiry's fixed item, then a blank that suits its type.
    const int count = mFields ? mFields->Count() : 0;
    // A new row's old values are empty texts under the members' names: the list is made once for a
    // set of members and each new row gets a copy of it (its keys are not folded and indexed again).
    bool blankHolds = blankValues_ && blankNames_.size() == count;
    // The cached list holds only while the names agree one by one and in order. After a Bind with
    // other columns the first mismatch ends the loop and the list is made again below.
    for (int i = 1; blankHolds && i <= count; ++i)
        blankHolds = blankNames_[i - 1] == mFields->item(i)->Name();
    // A copy, not the cached list itself: checkUnchanged removes and adds entries in Old_Values,
    // which would otherwise spoil the blanks for later new rows.
    Old_Values = blankHolds ? std::make_shared<rt::Collection>(*blankValues_)
                            : rt::Collection::create(rt::Collection::Policy::Lenient);
    for (int i = 1; i <= count; ++i) {
        const QX_DataMemberPtr m = mFields->item(i);
        const QString name = m->Name();
        if (Defaults && Defaults->Exists(name)) {
            m->setValue(Defaults->Item(rt::Variant(name)));
        } else if (const OP_OperationPtr item = fixedItemOf(fixed_, name)) {
            const rt::Variant v = modOPLib::OP_GetSoleValueFromFixed(item);
            if (!v.isNull() && !v.isEmpty())
                m->setValue(v);
        } else if (!m->Field()) {
            m->setValue(rt::Variant::null());
        } else if (m->Field()->dataType() == 10) {
            // Type 10 starts as empty text and type 1 as false. Other types, and members without a
            // dictionary field, start as Null.
            m->setValue(rt::Variant(QString()));
        } else if (m->Field()->dataType() == 1) {
            m->setValue(rt::Variant(false));
        } else {
            m->setValue(rt::Variant::null());
        }
        if (!blankHolds)
            Old_Values->Add(rt::Variant(QString()), name);
        // Unlike Edit, this looks at neither isUpdateable nor the lock; the column's own flag from
        // Bind decides alone.
        m->setIsUpdateable(i - 1 < updateFlags_.size() && updateFlags_[i - 1]);
    }
    // The unshown columns start blank, or with the value the enquiry fixes.
    for (int i = 1; unshown_ && i <= unshown_->Count(); ++i) {
        const QX_DataMemberPtr m = unshown_->item(i);
        rt::Variant v = rt::Variant::null();
        if (Defaults && Defaults->Exists(m->Name()))
            v = Defaults->Item(rt::Variant(m->Name()));
        else if (const OP_OperationPtr item = fixedItemOf(fixed_, m->Name()))
            v = modOPLib::OP_GetSoleValueFromFixed(item);
        m->setValue(v);
        // Cleared for each new row. CheckRequired tests this flag on the unshown members, so a
        // column that is to be mandatory for this row must be marked after AddNew.
        m->setIsMandatory(false);
    }
    if (!blankHolds) {
        blankValues_ = rt::Collection::create(rt::Collection::Policy::Lenient);
        blankNames_.clear();
        for (int i = 1; i <= count; ++i) {
            blankNames_ << mFields->item(i)->Name();
            blankValues_->Add(rt::Variant(QString()), blankNames_.last());
        }
    }
    Mode = 2;
}

void ObjGeneral::rememberValues()
{
    // Called after a write or a removal, so that the next Update compares with what was last
    // written. A new collection is made instead of clearing the old one, and only shown members
    // are recorded.
    Old_Values = rt::Collection::create(rt::Collection::Policy::Lenient);
    const int count = mFields ? mFields->Count() : 0;
    for (int i = 1; i <= count; ++i)
        if (const QX_DataMemberPtr m = mFields->item(i))
            Old_Values->Add(m->Value(), m->Name());
}

// ---- Where texts -------------------------------------------------------------------------------------

QString ObjGeneral::GetWhereClause()
{
    // With hidden terms Region=1 and a key Code whose old value is 7, the result is " WHERE
    // Region=1 AND Code=7". The leading space lets callers append it directly to a statement.
    QString text = hiddenWhere_;
    // A new row has only blank old values, so when it may replace a stored row or is checked for
    // duplicates the key terms use the values now in the members.
    const bool current = Mode == 2 && (InsOrReplace || AutoCheckDuplicates);
    for (const rt::Variant& k : *Uid) {
        const QString name = k.toString();
        const QX_DataMemberPtr m = mFields ? mFields->item(name) : nullptr;
        // A key column without a member adds no term here. If the enquiry fixes it, its term is
        // already in hiddenWhere_.
        if (!m)
            continue;
        const auto field = dictionaryField(name);
        if (!field)
            rt::raise(13333, kUpdate, QStringLiteral("Field ") + name + QStringLiteral(" not in data dictionary"));
        // An edited row is looked up by its old key, so the key itself can be changed: from 7 to 8
        // gives SET Code=8 with WHERE Code=7.
        const rt::Variant value = current ? m->Value() : oldValue(name);
        const QString t = term(name, modOPLib::OP_WrapForSQL(field->dataType(), value));
        text = text.isEmpty() ? t : text + QStringLiteral(" AND ") + t;
    }
    // Without terms the text is empty, and a statement would then reach every row of the table.
    // Update and Delete therefore ask identifiesRow before they run anything built on it.
    return text.isEmpty() ? QString() : QStringLiteral(" WHERE ") + text;
}

bool ObjGeneral::identifiesRow()
{
    if (!Uid || Uid->Count() == 0)
        return false;
    // This must stay the same test as in GetWhereClause; otherwise the values checked here would
    // not be the ones in the WHERE text.
    const bool current = Mode == 2 && (InsOrReplace || AutoCheckDuplicates);
    for (const rt::Variant& k : *Uid) {
        const QString name = k.toString();
        // A hidden key column is fixed to one value by the enquiry, so it counts as known without
        // a member.
        if (hiddenColumns_.contains(name, Qt::CaseInsensitive))
            continue;
        const QX_DataMemberPtr m = mFields ? mFields->item(name) : nullptr;
        // One blank key value is enough to refuse, since a term such as Code IS NULL does not
        // single out a row.
        if (!m || blank(current ? m->Value() : oldValue(name)))
            return false;
    }
    return true;
}

QString ObjGeneral::keyWhere(const OP_ExpressionsPtr& key)
{
    // Uses the values now in the members, as the question is whether another row already has them.
    // If no column of the key is shown the result is empty and checkDuplicates passes over the
    // key.
    QStringList terms;
    for (const OP_ExpressionPtr& e : *key) {
        auto var = std::dynamic_pointer_cast<OP_Variable>(e);
        const QX_DataMemberPtr m = var && mFields ? mFields->item(var->Name()) : nullptr;
        if (!m)
            continue;
        if (!dictionaryField(var->Name()))
            rt::raise(13333, kUpdate, QStringLiteral("Field ") + var->Name() + QStringLiteral(" not in data dictionary"));
        terms << term(var->Name(), modOPLib::OP_DataMemberToSQL(m));
    }
    return terms.join(QStringLiteral(" AND "));
}

// ---- Statements --------------------------------------------------------------------------------------

bool ObjGeneral::StampOf(const std::shared_ptr<QX_Field>& f, rt::Variant& value)
{
    if (!f)
        return false;
    // Subtype and data type must both fit. A TimeStamp field of a type other than 25 is no stamp
    // and keeps the value it was given.
    if (same(f->subType(), QStringLiteral("TimeStamp")) && f->dataType() == 25) {
        value = rt::Variant(rt::Now());
    } else if (same(f->subType(), QStringLiteral("UserStamp")) && f->dataType() == 10) {
        rt::Variant user;
        rt::tryRun([&] {
            const rt::ObjectPtr pair = modGlobals::GetGlobalObject(QStringLiteral("userId"));
            if (pair)
                user = pair->defaultValue();
        });
        // If no userId object is found the value stays empty, yet the result is still true: the
        // field is a stamp, and the empty value replaces what the member held.
        value = user;
    } else {
        return false;
    }
    return true;
}

bool ObjGeneral::applyStamps(const QX_DataMemberPtr& member) const
{
    rt::Variant value;
    if (!StampOf(member->Field(), value))
        return false;
    member->setValue(value);
    member->RefreshScreen();
    return true;
}

// The mode is a parameter because Update may build an update first and then an insert for the same
// row, whatever Mode says. An empty sql means there is nothing to write, and callers must not run
// it.
ObjGeneral::Statement ObjGeneral::buildStatement(int mode)
{
    const bool insert = mode == 2;
    QStringList names, values, sets, readBack, checked;
    QStringList written;
    QVector<rt::Variant> writtenValues;
    for (const rt::Variant& c : *fieldsList) {
        const QString column = c.toString();
        QX_DataMemberPtr m = mFields ? mFields->item(column) : nullptr;
        if (m) {
            // Without an old value (a new row, or a name Old_Values lacks) a column counts as changed;
            // otherwise the texts compare exactly, so a change of case is written.
            const bool hasOld = !insert && Old_Values->Exists(column);
            // Stamps go in before the comparison, so a new time or user differs from the old value
            // and is written like any other change.
            applyStamps(m);
            // Null and empty text both compare as empty, so a member going from Null to "" is not
            // written.
            if (hasOld && valueText(m->Value()) == valueText(oldValue(column)))
                continue;
            // Only changed columns with a known old value are checked against the table later.
            // Another station's change to a column this row leaves alone does not stop the update.
            if (hasOld)
                checked << column;
        } else if (const QX_DataMemberPtr own = insert && unshown_ ? unshown_->item(column) : nullptr) {
            m = own;
            applyStamps(m);
        } else {
            const auto field = dictionaryField(column);
            if (!field)
                continue;
            // An update's column the row does not show: written only when a stamp gives it (a new row
            // writes the unshown columns above).
            m = QX_DataMember::create();
            m->setName(column);
            m->setField(field);
            const bool given = applyStamps(m);
            if (!insert && !given)
                continue;
        }
        // The database or its service numbers this column, so it appears in neither the INSERT nor
        // the SET list. The member still gets its value, in runInsert.
        if (isAutoKey(m->Field()))
            continue;
        // A blank column is left out of an INSERT and falls to the table's own default. In an
        // update a blank is written, because emptying a column is a change.
        if (insert && blank(m->Value()))
            continue;
        written << column;
        writtenValues << m->Value();
        const QString literal = modOPLib::OP_DataMemberToSQL(m);
        if (insert) {
            names << sqlName(column);
            values << literal;
            // Long texts are left out of the terms that find the new row again.
            if (m->Field() && m->Field()->dataType() != 12)
                readBack << term(column, literal);
        } else {
            sets << sqlName(column) + QLatin1Char('=') + literal;
        }
    }
    QX_Lib::QX_CheckFieldSizes(tableName, written, writtenValues);
    Statement s;
    if (insert && !names.isEmpty())
        s.sql = QStringLiteral("INSERT INTO ") + sqlName(tableName) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + QStringLiteral(") ");
    else if (!insert && !sets.isEmpty())
        s.sql = QStringLiteral("UPDATE ") + sqlName(tableName) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                GetWhereClause();
    s.readBack = readBack;
    if (!insert)
        s.checked = checked;
    // The fixed columns that are not shown narrow that search too, ahead of the written values.
    if (!hiddenWhere_.isEmpty())
        s.readBack.prepend(hiddenWhere_);
    return s;
}

// Reads the changed columns as the table has them now, by the same WHERE text as the UPDATE. It
// must run before that UPDATE, which would otherwise overwrite the values to be compared.
void ObjGeneral::checkUnchanged(const QStringList& columns)
{
    if (columns.isEmpty())
        return;
    QStringList names;
    for (const QString& c : columns)
        names << sqlName(c);
    auto query = DB_Query::create();
    query->setSql(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sqlName(tableName) +
                  GetWhereClause());
    const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(service()->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
    if (!rs || rs->Eof())
        return;  // the row is gone: the UPDATE touches nothing and says so
    const auto now = rs->Fields();
    QVector<rt::Variant> present;
    bool changed = false;
    for (int i = 0; i < columns.size(); ++i) {
        rt::Variant v;
        // The SELECT lists the columns in the order of the parameter, so entry i of the list is
        // field i + 1 of the record set.
        if (const QX_DataMemberPtr m = now ? now->item(i + 1) : nullptr)
            v = m->Value();
        present << v;
        // Exact texts: a change of case by the other station counts.
        if (valueText(v) != valueText(oldValue(columns[i])))
            changed = true;
    }
    if (!changed)
        return;
    // The stored values become the old ones before the error is raised, so a second Update goes
    // through. With old value 5, 7 typed here and 6 stored by another station, the first call
    // raises; the next finds 6 equal to 6 and writes 7.
    for (int i = 0; i < columns.size(); ++i) {
        if (Old_Values->Exists(columns[i]))
            Old_Values->Remove(rt::Variant(columns[i]));
        Old_Values->Add(present[i], columns[i]);
    }
    rt::raise(dao::errDataChanged, kUpdate, dao::Error::standardText(dao::errDataChanged));
}

void ObjGeneral::run(const QString& sql) { service()->Execute(sql); }

long ObjGeneral::rowsTouched() const { return service()->RecordsAffected(); }

void ObjGeneral::runInsert(const Statement& insert)
{
    const auto db = service();
    // Without an automatic key member there is nothing to read back, so a plain execution is
    // enough.
    if (!autoField) {
        db->Execute(insert.sql);
        return;
    }
    // The key of the row just made: the database service says it where it can; otherwise the row
    // is found again by the values just written.
    const QString keyName = autoField->Field() ? autoField->Field()->Name() : autoField->Name();
    rt::Variant key;
    bool answered = false;
    // ExecuteInsert is looked for at run time, so a service that lacks it is still usable through
    // Execute. Only one of the two runs; calling both would add the row twice.
    if (auto obj = std::dynamic_pointer_cast<rt::Object>(db); obj && rt::HasMember(obj, QStringLiteral("ExecuteInsert"))) {
        key = rt::CallByName(obj, QStringLiteral("ExecuteInsert"), rt::CallType::Method,
                             {rt::Variant(insert.sql), rt::Variant(keyName)});
        // The INSERT has been run even when no key comes back. In that case only the lookup below
        // follows, not a second execution.
        answered = !key.isNull() && !key.isEmpty();
    } else {
        db->Execute(insert.sql);
    }
    // Several rows may hold the same values, and the highest key is then taken: matches with keys
    // 4 and 9 give 9.
    if (!answered && db->RecordsAffected() > 0 && !insert.readBack.isEmpty())
        key = modOPLib::QXLookup(QStringLiteral("MAX(") + sqlName(keyName) + QLatin1Char(')'), sqlName(tableName),
                                 insert.readBack.join(QStringLiteral(" AND ")));
    autoField->setValue(key);
}

void ObjGeneral::checkDuplicates()
{
    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr object = objects ? objects->item(tableName) : nullptr;
    if (!object)
        return;
    QVector<OP_ExpressionsPtr> keys;
    for (const rt::Variant& k : *object->Uids())
        if (auto key = k.as<OP_Expressions>())
            keys << key;
    QVector<OP_ExpressionsPtr> tested;
    if (Mode == 2) {
        // For a new row either all keys are tested or none: all when there is no automatic key
        // member, or when one of the unique keys is that column alone.
        bool all = !autoField;
        for (const auto& key : keys) {
            bool onlyAuto = key->Count() > 0;
            for (const OP_ExpressionPtr& e : *key)
                if (!same(OP_Expression::textOf(e), autoField ? autoField->Name() : QString()))
                    onlyAuto = false;
            all = all || onlyAuto;
        }
        if (all)
            tested = keys;
    } else {
        // An edited row is tested only on keys it has changed. The lookup does not leave out the
        // row itself, so an unchanged key would find its own row and be refused.
        for (const auto& key : keys) {
            bool changed = false;
            for (const OP_ExpressionPtr& e : *key) {
                const QString name = OP_Expression::textOf(e);
                const QX_DataMemberPtr m = mFields ? mFields->item(name) : nullptr;
                // Case is ignored here, unlike in buildStatement: where the database compares
                // without case, abc changed to ABC would match the row being edited.
                if (m && Old_Values->Exists(name) &&
                    valueText(oldValue(name)).compare(valueText(m->Value()), Qt::CaseInsensitive) != 0)
                    changed = true;
            }
            if (changed)
                tested << key;
        }
    }
    for (const auto& key : tested) {
        const QString where = keyWhere(key);
        if (where.isEmpty())
            continue;
        // One row found is enough to raise 17877, before any statement has been run.
        if (!modOPLib::QXLookup(QStringLiteral("1"), sqlName(tableName), where).isNull())
            rt::raise(17877, kUpdate, QStringLiteral("There is already a record with the same ") + modOPLib::OP_GetCaptionM(key));
    }
}

// ---- Writing -----------------------------------------------------------------------------------------

QX_DataMemberPtr ObjGeneral::RecordMember(const QString& name) const
{
    // The shown member comes first, and the unshown one serves when there is none. Null means the
    // column has neither.
    if (const QX_DataMemberPtr m = mFields ? mFields->item(name) : nullptr)
        return m;
    return unshown_ ? unshown_->item(name) : nullptr;
}

void ObjGeneral::CheckRequired() const
{
    // Only a new row is checked; for an edited one the call returns at once.
    if (Mode != 2)
        return;
    auto refuse = [](const QX_DataMemberPtr& m) {
        // The dictionary's caption names the field in the message, and the member's own name
        // stands in when the caption is empty.
        const QString caption = m->Field() && !m->Field()->Caption().isEmpty() ? m->Field()->Caption() : m->Name();
        rt::raise(18700, kUpdate, QStringLiteral("Please enter value in mandatory field ") + caption);
    };
    // Key columns come first, then the unshown members marked mandatory. A key column without any
    // member is passed over.
    for (const QString& column : requiredKeys_)
        if (const QX_DataMemberPtr m = RecordMember(column); m && blank(m->Value()))
            refuse(m);
    for (int i = 1; unshown_ && i <= unshown_->Count(); ++i)
        if (const QX_DataMemberPtr m = unshown_->item(i); m->isMandatory() && blank(m->Value()))
            refuse(m);
}

void ObjGeneral::Update()
{
    // Mode 0 means that neither Edit nor AddNew has loaded a row.
    if (Mode == 0)
        return;
    // Here the row may or may not be stored already, so an UPDATE is tried first and an INSERT
    // follows if it touches nothing. This path calls neither checkDuplicates nor checkUnchanged.
    if ((Mode == 1 && insMissing) || (Mode == 2 && InsOrReplace)) {
        bool hasValue = false;
        for (int i = 1; mFields && i <= mFields->Count(); ++i) {
            const QX_DataMemberPtr m = mFields->item(i);
            // Key values do not count: a row needs something besides its key to be worth keeping.
            if (!blank(m->Value()) && !isKeyColumn(m->Name()))
                hasValue = true;
        }
        if (!hasValue) {
            // Editing: a row left with its key only is not kept. One that was never stored (a row the
            // enquiry shows before it exists) leaves nothing to delete.
            if (Mode == 1 && !locked_ && identifiesRow()) {
                deleteRow(true);
                rememberValues();
            }
            return;
        }
        // For a new row the old values are empty texts, so the SET list holds just the columns
        // that now have a value, and the WHERE text uses the key as entered.
        const Statement update = buildStatement(1);
        if (update.sql.isEmpty())
            return;
        bool touched = false;
        // An UPDATE that cannot name its row is not run: the row is then taken as missing.
        if (identifiesRow()) {
            run(update.sql);
            touched = rowsTouched() > 0;
        }
        if (touched) {
            if (Mode == 2 && autoField) {
                // The seven characters cut off are the " WHERE " that GetWhereClause puts in
                // front, which leaves the bare terms. The UPDATE hit a stored row, so its
                // automatic key is fetched into the member.
                const QString where = GetWhereClause().mid(7);
                autoField->setValue(modOPLib::QXLookup(autoField->Field() ? autoField->Field()->Name() : autoField->Name(),
                                                       sqlName(tableName), where));
            }
        } else {
            CheckRequired();
            // Built afresh as an insert: the unshown columns now take part, and columns are chosen
            // by being filled, not by being changed.
            const Statement insert = buildStatement(2);
            if (!insert.sql.isEmpty())
                runInsert(insert);
        }
        // The row is now stored, so a further Update must edit it and not add it again.
        Mode = 1;
        rememberValues();
        return;
    }

    CheckRequired();
    // Duplicates are looked for before the statement is built, so a refusal comes before anything
    // is written and leaves Mode and Old_Values as they were.
    if (AutoCheckDuplicates)
        checkDuplicates();
    const Statement statement = buildStatement(Mode);
    // An edited row without changes ends here quietly; it is not an error.
    if (statement.sql.isEmpty())
        return;
    if (Mode == 1) {
        // Must precede both calls below, since each depends on a WHERE text that names one row.
        if (!identifiesRow())
            rt::raise(18600, kUpdate, caption() + QStringLiteral(" not updated: the record cannot be identified"));
        checkUnchanged(statement.checked);
        run(statement.sql);
    } else {
        runInsert(statement);
    }
    // A statement that touches no row raises, and Mode and Old_Values stay as they are, so the
    // same row can be tried again.
    if (rowsTouched() == 0)
        rt::raise(18600, kUpdate, caption() + (Mode == 1 ? QStringLiteral(" not updated") : QStringLiteral(" not added")));
    Mode = 1;
    rememberValues();
}

void ObjGeneral::Delete()
{
    if (locked_)
        return;
    // Sets Mode to 1 and reloads Old_Values from the current row, so the WHERE text uses the
    // stored key and not one typed over it.
    Edit();
    if (!identifiesRow())
        rt::raise(18500, QStringLiteral("ObjGeneral::Delete"),
                  caption() + QStringLiteral(" not deleted: the record cannot be identified"));
    // Passing false makes a row that is already gone an error, unlike the removal of an emptied
    // row in Update.
    deleteRow(false);
}

void ObjGeneral::deleteRow(bool mayBeUnstored)
{
    // A row another table points at stays: the statement leaves it, so that nothing is pointed at
    // between a check and the deletion.
    const QString where = GetWhereClause();
    // The text from QX_Relations follows the WHERE terms directly, so the test for related records
    // and the deletion are one statement.
    run(QStringLiteral("DELETE FROM ") + sqlName(tableName) + where + QX_Relations::KeepPointedAt(tableName));
    if (rowsTouched() > 0)
        return;
    if (mayBeUnstored && modOPLib::QXLookup(QStringLiteral("1"), sqlName(tableName), where).isNull())
        return;
    rt::raise(18500, QStringLiteral("ObjGeneral::Delete"), caption() + QStringLiteral(" not deleted, please check related records"));
}

// A binding that is not updateable offers nothing, not even AddNew. A locked row loses Edit and
// Delete but keeps AddNew, which does not touch that row.
rt::CollectionPtr ObjGeneral::CommandsList()
{
    auto list = rt::Collection::create(rt::Collection::Policy::Lenient);
    if (!isUpdateable)
        return list;
    // Each command is stored under its own name as key, so a caller can ask for it by name as well
    // as walk the list.
    auto add = [&](const char* command) { list->Add(rt::Variant(command), QLatin1String(command)); };
    if (CanEdit && !locked_)
        add("Edit");
    if (CanAddNew)
        add("AddNew");
    if (CanDelete && !locked_)
        add("Delete");
    return list;
}

// ---- Late binding ------------------------------------------------------------------------------------

const rt::MemberTable* ObjGeneral::memberTable() const
{
    // Built on the first call and shared by all objects of the class. The entries receive the
    // object as a parameter, so the table must hold nothing that belongs to one object.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using G = ObjGeneral;
        auto object = [](const auto& p) { return p ? rt::Variant(rt::ObjectPtr(p)) : rt::Variant::nothing(); };
        // Anything other than a collection is replaced by a new empty one, so assigning through
        // the table cannot leave Uid, Old_Values, fieldsList or Protected null.
        auto collection = [](const rt::Variant& v) {
            auto c = v.isObject() ? v.as<rt::Collection>() : nullptr;
            return c ? c : rt::Collection::create(rt::Collection::Policy::Lenient);
        };
        // The pointer to member is captured by value because the stored functions outlive this
        // helper. The reference to t is used only while the table is being filled.
        auto flag = [&t](const char* name, bool G::*field) {
            t.property<G>(QLatin1String(name), [field](G& s) { return rt::Variant(s.*field); },
                          [field](G& s, const rt::Variant& v) { s.*field = v.toBool(); });
        };
        auto text = [&t](const char* name, QString G::*field) {
            t.property<G>(QLatin1String(name), [field](G& s) { return rt::Variant(s.*field); },
                          [field](G& s, const rt::Variant& v) { s.*field = v.toString(); });
        };
        // Registers one function under two names, so Validate also answers as
        // QX_IAppObject_Validate.
        auto both = [&t](const char* name, std::function<rt::Variant(G&, rt::Args&)> fn) {
            t.method<G>(QLatin1String(name), fn);
            t.method<G>(QStringLiteral("QX_IAppObject_") + QLatin1String(name), fn);
        };
        // An object that is not a QX_IRecordset, or a value that is no object, sets the record set
        // to null. The members Bind copied stay as they are.
        t.property<G>("mRs", [object](G& s) { return object(s.mRs ? std::dynamic_pointer_cast<rt::Object>(s.mRs) : nullptr); },
                      [](G& s, const rt::Variant& v) {
                          s.mRs = v.isObject() ? std::dynamic_pointer_cast<QX_IRecordset>(v.toObject()) : nullptr;
                      });
        t.property<G>("Mode", [](G& s) { return rt::Variant(s.Mode); }, [](G& s, const rt::Variant& v) { s.Mode = v.toLong(); });
        text("entName", &G::entName);
        text("tableName", &G::tableName);
        t.property<G>("fieldsList", [](G& s) { return rt::Variant(rt::ObjectPtr(s.fieldsList)); },
                      [collection](G& s, const rt::Variant& v) { s.fieldsList = collection(v); });
        t.property<G>("Uid", [](G& s) { return rt::Variant(rt::ObjectPtr(s.Uid)); },
                      [collection](G& s, const rt::Variant& v) { s.Uid = collection(v); });
        t.property<G>("Old_Values", [](G& s) { return rt::Variant(rt::ObjectPtr(s.Old_Values)); },
                      [collection](G& s, const rt::Variant& v) { s.Old_Values = collection(v); });
        t.property<G>("Protected", [](G& s) { return rt::Variant(rt::ObjectPtr(s.Protected)); },
                      [collection](G& s, const rt::Variant& v) { s.Protected = collection(v); });
        flag("isUpdateable", &G::isUpdateable);
        flag("insMissing", &G::insMissing);
        flag("InsOrReplace", &G::InsOrReplace);
        flag("AutoCheckDuplicates", &G::AutoCheckDuplicates);
        flag("CanAddNew", &G::CanAddNew);
        flag("CanEdit", &G::CanEdit);
        flag("CanDelete", &G::CanDelete);
        // A member set from outside is used by runInsert and checkDuplicates until the next Bind,
        // which resets it and looks for the automatic key again.
        t.property<G>("autoField", [object](G& s) { return object(s.autoField); },
                      [](G& s, const rt::Variant& v) { s.autoField = v.isObject() ? v.as<QX_DataMember>() : nullptr; });
        t.property<G>("mFields", [object](G& s) { return object(s.mFields); },
                      [](G& s, const rt::Variant& v) { s.mFields = v.isObject() ? v.as<QX_DataMembers>() : nullptr; });
        t.method<G>("GetWhereClause", [](G& s, rt::Args&) { return rt::Variant(s.GetWhereClause()); });
        QX_AppObjectMembers::Publish<G>(t);
        both("Validate", [](G& s, rt::Args&) {
            s.Validate();
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
