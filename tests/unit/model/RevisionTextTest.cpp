// The revision texts: two-digit parts and the special values' texts.
#include "model/RevisionText.h"

#include <gtest/gtest.h>

namespace {

TEST(RevisionText, SpecialValuesAndTwoDigitParts)
{
    struct Case {
        uint16_t revision;
        const wchar_t* text;
    } cases[] = {
        {0, L"??.??"}, {999, L" N/A "}, {0xFFFE, L"Loading"}, {5, L"00.05"}, {112, L"01.12"},
        {123, L"01.23"}, {1000, L"10.00"}, {9999, L"99.99"}, {0xFFFF, L"655.35"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RevisionText(c.revision), c.text) << c.revision;
}

} // namespace
