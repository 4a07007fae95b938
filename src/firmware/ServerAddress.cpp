// The file server's address as the FileServer setting and --server give it.
#include "firmware/ServerAddress.h"

#include <algorithm>

#include "model/WholeNumber.h"

namespace {

constexpr uint32_t kLastPort = 65535;

bool ParsePort(std::wstring_view digits, uint16_t& port)
{
    uint32_t value = 0;
    // The bounds 1 and kLastPort go to ParseWholeNumber, so a port of 0 or one above 65535 fails,
    // and a value that passes fits the cast to uint16_t.
    if (!ParseWholeNumber(digits, 1, kLastPort, value))
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool IsHostText(std::wstring_view host)
{
    // Rejects an empty host, and any host holding a space, a control character or DEL.
    return !host.empty() && std::none_of(host.begin(), host.end(), [](wchar_t c) { return c <= L' ' || c == 0x7F; });
}

} // namespace

bool ParseServerAddress(std::wstring_view text, std::wstring& host, uint16_t& port)
{
    std::wstring_view name = text;
    uint16_t number = 0;
    // A bracketed host may hold colons: "[::1]:8080" gives host "::1" and port 8080, and "[]"
    // leaves an empty name that IsHostText rejects.
    if (!text.empty() && text.front() == L'[') {
        const size_t close = text.find(L']');
        if (close == std::wstring_view::npos)
            return false;
        name = text.substr(1, close - 1);
        const std::wstring_view rest = text.substr(close + 1);
        if (!rest.empty() && (rest.front() != L':' || !ParsePort(rest.substr(1), number)))
            return false;
    } else if (const size_t colon = text.rfind(L':'); colon != std::wstring_view::npos) {
        // Without brackets only one colon is allowed, so "a:b:80" fails.
        if (text.find(L':') != colon || !ParsePort(text.substr(colon + 1), number))
            return false;
        name = text.substr(0, colon);
    }
    if (!IsHostText(name))
        return false;
    host.assign(name);
    // Stays 0 when the text names no port.
    port = number;
    return true;
}
