// What the layer's start-up does for the whole program.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/gui/FontSetup.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/detail/Layer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kChildVar = "VELLUMAR_STARTUP_CHILD";

// Runs this one test again in a fresh process of this program, with the
// signals at their defaults and kChildVar naming a folder of its own.
int RunChild(const std::string& folder) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The child runs the one test, whatever slice of the tests this is.
    if (std::strncmp(*e, "GTEST_", 6) == 0 || std::strncmp(*e, kChildVar, std::strlen(kChildVar)) == 0) continue;
    env.emplace_back(*e);
  }
  env.push_back(std::string(kChildVar) + "=" + folder);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) +
                       "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  char* argv[] = {exe.data(), filter.data(), nullptr};

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, exe.c_str(), nullptr, &attr, argv, envp.data());
  posix_spawnattr_destroy(&attr);
  if (err != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// A write past the file size limit fails with an error that names the
// file and the reason, and the program goes on, because the start-up
// ignores SIGXFSZ; the old file stays whole and no temporary file remains.
TEST(StartUp, WritingPastTheFileSizeLimitIsAnErrorNotTheEnd) {
  if (const char* folder = std::getenv(kChildVar)) {
    // The child: the program's own start-up, then the write.
    const AnsiString file = FromNativePath(std::string(folder) + "/doc.php");
    WriteFileAtomic(file, "old text");
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Application->Initialize();
    try {
      WriteFileAtomic(file, AnsiString(100000, 'x'));
      ADD_FAILURE() << "the write reported success";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "Cannot write file \"" + file + "\". File too large");
    }
    return;
  }
  char tmpl[] = "/tmp/vellumar-startup-XXXXXX";
  const std::string folder = mkdtemp(tmpl);
  const int status = RunChild(folder);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ReadFileBytes(FromNativePath(folder + "/doc.php")), "old text");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

// A fixed-pitch face measured on the screen: 0 when it measures as one
// (ten letters are ten of its average width) and the font list is filled,
// else which of the two failed.
int MeasureFixedPitchFace() {
  HDC screen = GetDC(nullptr);
  LOGFONT lf;
  lf.lfHeight = -13;
  std::strcpy(lf.lfFaceName, "Courier New");
  HFONT font = CreateFontIndirect(&lf);
  HFONT old = SelectObject(screen, font);
  TSize size{};
  TEXTMETRIC tm{};
  const bool measured = GetTextExtentPoint32(screen, "abcdefghij", 10, &size) && GetTextMetrics(screen, &tm);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  const bool fixed = measured && size.cx == 10 * tm.tmAveCharWidth && size.cy == tm.tmHeight && tm.tmHeight > 10;
  const bool listed = Screen->Fonts()->Count() > 0;
  return !measured ? 1 : !fixed ? 2 : !listed ? 3 : 0;
}

// The font configuration read on a thread of its own while the program
// starts: the first font measured waits for it and measures as it would
// have; a start asked twice reads once; a program that ends while it is
// still being read ends cleanly; a program that goes on to its windows has
// the thread fill Qt's list of faces too, and its first font waits for that.
// Each in a fresh process: a process that has measured a font has its
// configuration already.
TEST(StartUp, FontsReadBesideTheStartServeTheFirstFontAndAnEarlyEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("QT_ENABLE_HIGHDPI_SCALING");
        StartReadingFonts();
        // What the layer sets in the environment is set before the thread
        // reads it, not later as Qt starts.
        const bool environmentFirst = std::getenv("QT_ENABLE_HIGHDPI_SCALING") != nullptr;
        StartReadingFonts();
        std::exit(!environmentFirst ? 4 : MeasureFixedPitchFace());
      },
      ::testing::ExitedWithCode(0), "");
  // The configuration read and the thread waiting to hear whether the
  // program goes on to its windows: a font wanted first ends the wait, the
  // program's start goes on to the list.
  for (bool initialize : {false, true})
    EXPECT_EXIT(
        {
          StartReadingFonts();
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          if (initialize) Application->Initialize();
          std::exit(MeasureFixedPitchFace());
        },
        ::testing::ExitedWithCode(0), "")
        << (initialize ? "initialized" : "not initialized");
  // The start goes on to its windows while the configuration is still read.
  EXPECT_EXIT(
      {
        StartReadingFonts();
        Application->Initialize();
        std::exit(MeasureFixedPitchFace());
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        StartReadingFonts();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Started from a desktop that shows the start, whose mark Qt takes out of
  // the environment as it starts: the reading waits for Qt.
  EXPECT_EXIT(
      {
        ::setenv("DESKTOP_STARTUP_ID", "test_TIME0", 1);
        StartReadingFonts();
        const bool waited = !layer::g_fontsBeingRead.load();
        HDC screen = GetDC(nullptr);
        TSize size{};
        const bool measured = GetTextExtentPoint32(screen, "abc", 3, &size) && size.cx > 0;
        ReleaseDC(nullptr, screen);
        std::exit(!waited ? 1 : !measured ? 2 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
