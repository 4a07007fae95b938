// The look-out's rules: when an answer counts as expected, and how long the idle look-out rests around it.
#include "serial/SerialLookOutRules.h"

#include <gtest/gtest.h>

namespace {

// Nanoseconds per millisecond. The due time of 100 ms leaves room for the cases that fall before
// the awake stretch, and it stays apart from the zero due time that means nothing was written.
constexpr uint64_t ms = 1'000'000;
constexpr uint64_t due = 100 * ms;

// The awake window includes both of its ends. An answer still counts as expected at exactly due +
// kAwakeAfterAnswerNs and is overdue one nanosecond later. A due time of zero is never expected,
// whatever the time now.
TEST(SerialLookOutRules, AnAnswerIsExpectedUntilALittleAfterItIsDue)
{
    struct Case {
        const char* what;
        uint64_t dueNs;
        uint64_t nowNs;
        bool expected;
    } cases[] = {
        {"nothing written", 0, 50 * ms, false},
        {"long before it is due", due, 1 * ms, true},
        {"when it is due", due, due, true},
        {"at the end of the stretch after it", due, due + kAwakeAfterAnswerNs, true},
        {"overdue", due, due + kAwakeAfterAnswerNs + 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAnswerExpected(c.dueNs, c.nowNs), c.expected) << c.what;
}

// The pause is cut to whole milliseconds. 3.7 ms before the stretch gives 3, and 0.4 ms gives 0.
// Inside the stretch the pause is 0. When the event loop looks out itself, or no answer is
// expected, or the answer is overdue, the full idle interval applies.
TEST(SerialLookOutRules, TheIdleLookOutRestsAnIntervalButNotIntoTheStretchAroundAnAnswer)
{
    struct Case {
        const char* what;
        uint64_t dueNs;
        uint64_t nowNs;
        bool loopLooksOut;
        uint32_t pauseMs;
    } cases[] = {
        {"no answer expected", 0, 50 * ms, false, kIdlePollIntervalMs},
        {"the answer is overdue", due, due + kAwakeAfterAnswerNs + 1, false, kIdlePollIntervalMs},
        {"the event loop looks out for it", due, due, true, kIdlePollIntervalMs},
        {"far from the stretch", due, 50 * ms, false, kIdlePollIntervalMs},
        {"3.7 ms before the stretch: whole milliseconds", due, due - kAwakeBeforeAnswerNs - 3'700'000, false, 3},
        {"under a millisecond before the stretch", due, due - kAwakeBeforeAnswerNs - 400'000, false, 0},
        {"as the stretch begins", due, due - kAwakeBeforeAnswerNs, false, 0},
        {"when the answer is due", due, due, false, 0},
        {"at the stretch's end", due, due + kAwakeAfterAnswerNs, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdlePauseMs(c.dueNs, c.nowNs, c.loopLooksOut), c.pauseMs) << c.what;
}

} // namespace
