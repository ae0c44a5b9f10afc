// The module's strings, dialogs, banner pictures and identity texts.
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "module_resources.h"
#include "resources/banner_bitmaps.h"
#include "resources/string_table.h"
#include "resources/version_info.h"

namespace {

TEST(StringTable, HoldsListFourTwentyInIdOrder)
{
    std::size_t count = 0;
    const StringResource* table = ModuleStringTable(&count);
    // Must hold before the loop, which uses count to index the ids below.
    ASSERT_EQ(count, 11u);
    // The ids have gaps, for example between 42005 and 42009, so a text's place in the table
    // cannot be worked out from its id.
    const uint16_t ids[] = {42000, 42001, 42002, 42003, 42004, 42005, 42009, 42010, 42011, 42012, 42015};
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(table[i].id, ids[i]);
    EXPECT_STREQ(table[3].text, "Memory Allocation Failure!");
    EXPECT_STREQ(table[0].text, "----- All errors start here -----");
}

TEST(Dialogs, OptionsDialogTemplate)
{
    const DialogTemplate* d = ModuleDialog(200);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->caption, "Talmo AE Options");
    EXPECT_STREQ(d->fontName, "MS Sans Serif");
    EXPECT_EQ(d->fontPoints, 8);
    EXPECT_EQ(d->cx, 186);
    EXPECT_EQ(d->cy, 118);
    // Stops the test here if controls are missing, since the checks below index the array.
    ASSERT_EQ(d->controlCount, 5u);
    EXPECT_EQ(d->controls[1].id, 101);
    EXPECT_EQ(d->controls[1].kind, DialogControlKind::CheckBox);
    EXPECT_STREQ(d->controls[1].text, "Enable Multiprocessing");
    EXPECT_EQ(d->controls[2].x, 115);
    EXPECT_STREQ(d->controls[2].text, "Enable MMX");
    EXPECT_EQ(d->controls[3].kind, DialogControlKind::DefaultButton);
    EXPECT_EQ(ModuleDialog(201), nullptr);
}

// The parameter is a bitmap id, so the same checks run once for each banner.
class Banners : public ::testing::TestWithParam<uint16_t> {};

TEST_P(Banners, AreEightBitPicturesOf230By20WithLettersOnABand)
{
    const BitmapResource* b = ModuleBitmap(GetParam());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->id, GetParam());
    // The size is checked before the pixels because the loop below relies on 230 x 20 = 4600
    // indices.
    EXPECT_EQ(b->width, 230);
    EXPECT_EQ(b->height, 20);
    EXPECT_EQ(b->bitsPerPixel, 8);
    EXPECT_EQ(b->colourCount, 256u);
    std::set<int> used;
    int letterPixels = 0;
    for (int i = 0; i < 230 * 20; ++i) {
        used.insert(b->indices[i]);
        // Index 255 is the letters' colour; the comparison adds 1 for each such pixel.
        letterPixels += b->indices[i] == 255;
    }
    EXPECT_GT(letterPixels, 200);  // block letters at twice their size
    EXPECT_GT(used.size(), 100u);  // the band runs through its colours
    // Letter colour is white; the band's two ends differ.
    EXPECT_EQ(b->palette[4 * 255 + 0], 255);
    // Palette entries take four bytes each, so entry 255 starts at 1020. Its first and third
    // colour bytes are checked.
    EXPECT_EQ(b->palette[4 * 255 + 2], 255);
    // Compares entries 0 and 127, the band's two ends, by their three colour bytes and leaves out
    // the fourth.
    EXPECT_NE(std::memcmp(b->palette, b->palette + 4 * 127, 3), 0);
    // Drawn once: a second lookup gives the same picture.
    EXPECT_EQ(ModuleBitmap(GetParam()), b);
}

// A new banner gets all the checks above once its id is added to this list.
INSTANTIATE_TEST_SUITE_P(TitleAndSelection, Banners,
                         ::testing::Values(kTitleBannerBitmapId, kSelectionBannerBitmapId));

TEST(BannerPictures, TheTwoBannersDiffer)
{
    const BitmapResource* title = ModuleBitmap(5055);
    const BitmapResource* selection = ModuleBitmap(5001);
    // Both pictures have the same size, so all 4600 indices can be compared. This would catch one
    // picture being returned for both ids.
    EXPECT_NE(std::memcmp(title->indices, selection->indices, 230 * 20), 0);
    EXPECT_EQ(ModuleBitmap(5000), nullptr);
}

TEST(VersionInfo, AboutTextStartsWithTheTitleLineAndFitsTheHostBuffer)
{
    const std::string about = kAboutText;
    // Takes the text up to and including the first line break. The five blanks before it are part
    // of the title line. Without a line break, find gives npos, npos + 1 wraps to 0 and the empty
    // result fails the check.
    EXPECT_EQ(about.substr(0, about.find('\n') + 1), "Talmo Shimmerbar 2.0     \n");
    // 254 characters and the closing zero take 255 bytes.
    EXPECT_LE(about.size(), 254u);
    // The search starts just after the first line break, so finding nothing means that the notice
    // has no line break of its own.
    EXPECT_EQ(about.find('\n', about.find('\n') + 1), std::string::npos);  // one notice line
    EXPECT_STREQ(kFileVersionText, "2.0.0.9");
    // The property list tests expect the same number as the effect version, so the constant and
    // the list have to change together.
    EXPECT_EQ(kEffectVersionWord, 0x100609u);
}

}  // namespace
