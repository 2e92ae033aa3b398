/*
 * Keeps the picker factory in a function-local static, built at first use, so Install works even
 * during the start-up of other statics.
 */
#include "contacts/records/ISelectRecord.h"

namespace Clientbook {

namespace {
ISelectRecord::Factory& selectRecordFactory()
{
    static ISelectRecord::Factory factory;
    return factory;
}
}  // namespace

std::shared_ptr<ISelectRecord> ISelectRecord::Create()
{
    const Factory& f = selectRecordFactory();
    return f ? f() : nullptr;
}

void ISelectRecord::Install(Factory factory) { selectRecordFactory() = std::move(factory); }

}  // namespace Clientbook
