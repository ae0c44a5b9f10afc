#pragma once
// Small PNG files of every kind with the pixels a reader must give for them, worked by hand: 16-bit
// samples scaled as v x 255 / 65535 rounded, low depths widened by repeating their bits, palettes
// and transparent colours through their tables, interlaced files as the plain picture.
#include <string>
#include <vector>

#include "fxhost/png_bytes.h"
#include "image/pixel.h"

struct PngReaderCase {
    const char* name;
    std::string file;
    int32_t width;
    int32_t height;
    std::vector<ArgbPixel> pixels;
    bool reduced;  // 16-bit samples, so the reader says it reduced the depth
};

// An 11 x 9 RGBA picture with a different value in every sample, so every pass lands somewhere
// of its own; odd sizes leave the passes ragged.
inline std::vector<std::vector<uint16_t>> Rgba8Ramp(int width, int height)
{
    std::vector<std::vector<uint16_t>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                rows[static_cast<size_t>(y)].push_back(static_cast<uint16_t>((y * 29 + x * 7 + c * 61) & 0xFF));
    return rows;
}

inline std::vector<ArgbPixel> ArgbOfRgba8(const std::vector<std::vector<uint16_t>>& rows)
{
    std::vector<ArgbPixel> out;
    for (const auto& row : rows)
        for (size_t i = 0; i + 3 < row.size(); i += 4)
            out.emplace_back(static_cast<uint8_t>(row[i + 3]), static_cast<uint8_t>(row[i]),
                             static_cast<uint8_t>(row[i + 1]), static_cast<uint8_t>(row[i + 2]));
    return out;
}

inline std::vector<PngReaderCase> PngReaderCases()
{
    using png_bytes::Chunk;
    using png_bytes::File;
    using png_bytes::Header;
    using png_bytes::Scanlines;
    const auto grey = [](uint8_t v) { return ArgbPixel(255, v, v, v); };
    std::vector<PngReaderCase> cases;
    // 0x8080 = 128 x 257 exactly; 0x00FF rounds up to 1 (its high byte would give 0); 0xFF00 gives
    // 254 (65280 x 255 / 65535 = 254.01; its high byte would give 255).
    cases.push_back({"grey 16", File(Header{3, 1, 16, 0}, Scanlines({{0x8080, 0x00FF, 0xFF00}}, 16)), 3, 1,
                     {grey(128), grey(1), grey(254)}, true});
    cases.push_back({"RGB 16", File(Header{1, 1, 16, 2}, Scanlines({{0x8080, 0x4040, 0xC0C0}}, 16)), 1, 1,
                     {ArgbPixel(255, 128, 64, 192)}, true});
    cases.push_back({"RGBA 16", File(Header{1, 1, 16, 6}, Scanlines({{0x4040, 0x8080, 0xC0C0, 0x8080}}, 16)), 1, 1,
                     {ArgbPixel(128, 64, 128, 192)}, true});
    cases.push_back({"grey + alpha 16", File(Header{1, 1, 16, 4}, Scanlines({{0xFF00, 0x00FF}}, 16)), 1, 1,
                     {ArgbPixel(1, 254, 254, 254)}, true});
    // The transparent grey is matched on all 16 bits: 0x1235 scales to the same 18 but stays opaque
    // (4660 x 255 / 65535 = 18.13, 4661 x 255 / 65535 = 18.14).
    cases.push_back({"grey 16 with a transparent grey",
                     File(Header{2, 1, 16, 0}, Scanlines({{0x1234, 0x1235}}, 16), Chunk("tRNS", std::string("\x12\x34", 2))),
                     2, 1, {ArgbPixel(0, 18, 18, 18), grey(18)}, true});
    cases.push_back({"grey 2", File(Header{4, 1, 2, 0}, Scanlines({{0, 1, 2, 3}}, 2)), 4, 1,
                     {grey(0), grey(85), grey(170), grey(255)}, false});
    cases.push_back({"grey 2 with a transparent grey",
                     File(Header{4, 1, 2, 0}, Scanlines({{0, 1, 2, 3}}, 2), Chunk("tRNS", std::string("\x00\x02", 2))),
                     4, 1, {grey(0), grey(85), ArgbPixel(0, 170, 170, 170), grey(255)}, false});
    // A transparent grey with bits above the depth set (the fuzzer's find): only the low bits count,
    // so 0x8042 in a 2-bit picture makes grey 2 transparent.
    cases.push_back({"grey 2 with high bits in the transparent grey",
                     File(Header{4, 1, 2, 0}, Scanlines({{0, 1, 2, 3}}, 2), Chunk("tRNS", std::string("\x80\x42", 2))),
                     4, 1, {grey(0), grey(85), ArgbPixel(0, 170, 170, 170), grey(255)}, false});
    cases.push_back({"grey 1 across bytes", File(Header{9, 1, 1, 0}, Scanlines({{1, 0, 1, 1, 0, 0, 0, 0, 1}}, 1)), 9, 1,
                     {grey(255), grey(0), grey(255), grey(255), grey(0), grey(0), grey(0), grey(0), grey(255)}, false});
    const std::string palette = Chunk("PLTE", std::string("\x0A\x14\x1E\xFA\x80\x00\x01\x02\x03", 9)) +
                                Chunk("tRNS", std::string("\x00\x7F", 2));
    cases.push_back({"palette 4 with alpha for two entries", File(Header{3, 1, 4, 3}, Scanlines({{2, 0, 1}}, 4), palette),
                     3, 1, {ArgbPixel(255, 1, 2, 3), ArgbPixel(0, 10, 20, 30), ArgbPixel(127, 250, 128, 0)}, false});
    cases.push_back({"RGB 8 with a transparent colour",
                     File(Header{2, 1, 8, 2}, Scanlines({{1, 2, 3, 1, 2, 4}}, 8),
                          Chunk("tRNS", std::string("\x00\x01\x00\x02\x00\x03", 6))),
                     2, 1, {ArgbPixel(0, 1, 2, 3), ArgbPixel(255, 1, 2, 4)}, false});
    const auto ramp = Rgba8Ramp(11, 9);
    cases.push_back({"RGBA 8", File(Header{11, 9, 8, 6}, Scanlines(ramp, 8)), 11, 9, ArgbOfRgba8(ramp), false});
    cases.push_back({"RGBA 8 interlaced", File(Header{11, 9, 8, 6, 1}, png_bytes::Adam7Scanlines(ramp, 4, 8)), 11, 9,
                     ArgbOfRgba8(ramp), false});
    const auto tiny = Rgba8Ramp(3, 2);
    cases.push_back({"RGBA 8 interlaced, passes left empty",
                     File(Header{3, 2, 8, 6, 1}, png_bytes::Adam7Scanlines(tiny, 4, 8)), 3, 2, ArgbOfRgba8(tiny), false});
    // A 5 x 3 interlaced palette picture at 2 bits: index (x + y) % 3.
    std::vector<std::vector<uint16_t>> indexes(3);
    std::vector<ArgbPixel> fromPalette;
    const ArgbPixel entries[3] = {ArgbPixel(0, 10, 20, 30), ArgbPixel(127, 250, 128, 0), ArgbPixel(255, 1, 2, 3)};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            indexes[static_cast<size_t>(y)].push_back(static_cast<uint16_t>((x + y) % 3));
            fromPalette.push_back(entries[(x + y) % 3]);
        }
    cases.push_back({"palette 2 interlaced", File(Header{5, 3, 2, 3, 1}, png_bytes::Adam7Scanlines(indexes, 1, 2), palette),
                     5, 3, fromPalette, false});
    // Filters other than none, by hand: row 0 "sub" (each byte after the first pixel adds the one 4
    // back), row 1 "up" (adds the byte above).
    std::string filtered;
    filtered += std::string("\x01\x0A\x14\x1E\xFF\x01\x01\x01\x00", 9);  // sub: (10,20,30,255), (11,21,31,255)
    filtered += std::string("\x02\x05\x05\x05\x00\xFF\xFF\xFF\x00", 9);  // up: (15,25,35,255), (10,20,30,255)
    cases.push_back({"RGBA 8 with the sub and up filters", File(Header{2, 2, 8, 6}, filtered), 2, 2,
                     {ArgbPixel(255, 10, 20, 30), ArgbPixel(255, 11, 21, 31), ArgbPixel(255, 15, 25, 35),
                      ArgbPixel(255, 10, 20, 30)},
                     false});
    return cases;
}

inline PngReaderCase PngReaderCaseNamed(const std::string& name)
{
    for (PngReaderCase& c : PngReaderCases())
        if (name == c.name)
            return c;
    return {};
}

// Files a reader must refuse, each with the words its message must hold.
struct PngRefusedCase {
    const char* name;
    std::string file;
    std::string reason;
};

inline std::vector<PngRefusedCase> PngRefusedCases()
{
    using png_bytes::Chunk;
    using png_bytes::File;
    using png_bytes::Header;
    const std::string row = png_bytes::Scanlines({{0, 0, 0, 0}}, 8);
    std::vector<PngRefusedCase> cases;
    // A few bytes declaring 32767 x 32767 (4 GB of pixels): no file this small can hold the rows.
    cases.push_back({"32767 x 32767", File(Header{32767, 32767, 8, 6}, row),
                     "the file is too small for a picture of 32767 x 32767"});
    cases.push_back({"8191 x 32767 grey", File(Header{8191, 32767, 8, 0}, row),
                     "the file is too small for a picture of 8191 x 32767"});
    cases.push_back({"32768 wide", File(Header{32768, 1, 8, 6}, row), "picture size 32768 x 1 is not supported"});
    cases.push_back({"32768 rows", File(Header{1, 32768, 8, 6}, row), "picture size 1 x 32768 is not supported"});
    // A chunk declaring 2^31 - 1 bytes in a 44-byte file.
    cases.push_back({"chunk longer than the file",
                     png_bytes::kSignature + png_bytes::HeaderChunk(Header{16, 16, 8, 6}) +
                         Chunk("tEXt", "abc", 0x7FFFFFFF).substr(0, 11),
                     "the file is truncated"});
    cases.push_back({"too few rows", File(Header{1, 2, 8, 6}, row), ""});
    // The header's type in lower case: an ancillary chunk, damaged (its checksum no longer fits), and
    // no header at all.
    std::string headless = File(Header{1, 1, 8, 6}, row);
    headless[12] = 'i';
    cases.push_back({"no header, a damaged ancillary chunk first", headless, ""});
    cases.push_back({"not a PNG", "GIF89a and then some", ""});
    return cases;
}
