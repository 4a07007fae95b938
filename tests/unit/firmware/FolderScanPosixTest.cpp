// The folder scan on Linux: only regular files (or links to them) are firmware files or release notes.
#include "firmware/FirmwareFiles.h"

#include "platform/TextConversion.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FolderScanPosix, FifosDevicesAndBrokenLinksAreSkipped)
{
    TempFolder folder;
    const std::string hex = ":00000001FF\r\n";
    folder.WriteFile(L"qmcu0112.hex", hex);
    const std::wstring target = folder.WriteFile(L"firmware.bin", hex);
    // Higher revisions that are no files: reading any of them would wait or fail.
    ASSERT_EQ(::mkfifo(ToUtf8(folder.Join(L"qmcu0200.hex")).c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(ToUtf8(folder.Join(L"mt6402fwnotes.rtf")).c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", ToUtf8(folder.Join(L"qmcu0300.hex")).c_str()), 0);
    ASSERT_EQ(::symlink("missing.hex", ToUtf8(folder.Join(L"qmcu0400.hex")).c_str()), 0);
    ASSERT_EQ(::symlink(ToUtf8(folder.Join(L"qmcu0200.hex")).c_str(), ToUtf8(folder.Join(L"qmcu0500.hex")).c_str()), 0);

    CFirmwareFiles files;
    files.Scan(folder.Path());
    EXPECT_EQ(files.GetFirmwareFile().GetPath(), folder.Join(L"qmcu0112.hex"));
    EXPECT_FALSE(files.HasNotesFile());

    // A link to a regular file is that file.
    ASSERT_EQ(::symlink(ToUtf8(target).c_str(), ToUtf8(folder.Join(L"qmcu0113.hex")).c_str()), 0);
    files.Scan(folder.Path());
    EXPECT_EQ(files.GetFirmwareFile().GetPath(), folder.Join(L"qmcu0113.hex"));
}

} // namespace
