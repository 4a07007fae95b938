// The grip in the lower-right corner of a resizable dialog.
#pragma once
#include <windows.h>

// Adds the grip (control IDC_SIZE_GRIP) in the dialog's lower-right corner; the dialog's layout
// moves it with the corner. Null when it could not be created.
HWND AddSizeGrip(HWND dialog);
