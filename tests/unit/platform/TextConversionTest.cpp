// UTF-8 and wide text: names that are not UTF-8 survive the round trip, and show as U+FFFD.
#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextConversion, EveryByteSequenceSurvivesTheRoundTrip)
{
    const struct {
        const char* what;
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"ASCII", "qmcu0112.hex", L"qmcu0112.hex"},
        {"valid UTF-8 of every length", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB", L"\u00E9\u20AC\U0001F4FB"},
        {"a Latin-1 byte", "qmcu\xE9.hex", std::wstring(L"qmcu") + wchar_t(0xDCE9) + L".hex"},
        {"a lone continuation byte", "\x80", std::wstring(1, wchar_t(0xDC80))},
        {"a sequence cut short, then ASCII", "\xE2\x82" "A", std::wstring{wchar_t(0xDCE2), wchar_t(0xDC82), L'A'}},
        {"an overlong slash", "\xC0\xAF", std::wstring{wchar_t(0xDCC0), wchar_t(0xDCAF)}},
        {"an encoded surrogate", "\xED\xB2\x80", std::wstring{wchar_t(0xDCED), wchar_t(0xDCB2), wchar_t(0xDC80)}},
        {"above U+10FFFF", "\xF4\x90\x80\x80",
         std::wstring{wchar_t(0xDCF4), wchar_t(0xDC90), wchar_t(0xDC80), wchar_t(0xDC80)}},
        {"0xFF at the end", "ab\xFF", std::wstring{L'a', L'b', wchar_t(0xDCFF)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromUtf8(c.bytes), c.wide) << c.what;
        EXPECT_EQ(ToUtf8(FromUtf8(c.bytes)), c.bytes) << c.what;
    }
    // All byte pairs, in both orders with ASCII around them.
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const std::string bytes = {'/', char(first), char(second), 'x'};
            ASSERT_EQ(ToUtf8(FromUtf8(bytes)), bytes) << first << " " << second;
        }
}

TEST(TextConversion, DisplayTextIsValidUtf8)
{
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(ToDisplayUtf8(FromUtf8("qmcu\xE9.hex")), "qmcu" + replacement + ".hex");
    EXPECT_EQ(ToDisplayUtf8(FromUtf8("\xC3\xA9")), "\xC3\xA9");
    // A surrogate that stands for no kept byte is never written as a byte, by either conversion.
    const std::wstring other{wchar_t(0xDC10), L'x'};
    EXPECT_EQ(ToDisplayUtf8(other), replacement + "x");
    EXPECT_EQ(ToUtf8(other), replacement + "x");
}

} // namespace
