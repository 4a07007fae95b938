// The parts of CSerialPort that both platforms share: opening by name, speeds, reports and hand-over.
#include "serial/SerialPort.h"

#include "model/ErrorText.h"
#include "model/StatusCodes.h"
#include "model/StringTable.h"
#include "platform/LastError.h"
#include "serial/SerialRules.h"

#include <chrono>
#include <thread>

// The platform-independent half of CSerialPort: Open checks the name and hands over to the
// platform's OpenDevice, SetSpeed checks and writes a new speed between settling pauses, and
// ReportError shows a failure, then closes the port for a lost device or clears and shows line
// errors. The waiter thread reports nothing itself: HandOverFailure stores the failure and posts
// an empty WM_COMM_EVENT, and ReadyForTransfer reports it on the user-interface thread before the
// next Read or Write. Close, ReportError and FailOpen put the caller's last error code back before
// returning.
std::unique_ptr<ISerialPort> CreateSerialPort()
{
    return std::make_unique<CSerialPort>();
}

void CSerialPort::SetMessageWindow(IMessageTarget* window)
{
    window_.store(window, std::memory_order_release);
}

bool CSerialPort::Open(const std::wstring& name)
{
    // An open port stays as it is even when another name is given, and name_ keeps the old name.
    if (IsOpen())
        return true;
    name_ = name;
    if (name.empty()) {
        SetLastErrorCode(MSG_PORT_NAME_MISSING);
        return false;
    }
    // Forgets a failure a former waiter handed over, so it is not reported against this open.
    waiterFailureCode_.store(0);
    return OpenDevice();
}

void CSerialPort::Close()
{
    // CloseDevice's system calls may change the last error, so the caller's code is saved around
    // it.
    uint32_t error = GetLastErrorCode();
    CloseDevice();
    SetLastErrorCode(error);
}

uint32_t CSerialPort::SetSpeed(uint32_t bitsPerSecond)
{
    if (!IsSupportedSpeed(bitsPerSecond))
        return HRESULT_INVALID_ARGUMENT;
    // Answers 1 without touching the port when the speed is unchanged, even on a closed port.
    if (bitsPerSecond == speed_)
        return 1;
    if (!IsOpenOrFail())
        return 0;
    PauseForLine();
    if (!WriteSpeed(bitsPerSecond)) {
        uint32_t code = GetLastErrorCode();
        ReportError(L"SetCommState", code); // the stored speed stays the old one
        SetLastErrorCode(code);
        return 0;
    }
    speed_ = bitsPerSecond;
    PauseForLine();
    return 1;
}

bool CSerialPort::IsOpenOrFail() const
{
    if (IsOpen())
        return true;
    SetLastErrorCode(ERROR_CODE_INVALID_HANDLE);
    return false;
}

bool CSerialPort::ReadyForTransfer()
{
    if (!IsOpenOrFail())
        return false;
    // A failure the waiter handed over is reported first; when it meant the device is gone, the
    // report has closed the port.
    ReportWaiterFailure();
    return IsOpenOrFail();
}

void CSerialPort::PauseForLine()
{
    // The line settles before and after its settings change, and after the port opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void CSerialPort::ReportError(const wchar_t* operation, uint32_t code)
{
    PopupError(StringId{IDS_COM_PORT_ERROR}, StringId{IDS_FAILED_ON}, operation, name_, code, ErrorText(code));
    if (IsOpen()) {
        if (IsDeviceGoneError(code)) {
            // Destroys the device; ReadyForTransfer therefore checks IsOpen again after reporting.
            Close();
        } else {
            uint32_t errors = 0;
            if (ClearLineErrors(errors)) {
                DisplayStatus(StringId{IDS_CLEAR_COMM_ERRORS}, errors);
            } else {
                uint32_t clearError = GetLastErrorCode();
                DisplayStatus(StringId{IDS_FAILED_ON}, L"ClearCommError", name_, clearError, ErrorText(clearError));
            }
        }
    }
    SetLastErrorCode(code);
}

bool CSerialPort::FailOpen(const wchar_t* operation)
{
    uint32_t code = GetLastErrorCode();
    ReportError(operation, code);
    Close();
    SetLastErrorCode(code);
    return false;
}

bool CSerialPort::FailOpenQuietly()
{
    Close(); // keeps the last error
    return false;
}

void CSerialPort::HandOverFailure(const wchar_t* operation, uint32_t code)
{
    waiterFailureOperation_.store(operation, std::memory_order_release);
    // The code is stored last, because a nonzero code is what tells ReportWaiterFailure that the
    // operation is ready.
    waiterFailureCode_.store(code, std::memory_order_release);
    if (IMessageTarget* window = MessageWindow())
        window->Post(WM_COMM_EVENT, CommEventParameter(0, 0), 0);
}

void CSerialPort::ReportWaiterFailure()
{
    // Exchange takes the code and clears it, so each handed-over failure is reported once.
    uint32_t code = waiterFailureCode_.exchange(0, std::memory_order_acq_rel);
    if (code != 0)
        ReportError(waiterFailureOperation_.load(std::memory_order_acquire), code);
}
