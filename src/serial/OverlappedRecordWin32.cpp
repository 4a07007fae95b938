// Waiting for, cancelling and giving up one overlapped operation on a device.
#include "serial/OverlappedRecordWin32.h"

// Gives each overlapped operation a record with its own manual-reset event, then ends it in one of
// three ways: WaitForCompletion waits on the stop event and the record's event but trusts only the
// record's completion status, CancelAndWait cancels and polls that status for a bounded time, and
// Abandon leaks a record the driver may still touch. Prepare runs before each operation so the
// zeroed OVERLAPPED carries the event again.
std::unique_ptr<COverlappedRecord> COverlappedRecord::Create()
{
    auto record = std::make_unique<COverlappedRecord>();
    if (!(record->event = CreateUnnamedEvent(true)))
        return nullptr;
    return record;
}

OVERLAPPED* COverlappedRecord::Prepare()
{
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.Get();
    return &overlapped;
}

Completion WaitForCompletion(HANDLE stopEvent, COverlappedRecord& record)
{
    HANDLE handles[] = {stopEvent, record.event.Get()};
    DWORD timeout = INFINITE;
    DWORD pendingSince = 0;
    for (;;) {
        DWORD waited = WaitForMultipleObjects(2, handles, FALSE, timeout);
        if (waited == WAIT_OBJECT_0)
            return Completion::Stopped;
        if (waited == WAIT_FAILED)
            return Completion::Lost;
        // Checked after every wake-up, time-out included, since the status decides and not the
        // event.
        if (record.Completed())
            return Completion::Done;
        if (waited == WAIT_OBJECT_0 + 1 && timeout == INFINITE) {
            // Signalled but still pending: clear the signal and watch the status from now on.
            ResetEvent(record.event.Get());
            // From the first fire that left the operation pending, it is polled every 10 ms; still
            // pending 200 ms later, it counts as lost.
            timeout = 10;
            pendingSince = GetTickCount();
        } else if (timeout != INFINITE && GetTickCount() - pendingSince >= kLostAfterMs) {
            return Completion::Lost;
        }
    }
}

bool CancelAndWait(HANDLE device, COverlappedRecord& record)
{
    ::CancelIo(device);
    DWORD start = GetTickCount();
    while (!record.Completed()) {
        if (GetTickCount() - start >= kCancelWaitMs)
            return false;
        WaitForSingleObject(record.event.Get(), 10);
    }
    return true;
}

void Abandon(std::unique_ptr<COverlappedRecord>& record)
{
    // Released without delete, so the record and its event stay alive for the driver.
    [[maybe_unused]] COverlappedRecord* leftToTheDriver = record.release();
}
