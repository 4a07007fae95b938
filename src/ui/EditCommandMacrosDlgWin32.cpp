// The Edit Macros dialog: the labels and texts of the sixteen macro buttons of the Command Tester page.
#include "ui/EditCommandMacrosDlg.h"

#include <string>

#include "ResourceIds.h"
#include "model/Model.h"
#include "ui/CommandTesterRules.h"
#include "ui/HelpViewer.h"

namespace {

// These are DoModal's results; the tester page's RunMacroEditor does not look at them.
constexpr int kSaveResult = 1;
constexpr int kCancelResult = 2;

// A missing control reads as an empty string, so its row is stored empty.
std::wstring ItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return {};
    int length = GetWindowTextLengthW(item);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(item, text.data(), length + 1)));
    return text;
}

} // namespace

CEditCommandMacrosDlg::CEditCommandMacrosDlg(CModelBase& model, IHelpViewer& help)
    : CDialogImpl(IDD_EDIT_MACROS), model_(model), help_(help) {}

CEditCommandMacrosDlg::~CEditCommandMacrosDlg() = default;

// The edits are not filled here; they are filled by the first notifications of the subscription,
// which starts on first show.
bool CEditCommandMacrosDlg::OnInitDialog()
{
    target_.Attach(Handle());
    layout_.Setup(Handle(), MacroEditorLayoutRules());
    CentreWindow();
    return true;
}

void CEditCommandMacrosDlg::StartObserving()
{
    // Each registration delivers its entries as WM_MODEL_COMMAND_CAPTION and
    // WM_MODEL_COMMAND_TEXT, which OnMessage writes into the edits.
    subscription_.Advise(model_.CommandCaption);
    subscription_.Advise(model_.CommandText);
}

void CEditCommandMacrosDlg::StopObserving() { subscription_.Reset(); }

void CEditCommandMacrosDlg::Save()
{
    // Stop observing first, so the dialog's own notifications do not rewrite its edits.
    StopObserving();
    MacroEdits edits;
    for (size_t i = 0; i < kMacroCount; ++i) {
        // Rows are numbered from 1: row i = 0 reads IDC_MACRO_LABEL_BASE + 1 and
        // IDC_MACRO_TEXT_BASE + 1, the same offset that OnMessage writes to.
        const int n = static_cast<int>(i) + 1;
        edits.labels[i] = ItemText(Handle(), IDC_MACRO_LABEL_BASE + n);
        edits.texts[i] = ItemText(Handle(), IDC_MACRO_TEXT_BASE + n);
    }
    StoreMacroEdits(model_, edits);
}

bool CEditCommandMacrosDlg::OnCommand(int id, int code, HWND)
{
    switch (id) {
    case IDOK:
        Save();
        // Save has already stopped observing, so ending the dialog leaves no active registration.
        EndDialog(kSaveResult);
        return true;
    case IDCANCEL:
        // Cancel, including Escape or closing the window, stores nothing; OnDestroy then stops
        // observing.
        EndDialog(kCancelResult);
        return true;
    case IDC_MACRO_HELP:
        if (code == BN_CLICKED)
            help_.ShowTopic(Handle(), L"CommandTester.htm#MacroEditor");
        return true;
    default:
        return false;
    }
}

void CEditCommandMacrosDlg::OnDestroy() { StopObserving(); }

bool CEditCommandMacrosDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_SHOWWINDOW:
        // shown_ makes the registration happen once; hiding the dialog does not stop observing,
        // unlike the tester page.
        if (wParam && !shown_) {
            shown_ = true;
            StartObserving();
        }
        return false;
    case WM_SIZE:
        layout_.Arrange(LOWORD(lParam), HIWORD(lParam));
        return false;
    case WM_GETMINMAXINFO:
        // When LimitMinimumSize does not fill in the minimum size, the message goes on to default
        // handling.
        if (!layout_.LimitMinimumSize(lParam))
            return false;
        result = 0;
        return true;
    case WM_MODEL_COMMAND_CAPTION:
        // wParam is the row index; row i is control base + 1 + i, so index 0 writes to
        // IDC_MACRO_LABEL_BASE + 1.
        if (wParam < kMacroCount)
            SetDlgItemTextW(Handle(), IDC_MACRO_LABEL_BASE + 1 + static_cast<int>(wParam),
                            model_.CommandCaption.Get(wParam).c_str());
        result = 0;
        return true;
    case WM_MODEL_COMMAND_TEXT:
        if (wParam < kMacroCount)
            SetDlgItemTextW(Handle(), IDC_MACRO_TEXT_BASE + 1 + static_cast<int>(wParam),
                            model_.CommandText.Get(wParam).c_str());
        result = 0;
        return true;
    case WM_HELP:
        help_.ShowTopic(Handle(), L"CommandTester.htm#MacroEditor");
        result = TRUE;
        return true;
    default:
        return CDialogImpl::OnMessage(message, wParam, lParam, result);
    }
}
