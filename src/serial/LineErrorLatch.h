// Gathers the line-error flags each clear of the port's errors returns until a WM_COMM_EVENT carries them.
#pragma once
#include <atomic>
#include <cstdint>

// Clearing the line errors also resets them in the driver, and the port clears them in more than one
// place: before a read (to learn how many bytes wait), when it looks at its input queue and after a
// comm event. Each clear notes what it saw here; the next WM_COMM_EVENT takes them all into its high
// word (CommEventParameter), so that none is dropped and none is announced twice. Any thread.
class CLineErrorLatch {
public:
    void Note(uint32_t errors) { pending_.fetch_or(errors, std::memory_order_acq_rel); }
    // The errors noted since the last Take; nothing is left noted.
    uint32_t Take() { return pending_.exchange(0, std::memory_order_acq_rel); }

private:
    std::atomic<uint32_t> pending_{0};
};
