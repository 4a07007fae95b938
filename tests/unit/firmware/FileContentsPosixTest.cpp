// Reading whole files on Linux: a FIFO or a device is refused at once, a file that changes size while it is read is an error.
#include "firmware/FileContents.h"
#include "firmware/FileRead.h"

#include "model/StatusCodes.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileContentsPosix, FifosAndDevicesAreRefusedWithoutWaiting)
{
    TempFolder folder;
    const std::wstring fifo = folder.Join(L"qmcu0112.hex");
    ASSERT_EQ(::mkfifo(ToUtf8(fifo).c_str(), 0600), 0);
    // Opening the FIFO for reading would wait for a writer; no writer ever comes here, so a
    // reader that waited would hang the test instead of failing it.
    for (const std::wstring& path : {fifo, std::wstring(L"/dev/null")}) {
        CFileContents contents;
        SetLastErrorCode(0);
        EXPECT_FALSE(ReadFileContents(path, contents));
        EXPECT_EQ(GetLastErrorCode(), MSG_NOT_A_FILE);
        CFileRead file;
        EXPECT_FALSE(file.Open(path));
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(FileContentsPosix, AFileThatShrinksOrGrowsWhileItIsReadIsAnError)
{
    TempFolder folder;
    const std::string text(5000, 'x');
    const struct {
        const char* what;
        off_t newSize; // the file's size after its size was asked
        uint32_t code;
    } cases[] = {
        {"unchanged", 5000, 0},
        {"cut short", 1000, MSG_FILE_CHANGED},
        {"cut to nothing", 0, MSG_FILE_CHANGED},
        {"grown", 6000, MSG_FILE_CHANGED},
    };
    for (const auto& c : cases) {
        const std::wstring path = folder.WriteFile(L"qmcu0112.hex", text);
        CFileRead file;
        ASSERT_TRUE(file.Open(path));
        const uint32_t size = file.GetSize();
        ASSERT_EQ(size, text.size());
        ASSERT_EQ(::truncate(ToUtf8(path).c_str(), c.newSize), 0);
        CFileContents contents;
        SetLastErrorCode(0);
        EXPECT_EQ(ReadOpenedFile(file, size, contents), c.code == 0) << c.what;
        EXPECT_EQ(GetLastErrorCode(), c.code) << c.what;
        EXPECT_EQ(contents.Size(), c.code == 0 ? text.size() : 0u) << c.what;
    }
}

} // namespace
