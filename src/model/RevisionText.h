// The text of a device revision (100 x major + minor), as the pages, the frame and the loader show it.
#pragma once
#include <cstdint>
#include <string>

// "%02u.%02u" of revision / 100 and revision % 100; 0 "??.??", 999 " N/A ", 0xFFFE "Loading".
std::wstring RevisionText(uint16_t revision);
