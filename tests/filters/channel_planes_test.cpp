/*
 * Checks the two jobs of a ChannelPlanes object: building pixels whose four channels each come
 * from a numbered source, and copying channels back from a source picture over processed pixels.
 * The first job runs through the Select helper, which sizes the object to the row and sets its
 * sources, and if asked its table, before the call. The second is set up by hand: source, output
 * and count must be assigned before RestoreChannels, and the pictures must outlive that call
 * because the object is given their addresses.
 */
#include "filters/channel_planes.h"

#include <gtest/gtest.h>

#include <array>

#include "filters_test_support.h"

namespace {

ArgbPixel Px(int a, int r, int g, int b)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

// Uses a fresh ChannelPlanes per call, so no plane carries values over from an earlier row. The
// sources are listed red, green, blue, alpha, although ArgbPixel is built alpha first.
std::vector<ArgbPixel> Select(const std::vector<ArgbPixel>& row, std::array<int32_t, 4> sources,
                              bool tent = false)
{
    ChannelPlanes planes(static_cast<int32_t>(row.size()));
    std::copy(sources.begin(), sources.end(), planes.sources);
    if (tent)
        for (int i = 0; i < 128; ++i) planes.lut[i] = planes.lut[255 - i] = static_cast<uint8_t>(2 * i);
    // No expected pixel is made of four 9s, so an output pixel left unwritten fails the
    // comparison.
    std::vector<ArgbPixel> out(row.size(), Px(9, 9, 9, 9));
    planes.SelectChannelSources(row.data(), out.data());
    return out;
}

}  // namespace

TEST(ChannelPlanes, SelectChannelSourcesTable)
{
    const std::vector<ArgbPixel> row = {Px(200, 255, 0, 0), Px(255, 255, 255, 255), Px(7, 10, 20, 30)};
    EXPECT_EQ(Select(row, {1, 2, 3, 4}), row);  // red, green, blue, alpha: unchanged
    // Luma grey, opaque: pure red gives (77 x 255) >> 8 = 76.
    EXPECT_EQ(Select(row, {0, 0, 0, 5}),
              (std::vector<ArgbPixel>{Px(255, 76, 76, 76), Px(255, 255, 255, 255), Px(255, 18, 18, 18)}));
    // 255 - luma, 0 and 255 constants, inverse red.
    EXPECT_EQ(Select(row, {7, 6, 5, 8}),
              (std::vector<ArgbPixel>{Px(0, 179, 0, 255), Px(0, 0, 0, 255), Px(245, 237, 0, 255)}));
    // The tent table: red 0 -> 0, 127 -> 254, 128 -> 254, 255 -> 0.
    const std::vector<ArgbPixel> reds = {Px(1, 0, 0, 0), Px(1, 127, 0, 0), Px(1, 128, 0, 0),
                                         Px(1, 255, 0, 0)};
    // Source 12 reads red through the table; reds 127 and 128 sit on either side of its fold.
    const auto t = Select(reds, {12, 12, 12, 12}, true);
    EXPECT_EQ(t[0].red, 0);
    EXPECT_EQ(t[1].red, 254);
    EXPECT_EQ(t[2].red, 254);
    EXPECT_EQ(t[3].red, 0);
    // A source above 14 leaves its plane as it was: zero after construction, never stale heap bytes.
    EXPECT_EQ(Select(row, {1, 2, 3, 15})[2], Px(0, 10, 20, 30));
}

TEST(ChannelPlanes, RestoreChannelsCopiesBackWhatTheSetDoesNotKeep)
{
    struct Case
    {
        int32_t set;
        ArgbPixel expected;
        const char* why;
    };
    // processed (1, 2, 3, 4) over source (10, 20, 30, 40)
    const Case cases[] = {
        {0, Px(1, 2, 3, 4), "all processed"},
        {1, Px(10, 2, 3, 4), "alpha back"},
        {2, Px(1, 20, 30, 40), "only alpha keeps the processing"},
        {3, Px(10, 2, 30, 40), "red kept"},
        {4, Px(10, 20, 3, 40), "green kept"},
        {5, Px(10, 20, 30, 4), "blue kept"},
        {6, Px(10, 2, 3, 40), "red and green kept"},
        {7, Px(10, 2, 30, 4), "red and blue kept"},
        {8, Px(10, 20, 3, 4), "green and blue kept, red and alpha back"},
        {9, Px(1, 2, 3, 4), "outside the table: nothing copied"},
        {-1, Px(1, 2, 3, 4), "negative: nothing copied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The output is stored bottom-up and the source top-down, so the restore has to step
        // through the two buffers in opposite directions.
        FilterPicture source(3, 2, Px(10, 20, 30, 40)), output(3, 2, Px(1, 2, 3, 4), true);
        ChannelPlanes planes;
        planes.source = &source.world;
        planes.output = &output.world;
        planes.count = 2;  // the third pixel of each row stays processed
        planes.RestoreChannels(c.set);
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(output.At(0, y), c.expected);
            EXPECT_EQ(output.At(1, y), c.expected);
            EXPECT_EQ(output.At(2, y), Px(1, 2, 3, 4));
        }
    }
}

TEST(ChannelPlanes, RestoreIsClippedToASmallerSource)
{
    FilterPicture source(2, 1, Px(10, 20, 30, 40)), output(4, 3, Px(1, 2, 3, 4));
    ChannelPlanes planes;
    planes.source = &source.world;
    planes.output = &output.world;
    // The count spans the output's four pixels, but the source has one row of two. Set 2 brings
    // red, green and blue back at (1, 0); (2, 0) lies past the source's width and (0, 1) below its
    // height, so both keep the processed pixel.
    planes.count = 4;
    planes.RestoreChannels(2);
    EXPECT_EQ(output.At(1, 0), Px(1, 20, 30, 40));
    EXPECT_EQ(output.At(2, 0), Px(1, 2, 3, 4));
    EXPECT_EQ(output.At(0, 1), Px(1, 2, 3, 4));
}
