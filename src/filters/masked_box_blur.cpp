#include "filters/masked_box_blur.h"

#include "filters/box_blur.h"
#include "filters/channel_planes.h"
#include "filters/mask_row_processor.h"
#include "host/host_services.h"
#include "image/tqx_world.h"

bool MaskedBoxBlur(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                   int32_t radiusH, int32_t radiusV, SelectrixSettings settings, float mix,
                   uint8_t interlaced, int32_t applyChannels, TQXWorld* lentTemporary)
{
    if (source == nullptr || destination == nullptr || source->pixels == nullptr ||
        destination->pixels == nullptr)
        return true;
    Rect bounds;
    source->GetBounds(bounds);
    const bool lent = lentTemporary != nullptr && lentTemporary->pixels != nullptr &&
                      lentTemporary != source && lentTemporary != destination &&
                      lentTemporary->width >= source->width && lentTemporary->height >= source->height;
    // Images of one size blur in one go, without a temporary image.
    const bool oneGo =
        source != destination && source->width == destination->width && source->height == destination->height;
    TQXWorld temporary;
    if (!oneGo) {
        if (lent)
            // Cut to the source's size: the column pass then reads only rows the row pass wrote,
            // also when the destination is larger than the source.
            temporary.Wrap(source->width, source->height, lentTemporary->rowBytes, lentTemporary->pixels, 0);
        else
            temporary.Allocate(bounds);
        // Whatever fails below, the destination gets the unblurred source rather than stale bytes,
        // and the caller hears that it is not the blur.
        if (temporary.pixels == nullptr) {
            source->CopyTo(*destination);
            return false;
        }
    }
    SelectrixMask mask(interlaced, settings, source);
    if (!mask.ok) {
        source->CopyTo(*destination);
        return false;
    }
    MaskRowProcessor processor(source, destination, maskImage, mix, static_cast<int16_t>(RowMode::Processed),
                               &mask, applyChannels == 2 ? 1 : 0, &temporary, radiusH, radiusV);
    if (!processor.ready) {
        source->CopyTo(*destination);
        return false;
    }
    if (radiusH == 0 && radiusV == 0) {
        source->CopyTo(*destination);
        return true;
    }
    WorkerPool* pool = host != nullptr ? host->ownPool : nullptr;
    // The temporary serves images of different sizes.
    if (!oneGo || !BoxBlurRowsThenColumns(source, destination, radiusH, radiusV, pool)) {
        if ((radiusH & 255) == 0)
            BoxBlurRows(&temporary, source, radiusH >> 8, pool);
        else
            BoxBlurRowsFractional(&temporary, source, (radiusH >> 8) + 1, radiusH & 255, pool);
        if ((radiusV & 255) == 0)
            BoxBlurColumns(&temporary, destination, radiusV >> 8, pool);
        else
            BoxBlurColumnsFractional(&temporary, destination, (radiusV >> 8) + 1, radiusV & 255, pool);
    }

    if (mask.softWeights || mix > 0.0f)
        processor.RunMaskedRows(host);
    else
        processor.RunHardMaskedRows(host);

    if (applyChannels != 0) {
        ChannelPlanes planes;
        planes.source = source;
        planes.output = destination;
        planes.maskSource = maskImage;
        planes.filterChannels = 0;
        planes.count = destination->width;
        planes.RestoreChannels(applyChannels);
    }
    return true;
}
