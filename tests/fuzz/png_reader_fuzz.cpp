// Fuzzes both PNG readers (libpng's and the zlib codec of the Windows host) on the same bytes: each
// reads a picture or refuses the file with a reason, and where both read one they agree. A picture
// read scaled as it is decoded is the picture read whole, then scaled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "picture_scaler.h"
#include "png_io.h"
#include "win32/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HostImage viaLibpng;
    std::string error;
    const bool libpngRead = ReadPngMemory(data, size, &viaLibpng, &error);
    if (!libpngRead && error.empty())
        std::abort();
    if (libpngRead) {
        PngShape shape;  // smaller across, larger down
        shape.width = (viaLibpng.width + 2) / 3;
        shape.height = viaLibpng.height < 64 ? viaLibpng.height * 3 / 2 + 1 : viaLibpng.height / 2;
        HostImage scaled;
        if (!ReadPngMemory(data, size, &scaled, &error, nullptr, shape) ||
            scaled.pixels != ScaleImage(viaLibpng, shape.width, shape.height).pixels)
            std::abort();
    }
    HostImage viaCodec;
    std::string reason;
    bool reduced = false;
    const bool codecRead = png_codec::Decode(data, size, &viaCodec, &reason, &reduced);
    if (!codecRead && reason.empty())
        std::abort();
    if (libpngRead && codecRead &&
        (viaLibpng.width != viaCodec.width || viaLibpng.height != viaCodec.height ||
         viaLibpng.pixels != viaCodec.pixels))
        std::abort();
    // Read scaled as it is decoded, it is the picture read whole, then scaled (one interlaced and too
    // large to hold whole is refused instead).
    if (codecRead && viaCodec.pixels.size() * sizeof(ArgbPixel) <= kMaxWholeDecodeBytes) {
        PngShape shape;  // larger across, smaller down
        shape.width = viaCodec.width < 64 ? viaCodec.width * 3 / 2 + 1 : viaCodec.width / 2;
        shape.height = (viaCodec.height + 2) / 3;
        HostImage scaled;
        if (!png_codec::Decode(data, size, shape, &scaled, &reason, &reduced) ||
            scaled.pixels != ScaleImage(viaCodec, shape.width, shape.height).pixels)
            std::abort();
    }
    return 0;
}
