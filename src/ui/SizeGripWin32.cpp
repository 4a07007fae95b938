// The grip in the lower-right corner of a resizable dialog.
#include "ui/SizeGrip.h"

#include <commctrl.h>

#include "ResourceIds.h"

HWND AddSizeGrip(HWND dialog)
{
    RECT client{};
    GetClientRect(dialog, &client);
    // The grip takes the system scroll-bar width and height and sits flush in the client area's
    // lower-right corner. For example, a 400×300 client with 17-pixel metrics places it at (383,
    // 283).
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    const int height = GetSystemMetrics(SM_CYHSCROLL);
    return CreateWindowExW(0, WC_SCROLLBARW, nullptr,
                           WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN, client.right - width,
                           client.bottom - height, width, height, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SIZE_GRIP)), GetModuleHandleW(nullptr),
                           nullptr);
}
