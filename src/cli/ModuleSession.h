// A conversation with the module from the console: the model, the event loop and the contact
// machine, and afterwards the open port for commands typed or scripted by the user.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "machines/ContactStateMachine.h"
#include "model/Model.h"
#include "platform/EventLoop.h"

class CStopRequests;
class ISettingsStore;

struct ModuleSessionOptions {
    std::wstring port;            // --port P: stored in the Port setting, like a choice on the Port page
    uint32_t timeoutSeconds = 10; // how long the contact may take before the session gives up
    bool verbose = false;         // also the status lines (those of the verbose log)
    bool trace = false;           // also the machine's trace lines
    std::FILE* reports = stdout;  // where the report lines go
};

// The main window's part for one run of the tool: the session's message target is the model's
// notify window; report lines are printed with their time stamps; serial events and state timers
// go to the contact machine while it runs and to the session's handler once it is over, as the
// main window passes them to the page shown. Settings are read once at the start and written once
// in Finish (or when the session goes). Ctrl+C is caught while the session lives, so that the port
// is closed and the settings written before the tool ends.
class CModuleSession {
public:
    // Messages of the session's target after the contact: WM_COMM_EVENT, WM_STATE_TIMER of the
    // handler's own timers (any id but the contact machine's and 1), and whatever else is posted.
    using Handler = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

    CModuleSession(const ModuleSessionOptions& options, std::unique_ptr<ISettingsStore> settings);
    ~CModuleSession();
    CModuleSession(const CModuleSession&) = delete;
    CModuleSession& operator=(const CModuleSession&) = delete;

    // Runs Test Communications on the port until the machine is done or the time-out passes.
    // False with the reason as the last error when the loop or its target could not be made.
    bool Contact();
    bool TimedOut() const { return timedOut_; }
    // Whether Ctrl+C (SIGINT, SIGTERM, SIGHUP) came: it ends the loop's Run, during the contact or after.
    bool StopRequested() const { return stopRequested_; }
    // Whether the module answered the contact: its firmware runs, or its bootstrap loader waits
    // (it answered the poll but not "V"), as the Command Tester page counts it.
    bool ModuleAnswers() const;
    // For a module that did not answer: prints why on standard error and gives the exit code,
    // 3 when the port could not be opened and 4 when nothing answered on it.
    int ExplainNoAnswer() const;
    // The contact for a command that then talks to the module itself: nothing when the module
    // answers; else the exit code, with the reason printed: 1 when the session could not start,
    // `stopCode` after Ctrl+C, 3 or 4 as ExplainNoAnswer.
    std::optional<int> ContactForCommands(int stopCode);

    CModel& Model() { return model_; }
    CContactStateMachine& Machine() { return *machine_; }
    CEventLoop& Loop() { return loop_; }
    IMessageTarget& Target() { return window_; }
    void SetHandler(Handler handler) { handler_ = std::move(handler); }

    // As the main window closes: the machine stopped, the port closed, the settings written once.
    void Finish();

private:
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    const ModuleSessionOptions options_;
    CEventLoop loop_;
    CEventLoop::CTarget window_;
    std::unique_ptr<CStopRequests> stopRequests_;
    CContactStateMachine* machine_ = nullptr; // owned by the model
    Handler handler_;
    bool contacting_ = false;
    bool timedOut_ = false;
    bool stopRequested_ = false;
    bool finished_ = false;
    int savedTrace_ = 0;
    // Declared last: goes first, while the loop still exists.
    CModel model_;
};
