/*
 * Checks that an event ties a member function to an object, calls it, tells two objects apart and
 * survives being split into its code and data pointers and rebuilt.
 */
#include "platform/core/Event.h"

#include <gtest/gtest.h>

namespace {

struct Counter
{
    int total = 0;
    int add(int n)
    {
        total += n;
        return total;
    }
};

} // namespace

TEST(Event, BindsCallsAndCompares)
{
    using AddEvent = Event<int(int)>;
    Counter a, b;
    const AddEvent onA = AddEvent::of<&Counter::add>(&a);
    EXPECT_TRUE(onA.assigned());
    EXPECT_FALSE(AddEvent().assigned());
    EXPECT_EQ(onA(3), 3);
    // 3 + 4 = 7: the total carries over, so calls reach the bound object itself and not a copy.
    EXPECT_EQ(onA(4), 7);
    EXPECT_TRUE(onA == AddEvent::of<&Counter::add>(&a));
    EXPECT_FALSE(onA == AddEvent::of<&Counter::add>(&b));
}

TEST(Event, RebuiltFromItsTwoRawParts)
{
    static_assert(sizeof(Event<void()>) == 2 * sizeof(void*));
    using AddEvent = Event<int(int)>;
    Counter c;
    const AddEvent original = AddEvent::of<&Counter::add>(&c);
    const AddEvent rebuilt = AddEvent::fromRaw(original.code(), original.data());
    EXPECT_TRUE(rebuilt == original);
    rebuilt(5);
    EXPECT_EQ(c.total, 5);
    // Only the function part makes an event assigned.
    EXPECT_FALSE(AddEvent::fromRaw(nullptr, &c).assigned());
}
