// The PNG reader on files of every kind, in memory and on disk, and on files it must refuse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "fxhost/png_reader_cases.h"
#include "png_io.h"

namespace {

TEST(PngReader, EveryKindOfFileGivesTheExpectedPixels)
{
    for (const PngReaderCase& c : PngReaderCases()) {
        SCOPED_TRACE(c.name);
        HostImage image;
        std::string error, note;
        ASSERT_TRUE(ReadPngMemory(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), &image, &error, &note))
            << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels, c.pixels);
        EXPECT_EQ(note, c.reduced ? "the picture has 16-bit samples; reduced to 8 bits" : "");
    }
}

TEST(PngReader, AFileOnDiskIsNamedInTheNote)
{
    const PngReaderCase c = PngReaderCases()[1];  // RGB 16
    const std::string path = ::testing::TempDir() + "png_reader_" + std::to_string(getpid()) + ".png";
    std::ofstream(path, std::ios::binary) << c.file;
    HostImage image;
    std::string error, note;
    ASSERT_TRUE(ReadPng(path, &image, &error, &note)) << error;
    EXPECT_EQ(image.pixels, c.pixels);
    EXPECT_EQ(note, path + " has 16-bit samples; reduced to 8 bits");
    std::remove(path.c_str());
}

TEST(PngReader, RefusedFilesGiveTheReasonAndNoPicture)
{
    for (const PngRefusedCase& c : PngRefusedCases()) {
        SCOPED_TRACE(c.name);
        HostImage image;
        std::string error;
        EXPECT_FALSE(ReadPngMemory(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), &image, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(PngReader, EveryCutOrDamagedByteOfAFileIsRefusedOrRead)
{
    const std::string file = PngReaderCases()[10].file;  // RGBA 8 interlaced
    for (size_t size = 0; size < file.size(); ++size) {
        HostImage image;
        std::string error;
        EXPECT_FALSE(ReadPngMemory(reinterpret_cast<const uint8_t*>(file.data()), size, &image, &error)) << size;
    }
    // A flipped byte anywhere is refused (a checksum or the signature catches it) or, in a byte the
    // checksums do not cover, still read as a whole picture.
    for (size_t at = 0; at < file.size(); ++at) {
        std::string damaged = file;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        HostImage image;
        std::string error;
        if (ReadPngMemory(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(), &image, &error)) {
            EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) << at;
        }
    }
}

}  // namespace
