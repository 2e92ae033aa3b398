/*
 * Edits the items of a sale: it fills an item from the product catalogue, works out its goods, tax
 * and amount, links it to a stock item and has the sale's totals follow after a write. Storage is
 * delegated to a clsObjGeneral, and the same rules serve three modes: bound on its own, embedded
 * in a sale's shared storage, or driven by a load. One of the binding methods must run first,
 * since they set the mode flags and the members the rules work on. A changed member passes through
 * the product rule and then the amount rule; Update settles the stock item, writes the row and
 * then has the sale recalculated. A load also keeps look-up results between rows, and these are
 * dropped when storage is attached again.
 */
#include "contacts/records/clsEditSaleItem.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsObjGeneral.h"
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
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

// The members' values exactly, each with its kind (a number to all its digits): one text for one
// condition. Empty when a value is of another kind (an object).
QString itemExactValues(const QList<QX_DataMemberPtr>& members)
{
    // Name, kind and length go in front of the text, so that neighbouring values cannot run
    // together and values of different kinds stay apart: a number 5 and a text "5" give different
    // keys.
    QString key;
    for (const QX_DataMemberPtr& m : members) {
        const rt::Variant& v = m->Value();
        QString text;
        if (v.isNull() || v.isEmpty())
            text = QString();
        else if (v.isString())
            text = v.toString();
        else if (v.isBool())
            text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else if (v.isDate())
            text = QString::number(v.toDate().serial, 'g', 17);
        else if (v.type() == rt::VarType::Currency)
            text = QString::number(v.toCurrency().scaled);
        else if (v.isNumber())
            text = QString::number(v.toDouble(), 'g', 17);
        else
            return QString();
        key += m->Name() + QLatin1Char('\x1f') + QString::number(int(v.type())) + QLatin1Char('\x1f') + QString::number(text.size()) +
               QLatin1Char(':') + text;
    }
    // With no members the key would be empty, which callers read as "not usable as a key"; the
    // marker keeps the two cases apart.
    return key.isEmpty() ? QStringLiteral("\x1e") : key;
}

// The column names of a database object (its field list's variables).
QStringList itemColumns(const QString& object)
{
    QStringList columns;
    // An object the database does not have gives an empty list, so the callers' loops and contains
    // tests simply find nothing.
    const DB_ObjectPtr o = RecordValues::dbObject(object);
    if (o && o->Fields())
        for (const OP_ExpressionPtr& f : *o->Fields())
            columns << OP_Expression::textOf(f);
    return columns;
}

// A statement of the program's own through the framework's database class, as a record set.
std::shared_ptr<QX_IRecordset> itemOpenSql(const QString& sql)
{
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        rt::raise(rt::errObjectNotSet, QStringLiteral("clsEditSaleItem::mFields_DataChanged"), QStringLiteral("No database open"));
    // The result is null when what the database returns is not a QX_IRecordset, so callers test it
    // before reading.
    auto query = DB_Query::create();
    query->setSql(sql);
    return std::dynamic_pointer_cast<QX_IRecordset>(database->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
}

}  // namespace

clsEditSaleItem::clsEditSaleItem()
{
    // Without a SaleItem object in the database mObj stays null, and Bind raises error 10100 for
    // it.
    if (RecordValues::dbObject(QStringLiteral("SaleItem"))) {
        mObj = clsObjGeneral::create();
        mObj->setEntName(QStringLiteral("SaleItem"));
    }
    // Reads the tax rate ahead of its first use; a failure here must not stop the editor from
    // being created.
    rt::tryRun([] { TaxRate(); });
}

clsEditSaleItem::~clsEditSaleItem() { changed_.disconnect(); }

// The rate is kept in the shared library state and read again only when another database is open.
// It is a fraction that amounts are multiplied by: 0.08 on goods of 50 gives a tax of 4. With no
// database open the last known rate is returned.
double clsEditSaleItem::TaxRate()
{
    auto& state = LibraryState::instance();
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        return state.TaxRate;
    if (state.TaxRateDatabase.lock() != std::static_pointer_cast<void>(db)) {
        // The database is noted and the rate set to 0 before the parameter is read, so a failed
        // read leaves 0 and is not repeated at each call for the same database.
        state.TaxRateDatabase = std::static_pointer_cast<void>(db);
        state.TaxRate = 0;
        rt::tryRun([&] { state.TaxRate = RecordValues::number(modGlobals::GetParameter(QStringLiteral("Tax_Rate"))); });
    }
    return state.TaxRate;
}

QX_DataMemberPtr clsEditSaleItem::member(const QString& name) const { return mFields ? mFields->item(name) : nullptr; }

// These calls go straight to mObj, so they need an editor whose binding has succeeded.
bool clsEditSaleItem::InsertMode() { return mObj->InsertMode(); }
rt::CollectionPtr clsEditSaleItem::CommandsList() { return mObj->CommandsList(); }
void clsEditSaleItem::Delete()
{
    // The sale's key is taken before the delete, because afterwards the item's members can no
    // longer be relied on to tell which sale has to be recalculated.
    const rt::Variant sale = saleKey();
    mObj->Delete();
    // An embedded item shares the sale's own record, so there is no separate sale to bring up to
    // date.
    if (!embedded_)
        clsEditSale::ItemsChanged(sale);
}

// The item's own Sale member comes first; when it is not among the members or has no value, the
// sale that the window's description was fixed to stands in.
rt::Variant clsEditSaleItem::saleKey() const
{
    const QX_DataMemberPtr sale = member(QStringLiteral("Sale"));
    return sale && RecordValues::hasValue(sale->Value()) ? sale->Value() : contextSale_;
}

// Remembers the sale that a list of items is restricted to, for lists that do not show the Sale
// column. A description fixed with Sale=12 leaves 12 in contextSale_; one without such a condition
// leaves it null.
void clsEditSaleItem::KeepContext(const OP_DescriptionPtr& desc)
{
    contextSale_ = rt::Variant::null();
    if (!desc || !desc->Fixed())
        return;
    const OP_ExpressionsPtr fixed = OP_Lib::OP_NormaliseFixed(desc->Fixed());
    for (const OP_ExpressionPtr& item : *fixed) {
        const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
        // Arguments count from 1, and only a condition whose first argument is a variable named
        // Sale is used. The count is checked before the argument is fetched.
        const auto var = op && op->Arguments() && op->Arguments()->Count() >= 1
                             ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                             : nullptr;
        if (var && RecordValues::same(var->Name(), QStringLiteral("Sale")))
            rt::tryRun([&] { contextSale_ = OP_Lib::OP_GetSoleValueFromFixed(item); });
    }
}

void clsEditSaleItem::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                           const std::shared_ptr<QX_IRecordset>& rs)
{
    // The old handler is cut first, so that changes made while the new record set is being bound
    // do not run the rules on half-bound members.
    changed_.disconnect();
    embedded_ = false;
    load_ = false;
    if (!mObj)
        rt::raise(10100, QStringLiteral("clsEditSaleItem::Bind"), QStringLiteral("DB Object SaleItem not found"));
    mObj->Bind(desc, fieldsList, rs);
    mFields = mObj->Fields();
    // Where the unit price is shown too, Amount is worked out from it and cannot be typed over. A
    // list without the price leaves Amount as the storage set it.
    if (const QX_DataMemberPtr amount = member(QStringLiteral("Amount")); amount && member(QStringLiteral("Unit_Price")))
        amount->setIsUpdateable(false);
    KeepContext(desc);
    if (mFields) {
        // The handler holds the editor weakly: a strong pointer would let the connection keep its
        // own owner alive. shared_from_this also means the editor must be owned by a shared_ptr
        // when Bind is called.
        std::weak_ptr<clsEditSaleItem> self = std::static_pointer_cast<clsEditSaleItem>(shared_from_this());
        changed_ = mFields->DataChanged.connect([self](const QX_DataMemberPtr& m) {
            if (auto s = self.lock())
                s->mFields_DataChanged(m);
        });
    }
}

void clsEditSaleItem::BindEmbedded(const std::shared_ptr<clsObjGeneral>& storage, const OP_DescriptionPtr& desc)
{
    UseStorage(storage, desc, true);
}

void clsEditSaleItem::BindLoad(const std::shared_ptr<clsObjGeneral>& storage)
{
    UseStorage(storage, nullptr, false);
    // Set after UseStorage, which resets the flag; in the other order the load mode would be lost
    // at once.
    load_ = true;
}

// Attaches storage that somebody else has bound. Unlike Bind it connects no DataChanged handler,
// so here the rules run only when mFields_DataChanged, ApplyProduct or the record methods are
// called.
void clsEditSaleItem::UseStorage(const std::shared_ptr<clsObjGeneral>& storage, const OP_DescriptionPtr& desc, bool embedded)
{
    changed_.disconnect();
    embedded_ = embedded;
    load_ = false;
    // The look-ups kept from an earlier load are dropped, since products, price levels or stock
    // items may have changed since then.
    productRows_.clear();
    levels_.clear();
    saleCustomers_.clear();
    stockItems_.clear();
    stockValues_.clear();
    mObj = storage;
    mFields = storage ? storage->Fields() : nullptr;
    if (const QX_DataMemberPtr amount = member(QStringLiteral("Amount")); amount && member(QStringLiteral("Unit_Price")))
        amount->setIsUpdateable(false);
    KeepContext(desc);
}

void clsEditSaleItem::AddNew(const rt::CollectionPtr& Defaults)
{
    // Embedded, the sale editor has already started the new record on the shared storage.
    if (!embedded_ && RecordValues::dbObject(QStringLiteral("SaleItem")))
        mObj->AddNew(Defaults);
    // A load's row gives values of its own: the start values are not among them.
    const auto start = [&](const QString& name, const rt::Variant& value) {
        // Outside a load the start values go straight into the members. The two steps below ignore
        // errors separately, so a record without Qty still gets its Taxable.
        if (load_)
            mObj->setStartValue(name, value);
        else if (const QX_DataMemberPtr m = mObj ? mObj->StartMember(name) : member(name))
            m->setValue(value);
    };
    rt::runIgnoringErrors({
        [&] { start(QStringLiteral("Qty"), rt::Variant(1)); },
        [&] { start(QStringLiteral("Taxable"), rt::Variant(true)); },
    });
    rt::tryRun([&] { ItemFlags(); });
}

void clsEditSaleItem::Edit()
{
    if (!embedded_)
        mObj->Edit();
    rt::tryRun([&] { ItemFlags(); });
}

// Decides which members the user may type in for the current record. AddNew and Edit both call it,
// because the answer for the price depends on the record's value; each step fails on its own
// without stopping the next.
void clsEditSaleItem::ItemFlags()
{
    const QX_DataMemberPtr price = member(QStringLiteral("Unit_Price"));
    rt::runIgnoringErrors({
        [&] {
            if (const QX_DataMemberPtr m = member(QStringLiteral("Amount")); m && price)
                m->setIsUpdateable(false);
        },
        [&] {
            for (const char* name : {"Itm_Tax_Amount", "Itm_Amount"})
                if (const QX_DataMemberPtr m = member(QLatin1String(name)))
                    m->setIsUpdateable(false);
        },
        [&] {
            // Without a catalogue the item's Taxable and price stay as the storage allows. With
            // one, Taxable comes from the product and is locked.
            if (!RecordValues::dbObject(QStringLiteral("Product")))
                return;
            if (const QX_DataMemberPtr m = member(QStringLiteral("Taxable")))
                m->setIsUpdateable(false);
            // A price taken from the catalogue cannot be typed over.
            if (price)
                price->setIsUpdateable(Proc::IsBlank(price->Value()));
        },
    });
}

void clsEditSaleItem::Update()
{
    // The order matters: the stock check sets a member that is to be written and may raise an
    // error that must prevent the write; the stored amount is then updated in the written row; the
    // sale's totals come last, as they are summed from the stored items.
    CheckStockItem();
    mObj->Update();
    if (embedded_)
        return;
    StoreItemAmount();
    // A load makes the sale's totals follow once its items are written.
    if (!load_)
        clsEditSale::ItemsChanged(saleKey());
}

// A list of lines that does not show the item's amount still stores it: the goods and their tax.
void clsEditSaleItem::StoreItemAmount()
{
    const QX_DataMemberPtr key = member(QStringLiteral("SaleItem"));
    const QStringList columns = itemColumns(QStringLiteral("SaleItem"));
    // Nothing to do when Amount is among the members, as it was then written with the row. The
    // statement also needs the item's key and a table that has both Amount and Itm_Amount.
    if (member(QStringLiteral("Amount")) || !key || !RecordValues::hasValue(key->Value()) ||
        !columns.contains(QStringLiteral("Amount"), Qt::CaseInsensitive) || !columns.contains(QStringLiteral("Itm_Amount"), Qt::CaseInsensitive))
        return;
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        return;
    // Nz turns a missing tax into 0, because adding Null would make the whole amount Null: goods
    // of 20 without a tax store 20.
    const QString tax = columns.contains(QStringLiteral("Itm_Tax_Amount"), Qt::CaseInsensitive) ? QStringLiteral(" + Nz(Itm_Tax_Amount, 0)")
                                                                                                 : QString();
    database->Execute(QStringLiteral("UPDATE SaleItem SET Amount = Itm_Amount") + tax +
                      QStringLiteral(" WHERE SaleItem=") + OP_Lib::OP_DataMemberToSQL(key));
}

// Finds the stock item that matches the line and puts its key in the StockItem member. The
// condition is built from the members that share a name with a column of StockItem, its key left
// out; no match clears the member.
void clsEditSaleItem::CheckStockItem()
{
    const QX_DataMemberPtr stock = member(QStringLiteral("StockItem"));
    if (!stock)
        return;
    QList<QX_DataMemberPtr> keyed;
    for (const QString& column : itemColumns(QStringLiteral("StockItem"))) {
        if (RecordValues::same(column, QStringLiteral("StockItem")))
            continue;
        if (const QX_DataMemberPtr m = member(column))
            keyed << m;
    }
    rt::Variant found = rt::Variant::null();
    // During a load the values themselves, exactly, find a stock item looked up before: the same
    // values of the same kinds make the same condition, which is then not written again.
    const QString values = load_ ? itemExactValues(keyed) : QString();
    // The quickest path of a load: the same values met before give the stored answer without a
    // condition being built. A stored answer may itself be "none found", so the mandatory check
    // still runs.
    if (!values.isEmpty() && stockValues_.contains(values)) {
        found = stockValues_.value(values);
        stock->setValue(RecordValues::hasValue(found) ? found : rt::Variant::null());
        checkStockMandatory(found);
        return;
    }
    auto fixed = OP_Expressions::create();
    for (const QX_DataMemberPtr& m : keyed)
        fixed->Add(OP_Lib::OP_DataMemberToFixedItem(m));
    QString where;
    const bool formed = rt::tryRun([&] { where = QX_Lib::QX_GetWhereClause(fixed); });
    if (!formed) {
        // No condition to look by: no stock item, as when its look-up fails.
    } else if (load_ && stockItems_.contains(where)) {
        // A second store by condition catches rows whose exact values differ in kind but produce
        // the same condition text.
        found = stockItems_.value(where);
    } else {
        bool looked = false;
        rt::tryRun([&] {
            found = QX_Lib::QXLookup(QStringLiteral("StockItem"), QStringLiteral("StockItem"), where);
            looked = true;
        });
        // Only a look-up that ran to its end is kept, a "none found" included; one that failed is
        // tried again at the next row.
        if (load_ && looked)
            stockItems_.insert(where, found);
    }
    // The presence of the condition in stockItems_ shows that its look-up succeeded, so a failure
    // is never recorded under the values either.
    if (formed && !values.isEmpty() && stockItems_.contains(where))
        stockValues_.insert(values, stockItems_.value(where));
    stock->setValue(RecordValues::hasValue(found) ? found : rt::Variant::null());
    checkStockMandatory(found);
}

void clsEditSaleItem::checkStockMandatory(const rt::Variant& found)
{
    // The stock item is required when the map's entry for this field begins with "1"; a missing
    // map or entry means optional. Since Update calls this before writing, the error leaves the
    // row unwritten.
    const auto& map = LibraryState::instance().MandatoryFieldMap;
    const QString key = QStringLiteral("SaleItem-StockItem");
    const bool mandatory = map && map->Exists(key) && map->Item(rt::Variant(key)).toString().startsWith(QLatin1Char('1'));
    if (mandatory && !RecordValues::hasValue(found))
        rt::raise(18553, QStringLiteral("clsEditSaleItem::Update"), QX_Lib2::FormatString(QStringLiteral("Required product is not in catalog")));
}

// ---- Change rules ------------------------------------------------------------------------------------

void clsEditSaleItem::mFields_DataChanged(const QX_DataMemberPtr& Field)
{
    if (!Field || !mFields)
        return;
    // A product that is not in the catalogue makes ProductChosen return false, and the amounts are
    // left alone. If the rule fails with an error, go stays true and they are still worked out
    // from the present price and quantity.
    bool go = true;
    if (RecordValues::same(Field->Name(), QStringLiteral("Product")) && RecordValues::dbObject(QStringLiteral("Product")))
        rt::tryRun([&] { go = ProductChosen(); });
    if (go)
        rt::tryRun([&] { ItemAmount(); });
}

// Raises an error for a code the catalogue does not have; a blank code or a database without
// products passes. The optional set, owned by the caller, spares repeated queries and receives
// only codes that were found.
void clsEditSaleItem::CheckProduct(const rt::Variant& code, QSet<QString>* known)
{
    if (Proc::IsBlank(code) || !RecordValues::dbObject(QStringLiteral("Product")))
        return;
    const QString text = RecordValues::text(code);
    if (known && known->contains(text))
        return;
    // The code as the dictionary's Product field writes it in a statement.
    const auto fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr field = fields ? fields->item(QStringLiteral("Product")) : nullptr;
    bool found = false;
    rt::tryRun([&] {
        const auto rs = itemOpenSql(QStringLiteral("SELECT Product FROM Product WHERE Product=") +
                                    OP_Lib::OP_WrapForSQL(field ? field->dataType() : 4, code));
        found = !rs || !rs->Eof();
    });
    if (found && known)
        known->insert(text);
    if (!found)
        rt::raise(18553, QStringLiteral("clsEditSaleItem::CheckProduct"),
                  QStringLiteral("Product ") + RecordValues::text(code) + QStringLiteral(" is not in catalog"));
}

void clsEditSaleItem::ApplyProduct()
{
    const QX_DataMemberPtr product = member(QStringLiteral("Product"));
    if (!product || Proc::IsBlank(product->Value()) || !RecordValues::dbObject(QStringLiteral("Product")))
        return;
    // The load form of the rule: errors for an unknown product reach the caller, and amounts are
    // not worked out here.
    ProductChosen(true);
}

// The price level of the sale's customer, or null for none. A load goes through two stores, sale
// to customer and customer to level: if sales 7 and 9 belong to one customer, sale 9 needs only
// its customer looked up. Outside a load nothing is kept and the level is read afresh.
rt::Variant clsEditSaleItem::PriceLevel(const rt::Variant& saleKey, bool load)
{
    // A load asks once per customer: the sale's customer is looked up by the sale's key.
    QString customer;
    const QString sale = load && RecordValues::hasValue(saleKey) ? saleKey.toInvariantString() : QString();
    if (!sale.isEmpty() && saleCustomers_.contains(sale))
        customer = saleCustomers_.value(sale);
    else if (!sale.isEmpty())
        rt::tryRun([&] {
            const QString main = LibraryState::instance().MainEntityName();
            // The sale's key bound: one statement prepared for the load.
            rt::Variant key;
            const auto db = QX_LibGlobals::QX_DB();
            // A column name cannot be bound as a parameter, so it is put into the statement's text
            // only after isSafeName accepts it; otherwise the general look-up is used.
            if (db && DB_Object::isSafeName(main)) {
                const auto rs = db->OpenRecordset(QStringLiteral("SELECT ") + main + QStringLiteral(" FROM Sale WHERE Sale=?"),
                                                  dao::Params{rt::Variant(RecordValues::number(saleKey))}, dao::dbOpenSnapshot);
                key = rs->Eof() ? rt::Variant::null() : rs->value(0);
                rs->Close();
            } else {
                key = QX_Lib::QXLookup(main, QStringLiteral("Sale"), QStringLiteral("Sale=") + sale);
            }
            if (RecordValues::hasValue(key)) {
                customer = key.toInvariantString();
                saleCustomers_.insert(sale, customer);
            }
        });
    if (!customer.isEmpty() && levels_.contains(customer))
        return levels_.value(customer);
    rt::Variant level = rt::Variant::null();
    // A level that cannot be looked up (no sale yet, or a database without the view of sales' price
    // levels) counts as none.
    if (RecordValues::hasValue(saleKey))
        rt::tryRun([&] {
            auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
                QStringLiteral("get (PriceLevel) @(Sale=") + saleKey.toInvariantString() + QLatin1Char(')')));
            std::shared_ptr<DB_Object> dbo;
            QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), dbo, true);
            const auto levels = std::dynamic_pointer_cast<QX_IRecordset>(dbo);
            if (levels && !levels->Eof()) {
                const QX_DataMemberPtr l = levels->Fields()->item(QStringLiteral("PriceLevel"));
                level = l ? l->Value() : levels->Fields()->item(1)->Value();
            }
        });
    // A null level is kept as well, so a customer without one is not asked about again for each
    // item.
    if (!customer.isEmpty())
        levels_.insert(customer, level);
    return level;
}

// Copies the catalogue's values for the chosen product into the item and settles whether the price
// may be typed. False means the product is not in the catalogue and, outside a load, that the user
// may enter a price by hand; a load raises an error instead.
bool clsEditSaleItem::ProductChosen(bool load)
{
    const QX_DataMemberPtr product = member(QStringLiteral("Product"));
    // A load reads each product's row once.
    const QString code = load ? RecordValues::text(product->Value()) : QString();
    std::shared_ptr<QX_IRecordset> rs = load ? productRows_.value(code) : nullptr;
    if (!rs) {
        rs = itemOpenSql(QStringLiteral("SELECT * FROM Product WHERE Product=") + OP_Lib::OP_DataMemberToSQL(product));
        // Only a row that was found is kept; the record set stays on it, so later items with this
        // product read their values from it without a query.
        if (load && rs && !rs->Eof())
            productRows_.insert(code, rs);
    }
    if (!rs)
        return true;
    const QX_DataMemberPtr price = member(QStringLiteral("Unit_Price"));
    if (rs->Eof()) {
        if (load)
            rt::raise(18553, QStringLiteral("clsEditSaleItem::ApplyProduct"),
                      QStringLiteral("Product ") + RecordValues::text(product->Value()) + QStringLiteral(" is not in catalog"));
        if (price) {
            price->setIsUpdateable(true);
            price->RefreshScreen();
        }
        return false;
    }
    // In a load a value the row gives wins over the catalogue's.
    const auto given = [&](const QX_DataMemberPtr& m) { return load && m && mObj && mObj->IsGiven(m) && !Proc::IsBlank(m->Value()); };
    const auto row = rs->Fields();
    const auto fields = QX_LibGlobals::QX_Fields();
    // Price levels apply only when the catalogue has Price1 and no Unit_Price of its own, and the
    // dictionary knows PriceLevel. A price given by the load's row also skips them.
    if (row->item(QStringLiteral("Price1")) && fields && fields->item(QStringLiteral("PriceLevel")) && !row->item(QStringLiteral("Unit_Price")) &&
        !given(price)) {
        rt::tryRun([&] {
            const QX_DataMemberPtr sale = member(QStringLiteral("Sale"));
            rt::Variant level = PriceLevel(sale ? sale->Value() : contextSale_, load);
            if (Proc::IsBlank(level)) {
                // The window asks the user to save the customer first; a load's customer is stored.
                if (!load)
                    modGlobals::ShowMessage(QStringLiteral("Please save customer info first"), 0);
                level = rt::Variant(1);
            }
            // The level picks the column by its number: level 3 reads Price3, and a missing level,
            // set to 1 above, reads Price1. A level without such a column leaves the price
            // unchanged.
            const QX_DataMemberPtr column = row->item(QStringLiteral("Price") + QString::number(qint64(RecordValues::number(level))));
            if (column && price)
                price->setValue(column->Value());
        });
    }
    // Columns are matched by name, so a new Product column is copied as soon as the item has a
    // member of that name. The level price set above survives, because it is only used when the
    // product row has no Unit_Price. One column's failure does not stop the others.
    for (const QString& name : itemColumns(QStringLiteral("Product"))) {
        rt::tryRun([&] {
            const QX_DataMemberPtr m = member(name);
            const QX_DataMemberPtr value = row->item(name);
            if (!m || !value || given(m))
                return;
            m->setValue(value->Value());
            m->RefreshScreen();
        });
    }
    if (price) {
        // A catalogue price is locked, while a product without one leaves the field open for
        // typing.
        price->setIsUpdateable(Proc::IsBlank(price->Value()));
        price->RefreshScreen();
    }
    return true;
}

// Works out goods, tax and line amount from price and quantity. With price 20, quantity 3 and a
// rate of 0.08 the goods are 60, the tax 4.8 and the line amount 64.8; nothing is rounded here.
// Unless Itm_Amount, Unit_Price and Qty are all members, nothing is changed.
void clsEditSaleItem::ItemAmount()
{
    const QX_DataMemberPtr amount = member(QStringLiteral("Itm_Amount"));
    const QX_DataMemberPtr price = member(QStringLiteral("Unit_Price"));
    const QX_DataMemberPtr qty = member(QStringLiteral("Qty"));
    if (!amount || !price || !qty)
        return;
    const rt::Variant p = price->Value(), q = qty->Value();
    // With price or quantity missing the results become null, not 0, so an unfinished line is not
    // shown as a free one.
    const bool known = RecordValues::hasValue(p) && RecordValues::hasValue(q);
    const double value = known ? p.toDouble() * q.toDouble() : 0;
    amount->setValue(known ? rt::Variant(value) : rt::Variant::null());
    amount->RefreshScreen();
    const QX_DataMemberPtr taxable = member(QStringLiteral("Taxable"));
    // A record without a Taxable member is taxed; one whose Taxable is present but empty is not.
    bool taxed = true;
    if (taxable)
        taxed = RecordValues::hasValue(taxable->Value()) && taxable->Value().toBool();
    const double tax = value * (taxed ? TaxRate() : 0.0);
    if (const QX_DataMemberPtr m = member(QStringLiteral("Itm_Tax_Amount"))) {
        m->setValue(known ? rt::Variant(tax) : rt::Variant::null());
        m->RefreshScreen();
    }
    // A line's amount is its goods and their tax, also where a list does not show it; embedded, the
    // members are the sale's, whose amount is the sale editor's to set.
    const QX_DataMemberPtr lineAmount = embedded_ ? nullptr : mObj ? mObj->Inner()->RecordMember(QStringLiteral("Amount")) : member(QStringLiteral("Amount"));
    if (const QX_DataMemberPtr& m = lineAmount) {
        m->setValue(known ? rt::Variant(value + tax) : rt::Variant::null());
        m->RefreshScreen();
    }
}

const rt::MemberTable* clsEditSaleItem::memberTable() const
{
    // The table is built once, at the first call, and shared by all editors of this class; a
    // pointer that is not set is published as Nothing.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using E = clsEditSaleItem;
        t.property<E>("mObj", [](E& s) { return s.mObj ? rt::Variant(rt::ObjectPtr(s.mObj)) : rt::Variant::nothing(); });
        t.property<E>("mFields", [](E& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<E>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
