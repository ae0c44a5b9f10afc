/*
 * Turns typed text into the values of the host's parameter records, and those records back into
 * text, JSON and Markdown. SplitSetting and FindParamIndex pick the record, then SetParamValue
 * parses the text by the record's type and stores it, mostly as 16.16 fixed point. In the other
 * direction SetForm writes a stored value in the form SetParamValue reads, and DefaultText reuses
 * it on a copy of the record, which feeds the setting help, the JSON and the table rows. Entry 0
 * of a parameter list is skipped throughout, so indexes start at 1.
 */
#include "param_values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <nlohmann/json.hpp>

#include "param_help.h"

namespace {

// 16.16 fixed point to a plain number: 98304 gives 1.5. A double holds each int32_t value divided
// by 65536 exactly, so nothing is lost here.
double FromFixed(int32_t value) { return static_cast<double>(value) / 65536.0; }

// Rounds to the nearest 1/65536, so 0.1 becomes 6554 (from 6553.6). Returns false and leaves out
// alone when the result does not fit.
bool ToFixed(double number, int32_t* out)
{
    const double scaled = std::nearbyint(number * 65536.0);
    // The range is tested while the value is still a double, because converting an out-of-range
    // double to int32_t is undefined. The largest number that fits is just under 32768.
    if (!std::isfinite(scaled) || scaled > 2147483647.0 || scaled < -2147483648.0)
        return false;
    *out = static_cast<int32_t>(scaled);
    return true;
}

// Accepts text only if strtod uses all of it, so "12abc" and "12 " fail while "1e3" gives 1000.
// Callers trim blanks and take off units first. out is written only on success.
bool ParseNumber(const std::string& text, double* out)
{
    if (text.empty())
        return false;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // end at the start means no number was read. The isfinite test is needed because strtod also
    // accepts "inf" and "nan".
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// Six significant digits with trailing zeros dropped: 90 prints as "90", and 0.1 stored as 6554 /
// 65536 prints as "0.100006".
std::string FormatNumber(double v)
{
    if (v == 0)
        v = 0;  // no "-0": a value printed is taken back as the same value
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.6g", v);
    return buffer;
}

// Alpha is left out, so the text has the same "#rrggbb" form that ParseColor reads.
std::string ColorText(const ArgbPixel& c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "#%02x%02x%02x", c.red, c.green, c.blue);
    return buffer;
}

// The length is bounded by the field's size, since a name that fills the whole field has no
// terminator. Lookups, messages and listings all take the name from here.
std::string ParamName(const HostParamDef& def) { return std::string(def.name, strnlen(def.name, sizeof(def.name))); }

}  // namespace

// Removes blanks and tabs only; line breaks stay. Text made of nothing but blanks becomes "".
std::string TrimTrailing(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(0, end);
}

// Splits the item text at each "|" and keeps blanks and empty pieces: "A||B" gives three items. An
// item's place must not shift, because the stored popup value is its position counted from 1. A
// null text gives no items, an empty one gives a single empty item.
std::vector<std::string> PopupItems(const HostParamDef& def)
{
    std::vector<std::string> items;
    if (def.u.pd.namesptr == nullptr)
        return items;
    std::string all = def.u.pd.namesptr;
    size_t start = 0;
    while (true) {
        const size_t bar = all.find('|', start);
        // The last item has no bar after it, so it runs to the end of the text; the loop ends only
        // after that item is stored.
        items.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return items;
}

// The same items in the same order without their trailing blanks, for lists and messages;
// positions still match PopupItems.
std::vector<std::string> ShownItems(const HostParamDef& def)
{
    std::vector<std::string> items = PopupItems(def);
    for (std::string& item : items)
        item = TrimTrailing(item);
    return items;
}

// The word for a type in the listings and the JSON. The number comes straight from the record, so
// one that matches no case falls out of the switch and gives "unknown".
const char* ParamTypeName(int32_t paramType)
{
    switch (static_cast<HostParamType>(paramType)) {
    case HostParamType::Layer:
        return "layer";
    case HostParamType::Slider:
        return "int-slider";
    case HostParamType::FixedSlider:
        return "slider";
    case HostParamType::Angle:
        return "angle";
    case HostParamType::Checkbox:
        return "checkbox";
    case HostParamType::Color:
        return "color";
    case HostParamType::Point:
        return "point";
    case HostParamType::Popup:
        return "popup";
    case HostParamType::NoData:
        return "banner";
    }
    return "unknown";
}

namespace {

// Ignores case and blanks at both ends, but not inside: "cone width " matches "Cone Width", while
// two blanks between the words do not.
bool SameWords(const std::string& a, const std::string& b) { return LowerCase(Trim(a)) == LowerCase(Trim(b)); }

// Takes a unit suffix (any case, blanks before it allowed) off the end of text; true when it was
// there.
bool TakeSuffix(std::string* text, const char* suffix)
{
    // suffix itself must be lower case, as only the text is lowered before comparing. "10 PX" with
    // "px" leaves "10"; a bare "%" leaves "", which ParseNumber then refuses. Without the suffix
    // the text is left as it was.
    const size_t n = std::strlen(suffix);
    if (text->size() < n || LowerCase(text->substr(text->size() - n)) != suffix)
        return false;
    *text = Trim(text->substr(0, text->size() - n));
    return true;
}

// The suffix a slider's number may carry: its own unit ("" when it has none to type).
const char* SliderSuffix(const HostParamDef& def)
{
    // The unit comes from the help table, so a slider without an entry there takes a bare number
    // only.
    const ParamDoc* doc = FindParamDoc(ParamName(def));
    const std::string units = doc != nullptr ? LowerCase(doc->units) : std::string();
    // rfind with position 0 tests just the start of the text, so both "pixels" and "pixels x,y"
    // would give "px".
    if (units.rfind("percent", 0) == 0)
        return "%";
    if (units.rfind("pixel", 0) == 0)
        return "px";
    return "";
}

// A number with the suffix, or without it.
bool ParseNumberIn(const std::string& text, const char* suffix, double* out)
{
    std::string number = Trim(text);
    // The result of TakeSuffix is ignored because the suffix is optional. A wrong one stays in the
    // text and makes ParseNumber fail: "10px" is refused where "%" is expected.
    if (*suffix != '\0')
        TakeSuffix(&number, suffix);
    return ParseNumber(number, out);
}

// One coordinate of a point: pixels ("12", "12px") or percent of the layer's extent ("50%").
bool ParseCoordinate(const std::string& text, int32_t extent, double* pixels)
{
    // extent is the layer's width for x and its height for y. With an extent of 1920, "50%" gives
    // 960 and "-10%" gives -192; whether a place outside the layer is allowed is left to the
    // caller.
    std::string number = Trim(text);
    const bool percent = TakeSuffix(&number, "%");
    if (!percent)
        TakeSuffix(&number, "px");
    // The number is parsed straight into pixels and, for a percentage, scaled afterwards, so after
    // a failure the caller must not use pixels.
    if (!ParseNumber(number, pixels))
        return false;
    if (percent)
        *pixels = *pixels * extent / 100.0;
    return true;
}

// name must be lower case, since ParseColor lowers the typed word before comparing. rgb is packed
// as 0xRRGGBB, the same layout ParseColor builds from digits and channels.
struct NamedColor {
    const char* name;
    uint32_t rgb;
};

// The CSS colour names.
const NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff}, {"gold", 0xffd700},
    {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xadff2f},
    {"grey", 0x808080}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00},
    {"limegreen", 0x32cd32}, {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead}, {"navy", 0x000080}, {"oldlace", 0xfdf5e6}, {"olive", 0x808000},
    {"olivedrab", 0x6b8e23}, {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f},
    {"pink", 0xffc0cb}, {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee}, {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080},
    {"thistle", 0xd8bfd8}, {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee},
    {"wheat", 0xf5deb3}, {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// Value of one hex digit in either case, or -1 for any other character; 'a' and 'A' both give 10.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "#rrggbb", "#rgb" (each digit doubled), "r,g,b" (0 to 255 each) or a CSS colour name.
bool ParseColor(const std::string& text, uint32_t* rgb)
{
    // Expects text already trimmed. A leading "#" settles the form: a bad digit or digit count
    // fails here and is not tried as a name. rgb is written only on success.
    if (!text.empty() && text[0] == '#') {
        const size_t digits = text.size() - 1;
        if (digits != 3 && digits != 6)
            return false;
        uint32_t value = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0)
                return false;
            // Three digits fill a whole byte each, and d * 17 repeats the digit: 8 becomes 136, or
            // 0x88, so "#f80" gives 0xff8800. Six digits add four bits each.
            value = digits == 3 ? (value << 8) | static_cast<uint32_t>(d * 17)
                                : (value << 4) | static_cast<uint32_t>(d);
        }
        *rgb = value;
        return true;
    }
    // c2 is npos when either comma is missing, so text with fewer than two commas is looked up as
    // a name; "1,2" therefore fails there.
    const size_t c1 = text.find(','), c2 = c1 == std::string::npos ? c1 : text.find(',', c1 + 1);
    if (c2 == std::string::npos) {
        const std::string name = LowerCase(text);
        for (const NamedColor& color : kNamedColors)
            if (name == color.name) {
                *rgb = color.rgb;
                return true;
            }
        return false;
    }
    double channel[3] = {};
    // The third piece runs to the end of the text, so a fourth number fails: "1,2,3,4" leaves
    // "3,4", which ParseNumber does not accept.
    if (!ParseNumber(Trim(text.substr(0, c1)), &channel[0]) ||
        !ParseNumber(Trim(text.substr(c1 + 1, c2 - c1 - 1)), &channel[1]) ||
        !ParseNumber(Trim(text.substr(c2 + 1)), &channel[2]))
        return false;
    uint32_t value = 0;
    for (const double c : channel) {
        // Channels must be whole numbers, so "12.5" is refused rather than rounded. The test also
        // makes the cast below exact: "255,128,0" packs to 0xff8000.
        if (c != std::floor(c) || c < 0 || c > 255)
            return false;
        value = (value << 8) | static_cast<uint32_t>(c);
    }
    *rgb = value;
    return true;
}

// Only these eight words count, in any case; the text must come trimmed. Anything else, "" and "2"
// included, returns false and leaves on unchanged.
bool ParseSwitch(const std::string& text, bool* on)
{
    const std::string word = LowerCase(text);
    for (const char* yes : {"on", "true", "yes", "1"})
        if (word == yes) {
            *on = true;
            return true;
        }
    for (const char* no : {"off", "false", "no", "0"})
        if (word == no) {
            *on = false;
            return true;
        }
    return false;
}

}  // namespace

std::string LowerCase(std::string text)
{
    // tolower is undefined for negative values other than EOF, and char may be signed, so each
    // byte goes through unsigned char. This matters for the UTF-8 degree sign, which reaches this
    // function through TakeSuffix.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Counts past the leading blanks and tabs, then leaves the tail to TrimTrailing. For all-blank
// text start equals the size, which substr accepts and answers with "".
std::string Trim(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    return TrimTrailing(text.substr(start));
}

// Cuts at the first "=", so the value may hold more of them: "A = b=c" gives "A" and "b=c". A
// blank name is refused, but "A=" passes with an empty value, which is then for SetParamValue to
// judge. On false neither output is touched.
bool SplitSetting(const std::string& text, std::string* name, std::string* value)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos || Trim(text.substr(0, eq)).empty())
        return false;
    *name = Trim(text.substr(0, eq));
    *value = Trim(text.substr(eq + 1));
    return true;
}

// Returns the index into params, or -1. Among equal names the lowest index wins.
int32_t FindParamIndex(const std::vector<HostParamDef*>& params, const std::string& name)
{
    // The exact name first, so that no name in other letters can take another's place; then any
    // case, then a check box's label.
    for (const bool anyCase : {false, true})
        for (size_t i = 1; i < params.size(); ++i)
            if (anyCase ? SameWords(ParamName(*params[i]), name) : ParamName(*params[i]) == name)
                return static_cast<int32_t>(i);
    // Labels are tried only after both passes over the names have failed, so a label cannot hide a
    // parameter's name. The null test comes first because a std::string must not be built from a
    // null pointer.
    for (size_t i = 1; i < params.size(); ++i) {
        const HostParamDef& def = *params[i];
        if (def.param_type == static_cast<int32_t>(HostParamType::Checkbox) && def.u.bd.nameptr != nullptr &&
            SameWords(def.u.bd.nameptr, name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Names in list order, for one type, or for all of them when paramType is negative.
std::vector<std::string> ParamNames(const std::vector<HostParamDef*>& params, int32_t paramType)
{
    std::vector<std::string> names;
    for (size_t i = 1; i < params.size(); ++i)
        if (paramType < 0 || params[i]->param_type == paramType)
            names.push_back(ParamName(*params[i]));
    return names;
}

// percent16 is a percentage in 16.16 and the result is pixels in 16.16. 50 % is 3276800; for an
// extent of 1920 that gives 62914560, which is 960 pixels.
int32_t PercentToPixels(int32_t percent16, int32_t extent)
{
    // The product is formed in double because it can exceed int32_t by far. Results too large are
    // held at the int32_t limits, which keeps the cast below defined.
    const double v = std::nearbyint(static_cast<double>(percent16) * extent / 100.0);
    return static_cast<int32_t>(std::max(-2147483648.0, std::min(2147483647.0, v)));
}

// Parses given by the type of def and stores the result. Each case writes to def only after all
// its checks have passed, so on false the old value stands and error holds a message for the user;
// on true error is not touched. The layer's size matters only for points.
bool SetParamValue(HostParamDef& def, const std::string& given, int32_t layerWidth, int32_t layerHeight,
                   std::string* error)
{
    const std::string name = ParamName(def);
    const std::string text = Trim(given);
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider: {
        const char* suffix = SliderSuffix(def);
        double v = 0;
        if (!ParseNumberIn(text, suffix, &v)) {
            *error = "\"" + name + "\" takes a number" +
                     (*suffix != '\0' ? std::string(" (") + suffix + " may follow it)" : "") + ", not \"" +
                     text + "\"";
            return false;
        }
        // Both limits are allowed values. They are exact 16.16 numbers, so rounding a value
        // between them cannot carry it past either one.
        const double lo = FromFixed(def.u.fs_d.valid_min), hi = FromFixed(def.u.fs_d.valid_max);
        int32_t fixed = 0;
        if (v < lo || v > hi || !ToFixed(v, &fixed)) {
            *error = "\"" + name + "\" takes " + FormatNumber(lo) + " to " + FormatNumber(hi) + ", not " + text;
            return false;
        }
        def.u.fs_d.value = fixed;
        return true;
    }
    case HostParamType::Angle: {
        std::string number = text;
        // At most one of the two unit forms is taken off: "45deg" and "45" both store 2949120.
        // Angles are not wrapped, so 720 stays 720 degrees.
        if (!TakeSuffix(&number, "deg"))
            TakeSuffix(&number, "\xc2\xb0");  // the degree sign in UTF-8
        double v = 0;
        int32_t fixed = 0;
        // ToFixed still has work to do after the size test: 32767.999999 is below 32768 but rounds
        // up to 2147483648, one more than int32_t holds.
        if (!ParseNumber(number, &v) || std::fabs(v) >= 32768.0 || !ToFixed(v, &fixed)) {
            *error = "\"" + name +
                     "\" takes an angle in degrees (-32767 to 32767, deg may follow it), not \"" + text +
                     "\"";
            return false;
        }
        def.u.ad.value = fixed;
        return true;
    }
    case HostParamType::Point: {
        // Kept as 16.16 pixels of the layer, exactly as given: the render hands them on scaled
        // only by the down-sample factor.
        const size_t comma = text.find(',');
        double x = 0, y = 0;
        // The split is at the first comma, so a second one ends up in the y text and is refused.
        // For a 1920 by 1080 layer, "50%,25" gives x = 960 and y = 25.
        if (comma == std::string::npos || !ParseCoordinate(text.substr(0, comma), layerWidth, &x) ||
            !ParseCoordinate(text.substr(comma + 1), layerHeight, &y)) {
            *error =
                "\"" + name +
                "\" takes a position \"x,y\" in pixels, or in percent of the picture (\"50%,50%\"), not \"" +
                text + "\"";
            return false;
        }
        // Text of the wrong form is reported before a missing size. The size is required even for
        // plain pixel values, not just for percentages.
        if (layerWidth <= 0 || layerHeight <= 0) {
            *error = "\"" + name + "\" needs the layer's size";
            return false;
        }
        // Positions on the right and bottom edge count as inside: on a layer 1920 wide x may be
        // 1920. Without the restriction a point may lie anywhere that 16.16 can hold.
        if (def.u.td.restrict_bounds != 0 && (x < 0 || y < 0 || x > layerWidth || y > layerHeight)) {
            *error = "\"" + name + "\" must lie inside the layer (0,0 to " + std::to_string(layerWidth) + "," +
                     std::to_string(layerHeight) + ")";
            return false;
        }
        // Both coordinates are converted before either is stored, so a y that does not fit cannot
        // leave the point half changed.
        int32_t fx = 0, fy = 0;
        if (!ToFixed(x, &fx) || !ToFixed(y, &fy)) {
            *error = "\"" + name + "\" position " + text + " is too far outside the layer";
            return false;
        }
        def.u.td.x_value = fx;
        def.u.td.y_value = fy;
        return true;
    }
    case HostParamType::Color: {
        uint32_t rgb = 0;
        if (!ParseColor(text, &rgb)) {
            *error =
                "\"" + name +
                "\" takes a colour \"#rrggbb\", \"#rgb\", \"r,g,b\" (0 to 255) or a colour name, not \"" +
                text + "\"";
            return false;
        }
        // Alpha is set to 255 whatever was typed. The casts keep the low byte of each shift:
        // 0xff8000 gives red 255, green 128 and blue 0.
        def.u.cd.value = ArgbPixel(255, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                   static_cast<uint8_t>(rgb));
        return true;
    }
    case HostParamType::Popup: {
        const std::vector<std::string> items = PopupItems(def);
        // Exact names go first, so items that differ only in case can each be chosen; the second
        // pass ignores case. Both passes come before the number, so an item whose name is a digit
        // wins over the item at that position.
        for (const bool anyCase : {false, true})
            for (size_t i = 0; i < items.size(); ++i)
                if (anyCase ? SameWords(items[i], text) : TrimTrailing(items[i]) == text) {
                    // Popup values count from 1, the vector from 0.
                    def.u.pd.value = static_cast<int32_t>(i + 1);
                    return true;
                }
        double v = 0;
        // A whole number from 1 to the item count is taken as a position; "2.0" counts as 2. With
        // an empty list no number passes.
        if (ParseNumber(text, &v) && v == std::floor(v) && v >= 1 && v <= static_cast<double>(items.size())) {
            def.u.pd.value = static_cast<int32_t>(v);
            return true;
        }
        std::string known;
        for (const std::string& item : ShownItems(def))
            known += (known.empty() ? "" : ", ") + item;
        *error = "\"" + name + "\" has no item \"" + text + "\" (items: " + known + "; or 1 to " +
                 std::to_string(items.size()) + ")";
        return false;
    }
    case HostParamType::Checkbox: {
        bool on = false;
        if (!ParseSwitch(text, &on)) {
            *error = "\"" + name + "\" takes on or off (or yes/no, true/false, 1/0), not \"" + text + "\"";
            return false;
        }
        def.u.bd.value = on ? 1 : 0;
        return true;
    }
    // A picture cannot be given as text, so the message points to the option that takes a file.
    case HostParamType::Layer:
        *error = "\"" + name + "\" is a layer: choose it with --layer \"" + name + "=FILE.png\"";
        return false;
    // Every type without a case above ends here, banners and whole-number sliders included.
    default:
        *error = "\"" + name + "\" has no value to set";
        return false;
    }
}

// Writes the current value, not the default, as "NAME=VALUE". The result is "" for types without a
// case here, such as layers and banners; callers test for that or, like DefaultText, look for the
// "=".
std::string SetForm(const HostParamDef& def)
{
    std::string value;
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider:
        value = FormatNumber(FromFixed(def.u.fs_d.value));
        break;
    case HostParamType::Angle:
        value = FormatNumber(FromFixed(def.u.ad.value));
        break;
    case HostParamType::Point:
        // Rounded to hundredths of a pixel before printing: a stored 6554, about 0.100006, shows
        // as "0.1".
        value = FormatNumber(std::nearbyint(FromFixed(def.u.td.x_value) * 100.0) / 100.0) + "," +
                FormatNumber(std::nearbyint(FromFixed(def.u.td.y_value) * 100.0) / 100.0);
        break;
    case HostParamType::Color:
        value = ColorText(def.u.cd.value);
        break;
    case HostParamType::Checkbox:
        value = def.u.bd.value ? "on" : "off";
        break;
    case HostParamType::Popup: {
        const std::vector<std::string> items = PopupItems(def);
        const int32_t v = def.u.pd.value;
        // The value is used as an index below, so one outside 1 to the item count gives no form at
        // all.
        if (v < 1 || static_cast<size_t>(v) > items.size())
            return std::string();
        value = TrimTrailing(items[static_cast<size_t>(v - 1)]);
        break;
    }
    default:
        return std::string();
    }
    return ParamName(def) + "=" + value;
}

// One line without a line break. The default comes from the record's default fields, while the
// --set part comes from SetForm and shows the value the record holds now, so the two can differ.
std::string DescribeParam(int index, const HostParamDef& def, bool verbose)
{
    std::ostringstream out;
    out << index << "  " << ParamName(def) << "  [" << ParamTypeName(def.param_type) << "]";
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider:
        out << "  valid " << FormatNumber(FromFixed(def.u.fs_d.valid_min)) << ".."
            << FormatNumber(FromFixed(def.u.fs_d.valid_max)) << "  slider "
            << FormatNumber(FromFixed(def.u.fs_d.slider_min)) << ".." << FormatNumber(FromFixed(def.u.fs_d.slider_max))
            << "  default " << FormatNumber(FromFixed(def.u.fs_d.dephault));
        if (verbose)
            out << "  precision " << def.u.fs_d.precision;
        break;
    case HostParamType::Angle:
        out << "  default " << FormatNumber(FromFixed(def.u.ad.dephault)) << " degrees";
        break;
    case HostParamType::Point:
        // A point's default is a percentage in 16.16, unlike its value, which is in pixels:
        // 3276800 prints as 50%.
        out << "  default " << FormatNumber(FromFixed(def.u.td.x_dephault)) << "%, "
            << FormatNumber(FromFixed(def.u.td.y_dephault)) << "%" << (def.u.td.restrict_bounds ? "  restricted" : "");
        break;
    case HostParamType::Color:
        out << "  default " << ColorText(def.u.cd.dephault);
        break;
    case HostParamType::Checkbox:
        out << "  default " << (def.u.bd.dephault ? "on" : "off") << "  label \""
            << (def.u.bd.nameptr ? def.u.bd.nameptr : "") << "\"";
        break;
    case HostParamType::Popup: {
        const std::vector<std::string> items = PopupItems(def);
        // The number is printed even if it matches no item; only the name after it depends on the
        // range test.
        const int d = def.u.pd.dephault;
        out << "  default " << d;
        if (d >= 1 && static_cast<size_t>(d) <= items.size())
            out << " (" << TrimTrailing(items[static_cast<size_t>(d - 1)]) << ")";
        out << "  items";
        for (size_t i = 0; i < items.size(); ++i)
            out << (i == 0 ? " " : "|") << TrimTrailing(items[i]);
        break;
    }
    case HostParamType::Layer:
        out << "  default " << (def.u.layer.dephault == -1 ? "this layer" : "none");
        break;
    case HostParamType::NoData:
        if (verbose)
            out << "  ui " << def.ui_width << " x " << def.ui_height;
        break;
    default:
        break;
    }
    // Layers are given by file and have their own option. For the other types the --set part is
    // left out when SetForm has nothing to offer.
    if (def.param_type == static_cast<int32_t>(HostParamType::Layer))
        out << "  --layer \"" << ParamName(def) << "=FILE.png\"";
    else if (const std::string form = SetForm(def); !form.empty())
        out << "  --set \"" << form << "\"";
    if (verbose) {
        // Formatting the hex number apart leaves the stream in decimal. The text needs at most 18
        // characters for a 32-bit value, plus the terminator.
        char flags[32];
        std::snprintf(flags, sizeof(flags), "  flags 0x%x", static_cast<unsigned>(def.flags));
        out << flags;
    }
    return out.str();
}

namespace {

// The parameter's range in words: valid values and the slider's, items or the form of the value.
std::string RangeText(const HostParamDef& def)
{
    // Serves the setting help and the Markdown table, so the texts are for reading and not for
    // parsing. An empty result means no range to show.
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider:
        return FormatNumber(FromFixed(def.u.fs_d.valid_min)) + " to " + FormatNumber(FromFixed(def.u.fs_d.valid_max)) +
               " (slider " + FormatNumber(FromFixed(def.u.fs_d.slider_min)) + " to " +
               FormatNumber(FromFixed(def.u.fs_d.slider_max)) + ")";
    case HostParamType::Angle:
        return "-32767 to 32767";
    case HostParamType::Point:
        return def.u.td.restrict_bounds ? "inside the picture" : "anywhere, also outside the picture";
    case HostParamType::Color:
        return "#rrggbb or r,g,b";
    case HostParamType::Checkbox:
        return "on, off";
    case HostParamType::Popup: {
        std::string items;
        for (const std::string& item : ShownItems(def))
            items += (items.empty() ? "" : ", ") + item;
        return items;
    }
    case HostParamType::Layer:
        return "a PNG file (--layer)";
    default:
        return std::string();
    }
}

// The default as --set takes it, without the name ("" when there is none).
std::string DefaultText(const HostParamDef& def, int32_t layerWidth, int32_t layerHeight)
{
    // SetForm reads the value field, so the default is put there in a copy and def stays
    // unchanged. The copy is made byte by byte, which means its text pointers still point at the
    // texts of def.
    HostParamDef copy;
    std::memcpy(static_cast<void*>(&copy), &def, sizeof(HostParamDef));
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider:
        copy.u.fs_d.value = def.u.fs_d.dephault;
        break;
    case HostParamType::Angle:
        copy.u.ad.value = def.u.ad.dephault;
        break;
    case HostParamType::Point:
        // The effect gives its default in percent of the layer.
        copy.u.td.x_value = PercentToPixels(def.u.td.x_dephault, layerWidth);
        // SetForm expects pixels, so percentages are converted first: 25 % of a height of 1080
        // becomes 270.
        copy.u.td.y_value = PercentToPixels(def.u.td.y_dephault, layerHeight);
        break;
    case HostParamType::Color:
        copy.u.cd.value = def.u.cd.dephault;
        break;
    case HostParamType::Checkbox:
        copy.u.bd.value = def.u.bd.dephault;
        break;
    case HostParamType::Popup:
        copy.u.pd.value = def.u.pd.dephault;
        break;
    case HostParamType::Layer:
        // These are words for the reader, not something --set accepts, so ParamJson leaves out
        // "set" for layers.
        return def.u.layer.dephault == -1 ? "the input" : "none";
    default:
        return std::string();
    }
    const std::string form = SetForm(copy);
    // Cuts off the name at the first "=", as SplitSetting does, so an "=" in an item's name stays
    // in the value. An empty form, as from a popup default outside its list, has no "=" and gives
    // "".
    const size_t eq = form.find('=');
    return eq == std::string::npos ? std::string() : form.substr(eq + 1);
}

// A bare "|" would end the table cell early, so each one gets a backslash; other characters pass
// unchanged.
std::string MarkdownCell(const std::string& text)
{
    std::string cell;
    for (const char c : text)
        cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

}  // namespace

// Several lines, each ended by a line break. A line for the meaning, units, range or default is
// left out when there is no text for it, so a parameter missing from the help table still gets its
// name, type and typing rules.
std::string DescribeSetting(const HostParamDef& def, int32_t layerWidth, int32_t layerHeight)
{
    const std::string name = ParamName(def);
    const ParamDoc* doc = FindParamDoc(name);
    std::ostringstream out;
    out << name << "  [" << ParamTypeName(def.param_type) << "]\n";
    if (doc != nullptr && *doc->meaning != '\0')
        out << "  " << doc->meaning << "\n";
    if (doc != nullptr && *doc->units != '\0')
        out << "  units: " << doc->units << "\n";
    // A popup's range would be its item names in a row; they are left to the numbered list further
    // down.
    if (def.param_type != static_cast<int32_t>(HostParamType::Popup))
        if (const std::string range = RangeText(def); !range.empty())
            out << "  range: " << range << "\n";
    if (const std::string value = DefaultText(def, layerWidth, layerHeight); !value.empty())
        out << "  default: " << value << "\n";
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider:
        if (const std::string suffix = SliderSuffix(def); !suffix.empty())
            out << "  typed as: a number, " << suffix << " after it or not (10, 10" << suffix << ")\n";
        break;
    case HostParamType::Angle:
        out << "  typed as: degrees, deg after them or not (45, 45deg)\n";
        break;
    case HostParamType::Point:
        out << "  typed as: x,y in pixels of the picture (100,50) or in percent of it (50%,50%)\n";
        break;
    case HostParamType::Color:
        out << "  typed as: #rrggbb, #rgb, r,g,b or a CSS colour name (#ff8000, #f80, 255,128,0, orange)\n";
        break;
    case HostParamType::Checkbox:
        out << "  typed as: on/off, yes/no, true/false or 1/0, in any case";
        // FindParamIndex also accepts a check box by its label, so the label is worth naming, but
        // only if it differs from the name in more than case and outer blanks.
        if (def.u.bd.nameptr != nullptr && !SameWords(def.u.bd.nameptr, name))
            out << "; its label \"" << def.u.bd.nameptr << "\" names it too";
        out << "\n";
        break;
    default:
        break;
    }
    if (def.param_type == static_cast<int32_t>(HostParamType::Popup)) {
        out << "  items (by name in any case, or by number):\n";
        const std::vector<std::string> items = ShownItems(def);
        // Numbered from 1, so the number shown is the one SetParamValue takes.
        for (size_t i = 0; i < items.size(); ++i)
            out << "    " << (i + 1) << "  " << items[i] << "\n";
    }
    if (def.param_type == static_cast<int32_t>(HostParamType::Layer))
        out << "  give it: --layer \"" << name << "=FILE.png\"\n";
    else if (def.param_type != static_cast<int32_t>(HostParamType::NoData))
        out << "  give it: --set \"" << name << "=" << DefaultText(def, layerWidth, layerHeight) << "\"\n";
    return out.str();
}

namespace {

// One parameter as a JSON object. The shared keys are present for every type, with "" for units
// and meaning if the help table has no entry; the switch adds those that fit one type. Slider
// limits are stored as numbers, not as text cut to six digits.
nlohmann::json ParamJson(int index, const HostParamDef& def, int32_t layerWidth, int32_t layerHeight)
{
    const std::string name = ParamName(def);
    const ParamDoc* doc = FindParamDoc(name);
    nlohmann::json j = {{"index", index},
                        {"name", name},
                        {"type", ParamTypeName(def.param_type)},
                        {"units", doc != nullptr ? doc->units : ""},
                        {"meaning", doc != nullptr ? doc->meaning : ""}};
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider:
        j["valid_min"] = FromFixed(def.u.fs_d.valid_min);
        j["valid_max"] = FromFixed(def.u.fs_d.valid_max);
        j["slider_min"] = FromFixed(def.u.fs_d.slider_min);
        j["slider_max"] = FromFixed(def.u.fs_d.slider_max);
        j["precision"] = def.u.fs_d.precision;
        break;
    case HostParamType::Point:
        j["restrict_bounds"] = def.u.td.restrict_bounds != 0;
        break;
    case HostParamType::Checkbox:
        j["label"] = def.u.bd.nameptr != nullptr ? def.u.bd.nameptr : "";
        break;
    case HostParamType::Popup:
        j["items"] = ShownItems(def);
        break;
    case HostParamType::NoData:
        j["ui_width"] = def.ui_width;
        j["ui_height"] = def.ui_height;
        break;
    default:
        break;
    }
    // "default" and "set" are missing when there is no default text. For a layer "default" is a
    // word such as "none", and "layer" shows the form to use instead of "set".
    if (const std::string value = DefaultText(def, layerWidth, layerHeight); !value.empty()) {
        j["default"] = value;
        if (def.param_type != static_cast<int32_t>(HostParamType::Layer))
            j["set"] = name + "=" + value;
    }
    if (def.param_type == static_cast<int32_t>(HostParamType::Layer))
        j["layer"] = name + "=FILE.png";
    j["flags"] = def.flags;
    j["ui_flags"] = def.ui_flags;
    return j;
}

}  // namespace

std::string ParamListJson(const std::vector<HostParamDef*>& params, int32_t layerWidth, int32_t layerHeight)
{
    // Entry 0 is left out of both the count and the list, so params must hold it. "index" is
    // therefore the same number FindParamIndex returns for that parameter.
    const int count = static_cast<int>(params.size()) - 1;
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(ParamJson(i, *params[static_cast<size_t>(i)], layerWidth, layerHeight));
    return nlohmann::json{{"count", count}, {"layer_size", {layerWidth, layerHeight}}, {"params", list}}.dump(2) +
           "\n";
}

// Seven columns, ended by a line break so that rows can follow directly. The separator line and
// ParamMarkdownRow must keep the same number and order of cells.
std::string ParamMarkdownHeader()
{
    return "| # | Setting | Kind | Units | Range | Default | What it does |\n"
           "|---|---|---|---|---|---|---|\n";
}

// One row without a line break at its end; the caller adds it. Texts that may hold a "|" go
// through MarkdownCell, while the index and the type word need no escaping.
std::string ParamMarkdownRow(int index, const HostParamDef& def, int32_t layerWidth, int32_t layerHeight)
{
    const ParamDoc* doc = FindParamDoc(ParamName(def));
    std::string name = ParamName(def);
    // The label is added whenever it is not the very same text as the name, so here a difference
    // in case is enough.
    if (def.param_type == static_cast<int32_t>(HostParamType::Checkbox) && def.u.bd.nameptr != nullptr &&
        name != def.u.bd.nameptr)
        name += " (label \"" + std::string(def.u.bd.nameptr) + "\")";
    const std::string value = DefaultText(def, layerWidth, layerHeight);
    // The default is set in backticks only when there is one; an empty pair would show up as two
    // stray ticks in the table.
    return "| " + std::to_string(index) + " | " + MarkdownCell(name) + " | " + ParamTypeName(def.param_type) + " | " +
           MarkdownCell(doc != nullptr ? doc->units : "") + " | " + MarkdownCell(RangeText(def)) + " | " +
           MarkdownCell(value.empty() ? "" : "`" + value + "`") + " | " +
           MarkdownCell(doc != nullptr ? doc->meaning : "") + " |";
}
