#pragma once
// The host's parameter values in the units the user sees, and their listing.
#include <cstdint>
#include <string>
#include <vector>


#include "host_records.h"

// The popup's items as the host shows them (split at '|').
std::vector<std::string> PopupItems(const HostParamDef& def);
// The name of a host parameter type ("slider", "angle", ...).
const char* ParamTypeName(int32_t paramType);

// Sets def's current value from text in user units: sliders and angles as numbers (degrees for
// angles), points as "x,y" in pixels of a layer of layerWidth x layerHeight, colours as "#rrggbb"
// or "r,g,b", popups by item name (trailing blanks and tabs ignored) or 1-based number, check
// boxes as on/off. False with a message that names what was wrong; def is then unchanged.
bool SetParamValue(HostParamDef& def, const std::string& text, int32_t layerWidth, int32_t layerHeight,
                   std::string* error);

// The parameter's current value as "NAME=VALUE" in the form SetParamValue accepts (points in pixels
// of a layer of layerWidth x layerHeight); "" for parameters without such a value.
std::string SetForm(const HostParamDef& def, int32_t layerWidth, int32_t layerHeight);

// One parameter as a text line (index, name, type, ranges, default, items, the default as --set
// takes it with points in pixels of a layer of layerWidth x layerHeight, flags).
std::string DescribeParam(int index, const HostParamDef& def, int32_t layerWidth = 0, int32_t layerHeight = 0);

// Text with trailing blanks and tabs removed.
std::string TrimTrailing(const std::string& text);

// 'fxhost params --json' of the host's parameters (entry 0, the layer the effect is applied to, is
// left out): the count, the layer size and for each parameter its index, name, type, units, meaning,
// ranges, items, the default in the form --set takes it (points in pixels of a layer of layerWidth
// x layerHeight) and the host's flags; indented, ending in a newline.
std::string ParamListJson(const std::vector<HostParamDef*>& params, int32_t layerWidth, int32_t layerHeight);

// The parameter reference as a Markdown table: the header lines, then one row a parameter.
std::string ParamMarkdownHeader();
std::string ParamMarkdownRow(int index, const HostParamDef& def, int32_t layerWidth, int32_t layerHeight);
