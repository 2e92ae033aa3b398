// The sales side of the command object: the product catalogue for a sale ("LaunchCatalog"), the
// chosen products as items of that sale ("ItemToSale") and the tax rate that sale calculations use
// ("SetTaxRate").
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>

namespace Clientbook {

class modCatalog {
public:
    // Runs the menu row "ShowCatalog" with the sale's items and any further filter items; 18702
    // without items of the sale.
    static void LaunchCatalog(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2);
    // One new item of the sale per chosen product, filled by the sale item editor from the product;
    // 18701 before anything is read when the items name no single sale.
    static void ItemToSale(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2);
    // Asks for the tax rate until the answer is blank or converts to a value from 0 to 1, then stores
    // the rate as "0.000" (a blank answer stores the rate that stood before, or 0.1).
    static void SetTaxRate();
    // The answer converted through the dictionary field Tax_Rate; a percent text ("10%", "10 %") reads
    // as its hundredth when the field's format is a percentage. Raises the converter's error.
    static rt::Variant TaxRateFromText(const QString& text);
};

}  // namespace Clientbook
