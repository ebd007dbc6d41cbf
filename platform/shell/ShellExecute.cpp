// Opening documents and URLs with the desktop's opener, started directly
// (posix_spawnp, the target one argument) and never through a shell.

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/StartEnvironment.h"
#include "platform/core/SysUtils.h"
#include "platform/shell/ShellAPI.h"
#include "platform/shell/ShellTestSupport.h"
#include "platform/shell/detail/Shell.h"

namespace {

// The scheme of a URL ("http" of "http://x"), lower case, or empty when
// the text does not start with one.
std::string SchemeOf(const std::string& s) {
  size_t colon = s.find(':');
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(s[0]))) return {};
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

// The argument handed to the opener, or empty when the target is not one
// it may open.
std::string OpenerArgument(const AnsiString& target) {
  const std::string& t = target;
  if (Trim(t).empty()) return {};
  std::string scheme = SchemeOf(t);
  if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "file") return AnsiToUtf8(t);
  // A path; made absolute so that nothing in it reads as an option.
  AnsiString full = ExpandFileName(target);
  if (full.empty() || (!FileExists(full) && !DirectoryExists(full))) return {};
  return ToNativePath(full);
}

std::string& Opener() {
  static std::string program = "xdg-open";
  return program;
}

}  // namespace

namespace shellns {

bool Spawn(const std::vector<std::string>& args, int waitMs) {
  if (args.empty() || args[0].empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), StartEnvironment()) != 0) return false;
  // The program usually ends at once; one that keeps running (it became the
  // program it started) has taken the target. A thread of its own waits
  // for it either way, so it leaves no zombie behind.
  auto result = std::make_shared<std::promise<bool>>();
  std::future<bool> done = result->get_future();
  std::thread([pid, result] {
    int status = 0;
    pid_t r;
    do r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    result->set_value(r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }).detach();
  if (done.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::timeout) return true;
  return done.get();
}

bool RunOpener(const std::string& argument) { return Spawn({Opener(), argument}, 5000); }

}  // namespace shellns

namespace shelltest {

void SetOpener(const std::string& program) { Opener() = program.empty() ? "xdg-open" : program; }

}  // namespace shelltest

namespace {
}  // namespace

bool ShellExecuteEx(SHELLEXECUTEINFO* info) {
  if (!info) return false;
  AnsiString verb = LowerCase(Trim(info->lpVerb));
  if (!verb.empty() && verb != "open") {
    info->hInstApp = SE_ERR_NOASSOC;
    return false;
  }
  std::string argument = OpenerArgument(info->lpFile);
  if (argument.empty()) {
    info->hInstApp = SE_ERR_FNF;
    return false;
  }
  bool ok = shellns::RunOpener(argument);
  info->hInstApp = ok ? 42 : SE_ERR_NOASSOC;
  return ok;
}

std::intptr_t ShellExecute(HWND hwnd, const char* verb, const char* file, const char* parameters,
                           const char* directory, int show) {
  SHELLEXECUTEINFO info;
  info.hwnd = hwnd;
  info.lpVerb = verb ? verb : "";
  info.lpFile = file ? file : "";
  info.lpParameters = parameters ? parameters : "";
  info.lpDirectory = directory ? directory : "";
  info.nShow = show;
  ShellExecuteEx(&info);
  return info.hInstApp;
}
