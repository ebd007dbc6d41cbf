// The common dialogs driven through the test support: what each shows and
// what it answers; the checks that keep a file dialog open; names 1251
// cannot hold.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/DialogActions.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Printers.h"
#include "platform/gui/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs file, font, colour and printer dialogs without a user. A test queues its answers through
// guitest before it calls Execute, because Execute returns only once the dialog has closed; the
// answers are then used in the order queued, those for message boxes among them. What a dialog
// displayed is copied into a Shown structure passed with the answer, so it is checked after
// Execute, next to the properties the dialog holds afterwards. The fixture gives each test its own
// temporary folder, and the helpers turn UTF-8 literals and native paths into the AnsiString form
// the dialogs use.
AnsiString U(const char* utf8) { return operator""_a(utf8, std::strlen(utf8)); }

// The main window's ten file types.
AnsiString TenTypes() {
  // Descriptions and masks alternate, separated by bars, and a type's index counts the pairs from
  // 1: 2 is PHP, 5 is CSS, 9 is text and 10 is all files. The tests below use these positions, so
  // a change of order here changes what they expect.
  return U("Все форматы|*.php;*.html;*.htm;*.phtml;*.js;*.vbs;*.css;*.txt;*.xml;*.xsl;*.pl;*.pm|"
           "PHP файлы (*.php;*.phtml;*.phtm;*.inc)|*.php;*.php2;*.php3;*.php4;*.php5;*.phtml;*.phtm;*.inc|"
           "Perl файлы (*.pl;*.pm)|*.pl;*.pm|HTML файлы (*.html;*.htm)|*.html;*.htm|CSS файлы (*.css)|*.css|"
           "JS файлы (*.js)|*.js|VBS файлы (*.vbs)|*.vbs|XML файлы (*.xml;*.xsl)|*.xml;*.xsl|"
           "Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
}

// A program's standard output.
std::string Output(const std::string& command) {
  // A command that cannot be started leaves this empty, so a caller that searches the output for a
  // text fails its check instead of crashing.
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The folder is made anew for each test, so the exact file lists compared below hold only what
// that test created.
class CommonDialogsTest : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite creates a dialog.
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vellumar-dialogs-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    // Pending events are handled while the folder still exists; only then is it removed.
    guitest::RunUntilIdle();
    // With an error code the removal reports failure through it instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  AnsiString Dir() const { return FromNativePath(dir_); }
  AnsiString Path(const AnsiString& name) const { return Dir() + "/" + name; }
  // The default content is one byte, which lets a later read tell that the right file was reached.
  void Touch(const AnsiString& name, const AnsiString& text = "x") const { WriteFileAtomic(Path(name), text); }
  std::string dir_;
};

TEST_F(CommonDialogsTest, TheTenFileTypesAreOfferedInOrderAndListWhatTheirMasksMatch) {
  // The names mix upper and lower case and include one without an extension. The lists expected
  // below put "a.php" before "X.PHP", an order that ignores case; by byte value the capital X
  // would come first.
  for (const char* n : {"README", "X.PHP", "a.php", "b.TXT", "c.css"}) Touch(n);
  TOpenDialog dlg(nullptr);
  dlg.SetFilter(TenTypes());
  dlg.SetInitialDir(Dir());
  dlg.SetFilterIndex(2);
  guitest::ShownFileDialog seen;
  // An empty name stands for cancelling, and type 0 leaves the file type as the dialog set it.
  guitest::AnswerFileDialog("", 0, &seen);
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(seen.caption, U("Открыть"));
  EXPECT_FALSE(seen.saving);
  EXPECT_EQ(seen.folder, Dir());
  ASSERT_EQ(seen.filters.size(), 10u);
  EXPECT_EQ(seen.filters[0], U("Все форматы"));
  EXPECT_EQ(seen.filters[1], U("PHP файлы (*.php;*.phtml;*.phtm;*.inc)"));
  EXPECT_EQ(seen.filters[9], U("Все файлы (*.*)"));
  EXPECT_EQ(seen.filterIndex, 2);
  // Masks match without regard to case.
  EXPECT_EQ(seen.files, (std::vector<AnsiString>{"a.php", "X.PHP"}));
  EXPECT_EQ(dlg.FilterIndex(), 2);  // cancelled: as it was

  struct Case {
    int index;
    std::vector<AnsiString> files;
  };
  const Case cases[] = {
      {1, {"a.php", "b.TXT", "c.css", "X.PHP"}},
      {5, {"c.css"}},
      {9, {"b.TXT"}},
      {10, {"a.php", "b.TXT", "c.css", "README", "X.PHP"}},  // "*.*" lists a name without a dot
  };
  // One dialog serves all the cases, so each pass also shows that a new index takes effect after a
  // cancelled run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    dlg.SetFilterIndex(c.index);
    guitest::AnswerFileDialog("", 0, &seen);
    dlg.Execute();
    EXPECT_EQ(seen.filterIndex, c.index);
    EXPECT_EQ(seen.files, c.files);
  }
}

TEST_F(CommonDialogsTest, TheFileTypeChosenComesBackAsFilterIndexWithTheName) {
  TSaveDialog dlg(nullptr);
  dlg.SetFilter(TenTypes());
  dlg.SetInitialDir(Dir());
  guitest::ShownFileDialog seen;
  // The answer switches the type from the initial 1 to 5 while the dialog is open; seen keeps the
  // 1 it opened with, and FilterIndex reports the 5.
  guitest::AnswerFileDialog("new", 5, &seen);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(seen.caption, U("Сохранить как"));
  EXPECT_TRUE(seen.saving);
  EXPECT_EQ(seen.filterIndex, 1);
  EXPECT_EQ(dlg.FilterIndex(), 5);
  // The bare name is joined to the initial folder. No extension is added, although type 5 is
  // "*.css", because no default extension is set.
  EXPECT_EQ(dlg.FileName(), Path("new"));
  // The next run starts on the type chosen.
  guitest::AnswerFileDialog("", 0, &seen);
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(seen.filterIndex, 5);
  // FileName now holds a full path, but the name box shows just its last part.
  EXPECT_EQ(seen.fileName, "new");
}

// The name a file dialog starts with is selected, so that a name typed
// takes its place, also after a dialog cancelled with Escape.
TEST_F(CommonDialogsTest, ANameTypedReplacesTheNameTheDialogStartsWith) {
  Touch("tabs.txt");
  Touch("page.html");
  // The save dialog is used through the open dialog's type, so both kinds go through the same
  // steps.
  for (const bool saving : {false, true}) {
    SCOPED_TRACE(saving);
    std::unique_ptr<TOpenDialog> dlg(saving ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
    dlg->SetFilter(TenTypes());
    // No initial folder is set: the folder comes from this full path, which is why the bare
    // "page.html" is answered as a path in the same folder.
    dlg->SetFileName(Path("tabs.txt"));
    guitest::ShownFileDialog seen;
    // Unlike AnswerFileDialog, this types into the name box as it stands. If the starting name
    // were not selected, the new text would join it and the answer would be a mixture of both
    // names.
    guitest::TypeInFileDialog("page.html", &seen);
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(seen.fileName, "tabs.txt");
    EXPECT_EQ(dlg->FileName(), Path("page.html"));
    // The cancelled run leaves "page.html" as the file name, and the next run must start with it
    // and have it selected again.
    guitest::AnswerFileDialog("");
    EXPECT_FALSE(dlg->Execute());
    guitest::TypeInFileDialog("tabs.txt", &seen);
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(seen.fileName, "page.html");
    EXPECT_EQ(dlg->FileName(), Path("tabs.txt"));
  }
}

// After a name refused (the overwrite question answered No), the name
// typed next is the one answered, not the file the list still shows
// selected.
TEST_F(CommonDialogsTest, TheNameTypedAfterARefusedOneIsTheOneAnswered) {
  Touch("old.php", "old");
  Touch("other.php", "other");
  TSaveDialog dlg(nullptr);
  dlg.SetFilter(TenTypes());
  dlg.SetInitialDir(Dir());
  dlg.SetOptions({TOpenOption::ofOverwritePrompt});
  // A bare name and a full one.
  const std::pair<AnsiString, AnsiString> cases[] = {{"new.php", Path("new.php")},
                                                     {Path("other.php"), Path("other.php")}};
  for (const auto& [typed, answered] : cases) {
    SCOPED_TRACE(typed);
    guitest::AnswerFileDialog(Path("old.php"));
    // Button 1 is No: the dialog stays open with "old.php" refused, and the next queued answer
    // goes to the same dialog.
    guitest::ClickBoxButton(1);
    guitest::AnswerFileDialog(typed);
    guitest::AnswerBox(VK_RETURN);  // replace (asked where the name is taken)
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), answered);
    // "new.php" does not exist, so its pass asks no second question and the queued Return is left
    // over. Ending here keeps it from answering Yes to the first question of the next pass, where
    // No is meant.
    guitest::EndOfTest();
  }
}

TEST_F(CommonDialogsTest, OnCanCloseAndTheOverwriteQuestionEachKeepTheSaveDialogOpen) {
  Touch("old.php", "old");
  TSaveDialog dlg(nullptr);
  dlg.SetFilter(TenTypes());
  dlg.SetInitialDir(Dir());
  dlg.SetOptions({TOpenOption::ofOverwritePrompt, TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing});
  std::vector<AnsiString> asked;
  bool allow = false;
  // During the call FileName and FilterIndex already hold the name and type being tried, so a
  // handler can judge them or write the file. The log joins the two, as in "first#2".
  dlg.OnCanClose = [&](TObject* sender, bool& canClose) {
    EXPECT_EQ(sender, &dlg);
    asked.push_back(dlg.FileName() + "#" + IntToStr(dlg.FilterIndex()));
    canClose = allow;
  };
  // Refused: the dialog stays; the answer after it is the one that counts.
  guitest::AnswerFileDialog("first", 2);
  // Runs between the two answers, so the handler refuses "first" and accepts "second" within a
  // single Execute.
  guitest::Then([&] { allow = true; });
  guitest::AnswerFileDialog("second", 4);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(asked, (std::vector<AnsiString>{Path("first") + "#2", Path("second") + "#4"}));
  EXPECT_EQ(dlg.FileName(), Path("second"));
  EXPECT_EQ(dlg.FilterIndex(), 4);

  // An existing file: "No" keeps the dialog open without asking OnCanClose,
  // "Yes" goes on to it.
  asked.clear();
  guitest::ShownBox box;
  guitest::AnswerFileDialog("old.php");
  // The box is recorded at its first showing. Buttons count from 0 in the order shown, so 1 is No
  // here and 0 is Yes below.
  guitest::ClickBoxButton(1, &box);
  guitest::AnswerFileDialog("old.php");
  guitest::ClickBoxButton(0);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(box.caption, U("Сохранить как"));
  EXPECT_EQ(box.text, U("old.php уже существует.\nЗаменить его?"));
  EXPECT_EQ(box.buttons, (std::vector<AnsiString>{U("Да"), U("Нет")}));
  // A single entry for two attempts: the overwrite question comes before OnCanClose, and No ends
  // the attempt there. The "#4" is the type left by the run before.
  EXPECT_EQ(asked, (std::vector<AnsiString>{Path("old.php") + "#4"}));
  EXPECT_EQ(ReadFileBytes(Path("old.php")), "old");  // the dialog itself writes nothing

  // Without the option nothing is asked.
  dlg.SetOptions({});
  guitest::AnswerFileDialog("old.php");
  ASSERT_TRUE(dlg.Execute());
  // One entry from the confirmed overwrite and one from this run: the option governs the question
  // but not the call of OnCanClose.
  EXPECT_EQ(asked.size(), 2u);

  // Cancelled after a refusal: the values from before come back.
  allow = false;
  // While "third" is being tried, the properties hold that name and type 3. The cancel that
  // follows must undo both, back to "old.php" and 4, not just leave the last attempt in place.
  guitest::AnswerFileDialog("third", 3);
  guitest::AnswerFileDialog("");
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), Path("old.php"));
  EXPECT_EQ(dlg.FilterIndex(), 4);
}

TEST_F(CommonDialogsTest, AFailingOnCanCloseIsShownAndKeepsTheDialogOpen) {
  TSaveDialog dlg(nullptr);
  dlg.SetInitialDir(Dir());
  int calls = 0;
  dlg.OnCanClose = [&](TObject*, bool&) {
    // The handler does not touch canClose. The first call is refused because of the exception
    // alone, and the second is accepted because the flag arrives as true.
    if (++calls == 1) throw EWriteError("Cannot write the file");
  };
  guitest::ShownBox box;
  guitest::AnswerFileDialog("a.txt");
  guitest::AnswerBox(VK_RETURN, &box);
  guitest::AnswerFileDialog("b.txt");
  ASSERT_TRUE(dlg.Execute());
  // The box ends the message with a full stop that the exception's own text does not have.
  EXPECT_EQ(box.text, "Cannot write the file.");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(dlg.FileName(), Path("b.txt"));
}

TEST_F(CommonDialogsTest, TheOpenDialogsChecksWarnAndKeepItOpen) {
  Touch("here.txt");
  TOpenDialog dlg(nullptr);
  dlg.SetInitialDir(Dir());
  dlg.SetOptions({TOpenOption::ofFileMustExist, TOpenOption::ofPathMustExist});
  guitest::ShownBox missingFile, missingPath;
  guitest::AnswerFileDialog("gone.txt");
  guitest::AnswerBox(VK_RETURN, &missingFile);
  // Both the folder and the file are missing here. The path check is the one that reports, and its
  // message names just the last part, "x.txt".
  guitest::AnswerFileDialog("nowhere/x.txt");
  guitest::AnswerBox(VK_RETURN, &missingPath);
  guitest::AnswerFileDialog("here.txt");
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(missingFile.text, U("gone.txt\nФайл не найден.\nПроверьте правильность указанного имени файла."));
  EXPECT_EQ(missingFile.icon, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(missingPath.text, U("x.txt\nПуть не существует.\nПроверьте правильность указанного пути."));
  EXPECT_EQ(dlg.FileName(), Path("here.txt"));
}

TEST_F(CommonDialogsTest, NamesOutside1251AndLongNamesRoundTrip) {
  // Cyrillic (1251 holds it), a Greek letter and an emoji (kept through the
  // escape) and a path well past 260 characters.
  const AnsiString cyr = U("Проект.php"), greek = FromNativePath("αβγ.php"), emoji = FromNativePath("😀.txt");
  // Makes sure the Greek name really goes through the escape; otherwise the checks below would
  // pass without testing it.
  ASSERT_TRUE(HasNameEscape(greek));
  AnsiString deep = Dir();
  // Six folders of 60 characters, each with its slash, add 6 * 61 = 366 characters to the path,
  // while each single name stays well within the usual limit of 255 bytes.
  for (int i = 0; i < 6; ++i) deep += "/" + AnsiString(60, static_cast<char>('a' + i));
  ASSERT_TRUE(ForceDirectories(deep));
  for (const AnsiString& n : {cyr, greek}) Touch(n);
  WriteFileAtomic(deep + "/" + emoji, "x");

  TOpenDialog open(nullptr);
  open.SetInitialDir(Dir());
  open.SetFilter(TenTypes());
  guitest::ShownFileDialog seen;
  guitest::AnswerFileDialog(greek, 0, &seen);
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(seen.files, (std::vector<AnsiString>{greek, cyr}));
  EXPECT_EQ(open.FileName(), Path(greek));
  // Reading through the answered name shows that it still converts to the same file on disk, not
  // merely that it looks the same.
  EXPECT_EQ(ReadFileBytes(open.FileName()), "x");

  // FileName's folder is shown first, with its name in the name box.
  open.SetFileName(deep + "/" + emoji);
  // The emoji file ends in ".txt", and the last type lists every name. The initial folder is still
  // set to the outer one, so this run also shows that the folder in FileName wins over it.
  open.SetFilterIndex(10);
  guitest::AnswerFileDialog(emoji, 0, &seen);
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(seen.folder, deep);
  EXPECT_EQ(seen.fileName, emoji);
  EXPECT_EQ(seen.files, (std::vector<AnsiString>{emoji}));
  EXPECT_GT(open.FileName().size(), 360u);
  EXPECT_EQ(ReadFileBytes(open.FileName()), "x");

  TSaveDialog save(nullptr);
  save.SetInitialDir(Dir());
  const AnsiString mixed = FromNativePath("Новый ω");
  guitest::AnswerFileDialog(mixed);
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), Path(mixed));
}

TEST_F(CommonDialogsTest, BadFiltersIndexesAndFoldersFallBack) {
  Touch("a.php");
  Touch("b.txt");
  // The current folder, used at the end as the place a dialog falls back to.
  std::string cwd = fs::current_path().string();
  struct Case {
    AnsiString filter;
    int index;
    std::vector<AnsiString> filters;
    int shownIndex;
  };
  const Case cases[] = {
      {"PHP|*.php|Text|*.txt|Odd", 2, {"PHP", "Text"}, 2},  // a description without masks is dropped
      {"PHP|*.php|Text|*.txt", 0, {"PHP", "Text"}, 1},
      {"PHP|*.php|Text|*.txt", 3, {"PHP", "Text"}, 1},
      {"PHP|*.php|Text|*.txt", -5, {"PHP", "Text"}, 1},
      {"Odd", 1, {}, 0},
  };
  // Indexes outside the list fall back to 1: with two types, 0, 3 and -5 all show the first. In
  // the first case "Odd" has no masks and is dropped, but index 2 still points at "Text".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    TOpenDialog dlg(nullptr);
    dlg.SetFilter(c.filter);
    dlg.SetFilterIndex(c.index);
    dlg.SetInitialDir(Dir());
    guitest::ShownFileDialog seen;
    guitest::AnswerFileDialog("a.php", 0, &seen);
    ASSERT_TRUE(dlg.Execute());
    // A filter without one complete pair has no types to compare, so that case checks only that
    // the dialog still answers a name.
    if (!c.filters.empty()) {
      EXPECT_EQ(seen.filters, c.filters);
      EXPECT_EQ(seen.filterIndex, c.shownIndex);
      EXPECT_EQ(dlg.FilterIndex(), c.shownIndex);
    }
    EXPECT_EQ(dlg.FileName(), Path("a.php"));
  }
  // A folder that does not exist: the current one.
  TOpenDialog dlg(nullptr);
  dlg.SetInitialDir(Dir() + "/missing");
  guitest::ShownFileDialog seen;
  guitest::AnswerFileDialog("", 0, &seen);
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(seen.folder, FromNativePath(cwd));
}

TEST_F(CommonDialogsTest, PlacesBarSizingTitleAndDefaultExtension) {
  TSaveDialog dlg(nullptr);
  dlg.SetInitialDir(Dir());
  dlg.SetTitle(U("Сохранить шаблон"));
  dlg.SetDefaultExt("php");
  dlg.SetOptionsEx({TOpenOptionEx::ofExNoPlacesBar});
  // Clearing the options also removes ofEnableSizing, which is what makes the dialog fixed in size
  // below.
  dlg.SetOptions({});
  guitest::ShownFileDialog seen;
  guitest::AnswerFileDialog("page", 0, &seen);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(seen.caption, U("Сохранить шаблон"));
  EXPECT_FALSE(seen.placesBar);
  EXPECT_FALSE(seen.sizable);
  // The default extension is given without a dot, and the dialog adds it: "page" becomes
  // "page.php".
  EXPECT_EQ(dlg.FileName(), Path("page.php"));
  // A name with an extension keeps it; the defaults show the places.
  dlg.SetOptionsEx({});
  dlg.SetOptions({TOpenOption::ofEnableSizing});
  guitest::AnswerFileDialog("page.txt", 0, &seen);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_TRUE(seen.placesBar);
  EXPECT_TRUE(seen.sizable);
  EXPECT_EQ(dlg.FileName(), Path("page.txt"));
}

TEST_F(CommonDialogsTest, TheFontDialogShowsTheInstalledFaceAndAnswersFaceSizeAndStyle) {
  TFontDialog dlg(nullptr);
  dlg.Font()->SetName("Courier New");
  dlg.Font()->SetSize(10);
  dlg.Font()->SetStyle({TFontStyle::fsBold});
  dlg.Font()->SetColor(clRed);
  guitest::ShownFontDialog seen;
  // The answer names the same face the dialog shows for "Courier New". This counts as no change of
  // face, so the font keeps its own name while size and style are taken over.
  guitest::AnswerFontDialog("Liberation Mono", 12, {TFontStyle::fsItalic}, &seen);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(seen.caption, U("Шрифт"));
  EXPECT_EQ(seen.face, "Liberation Mono");  // the face the layer draws "Courier New" with
  EXPECT_EQ(seen.size, 10);
  EXPECT_EQ(seen.style, TFontStyles{TFontStyle::fsBold});
  EXPECT_EQ(dlg.Font()->Name(), "Courier New");  // kept: still its own name
  EXPECT_EQ(dlg.Font()->Size(), 12);
  EXPECT_EQ(dlg.Font()->Style(), TFontStyles{TFontStyle::fsItalic});
  // The answer carries no colour, and the one set before must survive it.
  EXPECT_EQ(dlg.Font()->Color(), clRed);

  guitest::AnswerFontDialog("Liberation Serif", 14, {TFontStyle::fsBold, TFontStyle::fsUnderline, TFontStyle::fsStrikeOut});
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.Font()->Name(), "Liberation Serif");
  EXPECT_EQ(dlg.Font()->Size(), 14);
  EXPECT_EQ(dlg.Font()->Style(),
            (TFontStyles{TFontStyle::fsBold, TFontStyle::fsUnderline, TFontStyle::fsStrikeOut}));

  // An empty face cancels, and the size 0 passed with it must not reach the font.
  guitest::AnswerFontDialog("", 0, {}, &seen);
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(seen.face, "Liberation Serif");
  EXPECT_EQ(dlg.Font()->Size(), 14);
}

TEST_F(CommonDialogsTest, TheColorDialogAnswersAColourAndAllSixteenCustomColours) {
  TColorDialog dlg(nullptr);
  dlg.SetOptions({TColorDialogOption::cdFullOpen});
  dlg.SetColor(clBtnFace);  // a system colour shows as its value
  // The custom colours are lines of a name and a hexadecimal value, with names from ColorA to
  // ColorP for the 16 places. ColorB is left out and ColorC is unreadable, to see what fills such
  // places.
  dlg.CustomColors()->Add("ColorA=0000FF");
  dlg.CustomColors()->Add("ColorC=nonsense");
  guitest::ShownColorDialog seen;
  // The last two arguments put 0x00FF00 into custom place 1. Places count from 0, so this is
  // ColorB.
  guitest::AnswerColorDialog(0x123456, &seen, 1, 0x00FF00);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(seen.caption, U("Цвет"));
  EXPECT_EQ(seen.color, ColorToRGB(clBtnFace));
  ASSERT_EQ(seen.custom.size(), 16u);
  EXPECT_EQ(seen.custom[0], 0x0000FF);
  EXPECT_EQ(seen.custom[1], 0xFFFFFF);
  EXPECT_EQ(seen.custom[2], 0xFFFFFF);  // not a colour: white
  EXPECT_TRUE(seen.customPart);
  EXPECT_EQ(dlg.Color(), 0x123456);
  // Two lines went in and sixteen come out: after an accepted run the empty places are written
  // back too, as white.
  EXPECT_EQ(dlg.CustomColors()->Count(), 16);
  EXPECT_EQ(dlg.CustomColors()->Values("ColorA"), "0000FF");
  EXPECT_EQ(dlg.CustomColors()->Values("ColorB"), "00FF00");
  EXPECT_EQ(dlg.CustomColors()->Values("ColorP"), "FFFFFF");

  // Cancelled: nothing changes; the custom colours come back as given.
  guitest::AnswerColorDialog(clNone, &seen);
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(seen.color, 0x123456);
  EXPECT_EQ(seen.custom[1], 0x00FF00);
  EXPECT_EQ(dlg.Color(), 0x123456);
}

TEST_F(CommonDialogsTest, DialogActionsFillTheirDialogFirstAndTellTheAnswer) {
  Touch("a.php");
  TActionList list(nullptr);
  auto* open = new TFileOpen(&list);
  open->SetActionList(&list);
  std::vector<AnsiString> log;
  // Runs before the dialog opens, so the folder set here is already the one shown.
  open->BeforeExecute = [&](TObject* s) {
    EXPECT_EQ(s, open);
    log.push_back("before");
    open->Dialog()->SetInitialDir(Dir());
  };
  open->OnAccept = [&](TObject*) { log.push_back("accept " + ExtractFileName(open->Dialog()->FileName())); };
  open->OnCancel = [&](TObject*) { log.push_back("cancel"); };
  // No OnExecute: the action stays enabled and runs its dialog.
  open->Update();
  EXPECT_TRUE(open->Enabled());
  guitest::ShownFileDialog seen;
  guitest::AnswerFileDialog("a.php", 0, &seen);
  EXPECT_TRUE(open->Execute());
  EXPECT_EQ(seen.folder, Dir());
  guitest::AnswerFileDialog("");
  // Execute is true for a cancelled dialog as well: it tells that the action ran. Whether the user
  // accepted is told by OnAccept or OnCancel.
  EXPECT_TRUE(open->Execute());
  EXPECT_EQ(log, (std::vector<AnsiString>{"before", "accept a.php", "before", "cancel"}));
  // Disabled: nothing runs.
  open->SetEnabled(false);
  EXPECT_FALSE(open->Execute());
  EXPECT_EQ(log.size(), 4u);

  // Save As: the dialog's OnCanClose saves, before it closes.
  auto* saveAs = new TFileSaveAs(&list);
  saveAs->Dialog()->SetInitialDir(Dir());
  saveAs->Dialog()->SetOptions({TOpenOption::ofOverwritePrompt});
  saveAs->Dialog()->OnCanClose = [&](TObject*, bool&) { WriteFileAtomic(saveAs->Dialog()->FileName(), "saved"); };
  bool accepted = false;
  // The file is looked for inside OnAccept, so the flag becomes true only if OnCanClose had
  // written it by then.
  saveAs->OnAccept = [&](TObject*) { accepted = FileExists(Path("new.php")); };
  guitest::AnswerFileDialog("new.php");
  EXPECT_TRUE(saveAs->Execute());
  EXPECT_TRUE(accepted);
  EXPECT_EQ(ReadFileBytes(Path("new.php")), "saved");

  // The font action starts from the font given before it runs.
  auto* fontEdit = new TFontEdit(&list);
  TFont editorFont;
  editorFont.SetName("Courier New");
  editorFont.SetSize(10);
  fontEdit->BeforeExecute = [&](TObject*) { fontEdit->Dialog()->SetFont(&editorFont); };
  // The chosen font reaches the editor's font only through this handler, so a cancelled dialog
  // would leave it alone.
  fontEdit->OnAccept = [&](TObject*) { editorFont.Assign(fontEdit->Dialog()->Font()); };
  guitest::ShownFontDialog font;
  guitest::AnswerFontDialog("Liberation Mono", 13, {}, &font);
  EXPECT_TRUE(fontEdit->Execute());
  EXPECT_EQ(font.size, 10);
  EXPECT_EQ(editorFont.Name(), "Courier New");
  EXPECT_EQ(editorFont.Size(), 13);
}

TEST_F(CommonDialogsTest, PrinterSetupChoosingAPdfFileSendsTheNextJobThere) {
  // A printer of the test's own in place of the application's.
  std::unique_ptr<TPrinter> previous(SetPrinter(new TPrinter));
  std::unique_ptr<TPrinter> ours;
  // The destructor puts the application's printer back even when an ASSERT leaves the test early.
  // It is declared after both pointers and so is destroyed before them; the test's own printer
  // passes to ours, which then deletes it.
  struct Restore {
    std::unique_ptr<TPrinter>& previous;
    std::unique_ptr<TPrinter>& ours;
    ~Restore() { ours.reset(SetPrinter(previous.release())); }
  } restore{previous, ours};
  // Indexes count from 0, so the number of system printers is also the index of the PDF entry:
  // with two printers it is 2, in a list of three.
  const int pdf = Printer()->Printers()->Count();  // the entry after the system's printers
  const AnsiString target = Path(FromNativePath("печать ω.pdf"));

  TPrinterSetupDialog dlg(nullptr);
  guitest::ShownPrinterSetup seen;
  // Paper 1 is A5 in the list checked below, and true asks for landscape.
  guitest::AnswerPrinterSetup(pdf, target, 1, true, &seen);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(seen.caption, U("Настройка печати"));
  ASSERT_EQ(seen.printers.size(), static_cast<size_t>(pdf + 1));
  EXPECT_EQ(seen.printers.back(), U("Файл PDF"));
  EXPECT_EQ(seen.papers, (std::vector<AnsiString>{"A4", "A5", "A3", "Letter", "Legal"}));
  EXPECT_EQ(seen.paper, 0);
  EXPECT_FALSE(seen.landscape);
  EXPECT_EQ(Printer()->OutputFileName(), target);
  EXPECT_EQ(Printer()->Orientation(), TPrinterOrientation::poLandscape);
  // 148 mm is the short side of A5: PaperWidthMM describes the sheet as it is before turning,
  // although the orientation is landscape.
  EXPECT_NEAR(Printer()->PaperWidthMM(), 148, 0.5);

  Printer()->SetTitle("setup");
  Printer()->BeginDoc();
  Printer()->Canvas()->TextOut(100, 100, "Hello from the set-up");
  Printer()->EndDoc();
  const std::string file = ToNativePath(target);
  // The path is quoted for the shell because the file name contains a space; the final "-" sends
  // the text to standard output.
  EXPECT_NE(Output("pdftotext -q '" + file + "' -").find("Hello from the set-up"), std::string::npos);
  // A5 turned: 210 mm wide, 148 mm high.
  const std::string info = Output("pdfinfo '" + file + "'");
  // At 72 points to the inch, 210 / 25.4 * 72 is about 595 and 148 / 25.4 * 72 about 420, so the
  // page itself has been turned.
  EXPECT_NE(info.find("595 x 420 pts"), std::string::npos) << info;

  // Shown again as it was left; cancelled, nothing changes.
  guitest::AnswerPrinterSetup(-1, "", 0, false, &seen);
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(seen.printer, pdf);
  EXPECT_EQ(seen.fileName, target);
  EXPECT_EQ(seen.paper, 1);
  EXPECT_TRUE(seen.landscape);

  // No file name: a warning, and the dialog stays.
  guitest::ShownBox box;
  guitest::AnswerPrinterSetup(pdf, "", 0, false);
  guitest::AnswerBox(VK_RETURN, &box);
  // Answers the same dialog after the warning, now with a file name, and goes back to A4 portrait.
  guitest::AnswerPrinterSetup(pdf, target, 0, false);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(box.text, U("Укажите имя файла PDF."));
  EXPECT_EQ(Printer()->Orientation(), TPrinterOrientation::poPortrait);

  // A folder that does not exist: the job's end says so and writes nothing.
  const AnsiString nowhere = Path("missing/out.pdf");
  // The dialog accepts this path without a warning; the missing folder comes to light only when
  // the job is finished.
  guitest::AnswerPrinterSetup(pdf, nowhere, 0, false);
  ASSERT_TRUE(dlg.Execute());
  Printer()->BeginDoc();
  Printer()->Canvas()->TextOut(100, 100, "lost");
  EXPECT_ANY_THROW(Printer()->EndDoc());
  EXPECT_FALSE(FileExists(nowhere));
  // The failed job must still end, or the printer would go on reporting that it is printing.
  EXPECT_FALSE(Printer()->Printing());
}

}  // namespace
