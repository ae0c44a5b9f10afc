/*
 * Describes the effect to its host: the about text, the version and flag words, the parameter
 * count, and the whole control list in the order of its slots. CreateParams does most of the work,
 * building one parameter object per slot and handing it to SetParam, with the defaults for flags
 * and slider precision set ahead of the parameters they are meant for. CreateEffect is the way in,
 * returning a new effect object as its base type. No pixels are rendered here.
 */
#include "effect/band_light_effect.h"

#include <cstdio>

#include "params/angle_param.h"
#include "params/banner_param.h"
#include "params/checkbox_param.h"
#include "params/color_param.h"
#include "params/layer_param.h"
#include "params/param_base.h"
#include "params/point_param.h"
#include "params/popup_param.h"
#include "params/slider_param.h"
#include "resources/banner_bitmaps.h"
#include "resources/version_info.h"

// Entries are separated by "|", and a popup's entry count is passed by hand in CreateParams (5 for
// this list), so a changed list needs its count changed too. Inserting an entry in the middle also
// shifts the position of those after it.
const char kEdgesFromItems[] = "Alpha|Luma|Red|Green|Blue";
// "Scale Screen" and "Difference X 4" are each followed by two tabs, as the host shows them.
const char kApplyModeItems[] =
    "Normal|Lighten|Darken|Multiply|Screen|Difference|Lighter|Darker|Scale Multiply|Scale Screen\t\t|"
    "Difference X 2|Difference X 4\t\t|Add|Subtract|Overlay|Soft Light|Hard Light|Hue|Saturation|Color|"
    "Lightness|Transparency|Opacity";
const char kGelMatteItems[] = "None|Gel|Matte|Luma Gel|Luma Matte";
const char kRegionItems[] = "Inside Rectangle|Outside Rectangle|Inside Oval|Outside Oval|All";
// "Green ", "Alpha " and "Hue " end with a blank.
const char kMakeMaskFromItems[] =
    "None|Luma|Red|Green |Blue|Alpha |Saturation|Hue |Lightness|RGB Diff|HSL Diff|Chroma Diff|Hue Diff";

int16_t BandLightEffect::GetAboutText(char buffer[256])
{
    // The text goes through "%s" so that a percent sign in it is copied as it stands. Output is
    // cut to 255 characters plus the terminating zero; the array size in the signature is not
    // enforced, so the caller must really supply 256 bytes.
    std::snprintf(buffer, 256, "%s", kAboutText);
    return 0;
}

uint32_t BandLightEffect::GetVersion() { return kEffectVersionWord; }
uint32_t BandLightEffect::GetOutFlags() { return kBandLightOutFlags; }
// CreateParams fills 34 slots, input layer and banners included; adding or removing one there
// means checking this constant as well.
int16_t BandLightEffect::GetParamCount() { return kBandLightParamCount; }
bool BandLightEffect::AllowsMultiprocessing() { return true; }

// Each slot index except the input layer's is written twice, once for SetParam and once for the
// parameter's constructor, and the two must agree.
void BandLightEffect::CreateParams()
{
    // Clears the default flags first, so the 0x20 added further down is not yet in them for the
    // light controls.
    SetDefaultParamFlags(0);
    SetDefaultSliderPrecision(1);

    // clang-format off
    SetParam(kParamInputLayer,        new InputLayerParam());
    SetParam(kParamTitleBanner,       new BannerParam(kParamTitleBanner, GetEffectTitle(kEffectTitleSelf), kTitleBannerBitmapId, 0));
    SetParam(kParamLightCenter,       new PointParam(kParamLightCenter, 1, "Light Center", 92, 93, 1));
    SetParam(kParamDirection,         new AngleParam(kParamDirection, 1, "Direction", 5));
    SetParam(kParamFalloffDistance,   new SliderParam(kParamFalloffDistance, "Falloff Distance",   0,  100, 0, 100, 100, 1));
    // Sliders take two ranges, the second lying within the first: here 0 to 1000 and 0 to 400,
    // followed by the starting value 100.
    SetParam(kParamConeWidth,         new SliderParam(kParamConeWidth,       "Cone Width",         0, 1000, 0, 400, 100, 1));
    SetParam(kParamCenterPercent,     new SliderParam(kParamCenterPercent,   "Center %",           0,  100, 0, 100,   5, 1));
    SetParam(kParamShape,             new SliderParam(kParamShape,           "Shape",              0,  200, 0, 100,   0, 1));
    SetParam(kParamIntensity,         new SliderParam(kParamIntensity,       "Intensity",          0, 2000, 0, 200,  50, 1));
    SetParam(kParamEdgesFrom,         new PopupParam(kParamEdgesFrom, 1, "Edges from", kEdgesFromItems, 5, 1));
    // Starts at 0, and the band light builds its edge map only for an edge intensity other than 0.
    SetParam(kParamEdgeIntensity,     new SliderParam(kParamEdgeIntensity,   "Edge Intensity",     0,  500, 0, 200,   0, 1));
    SetParam(kParamEdgeThreshold,     new SliderParam(kParamEdgeThreshold,   "Edge Threshold",     0,  100, 0, 100,   0, 1));
    SetParam(kParamEdgePreBlur,       new SliderParam(kParamEdgePreBlur,     "Edge Pre Blur",      0,  200, 0,  20,   0, 1));
    SetParam(kParamEdgePostBlur,      new SliderParam(kParamEdgePostBlur,    "Edge Post Blur",     0,  200, 0,  40,   3, 1));
    SetParam(kParamViewEdgesOnly,     new CheckboxParam(kParamViewEdgesOnly, 0, "View Edges Only", "View Edges Only", 0, -1));
    SetParam(kParamLightColor,        new ColorParam(kParamLightColor, 1, "Light Color", 55));
    SetParam(kParamAmbientLight,      new SliderParam(kParamAmbientLight,    "Ambient Light",      0,  100, 0, 100, 100, 1));
    // The list has 23 entries; counted from 1, the 13th is "Add".
    SetParam(kParamApplyMode,         new PopupParam(kParamApplyMode, 1, "Apply Mode", kApplyModeItems, 23, 13));
    SetParam(kParamApplyMix,          new SliderParam(kParamApplyMix,        "Apply Mix",          0,  100, 0, 100, 100, 0));
    SetParam(kParamShadowTransparent, new CheckboxParam(kParamShadowTransparent, 0, "Shadow Transparent", "Transparent", 0, -1));
    SetParam(kParamGelMatteLayer,     new LayerParam(kParamGelMatteLayer, "Gel/Matte Layer", 0));
    SetParam(kParamGelMatte,          new PopupParam(kParamGelMatte, 1, "Gel/Matte", kGelMatteItems, 5, 1));
    SetParam(kParamSelectionBanner,   new BannerParam(kParamSelectionBanner, GetEffectTitle(kEffectTitleSelectrix), kSelectionBannerBitmapId, 0));

    // The mask group starts folded where the host folds groups (the flag survives only there).
    SetDefaultParamFlags(GetDefaultParamFlags() | 0x20);
    SetParam(kParamRegionOfInterest,  new PopupParam(kParamRegionOfInterest, 1, "Region of Interest", kRegionItems, 5, 1));
    SetParam(kParamRegionTopLeft,     new PointParam(kParamRegionTopLeft, 1, "Region Top-Left", 23, 24, 1));
    SetParam(kParamRegionBottomRight, new PointParam(kParamRegionBottomRight, 1, "Region Bot-Right", 25, 26, 1));
    SetParam(kParamRegionBlend,       new SliderParam(kParamRegionBlend,     "Region Blend",       0, 1000, 0, 200,   0, 1));

    // The OR keeps whatever other default bits are set, and changes nothing if 0x20 is still
    // there.
    SetDefaultParamFlags(GetDefaultParamFlags() | 0x20);
    SetDefaultSliderPrecision(1);
    SetParam(kParamMaskLayer,         new LayerParam(kParamMaskLayer, "Mask Layer", 0));
    SetParam(kParamMakeMaskFrom,      new PopupParam(kParamMakeMaskFrom, 1, "Make Mask From", kMakeMaskFromItems, 13, 1));
    SetParam(kParamBlackMaskLevel,    new SliderParam(kParamBlackMaskLevel,  "Black Mask Level",   0,  255, 0, 255,   0, 1));
    // With black at 0 and white at 255, the two levels start at opposite ends of their range.
    SetParam(kParamWhiteMaskLevel,    new SliderParam(kParamWhiteMaskLevel,  "White Mask Level",   0,  255, 0, 255, 255, 1));
    SetParam(kParamMaskColor,         new ColorParam(kParamMaskColor, 1, "Color", 114));
    SetParam(kParamInvertMask,        new CheckboxParam(kParamInvertMask, 0, "Invert Mask", "Invert Mask", 0, -1));
    SetParam(kParamViewSelectrix,     new CheckboxParam(kParamViewSelectrix, 0, "View Selectrix", "View Pixels Chosen", 0, -1));
    // clang-format on
}

// The object is allocated with new and not kept here, so releasing it falls to whoever receives
// the pointer.
EffectBase* CreateEffect() { return new BandLightEffect(); }
