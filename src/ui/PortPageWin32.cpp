// The Port page: choose the module's serial port, test communications, close the port, see what answered.
#include "ui/PortPage.h"
#include "ui/BalloonToolTips.h"

#include <commctrl.h>

#include <vector>

#include "ResourceIds.h"
#include "machines/ContactStateMachine.h"
#include "model/Format.h"
#include "model/Model.h"
#include "model/RevisionText.h"
#include "model/StringTable.h"
#include "platform/UserQuestions.h"
#include "serial/PortList.h"
#include "ui/HelpViewer.h"

// Keeps references to the model and the help viewer rather than copies, so both must outlive the
// page.
CPortPage::CPortPage(CModelBase& model, IHelpViewer& help)
    : CPropertyPageImpl(IDD_PORT), model_(model), help_(help) {}

CPortPage::~CPortPage() = default;

bool CPortPage::OnInitDialog()
{
    // target_ is the owner that ShowBox passes to AskUser, so it must be attached before any
    // message box can appear.
    target_.Attach(Handle());
    closePort_ = Item(IDC_CLOSE_PORT);
    testCommunications_ = Item(IDC_TEST_COMMUNICATIONS);
    portList_ = Item(IDC_PORT_LIST);
    // The list must be filled before SelectPort runs, because a port can only be selected if it is
    // already an item.
    FillPortList();
    // A stored port that is no longer there is forgotten (and the frame then closes the port).
    if (!SelectPort(model_.Port.Get()))
        model_.Port.Set(L"");
    CreateToolTips();
    return true;
}

void CPortPage::CreateToolTips()
{
    const ToolTipEntry tools[] = {
        {portList_, IDS_TIP_PORT_LIST}, {testCommunications_, IDS_TIP_TEST}, {closePort_, IDS_TIP_CLOSE_PORT}};
    toolTip_ = CreateBalloonToolTips(Handle(), tools);
}

// Rebuilds the list while keeping the user's current choice: it reads the selected item's text,
// refills the list from EnumerateSerialPorts, then selects that text again. If the chosen port has
// disappeared, the list is left with no selection and the model is not changed here.
void CPortPage::FillPortList()
{
    std::vector<std::wstring> ports = EnumerateSerialPorts();
    std::wstring selected;
    LRESULT index = SendMessageW(portList_, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR) {
        LRESULT length = SendMessageW(portList_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length != CB_ERR) {
            // The buffer has one extra character for the terminating null that CB_GETLBTEXT
            // writes, and the resize then removes it. For example, "COM3" has length 4, so the
            // buffer is 5 and is resized back to 4.
            selected.assign(static_cast<size_t>(length) + 1, L'\0');
            SendMessageW(portList_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(selected.data()));
            selected.resize(static_cast<size_t>(length));
        }
    }
    // The selection is read before this reset, because CB_RESETCONTENT clears it.
    SendMessageW(portList_, CB_RESETCONTENT, 0, 0);
    for (const std::wstring& port : ports)
        SendMessageW(portList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port.c_str()));
    if (!selected.empty())
        SelectPort(selected);
}

// Because matching is by prefix, a stored "COM1" that is no longer listed would still select a
// "COM10" if one is present.
bool CPortPage::SelectPort(const std::wstring& name)
{
    // The combo box's own rule: the first item that begins with the text, without regard to case.
    return SendMessageW(portList_, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str())) !=
           CB_ERR;
}

bool CPortPage::OnCommand(int id, int code, HWND)
{
    switch (id) {
    case IDC_PORT_LIST:
        // The ports are enumerated again each time the list opens, so ports attached since the
        // last look appear.
        if (code == CBN_DROPDOWN) {
            FillPortList();
            return true;
        }
        if (code == CBN_SELCHANGE) {
            LRESULT index = SendMessageW(portList_, CB_GETCURSEL, 0, 0);
            if (index == CB_ERR)
                return true;
            LRESULT length = SendMessageW(portList_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
            if (length == CB_ERR)
                return true;
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            SendMessageW(portList_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<size_t>(length));
            // Only a real selection reaches the model; if there is no current item or its text
            // cannot be read, the notification is consumed and nothing changes.
            model_.Port.Set(text);
            return true;
        }
        // Any other combo-box notification returns false, so it falls through to default handling.
        return false;
    case IDC_TEST_COMMUNICATIONS:
        if (code == BN_CLICKED)
            OnTestCommunications();
        return true;
    case IDC_CLOSE_PORT:
        // Without a contact state machine, the click is consumed and does nothing.
        if (code == BN_CLICKED)
            if (IContactStateMachine* contact = model_.ContactMachine())
                contact->ClosePortNow();
        return true;
    default:
        return false;
    }
}

void CPortPage::OnTestCommunications()
{
    // With no port chosen, nothing is sent: an error box appears and the list drops open so the
    // user can pick one.
    if (model_.Port.Get().empty()) {
        ShowBox(IDS_SELECT_PORT_CAPTION, LoadStringResource(IDS_CHOOSE_PORT), MB_FLAG_ICONERROR);
        SendMessageW(portList_, CB_SHOWDROPDOWN, TRUE, 0);
        return;
    }
    if (IContactStateMachine* contact = model_.ContactMachine())
        contact->TestCommunications();
}

void CPortPage::ShowDeviceStatus()
{
    const StringId device{IDS_DEVICE_NAME};
    // Any status other than loader-waiting or running is reported as not responding.
    switch (model_.FirmwareStatus.Get()) {
    case FirmwareStatusLoaderWaiting:
        ShowBox(IDS_DEVICE_STATUS_CAPTION, Format(StringId{IDS_STATUS_LOADER_WAITING}, device, model_.PortSpeed.Get()),
                MB_FLAG_ICONWARNING);
        break;
    case FirmwareStatusRunning:
        ShowBox(IDS_DEVICE_STATUS_CAPTION,
                Format(StringId{IDS_STATUS_RUNNING}, device, RevisionText(model_.InstalledRevision.Get()),
                       model_.PortSpeed.Get()),
                MB_FLAG_ICONINFORMATION);
        break;
    default:
        ShowBox(IDS_DEVICE_STATUS_CAPTION, Format(StringId{IDS_STATUS_NOT_RESPONDING}, device), MB_FLAG_ICONERROR);
        break;
    }
}

// Loads the caption from the string table, always adds the OK button to the given icon, and
// returns AskUser's result.
int CPortPage::ShowBox(uint32_t captionId, const std::wstring& text, uint32_t icon)
{
    return AskUser(&target_, text, LoadStringResource(captionId), MB_FLAG_OK | icon);
}

void CPortPage::StartObserving()
{
    // Calling this again while already subscribed is harmless.
    if (subscription_.IsActive())
        return;
    // The first notifications only fill the controls; the device status waits for a change.
    registering_ = true;
    subscription_.Advise(model_.FirmwareStatus);
    subscription_.Advise(model_.Port);
    subscription_.Advise(model_.PortOpen);
    // The flag is cleared only after all three Advise calls, so later firmware-status changes do
    // show the status box.
    registering_ = false;
}

void CPortPage::StopObserving() { subscription_.Reset(); }

// Unsubscribing here stops model notifications from reaching a window that is being destroyed.
void CPortPage::OnDestroy() { StopObserving(); }

bool CPortPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_SHOWWINDOW:
        // The page observes the model only while it is visible; returning false lets the base
        // class still handle the message.
        if (wParam)
            StartObserving();
        else
            StopObserving();
        return false;
    case WM_MODEL_PORT:
        SelectPort(model_.Port.Get());
        result = 0;
        return true;
    case WM_MODEL_PORT_OPEN:
        // The Close button is enabled only while the model says the port is open.
        EnableWindow(closePort_, model_.PortOpen.Get() != 0);
        result = 0;
        return true;
    case WM_MODEL_FIRMWARE_STATUS:
        // A status change that arrives while registering, while not subscribed, or after the port
        // has closed shows no box.
        if (subscription_.IsActive() && !registering_ && model_.PortOpen.Get() != 0)
            ShowDeviceStatus();
        result = 0;
        return true;
    case WM_HELP:
        help_.ShowTopic(Handle(), L"Port.htm");
        // TRUE tells the sender that help was handled.
        result = TRUE;
        return true;
    default:
        return CPropertyPageImpl::OnMessage(message, wParam, lParam, result);
    }
}
