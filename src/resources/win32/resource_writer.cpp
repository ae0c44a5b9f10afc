// resource_writer: built for the build machine, it writes the Windows module's resource data from
// the tables the portable module compiles in (property list, banner pictures, dialogs, strings,
// version), so the resource script can never drift from them.
//
// usage: resource_writer OUTPUT_DIR
// writes pipl.bin, banner_5001.bmp, banner_5055.bmp and module_tables.rc into OUTPUT_DIR.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "module_resources.h"
#include "resources/banner_bitmaps.h"
#include "resources/dialog_resources.h"
#include "resources/property_list.h"
#include "resources/string_table.h"
#include "resources/version_info.h"

namespace {

// Window and control styles as the system defines them.
constexpr uint32_t kWsPopup = 0x80000000u;
constexpr uint32_t kWsChild = 0x40000000u;
constexpr uint32_t kWsVisible = 0x10000000u;
constexpr uint32_t kWsCaption = 0x00C00000u;
constexpr uint32_t kWsBorder = 0x00800000u;
constexpr uint32_t kWsVScroll = 0x00200000u;
constexpr uint32_t kWsSysMenu = 0x00080000u;
constexpr uint32_t kWsGroup = 0x00020000u;
constexpr uint32_t kWsTabStop = 0x00010000u;
constexpr uint32_t kDsModalFrame = 0x80u;
constexpr uint32_t kDsSetFont = 0x40u;
constexpr uint32_t kSsLeft = 0x0u;
constexpr uint32_t kBsPushButton = 0x0u;
constexpr uint32_t kBsDefPushButton = 0x1u;
constexpr uint32_t kBsAutoCheckBox = 0x3u;
constexpr uint32_t kCbsDropDown = 0x2u;
constexpr uint32_t kEsAutoHScroll = 0x80u;

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

// The picture as a bitmap file: file header, 40-byte info header, colour table, rows bottom row
// first, each padded to a multiple of 4 bytes.
std::vector<uint8_t> BitmapFile(const BitmapResource& picture)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) + 3u) & ~3u;
    const uint32_t tableBytes = picture.colourCount * 4u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(picture.height);
    const uint32_t offset = 14u + 40u + tableBytes;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLe(out, offset + imageBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(picture.width), 4);
    PutLe(out, static_cast<uint32_t>(picture.height), 4);
    PutLe(out, 1, 2);
    PutLe(out, 8, 2);
    PutLe(out, 0, 4);  // no compression
    PutLe(out, imageBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    PutLe(out, picture.colourCount, 4);
    PutLe(out, 0, 4);
    out.insert(out.end(), picture.palette, picture.palette + tableBytes);
    for (int32_t y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = picture.indices + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        out.insert(out.end(), row, row + picture.width);
        out.insert(out.end(), rowBytes - static_cast<uint32_t>(picture.width), 0);
    }
    return out;
}

// A text as a resource-script string: quotes doubled, backslashes and control characters escaped.
std::string Quoted(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
            out += "\"\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\%03o", c);
            out += escape;
        } else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

void ControlLine(std::ostringstream& rc, const DialogControl& c)
{
    const char* className = "Button";
    uint32_t style = kWsChild | kWsVisible;
    switch (c.kind) {
    case DialogControlKind::StaticText:
        className = "Static";
        style |= kSsLeft | kWsGroup;
        break;
    case DialogControlKind::CheckBox:
        style |= kBsAutoCheckBox | kWsTabStop;
        break;
    case DialogControlKind::DefaultButton:
        style |= kBsDefPushButton | kWsTabStop;
        break;
    case DialogControlKind::Button:
        style |= kBsPushButton | kWsTabStop;
        break;
    case DialogControlKind::ComboBox:
        className = "ComboBox";
        style |= kCbsDropDown | kWsVScroll | kWsTabStop;
        break;
    case DialogControlKind::EditText:
        className = "Edit";
        style |= kEsAutoHScroll | kWsBorder | kWsTabStop;
        break;
    }
    rc << "    CONTROL " << Quoted(c.text) << ", " << c.id << ", " << Quoted(className) << ", " << Hex(style) << ", "
       << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << "\n";
}

void DialogBlock(std::ostringstream& rc, const DialogTemplate& d)
{
    rc << d.id << " DIALOG 0, 0, " << d.cx << ", " << d.cy << "\n";
    rc << "STYLE " << Hex(kWsPopup | kWsCaption | kWsSysMenu | kDsModalFrame | kDsSetFont) << "\n";
    rc << "CAPTION " << Quoted(d.caption) << "\n";
    rc << "FONT " << d.fontPoints << ", " << Quoted(d.fontName) << "\n";
    rc << "BEGIN\n";
    for (std::size_t i = 0; i < d.controlCount; ++i)
        ControlLine(rc, d.controls[i]);
    rc << "END\n\n";
}

std::string Tables()
{
    std::ostringstream rc;
    rc << "// Written by resource_writer from the module's tables; do not edit.\n";
    rc << "LANGUAGE 9, 1\n\n";  // 1033, English (United States)
    for (const uint16_t id : {uint16_t{200}, kTextSelectionDialogId}) {
        const DialogTemplate* d = ModuleDialog(id);
        if (d != nullptr)
            DialogBlock(rc, *d);
    }
    std::size_t count = 0;
    const StringResource* strings = ModuleStringTable(&count);
    rc << "STRINGTABLE\nBEGIN\n";
    for (std::size_t i = 0; i < count; ++i)
        rc << "    " << strings[i].id << ", " << Quoted(strings[i].text) << "\n";
    rc << "END\n\n";

    const std::string numbers = std::to_string(kFileVersion[0]) + ", " + std::to_string(kFileVersion[1]) + ", " +
                                std::to_string(kFileVersion[2]) + ", " + std::to_string(kFileVersion[3]);
    rc << "1 VERSIONINFO\n";
    rc << "FILEVERSION " << numbers << "\n";
    rc << "PRODUCTVERSION " << numbers << "\n";
    rc << "FILEFLAGSMASK 0x3F\nFILEFLAGS 0x0\nFILEOS 0x40004\nFILETYPE 0x2\nFILESUBTYPE 0x0\n";
    rc << "BEGIN\n";
    rc << "    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"040904B0\"\n        BEGIN\n";
    rc << "            VALUE \"CompanyName\", " << Quoted(kCompanyName) << "\n";
    rc << "            VALUE \"FileDescription\", " << Quoted(kProductName) << "\n";
    rc << "            VALUE \"FileVersion\", " << Quoted(kFileVersionText) << "\n";
    rc << "            VALUE \"InternalName\", \"TalmoShimmerbar\"\n";
    rc << "            VALUE \"OriginalFilename\", \"TalmoShimmerbar.dll\"\n";
    rc << "            VALUE \"ProductName\", " << Quoted(kProductName) << "\n";
    rc << "            VALUE \"ProductVersion\", " << Quoted(kFileVersionText) << "\n";
    rc << "        END\n    END\n";
    rc << "    BLOCK \"VarFileInfo\"\n    BEGIN\n        VALUE \"Translation\", 0x409, 1200\n    END\n";
    rc << "END\n";
    return rc.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: resource_writer OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto pipl = PluginPropertyListBytes();
    bool ok = WriteFile(dir + "/pipl.bin", std::vector<uint8_t>(pipl.begin(), pipl.end()));
    for (const uint16_t id : {kSelectionBannerBitmapId, kTitleBannerBitmapId}) {
        const BitmapResource* picture = ModuleBitmap(id);
        if (picture == nullptr || picture->bitsPerPixel != 8) {
            std::fprintf(stderr, "resource_writer: no 8-bit picture %u\n", id);
            return 1;
        }
        ok = ok && WriteFile(dir + "/banner_" + std::to_string(id) + ".bmp", BitmapFile(*picture));
    }
    const std::string tables = Tables();
    ok = ok && WriteFile(dir + "/module_tables.rc", std::vector<uint8_t>(tables.begin(), tables.end()));
    if (!ok) {
        std::fprintf(stderr, "resource_writer: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
