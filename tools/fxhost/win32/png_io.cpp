// PNG files for the Windows host, which has no PNG library: a small reader (any colour type and
// depth, not interlaced) over its own inflate, and a writer of uncompressed (stored) deflate blocks.
#include "png_io.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "win32/win32_files.h"

namespace {

uint32_t CrcOf(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t GetBe(const uint8_t* at) { return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]; }

void PutBe(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// ---- inflate (RFC 1951) ---------------------------------------------------------------------

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Bits(int count, uint32_t* value)
    {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            if (pos_ >= size_)
                return false;
            v |= uint32_t((data_[pos_] >> bit_) & 1) << i;
            if (++bit_ == 8) {
                bit_ = 0;
                ++pos_;
            }
        }
        *value = v;
        return true;
    }
    void AlignToByte()
    {
        if (bit_ != 0) {
            bit_ = 0;
            ++pos_;
        }
    }
    bool Bytes(size_t count, std::vector<uint8_t>* out)
    {
        if (pos_ + count > size_)
            return false;
        out->insert(out->end(), data_ + pos_, data_ + pos_ + count);
        pos_ += count;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    int bit_ = 0;
};

// A canonical Huffman code: counts per length and the symbols in code order.
struct Huffman {
    uint16_t counts[16] = {};
    std::vector<uint16_t> symbols;

    bool Build(const uint8_t* lengths, int n)
    {
        std::memset(counts, 0, sizeof(counts));
        for (int i = 0; i < n; ++i)
            ++counts[lengths[i]];
        counts[0] = 0;
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left <<= 1;
            left -= counts[len];
            if (left < 0)
                return false;  // over-subscribed
        }
        uint16_t offsets[16] = {};
        for (int len = 1; len < 15; ++len)
            offsets[len + 1] = static_cast<uint16_t>(offsets[len] + counts[len]);
        symbols.assign(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i)
            if (lengths[i] != 0)
                symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
        return true;
    }

    bool Decode(BitReader& in, int* symbol) const
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            uint32_t bit = 0;
            if (!in.Bits(1, &bit))
                return false;
            code |= static_cast<int>(bit);
            const int count = counts[len];
            if (code - count < first) {
                *symbol = symbols[static_cast<size_t>(index + (code - first))];
                return true;
            }
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return false;
    }
};

constexpr uint16_t kLengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                      35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool InflateBlock(BitReader& in, const Huffman& lit, const Huffman& dist, std::vector<uint8_t>* out, size_t limit)
{
    for (;;) {
        int symbol = 0;
        if (!lit.Decode(in, &symbol))
            return false;
        if (symbol < 256) {
            out->push_back(static_cast<uint8_t>(symbol));
        } else if (symbol == 256) {
            return true;
        } else {
            symbol -= 257;
            if (symbol >= 29)
                return false;
            uint32_t extra = 0;
            if (!in.Bits(kLengthExtra[symbol], &extra))
                return false;
            const size_t length = kLengthBase[symbol] + extra;
            int d = 0;
            if (!dist.Decode(in, &d) || d >= 30 || !in.Bits(kDistExtra[d], &extra))
                return false;
            const size_t distance = kDistBase[d] + extra;
            if (distance > out->size())
                return false;
            for (size_t i = 0; i < length; ++i)
                out->push_back((*out)[out->size() - distance]);
        }
        if (out->size() > limit)
            return false;
    }
}

bool Inflate(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out)
{
    if (size < 2 || (data[0] & 0x0F) != 8 || ((data[0] << 8) | data[1]) % 31 != 0 || (data[1] & 0x20) != 0)
        return false;  // not a zlib stream of deflate without a preset dictionary
    BitReader in(data + 2, size - 2);
    uint32_t last = 0;
    do {
        uint32_t type = 0;
        if (!in.Bits(1, &last) || !in.Bits(2, &type))
            return false;
        if (type == 0) {
            in.AlignToByte();
            std::vector<uint8_t> header;
            if (!in.Bytes(4, &header))
                return false;
            const uint32_t len = header[0] | header[1] << 8;
            const uint32_t nlen = header[2] | header[3] << 8;
            if ((len ^ 0xFFFFu) != nlen || !in.Bytes(len, out))
                return false;
        } else if (type == 1 || type == 2) {
            uint8_t lengths[320] = {};
            Huffman lit, dist;
            uint32_t nlit = 288, ndist = 30;
            if (type == 1) {
                for (int i = 0; i < 288; ++i)
                    lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
                for (int i = 0; i < 30; ++i)
                    lengths[288 + i] = 5;
            } else {
                uint32_t hlit = 0, hdist = 0, hclen = 0;
                if (!in.Bits(5, &hlit) || !in.Bits(5, &hdist) || !in.Bits(4, &hclen))
                    return false;
                nlit = hlit + 257;
                ndist = hdist + 1;
                static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
                uint8_t codeLengths[19] = {};
                for (uint32_t i = 0; i < hclen + 4; ++i) {
                    uint32_t v = 0;
                    if (!in.Bits(3, &v))
                        return false;
                    codeLengths[kOrder[i]] = static_cast<uint8_t>(v);
                }
                Huffman lengthCode;
                if (!lengthCode.Build(codeLengths, 19))
                    return false;
                uint32_t n = 0;
                while (n < nlit + ndist) {
                    int symbol = 0;
                    if (!lengthCode.Decode(in, &symbol))
                        return false;
                    uint32_t repeat = 0, extra = 0;
                    uint8_t value = 0;
                    if (symbol < 16) {
                        lengths[n++] = static_cast<uint8_t>(symbol);
                        continue;
                    } else if (symbol == 16) {
                        if (n == 0 || !in.Bits(2, &extra))
                            return false;
                        value = lengths[n - 1];
                        repeat = 3 + extra;
                    } else if (symbol == 17) {
                        if (!in.Bits(3, &extra))
                            return false;
                        repeat = 3 + extra;
                    } else {
                        if (!in.Bits(7, &extra))
                            return false;
                        repeat = 11 + extra;
                    }
                    if (n + repeat > nlit + ndist)
                        return false;
                    while (repeat-- > 0)
                        lengths[n++] = value;
                }
            }
            if (!lit.Build(lengths, static_cast<int>(nlit)) || !dist.Build(lengths + nlit, static_cast<int>(ndist)))
                return false;
            if (!InflateBlock(in, lit, dist, out, limit))
                return false;
        } else {
            return false;
        }
        if (out->size() > limit)
            return false;
    } while (last == 0);
    return true;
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

bool Fail(const std::string& path, const char* reason, std::string* error)
{
    *error = "cannot read " + path + ": " + reason;
    return false;
}

}  // namespace

bool ReadPng(const std::string& path, HostImage* image, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Fail(path, "cannot open the file", error);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    static constexpr uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return Fail(path, "not a PNG file", error);

    uint32_t width = 0, height = 0;
    int depth = 0, colourType = -1, interlace = 0;
    std::vector<uint8_t> palette, transparency, compressed;
    size_t at = 8;
    bool ended = false;
    while (!ended) {
        if (at + 12 > bytes.size())
            return Fail(path, "the file is truncated", error);
        const uint32_t length = GetBe(&bytes[at]);
        if (length > bytes.size() - at - 12)
            return Fail(path, "the file is truncated", error);
        const uint8_t* type = &bytes[at + 4];
        const uint8_t* data = &bytes[at + 8];
        if (CrcOf(type, length + 4u) != GetBe(data + length))
            return Fail(path, "a chunk is damaged (bad checksum)", error);
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            width = GetBe(data);
            height = GetBe(data + 4);
            depth = data[8];
            colourType = data[9];
            interlace = data[12];
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            palette.assign(data, data + length);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            transparency.assign(data, data + length);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        at += 12u + length;
    }
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    if (colourType < 0 || colourType > 6 || kChannels[colourType] == 0)
        return Fail(path, "unknown colour type", error);
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return Fail(path, "unknown bit depth", error);
    if (interlace != 0)
        return Fail(path, "interlaced pictures are not supported", error);
    if (width == 0 || height == 0 || width > 32767 || height > 32767)
        return Fail(path, "the picture size is out of range", error);
    const int channels = kChannels[colourType];
    const size_t bitsPerPixel = static_cast<size_t>(channels * depth);
    const size_t rowBytes = (width * bitsPerPixel + 7) / 8;
    const size_t pixelBytes = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
    const size_t expected = (rowBytes + 1) * height;
    std::vector<uint8_t> raw;
    if (!Inflate(compressed.data(), compressed.size(), expected, &raw) || raw.size() < expected)
        return Fail(path, "the picture data is damaged", error);

    std::vector<uint8_t> previous(rowBytes, 0), row(rowBytes, 0);
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->pixels.assign(static_cast<size_t>(width) * height, ArgbPixel(0, 0, 0, 0));
    const int maxValue = (1 << depth) - 1;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* line = &raw[y * (rowBytes + 1)];
        const uint8_t filter = line[0];
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int b = previous[i];
            const int c = i >= pixelBytes ? previous[i - pixelBytes] : 0;
            int v = line[1 + i];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: v += Paeth(a, b, c); break;
            default: return Fail(path, "the picture data is damaged", error);
            }
            row[i] = static_cast<uint8_t>(v);
        }
        // Sample s of the row, scaled to 8 bits (palette indexes stay as they are).
        const auto sample = [&](size_t s, bool scale) -> int {
            if (depth == 16)
                return row[2 * s];
            if (depth == 8)
                return row[s];
            const size_t bit = s * static_cast<size_t>(depth);
            const int v = (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & maxValue;
            return scale ? v * 255 / maxValue : v;
        };
        const auto rawSample = [&](size_t s) -> int {
            if (depth == 16)
                return row[2 * s] << 8 | row[2 * s + 1];
            return sample(s, false);
        };
        for (uint32_t x = 0; x < width; ++x) {
            int r = 0, g = 0, bl = 0, alpha = 255;
            const size_t s = static_cast<size_t>(x) * static_cast<size_t>(channels);
            switch (colourType) {
            case 0:
                r = g = bl = sample(s, true);
                if (transparency.size() >= 2 && rawSample(s) == (transparency[0] << 8 | transparency[1]))
                    alpha = 0;
                break;
            case 2:
                r = sample(s, true), g = sample(s + 1, true), bl = sample(s + 2, true);
                if (transparency.size() >= 6 && rawSample(s) == (transparency[0] << 8 | transparency[1]) &&
                    rawSample(s + 1) == (transparency[2] << 8 | transparency[3]) &&
                    rawSample(s + 2) == (transparency[4] << 8 | transparency[5]))
                    alpha = 0;
                break;
            case 3: {
                const int index = sample(s, false);
                if (static_cast<size_t>(index) * 3 + 2 >= palette.size())
                    return Fail(path, "a palette index is out of range", error);
                r = palette[3 * static_cast<size_t>(index)], g = palette[3 * static_cast<size_t>(index) + 1],
                bl = palette[3 * static_cast<size_t>(index) + 2];
                if (static_cast<size_t>(index) < transparency.size())
                    alpha = transparency[static_cast<size_t>(index)];
                break;
            }
            case 4:
                r = g = bl = sample(s, true);
                alpha = sample(s + 1, true);
                break;
            default:
                r = sample(s, true), g = sample(s + 1, true), bl = sample(s + 2, true), alpha = sample(s + 3, true);
                break;
            }
            image->At(static_cast<int32_t>(x), static_cast<int32_t>(y)) =
                ArgbPixel(static_cast<uint8_t>(alpha), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                          static_cast<uint8_t>(bl));
        }
        previous.swap(row);
    }
    return true;
}

bool WritePng(const std::string& path, const HostImage& image, std::string* error)
{
    if (image.width <= 0 || image.height <= 0) {
        *error = "cannot write " + path + ": the picture is empty";
        return false;
    }
    // The rows with filter 0, in stored deflate blocks.
    std::vector<uint8_t> raw;
    raw.reserve((static_cast<size_t>(image.width) * 4 + 1) * static_cast<size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        raw.push_back(0);
        for (int32_t x = 0; x < image.width; ++x) {
            const ArgbPixel& p = image.At(x, y);
            raw.push_back(p.red);
            raw.push_back(p.green);
            raw.push_back(p.blue);
            raw.push_back(p.alpha);
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t done = 0;
    do {
        const size_t n = raw.size() - done < 65535 ? raw.size() - done : 65535;
        z.push_back(done + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n & 0xFF));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n & 0xFF));
        z.push_back(static_cast<uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(done), raw.begin() + static_cast<std::ptrdiff_t>(done + n));
        done += n;
    } while (done < raw.size());
    uint32_t s1 = 1, s2 = 0;
    for (const uint8_t b : raw) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    PutBe(z, s2 << 16 | s1);

    std::vector<uint8_t> out = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    const auto chunk = [&out](const char* type, const std::vector<uint8_t>& data) {
        PutBe(out, static_cast<uint32_t>(data.size()));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        PutBe(out, CrcOf(&out[start], data.size() + 4));
    };
    std::vector<uint8_t> header;
    PutBe(header, static_cast<uint32_t>(image.width));
    PutBe(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", {});
    return WriteFileReplacing(path, out, error);
}
