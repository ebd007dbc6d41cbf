// The process runner with real programs: exit codes, both output streams in
// one file in order, the working folder, the environment, standard input at
// end of file, the lowest priority, kill (with what the program started),
// and programs that cannot be started.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"

namespace {

class ProcessTest : public testing::Test {
protected:
  ProcessTest() {
    dir_ = std::filesystem::temp_directory_path() / ("vellumar-process-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ProcessTest() override { std::filesystem::remove_all(dir_); }
  AnsiString Path(const char* name) const { return FromNativePath((dir_ / name).string()); }
  AnsiString Dir() const { return FromNativePath(dir_.string()); }
  static std::string Read(const AnsiString& name) {
    std::ifstream in(ToNativePath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs a shell command line to its end; answers its output.
  std::string Sh(const char* script, int* exitCode = nullptr) {
    TProcess p;
    EXPECT_TRUE(p.Start("/bin/sh", {"-c", script}, Dir(), Path("out.txt"))) << p.Error();
    EXPECT_TRUE(p.WaitFor(10000));
    if (exitCode) *exitCode = p.ExitCode();
    return Read(Path("out.txt"));
  }

  std::filesystem::path dir_;
};

TEST_F(ProcessTest, ExitCodesAndSignals) {
  const struct {
    const char* script;
    int code;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -TERM $$", 128 + SIGTERM}};
  for (const auto& c : cases) {
    int code = -2;
    Sh(c.script, &code);
    EXPECT_EQ(code, c.code) << c.script;
  }
}

TEST_F(ProcessTest, BothStreamsGoIntoOneFileInTheOrderWritten) {
  EXPECT_EQ(Sh("echo one; echo two >&2; echo three; echo four >&2"), "one\ntwo\nthree\nfour\n");
  // A second run empties the file first.
  EXPECT_EQ(Sh("printf x"), "x");
}

TEST_F(ProcessTest, FolderEnvironmentInputAndPriority) {
  ::setenv("VELLUMAR_PROCESS_TEST", "inherited value", 1);
  // Standard input is at its end at once: cat does not wait.
  const std::string out = Sh("pwd; echo \"$VELLUMAR_PROCESS_TEST\"; cat; echo read; nice");
  ::unsetenv("VELLUMAR_PROCESS_TEST");
  EXPECT_EQ(out, std::filesystem::canonical(dir_).string() + "\ninherited value\nread\n19\n");
  // Without Idle the program keeps our priority.
  TProcess normal;
  ASSERT_TRUE(normal.Start("/bin/sh", {"-c", "nice"}, "", Path("nice.txt"), false));
  ASSERT_TRUE(normal.WaitFor(10000));
  EXPECT_EQ(Read(Path("nice.txt")), std::to_string(::getpriority(PRIO_PROCESS, 0)) + "\n");
}

TEST_F(ProcessTest, ArgumentsReachTheProgramAsTheyAre) {
  TProcess p;
  // Blanks, quotes and shell characters are not taken apart or expanded.
  ASSERT_TRUE(p.Start("/usr/bin/printf", {"[%s]", "a b", "'q'", "$HOME", "*;|"}, Dir(), Path("out.txt")));
  ASSERT_TRUE(p.WaitFor(10000));
  EXPECT_EQ(Read(Path("out.txt")), "[a b]['q'][$HOME][*;|]");
}

TEST_F(ProcessTest, KillEndsTheProgramAndWhatItStarted) {
  TProcess p;
  // The end is told on the waiting thread, just after waiters are woken.
  std::atomic<bool> told{false};
  p.SetOnEnded([&told] { told = true; });
  ASSERT_TRUE(p.Start("/bin/sh", {"-c", "sleep 60 & echo $! > child.txt; wait"}, Dir(), ""));
  // The child's number is there once the shell wrote it.
  std::string child;
  for (int i = 0; i < 500 && child.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream(Read(Path("child.txt"))) >> child;
  }
  ASSERT_FALSE(child.empty());
  EXPECT_FALSE(p.WaitFor(50));
  EXPECT_TRUE(p.Running());
  p.Kill();
  ASSERT_TRUE(p.WaitFor(10000));
  EXPECT_FALSE(p.Running());
  EXPECT_TRUE(p.Killed());
  EXPECT_EQ(p.ExitCode(), 128 + SIGKILL);
  for (int i = 0; i < 500 && !told; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(told);
  // The child is gone too (or a zombie nobody reaps in this container).
  auto alive = [&child] {
    std::ifstream stat("/proc/" + child + "/stat");
    std::string pid, name, state;
    return stat >> pid >> name >> state && state != "Z";
  };
  for (int i = 0; i < 200 && alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(alive());
  // Killing an ended program does nothing.
  p.Kill();
}

TEST_F(ProcessTest, ARunningProgramIsKilledWithItsRunner) {
  pid_t pid = 0;
  {
    TProcess p;
    ASSERT_TRUE(p.Start("/bin/sh", {"-c", "echo $$ > pid.txt; exec sleep 60"}, Dir(), ""));
    for (int i = 0; i < 500 && Read(Path("pid.txt")).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pid = std::atoi(Read(Path("pid.txt")).c_str());
  }
  ASSERT_GT(pid, 0);
  // Reaped: the number names no process of ours any more.
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST_F(ProcessTest, ProgramsThatCannotStart) {
  std::ofstream(ToNativePath(Path("plain.sh"))) << "#!/bin/sh\necho hi\n";
  const struct {
    AnsiString program;
    AnsiString output;
    const char* reason;
  } cases[] = {
      {Path("missing"), Path("out.txt"), "missing"},
      {Path(""), Path("out.txt"), "Is a directory"},
      {Path("plain.sh"), Path("out.txt"), "plain.sh"},
      {"/bin/sh", Path("no/such/folder/out.txt"), "out.txt"},
      {"", Path("out.txt"), "No such file"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(FileIsExecutable(c.program) && c.output == Path("out.txt")) << c.program;
    TProcess p;
    EXPECT_FALSE(p.Start(c.program, {"-c", "exit 0"}, Dir(), c.output)) << c.program;
    EXPECT_NE(p.Error().find(c.reason), std::string::npos) << p.Error();
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.ExitCode(), -1);
    EXPECT_TRUE(p.WaitFor(-1));
  }
  EXPECT_TRUE(FileIsExecutable("/bin/sh"));
  // A working folder that does not exist.
  TProcess p;
  EXPECT_FALSE(p.Start("/bin/sh", {"-c", "exit 0"}, Path("nowhere"), Path("out.txt")));
  EXPECT_NE(p.Error().find("nowhere"), std::string::npos) << p.Error();
}

// The output file is opened as a new file is made: a link put in its place
// (to a file of someone else's) is not followed, and a pipe is not waited
// on; the file they point at stays as it was.
TEST_F(ProcessTest, AnOutputFileReplacedByALinkOrAPipeIsRefused) {
  std::ofstream(ToNativePath(Path("victim.txt"))) << "keep me";
  std::filesystem::create_symlink(dir_ / "victim.txt", dir_ / "link.txt");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.txt").c_str(), 0600), 0);
  for (const char* name : {"link.txt", "pipe.txt"}) {
    TProcess p;
    EXPECT_FALSE(p.Start("/bin/sh", {"-c", "echo written"}, Dir(), Path(name))) << name;
    EXPECT_NE(p.Error().find(name), std::string::npos) << p.Error();
    EXPECT_FALSE(p.Running());
  }
  EXPECT_EQ(Read(Path("victim.txt")), "keep me");
  // A plain file of ours is emptied and written.
  std::ofstream(ToNativePath(Path("out.txt"))) << "old text that is longer";
  EXPECT_EQ(Sh("echo new"), "new\n");
}

}  // namespace
