// One entry of the data dictionary: a field with its type, captions, display and filter attributes,
// its formula and default break-downs. Loaded from a row of the fields table in two passes.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <cstdint>

class QX_Field : public rt::Object {
public:
    static QX_FieldPtr create() { return std::make_shared<QX_Field>(); }

    std::int16_t Field_Id() const { return fieldId_; }
    void setField_Id(std::int16_t v) { fieldId_ = v; }
    std::int16_t Entity_Id() const { return entityId_; }
    void setEntity_Id(std::int16_t v) { entityId_ = v; }
    const QString& Name() const { return name_; }
    void setName(const QString& v) { name_ = v; }
    const QString& Caption() const { return caption_; }
    void setCaption(const QString& v) { caption_ = v; }
    // The database engine's type code; -2 marks the pseudo-field "__SysConstants".
    std::int16_t dataType() const { return dataType_; }
    void setDataType(std::int16_t v) { dataType_ = v; }
    const QString& subType() const { return subType_; }
    void setSubType(const QString& v) { subType_ = v; }
    const OP_ExpressionPtr& formula() const { return formula_; }
    void setFormula(const OP_ExpressionPtr& v) { formula_ = v; }
    const QString& Format() const { return format_; }
    void setFormat(const QString& v) { format_ = v; }
    const QString& AggrMethod() const { return aggrMethod_; }
    void setAggrMethod(const QString& v) { aggrMethod_ = v; }
    bool IsEntity() const { return isEntity_; }
    void setIsEntity(bool v) { isEntity_ = v; }
    bool IsCapital() const { return isCapital_; }
    void setIsCapital(bool v) { isCapital_ = v; }
    std::int16_t width() const { return width_; }
    void setWidth(std::int16_t v) { width_ = v; }
    bool Visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    const rt::Variant& codeTable() const { return codeTable_; }
    void setCodeTable(const rt::Variant& v) { codeTable_ = v; }
    bool WithLike() const { return withLike_; }
    void setWithLike(bool v) { withLike_ = v; }
    bool FreeForm() const { return freeForm_; }
    void setFreeForm(bool v) { freeForm_ = v; }
    bool Selectable() const { return selectable_; }
    void setSelectable(bool v) { selectable_ = v; }
    bool InsCaption() const { return insCaption_; }
    void setInsCaption(bool v) { insCaption_ = v; }
    bool RangeAble() const { return rangeAble_; }
    void setRangeAble(bool v) { rangeAble_ = v; }
    bool ShowNull() const { return showNull_; }
    void setShowNull(bool v) { showNull_ = v; }
    // Every column value of the field's row, keyed by column name.
    const rt::CollectionPtr& attributes() const { return attributes_; }
    void setAttributes(const rt::CollectionPtr& v) { attributes_ = v; }
    // Fills the field from its row's columns (column name -> value): pass 1 the plain attributes,
    // pass 2 the formula, the totalling method and the default break-downs. May be called again to
    // refresh the field. A missing required column fails.
    void Initialise(const rt::CollectionPtr& attribs, int passNo);
    const OP_ExpressionsPtr& NoTTLBy() const { return noTTLBy_; }
    void setNoTTLBy(const OP_ExpressionsPtr& v) { noTTLBy_ = v; }
    const OP_ExpressionsPtr& BreakBy() const { return breakBy_; }
    void setBreakBy(const OP_ExpressionsPtr& v) { breakBy_ = v; }

    QString className() const override { return QStringLiteral("QX_Field"); }
    const rt::MemberTable* memberTable() const override;

private:
    void initialisePass1(const rt::Collection& attribs);
    void initialisePass2(const rt::CollectionPtr& attribs);
    OP_ExpressionsPtr readBreakByColumn(const rt::Collection& attribs, const QString& column, int errorNumber,
                                        const QString& message) const;

    std::int16_t fieldId_ = 0;
    std::int16_t entityId_ = 0;
    QString name_;
    QString caption_;
    std::int16_t dataType_ = 0;
    QString subType_;
    OP_ExpressionPtr formula_;
    QString format_;
    QString aggrMethod_;
    bool isEntity_ = false;
    bool isCapital_ = false;
    std::int16_t width_ = 0;
    bool visible_ = false;
    rt::Variant codeTable_;
    bool withLike_ = false;
    bool freeForm_ = false;
    bool selectable_ = false;
    bool insCaption_ = false;
    bool rangeAble_ = false;
    bool showNull_ = false;
    rt::CollectionPtr attributes_;
    OP_ExpressionsPtr noTTLBy_;
    OP_ExpressionsPtr breakBy_;
};
