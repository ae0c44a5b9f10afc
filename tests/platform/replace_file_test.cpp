/*
 * Checks replacing a file's contents as a whole: the old file stays until the new one is complete,
 * and a temporary file must not remain. Each test works in its own folder, and counting the
 * folder's entries reveals leftovers. Links are followed to the file behind them, and special
 * files are refused with a readable reason. A stop flag shared by pointer can call the replacement
 * off.
 */
#include "replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name and process id keep test programs that run side by side out of each
        // other's folders.
        folder_ = fs::temp_directory_path() /
                  ("fx_replace_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                   std::to_string(::getpid()));
        // A run that was cut short may have left a folder under the same process id.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // The flag is a local variable of the test body and is gone by now, so the pointer to it
        // must be dropped before another replacement.
        FxStopReplacingWhen(nullptr);
        fs::remove_all(folder_);
    }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Replace(const std::string& path, const std::string& text, std::string* reason)
    {
        return FxReplaceFile(path, text.data(), text.size(), reason);
    }
    // Names in the folder (a temporary file would show here).
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {})); }

    fs::path folder_;
};

TEST_F(ReplaceFile, ReplacesTheContentsAndKeepsThePermissions)
{
    std::string reason;
    ASSERT_TRUE(Replace(Path("a"), "first", &reason)) << reason;
    // The mode is set by hand between the two writes, so a new file made with default permissions
    // would show up as a difference from 0640.
    ASSERT_EQ(::chmod(Path("a").c_str(), 0640), 0);
    ASSERT_TRUE(Replace(Path("a"), "second", &reason)) << reason;
    EXPECT_EQ(Contents(Path("a")), "second");
    struct stat info {};
    ASSERT_EQ(::stat(Path("a").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFile, ALinkChainIsFollowedToItsTarget)
{
    fs::create_directories(folder_ / "deep");
    std::ofstream(Path("deep/target")) << "old";
    fs::create_symlink("deep/target", folder_ / "inner");  // relative to the link's folder
    fs::create_symlink(Path("inner"), folder_ / "outer");
    std::string target, reason;
    ASSERT_TRUE(FxReplaceTarget(Path("outer"), &target, &reason)) << reason;
    EXPECT_EQ(target, Path("deep/target"));
    ASSERT_TRUE(Replace(Path("outer"), "new", &reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(folder_ / "outer"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "inner"));
    EXPECT_EQ(Contents(Path("deep/target")), "new");
    // The target's own folder is counted too, since a temporary file could be left there and not
    // beside the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "deep"), {}), 1);

    // Each link names the other, so following them never reaches a file and must end with the
    // system's loop error.
    fs::create_symlink("loop2", folder_ / "loop1");
    fs::create_symlink("loop1", folder_ / "loop2");
    EXPECT_FALSE(Replace(Path("loop1"), "x", &reason));
    EXPECT_EQ(reason, std::strerror(ELOOP));
}

TEST_F(ReplaceFile, WhatIsNotARegularFileIsRefusedAndLeftAlone)
{
    fs::create_directories(folder_ / "dir");
    // A rename over the pipe would turn it into a regular file, and opening it for writing could
    // block while nobody reads it.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"dir", "it is a folder"}, {"fifo", "it is a named pipe"}};
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(Replace(Path(c.name), "x", &reason)) << c.name;
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_TRUE(fs::is_directory(folder_ / "dir"));
    EXPECT_TRUE(fs::is_fifo(folder_ / "fifo"));
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(ReplaceFile, TheLongestNameFitsAlthoughTheTemporaryNameIsShortened)
{
    // Usual Linux file systems allow 255 bytes in a name, so a temporary name made by adding to
    // this one would be too long.
    const std::string name(255, 'x');
    std::string reason;
    ASSERT_TRUE(Replace(Path(name), "long", &reason)) << reason;
    EXPECT_EQ(Contents(Path(name)), "long");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFile, AStopBeforeTheRenameLeavesTheOldFile)
{
    std::string reason;
    ASSERT_TRUE(Replace(Path("a"), "old", &reason));
    std::atomic<int> stop{0};
    FxStopReplacingWhen(&stop);
    // Set after the flag was registered, so the value must be read through the pointer during the
    // replacement.
    stop = 2;
    EXPECT_FALSE(Replace(Path("a"), "new", &reason));
    EXPECT_EQ(reason, "interrupted");
    // The stop holds for a file that does not exist yet as well, and "b" must not appear.
    EXPECT_FALSE(Replace(Path("b"), "new", &reason));
    EXPECT_EQ(Contents(Path("a")), "old");
    EXPECT_EQ(Entries(), 1u) << "no temporary file and no new file";
    // The stop is not remembered: once the flag is zero again, the same call succeeds.
    stop = 0;
    EXPECT_TRUE(Replace(Path("a"), "new", &reason)) << reason;
    EXPECT_EQ(Contents(Path("a")), "new");
}

}  // namespace
