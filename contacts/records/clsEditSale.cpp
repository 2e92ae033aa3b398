/*
 * Edits one sale and keeps its derived amounts in step with its goods, discount and tax. Bind sets
 * up the sale's own storage, an embedded item editor where the fields call for one, and a part
 * editor for each parent entity with columns among the fields; Edit and AddNew build on what it
 * leaves. A changed member then passes through the parts, the item's rules, the equipment rules
 * and the amount rules, in that order. Update writes the parents before the sale, because the sale
 * stores their keys. When items change outside the sale's window, their sums reach the sale's row
 * through a temporary editor or through statements prepared once, and both ways use the same
 * arithmetic in FollowGoods.
 */
#include "contacts/records/clsEditSale.h"
#include "contacts/records/NewRecordDefaults.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsEditSaleItem.h"
#include "contacts/records/clsObjGeneral.h"
#include "contacts/records/NewRecordDefaults.h"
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
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Variant.h"
#include <cmath>

namespace Clientbook {

namespace {

// The variables of a database object's field list.
QStringList saleObjectVariables(const QString& object)
{
    // An unknown object, or one without a field list, gives an empty list, so the callers'
    // contains tests fail instead of raising an error.
    QStringList names;
    const DB_ObjectPtr o = RecordValues::dbObject(object);
    if (!o || !o->Fields())
        return names;
    auto vars = OP_Expressions::create();
    OP_Lib::OP_GetListOfVariablesM(o->Fields(), vars, false, false);
    for (const OP_ExpressionPtr& v : *vars)
        names << OP_Expression::textOf(v);
    return names;
}

// Opens through the engine's database, because the result has to be a recordset that an editor can
// bind or whose fields are data members. The cast can give null, so callers test the pointer
// before Eof.
std::shared_ptr<QX_IRecordset> saleOpenSql(const QString& sql)
{
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        rt::raise(rt::errObjectNotSet, QStringLiteral("clsEditSale::mFields_DataChanged"), QStringLiteral("No database open"));
    auto query = DB_Query::create();
    query->setSql(sql);
    return std::dynamic_pointer_cast<QX_IRecordset>(database->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
}

// The sums of a sale's item columns, the sale as the parameter.
QString saleSumsSql(const QStringList& sums)
{
    // With both summed columns this gives "SELECT Sum(Itm_Amount), Sum(Itm_Tax_Amount) FROM
    // SaleItem WHERE Sale=?". The select list keeps the order of sums, and saleSums relies on that
    // when it reads column i for sums[i].
    QStringList select;
    for (const QString& column : sums)
        select << QStringLiteral("Sum(") + column + QLatin1Char(')');
    return QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM SaleItem WHERE Sale=?");
}

// The item columns whose sums a sale's own columns of the same name hold.
QStringList saleSummedColumns()
{
    // A column counts when both the item's and the sale's object list it. The order is fixed,
    // goods before tax, and it carries through to the select list and the parameters of the
    // update.
    const QStringList itemColumns = saleObjectVariables(QStringLiteral("SaleItem"));
    const QStringList saleColumns = saleObjectVariables(QStringLiteral("Sale"));
    QStringList sums;
    for (const QString& column : {QStringLiteral("Itm_Amount"), QStringLiteral("Itm_Tax_Amount")})
        if (itemColumns.contains(column, Qt::CaseInsensitive) && saleColumns.contains(column, Qt::CaseInsensitive))
            sums << column;
    return sums;
}

// The sums of a sale's items (saleSumsSql of sums), each kept to the runtime's four decimals: a sum
// of cents carries no binary remainder. Sets goods (Itm_Amount) and goodsTax (Itm_Tax_Amount).
QVector<double> saleSums(const QStringList& sums, const QString& sql, const rt::Variant& sale, std::optional<double>& goods,
                         std::optional<double>& goodsTax)
{
    // A column missing from sums leaves its optional unset, which is how a caller tells "not
    // summed" from a sum of zero. The returned list follows the order of sums.
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("clsEditSale::ItemsChanged"), QStringLiteral("No database open"));
    QVector<double> out;
    const auto rs = db->OpenRecordset(sql, dao::Params{sale}, dao::dbOpenSnapshot);
    for (int i = 0; i < sums.size(); ++i) {
        // For example, 0.1 + 0.2 arrives from binary addition as 0.30000000000000004 and leaves
        // here as 0.3. A Null sum, which SQL gives for a sale without items, goes through
        // RecordValues::number like any other value.
        const double total = rt::Currency::fromDouble(RecordValues::number(rs->Eof() ? rt::Variant::null() : rs->value(i))).toDouble();
        (RecordValues::same(sums[i], QStringLiteral("Itm_Amount")) ? goods : goodsTax) = total;
        out << total;
    }
    rs->Close();
    return out;
}

void saleSendCommand(const QString& command, const QString& parameter)
{
    // Without a handler the command is dropped silently, so records can be saved where no window
    // is there to refresh.
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

// The engine's editor under a part editor (the library's editors hold it in their storage).
std::shared_ptr<ObjGeneral> salePartStorage(const std::shared_ptr<QX_IAppObject>& editor)
{
    // A customer editor wraps its storage one level deeper than the other library editors, hence
    // the separate case. An editor that is neither kind is tried as the engine's own class, and
    // null means there is no storage to reach.
    if (const auto person = std::dynamic_pointer_cast<clsEditCustomer>(editor))
        return person->mObj ? person->mObj->Inner() : nullptr;
    if (const auto record = std::dynamic_pointer_cast<clsObjGeneral>(editor))
        return record->Inner();
    return std::dynamic_pointer_cast<ObjGeneral>(editor);
}

}  // namespace

// A new editor has storage for the Sale entity but no members until Bind. Publishing the styles
// and reading the tax rate each run on their own, so a failure in either still leaves an editor
// that can be used.
clsEditSale::clsEditSale() : mObj(clsObjGeneral::create())
{
    mObj->setProtected(rt::Collection::create(rt::Collection::Policy::Lenient));
    mObj->setEntName(QStringLiteral("Sale"));
    rt::tryRun([] { PublishStyles(); });
    rt::tryRun([] { clsEditSaleItem::TaxRate(); });
}

// The member collections are shared and may outlive the editor, so both handlers are taken off
// them here.
clsEditSale::~clsEditSale()
{
    changed_.disconnect();
    relayed_.disconnect();
}

// Rounds to the cent with exact halves going to the even cent, working on whole ten-thousandths so
// that binary fractions do not decide a half. 2.345 becomes 23450, cents 234 with rest 50, and
// stays 2.34 because 234 is even; 2.355 gives 235 with rest 50 and becomes 2.36. Negative amounts
// mirror positive ones, so -2.355 gives -2.36.
double clsEditSale::RoundAmount(double value)
{
    const std::int64_t scaled = rt::Currency::fromDouble(value).scaled;  // 4 decimals
    std::int64_t cents = scaled / 100;
    const std::int64_t rest = scaled % 100;  // same sign as scaled
    const std::int64_t half = rest < 0 ? -rest : rest;
    // The remainder of an odd negative number is -1 in C++, so the test is against zero and not
    // against 1.
    if (half > 50 || (half == 50 && cents % 2 != 0))
        cents += rest < 0 ? -1 : 1;
    return double(cents) / 100.0;
}

// The setStyle calls in this class use these names without the "Style:" prefix.
void clsEditSale::PublishStyles()
{
    const int yellow = RecordValues::rgb(255, 255, 200);
    auto plain = rt::Collection::create();
    plain->Add(rt::Variant(yellow), QStringLiteral("BackColor"));
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("Style:Yellow"), plain);
    auto bold = rt::Collection::create();
    bold->Add(rt::Variant(yellow), QStringLiteral("BackColor"));
    bold->Add(rt::Variant(true), QStringLiteral("FontBold"));
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("Style:YellowBold"), bold);
}

// Null before Bind as well as for a column that is not among the fields. Most rules use a null
// result as the sign that the column is not there and skip their work.
QX_DataMemberPtr clsEditSale::member(const QString& name) const { return mFields ? mFields->item(name) : nullptr; }

bool clsEditSale::InsertMode() { return mObj->InsertMode(); }
rt::CollectionPtr clsEditSale::CommandsList() { return mObj->CommandsList(); }
void clsEditSale::Delete() { mObj->Delete(); }

// ---- Binding -----------------------------------------------------------------------------------------

void clsEditSale::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                       const std::shared_ptr<QX_IRecordset>& rs)
{
    // Everything from an earlier binding goes first, so that no handler or part still points at
    // the previous members.
    changed_.disconnect();
    relayed_.disconnect();
    parts_.clear();
    item_ = nullptr;
    mObj->Bind(desc, fieldsList, rs);
    mFields = mObj->Fields();
    // Without members the editor stays unwired: it gets no parts, relay or change rules.
    if (!mFields)
        return;
    rt::tryRun([&] { SetEquipmentLookup(); });
    // VAT_Amount among the members is the sign that item columns are edited in the sale itself.
    // The item editor then works on the sale's own storage, so its rules and the sale's read and
    // write the same members.
    if (member(QStringLiteral("VAT_Amount"))) {
        item_ = clsEditSaleItem::create();
        item_->BindEmbedded(mObj, desc);
    }
    // Has to come before the relay is built, because the relay picks its members from the parts.
    BindParts(fieldsList, rs);

    // The relay: each member's first owning part, or the sale itself.
    mFields2_ = QX_DataMembers::create();
    // Position i of mFields2_ stands for the same column as position i of mFields. Members count
    // from 1 and owns from 0, so the third member is checked in owns[2] and taken from
    // part.fields->item(3).
    for (int i = 1; i <= mFields->Count(); ++i) {
        QX_DataMemberPtr shown = mFields->item(i);
        for (const Part& part : parts_)
            if (i - 1 < part.owns.size() && part.owns[i - 1] && part.fields && part.fields->item(i)) {
                shown = part.fields->item(i);
                break;
            }
        mFields2_->Add(shown, QString());
    }
    // The handlers hold a weak pointer, since a strong one would keep the editor alive through its
    // own member collections. shared_from_this also requires that the editor is already owned by a
    // shared pointer, as one made with create is.
    std::weak_ptr<clsEditSale> self = std::static_pointer_cast<clsEditSale>(shared_from_this());
    relayed_ = mFields2_->RefreshScreen.connect([self](const QX_DataMemberPtr& m) {
        if (auto s = self.lock())
            s->mFields2_RefreshScreen(m);
    });
    // Connected after the parts and lookups are set up, so changes made to the sale's members
    // during binding do not set off the change rules.
    changed_ = mFields->DataChanged.connect([self](const QX_DataMemberPtr& m) {
        if (auto s = self.lock())
            s->mFields_DataChanged(m);
    });

    for (const char* name : {"Disc_Amount", "Amount", "Tax_Amount"})
        if (const QX_DataMemberPtr m = member(QLatin1String(name)))
            m->setStyle(QStringLiteral("Yellow"));
    if (const QX_DataMemberPtr m = member(QStringLiteral("Ttl_Amount")))
        m->setStyle(QStringLiteral("YellowBold"));
}

// Gives each column that is not the sale's own to the parents whose objects list it, and creates
// an editor for every parent that gets at least one. A column found in two parents belongs to
// both: Mirror writes to each, while the relay shows the first.
void clsEditSale::BindParts(const OP_ExpressionsPtr& fieldsList, const std::shared_ptr<QX_IRecordset>& rs)
{
    const auto parents = QX_LibGlobals::QX_Parents();
    const auto saleParents = parents ? parents->item(QStringLiteral("Sale")) : nullptr;
    if (!saleParents)
        return;
    // The entity names are loaded on first need. If loading fails the list stays empty, isEntity
    // answers false for every name, and the sale is edited without parts.
    auto& state = LibraryState::instance();
    if (!state.EntityNames)
        rt::tryRun([] { modGlobals::LoadEntityNames(); });
    auto isEntity = [&](const QString& name) {
        if (!state.EntityNames)
            return false;
        for (const rt::Variant& e : *state.EntityNames)
            if (RecordValues::same(e.toString(), name))
                return true;
        return false;
    };

    struct Parent {
        QString name;
        QStringList variables;
        QStringList columns;
    };
    std::vector<Parent> kept;
    for (int i = 1; i <= saleParents->Count(); ++i) {
        const QX_FieldPtr f = saleParents->item(i);
        const QString name = f ? f->Name() : QString();
        // A parent has to be a known entity with a database object, and the sale does not become a
        // part of itself.
        if (name.isEmpty() || RecordValues::same(name, QStringLiteral("Sale")) || !isEntity(name) || !RecordValues::dbObject(name))
            continue;
        kept.push_back({name, saleObjectVariables(name), {}});
    }
    // The sale's own columns stay with the sale even when a parent has a column of the same name,
    // such as a key that both tables hold.
    const QStringList own = saleObjectVariables(QStringLiteral("Sale"));
    for (int i = 1; i <= mFields->Count(); ++i) {
        const QString name = mFields->item(i)->Name();
        if (own.contains(name, Qt::CaseInsensitive))
            continue;
        for (Parent& p : kept)
            if (p.variables.contains(name, Qt::CaseInsensitive))
                p.columns << name;
    }

    const auto app = QX_LibGlobals::QX_Application();
    for (const Parent& p : kept) {
        if (p.columns.isEmpty() || !app)
            continue;
        // For the entity Equipment with the column Equip_Name the text is "get (Equipment
        // Details(Equip_Name)) @()".
        const QString text = QStringLiteral("get (") + p.name + QStringLiteral(" Details(") + p.columns.join(QStringLiteral(", ")) +
                             QStringLiteral(")) @()");
        const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(text));
        const auto editor = std::dynamic_pointer_cast<QX_IAppObject>(app->CreateObject(QStringLiteral("GetAppObject"), desc));
        if (!editor)
            continue;
        // The part gets the same field list and recordset as the sale, so its members stand at the
        // same positions. The relay, Mirror and CopyPartStates all pair members by position and
        // depend on this.
        editor->Bind(desc, fieldsList, rs);
        Part part;
        part.entity = p.name;
        part.editor = editor;
        part.fields = editor->Fields();
        part.owns.fill(false, mFields->Count());
        for (int i = 1; i <= mFields->Count(); ++i)
            part.owns[i - 1] = p.columns.contains(mFields->item(i)->Name(), Qt::CaseInsensitive);
        parts_.push_back(part);
    }
}

// Copies from the parts to the sale, the opposite direction to Mirror. It runs after the parts
// have entered edit or new mode, because that is when their members take on their values and their
// editable and mandatory states.
void clsEditSale::CopyPartStates()
{
    for (const Part& part : parts_) {
        for (int i = 1; i <= mFields->Count() && i - 1 < part.owns.size(); ++i) {
            if (!part.owns[i - 1] || !part.fields)
                continue;
            // Each member is copied on its own, so one that fails does not hold back the others.
            rt::tryRun([&] {
                const QX_DataMemberPtr from = part.fields->item(i);
                const QX_DataMemberPtr to = mFields->item(i);
                to->setValue(from->Value());
                to->setStyle(from->Style());
                to->setIsError(from->isError());
                to->setIsUpdateable(from->isUpdateable());
                to->setIsMandatory(from->isMandatory());
            });
        }
    }
}

// Passes a part member's refreshed state on to the sale's member of the same name, which is the
// one this editor exposes.
void clsEditSale::mFields2_RefreshScreen(const QX_DataMemberPtr& Field)
{
    // The refresh at the end of the copy can raise this same signal again, and the flag stops that
    // second round.
    if (relaying_ || !Field)
        return;
    const QX_DataMemberPtr to = member(Field->Name());
    // For a column without an owning part the relay holds the sale's own member, so there is
    // nothing to copy.
    if (!to || to == Field)
        return;
    relaying_ = true;
    rt::tryRun([&] {
        to->setValue(Field->Value());
        to->setStyle(Field->Style());
        to->setIsError(Field->isError());
        to->setIsUpdateable(Field->isUpdateable());
        to->setIsMandatory(Field->isMandatory());
        to->RefreshScreen();
    });
    // Reached even when the copy fails, because tryRun keeps the error in. Otherwise one failure
    // would switch the relay off for good.
    relaying_ = false;
}

// Runs at binding, at the start of an edit or a new sale, and whenever the customer changes, since
// the lists depend on the customer. For customer 42 the name list reads "Get (Equip_Name)
// @Customer=42 by (Equip_Name)". The key is written as a whole number because Qt's default text
// for a double switches to an exponent after six digits: 1234567 would become 1.23457e+06.
void clsEditSale::SetEquipmentLookup()
{
    const QX_DataMemberPtr customer = member(QStringLiteral("Customer"));
    // The customer's key goes into the enquiry as a number: nothing typed can change its text.
    const QString key = customer && RecordValues::hasValue(customer->Value()) ? QString::number(qint64(RecordValues::number(customer->Value())))
                                                                   : QStringLiteral("Null");
    if (const QX_DataMemberPtr name = member(QStringLiteral("Equip_Name"))) {
        // The name is opened for typing because choosing it is a way of choosing the equipment:
        // EquipmentChosen looks up the key from the customer and the name.
        name->setIsUpdateable(true);
        name->setSelectDesc(std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
            QStringLiteral("Get (Equip_Name) @Customer=") + key + QStringLiteral(" by (Equip_Name)"))));
    }
    // The equipment itself is chosen among the same customer's, shown with their names: every
    // customer's equipment by bare number is no choice a user can make.
    if (const QX_DataMemberPtr equipment = member(QStringLiteral("Equipment")); equipment && customer)
        equipment->setSelectDesc(std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
            QStringLiteral("get (Equipment Details (Equip_Name)) @(Customer=") + key + QStringLiteral(")"))));
    // The date is written to the equipment's row, so it can be typed only while an equipment is
    // chosen.
    if (const QX_DataMemberPtr next = member(QStringLiteral("Next_Inspection"))) {
        const QX_DataMemberPtr equipment = member(QStringLiteral("Equipment"));
        next->setIsUpdateable(equipment && !Proc::IsBlank(equipment->Value()));
    }
}

// ---- Commands ----------------------------------------------------------------------------------------

void clsEditSale::Edit()
{
    // The sale enters edit mode before its parts, and the states are copied last, so that in the
    // columns a part owns the part's state replaces the one the sale's storage gave.
    mObj->Edit();
    for (const Part& part : parts_)
        part.editor->Edit();
    CopyPartStates();
    // A date typed during an earlier edit that was not saved must not be written with this one.
    inspectionChanged_ = false;
    // Each step runs on its own, so a failing lookup does not keep the item editor out of edit
    // mode.
    rt::runIgnoringErrors({
        [&] {
            if (const QX_DataMemberPtr m = member(QStringLiteral("Salesperson")))
                m->setIsUpdateable(true);
        },
        [&] { SetEquipmentLookup(); },
        [&] {
            if (item_)
                item_->Edit();
        },
    });
}

void clsEditSale::AddNew(const rt::CollectionPtr& Defaults)
{
    // The storage starts the record with the caller's defaults first. The values set below come
    // after it and win over a default for the same column.
    mObj->AddNew(Defaults);
    inspectionChanged_ = false;
    // The clock is read once, so date and time cannot fall on different sides of midnight. The
    // whole part of the serial is the day and the fraction the time: 45000.75 gives day 45000 and
    // 0.75, which is 18:00.
    const double now = rt::HostServices::clock().now().serial;
    // The start values go to the columns a window does not show as well, as the details window's.
    auto set = [&](const char* name, const rt::Variant& value) {
        if (const QX_DataMemberPtr m = mObj->StartMember(QLatin1String(name)))
            m->setValue(value);
    };
    // The order matters although each step may fail alone. The equipment is preset before the
    // parts start, so a part for it can load the preset row, and the parts' states are copied once
    // all of them are ready.
    rt::runIgnoringErrors({
        [&] { set("Sale", rt::Variant::null()); },
        [&] { set("Sale_Date", rt::Variant::date(std::floor(now))); },
        [&] { set("Sale_Time", rt::Variant::date(now - std::floor(now))); },
        [&] {
            if (const QX_DataMemberPtr m = member(QStringLiteral("Salesperson"))) {
                m->setValue(NewRecordDefaults::UserValue(QStringLiteral("Salesperson")));
                m->setIsUpdateable(true);
            }
            set("Staff", NewRecordDefaults::UserValue(QStringLiteral("Staff")));
        },
        [&] { set("Sale_Status", rt::Variant(QStringLiteral("Sale"))); },
        [&] { SetEquipmentLookup(); },
        [&] {
            // Equipment is filled in when the customer has exactly one. With none or several the
            // choice is left to the user.
            const QX_DataMemberPtr equipment = member(QStringLiteral("Equipment"));
            const QX_DataMemberPtr customer = member(QStringLiteral("Customer"));
            if (!equipment || !customer)
                return;
            const QString criteria = QStringLiteral("Customer = ") + OP_Lib::OP_DataMemberToSQL(customer);
            if (RecordValues::number(QX_Lib::QXLookup(QStringLiteral("Count(*)"), QStringLiteral("Equipment"), criteria)) == 1)
                equipment->setValue(QX_Lib::QXLookup(QStringLiteral("Equipment"), QStringLiteral("Equipment"), criteria));
        },
        [&] {
            for (const Part& part : parts_) {
                // The sale's column named like the entity holds the parent's key, and it decides
                // the part's mode. A blank key starts a new parent, whose key Update later brings
                // back to the sale; a key already given opens the existing parent and loads its
                // row.
                const QX_DataMemberPtr key = member(part.entity);
                if (!key)
                    continue;
                if (Proc::IsBlank(key->Value())) {
                    part.editor->AddNew(nullptr);
                } else {
                    part.editor->Edit();
                    rt::tryRun([&] { LoadPartRow(part, key); });
                }
            }
        },
        [&] { CopyPartStates(); },
        [&] {
            if (item_)
                item_->AddNew(nullptr);
        },
    });
}

// The parent's row of the sale's key, into the part's members: a new sale's window has no row of its
// own to read it from, and the part's write must find that row.
void clsEditSale::LoadPartRow(const Part& part, const QX_DataMemberPtr& key)
{
    const auto db = QX_LibGlobals::QX_DB();
    const std::shared_ptr<ObjGeneral> inner = salePartStorage(part.editor);
    // The entity name goes into the statement as both table and key column, so it has to be a
    // plain name. If anything needed here is absent, the part stays as its own Edit left it.
    if (!db || !inner || !part.fields || !DB_Object::isPlainName(part.entity))
        return;
    const auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + part.entity + QStringLiteral(" WHERE ") + part.entity +
                                          QLatin1Char('=') + OP_Lib::OP_DataMemberToSQL(key),
                                      dao::dbOpenSnapshot);
    if (!rs->Eof()) {
        // Columns are matched by name, and those the part has no member for are passed over.
        for (int c = 0; c < rs->Fields()->Count(); ++c)
            if (const QX_DataMemberPtr m = part.fields->item(rs->Fields()->Item(c)->Name()))
                m->setValue(rs->value(c));
    }
    rs->Close();
    // Rebuilt after the values are in, so the old values describe the loaded row and not the empty
    // members from before. If no row was found, they are taken from the members as they stand. For
    // a repeated name the first member counts.
    inner->Old_Values = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (int i = 1; i <= part.fields->Count(); ++i)
        if (const QX_DataMemberPtr m = part.fields->item(i); m && !inner->Old_Values->Exists(m->Name()))
            inner->Old_Values->Add(m->Value(), m->Name());
}

// Saves in the order refund check, parents, sale, inspection date. Each step needs what the one
// before it settled.
void clsEditSale::Update()
{
    // Raises before anything is written, so a refused refund leaves the parents untouched too.
    CheckRefund();
    for (const Part& part : parts_) {
        part.editor->Update();
        // A new parent's allocated key reaches the sale.
        const QX_DataMemberPtr key = member(part.entity);
        const QX_DataMemberPtr written = part.fields ? part.fields->item(part.entity) : nullptr;
        if (key && written)
            key->setValue(written->Value());
        // Asks for a refresh of the parent's data. A failure here does not stop the save.
        rt::tryRun([&] { saleSendCommand(QStringLiteral("cmdRefreshData"), part.entity); });
    }
    mObj->Update();
    // Follows the sale's own write, because WriteInspection needs the sale's key and compares it
    // with the highest stored one. If the sale's write raises, the flag stays set and the next
    // attempt still writes the date.
    if (inspectionChanged_) {
        rt::tryRun([&] { WriteInspection(); });
        inspectionChanged_ = false;
    }
}

// Recalculates a stored sale from its items: it sums them, opens the sale's row in a temporary
// editor, sets the sums and lets the change rules derive the rest. Nothing happens without a sale
// key, without the item object or when the sale's row does not exist.
void clsEditSale::ItemsChanged(const rt::Variant& sale, bool refreshWindows)
{
    if (!RecordValues::hasValue(sale) || !RecordValues::dbObject(QStringLiteral("SaleItem")))
        return;
    // Fifteen digits keep a long key whole; with Qt's default of six, 1234567 would be written as
    // 1.23457e+06.
    const QString criteria = QStringLiteral("Sale=") + QString::number(RecordValues::number(sale), 'g', 15);
    // The goods and their tax: the sums of the sale's items, in one statement whose text does not
    // change from sale to sale (the sale given as its parameter), so that it is prepared once.
    const QStringList sums = saleSummedColumns();
    std::optional<double> goods, goodsTax;
    if (sums.isEmpty())
        return;
    saleSums(sums, saleSumsSql(sums), rt::Variant(RecordValues::number(sale)), goods, goodsTax);
    if (!goods && !goodsTax)
        return;

    // The sale's own editor over its row, so that its amounts follow the goods as its rules make them
    // follow goods typed in its window; only the sale's storage writes (a refund is checked when the
    // user saves the sale itself).
    const auto rs = saleOpenSql(QStringLiteral("SELECT * FROM Sale WHERE ") + criteria);
    if (!rs || rs->Eof())
        return;
    // Bound to the row alone, with neither description nor field list, and switched to edit mode
    // before any value is set.
    const auto editor = create();
    editor->Bind(nullptr, nullptr, rs);
    editor->Edit();
    // Gives null when the sum is absent or the sale has no such member, so the caller knows
    // whether there is a change to announce.
    auto set = [&](const char* name, std::optional<double> value) -> QX_DataMemberPtr {
        const QX_DataMemberPtr m = value ? editor->member(QLatin1String(name)) : nullptr;
        if (m)
            m->setValue(rt::Variant(*value));
        return m;
    };
    set("Itm_Tax_Amount", goodsTax);
    // The tax is set before this without RefreshData, so when the goods start the rules here both
    // new sums are in place. Were the goods announced first, the sale's tax would be worked out
    // from the old item tax.
    if (const QX_DataMemberPtr m = set("Itm_Amount", goods))
        m->RefreshData();
    editor->mObj->Update();
    if (refreshWindows)
        rt::tryRun([] { saleSendCommand(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Sale")); });
}

// Builds the statements for writing many sales without an editor for each. Any early return before
// direct_ is set leaves Write on the slower way through ItemsChanged.
void clsEditSale::ItemsTotals::Prepare()
{
    // Set first, so a preparation that ends early is not repeated for each sale.
    prepared_ = true;
    direct_ = false;
    const DB_ObjectPtr saleObject = RecordValues::dbObject(QStringLiteral("Sale"));
    const auto db = QX_LibGlobals::QX_DB();
    if (!db || !saleObject || !saleObject->Fields() || !RecordValues::dbObject(QStringLiteral("SaleItem")))
        return;
    sums_ = saleSummedColumns();
    if (sums_.isEmpty()) {
        direct_ = true;  // nothing to write, as ItemsChanged writes nothing
        return;
    }
    // The members a sale's editor has: the columns of the sale's table.
    QStringList members;
    {
        // The condition is false for every row, so the table's column names come back without any
        // data.
        const auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Sale WHERE 1=0"), dao::dbOpenSnapshot);
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            members << rs->Fields()->Item(i)->Name();
        rs->Close();
    }
    const auto has = [&](const QString& name) { return members.contains(name, Qt::CaseInsensitive); };
    // The item's own rules on the sale's members, and summed columns the table lacks, stay the editor's.
    if (has(QStringLiteral("VAT_Amount")))
        return;
    for (const QString& column : sums_)
        if (!has(column))
            return;
    const bool goodsSummed = sums_.contains(QStringLiteral("Itm_Amount"), Qt::CaseInsensitive);
    // Matches the editor's behaviour: there the rules start from a change of the goods, and they
    // do nothing in a sale without an Amount column.
    rules_ = goodsSummed && has(QStringLiteral("Amount"));
    // A pattern of which amount columns the table has. Write copies it for each sale and fills in
    // that sale's figures.
    shape_ = GoodsAmounts();
    shape_.hasItmTax = has(QStringLiteral("Itm_Tax_Amount"));
    shape_.hasTax = has(QStringLiteral("Tax_Amount"));
    shape_.hasDisc = has(QStringLiteral("Disc_Amount"));
    shape_.hasTotal = has(QStringLiteral("Ttl_Amount"));

    sumsSql_ = saleSumsSql(sums_);
    // The order of this list is the order of the parameters: the sums, Amount, Tax_Amount,
    // Disc_Amount, Ttl_Amount, the stamps and last the key. Write appends its values in the same
    // order, so a column added or moved here has to be added or moved there as well.
    QStringList sets;
    for (const QString& column : sums_)
        sets << column + QStringLiteral("=?");
    // The columns read back are what the rules need beyond the sums: the discount level, the tax
    // subject and the present tax. The item tax joins them when the sale has that column but it is
    // not summed.
    read_.clear();
    if (rules_) {
        for (const QString& column : {QStringLiteral("DiscLevel"), QStringLiteral("TaxSubject"), QStringLiteral("Tax_Amount")})
            if (has(column))
                read_ << column;
        if (shape_.hasItmTax && !sums_.contains(QStringLiteral("Itm_Tax_Amount"), Qt::CaseInsensitive))
            read_ << QStringLiteral("Itm_Tax_Amount");
        sets << QStringLiteral("Amount=?");
        for (const QString& column : {QStringLiteral("Tax_Amount"), QStringLiteral("Disc_Amount"), QStringLiteral("Ttl_Amount")})
            if (has(column))
                sets << column + QStringLiteral("=?");
    }
    // The key stands first so that the select list is not empty when read_ is. The columns of
    // read_ therefore begin at position 1.
    rowSql_ = QStringLiteral("SELECT Sale") + (read_.isEmpty() ? QString() : QStringLiteral(", ") + read_.join(QStringLiteral(", "))) +
              QStringLiteral(" FROM Sale WHERE Sale=?");
    // The stamps an editor's write gives: each column of the sale's object whose field is a stamp.
    stamps_.clear();
    const auto dictionary = QX_LibGlobals::QX_Fields();
    for (const OP_ExpressionPtr& f : *saleObject->Fields()) {
        const QString name = OP_Expression::textOf(f);
        // The probe shows only whether the field is a stamp, and its value is thrown away; Write
        // takes a new one for each sale.
        const QX_FieldPtr field = dictionary ? dictionary->item(name) : nullptr;
        rt::Variant probe;
        if (!field || !ObjGeneral::StampOf(field, probe) || !DB_Object::isSafeName(name))
            continue;
        stamps_ << field;
        sets << DB_Object::sqlName(name) + QStringLiteral("=?");
    }
    updateSql_ = QStringLiteral("UPDATE Sale SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE Sale=?");
    // Set last, so direct writing is used only once all the statements are complete.
    direct_ = true;
}

// Writes one sale's totals: sums its items, reads the row's discount and tax settings, derives the
// amounts and updates the row in a single statement.
void clsEditSale::ItemsTotals::Write(const rt::Variant& sale)
{
    if (!RecordValues::hasValue(sale))
        return;
    if (!prepared_)
        Prepare();
    if (!direct_) {
        // Windows are not told to refresh on this way, and the direct way sends no refresh command
        // either.
        ItemsChanged(sale, false);
        return;
    }
    if (sums_.isEmpty())
        return;
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("clsEditSale::ItemsChanged"), QStringLiteral("No database open"));
    const rt::Variant key(RecordValues::number(sale));
    const auto value = [](std::optional<double> v) { return v ? rt::Variant(*v) : rt::Variant::null(); };
    const auto amountOf = [](const rt::Variant& v) { return RecordValues::hasValue(v) ? std::optional<double>(v.toDouble()) : std::nullopt; };

    // A copy, so that one sale's figures do not carry over into the next.
    GoodsAmounts amounts = shape_;
    dao::Params params;
    // The call is evaluated once, before the loop. It also fills goods and goodsTax, which the
    // rules use below, while the loop adds the sums as the first parameters.
    for (const double total : saleSums(sums_, sumsSql_, key, amounts.goods, amounts.goodsTax))
        params << rt::Variant(total);
    // The sale's row: gone, nothing is written.
    rt::Variant taxNow;
    {
        const auto rs = db->OpenRecordset(rowSql_, dao::Params{key}, dao::dbOpenSnapshot);
        if (rs->Eof()) {
            rs->Close();
            return;
        }
        // Value i + 1 belongs to read_[i] because the key comes first. A tax subject of 0 means
        // exempt, while a Null one is taxed as usual. The last branch can only be the item tax,
        // the one other column Prepare puts in the list.
        for (int i = 0; i < read_.size(); ++i) {
            const rt::Variant v = rs->value(i + 1);
            const QString& column = read_[i];
            if (RecordValues::same(column, QStringLiteral("DiscLevel")))
                amounts.discLevel = RecordValues::number(v);
            else if (RecordValues::same(column, QStringLiteral("TaxSubject")))
                amounts.taxExempt = RecordValues::hasValue(v) && RecordValues::number(v) == 0;
            else if (RecordValues::same(column, QStringLiteral("Tax_Amount")))
                taxNow = v;
            else
                amounts.goodsTax = amountOf(v);
        }
        rs->Close();
    }
    if (rules_) {
        // The general rate is needed only where the sale has no item tax to take a proportion of.
        if (!amounts.hasItmTax)
            amounts.taxRate = clsEditSaleItem::TaxRate();
        amounts.tax = amountOf(taxNow);
        // The tax is not to be kept, since here the goods have moved and not a typed tax.
        FollowGoods(amounts, false);
        params << value(amounts.amount);
        // A tax not set keeps what the row holds.
        if (amounts.hasTax)
            params << (amounts.taxSet ? value(amounts.tax) : taxNow);
        if (amounts.hasDisc)
            params << value(amounts.disc);
        if (amounts.hasTotal)
            params << value(amounts.total);
    }
    QStringList stampNames;
    QVector<rt::Variant> stampValues;
    // Stamps are taken at the moment of writing and added in the order in which Prepare put them
    // in the statement.
    for (const auto& field : stamps_) {
        rt::Variant stamp;
        ObjGeneral::StampOf(field, stamp);
        stampNames << field->Name();
        stampValues << stamp;
        params << stamp;
    }
    // Comes before the update, so an error raised here leaves the row as it was.
    QX_Lib::QX_CheckFieldSizes(QStringLiteral("Sale"), stampNames, stampValues);
    params << key;
    // With dbFailOnError a failed update raises an error instead of passing unnoticed.
    db->Execute(updateSql_, params, dao::dbFailOnError);
}

// Applies to sales with the status Refund. The amount is the sum of the stored items where items
// have an Amount column, and otherwise the sale's own Amount.
void clsEditSale::CheckRefund()
{
    const QX_DataMemberPtr status = member(QStringLiteral("Sale_Status"));
    if (!status || !RecordValues::same(RecordValues::text(status->Value()), QStringLiteral("Refund")))
        return;
    double amount = 0;
    const DB_ObjectPtr items = RecordValues::dbObject(QStringLiteral("SaleItem"));
    if (items && saleObjectVariables(QStringLiteral("SaleItem")).contains(QStringLiteral("Amount"), Qt::CaseInsensitive)) {
        const QX_DataMemberPtr key = member(QStringLiteral("Sale"));
        rt::tryRun([&] {
            amount = RecordValues::number(QX_Lib::QXLookup(QStringLiteral("Sum(Amount)"), QStringLiteral("SaleItem"),
                                                 QStringLiteral("Sale=") + (key ? OP_Lib::OP_DataMemberToSQL(key) : QStringLiteral("Null"))));
        });
    } else if (const QX_DataMemberPtr own = member(QStringLiteral("Amount"))) {
        amount = RecordValues::number(own->Value());
    }
    // Zero and negative amounts pass, so -25 or 0 can be saved as a refund while 10 is refused.
    if (amount > 0)
        rt::raise(18771, QStringLiteral("clsEditSale::Update"), QStringLiteral("Amount may not be positive for a refund transaction"));
}

// The equipment's next inspection follows the date typed in its latest sale; written with the sale,
// so that a cancelled edit leaves the equipment as it was.
void clsEditSale::WriteInspection()
{
    // Needs the date, the equipment and a stored sale key; if one is absent the equipment is left
    // alone.
    const QX_DataMemberPtr next = member(QStringLiteral("Next_Inspection"));
    const QX_DataMemberPtr equipment = member(QStringLiteral("Equipment"));
    const QX_DataMemberPtr key = member(QStringLiteral("Sale"));
    if (!next || !equipment || !key || Proc::IsBlank(equipment->Value()) || Proc::IsBlank(key->Value()))
        return;
    const rt::Variant latest = QX_Lib::QXLookup(QStringLiteral("MAX(Sale)"), QStringLiteral("Sale"),
                                                QStringLiteral("Equipment=") + OP_Lib::OP_DataMemberToSQL(equipment));
    // The highest key counts as the latest sale. If that is 131, saving sale 120 again changes
    // nothing, while saving 131 itself writes its date.
    if (!RecordValues::hasValue(latest) || RecordValues::number(key->Value()) < RecordValues::number(latest))
        return;
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        return;
    database->Execute(QStringLiteral("UPDATE Equipment SET Next_Inspection=") + OP_Lib::OP_DataMemberToSQL(next) +
                      QStringLiteral("\r\n WHERE Equipment=") + OP_Lib::OP_DataMemberToSQL(equipment));
    rt::tryRun([] { saleSendCommand(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Equipment")); });
}

// ---- Change rules ------------------------------------------------------------------------------------

void clsEditSale::mFields_DataChanged(const QX_DataMemberPtr& Field)
{
    // Runs for each change of a sale's member. The steps are wrapped one by one, so a failing
    // equipment lookup, for instance, does not keep the amounts from being worked out.
    if (!Field || !mFields)
        return;
    const QString name = Field->Name();
    rt::tryRun([&] { Mirror(Field); });
    // The embedded item's rules first: the sale's amounts start from the item amount they give.
    const QX_DataMemberPtr itemAmount = member(QStringLiteral("Itm_Amount"));
    // Kept as text before the item's rules run, to find out afterwards whether they moved the
    // goods.
    const QString before = itemAmount ? itemAmount->Value().toInvariantString() : QString();
    if (item_)
        rt::tryRun([&] { item_->mFields_DataChanged(Field); });
    if (RecordValues::same(name, QStringLiteral("Equip_Name")))
        rt::tryRun([&] { EquipmentChosen(true); });
    else if (RecordValues::same(name, QStringLiteral("Equipment")))
        rt::tryRun([&] { EquipmentChosen(false); });
    else if (RecordValues::same(name, QStringLiteral("Customer")))
        rt::tryRun([&] { SetEquipmentLookup(); });
    // If typing in another column made the item's rules move Itm_Amount from 100 to 120, the
    // sale's rules run as if Itm_Amount itself had been typed, because discount, tax and total
    // have to start from the new goods.
    const bool itemMoved = item_ && itemAmount && itemAmount->Value().toInvariantString() != before;
    rt::tryRun([&] { AmountRules(itemMoved && !RecordValues::same(name, QStringLiteral("Itm_Amount")) ? QStringLiteral("Itm_Amount") : name); });
    if (RecordValues::same(name, QStringLiteral("Next_Inspection")))
        inspectionChanged_ = true;
}

// Hands a change in the sale's member to every part that owns the column, finding it by position
// because parts and sale share the same order.
void clsEditSale::Mirror(const QX_DataMemberPtr& changed)
{
    int position = 0;
    for (int i = 1; i <= mFields->Count() && !position; ++i)
        if (RecordValues::same(mFields->item(i)->Name(), changed->Name()))
            position = i;
    if (!position)
        return;
    const QX_DataMemberPtr first = mFields->item(position);
    for (const Part& part : parts_) {
        if (position - 1 >= part.owns.size() || !part.owns[position - 1] || !part.fields)
            continue;
        rt::tryRun([&] {
            const QX_DataMemberPtr m = part.fields->item(position);
            m->setValue(first->Value());
            // Announces the value within the part, so that the part's own rules can follow it.
            // What they change comes back to the sale through the relay.
            m->RefreshData();
        });
    }
}

// By name, the key is first looked up among the customer's equipment; otherwise the key is the one
// just entered. Either way the equipment's row then fills the sale's members of the same names,
// the customer excepted.
void clsEditSale::EquipmentChosen(bool byName)
{
    const QX_DataMemberPtr equipment = member(QStringLiteral("Equipment"));
    if (!equipment)
        return;
    if (byName) {
        const QX_DataMemberPtr customer = member(QStringLiteral("Customer"));
        const QX_DataMemberPtr name = member(QStringLiteral("Equip_Name"));
        if (!customer || !name)
            return;
        equipment->setValue(QX_Lib::QXLookup(QStringLiteral("Equipment"), QStringLiteral("Equipment"),
                                             QStringLiteral("Customer=") + OP_Lib::OP_DataMemberToSQL(customer) +
                                                 QStringLiteral(" AND Equip_Name=") + OP_Lib::OP_DataMemberToSQL(name)));
    }
    // Wrapped as a whole, so the editable state of Next_Inspection below is still set when the row
    // cannot be read.
    rt::tryRun([&] {
        const auto rs = saleOpenSql(QStringLiteral("SELECT * FROM Equipment WHERE Equipment=") + OP_Lib::OP_DataMemberToSQL(equipment));
        if (!rs || rs->Eof())
            return;
        const QStringList columns = saleObjectVariables(QStringLiteral("Equipment"));
        for (int i = 1; i <= mFields->Count(); ++i) {
            const QX_DataMemberPtr m = mFields->item(i);
            // The sale's customer is the sale's own: the equipment does not move the sale to another.
            if (!columns.contains(m->Name(), Qt::CaseInsensitive) || RecordValues::same(m->Name(), QStringLiteral("Customer")))
                continue;
            rt::tryRun([&] {
                // A member can carry another name than its field. The recordset knows the column
                // by the field's name, so that one is used where there is a field.
                const QString field = m->Field() ? m->Field()->Name() : m->Name();
                if (const QX_DataMemberPtr value = rs->Fields()->item(field)) {
                    m->setValue(value->Value());
                    m->RefreshScreen();
                }
            });
        }
    });
    // The date can be typed only with an equipment chosen, and the window is refreshed to show the
    // new state.
    if (const QX_DataMemberPtr next = member(QStringLiteral("Next_Inspection"))) {
        next->setIsUpdateable(!Proc::IsBlank(equipment->Value()));
        next->RefreshScreen();
    }
}

// A missing column and an empty value both give no amount, which is not the same as zero: most
// calculations on it then give no result instead of a wrong one.
std::optional<double> clsEditSale::amountOf(const QString& name) const
{
    const QX_DataMemberPtr m = member(name);
    if (!m || !RecordValues::hasValue(m->Value()))
        return std::nullopt;
    return m->Value().toDouble();
}

// Columns the sale lacks are passed over, and no amount is stored as Null. The value is shown with
// RefreshScreen, not announced with the RefreshData that ItemsChanged uses to start the rules.
void clsEditSale::setAmount(const QString& name, std::optional<double> value)
{
    const QX_DataMemberPtr m = member(name);
    if (!m)
        return;
    m->setValue(value ? rt::Variant(*value) : rt::Variant::null());
    m->RefreshScreen();
}

// Works in two directions. A typed amount or discount leads back to the level: goods of 200 with
// item tax 40 and a typed amount of 150 give level 0.25, tax 30, discount 50 and total 180. A
// change of goods, level, tax subject or tax leads forward through FollowGoods. Other columns
// change nothing here.
void clsEditSale::AmountRules(const QString& changed)
{
    using Amount = std::optional<double>;
    auto has = [&](const char* name) { return bool(member(QLatin1String(name))); };
    // A difference exists only when both amounts do.
    auto minus = [](Amount a, Amount b) -> Amount { return a && b ? Amount(*a - *b) : std::nullopt; };
    const QString itm = QStringLiteral("Itm_Amount"), amount = QStringLiteral("Amount");

    // The level is the discounted share of the goods: an amount of 150 on goods of 200 gives 1 -
    // 0.75 = 0.25. If either amount is missing the level is cleared.
    auto stepH = [&] {
        if (!has("DiscLevel"))
            return;
        const Amount a = amountOf(amount), i = amountOf(itm);
        if (a && i && *i == 0)
            return;  // a division by zero leaves the level as it was
        setAmount(QStringLiteral("DiscLevel"), a && i ? Amount(1 - *a / *i) : std::nullopt);
    };
    auto stepT = [&] {
        if (RecordValues::same(changed, QStringLiteral("Tax_Amount")) || !has("Tax_Amount"))
            return;
        const Amount a = amountOf(amount);
        Amount tax;
        bool set = true;
        if (has("Itm_Tax_Amount")) {
            // The sale's tax is the item tax in the proportion of amount to goods, so tax 40 on
            // goods of 200 becomes 30 for an amount of 150. Goods of zero give no proportion, and
            // the tax is left as it was.
            const Amount t = amountOf(QStringLiteral("Itm_Tax_Amount")), i = amountOf(itm);
            if (t && a && i && *i == 0)
                set = false;
            else
                tax = t && a && i ? Amount(RoundAmount(*t * *a / *i)) : std::nullopt;
        } else {
            tax = a ? Amount(RoundAmount(clsEditSaleItem::TaxRate() * *a)) : std::nullopt;
        }
        // Checked after the calculation so that an exempt sale loses its tax even when the goods
        // are zero and the tax would otherwise have stayed.
        if (const QX_DataMemberPtr subject = member(QStringLiteral("TaxSubject")))
            if (RecordValues::hasValue(subject->Value()) && RecordValues::number(subject->Value()) == 0) {
                tax = std::nullopt;
                set = true;
            }
        if (set)
            setAmount(QStringLiteral("Tax_Amount"), tax);
    };
    // Money the chain derives is kept to the cent, so that the amounts shown add up: the discount
    // and the amount make the goods, the amount and the tax the total.
    auto cents = [](Amount a) -> Amount { return a ? Amount(RoundAmount(*a)) : std::nullopt; };
    // Comes last of the three steps because the total reads the tax that stepT has just set. An
    // empty tax counts as zero, but an empty amount leaves the total empty.
    auto stepK = [&] {
        const Amount a = amountOf(amount);
        if (has("Disc_Amount"))
            setAmount(QStringLiteral("Disc_Amount"), cents(minus(amountOf(itm), a)));
        if (!has("Ttl_Amount"))
            return;
        Amount total = a;
        if (has("Tax_Amount")) {
            const Amount t = amountOf(QStringLiteral("Tax_Amount"));
            total = a ? cents(Amount(t.value_or(0) + *a)) : std::nullopt;
        }
        setAmount(QStringLiteral("Ttl_Amount"), total);
        member(QStringLiteral("Ttl_Amount"))->setStyle(QStringLiteral("Yellow"));
    };

    // All the rules lead through Amount, so a sale without that column has nothing to derive.
    if (!has("Amount"))
        return;
    if (RecordValues::same(changed, QStringLiteral("Disc_Amount"))) {
        // The amount has to be set before the steps, since all three start from it. Goods of 200
        // with a typed discount of 20 give an amount of 180 and then a level of 0.1.
        rt::tryRun([&] { setAmount(amount, cents(minus(amountOf(itm), amountOf(QStringLiteral("Disc_Amount"))))); });
        rt::runIgnoringErrors({stepH, stepT, stepK});
    } else if (RecordValues::same(changed, amount)) {
        rt::runIgnoringErrors({stepH, stepT, stepK});
    } else if (RecordValues::same(changed, itm) || RecordValues::same(changed, QStringLiteral("DiscLevel")) ||
               RecordValues::same(changed, QStringLiteral("TaxSubject")) || RecordValues::same(changed, QStringLiteral("Tax_Amount"))) {
        // Collects the members into one structure, lets FollowGoods calculate and writes the
        // results back. A sale without a DiscLevel column counts as having no discount.
        GoodsAmounts goods;
        goods.hasItmTax = has("Itm_Tax_Amount");
        goods.hasTax = has("Tax_Amount");
        goods.hasDisc = has("Disc_Amount");
        goods.hasTotal = has("Ttl_Amount");
        rt::tryRun([&] {
            const QX_DataMemberPtr level = member(QStringLiteral("DiscLevel"));
            goods.discLevel = level ? RecordValues::number(level->Value()) : 0;
            goods.goods = amountOf(itm);
            if (goods.hasItmTax)
                goods.goodsTax = amountOf(QStringLiteral("Itm_Tax_Amount"));
            else
                goods.taxRate = clsEditSaleItem::TaxRate();
            goods.tax = amountOf(QStringLiteral("Tax_Amount"));
            const QX_DataMemberPtr subject = member(QStringLiteral("TaxSubject"));
            goods.taxExempt = subject && RecordValues::hasValue(subject->Value()) && RecordValues::number(subject->Value()) == 0;
            // A tax the user has just typed is kept and only enters the total.
            FollowGoods(goods, RecordValues::same(changed, QStringLiteral("Tax_Amount")));
            setAmount(amount, goods.amount);
            if (goods.taxSet)
                setAmount(QStringLiteral("Tax_Amount"), goods.tax);
            if (goods.hasDisc)
                setAmount(QStringLiteral("Disc_Amount"), goods.disc);
            if (goods.hasTotal) {
                setAmount(QStringLiteral("Ttl_Amount"), goods.total);
                member(QStringLiteral("Ttl_Amount"))->setStyle(QStringLiteral("Yellow"));
            }
        });
    }
}

// The calculation itself, on plain figures without members or database, so that the window and
// ItemsTotals::Write arrive at the same amounts. Goods of 80 with level 0.1 and item tax 16 give
// amount 72, tax 14.4, discount 8 and total 86.4. Without goods, amount, discount and total stay
// unset.
void clsEditSale::FollowGoods(GoodsAmounts& a, bool keepTax)
{
    using Amount = std::optional<double>;
    const auto cents = [](Amount v) -> Amount { return v ? Amount(RoundAmount(*v)) : std::nullopt; };
    a.amount = a.goods ? Amount(RoundAmount((1 - a.discLevel) * *a.goods)) : std::nullopt;
    // Tells the caller whether there is a new tax to store. It stays false for a kept tax, a sale
    // without a tax column and goods of zero; a.tax then still holds the tax passed in, and the
    // total counts it.
    a.taxSet = false;
    if (!keepTax && a.hasTax) {
        Amount tax;
        bool set = true;
        if (a.hasItmTax) {
            // Goods of nothing leave the tax as it was (no proportion to take).
            if (a.goodsTax && a.amount && a.goods && *a.goods == 0)
                set = false;
            else
                tax = a.goodsTax && a.amount && a.goods ? Amount(RoundAmount(*a.goodsTax * *a.amount / *a.goods)) : std::nullopt;
        } else {
            tax = a.amount ? Amount(RoundAmount(a.taxRate * *a.amount)) : std::nullopt;
        }
        // Overrides the case of zero goods above: an exempt sale has its tax cleared, and the
        // total then equals the amount.
        if (a.taxExempt) {
            tax = std::nullopt;
            set = true;
        }
        if (set) {
            a.tax = tax;
            a.taxSet = true;
        }
    }
    a.disc = a.hasDisc && a.goods && a.amount ? cents(Amount(*a.goods - *a.amount)) : std::nullopt;
    // Without a tax column the total is simply the amount.
    a.total = a.amount;
    if (a.hasTax)
        a.total = a.amount ? cents(Amount(a.tax.value_or(0) + *a.amount)) : std::nullopt;
}

// ---- Late binding ------------------------------------------------------------------------------------

const rt::MemberTable* clsEditSale::memberTable() const
{
    // Built on the first call and shared by all sale editors; the getters receive the instance
    // they are to read.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using E = clsEditSale;
        t.property<E>("mObj", [](E& s) { return rt::Variant(rt::ObjectPtr(s.mObj)); });
        // Before Bind there are no members, and the property then gives Nothing.
        t.property<E>("mFields", [](E& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<E>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
