// The "Copy Files from Norvanta File Server" dialog: the copy of new files from the file server runs in it, with its log.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include "firmware/FileServerCopy.h"
#include "model/Reporting.h"
#include "ui/DialogImpl.h"
#include "ui/DialogLayout.h"
#include "ui/LogControl.h"
#include "ui/WaitCursor.h"
#include "ui/WindowTarget.h"

class CFirmwareFiles;
class CModelBase;
class IFtpClient;

// Modal, for one copy: a window over CFileServerCopy. On initialisation it makes sure the folder
// exists (asking to create it; "No" ends the dialog with 3 before any network activity); when first
// shown it starts the copy against the model's FileServer. The copy's lines go into the log and,
// reported or verbose, to the main window; trace lines only with the model's Trace setting. The
// client's notices arrive as window messages. At the end it closes by itself (1), or, after an error
// or with Trace on, waits with "Close" on its button. Cancel ends it at once with 2; the title bar's
// close is ignored while the copy runs. The model and the files must outlive the dialog.
class CFtpDlg : public CDialogImpl, public CDisplayStatusClient<CFtpDlg>, public CWaitCursorE, private IFileServerCopyOwner {
public:
    using ClientFactory = std::function<std::unique_ptr<IFtpClient>()>;

    // `makeClient`: where the FTP client comes from; empty for the platform's (CreateFtpClient).
    CFtpDlg(CModelBase& model, std::wstring folder, const CFirmwareFiles& files, ClientFactory makeClient = {});
    ~CFtpDlg() override;

    // The copy's state; Idle before the start and once it is over.
    CFileServerCopy::State CopyState() const { return copy_ ? copy_->GetState() : CFileServerCopy::Idle; }

    // For the reporting mix-in: the dialog's window, and its own log (every line goes there first).
    IMessageTarget* MessageWindow() { return &target_; }
    void AppendToOwnLog(const std::wstring& text);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroy() override;

private:
    void BeginCopy();
    void OnClose();
    void End(INT_PTR code);
    // The copy cannot begin (no client, or a FileServer setting that names no server): the line
    // that says why, and "Close".
    void CannotBegin(const std::wstring& line);

    // IFileServerCopyOwner
    void OnCopyLine(CopyLine kind, const std::wstring& text) override;
    void OnBusy(bool busy) override;
    void OnShowClose() override;
    void OnEnd(int code) override;

    CModelBase& model_;
    const std::wstring folder_;
    const CFirmwareFiles& files_;
    ClientFactory makeClient_;
    CWindowTarget target_;
    HWND cancel_ = nullptr;
    bool started_ = false; // the first show has begun the copy
    bool ending_ = false;  // EndDialog called
    int closeCode_ = 3;    // the end code of "Close" when the copy never began
    // The client outlives the copy that uses it.
    std::unique_ptr<IFtpClient> client_;
    std::unique_ptr<CFileServerCopy> copy_;
    CLogControl log_;
    CDialogLayout layout_;
};
