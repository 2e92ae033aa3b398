// Loader of sales and their items from rows of one sheet: consecutive rows of equal sale values are
// items of one sale; a sale loaded again is found by the values its rows give (never by defaults) and
// its items replaced. A new sale and item start with their defaults; each item is written by the sale
// item editor, its product's price and tax flag filling what the row leaves blank and its goods
// following as for an item typed in, and once a sale's items are written its totals follow them. A
// row may name its customer (the main entity's record) by display name. Internal to the contacts
// library: not created by identifier.
//
// Whole sales: each row's writes are one nested transaction (a failed row is undone alone), and the
// rows are written in timed batches that end only between two sales, after the finished sale's totals,
// so that a stopped or killed load leaves every sale with its items and totals or not at all. The
// caller ends the load with Finish (the destructor finishes a load not ended).
#pragma once

#include "contacts/records/CustomerNames.h"
#include "contacts/records/clsEditSale.h"
#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include <QList>
#include <memory>

class QX_Field;
namespace dao {
class TimedBatch;
}

namespace Clientbook {

class clsObjGeneral;
class clsEditSaleItem;

class clsLoadSaleItem : public rt::Object, public QX_IAppObject {
public:
    clsLoadSaleItem();
    ~clsLoadSaleItem() override;
    static std::shared_ptr<clsLoadSaleItem> create() { return std::make_shared<clsLoadSaleItem>(); }

    std::shared_ptr<clsObjGeneral> mObj;      // entity "Sale"
    std::shared_ptr<clsObjGeneral> mObjItem;  // entity "SaleItem"; none when the database has no items
    std::shared_ptr<QX_DataMembers> mFields;  // display name, the sale's members, the item's others

    // Binds both to their tables (their members, no rows read); 19766 when the sale has no member of
    // the main entity.
    void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
              const std::shared_ptr<QX_IRecordset>& rs) override;
    rt::CollectionPtr CommandsList() override;
    void Delete() override {}
    void Edit() override {}
    std::shared_ptr<QX_DataMembers> Fields() override { return mFields; }
    void AddNew(const rt::CollectionPtr& Defaults) override;
    bool InsertMode() override { return true; }
    // The customer by display name (19871, 19872, 19873), the sale (the previous row's, an equal one
    // already stored whose items are removed, or a new one), then the item.
    void Update() override;
    // Ends the load: the open sale's totals follow its items and the last batch is committed. Also
    // after a failure or a stop (the rows written before stay). Windows of sales are not refreshed
    // during the load; the caller refreshes them.
    void Finish();
    // Whether a load computes the field's value itself rather than reading it from the sheet: the
    // stamps, and with sale items an item's goods, tax and amount and the sale's sums, discount
    // amount, amount, tax and total (they follow the items as in the sale window).
    static bool Computes(const std::shared_ptr<QX_Field>& field, bool withItems);
    // The sales the load stored, each whole with its items (those of the batches committed).
    long StoredSales() const;
    // What a load stopped by a fault tells of them: how many were stored; and that a run again finds
    // them rather than adding them twice.
    QString StoredText() const;
    static QString FoundAgainText();

    // How long a batch of sales writes before it is committed (at the next sale), in milliseconds.
    static int BatchMs;

    QString className() const override { return QStringLiteral("clsLoadSaleItem"); }
    const rt::MemberTable* memberTable() const override;

private:
    QString lastName_;
    rt::Variant lastKey_;
    CustomerNames customers_;
    QList<rt::Variant> previous_;  // the previous row's sale values by member position
    std::shared_ptr<clsEditSaleItem> item_;  // the item editor over mObjItem; none without items
    void closeSale();
    std::unique_ptr<dao::TimedBatch> batch_;
    rt::Variant openSale_;  // the sale whose items are being written; its totals follow at its end
    long stored_ = 0;       // the sales of the batches already let go
    clsEditSale::ItemsTotals totals_;
    rt::Variant userSalesperson_, userStaff_;  // the signed-in user's start values, read at Bind
};

}  // namespace Clientbook
