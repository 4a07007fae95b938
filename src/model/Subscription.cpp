// One observer's registrations with model values, ended by Reset, a move or the destructor.
#include "model/Subscription.h"

#include <algorithm>
#include <new>
#include <utility>

CSubscription::CSubscription(CSubscription&& other) noexcept
    : observer_(other.observer_), sources_(std::exchange(other.sources_, {}))
{
}

CSubscription& CSubscription::operator=(CSubscription&& other) noexcept
{
    if (this != &other) {
        Reset();
        observer_ = other.observer_;
        sources_ = std::exchange(other.sources_, {});
    }
    return *this;
}

bool CSubscription::Advise(CEventSource& source)
{
    if (!observer_)
        return false;
    const bool known = std::find(sources_.begin(), sources_.end(), &source) != sources_.end();
    if (!known) {
        // Remembered before the source is advised: the first notification may already Reset this
        // subscription, and that Reset must find the source to unadvise it.
        try {
            sources_.push_back(&source);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (source.Advise(observer_))
        return true;
    if (!known) {
        const auto it = std::find(sources_.begin(), sources_.end(), &source);
        if (it != sources_.end())
            sources_.erase(it);
    }
    return false;
}

void CSubscription::Reset()
{
    // Emptied first, so the subscription holds nothing even if an Unadvise goes wrong midway.
    const std::vector<CEventSource*> sources = std::exchange(sources_, {});
    for (CEventSource* source : sources)
        source->Unadvise(observer_);
}
