/*
 * Checks how options travel between memory blocks and the store's text, where each value is a line
 * of hex bytes under the module's key. An option counts as on unless a stored value says
 * otherwise, so a missing value, a malformed file or a failed allocation reads as on.
 * ReadOptionBits joins the two, with 888 in bit 0 and 999 in bit 1.
 */
#include "settings/settings_store.h"

#include <cstring>

#include "settings_fixture.h"

namespace {

using SettingsStore = SettingsFileTest;

TEST(SettingsKeyPathText, IsTheModulesKeyWithTheCodeSpelledOut)
{
    EXPECT_EQ(SettingsKeyPath(kSettingsCode), "Software\\Wexan Software Inc.\\Talmo FX(tm)     \\GQLm");
    EXPECT_EQ(kSettingsCode, (uint32_t('G') << 24) | (uint32_t('Q') << 16) | (uint32_t('L') << 8) | 'm');
}

TEST_F(SettingsStore, FirstRunReadsBothOptionsOn)
{
    EXPECT_EQ(ReadSetting(kSettingsCode, kSettingMultiprocessing), nullptr);
    EXPECT_EQ(ReadOptionBits(), 3u);
}

TEST_F(SettingsStore, WritingOffStoresFourZeroBytesUnder888)
{
    WriteOptionSetting(kSettingMultiprocessing, false);
    // Comparing from the first bracket skips whatever precedes the key, yet still proves that
    // nothing follows the 888 line.
    EXPECT_EQ(ReadFile().substr(ReadFile().find('[')), KeyWith("\"888\"=hex:00,00,00,00\n"));
    EXPECT_FALSE(ReadOptionSetting(kSettingMultiprocessing));
    // 888 is off and 999 was never written, so only bit 1 remains: 2.
    EXPECT_EQ(ReadOptionBits(), 2u);
    WriteOptionSetting(kSettingMultiprocessing, true);
    EXPECT_NE(ReadFile().find("\"888\"=hex:ff,ff,ff,ff\n"), std::string::npos);
    EXPECT_EQ(ReadOptionBits(), 3u);
}

struct StoredValue {
    const char* line;
    bool on;
    const char* why;
};
// A value is on when any of its first four bytes is non-zero. Shorter values count with the bytes
// they have, and a fifth byte is ignored.
constexpr StoredValue kValues[] = {
    {"\"999\"=hex:00\n", false, "a single zero byte reads as off"},
    {"\"999\"=hex:01,00,00,00\n", true, "bytes 1, 0, 0, 0 read as on"},
    {"\"999\"=hex:00,00,01\n", true, "three bytes, the third set"},
    {"\"999\"=hex:01\n", true, "a single 1 reads as on"},
    {"\"999\"=hex:\n", false, "an empty value is all zero"},
    {"\"999\"=hex:00,00,00,00,01\n", false, "only the first word counts"},
    {"\"999\"=hex(4):ff,ff,ff,ff\n", true, "the type is not looked at"},
    {"\"888\"=hex:00,00,00,00\n", true, "another value: 999 is missing, so on"},
};

TEST_F(SettingsStore, StoredValuesReadAsTheirFirstWord)
{
    for (const StoredValue& v : kValues) {
        SCOPED_TRACE(v.why);
        WriteFile(KeyWith(v.line));
        EXPECT_EQ(ReadOptionSetting(kSettingMmx), v.on);
    }
}

TEST_F(SettingsStore, ReadSettingGivesABlockOfTheValuesSize)
{
    WriteFile(KeyWith("\"999\"=hex:05,06,07\n"));
    MemHandle* h = ReadSetting(kSettingsCode, kSettingMmx);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(MemHandleSize(h), 3u);
    const uint8_t expected[3] = {5, 6, 7};
    EXPECT_EQ(std::memcmp(h->pointer, expected, 3), 0);
    DisposeMemHandle(h);
}

TEST_F(SettingsStore, MalformedStoreReadsOnAndIsLeftAlone)
{
    WriteFile("this is not a settings file\n");
    EXPECT_EQ(ReadOptionBits(), 3u);
    WriteOptionSetting(kSettingMmx, false);
    // The write must not replace a file it cannot parse, so the text stays byte for byte the same.
    EXPECT_EQ(ReadFile(), "this is not a settings file\n");
}

TEST_F(SettingsStore, ABlockThatCannotBeMadeSkipsTheWrite)
{
    FxGlobalFailAllocations(true);
    WriteOptionSetting(kSettingMmx, false);
    FxGlobalResetFailures();
    EXPECT_FALSE(std::filesystem::exists(file_));
    EXPECT_EQ(ReadOptionBits(), 3u);
}

TEST_F(SettingsStore, ReadWithoutMemoryCountsAsOn)
{
    WriteFile(KeyWith("\"888\"=hex:00,00,00,00\n"));
    FxGlobalFailAllocations(true);
    // The stored zeros would read as off, so true can only come from the failed allocation.
    EXPECT_TRUE(ReadOptionSetting(kSettingMultiprocessing));  // a record without a block
    FxGlobalResetFailures();
}

TEST_F(SettingsStore, WriteSettingWritesTheWholeBlock)
{
    MemHandle* h = NewMemHandle(6);
    // Setting the sixth byte shows that the write covers the block's full size, not just its first
    // word; the others stay zero from NewMemHandle.
    static_cast<uint8_t*>(h->pointer)[5] = 0xAB;
    WriteSetting(h, kSettingsCode, 123);
    DisposeMemHandle(h);
    EXPECT_NE(ReadFile().find("\"123\"=hex:00,00,00,00,00,ab\n"), std::string::npos);
}

}  // namespace
