// The Command Tester page: type commands or press macro buttons, send them to the module, see its replies.
#include "ui/CommandTesterPage.h"
#include "ui/BalloonToolTips.h"

#include <commctrl.h>

#include "ResourceIds.h"
#include "model/Model.h"
#include "model/StringTable.h"
#include "ui/EditCommandMacrosDlg.h"
#include "ui/HelpViewer.h"

namespace {

// Identifies the command box's Enter-key subclass; the same id is used to remove it in
// CommandBoxProc on WM_NCDESTROY and again in OnDestroy.
constexpr UINT_PTR kCommandBoxSubclassId = 1028;
// One fixed-pitch font, created in OnInitDialog and held in font_, is given to both the command
// box and the output.
constexpr wchar_t kFixedFontFace[] = L"Courier New";
constexpr int kFixedFontPoints = 10;
// The output keeps a long session; the control's own limit would silently drop text after 32 K characters.
constexpr LPARAM kOutputTextLimit = 0x1000000;

// Only the colour is changed, because dwMask is just CFM_COLOR; face, size and other effects of
// the selection stay as they are.
CHARFORMAT2W ColourFormat(uint32_t colour)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    format.dwEffects = 0; // not CFE_AUTOCOLOR: the colour below applies
    format.crTextColor = static_cast<COLORREF>(colour);
    return format;
}

} // namespace

CCommandTesterPage::CCommandTesterPage(CModelBase& model, IHelpViewer& help)
    : CPropertyPageImpl(IDD_COMMAND_TESTER), model_(model), help_(help) {}

CCommandTesterPage::~CCommandTesterPage() = default;

// The two colour formats are built once here, so Append only has to choose which one to apply.
bool CCommandTesterPage::OnInitDialog()
{
    target_.Attach(Handle());
    commandBox_ = Item(IDC_COMMAND_BOX);
    HWND output = Item(IDC_OUTPUT);

    // WM_SETFONT does not hand the font to the controls, so font_ must stay alive as long as they
    // do.
    font_ = CGdiFont::CreateFixedFont(kFixedFontFace, kFixedFontPoints);
    if (commandBox_) {
        SendMessageW(commandBox_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
        // The page pointer is passed as the subclass reference data; CommandBoxProc uses it to
        // reach Send and CommandBoxText.
        SetWindowSubclass(commandBox_, CommandBoxProc, kCommandBoxSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
    if (output) {
        output_.Subclass(output);
        SendMessageW(output, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
        // With link detection off, replies that look like URLs stay plain coloured text.
        SendMessageW(output, EM_AUTOURLDETECT, FALSE, 0);
        SendMessageW(output, EM_EXLIMITTEXT, 0, kOutputTextLimit);
    }
    sentFormat_ = ColourFormat(kSentTextColour);
    receivedFormat_ = ColourFormat(kReceivedTextColour);
    CreateToolTips();
    layout_.Setup(Handle(), CommandTesterLayoutRules());
    return true;
}

void CCommandTesterPage::CreateToolTips()
{
    // Holds the two fixed buttons plus every macro id from IDC_MACRO_FIRST to IDC_MACRO_LAST
    // inclusive; if those ran 1100 to 1115, that would be 2 + 16 = 18 entries.
    ToolTipEntry tools[2 + IDC_MACRO_LAST - IDC_MACRO_FIRST + 1];
    size_t count = 0;
    tools[count++] = {Item(IDC_EDIT_MACROS), IDS_TIP_EDIT_MACROS};
    tools[count++] = {Item(IDC_CLEAR_OUTPUT), IDS_TIP_CLEAR};
    for (int id = IDC_MACRO_FIRST; id <= IDC_MACRO_LAST; ++id)
        tools[count++] = {Item(id), IDS_TIP_MACRO};
    toolTip_ = CreateBalloonToolTips(Handle(), std::span<const ToolTipEntry>(tools, count));
}

// Returns empty when there is no box.
std::wstring CCommandTesterPage::CommandBoxText() const
{
    if (!commandBox_)
        return {};
    int length = GetWindowTextLengthW(commandBox_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // The buffer has room for the terminator; it is then cut to the count that was actually
    // copied, so a shorter read or a failed one (0) leaves no trailing nulls.
    text.resize(static_cast<size_t>(GetWindowTextW(commandBox_, text.data(), length + 1)));
    return text;
}

// If CanSend refuses the text for the current firmware status, nothing happens and the box keeps
// its text.
void CCommandTesterPage::Send(const std::wstring& text, HWND focusTarget)
{
    if (!CanSend(text, model_.FirmwareStatus.Get()))
        return;
    focusTarget_ = focusTarget;
    // Emptying the box notifies a change; an empty box sends nothing, so this does not come back here.
    if (commandBox_)
        SetWindowTextW(commandBox_, L"");
    TransmitCommand(text, model_.SerialPort(), *this);
    // Focus returns only to a window that still exists after the transmit.
    if (focusTarget_ && IsWindow(focusTarget_))
        SetFocus(focusTarget_);
}

// Nothing happens for empty text or a missing output control.
void CCommandTesterPage::Append(std::wstring_view text, OutputKind kind)
{
    HWND output = output_.Handle();
    if (!output || text.empty())
        return;
    // If GetScrollInfo fails, before stays default-constructed, and FollowsNewText decides from
    // those defaults.
    ScrollState before;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (GetScrollInfo(output, SB_VERT, &info))
        before = {info.nMax, static_cast<int>(info.nPage), info.nPos};
    POINT scroll{};
    // The view's pixel position is saved so it can be restored if the view should not follow the
    // new text.
    SendMessageW(output, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));

    // The length may count a line break twice; the control clamps the caret to the end.
    LPARAM end = GetWindowTextLengthW(output);
    // An empty selection at the end makes the SCF_SELECTION format below the insertion format, so
    // only the new text takes the colour.
    SendMessageW(output, EM_SETSEL, end, end);
    CHARFORMAT2W& format = kind == OutputKind::Sent ? sentFormat_ : receivedFormat_;
    SendMessageW(output, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // EM_REPLACESEL needs a null-terminated string, which a wstring_view does not guarantee.
    std::wstring copy(text);
    SendMessageW(output, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(copy.c_str()));
    // Leaves the caret after the new text, so the next append starts from there.
    end = GetWindowTextLengthW(output);
    SendMessageW(output, EM_SETSEL, end, end);

    if (FollowsNewText(before))
        SendMessageW(output, WM_VSCROLL, SB_BOTTOM, 0);
    else // moving the caret may have scrolled the view; put it back where the user left it
        SendMessageW(output, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
}

void CCommandTesterPage::ClearOutput()
{
    HWND output = output_.Handle();
    if (!output)
        return;
    // Selects everything (0 to -1) and replaces it with nothing; FALSE means the clear cannot be
    // undone.
    SendMessageW(output, EM_SETSEL, 0, -1);
    SendMessageW(output, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
}

void CCommandTesterPage::RunMacroEditor()
{
    // Blocks until the dialog closes, and its result is ignored; new captions reach the buttons
    // through WM_MODEL_COMMAND_CAPTION while the page observes.
    CEditCommandMacrosDlg editor(model_, help_);
    editor.DoModal(Handle());
}

bool CCommandTesterPage::OnCommand(int id, int code, HWND control)
{
    if (id >= IDC_MACRO_FIRST && id <= IDC_MACRO_LAST) {
        if (code == BN_CLICKED) {
            // A typed prefix and the macro text go out as one command.
            size_t index = static_cast<size_t>(id - IDC_MACRO_FIRST);
            Send(CommandBoxText() + model_.CommandText.Get(index), control ? control : Item(id));
        }
        // Every notification from a macro button counts as handled, not just clicks.
        return true;
    }
    switch (id) {
    case IDC_COMMAND_BOX:
        // EN_CHANGE fires on each edit; SendsByItself decides whether the text is sent without
        // waiting for Enter.
        if (code == EN_CHANGE) {
            std::wstring text = CommandBoxText();
            if (SendsByItself(text))
                Send(text, commandBox_);
        }
        return true;
    case IDC_EDIT_MACROS:
        if (code == BN_CLICKED)
            RunMacroEditor();
        return true;
    case IDC_CLEAR_OUTPUT:
        if (code == BN_CLICKED)
            ClearOutput();
        return true;
    default:
        // Unknown ids return false so that they count as unhandled.
        return false;
    }
}

LRESULT CALLBACK CCommandTesterPage::CommandBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                    DWORD_PTR data)
{
    auto* self = reinterpret_cast<CCommandTesterPage*>(data);
    switch (message) {
    case WM_CHAR:
        // Enter is handled as a character and swallowed by returning 0, so the edit never receives
        // the carriage return.
        if (wParam == VK_RETURN) {
            self->Send(self->CommandBoxText(), window);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        // The subclass is removed on the window's last message, and the message is still passed on
        // below.
        RemoveWindowSubclass(window, CommandBoxProc, kCommandBoxSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void CCommandTesterPage::EnableControls(bool enable)
{
    // Every direct child of the page is enabled or disabled alike, including the command box and
    // the output.
    for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        EnableWindow(child, enable ? TRUE : FALSE);
}

void CCommandTesterPage::StartObserving()
{
    // Prevents a second registration when the page is shown again while still observing.
    if (subscription_.IsActive())
        return;
    subscription_.Advise(model_.CommandCaption);
    subscription_.Advise(model_.FirmwareStatus);
}

void CCommandTesterPage::StopObserving() { subscription_.Reset(); }

void CCommandTesterPage::OnDestroy()
{
    // Stops model notifications before the window goes away; the subclass is removed while the box
    // still exists.
    StopObserving();
    if (commandBox_)
        RemoveWindowSubclass(commandBox_, CommandBoxProc, kCommandBoxSubclassId);
    // The tooltip window is owned by the frame, not by the page; it goes with the page.
    if (toolTip_)
        DestroyWindow(toolTip_);
    toolTip_ = nullptr;
}

bool CCommandTesterPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_SHOWWINDOW:
        if (wParam) {
            StartObserving();
            // Controls are enabled only when the frame is ready and the firmware status is
            // non-zero; otherwise they stay as they are until WM_MODEL_FIRMWARE_STATUS arrives.
            if (model_.FrameReady.Get() != 0 && model_.FirmwareStatus.Get() != 0)
                EnableControls(true);
        } else {
            StopObserving();
        }
        // Returns false so that the base class also sees show and hide.
        return false;
    case WM_SIZE:
        layout_.Arrange(LOWORD(lParam), HIWORD(lParam));
        return false;
    case WM_MODEL_FIRMWARE_STATUS:
        EnableControls(model_.FirmwareStatus.Get() != 0);
        result = 0;
        return true;
    case WM_MODEL_COMMAND_CAPTION:
        // wParam is the macro index; out-of-range indexes are ignored, and index i labels button
        // IDC_MACRO_FIRST + i.
        if (wParam < kMacroCount)
            SetWindowTextW(Item(IDC_MACRO_FIRST + static_cast<int>(wParam)), model_.CommandCaption.Get(wParam).c_str());
        result = 0;
        return true;
    case WM_COMM_EVENT:
        // Shows what the serial port has received, through the page itself.
        ShowReceivedBytes(model_.SerialPort(), *this);
        result = 0;
        return true;
    case WM_HELP:
        help_.ShowTopic(Handle(), L"CommandTester.htm");
        result = TRUE;
        return true;
    default:
        return CPropertyPageImpl::OnMessage(message, wParam, lParam, result);
    }
}
