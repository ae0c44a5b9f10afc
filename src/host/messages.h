#pragma once
// Messages and alerts: the framework's texts by (list, index), its length-prefixed strings and
// the alert boxes that pixel code shows when it cannot go on.
//
// A length-prefixed string is a length byte (0..255) followed by that many characters, with no
// terminating zero. Message (list, index) is string resource list x 100 + index, an unsigned 16-bit
// id: list 420 holds the framework's messages (message n is string 42000 + n).
#include <cstdint>

#include "text_object.h"

struct PascalString {
    uint8_t bytes[256] = {};  // bytes[0] = length, bytes[1..length] = characters

    uint8_t Length() const { return bytes[0]; }
    const char* Chars() const { return reinterpret_cast<const char*>(bytes + 1); }
};

inline constexpr int16_t kMessageList = 420;
inline constexpr int16_t kAlertCaptionList = 424;

// Indexes of list 420.
enum MessageIndex : int16_t {
    kMsgFirst = 0,
    kMsgCantOpenSettingsFile = 1,
    kMsgPictureFileNotFound = 2,
    kMsgMemoryAllocationFailure = 3,
    kMsgKeyframeExists = 4,
    kMsgSettingsNotCompatible = 5,
    kMsgHostErrorBadHandle = 9,
    kMsgBadPictureFile = 10,
    kMsgBadMovieFile = 11,
    kMsgNumberRange = 12,
    kMsgOneEffectAtATime = 15,
};

// The string-resource id of message (list, index): list x 100 + index, taken as unsigned 16 bits.
uint16_t MessageStringId(int16_t list, int16_t index);

// Loads message (list, index) into out, cut to at most max characters (max <= 0 gives the empty
// string); a missing message gives the empty string.
void LoadIndexedString(int16_t list, int16_t index, PascalString* out, int16_t max);
// Copies the characters of in into out with a terminating zero: at most size - 1 characters.
// size 0 or less writes nothing.
void PascalToCStr(const PascalString* in, char* out, int32_t size);
// Copies a zero-terminated text into out, cut to at most max characters (0..255).
void CStrToPascal(const char* in, PascalString* out, int32_t max);
// Fills a text object from in, with PascalToCStr's limit at size 255 (at most 254 characters).
void PascalToCString(const PascalString* in, CString* out);
// The decimal form of value ("%d").
void IntToPascal(int32_t value, PascalString* out);
// Leading blanks skipped, an optional sign, decimal digits up to the first other character (no
// digits give 0); nothing happens when out is null.
void PascalToInt(const PascalString* in, int32_t* out);

// Beeps and shows message index of list 420 in a modal alert box (stop icon, OK button, the empty
// caption of message 1 of list 424).
void ShowAlert(int16_t index);
// The alert box with message 12 ("Only numbers from %d to %d are accepted!") filled in.
void ShowRangeAlert(int32_t low, int32_t high);
// ShowAlert(3): "Memory Allocation Failure!". No arguments, no result, no state changed, no
// exception; callable from any thread. The caller then leaves the object that failed not ready.
void AlertOutOfMemory();
