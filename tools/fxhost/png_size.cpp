// The size of a PNG file from its first bytes: the signature and the header chunk, which a PNG
// file always starts with. Used to check a whole clip before the first frame renders.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "png_io.h"
#ifndef _WIN32
#include "replace_file.h"
#endif

namespace {

uint32_t BigEndian(const unsigned char* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Channels of a PNG colour type (grey, -, colour, palette, grey + alpha, -, colour + alpha); 0: none.
uint32_t Channels(unsigned char colourType)
{
    static const uint32_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
    return colourType < 7 ? channels[colourType] : 0;
}

}  // namespace

bool ReadPngSize(const std::string& path, int32_t* width, int32_t* height, std::string* error)
{
    unsigned char head[33] = {};
#ifndef _WIN32
    // Opened as the picture itself is read: a named pipe or a device is refused by its kind, without
    // waiting for a writer.
    std::string reason;
    std::FILE* file = FxOpenFileForReading(path, &reason);
    if (file == nullptr) {
        *error = "cannot read " + path + ": " + reason;
        return false;
    }
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0)
        info.st_size = 0;
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = "cannot read " + path + ": " + (S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
#endif
    const size_t got = std::fread(head, 1, sizeof(head), file);
    std::fclose(file);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got < 8 || std::memcmp(head, kSignature, 8) != 0) {
        *error = "cannot read " + path + ": not a PNG file";
        return false;
    }
    // The header chunk: length 13, "IHDR", width, height, bit depth, colour type, ...
    if (got < sizeof(head) || BigEndian(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0 ||
        Channels(head[25]) == 0) {
        *error = "cannot read " + path + ": the picture data is damaged";
        return false;
    }
    const uint32_t w = BigEndian(head + 16), h = BigEndian(head + 20);
    const std::string problem = PictureSizeProblem(w, h, uint32_t{head[24]} * Channels(head[25]),
                                                   static_cast<uint64_t>(info.st_size));
    if (!problem.empty()) {
        *error = "cannot read " + path + ": " + problem;
        return false;
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}
