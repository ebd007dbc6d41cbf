// One instance per user: later starts of the program hand their files to
// the running one and end without a window. These tests start the program
// itself; its runtime folder (lock and socket) is the test's own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InstanceLink.h"
#include "platform/core/IniFiles.h"
#include "platform/core/InstanceLock.h"
#include "platform/core/ScopeGuard.h"
#include "tests/app/AppTestSupport.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

class Program {
public:
  // Starts the program in `cwd` with its output in `out`; `platform` is the
  // window system it may use ("nowindow" is none at all: a start that makes
  // a window fails).
  // `extra` sets more of the environment ("NAME=value").
  Program(const std::vector<std::string>& args, const std::string& runtime, const std::string& cwd,
          const std::string& out, const char* platform = "offscreen", const std::string& program = VELLUMAR_PROGRAM,
          const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, std::string("QT_QPA_PLATFORM=") + platform,
                                    "ASAN_OPTIONS=detect_leaks=0"};
    env.insert(env.end(), extra.begin(), extra.end());
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      bool set = false;
      for (const std::string& v : env) set = set || s.compare(0, v.find('=') + 1, v, 0, v.find('=') + 1) == 0;
      if (!set) env.push_back(s);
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
    UseWindowLink(PerDisplayName("_Vellumar"));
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
                    odd = File("with blank;and semi.txt"), quoted = File("q\" x.txt");
  Program first({"own.php"}, Runtime(), tmp.Dir(), Out("first.out"), "offscreen", Program_());
  ASSERT_NE(WaitForWindow(), nullptr) << Read(Out("first.out.err"));
  // Started from another folder, with a window system it could not open:
  // a start that made any window would fail. A file open already is not
  // opened twice; a name with a quote and a blank stays one name.
  Program second({"rel/a.php", odd, own, quoted}, Runtime(), tmp.Dir() + "elsewhere", Out("second.out"),
                 "nowindow", Program_());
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
  EXPECT_EQ(CloseAndListDocuments(first), (std::vector<std::string>{own, rel, odd, quoted}))
      << Read(Out("first.out.err"));
  EXPECT_FALSE(std::filesystem::exists(ToNativePath(WindowLinkSocketName(PerDisplayName("_Vellumar")))));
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
  TInstanceLock lock(PerDisplayName("_Vellumar"));
  ASSERT_TRUE(lock.TryAcquire());
  Program start({"/lost.php"}, Runtime(), tmp.Dir(), Out("start.out"), "nowindow");
  EXPECT_EQ(start.Wait(30s), 1);
  EXPECT_NE(Read(Out("start.out.err")).find("/lost.php"), std::string::npos);
}

TEST_F(InstanceTest, TheLockIsHeldUntilTheEnd) {
  // The process takes its lock once and keeps it to its end: every run of
  // this test looks at that one lock, in a folder kept as long.
  static const TempFolder held("-held");
  std::filesystem::permissions(held.Dir(), std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", held.Dir().c_str(), 1);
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
  ForgetInstanceLock();
  EXPECT_TRUE(other.TryAcquire());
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
  setTexts = 0;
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

TEST_F(InstanceTest, TheHandOverIsAnsweredBeforeTheFilesOpen) {
  Program first({}, Runtime(), tmp.Dir(), Out("first.out"), "offscreen", Program_());
  ASSERT_NE(WaitForWindow(), nullptr) << Read(Out("first.out.err"));
  // The running window says it cannot find the file (and nobody answers
  // that box here); the later start has its answer all the same.
  Program missing({tmp.Dir() + "missing.php"}, Runtime(), tmp.Dir(), Out("missing.out"), "nowindow", Program_());
  EXPECT_EQ(missing.Wait(15s), 0) << Read(Out("missing.out.err"));
  // While that box is up, another start is answered too.
  const std::string more = File("more.php");
  Program next({more}, Runtime(), tmp.Dir(), Out("next.out"), "nowindow", Program_());
  EXPECT_EQ(next.Wait(15s), 0) << Read(Out("next.out.err"));
}

TEST_F(InstanceTest, EachDisplayHasItsOwnInstance) {
  const char* wasWayland = std::getenv("WAYLAND_DISPLAY");
  const char* wasDisplay = std::getenv("DISPLAY");
  const std::string oldWayland = wasWayland ? wasWayland : "", oldDisplay = wasDisplay ? wasDisplay : "";
  ScopeGuard restore([&] {
    for (auto [name, value] : {std::pair{"WAYLAND_DISPLAY", &oldWayland}, std::pair{"DISPLAY", &oldDisplay}})
      value->empty() ? ::unsetenv(name) : ::setenv(name, value->c_str(), 1);
    UseWindowLink(PerDisplayName("_Vellumar"));
  });
  ::unsetenv("WAYLAND_DISPLAY");
  const std::string a = File("a.php"), b = File("b.php");
  const std::vector<std::string> onFirst = {"DISPLAY=:91.0"}, onSecond = {"DISPLAY=:92"};
  Program first({a}, Runtime(), tmp.Dir(), Out("first.out"), "offscreen", Program_(), onFirst);
  ::setenv("DISPLAY", ":91", 1);  // the same display, another screen number
  UseWindowLink(PerDisplayName("_Vellumar"));
  ASSERT_NE(WaitForWindow(), nullptr) << Read(Out("first.out.err"));
  // A start on another display opens a window there and runs on.
  Program second({b}, Runtime(), tmp.Dir(), Out("second.out"), "offscreen", Program_(), onSecond);
  EXPECT_EQ(second.Wait(3s), -1) << Read(Out("second.out.err"));
  // One on the first display hands its file to the first.
  Program third({b}, Runtime(), tmp.Dir(), Out("third.out"), "nowindow", Program_(), {"DISPLAY=unix:91"});
  EXPECT_EQ(third.Wait(10s), 0) << Read(Out("third.out.err"));
  EXPECT_EQ(CloseAndListDocuments(first), (std::vector<std::string>{a, b}));
  EXPECT_EQ(second.Wait(0ms), -1);
}

// A window this process serves, found through the link by another thread
// while this one runs the loop that answers.
HWND FindServedWindow(const char* ClassName) {
  std::atomic<bool> done{false};
  HWND found = nullptr;
  std::thread client([&] {
    found = FindLinkedWindow(ClassName, nullptr);
    done = true;
  });
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!done && std::chrono::steady_clock::now() < end) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(5ms);
  }
  client.join();
  return found;
}

// A link whose socket path is too long for a socket address: the socket is
// a file in the user's private folder, never a name any user can see and
// take in the abstract namespace.
TEST_F(InstanceTest, ALongLinkPathStaysAFileInAPrivateFolder) {
  std::string runtime = tmp.Dir() + "rt/" + std::string(90, 'r');
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  char shortTmp[] = "/tmp/vlk-XXXXXX";
  ASSERT_NE(::mkdtemp(shortTmp), nullptr);
  ::setenv("TMPDIR", shortTmp, 1);
  WNDCLASS wc;
  wc.lpszClassName = "LongLinkForm";
  RegisterClass(wc);
  HWND form = CreateWindowEx(0, "LongLinkForm", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  ASSERT_TRUE(ServeWindows("_VellumarLongLink"));
  // No socket of this process has a name in the abstract namespace.
  std::set<std::string> own;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (target.rfind("socket:[", 0) == 0) own.insert(target.substr(8, target.size() - 9));
  }
  std::istringstream table(Read("/proc/net/unix"));
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, name;
    fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> name;
    if (own.count(inode)) {
      EXPECT_NE(name.rfind('@', 0), 0u) << line;
    }
  }
  std::vector<std::string> sockets;
  for (const auto& e : std::filesystem::directory_iterator(std::string(shortTmp) + "/vellumar-" + std::to_string(::getuid())))
    if (e.is_socket()) sockets.push_back(e.path().string());
  EXPECT_EQ(sockets.size(), 1u);
  UseWindowLink("_VellumarLongLink");
  EXPECT_NE(FindServedWindow("LongLinkForm"), nullptr);
  StopServingWindows();
  UseWindowLink("");
  DestroyWindow(form);
  ::unsetenv("TMPDIR");
  ::unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(shortTmp);
}

// Whoever answers at the link's socket must be this user: a process of
// another user that got there first hears nothing.
TEST_F(InstanceTest, NothingIsSentToAnotherUsersSocket) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to serve as another user";
  const std::string path = ToNativePath(WindowLinkSocketName("_VellumarForeign"));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Bound here, listening as another user: that user is the peer.
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(s, 4) != 0) ::_exit(4);
    (void)!::write(ready[1], "r", 1);
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) ::_exit(5);
    const int c = ::accept(s, nullptr, nullptr);
    pollfd q{c, POLLIN, 0};
    char buf[64];
    // Bytes received: what the client sent a stranger.
    const bool heard = ::poll(&q, 1, 3000) > 0 && ::recv(c, buf, sizeof buf, 0) > 0;
    ::_exit(heard ? 1 : 0);
  }
  ::close(ready[1]);
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ::close(ready[0]);
  UseWindowLink("_VellumarForeign");
  EXPECT_EQ(FindLinkedWindow("TNoteForm", nullptr), nullptr);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the client sent its request to another user";
  ::unlink(path.c_str());
  UseWindowLink("");
}

// Connections that send nothing: a few at a time are served, each dropped
// after the request time-out; while descriptors run out the program neither
// spins on the listening socket nor stops answering once they are back.
TEST_F(InstanceTest, IdleConnectionsAreCappedDroppedAndNeverMakeTheLoopSpin) {
  WNDCLASS wc;
  wc.lpszClassName = "IdleLinkForm";
  RegisterClass(wc);
  HWND form = CreateWindowEx(0, "IdleLinkForm", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  // A runtime folder with a path short enough for a socket address.
  char runtime[] = "/tmp/vli-XXXXXX";
  ASSERT_NE(::mkdtemp(runtime), nullptr);
  ::setenv("XDG_RUNTIME_DIR", runtime, 1);
  ScopeGuard removeRuntime([&] {
    ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    std::filesystem::remove_all(runtime);
  });
  ASSERT_TRUE(ServeWindows("_VellumarIdle"));
  const std::string path = ToNativePath(WindowLinkSocketName("_VellumarIdle"));
  ASSERT_TRUE(std::filesystem::is_socket(path));
  auto connect = [&] {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(s);
      return -1;
    }
    return s;
  };
  auto openFds = [] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  auto pump = [](std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(2ms);
    }
  };
  auto cpuSeconds = [] {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  std::vector<int> idle;
  // One connection while descriptors are plenty (the sanitizers check a
  // call the first time it is made, with a descriptor of their own).
  idle.push_back(connect());
  pump(200ms);
  const int before = openFds();
  // The process has few descriptors left: accepting fails with EMFILE.
  rlimit old{};
  ::getrlimit(RLIMIT_NOFILE, &old);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(before + 2);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  for (int i = 0; i < 4; ++i)
    if (const int s = connect(); s >= 0) idle.push_back(s);
  const double cpu = cpuSeconds();
  pump(1500ms);
  EXPECT_LT(cpuSeconds() - cpu, 0.6) << "the loop spun while descriptors were short";
  ::setrlimit(RLIMIT_NOFILE, &old);
  // Served at once are only a few, whatever waits.
  for (int i = 0; i < 30; ++i) {
    if (const int s = connect(); s >= 0) idle.push_back(s);
    pump(5ms);
  }
  pump(300ms);
  EXPECT_GE(idle.size(), 20u);
  EXPECT_LE(openFds() - before - static_cast<int>(idle.size()), 16 + 4);
  // Past the time-out the idle ones are dropped (their clients read the end)
  // and a real request is answered.
  pump(6s);
  int dropped = 0;
  for (int s : idle) {
    char c;
    if (::recv(s, &c, 1, MSG_DONTWAIT) == 0) ++dropped;
  }
  EXPECT_GE(dropped, 16);
  UseWindowLink("_VellumarIdle");
  EXPECT_NE(FindServedWindow("IdleLinkForm"), nullptr);
  for (int s : idle) ::close(s);
  StopServingWindows();
  UseWindowLink("");
  DestroyWindow(form);
}

}  // namespace
