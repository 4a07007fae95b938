// Whole numbers as a person writes them: the command line's values, the settings tool's, a server's port.
#include "model/WholeNumber.h"

bool ParseWholeNumber(std::wstring_view text, uint32_t lower, uint32_t upper, uint32_t& value)
{
    if (text.empty())
        return false;
    uint64_t parsed = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        parsed = parsed * 10 + static_cast<uint64_t>(c - L'0');
        if (parsed > upper)
            return false; // also keeps a long run of digits from overflowing
    }
    if (parsed < lower)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}
