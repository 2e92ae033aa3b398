// A tiny library for the folder-loading test, built four ways: one that registers a class, one
// without a registration entry, one whose entry takes longer than the loader waits, and one after it
// (by name) that registers a class.
#include "platform/runtime/Components.h"
#include <chrono>
#include <thread>

namespace {

class Widget : public rt::Object {
public:
    QString className() const override { return QStringLiteral("Widget"); }
};

}  // namespace

#if defined(RT_TEST_REGISTERS)
RT_REGISTRATION_ENTRY
{
    registry.registerClass(QStringLiteral("RtTestGood.Widget"), [] { return std::make_shared<Widget>(); });
}
#elif defined(RT_TEST_SLOW)
RT_REGISTRATION_ENTRY
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    registry.registerClass(QStringLiteral("RtTestSlow.Widget"), [] { return std::make_shared<Widget>(); });
}
#elif defined(RT_TEST_TAIL)
RT_REGISTRATION_ENTRY
{
    registry.registerClass(QStringLiteral("RtTestTail.Widget"), [] { return std::make_shared<Widget>(); });
}
#else
extern "C" __attribute__((visibility("default"))) int RtTestNoEntryMarker()
{
    return 1;
}
#endif
