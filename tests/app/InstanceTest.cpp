// One instance per user: later starts of the program hand their files to
// the running one and end without a window. These tests start the program
// itself; its runtime folder (lock and socket) is the test's own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/core/IniFiles.h"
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
          const std::string& out, const char* platform = "offscreen", const std::string& program = VELLUMAR_PROGRAM) {
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, std::string("QT_QPA_PLATFORM=") + platform,
                                    "ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      if (s.rfind("XDG_RUNTIME_DIR=", 0) != 0 && s.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
          s.rfind("ASAN_OPTIONS=", 0) != 0)
        env.push_back(s);
    }
    std::vector<std::string> argv = {program};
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
    if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, a.data(), e.data()) != 0) pid_ = -1;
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

class InstanceTest : public testing::Test {
protected:
  InstanceTest() {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(tmp.Dir()) / "rt");
    fs::permissions(fs::path(tmp.Dir()) / "rt", fs::perms::owner_all);
    // The program runs from a folder of the test's own (a hard link), so
    // that its settings file, which lists the open documents when it
    // closes, is the test's own too.
    fs::create_directories(fs::path(tmp.Dir()) / "prog");
    fs::create_hard_link(VELLUMAR_PROGRAM, Program_());
    std::ofstream(tmp.Dir() + "prog/vellumar.ini") << "[Options]\nNewDocument=0\n";
    ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    UseWindowLink("_Vellumar");
  }
  ~InstanceTest() override {
    UseWindowLink("");
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::string Runtime() const { return tmp.Dir() + "rt"; }
  std::string Out(const char* name) const { return tmp.Dir() + name; }
  std::string Program_() const { return tmp.Dir() + "prog/vellumar"; }
  // A file to open, made in the test's folder.
  std::string File(const std::string& name) const {
    const std::string path = tmp.Dir() + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "<?php\n";
    return path;
  }
  // Waits for the running instance's main window.
  static HWND WaitForWindow(std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (HWND w = FindWindow("TNoteForm", "Vellumar 2007")) return w;
      std::this_thread::sleep_for(20ms);
    }
    return nullptr;
  }
  // Closes the running instance's window and answers the documents it had
  // open, as its settings file lists them.
  std::vector<std::string> CloseAndListDocuments(Program& running) {
    HWND form = WaitForWindow();
    EXPECT_NE(form, nullptr);
    if (!form) return {};
    SendMessage(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(running.Wait(20s), 0);
    std::vector<std::string> docs;
    TIniFile ini(tmp.Dir() + "prog/vellumar.ini");
    const int count = ini.ReadInteger("AutoOpen", "Count", 0);
    for (int i = 0; i < count; ++i) {
      const std::string entry = ini.ReadString("AutoOpen", std::to_string(i), "");
      docs.push_back(entry.substr(0, entry.rfind(',')));
    }
    return docs;
  }
  TempFolder tmp;
};

TEST_F(InstanceTest, ASecondStartHandsItsPathsOverAndEndsWithoutAWindow) {
  const std::string own = File("own.php"), rel = File("elsewhere/rel/a.php"),
                    odd = File("with blank;and semi.txt");
  Program first({"own.php"}, Runtime(), tmp.Dir(), Out("first.out"), "offscreen", Program_());
  ASSERT_NE(WaitForWindow(), nullptr) << Read(Out("first.out.err"));
  // Started from another folder, with a window system it could not open:
  // a start that made any window would fail.
  Program second({"rel/a.php", odd}, Runtime(), tmp.Dir() + "elsewhere", Out("second.out"), "nowindow",
                 Program_());
  EXPECT_EQ(second.Wait(10s), 0) << Read(Out("second.out.err"));
  // Without arguments the running instance still hears of it (and comes to the front).
  Program third({}, Runtime(), tmp.Dir(), Out("third.out"), "nowindow", Program_());
  EXPECT_EQ(third.Wait(10s), 0);
  EXPECT_EQ(first.Wait(0ms), -1);  // still running

  // Closing its main window from here ends it cleanly: the socket goes, and
  // the next start is the first again.
  HWND form = WaitForWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_NE(FindWindowEx(form, nullptr, "TEdit", nullptr), nullptr);
  EXPECT_EQ(CloseAndListDocuments(first), (std::vector<std::string>{own, rel, odd}))
      << Read(Out("first.out.err"));
  EXPECT_FALSE(std::filesystem::exists(Runtime() + "/_Vellumar-" + std::to_string(::getuid()) + ".sock"));
  EXPECT_EQ(FindWindow("TNoteForm", nullptr), nullptr);
}

TEST_F(InstanceTest, FiveSimultaneousStartsLeaveOneInstance) {
  std::vector<std::unique_ptr<Program>> starts;
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "start" + std::to_string(i);
    files.push_back(File("f/" + name + ".php"));
    starts.push_back(std::make_unique<Program>(std::vector<std::string>{files.back()}, Runtime(), tmp.Dir(),
                                               Out(name.c_str()), "offscreen", Program_()));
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
  std::vector<std::string> docs = CloseAndListDocuments(*starts[static_cast<std::size_t>(running)]);
  std::sort(docs.begin(), docs.end());
  EXPECT_EQ(docs, files);
}

TEST_F(InstanceTest, AKilledInstanceFreesTheLock) {
  const std::string n = File("n.php"), l = File("l.php");
  Program first({}, Runtime(), tmp.Dir(), Out("first.out"), "offscreen", Program_());
  ASSERT_NE(WaitForWindow(), nullptr);
  first.Kill();  // no clean-up at all: the socket file stays behind
  Program next({n}, Runtime(), tmp.Dir(), Out("next.out"), "offscreen", Program_());
  std::this_thread::sleep_for(200ms);
  ASSERT_NE(WaitForWindow(), nullptr) << Read(Out("next.out.err"));
  EXPECT_EQ(next.Wait(200ms), -1);  // it is the running instance now
  Program later({l}, Runtime(), tmp.Dir(), Out("later.out"), "nowindow", Program_());
  EXPECT_EQ(later.Wait(10s), 0);
  EXPECT_EQ(CloseAndListDocuments(next), (std::vector<std::string>{n, l}));
}

TEST_F(InstanceTest, NoRunningWindowIsReportedAfterRetrying) {
  // Someone holds the lock but serves no window: the start reports and fails.
  TInstanceLock lock("_Vellumar");
  ASSERT_TRUE(lock.TryAcquire());
  Program start({"/lost.php"}, Runtime(), tmp.Dir(), Out("start.out"), "nowindow");
  EXPECT_EQ(start.Wait(30s), 1);
  EXPECT_NE(Read(Out("start.out.err")).find("/lost.php"), std::string::npos);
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
  // Whatever a main form left by another test made of the close, the loops
  // of the tests after this one must not find a quit message.
  MSG m;
  while (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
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
