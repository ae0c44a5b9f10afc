#pragma once
// A private settings file per test, through FX_SETTINGS_FILE, and the module's key in the store's text.
#include <string>

#include "support/settings_file.h"

class SettingsFileTest : public PrivateSettingsFileTest {
protected:
    // The store's text for the module's key holding the given value lines.
    static std::string KeyWith(const std::string& values)
    {
        return "[HKEY_LOCAL_MACHINE\\Software\\Wexan Software Inc.\\Talmo FX(tm)     \\GQLm]\n" + values;
    }
};
