// The FTP client off Windows: libcurl's blocking transfers on one worker thread that posts the completions.
#include "firmware/FtpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/ErrorText.h"
#include "platform/LastError.h"
#include "platform/MessageTarget.h"
#include "platform/UniqueHandle.h"
#include "platform/TextConversion.h"

namespace {

constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than 1 byte a second for this long has stalled (the server hangs).
constexpr long kStallSeconds = 60;

// Internet error numbers, in the internet library's own numbering, for what curl reports.
constexpr uint32_t kInternetTimeout = 12002;
// Of these, only kInternetExtendedError makes Perform note the server's answer.
constexpr uint32_t kInternetExtendedError = 12003;
constexpr uint32_t kInternetInternalError = 12004;
constexpr uint32_t kInternetNameNotResolved = 12007;
constexpr uint32_t kInternetLoginDenied = 12015;
constexpr uint32_t kInternetCannotConnect = 12029;
constexpr uint32_t kInternetConnectionAborted = 12030;

// Maps a curl result to the error code a completion carries; only CURLE_OK gives 0, and any
// unlisted result becomes the internal-error number. For example, CURLE_COULDNT_RESOLVE_HOST
// completes with kInternetNameNotResolved.
uint32_t InternetCode(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kInternetNameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return kInternetCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return kInternetTimeout;
    case CURLE_LOGIN_DENIED:
        return kInternetLoginDenied;
    case CURLE_ABORTED_BY_CALLBACK:
        // Progress returning nonzero once the session stops ends the transfer with this result,
        // which is reported as cancelled.
        return FTP_ERROR_CANCELLED;
    // The server said no: its answer tells why.
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_QUOTE_ERROR:
        return kInternetExtendedError;
    // The connection went away.
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
        return kInternetConnectionAborted;
    default:
        return kInternetInternalError;
    }
}

// curl is initialised once for the process, before the first session.
void InitialiseCurlOnce()
{
    static std::once_flag once;
    // call_once runs curl_global_init exactly once, even when sessions open on several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle; its clean-up also ends the connection it holds.
struct CurlHandleTraits : NullMeansNone<CURL*> {
    static void Close(CURL* handle) noexcept { curl_easy_cleanup(handle); }
};
using CCurlHandle = CUniqueHandle<CurlHandleTraits>;

// A file of the C library, open for writing.
struct StdioFileTraits : NullMeansNone<std::FILE*> {
    static void Close(std::FILE* file) noexcept { std::fclose(file); }
};

// Owns a file being written and removes it unless it is kept.
class CPartialFile {
public:
    // "wb" creates the file or empties an existing one. file_ is null when fopen fails, and
    // GetFile checks for that before transferring.
    explicit CPartialFile(std::string path) : path_(std::move(path)), file_(std::fopen(path_.c_str(), "wb")) {}
    ~CPartialFile()
    {
        // The stream is closed before the file is removed.
        file_.Reset();
        if (!kept_)
            std::remove(path_.c_str());
    }
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;
    std::FILE* Get() const { return file_.Get(); }
    // Closes the file and keeps it; false when the close failed (it is then removed).
    bool Keep()
    {
        // Release hands the stream out of file_, so this fclose is its only close. fclose also
        // flushes buffered bytes, so a full disk can first show here; kept_ then stays false and
        // the destructor removes the file.
        const bool closed = std::fclose(file_.Release()) == 0;
        kept_ = closed;
        return closed;
    }

private:
    std::string path_;
    CUniqueHandle<StdioFileTraits> file_;
    bool kept_ = false;
};

// Parses one line of a machine listing (MLSD): "fact=value;fact=value; name".
bool ParseListingLine(const std::string& line, FtpEntry& entry)
{
    // The first space ends the facts, and the rest, with CR and LF trimmed, is the name, so names
    // containing spaces survive. "type=file;size=12; fw.bin" gives the facts "type=file;size=12;"
    // and the name "fw.bin". Keys and the type value are compared lowercased.
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return false;
    const std::string facts = line.substr(0, space);
    std::string name = line.substr(space + 1);
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
        name.pop_back();
    if (name.empty())
        return false;
    std::string type;
    for (size_t start = 0; start < facts.size();) {
        size_t end = facts.find(';', start);
        if (end == std::string::npos)
            end = facts.size();
        const std::string fact = facts.substr(start, end - start);
        const size_t equals = fact.find('=');
        if (equals != std::string::npos) {
            std::string key = fact.substr(0, equals);
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (key == "type") {
                type = fact.substr(equals + 1);
                for (char& c : type)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        // The scan steps past the ';'; a trailing ';' leaves start equal to the size, which ends
        // the loop.
        start = end + 1;
    }
    // The folder itself and its parent are not entries of it.
    if (type == "cdir" || type == "pdir")
        return false;
    entry.name = FromUtf8(name);
    // Any type other than "dir", or no type fact at all, makes a non-folder entry.
    entry.directory = type == "dir";
    return true;
}

class CCurlFtpClient : public IFtpClient {
public:
    // CloseSession joins the worker before the members go away, since the worker runs on this
    // object.
    ~CCurlFtpClient() override { CloseSession(); }

    bool OpenSession(const std::wstring& agent, IMessageTarget* noticeTarget) override
    {
        // A session that is already open is closed first and its worker joined, so one worker at
        // most runs per client.
        CloseSession();
        InitialiseCurlOnce();
        agent_ = ToUtf8(agent);
        target_ = noticeTarget;
        stopping_ = false;
        worker_ = std::thread([this] { Work(); });
        return true;
    }

    bool Connect(const std::wstring& host, uint16_t port) override
    {
        const std::string name = ToUtf8(host);
        base_ = "ftp://" + (name.find(':') != std::string::npos ? "[" + name + "]" : name);
        if (port != 0)
            base_ += ":" + std::to_string(port);
        base_ += "/";
        return Queue([this] {
            CURL* curl = Easy();
            curl_easy_setopt(curl, CURLOPT_URL, base_.c_str());
            // NOBODY makes curl connect and log in without listing or fetching anything.
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            const CURLcode code = Perform(curl);
            if (code == CURLE_OK) {
                Post(WM_FTP_STATUS, FTP_STATUS_CONNECTED, 0);
                // Both notices are posted before the completion, as the header requires. The
                // wParam of 1 is nonzero, as WM_FTP_HANDLE_CREATED demands.
                Post(WM_FTP_HANDLE_CREATED, 1, 0);
            }
            Complete(InternetCode(code));
        });
    }

    bool ChangeFolder(const std::wstring& folder) override
    {
        std::string path = ToUtf8(folder);
        // The trailing slash makes curl treat the path as a folder, so "fw/2" becomes "fw/2/". An
        // empty path stays empty, which is the login folder.
        if (!path.empty() && path.back() != '/')
            path += '/';
        return Queue([this, path] {
            CURL* curl = Easy();
            const std::string url = base_ + Escaped(path);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            const CURLcode code = Perform(curl);
            // folder_ changes only when the server accepted the folder, so a refused change keeps
            // the previous folder.
            if (code == CURLE_OK)
                folder_ = path;
            Complete(InternetCode(code));
        });
    }

    bool FindFirstEntry() override
    {
        return Queue([this] {
            std::string listing;
            CURL* curl = Easy();
            const std::string url = base_ + Escaped(folder_);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            // MLSD asks for the machine listing that ParseListingLine reads; its body is gathered
            // into `listing` by CollectText.
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MLSD");
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CCurlFtpClient::CollectText);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
            const CURLcode code = Perform(curl);
            std::vector<FtpEntry> entries;
            // Lines are split on LF, and ParseListingLine trims the CR. Lines it rejects (no
            // space, an empty name, cdir or pdir) are dropped.
            for (size_t start = 0; start < listing.size();) {
                size_t end = listing.find('\n', start);
                if (end == std::string::npos)
                    end = listing.size();
                FtpEntry entry;
                if (ParseListingLine(listing.substr(start, end - start), entry))
                    entries.push_back(std::move(entry));
                start = end + 1;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                entries_ = std::move(entries);
                next_ = 0;
                // found_ is filled only after a successful listing with at least one entry; next_
                // is then 1, which Found reports.
                if (code == CURLE_OK && !entries_.empty())
                    found_ = entries_[next_++];
            }
            // A curl error comes first; after that, an empty listing completes with
            // FTP_ERROR_NO_MORE_FILES. entries_ has been replaced in either case.
            if (code != CURLE_OK)
                Complete(InternetCode(code));
            else if (!Found())
                Complete(FTP_ERROR_NO_MORE_FILES);
            else
                Complete(0);
        });
    }

    // The listing came whole with the first entry: the others are at hand at once.
    bool FindNextEntry() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // After the last entry, next_ equals the size, so the following call fails at once. This
        // request never posts a completion.
        if (next_ >= entries_.size()) {
            SetLastErrorCode(FTP_ERROR_NO_MORE_FILES);
            return false;
        }
        found_ = entries_[next_++];
        return true;
    }

    const FtpEntry& FoundEntry() const override { return found_; }

    bool GetFile(const std::wstring& remoteName, const std::wstring& localPath) override
    {
        const std::string remote = ToUtf8(remoteName);
        const std::string local = ToUtf8(localPath);
        return Queue([this, remote, local] {
            // The file is opened on the worker. Leaving this scope removes it unless Keep
            // succeeds, so each early return below leaves nothing at `local`.
            CPartialFile file(local);
            if (!file.Get()) {
                Complete(ErrnoToSystemError(errno));
                return;
            }
            // Reset for each transfer; TransferredBytes reads it atomically from the requesting
            // thread.
            transferred_ = 0;
            tooLarge_ = false;
            CURL* curl = Easy();
            // The URL joins the base, the current folder and the remote name, each escaped segment
            // by segment.
            const std::string url = base_ + Escaped(folder_) + Escaped(remote);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CCurlFtpClient::WriteToFile);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
            // file_ is set only while Perform runs, since WriteToFile writes through it.
            file_ = file.Get();
            const CURLcode code = Perform(curl);
            file_ = nullptr;
            // CURLE_WRITE_ERROR means WriteToFile returned 0: either the size limit was hit
            // (tooLarge_) or fwrite failed, with its errno saved in writeErrno_.
            if (code == CURLE_WRITE_ERROR) {
                Complete(tooLarge_ ? FTP_ERROR_FILE_TOO_LARGE : ErrnoToSystemError(writeErrno_));
                return;
            }
            if (code != CURLE_OK) {
                Complete(InternetCode(code));
                return;
            }
            // A failed close completes with fclose's errno, and the file is removed.
            Complete(file.Keep() ? 0 : ErrnoToSystemError(errno));
        });
    }

    // Runs at once on the calling thread, under the lock, while CloseConnection is queued behind
    // the running request.
    void CloseFind() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
        next_ = 0;
    }

    void CloseConnection() override
    {
        Queue([this] {
            easy_.Reset(); // says goodbye to the server and closes the control connection
            // The notice is posted after the handle's clean-up, with the same handle value that
            // Connect posted.
            Post(WM_FTP_HANDLE_CLOSING, FTP_STATUS_HANDLE_CLOSING, 1);
        });
    }

    // Ends at once: a transfer in progress is abandoned at curl's next progress call (within a
    // second, also while the server sends nothing), and the worker is waited for.
    void CloseSession() override
    {
        {
            // Progress reads stopping_ under this lock, so a running transfer aborts. Clearing
            // requests_ means no queued request runs, and with target_ null no notice is posted
            // once this returns.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            requests_.clear();
            target_ = nullptr;
        }
        wake_.notify_all();
        // joinable is false when no session was opened.
        if (worker_.joinable())
            worker_.join();
    }

    uint64_t TransferredBytes() const override { return transferred_.load(); }

private:
    // Runs the request on the worker; false with 997: its completion is posted.
    bool Queue(std::function<void()> request)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // With no worker, or while stopping, the request fails with ERROR_CODE_INVALID_HANDLE.
            // Otherwise it always returns false with 997, even though nothing has run yet.
            if (!worker_.joinable() || stopping_) {
                SetLastErrorCode(ERROR_CODE_INVALID_HANDLE);
                return false;
            }
            requests_.push_back(std::move(request));
        }
        wake_.notify_all();
        SetLastErrorCode(FTP_ERROR_IO_PENDING);
        return false;
    }

    void Work()
    {
        for (;;) {
            std::function<void()> request;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // stopping_ wins over queued requests, so a stop never runs another request.
                wake_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
                if (stopping_)
                    break;
                request = std::move(requests_.front());
                requests_.pop_front();
            }
            // The request runs outside the lock, so the requesting thread can queue, close or read
            // progress meanwhile.
            request();
        }
        // The handle is cleaned up on the worker, the thread that used it.
        easy_.Reset();
    }

    // The session's one easy handle: the control connection stays open from one request to the next.
    CURL* Easy()
    {
        // The handle is made on the first request and reused. curl_easy_reset clears the previous
        // request's options (URL, NOBODY, MLSD, write callback) but keeps the live connection, so
        // each request sets all its own options after this call.
        if (!easy_.Get())
            easy_.Reset(curl_easy_init());
        CURL* curl = easy_.Get();
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent_.c_str());
        // NOSIGNAL keeps curl from using signals for its timeouts, which a program with several
        // threads needs.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        // A transfer below 1 byte a second for kStallSeconds ends with CURLE_OPERATION_TIMEDOUT,
        // which becomes kInternetTimeout.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L); // passive, never active
        // Turning progress on enables Progress, the only way CloseSession can stop a running
        // transfer.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CCurlFtpClient::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CCurlFtpClient::ServerLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        return curl;
    }

    CURLcode Perform(CURL* curl)
    {
        const CURLcode code = curl_easy_perform(curl);
        // Only refusals read the response code. The server's last line is noted before the request
        // posts its completion.
        if (InternetCode(code) == kInternetExtendedError) {
            long response = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
            NoteServerResponse(static_cast<uint32_t>(response), FromUtf8(lastServerLine_));
        }
        return code;
    }

    // Escapes each segment between slashes separately and keeps the slashes. For "fw files/v2/",
    // the first segment becomes "fw%20files/", then "v2/" follows, and start reaches the size and
    // stops the loop. A segment curl fails to escape is dropped.
    static std::string Escaped(const std::string& path)
    {
        std::string escaped;
        for (size_t start = 0; start < path.size();) {
            size_t end = path.find('/', start);
            const bool slash = end != std::string::npos;
            if (!slash)
                end = path.size();
            if (char* part = curl_easy_escape(nullptr, path.data() + start, static_cast<int>(end - start))) {
                escaped += part;
                curl_free(part);
            }
            if (slash)
                escaped += '/';
            start = end + 1;
        }
        return escaped;
    }

    // Posting under the lock means a CloseSession that clears target_ cannot race with it.
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (target_)
            target_->Post(message, wParam, lParam);
    }

    // lParam is 1 on success and 0 on failure, as the header specifies.
    void Complete(uint32_t error) { Post(WM_FTP_REQUEST_COMPLETE, error, error == 0 ? 1 : 0); }

    // True once FindFirstEntry has delivered an entry.
    bool Found()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return next_ > 0;
    }

    // Returning anything other than the bytes offered makes curl stop with a write error, which
    // caps a listing at kFtpFileSizeLimit (16777216 bytes).
    static size_t CollectText(char* data, size_t size, size_t count, void* user)
    {
        auto* text = static_cast<std::string*>(user);
        if (text->size() + size * count > kFtpFileSizeLimit)
            return 0; // a listing without end
        text->append(data, size * count);
        return size * count;
    }

    static size_t WriteToFile(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<CCurlFtpClient*>(user);
        const uint64_t bytes = static_cast<uint64_t>(size) * count;
        // The check comes before the write, so the file never passes the limit: with 16777000
        // bytes already written, a 1000-byte chunk is refused and tooLarge_ is set.
        if (self->transferred_ + bytes > kFtpFileSizeLimit) {
            self->tooLarge_ = true;
            return 0;
        }
        if (std::fwrite(data, 1, bytes, self->file_) != bytes) {
            self->writeErrno_ = errno;
            return 0;
        }
        self->transferred_ += bytes;
        return bytes;
    }

    // Returning 1 makes curl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<CCurlFtpClient*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        return self->stopping_ ? 1 : 0;
    }

    // Every line the server answers; the last one is the reason of a refusal.
    static size_t ServerLine(char* data, size_t size, size_t count, void* user)
    {
        // Keeps the last non-empty line with CR and LF trimmed; returning the full count lets curl
        // go on.
        auto* self = static_cast<CCurlFtpClient*>(user);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!line.empty())
            self->lastServerLine_ = line;
        return size * count;
    }

    std::string agent_;
    std::string base_;   // "ftp://host[:port]/"
    std::string folder_; // the current folder, relative to the login folder, ending in "/"
    CCurlHandle easy_;   // the worker's
    // Valid only while GetFile's Perform runs.
    std::FILE* file_ = nullptr;
    std::atomic<uint64_t> transferred_{0};
    // tooLarge_ and writeErrno_ are set by WriteToFile and read after Perform returns, both on the
    // worker.
    bool tooLarge_ = false;
    int writeErrno_ = 0;
    // Written and read only on the worker.
    std::string lastServerLine_;

    mutable std::mutex mutex_; // guards what both threads touch: the requests, the listing, the target
    std::condition_variable wake_;
    std::deque<std::function<void()>> requests_;
    bool stopping_ = false;
    IMessageTarget* target_ = nullptr;
    std::vector<FtpEntry> entries_;
    // The index of the entry FindNextEntry delivers next.
    size_t next_ = 0;
    FtpEntry found_;
    std::thread worker_;
};

} // namespace

// The client starts with no session; until OpenSession runs, each request fails with
// ERROR_CODE_INVALID_HANDLE.
std::unique_ptr<IFtpClient> CreateFtpClient() { return std::make_unique<CCurlFtpClient>(); }
