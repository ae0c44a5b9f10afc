#pragma once
// What both builds' DoModal share: the answers the host installed and what the last dialog showed.
#include <cstdint>
#include <map>
#include <mutex>

#include "dialog.h"

namespace dialogs {

struct DialogBook {
    std::mutex mutex;  // guards the two below
    std::map<uint16_t, DialogAnswer> answers;
    DialogShown lastShown;
};

// The one book, made on first use.
DialogBook& TheDialogBook();

}  // namespace dialogs
