// One instance per user: later starts of the program hand their files to
// the running one and end without a window. These tests start the program
// itself; its runtime folder (lock and socket) is the test's own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InstanceLink.h"
#include "platform/core/InstanceLock.h"
#include "tests/app/AppTestSupport.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

class Program {
public:
  // Starts the program in `cwd` with its output in `out`; `platform` is the
  // window system it may use ("nowindow" is none at all: a start that makes
  // a window fails).
  Program(const std::vector<std::string>& args, const std::string& runtime, const std::string& cwd,
          const std::string& out, const char* platform = "offscreen") {
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, std::string("QT_QPA_PLATFORM=") + platform,
                                    "ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      if (s.rfind("XDG_RUNTIME_DIR=", 0) != 0 && s.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
          s.rfind("ASAN_OPTIONS=", 0) != 0)
        env.push_back(s);
    }
    std::vector<std::string> argv = {VELLUMAR_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, VELLUMAR_PROGRAM, &fa, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status, or -1 when it still runs after `limit`.
  int Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(10ms);
    }
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    exited_ = true;
  }
  pid_t Pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

std::string Read(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until `file` holds `count` lines starting with "handed over:".
bool WaitForHandOvers(const std::string& file, int count, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    const std::string text = Read(file);
    int n = 0;
    for (std::size_t at = text.find("handed over:"); at != std::string::npos;
         at = text.find("handed over:", at + 1))
      ++n;
    if (n >= count) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

class InstanceTest : public testing::Test {
protected:
  InstanceTest() {
    std::filesystem::create_directories(std::filesystem::path(tmp.Dir()) / "rt");
    std::filesystem::permissions(std::filesystem::path(tmp.Dir()) / "rt", std::filesystem::perms::owner_all);
  }
  std::string Runtime() const { return tmp.Dir() + "rt"; }
  std::string Out(const char* name) const { return tmp.Dir() + name; }
  TempFolder tmp;
};

TEST_F(InstanceTest, ASecondStartHandsItsPathsOverAndEndsWithoutAWindow) {
  Program first({"own.php"}, Runtime(), tmp.Dir(), Out("first.out"));
  ASSERT_TRUE(WaitForHandOvers(Out("first.out"), 1)) << Read(Out("first.out.err"));
  std::filesystem::create_directories(std::filesystem::path(tmp.Dir()) / "elsewhere");
  // Started from another folder, with a window system it could not open:
  // a start that made any window would fail.
  Program second({"rel/a.php", "/x/with blank;and semi.txt"}, Runtime(), tmp.Dir() + "elsewhere",
                 Out("second.out"), "nowindow");
  EXPECT_EQ(second.Wait(10s), 0) << Read(Out("second.out.err"));
  ASSERT_TRUE(WaitForHandOvers(Out("first.out"), 2));
  EXPECT_EQ(Read(Out("first.out")), "open: " + tmp.Dir() + "own.php\nhanded over: 1\n" +
                                        "open: " + tmp.Dir() + "elsewhere/rel/a.php\n" +
                                        "open: /x/with blank;and semi.txt\nhanded over: 2\n");
  // Without arguments the running instance still hears of it (and comes to the front).
  Program third({}, Runtime(), tmp.Dir(), Out("third.out"), "nowindow");
  EXPECT_EQ(third.Wait(10s), 0);
  EXPECT_TRUE(WaitForHandOvers(Out("first.out"), 3));
  EXPECT_EQ(first.Wait(0ms), -1);  // still running

  // Closing its main window from here ends it cleanly: the socket goes, and
  // the next start is the first again.
  ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
  UseWindowLink("_Vellumar");
  HWND form = FindWindow("TNoteForm", "Vellumar 2007");
  ASSERT_NE(form, nullptr);
  EXPECT_NE(FindWindowEx(form, nullptr, "TEdit", nullptr), nullptr);
  SendMessage(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(20s), 0) << Read(Out("first.out.err"));
  EXPECT_FALSE(std::filesystem::exists(Runtime() + "/_Vellumar-" + std::to_string(::getuid()) + ".sock"));
  EXPECT_EQ(FindWindow("TNoteForm", nullptr), nullptr);
  UseWindowLink("");
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(InstanceTest, FiveSimultaneousStartsLeaveOneInstance) {
  std::vector<std::unique_ptr<Program>> starts;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "start" + std::to_string(i);
    starts.push_back(std::make_unique<Program>(std::vector<std::string>{"/f/" + name + ".php"}, Runtime(),
                                               tmp.Dir(), Out(name.c_str())));
  }
  // Four end, one runs on.
  std::vector<int> status(5, -1);
  int ended = 0;
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (ended < 4 && std::chrono::steady_clock::now() < end) {
    for (std::size_t i = 0; i < 5; ++i)
      if (status[i] == -1 && (status[i] = starts[i]->Wait(0ms)) != -1) ++ended;
    std::this_thread::sleep_for(10ms);
  }
  int running = -1;
  for (int i = 0; i < 5; ++i) {
    if (status[static_cast<std::size_t>(i)] == -1) {
      EXPECT_EQ(running, -1) << "two instances run";
      running = i;
    } else {
      EXPECT_EQ(status[static_cast<std::size_t>(i)], 0) << Read(Out(("start" + std::to_string(i)).c_str()) + ".err");
    }
  }
  ASSERT_NE(running, -1);
  EXPECT_EQ(ended, 4);
  const std::string out = Out(("start" + std::to_string(running)).c_str());
  ASSERT_TRUE(WaitForHandOvers(out, 5)) << Read(out);
  const std::string text = Read(out);
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(text.find("open: /f/start" + std::to_string(i) + ".php\n"), std::string::npos) << text;
}

TEST_F(InstanceTest, AKilledInstanceFreesTheLock) {
  Program first({}, Runtime(), tmp.Dir(), Out("first.out"));
  ASSERT_TRUE(WaitForHandOvers(Out("first.out"), 1));
  first.Kill();  // no clean-up at all: the socket file stays behind
  Program next({"/n.php"}, Runtime(), tmp.Dir(), Out("next.out"));
  ASSERT_TRUE(WaitForHandOvers(Out("next.out"), 1)) << Read(Out("next.out.err"));
  EXPECT_EQ(next.Wait(200ms), -1);  // it is the running instance now
  Program later({"/l.php"}, Runtime(), tmp.Dir(), Out("later.out"), "nowindow");
  EXPECT_EQ(later.Wait(10s), 0);
  EXPECT_TRUE(WaitForHandOvers(Out("next.out"), 2));
  EXPECT_NE(Read(Out("next.out")).find("open: /l.php\n"), std::string::npos);
}

TEST_F(InstanceTest, NoRunningWindowIsReportedAfterRetrying) {
  // Someone holds the lock but serves no window: the start reports and fails.
  ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
  TInstanceLock lock("_Vellumar");
  ASSERT_TRUE(lock.TryAcquire());
  Program start({"/lost.php"}, Runtime(), tmp.Dir(), Out("start.out"), "nowindow");
  EXPECT_EQ(start.Wait(30s), 1);
  EXPECT_NE(Read(Out("start.out.err")).find("/lost.php"), std::string::npos);
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(InstanceTest, TheLockIsHeldUntilTheEnd) {
  ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
  ASSERT_TRUE(IsFirstInstance("_VellumarLockTest"));
  EXPECT_TRUE(HoldsInstanceLock());
  TInstanceLock other("_VellumarLockTest");
  EXPECT_FALSE(other.TryAcquire());
  // Closing the application's window (a close that a save question may
  // still cancel) keeps it.
  SendMessage(Application->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(HoldsInstanceLock());
  EXPECT_FALSE(other.TryAcquire());
  StopServingWindows();
  ::unsetenv("XDG_RUNTIME_DIR");
}

// The running instance's side in this process: a client thread asks, the
// loop here answers.
int setTexts = 0;
LRESULT ThrowingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SETTEXT) {
    ++setTexts;
    if (std::string(reinterpret_cast<const char*>(l)) == "raise") throw Exception("refused");
  }
  return DefWindowProc(h, msg, w, l);
}

TEST_F(InstanceTest, ARequestThatRaisesIsAnsweredAndTheErrorHandledByTheLoop) {
  ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
  WNDCLASS wc;
  wc.lpszClassName = "LinkTestForm";
  wc.lpfnWndProc = &ThrowingProc;
  RegisterClass(wc);
  HWND form = CreateWindowEx(0, "LinkTestForm", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  ASSERT_TRUE(ServeWindows("_VellumarLinkTest"));
  UseWindowLink("_VellumarLinkTest");
  std::vector<AnsiString> errors;
  Application->OnException = [&](TObject*, const std::exception& e) { errors.push_back(e.what()); };
  std::atomic<bool> done{false};
  LRESULT results[4] = {-1, -1, -1, -1};
  std::thread client([&] {
    HWND linked = FindLinkedWindow("LinkTestForm", nullptr);
    results[0] = linked != nullptr;
    results[1] = SendMessage(linked, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("raise"));
    results[2] = SendMessage(linked, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("fine"));
    results[3] = SendMessage(linked, WM_USER, 1, 2);  // not carried
    done = true;
  });
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!done && std::chrono::steady_clock::now() < end) {
    try {
      Application->ProcessMessages();
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
    std::this_thread::sleep_for(5ms);
  }
  client.join();
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], 1);
  EXPECT_EQ(results[3], 0);
  EXPECT_EQ(setTexts, 2);
  EXPECT_EQ(GetWindowText(form), "fine");
  EXPECT_EQ(errors, std::vector<AnsiString>{"refused"});
  Application->OnException = nullptr;
  StopServingWindows();
  UseWindowLink("");
  DestroyWindow(form);
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
