// The portable rules of the serial port's look-out for arriving bytes.
#include "serial/SerialLookOutRules.h"

#include <algorithm>

bool IsAnswerExpected(uint64_t answerDueNs, uint64_t nowNs)
{
    return answerDueNs != 0 && nowNs <= answerDueNs + kAwakeAfterAnswerNs;
}

uint32_t IdlePauseMs(uint64_t answerDueNs, uint64_t nowNs, bool loopLooksOut)
{
    if (loopLooksOut || !IsAnswerExpected(answerDueNs, nowNs))
        return kIdlePollIntervalMs;
    if (nowNs + kAwakeBeforeAnswerNs >= answerDueNs)
        return 0;
    // The usual interval until the stretch begins, never past its start: the bytes may have left
    // sooner than their wire time says (a driver whose write completes only once they are sent, a
    // line faster than the speed set), and the answer with them.
    const uint64_t untilStretchMs = (answerDueNs - kAwakeBeforeAnswerNs - nowNs) / 1'000'000;
    return static_cast<uint32_t>(std::min<uint64_t>(untilStretchMs, kIdlePollIntervalMs));
}
