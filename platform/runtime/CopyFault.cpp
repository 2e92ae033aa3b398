/*
 * Holds one replaceable function that is asked at each step for an error.
 */
#include "platform/runtime/CopyFault.h"

#include <utility>

namespace rt {

namespace {
std::function<int(const QString&)>& fault()
{
    static std::function<int(const QString&)> installed;
    return installed;
}
}  // namespace

void CopyFault::Install(std::function<int(const QString& step)> f) { fault() = std::move(f); }

// Calling an empty std::function throws, so emptiness is tested first.
int CopyFault::At(const QString& step) { return fault() ? fault()(step) : 0; }

}  // namespace rt
