// Reading files on Linux: a FIFO or a device is refused at once; a HEX file that changes size while it is read is an error.
#include "firmware/FileRead.h"
#include "firmware/IntelHexReader.h"

#include "model/StatusCodes.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

#include "HexText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileReadPosix, FifosAndDevicesAreRefusedWithoutWaiting)
{
    TempFolder folder;
    const std::wstring fifo = folder.Join(L"qmcu0112.hex");
    ASSERT_EQ(::mkfifo(ToUtf8(fifo).c_str(), 0600), 0);
    // Opening the FIFO for reading would wait for a writer; no writer ever comes here, so a
    // reader that waited would hang the test instead of failing it.
    for (const std::wstring& path : {fifo, std::wstring(L"/dev/null")}) {
        CFileRead file;
        SetLastErrorCode(0);
        EXPECT_FALSE(file.Open(path));
        EXPECT_EQ(GetLastErrorCode(), MSG_NOT_A_FILE);
        EXPECT_FALSE(file.IsOpen());
        SetLastErrorCode(0);
        EXPECT_FALSE(ValidateHexFile(path));
        EXPECT_EQ(GetLastErrorCode(), MSG_NOT_A_FILE);
    }
}

// The file's size is taken when it is opened; it is cut or extended before the records are read.
TEST(FileReadPosix, AHexFileThatShrinksOrGrowsWhileItIsReadIsAnError)
{
    TempFolder folder;
    std::string records;
    while (records.size() < 600 * 1024) // more than one piece of the reader
        records += HexData(0x0800, {1, 2, 3, 4});
    const struct {
        const char* what;
        std::string text;
        off_t newSize;
        uint32_t code;
    } cases[] = {
        {"unchanged", records + kHexEnd, static_cast<off_t>(records.size() + kHexEnd.size()), 0},
        {"cut short inside the first piece", records + kHexEnd, 1000, MSG_FILE_CHANGED},
        {"cut short in a later piece", records + kHexEnd, 400 * 1024, MSG_FILE_CHANGED},
        {"cut to nothing", records + kHexEnd, 0, MSG_FILE_CHANGED},
        // The end record lies beyond the size the file had: the reader read into what was added.
        {"grown", records, static_cast<off_t>(records.size() + 4096), MSG_FILE_CHANGED},
    };
    for (const auto& c : cases) {
        const std::wstring path = folder.WriteFile(L"qmcu0112.hex", c.text);
        CIntelHexReader reader;
        ASSERT_TRUE(reader.Open(path)) << c.what;
        if (c.newSize > static_cast<off_t>(c.text.size())) {
            // Extended with a valid end record at its end, so only the size tells the change.
            const std::string tail = std::string(static_cast<size_t>(c.newSize) - c.text.size() - kHexEnd.size(), '\n') + kHexEnd;
            const int fd = ::open(ToUtf8(path).c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
            ::close(fd);
        } else {
            ASSERT_EQ(::truncate(ToUtf8(path).c_str(), c.newSize), 0);
        }
        reader.SetWindow(0, 0xFFFFFFFFu);
        SetLastErrorCode(0);
        EXPECT_EQ(reader.ReadAll(), c.code == 0) << c.what;
        EXPECT_EQ(GetLastErrorCode(), c.code) << c.what;
    }
}

} // namespace
