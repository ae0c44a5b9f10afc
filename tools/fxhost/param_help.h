#pragma once
// What each of the effect's parameters means to the user: its units and one line on what it does.
// Kept in one table that the listing, the JSON and the README's parameter reference are all made
// from.
#include <string>

#include "host_records.h"

struct ParamDoc {
    const char* name;
    const char* units;
    const char* meaning;
};
// The entry of the parameter named name; null for a name the table does not hold.
const ParamDoc* FindParamDoc(const std::string& name);
// "UNITS: MEANING" of the parameter ("" when the table has no entry).
std::string ParamDocLine(const HostParamDef& def);
