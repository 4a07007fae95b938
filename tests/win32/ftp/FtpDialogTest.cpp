// The copy dialog and "Copy New Files from Norvanta" in the real frame, against FTP servers on 127.0.0.1 that the script starts.
// Past 500 lines because every case drives the one fixture (the real frame, the firmware folder and the
// servers the script starts, each with its own fault) and its readers of the dialog; split, each part
// would carry a copy of them.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeSerialPort.h"
#include "FakeStateMachines.h"
#include "GuiEnvironment.h"
#include "MemorySettingsStore.h"
#include "ResourceIds.h"
#include "ScriptedAnswers.h"
#include "TempFolder.h"
#include "app/MainFrame.h"
#include "firmware/FileServerCopy.h"
#include "firmware/FirmwareFiles.h"
#include "model/Model.h"
#include "platform/EventLoop.h"
#include "ui/FtpDlg.h"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kTitle[] = L"Copy Files from Norvanta File Server";
constexpr wchar_t kClickClose[] = L"Click \"Close\" to close this window";

// A small firmware file whose image the loader accepts, one that fails the check, and notes.
const std::string kGoodHex = ":020800001234B0\r\n:00000001FF\r\n";
const std::string kDamagedHex = ":0208000012\r\n";
const std::string kNotes = "{\\rtf1 Release notes}";
// A firmware file that takes the slow server ten seconds and the dropping one past its cut.
const std::string kLongHex = kGoodHex + std::string(200000, ';');

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024] = {};
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return std::wstring(value, length < 1024 ? length : 0);
}

// The servers the script starts (ftp-dialog-under-wine.sh), each serving a folder of its own.
enum class Server { Plain, Slow, Refusing, Dropping, Vanishing, Closed };

std::wstring ServerName(Server server)
{
    switch (server) {
    case Server::Plain: return L"plain";
    case Server::Slow: return L"slow";
    case Server::Refusing: return L"refusing";
    case Server::Dropping: return L"dropping";
    case Server::Vanishing: return L"vanishing";
    case Server::Closed: return L"closed";
    }
    return {};
}

// "127.0.0.1:PORT" of the server, as the FileServer setting names it.
std::wstring ServerAddress(Server server)
{
    std::wstring name = L"MT_FTP_PORT_" + ServerName(server);
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(towupper(c));
    return L"127.0.0.1:" + Environment(name.c_str());
}

// The folder the server lists: MT6402/firmware below its root in the script's state folder.
fs::path ServedFolder(Server server)
{
    return fs::path(Environment(L"MT_FTP_STATE")) / ServerName(server) / L"MT6402" / L"firmware";
}

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr) << path.string();
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

std::string Read(const fs::path& path)
{
    std::string bytes;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        fclose(file);
    }
    return bytes;
}

using Files = std::map<std::wstring, std::string>;

// The folder's files and their bytes (long ones shortened to their size, for readable failures).
Files FilesIn(const fs::path& folder)
{
    Files files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string bytes = Read(entry.path());
        if (bytes.size() > 100)
            bytes = std::to_string(bytes.size()) + " bytes";
        files[entry.path().filename().wstring()] = bytes;
    }
    return files;
}

std::string Shown(const Files& files)
{
    std::string text;
    for (const auto& [name, bytes] : files)
        text += fs::path(name).string() + "=\"" + bytes + "\" ";
    return text;
}

// The lines of a rich edit's text (it ends each paragraph with a CR).
std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L'\r', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool StartsWith(const std::wstring& text, const std::wstring& start) { return text.rfind(start, 0) == 0; }

// `expected` appear in `lines` in this order (each may be a line's beginning); the first missing one.
std::wstring MissingInOrder(const std::vector<std::wstring>& lines, const std::vector<std::wstring>& expected)
{
    size_t at = 0;
    for (const std::wstring& line : expected) {
        while (at < lines.size() && !StartsWith(lines[at], line))
            ++at;
        if (at == lines.size())
            return line;
        ++at;
    }
    return {};
}

size_t LinesStartingWith(const std::vector<std::wstring>& lines, const std::wstring& start)
{
    size_t count = 0;
    for (const std::wstring& line : lines)
        count += StartsWith(line, start);
    return count;
}

// What the copy dialog shows.
struct DialogLook {
    std::vector<std::wstring> log;
    std::wstring button;
    bool visible = false;
};

DialogLook LookAt(HWND dialog)
{
    return {Lines(RichEditText(GetDlgItem(dialog, IDC_LOG))), WindowText(GetDlgItem(dialog, IDCANCEL)),
            IsWindowVisible(dialog) != FALSE};
}

HWND FindCopyDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            if (!IsWindowVisible(window) || WindowText(window) != kTitle)
                return TRUE;
            *reinterpret_cast<HWND*>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void Press(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Watches the copy dialog while it runs modally: a thread timer, which the modal loop dispatches,
// calls `onTick` every 20 ms while the dialog is shown, and a hook keeps the dialog's last look just
// before its window is destroyed.
class CDialogWatch {
public:
    using Tick = std::function<void(HWND dialog, const DialogLook& look)>;
    explicit CDialogWatch(Tick onTick = {}) : onTick_(std::move(onTick))
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, OnTimer);
        hook_ = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    }
    ~CDialogWatch()
    {
        KillTimer(nullptr, timer_);
        UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    CDialogWatch(const CDialogWatch&) = delete;
    CDialogWatch& operator=(const CDialogWatch&) = delete;

    bool seen = false;
    DialogLook last; // as its window was destroyed

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        CDialogWatch* self = current_;
        HWND dialog = self ? FindCopyDialog() : nullptr;
        if (!dialog)
            return;
        self->dialog_ = dialog;
        self->seen = true;
        if (self->onTick_)
            self->onTick_(dialog, LookAt(dialog));
    }
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam)
    {
        CDialogWatch* self = current_;
        if (self && code == HCBT_DESTROYWND) {
            HWND window = reinterpret_cast<HWND>(wParam);
            if (window == self->dialog_ || (!self->dialog_ && WindowText(window) == kTitle)) {
                self->seen = true;
                self->last = LookAt(window);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline CDialogWatch* current_ = nullptr;
    Tick onTick_;
    UINT_PTR timer_ = 0;
    HHOOK hook_ = nullptr;
    HWND dialog_ = nullptr;
};

// The real frame with the Firmware page shown, over a fake port and contact machine and settings in
// memory; the FTP client is the program's own.
class FtpDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Environment(L"MT_FTP_STATE").empty()) << "run by ftp-dialog-under-wine.sh, which starts the servers";
        auto model = std::make_unique<CModel>(timers_, std::make_unique<FakeSerialPort>(),
                                              std::make_unique<MemorySettingsStore>(), [this](CModelBase&) {
                                                  auto contact = std::make_unique<FakeContactMachine>();
                                                  contact_ = contact.get();
                                                  return contact;
                                              });
        model->SetFirmwareFolderProvider([this] { return folder_.Join(L"Default"); });
        frame_ = std::make_unique<CMainFrame>(std::move(model), nullptr, false);
        ASSERT_NE(frame_->Create(), nullptr);
        local_ = folder_.MakeFolder(L"Firmware");
        Model().FirmwareFolder.Set(local_);
        ASSERT_TRUE(frame_->TabView().SetActivePage(CTabView::LogPageIndex));
        PumpMessages();
        page_ = frame_->TabView().ActivePage();
        ASSERT_NE(page_, nullptr);
        for (Server server : {Server::Plain, Server::Slow, Server::Refusing, Server::Dropping, Server::Vanishing})
            ClearServer(server);
    }
    void TearDown() override
    {
        frame_.reset();
        PumpMessages();
    }

    CModelBase& Model() { return frame_->Model(); }

    static void ClearServer(Server server)
    {
        std::error_code error;
        fs::remove_all(ServedFolder(server), error);
        fs::create_directories(ServedFolder(server));
    }
    void UseServer(Server server) { Model().FileServer.Set(ServerAddress(server)); }
    // Makes the local folder hold exactly these files.
    void SetLocalFiles(const Files& files)
    {
        std::error_code error;
        fs::remove_all(local_, error);
        fs::create_directories(local_);
        for (const auto& [name, bytes] : files)
            Write(fs::path(local_) / name, bytes);
    }

    // Runs the dialog modally over the page on the folder as the page's last scan saw it.
    int RunDialog(const std::wstring& folder)
    {
        CFirmwareFiles files(&Model());
        files.Scan(folder);
        CFtpDlg dialog(Model(), folder, files);
        dialog_ = &dialog;
        const int code = static_cast<int>(dialog.DoModal(page_));
        dialog_ = nullptr;
        return code;
    }

    // The page's log, each line without its time stamp (a line that continues an entry has none).
    std::vector<std::wstring> PageLog()
    {
        std::vector<std::wstring> lines = Lines(RichEditText(GetDlgItem(page_, IDC_LOG)));
        for (std::wstring& line : lines)
            if (line.size() >= 9 && line[2] == L':' && line[5] == L':' && line[8] == L' ')
                line.erase(0, 9);
        return lines;
    }

    CEventLoop timers_;
    TempFolder folder_;
    std::wstring local_;
    FakeContactMachine* contact_ = nullptr;
    std::unique_ptr<CMainFrame> frame_;
    HWND page_ = nullptr;
    CFtpDlg* dialog_ = nullptr; // while RunDialog runs
};

// One copy from start to end: what the server holds, what the folder holds before and after, what the
// dialog shows and how it ends.
TEST_F(FtpDialogTest, ACopyShowsItsStepsAndLeavesTheFolderWithExactlyTheRightFiles)
{
    struct Case {
        const char* name;
        Server server;
        Files served;
        bool folderServed; // else MT6402/firmware is missing on the server
        Files localBefore;
        int trace;
        std::vector<std::wstring> lines;  // in this order (each a line's beginning)
        std::vector<std::wstring> absent; // no line begins so
        size_t failedChecks;               // "Verification of firmware file ... failed" lines
        int code;
        bool closesItself; // else it waits with "Close", which the test presses
        Files localAfter;
    };
    std::wstring folder = local_;
    const Case cases[] = {
        {"notes and a newer firmware file",
         Server::Plain,
         {{L"mt6402fwnotes.rtf", kNotes}, {L"qmcu0111.hex", kGoodHex}, {L"qmcu0113.hex", kGoodHex}},
         true,
         {{L"qmcu0112.hex", "local"}},
         0,
         {L"Opening connection to 127.0.0.1", L"Connected to Norvanta server", L"Copying files to " + folder,
          L"Copied 2 files from Norvanta to " + folder},
         {L"Navigating to", L"Found file", L"CFtpDlg::Finish", kClickClose, L"Verification of firmware file"},
         0,
         1,
         true,
         {{L"qmcu0112.hex", "local"}, {L"qmcu0113.hex", kGoodHex}, {L"mt6402fwnotes.rtf", kNotes}}},
        {"nothing newer, only the notes, which the folder has",
         Server::Plain,
         {{L"mt6402fwnotes.rtf", kNotes}, {L"qmcu0113.hex", kGoodHex}},
         true,
         {{L"qmcu0113.hex", "local"}, {L"mt6402fwnotes.rtf", "old notes"}},
         0,
         {L"Opening connection to 127.0.0.1", L"Connected to Norvanta server"},
         {L"Copying files to", L"Copied ", kClickClose},
         0,
         1,
         true,
         {{L"qmcu0113.hex", "local"}, {L"mt6402fwnotes.rtf", "old notes"}}},
        {"a firmware file damaged three times",
         Server::Plain,
         {{L"qmcu0113.hex", kDamagedHex}},
         true,
         {{L"qmcu0112.hex", "local"}},
         0,
         {L"Copying files to " + folder, L"Verification of firmware file " + folder + L"\\qmcu0113.hex failed",
          L"Verification of firmware file " + folder + L"\\qmcu0113.hex failed",
          L"Verification of firmware file " + folder + L"\\qmcu0113.hex failed", L"Unable to copy file qmcu0113.hex",
          L"Copied 1 files from Norvanta to " + folder},
         {L"Copied qmcu0113.hex"},
         3,
         1,
         true,
         {{L"qmcu0112.hex", "local"}}},
        {"with Trace on every step, and the dialog waits",
         Server::Plain,
         {{L"qmcu0113.hex", kGoodHex}},
         true,
         {},
         1,
         {L"Opening connection to 127.0.0.1", L"Navigating to MT6402/firmware", L"Found file \"qmcu0113.hex\"",
          L"Copying files to " + folder, folder + L"\\qmcu0113.hex verification succeeded",
          L"Copied qmcu0113.hex from Norvanta", L"Copied 1 files from Norvanta to " + folder,
          L"CFtpDlg::Finish All Copy Complete State 5 dwErrorCode 0x00000000 fForceError 0", kClickClose},
         {L"Copied mt6402fwnotes.rtf"},
         0,
         1,
         false,
         {{L"qmcu0113.hex", kGoodHex}}},
        {"no server on the port",
         Server::Closed,
         {},
         true,
         {{L"qmcu0112.hex", "local"}},
         0,
         {L"Opening connection to 127.0.0.1", L"InternetConnect completed with error 0x"},
         {L"Copying files to", L"Connected to Norvanta server"},
         0,
         1,
         true,
         {{L"qmcu0112.hex", "local"}}},
        {"the login refused",
         Server::Refusing,
         {{L"qmcu0113.hex", kGoodHex}},
         true,
         {{L"qmcu0112.hex", "local"}},
         0,
         // (The code's text is the system's: Wine's library has none for it.)
         {L"Opening connection to 127.0.0.1", L"InternetConnect completed with error 0x00002EEF: "},
         {L"Copying files to"},
         0,
         1,
         true,
         {{L"qmcu0112.hex", "local"}}},
        {"MT6402/firmware missing on the server",
         Server::Plain,
         {},
         false,
         {{L"qmcu0112.hex", "local"}, {L"mt6402fwnotes.rtf", "old notes"}},
         0,
         {L"Opening connection to 127.0.0.1", L"Connected to Norvanta server",
          L"FtpSetCurrentDirectory completed with error 0x"},
         {L"Copying files to", L"Copied ", kClickClose},
         0,
         1,
         true,
         {{L"qmcu0112.hex", "local"}, {L"mt6402fwnotes.rtf", "old notes"}}},
        {"a listed file that is gone when fetched",
         Server::Vanishing,
         {{L"qmcu0113.hex", kGoodHex}},
         true,
         {{L"qmcu0112.hex", "local"}},
         0,
         {L"Copying files to " + folder, L"FtpGetFile completed with error 0x"},
         {L"Copied qmcu0113.hex", L"Copied 1 files", L"Verification of firmware file", kClickClose},
         0,
         1,
         true,
         {{L"qmcu0112.hex", "local"}}},
        // The error line stays; the closing after it ends without error, so "Close" ends with 1.
        {"a listed file that is gone when fetched, with Trace on",
         Server::Vanishing,
         {{L"qmcu0113.hex", kGoodHex}},
         true,
         {{L"qmcu0112.hex", "local"}},
         1,
         {L"Copying files to " + folder, L"FtpGetFile completed with error 0x",
          L"CFtpDlg::Finish Session Closed State 7 dwErrorCode 0x00000000 fForceError 0", kClickClose},
         {L"Copied qmcu0113.hex", L"Copied 1 files"},
         0,
         1,
         false,
         {{L"qmcu0112.hex", "local"}}},
        {"the connection dropped during the transfer",
         Server::Dropping,
         {{L"qmcu0113.hex", kLongHex}},
         true,
         {{L"qmcu0112.hex", "local"}},
         0,
         {L"Copying files to " + folder, L"FtpGetFile completed with error 0x"},
         {L"Copied qmcu0113.hex", L"Copied 1 files"},
         0,
         1,
         true,
         {{L"qmcu0112.hex", "local"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearServer(c.server == Server::Closed ? Server::Plain : c.server);
        if (!c.folderServed)
            fs::remove_all(ServedFolder(c.server));
        for (const auto& [name, bytes] : c.served)
            Write(ServedFolder(c.server) / name, bytes);
        SetLocalFiles(c.localBefore);
        UseServer(c.server);
        Model().Trace.Set(c.trace);
        DialogLook waiting;
        CDialogWatch watch([&](HWND dialog, const DialogLook& look) {
            if (look.button != L"Close" || !waiting.log.empty())
                return;
            waiting = look;
            Press(dialog, IDCANCEL);
        });
        CCapturedQuestions questions;
        const int code = RunDialog(local_);

        EXPECT_TRUE(questions.questions.empty()) << "the folder exists: nothing to ask";
        ASSERT_TRUE(watch.seen);
        EXPECT_EQ(code, c.code);
        const std::vector<std::wstring>& log = c.closesItself ? watch.last.log : waiting.log;
        if (c.closesItself) {
            EXPECT_TRUE(waiting.log.empty()) << "it waited for Close: " << testing::PrintToString(waiting.log);
            EXPECT_EQ(watch.last.button, L"Cancel");
        } else {
            ASSERT_FALSE(waiting.log.empty()) << "it did not wait for Close: " << testing::PrintToString(watch.last.log);
            EXPECT_EQ(waiting.log.back(), kClickClose);
        }
        EXPECT_EQ(MissingInOrder(log, c.lines), L"") << testing::PrintToString(log);
        for (const std::wstring& line : c.absent)
            EXPECT_EQ(LinesStartingWith(log, line), 0u) << testing::PrintToString(line) << testing::PrintToString(log);
        EXPECT_EQ(LinesStartingWith(log, L"Verification of firmware file"), c.failedChecks);
        const Files after = FilesIn(local_);
        EXPECT_EQ(after, c.localAfter) << Shown(after);
    }
}

// The page's button: the folder as it is decides, the copied firmware shows as available, the main
// window has the copy's lines and "Ready", and the module is asked again.
TEST_F(FtpDialogTest, CopyNewFilesFromThePageShowsTheNewAvailableRevisionAndAsksTheModuleAgain)
{
    Write(ServedFolder(Server::Plain) / L"qmcu0113.hex", kGoodHex);
    Write(ServedFolder(Server::Plain) / L"mt6402fwnotes.rtf", kNotes);
    SetLocalFiles({{L"qmcu0112.hex", kGoodHex}});
    UseServer(Server::Plain);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(IDC_CHECK_REVISION, BN_CLICKED), 0);
    ASSERT_EQ(WindowText(GetDlgItem(page_, IDC_AVAILABLE_REVISION)), L"01.12");
    const unsigned tests = contact_->tests;
    HWND copy = GetDlgItem(page_, IDC_COPY_NEW_FILES);
    ASSERT_TRUE(IsWindowEnabled(copy));
    // Shown and active, as the user has it: the frame takes the keyboard back when the dialog goes.
    ShowWindow(frame_->Handle(), SW_SHOW);
    SetForegroundWindow(frame_->Handle());
    PumpMessages();
    SetFocus(copy);
    ASSERT_EQ(GetFocus(), copy);
    CDialogWatch watch;
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(IDC_COPY_NEW_FILES, BN_CLICKED), reinterpret_cast<LPARAM>(copy));

    ASSERT_TRUE(watch.seen);
    EXPECT_EQ(MissingInOrder(watch.last.log, {L"Opening connection to 127.0.0.1", L"Copying files to " + local_,
                                              L"Copied 2 files from Norvanta to " + local_}),
              L"")
        << testing::PrintToString(watch.last.log);
    EXPECT_EQ(WindowText(GetDlgItem(page_, IDC_AVAILABLE_REVISION)), L"01.13");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, IDC_SEND_FIRMWARE)));
    EXPECT_EQ(contact_->tests, tests + 1);
    EXPECT_EQ(StatusBarText(frame_->StatusBar()), L"Ready");
    // The reported lines reached the page's log through the frame; the log-only ones did not.
    const std::vector<std::wstring> page = PageLog();
    EXPECT_EQ(MissingInOrder(page, {L"Opening connection to 127.0.0.1", L"Copying files to " + local_,
                                    L"Copied 2 files from Norvanta to " + local_, L"Ready"}),
              L"")
        << testing::PrintToString(page);
    EXPECT_EQ(LinesStartingWith(page, L"Connected to Norvanta server"), 0u);
    EXPECT_EQ(LinesStartingWith(page, local_ + L"\\qmcu0113.hex verification succeeded"), 0u);
    EXPECT_TRUE(IsWindowEnabled(frame_->Handle()));
    EXPECT_EQ(GetFocus(), copy) << "the keyboard is back on the button";
    EXPECT_EQ(FilesIn(local_), (Files{{L"qmcu0112.hex", kGoodHex}, {L"qmcu0113.hex", kGoodHex},
                                      {L"mt6402fwnotes.rtf", kNotes}}));
}

// During a slow transfer: the wait cursor (not over Cancel), the layout, the close box ignored; then
// Cancel ends the dialog at once with 2 and nothing of the file is left.
TEST_F(FtpDialogTest, CancelDuringASlowTransferEndsAtOnceAndLeavesNothingOfTheFile)
{
    Write(ServedFolder(Server::Slow) / L"qmcu0113.hex", kLongHex);
    SetLocalFiles({{L"qmcu0112.hex", "local"}});
    UseServer(Server::Slow);
    bool checked = false, waitOverLog = false, waitOverCancel = true, focusOnCancel = false;
    bool stayedOnClose = false, hiddenAtOnce = false, partialSeen = false;
    std::wstring buttonWhileRunning;
    RECT logBefore{}, logAfter{}, cancelBefore{}, cancelAfter{};
    RECT templateLog{12, 7, 360, 133}; // x, y, width, height in dialog units
    std::vector<std::wstring> logAtCancel;
    CDialogWatch watch([&](HWND dialog, const DialogLook& look) {
        if (checked || !dialog_ || dialog_->CopyState() != CFileServerCopy::GettingFile)
            return;
        // Some of the file has come, under its temporary name.
        const fs::path temporary = fs::path(local_) / L"qmcu0113.hex.download";
        if (Read(temporary).empty())
            return;
        checked = true;
        partialSeen = true;
        buttonWhileRunning = look.button;
        auto rectOf = [dialog](int id) {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, id), &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        MapDialogRect(dialog, &templateLog);
        logBefore = rectOf(IDC_LOG);
        cancelBefore = rectOf(IDCANCEL);
        HWND log = GetDlgItem(dialog, IDC_LOG);
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        focusOnCancel = GetFocus() == cancel;
        waitOverLog = SendMessageW(log, WM_SETCURSOR, reinterpret_cast<WPARAM>(log), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)) &&
                      GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
        SendMessageW(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(cancel), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        waitOverCancel = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
        RECT window{};
        GetWindowRect(dialog, &window);
        SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 60,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        logAfter = rectOf(IDC_LOG);
        cancelAfter = rectOf(IDCANCEL);
        // The title bar's close, in both its forms, does not stop the copy.
        SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        PumpMessages();
        stayedOnClose = IsWindowVisible(dialog) && dialog_->CopyState() == CFileServerCopy::GettingFile;
        Press(dialog, IDCANCEL);
        hiddenAtOnce = !IsWindowVisible(dialog);
        logAtCancel = LookAt(dialog).log;
    });
    const int code = RunDialog(local_);

    ASSERT_TRUE(checked) << "the transfer was not seen running: " << testing::PrintToString(watch.last.log);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(partialSeen);
    EXPECT_EQ(buttonWhileRunning, L"Cancel");
    EXPECT_TRUE(waitOverLog);
    EXPECT_FALSE(waitOverCancel);
    EXPECT_TRUE(focusOnCancel);
    EXPECT_TRUE(stayedOnClose);
    EXPECT_TRUE(hiddenAtOnce) << "Cancel ends the dialog within its click";
    EXPECT_EQ(MissingInOrder(logAtCancel, {L"Copying files to " + local_,
                                           L"Cancel Button completed with error 0x000004C7: "}),
              L"")
        << testing::PrintToString(logAtCancel);
    EXPECT_EQ(LinesStartingWith(logAtCancel, kClickClose), 0u);
    // The template's rectangle, then: the log grows both ways, Cancel moves with the corner.
    EXPECT_EQ(logBefore.left, templateLog.left);
    EXPECT_EQ(logBefore.top, templateLog.top);
    EXPECT_EQ(logBefore.right - logBefore.left, templateLog.right);
    EXPECT_EQ(logBefore.bottom - logBefore.top, templateLog.bottom);
    EXPECT_EQ(logAfter.right - logBefore.right, 100);
    EXPECT_EQ(logAfter.bottom - logBefore.bottom, 60);
    EXPECT_EQ(logAfter.left, logBefore.left);
    EXPECT_EQ(cancelAfter.left - cancelBefore.left, 100);
    EXPECT_EQ(cancelAfter.top - cancelBefore.top, 60);
    EXPECT_EQ(cancelAfter.right - cancelAfter.left, cancelBefore.right - cancelBefore.left);
    EXPECT_EQ(FilesIn(local_), (Files{{L"qmcu0112.hex", "local"}})) << Shown(FilesIn(local_));
}

// A missing folder: "No" ends the dialog with 3 before anything reaches the server; "Yes" creates
// the folder and the copy goes into it.
TEST_F(FtpDialogTest, AMissingFolderIsCreatedOnYesAndNoEndsTheDialogWithThreeBeforeAnyCopy)
{
    Write(ServedFolder(Server::Plain) / L"qmcu0113.hex", kGoodHex);
    UseServer(Server::Plain);
    const std::wstring missing = folder_.Join(L"New\\Firmware");
    struct Case {
        int answer;
        int code;
        bool created;
    } cases[] = {{ANSWER_NO, 3, false}, {ANSWER_YES, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedAnswers answers({c.answer});
        CDialogWatch watch;
        EXPECT_EQ(RunDialog(missing), c.code);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].caption, L"Create folder");
        EXPECT_EQ(answers.asked[0].text, L"Folder \"" + missing + L"\" does not exist. Do you want to create it now?");
        EXPECT_EQ(answers.asked[0].flags, MB_FLAG_YESNO | MB_FLAG_ICONINFORMATION);
        EXPECT_EQ(fs::is_directory(missing), c.created);
        if (c.created) {
            EXPECT_EQ(FilesIn(missing), (Files{{L"qmcu0113.hex", kGoodHex}}));
        } else {
            EXPECT_EQ(LinesStartingWith(watch.last.log, L"Opening connection"), 0u)
                << testing::PrintToString(watch.last.log);
            EXPECT_EQ(LinesStartingWith(PageLog(), L"Opening connection"), 0u);
        }
    }
}

// The window going during a transfer (the program ends while a copy runs): the copy stops with it and
// nothing of the file in progress is left. (Under Wine closing the handles does not cut a read the
// client's worker is blocked in; a worker left to end alone removes its file once that read returns.)
TEST_F(FtpDialogTest, TheWindowGoingDuringATransferLeavesNothingOfTheFile)
{
    Write(ServedFolder(Server::Slow) / L"qmcu0113.hex", kLongHex);
    SetLocalFiles({{L"qmcu0112.hex", "local"}});
    UseServer(Server::Slow);
    const fs::path temporary = fs::path(local_) / L"qmcu0113.hex.download";
    bool destroyed = false;
    CDialogWatch watch([&](HWND dialog, const DialogLook&) {
        if (destroyed || !dialog_ || dialog_->CopyState() != CFileServerCopy::GettingFile || Read(temporary).empty())
            return;
        destroyed = true;
        DestroyWindow(dialog);
    });
    RunDialog(local_);

    ASSERT_TRUE(destroyed) << "the transfer was not seen running";
    for (int i = 0; i < 100 && fs::exists(temporary); ++i)
        Sleep(100);
    EXPECT_EQ(FilesIn(local_), (Files{{L"qmcu0112.hex", "local"}})) << Shown(FilesIn(local_));
}

} // namespace
