/*
 * Answers late-bound calls of the record-source contract with fixed empty results; the handlers do
 * not call the virtual methods, so an override in a derived class is not reached through this
 * table.
 */
#include "import/QX_IRecordSource.h"

namespace Zant_Import {

const rt::MemberTable* QX_IRecordSource::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using F = QX_IRecordSource;
        t.method<F>("OpenSource", [](F&, rt::Args&) { return rt::Variant(); });
        t.method<F>("GetHeadings", [](F&, rt::Args&) { return rt::Variant::nothing(); });
        t.method<F>("GetRecord", [](F&, rt::Args&) { return rt::Variant::nothing(); });
        return t;
    }();
    return &table;
}

}  // namespace Zant_Import
