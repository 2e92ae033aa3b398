// The field-map step of an import under this library's name: the call is handed to the contacts
// library's class of the same name ("Clientbook.ImpExp"), created through the component registry.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>

namespace Zant_Import {

class ImpExp : public rt::Object {
public:
    static std::shared_ptr<ImpExp> create() { return std::make_shared<ImpExp>(); }

    // Calls LaunchFieldMap of a new "Clientbook.ImpExp" by name with copies of the three object
    // references and SourceClass itself, all by reference, and stores what the callee left in them
    // back into the caller's arguments. Nothing is caught: when the object cannot be created or its
    // call fails, the error reaches the caller and its arguments still hold what it passed.
    void LaunchFieldMap(rt::CollectionPtr& Headings, OP_ExpressionsPtr& Optns, QString& SourceClass,
                        OP_ExpressionsPtr& params);

    QString className() const override { return QStringLiteral("ImpExp"); }
    const rt::MemberTable* memberTable() const override;
};

}  // namespace Zant_Import
