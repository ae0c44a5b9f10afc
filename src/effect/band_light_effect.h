#pragma once
// The module's effect: a band of coloured light laid onto the layer, with its 34 parameters.
#include <cstdint>

#include "host/effect_base.h"

// Indexes of the effect's parameters in the host's list.
enum BandLightParamIndex : int16_t {
    kParamInputLayer = 0,
    kParamTitleBanner = 1,
    kParamLightCenter = 2,
    kParamDirection = 3,
    kParamFalloffDistance = 4,
    kParamConeWidth = 5,
    kParamCenterPercent = 6,
    kParamShape = 7,
    kParamIntensity = 8,
    kParamEdgesFrom = 9,
    kParamEdgeIntensity = 10,
    kParamEdgeThreshold = 11,
    kParamEdgePreBlur = 12,
    kParamEdgePostBlur = 13,
    kParamViewEdgesOnly = 14,
    kParamLightColor = 15,
    kParamAmbientLight = 16,
    kParamApplyMode = 17,
    kParamApplyMix = 18,
    kParamShadowTransparent = 19,
    kParamGelMatteLayer = 20,
    kParamGelMatte = 21,
    kParamSelectionBanner = 22,
    kParamRegionOfInterest = 23,
    kParamRegionTopLeft = 24,
    kParamRegionBottomRight = 25,
    kParamRegionBlend = 26,
    kParamMaskLayer = 27,
    kParamMakeMaskFrom = 28,
    kParamBlackMaskLevel = 29,
    kParamWhiteMaskLevel = 30,
    kParamMaskColor = 31,
    kParamInvertMask = 32,
    kParamViewSelectrix = 33,
    kBandLightParamCount = 34,
};

inline constexpr uint32_t kBandLightOutFlags = 0x8000;

class BandLightEffect : public EffectBase {
public:
    BandLightEffect() = default;
    ~BandLightEffect() override = default;

    // The title line "Talmo Shimmerbar 2.0     ", a line feed and a notice line; 0.
    int16_t GetAboutText(char buffer[256]) override;
    uint32_t GetVersion() override;   // 0x100609
    uint32_t GetOutFlags() override;  // 0x8000: the banners are drawn by the effect
    int16_t GetParamCount() override; // 34
    void CreateParams() override;
    bool AllowsMultiprocessing() override;  // true
    // One frame of the light: masks, then the chosen pixels, a copy, or the band light. Always 0;
    // failures reach the host through the services' last error.
    int32_t Render(TQXWorld& inputView, TQXWorld& outputView) override;
};

// The popups' items, separated by '|'.
extern const char kEdgesFromItems[];
extern const char kApplyModeItems[];
extern const char kGelMatteItems[];
extern const char kRegionItems[];
extern const char kMakeMaskFromItems[];
