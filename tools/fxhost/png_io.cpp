#include "png_io.h"

#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kMaxPngSide = 32767;

// The temporary file being written, for RemovePngInProgress (a lock-free pointer a signal handler
// may read); null between writes.
std::atomic<const char*> g_tempInProgress{nullptr};

struct TempInProgress {
    explicit TempInProgress(const std::string& path) { g_tempInProgress.store(path.c_str()); }
    ~TempInProgress() { g_tempInProgress.store(nullptr); }
};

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

    const std::string temp = path + ".tmp" + std::to_string(static_cast<long>(getpid()));
    const TempInProgress inProgress(temp);
    if (png_image_write_to_file(&png, temp.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        *error = "cannot write " + path + ": " + png.message;
        png_image_free(&png);
        std::remove(temp.c_str());
        return false;
    }
    png_image_free(&png);
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

void RemovePngInProgress()
{
    if (const char* temp = g_tempInProgress.load(); temp != nullptr)
        unlink(temp);
}
