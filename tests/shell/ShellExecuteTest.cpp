// Opening with the desktop's opener: a recording opener placed first on
// PATH shows which single argument it was given.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ShellTestTree.h"
#include "platform/shell/ShellAPI.h"

namespace shelltests {
namespace {

// Puts a script named xdg-open first on PATH, so that a ShellExecute call leaves a record in the
// temporary tree. WriteOpener sets the script's exit code and clears the old record; a test then
// makes its call and compares Recorded with the exact text expected. The record outlives a call,
// so the loops remove it before each case, or an opener that did not run would seem to have run.
class Opener : public TempTree {
protected:
  void SetUp() override {
    TempTree::SetUp();
    MakeDir("bin");
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", (P("bin") + ":" + savedPath).c_str(), 1);
    WriteOpener(0);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    TempTree::TearDown();
  }
  // An opener that writes its argument count and each argument on a line,
  // then ends with the given code.
  void WriteOpener(int code) {
    std::string script = P("bin/xdg-open");
    std::ofstream out(script, std::ios::trunc);
    out << "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" << P("args") << "'\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << P("args") << "'; done\nexit " << code << "\n";
    // Linux refuses to execute a file still open for writing, so the stream is closed before any
    // run.
    out.close();
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    std::remove(P("args").c_str());
  }
  // Without a record the stream fails to open and the result is empty, which shows that the opener
  // did not run.
  std::string Recorded() {
    std::ifstream in(P("args"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string savedPath;
};

TEST_F(Opener, TargetIsHandedOverAsOneArgument) {
  struct Case {
    std::string target, recorded;
  } cases[] = {
      {"http://example.org/a b", "1\nhttp://example.org/a b\n"},
      {"https://x.test/?q=\"'`$(touch " + P("pwned") + ")`;&|", "1\nhttps://x.test/?q=\"'`$(touch " + P("pwned") + ")`;&|\n"},
      {"mailto:someone@example.org", "1\nmailto:someone@example.org\n"},
      {"FILE:///etc/hostname", "1\nFILE:///etc/hostname\n"},
  };
  for (const auto& c : cases) {
    std::remove(P("args").c_str());
    EXPECT_GT(ShellExecute(nullptr, "open", c.target.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32) << c.target;
    EXPECT_EQ(Recorded(), c.recorded) << c.target;
  }
  EXPECT_NE(::access(P("pwned").c_str(), F_OK), 0) << "the target went through a shell";
}

TEST_F(Opener, PathsAreOpenedAbsoluteAndMustExist) {
  MakeFile("-page.htm");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The relative name is resolved against this folder; its leading dash would look like an option
  // if handed over as it stands.
  ASSERT_EQ(::chdir(root.c_str()), 0);
  SHELLEXECUTEINFO info;
  info.lpVerb = "Open";
  info.lpFile = "-page.htm";
  bool ok = ShellExecuteEx(&info);
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_TRUE(ok);
  EXPECT_GT(info.hInstApp, 32);
  EXPECT_EQ(Recorded(), "1\n" + P("-page.htm") + "\n");

  // Neither a missing file nor an unknown scheme nor another verb runs it.
  for (auto [verb, file] : {std::pair{"open", P("missing.htm")}, {"open", std::string("javascript:alert(1)")},
                            {"print", P("-page.htm")}, {"open", std::string()}}) {
    std::remove(P("args").c_str());
    SHELLEXECUTEINFO i;
    i.lpVerb = verb;
    i.lpFile = file;
    EXPECT_FALSE(ShellExecuteEx(&i)) << verb << " " << file;
    EXPECT_LE(i.hInstApp, 32);
    EXPECT_EQ(Recorded(), "") << file;
  }
}

TEST_F(Opener, AFailingOpenerIsAFailure) {
  WriteOpener(3);
  EXPECT_EQ(ShellExecute(nullptr, "open", "https://example.org", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_NOASSOC);
  EXPECT_EQ(Recorded(), "1\nhttps://example.org\n");
  // With no opener to be found at all, the call has to fail too.
  setenv("PATH", P("nowhere").c_str(), 1);
  SHELLEXECUTEINFO info;
  info.lpFile = "https://example.org";
  EXPECT_FALSE(ShellExecuteEx(&info));
}

}  // namespace
}  // namespace shelltests
