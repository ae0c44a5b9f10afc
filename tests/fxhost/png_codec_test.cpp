// The Windows host's zlib PNG codec against libpng, on this machine: the same pixels from the same
// files, and written files of about the size the Linux writer gives.
#include <gtest/gtest.h>

#include <malloc.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <utility>

#include "fxhost/png_bytes.h"
#include "fxhost/png_reader_cases.h"
#include "picture_scaler.h"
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

// Scaled as it is decoded, a picture gives the bytes of the picture decoded whole and then scaled,
// with and without interlacing (a ragged size, alpha from 0 to 255).
TEST(PngCodec, APictureScaledAsItIsDecodedIsThePictureDecodedWholeThenScaled)
{
    const auto ramp = Rgba8Ramp(53, 41);
    for (const uint8_t interlace : {0, 1}) {
        const std::vector<uint8_t> file = Bytes(png_bytes::File(
            png_bytes::Header{53, 41, 8, 6, interlace},
            interlace ? png_bytes::Adam7Scanlines(ramp, 4, 8) : png_bytes::Scanlines(ramp, 8)));
        const HostImage whole = ReadWithCodec(file);
        ASSERT_EQ(whole.pixels, ArgbOfRgba8(ramp));
        // Smaller, larger, one way only, a single pixel, its own size.
        for (const auto& [w, h] : {std::pair{11, 7}, std::pair{80, 60}, std::pair{53, 5}, std::pair{20, 41},
                                   std::pair{1, 1}, std::pair{53, 41}}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " interlace " + std::to_string(interlace));
            PngShape shape;
            shape.width = w;
            shape.height = h;
            HostImage scaled;
            std::string error;
            bool reduced = true;
            ASSERT_TRUE(png_codec::Decode(file.data(), file.size(), shape, &scaled, &error, &reduced)) << error;
            EXPECT_FALSE(reduced);
            const HostImage expected = ScaleImage(whole, w, h);
            EXPECT_EQ(scaled.width, w);
            EXPECT_EQ(scaled.height, h);
            EXPECT_EQ(scaled.pixels, expected.pixels);
        }
    }
}

// An interlaced picture is held whole before it is scaled: one over 256 MB is refused from its
// header. Its data is no deflate stream at all, so a single pixel decoded would fail otherwise, as
// the same header does without interlacing.
TEST(PngCodec, AnInterlacedPictureTooLargeToHoldWholeIsRefusedFromItsHeader)
{
    png_bytes::Header h{8200, 8200, 1, 3, 1};  // 256.5 MiB at 4 bytes a pixel
    const auto file = [&h] {
        return Bytes(png_bytes::kSignature + png_bytes::HeaderChunk(h) +
                     png_bytes::Chunk("PLTE", std::string(3, '\0')) +
                     png_bytes::Chunk("IDAT", std::string(16384, '\xFF')) + png_bytes::Chunk("IEND", ""));
    };
    PngShape layer;
    layer.width = 96;
    layer.height = 64;
    struct Read {
        uint8_t interlace;
        PngShape shape;
        std::string reason;
    };
    const Read reads[] = {
        {1, layer,
         "an interlaced picture is held whole before it is scaled, and one of 8200 x 8200 takes 257 MB, more than "
         "256 MB; save it without interlacing"},
        {0, layer, "the picture data is damaged"},
    };
    for (const Read& read : reads) {
        h.interlace = read.interlace;
        const std::vector<uint8_t> bytes = file();
        HostImage image;
        std::string error;
        bool reduced = false;
        EXPECT_FALSE(png_codec::Decode(bytes.data(), bytes.size(), read.shape, &image, &error, &reduced));
        EXPECT_EQ(error, read.reason);
        EXPECT_TRUE(image.pixels.empty());
    }
}

// Without interlacing the codec hands each row over as it is finished, holding a few rows: while
// the rows of a 4096 x 1024 picture (16 MB of pixels) come, it holds well under 1 MB.
TEST(PngCodec, APlainPictureIsDecodedInRowsHoldingNoMoreThanAFewRows)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator keeps no malloc statistics";
#else
    const png_bytes::Header h{4096, 1024, 1, 3, 0};
    const std::string stripes(512, '\x0F');  // 4 pixels of index 0, 4 of index 1, ...
    const std::vector<uint8_t> file = Bytes(png_bytes::StreamedFile(
        h, [&stripes](uint32_t) { return std::string(1, '\0') + stripes; },
        png_bytes::Chunk("PLTE", std::string("\x00\x00\x00\xFF\x80\x01", 6))));
    const auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    struct Counter final : png_codec::RowSink {
        std::function<size_t()> measure;
        size_t before = 0, most = 0;
        uint32_t rows = 0;
        bool rowsRight = true;
        bool Start(const png_codec::Header& header, std::string*) override
        {
            before = measure();
            return header.width == 4096 && header.height == 1024 && !header.interlaced;
        }
        void Row(const ArgbPixel* row) override
        {
            ++rows;
            const size_t now = measure();
            most = std::max(most, now - std::min(before, now));
            rowsRight = rowsRight && row[3] == ArgbPixel(255, 0, 0, 0) && row[4] == ArgbPixel(255, 255, 128, 1) &&
                        row[4095] == ArgbPixel(255, 255, 128, 1);
        }
    } counter;
    counter.measure = inUse;
    std::string error;
    ASSERT_TRUE(png_codec::Decode(file.data(), file.size(), &counter, &error)) << error;
    EXPECT_EQ(counter.rows, 1024u);
    EXPECT_TRUE(counter.rowsRight);
    EXPECT_LT(counter.most, size_t{1} << 20) << counter.most << " bytes held";
#endif
}

}  // namespace
