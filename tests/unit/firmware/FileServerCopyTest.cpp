// The file-server copy: its requests in turn, the files it takes, its checks, its lines, its closing and its ends.
#include "firmware/FileServerCopy.h"

#include "firmware/FirmwareFiles.h"
#include "model/ErrorText.h"
#include "model/Format.h"
#include "platform/Directories.h"
#include "platform/LastError.h"

#include "HexText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The host handed to every copy. The port 2121 is passed separately in Copy.
const std::wstring kServer = L"files.example";
// A HEX text that the copy's check accepts. It is used wherever a fetched firmware file must pass
// its check.
const std::string kGoodHex = HexData(0x0800, {0x12, 0x34}) + kHexEnd;
const std::string kDamagedHex = ":0208000012\r\n"; // cut off in its first record
const std::string kNotes = "{\\rtf1 notes}";

// A client whose requests answer at once, or go on (997) until the test completes them, or fail
// at once with a chosen code. It writes what GetFile fetches from `server` (a file's successive
// contents, one per fetch; the last one repeats).
class ScriptedFtpClient : public IFtpClient {
public:
    // With AtOnce, a request succeeds at once. With Pending, it returns false with
    // FTP_ERROR_IO_PENDING, and the test delivers its completion through OnNotice.
    enum class Answer { AtOnce, Pending };

    // Pending does not affect the session: only an entry in failAtOnce can make it fail.
    bool OpenSession(const std::wstring& agent, IMessageTarget*) override
    {
        calls.push_back(L"OpenSession " + agent);
        if (auto failure = failAtOnce.find(L"OpenSession"); failure != failAtOnce.end()) {
            SetLastErrorCode(failure->second);
            return false;
        }
        return true; // always at once
    }
    bool Connect(const std::wstring& host, uint16_t port) override
    {
        calls.push_back(L"Connect " + host + L":" + std::to_wstring(port));
        return Respond(L"Connect");
    }
    bool ChangeFolder(const std::wstring& folder) override
    {
        calls.push_back(L"ChangeFolder " + folder);
        return Respond(L"ChangeFolder");
    }
    bool FindFirstEntry() override
    {
        calls.push_back(L"FindFirstEntry");
        // The cursor goes back to 0, so every listing starts from the first entry.
        next_ = 0;
        return Found(L"FindFirstEntry");
    }
    bool FindNextEntry() override
    {
        calls.push_back(L"FindNextEntry");
        ++next_;
        return Found(L"FindNextEntry");
    }
    const FtpEntry& FoundEntry() const override { return entry_; }
    // The bytes are written before Respond decides the outcome, so a fetch that fails or is
    // pending still leaves a file at `local`. The tests expect the copy to remove that file. A
    // name the server map does not hold yields an empty file.
    bool GetFile(const std::wstring& remote, const std::wstring& local) override
    {
        calls.push_back(L"GetFile " + remote);
        fetchedTo.push_back(local);
        std::deque<std::string>& contents = server[remote];
        const std::string bytes = contents.empty() ? std::string() : contents.front();
        // A content is dropped only while more remain, so the last content answers every later
        // fetch. For example, {damaged, damaged, good} gives good on the third fetch and on any
        // fetch after it.
        if (contents.size() > 1)
            contents.pop_front();
        std::ofstream(fs::path(local), std::ios::binary) << bytes;
        return Respond(L"GetFile");
    }
    void CloseFind() override { calls.push_back(L"CloseFind"); }
    void CloseConnection() override { calls.push_back(L"CloseConnection"); }
    void CloseSession() override { calls.push_back(L"CloseSession"); }

    Answer answer = Answer::AtOnce;
    // Keys are the client's method names as recorded in `calls`, such as "ChangeFolder". A listed
    // request fails with its code before Pending is considered.
    std::map<std::wstring, uint32_t> failAtOnce; // request → the code it fails with at once
    std::vector<FtpEntry> listing;
    // Remote name → the contents of its successive fetches.
    std::map<std::wstring, std::deque<std::string>> server;
    std::vector<std::wstring> calls;
    // The local path of each fetch, in order. This is the path the copy asked for, including its
    // temporary suffix.
    std::vector<std::wstring> fetchedTo;

private:
    // An entry in failAtOnce takes precedence over Pending. A pending request reports failure with
    // FTP_ERROR_IO_PENDING as its code.
    bool Respond(const std::wstring& request)
    {
        if (auto failure = failAtOnce.find(request); failure != failAtOnce.end()) {
            SetLastErrorCode(failure->second);
            return false;
        }
        if (answer == Answer::Pending) {
            SetLastErrorCode(FTP_ERROR_IO_PENDING);
            return false;
        }
        return true;
    }
    // In AtOnce mode, a cursor past the end of the listing ends the listing with
    // FTP_ERROR_NO_MORE_FILES. With five entries, the first find and four next finds return
    // entries, and the fifth next find ends the listing. In Pending mode, the test signals the end
    // with its own completion.
    bool Found(const std::wstring& request)
    {
        if (next_ >= listing.size() && answer == Answer::AtOnce) {
            SetLastErrorCode(FTP_ERROR_NO_MORE_FILES);
            return false;
        }
        // Past the end, `entry_` keeps the last entry found.
        if (next_ < listing.size())
            entry_ = listing[next_];
        return Respond(request);
    }

    FtpEntry entry_;
    size_t next_ = 0;
};

// Records every callback of the copy. `ends` holds each code passed to OnEnd, and `closeShown`
// counts how often the Close button was shown.
struct RecordingOwner : IFileServerCopyOwner {
    void OnCopyLine(CopyLine kind, const std::wstring& text) override { lines.emplace_back(kind, text); }
    void OnBusy(bool busy) override { busyChanges.push_back(busy); }
    void OnShowClose() override { ++closeShown; }
    void OnEnd(int code) override { ends.push_back(code); }
    void OnWaitingForCancel() override { ++waitingForCancel; }

    std::vector<std::wstring> Texts(CopyLine kind) const
    {
        std::vector<std::wstring> texts;
        for (const auto& [k, text] : lines)
            if (k == kind)
                texts.push_back(text);
        return texts;
    }
    // True when any line of this kind has exactly this text.
    bool Has(CopyLine kind, const std::wstring& text) const
    {
        const auto texts = Texts(kind);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::vector<std::pair<CopyLine, std::wstring>> lines;
    std::vector<bool> busyChanges;
    int closeShown = 0;
    std::vector<int> ends;
    int waitingForCancel = 0;
};

// The line the copy logs when a request ends in an error, for example Failed(L"Cancel Button",
// FTP_ERROR_CANCELLED).
std::wstring Failed(const std::wstring& request, uint32_t code)
{
    return Format(L"%s completed with error 0x%08X: %s", request, code, ErrorText(code));
}

class FileServerCopyTest : public testing::Test {
protected:
    // The local folder holds `names` (their contents do not matter to the scan).
    void LocalFiles(std::initializer_list<const wchar_t*> names)
    {
        // The names are written first and scanned afterward, so the scan includes them. A file
        // written after this call is not part of the scan.
        for (const wchar_t* name : names)
            folder.WriteFile(name, "local");
        files.Scan(folder.Path());
    }
    // A case of a table starts afresh: a new client serving `names` and a new owner.
    void FreshCase(std::initializer_list<const wchar_t*> names)
    {
        // The client and owner are replaced by assignment, while the folder and its scan stay as
        // they are. The listing is then rebuilt from `names`.
        client = ScriptedFtpClient();
        owner = RecordingOwner();
        Listing(names);
    }

    void Listing(std::initializer_list<const wchar_t*> names)
    {
        for (const wchar_t* name : names)
            client.listing.push_back({name, false});
    }
    CFileServerCopy& Copy(bool trace = false)
    {
        // Each call replaces the previous copy. With `trace` set, the copy produces Trace lines,
        // and it shows Close instead of ending by itself.
        copy = std::make_unique<CFileServerCopy>(client, owner, files, folder.Path(), kServer, 2121, trace);
        return *copy;
    }
    // The error code goes in wParam, and the result goes in lParam as 1 or 0.
    void Complete(uint32_t error, bool result) { copy->OnNotice(WM_FTP_REQUEST_COMPLETE, error, result ? 1 : 0); }
    // The first `count` pending requests complete as a client reports them: the connection with its
    // handle, the folder, the first entry, the end of the listing (one entry listed), then each fetch.
    void CompleteInTurn(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The connection goes on only with the handle from this notice, so the notice comes
            // before the first completion.
            if (i == 0)
                copy->OnNotice(WM_FTP_HANDLE_CREATED, 1, 0);
            // Completion 3 ends a one-entry listing, with FTP_ERROR_NO_MORE_FILES and a false
            // result. With a count of 5, the completions are: connected, in the folder, first
            // entry, end of listing, and the fetch.
            Complete(i == 3 ? FTP_ERROR_NO_MORE_FILES : 0, i != 3);
        }
    }
    // The connection handle's closing notice. The copy treats it as the end of the closing step.
    void ConnectionClosed() { copy->OnNotice(WM_FTP_HANDLE_CLOSING, FTP_STATUS_HANDLE_CLOSING, 7); }
    // The files of the local folder, each with its bytes.
    std::map<std::wstring, std::string> Folder() const
    {
        std::map<std::wstring, std::string> found;
        // Every entry is read, including temporary ".download" files, so leftovers make the
        // comparison fail.
        for (const auto& entry : fs::directory_iterator(fs::path(folder.Path()))) {
            std::ifstream in(entry.path(), std::ios::binary);
            found[entry.path().filename().wstring()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return found;
    }
    std::wstring Path(const wchar_t* name) const { return folder.Join(name); }

    TempFolder folder;
    CFirmwareFiles files;
    ScriptedFtpClient client;
    RecordingOwner owner;
    std::unique_ptr<CFileServerCopy> copy;
};

TEST_F(FileServerCopyTest, TheNotesAndTheNewerFirmwareAreCopiedCheckedAndCounted)
{
    LocalFiles({L"qmcu0112.hex"});
    // The local qmcu0112.hex makes qmcu0111.hex older and qmcu0113.hex newer. Among the entries
    // listed, only the notes and the newer firmware are copied.
    Listing({L"mt6402fwnotes.rtf", L"qmcu0111.hex", L"qmcu0113.hex", L"readme.txt"});
    client.listing.push_back({L"older", true});
    client.server[L"qmcu0113.hex"] = {kGoodHex};
    client.server[L"mt6402fwnotes.rtf"] = {kNotes};
    Copy().Begin(nullptr);
    // With requests answering at once, Begin runs through the whole copy before it returns. The
    // copy stops in Closing until the connection's closing notice arrives.
    EXPECT_EQ(copy->GetState(), CFileServerCopy::Closing);
    ConnectionClosed();

    EXPECT_EQ(copy->CopyList(), (std::vector<std::wstring>{L"mt6402fwnotes.rtf", L"qmcu0113.hex"}));
    EXPECT_EQ(owner.Texts(CopyLine::Log),
              (std::vector<std::wstring>{L"Opening connection to files.example", L"Copying files to " + folder.Path(),
                                         L"Copied mt6402fwnotes.rtf from Norvanta", L"Copied qmcu0113.hex from Norvanta",
                                         L"Copied 2 files from Norvanta to " + folder.Path()}));
    EXPECT_EQ(owner.Texts(CopyLine::LogOnly),
              std::vector<std::wstring>{Path(L"qmcu0113.hex") + L" verification succeeded"});
    EXPECT_TRUE(owner.Texts(CopyLine::Trace).empty()) << "trace lines are made only with Trace on";
    const std::vector<std::wstring> calls{L"OpenSession Norvanta MT6402 Utility",
                                          L"Connect files.example:2121",
                                          L"ChangeFolder MT6402/firmware",
                                          L"FindFirstEntry",
                                          L"FindNextEntry",
                                          L"FindNextEntry",
                                          L"FindNextEntry",
                                          L"FindNextEntry",
                                          L"FindNextEntry",
                                          L"CloseFind",
                                          L"GetFile mt6402fwnotes.rtf",
                                          L"GetFile qmcu0113.hex",
                                          L"CloseConnection",
                                          L"CloseSession"};
    EXPECT_EQ(client.calls, calls);
    // Each went in under its temporary name first; the folder holds the files and nothing else.
    EXPECT_EQ(client.fetchedTo.back(), Path(L"qmcu0113.hex") + L".download");
    EXPECT_EQ(Folder(), (std::map<std::wstring, std::string>{
                            {L"qmcu0112.hex", "local"}, {L"qmcu0113.hex", kGoodHex}, {L"mt6402fwnotes.rtf", kNotes}}));
    EXPECT_EQ(owner.ends, std::vector<int>{1});
    // Busy is set once at the start and cleared once at the end.
    EXPECT_EQ(owner.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(copy->AnyStepFailed());
}

TEST_F(FileServerCopyTest, NothingNewerOrOnlyNewerNotesCopiesNothingAndEndsByItself)
{
    struct Case {
        const char* name;
        std::vector<const wchar_t*> server;
    } cases[] = {
        {"the same files", {L"mt6402fwnotes.rtf", L"qmcu0113.hex"}},
        {"only the notes are newer", {L"mt6402fwnotes.rtf", L"qmcu0112.hex"}},
    };
    // Both cases share this scan. Each case rebuilds the client and owner by hand because its
    // listing is a vector.
    LocalFiles({L"mt6402fwnotes.rtf", L"qmcu0113.hex"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client = ScriptedFtpClient();
        owner = RecordingOwner();
        for (const wchar_t* name : c.server)
            client.listing.push_back({name, false});
        Copy().Begin(nullptr);
        ConnectionClosed();
        EXPECT_TRUE(copy->CopyList().empty());
        // A copy that fetches nothing logs only the opening line, ends with 1 by itself, and never
        // shows Close.
        EXPECT_EQ(owner.Texts(CopyLine::Log), std::vector<std::wstring>{L"Opening connection to files.example"});
        EXPECT_EQ(std::count_if(client.calls.begin(), client.calls.end(),
                                [](const std::wstring& call) { return call.rfind(L"GetFile", 0) == 0; }),
                  0);
        EXPECT_EQ(owner.ends, std::vector<int>{1});
        EXPECT_EQ(owner.closeShown, 0);
    }
}

TEST_F(FileServerCopyTest, AFirmwareFileDamagedThreeTimesIsNotKeptAndStillCounted)
{
    struct Case {
        const char* name;
        std::deque<std::string> fetches;
        bool kept;
        size_t failures;
    } cases[] = {
        {"damaged three times", {kDamagedHex, kDamagedHex, kDamagedHex}, false, 3},
        {"good at the third fetch", {kDamagedHex, kDamagedHex, kGoodHex}, true, 2},
    };
    LocalFiles({L"qmcu0112.hex", L"mt6402fwnotes.rtf"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps each case from starting with the qmcu0113.hex that a previous case kept.
        RemoveFileIfPresent(Path(L"qmcu0113.hex"));
        FreshCase({L"qmcu0113.hex"});
        client.server[L"qmcu0113.hex"] = c.fetches;
        Copy().Begin(nullptr);
        ConnectionClosed();
        // Both cases take three fetches: the damaged ones are fetched again until the third
        // attempt.
        EXPECT_EQ(client.fetchedTo.size(), 3u);
        const std::wstring failed = L"Verification of firmware file " + Path(L"qmcu0113.hex") + L" failed";
        // Each damaged fetch adds one failure line, so the count equals the number of damaged
        // fetches.
        EXPECT_EQ(std::count(owner.lines.begin(), owner.lines.end(), std::make_pair(CopyLine::LogOnly, failed)),
                  static_cast<long>(c.failures));
        EXPECT_EQ(owner.Has(CopyLine::Log, L"Unable to copy file qmcu0113.hex"), !c.kept);
        EXPECT_EQ(owner.Has(CopyLine::Log, L"Copied qmcu0113.hex from Norvanta"), c.kept);
        // The summary counts the file even when it was not kept, as FilesNotCopied shows.
        EXPECT_TRUE(owner.Has(CopyLine::Log, L"Copied 1 files from Norvanta to " + folder.Path()));
        std::map<std::wstring, std::string> expected{{L"qmcu0112.hex", "local"}, {L"mt6402fwnotes.rtf", "local"}};
        if (c.kept)
            expected[L"qmcu0113.hex"] = kGoodHex;
        EXPECT_EQ(Folder(), expected) << "no damaged file and no temporary file is left";
        EXPECT_EQ(copy->FilesNotCopied(), c.kept ? 0u : 1u);
        EXPECT_EQ(owner.ends, std::vector<int>{1});
    }
}

TEST_F(FileServerCopyTest, AGoodFileReplacesAnOlderOneOfItsNameOnlyOnceItPassed)
{
    // The local notes are older than the server's: the server's replace them, but a damaged
    // firmware file never replaces a local one of the same name.
    LocalFiles({L"qmcu0112.hex"});
    // A temporary file left from before. The folder check shows it is gone afterward.
    folder.WriteFile(L"qmcu0113.hex.download", "left by an earlier run");
    Listing({L"mt6402fwnotes.rtf", L"qmcu0113.hex"});
    client.server[L"mt6402fwnotes.rtf"] = {kNotes};
    client.server[L"qmcu0113.hex"] = {kDamagedHex};
    // Written after the scan: the server's notes replace its content.
    folder.WriteFile(L"mt6402fwnotes.rtf", "old notes");
    Copy().Begin(nullptr);
    ConnectionClosed();
    EXPECT_EQ(Folder(), (std::map<std::wstring, std::string>{{L"qmcu0112.hex", "local"}, {L"mt6402fwnotes.rtf", kNotes}}));
}

TEST_F(FileServerCopyTest, ServerNamesThatAreNotPlainFileNamesArePassedOver)
{
    LocalFiles({L"qmcu0112.hex"});
    // These names carry a parent step, a folder part, a drive prefix, a control character, or are
    // "." and "..". Each must be passed over with a Trace line, so trace is turned on in
    // Copy(true).
    const wchar_t* hostile[] = {L"../qmcu0199.hex", L"sub/qmcu0198.hex", L"sub\\qmcu0197.hex", L"C:qmcu0196.hex",
                                L"qmcu0195.hex\x01", L"..", L"."};
    for (const wchar_t* name : hostile)
        client.listing.push_back({name, false});
    // A name of 262 characters. It is checked only through CopyList, which must not include it.
    client.listing.push_back({std::wstring(L"qmcu0194") + std::wstring(250, L'x') + L".hex", false});
    client.listing.push_back({L"qmcu0113.hex", false});
    client.server[L"qmcu0113.hex"] = {kGoodHex};
    Copy(true).Begin(nullptr);
    EXPECT_EQ(copy->CopyList(), std::vector<std::wstring>{L"qmcu0113.hex"});
    for (const wchar_t* name : hostile)
        EXPECT_TRUE(owner.Has(CopyLine::Trace,
                              Format(L"Passed over server entry \"%s\": not a plain file name", std::wstring(name))))
            << std::wstring(name).size();
}

TEST_F(FileServerCopyTest, WithTraceOnEveryStepIsTracedAndTheCopyWaitsForClose)
{
    LocalFiles({L"qmcu0113.hex"});
    Listing({L"qmcu0113.hex"});
    // Nothing newer is listed, so the copy closes after the listing ends. Every step waits for a
    // completion sent by the test.
    client.answer = ScriptedFtpClient::Answer::Pending;
    Copy(true).Begin(nullptr);
    copy->OnNotice(WM_FTP_HANDLE_CREATED, 1, 0);
    Complete(0, true); // connected
    Complete(0, true); // in MT6402/firmware
    Complete(0, true); // the first entry
    Complete(FTP_ERROR_NO_MORE_FILES, false);
    ConnectionClosed();
    const std::vector<std::wstring> traced = owner.Texts(CopyLine::Trace);
    for (const std::wstring& line :
         {std::wstring(L"InternetConnect started"), std::wstring(L"Navigating to MT6402/firmware"),
          std::wstring(L"FtpSetCurrentDirectory started"), std::wstring(L"FtpFindFile started"),
          std::wstring(L"Found file \"qmcu0113.hex\""), std::wstring(L"InternetFindNextFile started"),
          std::wstring(L"CFtpDlg::Finish All Copy Complete State 4 dwErrorCode 0x00000000 fForceError 0"),
          std::wstring(L"CFtpDlg::Finish Session Closed State 7 dwErrorCode 0x00000000 fForceError 0")})
        EXPECT_NE(std::find(traced.begin(), traced.end(), line), traced.end()) << line;
    // With trace on, the copy does not end by itself. It shows Close, asks for a click in its log
    // and keeps 1 as the code for Close.
    EXPECT_TRUE(owner.ends.empty());
    EXPECT_EQ(owner.closeShown, 1);
    EXPECT_EQ(owner.Texts(CopyLine::Log).back(), L"Click \"Close\" to close this window");
    EXPECT_EQ(copy->CloseCode(), 1);
    // After the copy is over, Cancel returns false.
    EXPECT_FALSE(copy->Cancel()) << "once over, Cancel is the window's close";
}

// The completion of each request: a failure is reported, the handles are closed one level at a
// time, and the closing's own end decides.
TEST_F(FileServerCopyTest, EachRequestThatCompletesWithAnErrorIsReportedAndClosedOneLevelAtATime)
{
    struct Case {
        int successesBefore; // completions that succeed before the failing one
        const wchar_t* request;
        bool findOpen;       // the listing is open: only it is closed, and the copy waits for Cancel
    } cases[] = {
        {0, L"InternetConnect", false},
        {1, L"FtpSetCurrentDirectory", false},
        {2, L"FtpFindFile", true},
        {3, L"InternetFindNextFile", true},
        {4, L"FtpGetFile", false},
    };
    LocalFiles({L"qmcu0112.hex"});
    for (const Case& c : cases) {
        // Each case shows which request fails. The failure arrives as the next completion, with
        // 12003 and a false result.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.request)));
        FreshCase({L"qmcu0113.hex"});
        client.answer = ScriptedFtpClient::Answer::Pending;
        Copy().Begin(nullptr);
        CompleteInTurn(c.successesBefore);
        ASSERT_TRUE(owner.ends.empty());
        Complete(12003, false);
        EXPECT_TRUE(owner.Has(CopyLine::Log, Failed(c.request, 12003))) << testing::PrintToString(owner.Texts(CopyLine::Log));
        EXPECT_TRUE(copy->AnyStepFailed());
        // Only a failure while the listing is open tells the owner to wait for Cancel. For these
        // failures only the listing is closed, and Cancel ends the copy with 2.
        EXPECT_EQ(owner.waitingForCancel, c.findOpen ? 1 : 0) << "an owner without a Cancel button is told";
        if (c.findOpen) {
            EXPECT_EQ(client.calls.back(), L"CloseFind");
            EXPECT_TRUE(owner.ends.empty()) << "the copy waits for Cancel";
            EXPECT_TRUE(copy->Cancel());
            EXPECT_EQ(owner.ends, std::vector<int>{2});
            continue;
        }
        // Every other failure closes the connection. The connection's own closing then closes the
        // session and ends the copy with 1.
        EXPECT_EQ(client.calls.back(), L"CloseConnection");
        EXPECT_EQ(copy->GetState(), CFileServerCopy::Closing);
        ConnectionClosed();
        EXPECT_EQ(client.calls.back(), L"CloseSession");
        // The closing ends without error, so the copy ends by itself (the error line stays).
        EXPECT_EQ(owner.ends, std::vector<int>{1});
        // A failed fetch still wrote an empty temporary file in the client. The folder shows that
        // the copy removed it.
        EXPECT_EQ(Folder(), (std::map<std::wstring, std::string>{{L"qmcu0112.hex", "local"}}));
    }
}

TEST_F(FileServerCopyTest, CancelInEveryStateEndsAtOnceWithTwo)
{
    LocalFiles({L"qmcu0112.hex"});
    // Each completion moves the copy one state on: connected (2), in the folder (3), the first entry
    // (4), no more entries (5, fetching), the file fetched and good (6, closing the connection).
    for (int completions = 0; completions <= 5; ++completions) {
        SCOPED_TRACE(completions);
        FreshCase({L"qmcu0113.hex"});
        client.server[L"qmcu0113.hex"] = {kGoodHex};
        client.answer = ScriptedFtpClient::Answer::Pending;
        Copy().Begin(nullptr);
        CompleteInTurn(completions);
        // The state number is one more than the number of completions. For example, 4 completions
        // give state 5, which is fetching.
        EXPECT_EQ(copy->GetState(), static_cast<CFileServerCopy::State>(completions + 1));
        EXPECT_TRUE(copy->Cancel());
        EXPECT_EQ(owner.ends, std::vector<int>{2});
        // Cancel logs the cancellation as a failed request and closes the session at once.
        EXPECT_EQ(owner.Texts(CopyLine::Log).back(), Failed(L"Cancel Button", FTP_ERROR_CANCELLED));
        EXPECT_EQ(client.calls.back(), L"CloseSession");
        EXPECT_EQ(owner.busyChanges, (std::vector<bool>{true, false}));
        EXPECT_EQ(copy->CloseCode(), 2);
        // What the client still says of the abandoned session, the connection's closing included,
        // is dropped.
        Complete(0, true);
        ConnectionClosed();
        EXPECT_EQ(owner.ends, std::vector<int>{2});
        EXPECT_EQ(owner.closeShown, 0);
        // A transfer in progress leaves nothing under the file's real name and no temporary file; a
        // file that was fetched and passed its check before the Cancel stays.
        std::map<std::wstring, std::string> expected{{L"qmcu0112.hex", "local"}};
        // Only after the fifth completion has the file been fetched and checked, so only that case
        // keeps it.
        if (completions == 5)
            expected[L"qmcu0113.hex"] = kGoodHex;
        EXPECT_EQ(Folder(), expected);
    }
}

TEST_F(FileServerCopyTest, ARequestThatFailsAtOnceIsReportedAndFileNotFoundOnlyThere)
{
    LocalFiles({L"qmcu0112.hex"});
    struct Case {
        const wchar_t* failing;
        const wchar_t* request;
        uint32_t code;
        bool finishes;
    } cases[] = {
        {L"ChangeFolder", L"FtpSetCurrentDirectory", FTP_ERROR_FILE_NOT_FOUND, false},
        {L"ChangeFolder", L"FtpSetCurrentDirectory", 12003, true},
        {L"Connect", L"InternetConnect", 12007, true},
        {L"GetFile", L"FtpGetFile", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.request)) + " " + std::to_string(c.code));
        FreshCase({L"qmcu0113.hex"});
        client.failAtOnce[c.failing] = c.code;
        Copy().Begin(nullptr);
        // The Verbose line appears for every code, whether or not the failure is also logged.
        EXPECT_EQ(owner.Texts(CopyLine::Verbose), std::vector<std::wstring>{Failed(c.request, c.code)});
        EXPECT_EQ(owner.Has(CopyLine::Log, Failed(c.request, c.code)), c.finishes);
        EXPECT_EQ(owner.waitingForCancel, c.finishes ? 0 : 1);
        if (!c.finishes) {
            EXPECT_EQ(copy->GetState(), CFileServerCopy::NavigatingDirectory) << "it waits for Cancel";
            EXPECT_TRUE(copy->Cancel());
            EXPECT_EQ(owner.ends, std::vector<int>{2});
            continue;
        }
        ConnectionClosed();
        EXPECT_EQ(owner.ends, std::vector<int>{1});
        // Neither the failed connect nor the failed fetch leaves the firmware file in the folder.
        EXPECT_EQ(Folder().count(L"qmcu0113.hex"), 0u);
    }
}

TEST_F(FileServerCopyTest, ASessionThatCannotBeOpenedStaysWithItsErrorAndClose)
{
    client.failAtOnce[L"OpenSession"] = 12029;
    Copy().Begin(nullptr);
    // A session that cannot be opened gets no closing step. Its error stays in the log with a
    // request to click Close, and 3 is kept as the code for Close.
    EXPECT_EQ(owner.Texts(CopyLine::Log), (std::vector<std::wstring>{Failed(L"Internet Session Open", 12029),
                                                                      L"Click \"Close\" to close this window"}));
    EXPECT_EQ(owner.closeShown, 1);
    EXPECT_TRUE(owner.ends.empty());
    EXPECT_EQ(copy->CloseCode(), 3);
}

// A completion that arrives while the connection closes belongs to no request: it is traced (with
// its error's text when it has one) and changes nothing; the closing still ends the copy.
TEST_F(FileServerCopyTest, ACompletionWhileClosingIsTracedAsUnexpectedAndChangesNothing)
{
    struct Case {
        uint32_t error;
        bool result;
        bool errorTraced;
    } cases[] = {
        {0, true, false},
        {12003, false, true},
        {FTP_ERROR_NO_MORE_FILES, false, false},
    };
    LocalFiles({L"qmcu0113.hex"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        FreshCase({L"qmcu0113.hex"}); // nothing newer: the copy goes straight to closing
        Copy(true).Begin(nullptr);
        ASSERT_EQ(copy->GetState(), CFileServerCopy::Closing);
        const std::vector<std::wstring> calls = client.calls;
        // Only the lines added after this point are compared.
        const size_t lines = owner.lines.size();

        Complete(c.error, c.result);
        std::vector<std::pair<CopyLine, std::wstring>> expected;
        // The error's text is traced for 12003 only. A successful completion and the
        // end-of-listing code trace only the "unexpected state" line.
        if (c.errorTraced)
            expected.emplace_back(CopyLine::Trace, Format(L"Error code 0x%08X: %s", c.error, ErrorText(c.error)));
        expected.emplace_back(CopyLine::Trace, L"CFtpDlg::OnInternetStatusRequestComplete unexpected state 6");
        EXPECT_EQ(std::vector(owner.lines.begin() + static_cast<long>(lines), owner.lines.end()), expected);
        EXPECT_EQ(copy->GetState(), CFileServerCopy::Closing);
        EXPECT_EQ(client.calls, calls) << "no request is made";
        EXPECT_TRUE(owner.ends.empty());
        EXPECT_EQ(owner.closeShown, 0);

        ConnectionClosed();
        EXPECT_EQ(copy->GetState(), CFileServerCopy::Idle);
        EXPECT_EQ(owner.closeShown, 1);
        // Trace is on, so the closing shows Close with code 1 instead of ending the copy.
        EXPECT_EQ(copy->CloseCode(), 1);
    }
}

// The server's "connection closed" (51) finishes the copy only while the connection is being closed;
// the handle's own closing that follows then finds the copy over and is dropped. In any other state,
// and "closing connection" (50) in every state, it is only traced.
TEST_F(FileServerCopyTest, ConnectionClosedFinishesTheCopyOnlyWhileClosing)
{
    struct Case {
        const char* name;
        uintptr_t status;
        int completions; // before the notice: 0 connecting, 1 in the folder, 4 fetching; -1: closing
        bool trace;
        bool finishes;
    } cases[] = {
        {"51 while closing, Trace on", FTP_STATUS_CLOSED, -1, true, true},
        {"51 while closing, Trace off", FTP_STATUS_CLOSED, -1, false, true},
        {"50 while closing", FTP_STATUS_CLOSING, -1, true, false},
        {"51 while connecting", FTP_STATUS_CLOSED, 0, true, false},
        {"51 in the folder", FTP_STATUS_CLOSED, 1, true, false},
        {"51 while fetching", FTP_STATUS_CLOSED, 4, true, false},
    };
    LocalFiles({L"qmcu0112.hex"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase({L"qmcu0113.hex"});
        client.server[L"qmcu0113.hex"] = {kGoodHex};
        client.answer = ScriptedFtpClient::Answer::Pending;
        Copy(c.trace).Begin(nullptr);
        // -1 stands for five completions, which put the copy in Closing.
        const int completions = c.completions < 0 ? 5 : c.completions;
        CompleteInTurn(completions);
        const CFileServerCopy::State before = copy->GetState();
        ASSERT_EQ(before, c.completions < 0 ? CFileServerCopy::Closing : static_cast<CFileServerCopy::State>(completions + 1));
        const size_t calls = client.calls.size();

        copy->OnNotice(WM_FTP_STATUS, c.status, 0);
        const std::wstring finishLine = L"CFtpDlg::Finish Session closed State 6 dwErrorCode 0x00000000 fForceError 0";
        // A notice that does not finish the copy leaves the state, the requests and the ends
        // untouched. It only adds the trace line naming its status.
        if (!c.finishes) {
            EXPECT_EQ(copy->GetState(), before);
            ASSERT_TRUE(c.trace) << "the line to look for is a trace line";
            EXPECT_EQ(owner.lines.back(), std::make_pair(CopyLine::Trace, Format(L"CFtpDlg::OnInternetStatus %u",
                                                                                  static_cast<uint32_t>(c.status))));
            EXPECT_FALSE(owner.Has(CopyLine::Trace, finishLine));
            EXPECT_EQ(client.calls.size(), calls) << "no request is made and nothing is closed";
            EXPECT_TRUE(owner.ends.empty());
            EXPECT_EQ(owner.closeShown, 0);
            continue;
        }
        EXPECT_EQ(copy->GetState(), CFileServerCopy::Idle);
        EXPECT_EQ(client.calls.back(), L"CloseSession");
        EXPECT_EQ(owner.busyChanges, (std::vector<bool>{true, false}));
        EXPECT_FALSE(owner.Has(CopyLine::Log, Failed(L"Session closed", 0))) << "no error to report";
        // With trace on, the finish shows Close and keeps 1 as its code. With trace off, the copy
        // ends with 1.
        if (c.trace) {
            EXPECT_TRUE(owner.Has(CopyLine::Trace, finishLine));
            EXPECT_TRUE(owner.ends.empty());
            EXPECT_EQ(owner.closeShown, 1);
            EXPECT_EQ(copy->CloseCode(), 1);
        } else {
            EXPECT_EQ(owner.ends, std::vector<int>{1});
        }
        // The handle's closing comes after: the copy is over and does not finish again.
        const size_t lines = owner.lines.size();
        ConnectionClosed();
        // The later closing notice adds no line and no further end.
        EXPECT_EQ(owner.lines.size(), lines);
        EXPECT_EQ(owner.ends.size(), c.trace ? 0u : 1u);
        EXPECT_EQ(owner.closeShown, c.trace ? 1 : 0);
    }
}

// The connection's handle comes in its "handle created" notice while connecting: the folder is asked
// for only with it. A connection reported complete without one is a failed "Open Session", closed
// like any other failure. The handle of the listing (created while finding the first entry) is not
// the connection's.
TEST_F(FileServerCopyTest, TheConnectionGoesOnOnlyWithTheHandleItsNoticeBrought)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uintptr_t>> notices; // before the connection's completion
        bool navigates;
    } cases[] = {
        {"handle created", {{WM_FTP_HANDLE_CREATED, 1}}, true},
        {"connected, then handle created", {{WM_FTP_STATUS, FTP_STATUS_CONNECTED}, {WM_FTP_HANDLE_CREATED, 1}}, true},
        {"no handle", {}, false},
        {"only connected", {{WM_FTP_STATUS, FTP_STATUS_CONNECTED}}, false},
    };
    LocalFiles({L"qmcu0112.hex"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase({L"qmcu0113.hex"});
        client.answer = ScriptedFtpClient::Answer::Pending;
        Copy().Begin(nullptr);
        for (const auto& [message, wParam] : c.notices)
            EXPECT_TRUE(copy->OnNotice(message, wParam, 0));
        ASSERT_EQ(copy->GetState(), CFileServerCopy::OpeningSession);
        Complete(0, true);
        if (c.navigates) {
            EXPECT_EQ(copy->GetState(), CFileServerCopy::NavigatingDirectory);
            EXPECT_EQ(client.calls.back(), L"ChangeFolder MT6402/firmware");
            // A handle created while finding the first entry belongs to the listing.
            Complete(0, true);
            ASSERT_EQ(copy->GetState(), CFileServerCopy::FindingFirstFile);
            // A handle created while finding the first entry belongs to the listing, so the copy
            // goes on to the next entry.
            EXPECT_TRUE(copy->OnNotice(WM_FTP_HANDLE_CREATED, 2, 0));
            Complete(0, true);
            EXPECT_EQ(copy->GetState(), CFileServerCopy::FindingNextFile);
            EXPECT_TRUE(owner.ends.empty());
            continue;
        }
        const std::vector<std::wstring> logged = owner.Texts(CopyLine::Log);
        // Without the handle, the connection's success is logged once as a failed "Open Session".
        // The folder is never asked for, and the connection is closed as after any other failure.
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                [](const std::wstring& line) {
                                    return line.rfind(L"Open Session completed with error 0x", 0) == 0;
                                }),
                  1)
            << testing::PrintToString(logged);
        EXPECT_EQ(std::count(client.calls.begin(), client.calls.end(), L"ChangeFolder MT6402/firmware"), 0);
        EXPECT_EQ(client.calls.back(), L"CloseConnection");
        EXPECT_EQ(copy->GetState(), CFileServerCopy::Closing);
        ConnectionClosed();
        EXPECT_EQ(owner.ends, std::vector<int>{1});
    }
}

TEST_F(FileServerCopyTest, OtherNoticesAreTracedAndTheConnectedLineGoesToTheLog)
{
    client.answer = ScriptedFtpClient::Answer::Pending;
    Copy(true).Begin(nullptr);
    // The connected status produces a LogOnly line. Any other status, such as 10, is only traced.
    copy->OnNotice(WM_FTP_STATUS, FTP_STATUS_CONNECTED, 0);
    copy->OnNotice(WM_FTP_STATUS, 10, 0);
    EXPECT_TRUE(owner.Has(CopyLine::LogOnly,
                          L"Connected to Norvanta server\nPlease be patient, this takes a few seconds"));
    EXPECT_TRUE(owner.Has(CopyLine::Trace, L"CFtpDlg::OnInternetStatus 10"));
    // OnNotice returns false for a message outside the client's notices.
    EXPECT_FALSE(copy->OnNotice(0x8000, 0, 0)) << "not a notice of the client";
}

} // namespace
