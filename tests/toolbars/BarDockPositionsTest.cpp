// Saved positions of dockable windows: round trips through an INI file,
// what a section restores and what it leaves, the save error, docks left
// unlocked when loading fails, and the streamed run-time flag and caption.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/core/Filer.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarDock.h"

namespace {

// Each test builds a form with three docks and three bars, then moves the bars' settings through
// text: a save or a hand-written section goes into the INI file, a load brings it back, and the
// bars are checked. Bar joins in through the position hooks, adding a key of its own and logging
// whether it was docked or floating when each hook ran. The fixture shares the file path and the
// form's objects with the tests. Most tests let pending messages run between a change and its
// checks, so that layout has settled.
class Bar : public TBarCustomDockableWindow {
public:
  explicit Bar(TComponent* Owner) : TBarCustomDockableWindow(Owner) {}
  TPoint ArrangeControls(TBarDockType) override { return TPoint{100, 20}; }
  void GetBaseSize(TPoint& Size) override { Size = TPoint{100, 20}; }
  // The window's own key, and the order the hooks ran in.
  void WritePositionData(const TPositionHookData& Data) override {
    // The section is the bare name here; the "Pre." prefix seen in the saved file is put on by the
    // code behind the callback.
    Data.WriteIntProc(Name(), "Width", own, Data.ExtraData);
  }
  void ReadPositionData(const TPositionHookData& Data) override {
    // The current value is passed as the default, so a section without the key leaves it as it
    // was.
    own = Data.ReadIntProc(Name(), "Width", own, Data.ExtraData);
    hooks += floating_seen(false);
  }
  void ReadSavedAtRunTimePosition(const TPositionHookData&) override { hooks += floating_seen(true); }
  std::string floating_seen(bool after) const {
    return std::string(after ? "after:" : "before:") + (Floating() ? "floating " : Docked() ? "docked " : "none ");
  }
  int own = 0;
  std::string hooks;
};

class BarDockPositions : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    // The process id in the name keeps test processes running side by side from sharing one file.
    path = (std::filesystem::temp_directory_path() / ("bardockpos-" + std::to_string(getpid()) + ".ini")).string();
    std::filesystem::remove(path);
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 100, 500, 300);
    top = NewDock("TopDock", dpTop);
    left = NewDock("LeftDock", dpLeft);
    fixed = NewDock("FixedDock", dpBottom);
    // Set before BarC is docked: windows on this dock are saved with an empty DockedTo and get
    // back no more than their visibility.
    fixed->SetAllowDrag(false);
    a = NewBar("BarA", top);
    b = NewBar("BarB", top);
    c = NewBar("BarC", fixed);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    // The form owns the docks and bars, so this frees them too and the raw pointers need no
    // deletes of their own.
    delete form;
    guitest::RunUntilIdle();
    std::filesystem::remove(path);
  }
  TBarDock* NewDock(const char* name, TBarDockPosition pos) {
    auto* d = new TBarDock(form);
    // The name is what DockedTo and LastDock store, and what a load looks the dock up by.
    d->SetName(name);
    d->SetPosition(pos);
    // Keeps an empty dock, such as LeftDock at the start, one pixel thick instead of zero.
    d->SetFixAlign(true);
    d->SetParent(form);
    return d;
  }
  Bar* NewBar(const char* name, TBarDock* dock) {
    auto* bar = new Bar(form);
    bar->SetName(name);
    bar->SetParent(dock);
    return bar;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // reads it. Earlier contents are replaced.
  void WriteFile(const std::string& text) { std::ofstream(path) << text; }
  std::string ReadFile() {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    std::string text = s.str();
    // The expected texts use bare line feeds, so carriage returns are dropped before comparing.
    std::erase(text, '\r');
    return text;
  }
  std::string path;
  TForm* form = nullptr;
  TBarDock* top = nullptr;
  TBarDock* left = nullptr;
  TBarDock* fixed = nullptr;
  Bar* a = nullptr;
  Bar* b = nullptr;
  Bar* c = nullptr;
};

TEST_F(BarDockPositions, RoundTripOfFloatingHiddenDockedAndFixedWindows) {
  a->SetFloatingPosition(TPoint{300, 250});
  a->MakeFloating(true);
  a->own = 77;
  b->SetDockRow(1);
  b->SetDockPos(30);
  b->SetVisible(false);
  guitest::RunUntilIdle();
  SaveDockPositionsToIni(form, path, "Pre.");

  // DockedTo tells the three cases apart: "+" for floating, a dock's name for docked even while
  // hidden, and empty for the dock that allows no dragging. Width comes from Bar's own hook, after
  // the built-in keys.
  EXPECT_EQ(ReadFile(),
            "[Pre.BarA]\nRev=2000\nVisible=1\nDockedTo=+\nLastDock=TopDock\nDockRow=0\nDockPos=-1\n"
            "FloatLeft=300\nFloatTop=250\nWidth=77\n\n"
            "[Pre.BarB]\nRev=2000\nVisible=0\nDockedTo=TopDock\nLastDock=TopDock\nDockRow=1\nDockPos=30\n"
            "FloatLeft=0\nFloatTop=0\nWidth=0\n\n"
            "[Pre.BarC]\nRev=2000\nVisible=1\nDockedTo=\nLastDock=FixedDock\nDockRow=0\nDockPos=-1\n"
            "FloatLeft=0\nFloatTop=0\nWidth=0\n");

  // Put everything elsewhere, then load.
  a->SetCurrentDock(left);
  // Cleared because the hook falls back on the current value; the 77 checked below can then come
  // from nowhere but the file.
  a->own = 0;
  b->SetVisible(true);
  b->SetCurrentDock(left);
  c->SetVisible(false);
  guitest::RunUntilIdle();
  LoadDockPositionsFromIni(form, path, "Pre.");
  guitest::RunUntilIdle();

  EXPECT_TRUE(a->Floating());
  EXPECT_EQ(a->FloatingParent()->BoundsRect().TopLeft(), (TPoint{300, 250}));
  // BarA was put on LeftDock before the load, so TopDock here comes from the LastDock key.
  EXPECT_EQ(a->LastDock(), top);
  EXPECT_EQ(a->own, 77);
  // The own data is read while the window is still on LeftDock, and the second hook runs once it
  // floats. A subclass can't count on the restored place in the first hook.
  EXPECT_EQ(a->hooks, "before:docked after:floating ");
  EXPECT_EQ(b->CurrentDock(), top);
  EXPECT_FALSE(b->Visible());
  EXPECT_EQ(b->DockRow(), 1);
  EXPECT_EQ(b->DockPos(), 30);
  // On a dock that lets nothing be dragged only the visibility comes back.
  EXPECT_EQ(c->CurrentDock(), fixed);
  EXPECT_TRUE(c->Visible());
  EXPECT_EQ(c->hooks, "");
}

TEST_F(BarDockPositions, WhatASectionRestores) {
  // Rev other than 2000: nothing at all, not even visibility.
  WriteFile("[BarA]\nRev=1999\nVisible=0\nDockedTo=LeftDock\n"
            // DockedTo empty: visibility only.
            "[BarB]\nRev=2000\nVisible=0\nDockedTo=\n"
            // A name in other letter case docks; bad numbers take the current values.
            "[BarC]\nRev=2000\nDockedTo=leftDOCK\nDockRow=x\nDockPos=12\n");
  // Pins the current row that the unreadable "x" falls back on, checked as 0 below.
  c->SetDockRow(0);
  LoadDockPositionsFromIni(form, path, "");
  guitest::RunUntilIdle();
  EXPECT_TRUE(a->Visible());
  EXPECT_EQ(a->CurrentDock(), top);
  EXPECT_FALSE(b->Visible());
  EXPECT_EQ(b->CurrentDock(), top);
  EXPECT_EQ(c->CurrentDock(), left);
  // The section has no Visible key, so the window stays shown.
  EXPECT_TRUE(c->Visible());
  EXPECT_EQ(c->DockRow(), 0);
  EXPECT_EQ(c->DockPos(), 12);

  // An unknown dock, or one that lets nothing be dragged: visibility only.
  WriteFile("[BarA]\nRev=2000\nVisible=0\nDockedTo=Nowhere\n[BarC]\nRev=2000\nDockedTo=FixedDock\n");
  LoadDockPositionsFromIni(form, path, "");
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(a->CurrentDock(), top);
  // BarC is still on LeftDock from the first load, and naming FixedDock does not pull it back.
  EXPECT_EQ(c->CurrentDock(), left);
}

TEST_F(BarDockPositions, AFloatingWindowEntirelyOffItsMonitorIsMovedIn) {
  // At -5000 BarA lies wholly left of this monitor, so Left becomes 0 and Top stays 100. BarB at
  // -40, 740 still shows a part of itself and is left where it is.
  guitest::SetMonitors({{Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 760), true}});
  WriteFile("[BarA]\nRev=2000\nDockedTo=+\nFloatLeft=-5000\nFloatTop=100\n"
            "[BarB]\nRev=2000\nDockedTo=+\nFloatLeft=-40\nFloatTop=740\n");
  LoadDockPositionsFromIni(form, path, "");
  guitest::RunUntilIdle();
  ASSERT_TRUE(a->Floating() && b->Floating());
  EXPECT_EQ(a->FloatingParent()->Left(), 0);
  EXPECT_EQ(a->FloatingParent()->Top(), 100);
  EXPECT_EQ(b->FloatingParent()->BoundsRect().TopLeft(), (TPoint{-40, 740}));
  // TearDown does not undo the made-up monitors, so the test does.
  guitest::ResetMonitors();
}

// Saved numbers past what a desktop can show are taken into it, on a dock
// and floating, and the next save writes the numbers in use.
TEST_F(BarDockPositions, NumbersPastTheDesktopAreTakenIntoIt) {
  const TRect desk = Screen->DesktopRect();
  const int length = std::max(desk.Width(), desk.Height());
  // Upper limit for a saved row, counted before the loop: 2147483647 comes down to the number of
  // components the form owns. Positions come down to the desktop's longer side.
  const int windows = form->ComponentCount();
  // A floating window ends on the desktop.
  struct Case {
    const char* text;
    bool floating;
    // Expected both after the load and in the next save. The lowest row is 0 and the lowest
    // position -1, so -2147483648 becomes those.
    int row, pos;
  } cases[] = {
      {"DockedTo=TopDock\nDockRow=2147483647\nDockPos=2147483647\n", false, windows, length},
      {"DockedTo=TopDock\nDockRow=-2147483648\nDockPos=-2147483648\n", false, 0, -1},
      {"DockedTo=+\nFloatLeft=2147483647\nFloatTop=2147483647\n", true, 0, -1},
      {"DockedTo=+\nFloatLeft=-2147483648\nFloatTop=-2147483648\n", true, 0, -1},
  };
  // Inside the loop c is the case and hides the fixture's BarC.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(std::string("[BarA]\nRev=2000\n") + c.text);
    LoadDockPositionsFromIni(form, path, "");
    guitest::RunUntilIdle();
    ASSERT_EQ(a->Floating(), c.floating);
    EXPECT_EQ(a->DockRow(), c.row);
    EXPECT_EQ(a->DockPos(), c.pos);
    const TPoint floatPos = a->FloatingPosition();
    if (c.floating) {
      EXPECT_TRUE(PtInRect(desk, floatPos)) << floatPos.X << "," << floatPos.Y;
    }
    SaveDockPositionsToIni(form, path, "");
    TIniFile ini(path);
    // The default -9 can't equal an expected row or position, so a missing key fails the check.
    EXPECT_EQ(ini.ReadInteger("BarA", "DockRow", -9), c.row);
    EXPECT_EQ(ini.ReadInteger("BarA", "DockPos", -9), c.pos);
    EXPECT_EQ(ini.ReadInteger("BarA", "FloatLeft", -9), floatPos.X);
    EXPECT_EQ(ini.ReadInteger("BarA", "FloatTop", -9), floatPos.Y);
    // Back to the starting state: the floating cases have no DockRow or DockPos in their text and
    // expect 0 and -1 from here.
    a->SetCurrentDock(top);
    a->SetDockRow(0);
    a->SetDockPos(-1);
    a->SetFloatingPosition(TPoint{0, 0});
  }
}

TEST_F(BarDockPositions, SavingOnADraggableDockWithoutANameFails) {
  auto* unnamed = new TBarDock(form);
  unnamed->SetPosition(dpRight);
  unnamed->SetFixAlign(true);
  unnamed->SetParent(form);
  // This dock allows dragging, so its name would have to be stored, and it has none.
  b->SetCurrentDock(unnamed);
  try {
    SaveDockPositionsToIni(form, path, "");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot save dockable window's position because DockedTo's Name property not set");
  }
  // The window before it stays written.
  TIniFile ini(path);
  // The "?" default tells a key that was not written from one written empty. BarA is saved before
  // the error and BarB's DockedTo is not reached.
  EXPECT_EQ(ini.ReadString("BarA", "DockedTo", "?"), "TopDock");
  EXPECT_EQ(ini.ReadString("BarB", "DockedTo", "?"), "?");
}

TEST_F(BarDockPositions, AFailedLoadLeavesTheDocksArranging) {
  WriteFile("[BarA]\nRev=2000\nDockedTo=LeftDock\n");
  EXPECT_THROW(LoadDockPositions(
                   form,
                   [](const AnsiString&, const AnsiString& Key, int Default, void*) -> int {
                     // Breaks the load partway: Rev has to answer 2000 or the section would be
                     // skipped, and the other numbers return the current values.
                     if (Key == "FloatLeft") throw Exception("storage gone");
                     return Key == "Rev" ? 2000 : Default;
                   },
                   [](const AnsiString&, const AnsiString&, const AnsiString&, void*) -> AnsiString {
                     return "LeftDock";
                   },
                   nullptr),
               Exception);
  // The top dock arranges again: moving B along its row moves its window.
  const int before = b->Left();
  // A bar is 110 long (100 plus a frame of 4 and a handle of 6), so B starts at 110 at most.
  // Asking for 260 ends at 370, inside the form's 500, so only a dock still locked would keep it
  // in place.
  b->SetDockPos(before + 150);
  guitest::RunUntilIdle();
  EXPECT_GT(b->Left(), before);
}

TEST_F(BarDockPositions, SavedAtRunTimeAndCaptionAreStreamed) {
  a->SetCaption(u"Найти");
  TMemoryStream stream;
  TWriter(stream).WriteProperties(a);
  // Without the rewind the reader would start at the end of what was just written.
  stream.SetPosition(0);
  // No owner, so the window's life ends with the test's scope.
  Bar loaded(nullptr);
  EXPECT_FALSE(loaded.SavedAtRunTime());
  TReader(stream).ReadProperties(&loaded);
  // Nothing in this test sets the flag on either window, and a fresh one has it off, so it arrives
  // through the stream.
  EXPECT_TRUE(loaded.SavedAtRunTime());
  EXPECT_EQ(loaded.Caption(), u"Найти");
}

}  // namespace
