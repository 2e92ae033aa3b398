// The record editor of sales. A sale's window usually shows columns of the records the sale refers to
// (its customer, its equipment, other parents) besides its own; the editor is therefore a composite:
// the sale's own columns go to a clsObjGeneral, every parent's columns to that parent's editor from
// the application's editor factory, bound to the same record set, and a parent editor's rules show in
// the sale's members through a relay. On top of that it keeps the amounts consistent (item amount,
// discount, discount level, tax, total), links the sale to one of the customer's pieces of equipment
// and carries its next inspection date, and refuses a refund with a positive amount.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

class QX_DataMembers;
class QX_Field;

namespace Clientbook {

class clsObjGeneral;
class clsEditSaleItem;

class clsEditSale : public rt::Object, public QX_IAppObject {
public:
    clsEditSale();
    ~clsEditSale() override;
    static std::shared_ptr<clsEditSale> create() { return std::make_shared<clsEditSale>(); }

    std::shared_ptr<clsObjGeneral> mObj;  // the sale's own columns, entity "Sale"
    std::shared_ptr<QX_DataMembers> mFields;

    // An amount rounded to 2 decimals, a half to the even neighbour, on the decimal value the runtime's
    // Currency holds (0.125 gives 0.12, 0.135 and 2.675 give 0.14 and 2.68).
    static double RoundAmount(double value);
    // Publishes the styles "Style:Yellow" and "Style:YellowBold" in the engine's registry.
    static void PublishStyles();
    // After one of the sale's items was written or deleted: its goods and goods tax become the sums
    // over its items and its amounts follow them (discount, amount, tax, total), written to the sale,
    // whose windows are then refreshed (refreshWindows; a load refreshes them once at its end).
    // Nothing for a blank key or a database without sale items.
    static void ItemsChanged(const rt::Variant& sale, bool refreshWindows = true);

    // The amounts that follow a sale's goods (its item amount, or the discount level, the tax subject
    // or the tax typed over): the amount is the goods less the discount level, the tax follows the
    // goods' tax (or the tax rate) in proportion, or nothing for a sale not subject to tax, and the
    // discount and the total follow; money to the cent. The sale window's rules and a load's totals
    // both take them from here.
    struct GoodsAmounts {
        // The sale's amount columns (Amount is taken as there).
        bool hasItmTax = false, hasTax = false, hasDisc = false, hasTotal = false;
        // In: the goods, their tax, the discount level (0 for none), no tax for the sale, the tax rate
        // (used without a goods tax), the tax now (kept when it is not set).
        std::optional<double> goods, goodsTax;
        double discLevel = 0;
        bool taxExempt = false;
        double taxRate = 0;
        // In and out: the tax; taxSet says it was set (else it stays as it was).
        std::optional<double> tax;
        bool taxSet = false;
        // Out.
        std::optional<double> amount, disc, total;
    };
    // keepTax: the tax was typed over and stays.
    static void FollowGoods(GoodsAmounts& a, bool keepTax);

    // The totals of the sales a load wrote items to, as ItemsChanged writes them (the same sums, the
    // same amounts, the same stamps, the windows not refreshed) but without an editor for each sale:
    // each statement's text is made once for the load and its values bound, so that it is prepared
    // once. A sale that carries item columns itself (VAT_Amount, with its item's rules) goes through
    // ItemsChanged.
    class ItemsTotals {
    public:
        void Write(const rt::Variant& sale);

    private:
        void Prepare();
        bool prepared_ = false;
        bool direct_ = false;  // written here, not by ItemsChanged
        bool rules_ = false;   // the amounts follow the goods
        QStringList sums_;     // the item columns summed into the sale's
        QStringList read_;     // the sale's columns the amounts start from
        QString sumsSql_, rowSql_, updateSql_;
        GoodsAmounts shape_;
        QVector<std::shared_ptr<QX_Field>> stamps_;
    };

    // The parent editors, in order, with their entity names.
    int PartCount() const { return int(parts_.size()); }
    QString PartEntity(int index) const { return parts_.at(index).entity; }
    std::shared_ptr<QX_IAppObject> PartEditor(int index) const { return parts_.at(index).editor; }
    // The relay members: for each member, the first owning part's member or the sale's own.
    const std::shared_ptr<QX_DataMembers>& mFields2() const { return mFields2_; }
    const std::shared_ptr<clsEditSaleItem>& EmbeddedItem() const { return item_; }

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
    // Shows a part editor's refreshed member in the sale's member of that name.
    void mFields2_RefreshScreen(const QX_DataMemberPtr& Field);
    // The selections of the equipment name and of the equipment (the customer's equipment, by name)
    // and whether the inspection date may be typed.
    void SetEquipmentLookup();

    QString className() const override { return QStringLiteral("clsEditSale"); }
    const rt::MemberTable* memberTable() const override;

private:
    struct Part {
        QString entity;
        std::shared_ptr<QX_IAppObject> editor;
        std::shared_ptr<QX_DataMembers> fields;
        QVector<bool> owns;  // by member position
    };

    QX_DataMemberPtr member(const QString& name) const;
    void BindParts(const OP_ExpressionsPtr& fieldsList, const std::shared_ptr<QX_IRecordset>& rs);
    void CopyPartStates();
    void LoadPartRow(const Part& part, const QX_DataMemberPtr& key);
    void Mirror(const QX_DataMemberPtr& changed);
    // The equipment chosen by its name (byName: the equipment is looked up among the customer's) or
    // itself: the equipment's columns shown in the sale take its values.
    void EquipmentChosen(bool byName);
    void AmountRules(const QString& changed);
    void CheckRefund();
    void WriteInspection();
    std::optional<double> amountOf(const QString& name) const;
    void setAmount(const QString& name, std::optional<double> value);

    std::vector<Part> parts_;
    std::shared_ptr<QX_DataMembers> mFields2_;
    bool relaying_ = false;
    bool inspectionChanged_ = false;  // the user changed Next_Inspection since the record was opened
    std::shared_ptr<clsEditSaleItem> item_;
    rt::Connection changed_;
    rt::Connection relayed_;
};

}  // namespace Clientbook
