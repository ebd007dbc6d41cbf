/*
 * Gives a test an empty folder named after its suite, its name and the process number, and removes
 * it when the object goes out of scope; it has to be created while a test is running, as the name
 * comes from the current test.
 */
#pragma once
// A temporary folder per test, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/core/SysUtils.h"

class TempFolder {
public:
  explicit TempFolder(const std::string& suffix = "") {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("vellumar-app-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(::getpid()) + suffix);
    // Two folders alive in one test need different suffixes, or the second would empty the first.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // A test may have taken away the rights to its folder, which would stop the removal. Errors
    // are dropped because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // The folder with a trailing "/", as the class library names folders.
  AnsiString Dir() const { return FromNativePath(path_.string()) + "/"; }
  AnsiString operator/(const char* name) const { return Dir() + name; }

private:
  std::filesystem::path path_;
};
