// A property page that shows its dialog template, with resizing, help and an optional activity log.
#include "ui/TemplatePage.h"

#include <richedit.h>

#include "platform/MessageTarget.h"

CTemplatePage::CTemplatePage(UINT templateId, std::vector<LayoutRule> rules, IHelpViewer& help, std::wstring helpTopic,
                             int logId)
    : CPropertyPageImpl(templateId), rules_(std::move(rules)), help_(help), helpTopic_(std::move(helpTopic)),
      logId_(logId)
{
}

bool CTemplatePage::OnInitDialog()
{
    // The log is set up only when a log id was given and the template actually contains that
    // control.
    if (logId_ != 0) {
        if (HWND log = Item(logId_)) {
            logControl_.Subclass(log);
            SendMessageW(log, EM_AUTOURLDETECT, FALSE, 0);
            // This raises the control's text limit to 0x200000 characters.
            SendMessageW(log, EM_EXLIMITTEXT, 0, 0x200000);
            log_.Attach(log);
        }
    }
    // rules_ is copied rather than moved, so the page keeps its own rules.
    layout_.Setup(Handle(), std::vector<LayoutRule>(rules_));
    return true;
}

bool CTemplatePage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_SIZE:
        // For WM_SIZE, the low and high words of lParam are the client width and height. Returning
        // false lets the base class also see the message.
        layout_.Arrange(LOWORD(lParam), HIWORD(lParam));
        return false;
    case WM_HELP:
        help_.ShowTopic(Handle(), helpTopic_.c_str());
        result = TRUE;
        return true;
    case WM_REPORT_TO_PAGE:
        // The line is dropped when the page has no subclassed log or lParam is null, but the
        // message still counts as handled.
        if (logControl_.Handle() && lParam)
            AppendLogLine(log_, reinterpret_cast<const wchar_t*>(lParam));
        result = 0;
        return true;
    default:
        return CPropertyPageImpl::OnMessage(message, wParam, lParam, result);
    }
}
