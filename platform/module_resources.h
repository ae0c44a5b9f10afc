#pragma once
// The module's resources as the portable build holds them: tables compiled into the module, which
// the platform's loaders search. A Windows build keeps the same data in its resource script.
//
// The functions here are supplied by the module's resource folder (src/resources), not by the
// platform, in the way that a Windows module carries its own resource section.
#include <cstddef>
#include <cstdint>

struct StringResource {
    uint16_t id;
    const char* text;
};

// A picture resource with a colour table: rows top to bottom, one palette index per pixel.
struct BitmapResource {
    uint16_t id;
    int32_t width;
    int32_t height;
    uint16_t bitsPerPixel;       // 8
    uint32_t colourCount;        // entries in palette
    const uint8_t* palette;      // colourCount entries of 4 bytes: blue, green, red, 0
    const uint8_t* indices;      // width x height palette indexes, top row first, no padding
};

enum class DialogControlKind { StaticText, CheckBox, DefaultButton, Button, ComboBox, EditText };

struct DialogControl {
    int id;
    DialogControlKind kind;
    const char* text;
    int x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
    uint16_t id;
    const char* caption;
    const char* fontName;
    int fontPoints;
    int cx, cy;  // dialog units
    const DialogControl* controls;
    std::size_t controlCount;
};

struct RawResource {
    const char* type;  // e.g. "PIPL"
    uint16_t id;
    const uint8_t* data;
    std::size_t size;
};

// Supplied by src/resources.
const StringResource* ModuleStringTable(std::size_t* count);
const BitmapResource* ModuleBitmap(uint16_t id);
const DialogTemplate* ModuleDialog(uint16_t id);
const RawResource* ModuleRawResource(const char* type, uint16_t id);
