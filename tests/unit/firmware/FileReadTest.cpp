// Sequential file reading and the reports of the reader's failures.
#include "firmware/FileRead.h"

#include "model/ErrorText.h"
#include "model/Format.h"
#include "model/StatusCodes.h"
#include "model/StringTable.h"
#include "platform/LastError.h"
#include "platform/UserQuestions.h"

#include "RecordingTarget.h"
#include "ScriptedAnswers.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the report text the reader is expected to send. For example, FailedOn(L"ReadFile", L"",
// code) gives "ReadFile failed on \"\"", a CRLF, "Error 0x" with the code in eight upper-case hex
// digits, a colon and ErrorText(code).
std::wstring FailedOn(const wchar_t* operation, const std::wstring& file, uint32_t code)
{
    return std::wstring(operation) + L" failed on \"" + file + L"\"\r\nError 0x" + Format(L"%08X", code) + L": " +
           ErrorText(code);
}

TEST(FileRead, ReadsTheWholeFileInPiecesWithoutReports)
{
    TempFolder folder;
    // The header is 23 bytes, so the content is 5023 bytes: four full 1024-byte pieces and a last
    // piece of 927.
    const std::string content = "{\\rtf1 release notes}\r\n" + std::string(5000, 'x');
    const std::wstring path = folder.WriteFile(L"mt6402fwnotes.rtf", content);
    RecordingTarget owner;
    ScriptedAnswers answers({});
    CFileRead2 reader(&owner);
    ASSERT_TRUE(reader.OpenForRead(path));
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.GetFileName(), path);
    EXPECT_EQ(reader.GetSize(), content.size());

    std::string read;
    char chunk[1024];
    uint32_t got = 0;
    // The loop stops at the first piece shorter than the buffer. A file whose size is an exact
    // multiple of 1024 would need one more read, which returns 0 bytes.
    do {
        ASSERT_TRUE(reader.ReadBytes(chunk, sizeof chunk, got));
        read.append(chunk, got);
    } while (got == sizeof chunk);
    EXPECT_EQ(read, content);
    // A read that succeeds sends no report and asks no question.
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_TRUE(answers.asked.empty());
}

TEST(FileRead, EachFailureIsReportedOnceAndShownWithTheCaption)
{
    TempFolder folder;
    const std::wstring missing = folder.Join(L"missing.rtf");
    const std::wstring directory = folder.MakeFolder(L"notes.rtf");
    // A caption given as text is used as it is, and a caption given as a string id is loaded from
    // the resources. An empty caption falls back to "Error". The missing file and the folder fail
    // with different codes, but both are named as a failure of "CreateFile".
    const struct {
        const char* what;
        TextArg caption;
        std::wstring path;
        uint32_t code;
        std::wstring expectedCaption;
    } cases[] = {
        {"missing file, caption text", TextArg(L"Release Notes Error"), missing, ERROR_CODE_FILE_NOT_FOUND,
         L"Release Notes Error"},
        {"missing file, caption id", TextArg(StringId{IDS_RELEASE_NOTES_ERROR}), missing, ERROR_CODE_FILE_NOT_FOUND,
         LoadStringResource(IDS_RELEASE_NOTES_ERROR)},
        {"a folder, no caption", TextArg(L""), directory, MSG_NOT_A_FILE, L"Error"},
    };
    for (const auto& c : cases) {
        RecordingTarget owner; // top-level: the error box's line is the one report it gets
        ScriptedAnswers answers({});
        CFileRead2 reader(&owner, c.caption);
        SetLastErrorCode(0);
        EXPECT_FALSE(reader.OpenForRead(c.path)) << c.what;
        EXPECT_EQ(GetLastErrorCode(), c.code) << c.what;
        EXPECT_FALSE(reader.IsOpen());
        const std::wstring text = FailedOn(L"CreateFile", c.path, c.code);
        // Each failure produces exactly one report line and one box, and both carry the same text.
        // The box has an OK button and an error icon.
        EXPECT_EQ(owner.Texts(WM_REPORT_TEXT), std::vector<std::wstring>{text}) << c.what;
        ASSERT_EQ(answers.asked.size(), 1u) << c.what;
        EXPECT_EQ(answers.asked[0].owner, &owner);
        EXPECT_EQ(answers.asked[0].text, text);
        EXPECT_EQ(answers.asked[0].caption, c.expectedCaption) << c.what;
        EXPECT_EQ(answers.asked[0].flags, MB_FLAG_OK | MB_FLAG_ICONERROR);
    }
}

// The page's parent is the frame. After the failures, both the page and the frame hold the two
// reports, while the box is still owned by the page.
TEST(FileRead, AnOwnerInsideAFrameReportsToTheFrameAndShowsTheBox)
{
    RecordingTarget frame, page;
    page.parent = &frame;
    ScriptedAnswers answers({});
    CFileRead2 reader(&page);
    // Never opened: size and read fail on the invalid handle.
    SetLastErrorCode(0);
    // 0xFFFFFFFF is the failure value of GetSize. The file name in the reports is empty because
    // nothing was ever opened.
    EXPECT_EQ(reader.GetSize(), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_INVALID_HANDLE);
    char buffer[4];
    // `got` starts at 99 to show that a failed read resets it to 0.
    uint32_t got = 99;
    EXPECT_FALSE(reader.ReadBytes(buffer, sizeof buffer, got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(GetLastErrorCode(), ERROR_CODE_INVALID_HANDLE);

    // The reports follow the order of the calls: the size first, then the read.
    const std::vector<std::wstring> expected = {FailedOn(L"GetFileSize", L"", 6), FailedOn(L"ReadFile", L"", 6)};
    EXPECT_EQ(frame.Texts(WM_REPORT_TEXT), expected);
    EXPECT_EQ(page.Texts(WM_REPORT_TEXT), expected);
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(answers.asked[1].owner, &page);
    EXPECT_EQ(answers.asked[1].caption, L"Error");
}

// After the move, the moved-from reader reports that it is not open and the target holds the
// handle. Close then leaves the target closed too.
TEST(FileRead, TheHandleMovesWithTheReaderAndClosesOnce)
{
    TempFolder folder;
    const std::wstring path = folder.WriteFile(L"a.txt", "abc");
    CFileRead first;
    ASSERT_TRUE(first.Open(path));
    CFileRead second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(second.GetSize(), 3u);
    second.Close();
    EXPECT_FALSE(second.IsOpen());
}

} // namespace
