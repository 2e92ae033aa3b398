// The synchronous observer: delivery, disconnection, and disconnection from within a handler.
#include "platform/runtime/Event.h"
#include <gtest/gtest.h>

using namespace rt;

// Checks that raise() has run the connected handlers by the time it returns, and that handlers can
// be disconnected singly, by scope or all together, even during a raise.
TEST(EventTest, DisconnectStopsDelivery)
{
    Event<int> changed;
    std::vector<int> seen;
    Connection a = changed.connect([&](int v) { seen.push_back(v); });
    {
        ScopedConnection b = changed.connect([&](int v) { seen.push_back(v * 10); });
        changed.raise(1);
    }
    // The handler of b went with its scope, so this adds 2 but not 20.
    changed.raise(2);
    a.disconnect();
    changed.raise(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
    EXPECT_FALSE(a.connected());
    EXPECT_FALSE(changed.hasHandlers());
}

TEST(EventTest, HandlerMayDisconnectItselfWhileRaised)
{
    Event<> fired;
    int once = 0, always = 0;
    Connection self;
    // self is declared beforehand so that the handler can reach its own connection.
    self = fired.connect([&] {
        ++once;
        self.disconnect();
    });
    fired.connect([&] { ++always; });
    fired.raise();
    fired.raise();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(always, 2);
    fired.disconnectAll();
    fired.raise();
    EXPECT_EQ(always, 2);
}
