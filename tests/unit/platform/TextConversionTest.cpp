// UTF-8, UTF-16 and wide text: names that are not UTF-8 survive the round trip and show as U+FFFD;
// the strict conversions refuse what is not valid.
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

TEST(TextConversion, StrictConversionsRefuseInvalidInput)
{
    const struct {
        const char* what;
        std::string bytes;
    } invalidUtf8[] = {
        {"a Latin-1 byte", "qmcu\xE9.hex"},
        {"a lone continuation byte", "\x80"},
        {"a sequence cut short at the end", "ab\xE2\x82"},
        {"an overlong slash", "\xC0\xAF"},
        {"an overlong three-byte form", "\xE0\x80\xAF"},
        {"an encoded surrogate", "\xED\xB2\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"0xFF", "\xFF"},
    };
    for (const auto& c : invalidUtf8) {
        std::wstring out = L"stale";
        EXPECT_FALSE(StrictFromUtf8(c.bytes, out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }

    const std::wstring valid = L"/dev/ttyUSB0 \u00E9\u20AC\U0001F4FB";
    std::wstring wide;
    std::string utf8;
    ASSERT_TRUE(StrictToUtf8(valid, utf8));
    EXPECT_EQ(utf8, ToUtf8(valid));
    ASSERT_TRUE(StrictFromUtf8(utf8, wide));
    EXPECT_EQ(wide, valid);

    // A kept file-name byte is an unpaired surrogate: no valid text for a file that stores text.
    EXPECT_FALSE(StrictToUtf8(FromUtf8("qmcu\xE9.hex"), utf8));
    EXPECT_TRUE(utf8.empty());
}

TEST(TextConversion, Utf16LittleEndian)
{
    const std::wstring text = L"A\u00E9\U0001F4FB";
    const std::string bytes("A\0\xE9\0\x3D\xD8\xFB\xDC", 8);
    EXPECT_EQ(ToUtf16Le(text), bytes);
    EXPECT_EQ(FromUtf16Le(bytes), text);
    std::wstring strict;
    ASSERT_TRUE(StrictFromUtf16Le(bytes, strict));
    EXPECT_EQ(strict, text);

    // An unpaired surrogate (a kept file-name byte) survives the lenient pair, as the registry
    // keeps it, and is refused by the strict reading; so is an odd byte count.
    const std::wstring kept = FromUtf8("tty\xE9");
    const std::string keptBytes = ToUtf16Le(kept);
    EXPECT_EQ(keptBytes, std::string("t\0t\0y\0\xE9\xDC", 8));
    EXPECT_EQ(ToUtf8(FromUtf16Le(keptBytes)), "tty\xE9");
    EXPECT_FALSE(StrictFromUtf16Le(keptBytes, strict));
    EXPECT_FALSE(StrictFromUtf16Le(std::string("A\0B", 3), strict));
    EXPECT_TRUE(strict.empty());
    EXPECT_EQ(FromUtf16Le(std::string("A\0B", 3)), L"A");
}

} // namespace
