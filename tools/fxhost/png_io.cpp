#include "png_io.h"

#include <png.h>

#include <cstring>

#include "replace_file.h"

namespace {

constexpr int32_t kMaxPngSide = 32767;

}  // namespace

bool ReadPng(const std::string& path, HostImage* image, std::string* error)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        *error = "cannot read " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(kMaxPngSide) ||
        png.height > static_cast<png_uint_32>(kMaxPngSide)) {
        *error = "cannot read " + path + ": picture size " + std::to_string(png.width) + " x " +
                 std::to_string(png.height) + " is not supported (1 to 32767 pixels a side)";
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0) {
        *error = "cannot read " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    image->width = static_cast<int32_t>(png.width);
    image->height = static_cast<int32_t>(png.height);
    image->pixels.resize(static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
    for (size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] = ArgbPixel(rgba[4 * i + 3], rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
    png_image_free(&png);
    return true;
}

bool WritePng(const std::string& path, const HostImage& image, std::string* error)
{
    if (image.width <= 0 || image.height <= 0) {
        *error = "cannot write " + path + ": the picture is empty";
        return false;
    }
    std::vector<uint8_t> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        rgba[4 * i] = image.pixels[i].red;
        rgba[4 * i + 1] = image.pixels[i].green;
        rgba[4 * i + 2] = image.pixels[i].blue;
        rgba[4 * i + 3] = image.pixels[i].alpha;
    }
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;

    // Encoded in memory, then written beside the target and renamed into place.
    // Room for the worst case, so the picture is encoded once.
    std::vector<uint8_t> bytes(PNG_IMAGE_PNG_SIZE_MAX(png));
    png_alloc_size_t size = bytes.size();
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), 0, nullptr) == 0) {
        *error = "cannot write " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);
    std::string reason;
    if (!FxReplaceFile(path, bytes.data(), size, &reason)) {
        *error = "cannot write " + path + ": " + reason;
        return false;
    }
    return true;
}

void RemovePngInProgress() { FxRemoveReplacementInProgress(); }
