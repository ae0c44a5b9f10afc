#pragma once
// The two banner pictures drawn in the effect-controls window: 230 x 20 pixels, 8 bits per pixel,
// drawn by code at first use. Load them through the platform's bitmap loader (bitmap_resources.h).
#include <cstdint>

inline constexpr uint16_t kTitleBannerBitmapId = 5055;      // the effect's title banner
inline constexpr uint16_t kSelectionBannerBitmapId = 5001;  // the pixel-selection banner
inline constexpr int32_t kBannerWidth = 230;
inline constexpr int32_t kBannerHeight = 20;
