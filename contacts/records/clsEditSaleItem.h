// The record editor of sale items, one line of a sale. Storage, stamps and keys are those of
// clsObjGeneral; on top of them a chosen product fills the item's product columns and its price (the
// customer's price level choosing among Price1, Price2 ...), the item amount and its tax follow the
// price, quantity and taxable flag (the line's amount is the goods and their tax), and a save checks
// that a required stock item exists. Writing or deleting a line makes its sale's totals follow
// (clsEditSale::ItemsChanged). The sale editor embeds one over its own members when the sale carries
// its item columns itself.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>

class QX_DataMembers;
class QX_IRecordset;

namespace Clientbook {

class clsObjGeneral;

class clsEditSaleItem : public rt::Object, public QX_IAppObject {
public:
    clsEditSaleItem();
    ~clsEditSaleItem() override;
    static std::shared_ptr<clsEditSaleItem> create() { return std::make_shared<clsEditSaleItem>(); }

    // The storage, entity "SaleItem"; nothing in a database without sale items until the sale editor
    // gives its own.
    std::shared_ptr<clsObjGeneral> mObj;
    std::shared_ptr<QX_DataMembers> mFields;

    // The tax rate of the open database (the parameter Tax_Rate as a multiplier, 0 when blank), read
    // once after each open and shared by every sale and sale item editor.
    static double TaxRate();

    // Works on the members of a sale editor's storage (already bound): the item rules act on the
    // window's one set of members, and the sale editor runs them from its own change handler.
    void BindEmbedded(const std::shared_ptr<clsObjGeneral>& storage, const OP_DescriptionPtr& desc);
    // Writes the items of a load through a storage already bound to the item table: AddNew and Update
    // as for an item typed in, but no change rule follows each value the load sets; the load runs
    // ApplyProduct and ItemAmount itself once the row's values are in, and the sale's totals once the
    // sale's items are written (clsEditSale::ItemsChanged). A new item's quantity 1 and tax flag are
    // start values: a row that leaves them blank takes the product's.
    void BindLoad(const std::shared_ptr<clsObjGeneral>& storage);
    // The product rule of a load's item, the one the window runs when a product is chosen: the
    // product's price at the customer's price level and its columns (its tax flag) fill the members
    // the row left blank; a value the row gives wins. A product code not in the catalogue raises
    // 18553 naming it. Nothing without a product code or a catalogue.
    void ApplyProduct();
    // 18553 "Product <code> is not in catalog" when the database has a catalogue and the code names
    // none of its products; nothing for a blank code. known: the codes found already (a load's).
    static void CheckProduct(const rt::Variant& code, QSet<QString>* known = nullptr);
    bool Embedded() const { return embedded_; }

    // ---- QX_IAppObject
    void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
              const std::shared_ptr<QX_IRecordset>& rs) override;
    rt::CollectionPtr CommandsList() override;
    void Delete() override;
    void Edit() override;
    std::shared_ptr<QX_DataMembers> Fields() override { return mFields; }
    void AddNew(const rt::CollectionPtr& Defaults) override;
    bool InsertMode() override;
    void Update() override;

    // The change rules of a member the user changed; errors ignored step by step.
    void mFields_DataChanged(const QX_DataMemberPtr& Field);
    // The item amount rule: the goods are the price times the quantity, their tax follows the taxable
    // flag, and a line's amount is both. A load runs it on each item it writes.
    void ItemAmount();

    QString className() const override { return QStringLiteral("clsEditSaleItem"); }
    const rt::MemberTable* memberTable() const override;

private:
    QX_DataMemberPtr member(const QString& name) const;
    // Takes a bound storage's members, without change rules.
    void UseStorage(const std::shared_ptr<clsObjGeneral>& storage, const OP_DescriptionPtr& desc, bool embedded);
    void KeepContext(const OP_DescriptionPtr& desc);
    void ItemFlags();
    // False when the rules stop (no such product). load: the members the row gave keep their values,
    // an unknown product raises, and no question is shown.
    bool ProductChosen(bool load = false);
    // The customer's price level for the sale (cached by sale during a load); blank when none.
    rt::Variant PriceLevel(const rt::Variant& saleKey, bool load);
    void CheckStockItem();
    // 18553 when the stock item is mandatory and none was found.
    void checkStockMandatory(const rt::Variant& found);
    void StoreItemAmount();
    // The sale of the item: its member, else the sale of the bound enquiry.
    rt::Variant saleKey() const;

    rt::Variant contextSale_;  // the sale of the bound enquiry's fixed clause; Null when none
    bool embedded_ = false;
    bool load_ = false;
    // During a load: the product rows read (by code), the customers' price levels (by customer key),
    // the sales' customers (by sale key) and the stock items found (by their condition). A load writes
    // none of these rows, and a sale's customer stays as the load wrote or found it.
    QHash<QString, std::shared_ptr<QX_IRecordset>> productRows_;
    QHash<QString, rt::Variant> levels_;
    QHash<QString, QString> saleCustomers_;
    QHash<QString, rt::Variant> stockItems_;
    QHash<QString, rt::Variant> stockValues_;  // the same, by the members' exact values
    rt::Connection changed_;
};

}  // namespace Clientbook
