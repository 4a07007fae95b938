// The portable rules of the serial port's look-out for arriving bytes: when to look, and how soon again.
#pragma once
#include <cstdint>

// After a comm-event wait that ended with nothing (some drivers, Wine's among them, end an idle wait
// within milliseconds instead of blocking), the waiter looks at the input queue every interval for
// the span before it waits again.
constexpr uint32_t kIdlePollIntervalMs = 5;
constexpr uint32_t kIdlePollSpanMs = 200;

// Looking every interval, an answer would wait half an interval on average before it is seen. When
// one is expected, the waiter looks continually, yielding the processor, from shortly before it is
// due (once the bytes written have crossed the wire) until a little after.
constexpr uint64_t kAwakeBeforeAnswerNs = 1'000'000;
constexpr uint64_t kAwakeAfterAnswerNs = 2'000'000;

// Whether an answer is expected at `nowNs` and not yet overdue; `answerDueNs` (from NoteBytesWritten,
// on SteadyNowNs) 0 means none is.
bool IsAnswerExpected(uint64_t answerDueNs, uint64_t nowNs);

// How many milliseconds the idle look-out rests before its next look at `nowNs`: the usual interval
// with no answer expected, an answer overdue, or the event loop looking out for it instead
// (`loopLooksOut`); 0 from shortly before the answer is due; in between, the interval or, when less,
// the whole milliseconds until that stretch begins (never past its start).
uint32_t IdlePauseMs(uint64_t answerDueNs, uint64_t nowNs, bool loopLooksOut);
