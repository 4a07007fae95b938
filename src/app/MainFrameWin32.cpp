// The program's one main window: menu, status bar, title, the tab view, and the routing of serial and timer events.
#include "app/MainFrame.h"

#include <commctrl.h>

#include <algorithm>

#include "ResourceIds.h"
#include "app/FramePlacement.h"
#include "app/Help.h"
#include "machines/StateMachine.h"
#include "model/Model.h"
#include "model/StringTable.h"
#include "platform/LastError.h"
#include "ui/AboutDlg.h"
#include "ui/FrameRules.h"
#include "ui/ReleaseInfoDlg.h"

namespace {

// The class name that RegisterFrameClass registers and Create passes to CreateWindowExW; the two
// must name the same class or window creation fails.
constexpr wchar_t kFrameClass[] = L"MT6402UtilityFrame";
// Given to CTabView::Create, which sets it as the sheet's control id through GWLP_ID.
constexpr int kSheetId = 0xE900; // the frame's client window

// The function-local static runs the lambda only on the first call, so the class is registered
// once per process and later calls return the first outcome. A class that already exists also
// counts as success.
bool RegisterFrameClass(WNDPROC procedure)
{
    static const bool registered = [procedure] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME));
        windowClass.hIconSm = static_cast<HICON>(LoadImageW(windowClass.hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                            IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                            GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A system colour index plus one is how a window class names a system colour instead of a
        // brush handle.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kFrameClass;
        return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

} // namespace

// tabView_ is built from *model_, and paneFocus_ from tabView_. Members initialize in declaration
// order, not the order written here, so model_ and tabView_ must be declared before the members
// that use them.
CMainFrame::CMainFrame(std::unique_ptr<CModelBase> model, CMessageLoop* loop, bool quitOnDestroy)
    : model_(std::move(model)), loop_(loop), quitOnDestroy_(quitOnDestroy), tabView_(*model_, help_), paneFocus_(tabView_)
{
    // The serial port, whose message window the frame is, lets the loop look out for its answers.
    if (loop_)
        target_.SetReadinessWatch(&loop_->LookOut());
}

// The window is destroyed while the object still lives, so OnDestroy can still save settings.
// WindowProc clears window_ at WM_NCDESTROY, so a window that is already gone is skipped.
CMainFrame::~CMainFrame()
{
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
}

// Returns the frame window, or null with the error code saved through SetLastErrorCode. The object
// is passed as the creation parameter so that WindowProc can bind it at WM_NCCREATE.
HWND CMainFrame::Create()
{
    if (!RegisterFrameClass(WindowProc))
        return nullptr;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
    HWND window = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, kFrameClass,
                                  LoadStringResource(IDS_APP_TITLE).c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, instance, this);
    if (!window) {
        // The code is saved before DestroyMenu, which could overwrite the thread's last error. The
        // menu is destroyed only because no window took ownership of it.
        SetLastErrorCode(GetLastError());
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    return window;
}

// Messages that arrive before WM_NCCREATE find no object pointer and go to DefWindowProcW. After
// WM_NCDESTROY has been handled, the pointer, window_ and the serial target are cleared, so no
// later message reaches the object through this window.
LRESULT CALLBACK CMainFrame::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<CMainFrame*>(create->lpCreateParams);
        self->window_ = window;
        self->target_.Attach(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<CMainFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = self->HandleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        self->target_.Attach(nullptr);
    }
    return result;
}

bool CMainFrame::PreTranslateMessage(MSG& message)
{
    // The Release Notes window is a top-level window of its own: the frame's keys are not its keys.
    if (releaseNotes_ && releaseNotes_->IsDialogMessage(message))
        return true;
    // Accelerators come before the tab view's dialog navigation, so their commands reach OnCommand
    // even while the focus is in a page control.
    if (accelerators_ && TranslateAcceleratorW(window_, accelerators_, &message))
        return true;
    return tabView_.IsDialogMessage(message);
}

// Cases that break fall through to DefWindowProcW. Cases that return skip the default handling.
LRESULT CMainFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Returning -1 from WM_CREATE makes CreateWindowExW fail, so Create returns null.
        return OnCreate() ? 0 : -1;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_SHOWWINDOW:
        // Only the first show request, made while the window is still hidden, runs OnFirstShow.
        // The placement is therefore set before the window first appears.
        if (wParam && !firstShowDone_ && !IsWindowVisible(window_)) {
            firstShowDone_ = true;
            OnFirstShow();
        }
        break;
    case WM_SIZE:
        LayoutFrame();
        return 0;
    case WM_GETMINMAXINFO:
        // defaultSize_ stays zero until OnFirstShow computes it, so until then the system's
        // minimum tracking size applies.
        if (defaultSize_.cx > 0 && defaultSize_.cy > 0) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {defaultSize_.cx, defaultSize_.cy};
            return 0;
        }
        break;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case WM_HELP:
        ShowHelpContents(window_);
        return TRUE;
    case WM_ACTIVATE:
        paneFocus_.OnActivate(window_, wParam);
        break;
    case WM_SETFOCUS:
        paneFocus_.OnSetFocus(window_);
        return 0;
    case WM_MENUSELECT:
        statusBar_.OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        return 0;
    case WM_EXITMENULOOP:
        statusBar_.EndMenuHelp();
        return 0;
    case WM_DEVICECHANGE:
        return TRUE;
    case WM_COMM_EVENT:
    case WM_TIMER:
        // Serial events and timers go to whichever state machine is running, or else to the active
        // page.
        return RouteEvent(message, wParam, lParam);
    case WM_REPORT_TEXT:
        return OnReportText(lParam);
    case WM_VERBOSE_TEXT:
        // Verbose text is dropped unless VerboseLogging is nonzero.
        return model_->VerboseLogging.Get() != 0 ? OnReportText(lParam) : 0;
    case WM_REPORT_TO_PAGE: {
        HWND page = tabView_.ActivePage();
        return page && IsWindow(page) ? SendMessageW(page, WM_REPORT_TO_PAGE, wParam, lParam) : 0;
    }
    case WM_MODEL_FIRMWARE_STATUS:
        UpdateTitle();
        ShowStatusForFirmware();
        return 0;
    case WM_STATUS_RESET:
        // ignoreStatusReset_ is true only while Observe registers StatusReset.
        return ignoreStatusReset_ ? 0 : OnReportText(static_cast<LPARAM>(IDS_READY));
    case WM_MODEL_PORT:
        UpdateTitle();
        // Nothing happens without a contact machine. An empty port name closes the port at once;
        // any other name starts a contact attempt.
        if (IContactStateMachine* contact = model_->ContactMachine()) {
            if (model_->Port.Get().empty())
                contact->ClosePortNow();
            else
                contact->TestCommunications();
        }
        return 0;
    case WM_MODEL_PORT_SPEED:
    case WM_MODEL_SERIAL_NUMBER:
        UpdateTitle();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// Returns false when the status bar or tab view cannot be created. The status bar comes first
// because LayoutFrame subtracts its height.
bool CMainFrame::OnCreate()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // 1. The status bar, saying "Ready".
    if (!statusBar_.Create(window_, IDW_STATUS_BAR, LoadStringResource(IDS_READY)))
        return false;
    // 2. The model reports to the frame; the settings are read.
    model_->SetNotifyWindow(&target_);
    model_->LoadSettings();
    // 3. Check marks.
    SetCheck(ID_VIEW_STATUS_BAR, statusBar_.IsShown());
    SetCheck(ID_VIEW_TRACE, model_->Trace.Get() != 0);
    SetCheck(ID_VIEW_VERBOSE, model_->VerboseLogging.Get() != 0);
    // 4. and 5. The tab view as the client, on the start page.
    int start = StartPage(model_->Port.Get().empty(), model_->ActivePage.Get(), CTabView::PageCount);
    if (!tabView_.Create(window_, start, kSheetId))
        return false;
    // window_ was set at WM_NCCREATE, so layout already works inside WM_CREATE.
    LayoutFrame();
    // 6. The frame is ready.
    model_->FrameReady.Set(1);
    // 7. Accelerators and dialog navigation see the messages first.
    accelerators_ = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
    // filterRegistered_ lets OnDestroy remove the filter only when it was added.
    if (loop_) {
        loop_->AddMessageFilter(this);
        filterRegistered_ = true;
    }
    // 8. Observe the model; the Port notification already starts or stops the contact machine.
    Observe();
    // 9. A contact attempt on the saved port.
    if (IContactStateMachine* contact = model_->ContactMachine())
        contact->TestCommunications();
    return true;
}

// The flag around StatusReset works only if the notification arrives within that Advise call,
// before the flag is cleared.
void CMainFrame::Observe()
{
    subscription_.Advise(model_->FirmwareStatus);
    // StatusReset has no value: its registration must not say "Ready" over the status just shown.
    ignoreStatusReset_ = true;
    subscription_.Advise(model_->StatusReset);
    ignoreStatusReset_ = false;
    subscription_.Advise(model_->SerialNumber);
    subscription_.Advise(model_->Port);
    subscription_.Advise(model_->PortSpeed);
}

// Drops every subscription that Observe made.
void CMainFrame::StopObserving() { subscription_.Reset(); }

void CMainFrame::OnDestroy()
{
    // 1. The Release Notes window goes with the frame.
    releaseNotes_.reset();
    // 2. to 4. Stop observing, close the port, remember the page shown.
    StopObserving();
    model_->ClosePort();
    // The page is read during WM_DESTROY, while the sheet still exists. A missing page (-1) is
    // stored as 0.
    int page = tabView_.ActiveIndex();
    model_->ActivePage.Set(page >= 0 ? page : 0);
    // 5. No more filtering.
    if (loop_ && filterRegistered_) {
        loop_->RemoveMessageFilter(this);
        filterRegistered_ = false;
    }
    // 6. and 7. Settings and window placement.
    model_->SaveSettings();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // The placement is read while the window still exists, so the next OnFirstShow can restore it.
    if (GetWindowPlacement(window_, &placement))
        model_->SaveWindowPlacement(ToStored(placement));
    CloseAllHelp();
    // 8. The message loop ends.
    if (quitOnDestroy_)
        PostQuitMessage(0);
}

// The default size is derived from the sheet's created and needed client sizes and the status bar
// height. A stored placement wins. When none exists or it cannot be applied, the window is centred
// at the default size.
void CMainFrame::OnFirstShow()
{
    defaultSize_ = DefaultFrameSize(window_, tabView_.CreatedClientSize(), tabView_.NeededClientSize(),
                                    statusBar_.Height());
    WindowPlacement stored;
    if (model_->RestoreWindowPlacement(stored)) {
        WINDOWPLACEMENT placement = FromStored(stored);
        if (SetWindowPlacement(window_, &placement))
            return;
    }
    PlaceCentred(window_, defaultSize_);
}

void CMainFrame::OnCommand(UINT id)
{
    switch (id) {
    case ID_APP_EXIT:
        // Posting WM_CLOSE sends the exit command down the normal close path: DefWindowProcW
        // destroys the window, which runs OnDestroy.
        PostMessageW(window_, WM_CLOSE, 0, 0);
        break;
    case ID_VIEW_STATUS_BAR:
        statusBar_.Toggle();
        SetCheck(ID_VIEW_STATUS_BAR, statusBar_.IsShown());
        LayoutFrame();
        break;
    case ID_VIEW_TRACE:
    case ID_VIEW_VERBOSE:
        ToggleSetting(id);
        break;
    case ID_HELP_CONTENTS:
        ShowHelpContents(window_);
        break;
    case ID_HELP_RELEASE_NOTES:
        // One Release Notes window at a time: the previous one goes before the new one opens.
        releaseNotes_.reset();
        releaseNotes_ = OpenReleaseNotes(window_, model_->FirmwareFolder.Get());
        break;
    case ID_APP_ABOUT: {
        CAboutDlg about;
        about.DoModal(window_);
        break;
    }
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        // MoveToPane gets true for the next pane and false for the previous one.
        paneFocus_.MoveToPane(id == ID_NEXT_PANE);
        break;
    default:
        break;
    }
}

void CMainFrame::ToggleSetting(UINT command)
{
    auto& setting = command == ID_VIEW_TRACE ? model_->Trace : model_->VerboseLogging;
    // Any nonzero value becomes 0, and 0 becomes 1.
    setting.Set(setting.Get() ? 0 : 1);
    SetCheck(command, setting.Get() != 0);
    LayoutFrame();
}

void CMainFrame::SetCheck(UINT command, bool checked)
{
    if (HMENU menu = GetMenu(window_))
        CheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void CMainFrame::LayoutFrame()
{
    if (!window_)
        return;
    RECT client{};
    GetClientRect(window_, &client);
    // statusBar_.Layout returns the height that the status bar takes. For example, with a client
    // 600 pixels tall and a 22-pixel bar, the tab view gets 578. A negative result is clamped to
    // 0.
    const int bottom = client.bottom - statusBar_.Layout();
    tabView_.Resize(0, 0, client.right, std::max(0, bottom));
}

// A machine counts as running when it exists and is not complete. ::RouteEvent picks the route
// from those two flags, and page-bound events are forwarded unchanged. The result is always 0,
// whatever the machine reports in handled.
LRESULT CMainFrame::RouteEvent(UINT message, WPARAM wParam, LPARAM lParam)
{
    IContactStateMachine* contact = model_->ContactMachine();
    ILoaderStateMachine* loader = model_->LoaderMachine();
    bool contactRunning = contact && !contact->IsComplete();
    bool loaderRunning = loader && !loader->IsComplete();
    IStateMachine* target = nullptr;
    switch (::RouteEvent(contactRunning, loaderRunning)) {
    case EventRoute::ContactMachine:
        target = contact;
        break;
    case EventRoute::LoaderMachine:
        target = loader;
        break;
    case EventRoute::Page: {
        HWND page = tabView_.ActivePage();
        return page && IsWindow(page) ? SendMessageW(page, message, wParam, lParam) : 0;
    }
    }
    bool handled = false;
    if (message == WM_COMM_EVENT)
        target->OnReceive(message, wParam, lParam, handled);
    else
        target->OnTimer(message, wParam, lParam, handled);
    return 0;
}

// loaded keeps a string-table text alive until the synchronous sends below have returned; for
// example, WM_STATUS_RESET passes IDS_READY this way. A null text shows nothing. The log page
// receives the line only while it is the active page.
LRESULT CMainFrame::OnReportText(LPARAM lParam)
{
    // A value below 0x10000 in place of a text is a string-table id.
    std::wstring loaded;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
    if (IS_INTRESOURCE(lParam)) {
        loaded = LoadStringResource(static_cast<uint32_t>(lParam));
        text = loaded.c_str();
    }
    if (!text)
        return 0;
    statusBar_.ShowLine(text);
    if (tabView_.ActiveIndex() == CTabView::LogPageIndex)
        SendMessageW(window_, WM_REPORT_TO_PAGE, 0, reinterpret_cast<LPARAM>(text));
    return 0;
}

void CMainFrame::UpdateTitle()
{
    // The version is read on first use and read again on later calls until a read succeeds.
    if (!haveVersion_)
        haveVersion_ = version_.ReadOwnExecutable();
    FrameTitleInfo info;
    info.hasVersion = haveVersion_;
    if (haveVersion_) {
        info.description = version_.Get(CFileVersionInfo::FileDescription);
        auto parts = version_.FileVersionParts();
        for (int i = 0; i < 4; ++i)
            info.version[i] = parts[i];
    }
    info.serialNumber = model_->SerialNumber.Get();
    info.port = model_->Port.Get();
    info.portOpen = model_->PortOpen.Get() != 0;
    info.speed = model_->PortSpeed.Get();
    SetWindowTextW(window_, FrameTitle(info).c_str());
}

void CMainFrame::ShowStatusForFirmware()
{
    std::wstring text = FirmwareStatusText(model_->FirmwareStatus.Get(), model_->PortOpen.Get() != 0,
                                           model_->InstalledRevision.Get(), model_->PortSpeed.Get());
    // text is local, and SendMessageW returns only after WM_REPORT_TEXT has been handled, so the
    // pointer stays valid throughout.
    SendMessageW(window_, WM_REPORT_TEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
