#include "host/host_app_name.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(AppNameFromPath, DropsTheFolderAndTheExtension)
{
    struct Case
    {
        const char* path;
        char separator;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Host\\AfterFx.exe", '\\', "AfterFx"},
        {"/usr/bin/fxhost", '/', "fxhost"},           // no extension
        {"/opt/host.d/fxhost", '/', "fxhost"},        // a dot in a folder is not an extension
        {"/opt/archive.tar.gz", '/', "archive.tar"},  // only the last extension goes
        {"fxhost.exe", '\\', "fxhost"},               // no folder
        {"C:\\Host\\", '\\', ""},                     // nothing after the last separator
        {"", '/', ""},
        {"C:\\Host\\.profile", '\\', ""},  // the whole name is an extension
    };
    for (const Case& c : cases)
        EXPECT_STREQ(AppNameFromPath(c.path, c.separator).GetString(), c.name) << c.path;
    EXPECT_STREQ(AppNameFromPath(nullptr, '/').GetString(), "");
}

TEST(GetHostAppName, NamesTheRunningProgram)
{
    // This test program is the host here: test_host, without folder.
    CString name("previous");
    GetHostAppName(&name);
    EXPECT_STREQ(name.GetString(), "test_host");
    GetHostAppName(nullptr);  // no text to fill: nothing happens
}
