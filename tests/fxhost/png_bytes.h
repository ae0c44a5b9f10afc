#pragma once
// PNG files built byte by byte for the reader tests: any header, rows of samples packed at any
// depth, optionally in the seven interlace passes, and extra or damaged chunks.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace png_bytes {

inline void PutBe32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = at; i < at + 4 && i < bytes.size(); ++i)
        v = (v << 8) | static_cast<uint8_t>(bytes[i]);
    return v;
}

// One chunk; declaredLength, when given, is written instead of the data's true length.
inline std::string Chunk(const char* type, const std::string& data, int64_t declaredLength = -1)
{
    std::string out;
    PutBe32(out, declaredLength >= 0 ? static_cast<uint32_t>(declaredLength) : static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBe32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

inline const std::string kSignature = std::string("\x89PNG\r\n\x1a\n", 8);

struct Header {
    uint32_t width = 1;
    uint32_t height = 1;
    uint8_t depth = 8;
    uint8_t colour = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    uint8_t interlace = 0;
};

inline std::string HeaderChunk(const Header& h)
{
    std::string data;
    PutBe32(data, h.width);
    PutBe32(data, h.height);
    data += static_cast<char>(h.depth);
    data += static_cast<char>(h.colour);
    data += std::string(2, '\0');
    data += static_cast<char>(h.interlace);
    return Chunk("IHDR", data);
}

// A whole file: signature, header, the extra chunks (PLTE, tRNS...), the scanlines deflated in one
// IDAT, and the end.
inline std::string File(const Header& h, const std::string& scanlines, const std::string& extra = "")
{
    uLongf size = compressBound(static_cast<uLong>(scanlines.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(scanlines.data()),
             static_cast<uLong>(scanlines.size()));
    z.resize(size);
    return kSignature + HeaderChunk(h) + extra + Chunk("IDAT", z) + Chunk("IEND", "");
}

// A file whose scanlines (each with its filter byte) row(y) gives, deflated as they are made: a large
// picture needs no buffer of its size.
template <typename RowFn>
std::string StreamedFile(const Header& h, RowFn row, const std::string& extra = "")
{
    z_stream z{};
    deflateInit(&z, 9);
    std::string out;
    char buffer[65536];
    auto pump = [&](int flush) {
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (uint32_t y = 0; y < h.height; ++y) {
        std::string line = row(y);
        z.next_in = reinterpret_cast<Bytef*>(line.data());
        z.avail_in = static_cast<uInt>(line.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    deflateEnd(&z);
    return kSignature + HeaderChunk(h) + extra + Chunk("IDAT", out) + Chunk("IEND", "");
}

// Samples packed at the depth (below 8 bits the first sample in the high bits, 16 bits big-endian),
// after a filter byte of 0.
inline std::string PackRow(const std::vector<uint16_t>& samples, int depth)
{
    std::string row(1, '\0');
    if (depth == 16) {
        for (const uint16_t s : samples) {
            row += static_cast<char>(s >> 8);
            row += static_cast<char>(s & 0xFF);
        }
        return row;
    }
    if (depth == 8) {
        for (const uint16_t s : samples)
            row += static_cast<char>(s);
        return row;
    }
    int bit = 8;
    for (const uint16_t s : samples) {
        if (bit == 8) {
            row += '\0';
            bit = 0;
        }
        bit += depth;
        row.back() = static_cast<char>(static_cast<uint8_t>(row.back()) | (s << (8 - bit)));
    }
    return row;
}

// Rows of samples (channels per pixel) as plain scanlines.
inline std::string Scanlines(const std::vector<std::vector<uint16_t>>& rows, int depth)
{
    std::string out;
    for (const auto& row : rows)
        out += PackRow(row, depth);
    return out;
}

// The same rows as the seven interlace passes: pass p takes every dx-th pixel from x0 of every
// dy-th row from y0; a pass with no pixels has no scanlines.
inline std::string Adam7Scanlines(const std::vector<std::vector<uint16_t>>& rows, int channels, int depth)
{
    static constexpr int kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kY0[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
    const int height = static_cast<int>(rows.size());
    const int width = height > 0 ? static_cast<int>(rows[0].size()) / channels : 0;
    std::string out;
    for (int p = 0; p < 7; ++p) {
        if (kX0[p] >= width)
            continue;
        for (int y = kY0[p]; y < height; y += kDy[p]) {
            std::vector<uint16_t> pass;
            for (int x = kX0[p]; x < width; x += kDx[p])
                for (int c = 0; c < channels; ++c)
                    pass.push_back(rows[static_cast<size_t>(y)][static_cast<size_t>(x * channels + c)]);
            out += PackRow(pass, depth);
        }
    }
    return out;
}

}  // namespace png_bytes
