/*
 * Checks the program path lookup, including its cut to a small buffer, and the null or false
 * results for libraries and procedures that cannot be found.
 */
#include "module_library.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ModuleLibrary, ProgramFileNameIsThisTestProgram)
{
    char path[1024];
    const uint32_t n = FxGetProgramFileName(path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::strlen(path), n);
    const std::string name = std::strrchr(path, FxPathSeparator()) + 1;
    EXPECT_EQ(name, "test_platform");
    char tiny[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold three characters and the zero, and the result counts the characters stored.
    EXPECT_EQ(FxGetProgramFileName(tiny, sizeof tiny), 3u);
    EXPECT_EQ(tiny[3], '\0');
}

TEST(ModuleLibrary, MissingLibraryAndProcedureGiveNull)
{
    EXPECT_EQ(FxLoadLibrary("/nonexistent/libnothing.so"), nullptr);
    EXPECT_EQ(FxLoadLibrary(""), nullptr);
    EXPECT_EQ(FxGetProcAddress(nullptr, "main"), nullptr);
    EXPECT_FALSE(FxFreeLibrary(nullptr));
}

}  // namespace
