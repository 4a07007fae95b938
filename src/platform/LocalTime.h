// The wall-clock time of the computer's time zone, for the activity log's time stamps.
#pragma once
#include <ctime>

// The current local time; the reentrant call of each platform, so no thread shares a buffer.
std::tm LocalTimeNow();
