#pragma once
// What both builds' DoModal share: the answers the host installed and what the last dialog showed.
#include <cstdint>
#include <map>
#include <string>

#include "dialog.h"

namespace dialogs {

// Records what a dialog shows as it opens (FxLastDialogShown); true when the host installed an
// answer for it, which is then copied to *answer unless that is null.
bool RecordShown(uint16_t templateId, const std::string& caption, const std::map<int, std::string>& texts,
                 const std::map<int, int>& checks, DialogAnswer* answer);
// Records the button that closed the last dialog.
void RecordResult(intptr_t result);
// The answer installed for templateId; false when there is none.
bool FindAnswer(uint16_t templateId, DialogAnswer* answer);

}  // namespace dialogs
