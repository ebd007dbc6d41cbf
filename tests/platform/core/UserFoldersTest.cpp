// The user's folders: home, the private temporary folder, the runtime
// folder and the configuration folder, with and without the environment
// that names them, and with folders of those names made by someone else.

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/InstanceLock.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UserFolders.h"
#include "tests/platform/core/FileTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Sets (or, with nullopt, removes) an environment variable for its lifetime.
class EnvVar {
public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

class UserFolders : public testing::Test {
protected:
  UserFolders() {
    char tmpl[] = "/tmp/vellumar-folders-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  ~UserFolders() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string OwnTemp() const { return dir_ + "/vellumar-" + std::to_string(::getuid()); }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }
  std::string dir_;
};

TEST_F(UserFolders, WithoutHomeTheHomeComesFromThePasswordDatabase) {
  // Run as an ordinary user too: another user's folders are what matter.
  unprivileged::Run({dir_}, [&] {
    EnvVar home("HOME", std::nullopt), config("XDG_CONFIG_HOME", std::nullopt), tmp("TMPDIR", dir_);
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(UserHomeDir(), FromNativePath(pw->pw_dir));
    EXPECT_EQ(UserConfigDir(), IncludeTrailingPathDelimiter(FromNativePath(pw->pw_dir)) + ".config/vellumar/");
    // A relative HOME names no folder.
    EnvVar relative("HOME", "somewhere");
    EXPECT_EQ(UserHomeDir(), FromNativePath(pw->pw_dir));
  });
  EnvVar home("HOME", "/home/someone");
  EXPECT_EQ(UserHomeDir(), "/home/someone");
}

TEST_F(UserFolders, AFolderOthersMadeOrMayEnterIsNeverUsed) {
  EnvVar tmp("TMPDIR", dir_), runtime("XDG_RUNTIME_DIR", dir_ + "/open"), config("XDG_CONFIG_HOME", dir_ + "/cfg");
  // A runtime folder others may enter is not the user's private one.
  fs::create_directories(dir_ + "/open");
  ::chmod((dir_ + "/open").c_str(), 0755);
  EXPECT_EQ(UserRuntimeDir(), FromNativePath(OwnTemp() + "/"));
  EXPECT_EQ(ModeOf(OwnTemp()), 0700u);
  ::chmod((dir_ + "/open").c_str(), 0700);
  EXPECT_EQ(UserRuntimeDir(), FromNativePath(dir_ + "/open/"));

  // "vellumar-<uid>" in the temporary folder, made first by someone else:
  // open to all, a link to a folder of the user's, or another user's.
  EnvVar noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  fs::remove_all(OwnTemp());
  fs::create_directories(OwnTemp());
  ::chmod(OwnTemp().c_str(), 0777);
  EXPECT_EQ(UserTempDir(), "");
  EXPECT_EQ(UserRuntimeDir(), FromNativePath(dir_ + "/cfg/vellumar/"));
  fs::remove_all(OwnTemp());
  fs::create_directories(dir_ + "/mine");
  ::chmod((dir_ + "/mine").c_str(), 0700);
  fs::create_directory_symlink(dir_ + "/mine", OwnTemp());
  EXPECT_EQ(UserTempDir(), "");
  EXPECT_EQ(UserRuntimeDir(), FromNativePath(dir_ + "/cfg/vellumar/"));
  fs::remove(OwnTemp());
  if (::geteuid() == 0) {
    fs::create_directories(OwnTemp());
    ::chmod(OwnTemp().c_str(), 0700);
    ASSERT_EQ(::chown(OwnTemp().c_str(), unprivileged::kUser, unprivileged::kGroup), 0);
    EXPECT_EQ(UserTempDir(), "");
    fs::remove(OwnTemp());
  }
  // Nothing there: made, the user's alone.
  EXPECT_EQ(UserTempDir(), FromNativePath(OwnTemp() + "/"));
  EXPECT_EQ(ModeOf(OwnTemp()), 0700u);
}

}  // namespace
