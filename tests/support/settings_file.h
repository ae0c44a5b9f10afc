#pragma once
// A private settings file per test, through FX_SETTINGS_FILE: a fresh folder in the temporary
// directory named after the test, removed again when the test ends.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

class PrivateSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("fx_settings_") + info->test_suite_name() + "_" + info->name() + "_" +
                   std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        file_ = (folder_ / "settings").string();
        setenv("FX_SETTINGS_FILE", file_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("FX_SETTINGS_FILE");
        std::filesystem::remove_all(folder_);
    }
    void WriteFile(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string ReadFile() const
    {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path folder_;
    std::string file_;
};
