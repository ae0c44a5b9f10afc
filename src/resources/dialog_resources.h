#pragma once
// The module's dialog templates: 200 "Talmo AE Options" and 300 "TextSelection".
#include <cstdint>

#include "module_resources.h"

inline constexpr uint16_t kTextSelectionDialogId = 300;
