// The help the pages and dialogs open: an interface of the windows' own, which the program fills in.
#pragma once
#include <windows.h>

// The pages and dialogs name their topic; the program (its main frame) supplies the viewer, so the
// windows need nothing from the program around them and a test may give them any viewer. The
// viewer must outlive every page and dialog it is given to.
class IHelpViewer {
public:
    virtual ~IHelpViewer() = default;
    // Shows a topic such as "Port.htm" or "CommandTester.htm#MacroEditor" for the window `owner`.
    // False when it could not; the viewer has then told the user why.
    virtual bool ShowTopic(HWND owner, const wchar_t* topic) = 0;
};
