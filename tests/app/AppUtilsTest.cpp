// The utility routines: the command-line parser, strings and paths, the
// pointer list, handlers attached to a window and the hand-over text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppUtils.h"
#include "platform/core/SysUtils.h"

namespace {

struct ParamCase {
  const char* commandLine;
  std::vector<const char*> params;  // 1, 2, ... up to the first empty one
};

TEST(CmdLineParam, ParsesBlanksQuotesAndEmptyPairs) {
  const ParamCase cases[] = {
      {"prog a b", {"a", "b"}},
      {"prog   a\t\tb  ", {"a", "b"}},
      {"prog \"a b\" c", {"a b", "c"}},
      // A pair of quotes where a parameter would begin counts as blank.
      {"prog a \"\" b", {"a", "b"}},
      {"prog \"\"\"\" a", {"a"}},
      // Quoted runs inside a parameter keep their blanks and their quotes.
      {"prog x\"a b\"y z", {"x\"a b\"y", "z"}},
      {"prog \"C:\\My Files\\a.php\" \"b\"", {"C:\\My Files\\a.php", "b"}},
      // An unclosed quote runs to the end of the text.
      {"prog \"a b", {"\"a b"}},
      {"\"C:\\Program Files\\v.exe\" one", {"one"}},
      {"prog", {}},
      {"", {}},
      {"prog \"\"", {}},
  };
  // Parameters count from 1, so entry i of the list is asked for as i + 1. The one after the last
  // must come back empty, which is how a caller sees the end.
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(c.commandLine);
    for (std::size_t i = 0; i < c.params.size(); ++i)
      EXPECT_EQ(CmdLineParamOf(c.commandLine, static_cast<int>(i) + 1), c.params[i]);
    EXPECT_EQ(CmdLineParamOf(c.commandLine, static_cast<int>(c.params.size()) + 1), "");
  }
  // Parameter 0 is the program itself, with its quotes taken off and the blank inside them kept.
  EXPECT_EQ(CmdLineParamOf("\"C:\\Program Files\\v.exe\" one", 0), "C:\\Program Files\\v.exe");
}

// The arguments as the class library holds them.
class Args {
public:
  // argv_ points into the strings of args_, so these must be in their final place before the
  // pointers are taken and must not change afterwards. A copied Args would still point into the
  // strings of the first one.
  explicit Args(std::vector<std::string> args) : args_(std::move(args)) {
    for (auto& a : args_) argv_.push_back(a.data());
    SetCommandLine(static_cast<int>(argv_.size()), argv_.data());
  }
  // Clears the library's command line before the strings go, so no later test reads through dead
  // pointers. An Args must therefore outlive the calls that rely on it.
  ~Args() { SetCommandLine(0, nullptr); }

private:
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

// Arguments the system has already split are not split again: the blank, the semicolon and the tab
// stay inside their parameter. The count leaves out the program, so five arguments give 4.
TEST(CmdLineParam, TheProcessArgumentsComeBackWhole) {
  Args args({"vellumar", "plain.php", "with blank.php", "semi;colon", "tab\there"});
  EXPECT_EQ(CmdLineParamCount(), 4);
  EXPECT_EQ(CmdLineParam(1), "plain.php");
  EXPECT_EQ(CmdLineParam(2), "with blank.php");
  EXPECT_EQ(CmdLineParam(3), "semi;colon");
  EXPECT_EQ(CmdLineParam(5), "");
  EXPECT_EQ(CmdLineParam(0), ParamStr(0));
}

// These would be cut or joined if the arguments were glued into one text and parsed by the quoting
// rules above: a lone quote, a doubled one and blanks next to a quote each have to come back
// unchanged.
TEST(CmdLineParam, AnArgumentHoldingQuotesStaysOnePath) {
  const std::vector<std::string> odd = {"a\" b.php", "\"", "x\"\"y", "\"quoted\"", "end\" ", "\" lead"};
  std::vector<std::string> args = {"vellumar"};
  args.insert(args.end(), odd.begin(), odd.end());
  Args process(args);
  ASSERT_EQ(CmdLineParamCount(), static_cast<int>(odd.size()));
  for (std::size_t i = 0; i < odd.size(); ++i) EXPECT_EQ(CmdLineParam(static_cast<int>(i) + 1), odd[i]);
}

TEST(CmdLineParam, CountStopsAtTheFirstEmptyParameter) {
  {
    // An empty argument is a pair of quotes, which counts as blank.
    Args args({"prog", "a", "", "b"});
    // The three arguments after the program give a count of 2, as the empty one is passed over and
    // "b" moves up to second place.
    EXPECT_EQ(CmdLineParamCount(), 2);
    EXPECT_EQ(CmdLineParam(2), "b");
  }
  Args none({"prog"});
  EXPECT_EQ(CmdLineParamCount(), 0);
}

// CutToken shortens the text it is given: it returns what stands before the first separator and
// removes both. A separator at the very end leaves an empty text, not one more token, so a loop
// can run until the text is empty.
TEST(CutToken, TakesOnePathAtATime) {
  AnsiString s = "C:\\a.php;D:\\b c.php;";
  EXPECT_EQ(CutToken(s, TCodeCharSet(";")), "C:\\a.php");
  EXPECT_EQ(s, "D:\\b c.php;");
  EXPECT_EQ(CutToken(s, TCodeCharSet(";")), "D:\\b c.php");
  EXPECT_EQ(s, "");
  AnsiString none = "abc";
  EXPECT_EQ(CutToken(none, TCodeCharSet(";,")), "abc");
  EXPECT_EQ(none, "");
  // Whichever character of the set comes first ends the token, and the later separator stays in
  // the rest.
  AnsiString two = "a,b;c";
  EXPECT_EQ(CutToken(two, TCodeCharSet(";,")), "a");
  EXPECT_EQ(two, "b;c");
}

// The result tells whether anything was replaced; when the search finds nothing, the text is left
// alone.
TEST(ReplaceFirst, ReplacesOnlyTheFirstCaseSensitively) {
  AnsiString s = "aXbXc";
  EXPECT_TRUE(ReplaceFirst(s, "X", "--"));
  EXPECT_EQ(s, "a--bXc");
  EXPECT_FALSE(ReplaceFirst(s, "x", "!"));
  EXPECT_EQ(s, "a--bXc");
}

// A backslash, a slash or a drive colon ends the folder part, and only the last dot after it
// begins the extension. The dot in "dir.x" is therefore no extension, and "file.tar.gz" splits
// into "file.tar" and ".gz".
TEST(FileNames, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* name;
    const char* noExt;
    const char* ext;
  } cases[] = {
      {"dir.x\\name", "name", "name", ""},
      {"C:\\dir\\file.tar.gz", "file.tar.gz", "file.tar", ".gz"},
      {"/home/u/a.php", "a.php", "a", ".php"},
      {"C:a.txt", "a.txt", "a", ".txt"},
      {"noext", "noext", "noext", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(FileNameNoExt(c.path), c.noExt);
    EXPECT_EQ(FileExtPart(c.path), c.ext);
  }
  EXPECT_EQ(IntToDecStr(-42), "-42");
  EXPECT_EQ(IntToDecStr(0), "0");
}

// Relies on the test program being called app_tests; under another name the last check fails
// though the folder is right.
TEST(FileNames, ExeDirectoryIsTheResolvedProgramFolder) {
  const AnsiString dir = ExeDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(FileExists(dir + "app_tests"));
}

TEST(PathDisplayName, IsThePathOfAFileOnThisSystem) {
  const AnsiString dir = ExeDirectory();
  EXPECT_EQ(PathDisplayName(dir + "app_tests"), dir + "app_tests");
  // A name the shell does not know is taken as written, its extension kept.
  EXPECT_EQ(PathDisplayName("/no/such/folder/x.php"), "/no/such/folder/x.php");
}

// A full list grows from c to c + c / 4 + 1 in whole numbers: 4 becomes 4 + 1 + 1 = 6, and 37
// becomes 37 + 9 + 1 = 47, which is room for the 40 items.
TEST(PtrList, GrowsByAQuarterPlusOneOrByItsStep) {
  TPtrList* list = NewPtrList();
  std::vector<int> capacities;
  int items[40];
  for (int& i : items) {
    PtrListAdd(list, &i);
    if (capacities.empty() || capacities.back() != list->Capacity) capacities.push_back(list->Capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int>{1, 2, 3, 4, 6, 8, 11, 14, 18, 23, 29, 37, 47}));
  EXPECT_EQ(PtrListIndexOf(list, &items[17]), 17);
  EXPECT_EQ(PtrListIndexOf(list, nullptr), -1);
  // A capacity below the number of items is raised to that number, so 3 becomes 40 and no item is
  // lost.
  PtrListSetCapacity(list, 3);
  EXPECT_EQ(list->Capacity, 40);
  EXPECT_EQ(list->Items[39], &items[39]);
  PtrListFree(list);

  // With a step of 10 the eleventh item takes the capacity from 10 to 20.
  TPtrList* stepped = NewPtrList(10);
  for (int i = 0; i < 11; ++i) PtrListAdd(stepped, &items[i]);
  EXPECT_EQ(stepped->Capacity, 20);
  PtrListClear(stepped);
  EXPECT_EQ(stepped->Count, 0);
  PtrListFree(stepped);
}

// Handlers attached to a window.
std::vector<int> calls;
bool First(HWND, TMessage& m) {
  if (m.Msg == WM_USER) calls.push_back(1);
  return false;
}
// Sets a result even when it declines, so the test can tell that the result of a handler that
// returns false does not reach the sender.
bool Second(HWND, TMessage& m) {
  if (m.Msg != WM_USER) return false;
  calls.push_back(2);
  m.Result = 7;
  return m.WParam == 1;  // handles only when asked
}
int ownCalls = 0;
// Counts the messages that get past the attached handlers to the window's own procedure.
LRESULT OwnProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER) ++ownCalls;
  return DefWindowProc(h, msg, w, l);
}

TEST(AttachWndHandler, RunsLastAttachedFirstUntilOneHandles) {
  WNDCLASS wc;
  wc.lpszClassName = "AppUtilsTestWindow";
  wc.lpfnWndProc = &OwnProc;
  RegisterClass(wc);
  HWND h = CreateWindowEx(0, "AppUtilsTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  AttachWndHandler(h, &First);
  AttachWndHandler(h, &Second);
  // Attaching again neither adds a second call nor moves the handler to the front: the order below
  // is 2, 1 and not 1, 2, 1 or 1, 2.
  AttachWndHandler(h, &First);  // once only
  calls.clear();
  ownCalls = 0;
  // With WParam 0 both handlers decline, the window's own procedure runs and its 0 replaces the 7
  // that Second had set.
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));
  EXPECT_EQ(ownCalls, 1);
  calls.clear();
  // With WParam 1 Second handles the message, so neither First nor the window's own procedure sees
  // it and ownCalls stays at 1.
  EXPECT_EQ(SendMessage(h, WM_USER, 1, 0), 7);
  EXPECT_EQ(calls, (std::vector<int>{2}));
  EXPECT_EQ(ownCalls, 1);
  DetachWndHandler(h, &Second);
  calls.clear();
  SendMessage(h, WM_USER, 1, 0);
  EXPECT_EQ(calls, (std::vector<int>{1}));
  DestroyWindow(h);
}

// The round trip has to keep even an empty path and a path ending in ";", which the plain form
// could not tell apart from its separators.
TEST(HandOver, PathsSurviveBlanksAndSemicolons) {
  const std::vector<AnsiString> paths = {"/tmp/a.php", "/tmp/with blank;and semi.txt", "", "/x/1:2;"};
  EXPECT_EQ(HandOverPaths(HandOverText(paths)), paths);
  EXPECT_EQ(HandOverText({}), "");
  EXPECT_TRUE(HandOverPaths("").empty());
  // The plain form: each path followed by ";".
  EXPECT_EQ(HandOverPaths("C:\\a.php;D:\\b c.php;"), (std::vector<AnsiString>{"C:\\a.php", "D:\\b c.php"}));
  // A damaged list gives what was whole.
  AnsiString damaged = HandOverText({"/a", "/bb"});
  // Cutting three characters leaves "/bb" incomplete, and it is dropped whole instead of being
  // returned as a shorter path that names another file.
  damaged.resize(damaged.size() - 3);
  EXPECT_EQ(HandOverPaths(damaged), (std::vector<AnsiString>{"/a"}));
  // The number has twenty digits, more than 64 bits can hold, and must give an empty list. The
  // text is joined from two pieces because the digits would otherwise be read as part of the \x
  // escape.
  EXPECT_EQ(HandOverPaths(AnsiString("\x01") + "99999999999999999999:x"), std::vector<AnsiString>{});
}

TEST(HandOver, CommandLinePathsAreMadeAbsolute) {
  // Relative paths are resolved against the current folder, so the expected value is built from
  // it. The program name is not among the paths.
  const AnsiString cwd = GetCurrentDir();
  Args args({"prog", "rel/a.php", "/abs/b c.php"});
  const std::vector<AnsiString> paths = CommandLinePaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], IncludeTrailingPathDelimiter(cwd) + "rel/a.php");
  EXPECT_EQ(paths[1], "/abs/b c.php");
}

}  // namespace
