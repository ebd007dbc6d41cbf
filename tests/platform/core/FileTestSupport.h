#pragma once
// Support for tests of files: exact error messages, a lower file size limit,
// and running part of a test as an ordinary user.

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"

// Expects f() to raise E with exactly this message.
template <typename E, typename F>
void ExpectMessage(F f, const AnsiString& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), message);
  } catch (const Exception& e) {
    ADD_FAILURE() << e.ClassName() << ": " << e.Message() << ", expected: " << message;
  }
}

// Lowers the file size limit for its lifetime. The program ignores SIGXFSZ
// from its start-up on (that has its own test); these tests ignore it by
// hand, so that they need no GUI layer.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = old_;
    l.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// unprivileged::Run runs part of a test as an ordinary user, so that
// permission checks are tested where the tests run as root (as in CI). The
// body runs in a forked child that, when it is root, gives up its rights for
// those of "nobody" (65534) after handing it the folders named; the child's
// failed expectations fail the test.
namespace unprivileged {

constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;

template <typename Body>
void Run(const std::vector<std::string>& folders, Body body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0) {
      for (const std::string& f : folders) {
        if (::chown(f.c_str(), kUser, kGroup) != 0) ::_exit(3);
      }
      if (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(kUser) != 0) ::_exit(4);
    }
    try {
      body();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "unknown exception";
    }
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged part ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (3, 4: it could not give up its rights)";
}

}  // namespace unprivileged
