#pragma once
// The plug-in property list (resource "PIPL" 16000): how the host learns the effect's kind, name,
// category, entry point, versions and flags. Built as exact bytes from one table of properties.
//
// Layout, little-endian: int16 version 1, int32 reserved 0, int32 property count; then each
// property: vendor code, key code (four-character codes as 32-bit integers, so '8BIM' is stored
// M, I, B, 8), int32 id 0, int32 length, the data, zero bytes up to the next multiple of 4.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr uint16_t kPropertyListResourceId = 16000;

// A four-character code with its first character in the most significant byte.
constexpr uint32_t FourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// The bytes of the module's property list.
std::span<const uint8_t> PluginPropertyListBytes();

// The property list as a resource-script entry (type "PIPL", id 16000, language 1033) for a
// Windows build: the same bytes, as hexadecimal escapes in quoted lines of 16 bytes.
std::string PropertyListResourceScript();

// What a host reads from a property list.
struct PropertyListInfo {
    uint32_t kind = 0;  // 'eFKT'
    std::string name;
    std::string category;
    std::string entryPoint;  // the wx86 entry
    int16_t listVersionMajor = 0, listVersionMinor = 0;    // ePVR
    int16_t specVersionMajor = 0, specVersionMinor = 0;    // eSVR
    uint32_t effectVersion = 0;                            // eVER
    uint16_t infoFlags = 0;                                // eINF
    uint32_t globalOutFlags = 0;                           // eGLO
    std::string matchName;                                 // eMNA
    uint32_t reservedFlags = 0;                            // aeFL
};

// Reads a property list; false when it is truncated or malformed (a property running past the
// end, a length-prefixed string longer than its property, a count that does not fit). Unknown
// properties are skipped.
bool ParsePropertyList(const uint8_t* data, std::size_t size, PropertyListInfo* out);
