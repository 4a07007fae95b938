// The owners of the Windows handles that more than one part opens: kernel objects, registry keys, searches.
#pragma once
#include <windows.h>

#include "platform/UniqueHandle.h"

// Files, devices, events and threads: functions that create them answer either null or
// INVALID_HANDLE_VALUE on failure, so both count as none.
struct KernelHandleTraits : NullMeansNone<HANDLE> {
    static bool IsValid(HANDLE handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) noexcept { ::CloseHandle(handle); }
};
using CKernelHandle = CUniqueHandle<KernelHandleTraits>;

// A key this program opened or created (never one of the predefined root keys).
struct RegistryKeyTraits : NullMeansNone<HKEY> {
    static void Close(HKEY key) noexcept { ::RegCloseKey(key); }
};
using CRegistryKey = CUniqueHandle<RegistryKeyTraits>;

// A file search of FindFirstFileW; INVALID_HANDLE_VALUE when none.
struct FindHandleTraits {
    using Handle = HANDLE;
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE find) noexcept { ::FindClose(find); }
};
using CFindHandle = CUniqueHandle<FindHandleTraits>;

// A library loaded with LoadLibraryW.
struct LibraryTraits : NullMeansNone<HMODULE> {
    static void Close(HMODULE module) noexcept { ::FreeLibrary(module); }
};
using CLibraryHandle = CUniqueHandle<LibraryTraits>;

// A new unnamed event, not signalled; holds none when it cannot be created (the last error says why).
inline CKernelHandle CreateUnnamedEvent(bool manualReset)
{
    return CKernelHandle(::CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr));
}
