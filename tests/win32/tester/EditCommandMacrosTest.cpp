// The Edit Macros dialog run modally from the Command Tester page: filling, Save, Cancel, Help, resizing.
#include "ui/EditCommandMacrosDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GuiEnvironment.h"
#include "RecordingTarget.h"
#include "ResourceIds.h"
#include "TesterFixture.h"
#include "app/Help.h"
#include "model/Subscription.h"

namespace {

// Runs an action on the Edit Macros dialog from inside its modal loop: a thread timer looks for
// the dialog and hands it to the action once it is shown.
class ModalDriver {
public:
    // The action goes into a static slot because a thread timer's callback receives no user data;
    // with no window, the 10 ms timer still fires inside the dialog's modal loop, since that loop
    // dispatches this thread's messages.
    explicit ModalDriver(std::function<void(HWND)> action)
    {
        Action() = std::move(action);
        timer_ = SetTimer(nullptr, 0, 10, OnTimer);
    }
    // Kills the timer and empties the slot, so a driver whose dialog never appeared leaves nothing
    // behind for a later test's timer to run.
    ~ModalDriver()
    {
        KillTimer(nullptr, timer_);
        Action() = {};
    }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Set only when an action was handed a dialog, and reset in SetUp; the tests assert it so that
    // a dialog that never showed fails rather than passing with nothing checked.
    static bool ran;

private:
    // One slot shared by every driver, so only one driver can be waiting at a time.
    static std::function<void(HWND)>& Action()
    {
        static std::function<void(HWND)> action;
        return action;
    }
    static HWND FindEditor()
    {
        HWND found = nullptr;
        // Walks this thread's top-level windows and picks the first visible standard dialog (class
        // "#32770") captioned "Edit Macros"; returning FALSE ends the walk at that match, and
        // `found` stays null until the dialog is shown.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM data) -> BOOL {
                wchar_t className[16] = {};
                GetClassNameW(window, className, 16);
                if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window) &&
                    WindowText(window) == L"Edit Macros") {
                    *reinterpret_cast<HWND*>(data) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    // Polls every tick until the editor is visible, then disarms before acting: the action sends
    // messages and may open nested modal loops in which the timer could fire again.
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
    {
        HWND editor = FindEditor();
        if (!editor || !Action())
            return;
        KillTimer(nullptr, id);
        auto action = std::move(Action());
        // A moved-from std::function is in an unspecified state, so it is emptied explicitly; a
        // reentrant tick then sees no action and returns.
        Action() = {};
        ran = true;
        action(editor);
    }

    UINT_PTR timer_ = 0;
};

bool ModalDriver::ran = false;

// Sends the same WM_COMMAND a real button click produces, synchronously, so the dialog handles it
// before this returns.
void ClickIn(HWND dialog, int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::wstring ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

class EditCommandMacrosTest : public TesterFixture {
protected:
    // Every macro text becomes "T<n>;", giving "T1;" to "T16;", and caption 2 becomes "Freq", so
    // the dialog's fields can be checked against known values.
    void SetUp() override
    {
        TesterFixture::SetUp();
        ModalDriver::ran = false;
        for (size_t i = 0; i < 16; ++i)
            Model().CommandText.Set(i, L"T" + std::to_wstring(i + 1) + L";");
        Model().CommandCaption.Set(2, L"Freq");
    }

    // The program's own viewer: with no help file next to the test program it shows "Help Error".
    CHtmlHelpViewer help_;
};

// Row i's caption edit is 3001+i and its text edit 3101+i; for example, row 2 is 3003 and 3103,
// which map to model index 2, and clearing 3016 empties caption 15.
TEST_F(EditCommandMacrosTest, OpensFilledFromTheModelAndSaveStoresAndNotifiesEveryEntry)
{
    RecordingTarget observer;
    CSubscription watch(&observer);
    watch.Advise(Model().CommandCaption);
    watch.Advise(Model().CommandText);
    observer.messages.clear();
    std::wstring firstLabel, thirdLabel, lastText;
    ModalDriver driver([&](HWND editor) {
        firstLabel = ItemText(editor, 3001);
        thirdLabel = ItemText(editor, 3003);
        lastText = ItemText(editor, 3116);
        SetDlgItemTextW(editor, 3003, L"Band");
        SetDlgItemTextW(editor, 3103, L"BN1;");
        SetDlgItemTextW(editor, 3016, L"");
        ClickIn(editor, IDOK);
    });
    ModuleAnswers();
    // The click runs the dialog modally, so the driver's action runs and the dialog closes before
    // Click returns.
    Click(IDC_EDIT_MACROS);
    ASSERT_TRUE(ModalDriver::ran);
    EXPECT_EQ(firstLabel, L"Macro 1");
    EXPECT_EQ(thirdLabel, L"Freq");
    EXPECT_EQ(lastText, L"T16;");

    EXPECT_EQ(Model().CommandCaption.Get(2), L"Band");
    EXPECT_EQ(Model().CommandText.Get(2), L"BN1;");
    EXPECT_EQ(Model().CommandCaption.Get(15), L"");
    EXPECT_EQ(Model().CommandCaption.Get(0), L"Macro 1");
    EXPECT_EQ(Model().CommandText.Get(0), L"T1;");
    // All 32 entries were notified, changed or not, row by row.
    ASSERT_EQ(observer.messages.size(), 32u);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(observer.messages[2 * i].message, WM_MODEL_COMMAND_CAPTION);
        EXPECT_EQ(observer.messages[2 * i].wParam, i);
        EXPECT_EQ(observer.messages[2 * i + 1].message, WM_MODEL_COMMAND_TEXT);
        EXPECT_EQ(observer.messages[2 * i + 1].wParam, i);
    }
    // The page's buttons took the new labels, and the new macro text is what the button sends.
    EXPECT_EQ(WindowText(Control(IDC_MACRO_FIRST + 2)), L"Band");
    EXPECT_EQ(WindowText(Control(IDC_MACRO_LAST)), L"");
    // The third macro button now sends the edited text: the port receives "BN1;" and the output
    // shows it followed by "\r", and the reply is appended only once queued messages are pumped.
    Click(IDC_MACRO_FIRST + 2);
    EXPECT_EQ(port_->written, "BN1;");
    EXPECT_EQ(OutputText(), L"BN1;\r");
    port_->Deliver("OK;");
    PumpMessages();
    EXPECT_EQ(OutputText(), L"BN1;\rOK;");
}

// The dialog here is built directly rather than through the page, so DoModal's result can be
// checked: 2 is IDCANCEL's value.
TEST_F(EditCommandMacrosTest, CancelStoresNothingEvenAfterEdits)
{
    RecordingTarget observer;
    CSubscription watch(&observer);
    watch.Advise(Model().CommandCaption);
    watch.Advise(Model().CommandText);
    observer.messages.clear();
    CEditCommandMacrosDlg editor(Model(), help_);
    POINT editorCentre{}, frameCentre{};
    ModalDriver driver([&](HWND dialog) {
        RECT r{};
        GetWindowRect(dialog, &r);
        editorCentre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        GetWindowRect(frame_->Handle(), &r);
        frameCentre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        SetDlgItemTextW(dialog, 3001, L"Changed");
        SetDlgItemTextW(dialog, 3101, L"X;");
        ClickIn(dialog, IDCANCEL);
    });
    EXPECT_EQ(editor.DoModal(frame_->Handle()), 2);
    ASSERT_TRUE(ModalDriver::ran);
    // Centred on its owner, the main frame.
    EXPECT_NEAR(editorCentre.x, frameCentre.x, 1);
    EXPECT_NEAR(editorCentre.y, frameCentre.y, 1);
    EXPECT_EQ(Model().CommandCaption.Get(0), L"Macro 1");
    EXPECT_EQ(Model().CommandText.Get(0), L"T1;");
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_EQ(WindowText(Control(IDC_MACRO_FIRST)), L"Macro 1");
}

// 1 is IDOK's value; observer counts of 1 and 0 show that the dialog's subscriptions ended when it
// closed.
TEST_F(EditCommandMacrosTest, SaveEndsWithOneAndTheEditorNoLongerObserves)
{
    CEditCommandMacrosDlg editor(Model(), help_);
    ModalDriver driver([&](HWND dialog) { ClickIn(dialog, IDOK); });
    EXPECT_EQ(editor.DoModal(frame_->Handle()), 1);
    ASSERT_TRUE(ModalDriver::ran);
    // Unchanged edits stored unchanged values.
    EXPECT_EQ(Model().CommandCaption.Get(2), L"Freq");
    EXPECT_EQ(Model().CommandText.Get(5), L"T6;");
    // The page is the only window still observing the captions.
    EXPECT_EQ(Model().CommandCaption.ObserverCount(), 1u);
    EXPECT_EQ(Model().CommandText.ObserverCount(), 0u);
}

// The Help button and WM_HELP each lead to one question, so exactly two are expected, both naming
// the macro editor topic.
TEST_F(EditCommandMacrosTest, HelpOpensTheMacroEditorTopic)
{
    CCapturedQuestions answers;
    CEditCommandMacrosDlg editor(Model(), help_);
    ModalDriver driver([&](HWND dialog) {
        ClickIn(dialog, IDC_MACRO_HELP);
        SendMessageW(dialog, WM_HELP, 0, 0);
        ClickIn(dialog, IDCANCEL);
    });
    EXPECT_EQ(editor.DoModal(frame_->Handle()), 2);
    ASSERT_EQ(answers.questions.size(), 2u); // no help file next to the test program
    for (const UserQuestion& question : answers.questions) {
        EXPECT_EQ(question.caption, L"Help Error");
        EXPECT_NE(question.text.find(L"::/CommandTester.htm#MacroEditor>"), std::wstring::npos) << question.text;
    }
}

// Converts a control's screen rectangle into the dialog's client coordinates; passing 2 maps both
// corners of the RECT at once.
RECT RectIn(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Entries 0, 2 and 4 are the label column, 1, 3 and 5 the text column, and 6 to 8 the buttons.
TEST_F(EditCommandMacrosTest, GrowingTheEditorWidensBothColumnsAndKeepsTheButtonsInTheCorner)
{
    CEditCommandMacrosDlg editor(Model(), help_);
    ModalDriver driver([&](HWND dialog) {
        const int ids[] = {IDC_LABEL_HEADING, IDC_TEXT_HEADING, 3001, 3101, 3016, 3116, IDOK, IDCANCEL, IDC_MACRO_HELP};
        RECT before[9], after[9];
        for (int k = 0; k < 9; ++k)
            before[k] = RectIn(dialog, ids[k]);
        RECT window{};
        GetWindowRect(dialog, &window);
        // Smaller than the template is refused.
        SetWindowPos(dialog, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
        RECT small{};
        GetWindowRect(dialog, &small);
        EXPECT_EQ(small.right - small.left, window.right - window.left);
        EXPECT_EQ(small.bottom - small.top, window.bottom - window.top);

        // Growing by 100 by 40 splits the width evenly: label rights move +50; text lefts move +50
        // and rights +100; buttons shift +100 right and +40 down.
        SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 40,
                     SWP_NOMOVE | SWP_NOZORDER);
        for (int k = 0; k < 9; ++k)
            after[k] = RectIn(dialog, ids[k]);
        for (int k : {0, 2, 4}) { // label column: same left, half the extra width
            EXPECT_EQ(after[k].left, before[k].left) << ids[k];
            EXPECT_EQ(after[k].right - before[k].right, 50) << ids[k];
        }
        for (int k : {1, 3, 5}) { // text column: moved by the label column's share, widened by its own
            EXPECT_EQ(after[k].left - before[k].left, 50) << ids[k];
            EXPECT_EQ(after[k].right - before[k].right, 100) << ids[k];
            EXPECT_EQ(after[k].top, before[k].top) << ids[k];
        }
        for (int k : {6, 7, 8}) {
            EXPECT_EQ(after[k].left - before[k].left, 100) << ids[k];
            EXPECT_EQ(after[k].top - before[k].top, 40) << ids[k];
        }
        ClickIn(dialog, IDCANCEL);
    });
    EXPECT_EQ(editor.DoModal(frame_->Handle()), 2);
    ASSERT_TRUE(ModalDriver::ran);
}

} // namespace
