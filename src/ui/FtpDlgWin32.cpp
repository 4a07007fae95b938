// The "Copy Files from Norvanta File Server" dialog: the copy of new files from the file server runs in it, with its log.
#include "ui/FtpDlg.h"

#include <richedit.h>

#include <utility>

#include "ResourceIds.h"
#include "firmware/FirmwareFolder.h"
#include "firmware/FtpClient.h"
#include "firmware/ServerAddress.h"
#include "model/ActivityLog.h"
#include "model/ErrorText.h"
#include "model/Model.h"
#include "model/StatusCodes.h"
#include "model/StringTable.h"
#include "platform/LastError.h"
#include "ui/SizeGrip.h"

namespace {

// A copy with Trace on lists every entry of the server folder: more than the control's default
// 32 767 characters would cut the log short.
constexpr LPARAM kLogTextLimit = 0x200000;

bool IsClientNotice(UINT message)
{
    return message == WM_FTP_HANDLE_CREATED || message == WM_FTP_REQUEST_COMPLETE || message == WM_FTP_STATUS ||
           message == WM_FTP_HANDLE_CLOSING;
}

} // namespace

CFtpDlg::CFtpDlg(CModelBase& model, std::wstring folder, const CFirmwareFiles& files, ClientFactory makeClient)
    : CDialogImpl(IDD_FTP), model_(model), folder_(std::move(folder)), files_(files), makeClient_(std::move(makeClient))
{
}

CFtpDlg::~CFtpDlg() = default;

void CFtpDlg::AppendToOwnLog(const std::wstring& text)
{
    if (log_.Handle())
        AppendLine(log_.View(), text);
}

bool CFtpDlg::OnInitDialog()
{
    target_.Attach(Handle());
    cancel_ = Item(IDCANCEL);
    if (log_.Attach(Item(IDC_LOG)))
        SendMessageW(log_.Handle(), EM_EXLIMITTEXT, 0, kLogTextLimit);
    AddSizeGrip(Handle());
    layout_.Setup(Handle(), {{IDC_LOG, LayoutGrowX | LayoutGrowY},
                             {IDCANCEL, LayoutMoveX | LayoutMoveY},
                             {IDC_SIZE_GRIP, LayoutMoveX | LayoutMoveY}});
    CentreWindow();
    // Nothing is fetched into a folder that is not there; "No" ends the dialog before it shows.
    if (!EnsureFolderExists(&target_, folder_)) {
        End(3);
        return false;
    }
    // The button, not the log: the dialog manager would select the whole log on giving it the focus.
    SetFocus(cancel_);
    return false;
}

void CFtpDlg::BeginCopy()
{
    started_ = true;
    std::wstring host;
    uint16_t port = 0;
    const std::wstring server = model_.FileServer.Get();
    if (!ParseServerAddress(server, host, port)) {
        CannotBegin(Format(StringId{IDS_CLI_BAD_SERVER}, L"FileServer", server));
        return;
    }
    client_ = makeClient_ ? makeClient_() : CreateFtpClient();
    if (!client_) {
        uint32_t code = GetLastErrorCode();
        if (code == 0)
            code = ERROR_CODE_NOT_ENOUGH_MEMORY;
        CannotBegin(Format(StringId{IDS_ERROR_CODE}, code, ErrorText(code)));
        return;
    }
    IFileServerCopyOwner& owner = *this;
    copy_ = std::make_unique<CFileServerCopy>(*client_, owner, files_, folder_, host, port, model_.Trace.Get() != 0);
    // The copy may end inside its first call (every request done at once): the dialog ends with it.
    copy_->Begin(&target_);
}

void CFtpDlg::CannotBegin(const std::wstring& line)
{
    closeCode_ = 3;
    DisplayStatus(L"%s", line);
    OnShowClose();
    DisplayStatus(StringId{IDS_CLICK_CLOSE});
}

void CFtpDlg::OnCopyLine(CopyLine kind, const std::wstring& text)
{
    switch (kind) {
    case CopyLine::Log:
        DisplayStatus(L"%s", text);
        break;
    case CopyLine::Verbose:
        DisplayVerbose(L"%s", text);
        break;
    case CopyLine::LogOnly:
    case CopyLine::Trace:
        AppendToOwnLog(text);
        break;
    }
}

void CFtpDlg::OnBusy(bool busy)
{
    if (busy)
        AddWaitRequest();
    else
        RemoveWaitRequest();
}

void CFtpDlg::OnShowClose()
{
    if (cancel_)
        SetWindowTextW(cancel_, LoadStringResource(IDS_CLOSE).c_str());
}

void CFtpDlg::OnEnd(int code) { End(code); }

void CFtpDlg::End(INT_PTR code)
{
    if (ending_)
        return;
    ending_ = true;
    EndDialog(code);
}

// The title bar's close and "Close": only once the copy is over, with the code of how it ended.
void CFtpDlg::OnClose()
{
    if (CopyState() != CFileServerCopy::Idle)
        return;
    End(copy_ ? copy_->CloseCode() : closeCode_);
}

bool CFtpDlg::OnCommand(int id, int code, HWND)
{
    // The button and Esc: a running copy is cancelled and ends the dialog with 2; once it is over
    // the button closes the window.
    if (id == IDCANCEL && code == BN_CLICKED) {
        if (!copy_ || !copy_->Cancel())
            SendMessageW(Handle(), WM_CLOSE, 0, 0);
        return true;
    }
    return false;
}

void CFtpDlg::OnDestroy()
{
    // A copy still running (the program is going) stops at once, and nothing of a file in
    // progress is kept.
    if (copy_)
        copy_->Abandon();
    log_.Detach();
}

bool CFtpDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (IsClientNotice(message)) {
        if (copy_)
            copy_->OnNotice(message, wParam, lParam);
        result = 0;
        return true;
    }
    switch (message) {
    case WM_SHOWWINDOW:
        // Only the dialog's own showing counts; an owner being minimised or restored hides and
        // shows it too (lParam then says so).
        if (wParam && lParam == 0 && !started_ && !ending_)
            BeginCopy();
        return false;
    case WM_SIZE:
        layout_.Arrange(LOWORD(lParam), HIWORD(lParam));
        return false;
    case WM_CLOSE:
        // Also the system menu's Close and Alt+F4: while the copy runs only Cancel stops it.
        OnClose();
        result = 0;
        return true;
    case WM_SETCURSOR:
        if (OnSetCursor(Handle(), reinterpret_cast<HWND>(wParam), LOWORD(lParam), cancel_)) {
            result = TRUE;
            return true;
        }
        return false;
    default:
        return CDialogImpl::OnMessage(message, wParam, lParam, result);
    }
}
