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
#include <cstdlib>
#include <filesystem>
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

// A folder and everything below it (links not followed), for Run to hand
// over whole: the ordinary user then owns the tree as its own files.
inline std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> all{folder};
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    all.push_back(it->path().string());
  return all;
}

template <typename Body>
void Run(const std::vector<std::string>& folders, Body body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0) {
      for (const std::string& f : folders) {
        if (::lchown(f.c_str(), kUser, kGroup) != 0) ::_exit(3);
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

// For a test that drives windows: a forked copy of a process whose window
// system runs threads (image drawing in a pool of them) may wait for ever on
// a thread that was not copied. Run as root, the test runs again whole, by
// itself, in a new process of this program as "nobody", and this returns
// true: the caller returns, the new process's result is the test's. As an
// ordinary user, or in that new process, it returns false and the test goes
// on here. The program is started through /proc/self/exe, which reaches it
// whatever folders it lies in; it must be executable by others.
inline bool RanAsOrdinaryUser() {
  if (::geteuid() != 0) return false;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // The new process runs this test only, whatever shard this one is.
  // The leak check's suppressions file may lie where "nobody" cannot read
  // it (a checkout in root's home), and an unreadable one ends the program:
  // leaks are the first run's to find.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var(*e);
    if (var.rfind("GTEST_", 0) == 0 || var.rfind("LSAN_OPTIONS=", 0) == 0 || var.rfind("ASAN_OPTIONS=", 0) == 0)
      continue;
    env.push_back(var);
  }
  env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  std::vector<char*> argv{self, const_cast<char*>(filter.c_str()), nullptr};
  int out[2];
  if (::pipe(out) != 0) {
    ADD_FAILURE() << "no pipe";
    return true;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "no fork";
    return true;
  }
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(kUser) != 0) ::_exit(4);
    ::execve(self, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              said.find("[  PASSED  ] 1 test.") != std::string::npos)
      << "the test run as an ordinary user (exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
      << "; 4: it could not give up its rights, 127: the program could not be started):\n"
      << said;
  return true;
}

}  // namespace unprivileged
