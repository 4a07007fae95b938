// Whole numbers as a person writes them: the command line's values, the settings tool's, a server's port.
#pragma once
#include <cstdint>
#include <string_view>

// A whole number from `lower` to `upper` written in decimal digits only (no sign, no spaces);
// `value` is left as it was when the text is not one. Any number of digits is read without
// overflowing: a number past `upper` is refused however long it is.
bool ParseWholeNumber(std::wstring_view text, uint32_t lower, uint32_t upper, uint32_t& value);
