// The default firmware folder off Windows: below the XDG data home, both levels created.
#include "firmware/FirmwareFolder.h"

#include "platform/Directories.h"
#include "platform/TextConversion.h"

#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// With XDG_DATA_HOME set to an absolute folder, the firmware folder is two levels below it. The
// folder exists once GetDefaultFirmwareFolder returns, so the call creates both levels.
TEST(DefaultFirmwareFolder, LiesBelowTheXdgDataHome)
{
    TempFolder temp;
    ScopedEnvironment dataHome("XDG_DATA_HOME", ToUtf8(temp.Path()));
    const std::wstring folder = GetDefaultFirmwareFolder(nullptr);
    EXPECT_EQ(folder, temp.Path() + L"/Norvanta/MT6402 Firmware");
    EXPECT_TRUE(IsExistingDirectory(folder));
}

TEST(DefaultFirmwareFolder, FallsBackToTheHomeFolderWhenTheDataHomeIsUnsetOrRelative)
{
    // An unset XDG_DATA_HOME (empty optional) and a relative one both fall back to
    // HOME/.local/share. Each pass uses a fresh temporary folder, so the creation of the folders
    // is checked anew.
    for (const std::optional<std::string>& dataHome : {std::optional<std::string>{}, std::optional<std::string>{"relative"}}) {
        TempFolder temp;
        ScopedEnvironment home("HOME", ToUtf8(temp.Path()));
        ScopedEnvironment xdg("XDG_DATA_HOME", dataHome);
        const std::wstring folder = GetDefaultFirmwareFolder(nullptr);
        EXPECT_EQ(folder, temp.Path() + L"/.local/share/Norvanta/MT6402 Firmware");
        EXPECT_TRUE(IsExistingDirectory(folder));
    }
}

} // namespace
