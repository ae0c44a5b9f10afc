#pragma once
// The module's string table (list 420: strings 42000 + n), as module_resources.h exposes it.
#include <cstddef>

#include "module_resources.h"

// The table in id order.
const StringResource* ModuleStringTable(std::size_t* count);
