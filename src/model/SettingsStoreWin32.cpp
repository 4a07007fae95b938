// The settings store on Windows: keys of the registry under HKEY_CURRENT_USER.
#include "model/SettingsStore.h"

#include <windows.h>

#include "model/StringTable.h"
#include "platform/LastError.h"
#include "platform/OwnedHandlesWin32.h"

namespace {

class CRegistrySettingsStore : public ISettingsStore {
public:
    explicit CRegistrySettingsStore(CRegistryKey key) : key_(std::move(key)) {}

    uint32_t QueryValue(const std::wstring& name, uint32_t& type, uint8_t* data, uint32_t& size) override
    {
        DWORD valueType = 0;
        // valueSize starts as the caller's room so the registry knows how much `data` can take. On
        // return it holds the written or needed size, and it is copied back even when the answer
        // is 234, as the interface promises.
        DWORD valueSize = size;
        const LONG result = ::RegQueryValueExW(key_.Get(), name.c_str(), nullptr, &valueType, data, &valueSize);
        // Type and size are passed back whatever the result, so a caller that asked with null
        // `data` learns both together with the 0 answer.
        type = valueType;
        size = valueSize;
        return static_cast<uint32_t>(result);
    }

    uint32_t SetValue(const std::wstring& name, uint32_t type, const uint8_t* data, uint32_t size) override
    {
        return static_cast<uint32_t>(::RegSetValueExW(key_.Get(), name.c_str(), 0, type, data, size));
    }

    uint32_t OpenSubKey(const std::wstring& name, bool create, std::unique_ptr<ISettingsStore>& key) override
    {
        key.reset();
        HKEY opened = nullptr;
        LONG result;
        // RegCreateKeyExW also opens a key that already exists. Both branches ask for read and
        // write access, so every key handed out can take SetValue.
        if (create)
            result = ::RegCreateKeyExW(key_.Get(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_WRITE, nullptr, &opened, nullptr);
        else
            result = ::RegOpenKeyExW(key_.Get(), name.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
        if (result != ERROR_SUCCESS)
            return static_cast<uint32_t>(result);
        // The new handle is owned by its own store, so the subkey stays usable after this key is
        // destroyed.
        key = std::make_unique<CRegistrySettingsStore>(CRegistryKey(opened));
        return 0;
    }

private:
    CRegistryKey key_;
};

} // namespace

std::unique_ptr<ISettingsStore> OpenSettingsAt(const std::wstring& location)
{
    // An empty path would name HKEY_CURRENT_USER itself.
    if (location.empty()) {
        SetLastErrorCode(ERROR_CODE_INVALID_PARAMETER);
        return nullptr;
    }
    HKEY opened = nullptr;
    // The path is opened, or created when missing, relative to HKEY_CURRENT_USER. The function can
    // return only a pointer, so a failing registry code is passed on as the last-error value.
    const LONG result = ::RegCreateKeyExW(HKEY_CURRENT_USER, location.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_READ | KEY_WRITE, nullptr, &opened, nullptr);
    if (result != ERROR_SUCCESS) {
        SetLastErrorCode(static_cast<uint32_t>(result));
        return nullptr;
    }
    return std::make_unique<CRegistrySettingsStore>(CRegistryKey(opened));
}

std::unique_ptr<ISettingsStore> OpenApplicationSettings()
{
    // The string table holds the application's key path under HKEY_CURRENT_USER. The POSIX store
    // derives its settings file name from the same string.
    return OpenSettingsAt(LoadStringResource(IDS_APP_KEY));
}
