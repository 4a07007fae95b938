// The line errors each clear returns reach the next WM_COMM_EVENT's high word, once.
#include "serial/LineErrorLatch.h"
#include "serial/SerialRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kOverrun = 0x0002;
constexpr uint32_t kParity = 0x0004;
constexpr uint32_t kFraming = 0x0008;
constexpr uint32_t kBreak = 0x0010;

TEST(LineErrorLatch, EveryClearsErrorsReachTheNextEventAndOnlyThatOne)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> cleared; // what each clear returned before the event (a read's, the waiter's)
        uintptr_t event;               // the first parameter of the event
    } cases[] = {
        {"no errors", {0, 0}, 0x00000001},
        {"a framing error seen by a read's clear", {kFraming, 0}, 0x00080001},
        {"errors of several clears together", {kOverrun, kParity, kBreak}, 0x00160001},
        {"the same error twice shows once", {kFraming, kFraming}, 0x00080001},
        {"flags beyond the high word are left out", {0x10000 | kFraming}, 0x00080001},
    };
    for (const Case& c : cases) {
        CLineErrorLatch latch;
        for (uint32_t errors : c.cleared)
            latch.Note(errors);
        EXPECT_EQ(CommEventParameter(latch.Take(), SERIAL_EVENT_RXCHAR), c.event) << c.what;
        EXPECT_EQ(CommEventParameter(latch.Take(), SERIAL_EVENT_RXCHAR), 0x00000001u) << c.what << ": announced twice";
    }
}

TEST(LineErrorLatch, ErrorsOfAnEventThatCouldNotBePostedWaitForTheNext)
{
    CLineErrorLatch latch;
    latch.Note(kOverrun);
    const uint32_t announced = latch.Take();
    latch.Note(kFraming); // a read clears meanwhile
    latch.Note(announced); // the post failed: the port notes them again
    EXPECT_EQ(CommEventParameter(latch.Take(), SERIAL_EVENT_RXCHAR), 0x000A0001u);
}

} // namespace
