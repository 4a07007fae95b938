// Conversions between the core's wide text, UTF-8 and UTF-16 bytes: lossless for file names, strict for stored text.
#pragma once
#include <string>
#include <string_view>

// wchar_t holds UTF-16 units on Windows and UTF-32 elsewhere; both convert alike.
//
// A Linux file name (and any word of a command line) is a sequence of bytes that need not be
// UTF-8. FromUtf8 therefore keeps every byte that is not part of valid UTF-8 as the unpaired
// surrogate U+DC80 + byte (0x80 to 0xFF; ASCII is always valid), and ToUtf8 turns such a
// surrogate back into its byte, so bytes -> FromUtf8 -> ToUtf8 gives the same bytes for every
// input: a name read from a folder or a command line reaches the same file again. Valid UTF-8
// never decodes to a surrogate, so nothing else is changed. Use ToUtf8 for names and bytes
// handed to the system; use ToDisplayUtf8 for text shown to a person.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view bytes);
// Valid UTF-8 for a console or a log: every unpaired surrogate, a kept byte included, is shown
// as U+FFFD.
std::string ToDisplayUtf8(std::wstring_view text);

// Strict conversions, for text a file stores and a person may have edited: input that is not
// valid (a byte sequence that is not UTF-8, an overlong form, an encoded surrogate, anything above
// U+10FFFF, an unpaired surrogate in wide text or UTF-16) makes them answer false and leave `out`
// empty; nothing is replaced.
bool StrictFromUtf8(std::string_view bytes, std::wstring& out);
bool StrictToUtf8(std::wstring_view text, std::string& out);

// UTF-16 little-endian bytes, as the registry keeps text; no terminating zero is added or
// expected. ToUtf16Le and FromUtf16Le keep an unpaired surrogate as it is (the registry does,
// and a kept file-name byte must survive the store); FromUtf16Le ignores an odd last byte.
std::string ToUtf16Le(std::wstring_view text);
std::wstring FromUtf16Le(std::string_view bytes);
// False on an odd byte count or an unpaired surrogate.
bool StrictFromUtf16Le(std::string_view bytes, std::wstring& out);
