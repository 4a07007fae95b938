// One observer's registrations with model values, ended when the subscription is reset, moved from or destroyed.
#pragma once
#include <vector>

#include "model/EventSource.h"

// A window (any message target) observes model values through one CSubscription: Advise registers
// it with a value exactly as CEventSource::Advise does (in call order; the value sends its current
// state at once) and remembers the value; Reset and the destructor Unadvise every remembered value,
// so an observer cannot be left registered by a forgotten Unadvise.
//
// Ownership: the subscription owns the registrations, not the target or the values. The values
// must outlive the registrations, and the target must too: declare the subscription after both, so
// it goes first. Move-only: a move hands the registrations over (the moved-from subscription holds
// none); a move into a subscription ends the registrations it held. User-interface thread only;
// Reset may be called from inside a notification, as Unadvise may.
class CSubscription {
public:
    CSubscription() = default;
    explicit CSubscription(IMessageTarget* observer) : observer_(observer) {}
    ~CSubscription() { Reset(); }
    CSubscription(CSubscription&& other) noexcept;
    CSubscription& operator=(CSubscription&& other) noexcept;
    CSubscription(const CSubscription&) = delete;
    CSubscription& operator=(const CSubscription&) = delete;

    // Registers the observer with `source` and remembers it (once, however often it is advised).
    // False, with nothing registered, when there is no observer or the source's list cannot grow.
    bool Advise(CEventSource& source);
    // Unadvises every remembered source, in registration order, and forgets them; the observer
    // stays, ready for the next Advise.
    void Reset();

    bool IsActive() const { return !sources_.empty(); }
    IMessageTarget* Observer() const { return observer_; }

private:
    IMessageTarget* observer_ = nullptr;
    std::vector<CEventSource*> sources_;
};
