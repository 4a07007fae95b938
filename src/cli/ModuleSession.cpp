// A conversation with the module from the console: contact first, then the open port.
#include "cli/ModuleSession.h"

#include "cli/CliCommand.h"
#include "cli/CliSettings.h"
#include "cli/ConsoleText.h"
#include "cli/StopRequest.h"
#include "firmware/FirmwareFolder.h"
#include "machines/ContactOutcome.h"
#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/StatusCodes.h"
#include "model/StringTable.h"
#include "platform/LastError.h"
#include "serial/SerialPort.h"
#include "ui/FrameRules.h"

namespace {
// While contacting_ is set, a WM_STATE_TIMER with this id ends the contact as a time-out in
// OnMessage; afterwards a timer with id 1 falls through to the routing like any other timer.
constexpr uintptr_t kContactTimeoutTimer = 1; // beside the contact machine's 23 on the same window
constexpr uint32_t WM_STOP_REQUEST = 0x8100;  // Ctrl+C, posted by CStopRequests
} // namespace

// The contact machine is made inside the model's factory: the model takes ownership as
// IContactStateMachine and machine_ keeps only the raw pointer, which Contact and Finish test for
// null before using it.
CModuleSession::CModuleSession(const ModuleSessionOptions& options, std::unique_ptr<ISettingsStore> settings)
    : options_(options),
      window_(loop_, [this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
          return OnMessage(message, wParam, lParam);
      }),
      model_(loop_, CreateSerialPort(), std::move(settings), [this](CModelBase& model) {
          auto machine = std::make_unique<CContactStateMachine>(model);
          machine_ = machine.get();
          return std::unique_ptr<IContactStateMachine>(std::move(machine));
      })
{
    // NotifyWindow is read only when the provider is called, so once Contact has set the notify
    // window the folder lookup sees window_.
    model_.SetFirmwareFolderProvider([this] { return GetDefaultFirmwareFolder(model_.NotifyWindow()); });
    // Without a valid target no CStopRequests is made, so no WM_STOP_REQUEST can come from it.
    if (window_.IsValid())
        stopRequests_ = std::make_unique<CStopRequests>(window_, WM_STOP_REQUEST);
}

// Finish does nothing a second time, so the port is closed and the settings saved whether or not
// the caller called Finish first.
CModuleSession::~CModuleSession() { Finish(); }

bool CModuleSession::Contact()
{
    if (!loop_.IsValid() || !window_.IsValid() || !machine_)
        return false;
    // Order matters: settings are loaded before --port is applied so the option wins over the
    // stored port, and Trace is saved before --trace changes it so that Finish can put the stored
    // value back.
    model_.SetNotifyWindow(&window_);
    model_.LoadSettings();
    ReportSettingsProblems(model_);
    savedTrace_ = model_.Trace.Get();
    if (!options_.port.empty())
        model_.Port.Set(options_.port);
    if (options_.trace) {
        model_.Trace.Set(1);
        std::FILE* stream = options_.reports;
        machine_->SetTraceSink([stream](const std::wstring& line) { WriteActivityLine(stream, line); });
    }
    // The time-out is armed before the machine starts, e.g. 10 seconds gives 10000 ms.
    if (!loop_.SetTimer(window_, kContactTimeoutTimer, options_.timeoutSeconds * 1000))
        return false;
    contacting_ = true;
    machine_->TestCommunications();
    // A machine that completes inside TestCommunications, or a stop already requested, skips the
    // loop. True is returned on a time-out or a stop too; callers ask TimedOut, StopRequested and
    // ModuleAnswers.
    if (!machine_->IsComplete() && !stopRequested_)
        loop_.Run();
    contacting_ = false;
    loop_.KillTimer(window_, kContactTimeoutTimer);
    return true;
}

bool CModuleSession::ModuleAnswers() const
{
    return StatusForLoad(model_.FirmwareStatus.Get(), model_.PortOpen.Get() != 0, machine_->IsComplete(),
                         machine_->Result()) != FirmwareStatusNone;
}

int CModuleSession::ExplainNoAnswer() const
{
    // A closed port gives exit 3 whatever the machine's result; an open port with no answer gives
    // 4.
    const uint32_t result = machine_->Result();
    if (model_.PortOpen.Get() == 0) {
        // The machine has printed why the port did not open; only a missing name needs saying.
        if (result == MSG_PORT_NAME_MISSING)
            WriteLine(stderr, Format(StringId{IDS_CLI_PORT_MISSING}, ErrorText(result)));
        return CLI_EXIT_PORT_UNAVAILABLE;
    }
    WriteLine(stderr, Format(StringId{IDS_STATUS_NOT_RESPONDING}, StringId{IDS_DEVICE_NAME}));
    return CLI_EXIT_NOT_RESPONDING;
}

std::optional<int> CModuleSession::ContactForCommands(int stopCode)
{
    if (!Contact()) {
        // The code is read at once, while it is still the one Contact left.
        const uint32_t code = GetLastErrorCode();
        WriteLine(stderr, Format(StringId{IDS_ERROR_CODE}, code, ErrorText(code)));
        return CLI_EXIT_FAILED;
    }
    // Ctrl+C is checked before the answer, so a stop gives stopCode even when the module answered.
    if (stopRequested_)
        return stopCode;
    if (!ModuleAnswers())
        return ExplainNoAnswer();
    return std::nullopt;
}

void CModuleSession::Finish()
{
    if (finished_ || !machine_)
        return;
    finished_ = true;
    // The trace level is put back before SaveSettings, so the --trace value is never written.
    machine_->Cancel();
    model_.ClosePort();
    model_.Trace.Set(savedTrace_); // --trace is for this run only
    model_.SaveSettings();
}

intptr_t CModuleSession::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_STOP_REQUEST:
        stopRequested_ = true;
        // Quitting the loop ends Contact's Run or the caller's later Run alike.
        loop_.Quit(0);
        return 0;
    case WM_REPORT_TEXT:
        WriteActivityLine(options_.reports, reinterpret_cast<const wchar_t*>(lParam));
        return 0;
    case WM_VERBOSE_TEXT:
        if (options_.verbose)
            WriteActivityLine(options_.reports, reinterpret_cast<const wchar_t*>(lParam));
        return 0;
    case WM_STATE_TIMER:
        // Another timer id, or any timer after the contact, falls through to the routing below.
        if (contacting_ && wParam == kContactTimeoutTimer) {
            timedOut_ = true;
            loop_.Quit(0);
            return 0;
        }
        [[fallthrough]];
    case WM_COMM_EVENT:
        // The main window's rule: the contact machine while it runs, else the page's part.
        if (RouteEvent(!machine_->IsComplete(), false) == EventRoute::ContactMachine) {
            bool handled = false;
            if (message == WM_COMM_EVENT)
                machine_->OnReceive(message, wParam, lParam, handled);
            else
                machine_->OnTimer(message, wParam, lParam, handled);
            // Only the contact's own Run is ended here; after the contact the machine's completion
            // leaves the loop running.
            if (contacting_ && machine_->IsComplete())
                loop_.Quit(0);
            return 0;
        }
        break;
    default:
        break;
    }
    // Report lines and stop requests have already returned above, so they never reach the handler.
    // During the contact, messages that do not go to the machine are dropped.
    if (handler_ && !contacting_)
        handler_(message, wParam, lParam);
    return 0;
}
