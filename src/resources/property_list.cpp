// The plug-in property list, built from one table of properties.
#include "resources/property_list.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "module_resources.h"
#include "resources/version_info.h"

namespace {

// Chooses how BuildPropertyList writes a row's value. Each kind reads only its own fields of
// PropertyEntry: the text kinds read text, the integer kinds read first, and Int16Pair reads
// second as well. A new kind needs a case in that switch, because without one the row would get
// nothing but zero padding.
enum class PropertyData { Code, PascalText, CText, Int16Pair, Int32, Int16 };

struct PropertyEntry {
    // Four characters and the terminating zero, the exact array size that FourCharCode takes.
    const char key[5];
    uint32_t length;  // the length field as stored; the data is padded to it, then to 4 bytes
    PropertyData kind;
    const char* text;  // Code (four characters), PascalText, CText
    int32_t first;     // Int16Pair major, Int32, Int16
    int32_t second;    // Int16Pair minor
};

constexpr uint32_t kVendor = FourCharCode("8BIM");

// One row per property, in the order the host reads them.
constexpr PropertyEntry kProperties[] = {
    {"kind", 4, PropertyData::Code, "eFKT", 0, 0},
    {"name", 20, PropertyData::PascalText, "Talmo Shimmerbar", 0, 0},
    {"catg", 16, PropertyData::PascalText, "Talmo AE     ", 0, 0},
    {"wx86", 8, PropertyData::CText, "main", 0, 0},
    {"ePVR", 4, PropertyData::Int16Pair, nullptr, 2, 0},
    {"eSVR", 4, PropertyData::Int16Pair, nullptr, 11, 0},
    {"eVER", 4, PropertyData::Int32, nullptr, static_cast<int32_t>(kEffectVersionWord), 0},
    {"eINF", 2, PropertyData::Int16, nullptr, 0, 0},
    {"eGLO", 4, PropertyData::Int32, nullptr, 0x8001, 0},
    {"eMNA", 20, PropertyData::PascalText, "Talmo Shimmerbar", 0, 0},
    {"aeFL", 4, PropertyData::Int32, nullptr, 0, 0},
};

// Writes the low bytes of value, least significant first: 11 in 2 bytes becomes 0B 00. bytes may
// be 4 at most, since shifting a 32-bit value by 32 is undefined.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The result is 278 bytes: a header of 10, a 16-byte property header for each of the 11 rows, and
// 92 bytes of padded data. ParsePropertyList reads the same layout back, so a change here needs
// its counterpart there.
std::vector<uint8_t> BuildPropertyList()
{
    std::vector<uint8_t> out;
    PutLe(out, 1, 2);  // version
    PutLe(out, 0, 4);  // reserved
    PutLe(out, static_cast<uint32_t>(std::size(kProperties)), 4);
    for (const PropertyEntry& p : kProperties) {
        PutLe(out, kVendor, 4);
        PutLe(out, FourCharCode(p.key), 4);
        PutLe(out, 0, 4);  // id
        // Taken from the table, not measured. The row's data has to fit in it, because a reader
        // finds the next property by stepping over this length rounded up to 4.
        PutLe(out, p.length, 4);
        const std::size_t start = out.size();
        switch (p.kind) {
        case PropertyData::Code: {
            // FourCharCode takes an array of five characters while text is a pointer, so the
            // characters are copied into an array first.
            const char code[5] = {p.text[0], p.text[1], p.text[2], p.text[3], '\0'};
            PutLe(out, FourCharCode(code), 4);
            break;
        }
        case PropertyData::PascalText: {
            const std::size_t n = std::strlen(p.text);
            // The count goes into a single byte, so a text may have at most 255 characters. No
            // terminating zero is counted.
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), p.text, p.text + n);
            break;
        }
        case PropertyData::CText:
            // The + 1 copies the terminating zero, which ParsePropertyList searches for: "main"
            // takes 5 bytes and is padded to 8.
            out.insert(out.end(), p.text, p.text + std::strlen(p.text) + 1);
            break;
        case PropertyData::Int16Pair:
            PutLe(out, static_cast<uint32_t>(p.first), 2);
            PutLe(out, static_cast<uint32_t>(p.second), 2);
            break;
        case PropertyData::Int32:
            PutLe(out, static_cast<uint32_t>(p.first), 4);
            break;
        case PropertyData::Int16:
            PutLe(out, static_cast<uint32_t>(p.first), 2);
            break;
        }
        // The first test fills up to the stated length, the second rounds up to 4: a name of 1 +
        // 16 bytes grows to 20, and eINF states 2 but occupies 4. Sizes count from start because
        // the 10-byte list header leaves the data off a multiple of 4 in the whole buffer.
        while (out.size() - start < p.length || (out.size() - start) % 4 != 0)
            out.push_back(0);
    }
    return out;
}

const std::vector<uint8_t>& PropertyListData()
{
    // Built on the first call and kept until the program ends, so the pointers handed out by
    // PluginPropertyListBytes and ModuleRawResource stay valid.
    static const std::vector<uint8_t> bytes = BuildPropertyList();
    return bytes;
}

// Inverse of PutLe: it starts at the highest address, so 0B 00 gives 11. Callers must first make
// sure that this many bytes can be read.
uint32_t GetLe(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

bool ReadPascal(const uint8_t* data, uint32_t length, std::string* out)
{
    // The empty case comes first, since length - 1 would wrap round at 0. With length 20 the count
    // byte may be at most 19.
    if (length < 1 || data[0] > length - 1)
        return false;
    out->assign(reinterpret_cast<const char*>(data + 1), data[0]);
    return true;
}

}  // namespace

std::span<const uint8_t> PluginPropertyListBytes()
{
    const std::vector<uint8_t>& bytes = PropertyListData();
    return {bytes.data(), bytes.size()};
}

std::string PropertyListResourceScript()
{
    const std::vector<uint8_t>& bytes = PropertyListData();
    std::string script = "LANGUAGE 0x09, 0x01\n16000 PIPL\nBEGIN\n";
    // 278 bytes give 17 full rows and a last one of 6 bytes.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        script += "    \"";
        for (std::size_t i = at; i < bytes.size() && i < at + 16; ++i) {
            // Backslash, x, two digits and the terminating zero fill the five characters exactly.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", bytes[i]);
            script += escape;
        }
        // END is attached to the last row, so the script is complete only because the list is
        // never empty.
        script += at + 16 < bytes.size() ? "\"\n" : "\"\nEND\n";
    }
    return script;
}

// Fills a local structure and assigns *out at the end, so a failed read leaves the caller's one
// untouched. An absent property keeps its default, and of two with the same key the later wins.
bool ParsePropertyList(const uint8_t* data, std::size_t size, PropertyListInfo* out)
{
    if (!data || !out || size < 10)
        return false;
    PropertyListInfo info;
    const uint32_t count = GetLe(data + 6, 4);
    std::size_t at = 10;
    for (uint32_t i = 0; i < count; ++i) {
        // Comparing with the remaining size avoids a sum that could overflow. It relies on at
        // never passing size, which the clamped step at the end of the loop ensures.
        if (size - at < 16)
            return false;
        const uint32_t key = GetLe(data + at + 4, 4);
        const uint32_t length = GetLe(data + at + 12, 4);
        at += 16;
        if (length > size - at)
            return false;
        const uint8_t* d = data + at;
        switch (key) {
        case FourCharCode("kind"):
            if (length < 4)
                return false;
            info.kind = GetLe(d, 4);
            break;
        case FourCharCode("name"):
            if (!ReadPascal(d, length, &info.name))
                return false;
            break;
        case FourCharCode("catg"):
            if (!ReadPascal(d, length, &info.category))
                return false;
            break;
        case FourCharCode("eMNA"):
            if (!ReadPascal(d, length, &info.matchName))
                return false;
            break;
        case FourCharCode("wx86"): {
            // The search ends at length, so a text without a zero is refused instead of being read
            // past its property.
            const void* zero = std::memchr(d, 0, length);
            if (!zero)
                return false;
            info.entryPoint.assign(reinterpret_cast<const char*>(d), static_cast<const uint8_t*>(zero) - d);
            break;
        }
        case FourCharCode("ePVR"):
        case FourCharCode("eSVR"): {
            if (length < 4)
                return false;
            const int16_t major = static_cast<int16_t>(GetLe(d, 2));
            const int16_t minor = static_cast<int16_t>(GetLe(d + 2, 2));
            if (key == FourCharCode("ePVR")) {
                info.listVersionMajor = major;
                info.listVersionMinor = minor;
            } else {
                info.specVersionMajor = major;
                info.specVersionMinor = minor;
            }
            break;
        }
        case FourCharCode("eVER"):
        case FourCharCode("eGLO"):
        case FourCharCode("aeFL"):
            if (length < 4)
                return false;
            (key == FourCharCode("eVER") ? info.effectVersion
                                         : key == FourCharCode("eGLO") ? info.globalOutFlags : info.reservedFlags) =
                GetLe(d, 4);
            break;
        case FourCharCode("eINF"):
            if (length < 2)
                return false;
            info.infoFlags = static_cast<uint16_t>(GetLe(d, 2));
            break;
        default:
            break;  // a property this host does not read
        }
        // The stated length leaves out the padding: eINF's 2 becomes a step of 4. The clamp
        // accepts a last property whose padding is cut off.
        const std::size_t padded = (static_cast<std::size_t>(length) + 3) / 4 * 4;
        at += padded <= size - at ? padded : size - at;
    }
    *out = info;
    return true;
}

const RawResource* ModuleRawResource(const char* type, uint16_t id)
{
    static const RawResource pipl{"PIPL", kPropertyListResourceId, PropertyListData().data(),
                                  PropertyListData().size()};
    // type may be null, so it is tested before strcmp reads it.
    if (type && std::strcmp(type, "PIPL") == 0 && id == kPropertyListResourceId)
        return &pipl;
    return nullptr;
}
