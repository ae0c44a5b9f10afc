// PNG files for the Windows host: the file read whole, decoded (scaled as it is decoded) and encoded by
// png_codec over zlib.
#include "png_io.h"

#include <fstream>

#include "win32/png_codec.h"
#include "win32/win32_files.h"
#include "win32/win32_system.h"

// The decoder writes its bare reason straight into error, since there is no path to put before it
// as ReadPng does.
bool ReadPngMemory(const uint8_t* data, size_t size, HostImage* image, std::string* error, std::string* note,
                   const PngShape& shape)
{
    bool reduced = false;
    if (!png_codec::Decode(data, size, shape, image, error, &reduced))
        return false;
    // note is optional and is written only for 16-bit samples; otherwise it keeps whatever the
    // caller had in it.
    if (reduced && note != nullptr)
        *note = DepthReducedNote("the picture");
    return true;
}

bool ReadPng(const std::string& path, HostImage* image, std::string* error, std::string* note, const PngShape& shape)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would be
    // reported as a folder; instead it falls through to the open below.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *error = "cannot read " + path + ": it is a folder";
        return false;
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        *error = "cannot read " + path + ": cannot open the file";
        return false;
    }
    // Opening with ate puts the position at the end, so tellg gives the size; seekg must then
    // rewind before the read.
    const std::streamoff size = file.tellg();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    file.seekg(0);
    // A short read sets failbit and is refused here, while an empty file passes with zero bytes
    // and goes on to Decode.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        *error = "cannot read " + path + ": the file cannot be read";
        return false;
    }
    bool reduced = false;
    std::string reason;
    if (!png_codec::Decode(bytes.data(), bytes.size(), shape, image, &reason, &reduced)) {
        *error = "cannot read " + path + ": " + reason;
        return false;
    }
    if (reduced && note != nullptr)
        *note = DepthReducedNote(path);
    return true;
}

// Nothing is written to disk here: path serves only the messages, and StoreFile does the writing.
bool EncodePng(const std::string& path, const HostImage& image, std::vector<uint8_t>* bytes, std::string* error)
{
    bytes->clear();
    if (image.width <= 0 || image.height <= 0) {
        *error = "cannot write " + path + ": the picture is empty";
        return false;
    }
    std::string reason;
    if (!png_codec::Encode(image, bytes, &reason)) {
        *error = "cannot write " + path + ": " + reason;
        return false;
    }
    return true;
}

bool StoreFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    return WriteFileReplacing(path, bytes, error);
}
