// Reading and writing single 32-bit and text values of a settings key.
#include "model/SettingsValues.h"

#include <cstring>
#include <vector>

#include "model/SettingsStore.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

namespace {

// The first request is 260 UTF-16 units, which is 520 bytes; ReadTextValue doubles it from there.
constexpr uint32_t kInitialTextChars = 260;
// A read that still needs more room after a request of this size gives up.
constexpr uint32_t kTextReadLimitBytes = 2u * 1024u * 1024u;

} // namespace

std::string TextToRegistryBytes(const std::wstring& text)
{
    // The terminating zero character is two zero bytes after the UTF-16LE text.
    return ToUtf16Le(text) + std::string(2, '\0');
}

std::wstring RegistryBytesToText(const uint8_t* data, size_t size)
{
    // The text ends at its first zero character, whatever follows it.
    size_t units = 0;
    // Two-byte units are scanned up to the first zero unit, and an odd last byte is ignored. For
    // example, 61 00 00 00 62 00 reads as "a".
    while (units < size / 2 && (data[2 * units] != 0 || data[2 * units + 1] != 0))
        ++units;
    return FromUtf16Le(std::string_view(reinterpret_cast<const char*>(data), units * 2));
}

uint32_t ReadDwordValue(ISettingsStore* key, const std::wstring& name, uint32_t& value)
{
    if (!key)
        return ERROR_CODE_INVALID_HANDLE;
    uint8_t buffer[4] = {};
    uint32_t type = 0;
    uint32_t size = sizeof(buffer);
    // `size` goes in as the room, 4 bytes, and comes back as the value's size. Any type with
    // exactly 4 bytes is read as a number.
    const uint32_t result = key->QueryValue(name, type, buffer, size);
    if (result != 0)
        return result;
    // Shorter data would leave part of the number undefined.
    if (size != sizeof(buffer))
        return ERROR_CODE_INVALID_DATA;
    value = buffer[0] | (static_cast<uint32_t>(buffer[1]) << 8) | (static_cast<uint32_t>(buffer[2]) << 16) |
            (static_cast<uint32_t>(buffer[3]) << 24);
    return 0;
}

uint32_t ReadTextValue(ISettingsStore* key, const std::wstring& name, std::wstring& value)
{
    if (!key)
        return ERROR_CODE_INVALID_HANDLE;
    std::vector<uint8_t> buffer;
    uint32_t request = kInitialTextChars * 2;
    for (;;) {
        try {
            // resize can throw when memory runs out, and that is answered as an error code
            // instead.
            buffer.resize(request);
        } catch (const std::bad_alloc&) {
            return ERROR_CODE_NOT_ENOUGH_MEMORY;
        }
        uint32_t type = 0;
        uint32_t size = request;
        const uint32_t result = key->QueryValue(name, type, buffer.data(), size);
        if (result == ERROR_CODE_MORE_DATA) {
            // The requests double from 520 bytes up to 2129920, the first one at or above the
            // limit. If even that is too small, the more-data answer is returned.
            if (request >= kTextReadLimitBytes)
                return result;
            request *= 2;
            continue;
        }
        if (result != 0)
            return result;
        // REG_EXPAND_SZ is accepted, but its text is returned as stored, without expansion.
        if (type != SETTINGS_TYPE_SZ && type != SETTINGS_TYPE_EXPAND_SZ)
            return ERROR_CODE_INVALID_DATA;
        if (size == 0) {
            value.clear();
            return 0;
        }
        // The data must have an even length and end in a zero character, and it must fit the
        // reported room. For example, a size of 3 is rejected.
        if (size % 2 != 0 || size > request || buffer[size - 1] != 0 || buffer[size - 2] != 0)
            return ERROR_CODE_INVALID_DATA;
        value = RegistryBytesToText(buffer.data(), size);
        return 0;
    }
}

uint32_t WriteDwordValue(ISettingsStore* key, const std::wstring& name, uint32_t value)
{
    if (!key)
        return ERROR_CODE_INVALID_HANDLE;
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    // The number is stored little-endian, matching how ReadDwordValue reassembles it.
    return key->SetValue(name, SETTINGS_TYPE_DWORD, bytes, sizeof(bytes));
}

uint32_t WriteTextValue(ISettingsStore* key, const std::wstring& name, const std::wstring& value)
{
    if (!key)
        return ERROR_CODE_INVALID_HANDLE;
    // The value is always stored as REG_SZ with a terminating zero. Text that holds a zero
    // character reads back cut off at that zero, because RegistryBytesToText stops there.
    const std::string bytes = TextToRegistryBytes(value);
    return key->SetValue(name, SETTINGS_TYPE_SZ, reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<uint32_t>(bytes.size()));
}
