#pragma once
// The module's identity texts: the about text and the version resource's numbers.
#include <cstdint>

// File and product version 2.0.0.9.
inline constexpr uint16_t kFileVersion[4] = {2, 0, 0, 9};
inline constexpr const char kFileVersionText[] = "2.0.0.9";
inline constexpr const char kProductName[] = "Talmo Shimmerbar";
inline constexpr const char kCompanyName[] = "Wexan Software Inc.";
// The host's version word for 2.0, stage 3, build 9.
inline constexpr uint32_t kEffectVersionWord = 0x100609;

// The about text: the title line "Talmo Shimmerbar 2.0     " (title, version, five blanks), a line
// feed and a notice line; at most 254 characters.
inline constexpr const char kAboutText[] =
    "Talmo Shimmerbar 2.0     \n"
    "Copyright (c) Wexan Software Inc. All rights reserved.";
static_assert(sizeof(kAboutText) - 1 <= 254);
