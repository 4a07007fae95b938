// The text of any status code: the program's own message table, the system's, or the internet library's.
#pragma once
#include <cstdint>
#include <string>

// Never fails; trailing CR and LF are trimmed; a code no source knows gives an empty text.
std::wstring ErrorText(uint32_t code);

// Removes every trailing CR and LF.
std::wstring TrimLineEnd(std::wstring text);

// A file-server client notes the server's last answer when it fails with the internet library's
// extended error (12003), whose text then ends with it. Callable from any thread.
void NoteServerResponse(uint32_t number, const std::wstring& text);
// The answer noted last: "\r\nInternetGetLastResponseInfo returns 0x%08X %s", or empty when none.
std::wstring NotedServerResponse();
