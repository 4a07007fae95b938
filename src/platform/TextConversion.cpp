// UTF-8 <-> wide text without locale dependence; bytes that are not UTF-8 survive the round trip.
#include "platform/TextConversion.h"

#include <cstdint>

namespace {

// The unpaired surrogates that stand for a byte that was not valid UTF-8.
constexpr char32_t kKeptByteBase = 0xDC00;
constexpr char32_t kKeptByteFirst = 0xDC80;
constexpr char32_t kKeptByteLast = 0xDCFF;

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

void AppendWide(std::wstring& out, char32_t c)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (c >> 10));
            out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(c);
}

// Wide text to UTF-8; `keepBytes` writes a kept byte's surrogate as that byte, else as U+FFFD.
std::string Encode(std::wstring_view text, bool keepBytes)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
                char32_t low = static_cast<char32_t>(text[i + 1]);
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        if (keepBytes && c >= kKeptByteFirst && c <= kKeptByteLast) {
            out += static_cast<char>(c - kKeptByteBase);
            continue;
        }
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace

std::string ToUtf8(std::wstring_view text) { return Encode(text, true); }

std::string ToDisplayUtf8(std::wstring_view text) { return Encode(text, false); }

std::wstring FromUtf8(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t lead = static_cast<uint8_t>(bytes[i]);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < bytes.size();
        char32_t c = 0;
        if (valid) {
            c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
            for (int k = 1; k <= extra; ++k) {
                uint8_t next = static_cast<uint8_t>(bytes[i + k]);
                if ((next & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                c = (c << 6) | (next & 0x3F);
            }
            static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
            valid = valid && c >= minimum[extra] && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
        }
        if (!valid) {
            // Only the lead byte is kept here; what follows it is decoded afresh.
            AppendWide(out, kKeptByteBase + lead);
            ++i;
            continue;
        }
        AppendWide(out, c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}
