// PNG files in and out of the stand-in host.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fxhost/png_bytes.h"
#include "picture_scaler.h"
#include "png_io.h"

namespace {

// The process id keeps test processes running side by side out of each other's files. Within one
// process the same name gives the same path, so tests that must not share a file need different
// names.
std::string TempPath(const char* name)
{
    return ::testing::TempDir() + "png_io_" + std::to_string(getpid()) + "_" + name;
}

// Writes through libpng itself, not WritePng, so a test can choose the stored format. The format
// decides how pixels is read: one byte a pixel for grey, or one index a pixel with a colormap.
// colormapEntries counts colours, not bytes.
bool WriteWithFormat(const std::string& path, png_uint_32 format, const uint8_t* pixels, int width, int height,
                     const uint8_t* colormap = nullptr, int colormapEntries = 0)
{
    png_image png;
    // libpng expects the unused fields, its opaque pointer among them, to be zero, so the clearing
    // comes before any field is set.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = format;
    png.colormap_entries = static_cast<png_uint_32>(colormapEntries);
    // The row stride of 0 tells libpng that the rows are packed with no padding.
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
    ASSERT_EQ(image.width, 2);
    EXPECT_EQ(image.At(0, 0), ArgbPixel(255, 0, 0, 0));
    EXPECT_EQ(image.At(1, 0), ArgbPixel(255, 200, 200, 200));

    const std::string palette = TempPath("palette.png");
    const uint8_t colormap[6] = {10, 20, 30, 250, 128, 0};  // two RGB entries
    // Starting with index 1 tells a real lookup from entries copied in order: index 1 takes bytes
    // 3 to 5 of the colormap, giving 250, 128, 0 for the first pixel.
    const uint8_t indexes[3] = {1, 0, 1};
    ASSERT_TRUE(WriteWithFormat(palette, PNG_FORMAT_RGB_COLORMAP, indexes, 3, 1, colormap, 2));
    // The same image held the 2 x 1 grey picture, so this read must also replace the old size and
    // pixels.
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
    // Colours under low alpha must come back exactly. Premultiplying would lose them: 2 x 1 / 255
    // rounds to 0.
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
    image.pixels.assign(256, ArgbPixel(255, 1, 2, 3));
    std::string error;
    ASSERT_TRUE(WritePng(truncated, image, &error));
    std::string bytes;
    {
        std::ifstream in(truncated, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream out(truncated, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    for (const std::string& path : {truncated, TempPath("missing.png")}) {
        HostImage read;
        // Cleared so that the message checked below can only come from this read.
        error.clear();
        EXPECT_FALSE(ReadPng(path, &read, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::remove(truncated.c_str());
}

TEST(PngIo, FailedWriteLeavesNoFile)
{
    // A valid picture, so that the missing folder is the only reason for the write to fail.
    HostImage image;
    image.width = 1;
    image.height = 1;
    image.pixels = {ArgbPixel(255, 1, 2, 3)};
    std::string error;
    const std::string path = TempPath("no_such_folder") + "/out.png";
    EXPECT_FALSE(WritePng(path, image, &error));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // Here the folder exists and the picture has no pixels, so the refusal has to come from the
    // picture, and again no file may appear.
    HostImage empty;
    EXPECT_FALSE(WritePng(TempPath("empty.png"), empty, &error));
    EXPECT_NE(access(TempPath("empty.png").c_str(), F_OK), 0);
}

TEST(PngIo, APictureScaledAsItIsReadIsThePictureReadThenScaled)
{
    // 37 x 23 of every alpha from clear to opaque and colours that differ from pixel to pixel.
    const int width = 37, height = 23;
    std::vector<std::vector<uint16_t>> rows(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const int v : {x * 7 + y, y * 11 + x * 3, (x * y) % 256, ((x + y) % 4) * 85})
                rows[static_cast<size_t>(y)].push_back(static_cast<uint16_t>(v % 256));
    png_bytes::Header h;
    h.width = width;
    h.height = height;
    for (const uint8_t interlace : {0, 1}) {
        // The header's flag and the order of the scanlines must change together, or the data would
        // not match what the header declares.
        h.interlace = interlace;
        const std::string file = png_bytes::File(
            h, interlace ? png_bytes::Adam7Scanlines(rows, 4, 8) : png_bytes::Scanlines(rows, 8));
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
        HostImage whole;
        std::string error;
        ASSERT_TRUE(ReadPngMemory(bytes, file.size(), &whole, &error)) << error;
        // Smaller, larger, one way only, a single pixel.
        for (const auto& [w, hh] : {std::pair{11, 7}, std::pair{50, 40}, std::pair{37, 5}, std::pair{80, 23},
                                   std::pair{1, 1}}) {
            PngShape shape;
            shape.width = w;
            shape.height = hh;
            HostImage scaled;
            ASSERT_TRUE(ReadPngMemory(bytes, file.size(), &scaled, &error, nullptr, shape)) << error;
            const HostImage expected = ScaleImage(whole, w, hh);
            EXPECT_EQ(scaled.width, w);
            EXPECT_EQ(scaled.height, hh);
            // The match is exact, so scaling during the read must round just as ScaleImage does.
            // Comparing inside EXPECT_TRUE makes a failure print the size and interlacing instead
            // of pixel lists.
            EXPECT_TRUE(scaled.pixels == expected.pixels) << w << " x " << hh << " interlace " << int{interlace};
        }
    }
}

TEST(PngIo, OnlyARegularFileIsOpenedAndAnythingElseIsNamed)
{
    // Both names end in .png, so only the kind of file can give them away.
    const std::string pipe = TempPath("pipe.png"), folder = TempPath("folder.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);  // opening it to read would wait for a writer for ever
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    HostImage image;
    std::string error;
    EXPECT_FALSE(ReadPng(pipe, &image, &error));
    EXPECT_EQ(error, "cannot read " + pipe + ": it is a named pipe");
    EXPECT_FALSE(ReadPng(folder, &image, &error));
    EXPECT_EQ(error, "cannot read " + folder + ": it is a folder");
    std::remove(pipe.c_str());
    rmdir(folder.c_str());
}

}  // namespace
