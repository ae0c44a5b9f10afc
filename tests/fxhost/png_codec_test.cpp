// The Windows host's zlib PNG codec against libpng, on this machine: the same pixels from the same
// files, and written files of about the size the Linux writer gives.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "fxhost/png_bytes.h"
#include "png_io.h"
#include "sample_picture.h"
#include "win32/png_codec.h"

namespace {

// EXPECT is used because a gtest ASSERT can only return from a void function. After a failed read
// the image as it stands is still returned, so the caller's comparison runs and reports as well.
HostImage ReadWithLibpng(const std::vector<uint8_t>& file)
{
    HostImage image;
    std::string error;
    EXPECT_TRUE(ReadPngMemory(file.data(), file.size(), &image, &error)) << error;
    return image;
}

// The codec reports reduced depth through a flag that these tests do not look at; only the pixels
// matter here.
HostImage ReadWithCodec(const std::vector<uint8_t>& file)
{
    HostImage image;
    std::string error;
    bool reduced = false;
    EXPECT_TRUE(png_codec::Decode(file.data(), file.size(), &image, &error, &reduced)) << error;
    return image;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Noise over smooth ramps: libpng's writer picks sub, up, average and Paeth rows for it.
HostImage NoisyPicture(int32_t width, int32_t height)
{
    HostImage image;
    image.width = width;
    image.height = height;
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    uint32_t hash = 12345;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The unsigned arithmetic wraps at 32 bits by definition. Bits 16 to 19 of the result
            // become a noise value from 0 to 15.
            hash = hash * 1103515245u + 12345u;
            const int noise = static_cast<int>((hash >> 16) & 15);
            // The arguments go alpha, red, green, blue. The casts keep the low 8 bits, so in a
            // 301-wide picture the red ramp starts again from 0 once x + noise reaches 256.
            image.pixels.emplace_back(static_cast<uint8_t>(255 - y), static_cast<uint8_t>(x + noise),
                                      static_cast<uint8_t>(y * 2 + noise), static_cast<uint8_t>((x ^ y) & 0xF0));
        }
    return image;
}

TEST(PngCodec, EverySixteenBitValueScalesAsInLibpng)
{
    // A 256 x 256 grey picture holding each 16-bit value once: v = 256 y + x.
    std::vector<std::vector<uint16_t>> rows(256);
    // Filling row by row puts value v at pixel index v, which the loop at the end relies on when
    // it indexes the pixels by v.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            rows[static_cast<size_t>(y)].push_back(static_cast<uint16_t>(256 * y + x));
    const std::vector<uint8_t> file = Bytes(png_bytes::File({256, 256, 16, 0}, png_bytes::Scanlines(rows, 16)));
    const HostImage fromLibpng = ReadWithLibpng(file), fromCodec = ReadWithCodec(file);
    // This must stop the test on a wrong size, since the loop below indexes all 65536 pixels.
    ASSERT_EQ(fromCodec.pixels.size(), 65536u);
    EXPECT_EQ(fromCodec.pixels, fromLibpng.pixels);
    for (uint32_t v = 0; v < 65536; ++v) {
        // 65535 is 255 x 257, so this is v / 257 rounded. 257 is odd, so no value lies exactly
        // halfway: 128 gives 0.498 and becomes 0, 129 gives 0.502 and becomes 1.
        const auto expected = static_cast<uint8_t>(std::lround(v * 255.0 / 65535.0));
        ASSERT_EQ(fromCodec.pixels[v], ArgbPixel(255, expected, expected, expected)) << v;
    }
}

TEST(PngCodec, FilesLibpngWritesWithEveryFilterReadAlike)
{
    const HostImage picture = NoisyPicture(97, 61);
    std::vector<uint8_t> rgba;
    // PNG_FORMAT_RGBA wants red first and alpha last, so the samples are reordered from the
    // pixel's fields.
    for (const ArgbPixel& p : picture.pixels)
        rgba.insert(rgba.end(), {p.red, p.green, p.blue, p.alpha});
    png_image png;
    // libpng's simplified API needs the struct zeroed and the version set before its first call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = 97;
    png.height = 61;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call does the writing.
    // The row stride of 0 means rows packed without gaps.
    ASSERT_NE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr), 0);
    std::vector<uint8_t> file(size);
    ASSERT_NE(png_image_write_to_memory(&png, file.data(), &size, 0, rgba.data(), 0, nullptr), 0);
    file.resize(size);
    // Both results are compared with the source picture and not just with each other, so a mistake
    // shared by the two readers would show too.
    EXPECT_EQ(ReadWithCodec(file).pixels, picture.pixels);
    EXPECT_EQ(ReadWithLibpng(file).pixels, picture.pixels);
}

TEST(PngCodec, WrittenFilesReadBackAndMatchTheLinuxWritersSize)
{
    // The process id keeps test processes running at the same time from writing to one file.
    const std::string path = ::testing::TempDir() + "png_codec_" + std::to_string(getpid()) + ".png";
    for (const HostImage& picture : {MakeSamplePicture(), NoisyPicture(301, 203)}) {
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(png_codec::Encode(picture, &file, &error)) << error;
        EXPECT_EQ(ReadWithLibpng(file).pixels, picture.pixels);
        EXPECT_EQ(ReadWithCodec(file).pixels, picture.pixels);
        ASSERT_TRUE(WritePng(path, picture, &error)) << error;
        // Opening at the end makes tellg give the file's size.
        std::ifstream written(path, std::ios::binary | std::ios::ate);
        const double linuxSize = static_cast<double>(written.tellg());
        // The two bounds allow a factor of 1.5 either way: against a Linux file of 90,000 bytes
        // the codec's must lie between 60,000 and 135,000.
        EXPECT_LT(static_cast<double>(file.size()), 1.5 * linuxSize) << file.size() << " against " << linuxSize;
        EXPECT_GT(static_cast<double>(file.size()), linuxSize / 1.5) << file.size() << " against " << linuxSize;
    }
    std::remove(path.c_str());
}

}  // namespace
