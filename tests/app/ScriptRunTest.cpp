// Running and checking scripts with the real PHP interpreter: the error
// line read from a check, the temporary files made new (a user's own files
// of those names never touched), the user's alone, and gone on every path,
// a signal that ends the program too; the preview in the browser pane,
// Stop, a script that never ends, a document in a folder that takes no new
// file, and the messages for a missing interpreter or for folders that
// cannot be written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "app/Options.h"
#include "app/OptionsDlg.h"
#include "app/ScriptRun.h"
#include "controls/UiPanel.h"
#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WebBrowser.h"
#include "tabs/DocTabSet.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/MainFormFixture.h"
#include "themes/Skin.h"
#include "themes/SkinDkPanels.h"

namespace {

const char* const kPhp = "/usr/bin/php";

std::string ReadAll(const AnsiString& name) {
  std::ifstream in(ToNativePath(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const AnsiString& name, const std::string& bytes) {
  std::ofstream(ToNativePath(name), std::ios::binary | std::ios::trunc) << bytes;
}

// The names in a folder.
std::set<std::string> Names(const AnsiString& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(ToNativePath(dir))) names.insert(e.path().filename());
  return names;
}

// A file's permission bits.
unsigned ModeOf(const AnsiString& name) {
  struct stat st {};
  return ::stat(ToNativePath(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A folder in which no one makes a file, root included: mode 0555 and the
// immutable flag, taken off again at the end. Closed() is false where the
// system does not let the flag be set.
class ClosedFolder {
public:
  explicit ClosedFolder(const AnsiString& dir) : path_(ToNativePath(dir)) {
    ::chmod(path_.c_str(), 0555);
    SetImmutable(true);
    const std::string probe = path_ + "/probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    closed_ = fd < 0;
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
    }
  }
  ~ClosedFolder() {
    SetImmutable(false);
    ::chmod(path_.c_str(), 0755);
  }
  bool Closed() const { return closed_; }

private:
  void SetImmutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
  std::string path_;
  bool closed_ = false;
};

TEST(ScriptRules, TheErrorLineIsTheNumberAfterOnLine) {
  const struct {
    const char* output;
    int line;
  } cases[] = {
      {"PHP Parse error:  syntax error, unexpected end of file in php_17.tmp on line 12\r\n"
       "Errors parsing php_17.tmp\r\n",
       12},
      // "online" and a "line" without a number are passed over.
      {"Warning: online check in php_250.tmp on line 3\r\n", 3},
      {"the line is long\r\non line \r\non line 7\r\n", 7},
      {"No syntax errors detected in php_17.tmp\r\n", 0},
      {"on line", 0},
      {"", 0},
      // A number longer than any document is cut at nine digits.
      {"on line 123456789012345", 123456789},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorLineOf(c.output), c.line) << c.output;
}

TEST(ScriptRules, TemporaryNamesAreNewAndTheUsersFilesStayUntouched) {
  TempFolder tmp;
  TStringList lines;
  lines.SetText("<?php echo 1;");
  // The user's own php_17.tmp and a Debug_php_18.tmp: both numbers pass.
  WriteAll(tmp / "php_17.tmp", "mine 17");
  WriteAll(tmp / "Debug_php_18.tmp", "mine 18");
  AnsiString error;
  const AnsiString name = CreateTempScript(tmp.Dir(), &lines, error, [] { return 17; });
  EXPECT_EQ(name, "php_19.tmp") << error;
  EXPECT_EQ(ReadAll(tmp / "php_19.tmp"), "<?php echo 1;\r\n");
  EXPECT_EQ(ReadAll(tmp / "Debug_php_19.tmp"), "");
  // Others read neither, whatever the umask lets through.
  EXPECT_EQ(ModeOf(tmp / "php_19.tmp"), 0600u);
  EXPECT_EQ(ModeOf(tmp / "Debug_php_19.tmp"), 0600u);
  EXPECT_EQ(ReadAll(tmp / "php_17.tmp"), "mine 17");
  EXPECT_EQ(ReadAll(tmp / "Debug_php_18.tmp"), "mine 18");
  EXPECT_FALSE(FileExists(tmp / "php_18.tmp"));
  DeleteTempScript(tmp.Dir(), name);
  EXPECT_EQ(Names(tmp.Dir()), (std::set<std::string>{"php_17.tmp", "Debug_php_18.tmp"}));

  // Every number taken: a clear message after 256 tries, nothing made.
  for (int n = 0; n < 256; ++n) WriteAll(tmp.Dir() + "php_" + IntToStr(n) + ".tmp", "mine");
  EXPECT_EQ(CreateTempScript(tmp.Dir(), &lines, error), "");
  EXPECT_NE(error.find("php_255.tmp"), std::string::npos) << error;
  EXPECT_EQ(Names(tmp.Dir()).size(), 257u);

  // A folder where nothing can be made (even for root).
  EXPECT_EQ(CreateTempScript("/proc/", &lines, error), "");
  EXPECT_NE(error.find("/proc/php_"), std::string::npos) << error;
}

// The temporary files go with the program when a signal ends it (which
// still ends it, by that signal).
TEST(ScriptRules, TheTemporaryFilesDoNotOutliveTheProgram) {
  TempFolder tmp;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a program started with the signal's default action and the
      // signal let through (the tests may run ignoring or blocking one).
      ::signal(sig, SIG_DFL);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, sig);
      ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
      TStringList lines;
      lines.SetText("<?php echo 1;");
      AnsiString error;
      if (CreateTempScript(tmp.Dir(), &lines, error).empty() || Names(tmp.Dir()).size() != 2) ::_exit(3);
      ::raise(sig);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << sig << " " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(Names(tmp.Dir()).empty()) << sig;
  }
  // Files deleted by the program are forgotten: a file of the same name
  // made afterwards by someone else stays.
  TStringList lines;
  AnsiString error;
  const AnsiString name = CreateTempScript(tmp.Dir(), &lines, error);
  ASSERT_FALSE(name.empty()) << error;
  DeleteTempScript(tmp.Dir(), name);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WriteAll(tmp.Dir() + name, "the user's own");
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(ReadAll(tmp.Dir() + name), "the user's own");
}

TEST(ScriptRules, RunCapturedMergesTheStreamsAndGivesEndOfInput) {
  TempFolder tmp;
  WriteAll(tmp / "s.php", "<?php echo \"out1\\n\"; fwrite(STDERR, \"err\\n\"); echo \"out2\\n\";"
                          " var_dump(fgets(STDIN)); echo getcwd(), \"\\n\";");
  TProcess process;
  AnsiString output, error;
  ASSERT_TRUE(RunCaptured(tmp.Dir(), kPhp, {"s.php"}, &output, tmp / "out.txt", process, error)) << error;
  const std::string folder = std::filesystem::canonical(ToNativePath(tmp.Dir())).string();
  EXPECT_EQ(output, "out1\r\nerr\r\nout2\r\nbool(false)\r\n" + FromNativePath(folder) + "\r\n");
  EXPECT_EQ(ReadAll(tmp / "out.txt"), "out1\nerr\nout2\nbool(false)\n" + folder + "\n");
  // A program that cannot start: its reason, no output.
  TProcess missing;
  EXPECT_FALSE(RunCaptured(tmp.Dir(), tmp / "nophp", {"s.php"}, &output, tmp / "out.txt", missing, error));
  EXPECT_NE(error.find("nophp"), std::string::npos);
  EXPECT_EQ(output, "");
}

// The main window over folders of the test's own, with the real
// interpreter named in its settings.
class ScriptRunTest : public MainFormTest {
protected:
  ScriptRunTest() {
    Make();
    Options->PhpPath = kPhp;
  }
  AnsiString Docs() const { return tmp.Dir() + "docs/"; }
  AnsiString Open(const char* name, const std::string& bytes) {
    const AnsiString path = Docs() + name;
    WriteAll(path, bytes);
    EXPECT_TRUE(form->OpenDocument(path));
    guitest::RunUntilIdle();
    return path;
  }
  // Red pixels in the current editor's row of a line.
  int RedInRow(int line) {
    TCustomCodeEdit* e = CurrentEditor;
    const int y = e->RowColumnToPixels(e->BufferToDisplayPos(BufferCoord(1, line))).Y;
    const guitest::Pixels px = guitest::ClientPixels(e->Handle());
    return px.Count(TRect{e->GutterWidth() + 2, y, e->ClientWidth(), y + e->LineHeight()}, 0x0000FF);
  }
};

TEST_F(ScriptRunTest, ACheckMarksTheErrorLineUntilTheCaretMoves) {
  std::string script = "<?php\r\n";
  for (int i = 2; i <= 11; ++i) script += "echo " + std::to_string(i) + ";\r\n";
  script += "$x = ;\r\necho 13;\r\n";  // line 12 holds the parse error
  Open("broken.php", script);
  CurrentEditor->SetCaretXY(BufferCoord(3, 2));
  form->BtnDebugClick(form);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->CaretY(), 12);
  EXPECT_EQ(CurrentEditor->CaretX(), 1);
  EXPECT_EQ(CurrentEditor->Tag(), 1);
  EXPECT_EQ(form->ErrorLine, 12);
  // The interpreter's own message, from its error output.
  EXPECT_NE(form->seDebug->Text().find("on line 12"), std::string::npos) << form->seDebug->Text();
  EXPECT_TRUE(form->Debug_Panel->Visible());
  // White on red, and only there.
  EXPECT_GT(RedInRow(12), 100);
  EXPECT_EQ(RedInRow(11), 0);
  // Both temporary files are gone; the commands are offered again.
  EXPECT_EQ(Names(Docs()), std::set<std::string>{"broken.php"});
  EXPECT_TRUE(form->BtnRun->Enabled());
  EXPECT_TRUE(form->BtnDebug->Enabled());
  EXPECT_FALSE(form->BtnStop->Enabled());

  // The next caret move takes the mark away.
  CurrentEditor->SetFocus();
  guitest::Key(CurrentEditor->Handle(), VK_UP);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->Tag(), 0);
  EXPECT_EQ(RedInRow(12), 0);
}

TEST_F(ScriptRunTest, ACleanCheckLeavesTheCaretAndShowsTheMessage) {
  Open("clean.php", "<?php\r\necho 'online';\r\n// line 3\r\n");
  CurrentEditor->SetCaretXY(BufferCoord(2, 3));
  form->BtnDebugClick(form);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->CaretY(), 3);
  EXPECT_EQ(CurrentEditor->CaretX(), 2);
  EXPECT_EQ(CurrentEditor->Tag(), 0);
  EXPECT_NE(form->seDebug->Text().find("No syntax errors detected in php_"), std::string::npos);
  EXPECT_EQ(Names(Docs()), std::set<std::string>{"clean.php"});
}

TEST_F(ScriptRunTest, AMissingOrUnrunnableInterpreterIsReportedAndNothingRuns) {
  Open("a.php", "<?php echo 1;");
  WriteAll(tmp / "notrunnable", "#!/bin/sh\n");
  for (const AnsiString& path : {AnsiString(), tmp / "nophp", tmp.Dir(), tmp / "notrunnable"}) {
    Options->PhpPath = path;
    guitest::ShownBox seen;
    guitest::AnswerBox(VK_RETURN, &seen);
    // The settings follow on their interpreter page.
    int page = -1;
    guitest::Then([&page] {
      if (!OptionsDlg) return;
      page = OptionsDlg->PageIndex();
      guitest::Click(OptionsDlg->Button2->Handle(), 20, 10);
    });
    form->BtnDebugClick(form);
    guitest::RunUntilIdle();
    EXPECT_EQ(page, 6);
    EXPECT_EQ(seen.caption, "Vellumar 2007");
    EXPECT_EQ(seen.text, Utf8ToAnsi("Внимание файл интерпретатора не найден!\n"
                                    "Укажите полный путь к файлу, в настройках запуска скриптов."));
    EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_FALSE(form->Debug_Panel->Visible());
    EXPECT_EQ(Names(Docs()), std::set<std::string>{"a.php"});
  }
}

TEST_F(ScriptRunTest, F9PreviewsTheOutputAndStopDeletesBothFiles) {
  const AnsiString doc = Open("page.php", "<?php echo \"<h1>Hello</h1><p>from PHP</p>\";\r\n");
  CurrentEditor->SetFocus();
  guitest::Key(CurrentEditor->Handle(), VK_F9);
  guitest::RunUntilIdle();
  ASSERT_TRUE(form->WebPanel->Visible());
  const AnsiString output = Docs() + "Debug_" + form->RunName;
  EXPECT_EQ(form->RunDir, Docs());
  EXPECT_EQ(ReadAll(output), "<h1>Hello</h1><p>from PHP</p>");
  EXPECT_EQ(form->WebBrowser->LocationURL(), Utf8ToWide(ToNativePath(output)));
  // Headless, the text browser shows the page.
  EXPECT_EQ(form->WebBrowser->EngineKind(), TWebEngineKind::Text);
  EXPECT_EQ(form->WebBrowser->DocumentText(), "Hello\nfrom PHP");
  EXPECT_FALSE(form->BtnRun->Enabled());
  EXPECT_FALSE(form->ItemRun->Enabled());
  EXPECT_FALSE(form->BtnDebug->Enabled());
  EXPECT_TRUE(form->BtnStop->Enabled());
  EXPECT_EQ(Names(Docs()).size(), 3u);

  form->BtnStopClick(form);
  EXPECT_FALSE(form->WebPanel->Visible());
  EXPECT_EQ(form->WebBrowser->LocationURL(), u"about:blank");
  EXPECT_EQ(Names(Docs()), std::set<std::string>{"page.php"});
  EXPECT_TRUE(form->BtnRun->Enabled());
  EXPECT_FALSE(form->BtnStop->Enabled());

  // A tab switch stops a preview too.
  form->BtnRunClick(form);
  ASSERT_TRUE(form->WebPanel->Visible());
  form->N7Click(form);
  EXPECT_FALSE(form->WebPanel->Visible());
  EXPECT_EQ(Names(Docs()), std::set<std::string>{"page.php"});
  // And closing the window during a preview.
  form->TabChange(0);
  form->BtnRunClick(form);
  ASSERT_TRUE(form->WebPanel->Visible());
  form->FormClose();
  EXPECT_EQ(Names(Docs()), std::set<std::string>{"page.php"});
}

// The copy the interpreter runs has the document's own line breaks: a
// string, a heredoc and the page after "?>" read as they do in the file.
TEST_F(ScriptRunTest, TheCopyHasTheDocumentsLineBreaks) {
  const struct {
    const char* name;
    std::string br;
  } cases[] = {{"lf.php", "\n"}, {"cr.php", "\r"}, {"crlf.php", "\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& b = c.br;
    const std::string doc = "<?php $s = \"a" + b + "b\"; echo strlen($s), ' ';" + b + "$h = <<<EOT" + b + "x" + b +
                            "y" + b + "EOT;" + b + "echo strlen($h);" + b + "?>" + b + "<p>" + b + "</p>" + b;
    Open(c.name, doc);
    form->BtnRunClick(form);
    guitest::RunUntilIdle();
    ASSERT_TRUE(form->WebPanel->Visible());
    EXPECT_EQ(ReadAll(Docs() + form->RunName), doc);
    const std::string n = std::to_string(2 + b.size());
    EXPECT_EQ(ReadAll(Docs() + "Debug_" + form->RunName), n + " " + n + "<p>" + b + "</p>" + b);
    form->BtnStopClick(form);
  }
}

TEST_F(ScriptRunTest, AnEndlessScriptIsStoppedAndLeavesNothingBehind) {
  Open("loop.php", "<?php while (true) { }\r\n");
  bool stopAtFirst = true, stopLater = false, windowAnswers = false;
  guitest::Then([&] {
    // The loop runs meanwhile: the window still paints and takes input.
    stopAtFirst = form->BtnStop->Enabled();
    guitest::RunFor(1400);
    stopLater = form->BtnStop->Enabled();
    windowAnswers = form->Running();
    form->BtnStopClick(form);
  });
  form->BtnRunClick(form);
  EXPECT_FALSE(stopAtFirst);
  EXPECT_TRUE(stopLater);
  EXPECT_TRUE(windowAnswers);
  EXPECT_FALSE(form->Running());
  EXPECT_FALSE(form->WebPanel->Visible());
  EXPECT_EQ(Names(Docs()), std::set<std::string>{"loop.php"});
  EXPECT_TRUE(form->BtnRun->Enabled());
  EXPECT_FALSE(form->BtnStop->Enabled());
}

// Closing the window while a script runs or its page is shown ends them
// first, as Stop does: the side panel the run hid is stored as it was, and
// the next start has it.
TEST_F(ScriptRunTest, ClosingDuringARunOrAPreviewStoresTheSidePanelAsItWas) {
  Open("loop.php", "<?php while (true) { }\r\n");
  ASSERT_TRUE(form->SidePanelVisible());
  bool hidden = false;
  guitest::Then([&] {
    guitest::RunFor(300);
    hidden = !form->SidePanelVisible() && form->Running();
    form->FormClose();
  });
  form->BtnRunClick(form);
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(form->Running());
  EXPECT_EQ(Names(Docs()), std::set<std::string>{"loop.php"});
  delete form;
  form = nullptr;
  EXPECT_TRUE(TIniFile(SettingsFileName()).ReadBool("Form", "Left_P", false));
  Make();
  Options->PhpPath = kPhp;
  EXPECT_TRUE(form->SidePanelVisible());

  // The same while the page is shown.
  Open("page.php", "<?php echo 'x';\r\n");
  form->BtnRunClick(form);
  ASSERT_TRUE(form->WebPanel->Visible());
  EXPECT_FALSE(form->SidePanelVisible());
  form->FormClose();
  delete form;
  form = nullptr;
  EXPECT_TRUE(TIniFile(SettingsFileName()).ReadBool("Form", "Left_P", false));
  Make();
  EXPECT_TRUE(form->SidePanelVisible());
}

TEST_F(ScriptRunTest, TheUsersOwnTemporaryNamesAreNeverTouched) {
  Open("mine.php", "<?php\r\n$x = ;\r\n");
  for (int n = 0; n < 256; ++n)
    if (n != 200) WriteAll(Docs() + "php_" + IntToStr(n) + ".tmp", "the user's " + std::to_string(n));
  form->BtnDebugClick(form);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->ErrorLine, 2);
  EXPECT_NE(form->seDebug->Text().find("php_200.tmp"), std::string::npos);
  for (int n = 0; n < 256; ++n) {
    if (n == 200) continue;
    EXPECT_EQ(ReadAll(Docs() + "php_" + IntToStr(n) + ".tmp"), "the user's " + std::to_string(n));
  }
  EXPECT_FALSE(FileExists(Docs() + "php_200.tmp"));
  EXPECT_FALSE(FileExists(Docs() + "Debug_php_200.tmp"));
}

TEST_F(ScriptRunTest, UntitledDocumentsRunInTheProgramsOrTheUsersFolder) {
  form->N7Click(form);
  CurrentEditor->SetText("<?php echo 'untitled';");
  form->BtnRunClick(form);
  ASSERT_TRUE(form->WebPanel->Visible());
  EXPECT_EQ(form->RunDir, tmp / "prog/");
  EXPECT_EQ(ReadAll(form->RunDir + "Debug_" + form->RunName), "untitled");
  form->BtnStopClick(form);
  // A program folder that cannot be written: the user's data folder.
  SetDataRootsForTesting(tmp / "prog/", tmp / "user/", tmp / "config/", false);
  form->BtnRunClick(form);
  ASSERT_TRUE(form->WebPanel->Visible());
  EXPECT_EQ(form->RunDir, UserDataDir());
  form->BtnStopClick(form);
  EXPECT_TRUE(Names(tmp / "user").empty());
}

// A document whose folder takes no new file runs as its own file there
// while that file holds what the editor shows: __DIR__, __FILE__, its
// includes and its working folder are its own, and only the output file
// goes to the user's data folder, shown as if it stood beside the document
// (its relative links lead there). Changed since (in the editor or by
// another program), it runs from a copy in the user's data folder, in its
// own folder still, and a check names its lines.
TEST_F(ScriptRunTest, ADocumentInAClosedFolderRunsAsItselfOrFromACopyInTheUsersFolder) {
  const AnsiString dir = Docs() + "closed/";
  ForceDirectories(dir);
  WriteAll(dir + "inc.php", "<?php $x = 'included';\n");
  const std::string script = "<?php include __DIR__ . '/inc.php'; echo basename(__FILE__), ' ', getcwd(), ' ', $x;\r\n";
  const AnsiString other = Open("closed/other.php", "<?php echo 'shown';\r\n");
  // Another program writes the file after it was read.
  WriteAll(other, "<?php echo 'on the disk';\r\n");
  Open("closed/doc.php", script);
  const ClosedFolder closed(dir);
  if (!closed.Closed()) GTEST_SKIP() << "no folder here is closed to root";
  const std::string folder = std::filesystem::canonical(ToNativePath(dir)).string();
  auto preview = [&] {
    form->BtnRunClick(form);
    guitest::RunUntilIdle();
    EXPECT_TRUE(form->WebPanel->Visible());
    EXPECT_EQ(form->RunDir, UserDataDir());
    EXPECT_EQ(form->RunWorkDir, dir);
    const std::string name = form->RunName;
    const std::string shown = ReadAll(UserDataDir() + "Debug_" + name);
    // The output is shown as if beside the document, where its relative
    // links lead.
    EXPECT_EQ(form->WebBrowser->LocationURL(), Utf8ToWide(ToNativePath(dir + "Debug_" + name)));
    EXPECT_EQ(form->WebBrowser->DocumentText(), shown);
    // The files there, named after the run's.
    std::set<std::string> files;
    for (const std::string& f : Names(UserDataDir())) {
      files.insert(f == name ? "copy" : f == "Debug_" + name ? "output" : f);
      EXPECT_EQ(ModeOf(UserDataDir() + f), 0600u) << f;
    }
    form->BtnStopClick(form);
    EXPECT_TRUE(Names(UserDataDir()).empty());
    EXPECT_EQ(Names(dir), (std::set<std::string>{"doc.php", "inc.php", "other.php"}));
    return std::make_pair(shown, files);
  };
  // An edit as typed over the whole text.
  auto edit = [](const char* text) {
    CurrentEditor->SelectAll();
    CurrentEditor->SetSelText(text);
    ASSERT_TRUE(CurrentPage->Modified());
  };

  // Saved: the document itself runs; no copy is made.
  auto [shown, files] = preview();
  EXPECT_EQ(shown, "doc.php " + folder + " included");
  EXPECT_EQ(files, std::set<std::string>{"output"});

  // Changed in the editor: a copy, the user's alone.
  edit("<?php include 'inc.php'; echo getcwd(), ' ', $x;\r\n");
  std::tie(shown, files) = preview();
  EXPECT_EQ(shown, folder + " included");
  EXPECT_EQ(files, (std::set<std::string>{"copy", "output"}));

  edit("<?php\r\ninclude 'inc.php';\r\n$x = ;\r\n");
  form->BtnDebugClick(form);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->ErrorLine, 3) << form->seDebug->Text();
  EXPECT_EQ(CurrentEditor->Tag(), 1);
  EXPECT_TRUE(Names(UserDataDir()).empty());

  // Changed by another program: what the editor shows runs, from a copy.
  for (int i = 0; i < form->PageCount(); ++i)
    if (form->Page(i)->FileName == other) form->TabChange(i);
  ASSERT_EQ(CurrentPage->FileName, other);
  ASSERT_FALSE(CurrentPage->Modified());
  std::tie(shown, files) = preview();
  EXPECT_EQ(shown, "shown");
  EXPECT_EQ(files, (std::set<std::string>{"copy", "output"}));
}

// Where neither the document's folder nor the user's takes the files, the
// run is reported with both reasons and nothing runs.
TEST_F(ScriptRunTest, ADocumentInAFolderThatCannotBeWrittenIsReported) {
  SetDataRootsForTesting(tmp / "prog/", "/proc/vellumar-none/", tmp / "config/", true);
  form->N7Click(form);
  CurrentPage->FileName = "/proc/doc.php";
  CurrentEditor->SetText("<?php echo 1;");
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  form->BtnRunClick(form);
  guitest::RunUntilIdle();
  EXPECT_NE(seen.text.find("/proc/php_"), std::string::npos) << seen.text;
  EXPECT_NE(seen.text.find("/proc/vellumar-none/php_"), std::string::npos) << seen.text;
  EXPECT_FALSE(form->WebPanel->Visible());
  EXPECT_TRUE(form->BtnRun->Enabled());
}

// The messages panel: docked below the editors (above the status bar),
// shown by a check, hidden by its close button; where the user left it
// and the size given it come back with the next window, hidden again.
TEST_F(ScriptRunTest, TheMessagesPanelIsDockedBelowTheEditorsAndKeepsItsPlace) {
  // The side panel out of the way (it stays hidden over the restarts).
  form->SetSidePanelVisible(false);
  guitest::RunUntilIdle();
  TSkinDockablePanel* panel = form->Debug_Panel;
  EXPECT_FALSE(panel->Visible());
  EXPECT_EQ(form->BottomMultiDock->Height(), 0);
  EXPECT_EQ(form->LeftMultiDock->Width(), 0);
  Open("clean.php", "<?php\r\necho 1;\r\n");
  form->BtnDebugClick(form);
  guitest::RunUntilIdle();
  ASSERT_TRUE(panel->Visible());
  EXPECT_EQ(panel->CurrentDock(), form->BottomMultiDock);
  EXPECT_EQ(panel->Caption(), Utf8ToWide("Отладка"));
  EXPECT_EQ(panel->DockedHeight(), 74);
  EXPECT_EQ(form->seDebug->Parent(), panel);
  EXPECT_EQ(form->seDebug->Height(), 74);
  EXPECT_EQ(form->seDebug->Width(), panel->ClientWidth());
  EXPECT_NE(form->seDebug->Text().find("No syntax errors detected"), std::string::npos);
  // Across the window between the editors and the status bar.
  const TRect dock = form->BottomMultiDock->BoundsRect();
  EXPECT_EQ(dock.Top, form->Panel2->BoundsRect().Bottom);
  EXPECT_EQ(dock.Bottom, form->StatusBar1->BoundsRect().Top);
  EXPECT_EQ(dock.Right - dock.Left, form->ClientWidth());
  EXPECT_EQ(dock.Bottom - dock.Top, panel->Height());

  // The close button (the caption runs down the left edge) hides it.
  TRect button = panel->DockedCloseButtonRect();
  ASSERT_FALSE(IsRectEmpty(button));
  TRect wr;
  GetWindowRect(panel->Handle(), &wr);
  TPoint origin{0, 0};
  ClientToScreen(panel->Handle(), &origin);
  OffsetRect(button, wr.Left - origin.X, wr.Top - origin.Y);
  const int x = (button.Left + button.Right) / 2, y = (button.Top + button.Bottom) / 2;
  guitest::MouseDown(panel->Handle(), x, y);
  guitest::Then([&] { guitest::MouseUp(panel->Handle(), x, y); });
  guitest::RunUntilIdle();
  EXPECT_FALSE(panel->Visible());
  EXPECT_EQ(form->BottomMultiDock->Height(), 0);
  EXPECT_EQ(form->Panel2->BoundsRect().Bottom, form->StatusBar1->BoundsRect().Top);

  // The size the user gave it, then the other dock, over two restarts.
  auto restart = [&] {
    form->FormClose();
    delete form;
    form = new TNoteForm(nullptr);
    form->AfterConstruction();
    form->Show();
    guitest::RunUntilIdle();
    Options->PhpPath = kPhp;
    panel = form->Debug_Panel;
    EXPECT_FALSE(panel->Visible());
    Open("clean.php", "<?php\r\necho 1;\r\n");
    form->BtnDebugClick(form);
    guitest::RunUntilIdle();
    EXPECT_TRUE(panel->Visible());
  };
  panel->SetDockedHeight(120);
  restart();
  EXPECT_EQ(panel->CurrentDock(), form->BottomMultiDock);
  EXPECT_EQ(panel->DockedHeight(), 120);
  EXPECT_EQ(form->seDebug->Height(), 120);
  panel->SetDockedWidth(150);
  panel->SetParent(form->LeftMultiDock);
  guitest::RunUntilIdle();
  restart();
  EXPECT_EQ(panel->CurrentDock(), form->LeftMultiDock);
  EXPECT_EQ(panel->DockedWidth(), 150);
  EXPECT_EQ(form->BottomMultiDock->Height(), 0);
}

}  // namespace
