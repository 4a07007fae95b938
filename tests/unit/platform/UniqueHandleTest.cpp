// CUniqueHandle with a counting closer: each handle closed exactly once, never the values that mean none.
#include "platform/UniqueHandle.h"

#include <gtest/gtest.h>

#include <map>
#include <type_traits>

namespace {

// How often each handle value was closed.
std::map<int, int> closes;

// Handles are ints; -1 is none.
struct CountingTraits {
    using Handle = int;
    static int Invalid() noexcept { return -1; }
    static void Close(int handle) noexcept { ++closes[handle]; }
};
using CCounted = CUniqueHandle<CountingTraits>;

// Like a kernel handle: 0 and -1 both mean none.
struct TwoNonesTraits {
    using Handle = int;
    static int Invalid() noexcept { return 0; }
    static bool IsValid(int handle) noexcept { return handle != 0 && handle != -1; }
    static void Close(int handle) noexcept { ++closes[handle]; }
};
using CTwoNones = CUniqueHandle<TwoNonesTraits>;

class UniqueHandle : public ::testing::Test {
protected:
    void SetUp() override { closes.clear(); }
};

static_assert(!std::is_copy_constructible_v<CCounted> && !std::is_copy_assignable_v<CCounted>);
static_assert(std::is_nothrow_move_constructible_v<CCounted> && std::is_nothrow_move_assignable_v<CCounted>);

TEST_F(UniqueHandle, ClosesItsHandleOnceWhenItGoesAway)
{
    {
        CCounted owner(7);
        EXPECT_TRUE(owner.IsValid());
        EXPECT_TRUE(static_cast<bool>(owner));
        EXPECT_EQ(owner.Get(), 7);
        EXPECT_TRUE(closes.empty());
    }
    EXPECT_EQ(closes, (std::map<int, int>{{7, 1}}));
}

TEST_F(UniqueHandle, AMoveHandsTheHandleOverAndOnlyTheNewOwnerClosesIt)
{
    {
        CCounted first(3);
        CCounted second(std::move(first));
        EXPECT_FALSE(first.IsValid());
        EXPECT_EQ(first.Get(), -1);
        EXPECT_EQ(second.Get(), 3);
        EXPECT_TRUE(closes.empty());

        CCounted third(9);
        third = std::move(second); // 9 is closed now, 3 moves on
        EXPECT_EQ(closes, (std::map<int, int>{{9, 1}}));
        EXPECT_EQ(third.Get(), 3);
        EXPECT_FALSE(second.IsValid());

        CCounted& same = third;
        third = std::move(same); // moving onto itself keeps the handle open
        EXPECT_EQ(third.Get(), 3);
        EXPECT_EQ(closes.count(3), 0u);
    }
    EXPECT_EQ(closes, (std::map<int, int>{{3, 1}, {9, 1}}));
}

TEST_F(UniqueHandle, ResetClosesTheOldHandleUnlessItIsTakenAgain)
{
    {
        CCounted owner(1);
        owner.Reset(2);
        EXPECT_EQ(closes, (std::map<int, int>{{1, 1}}));
        owner.Reset(2); // the same handle again: still open, still owned
        EXPECT_EQ(closes.count(2), 0u);
        owner.Reset();
        EXPECT_FALSE(owner.IsValid());
        EXPECT_EQ(closes, (std::map<int, int>{{1, 1}, {2, 1}}));
        *owner.Receive() = 5; // a handle handed back through a pointer is owned like any other
        *owner.Receive() = 6;
        EXPECT_EQ(owner.Get(), 6);
    }
    EXPECT_EQ(closes, (std::map<int, int>{{1, 1}, {2, 1}, {5, 1}, {6, 1}}));
}

TEST_F(UniqueHandle, ReleaseGivesTheHandleUpUnclosed)
{
    {
        CCounted owner(4);
        EXPECT_EQ(owner.Release(), 4);
        EXPECT_FALSE(owner.IsValid());
    }
    EXPECT_TRUE(closes.empty());
}

TEST_F(UniqueHandle, TheValuesThatMeanNoneAreNeverClosed)
{
    {
        CCounted empty;
        CCounted invalid(-1);
        EXPECT_FALSE(empty.IsValid());
        EXPECT_FALSE(invalid);
        invalid.Reset();
        CCounted moved(std::move(empty));
        empty = std::move(moved);

        CTwoNones null;
        CTwoNones minusOne(-1);
        EXPECT_FALSE(null.IsValid());
        EXPECT_FALSE(minusOne.IsValid());
        minusOne.Reset(0);
        null.Reset(-1);
        CTwoNones zeroIsNotMinusOne(0);
        zeroIsNotMinusOne.Reset(-1);
    }
    EXPECT_TRUE(closes.empty());

    // Handle 0 is a real one where only -1 means none.
    { CCounted zero(0); }
    EXPECT_EQ(closes, (std::map<int, int>{{0, 1}}));
}

} // namespace
