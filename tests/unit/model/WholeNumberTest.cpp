// Whole numbers as a person writes them: digits only, within bounds, any length without overflow.
#include "model/WholeNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Copies each wide character into a char; the case texts are ASCII, and the result serves only as
// a trace label.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(WholeNumberTest, DigitsWithinTheirBoundsAndNothingElse)
{
    struct Case {
        std::wstring text;
        bool ok;
        uint32_t value;
    };
    // Bounds are 1 to 16: "016" parses to 16, while 0 and 17 fall outside. Signs, spaces and
    // letters are refused, and so are overlong digit strings.
    const Case cases[] = {
        {L"1", true, 1},          {L"16", true, 16},       {L"016", true, 16}, {L"0", false, 0},
        {L"17", false, 0},        {L"", false, 0},         {L"+5", false, 0},  {L"5 ", false, 0},
        {L"1O", false, 0},        {L"-1", false, 0},       {L"99999999999999999999999", false, 0},
        {L"4294967312", false, 0}, // 2^32 + 16: would wrap to 16 in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // The sentinel 77 shows that a failed parse leaves the output untouched.
        uint32_t value = 77;
        EXPECT_EQ(ParseWholeNumber(c.text, 1, 16, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 77u);
    }
    uint32_t largest = 0;
    // With an upper bound of UINT32_MAX, the largest 32-bit value is accepted and does not
    // overflow.
    EXPECT_TRUE(ParseWholeNumber(L"4294967295", 0, UINT32_MAX, largest));
    EXPECT_EQ(largest, UINT32_MAX);
}

} // namespace
