#include "png_io.h"

#include <png.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "picture_scaler.h"
#include "replace_file.h"

namespace {

// libpng's errors end in a jump back to the setjmp of the step that failed; the steps below hold
// no objects with destructors, so the jump skips nothing. The message is kept for the caller.
struct PngMessage {
    char text[200] = "";
};

void PNGCBAPI OnPngError(png_structp png, png_const_charp message)
{
    auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(kept->text, sizeof(kept->text), "%s", message);
    png_longjmp(png, 1);
}

void PNGCBAPI OnPngWarning(png_structp, png_const_charp) {}  // damaged ancillary chunks are skipped

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void PNGCBAPI ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source->size - source->at)
        png_error(png, "the file is truncated");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

void PNGCBAPI ReadFromFile(png_structp png, png_bytep out, size_t count)
{
    if (std::fread(out, 1, count, static_cast<FILE*>(png_get_io_ptr(png))) != count)
        png_error(png, "the file is truncated");
}

// The header, and the conversions to 8-bit alpha, red, green, blue in the order of ArgbPixel.
bool ReadHeader(png_structp png, png_infop info, int* passes, bool* reduced, uint32_t* bitsPerPixel)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    *bitsPerPixel = static_cast<uint32_t>(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    const png_byte colour = png_get_color_type(png, info);
    *reduced = png_get_bit_depth(png, info) == 16;
    png_set_expand(png);  // palette to colour, grey below 8 bits to 8, transparent colour to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if ((colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// Every pass of every row into the picture's own rows (interlaced passes fill in the rows in place).
bool ReadRows(png_structp png, ArgbPixel* pixels, uint32_t width, uint32_t height, int passes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(pixels + static_cast<size_t>(y) * width), nullptr);
    png_read_end(png, nullptr);
    return true;
}

// The rows of a picture without interlacing, one at a time through row into the scaler.
bool ReadScaledRows(png_structp png, ArgbPixel* row, uint32_t height, RowScaler* scaler)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
        scaler->Add(row);
    }
    png_read_end(png, nullptr);
    return true;
}

// Reads from the source that `attach` gives libpng (a file or a block of memory).
template <typename Attach>
bool ReadPngFrom(Attach attach, uint64_t fileBytes, const std::string& name, HostImage* image, std::string* reason,
                 std::string* note, const PngShape& shape)
{
    *image = HostImage();
    PngMessage message;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *reason = "out of memory";
        return false;
    }
    attach(png);
    // Only the pixels matter: ancillary chunks other than transparency (text, profiles, gamma...) are
    // skipped unread, so no chunk's declared length ever sets memory aside.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    int passes = 1;
    bool reduced = false;
    uint32_t bitsPerPixel = 0;
    bool ok = ReadHeader(png, info, &passes, &reduced, &bitsPerPixel);
    uint32_t width = 0, height = 0;
    if (ok) {
        width = png_get_image_width(png, info);
        height = png_get_image_height(png, info);
        // A picture wider than the caller takes is named as such, whatever else is wrong with it.
        *reason = PictureSizeProblem(width, height, bitsPerPixel, fileBytes);
        if (const std::string tooWide = PictureWidthProblem(width, shape); !tooWide.empty() && width <= kMaxPictureSide)
            *reason = tooWide;
        if (reason->empty())
            *reason = PictureScaleProblem(width, height, passes > 1, shape);
        if (reason->empty() && png_get_rowbytes(png, info) != static_cast<size_t>(width) * sizeof(ArgbPixel))
            *reason = "unsupported pixel format";
        if (!reason->empty()) {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        const bool fitted = ScaledToShape(width, height, shape);
        if (shape.sizeOnly) {
            image->width = static_cast<int32_t>(width);
            image->height = static_cast<int32_t>(height);
        } else if (fitted && passes == 1) {
            // Scaled as the rows come: the picture at its own size is never held.
            std::vector<ArgbPixel> row(width);
            RowScaler scaler(static_cast<int32_t>(width), static_cast<int32_t>(height), shape.width, shape.height,
                             image);
            ok = ReadScaledRows(png, row.data(), height, &scaler);
        } else {
            // Interlaced rows are filled in pass by pass, so the whole picture is decoded first.
            image->width = static_cast<int32_t>(width);
            image->height = static_cast<int32_t>(height);
            image->pixels.assign(static_cast<size_t>(width) * height, ArgbPixel(0, 0, 0, 0));
            ok = ReadRows(png, image->pixels.data(), width, height, passes);
            if (ok && fitted)
                *image = ScaleImage(*image, shape.width, shape.height);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        *image = HostImage();
        *reason = message.text[0] != '\0' ? message.text : "the picture data is damaged";
        if (std::strcmp(message.text, "Not a PNG file") == 0)
            *reason = "not a PNG file";
        return false;
    }
    if (reduced && note != nullptr)
        *note = DepthReducedNote(name);
    return true;
}

// The rows as RGBA: the pixels' alpha moves from first to last on the way out.
bool WriteRows(png_structp png, png_infop info, const HostImage& image)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, kPngZlibLevel);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_write_info(png, info);
    png_set_swap_alpha(png);
    for (int32_t y = 0; y < image.height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&image.At(0, y)));
    png_write_end(png, info);
    return true;
}

}  // namespace

bool ReadPng(const std::string& path, HostImage* image, std::string* error, std::string* note, const PngShape& shape)
{
    std::string reason;
    std::FILE* file = FxOpenFileForReading(path, &reason);
    if (file == nullptr) {
        *error = "cannot read " + path + ": " + reason;
        return false;
    }
    struct stat status {};
    const uint64_t fileBytes = ::fstat(::fileno(file), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
    const bool ok = ReadPngFrom(
        [file](png_structp png) { png_set_read_fn(png, file, ReadFromFile); }, fileBytes, path, image, &reason,
        note, shape);
    std::fclose(file);
    if (!ok)
        *error = "cannot read " + path + ": " + reason;
    return ok;
}

bool ReadPngMemory(const uint8_t* data, size_t size, HostImage* image, std::string* error, std::string* note,
                   const PngShape& shape)
{
    MemorySource source{data, size, 0};
    return ReadPngFrom(
        [&source](png_structp png) { png_set_read_fn(png, &source, ReadFromMemory); }, size, "the picture", image,
        error, note, shape);
}

void PNGCBAPI WriteToMemory(png_structp png, png_bytep data, size_t count)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");  // no exception may pass through libpng's C frames
    }
}

void PNGCBAPI FlushNothing(png_structp) {}

bool EncodePng(const std::string& path, const HostImage& image, std::vector<uint8_t>* bytes, std::string* error)
{
    bytes->clear();
    if (image.width <= 0 || image.height <= 0) {
        *error = "cannot write " + path + ": the picture is empty";
        return false;
    }
    bytes->reserve(image.pixels.size());
    PngMessage message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    if (ok) {
        png_set_write_fn(png, bytes, WriteToMemory, FlushNothing);
        ok = WriteRows(png, info, image);
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        *error = "cannot write " + path + ": " + (message.text[0] != '\0' ? message.text : "out of memory");
        return false;
    }
    return true;
}

bool StoreFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::string reason;
    if (!FxReplaceFile(path, bytes.data(), bytes.size(), &reason)) {
        *error = "cannot write " + path + ": " + reason;
        return false;
    }
    return true;
}

void RemovePngInProgress() { FxRemoveReplacementInProgress(); }
