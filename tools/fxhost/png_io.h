#pragma once
// PNG files in and out as 8-bit pictures with alpha, held as host pixels (alpha, red, green, blue).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/pixel.h"

struct HostImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<ArgbPixel> pixels;  // top row first, width x height

    ArgbPixel& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    const ArgbPixel& At(int32_t x, int32_t y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// The largest picture a host world can describe (its sides are 16-bit); the module itself refuses
// frames wider than 8191 pixels with its own message.
inline constexpr uint32_t kMaxPictureSide = 32767;
// Deflate compresses at most 1032 to 1, so a file of n bytes holds at most about 1032 n bytes of
// rows: a header declaring more is refused before any pixel memory is set aside.
inline constexpr uint64_t kMaxInflateRatio = 1032;

// How a picture is taken in: refused from its header when wider than maxWidth; scaled as it is
// decoded to width x height (0 x 0: its own size) with the host's box filter (ScaleImage), so that
// a picture larger than that costs the scaled size and a few rows; or only its size read.
struct PngShape {
    int32_t maxWidth = static_cast<int32_t>(kMaxPictureSide);
    int32_t width = 0;
    int32_t height = 0;
    bool sizeOnly = false;  // image gets the width and height and no pixels
};

// Reads any PNG, interlaced or not: grey, palette and alpha-less pictures are converted to 8-bit
// with alpha, and 16-bit samples are scaled to 8 bits (v x 255 / 65535, rounded), in which case
// *note (when given) says so. Only a regular file is opened (a named pipe, a folder or a device is
// refused by name, without waiting). False with a message naming the file and the reason when it
// cannot be read.
bool ReadPng(const std::string& path, HostImage* image, std::string* error, std::string* note = nullptr,
             const PngShape& shape = PngShape());

// The same for a file already in memory; the message gives the reason alone.
bool ReadPngMemory(const uint8_t* data, size_t size, HostImage* image, std::string* error,
                   std::string* note = nullptr, const PngShape& shape = PngShape());

// Why a picture of this width is refused by shape, or "".
inline std::string PictureWidthProblem(uint32_t width, const PngShape& shape)
{
    if (width <= static_cast<uint32_t>(shape.maxWidth))
        return "";
    return "the picture is " + std::to_string(width) + " pixels wide; at most " + std::to_string(shape.maxWidth) +
           " can be rendered";
}

// An interlaced picture fills in its rows pass by pass, so a reader that scales it holds it whole
// at its own size first: that is refused beyond this many bytes of pixels, so a small file cannot
// make a layer cost gigabytes (a picture without interlacing is scaled as it is read, at any size).
constexpr uint64_t kMaxWholeDecodeBytes = uint64_t{256} << 20;

// Whether a picture of this size is scaled to shape as it is read.
inline bool ScaledToShape(uint32_t width, uint32_t height, const PngShape& shape)
{
    return shape.width > 0 && shape.height > 0 &&
           (static_cast<uint32_t>(shape.width) != width || static_cast<uint32_t>(shape.height) != height);
}

// Why a picture that must be scaled to shape is refused, or "".
inline std::string PictureScaleProblem(uint32_t width, uint32_t height, bool interlaced, const PngShape& shape)
{
    const uint64_t bytes = uint64_t{width} * height * 4;
    if (!ScaledToShape(width, height, shape) || !interlaced || shape.sizeOnly || bytes <= kMaxWholeDecodeBytes)
        return "";
    const uint64_t megabytes = (bytes + (uint64_t{1} << 20) - 1) >> 20;
    return "an interlaced picture is held whole before it is scaled, and one of " + std::to_string(width) + " x " +
           std::to_string(height) + " takes " + std::to_string(megabytes) + " MB, more than " +
           std::to_string(kMaxWholeDecodeBytes >> 20) + " MB; save it without interlacing";
}

// The picture as the bytes of an 8-bit RGBA PNG file, for path: false with a message naming path
// on failure.
bool EncodePng(const std::string& path, const HostImage& image, std::vector<uint8_t>* bytes, std::string* error);

// Puts a file's bytes in place through a temporary file beside the target that is renamed into
// place, so a failure leaves no partial file. False with a message naming path on failure.
bool StoreFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// Writes the picture as an 8-bit RGBA PNG (EncodePng, then StoreFile).
inline bool WritePng(const std::string& path, const HostImage& image, std::string* error)
{
    std::vector<uint8_t> bytes;
    return EncodePng(path, image, &bytes, error) && StoreFile(path, bytes, error);
}

// The size a PNG file declares, from its header alone: false with a message naming the file when
// it is missing, not a regular file, not a PNG or of a size the readers refuse.
bool ReadPngSize(const std::string& path, int32_t* width, int32_t* height, std::string* error);

// Why a picture of the size a file of fileBytes declares is refused, or "" when the size is fine.
// bitsPerPixel is the file's own sample depth times its channels.
inline std::string PictureSizeProblem(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint64_t fileBytes)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return "picture size " + size + " is not supported (1 to 32767 pixels each way)";
    const uint64_t rowBytes = 1 + (uint64_t{width} * bitsPerPixel + 7) / 8;
    if (rowBytes * height > kMaxInflateRatio * fileBytes + 65536)
        return "the file is too small for a picture of " + size;
    return "";
}

// The note the readers give for a picture with 16-bit samples.
inline std::string DepthReducedNote(const std::string& name)
{
    return name + " has 16-bit samples; reduced to 8 bits";
}

// What the writers compress with: each row as the difference from the row above (filter "up"), at
// zlib level 4. Measured on 1080p renders this is about 8 times quicker than libpng's adaptive
// filters at level 6 and gives files of about the same size (smaller for noisy pictures, a few per
// cent larger for smooth ones).
inline constexpr int kPngZlibLevel = 4;

#ifndef _WIN32
// Removes the temporary file of a write in progress, if any: safe to call from a signal handler, for
// a program that must end at once in the middle of a write.
void RemovePngInProgress();
#endif
