#include "param_values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <nlohmann/json.hpp>

#include "param_help.h"

namespace {

double FromFixed(int32_t value) { return static_cast<double>(value) / 65536.0; }

bool ToFixed(double number, int32_t* out)
{
    const double scaled = std::nearbyint(number * 65536.0);
    if (!std::isfinite(scaled) || scaled > 2147483647.0 || scaled < -2147483648.0)
        return false;
    *out = static_cast<int32_t>(scaled);
    return true;
}

bool ParseNumber(const std::string& text, double* out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool ParsePair(const std::string& text, double* a, double* b)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    return ParseNumber(text.substr(0, comma), a) && ParseNumber(text.substr(comma + 1), b);
}

std::string FormatNumber(double v)
{
    if (v == 0)
        v = 0;  // no "-0": a value printed is taken back as the same value
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.6g", v);
    return buffer;
}

std::string ColorText(const ArgbPixel& c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "#%02x%02x%02x", c.red, c.green, c.blue);
    return buffer;
}

std::string ParamName(const HostParamDef& def) { return std::string(def.name, strnlen(def.name, sizeof(def.name))); }

}  // namespace

std::string TrimTrailing(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(0, end);
}

std::vector<std::string> PopupItems(const HostParamDef& def)
{
    std::vector<std::string> items;
    if (def.u.pd.namesptr == nullptr)
        return items;
    std::string all = def.u.pd.namesptr;
    size_t start = 0;
    while (true) {
        const size_t bar = all.find('|', start);
        items.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return items;
}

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

bool SetParamValue(HostParamDef& def, const std::string& text, int32_t layerWidth, int32_t layerHeight,
                   std::string* error)
{
    const std::string name = ParamName(def);
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider: {
        double v = 0;
        if (!ParseNumber(text, &v)) {
            *error = "\"" + name + "\" takes a number, not \"" + text + "\"";
            return false;
        }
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
        double v = 0;
        int32_t fixed = 0;
        if (!ParseNumber(text, &v) || std::fabs(v) >= 32768.0 || !ToFixed(v, &fixed)) {
            *error = "\"" + name + "\" takes an angle in degrees (-32767 to 32767), not \"" + text + "\"";
            return false;
        }
        def.u.ad.value = fixed;
        return true;
    }
    case HostParamType::Point: {
        double x = 0, y = 0;
        if (!ParsePair(text, &x, &y)) {
            *error = "\"" + name + "\" takes a position \"x,y\" in pixels, not \"" + text + "\"";
            return false;
        }
        if (layerWidth <= 0 || layerHeight <= 0) {
            *error = "\"" + name + "\" needs the layer's size";
            return false;
        }
        if (def.u.td.restrict_bounds != 0 && (x < 0 || y < 0 || x > layerWidth || y > layerHeight)) {
            *error = "\"" + name + "\" must lie inside the layer (0,0 to " + std::to_string(layerWidth) + "," +
                     std::to_string(layerHeight) + ")";
            return false;
        }
        int32_t fx = 0, fy = 0;
        if (!ToFixed(x * 100.0 / layerWidth, &fx) || !ToFixed(y * 100.0 / layerHeight, &fy)) {
            *error = "\"" + name + "\" position " + text + " is too far outside the layer";
            return false;
        }
        def.u.td.x_value = fx;
        def.u.td.y_value = fy;
        return true;
    }
    case HostParamType::Color: {
        int r = -1, g = -1, b = -1;
        char tail = 0;
        bool ok = false;
        if (!text.empty() && text[0] == '#') {
            ok = text.size() == 7 && std::sscanf(text.c_str() + 1, "%2x%2x%2x%c", reinterpret_cast<unsigned*>(&r),
                                                 reinterpret_cast<unsigned*>(&g), reinterpret_cast<unsigned*>(&b),
                                                 &tail) == 3;
            for (size_t i = 1; ok && i < text.size(); ++i)
                ok = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        } else {
            double dr = 0, dg = 0, db = 0;
            const size_t c1 = text.find(','), c2 = c1 == std::string::npos ? c1 : text.find(',', c1 + 1);
            ok = c2 != std::string::npos && ParseNumber(text.substr(0, c1), &dr) &&
                 ParseNumber(text.substr(c1 + 1, c2 - c1 - 1), &dg) && ParseNumber(text.substr(c2 + 1), &db);
            ok = ok && dr == std::floor(dr) && dg == std::floor(dg) && db == std::floor(db) && dr >= 0 && dr <= 255 &&
                 dg >= 0 && dg <= 255 && db >= 0 && db <= 255;
            if (ok) {
                r = static_cast<int>(dr);
                g = static_cast<int>(dg);
                b = static_cast<int>(db);
            }
        }
        if (!ok) {
            *error = "\"" + name + "\" takes a colour \"#rrggbb\" or \"r,g,b\" (0 to 255), not \"" + text + "\"";
            return false;
        }
        def.u.cd.value = ArgbPixel(255, static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
        return true;
    }
    case HostParamType::Popup: {
        const std::vector<std::string> items = PopupItems(def);
        const std::string wanted = TrimTrailing(text);
        for (size_t i = 0; i < items.size(); ++i) {
            if (TrimTrailing(items[i]) == wanted) {
                def.u.pd.value = static_cast<int32_t>(i + 1);
                return true;
            }
        }
        double v = 0;
        if (ParseNumber(text, &v) && v == std::floor(v) && v >= 1 && v <= static_cast<double>(items.size())) {
            def.u.pd.value = static_cast<int32_t>(v);
            return true;
        }
        std::string known;
        for (const std::string& item : items)
            known += (known.empty() ? "" : ", ") + TrimTrailing(item);
        *error = "\"" + name + "\" has no item \"" + text + "\" (items: " + known + "; or 1 to " +
                 std::to_string(items.size()) + ")";
        return false;
    }
    case HostParamType::Checkbox: {
        if (text == "on" || text == "1" || text == "true" || text == "yes") {
            def.u.bd.value = 1;
            return true;
        }
        if (text == "off" || text == "0" || text == "false" || text == "no") {
            def.u.bd.value = 0;
            return true;
        }
        *error = "\"" + name + "\" takes on or off, not \"" + text + "\"";
        return false;
    }
    case HostParamType::Layer:
        *error = "\"" + name + "\" is a layer: choose it with --layer \"" + name + "=FILE.png\"";
        return false;
    default:
        *error = "\"" + name + "\" has no value to set";
        return false;
    }
}

std::string SetForm(const HostParamDef& def, int32_t layerWidth, int32_t layerHeight)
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
        if (layerWidth <= 0 || layerHeight <= 0)
            return std::string();
        // Stored in percent of the layer; --set takes pixels of it.
        value = FormatNumber(std::nearbyint(FromFixed(def.u.td.x_value) * layerWidth / 100.0 * 100.0) / 100.0) + "," +
                FormatNumber(std::nearbyint(FromFixed(def.u.td.y_value) * layerHeight / 100.0 * 100.0) / 100.0);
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

std::string DescribeParam(int index, const HostParamDef& def, int32_t layerWidth, int32_t layerHeight)
{
    std::ostringstream out;
    out << index << "  " << ParamName(def) << "  [" << ParamTypeName(def.param_type) << "]";
    switch (static_cast<HostParamType>(def.param_type)) {
    case HostParamType::FixedSlider:
        out << "  valid " << FormatNumber(FromFixed(def.u.fs_d.valid_min)) << ".."
            << FormatNumber(FromFixed(def.u.fs_d.valid_max)) << "  slider "
            << FormatNumber(FromFixed(def.u.fs_d.slider_min)) << ".." << FormatNumber(FromFixed(def.u.fs_d.slider_max))
            << "  default " << FormatNumber(FromFixed(def.u.fs_d.dephault)) << "  precision " << def.u.fs_d.precision;
        break;
    case HostParamType::Angle:
        out << "  default " << FormatNumber(FromFixed(def.u.ad.dephault)) << " degrees";
        break;
    case HostParamType::Point:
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
        out << "  ui " << def.ui_width << " x " << def.ui_height;
        break;
    default:
        break;
    }
    if (def.param_type == static_cast<int32_t>(HostParamType::Layer))
        out << "  --layer \"" << ParamName(def) << "=FILE.png\"";
    else if (const std::string form = SetForm(def, layerWidth, layerHeight); !form.empty())
        out << "  --set \"" << form << "\"";
    char flags[32];
    std::snprintf(flags, sizeof(flags), "  flags 0x%x", static_cast<unsigned>(def.flags));
    out << flags;
    return out.str();
}

namespace {

// The parameter's range in words: valid values and the slider's, items or the form of the value.
std::string RangeText(const HostParamDef& def)
{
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
        for (const std::string& item : PopupItems(def))
            items += (items.empty() ? "" : ", ") + TrimTrailing(item);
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
        copy.u.td.x_value = def.u.td.x_dephault;
        copy.u.td.y_value = def.u.td.y_dephault;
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
        return def.u.layer.dephault == -1 ? "the input" : "none";
    default:
        return std::string();
    }
    const std::string form = SetForm(copy, layerWidth, layerHeight);
    const size_t eq = form.find('=');
    return eq == std::string::npos ? std::string() : form.substr(eq + 1);
}

std::string MarkdownCell(const std::string& text)
{
    std::string cell;
    for (const char c : text)
        cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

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
        j["items"] = PopupItems(def);  // as the effect gives them, trailing blanks and tabs included
        break;
    case HostParamType::NoData:
        j["ui_width"] = def.ui_width;
        j["ui_height"] = def.ui_height;
        break;
    default:
        break;
    }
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
    const int count = static_cast<int>(params.size()) - 1;
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(ParamJson(i, *params[static_cast<size_t>(i)], layerWidth, layerHeight));
    return nlohmann::json{{"count", count}, {"layer_size", {layerWidth, layerHeight}}, {"params", list}}.dump(2) +
           "\n";
}

std::string ParamMarkdownHeader()
{
    return "| # | Setting | Kind | Units | Range | Default | What it does |\n"
           "|---|---|---|---|---|---|---|\n";
}

std::string ParamMarkdownRow(int index, const HostParamDef& def, int32_t layerWidth, int32_t layerHeight)
{
    const ParamDoc* doc = FindParamDoc(ParamName(def));
    std::string name = ParamName(def);
    if (def.param_type == static_cast<int32_t>(HostParamType::Checkbox) && def.u.bd.nameptr != nullptr &&
        name != def.u.bd.nameptr)
        name += " (label \"" + std::string(def.u.bd.nameptr) + "\")";
    const std::string value = DefaultText(def, layerWidth, layerHeight);
    return "| " + std::to_string(index) + " | " + MarkdownCell(name) + " | " + ParamTypeName(def.param_type) + " | " +
           MarkdownCell(doc != nullptr ? doc->units : "") + " | " + MarkdownCell(RangeText(def)) + " | " +
           MarkdownCell(value.empty() ? "" : "`" + value + "`") + " | " +
           MarkdownCell(doc != nullptr ? doc->meaning : "") + " |";
}