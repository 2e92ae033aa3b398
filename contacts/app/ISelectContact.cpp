/*
 * Holds the picker factory in a function-local static, built on first use, so Install can run even
 * during another file's static initialisation.
 */
#include "contacts/app/ISelectContact.h"

namespace Clientbook {

namespace {
ISelectContact::Factory& selectContactFactory()
{
    static ISelectContact::Factory factory;
    return factory;
}
}  // namespace

std::shared_ptr<ISelectContact> ISelectContact::Create()
{
    const Factory& f = selectContactFactory();
    return f ? f() : nullptr;
}

void ISelectContact::Install(Factory factory) { selectContactFactory() = std::move(factory); }

}  // namespace Clientbook
