// Both PNG readers (libpng's on Linux, the zlib codec of the Windows host) on files of every kind,
// and on files they must refuse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "fxhost/png_reader_cases.h"
#include "png_io.h"
#include "win32/png_codec.h"

namespace {

using ReadFn = bool (*)(const std::string& file, HostImage* image, std::string* error, bool* reduced);

// One signature over both readers, so that each test can loop over them and hold them to the same
// results.
struct Reader {
    const char* name;
    ReadFn read;
};

// The lambdas capture nothing, which lets them convert to the plain function pointer in ReadFn.
const Reader kReaders[] = {
    {"libpng",
     [](const std::string& file, HostImage* image, std::string* error, bool* reduced) {
         std::string note;
         // This reader tells of reduced depth in a text note, not a flag. The note is compared
         // whole, so if its wording changes, reduced becomes false and the 16-bit cases fail.
         const bool ok = ReadPngMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, error, &note);
         *reduced = note == "the picture has 16-bit samples; reduced to 8 bits";
         return ok;
     }},
    {"zlib codec",
     [](const std::string& file, HostImage* image, std::string* error, bool* reduced) {
         return png_codec::Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, error, reduced);
     }},
};

TEST(PngReader, EveryKindOfFileGivesTheExpectedPixels)
{
    for (const Reader& reader : kReaders)
        for (const PngReaderCase& c : PngReaderCases()) {
            // Failures inside the loop carry the reader and case names, without which they would
            // all point at the same few lines.
            SCOPED_TRACE(std::string(reader.name) + ": " + c.name);
            HostImage image;
            std::string error;
            bool reduced = false;
            // A failed read ends the whole test, so the cases after it do not run.
            ASSERT_TRUE(reader.read(c.file, &image, &error, &reduced)) << error;
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            EXPECT_EQ(image.pixels, c.pixels);
            EXPECT_EQ(reduced, c.reduced);
        }
}

TEST(PngReader, AFileOnDiskIsNamedInTheNote)
{
    const PngReaderCase c = PngReaderCaseNamed("RGB 16");
    const std::string path = ::testing::TempDir() + "png_reader_" + std::to_string(getpid()) + ".png";
    // The stream is a temporary destroyed at the end of this statement, so the file is flushed and
    // closed before ReadPng opens it.
    std::ofstream(path, std::ios::binary) << c.file;
    HostImage image;
    std::string error, note;
    ASSERT_TRUE(ReadPng(path, &image, &error, &note)) << error;
    EXPECT_EQ(image.pixels, c.pixels);
    // Reading from disk puts the path where the in-memory read says "the picture".
    EXPECT_EQ(note, path + " has 16-bit samples; reduced to 8 bits");
    std::remove(path.c_str());
}

TEST(PngReader, RefusedFilesGiveTheReasonAndNoPicture)
{
    for (const Reader& reader : kReaders)
        for (const PngRefusedCase& c : PngRefusedCases()) {
            SCOPED_TRACE(std::string(reader.name) + ": " + c.name);
            HostImage image;
            std::string error;
            bool reduced = false;
            EXPECT_FALSE(reader.read(c.file, &image, &error, &reduced));
            // Some cases have an empty reason, which is found in any string. For those, the check
            // that the message is not empty is the one that counts.
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_FALSE(error.empty());
            // A refusal must not hand back a partly decoded picture.
            EXPECT_TRUE(image.pixels.empty());
        }
}

// The size bound only refuses what no file could hold: a 4096 x 4096 one-bit picture of zeros deflates
// about a thousand to one at the best level and still reads.
TEST(PngReader, AHighlyCompressedLargePictureIsRead)
{
    const uint32_t side = 4096;
    // One filter byte and 4096 / 8 = 512 bytes of pixels make a row of 513 bytes.
    const std::string row = std::string(1, '\0') + std::string(side / 8, '\0');
    std::string scanlines;
    for (uint32_t y = 0; y < side; ++y)
        scanlines += row;
    uLongf size = compressBound(static_cast<uLong>(scanlines.size()));
    std::string z(size, '\0');
    // png_bytes::File compresses at the default level, so the stream is deflated here at level 9
    // and the file put together by hand.
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(scanlines.data()),
              static_cast<uLong>(scanlines.size()), 9);
    z.resize(size);
    const std::string file = png_bytes::kSignature + png_bytes::HeaderChunk(png_bytes::Header{side, side, 1, 0}) +
                             png_bytes::Chunk("IDAT", z) + png_bytes::Chunk("IEND", "");
    // Guards the premise of the test: the scanlines are 4096 x 513 = 2,101,248 bytes, so the file
    // must be smaller than about 4,200 bytes.
    ASSERT_GT(scanlines.size(), 500 * file.size());
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        HostImage image;
        std::string error;
        bool reduced = false;
        ASSERT_TRUE(reader.read(file, &image, &error, &reduced)) << error;
        EXPECT_EQ(image.width, static_cast<int32_t>(side));
        // The last pixel shows that decoding reached the end of the last row; a grey sample of 0
        // is opaque black.
        EXPECT_EQ(image.At(4095, 4095), ArgbPixel(255, 0, 0, 0));
    }
}

TEST(PngReader, EveryCutOrDamagedByteOfAFileIsRefusedOrRead)
{
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        const std::string file = PngReaderCaseNamed("RGBA 8 interlaced").file;
        HostImage image;
        std::string error;
        bool reduced = false;
        // The cuts run from an empty file to one missing only its last byte, in the checksum of
        // IEND, and even that must be refused.
        for (size_t size = 0; size < file.size(); ++size)
            EXPECT_FALSE(reader.read(file.substr(0, size), &image, &error, &reduced)) << size;
        // A flipped byte anywhere is refused (a checksum or the signature catches it) or, in a byte
        // the checksums do not cover, still read as a whole picture.
        for (size_t at = 0; at < file.size(); ++at) {
            std::string damaged = file;
            // The exclusive or flips a single bit, so the byte is sure to differ from the
            // original.
            damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
            if (reader.read(damaged, &image, &error, &reduced)) {
                // The count is held against the size the reader itself reports, not against 11 x
                // 9. Which damaged files are accepted is left open.
                EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
                    << at;
            }
        }
    }
}

}  // namespace
