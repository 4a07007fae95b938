// Conversions between the core's wide text and UTF-8 bytes, lossless for file names.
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
