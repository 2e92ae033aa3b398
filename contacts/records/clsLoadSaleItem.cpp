#include "contacts/records/clsLoadSaleItem.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/NewRecordDefaults.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsEditSaleItem.h"
#include "contacts/records/clsObjGeneral.h"
#include "contacts/records/modLoad.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_Field.h"
#include "platform/dao/Recordset.h"
#include <cmath>
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/TimedBatch.h"
#include "contacts/records/clsEditSale.h"
#include "platform/runtime/RuntimeError.h"
#include <QScopeGuard>

namespace Clientbook {

namespace {

const QString kLoadSaleItem = QStringLiteral("clsLoadSaleItem");

bool loadSaleBlank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::Contacts); }

// Binds an editor to the object (its members, without its rows).
void loadSaleBind(clsObjGeneral& editor, const QString& objectName)
{
    const DB_ObjectPtr object = RecordValues::dbObject(objectName);
    if (!object || !QX_LibGlobals::DB_Database())
        rt::raise(9899, kLoadSaleItem + QStringLiteral("::Bind"), QStringLiteral("DB_Object ") + objectName + QStringLiteral(" not found"));
    const auto rows = modLoad::BindingRecordSet(object, kLoadSaleItem + QStringLiteral("::Bind"));
    auto data = OP_Expressions::create();
    if (object->Fields())
        for (const OP_ExpressionPtr& f : *object->Fields())
            data->Add(f->Copy());
    editor.Bind(OP_Lib::OP_FormDescription(data, OP_Expressions::create(), OP_Lib::OP_FormExpressions(OP_Lib::OP_FormVariable(objectName)),
                                           OP_Expressions::create()),
                nullptr, rows);
}

// The term "column=?" that finds a member's value as the enquiry's term with the value written in
// finds it, and the value to bind: a whole number of a number column, a date to the second of a date
// column, a text (no wildcard) of a text column compared regardless of case as the database compares
// a written text. Empty for another value: the caller then writes every term with its value.
QString loadSaleBoundTerm(const QX_DataMemberPtr& m, rt::Variant& value)
{
    const QX_FieldPtr field = m->Field();
    const QString column = m->Name();
    if (!field || !DB_Object::isSafeName(column) || !DB_Object::isPlainName(column))
        return QString();
    const rt::Variant& v = m->Value();
    if (Proc::IsBlank(v, Proc::Flavour::Framework))
        return QString();  // written as a test for a blank column
    switch (field->dataType()) {
    case 3:
    case 4:
        if (v.type() != rt::VarType::Integer && v.type() != rt::VarType::Long && v.type() != rt::VarType::Byte)
            return QString();
        value = rt::Variant(std::int32_t(v.toLong()));
        return column + QStringLiteral("=?");
    case 8:
    case 25: {
        if (!v.isDate())
            return QString();
        const double seconds = v.toDate().serial * 86400.0;
        if (seconds != std::round(seconds) || v.toDate().serial < 0)
            return QString();
        value = rt::Variant::date(v.toDate().serial);
        return column + QStringLiteral("=?");
    }
    case 10:
        // A "*" makes a pattern of the written term.
        if (!v.isString() || v.toString().contains(QLatin1Char('*')))
            return QString();
        value = rt::Variant(v.toString());
        return column + QStringLiteral("=? COLLATE NOCASE");
    default:
        return QString();
    }
}

}  // namespace

int clsLoadSaleItem::BatchMs = dao::TimedBatch::kBatchMs;

clsLoadSaleItem::clsLoadSaleItem() : mObj(clsObjGeneral::create())
{
    mObj->setEntName(QStringLiteral("Sale"));
    if (RecordValues::dbObject(QStringLiteral("SaleItem"))) {
        mObjItem = clsObjGeneral::create();
        mObjItem->setEntName(QStringLiteral("SaleItem"));
        item_ = clsEditSaleItem::create();
    }
}

clsLoadSaleItem::~clsLoadSaleItem()
{
    // Finish was not called: the rows given stay, their last sale made whole (errors ignored).
    rt::tryRun([&] { Finish(); });
}

void clsLoadSaleItem::closeSale()
{
    const rt::Variant sale = openSale_;
    openSale_ = rt::Variant();
    if (!RecordValues::hasValue(sale))
        return;
    if (mObjItem)
        totals_.Write(sale);
    // The sale is whole: stored with the batch.
    if (batch_)
        batch_->Written();
}

void clsLoadSaleItem::Finish()
{
    if (!batch_) {
        closeSale();
        return;
    }
    try {
        closeSale();
    } catch (...) {
        // The sale's totals could not follow: its rows of this batch are not kept half.
        batch_->Rollback();
        stored_ += batch_->Stored();
        batch_.reset();
        throw;
    }
    const auto keep = qScopeGuard([&] {
        stored_ += batch_->Stored();
        batch_.reset();
    });
    batch_->Commit();
}

bool clsLoadSaleItem::Computes(const std::shared_ptr<QX_Field>& field, bool withItems)
{
    rt::Variant stamp;
    if (!field || ObjGeneral::StampOf(field, stamp))
        return bool(field);
    if (!withItems)
        return false;
    for (const char* name : {"Itm_Amount", "Itm_Tax_Amount", "Amount", "Disc_Amount", "Tax_Amount", "Ttl_Amount"})
        if (RecordValues::same(field->Name(), QLatin1String(name)))
            return true;
    return false;
}

long clsLoadSaleItem::StoredSales() const { return stored_ + (batch_ ? batch_->Stored() : 0); }

QString clsLoadSaleItem::StoredText() const
{
    return QX_Lib2::FormatString(QStringLiteral("%s1 sales were stored, each whole with its items; the rest were not."),
                                 {rt::Variant(QString::number(StoredSales()))});
}

QString clsLoadSaleItem::FoundAgainText() { return QX_Lib2::FormatString(QStringLiteral("the sales stored are found again, not added twice.")); }

void clsLoadSaleItem::Bind(const OP_DescriptionPtr&, const OP_ExpressionsPtr&, const std::shared_ptr<QX_IRecordset>&)
{
    // The same for every row of the load: read once, not a look-up a row.
    userSalesperson_ = NewRecordDefaults::UserValue(QStringLiteral("Salesperson"));
    userStaff_ = NewRecordDefaults::UserValue(QStringLiteral("Staff"));
    const QString main = LibraryState::instance().MainEntityName();
    loadSaleBind(*mObj, QStringLiteral("Sale"));
    mFields = QX_DataMembers::create();
    mFields->AddNew(main + QStringLiteral("_Name"))->setIsUpdateable(true);
    const auto sale = mObj->Fields();
    for (int i = 1; sale && i <= sale->Count(); ++i)
        mFields->Add(sale->item(i), sale->item(i)->Name());
    if (mObjItem) {
        loadSaleBind(*mObjItem, QStringLiteral("SaleItem"));
        item_->BindLoad(mObjItem);
        const auto item = mObjItem->Fields();
        for (int i = 1; item && i <= item->Count(); ++i)
            mFields->Add(item->item(i), item->item(i)->Name());
    }
    mFields->item(main + QStringLiteral("_Name"))->setIsUpdateable(true);
    const QX_DataMemberPtr key = sale ? sale->item(main) : nullptr;
    if (!key)
        rt::raise(19766, kLoadSaleItem + QStringLiteral("::Bind"), QStringLiteral("clsLoadSaleItem::Bind didn't find field ") + main);
    key->setIsUpdateable(false);
}

rt::CollectionPtr clsLoadSaleItem::CommandsList()
{
    auto list = rt::Collection::create();
    list->Add(rt::Variant(QStringLiteral("AddNew")));
    return list;
}

void clsLoadSaleItem::AddNew(const rt::CollectionPtr& Defaults)
{
    mObj->AddNew(Defaults);
    // The signed-in user sells and serves, as in a sale typed in, unless the row names others.
    mObj->setStartValue(QStringLiteral("Salesperson"), userSalesperson_);
    mObj->setStartValue(QStringLiteral("Staff"), userStaff_);
    // The item editor starts a new item on mObjItem as a new line of a sale starts.
    if (mObjItem)
        item_->AddNew(Defaults);
}

void clsLoadSaleItem::Update()
{
    const QString main = LibraryState::instance().MainEntityName();
    const QString source = kLoadSaleItem + QStringLiteral("::Update");
    const auto sale = mObj->Fields();
    if (!sale)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("Bind was not called"));

    // 1. The customer.
    const QX_DataMemberPtr key = sale->item(main);
    if (key && loadSaleBlank(key->Value())) {
        const QX_DataMemberPtr display = mFields->item(main + QStringLiteral("_Name"));
        if (!display)
            rt::raise(19871, source, main + QStringLiteral(" Name column not found"));
        if (loadSaleBlank(display->Value()))
            rt::raise(19872, source, main + QStringLiteral(" cannot be identified"));
        const QString name = RecordValues::text(display->Value());
        if (!previous_.isEmpty() && !lastName_.isEmpty() && RecordValues::same(name, lastName_)) {
            key->setValue(lastKey_);
        } else {
            const rt::Variant found = customers_.Find(display);
            lastName_ = name;
            lastKey_ = found;
            key->setValue(found);
        }
        if (loadSaleBlank(key->Value()))
            rt::raise(19873, source, main + QStringLiteral(" is not in database"));
    }

    // 2. Another item of the previous row's sale? Only the values the row gives take part: a default
    // (a status, a tax flag) a new sale starts with matches nothing.
    const int count = sale->Count();
    const QX_DataMemberPtr saleKey = sale->item("Sale");
    bool same = !previous_.isEmpty();
    for (int i = count; i >= 1 && same; --i) {
        const QX_DataMemberPtr m = sale->item(i);
        if (m == saleKey) {
            m->setValue(previous_.value(i - 1));
            continue;
        }
        if (mObj->IsGiven(m) && !loadSaleBlank(m->Value()) &&
            !RecordValues::same(RecordValues::text(m->Value()), RecordValues::text(previous_.value(i - 1))))
            same = false;
    }

    // A new sale: the previous one is whole once its totals follow its items, and a batch may end
    // before the new one starts.
    const auto db = QX_LibGlobals::QX_DB();
    if (!same) {
        try {
            closeSale();
            if (db && !batch_)
                batch_ = std::make_unique<dao::TimedBatch>(db, BatchMs);
            if (batch_)
                batch_->Row();
        } catch (...) {
            previous_.clear();
            throw;
        }
    }
    // The row's writes as one: a failed row leaves nothing of itself.
    if (db)
        db->BeginTrans();
    try {
        // 3. A different sale: an equal one already stored, or a new one.
        if (!same) {
            QList<QX_DataMemberPtr> given;
            for (int i = 1; i <= count; ++i) {
                const QX_DataMemberPtr m = sale->item(i);
                if (m != saleKey && mObj->IsGiven(m) && !loadSaleBlank(m->Value()))
                    given << m;
            }
            // Each term with its value bound where it binds as its literal compares (the statement then
            // the same from sale to sale, prepared once); otherwise every term as the enquiry writes it.
            QStringList terms;
            dao::Params values;
            for (const QX_DataMemberPtr& m : given) {
                rt::Variant value;
                const QString term = loadSaleBoundTerm(m, value);
                if (term.isEmpty())
                    break;
                terms << term;
                values << value;
            }
            rt::Variant found = rt::Variant::null();
            if (!given.isEmpty() && terms.size() == given.size() && db && clsObjGeneral::OnFile()) {
                // In SQLite's own words (a database file): the text comparison's collation as written.
                const auto rs = db->OpenRecordset(QStringLiteral("SELECT Sale FROM Sale WHERE ") + terms.join(QStringLiteral(" AND ")), values,
                                                  dao::dbOpenSnapshot, dao::dbSQLPassThrough);
                if (!rs->Eof())
                    found = rs->value(0);
                rs->Close();
            } else if (!given.isEmpty()) {
                QStringList criteria;
                for (const QX_DataMemberPtr& m : given)
                    criteria << OP_Lib::OP_GetSQL(OP_Lib::OP_DataMemberToFixedItem(m));
                found = QX_Lib::QXLookup(QStringLiteral("Sale"), QStringLiteral("Sale"), criteria.join(QStringLiteral(" AND ")));
            }
            if (loadSaleBlank(found)) {
                if (saleKey)
                    saleKey->setValue(rt::Variant::null());
                mObj->Update();
            } else if (saleKey) {
                saleKey->setValue(found);
            }
            // The sale's items go (a stored sale's are replaced); the key bound, the statement prepared once.
            if (mObjItem && saleKey && db)
                db->Execute(QStringLiteral("DELETE FROM SaleItem WHERE Sale=?"), dao::Params{saleKey->Value()});
        }

        // 4. The item, by the item editor: its product fills what the row leaves blank, and its goods and
        // their tax follow its price, quantity and tax flag, as for an item typed in.
        if (mObjItem && mObjItem->Fields()) {
            if (const QX_DataMemberPtr itemSale = mObjItem->Fields()->item("Sale"))
                itemSale->setValue(saleKey ? saleKey->Value() : rt::Variant::null());
            item_->ApplyProduct();
            rt::tryRun([&] { item_->ItemAmount(); });
            item_->Update();
        }
        if (db)
            db->CommitTrans();
    } catch (...) {
        if (db)
            rt::tryRun([&] { db->Rollback(); });
        // A new sale undone with its row: the next row starts afresh.
        if (!same)
            previous_.clear();
        throw;
    }
    if (!same && saleKey)
        openSale_ = saleKey->Value();

    // 5. This row's sale values for the next row.
    previous_.clear();
    for (int i = 1; i <= count; ++i)
        previous_ << sale->item(i)->Value();
}

const rt::MemberTable* clsLoadSaleItem::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using L = clsLoadSaleItem;
        t.property<L>("mObj", [](L& s) { return rt::Variant(rt::ObjectPtr(s.mObj)); });
        t.property<L>("mObjItem", [](L& s) { return s.mObjItem ? rt::Variant(rt::ObjectPtr(s.mObjItem)) : rt::Variant::nothing(); });
        t.property<L>("mFields", [](L& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<L>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
