// String resources looked up in the module's table.
#include "string_resources.h"

#include <cstring>

#include "module_resources.h"

// Scans the table in order, so the first entry with the id wins; the result is the table's own
// text, not a copy, or null.
const char* FxFindString(uint16_t id)
{
    std::size_t count = 0;
    const StringResource* table = ModuleStringTable(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].id == id)
            return table[i].text;
    }
    return nullptr;
}

int FxLoadString(uint16_t id, char* buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    const char* text = FxFindString(id);
    if (!text) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t n = std::strlen(text);
    // Leaves room for the terminator: "Hello" with a bufferSize of 4 gives "Hel" and returns 3.
    if (n > static_cast<std::size_t>(bufferSize - 1))
        n = static_cast<std::size_t>(bufferSize - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
