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

// The popup's items as the user types them: trailing blanks and tabs dropped.
std::vector<std::string> ShownItems(const HostParamDef& def);

// Text in small letters (ASCII).
std::string LowerCase(std::string text);

// Text with blanks and tabs removed at both ends, or at the end only.
std::string Trim(const std::string& text);
std::string TrimTrailing(const std::string& text);

// Splits "NAME=VALUE" at the first '=', blanks around each part dropped; false without an '=' or
// without a name.
bool SplitSetting(const std::string& text, std::string* name, std::string* value);

// The index in params (entry 0, the layer the effect is applied to, left out) of the parameter
// named name, in any case and with blanks around it, or of the check box with that label; -1 when
// there is none.
int32_t FindParamIndex(const std::vector<HostParamDef*>& params, const std::string& name);
// The names of params (entry 0 left out), of one host type only when paramType is not -1.
std::vector<std::string> ParamNames(const std::vector<HostParamDef*>& params, int32_t paramType = -1);

// A point's 16.16 percent of a layer's extent (the form the effect gives its defaults in) as
// 16.16 pixels of it, rounded.
int32_t PercentToPixels(int32_t percent16, int32_t extent);

// Sets def's current value from text as a user types it (blanks around it ignored):
// - sliders as numbers, with their own unit after them or not ("80", "80%", "300px");
// - angles as degrees ("45", "45deg");
// - points as "x,y" in pixels of a layer of layerWidth x layerHeight ("100,50", "100px,50px") or
//   in percent of it ("50%,50%"), kept as 16.16 pixels of the layer;
// - colours as "#rrggbb", "#rgb", "r,g,b" or a CSS colour name ("orange"), in any case;
// - popups by item name in any case (trailing blanks and tabs ignored) or 1-based number;
// - check boxes as on/off, yes/no, true/false or 1/0, in any case.
// False with a message that names what was wrong; def is then unchanged.
bool SetParamValue(HostParamDef& def, const std::string& text, int32_t layerWidth, int32_t layerHeight,
                   std::string* error);

// The parameter's current value as "NAME=VALUE" in the form SetParamValue accepts (points in
// pixels); "" for parameters without such a value.
std::string SetForm(const HostParamDef& def);

// One parameter as a text line (index, name, type, ranges, default, items, the current value as
// --set takes it); verbose adds the host's flags, the slider precision and the banner's size.
std::string DescribeParam(int index, const HostParamDef& def, bool verbose = false);

// One setting in full, for 'fxhost params NAME': what it does, its units, range, default (points
// in pixels of a layer of layerWidth x layerHeight) and its items.
std::string DescribeSetting(const HostParamDef& def, int32_t layerWidth, int32_t layerHeight);

// 'fxhost params --json' of the host's parameters (entry 0, the layer the effect is applied to, is
// left out): the count, the layer size and for each parameter its index, name, type, units, meaning,
// ranges, items, the default in the form --set takes it (points in pixels of a layer of layerWidth
// x layerHeight) and the host's flags; indented, ending in a newline.
std::string ParamListJson(const std::vector<HostParamDef*>& params, int32_t layerWidth, int32_t layerHeight);

// The parameter reference as a Markdown table: the header lines, then one row a parameter.
std::string ParamMarkdownHeader();
std::string ParamMarkdownRow(int index, const HostParamDef& def, int32_t layerWidth, int32_t layerHeight);
