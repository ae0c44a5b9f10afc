// String table, language 1033: list 420, the framework's messages (string 42000 + index).
#include "resources/string_table.h"

#include <iterator>

namespace {

// Each row carries its own id because the numbers have gaps, such as 42006 to 42008, so a row's
// index is not id - 42000. String 42012 is a format with two %d fields.
constexpr StringResource kStrings[] = {
    {42000, "----- All errors start here -----"},
    {42001, "Can't Open Settings File!"},
    {42002, "Picture File Not Found!"},
    {42003, "Memory Allocation Failure!"},
    {42004, "Keyframe already exists at this point."},
    {42005, "Settings not compatible with this version of plug-in."},
    {42009, "Host Error. Read from bad handle."},
    {42010, "Bad or Missing Picture File!"},
    {42011, "Bad or Missing Movie File!"},
    {42012, "Only numbers from %d to %d are accepted!"},
    {42015, "Sorry, Talmo Effects only supports editing one effect at a time."},
};

}  // namespace

const StringResource* ModuleStringTable(std::size_t* count)
{
    // count may be null when only the table is wanted.
    if (count)
        *count = std::size(kStrings);
    return kStrings;
}
