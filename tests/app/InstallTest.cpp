// The installed program: `cmake --install` into a prefix of the test's own,
// the prefix made read-only, and the program started from it with a home
// folder of the test's own. It must start, open the file it is given and
// keep its settings in the user's folder.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/IniFiles.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InstanceLink.h"
#include "tests/app/AppTestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs argv with the environment changed by `set` (NAME=value) and without
// the variables named in `drop`; output into `out`. Answers the process id.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& set, const std::vector<std::string>& drop,
            const std::string& out) {
  std::vector<std::string> env = set;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    const std::string name = s.substr(0, s.find('='));
    bool dropped = false;
    for (const std::string& d : drop) dropped = dropped || d == name;
    for (const std::string& v : set) dropped = dropped || v.substr(0, v.find('=')) == name;
    if (!dropped) env.push_back(s);
  }
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : env) e.push_back(s.data());
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0].c_str(), &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// The exit status, or -1 when it still runs after `limit` (then killed).
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
}

void SetTreeWritable(const fs::path& root, bool writable) {
  const auto change = [&](const fs::path& p) {
    if (fs::is_symlink(p)) return;
    std::error_code ec;
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove, ec);
  };
  change(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) change(entry.path());
}

TEST(InstallTest, TheProgramRunsFromAReadOnlyPrefixAndKeepsItsSettingsInTheUsersFolder) {
  TempFolder tmp;
  const fs::path base(tmp.Dir());
  const fs::path prefix = base / "pre fix";  // a blank the desktop entry must quote
  const fs::path build = fs::path(VELLUMAR_PROGRAM).parent_path().parent_path();

  // As root a folder's mode does not stop a write: the prefix is then made
  // read-only by a bind mount in a mount namespace of the program's own.
  const bool root = ::geteuid() == 0;
  if (root && std::system("unshare -m true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "running as root without the right to make a mount namespace";

  const pid_t install = Spawn({"cmake", "--install", build.string(), "--prefix", prefix.string()}, {}, {},
                              (base / "install.log").string());
  ASSERT_GT(install, 0);
  ASSERT_EQ(WaitFor(install, 120s), 0) << ReadAll(base / "install.log");

  // One folder for the program and its data, a command on the search path,
  // the desktop entry and the icons in the desktop's places.
  const fs::path dir = prefix / "lib" / "vellumar";
  EXPECT_TRUE(fs::is_regular_file(dir / "vellumar"));
  // The web engine's module beside it, loaded with the first page shown,
  // and the printers', loaded with the first look at them.
  EXPECT_TRUE(fs::is_regular_file(dir / "libvellumar-web.so"));
  EXPECT_TRUE(fs::is_regular_file(dir / "libvellumar-print.so"));
  for (const char* folder : {"Patterns", "Templates", "Syntax", "Help"}) EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
  EXPECT_TRUE(fs::is_symlink(prefix / "bin" / "vellumar"));
  EXPECT_TRUE(fs::equivalent(prefix / "bin" / "vellumar", dir / "vellumar"));
  const std::string entry = ReadAll(prefix / "share" / "applications" / "vellumar.desktop");
  EXPECT_NE(entry.find("\nExec=\"" + (prefix / "bin" / "vellumar").string() + "\" %F\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=vellumar\n"), std::string::npos) << entry;
  EXPECT_EQ(std::system(("desktop-file-validate '" + (prefix / "share/applications/vellumar.desktop").string() + "'").c_str()), 0);
  EXPECT_EQ(ReadAll(prefix / "share/icons/hicolor/scalable/apps/vellumar.svg").rfind("<?xml", 0), 0u);
  EXPECT_EQ(ReadAll(prefix / "share/icons/hicolor/48x48/apps/vellumar.png").substr(0, 8), "\x89PNG\r\n\x1a\n");

  SetTreeWritable(prefix, false);
  const fs::path home = base / "home";
  const fs::path runtime = base / "rt";
  fs::create_directories(home);
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const fs::path doc = base / "doc.php";
  std::ofstream(doc) << "<?php echo 1;\n";

  const std::string program = (prefix / "bin" / "vellumar").string();
  std::vector<std::string> argv = {program, doc.string()};
  if (root)
    argv = {"unshare", "-m", "sh", "-c",
            "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && exec \"$2\" \"$3\"", "sh",
            prefix.string(), program, doc.string()};
  const pid_t pid = Spawn(argv,
                          {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=offscreen",
                           "ASAN_OPTIONS=detect_leaks=0"},
                          {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "VELLUMAR_REGISTRY"}, (base / "program.log").string());
  ASSERT_GT(pid, 0);

  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  UseWindowLink("_Vellumar");
  HWND form = nullptr;
  for (auto end = std::chrono::steady_clock::now() + 30s; !form && std::chrono::steady_clock::now() < end;) {
    form = FindWindow("TNoteForm", "Vellumar 2007");
    if (!form) std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(form, nullptr) << ReadAll(base / "program.log");
  if (form) SendMessage(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitFor(pid, 30s), 0) << ReadAll(base / "program.log");
  UseWindowLink("");
  ::unsetenv("XDG_RUNTIME_DIR");
  SetTreeWritable(prefix, true);

  // The settings went to the user's folder and list the document it opened;
  // the program's folder holds nothing new.
  const fs::path ini = home / ".config" / "vellumar" / "vellumar.ini";
  ASSERT_TRUE(fs::exists(ini)) << ReadAll(base / "program.log");
  TIniFile settings(FromNativePath(ini.string()));
  EXPECT_EQ(settings.ReadInteger("AutoOpen", "Count", 0), 1);
  EXPECT_EQ(settings.ReadString("AutoOpen", "0", "").rfind(doc.string() + ",", 0), 0u)
      << settings.ReadString("AutoOpen", "0", "");
  EXPECT_FALSE(fs::exists(dir / "vellumar.ini"));
}

}  // namespace
