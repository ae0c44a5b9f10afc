#pragma once
// PNG files decoded and encoded over zlib alone, for the Windows host, which has no PNG library. Plain
// C++ without system calls, so it is built and tested on every platform.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "png_io.h"

namespace png_codec {

// What a file's header says of its picture.
struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    bool interlaced = false;
    bool reduced = false;  // 16-bit samples, reduced to 8 bits
};

// Takes a picture's pixels as they are decoded, as 8-bit alpha, red, green, blue.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The header, once the chunks before the pixels are read and checked and before any pixel memory
    // is set aside. False ends the decode there: a refusal when it sets *reason, else a success
    // without pixels (only the size was wanted).
    virtual bool Start(const Header& header, std::string* reason) = 0;
    // The next finished row of a picture without interlacing (header.width pixels), top row first.
    virtual void Row(const ArgbPixel* row) = 0;
    // An interlaced picture is finished only by its last pass, so it is held whole at its own size and
    // handed over at the end: by default row by row to Row.
    virtual void Whole(HostImage&& picture);
};

// Reads any PNG, interlaced or not, into sink, converted as ReadPng does (16-bit samples scaled to
// v x 255 / 65535 rounded). Besides what the sink keeps, only two rows of the file and one row of
// pixels are held (the whole picture when it is interlaced). False with the reason; the rows handed
// over before a failure are then to be dropped.
bool Decode(const uint8_t* data, size_t size, RowSink* sink, std::string* reason);

// The whole picture at its own size (*reduced true for 16-bit samples).
bool Decode(const uint8_t* data, size_t size, HostImage* image, std::string* reason, bool* reduced);

// The picture taken in as shape says (see PngShape and PictureScaleProblem): refused from its header
// when too wide, or interlaced and too large to hold whole before it is scaled; a picture without
// interlacing is scaled as it is decoded, so that its own size is never held.
bool Decode(const uint8_t* data, size_t size, const PngShape& shape, HostImage* image, std::string* reason,
            bool* reduced);

// The picture as an 8-bit RGBA PNG, rows filtered and compressed as the Linux writer does them.
// False with the reason when zlib fails.
bool Encode(const HostImage& image, std::vector<uint8_t>* file, std::string* reason);

}  // namespace png_codec
