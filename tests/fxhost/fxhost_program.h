#pragma once
// fxhost run as a program by the tests: FXHOST and FX_MODULE (set by ctest) name the programs under
// test, and each test gets a folder of its own with a private settings file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fxhost/programs_under_test.h"
#include "png_io.h"

// text in single quotes for the shell.
inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The names in a folder, but "." and "..", in the order the system gives.
inline std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        closedir(d);
    }
    return names;
}
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class FxhostProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FindProgramsUnderTest(&fxhost_, &module_))
            GTEST_SKIP() << kProgramsUnderTestMissing;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = ::testing::TempDir() + "fxhost_" + std::to_string(getpid()) + "_" + test->test_suite_name() + "_" +
               test->name();
        std::system(("rm -rf " + Quote(dir_) + " && mkdir -p " + Quote(dir_)).c_str());
        settings_ = dir_ + "/settings";
    }
    void TearDown() override
    {
        if (!dir_.empty())
            std::system(("rm -rf " + Quote(dir_)).c_str());
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // shell: commands run before fxhost in the same shell ("ulimit -v 100000; ").
    RunResult Run(const std::vector<std::string>& args, const std::string& shell = "")
    {
        std::string command = shell + "FX_SETTINGS_FILE=" + Quote(settings_) + " " + Quote(fxhost_) + " --module " +
                              Quote(module_);
        for (const std::string& a : args)
            command += " " + Quote(a);
        const std::string outPath = dir_ + "/stdout", errPath = dir_ + "/stderr";
        command += " >" + Quote(outPath) + " 2>" + Quote(errPath);
        RunResult result;
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = ReadFile(outPath);
        result.err = ReadFile(errPath);
        return result;
    }

    std::string WritePicture(const std::string& name, const HostImage& image)
    {
        std::string error;
        EXPECT_TRUE(WritePng(Path(name), image, &error)) << error;
        return Path(name);
    }

    struct ProgramResult {
        int status = -1;  // the exit status; 128 + n for a run ended by signal n (137: killed as hung)
        std::string err;
    };
    // Runs fxhost with the private settings file, standard error kept in name.err; a run still
    // going after limitSeconds is killed. Safe to call from several threads at once when each
    // gives its own name.
    ProgramResult RunQuiet(const std::vector<std::string>& args, const std::string& name, int limitSeconds = 60)
    {
        std::string command = "FX_SETTINGS_FILE=" + Quote(settings_) + " timeout -s KILL " +
                              std::to_string(limitSeconds) + " " + Quote(fxhost_) + " --module " + Quote(module_);
        for (const std::string& a : args)
            command += " " + Quote(a);
        const std::string errPath = Path(name + ".err");
        command += " >/dev/null 2>" + Quote(errPath);
        ProgramResult result;
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        result.err = ReadFile(errPath);
        return result;
    }

    std::string fxhost_, module_, dir_, settings_;
};
