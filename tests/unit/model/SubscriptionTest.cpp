// Subscriptions: registrations end on destruction, reset and move, and nothing reaches the target after.
#include "model/Subscription.h"

#include <utility>

#include "RecordingTarget.h"
#include "model/ObservableArray.h"
#include "model/ObservableValue.h"

#include <gtest/gtest.h>

namespace {

// Two distinct message ids, one per value, so each recorded notification shows which value sent
// it.
constexpr uint32_t kFirst = 0x8071;
constexpr uint32_t kSecond = 0x8077;

// The values are fixture members, so they are built before and destroyed after every subscription
// declared in a test body, and they outlive those subscriptions.
class SubscriptionTest : public ::testing::Test {
protected:
    // After a subscription ended: the values have no observer and a change reaches nobody.
    void ExpectNothingReaches(RecordingTarget& target)
    {
        EXPECT_EQ(first_.ObserverCount(), 0u);
        EXPECT_EQ(second_.ObserverCount(), 0u);
        // Clearing first means that only messages caused by the two Set calls below can make the
        // check fail.
        target.messages.clear();
        first_.Set(1);
        second_.Set(2);
        EXPECT_TRUE(target.messages.empty());
    }

    CObservableValue<int> first_{kFirst, 0};
    CObservableValue<int> second_{kSecond, 0};
};

// Each Advise sends the value's current state to the target at once, so the recorded messages
// follow the advise order: kFirst, then kSecond.
TEST_F(SubscriptionTest, AdvisesInOrderWithTheFirstNotifications)
{
    RecordingTarget target;
    CSubscription subscription(&target);
    EXPECT_FALSE(subscription.IsActive());
    ASSERT_TRUE(subscription.Advise(first_));
    ASSERT_TRUE(subscription.Advise(second_));
    EXPECT_TRUE(subscription.IsActive());
    ASSERT_EQ(target.messages.size(), 2u);
    EXPECT_EQ(target.messages[0].message, kFirst);
    EXPECT_EQ(target.messages[1].message, kSecond);

    // Advising a value again sends its state again but keeps one registration.
    ASSERT_TRUE(subscription.Advise(first_));
    // The third message is first_'s state sent again, while an observer count of one shows that no
    // second registration was added.
    EXPECT_EQ(target.messages.size(), 3u);
    EXPECT_EQ(first_.ObserverCount(), 1u);

    // Notifications stay synchronous and in registration order across observers.
    RecordingTarget later;
    CSubscription laterSubscription(&later);
    ASSERT_TRUE(laterSubscription.Advise(first_));
    target.messages.clear();
    later.messages.clear();
    // Set delivers to both observers before it returns, so the counts can be checked right after
    // it.
    first_.Set(5);
    ASSERT_EQ(target.messages.size(), 1u);
    ASSERT_EQ(later.messages.size(), 1u);
}

TEST_F(SubscriptionTest, TheArraysSendEveryEntryOnAdvise)
{
    // Sixteen entries under one message id: advising sends one message per entry with the entry
    // index in wParam, so the last message carries 15.
    CObservableArray<std::wstring, 16> captions(0x8066);
    RecordingTarget target;
    CSubscription subscription(&target);
    ASSERT_TRUE(subscription.Advise(captions));
    ASSERT_EQ(target.messages.size(), 16u);
    EXPECT_EQ(target.messages.back().wParam, 15u);
}

TEST_F(SubscriptionTest, DestructionUnadvisesEverySource)
{
    RecordingTarget target;
    {
        CSubscription subscription(&target);
        ASSERT_TRUE(subscription.Advise(first_));
        ASSERT_TRUE(subscription.Advise(second_));
    }
    // The subscription was destroyed at the end of the inner scope, which must have removed both
    // registrations.
    ExpectNothingReaches(target);
}

TEST_F(SubscriptionTest, ResetUnadvisesAndAllowsAdvisingAgain)
{
    RecordingTarget target;
    CSubscription subscription(&target);
    ASSERT_TRUE(subscription.Advise(first_));
    ASSERT_TRUE(subscription.Advise(second_));
    subscription.Reset();
    EXPECT_FALSE(subscription.IsActive());
    ExpectNothingReaches(target);
    // A second Reset finds no registrations and must leave the subscription unchanged.
    subscription.Reset(); // nothing left to end

    // The subscription keeps its observer after Reset, so it can advise again without being
    // rebuilt.
    ASSERT_TRUE(subscription.Advise(second_));
    target.messages.clear();
    second_.Set(3);
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0].message, kSecond);
}

TEST_F(SubscriptionTest, AMoveHandsTheRegistrationsOver)
{
    RecordingTarget target;
    CSubscription original(&target);
    ASSERT_TRUE(original.Advise(first_));
    {
        CSubscription moved(std::move(original));
        EXPECT_FALSE(original.IsActive());
        // The registration now belongs to moved, so this Reset must leave first_ with its one
        // observer.
        original.Reset(); // the moved-from subscription ends nothing
        EXPECT_EQ(first_.ObserverCount(), 1u);
        target.messages.clear();
        first_.Set(4);
        EXPECT_EQ(target.messages.size(), 1u);
    }
    // Destroying moved at the end of the scope ended the registration that was handed over to it.
    ExpectNothingReaches(target);
}

TEST_F(SubscriptionTest, AMoveIntoASubscriptionEndsWhatItHeld)
{
    RecordingTarget held;
    RecordingTarget incoming;
    CSubscription target(&held);
    ASSERT_TRUE(target.Advise(first_));
    CSubscription source(&incoming);
    ASSERT_TRUE(source.Advise(second_));

    // Move assignment first ends target's registration for held, then takes over source's observer
    // and its registration on second_.
    target = std::move(source);
    EXPECT_EQ(target.Observer(), &incoming);
    EXPECT_FALSE(first_.IsAdvised(&held));
    EXPECT_TRUE(second_.IsAdvised(&incoming));
    target.Reset();
    EXPECT_FALSE(second_.IsAdvised(&incoming));
}

TEST_F(SubscriptionTest, WithoutAnObserverNothingIsRegistered)
{
    // Built without an observer: Advise fails and first_ gains no registration.
    CSubscription subscription;
    EXPECT_FALSE(subscription.Advise(first_));
    EXPECT_FALSE(subscription.IsActive());
    EXPECT_EQ(first_.ObserverCount(), 0u);
}

// A window may end its own subscription while it handles a notification (a page hidden by it).
class ResettingTarget : public RecordingTarget {
public:
    // Records the notification first, then may end the subscription from inside the sending
    // value's notification loop.
    intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        RecordingTarget::Send(message, wParam, lParam);
        if (resetOnNext && subscription)
            subscription->Reset();
        return 0;
    }
    CSubscription* subscription = nullptr;
    bool resetOnNext = false;
};

// resetting is advised before other, so the reset happens during the same Set that must still
// reach other.
TEST_F(SubscriptionTest, AResetDuringANotificationEndsIt)
{
    ResettingTarget resetting;
    RecordingTarget other;
    CSubscription subscription(&resetting);
    resetting.subscription = &subscription;
    CSubscription otherSubscription(&other);
    ASSERT_TRUE(subscription.Advise(first_));
    ASSERT_TRUE(otherSubscription.Advise(first_));

    resetting.resetOnNext = true;
    other.messages.clear();
    first_.Set(6);
    EXPECT_EQ(other.messages.size(), 1u) << "the other observer still hears of the change";
    // The reset inside the notification has ended resetting's registration, so the next Set
    // reaches it no more.
    EXPECT_FALSE(subscription.IsActive());
    resetting.messages.clear();
    first_.Set(7);
    EXPECT_TRUE(resetting.messages.empty());

    // Reset by the first notification of its own Advise: the registration does not survive.
    resetting.messages.clear();
    // Advise still reports success; its first notification arrives, but the reset triggered by it
    // removes the registration just made.
    EXPECT_TRUE(subscription.Advise(second_));
    EXPECT_EQ(resetting.messages.size(), 1u);
    EXPECT_FALSE(second_.IsAdvised(&resetting));
    EXPECT_FALSE(subscription.IsActive());
}

} // namespace
