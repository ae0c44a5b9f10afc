#include "image/layer_world.h"

#include <cstdint>

#include "host/effect_base.h"

LayerWorld::LayerWorld(EffectBase* owner, int16_t paramIndex, int16_t height, int16_t width) : effect(owner)
{
    status = MakeTQXWorld(paramIndex, height, width);
}

LayerWorld::LayerWorld(EffectBase* owner, HostWorld* buffer, int copy) : effect(owner)
{
    makePrivateCopy = copy == 1 ? 1 : 0;
    status = WrapHostWorld(buffer);
}

LayerWorld::~LayerWorld()
{
    HostInData* in = effect != nullptr ? effect->inData : nullptr;
    // Also a checkout that gave no pixels holds the parameter and is returned.
    if (mustCheckIn && in != nullptr && in->checkin_param != nullptr)
        in->checkin_param(in->effect_ref, &paramDef);
    mustCheckIn = 0;
    checkedOut = 0;
    if (ownsPrivateWorld && in != nullptr && in->utils != nullptr && in->utils->dispose_world != nullptr)
        in->utils->dispose_world(in->effect_ref, &privateWorld);
    ownsPrivateWorld = 0;
    world.Free();
}

int32_t LayerWorld::ViewHostWorld(const HostWorld& host)
{
    // The view's row steps are 16-bit: refuse what they cannot reach rather than wrap truncated
    // geometry over the host's buffer.
    const int64_t absRowBytes = host.rowbytes < 0 ? -static_cast<int64_t>(host.rowbytes) : host.rowbytes;
    const auto rowBytes = static_cast<int32_t>(absRowBytes > INT32_MAX ? INT32_MAX : absRowBytes);
    if (!FitsWorldLimits(host.width, host.height, rowBytes, 0) || host.height < 0) {
        world.Free();
        if (effect != nullptr)
            effect->ShowMessage(kLayerTooLargeMessage, static_cast<int16_t>(kLayerErrBadLayer));
        return kLayerErrBadLayer;
    }
    auto* data = reinterpret_cast<uint8_t*>(host.data);
    const auto width = static_cast<int16_t>(host.width);
    const auto height = static_cast<int16_t>(host.height);
    if (host.rowbytes >= 0 || height == 0) {
        world.Wrap(width, height, rowBytes, data, 0);
    } else {
        // Negative row bytes: the host's first row is the top one and later rows lie lower in
        // memory, which is bottom-up storage starting at the last row.
        uint8_t* const lastRow = data + static_cast<intptr_t>(height - 1) * host.rowbytes;
        world.Wrap(width, static_cast<int16_t>(-height), rowBytes, lastRow, 0);
    }
    return 0;
}

int32_t LayerWorld::WrapHostWorld(HostWorld* buffer)
{
    if (buffer == nullptr || buffer->data == nullptr) return kLayerErrBadLayer;
    if (makePrivateCopy == 0) return ViewHostWorld(*buffer);

    HostInData* in = effect != nullptr ? effect->inData : nullptr;
    if (in == nullptr || in->utils == nullptr || in->utils->new_world == nullptr ||
        in->utils->copy == nullptr)
        return kLayerErrNoPrivateBuffer;
    if (in->utils->new_world(in->effect_ref, buffer->width, buffer->height, 0, &privateWorld) != 0)
        return kLayerErrNoPrivateBuffer;
    ownsPrivateWorld = 1;
    const int32_t copied = in->utils->copy(in->effect_ref, buffer, &privateWorld, nullptr, nullptr);
    if (copied != 0) return copied;
    return ViewHostWorld(privateWorld);
}

int32_t LayerWorld::MakeTQXWorld(int16_t paramIndex, int16_t height, int16_t width)
{
    if (checkedOut || mustCheckIn) {
        // A second checkout would overwrite the definition that the first must return.
        if (effect != nullptr)
            effect->ShowMessage(kDoublyCheckedOutMessage, static_cast<int16_t>(kLayerErrBadLayer));
        return kLayerErrBadLayer;
    }
    HostInData* in = effect != nullptr ? effect->inData : nullptr;
    if (in == nullptr || in->checkout_param == nullptr) return kLayerErrBadLayer;
    const int32_t result = in->checkout_param(in->effect_ref, paramIndex, in->current_time, in->time_step,
                                              in->time_scale, &paramDef);
    if (result != 0) return result;
    mustCheckIn = 1;
    if (paramDef.u.ld.data == nullptr)
        return 0;  // no layer chosen: the view stays empty and the layer counts as absent

    HostWorld layer = paramDef.u.ld;
    checkedOut = 1;
    const bool sameSize = (layer.height == height && layer.width == width) || height == 0 || width == 0;
    if (makePrivateCopy == 0 && sameSize) return WrapHostWorld(&layer);

    makePrivateCopy = 1;
    const int32_t wantWidth = width != 0 ? width : layer.width;
    const int32_t wantHeight = height != 0 ? height : layer.height;
    if (in->utils == nullptr || in->utils->new_world == nullptr || in->utils->copy == nullptr ||
        in->utils->new_world(in->effect_ref, wantWidth, wantHeight, 0, &privateWorld) != 0)
        return kLayerErrNoPrivateBuffer;
    ownsPrivateWorld = 1;
    const int32_t copied = in->utils->copy(in->effect_ref, &layer, &privateWorld, nullptr, nullptr);
    if (copied != 0) return copied;
    return ViewHostWorld(privateWorld);
}
