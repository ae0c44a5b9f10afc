// PNG files in and out of the stand-in host.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "png_io.h"

namespace {

// The process id keeps parallel runs apart, and the name keeps the files of one run apart.
std::string TempPath(const char* name)
{
    return ::testing::TempDir() + "png_io_" + std::to_string(getpid()) + "_" + name;
}

// Calls libpng directly to make kinds of file that the tests then give to ReadPng. For a
// colour-mapped format the pixels are indexes and colormap holds the colours; for the others the
// defaults leave the map out. The result is false when libpng reports failure.
bool WriteWithFormat(const std::string& path, png_uint_32 format, const uint8_t* pixels, int width, int height,
                     const uint8_t* colormap = nullptr, int colormapEntries = 0)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = format;
    png.colormap_entries = static_cast<png_uint_32>(colormapEntries);
    // The 0 after the path asks for no conversion to 8 bits, and the 0 after the pixels is a row
    // stride meaning tightly packed rows.
    const int ok = png_image_write_to_file(&png, path.c_str(), 0, pixels, 0, colormap);
    png_image_free(&png);
    return ok != 0;
}

TEST(PngIo, GreyAndPalettePicturesBecomeOpaqueColour)
{
    const std::string grey = TempPath("grey.png");
    const uint8_t greyPixels[2] = {0, 200};
    ASSERT_TRUE(WriteWithFormat(grey, PNG_FORMAT_GRAY, greyPixels, 2, 1));
    HostImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(grey, &image, &error)) << error;
    // A wrong width stops the test here, before the pixels are looked up by position.
    ASSERT_EQ(image.width, 2);
    EXPECT_EQ(image.At(0, 0), ArgbPixel(255, 0, 0, 0));
    EXPECT_EQ(image.At(1, 0), ArgbPixel(255, 200, 200, 200));

    const std::string palette = TempPath("palette.png");
    const uint8_t colormap[6] = {10, 20, 30, 250, 128, 0};  // two RGB entries
    const uint8_t indexes[3] = {1, 0, 1};
    ASSERT_TRUE(WriteWithFormat(palette, PNG_FORMAT_RGB_COLORMAP, indexes, 3, 1, colormap, 2));
    // The image still holds the 2 x 1 grey picture, so this also checks that a read replaces what
    // was there. Index 1 comes first and must give the second map entry, (250, 128, 0).
    ASSERT_TRUE(ReadPng(palette, &image, &error)) << error;
    ASSERT_EQ(image.width, 3);
    EXPECT_EQ(image.At(0, 0), ArgbPixel(255, 250, 128, 0));
    EXPECT_EQ(image.At(1, 0), ArgbPixel(255, 10, 20, 30));
    std::remove(grey.c_str());
    std::remove(palette.c_str());
}

TEST(PngIo, AlphaSurvivesARoundTrip)
{
    HostImage image;
    image.width = 3;
    image.height = 1;
    // The low alphas matter: a path that multiplied colour by alpha would turn the 2, 3, 4 under
    // alpha 1 into 0, as 4 x 1 / 255 rounds to 0.
    image.pixels = {ArgbPixel(0, 0, 0, 0), ArgbPixel(1, 2, 3, 4), ArgbPixel(255, 9, 8, 7)};
    const std::string path = TempPath("alpha.png");
    std::string error;
    ASSERT_TRUE(WritePng(path, image, &error)) << error;
    HostImage back;
    ASSERT_TRUE(ReadPng(path, &back, &error)) << error;
    EXPECT_EQ(back.pixels, image.pixels);
    std::remove(path.c_str());
}

TEST(PngIo, UnreadableFilesGiveAMessageNamingThem)
{
    const std::string truncated = TempPath("truncated.png");
    HostImage image;
    image.width = 16;
    image.height = 16;
    // 256 is 16 x 16, one pixel for each position.
    image.pixels.assign(256, ArgbPixel(255, 1, 2, 3));
    std::string error;
    ASSERT_TRUE(WritePng(truncated, image, &error));
    std::string bytes;
    {
        // The inner block closes this stream before the same file is opened again for writing.
        std::ifstream in(truncated, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream out(truncated, std::ios::binary | std::ios::trunc);
        // Half the bytes keep the start of a valid file but lose its end. Leaving the block
        // flushes and closes the file, so ReadPng sees exactly this half.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    for (const std::string& path : {truncated, TempPath("missing.png")}) {
        HostImage read;
        // Clearing first ensures that a path found in the message was put there by this read.
        error.clear();
        EXPECT_FALSE(ReadPng(path, &read, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::remove(truncated.c_str());
}

TEST(PngIo, FailedWriteLeavesNoFile)
{
    HostImage image;
    image.width = 1;
    image.height = 1;
    image.pixels = {ArgbPixel(255, 1, 2, 3)};
    std::string error;
    // The folder is not created, so the output file cannot be opened.
    const std::string path = TempPath("no_such_folder") + "/out.png";
    EXPECT_FALSE(WritePng(path, image, &error));
    // access returns 0 when the path exists, so any other value means no file was left.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // An image with no pixels set must be refused, again without leaving a file behind.
    HostImage empty;
    EXPECT_FALSE(WritePng(TempPath("empty.png"), empty, &error));
    EXPECT_NE(access(TempPath("empty.png").c_str(), F_OK), 0);
}

}  // namespace
