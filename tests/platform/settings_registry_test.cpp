/*
 * Checks a registry-like store of keys and values that is kept in one text file. Tests go through
 * the open, create, query, set and close calls, and read or write the file directly to check its
 * format. The fixture supplies a private folder and file path, so the user's own settings stay out
 * of it. Two rules run through the tests: a file that cannot be understood reads as empty but is
 * not overwritten, and a write must change the same value that a read finds.
 */
#include "settings_registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/settings_file.h"

namespace {

namespace fs = std::filesystem;

// The run of blanks is part of the key, so a store that trims or squeezes blanks would not find it
// again.
constexpr const char* kKey = "Software\\Maker\\Product     \\ABCD";

using SettingsRegistry = PrivateSettingsFileTest;

TEST_F(SettingsRegistry, MissingFileHasNoKeys)
{
    RegKey key = nullptr;
    EXPECT_EQ(FxRegOpenKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyRead, &key), kErrorFileNotFound);
    EXPECT_EQ(key, nullptr);
    // Opening for reading must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SettingsRegistry, CreatedKeyAndValueReadBackExactly)
{
    RegKey key = nullptr;
    uint32_t disposition = 0;
    ASSERT_EQ(FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyAllAccess, &key, &disposition), kErrorSuccess);
    // 1 reports a newly created key, and 2 one that was already there.
    EXPECT_EQ(disposition, 1u);
    // The bytes include a zero and values above 0x7F, so handling them as text or as signed
    // characters would show.
    const uint8_t bytes[4] = {0xFF, 0x00, 0x7F, 0x80};
    EXPECT_EQ(FxRegSetValueEx(key, "888", kRegBinary, bytes, 4), kErrorSuccess);
    FxRegCloseKey(key);

    ASSERT_EQ(FxRegOpenKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyRead, &key), kErrorSuccess);
    uint32_t type = 0, size = 0;
    // Without a data buffer the call reports type and size, which lets a caller find out how much
    // room it needs.
    EXPECT_EQ(FxRegQueryValueEx(key, "888", &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(size, 4u);
    uint8_t data[4] = {};
    // Here size goes in as the buffer's capacity, still 4 from the query before.
    EXPECT_EQ(FxRegQueryValueEx(key, "888", nullptr, data, &size), kErrorSuccess);
    EXPECT_EQ(std::memcmp(data, bytes, 4), 0);
    EXPECT_EQ(FxRegQueryValueEx(key, "999", nullptr, data, &size), kErrorFileNotFound);
    FxRegCloseKey(key);

    // The key path keeps its blanks; the file names it under the root.
    EXPECT_NE(ReadFile().find("[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product     \\ABCD]\n\"888\"=hex:ff,00,7f,80\n"),
              std::string::npos);
}

TEST_F(SettingsRegistry, SecondCreateOpensAndKeepsValues)
{
    RegKey key = nullptr;
    FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyAllAccess, &key, nullptr);
    const uint8_t one = 1;
    FxRegSetValueEx(key, "1", kRegBinary, &one, 1);
    FxRegCloseKey(key);
    uint32_t disposition = 0;
    FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyAllAccess, &key, &disposition);
    // The second create finds the key from the first, and the value stored in between must survive
    // it.
    EXPECT_EQ(disposition, 2u);
    uint32_t size = 0;
    EXPECT_EQ(FxRegQueryValueEx(key, "1", nullptr, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(size, 1u);
    FxRegCloseKey(key);
}

TEST_F(SettingsRegistry, SmallBufferGivesMoreDataAndTheSize)
{
    RegKey key = nullptr;
    FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyAllAccess, &key, nullptr);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    FxRegSetValueEx(key, "v", kRegBinary, bytes, 6);
    // The nines are a marker: they show whether a refused read has touched the buffer.
    uint8_t data[4] = {9, 9, 9, 9};
    uint32_t size = 4;
    EXPECT_EQ(FxRegQueryValueEx(key, "v", nullptr, data, &size), kErrorMoreData);
    // The size now holds the length needed, not the 4 that went in, so the caller can retry with a
    // larger buffer.
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(data[0], 9);  // nothing written
    FxRegCloseKey(key);
}

TEST_F(SettingsRegistry, ReadOnlyKeyCannotWrite)
{
    RegKey key = nullptr;
    FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyAllAccess, &key, nullptr);
    FxRegCloseKey(key);
    // The key exists already, so the failing write below comes from the read access asked for here
    // and not from a missing key.
    FxRegOpenKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyRead, &key);
    const uint8_t b = 0;
    EXPECT_EQ(FxRegSetValueEx(key, "x", kRegBinary, &b, 1), kErrorAccessDenied);
    FxRegCloseKey(key);
}

// One broken settings text, with the reason that is shown when its case fails.
struct BadFile {
    const char* text;
    const char* why;
};
// Each text breaks one rule of the format. Where the fault lies after the key line, the key itself
// is well formed, so finding it would mean that the reader kept part of a broken file.
constexpr BadFile kMalformed[] = {
    {"\"888\"=hex:ff\n", "a value before any key"},
    {"[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product     \\ABCD]\n\"888\"=hex:f\n", "half a byte"},
    {"[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product     \\ABCD]\n\"888\"=dword:1\n", "an unknown form"},
    {"[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product     \\ABCD\n", "an unclosed key"},
    {"[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product     \\ABCD]\n\"888=hex:00\n", "an unclosed name"},
    {"\xff\xfe garbage", "binary junk"},
};

TEST_F(SettingsRegistry, MalformedFileReadsAsEmptyAndIsNotOverwritten)
{
    for (const BadFile& bad : kMalformed) {
        SCOPED_TRACE(bad.why);
        const std::string text(bad.text);
        // Written anew for each case, so one case does not depend on what the case before left in
        // the file.
        WriteFile(text);
        RegKey key = nullptr;
        EXPECT_EQ(FxRegOpenKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyRead, &key), kErrorFileNotFound);
        // Creating has to fail although reading only reports a missing key: saving a store that
        // was read as empty would wipe out text that the user could still repair.
        EXPECT_NE(FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyAllAccess, &key, nullptr), kErrorSuccess);
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(ReadFile(), text);
    }
}

TEST_F(SettingsRegistry, UnreadableStoreReadsAsEmpty)
{
    // A folder can be neither read nor replaced as a file, so this gives a store that exists but
    // is unusable, whatever the user's permissions.
    fs::create_directories(file_);  // a folder where the file should be
    RegKey key = nullptr;
    EXPECT_EQ(FxRegOpenKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyRead, &key), kErrorFileNotFound);
    EXPECT_NE(FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyAllAccess, &key, nullptr), kErrorSuccess);
}

TEST_F(SettingsRegistry, WritesLeaveNoTemporaryFiles)
{
    RegKey key = nullptr;
    FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyAllAccess, &key, nullptr);
    const uint8_t b[4] = {};
    // Several writes in a row, since each one could leave a temporary file of its own.
    for (int i = 0; i < 3; ++i)
        FxRegSetValueEx(key, "888", kRegBinary, b, 4);
    FxRegCloseKey(key);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        (void)entry;
        ++files;
    }
    // The settings file itself is the one entry expected.
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsRegistry, HandWrittenFileIsRead)
{
    // Covers what an editor may leave in the file: a comment, an empty line and CR LF line ends.
    // The number in hex(4) is the value's type, while plain hex means binary.
    WriteFile("# options\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product     \\ABCD]\r\n\"999\"=hex:01\r\n"
              "\"t\"=hex(4):02,00,00,00\r\n");
    RegKey key = nullptr;
    ASSERT_EQ(FxRegOpenKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyRead, &key), kErrorSuccess);
    uint8_t data[8] = {};
    uint32_t size = sizeof data, type = 0;
    EXPECT_EQ(FxRegQueryValueEx(key, "999", &type, data, &size), kErrorSuccess);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(data[0], 1);
    // The query before set size to 1. Left like that, the four bytes of the next value would not
    // fit.
    size = sizeof data;
    EXPECT_EQ(FxRegQueryValueEx(key, "t", &type, data, &size), kErrorSuccess);
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(size, 4u);
    FxRegCloseKey(key);
}

// A hand-edited file may repeat a value's name: a write replaces the value a read finds.
TEST_F(SettingsRegistry, RepeatedValueNameIsWrittenWhereItIsRead)
{
    // The two entries differ in type and data. If the write changed one and the read found the
    // other, the type or the size below would be wrong.
    WriteFile("[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product     \\ABCD]\n\"999\"=hex(4):00\n\"999\"=hex:01\n");
    RegKey key = nullptr;
    ASSERT_EQ(FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, kRegOptionNonVolatile, kKeyAllAccess, &key, nullptr),
              kErrorSuccess);
    const uint8_t written[2] = {0xab, 0xcd};
    ASSERT_EQ(FxRegSetValueEx(key, "999", kRegBinary, written, sizeof written), kErrorSuccess);
    uint8_t data[8] = {};
    uint32_t size = sizeof data, type = 0;
    ASSERT_EQ(FxRegQueryValueEx(key, "999", &type, data, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegBinary);
    ASSERT_EQ(size, 2u);
    EXPECT_EQ(data[0], 0xab);
    EXPECT_EQ(data[1], 0xcd);
    FxRegCloseKey(key);
}

TEST_F(SettingsRegistry, DefaultLocationIsPerUser)
{
    // The override has to go first, so that the path is worked out from the user's configuration
    // folders.
    unsetenv("FX_SETTINGS_FILE");
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // below.
    const std::string saved = savedXdg ? savedXdg : "";
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    EXPECT_EQ(FxSettingsFilePath(), (folder_ / "talmo-shimmerbar" / "settings").string());
    RegKey key = nullptr;
    ASSERT_EQ(FxRegCreateKeyEx(FxHkeyLocalMachine(), kKey, 0, kKeyAllAccess, &key, nullptr), kErrorSuccess);
    FxRegCloseKey(key);
    // The test does not make the subfolder, so creating the key must have made it along with the
    // file.
    EXPECT_TRUE(fs::exists(folder_ / "talmo-shimmerbar" / "settings"));
    // Without the XDG variable the path falls back to .config in the home folder.
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(FxSettingsFilePath(), std::string(home) + "/.config/talmo-shimmerbar/settings");
    }
    // Put back only if it was set before; otherwise it stays unset, as the test found it.
    if (savedXdg)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
