// One overlapped operation at a time on a device: its record, and waiting for it, cancelling it or giving it up.
#pragma once
#include <memory>

#include <windows.h>

#include "platform/OwnedHandlesWin32.h"

// An OVERLAPPED record with its own completion event (manual reset), for one operation at a time.
struct COverlappedRecord {
    OVERLAPPED overlapped{};
    CKernelHandle event;

    // A fresh record; null when no event could be created (the last error says why).
    static std::unique_ptr<COverlappedRecord> Create();
    // Zeroes the record for the next operation.
    OVERLAPPED* Prepare();
    bool Completed() const { return HasOverlappedIoCompleted(&overlapped); }
};

enum class Completion {
    Done,    // the operation has completed; its result says how
    Stopped, // the stop event was signalled first; the operation may still be pending
    Lost,    // the operation stays pending after its event fired, or the wait itself failed
};

// How long an operation whose event fired may stay pending before it counts as lost, and how long a
// cancelled operation may take to end.
constexpr DWORD kLostAfterMs = 200;
constexpr DWORD kCancelWaitMs = 100;

// Waits until the operation has completed, or the stop event is signalled. The record's status
// decides, not the event alone: Wine now and then signals the event of a comm-event wait that
// then stays pending for good. Such an operation is reported Lost.
Completion WaitForCompletion(HANDLE stopEvent, COverlappedRecord& record);

// Cancels this thread's pending operation on `device` and waits for it to end, so that its record
// may be reused or freed. False when it did not end in time: the record must then be left to the driver.
bool CancelAndWait(HANDLE device, COverlappedRecord& record);

// Gives up a record whose operation never ended: the driver may still write into it or signal its
// event, so neither is freed. This happens only with a misbehaving driver and costs a few bytes.
void Abandon(std::unique_ptr<COverlappedRecord>& record);
