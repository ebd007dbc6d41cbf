// The settings object and its INI file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "app/DataRoot.h"
#include "app/Options.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "tests/app/AppTestSupport.h"

namespace {

// The main window as the settings see it, starting with the checked states
// of its form description.
class FakeForm : public IOptionsForm {
public:
  TRect Desktop() const override { return desktop; }
  int FormLeft() const override { return left; }
  int FormTop() const override { return top; }
  int FormWidth() const override { return width; }
  int FormHeight() const override { return height; }
  void SetFormLeft(int v) override { left = v; }
  void SetFormTop(int v) override { top = v; }
  void SetFormWidth(int v) override { width = v; }
  void SetFormHeight(int v) override { height = v; }
  int EscapeIndex() const override { return escape; }
  void SetEscapeIndex(int i) override { escape = i; }
  // Three tabs make 0 to 2 the valid indexes. A stored index outside them is taken as 0, as the
  // damaged form sections with 99 and -3 expect below.
  int ToolTabCount() const override { return 3; }
  int ToolTabIndex() const override { return tab; }
  void SetToolTabIndex(int i) override { tab = i; }
  bool ToolBarChecked() const override { return toolBar; }
  void SetToolBarChecked(bool v) override { toolBar = v; }
  bool HtmlBarChecked() const override { return htmlBar; }
  void SetHtmlBarChecked(bool v) override { htmlBar = v; }
  bool StatusBarShown() const override { return statusBar; }
  // The interface can flip this state but not set it, so a load has to compare the stored value
  // with StatusBarShown() first; a blind flip for a stored true would hide a bar that already
  // shows. OnTop, Transparent and Story follow the same pattern.
  void ToggleStatusBar() override { statusBar = !statusBar; }
  bool OnTop() const override { return onTop; }
  void ToggleOnTop() override { onTop = !onTop; }
  bool Transparent() const override { return transparent; }
  void ToggleTransparent() override { transparent = !transparent; }
  bool StoryOn() const override { return story; }
  // Turning the flag off empties the list here and, where options is set, calls back into the
  // settings object to erase the stored one. A load that finds Story=0 gets here before it has
  // returned, so EraseHistory has to work in the middle of Load.
  void ToggleStory() override {
    story = !story;
    if (!story) {
      history.clear();
      if (options) options->EraseHistory();
    }
  }
  bool SidePanelVisible() const override { return sidePanel; }
  void SetSidePanelVisible(bool v) override { sidePanel = v; }
  int HistoryCount() const override { return static_cast<int>(history.size()); }
  // The index is not checked, and a vector read past its end is undefined, so callers must stay
  // within 0 to HistoryCount() - 1. The two document getters below have the same rule with
  // DocumentCount().
  AnsiString HistoryItem(int i) const override { return history[static_cast<std::size_t>(i)]; }
  void AddHistoryItem(const AnsiString& p) override { history.push_back(p); }
  int DocumentCount() const override { return static_cast<int>(docs.size()); }
  AnsiString DocumentFileName(int i) const override { return docs[static_cast<std::size_t>(i)].first; }
  int DocumentCaretLine(int i) const override { return docs[static_cast<std::size_t>(i)].second; }

  // Null in the tests that don't need the call back from ToggleStory; one that does must set it
  // before Load.
  TOptions* options = nullptr;
  // The left edge is negative on purpose, so that limits measured from 0 instead of from the
  // desktop would show. The right edge is -100 + 1280 = 1180.
  TRect desktop = Bounds(-100, 0, 1280, 800);
  // Zeros differ from the default bounds 180, 130, 700, 500, so those numbers can only come from a
  // load.
  int left = 0, top = 0, width = 0, height = 0;
  int escape = 2, tab = 0;
  bool toolBar = true, htmlBar = true, statusBar = true, onTop = false, transparent = false,
       story = true, sidePanel = false;
  std::vector<AnsiString> history;
  // File name and caret line of each open document. An empty name is a document without a file,
  // which a save leaves out.
  std::vector<std::pair<AnsiString, int>> docs;
};

// Shared by the cases that must end with untouched defaults: no file, a file that can't be read,
// and a folder in the file's place. The checks don't stop at the first failure, so one run names
// each wrong field.
void ExpectDefaults(const TOptions& o) {
  EXPECT_EQ(o.ActiveLineColor, 0xF9F4F0);
  EXPECT_EQ(o.RightEdge, 80);
  EXPECT_EQ(o.MaxUndo, 100);
  EXPECT_TRUE(o.ShowLine);
  EXPECT_TRUE(o.ShowNumber);
  EXPECT_TRUE(o.Gradient);
  // The literal is too large for a signed 32-bit int, so it is cast to compare as the negative
  // TColor that the field holds, here -16777203.
  EXPECT_EQ(o.SCBackground, static_cast<TColor>(0xFF00000D));
  EXPECT_EQ(o.SCForeground, 0xFFFFFF);
  EXPECT_EQ(o.Color, 0xFFFFFF);
  EXPECT_EQ(o.HintColor, 0xFFFFFF);
  EXPECT_EQ(o.TabColor, 0xFFFFFF);
  EXPECT_EQ(o.TabColorTo, static_cast<TColor>(0xFF00000F));
  EXPECT_EQ(o.TabHoverColor, 0x1FFFFFFF);
  EXPECT_EQ(o.TabHoverColorTo, 0x1FFFFFFF);
  EXPECT_FALSE(o.Expansion);
  EXPECT_TRUE(o.About);
  EXPECT_FALSE(o.AutoSave);
  EXPECT_EQ(o.AutoSaveTime, "5");
  EXPECT_TRUE(o.NewDocument);
  EXPECT_EQ(o.Associations, "");
  EXPECT_EQ(o.Default, "");
  EXPECT_TRUE(o.Bracket);
  EXPECT_EQ(o.FontName, "Courier New");
  EXPECT_EQ(o.FontSize, 10);
  EXPECT_EQ(o.PhpHelp, "");
  EXPECT_EQ(o.HtmHelp, "");
  EXPECT_EQ(o.PhpPath, "");
}

TEST(Options, AFreshStartGivesEveryDefault) {
  TempFolder tmp;
  TOptions o(tmp / "vellumar.ini");
  // The constructor reads nothing and sets no defaults; those arrive with Load, so a settings
  // object must be loaded before its values are used.
  EXPECT_EQ(o.FontSize, 0);  // nothing before Load
  FakeForm f;
  // The fake starts at 2, which is also the default. Without this change the check for 2 below
  // would pass even if Load never set the index.
  f.escape = 0;  // another choice before reading
  o.Load(f);
  ExpectDefaults(o);
  EXPECT_EQ((std::vector<int>{f.left, f.top, f.width, f.height}), (std::vector<int>{180, 130, 700, 500}));
  EXPECT_EQ(f.escape, 2);  // Esc does nothing
  EXPECT_EQ(f.tab, 1);
  EXPECT_TRUE(f.toolBar && f.htmlBar && f.statusBar && f.story && f.sidePanel);
  EXPECT_FALSE(f.onTop || f.transparent);
  EXPECT_TRUE(f.history.empty());
  EXPECT_FALSE(FileExists(tmp / "vellumar.ini"));  // reading makes no file
}

TEST(Options, EveryKeyRoundTrips) {
  TempFolder tmp;
  const AnsiString ini = tmp / "vellumar.ini";
  TOptions o(ini);
  FakeForm f;
  o.Load(f);
  // The values from here to FontSize differ from the defaults, except TabHoverColorTo, so a key
  // that is not written or not read comes back as its default and fails below.
  o.ActiveLineColor = 0x123456;
  o.RightEdge = 120;
  o.MaxUndo = 7;
  o.ShowLine = false;
  o.ShowNumber = false;
  o.Gradient = false;
  o.SCBackground = static_cast<TColor>(0xFF000005);  // a system colour: negative in the file
  o.SCForeground = 0x010203;
  o.Color = 0x000000;
  o.HintColor = 0x0000FF;
  o.TabColor = static_cast<TColor>(0xFF000012);
  o.TabColorTo = 0x00FF00;
  o.TabHoverColor = 0xABCDEF;
  o.TabHoverColorTo = 0x1FFFFFFF;
  o.Expansion = true;
  o.About = false;
  o.AutoSave = true;
  o.AutoSaveTime = "15";
  o.NewDocument = false;
  o.Associations = ".php;.html";
  o.Bracket = false;
  o.PhpHelp = "/usr/share/doc/php.chm";
  o.HtmHelp = "/h/h.chm";
  o.PhpPath = "/usr/bin/php";
  o.FontName = "Liberation Mono";
  o.FontSize = 14;
  o.SaveOptions();
  TempFolder docs("-docs");
  // Only a.php and c.php are made on disk. The gone.php listed below has no file, and that alone
  // must keep it out of AutoOpen.
  WriteFileAtomic(docs / "a.php", "x");
  WriteFileAtomic(docs / "c.php", "y");
  f.left = 11;
  f.top = 22;
  f.width = 640;
  f.height = 480;
  f.escape = 1;
  f.tab = 2;
  f.toolBar = false;
  f.htmlBar = false;
  f.statusBar = false;
  f.onTop = true;
  f.transparent = true;
  f.sidePanel = false;
  f.history = {docs / "c.php", docs / "a.php"};
  // Of these four, the second has no name and the fourth no file. The other two are stored as
  // entries 0 and 1, numbered without gaps rather than by their places 0 and 2 here.
  f.docs = {{docs / "a.php", 12}, {"", 3}, {docs / "c.php", 40}, {docs / "gone.php", 5}};
  o.SaveForm(f);

  TIniFile file(ini);
  // Read as text to see what is stored: 0xFF000005 as a signed 32-bit number is 5 - 16777216 =
  // -16777211.
  EXPECT_EQ(file.ReadString("Options", "SCBackground", ""), "-16777211");
  EXPECT_EQ(file.ReadString("AutoOpen", "Count", ""), "2");
  EXPECT_EQ(file.ReadString("AutoOpen", "0", ""), docs / "a.php,12");
  EXPECT_EQ(file.ReadString("AutoOpen", "1", ""), docs / "c.php,40");
  EXPECT_FALSE(file.ValueExists("Options", "Default"));  // the templates dialog's key

  // A new settings object and a new form, so that the values checked below can only have come
  // through the file.
  TOptions back(ini);
  FakeForm g;
  back.Load(g);
  EXPECT_EQ(back.ActiveLineColor, 0x123456);
  EXPECT_EQ(back.RightEdge, 120);
  EXPECT_EQ(back.MaxUndo, 7);
  EXPECT_FALSE(back.ShowLine || back.ShowNumber || back.Gradient || back.About || back.NewDocument ||
               back.Bracket);
  EXPECT_EQ(back.SCBackground, static_cast<TColor>(0xFF000005));
  EXPECT_EQ(back.SCForeground, 0x010203);
  EXPECT_EQ(back.Color, 0);
  EXPECT_EQ(back.HintColor, 0x0000FF);
  EXPECT_EQ(back.TabColor, static_cast<TColor>(0xFF000012));
  EXPECT_EQ(back.TabColorTo, 0x00FF00);
  EXPECT_EQ(back.TabHoverColor, 0xABCDEF);
  EXPECT_EQ(back.TabHoverColorTo, 0x1FFFFFFF);
  EXPECT_TRUE(back.Expansion && back.AutoSave);
  EXPECT_EQ(back.AutoSaveTime, "15");
  EXPECT_EQ(back.Associations, ".php;.html");
  EXPECT_EQ(back.PhpHelp, "/usr/share/doc/php.chm");
  EXPECT_EQ(back.HtmHelp, "/h/h.chm");
  EXPECT_EQ(back.PhpPath, "/usr/bin/php");
  EXPECT_EQ(back.FontName, "Liberation Mono");
  EXPECT_EQ(back.FontSize, 14);
  EXPECT_EQ((std::vector<int>{g.left, g.top, g.width, g.height}), (std::vector<int>{11, 22, 640, 480}));
  EXPECT_EQ(g.escape, 1);
  EXPECT_EQ(g.tab, 2);
  EXPECT_FALSE(g.toolBar || g.htmlBar || g.statusBar || g.sidePanel);
  EXPECT_TRUE(g.onTop && g.transparent && g.story);
  // The order counts as well: c.php was first and must still be.
  EXPECT_EQ(g.history, f.history);

  // A second save with fewer documents leaves no stale entries.
  f.docs = {{docs / "c.php", 1}};
  // The first save left entries 0 and 1. This one has a single document, so it must remove key 1
  // besides lowering Count.
  o.SaveForm(f);
  TIniFile again(ini);
  EXPECT_EQ(again.ReadString("AutoOpen", "Count", ""), "1");
  EXPECT_EQ(again.ReadString("AutoOpen", "0", ""), docs / "c.php,1");
  EXPECT_FALSE(again.ValueExists("AutoOpen", "1"));
}

TEST(Options, StoryOffRemovesTheHistoryKeys) {
  TempFolder tmp;
  const AnsiString ini = tmp / "vellumar.ini";
  // The numbers jump from 1 to 4, so an erase that stops at the first missing key would leave
  // entry 4 behind.
  WriteFileAtomic(ini, "[Form]\r\nStory=0\r\n[History]\r\n0=/a.php\r\n1=/b.php\r\n4=/e.php\r\n");
  TOptions o(ini);
  FakeForm f;
  // Must come before Load, because the flip from the fake's true to the stored 0 happens inside
  // it.
  f.options = &o;
  o.Load(f);
  EXPECT_FALSE(f.story);
  EXPECT_TRUE(f.history.empty());
  TIniFile file(ini);
  EXPECT_FALSE(file.SectionExists("History"));
}

// A bad value costs only its own key. An Escape index that is out of range or no number gives the
// default 2, while a TabIndex out of range gives 0, not the default 1 that a missing key gives.
TEST(Options, ADamagedFormSectionStillReadsTheOptions) {
  struct Case {
    const char* form;
    int escape;
    int tab;
  } cases[] = {
      {"Escape=7\r\nTabIndex=1", 2, 1},
      {"Escape=-1\r\nTabIndex=0", 2, 0},
      {"Escape=1\r\nTabIndex=99", 1, 0},
      {"Escape=abc\r\nTabIndex=-3", 2, 0},
      {"garbage line without equals\r\nLeft=x", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TempFolder tmp;
    const AnsiString ini = tmp / "vellumar.ini";
    // The options stand after the damaged lines, so reading FontSize=12 shows that the reader went
    // on past them.
    WriteFileAtomic(ini, AnsiString("[Form]\r\n") + c.form + "\r\n[Options]\r\nFontSize=12\r\nMaxUndo=x\r\n");
    TOptions o(ini);
    FakeForm f;
    o.Load(f);
    EXPECT_EQ(f.escape, c.escape);
    EXPECT_EQ(f.tab, c.tab);
    EXPECT_EQ(f.left, 180);
    EXPECT_EQ(o.FontSize, 12);
    EXPECT_EQ(o.MaxUndo, 100);  // not a number: the default
    EXPECT_EQ(o.Color, 0xFFFFFF);
    EXPECT_EQ(o.FontName, "Courier New");
  }
}

// Numbers past their ranges are taken into them: the window no larger than
// the desktop and on it, the editor's numbers within what the settings
// dialog and the font dialog offer, a value that is no colour as the
// default. What is in use is what the next save writes.
TEST(Options, NumbersAreTakenIntoTheirRanges) {
  struct Case {
    const char* lines;
    std::vector<int> bounds;  // left, top, width, height
    int rightEdge, maxUndo, fontSize;
    TColor color, tabHoverColor;
  } cases[] = {
      {"[Form]\r\nWidth=999999999\r\nHeight=999999999\r\n", {-100, 0, 1280, 800}, 80, 100, 10, 0xFFFFFF,
       0x1FFFFFFF},
      {"[Form]\r\nLeft=-2147483648\r\nTop=2147483647\r\nWidth=-5\r\nHeight=300\r\n", {-100, 500, 0, 300}, 80,
       100, 10, 0xFFFFFF, 0x1FFFFFFF},
      {"[Form]\r\nLeft=1000\r\nTop=10\r\n", {480, 10, 700, 500}, 80, 100, 10, 0xFFFFFF, 0x1FFFFFFF},
      {"[Options]\r\nFontSize=2147483647\r\nRightEdge=99999\r\nMaxUndo=-1\r\n", {180, 130, 700, 500}, 1024, 0,
       512, 0xFFFFFF, 0x1FFFFFFF},
      {"[Options]\r\nFontSize=-3\r\nRightEdge=-1\r\nMaxUndo=2147483647\r\n", {180, 130, 700, 500}, 0, 32767, 1,
       0xFFFFFF, 0x1FFFFFFF},
      // No colours: past red, green and blue; a system colour past the
      // table; special values that are neither none nor the default.
      {"[Options]\r\nColor=16777216\r\nTabHoverColor=-16777185\r\n", {180, 130, 700, 500}, 80, 100, 10, 0xFFFFFF,
       0x1FFFFFFF},
      {"[Options]\r\nColor=536870913\r\nTabHoverColor=-1\r\n", {180, 130, 700, 500}, 80, 100, 10, 0xFFFFFF,
       0x1FFFFFFF},
      // Colours that are: a system colour, the default, none.
      {"[Options]\r\nColor=-16777186\r\nTabHoverColor=536870912\r\n", {180, 130, 700, 500}, 80, 100, 10,
       static_cast<TColor>(0xFF00001E), 0x20000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TempFolder tmp;
    const AnsiString ini = tmp / "vellumar.ini";
    WriteFileAtomic(ini, c.lines);
    TOptions o(ini);
    FakeForm f;
    o.Load(f);
    // The size has to be limited before the position, since the furthest left depends on the
    // width. Left=1000 with width 700 becomes 1180 - 700 = 480; a width of 999999999 becomes 1280,
    // which leaves only -100 for left.
    EXPECT_EQ((std::vector<int>{f.left, f.top, f.width, f.height}), c.bounds);
    // Plain numbers go to the nearest limit: RightEdge 99999 becomes 1024 and -1 becomes 0,
    // MaxUndo stays within 0 to 32767 and FontSize within 1 to 512.
    EXPECT_EQ(o.RightEdge, c.rightEdge);
    EXPECT_EQ(o.MaxUndo, c.maxUndo);
    EXPECT_EQ(o.FontSize, c.fontSize);
    // Colours are not moved to a limit, because a neighbouring value would be an unrelated colour.
    // 16777216 is one past 0xFFFFFF and gives the default, while -16777186, which is 0xFF00001E,
    // is kept.
    EXPECT_EQ(o.Color, c.color);
    EXPECT_EQ(o.TabHoverColor, c.tabHoverColor);
    // A number out of range is corrected silently; the list is for text that can't be read as a
    // number and for lines that are passed over.
    EXPECT_TRUE(o.Unreadable().empty());
    o.SaveOptions();
    o.SaveForm(f);
    TIniFile file(ini);
    // The fallback -1 is not among the expected values, so a key missing from the file can't pass
    // as a match.
    EXPECT_EQ(file.ReadInteger("Form", "Width", -1), c.bounds[2]);
    EXPECT_EQ(file.ReadInteger("Options", "FontSize", -1), c.fontSize);
    EXPECT_EQ(file.ReadInteger("Options", "RightEdge", -1), c.rightEdge);
    EXPECT_EQ(file.ReadInteger("Options", "Color", -1), c.color);
  }
}

TEST(Options, WhatCannotBeReadIsListedForTheUser) {
  TempFolder tmp;
  const AnsiString ini = tmp / "vellumar.ini";
  // Lines the reader passes over (by number) and values that are no number;
  // blanks, comments, an unclosed section and a hexadecimal number are read.
  WriteFileAtomic(ini, "[Form]\r\nWidth=abc\r\nHeight=\r\n[Options\r\n\xFF\xFE not a line\r\n"
                       "; a comment\r\n\r\n=no key\r\nMaxUndo=x\r\nColor=0x10\r\n");
  TOptions o(ini);
  FakeForm f;
  o.Load(f);
  EXPECT_EQ(f.width, 700);
  EXPECT_EQ(o.MaxUndo, 100);
  // This also shows that the unclosed "[Options" line opened its section, and that 0x10 is read as
  // 16.
  EXPECT_EQ(o.Color, 0x10);
  // One message for the lines passed over and one for the bad values, however many there are of
  // each. The empty Height= is in neither. This check ends the test on failure, since the lines
  // below index the list.
  ASSERT_EQ(o.Unreadable().size(), 2u);
  EXPECT_NE(o.Unreadable()[0].find(ini), AnsiString::npos);
  EXPECT_NE(o.Unreadable()[0].find(" 5, 8"), AnsiString::npos) << o.Unreadable()[0];
  EXPECT_NE(o.Unreadable()[1].find("[Form] Width=abc; [Options] MaxUndo=x"), AnsiString::npos) << o.Unreadable()[1];
  // Mended, the next load has nothing to say.
  WriteFileAtomic(ini, "[Form]\r\nWidth=800\r\n");
  // The same object loads again, so Load has to clear the messages of the previous load rather
  // than add to them.
  o.Load(f);
  EXPECT_TRUE(o.Unreadable().empty());
  EXPECT_EQ(f.width, 800);
  // No file at all is a first start, not a fault.
  TOptions fresh(tmp / "none.ini");
  fresh.Load(f);
  EXPECT_TRUE(fresh.Unreadable().empty());
  // A file that cannot be read (a pipe, refused at once; a link to a kernel
  // file that never ends; one larger than any settings file) gives the
  // defaults and says why, once.
  ASSERT_EQ(::mkfifo(ToNativePath(tmp / "pipe.ini").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/proc/self/pagemap", ToNativePath(tmp / "endless.ini").c_str()), 0);
  WriteFileAtomic(tmp / "large.ini", "[Form]\r\nWidth=800\r\n");
  // Growing the file fills it with zero bytes to one byte past the limit. Its start is still
  // valid, so the width of 700 expected below proves that nothing is taken from a file that is too
  // large.
  ASSERT_EQ(::truncate(ToNativePath(tmp / "large.ini").c_str(), kSettingsReadLimit + 1), 0);
  const struct {
    const char* name;
    const char* why;
  } unreadable[] = {{"pipe.ini", "It is a named pipe, not a file"},
                    {"endless.ini", "The file is too large"},
                    {"large.ini", "The file is too large"}};
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.name);
    TOptions bad(tmp / c.name);
    FakeForm defaults;
    // Opening a named pipe for reading normally waits for a writer, and there is none here, so a
    // load that simply opened it would hang.
    bad.Load(defaults);
    ExpectDefaults(bad);
    EXPECT_EQ(defaults.width, 700);
    ASSERT_EQ(bad.Unreadable().size(), 1u);
    EXPECT_NE(bad.Unreadable()[0].find(c.name), AnsiString::npos) << bad.Unreadable()[0];
    EXPECT_NE(bad.Unreadable()[0].find(c.why), AnsiString::npos) << bad.Unreadable()[0];
  }
}

TEST(Options, AnUnwritableFileIsReportedAndKeptWhole) {
  TempFolder tmp;
  const AnsiString ini = tmp / "vellumar.ini";
  const AnsiString old = "[Options]\r\nFontSize=12\r\n";
  WriteFileAtomic(ini, old);
  // A folder in place of a file cannot be written, also by root.
  const AnsiString blocked = tmp / "blocked.ini";
  ForceDirectories(blocked);
  TOptions o(blocked);
  FakeForm f;
  o.Load(f);
  ExpectDefaults(o);
  // Load copes with the folder by giving defaults, but both saves must throw, so that the caller
  // learns that nothing was stored.
  EXPECT_THROW(o.SaveOptions(), EIniFileException);
  EXPECT_THROW(o.SaveForm(f), EIniFileException);
  // A damaged AutoOpen count costs no time and is replaced.
  WriteFileAtomic(ini, old + "[AutoOpen]\r\nCount=2000000000\r\n0=/x,1\r\n");
  TOptions ok(ini);
  ok.Load(f);
  // The form has no documents, so the save writes Count=0 and removes the old entry 0, while
  // FontSize, loaded as 12, is written back unchanged.
  ok.SaveForm(f);
  TIniFile file(ini);
  EXPECT_EQ(file.ReadString("AutoOpen", "Count", ""), "0");
  EXPECT_FALSE(file.ValueExists("AutoOpen", "0"));
  EXPECT_EQ(file.ReadString("Options", "FontSize", ""), "12");
}

// An INI entry is one line, so a name with a line feed or carriage return would spill into lines
// of its own. Such names are dropped, and the rest move up to close the gaps.
TEST(Options, ANameWithALineBreakIsLeftOutAndTheRestWrittenWhole) {
  TempFolder tmp;
  const AnsiString ini = tmp / "vellumar.ini";
  ForceDirectories(tmp / "docs");
  std::vector<AnsiString> docs;
  for (const char* name : {"a.php", "b\nc.php", "d.php", "e\r.php", "f.php"}) {
    docs.push_back(tmp.Dir() + "docs/" + name);
    // The files are really made, so the line break is the only reason for one to be left out; a
    // name without a file would be dropped anyway.
    WriteFileAtomic(docs.back(), "x");
  }
  // What an older save left: more history and entries than will be written.
  WriteFileAtomic(ini, "[History]\r\n0=/o0\r\n1=/o1\r\n2=/o2\r\n3=/o3\r\n4=/o4\r\n"
                       "[AutoOpen]\r\nCount=5\r\n0=/o,1\r\n1=/o,1\r\n2=/o,1\r\n3=/o,1\r\n4=/o,1\r\n");
  TOptions o(ini);
  FakeForm f;
  f.history = docs;
  for (int i = 0; i < 5; ++i) f.docs.push_back({docs[static_cast<std::size_t>(i)], i + 1});
  f.docs.push_back({docs[0], 9});  // the same file twice is listed once
  // Set by hand, as there was no Load. SaveForm writes the options as well as the form, so the 13
  // must reach the file without a call to SaveOptions.
  o.FontSize = 13;
  ASSERT_NO_THROW(o.SaveForm(f));
  TIniFile file(ini);
  EXPECT_EQ(file.ReadString("History", "0", ""), docs[0]);
  EXPECT_EQ(file.ReadString("History", "1", ""), docs[2]);
  EXPECT_EQ(file.ReadString("History", "2", ""), docs[4]);
  // The earlier file had entries up to 4 and only three names are written, so keys 3 and 4 must be
  // removed or they would come back as history.
  EXPECT_FALSE(file.ValueExists("History", "3"));
  EXPECT_FALSE(file.ValueExists("History", "4"));
  EXPECT_EQ(file.ReadString("AutoOpen", "Count", ""), "3");
  EXPECT_EQ(file.ReadString("AutoOpen", "0", ""), docs[0] + ",1");
  EXPECT_EQ(file.ReadString("AutoOpen", "1", ""), docs[2] + ",3");
  EXPECT_EQ(file.ReadString("AutoOpen", "2", ""), docs[4] + ",5");
  EXPECT_FALSE(file.ValueExists("AutoOpen", "3"));
  // Everything after the lists is there too.
  EXPECT_EQ(file.ReadString("Options", "FontSize", ""), "13");
}

TEST(Options, TheFileStandsBesideTheProgramOrInTheUsersFolder) {
  EXPECT_EQ(IniFileNameFor("C:\\Tools\\My.Editor\\edit.exe"), "C:\\Tools\\My.Editor\\edit.ini");
  // Only a dot in the last part of the path starts an extension. Cutting at the last dot of the
  // whole path would turn this into /opt/my.ini.
  EXPECT_EQ(IniFileNameFor("/opt/my.editor/vellumar"), "/opt/my.editor/vellumar.ini");
  EXPECT_EQ(IniFileNameFor("/opt/v/vellumar.bin"), "/opt/v/vellumar.ini");
  TempFolder tmp;
  // The last argument decides the place: true puts the file beside the program, false in the
  // config folder. The file name itself comes from the running program, here app_tests.
  SetDataRootsForTesting(tmp / "prog.dir/", tmp / "data/", tmp / "config/", true);
  EXPECT_EQ(SettingsFileName(), tmp / "prog.dir/app_tests.ini");
  SetDataRootsForTesting(tmp / "prog.dir/", tmp / "data/", tmp / "config/", false);
  EXPECT_EQ(SettingsFileName(), tmp / "config/app_tests.ini");
  // The roots are shared by the whole process; left as they are, they would point later tests at
  // this temporary folder.
  ResetDataRootsForTesting();
}

}  // namespace
