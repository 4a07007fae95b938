// Activity-log lines.
#include "model/ActivityLog.h"

#include "model/Format.h"
#include "platform/LocalTime.h"

std::wstring TimeStamp(const std::tm& localTime)
{
    // Gives "HH:MM:SS " with a trailing space, e.g. 9:05:03 gives "09:05:03 ".
    return Format(L"%02u:%02u:%02u ", localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
}

std::wstring TimeStamp() { return TimeStamp(LocalTimeNow()); }

void AppendLine(ILogView& log, std::wstring_view line)
{
    // Read before inserting, since the insert moves the end; the log only follows new lines when
    // it already showed the end.
    bool follow = log.IsShowingEnd();
    // One insert per line: each costs the control a layout and a repaint.
    if (log.IsEmpty()) {
        log.InsertAtEnd(line);
    } else {
        std::wstring text = L"\r\n";
        text += line;
        log.InsertAtEnd(text);
    }
    if (follow)
        log.RequestScrollToEnd();
}

void AppendLogLine(ILogView& log, std::wstring_view text, const std::tm& localTime)
{
    std::wstring line = TimeStamp(localTime);
    line += text;
    AppendLine(log, line);
}

void AppendLogLine(ILogView& log, std::wstring_view text) { AppendLogLine(log, text, LocalTimeNow()); }
