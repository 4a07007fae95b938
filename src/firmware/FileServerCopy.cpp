// The copy of new files from the maker's file server into the firmware folder.
#include "firmware/FileServerCopy.h"

#include "firmware/FirmwareFiles.h"
#include "firmware/FirmwareFolder.h"
#include "firmware/IntelHexReader.h"
#include "firmware/NoCase.h"
#include "firmware/ServerFileName.h"
#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/StatusCodes.h"
#include "model/StringTable.h"
#include "platform/Directories.h"
#include "platform/LastError.h"

namespace {

// True when the name ends in kFirmwareExtension in any letter case. The length test comes first,
// so a name shorter than the extension is never a match and substr never starts before the string.
bool IsHexFile(const std::wstring& name)
{
    const std::wstring_view extension = kFirmwareExtension;
    return name.size() >= extension.size() &&
           EqualsNoCase(std::wstring_view(name).substr(name.size() - extension.size()), extension);
}

} // namespace

CFileServerCopy::CFileServerCopy(IFtpClient& client, IFileServerCopyOwner& owner, const CFirmwareFiles& files,
                                 std::wstring folder, std::wstring server, uint16_t port, bool trace)
    : client_(client), owner_(owner), files_(files), folder_(std::move(folder)), server_(std::move(server)),
      port_(port), trace_(trace)
{
}

// A copy destroyed partway through still closes its session and removes a temporary file it was
// writing.
CFileServerCopy::~CFileServerCopy() { Abandon(); }

// For example, a target "folder/x.hex" is fetched as "folder/x.hex.download". Fetch,
// SettleFetchedFile and CloseEverything all build the name here, so removal finds the same file
// the fetch wrote.
std::wstring CFileServerCopy::TemporaryPath(const std::wstring& localPath) { return localPath + L".download"; }

template <class... Args>
void CFileServerCopy::Line(CopyLine kind, uint32_t stringId, const Args&... args)
{
    // Trace lines are dropped unless tracing was asked for; every other kind goes to the owner,
    // which decides where it shows.
    if (kind == CopyLine::Trace && !trace_)
        return;
    owner_.OnCopyLine(kind, Format(StringId{stringId}, args...));
}

// lastError_ holds the code of the last Finish. A failed FtpGetFile followed by a cancel gives 2,
// and an unresolved failure gives 3.
int CFileServerCopy::CloseCode() const
{
    if (lastError_ == STATUS_OK)
        return 1;
    return lastError_ == FTP_ERROR_CANCELLED ? 2 : 3;
}

void CFileServerCopy::Begin(IMessageTarget* noticeTarget)
{
    // Busy is set before anything can fail, so every path ends in CloseEverything and sends the
    // matching OnBusy(false). An index of -1 makes the first CopyStep increment land on 0.
    busy_ = true;
    owner_.OnBusy(true);
    copyList_.clear();
    copyIndex_ = -1;
    // A session that will not open ends the copy with nothing to close: all the have* flags are
    // still false, so CloseEverything makes no client call.
    if (!client_.OpenSession(Format(StringId{IDS_FTP_AGENT}, kProductName), noticeTarget)) {
        Finish(L"Internet Session Open", GetLastErrorCode(), true);
        return;
    }
    haveSession_ = true;
    Line(CopyLine::Log, IDS_FTP_OPENING_CONNECTION, server_);
    state_ = OpeningSession;
    // Set before Connect returns, so a connection still pending is closed through CloseConnection
    // if the copy finishes meanwhile.
    haveConnection_ = true;
    // Each request either completes at once and the next step runs directly, or fails. A failure
    // with FTP_ERROR_IO_PENDING means it is still running; the matching WM_FTP_REQUEST_COMPLETE in
    // OnNotice then resumes from the state_ set here.
    if (client_.Connect(server_, port_)) {
        connected_ = true;
        Navigate();
    } else {
        RequestFailed(L"InternetConnect");
    }
}

void CFileServerCopy::Navigate()
{
    if (cancelRequested_) {
        Finish(L"Open Session", FTP_ERROR_CANCELLED, true);
        return;
    }
    // connected_ comes either from a Connect that succeeded at once or from the "handle created"
    // notice.
    if (!connected_) {
        Finish(L"Open Session", GetLastErrorCode(), true);
        return;
    }
    const std::wstring folder = Format(StringId{IDS_FTP_SERVER_FOLDER}, kProductName);
    Line(CopyLine::Trace, IDS_FTP_NAVIGATING, folder);
    state_ = NavigatingDirectory;
    if (client_.ChangeFolder(folder))
        NavigationComplete();
    else
        RequestFailed(L"FtpSetCurrentDirectory");
}

void CFileServerCopy::NavigationComplete()
{
    if (cancelRequested_) {
        Finish(L"Directory Navigation Complete", FTP_ERROR_CANCELLED);
        return;
    }
    state_ = FindingFirstFile;
    // Set before the request, so a failed listing reaches the find-closing pass of Finish.
    haveFind_ = true;
    if (client_.FindFirstEntry())
        ProcessEntry();
    else
        RequestFailed(L"FtpFindFile");
}

void CFileServerCopy::ProcessEntry()
{
    if (cancelRequested_) {
        Finish(L"File Find Complete", FTP_ERROR_CANCELLED);
        return;
    }
    // The entry is valid after FindFirstEntry or FindNextEntry succeeded. Folders are skipped, and
    // only plain names reach ConsiderServerFile, which adds the notes or keeps one newest firmware
    // name in the list.
    const FtpEntry& entry = client_.FoundEntry();
    if (!entry.directory) {
        Line(CopyLine::Trace, IDS_FTP_FOUND_FILE, entry.name);
        if (IsPlainServerFileName(entry.name))
            files_.ConsiderServerFile(entry.name, copyList_);
        else
            Line(CopyLine::Trace, IDS_FTP_SKIPPED_NAME, entry.name);
    }
    state_ = FindingNextFile;
    // An entry ready at once is processed straight away. FTP_ERROR_NO_MORE_FILES is the normal end
    // of the listing, and a pending request waits for its notice.
    if (client_.FindNextEntry()) {
        ProcessEntry();
    } else if (GetLastErrorCode() == FTP_ERROR_NO_MORE_FILES) {
        ListingComplete();
    } else {
        RequestFailed(L"InternetFindNextFile");
    }
}

void CFileServerCopy::ListingComplete()
{
    haveFind_ = false;
    // The find is closed before any Finish, so Finish does not see haveFind_ and stop to wait for
    // Cancel.
    client_.CloseFind();
    if (cancelRequested_) {
        Finish(L"Directory Read Complete", FTP_ERROR_CANCELLED);
        return;
    }
    // Only the notes are newer, and the folder has notes: nothing worth the copy.
    if (copyList_.size() == 1 && EqualsNoCase(copyList_[0], kReleaseNotesFileName) && files_.HasNotesFile())
        copyList_.clear();
    // Nothing to fetch counts as success: Finish closes the connection, and without tracing the
    // copy ends with 1.
    if (copyList_.empty()) {
        Finish(L"All Copy Complete", STATUS_OK);
        return;
    }
    copyIndex_ = -1;
    // Each file starts with the full kVerifyAttempts.
    verifyFailures_ = 0;
    Line(CopyLine::Log, IDS_FTP_COPYING_FILES, folder_);
    CopyStep();
}

void CFileServerCopy::CopyStep()
{
    if (cancelRequested_) {
        Finish(L"File Copy Complete", FTP_ERROR_CANCELLED);
        return;
    }
    // fetched_ is true only after a completed fetch, done at once or by notice. That file is
    // settled before the index moves; false means the same name is fetched again.
    if (copyIndex_ >= 0 && fetched_ && !SettleFetchedFile()) {
        Fetch(); // the same file once more
        return;
    }
    ++copyIndex_;
    // The summary counts the whole list, including files counted in filesNotCopied_.
    if (copyIndex_ >= static_cast<int>(copyList_.size())) {
        Line(CopyLine::Log, IDS_FTP_COPIED_SUMMARY, static_cast<uint32_t>(copyList_.size()), folder_);
        Finish(L"All Copy Complete", STATUS_OK);
        return;
    }
    Fetch();
}

void CFileServerCopy::Fetch()
{
    if (cancelRequested_) {
        Finish(L"File Copy", FTP_ERROR_CANCELLED);
        return;
    }
    const std::wstring& name = copyList_[static_cast<size_t>(copyIndex_)];
    state_ = GettingFile;
    fetched_ = false;
    // Set before the transfer starts, so a cancel or Abandon during it removes the partial
    // temporary file.
    fileInProgress_ = true;
    if (client_.GetFile(name, TemporaryPath(JoinFolderPath(folder_, name)))) {
        fetched_ = true;
        CopyStep();
    } else {
        RequestFailed(L"FtpGetFile");
    }
}

bool CFileServerCopy::SettleFetchedFile()
{
    // Both flags are cleared first. Every path that keeps no file removes the temporary file
    // itself.
    fetched_ = false;
    fileInProgress_ = false;
    const std::wstring& name = copyList_[static_cast<size_t>(copyIndex_)];
    const std::wstring path = JoinFolderPath(folder_, name);
    const std::wstring temporary = TemporaryPath(path);
    // Only ".hex" files are checked; the release notes are moved unchecked.
    if (IsHexFile(name)) {
        if (!ValidateHexFile(temporary)) {
            Line(CopyLine::LogOnly, IDS_FTP_VERIFY_FAILED, path);
            // With kVerifyAttempts 3, the first and second failures return false and fetch again.
            // The third gives up, removes the file, counts it as not copied and moves on.
            if (++verifyFailures_ < kVerifyAttempts)
                return false;
            Line(CopyLine::Log, IDS_FTP_UNABLE_TO_COPY, name);
            RemoveFileIfPresent(temporary);
            verifyFailures_ = 0;
            ++filesNotCopied_;
            return true;
        }
        Line(CopyLine::LogOnly, IDS_VERIFICATION_SUCCEEDED, path);
    }
    verifyFailures_ = 0;
    // The good file takes the real name in one step, over an older one of that name.
    if (!MoveFileReplacing(temporary, path)) {
        const uint32_t code = GetLastErrorCode();
        Line(CopyLine::Log, IDS_FTP_MOVE_FAILED, temporary, name, code, ErrorText(code));
        Line(CopyLine::Log, IDS_FTP_UNABLE_TO_COPY, name);
        RemoveFileIfPresent(temporary);
        ++filesNotCopied_;
        return true;
    }
    Line(CopyLine::Log, IDS_FTP_COPIED_FILE, name);
    return true;
}

void CFileServerCopy::RequestFailed(const wchar_t* request)
{
    const uint32_t error = GetLastErrorCode();
    // A pending request is not a failure. The state is left as it is, and the notice continues the
    // copy.
    if (error == FTP_ERROR_IO_PENDING) {
        Line(CopyLine::Trace, IDS_FTP_STARTED, request);
        return;
    }
    lastError_ = error;
    anyStepFailed_ = true;
    Line(CopyLine::Verbose, IDS_COMPLETED_WITH_ERROR, request, error, ErrorText(error));
    // "File not found" does not finish: the copy waits for Cancel, which the owner must supply
    // itself when it has no Cancel button.
    if (error != FTP_ERROR_FILE_NOT_FOUND)
        Finish(request, error);
    else
        owner_.OnWaitingForCancel();
}

bool CFileServerCopy::OnNotice(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // Only messages from other sources return false, so the caller handles those. An FTP notice is
    // always taken, even when dropped.
    if (message != WM_FTP_HANDLE_CREATED && message != WM_FTP_REQUEST_COMPLETE && message != WM_FTP_STATUS &&
        message != WM_FTP_HANDLE_CLOSING)
        return false;
    // A notice of a session that is over, or being released, is dropped.
    if (state_ == Idle || state_ == Closed)
        return true;
    switch (message) {
    case WM_FTP_REQUEST_COMPLETE: {
        // wParam carries the request's error code and lParam its success flag.
        const uint32_t error = static_cast<uint32_t>(wParam);
        const bool succeeded = lParam != 0;
        // FTP_ERROR_NO_MORE_FILES is the normal end of a listing and is not traced.
        if (error != STATUS_OK && error != FTP_ERROR_NO_MORE_FILES)
            Line(CopyLine::Trace, IDS_ERROR_CODE, error, ErrorText(error));
        switch (state_) {
        case OpeningSession:
            // The connection's handle came with its "handle created" notice; without one,
            // Navigate ends the copy as a failed "Open Session".
            if (!succeeded)
                Finish(L"InternetConnect", error);
            else
                Navigate();
            break;
        case NavigatingDirectory:
            if (succeeded)
                NavigationComplete();
            else
                Finish(L"FtpSetCurrentDirectory", error, true);
            break;
        case FindingFirstFile:
            if (succeeded)
                ProcessEntry();
            else
                Finish(L"FtpFindFile", error, true);
            break;
        case FindingNextFile:
            if (succeeded)
                ProcessEntry();
            else if (error == FTP_ERROR_NO_MORE_FILES)
                ListingComplete();
            else
                Finish(L"InternetFindNextFile", error, true);
            break;
        case GettingFile:
            if (succeeded) {
                // Same as a fetch that succeeded at once: CopyStep settles the file.
                fetched_ = true;
                CopyStep();
            } else {
                Finish(L"FtpGetFile", error, true);
            }
            break;
        default:
            Line(CopyLine::Trace, IDS_FTP_UNEXPECTED_STATE, static_cast<uint32_t>(state_));
            break;
        }
        break;
    }
    case WM_FTP_HANDLE_CREATED:
        // A non-zero handle marks the connection made, for Navigate to check.
        if (state_ == OpeningSession)
            connected_ = wParam != 0;
        break;
    case WM_FTP_STATUS:
        if (wParam == FTP_STATUS_CONNECTED)
            Line(CopyLine::LogOnly, IDS_FTP_CONNECTED);
        else if (wParam == FTP_STATUS_CLOSED && state_ == Closing)
            Finish(L"Session closed", STATUS_OK);
        else
            Line(CopyLine::Trace, IDS_FTP_STATUS, static_cast<uint32_t>(wParam));
        break;
    case WM_FTP_HANDLE_CLOSING:
        // Whichever of "status closed" and "handle closing" comes first ends the copy.
        // CloseEverything then sets Idle, so the other notice is dropped.
        if (state_ == Closing) {
            state_ = Closed;
            Finish(L"Session Closed", STATUS_OK);
        } else {
            Line(CopyLine::Trace, IDS_FTP_STATUS, static_cast<uint32_t>(wParam));
        }
        break;
    default:
        break;
    }
    return true;
}

bool CFileServerCopy::Cancel()
{
    // When idle, the caller closes the window itself with CloseCode().
    if (state_ == Idle)
        return false;
    // The flag makes any step still reached, such as a late notice's handler, end at once as
    // cancelled.
    cancelRequested_ = true;
    lastError_ = FTP_ERROR_CANCELLED;
    Finish(L"Cancel Button", FTP_ERROR_CANCELLED);
    return true;
}

void CFileServerCopy::Finish(const wchar_t* name, uint32_t error, bool forced)
{
    Line(CopyLine::Trace, IDS_FTP_FINISH_TRACE, name, static_cast<uint32_t>(state_), error,
         static_cast<uint32_t>(forced ? 1 : 0));
    // The closing pass sets this to STATUS_OK after an earlier error, so that error survives only
    // in anyStepFailed_. A cancel is never counted as a failed step.
    lastError_ = error;
    if (forced || error != STATUS_OK) {
        anyStepFailed_ = anyStepFailed_ || error != FTP_ERROR_CANCELLED;
        Line(CopyLine::Log, IDS_COMPLETED_WITH_ERROR, name, error, ErrorText(error));
    }
    if (lastError_ == FTP_ERROR_CANCELLED) {
        // Ends at once, also while a transfer runs: the client drops what it was doing.
        CloseEverything();
        owner_.OnEnd(2);
        return;
    }
    // Finish may run several times: an open find is closed and the copy waits; an open connection
    // is closed and its notice calls Finish again. Only then is the session released and the owner
    // told.
    if (haveFind_) {
        // Only a failed listing gets here (a complete one has closed its find already).
        haveFind_ = false;
        client_.CloseFind();
        owner_.OnWaitingForCancel();
        return;
    }
    if (haveConnection_) {
        state_ = Closing;
        haveConnection_ = false;
        client_.CloseConnection(); // its end comes back as a notice, which finishes again
        return;
    }
    CloseEverything();
    // A clean copy without tracing ends by itself. Otherwise Close is shown, so the user can read
    // the lines first.
    if (lastError_ == STATUS_OK && !trace_) {
        owner_.OnEnd(1);
        return;
    }
    owner_.OnShowClose();
    Line(CopyLine::Log, IDS_CLICK_CLOSE);
}

// The session goes with everything in it; a file being fetched, or fetched and not settled, goes too.
void CFileServerCopy::CloseEverything()
{
    if (haveSession_ || haveConnection_ || haveFind_)
        client_.CloseSession();
    haveSession_ = haveConnection_ = haveFind_ = connected_ = false;
    // The bounds test covers an index of -1 before any fetch, and one past the end after the last
    // file.
    if (fileInProgress_ && copyIndex_ >= 0 && copyIndex_ < static_cast<int>(copyList_.size()))
        RemoveFileIfPresent(TemporaryPath(JoinFolderPath(folder_, copyList_[static_cast<size_t>(copyIndex_)])));
    fetched_ = false;
    fileInProgress_ = false;
    state_ = Idle;
    // OnBusy(false) is sent once for each Begin.
    if (busy_) {
        busy_ = false;
        owner_.OnBusy(false);
    }
}

void CFileServerCopy::Abandon()
{
    cancelRequested_ = true;
    // An idle copy without a session has nothing to close.
    if (state_ != Idle || haveSession_)
        CloseEverything();
}
