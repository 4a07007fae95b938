// The settings file store: typed values in a file, atomic replacement, damaged and missing files.
#include "model/Model.h"
#include "model/PersistentValue.h"
#include "model/SettingsStore.h"
#include "model/SettingsValues.h"
#include "model/StatusCodes.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FakeSerialPort.h"
#include "FakeTimerHost.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Reads the whole file as bytes. A missing file gives an empty string.
std::string ReadFile(const std::wstring& path)
{
    std::ifstream in(ToUtf8(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lists a folder's names without "." and "..", in readdir's unsorted order. A folder that cannot
// be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::wstring& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(ToUtf8(folder).c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

uint32_t SetDword(ISettingsStore& store, const std::wstring& name, uint32_t value)
{
    return WriteDwordValue(&store, name, value);
}

TEST(SettingsStorePosixTest, MissingFileReadsAsEmptyAndTheFirstWriteCreatesFoldersAndFile)
{
    TempFolder temp;
    // Neither folder level exists yet. The first write must create both.
    const std::wstring path = temp.Join(L"a/b/MT6402 Utility.conf");
    auto store = OpenSettingsAt(path);
    ASSERT_TRUE(store);
    uint32_t type = 0, size = 4;
    uint8_t data[4];
    // A missing file reads as not found, both for values and, without create, for subkeys.
    EXPECT_EQ(store->QueryValue(L"Trace", type, data, size), ERROR_CODE_FILE_NOT_FOUND);
    std::unique_ptr<ISettingsStore> window;
    EXPECT_EQ(store->OpenSubKey(L"Window", false, window), ERROR_CODE_FILE_NOT_FOUND);
    EXPECT_FALSE(window);

    EXPECT_EQ(SetDword(*store, L"Trace", 1), 0u);
    EXPECT_EQ(WriteTextValue(store.get(), L"Port", L"/dev/ttyUSB0"), 0u);
    // With create, the subkey opens even though no section exists yet.
    ASSERT_EQ(store->OpenSubKey(L"Window", true, window), 0u);
    EXPECT_EQ(SetDword(*window, L"flags", 2), 0u);
    // Values appear in write order. The subkey becomes a [Window] section after a blank line, with
    // its values below it.
    EXPECT_EQ(ReadFile(path), "\"Trace\"=dword:00000001\n\"Port\"=\"/dev/ttyUSB0\"\n\n[Window]\n\"flags\"=dword:00000002\n");

    // A newly created file gets mode 0600.
    struct stat info {};
    ASSERT_EQ(::stat(ToUtf8(path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "settings are the user's own";
}

TEST(SettingsStorePosixTest, ValuesComeBackWithTheirTypesThroughAFreshStore)
{
    TempFolder temp;
    const std::wstring path = temp.Join(L"s.conf");
    {
        auto store = OpenSettingsAt(path);
        ASSERT_EQ(WriteTextValue(store.get(), L"Trace", L"12345"), 0u); // a text where a number is expected
        ASSERT_EQ(WriteTextValue(store.get(), L"FirmwareFolder", L"/home/u/fw \"x\""), 0u);
        const uint8_t expand[] = {'x', 0, 0, 0};
        ASSERT_EQ(store->SetValue(L"Expand", SETTINGS_TYPE_EXPAND_SZ, expand, 4), 0u);
    }
    auto store = OpenSettingsAt(path);
    CAppInfoBase app{std::move(store)};
    CPersistentValue<int> trace(0x807B, L"Trace", 0);
    // An int loaded from a text value fails with ERROR_CODE_MORE_DATA and keeps its default of 0.
    EXPECT_EQ(trace.Load(app), ERROR_CODE_MORE_DATA) << "a REG_SZ stays a REG_SZ";
    EXPECT_EQ(trace.Get(), 0);
    CPersistentValue<std::wstring> folder(0x806F, L"FirmwareFolder");
    EXPECT_EQ(folder.Load(app), 0u);
    // The quotes inside the text survive the round trip.
    EXPECT_EQ(folder.Get(), L"/home/u/fw \"x\"");

    uint32_t type = 0, size = 0;
    // Null data with size 0 asks for the type and size only.
    EXPECT_EQ(app.Key()->QueryValue(L"Expand", type, nullptr, size), 0u) << "a size query";
    EXPECT_EQ(type, SETTINGS_TYPE_EXPAND_SZ);
    EXPECT_EQ(size, 4u);
    uint8_t small[2];
    size = sizeof(small);
    // A buffer that is too small gets ERROR_CODE_MORE_DATA, with size set to the 4 bytes needed.
    EXPECT_EQ(app.Key()->QueryValue(L"Expand", type, small, size), ERROR_CODE_MORE_DATA);
    EXPECT_EQ(size, 4u);
}

// A Linux device or folder name need not be UTF-8: its bytes survive the file, written in the hex
// form since the quoted form takes valid text only, and other texts stay quoted.
TEST(SettingsStorePosixTest, NamesThatAreNotUtf8SurviveTheFileByteForByte)
{
    TempFolder temp;
    const std::wstring path = temp.Join(L"s.conf");
    // The last two bytes are not valid UTF-8.
    const std::string portBytes = "/dev/tty\xE9\xFF";
    {
        auto store = OpenSettingsAt(path);
        // FromUtf8 keeps such bytes as wide characters that ToUtf8 turns back into the same bytes.
        ASSERT_EQ(WriteTextValue(store.get(), L"Port", FromUtf8(portBytes)), 0u);
        ASSERT_EQ(WriteTextValue(store.get(), L"FirmwareFolder", L"/home/u/\u00E9t\u00E9"), 0u);
    }
    const std::string text = ReadFile(path);
    // Port goes out as hex(1): two bytes per character, low byte first, ended by a zero pair.
    EXPECT_NE(text.find("\"Port\"=hex(1):2f,00,64,00,65,00,76,00,2f,00,74,00,74,00,79,00,e9,dc,ff,dc,00,00\n"),
              std::string::npos)
        << text;
    // Valid text stays in quotes, as UTF-8.
    EXPECT_NE(text.find("\"FirmwareFolder\"=\"/home/u/\xC3\xA9t\xC3\xA9\"\n"), std::string::npos) << text;

    auto store = OpenSettingsAt(path);
    std::wstring port;
    ASSERT_EQ(ReadTextValue(store.get(), L"Port", port), 0u);
    EXPECT_EQ(ToUtf8(port), portBytes);
}

TEST(SettingsStorePosixTest, WritesReplaceTheFileAtomicallyAndLeaveNoTemporaryFile)
{
    TempFolder temp;
    const std::wstring path = temp.Join(L"s.conf");
    // A comment line and mode 0640 show what the rewrite keeps.
    temp.WriteFile(L"s.conf", "; mine\n\"Trace\"=dword:00000000\n");
    ::chmod(ToUtf8(path).c_str(), 0640);
    // A second name for the old file: a write in place would change it too; a rename leaves it alone.
    const std::wstring before = temp.Join(L"before.conf");
    ASSERT_EQ(::link(ToUtf8(path).c_str(), ToUtf8(before).c_str()), 0);

    auto store = OpenSettingsAt(path);
    ASSERT_EQ(SetDword(*store, L"Trace", 1), 0u);
    // The comment line and the value's place are kept, and only the value changes.
    EXPECT_EQ(ReadFile(path), "; mine\n\"Trace\"=dword:00000001\n");
    EXPECT_EQ(ReadFile(before), "; mine\n\"Trace\"=dword:00000000\n");
    auto entries = FolderEntries(temp.Path());
    std::sort(entries.begin(), entries.end());
    // Exactly these two names, so no temporary file is left.
    EXPECT_EQ(entries, (std::vector<std::string>{"before.conf", "s.conf"}));
    struct stat info {};
    ASSERT_EQ(::stat(ToUtf8(path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file's access rights are kept";
}

TEST(SettingsStorePosixTest, DamagedFileGivesWhatCanBeReadAndKeepsTheRest)
{
    TempFolder temp;
    std::string damaged = "\"Trace\"=dword:00000001\n";
    // The 20 bytes include a NUL, so the length form of the constructor is needed.
    damaged += std::string("\0\x01\xFE\xFF garbage \"Port\"=", 20);
    // An unclosed quote, an unclosed section header, and no final line end.
    damaged += "\n\"Port\"=\"COM3\n[Window\n\"ActivePage\"=dword:00000002";
    temp.WriteFile(L"s.conf", damaged);
    auto store = OpenSettingsAt(temp.Join(L"s.conf"));
    CAppInfoBase app{std::move(store)};

    CPersistentValue<int> trace(0x807B, L"Trace", 0), page(0x8065, L"ActivePage", 0);
    CPersistentValue<std::wstring> port(0x8077, L"Port");
    EXPECT_EQ(trace.Load(app), 0u);
    EXPECT_EQ(trace.Get(), 1);
    // The Port line's unclosed quote leaves it unreadable, so Port is not found and keeps its
    // empty default.
    EXPECT_EQ(port.Load(app), ERROR_CODE_FILE_NOT_FOUND);
    EXPECT_EQ(port.Get(), L"");
    EXPECT_EQ(page.Load(app), 0u) << "the last line has no line end";
    EXPECT_EQ(page.Get(), 2);

    port.Set(L"COM4");
    EXPECT_EQ(port.Save(app), 0u);
    const std::string after = ReadFile(temp.Join(L"s.conf"));
    // The damaged bytes are kept as they were. The missing line end is added before the new line.
    EXPECT_EQ(after, damaged + "\n\"Port\"=\"COM4\"\n") << "every damaged line survives the rewrite";
}

TEST(SettingsStorePosixTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    TempFolder temp;
    // A folder stands where the file should be.
    const std::wstring path = temp.MakeFolder(L"s.conf"); // a folder where the file should be
    auto store = OpenSettingsAt(path);
    ASSERT_TRUE(store);
    uint32_t type = 0, size = 4;
    uint8_t data[4];
    EXPECT_EQ(store->QueryValue(L"Trace", type, data, size), MSG_NOT_A_FILE);
    // Any nonzero code, and the folder stays empty.
    EXPECT_NE(SetDword(*store, L"Trace", 1), 0u);
    EXPECT_TRUE(FolderEntries(path).empty());
    auto entries = FolderEntries(temp.Path());
    EXPECT_EQ(entries, std::vector<std::string>{"s.conf"}) << "no temporary file left behind";
}

TEST(SettingsStorePosixTest, ASettingsFileReachedThroughALinkIsReplacedWhereItLives)
{
    TempFolder temp;
    const std::wstring real = temp.WriteFile(L"real.conf", "\"Trace\"=dword:00000000\n");
    const std::wstring link = temp.Join(L"link.conf");
    ASSERT_EQ(::symlink(ToUtf8(real).c_str(), ToUtf8(link).c_str()), 0);
    auto store = OpenSettingsAt(link);
    ASSERT_EQ(SetDword(*store, L"Trace", 1), 0u);
    struct stat info {};
    // lstat looks at the link itself. It is still a link, and the file it points to holds the new
    // value.
    ASSERT_EQ(::lstat(ToUtf8(link).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(real), "\"Trace\"=dword:00000001\n");
}

TEST(SettingsStorePosixTest, TwoStoresOnOneFileSeeEachOthersWrites)
{
    TempFolder temp;
    const std::wstring path = temp.Join(L"s.conf");
    auto first = OpenSettingsAt(path);
    auto second = OpenSettingsAt(path);
    // Each write reads the file again, so the second store keeps the first store's value.
    ASSERT_EQ(SetDword(*first, L"Trace", 1), 0u);
    ASSERT_EQ(SetDword(*second, L"VerboseLogging", 1), 0u);
    EXPECT_EQ(ReadFile(path), "\"Trace\"=dword:00000001\n\"VerboseLogging\"=dword:00000001\n");
    uint32_t value = 0;
    // Reads too see the file as it is now.
    EXPECT_EQ(ReadDwordValue(first.get(), L"VerboseLogging", value), 0u);
    EXPECT_EQ(value, 1u);
}

TEST(SettingsStorePosixTest, ApplicationSettingsLiveInTheUsersConfigurationFolder)
{
    TempFolder temp;
    const std::string root = ToUtf8(temp.Path());
    const std::string xdg = root + "/xdg";
    struct Case {
        std::optional<std::string> xdg; // unset when empty
        std::string home;
        std::string expected;
    };
    // An absolute XDG_CONFIG_HOME is used. When it is unset, the file goes below HOME/.config, and
    // a relative value is treated like an unset one.
    const Case cases[] = {
        {xdg, root + "/home", xdg + "/Norvanta/MT6402 Utility.conf"},
        {std::nullopt, root + "/home", root + "/home/.config/Norvanta/MT6402 Utility.conf"},
        {std::string("relative/ignored"), root + "/home2", root + "/home2/.config/Norvanta/MT6402 Utility.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnvironment config("XDG_CONFIG_HOME", c.xdg);
        ScopedEnvironment home("HOME", c.home);
        auto store = OpenApplicationSettings();
        ASSERT_TRUE(store);
        ASSERT_EQ(SetDword(*store, L"Trace", 1), 0u);
        EXPECT_EQ(ReadFile(FromUtf8(c.expected)), "\"Trace\"=dword:00000001\n");
    }
}

TEST(SettingsStorePosixTest, ModelSettingsSurviveARestartThroughTheFile)
{
    TempFolder temp;
    const std::wstring path = temp.Join(L"MT6402 Utility.conf");
    FakeTimerHost timers;
    {
        CModel model(timers, std::make_unique<FakeSerialPort>(), OpenSettingsAt(path));
        // The provider supplies the firmware folder's default.
        model.SetFirmwareFolderProvider([] { return std::wstring(L"/fw"); });
        model.LoadSettings();
        model.Port.Set(L"/dev/ttyUSB0");
        // Index 2 is written as CommandText3, since names count from 1.
        model.CommandText.Set(2, L"V");
        model.SaveSettings();
        WindowPlacement placement;
        placement.right = 640;
        ASSERT_TRUE(model.SaveWindowPlacement(placement));
    }
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\"CommandCaption16\"=\"Macro 16\"\n\"CommandText3\"=\"V\"\n\"FirmwareFolder\"=\"/fw\"\n"
                        "\"Port\"=\"/dev/ttyUSB0\"\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Trace"), std::string::npos) << "values never changed are never written";

    CModel model(timers, std::make_unique<FakeSerialPort>(), OpenSettingsAt(path));
    // This is a different default, which must lose to the saved "/fw".
    model.SetFirmwareFolderProvider([] { return std::wstring(L"/other"); });
    model.LoadSettings();
    EXPECT_EQ(model.Port.Get(), L"/dev/ttyUSB0");
    EXPECT_EQ(model.CommandText.Get(2), L"V");
    // Index 15 reads back as caption 16.
    EXPECT_EQ(model.CommandCaption.Get(15), L"Macro 16");
    EXPECT_EQ(model.FirmwareFolder.Get(), L"/fw");
    WindowPlacement placement;
    ASSERT_TRUE(model.RestoreWindowPlacement(placement));
    EXPECT_EQ(placement.right, 640);
    model.SaveSettings();
    EXPECT_EQ(ReadFile(path), text) << "nothing changed, nothing written";
}

TEST(SettingsStorePosixTest, TheProgramsModelUsesTheRealParts)
{
    TempFolder temp;
    const std::string root = ToUtf8(temp.Path());
    // Both XDG variables point into the temporary folder, so the settings file and the default
    // folder land there.
    ScopedEnvironment config("XDG_CONFIG_HOME", root + "/config");
    ScopedEnvironment data("XDG_DATA_HOME", root + "/data");
    FakeTimerHost timers;
    // This constructor makes its own port, settings store and contact machine.
    CModel model(timers);
    ASSERT_NE(model.ContactMachine(), nullptr);
    EXPECT_TRUE(model.AreMachinesIdle());
    EXPECT_FALSE(model.SerialPort().IsOpen());

    model.LoadSettings();
    // The firmware folder's default lies below XDG_DATA_HOME.
    EXPECT_EQ(model.FirmwareFolder.Get(), FromUtf8(root + "/data/Norvanta/MT6402 Firmware"));
    model.SaveSettings();
    const std::string text = ReadFile(FromUtf8(root + "/config/Norvanta/MT6402 Utility.conf"));
    EXPECT_NE(text.find("\"FirmwareFolder\"=\"" + root + "/data/Norvanta/MT6402 Firmware\"\n"), std::string::npos)
        << text;
}

} // namespace

namespace {

TEST(SettingsStorePosixTest, GatheredWritesReplaceTheFileOnceAllTogether)
{
    TempFolder temp;
    const std::wstring path = temp.WriteFile(L"s.conf", "\"Port\"=\"COM1\"\n");
    auto store = OpenSettingsAt(path);
    // From BeginWrites on, writes are held until CommitWrites.
    store->BeginWrites();
    ASSERT_EQ(SetDword(*store, L"Trace", 1), 0u);
    ASSERT_EQ(SetDword(*store, L"VerboseLogging", 1), 0u);
    ASSERT_EQ(SetDword(*store, L"Trace", 0), 0u); // the later write wins
    EXPECT_EQ(ReadFile(path), "\"Port\"=\"COM1\"\n") << "written before the commit";
    uint32_t value = 7;
    EXPECT_EQ(ReadDwordValue(store.get(), L"VerboseLogging", value), 0u) << "a gathered write is read back at once";
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(store->CommitWrites(), 0u);
    // Existing lines come first, then new values in first-write order, so Trace keeps its first
    // place but holds the later value.
    EXPECT_EQ(ReadFile(path), "\"Port\"=\"COM1\"\n\"Trace\"=dword:00000000\n\"VerboseLogging\"=dword:00000001\n");
    // After the commit, writes go through again.
    ASSERT_EQ(SetDword(*store, L"Trace", 1), 0u);
    EXPECT_NE(ReadFile(path).find("\"Trace\"=dword:00000001"), std::string::npos);
}

TEST(SettingsStorePosixTest, GatheredWritesAreNeitherLostNorForcedOverAnUnreadableFile)
{
    TempFolder temp;
    {
        // A store that goes away with gathered writes still stores them.
        const std::wstring path = temp.Join(L"kept.conf");
        auto store = OpenSettingsAt(path);
        store->BeginWrites();
        ASSERT_EQ(SetDword(*store, L"Trace", 1), 0u);
        // Destroying the store with writes still pending writes them.
        store.reset();
        EXPECT_EQ(ReadFile(path), "\"Trace\"=dword:00000001\n");
    }
    const std::wstring blocked = temp.MakeFolder(L"blocked.conf"); // a folder where the file should be
    auto store = OpenSettingsAt(blocked);
    store->BeginWrites();
    ASSERT_EQ(SetDword(*store, L"Trace", 1), 0u);
    // The commit over a folder fails and leaves the folder empty.
    EXPECT_NE(store->CommitWrites(), 0u);
    EXPECT_TRUE(FolderEntries(blocked).empty());
}

// Passes everything to a real store and notes the order of writes and commits.
class CountingStore : public ISettingsStore {
public:
    // Takes ownership of the inner store. Only a reference to log is kept, so log must outlive the
    // store.
    CountingStore(std::unique_ptr<ISettingsStore> inner, std::vector<std::string>& log) : inner_(std::move(inner)), log_(log) {}
    // Reads pass through without a log entry.
    uint32_t QueryValue(const std::wstring& name, uint32_t& type, uint8_t* data, uint32_t& size) override
    {
        return inner_->QueryValue(name, type, data, size);
    }
    uint32_t SetValue(const std::wstring& name, uint32_t type, const uint8_t* data, uint32_t size) override
    {
        log_.push_back("set");
        return inner_->SetValue(name, type, data, size);
    }
    // Subkeys come straight from the inner store, so writes through them are not logged.
    uint32_t OpenSubKey(const std::wstring& name, bool create, std::unique_ptr<ISettingsStore>& key) override
    {
        return inner_->OpenSubKey(name, create, key);
    }
    void BeginWrites() override
    {
        log_.push_back("begin");
        inner_->BeginWrites();
    }
    uint32_t CommitWrites() override
    {
        log_.push_back("commit");
        return inner_->CommitWrites();
    }

private:
    std::unique_ptr<ISettingsStore> inner_;
    std::vector<std::string>& log_;
};

TEST(SettingsStorePosixTest, SavingTheModelGathersAllItsWritesIntoOne)
{
    TempFolder temp;
    const std::wstring path = temp.Join(L"s.conf");
    std::vector<std::string> log;
    FakeTimerHost timers;
    CModel model(timers, std::make_unique<FakeSerialPort>(), std::make_unique<CountingStore>(OpenSettingsAt(path), log));
    model.SetFirmwareFolderProvider([] { return std::wstring(L"/fw"); });
    model.LoadSettings();
    model.Trace.Set(1);
    // Cleared after LoadSettings, so only the save's calls are counted.
    log.clear();
    ASSERT_TRUE(model.SaveSettings());
    // At least one begin, one set and one commit.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin");
    EXPECT_EQ(log.back(), "commit");
    // A single commit: the whole save is one replacement of the file.
    EXPECT_EQ(std::count(log.begin(), log.end(), "commit"), 1);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\"Trace\"=dword:00000001"), std::string::npos) << text;
    EXPECT_NE(text.find("\"FirmwareFolder\"=\"/fw\""), std::string::npos) << text;
}

TEST(SettingsStorePosixTest, ASaveWhoseCommitFailedIsDoneAgainByTheNextSave)
{
    TempFolder temp;
    // The settings file's folder cannot be made while a file stands in its place.
    const std::wstring blocker = temp.Join(L"config");
    std::ofstream(ToUtf8(blocker)) << "not a folder";
    const std::wstring path = blocker + L"/s.conf";
    FakeTimerHost timers;
    CModel model(timers, std::make_unique<FakeSerialPort>(), OpenSettingsAt(path));
    model.SetFirmwareFolderProvider([] { return std::wstring(L"/fw"); });
    model.LoadSettings();
    model.Trace.Set(1);
    model.CommandText.Set(0, L"V;");
    // The folder cannot be created, so the commit and the save fail.
    EXPECT_FALSE(model.SaveSettings());

    // With the blocker gone, the next save writes everything, including values set before the
    // failed save.
    ASSERT_EQ(std::remove(ToUtf8(blocker).c_str()), 0);
    EXPECT_TRUE(model.SaveSettings());
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\"Trace\"=dword:00000001"), std::string::npos) << text;
    EXPECT_NE(text.find("\"CommandText1\"=\"V;\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"FirmwareFolder\"=\"/fw\""), std::string::npos) << text;
}

} // namespace

// Places where the settings file cannot live: the store answers with a code, writes nothing and
// leaves what is there as it was.
TEST(SettingsStorePosixTest, AFolderLevelThatIsAFileRefusesTheWriteAndIsLeftAlone)
{
    TempFolder temp;
    // A file named like a folder level on the settings path.
    const std::wstring blocker = temp.WriteFile(L"Norvanta", "not a folder\n");
    auto store = OpenSettingsAt(blocker + L"/deeper/MT6402 Utility.conf");
    ASSERT_TRUE(store);
    // Not "nothing there yet": the place can never hold the file, and the store says why.
    const uint32_t kErrorDirectory = 267;
    std::wstring location;
    EXPECT_EQ(store->ReadProblem(location), kErrorDirectory);
    uint32_t type = 0, size = 4;
    uint8_t data[4];
    EXPECT_EQ(store->QueryValue(L"Trace", type, data, size), kErrorDirectory);
    // The write gets the same code, and nothing is created.
    EXPECT_EQ(SetDword(*store, L"Trace", 1), kErrorDirectory);
    EXPECT_EQ(ReadFile(blocker), "not a folder\n");
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"Norvanta"});

    // Gathered writes answer the same at their commit.
    store->BeginWrites();
    // When writes are gathered, the write itself succeeds, and the failure shows at the commit.
    EXPECT_EQ(SetDword(*store, L"Trace", 1), 0u);
    EXPECT_EQ(store->CommitWrites(), kErrorDirectory);
    EXPECT_EQ(ReadFile(blocker), "not a folder\n");
}

TEST(SettingsStorePosixTest, AFileOverTheSizeLimitIsRefusedUnreadAndNeverReplaced)
{
    // The store refuses files over 64 MiB instead of reading them into memory. A sparse file costs
    // no disk space; its size is what counts.
    constexpr off_t kLimit = 64 * 1024 * 1024;
    TempFolder temp;
    const std::wstring path = temp.WriteFile(L"s.conf", "\"Trace\"=dword:00000001\n");
    // truncate makes a sparse file one byte over the limit.
    ASSERT_EQ(::truncate(ToUtf8(path).c_str(), kLimit + 1), 0);
    auto store = OpenSettingsAt(path);
    ASSERT_TRUE(store);
    std::wstring location;
    EXPECT_EQ(store->ReadProblem(location), ERROR_CODE_INVALID_DATA);
    // location names the refused file.
    EXPECT_EQ(location, path);
    uint32_t type = 0, size = 4;
    uint8_t data[4];
    EXPECT_EQ(store->QueryValue(L"Trace", type, data, size), ERROR_CODE_INVALID_DATA);
    // The write fails, and the file keeps its size.
    EXPECT_NE(SetDword(*store, L"Trace", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(ToUtf8(path).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, kLimit + 1) << "the file is left as it was";
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"s.conf"});
}

TEST(SettingsStorePosixTest, SubkeyNamesThatCannotBeASectionAreInvalidParameters)
{
    TempFolder temp;
    const std::wstring path = temp.WriteFile(L"s.conf", "[Window]\n\"flags\"=dword:00000002\n");
    auto store = OpenSettingsAt(path);
    ASSERT_TRUE(store);
    const std::wstring invalid[] = {
        L"",               // a subkey needs a name
        L"Win]dow",        // would end the section header early
        L"\\Window",       // levels are separated, not started or ended, by a backslash
        L"Window\\",
        L"Window\\\\Left", // an empty level
        L"Win\ndow",       // a control character would split the line
    };
    for (const std::wstring& name : invalid) {
        for (bool create : {false, true}) {
            std::unique_ptr<ISettingsStore> key;
            // Every invalid name fails with and without create, and leaves key empty.
            EXPECT_EQ(store->OpenSubKey(name, create, key), ERROR_CODE_INVALID_PARAMETER)
                << ToUtf8(name) << (create ? " (create)" : "");
            EXPECT_FALSE(key);
        }
    }
    // Below a valid subkey the whole path counts: an empty level there is refused too.
    std::unique_ptr<ISettingsStore> window;
    ASSERT_EQ(store->OpenSubKey(L"Window", false, window), 0u);
    std::unique_ptr<ISettingsStore> below;
    // A leading backslash is refused below a subkey, just as at the top level.
    EXPECT_EQ(window->OpenSubKey(L"\\Left", true, below), ERROR_CODE_INVALID_PARAMETER);
    EXPECT_EQ(window->OpenSubKey(L"Left", true, below), 0u);
    EXPECT_EQ(ReadFile(path), "[Window]\n\"flags\"=dword:00000002\n") << "refused names write nothing";
}
