// CUniqueHandle: owns one system handle of any kind (descriptor, kernel handle, key, menu…) and closes it once.
#pragma once
#include <utility>

// `Traits` says what the handle is and how it ends:
//   using Handle = …;                    the handle's type
//   static Handle Invalid() noexcept;    the value that owns nothing; it is never closed
//   static void Close(Handle) noexcept;  closes a valid handle
//   static bool IsValid(Handle) noexcept (optional) where more than one value means "none"
//
// Move-only: the handle is closed once, when its owner goes away, takes another handle (Reset) or
// is assigned another owner; a moved-from owner holds nothing. Release gives the handle up unclosed.
template <typename Traits>
class CUniqueHandle {
public:
    using Handle = typename Traits::Handle;

    CUniqueHandle() noexcept = default;
    explicit CUniqueHandle(Handle handle) noexcept : handle_(handle) {}
    ~CUniqueHandle() { Reset(); }
    CUniqueHandle(CUniqueHandle&& other) noexcept : handle_(other.Release()) {}
    CUniqueHandle& operator=(CUniqueHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    CUniqueHandle(const CUniqueHandle&) = delete;
    CUniqueHandle& operator=(const CUniqueHandle&) = delete;

    Handle Get() const noexcept { return handle_; }
    bool IsValid() const noexcept { return IsValidHandle(handle_); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Closes the handle held, unless it is `handle` itself, and takes `handle`.
    void Reset(Handle handle = Traits::Invalid()) noexcept
    {
        const Handle old = std::exchange(handle_, handle);
        if (old != handle && IsValidHandle(old))
            Traits::Close(old);
    }
    // Gives the handle up without closing it; the owner then holds nothing.
    [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
    // Closes the handle held and lends the slot to a call that hands a new handle back through a pointer.
    Handle* Receive() noexcept
    {
        Reset();
        return &handle_;
    }

    static bool IsValidHandle(Handle handle) noexcept
    {
        if constexpr (requires { Traits::IsValid(handle); })
            return Traits::IsValid(handle);
        else
            return handle != Traits::Invalid();
    }

private:
    Handle handle_ = Traits::Invalid();
};

// The base of the traits of a pointer-like handle for which null means none.
template <typename H>
struct NullMeansNone {
    using Handle = H;
    static H Invalid() noexcept { return nullptr; }
};
