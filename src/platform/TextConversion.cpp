// UTF-8, UTF-16 and wide text without locale dependence: one decoder and one encoder per form.
#include "platform/TextConversion.h"

#include <cstdint>

namespace {

// The unpaired surrogates that stand for a byte that was not valid UTF-8.
constexpr char32_t kKeptByteBase = 0xDC00;
constexpr char32_t kKeptByteFirst = 0xDC80;
constexpr char32_t kKeptByteLast = 0xDCFF;
constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }
bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }
bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }

// The length of the valid UTF-8 sequence at bytes[i] with its code point in `c`; 0 when the bytes
// there are not valid UTF-8 (overlong forms, encoded surrogates and values above U+10FFFF are not).
size_t DecodeUtf8At(std::string_view bytes, size_t i, char32_t& c)
{
    const uint8_t lead = static_cast<uint8_t>(bytes[i]);
    const size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
    if (extra > 3 || i + extra >= bytes.size())
        return 0;
    c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t k = 1; k <= extra; ++k) {
        const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    return c >= minimum[extra] && IsScalarValue(c) ? extra + 1 : 0;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point at text[i], i moved past it. With 16-bit units a surrogate pair makes one code
// point; an unpaired surrogate stands for itself, for the caller to keep or refuse.
template <class Char> char32_t NextCodePoint(std::basic_string_view<Char> text, size_t& i)
{
    char32_t c = static_cast<char32_t>(text[i++]);
    if constexpr (sizeof(Char) == 2) {
        if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(static_cast<char32_t>(text[i])))
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i++]) - 0xDC00);
    }
    return c;
}

// Appends the code point in units of `out`: a surrogate pair above U+FFFF with 16-bit units.
template <class Char> void AppendCodePoint(std::basic_string<Char>& out, char32_t c)
{
    if constexpr (sizeof(Char) == 2) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<Char>(0xD800 + (c >> 10));
            out += static_cast<Char>(0xDC00 + (c & 0x3FF));
            return;
        }
    }
    out += static_cast<Char>(c);
}

// Wide text to UTF-8; `keepBytes` writes a kept byte's surrogate as that byte, else as U+FFFD.
std::string Encode(std::wstring_view text, bool keepBytes)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = NextCodePoint(text, i);
        if (keepBytes && c >= kKeptByteFirst && c <= kKeptByteLast) {
            out += static_cast<char>(c - kKeptByteBase);
            continue;
        }
        AppendUtf8(out, IsScalarValue(c) ? c : kReplacement);
    }
    return out;
}

// UTF-8 to wide text; `keepBytes` keeps each byte that is not valid UTF-8 as its surrogate, else
// such a byte ends the conversion with false.
bool Decode(std::string_view bytes, std::wstring& out, bool keepBytes)
{
    out.clear();
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8At(bytes, i, c);
        if (length == 0) {
            if (!keepBytes)
                return false;
            // Only the lead byte is kept here; what follows it is decoded afresh.
            AppendCodePoint(out, kKeptByteBase + static_cast<uint8_t>(bytes[i]));
            ++i;
            continue;
        }
        AppendCodePoint(out, c);
        i += length;
    }
    return true;
}

std::u16string Utf16FromLittleEndian(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    return units;
}

} // namespace

std::string ToUtf8(std::wstring_view text) { return Encode(text, true); }

std::string ToDisplayUtf8(std::wstring_view text) { return Encode(text, false); }

std::wstring FromUtf8(std::string_view bytes)
{
    std::wstring out;
    Decode(bytes, out, true);
    return out;
}

bool StrictFromUtf8(std::string_view bytes, std::wstring& out)
{
    if (Decode(bytes, out, false))
        return true;
    out.clear();
    return false;
}

bool StrictToUtf8(std::wstring_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        if (!IsScalarValue(c)) {
            out.clear();
            return false;
        }
        AppendUtf8(out, c);
    }
    return true;
}

std::string ToUtf16Le(std::wstring_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        AppendCodePoint(units, c <= 0x10FFFF ? c : kReplacement);
    }
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::wstring FromUtf16Le(std::string_view bytes)
{
    const std::u16string units = Utf16FromLittleEndian(bytes);
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size();)
        AppendCodePoint(out, NextCodePoint(std::u16string_view(units), i));
    return out;
}

bool StrictFromUtf16Le(std::string_view bytes, std::wstring& out)
{
    out.clear();
    if (bytes.size() % 2 != 0)
        return false;
    const std::u16string units = Utf16FromLittleEndian(bytes);
    out.reserve(units.size());
    for (size_t i = 0; i < units.size();) {
        const char32_t c = NextCodePoint(std::u16string_view(units), i);
        if (IsSurrogate(c)) {
            out.clear();
            return false;
        }
        AppendCodePoint(out, c);
    }
    return true;
}
