// The settings file's quoted names, section headers and typed values, read and written.
#include "model/SettingsValueSyntax.h"

#include <algorithm>

#include "model/SettingsStore.h"
#include "platform/TextConversion.h"

namespace {

// Output is always lower-case, while HexValue reads digits of either case.
constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to `maxDigits` hex digits, all of `digits`, as a number; false on anything else.
bool ParseHexNumber(std::string_view digits, size_t maxDigits, uint32_t& number)
{
    // Eight hex digits fill 32 bits exactly, so the number cannot wrap: "ffffffff" gives
    // 0xFFFFFFFF, while the nine digits "100000000" are refused.
    if (digits.empty() || digits.size() > maxDigits)
        return false;
    number = 0;
    for (char c : digits) {
        const int v = HexValue(c);
        if (v < 0)
            return false;
        number = number * 16 + static_cast<uint32_t>(v);
    }
    return true;
}

bool HasControl(std::wstring_view text)
{
    // Only C0 controls and DEL count as control characters; every other character passes.
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

// `"text"` with \\ and \" escaped, from `text` at `pos`; `pos` ends after the closing quote.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& out)
{
    if (pos >= text.size() || text[pos] != '"')
        return false;
    out.clear();
    // The scan stops at the first unescaped quote. A backslash followed by anything other than a
    // backslash or a quote, or text that ends before the closing quote, gives false.
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"'))
                return false;
            // The escaped character is taken and skipped, so \" inside the text does not end it.
            out.push_back(text[++i]);
        } else {
            out.push_back(c);
        }
    }
    return false;
}

// Quoted UTF-8 decoded strictly, without control characters.
bool DecodeText(const std::string& raw, std::wstring& text)
{
    return StrictFromUtf8(raw, text) && !HasControl(text);
}

// Valid UTF-8 is written between quotes; its escapes are ASCII, never part of a longer sequence.
void AppendQuoted(std::string& out, std::string_view utf8)
{
    out.push_back('"');
    for (char c : utf8) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// REG_SZ data as the text the quoted form carries exactly: UTF-16LE ending in its one zero
// character, with no other zero, no unpaired surrogate and no control character.
bool QuotableText(const std::vector<uint8_t>& data, std::wstring& text)
{
    // At least the final zero character is required, so empty data or data not ending in a zero
    // pair falls back to the hex form. For example, "A" is 41 00 00 00, and only 41 00 is decoded.
    if (data.size() < 2 || data[data.size() - 2] != 0 || data[data.size() - 1] != 0)
        return false;
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size() - 2);
    // A zero or a control character inside also sends the value to the hex form, so its exact
    // bytes survive being written and read back.
    return StrictFromUtf16Le(bytes, text) && text.find(L'\0') == std::wstring::npos && !HasControl(text);
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& data)
{
    data.clear();
    size_t i = 0;
    while (i < text.size() && IsSettingsBlank(text[i]))
        ++i;
    // Text that is empty or only blanks means no bytes: "hex:" alone yields empty data.
    if (OnlyBlanksFrom(text, i))
        return true;
    for (;;) {
        while (i < text.size() && IsSettingsBlank(text[i]))
            ++i;
        // Each byte needs exactly two digits, with blanks allowed around the commas. "01, 2" fails
        // on the lone digit, and "01," fails because nothing follows the comma.
        if (i + 1 >= text.size())
            return false;
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        data.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
        while (i < text.size() && IsSettingsBlank(text[i]))
            ++i;
        if (i == text.size())
            return true;
        if (text[i] != ',')
            return false;
        ++i;
    }
}

void AppendHexNumber(std::string& out, uint32_t number, int minDigits)
{
    std::string digits;
    do {
        // Digits are produced from the lowest nibble up and prepended. The do-while gives zero one
        // "0" digit, then padding follows: 0x1A with minDigits 8 becomes "0000001a".
        digits.insert(digits.begin(), kHexDigits[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    out += digits;
}

} // namespace

bool IsSettingsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool OnlyBlanksFrom(std::string_view text, size_t pos)
{
    // A position past the end is clamped, so it counts as only blanks.
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(std::min(pos, text.size())), text.end(),
                       IsSettingsBlank);
}

bool IsValidSettingsName(std::wstring_view name)
{
    std::string utf8;
    // The conversion serves only as a test (it fails on an unpaired surrogate); the UTF-8 text is
    // discarded.
    return StrictToUtf8(name, utf8) && !HasControl(name);
}

bool IsValidSettingsSection(std::wstring_view section)
{
    if (section.empty())
        return true; // the key itself
    // A ']' would end the header early. A backslash at either end, or two in a row, makes an empty
    // part: "Window\Sub" passes, while "Window\" and "\Window" do not.
    return IsValidSettingsName(section) && section.find(L']') == std::wstring_view::npos && section.front() != L'\\' &&
           section.back() != L'\\' && section.find(L"\\\\") == std::wstring_view::npos;
}

bool ReadSettingsName(std::string_view text, size_t& pos, std::wstring& name)
{
    std::string raw;
    return ReadQuoted(text, pos, raw) && DecodeText(raw, name);
}

bool DecodeSettingsSection(std::string_view inner, std::wstring& section)
{
    return DecodeText(std::string(inner), section) && IsValidSettingsSection(section);
}

bool ParseSettingsValue(std::string_view text, SettingsValue& value)
{
    size_t pos = 0;
    // Only leading blanks are skipped here. Each form below checks its own trailing blanks,
    // through OnlyBlanksFrom, the digit trim or ParseHexBytes.
    while (pos < text.size() && IsSettingsBlank(text[pos]))
        ++pos;
    const std::string_view rest = text.substr(pos);
    if (!rest.empty() && rest[0] == '"') {
        std::string raw;
        size_t end = 0;
        std::wstring decoded;
        if (!ReadQuoted(rest, end, raw) || !OnlyBlanksFrom(rest, end) || !DecodeText(raw, decoded))
            return false;
        // The text is re-encoded as UTF-16LE with one zero character appended, so "ab" becomes 61
        // 00 62 00 00 00, the shape QuotableText accepts when writing.
        const std::string bytes = ToUtf16Le(decoded);
        value.type = SETTINGS_TYPE_SZ;
        value.data.assign(bytes.begin(), bytes.end());
        value.data.insert(value.data.end(), {0, 0});
        return true;
    }
    if (rest.starts_with("dword:")) {
        // Six is the length of "dword:". Blanks right after the colon are not skipped, so "dword:
        // 1" is refused by the digit parse.
        std::string_view digits = rest.substr(6);
        while (!digits.empty() && IsSettingsBlank(digits.back()))
            digits.remove_suffix(1);
        uint32_t number = 0;
        if (!ParseHexNumber(digits, 8, number))
            return false;
        value.type = SETTINGS_TYPE_DWORD;
        // The bytes are stored little-endian: 0x12345678 becomes 78 56 34 12.
        value.data = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                      static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
        return true;
    }
    if (rest.starts_with("hex:")) {
        value.type = SETTINGS_TYPE_BINARY;
        return ParseHexBytes(rest.substr(4), value.data);
    }
    if (rest.starts_with("hex(")) {
        const size_t close = rest.find("):");
        // The type is the up to eight hex digits between "hex(" and the first "):". For example,
        // "hex(2):41,00" gives type 2 with bytes 41 00, and "hex():" fails because the digits are
        // empty.
        if (close == std::string_view::npos || !ParseHexNumber(rest.substr(4, close - 4), 8, value.type))
            return false;
        return ParseHexBytes(rest.substr(close + 2), value.data);
    }
    return false;
}

std::string FormatSettingsValueLine(std::wstring_view name, const SettingsValue& value)
{
    std::string out;
    std::string utf8;
    if (name.empty())
        out.push_back('@');
    else if (StrictToUtf8(name, utf8))
        AppendQuoted(out, utf8);
    out.push_back('=');
    std::wstring text;
    // Text is quoted only when QuotableText shows it round-trips exactly. Other REG_SZ data, and a
    // DWORD without exactly 4 bytes, take the hex(N) form.
    if (value.type == SETTINGS_TYPE_SZ && QuotableText(value.data, text) && StrictToUtf8(text, utf8)) {
        AppendQuoted(out, utf8);
    } else if (value.type == SETTINGS_TYPE_DWORD && value.data.size() == 4) {
        const uint32_t number = value.data[0] | (static_cast<uint32_t>(value.data[1]) << 8) |
                                (static_cast<uint32_t>(value.data[2]) << 16) |
                                (static_cast<uint32_t>(value.data[3]) << 24);
        out += "dword:";
        // Always eight digits: 1 becomes dword:00000001.
        AppendHexNumber(out, number, 8);
    } else {
        // REG_BINARY also comes out here, as hex(3):…, which ParseSettingsValue reads as the same
        // type 3 that "hex:" gives. For example, bytes 1,2 are written as hex(3):01,02.
        out += "hex(";
        AppendHexNumber(out, value.type, 1);
        out += "):";
        for (size_t i = 0; i < value.data.size(); ++i) {
            if (i > 0)
                out.push_back(',');
            AppendHexNumber(out, value.data[i], 2);
        }
    }
    return out;
}

std::string FormatSettingsSectionLine(std::wstring_view section)
{
    std::string utf8;
    StrictToUtf8(section, utf8);
    // The section's UTF-8 goes between brackets without quoting or escaping, the same inner text
    // that DecodeSettingsSection reads back.
    return "[" + utf8 + "]";
}
