#include "win32/png_codec.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "picture_scaler.h"

namespace png_codec {
namespace {

uint32_t GetBe(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

void PutBe(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t ChunkCrc(const uint8_t* typeAndData, size_t size)
{
    uLong crc = crc32(0, nullptr, 0);
    // crc32 takes at most 4 GB at a time; a chunk holds at most 2 GB.
    return static_cast<uint32_t>(crc32(crc, typeAndData, static_cast<uInt>(size)));
}

uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// The seven interlace passes: pass p holds every dx-th pixel from x0 of every dy-th row from y0.
constexpr int kPassX0[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassY0[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kPassDx[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int kPassDy[7] = {8, 8, 8, 4, 4, 2, 2};

struct Format {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    int colour = -1;
    bool interlaced = false;
    int channels = 0;
    std::vector<uint8_t> palette;       // RGB triples
    std::vector<uint8_t> transparency;  // tRNS as stored
};

// Turns the inflated scanlines into pixels, row by row as they arrive: the current and the previous
// row of the pass are all it keeps, and the row of pixels it hands to the sink (an interlaced picture
// is filled in whole, pass by pass, and handed over by Finish).
class RowDecoder {
public:
    RowDecoder(const Format& format, RowSink* sink) : f_(format), sink_(sink)
    {
        bitsPerPixel_ = static_cast<size_t>(f_.channels * f_.depth);
        pixelBytes_ = bitsPerPixel_ >= 8 ? bitsPerPixel_ / 8 : 1;
        // A plain picture is one pass over every pixel of every row, after which all is done.
        pass_ = f_.interlaced ? -1 : 6;
        if (f_.interlaced) {
            held_.width = static_cast<int32_t>(f_.width);
            held_.height = static_cast<int32_t>(f_.height);
            held_.pixels.assign(static_cast<size_t>(f_.width) * f_.height, ArgbPixel(0, 0, 0, 0));
            NextPass();
        } else {
            pixels_.resize(f_.width);
            passWidth_ = f_.width;
            passHeight_ = f_.height;
            StartPass();
        }
    }

    bool Done() const { return pass_ >= 7; }
    // Hands an interlaced picture, once done, to the sink.
    void Finish()
    {
        if (f_.interlaced)
            sink_->Whole(std::move(held_));
    }
    // Where the next inflated bytes go and how many the current row still needs.
    uint8_t* Next() { return line_.data() + filled_; }
    size_t Wanted() const { return line_.size() - filled_; }

    // Takes count more bytes of the current row; false when the row's filter type is unknown.
    bool Took(size_t count)
    {
        filled_ += count;
        if (filled_ < line_.size())
            return true;
        if (!Unfilter())
            return false;
        Place();
        previous_.swap(line_);
        filled_ = 0;
        if (++row_ >= passHeight_)
            NextPass();
        return true;
    }

private:
    void StartPass()
    {
        const size_t rowBytes = (static_cast<size_t>(passWidth_) * bitsPerPixel_ + 7) / 8;
        line_.assign(rowBytes + 1, 0);
        previous_.assign(rowBytes + 1, 0);
        row_ = 0;
        filled_ = 0;
    }

    void NextPass()
    {
        if (!f_.interlaced) {
            pass_ = 7;
            return;
        }
        while (++pass_ < 7) {
            x0_ = static_cast<uint32_t>(kPassX0[pass_]), y0_ = static_cast<uint32_t>(kPassY0[pass_]);
            dx_ = static_cast<uint32_t>(kPassDx[pass_]), dy_ = static_cast<uint32_t>(kPassDy[pass_]);
            passWidth_ = f_.width > x0_ ? (f_.width - x0_ + dx_ - 1) / dx_ : 0;
            passHeight_ = f_.height > y0_ ? (f_.height - y0_ + dy_ - 1) / dy_ : 0;
            if (passWidth_ != 0 && passHeight_ != 0) {
                StartPass();
                return;
            }
        }
    }

    // Undoes the row's filter in place (byte 0 is the filter type, the previous row's byte 0 unused).
    bool Unfilter()
    {
        uint8_t* row = line_.data() + 1;
        const uint8_t* up = previous_.data() + 1;
        const size_t n = line_.size() - 1, bpp = pixelBytes_;
        switch (line_[0]) {
        case 0:
            break;
        case 1:
            for (size_t i = bpp; i < n; ++i)
                row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
            break;
        case 2:
            for (size_t i = 0; i < n; ++i)
                row[i] = static_cast<uint8_t>(row[i] + up[i]);
            break;
        case 3:
            for (size_t i = 0; i < n; ++i)
                row[i] = static_cast<uint8_t>(row[i] + ((i >= bpp ? row[i - bpp] : 0) + up[i]) / 2);
            break;
        case 4:
            for (size_t i = 0; i < n; ++i)
                row[i] = static_cast<uint8_t>(
                    row[i] + Paeth(i >= bpp ? row[i - bpp] : 0, up[i], i >= bpp ? up[i - bpp] : 0));
            break;
        default:
            return false;
        }
        return true;
    }

    // Sample s of the row as stored (16 bits whole, lower depths unpacked).
    int Raw(size_t s) const
    {
        const uint8_t* row = line_.data() + 1;
        if (f_.depth == 16)
            return row[2 * s] << 8 | row[2 * s + 1];
        if (f_.depth == 8)
            return row[s];
        const size_t bit = s * static_cast<size_t>(f_.depth);
        return (row[bit / 8] >> (8 - f_.depth - static_cast<int>(bit % 8))) & ((1 << f_.depth) - 1);
    }

    // The sample at 8 bits: 16 bits scaled with rounding, lower depths widened to the full range.
    uint8_t Scaled(size_t s) const
    {
        const int v = Raw(s);
        if (f_.depth == 16)
            return static_cast<uint8_t>((v * 255 + 32767) / 65535);
        return static_cast<uint8_t>(f_.depth == 8 ? v : v * 255 / ((1 << f_.depth) - 1));
    }

    // The transparent colour of a grey or RGB picture, matched on the samples as stored. Below 16
    // bits only the stored value's low bits count (a file may set the others), as libpng reads it.
    bool IsTransparentColour(size_t s, int count) const
    {
        if (f_.transparency.size() < static_cast<size_t>(2 * count))
            return false;
        const int mask = f_.depth == 16 ? 0xFFFF : (1 << f_.depth) - 1;
        for (int c = 0; c < count; ++c)
            if (Raw(s + static_cast<size_t>(c)) != ((f_.transparency[2 * static_cast<size_t>(c)] << 8 |
                                                      f_.transparency[2 * static_cast<size_t>(c) + 1]) &
                                                     mask))
                return false;
        return true;
    }

    ArgbPixel Pixel(uint32_t x) const
    {
        const size_t s = static_cast<size_t>(x) * static_cast<size_t>(f_.channels);
        switch (f_.colour) {
        case 0: {
            const uint8_t v = Scaled(s);
            return ArgbPixel(IsTransparentColour(s, 1) ? 0 : 255, v, v, v);
        }
        case 2:
            return ArgbPixel(IsTransparentColour(s, 3) ? 0 : 255, Scaled(s), Scaled(s + 1), Scaled(s + 2));
        case 3: {
            // An index past the palette's end is black, as in libpng.
            const size_t index = static_cast<size_t>(Raw(s));
            const uint8_t alpha = index < f_.transparency.size() ? f_.transparency[index] : 255;
            if (3 * index + 2 >= f_.palette.size())
                return ArgbPixel(alpha, 0, 0, 0);
            return ArgbPixel(alpha, f_.palette[3 * index], f_.palette[3 * index + 1], f_.palette[3 * index + 2]);
        }
        case 4: {
            const uint8_t v = Scaled(s);
            return ArgbPixel(Scaled(s + 1), v, v, v);
        }
        default:
            return ArgbPixel(Scaled(s + 3), Scaled(s), Scaled(s + 1), Scaled(s + 2));
        }
    }

    void Place()
    {
        ArgbPixel* out = f_.interlaced ? held_.pixels.data() + static_cast<size_t>(y0_ + row_ * dy_) * f_.width
                                       : pixels_.data();
        for (uint32_t i = 0; i < passWidth_; ++i)
            out[x0_ + i * dx_] = Pixel(i);
        if (!f_.interlaced)
            sink_->Row(out);
    }

    const Format& f_;
    RowSink* sink_;
    std::vector<ArgbPixel> pixels_;  // the row handed over, without interlacing
    HostImage held_;                 // the whole picture, interlaced
    size_t bitsPerPixel_ = 0;
    size_t pixelBytes_ = 1;
    int pass_ = 0;
    uint32_t x0_ = 0, y0_ = 0, dx_ = 1, dy_ = 1;  // the pass's first pixel and steps
    uint32_t passWidth_ = 0;
    uint32_t passHeight_ = 0;
    uint32_t row_ = 0;
    size_t filled_ = 0;
    std::vector<uint8_t> line_, previous_;  // filter byte and row bytes
};

bool Fail(const char* why, std::string* reason)
{
    *reason = why;
    return false;
}

// The header's fields, refused when PNG does not define them or the module cannot take the size.
bool ReadHeader(const uint8_t* data, uint32_t length, uint64_t fileBytes, Format* f, std::string* reason)
{
    if (length != 13)
        return Fail("the header is damaged", reason);
    f->width = GetBe(data);
    f->height = GetBe(data + 4);
    f->depth = data[8];
    f->colour = data[9];
    f->interlaced = data[12] == 1;
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    f->channels = f->colour >= 0 && f->colour <= 6 ? kChannels[f->colour] : 0;
    const int d = f->depth;
    const bool depthFits = f->colour == 0 ? (d == 1 || d == 2 || d == 4 || d == 8 || d == 16)
                           : f->colour == 3 ? (d == 1 || d == 2 || d == 4 || d == 8)
                                            : (d == 8 || d == 16);
    if (f->channels == 0 || !depthFits)
        return Fail("unknown colour type or bit depth", reason);
    if (data[10] != 0 || data[11] != 0 || data[12] > 1)
        return Fail("unknown compression, filter or interlace method", reason);
    *reason = PictureSizeProblem(f->width, f->height, static_cast<uint32_t>(f->depth * f->channels), fileBytes);
    return reason->empty();
}

// The whole picture at its own size.
class WholePicture final : public RowSink {
public:
    WholePicture(HostImage* image, bool* reduced) : image_(image), reduced_(reduced) {}

    bool Start(const Header& header, std::string*) override
    {
        *reduced_ = header.reduced;
        image_->width = static_cast<int32_t>(header.width);
        image_->height = static_cast<int32_t>(header.height);
        if (!header.interlaced)
            image_->pixels.reserve(static_cast<size_t>(header.width) * header.height);
        return true;
    }
    void Row(const ArgbPixel* row) override
    {
        image_->pixels.insert(image_->pixels.end(), row, row + image_->width);
    }
    void Whole(HostImage&& picture) override { *image_ = std::move(picture); }

private:
    HostImage* image_;
    bool* reduced_;
};

// The picture as a shape takes it: scaled as its rows come when it must be, else whole.
class ShapedPicture final : public RowSink {
public:
    ShapedPicture(const PngShape& shape, HostImage* image, bool* reduced)
        : shape_(shape), image_(image), reduced_(reduced), whole_(image, reduced)
    {
    }

    bool Start(const Header& header, std::string* reason) override
    {
        *reason = PictureScaleProblem(header.width, header.height, header.interlaced, shape_);
        if (!reason->empty())
            return false;
        *reduced_ = header.reduced;
        if (shape_.sizeOnly) {
            image_->width = static_cast<int32_t>(header.width);
            image_->height = static_cast<int32_t>(header.height);
            return false;  // the size is all that is wanted
        }
        if (!ScaledToShape(header.width, header.height, shape_))
            return whole_.Start(header, reason);
        scaler_.emplace(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height), shape_.width,
                        shape_.height, image_);
        return true;
    }
    void Row(const ArgbPixel* row) override
    {
        if (scaler_)
            scaler_->Add(row);
        else
            whole_.Row(row);
    }
    void Whole(HostImage&& picture) override
    {
        if (scaler_)
            RowSink::Whole(std::move(picture));
        else
            whole_.Whole(std::move(picture));
    }

private:
    const PngShape& shape_;
    HostImage* image_;
    bool* reduced_;
    WholePicture whole_;
    std::optional<RowScaler> scaler_;
};

// The width the header declares (bytes 16 to 19 after the signature and the header chunk's start),
// so a picture too wide is refused before it is decoded; 0 when the file is too short to tell.
uint32_t DeclaredWidth(const uint8_t* data, size_t size) { return size < 24 ? 0 : GetBe(data + 16); }

}  // namespace

void RowSink::Whole(HostImage&& picture)
{
    for (int32_t y = 0; y < picture.height; ++y)
        Row(&picture.At(0, y));
}

bool Decode(const uint8_t* data, size_t size, HostImage* image, std::string* reason, bool* reduced)
{
    *image = HostImage();
    *reduced = false;
    WholePicture whole(image, reduced);
    if (Decode(data, size, &whole, reason))
        return true;
    *image = HostImage();
    return false;
}

bool Decode(const uint8_t* data, size_t size, const PngShape& shape, HostImage* image, std::string* reason,
            bool* reduced)
{
    *image = HostImage();
    *reduced = false;
    *reason = PictureWidthProblem(DeclaredWidth(data, size), shape);
    ShapedPicture shaped(shape, image, reduced);
    if (reason->empty() && Decode(data, size, &shaped, reason))
        return true;
    *image = HostImage();
    return false;
}

bool Decode(const uint8_t* data, size_t size, RowSink* sink, std::string* reason)
{
    static constexpr uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        return Fail("not a PNG file", reason);
    Format f;
    z_stream z{};
    bool inflating = false;
    std::unique_ptr<RowDecoder> rows;
    const auto finish = [&](bool ok) {
        if (inflating)
            inflateEnd(&z);
        return ok;
    };
    bool streamEnded = false;
    size_t at = 8;
    for (bool first = true;; first = false) {
        if (size - at < 12)
            return finish(Fail("the file is truncated", reason));
        const uint32_t length = GetBe(data + at);
        if (length > 0x7FFFFFFFu || length > size - at - 12)
            return finish(Fail("the file is truncated", reason));
        const uint8_t* type = data + at + 4;
        const uint8_t* body = data + at + 8;
        at += 12u + length;
        const bool critical = (type[0] & 0x20) == 0;
        if (ChunkCrc(type, length + 4u) != GetBe(body + length)) {
            if (critical)
                return finish(Fail("a chunk is damaged (bad checksum)", reason));
            if (first)
                return finish(Fail("the header is missing or repeated", reason));
            continue;  // a damaged ancillary chunk after the header is skipped
        }
        const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        if (first != isHeader)
            return finish(Fail("the header is missing or repeated", reason));
        if (isHeader) {
            if (!ReadHeader(body, length, size, &f, reason))
                return finish(false);
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // A palette is only needed by palette pictures; elsewhere a damaged one is skipped.
            const bool fits = length % 3 == 0 && length > 0 && length <= 768 && rows == nullptr;
            if (!fits && f.colour == 3)
                return finish(Fail("the palette is damaged", reason));
            if (fits)
                f.palette.assign(body, body + length);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            // Transparency of the right size for the colour type, before the pixels; otherwise skipped.
            const bool fits = f.colour == 0   ? length == 2
                              : f.colour == 2 ? length == 6
                              : f.colour == 3 ? length > 0 && length <= f.palette.size() / 3
                                              : false;
            if (fits && rows == nullptr)
                f.transparency.assign(body, body + length);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (rows == nullptr) {
                if (f.colour == 3 && f.palette.empty())
                    return finish(Fail("the palette is missing", reason));
                reason->clear();
                if (!sink->Start(Header{f.width, f.height, f.interlaced, f.depth == 16}, reason))
                    return finish(reason->empty());
                if (inflateInit(&z) != Z_OK)
                    return finish(Fail("out of memory", reason));
                inflating = true;
                rows = std::make_unique<RowDecoder>(f, sink);
            }
            z.next_in = const_cast<Bytef*>(body);
            z.avail_in = length;
            while (z.avail_in > 0 && !rows->Done() && !streamEnded) {
                const size_t wanted = rows->Wanted();
                z.next_out = rows->Next();
                z.avail_out = static_cast<uInt>(wanted);
                const int code = inflate(&z, Z_NO_FLUSH);
                if (code != Z_OK && code != Z_STREAM_END)
                    return finish(Fail("the picture data is damaged", reason));
                streamEnded = code == Z_STREAM_END;
                if (!rows->Took(wanted - z.avail_out))
                    return finish(Fail("the picture data is damaged (unknown filter)", reason));
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        } else if (critical) {
            return finish(Fail("unknown critical chunk", reason));
        }
    }
    if (rows == nullptr || !rows->Done())
        return finish(Fail("not enough image data", reason));
    rows->Finish();
    return finish(true);
}

bool Encode(const HostImage& image, std::vector<uint8_t>* file, std::string* reason)
{
    std::vector<uint8_t>& out = *file;
    out = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    // Chunk data is written in place after a length and type, and the length and checksum filled in.
    const auto chunkStart = [&out](const char* type) {
        const size_t start = out.size();
        PutBe(out, 0);
        out.insert(out.end(), type, type + 4);
        return start;
    };
    const auto chunkEnd = [&out](size_t start) {
        const uint32_t length = static_cast<uint32_t>(out.size() - start - 8);
        for (int i = 0; i < 4; ++i)
            out[start + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
        PutBe(out, ChunkCrc(&out[start + 4], length + 4u));
    };
    size_t chunk = chunkStart("IHDR");
    PutBe(out, static_cast<uint32_t>(image.width));
    PutBe(out, static_cast<uint32_t>(image.height));
    out.insert(out.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    chunkEnd(chunk);

    z_stream z{};
    if (deflateInit2(&z, kPngZlibLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return Fail("out of memory", reason);
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> line(rowBytes + 1), previous(rowBytes, 0), current(rowBytes);
    constexpr size_t kIdatBytes = 1 << 16;
    chunk = chunkStart("IDAT");
    int code = Z_OK;
    for (int32_t y = 0; y <= image.height && code == Z_OK; ++y) {
        const bool last = y == image.height;
        if (!last) {
            // The row as RGBA, each byte less the one above it (filter "up").
            const ArgbPixel* p = &image.At(0, y);
            for (int32_t x = 0; x < image.width; ++x, ++p) {
                uint8_t* c = &current[4 * static_cast<size_t>(x)];
                c[0] = p->red, c[1] = p->green, c[2] = p->blue, c[3] = p->alpha;
            }
            line[0] = 2;
            for (size_t i = 0; i < rowBytes; ++i)
                line[i + 1] = static_cast<uint8_t>(current[i] - previous[i]);
            previous.swap(current);
        }
        z.next_in = line.data();
        z.avail_in = last ? 0 : static_cast<uInt>(line.size());
        do {
            // Room for a full IDAT chunk of output at the end of the file.
            const size_t used = out.size() - chunk - 8;
            if (used >= kIdatBytes) {
                chunkEnd(chunk);
                chunk = chunkStart("IDAT");
            }
            const size_t room = kIdatBytes - (out.size() - chunk - 8);
            const size_t before = out.size();
            out.resize(before + room);
            z.next_out = out.data() + before;
            z.avail_out = static_cast<uInt>(room);
            code = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.resize(before + room - z.avail_out);
        } while (code == Z_OK && (z.avail_in > 0 || z.avail_out == 0 || (last && code != Z_STREAM_END)));
        if (code == Z_BUF_ERROR)
            code = Z_OK;  // no progress possible without more input: the next row brings it
    }
    deflateEnd(&z);
    if (code != Z_STREAM_END)
        return Fail("compression failed", reason);
    chunkEnd(chunk);
    chunkEnd(chunkStart("IEND"));
    return true;
}

}  // namespace png_codec
