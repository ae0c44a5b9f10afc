// The light effect's render: reads the parameters once, checks out the gel/matte and mask layers,
// builds and prepares the two masks, then shows the chosen pixels, copies the input when the light
// would change nothing, or renders the band light.
#include <iterator>
#include <memory>
#include <utility>

#include "composite/hsl_color.h"
#include "effect/band_light.h"
#include "effect/band_light_effect.h"
#include "effect/light_math.h"
#include "effect/light_params.h"
#include "host/host_services.h"
#include "host_records.h"
#include "image/layer_world.h"
#include "image/tqx_world.h"
#include "params/checkbox_param.h"
#include "params/color_param.h"
#include "params/param_base.h"
#include "params/point_param.h"
#include "params/popup_param.h"
#include "select/selectrix_mask.h"

namespace {


// "Make Mask From" item (0-based) to the mask kind; an item the popup cannot give selects everything.
int32_t MaskKindOfItem(uint8_t item)
{
    static constexpr int32_t kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17};
    return item < std::size(kKinds) ? kKinds[item] : 0;
}

float Slider(EffectBase& effect, int16_t index) { return effect.GetParam(index)->GetFloat(); }
bool Checkbox(EffectBase& effect, int16_t index) { return effect.GetParam(index)->GetBool(); }
uint8_t PopupItem(EffectBase& effect, int16_t index)
{
    return static_cast<PopupParam*>(effect.GetParam(index))->GetIndex();
}
ArgbPixel Colour(EffectBase& effect, int16_t index)
{
    ArgbPixel colour;
    static_cast<ColorParam*>(effect.GetParam(index))->GetColor(colour);
    return colour;
}
PointParam& Point(EffectBase& effect, int16_t index) { return *static_cast<PointParam*>(effect.GetParam(index)); }

// A layer counts only when its checkout gave pixels; otherwise the input stands in.
TQXWorld* LayerOrInput(const std::unique_ptr<LayerWorld>& layer, TQXWorld& input)
{
    return layer && layer->checkedOut && layer->world.pixels ? &layer->world : &input;
}

bool IsZero(float v) { return v == 0.0f; }  // either sign

// A layer whose checkout or private copy failed: its code becomes the render's error (kept non-zero
// in 16 bits), rather than the input standing in as if no layer had been chosen.
bool LayerFailed(const std::unique_ptr<LayerWorld>& layer, HostServices& services)
{
    if (!layer || layer->status == 0)
        return false;
    const auto code = static_cast<int16_t>(layer->status);
    services.lastError = code != 0 ? code : static_cast<int16_t>(kLayerErrBadLayer);
    return true;
}

}  // namespace

int32_t BandLightEffect::Render(TQXWorld& inputView, TQXWorld& outputView)
{
    // Each setting is scaled in extended precision and rounded to float32 once, so a percentage
    // such as "Center %" 5 becomes exactly 0.05f on every build.
    const long double frameW = frameWidth;
    const long double frameH = frameHeight;
    // A host that reports no width gets the frame scale 1 rather than a division by zero.
    const long double hostWidth = inData->width > 0 ? inData->width : (frameWidth > 0 ? frameWidth : 1);

    // 1. Light parameters.
    LightParams light;
    LightBlendParams blend;
    PointParam& center = Point(*this, kParamLightCenter);
    light.centerX = RoundToFloat(center.GetX() * frameW);
    light.centerY = RoundToFloat(center.GetY() * frameH);
    light.coneHalfWidth = RoundToFloat(Slider(*this, kParamConeWidth) * frameW * 0.5L / hostWidth);
    light.direction = Slider(*this, kParamDirection);
    light.edgeDirection = light.direction;
    light.falloffDistance = Slider(*this, kParamFalloffDistance);
    light.shape = RoundToFloat(Slider(*this, kParamShape) * 0.01L);
    light.centerFraction = RoundToFloat(Slider(*this, kParamCenterPercent) * 0.01L);
    blend.lightColor = Colour(*this, kParamLightColor);
    blend.ambient = Slider(*this, kParamAmbientLight);
    blend.intensity = RoundToFloat(Slider(*this, kParamIntensity) * 2.56L);
    blend.applyMode = ClampApplyMode(PopupItem(*this, kParamApplyMode));
    blend.mix = RoundToFloat(Slider(*this, kParamApplyMix) * 2.56L);
    blend.shadowTransparent = Checkbox(*this, kParamShadowTransparent) ? 1 : 0;
    const uint8_t gelItem = PopupItem(*this, kParamGelMatte);
    blend.gelMode = gelItem <= 4 ? static_cast<GelMode>(gelItem) : GelMode::None;

    // Declared first so that it goes back last; the gel layer goes back before it.
    std::unique_ptr<LayerWorld> maskLayer;
    std::unique_ptr<LayerWorld> gelLayer;

    // 2. Gel/matte layer, checked out only when a gel mode uses it.
    if (blend.gelMode != GelMode::None)
        gelLayer.reset(new LayerWorld(this, kParamGelMatteLayer, inputView.height, inputView.width));
    if (LayerFailed(gelLayer, *services))
        return 0;
    TQXWorld* gelWorld = LayerOrInput(gelLayer, inputView);

    // 3. Sample mode by the host's quality.
    const SampleMode sampleMode = GetQualityLevel() == 2 ? SampleMode::Bilinear : SampleMode::Nearest;

    // 4. Edge parameters.
    light.viewEdgesOnly = Checkbox(*this, kParamViewEdgesOnly) ? 1 : 0;
    const uint8_t edgeItem = PopupItem(*this, kParamEdgesFrom);
    light.edgeChannel = edgeItem <= 4 ? static_cast<EdgeChannel>(edgeItem) : EdgeChannel::Alpha;
    light.edgeIntensity = Slider(*this, kParamEdgeIntensity);
    light.edgeThreshold = Slider(*this, kParamEdgeThreshold);
    light.edgePreBlur = RoundToFloat(Slider(*this, kParamEdgePreBlur) * frameW / hostWidth);
    light.edgePostBlur = RoundToFloat(Slider(*this, kParamEdgePostBlur) * frameW / hostWidth);

    // 5. Selection settings; "Invert Mask" exchanges the two levels.
    const int32_t maskKind = MaskKindOfItem(PopupItem(*this, kParamMakeMaskFrom));
    float blackLevel = Slider(*this, kParamBlackMaskLevel);
    float whiteLevel = Slider(*this, kParamWhiteMaskLevel);
    const ArgbPixel maskColour = Colour(*this, kParamMaskColor);
    if (Checkbox(*this, kParamInvertMask))
        std::swap(blackLevel, whiteLevel);
    const bool viewSelectrix = Checkbox(*this, kParamViewSelectrix);

    // 6. Mask layer, always checked out.
    maskLayer.reset(new LayerWorld(this, kParamMaskLayer, inputView.height, inputView.width));
    if (LayerFailed(maskLayer, *services))
        return 0;
    TQXWorld* maskSource = LayerOrInput(maskLayer, inputView);

    // 7.-8. Selection mask. Not ready: its alert has been shown; the frame is refused with -108
    // rather than handed back transparent black as if it had rendered.
    SelectrixMask selection(0, maskKind, blackLevel, whiteLevel, maskColour, maskSource);
    if (!selection.ok) {
        services->lastError = static_cast<int16_t>(kErrOutOfMemory);
        return 0;
    }

    // 9. Region of interest over the inputView, its blend width in pixels as read (not scaled).
    PointParam& topLeft = Point(*this, kParamRegionTopLeft);
    PointParam& bottomRight = Point(*this, kParamRegionBottomRight);
    const float top = RoundToFloat(topLeft.GetY() * frameH);
    const float left = RoundToFloat(topLeft.GetX() * frameW);
    const float bottom = RoundToFloat(bottomRight.GetY() * frameH);
    const float right = RoundToFloat(bottomRight.GetX() * frameW);
    SelectrixMask region;
    region.InitRegion(0, PopupItem(*this, kParamRegionOfInterest), top, left, bottom, right,
                      Slider(*this, kParamRegionBlend), &inputView);
    if (!region.ok) {
        services->lastError = static_cast<int16_t>(kErrOutOfMemory);
        return 0;
    }

    // 10. Both masks are prepared before any outputView row is written.
    SelectrixMask* masks[2] = {&selection, &region};
    selection.Prepare(0);
    region.Prepare(0);

    // 11. The frame.
    if (viewSelectrix) {
        ShowPixelsChosen(masks, 2, &outputView);
    } else if (IsZero(blend.intensity) && IsZero(light.edgeIntensity) && blend.ambient == 100.0f &&
               !light.viewEdgesOnly) {
        // No light and no dimming: the input is the frame, whatever "Shadow Transparent" says.
        inputView.CopyTo(outputView);
    } else {
        BandLight band(services, &inputView, &outputView, light, blend, gelWorld, sampleMode, masks, 2);
        if (band.ready)
            band.Render();
        else if (band.status == 0)
            inputView.CopyTo(outputView);
        if (band.status != 0)
            services->lastError = band.status;
    }
    return 0;
}
