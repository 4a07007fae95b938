// Pieces of ErrorText shared by both platforms.
#include "model/ErrorText.h"

#include <mutex>

#include "model/Format.h"
#include "model/StringTable.h"

namespace {
// Guards the noted answer, which any thread may note or read.
std::mutex responseMutex;
// Set by the first note and never cleared here, so a noted answer with empty text still yields the
// suffix.
bool haveResponse = false;
uint32_t responseNumber = 0;
std::wstring responseText;
} // namespace

std::wstring TrimLineEnd(std::wstring text)
{
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    return text;
}

void NoteServerResponse(uint32_t number, const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(responseMutex);
    haveResponse = true;
    responseNumber = number;
    // A later note replaces the earlier one.
    responseText = text;
}

std::wstring NotedServerResponse()
{
    std::lock_guard<std::mutex> lock(responseMutex);
    if (!haveResponse)
        return {};
    return Format(StringId{IDS_SERVER_RESPONSE_SUFFIX}, responseNumber, responseText);
}
