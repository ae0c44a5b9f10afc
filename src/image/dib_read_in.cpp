// Reading a packed bitmap's picture into a world, scaled to the world's bounds through the
// polygon mapper when the sizes differ.
#include <cstdint>

#include "host/host_services.h"
#include "host/messages.h"
#include "image/dib_buffer.h"
#include "image/mapper_pixels.h"
#include "image/polygon_mapper.h"
#include "image/tqx_world.h"

void TQXWorld::ReadDib(HostServices* services, DibBuffer& source)
{
    Rect bounds;
    GetBounds(bounds);
    const bool sameSize = source.rect == bounds;
    TQXWorld temporary;
    TQXWorld* target = this;
    if (!sameSize) {
        target = &temporary;
        if (!temporary.Resize(source.rect) || temporary.pixels == nullptr) {
            if (services != nullptr) services->lastError = -108;
            AlertOutOfMemory();
        }
    }
    // The bitmap's rows are stored bottom row first; its top row goes to the world's top row.
    if (target->pixels != nullptr)
        for (int y = 0; y < target->height; ++y)
            source.ReadRow(static_cast<int16_t>(target->height - 1 - y), RowAt(*target, y), target->width);
    if (target == &temporary) {
        FillRect(bounds, ClearPixel);
        // The whole temporary world is the source: the bitmap's rect may lie anywhere after a
        // reshape, but its picture starts at the temporary's row and column 0.
        Rect sourceBounds;
        temporary.GetBounds(sourceBounds);
        MapPoint sourceQuad[4];
        MapPoint destinationQuad[4];
        RectToCorners(sourceBounds, sourceQuad);
        RectToCorners(bounds, destinationQuad);
        const int16_t quality =
            static_cast<int16_t>(services != nullptr ? services->GetQualityLevel() : kQuadMapArea);
        MapQuad(services, &temporary, sourceQuad, destinationQuad, 255, kPixelWriteCopy, 0, 0, BlackPixel,
                nullptr, nullptr, quality);
    }
}
