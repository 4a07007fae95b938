// The port list on Windows: the values of the serial device map in the registry.
#include "serial/PortList.h"
#include "serial/PortListRules.h"

#include "platform/OwnedHandlesWin32.h"

#include <windows.h>

#include <iterator>

std::vector<std::wstring> ListSerialPorts()
{
    std::vector<std::wstring> ports;
    CRegistryKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return ports;
    // Room for a value name of 256 characters and a port name of 16 characters, terminator included.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        wchar_t data[16];
        DWORD nameLength = static_cast<DWORD>(std::size(name));
        DWORD dataBytes = sizeof(data);
        DWORD type = 0;
        LONG result = RegEnumValueW(key.Get(), index, name, &nameLength, nullptr, &type,
                                    reinterpret_cast<BYTE*>(data), &dataBytes);
        if (result == ERROR_MORE_DATA)
            continue; // a value too long to be a port name; the values after it still count
        if (result != ERROR_SUCCESS)
            break;
        std::wstring_view port(data, dataBytes / sizeof(wchar_t));
        while (!port.empty() && port.back() == L'\0')
            port.remove_suffix(1);
        if (IsListedDeviceMapValue(std::wstring_view(name, nameLength), type, port))
            ports.emplace_back(port);
    }
    return ports;
}
