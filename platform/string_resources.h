#pragma once
// String resources of the module, by 16-bit unsigned id.
#include <cstdint>

// Copies string resource id into buffer, cut to bufferSize - 1 characters and zero-terminated;
// answers the number of characters copied, 0 when there is no such string (buffer then holds the
// empty text). Nothing is written when bufferSize <= 0.
int FxLoadString(uint16_t id, char* buffer, int bufferSize);
// The whole text of string resource id, or null when there is none.
const char* FxFindString(uint16_t id);
