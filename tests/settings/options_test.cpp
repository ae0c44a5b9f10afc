/*
 * Exercises the option getters, setters and dialog against a small global block and a private
 * settings file. A change has two destinations, the option word in the block and the values 888
 * and 999 in the store, so the tests look at both. Dialog answers are set before RunOptionsDialog
 * runs, and what it displayed is read back afterwards through FxLastDialogShown.
 */
#include "settings/options.h"

#include <cstring>

#include "settings/settings_store.h"
#include "settings_fixture.h"

namespace {

class Options : public SettingsFileTest {
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        // Twelve bytes make three 32-bit words; the option word is the last, at byte offset 8, so
        // a smaller block has no room for it.
        global_ = NewMemHandle(12);
        SetWord(3);
    }
    void TearDown() override
    {
        DisposeMemHandle(global_);
        FxClearDialogAnswers();
        SettingsFileTest::TearDown();
    }
    uint32_t Word() const
    {
        uint32_t w;
        std::memcpy(&w, static_cast<uint8_t*>(global_->pointer) + 8, 4);
        return w;
    }
    void SetWord(uint32_t w) { std::memcpy(static_cast<uint8_t*>(global_->pointer) + 8, &w, 4); }

    MemHandle* global_ = nullptr;
};

TEST_F(Options, BitsReadFromWordTwo)
{
    SetWord(0x2);
    EXPECT_FALSE(IsMultiprocessingOn(global_));
    EXPECT_TRUE(IsMmxOn(global_));
    SetWord(0x1);
    EXPECT_TRUE(IsMultiprocessingOn(global_));
    EXPECT_FALSE(IsMmxOn(global_));
    EXPECT_FALSE(IsMultiprocessingOn(nullptr));
    EXPECT_FALSE(IsMmxOn(nullptr));
}

TEST_F(Options, SettingAnOptionChangesOnlyItsBitAndWritesTheStore)
{
    // Bit 0x100 belongs to neither option and must survive. The word goes from 0x103 to 0x102 with
    // bit 0 cleared, then to 0x100 and 0x101.
    SetWord(0x3 | 0x100);
    SetMultiprocessingOn(global_, false);
    EXPECT_EQ(Word(), 0x102u);
    EXPECT_NE(ReadFile().find("\"888\"=hex:00,00,00,00"), std::string::npos);
    SetMmxOn(global_, false);
    SetMultiprocessingOn(global_, true);
    EXPECT_EQ(Word(), 0x101u);
    EXPECT_EQ(ReadOptionBits(), 1u);
}

TEST_F(Options, WithoutGlobalDataSettingDoesNothing)
{
    SetMultiprocessingOn(nullptr, false);
    MemHandle* empty = NewMemHandle(0);  // a block too small for the option word
    SetMmxOn(empty, false);
    DisposeMemHandle(empty);
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(Options, DialogShowsTheAboutTextAndBothBoxesTicked)
{
    SetOptionsDialogAnswer({OptionAnswer::Unchanged, OptionAnswer::Unchanged, true});
    // The result is 1 here and also when the answer's third field is false, so it does not tell
    // whether changes were taken.
    EXPECT_EQ(RunOptionsDialog(global_, "Talmo Shimmerbar 2.0     \nnotice"), 1);
    const DialogShown shown = FxLastDialogShown();
    EXPECT_EQ(shown.templateId, 200);
    EXPECT_EQ(shown.caption, "Talmo AE Options");
    EXPECT_EQ(shown.texts.at(kOptionsAboutControl), "Talmo Shimmerbar 2.0     \nnotice");
    EXPECT_EQ(shown.texts.at(kOptionsMultiprocessingControl), "Enable Multiprocessing");
    EXPECT_EQ(shown.texts.at(kOptionsMmxControl), "Enable MMX");
    EXPECT_EQ(shown.checks.at(kOptionsMultiprocessingControl), 1);
    EXPECT_EQ(shown.checks.at(kOptionsMmxControl), 1);
}

TEST_F(Options, OkWithMultiprocessingOffClearsBitZeroAndStoresBoth)
{
    SetOptionsDialogAnswer({OptionAnswer::Off, OptionAnswer::Unchanged, false});
    EXPECT_EQ(RunOptionsDialog(global_, "about"), 1);
    EXPECT_EQ(Word(), 2u);
    // OK writes both values, even for the box left unchanged: 999 is stored as ff bytes because
    // its bit was still set.
    EXPECT_NE(ReadFile().find("\"888\"=hex:00,00,00,00\n\"999\"=hex:ff,ff,ff,ff\n"), std::string::npos);
    EXPECT_EQ(ReadOptionBits(), 2u);
}

TEST_F(Options, CancelLeavesBlockAndStoreUntouched)
{
    // Both boxes are answered Off, so a word still at 3 shows that the answers were dropped.
    SetOptionsDialogAnswer({OptionAnswer::Off, OptionAnswer::Off, true});
    RunOptionsDialog(global_, "about");
    EXPECT_EQ(Word(), 3u);
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(Options, WithoutGlobalDataTheBoxesAreClearAndOkChangesNothing)
{
    SetOptionsDialogAnswer({OptionAnswer::On, OptionAnswer::On, false});
    RunOptionsDialog(nullptr, "about");
    const DialogShown shown = FxLastDialogShown();
    EXPECT_EQ(shown.checks.at(kOptionsMultiprocessingControl), 0);
    EXPECT_EQ(shown.checks.at(kOptionsMmxControl), 0);
    EXPECT_EQ(shown.result, 1);
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(Options, AboutTextIsCutTo255Characters)
{
    SetOptionsDialogAnswer({});
    const std::string longText(400, 'a');
    RunOptionsDialog(global_, longText.c_str());
    EXPECT_EQ(FxLastDialogShown().texts.at(kOptionsAboutControl).size(), 255u);
}

}  // namespace
