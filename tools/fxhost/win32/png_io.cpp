// PNG files for the Windows host: the file read whole, decoded and encoded by png_codec over zlib.
#include "png_io.h"

#include <fstream>

#include "win32/png_codec.h"
#include "win32/win32_files.h"

bool ReadPngMemory(const uint8_t* data, size_t size, HostImage* image, std::string* error, std::string* note)
{
    bool reduced = false;
    if (!png_codec::Decode(data, size, image, error, &reduced))
        return false;
    if (reduced && note != nullptr)
        *note = DepthReducedNote("the picture");
    return true;
}

bool ReadPng(const std::string& path, HostImage* image, std::string* error, std::string* note)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        *error = "cannot read " + path + ": cannot open the file";
        return false;
    }
    const std::streamoff size = file.tellg();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        *error = "cannot read " + path + ": the file cannot be read";
        return false;
    }
    bool reduced = false;
    std::string reason;
    if (!png_codec::Decode(bytes.data(), bytes.size(), image, &reason, &reduced)) {
        *error = "cannot read " + path + ": " + reason;
        return false;
    }
    if (reduced && note != nullptr)
        *note = DepthReducedNote(path);
    return true;
}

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
