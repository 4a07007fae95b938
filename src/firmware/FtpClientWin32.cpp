// The FTP client on Windows: WinINet's blocking calls on one worker thread that posts the completions.
//
// The internet library's asynchronous FTP mode is not dependable everywhere the program runs, and a
// blocking call on a thread of our own gives the same requests and notices. The requesting thread
// never waits for the worker, except for a bounded time when the session closes; closing the
// handles from the requesting thread cancels a call the worker is blocked in.
#include "firmware/FtpClient.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/ErrorText.h"
#include "platform/LastError.h"
#include "platform/MessageTarget.h"
#include "platform/OwnedHandlesWin32.h"

namespace {

constexpr DWORD kConnectTimeoutMs = 30000;
// A server that sends nothing for this long has stalled.
constexpr DWORD kReceiveTimeoutMs = 60000;
// How long closing the session waits for a worker that is blocked in a call; after that the
// worker is left to end on its own (it owns what it still uses).
constexpr DWORD kWorkerEndWaitMs = 2000;
constexpr DWORD kReadChunk = 64 * 1024;
constexpr DWORD kFindFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
constexpr DWORD kTransferFlags = FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_NEED_FILE | INTERNET_FLAG_RESYNCHRONIZE;
constexpr uint32_t kConnectionAborted = ERROR_INTERNET_CONNECTION_ABORTED;

// One internet handle: a session, a connection, a listing or an open file.
struct InternetHandleTraits : NullMeansNone<HINTERNET> {
    static void Close(HINTERNET handle) noexcept { InternetCloseHandle(handle); }
};
using CInternetHandle = CUniqueHandle<InternetHandleTraits>;

// The local file a transfer writes; removed unless kept. Opened for sharing with deletion, so
// that the copy can remove it even while an abandoned worker still holds it.
class CTransferFile {
public:
    explicit CTransferFile(const std::wstring& path)
        : path_(path), handle_(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~CTransferFile()
    {
        handle_.Reset();
        if (!kept_ && opened())
            DeleteFileW(path_.c_str());
    }
    CTransferFile(const CTransferFile&) = delete;
    CTransferFile& operator=(const CTransferFile&) = delete;

    bool opened() const { return handle_.IsValid() || kept_; }
    // 0, or the system's reason.
    uint32_t Write(const void* data, DWORD size)
    {
        DWORD written = 0;
        if (!WriteFile(handle_.Get(), data, size, &written, nullptr))
            return GetLastError();
        return written == size ? 0 : ERROR_WRITE_FAULT;
    }
    // Closes the file and keeps it: 0, or the reason (the file is then removed).
    uint32_t Keep()
    {
        const BOOL closed = CloseHandle(handle_.Release());
        const uint32_t error = closed ? 0 : GetLastError();
        kept_ = closed != FALSE;
        if (!kept_)
            DeleteFileW(path_.c_str());
        return error;
    }

private:
    std::wstring path_;
    CKernelHandle handle_;
    bool kept_ = false;
};

// The error of the call that just failed on this thread. The library keeps the server's last
// answer per thread, so a refusal's answer is noted here, where it can still be read.
uint32_t FailedCallError()
{
    const uint32_t error = GetLastError();
    if (error == ERROR_INTERNET_EXTENDED_ERROR) {
        DWORD number = 0;
        DWORD length = 0;
        InternetGetLastResponseInfoW(&number, nullptr, &length);
        std::vector<wchar_t> text(length + 1, L'\0');
        length = static_cast<DWORD>(text.size());
        if (InternetGetLastResponseInfoW(&number, text.data(), &length)) {
            text.back() = L'\0';
            NoteServerResponse(number, TrimLineEnd(text.data()));
        }
    }
    return error;
}

FtpEntry EntryFrom(const WIN32_FIND_DATAA& data, uint64_t& size)
{
    FtpEntry entry;
    const int length = MultiByteToWideChar(CP_ACP, 0, data.cFileName, -1, nullptr, 0);
    if (length > 1) {
        entry.name.resize(static_cast<size_t>(length));
        MultiByteToWideChar(CP_ACP, 0, data.cFileName, -1, entry.name.data(), length);
        entry.name.resize(static_cast<size_t>(length - 1));
    }
    entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return entry;
}

// What the worker and the requesting thread share, under `mutex`. The worker holds it too, so
// that a worker left to end on its own never touches freed memory.
struct CSession {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<std::function<void(CSession&)>> requests;
    bool stopping = false;
    bool workerEnded = false;
    IMessageTarget* target = nullptr;
    // The handles: whoever takes one out first closes it (the worker when done with it, the
    // requesting thread when the session closes, which cancels a call blocked on it).
    CInternetHandle session;
    CInternetHandle connection;
    CInternetHandle find;
    CInternetHandle file;
    FtpEntry found;
    std::map<std::wstring, uint64_t> listedSizes; // from the listing: a transfer must bring as much
    std::atomic<uint64_t> transferred{0};

    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (target)
            target->Post(message, wParam, lParam);
    }
    void Complete(uint32_t error) { Post(WM_FTP_REQUEST_COMPLETE, error, error == 0 ? 1 : 0); }

    HINTERNET Value(const CInternetHandle& slot)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return slot.Get();
    }
    // Stores a handle the worker made; false (and the handle closed) when the session is closing.
    bool Keep(CInternetHandle& slot, HINTERNET handle)
    {
        CInternetHandle made(handle);
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            return false;
        slot = std::move(made);
        return true;
    }
    CInternetHandle Take(CInternetHandle& slot)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::move(slot);
    }
    bool Stopping()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }
    void NoteFound(const WIN32_FIND_DATAA& data)
    {
        uint64_t size = 0;
        FtpEntry entry = EntryFrom(data, size);
        std::lock_guard<std::mutex> lock(mutex);
        if (!entry.directory)
            listedSizes[entry.name] = size;
        found = std::move(entry);
    }
};

void Work(std::shared_ptr<CSession> session)
{
    for (;;) {
        std::function<void(CSession&)> request;
        {
            std::unique_lock<std::mutex> lock(session->mutex);
            session->wake.wait(lock, [&] { return session->stopping || !session->requests.empty(); });
            if (session->stopping)
                break;
            request = std::move(session->requests.front());
            session->requests.pop_front();
        }
        request(*session);
    }
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        session->workerEnded = true;
    }
    session->ended.notify_all();
}

// Brings one file into `local`; 0 or the reason. Nothing stays at `local` unless it all came.
uint32_t Transfer(CSession& session, const std::wstring& remote, const std::wstring& local)
{
    const HINTERNET connection = session.Value(session.connection);
    const HINTERNET opened = FtpOpenFileW(connection, remote.c_str(), GENERIC_READ, kTransferFlags, 0);
    if (!opened)
        return FailedCallError();
    if (!session.Keep(session.file, opened))
        return FTP_ERROR_CANCELLED;
    CTransferFile out(local);
    if (!out.opened()) {
        const uint32_t error = GetLastError();
        session.Take(session.file).Reset();
        return error;
    }
    const HINTERNET file = session.Value(session.file);
    std::vector<char> buffer(kReadChunk);
    uint64_t total = 0;
    uint32_t error = 0;
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(file, buffer.data(), kReadChunk, &got)) {
            error = FailedCallError();
            break;
        }
        if (session.Stopping()) {
            error = FTP_ERROR_CANCELLED;
            break;
        }
        if (got == 0)
            break;
        if (total + got > kFtpFileSizeLimit) {
            error = FTP_ERROR_FILE_TOO_LARGE;
            break;
        }
        error = out.Write(buffer.data(), got);
        if (error != 0)
            break;
        total += got;
        session.transferred = total;
    }
    // Closing the transfer reads the server's closing answer.
    session.Take(session.file).Reset();
    if (error != 0)
        return error;
    // A server that went away mid-transfer looks like the end of the file: the listing says how
    // much there is.
    {
        std::lock_guard<std::mutex> lock(session.mutex);
        const auto listed = session.listedSizes.find(remote);
        if (listed != session.listedSizes.end() && listed->second != total)
            return kConnectionAborted;
    }
    return out.Keep();
}

class CWinInetFtpClient : public IFtpClient {
public:
    ~CWinInetFtpClient() override { CloseSession(); }

    bool OpenSession(const std::wstring& agent, IMessageTarget* noticeTarget) override
    {
        CloseSession();
        HINTERNET handle = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (!handle)
            return false; // the library's reason is the last error
        for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                             INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                             INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
            DWORD timeout = option == INTERNET_OPTION_CONNECT_TIMEOUT ? kConnectTimeoutMs : kReceiveTimeoutMs;
            InternetSetOptionW(handle, option, &timeout, sizeof timeout); // a library without one keeps its own
        }
        session_ = std::make_shared<CSession>();
        session_->session = CInternetHandle(handle);
        session_->target = noticeTarget;
        worker_ = std::thread(Work, session_);
        return true;
    }

    bool Connect(const std::wstring& host, uint16_t port) override
    {
        return Queue([host, port](CSession& session) {
            const HINTERNET handle =
                InternetConnectW(session.Value(session.session), host.c_str(),
                                 port != 0 ? port : static_cast<INTERNET_PORT>(INTERNET_DEFAULT_FTP_PORT), nullptr,
                                 nullptr, INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
            if (!handle) {
                session.Complete(FailedCallError());
                return;
            }
            if (!session.Keep(session.connection, handle))
                return;
            session.Post(WM_FTP_STATUS, FTP_STATUS_CONNECTED, 0);
            session.Post(WM_FTP_HANDLE_CREATED, 1, 0);
            session.Complete(0);
        });
    }

    bool ChangeFolder(const std::wstring& folder) override
    {
        return Queue([folder](CSession& session) {
            const bool changed = FtpSetCurrentDirectoryW(session.Value(session.connection), folder.c_str()) != FALSE;
            session.Complete(changed ? 0 : FailedCallError());
        });
    }

    bool FindFirstEntry() override
    {
        return Queue([](CSession& session) {
            session.Take(session.find).Reset();
            {
                std::lock_guard<std::mutex> lock(session.mutex);
                session.listedSizes.clear();
            }
            WIN32_FIND_DATAA data{};
            const HINTERNET handle =
                FtpFindFirstFileA(session.Value(session.connection), nullptr, &data, kFindFlags, 0);
            if (!handle) {
                session.Complete(FailedCallError());
                return;
            }
            if (!session.Keep(session.find, handle))
                return;
            session.NoteFound(data);
            session.Complete(0);
        });
    }

    bool FindNextEntry() override
    {
        return Queue([](CSession& session) {
            WIN32_FIND_DATAA data{};
            if (!InternetFindNextFileA(session.Value(session.find), &data)) {
                session.Complete(FailedCallError());
                return;
            }
            session.NoteFound(data);
            session.Complete(0);
        });
    }

    // Read once a find's completion has arrived, when the worker has let go of the entry.
    const FtpEntry& FoundEntry() const override
    {
        if (session_) {
            std::lock_guard<std::mutex> lock(session_->mutex);
            found_ = session_->found;
        }
        return found_;
    }

    bool GetFile(const std::wstring& remoteName, const std::wstring& localPath) override
    {
        return Queue([remoteName, localPath](CSession& session) {
            session.transferred = 0;
            session.Complete(Transfer(session, remoteName, localPath));
        });
    }

    // In turn after the request that runs, like every request (the copy asks for them only between requests).
    void CloseFind() override
    {
        Queue([](CSession& session) { session.Take(session.find).Reset(); });
    }

    void CloseConnection() override
    {
        Queue([](CSession& session) {
            session.Take(session.find).Reset();
            session.Take(session.connection).Reset(); // says goodbye to the server
            session.Post(WM_FTP_HANDLE_CLOSING, FTP_STATUS_HANDLE_CLOSING, 1);
        });
    }

    // Ends at once: the notices stop, the handles are closed here (which cancels a call the worker
    // is blocked in) and the worker is waited for a little; one that is still blocked ends alone.
    void CloseSession() override
    {
        if (!session_)
            return;
        CInternetHandle file, find, connection, session;
        {
            std::lock_guard<std::mutex> lock(session_->mutex);
            session_->stopping = true;
            session_->target = nullptr;
            session_->requests.clear();
            file = std::move(session_->file);
            find = std::move(session_->find);
            connection = std::move(session_->connection);
            session = std::move(session_->session);
        }
        session_->wake.notify_all();
        file.Reset();
        find.Reset();
        connection.Reset();
        session.Reset();
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(session_->mutex);
            ended = session_->ended.wait_for(lock, std::chrono::milliseconds(kWorkerEndWaitMs),
                                             [this] { return session_->workerEnded; });
        }
        if (ended)
            worker_.join();
        else
            worker_.detach();
        session_.reset();
    }

    uint64_t TransferredBytes() const override { return session_ ? session_->transferred.load() : 0; }

private:
    // Hands the request to the worker; false with 997: its completion is posted.
    bool Queue(std::function<void(CSession&)> request)
    {
        if (!session_) {
            SetLastErrorCode(ERROR_CODE_INVALID_HANDLE);
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(session_->mutex);
            if (session_->stopping) {
                SetLastErrorCode(ERROR_CODE_INVALID_HANDLE);
                return false;
            }
            session_->requests.push_back(std::move(request));
        }
        session_->wake.notify_all();
        SetLastErrorCode(FTP_ERROR_IO_PENDING);
        return false;
    }

    std::shared_ptr<CSession> session_;
    std::thread worker_;
    mutable FtpEntry found_;
};

} // namespace

std::unique_ptr<IFtpClient> CreateFtpClient() { return std::make_unique<CWinInetFtpClient>(); }
