// The record-source contract as a creatable class of this library ("Zant_Import.QX_IRecordSource"):
// it opens nothing and gives neither headings nor records.
#pragma once

#include "datalib/engine/QX_IRecordSource.h"
#include "platform/runtime/Object.h"

namespace Zant_Import {

class QX_IRecordSource : public rt::Object, public ::QX_IRecordSource {
public:
    static std::shared_ptr<QX_IRecordSource> create() { return std::make_shared<QX_IRecordSource>(); }

    void OpenSource(OP_ExpressionsPtr& expr) override { (void)expr; }
    rt::CollectionPtr GetHeadings() override { return nullptr; }
    rt::CollectionPtr GetRecord() override { return nullptr; }

    QString className() const override { return QStringLiteral("QX_IRecordSource"); }
    const rt::MemberTable* memberTable() const override;
};

}  // namespace Zant_Import
