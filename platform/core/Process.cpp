// Programs started with posix_spawn from an argument list, each in a
// process group of its own (so that a kill reaches what it started), and
// waited for by a thread that reaps them.

#include "platform/core/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StartEnvironment.h"
#include "platform/core/SysUtils.h"

namespace {

AnsiString Reason(const AnsiString& what, int error) { return what + ": " + Utf8ToAnsi(std::strerror(error)); }

}  // namespace

TProcess::~TProcess() {
  if (pid_ <= 0) return;
  Kill();
  if (watcher_.joinable()) watcher_.join();
}

bool TProcess::Start(const AnsiString& Program, const std::vector<AnsiString>& Args, const AnsiString& Dir,
                     const AnsiString& OutputFile, bool Idle) {
  error_.clear();
  if (pid_ != 0) {
    error_ = "The process has been started already";
    return false;
  }
  const std::string program = ToNativePath(Program);
  // posix_spawn runs a folder or a file without the execute bit into an
  // error only after the fork; asking first gives the clearer reason.
  struct stat st {};
  if (program.empty() || ::stat(program.c_str(), &st) != 0) {
    error_ = Reason(Program, program.empty() ? ENOENT : errno);
    return false;
  }
  if (S_ISDIR(st.st_mode) || ::access(program.c_str(), X_OK) != 0) {
    error_ = Reason(Program, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    return false;
  }

  const std::string output = OutputFile.empty() ? std::string("/dev/null") : ToNativePath(OutputFile);
  // The output file is opened as a new file is made: never through a link,
  // and only a plain file (a pipe or a device put in its place is not
  // waited on nor written to).
  const int flags = OutputFile.empty() ? O_WRONLY | O_CLOEXEC
                                       : O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const int out = ::open(output.c_str(), flags, 0644);
  if (out < 0) {
    error_ = Reason(OutputFile, errno);
    return false;
  }
  ScopeGuard closeOut([out] { ::close(out); });
  if (!OutputFile.empty()) {
    struct stat ost {};
    if (::fstat(out, &ost) != 0 || !S_ISREG(ost.st_mode)) {
      error_ = Reason(OutputFile, EINVAL);
      return false;
    }
    if (::ftruncate(out, 0) != 0 || ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK) != 0) {
      error_ = Reason(OutputFile, errno);
      return false;
    }
  }

  std::vector<std::string> args;
  args.reserve(Args.size() + 1);
  args.push_back(program);
  for (const AnsiString& a : Args) args.push_back(AnsiToUtf8(a));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  ScopeGuard freeActions([&actions] { posix_spawn_file_actions_destroy(&actions); });
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, out, 2);
  const std::string dir = Dir.empty() ? std::string() : ToNativePath(Dir);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  ScopeGuard freeAttr([&attr] { posix_spawnattr_destroy(&attr); });
  // Its own process group, the default signal handling and no blocked
  // signals, whatever ours are.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The program inherits the priority of the thread that starts it: a
  // thread of its own takes the lowest one first, so that the program runs
  // at it from its first instruction and ours keeps its own.
  pid_t pid = 0;
  int rc = 0;
  std::thread starter([&] {
    if (Idle) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), StartEnvironment());
  });
  starter.join();
  if (rc != 0) {
    error_ = Reason(rc == ENOENT && !dir.empty() && ::access(dir.c_str(), F_OK) != 0 ? Dir : Program, rc);
    return false;
  }
  pid_ = pid;
  watcher_ = std::thread([this] { Watch(); });
  return true;
}

void TProcess::Watch() {
  // Waits without reaping first, so that a kill never reaches a reused
  // process number: the number stays ours until it is reaped under the lock.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  std::function<void()> onEnded;
  {
    std::lock_guard<std::mutex> g(lock_);
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r == pid_) {
      if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) exitCode_ = 128 + WTERMSIG(status);
    }
    ended_ = true;
    onEnded = onEnded_;
  }
  endedSignal_.notify_all();
  if (onEnded) onEnded();
}

bool TProcess::Running() const {
  std::lock_guard<std::mutex> g(lock_);
  return pid_ > 0 && !ended_;
}

bool TProcess::WaitFor(int Milliseconds) {
  std::unique_lock<std::mutex> g(lock_);
  if (pid_ <= 0) return true;
  auto ended = [this] { return ended_; };
  if (Milliseconds < 0) endedSignal_.wait(g, ended);
  else endedSignal_.wait_for(g, std::chrono::milliseconds(Milliseconds), ended);
  return ended_;
}

void TProcess::Kill() {
  std::lock_guard<std::mutex> g(lock_);
  if (pid_ <= 0 || ended_) return;
  killed_ = true;
  // The group first (the program and what it started), then the program
  // itself in case it left the group.
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

bool TProcess::Killed() const {
  std::lock_guard<std::mutex> g(lock_);
  return killed_;
}

int TProcess::ExitCode() const {
  std::lock_guard<std::mutex> g(lock_);
  return ended_ ? exitCode_ : -1;
}

void TProcess::SetOnEnded(std::function<void()> OnEnded) {
  bool now = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    onEnded_ = OnEnded;
    now = ended_ && onEnded_;
  }
  if (now) OnEnded();
}

bool FileIsExecutable(const AnsiString& Program) {
  const std::string program = ToNativePath(Program);
  struct stat st {};
  return !program.empty() && ::stat(program.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
         ::access(program.c_str(), X_OK) == 0;
}
