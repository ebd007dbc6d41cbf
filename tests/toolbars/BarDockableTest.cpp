// The dockable window: the row a drag chooses, keeping a floating window
// on screen, when a floating window shows, the hit codes of the docked and
// floating frames; re-parenting and its events, floating, the double
// click, closing, and drags with real input.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarDock.h"

namespace {

TEST(BarDragRow, ChosenFromTheCentreAcrossTheDock) {
  // Rows 0 and 2 are 40 thick, row 1 is empty, row 3 holds a FullSize
  // window; 0..40, 40..80, 80..120.
  const std::vector<TBarDragRow> rows = {{40, false}, {0, false}, {40, false}, {40, true}};
  struct Case {
    int centre;
    bool fullSize;
    TBarDragRowChoice expected;
  };
  const Case cases[] = {
      {-20, false, {0, true}},  // before the dock: a new first row
      {0, false, {0, true}},     {9, false, {0, true}},    // first quarter: a new row before it
      {10, false, {0, false}},   {29, false, {0, false}},  // middle half: the row itself
      {30, false, {2, true}},    {49, false, {2, true}},   // last quarter, then the next row's first
      {50, false, {2, false}},   {69, false, {2, false}},  // the empty row is passed over
      {70, false, {3, true}},    {99, false, {3, true}},   // a FullSize row has halves only
      {100, false, {4, true}},   {119, false, {4, true}},  // its second half goes on: past the end
      {500, false, {4, true}},
      // A FullSize window sees halves everywhere.
      {19, true, {0, true}},     {21, true, {2, true}},    {59, true, {2, true}}, {61, true, {3, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "centre " << c.centre << (c.fullSize ? " FullSize" : ""));
    EXPECT_EQ(BarDragRowAt(rows, c.centre, c.fullSize), c.expected);
  }
  // An empty dock: a new row 0 anywhere.
  EXPECT_EQ(BarDragRowAt({}, 5, false), (TBarDragRowChoice{0, true}));
  EXPECT_EQ(BarDragRowAt({{0, false}, {0, true}}, 5, false), (TBarDragRowChoice{0, true}));
}

class BarKeepOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    // Two monitors side by side, the taskbar at the bottom of the first.
    guitest::SetMonitors({{Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 760), true},
                          {Rect(1000, 0, 1800, 600), Rect(1000, 0, 1800, 600), false}});
  }
  void TearDown() override { guitest::ResetMonitors(); }
};

TEST_F(BarKeepOnScreen, MovesIntoTheNearestMonitorsWorkArea) {
  struct Case {
    const char* name;
    TRect r;
    bool onlyIfOff;
    TRect expected;
  };
  const Case cases[] = {
      {"inside stays", Bounds(100, 100, 200, 50), false, Bounds(100, 100, 200, 50)},
      {"over the taskbar goes up", Bounds(100, 740, 200, 50), false, Bounds(100, 710, 200, 50)},
      {"past the left and top edges", Bounds(-50, -30, 200, 50), false, Bounds(0, 0, 200, 50)},
      {"mostly on the second monitor stays there", Bounds(950, 570, 200, 50), false, Bounds(1000, 550, 200, 50)},
      {"past the second's right edge", Bounds(1700, 100, 200, 50), false, Bounds(1600, 100, 200, 50)},
      {"larger than the area shows its top left", Bounds(1100, -10, 900, 700), false, Bounds(1000, 0, 900, 700)},
      {"partly visible is kept when only fully off screen counts", Bounds(-150, 100, 200, 50), true,
       Bounds(-150, 100, 200, 50)},
      {"entirely off is moved in", Bounds(-500, 100, 200, 50), true, Bounds(0, 100, 200, 50)},
      {"below the second monitor is moved in", Bounds(1200, 650, 200, 50), true, Bounds(1200, 550, 200, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BarKeepRectOnScreen(c.r, c.onlyIfOff), c.expected);
  }
}

TEST(BarFloatingVisibility, ShowsOnlyWithItsFormAndWhileTheApplicationIsActive) {
  struct Case {
    const char* name;
    TBarFloatingShowState state;
    bool shows;
  };
  auto with = [](auto change) {
    TBarFloatingShowState s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"visible window, visible form, active", {}, true},
      {"hidden window", with([](auto& s) { s.WindowVisible = false; }), false},
      {"hidden owner form", with([](auto& s) { s.FormVisible = false; }), false},
      {"minimised owner form", with([](auto& s) { s.FormMinimised = true; }), false},
      {"above all forms ignores its form",
       with([](auto& s) {
         s.Mode = fmOnTopOfAllForms;
         s.FormVisible = false;
         s.FormMinimised = true;
       }),
       true},
      {"inactive application", with([](auto& s) { s.ActiveWindowPresent = false; }), false},
      {"inactive application without HideWhenInactive",
       with([](auto& s) {
         s.ActiveWindowPresent = false;
         s.HideWhenInactive = false;
       }),
       true},
      {"hidden window without HideWhenInactive",
       with([](auto& s) {
         s.WindowVisible = false;
         s.HideWhenInactive = false;
       }),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BarFloatingShouldShow(c.state), c.shows);
  }
}

TEST(BarFrameHitTest, FloatingFrame) {
  const int reach = std::max(15, GetSystemMetrics(SM_CYSMCAPTION));
  // 200 x 100, a 4-pixel border, a 15-pixel caption: client 4..196 x 19..96.
  const TBarFloatingFrame frame{TSize{200, 100}, TSize{4, 4}, 15, true, true};
  EXPECT_EQ(BarFloatingClientRect(frame), Rect(4, 19, 196, 96));
  EXPECT_EQ(BarFloatingCloseButtonRect(frame), Rect(184, 6, 194, 16));
  struct Case {
    TPoint p;
    int code;
  };
  const Case cases[] = {
      {{100, 50}, HTCLIENT},      {{4, 19}, HTCLIENT},          {{195, 95}, HTCLIENT},
      {{100, 10}, HT_BAR_CAPTION}, {{183, 10}, HT_BAR_CAPTION}, {{184, 6}, HT_BAR_CLOSE},
      {{193, 15}, HT_BAR_CLOSE},  {{100, 0}, HTTOP},            {{100, 99}, HTBOTTOM},
      {{0, 50}, HTLEFT},          {{199, 50}, HTRIGHT},         {{0, 0}, HTTOPLEFT},
      {{reach - 1, 0}, HTTOPLEFT}, {{reach, 0}, HTTOP},         {{199, 0}, HTTOPRIGHT},
      {{0, 99}, HTBOTTOMLEFT},    {{199, 99}, HTBOTTOMRIGHT},   {{0, reach - 1}, HTTOPLEFT},
      {{199, 99 - reach + 1}, HTBOTTOMRIGHT}, {{-1, 50}, HTNOWHERE}, {{200, 50}, HTNOWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BarFloatingHitTest(frame, c.p), c.code) << c.p.X << "," << c.p.Y;

  // Without a close button the whole caption drags; a fixed frame does
  // not size; without a caption the client starts below the border.
  TBarFloatingFrame plain = frame;
  plain.CloseButton = false;
  plain.Resizable = false;
  EXPECT_EQ(BarFloatingHitTest(plain, {190, 10}), HT_BAR_CAPTION);
  EXPECT_EQ(BarFloatingHitTest(plain, {0, 0}), HTBORDER);
  EXPECT_EQ(BarFloatingHitTest(plain, {100, 99}), HTBORDER);
  plain.CaptionHeight = 0;
  EXPECT_EQ(BarFloatingClientRect(plain), Rect(4, 4, 196, 96));
  EXPECT_EQ(BarFloatingHitTest(plain, {100, 10}), HTCLIENT);
}

TEST(BarFrameHitTest, DockedFrame) {
  struct Case {
    const char* name;
    TBarDockedFrame frame;
    TRect client;
    TRect close;
    std::vector<std::pair<TPoint, int>> points;
  };
  const Case cases[] = {
      {"horizontal dock, single handle", {TSize{100, 20}, false, 6, false}, Bounds(8, 2, 100, 20), Rect(0, 0, 0, 0),
       {{{8, 2}, HTCLIENT}, {{7, 10}, HT_BAR_DRAG}, {{0, 0}, HT_BAR_DRAG}, {{109, 23}, HT_BAR_DRAG}, {{110, 10}, HTNOWHERE}}},
      {"horizontal dock with a close button", {TSize{100, 20}, false, 14, true}, Bounds(16, 2, 100, 20),
       Bounds(3, 2, 11, 11),
       {{{3, 2}, HT_BAR_CLOSE}, {{13, 12}, HT_BAR_CLOSE}, {{13, 13}, HT_BAR_DRAG}, {{2, 5}, HT_BAR_DRAG}}},
      {"vertical dock with a close button", {TSize{30, 80}, true, 14, true}, Bounds(2, 16, 30, 80),
       Bounds(21, 3, 11, 11), {{{21, 3}, HT_BAR_CLOSE}, {{20, 3}, HT_BAR_DRAG}, {{10, 16}, HTCLIENT}}},
      {"a dock without dragging has no handle", {TSize{100, 20}, false, 0, false}, Bounds(2, 2, 100, 20),
       Rect(0, 0, 0, 0), {{{1, 1}, HT_BAR_DRAG}, {{2, 2}, HTCLIENT}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BarDockedClientRect(c.frame), c.client);
    EXPECT_EQ(BarDockedCloseButtonRect(c.frame), c.close);
    for (const auto& [p, code] : c.points) EXPECT_EQ(BarDockedHitTest(c.frame, p), code) << p.X << "," << p.Y;
  }
}

// A dockable window with contents of a fixed size.
class Bar : public TBarCustomDockableWindow {
public:
  explicit Bar(TComponent* Owner) : TBarCustomDockableWindow(Owner) {}
  TPoint ArrangeControls(TBarDockType) override { return base; }
  void GetBaseSize(TPoint& Size) override { Size = base; }
  TPoint base{100, 20};
};

class BarDockableTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 100, 500, 300);
    top = new TBarDock(form);
    top->SetName("TopDock");
    top->SetFixAlign(true);
    top->SetParent(form);
    left = new TBarDock(form);
    left->SetName("LeftDock");
    left->SetPosition(dpLeft);
    left->SetFixAlign(true);  // an empty dock one pixel thick takes windows
    left->SetParent(form);
    bar = new Bar(form);
    bar->SetName("Bar");
    bar->SetParent(top);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  void Log(const std::string& s) { log.push_back(s); }
  void RecordEvents() {
    bar->OnDockChanging = [this](TObject*, bool floating, TBarDock* to) {
      Log(std::string("changing ") + (floating ? "floating" : to ? std::string(to->Name()) : "none"));
    };
    bar->OnDockChangingHidden = [this](TObject*, bool, TBarDock*) { Log("hidden"); };
    bar->OnRecreating = [this](TObject*) { Log("recreating"); };
    bar->OnRecreated = [this](TObject*) { Log("recreated"); };
    bar->OnMove = [this](TObject*) { Log("move"); };
    bar->OnDockChanged = [this](TObject*) { Log("changed"); };
  }
  // Real input inside a modal loop: a timer on the form delivers the moves
  // (form client points, left button down) and ends with `last`.
  enum class End { Release, Escape, Press };
  // `midDrag` runs inside the drag loop once the moves are delivered.
  void Input(std::vector<TPoint> path, End last = End::Release, bool ctrl = false,
             std::function<void()> midDrag = nullptr) {
    pending = std::move(path);
    ending = last;
    withCtrl = ctrl;
    during = std::move(midDrag);
    SetTimer(form->Handle(), 78, 1, [this](HWND h, UINT, UINT_PTR id, DWORD) {
      KillTimer(h, id);
      const unsigned mods = withCtrl ? guitest::Ctrl : guitest::None;
      if (withCtrl) guitest::KeyDown(h, VK_CONTROL);
      for (TPoint p : pending) guitest::MouseMove(h, p.X, p.Y, mods, true);
      const TPoint end = pending.back();
      if (during) guitest::Then(during);
      if (ending == End::Escape) guitest::Key(h, VK_ESCAPE);
      if (ending == End::Press) guitest::MouseDown(h, end.X, end.Y);
      guitest::MouseUp(h, end.X, end.Y, guitest::Button::Left, mods);
      if (withCtrl) guitest::KeyUp(h, VK_CONTROL);
    });
  }
  // Presses the bar's client area at a bar point; the drag loop runs.
  // Presses alternate 30 pixels apart, so that none is a double click.
  void PressBar(TPoint at) {
    at.X += (presses++ % 2) * 30;
    guitest::MouseDown(bar->Handle(), at.X, at.Y);
    guitest::RunUntilIdle();
  }
  // A point of the form's client area as the bar's client sees it.
  TPoint FormPoint(TPoint p) {
    ::ClientToScreen(bar->Handle(), &p);
    return form->ScreenToClient(p);
  }

  TForm* form = nullptr;
  TBarDock* top = nullptr;
  TBarDock* left = nullptr;
  Bar* bar = nullptr;
  std::vector<std::string> log;
  std::vector<TPoint> pending;
  End ending = End::Release;
  bool withCtrl = false;
  std::function<void()> during;
  int presses = 0;
};

TEST_F(BarDockableTest, DefaultsOfTheTable) {
  Bar b(nullptr);
  EXPECT_TRUE(b.ActivateParent());
  EXPECT_TRUE(b.AutoResize());
  EXPECT_EQ(b.BorderStyle(), TFormBorderStyle::bsSingle);
  EXPECT_TRUE(b.Caption().empty());
  EXPECT_TRUE(b.CloseButton());
  EXPECT_FALSE(b.CloseButtonWhenDocked());
  EXPECT_EQ(b.CurrentDock(), nullptr);
  EXPECT_EQ(b.DefaultDock(), nullptr);
  EXPECT_TRUE(b.DblClickUndock());
  EXPECT_EQ(b.DockableTo(), (TBarDockableTo{dpTop, dpBottom, dpLeft, dpRight}));
  EXPECT_EQ(b.DockMode(), dmCanFloat);
  EXPECT_EQ(b.DockPos(), -1);
  EXPECT_EQ(b.DockRow(), 0);
  EXPECT_EQ(b.DragHandleStyle(), dhSingle);
  EXPECT_EQ(b.FloatingMode(), fmOnTopOfParentForm);
  EXPECT_FALSE(b.FullSize());
  EXPECT_TRUE(b.HideWhenInactive());
  EXPECT_EQ(b.LastDock(), nullptr);
  EXPECT_TRUE(b.Resizable());
  EXPECT_TRUE(b.ShowCaption());
  EXPECT_TRUE(b.SmoothDrag());
  EXPECT_FALSE(b.Stretch());
  EXPECT_TRUE(b.UseLastDock());
  EXPECT_EQ(b.Color(), clBtnFace);
}

TEST_F(BarDockableTest, ReparentingFiresItsEventsInOrderAndKeepsTheWindow) {
  HWND before = bar->Handle();
  RecordEvents();
  bar->SetCurrentDock(left);
  EXPECT_EQ(log, (std::vector<std::string>{"changing LeftDock", "recreating", "hidden", "move", "recreated", "changed"}));
  EXPECT_EQ(bar->Handle(), before);
  EXPECT_EQ(GetParent(before), left->Handle());
  EXPECT_EQ(bar->LastDock(), left);
  EXPECT_TRUE(bar->Docked());
  // The same parent again refreshes the state only.
  log.clear();
  bar->SetParent(left);
  EXPECT_TRUE(log.empty());
}

TEST_F(BarDockableTest, FloatingMakesAToolWindowOfTheOwningForm) {
  bar->SetCaption(u"\u041F\u0430\u043D\u0435\u043B\u044C");
  bar->SetFloatingPosition(TPoint{150, 160});
  RecordEvents();
  bar->MakeFloating(true);
  guitest::RunUntilIdle();
  // The floating parent's moves are the window's moves too.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (std::vector<std::string>{"recreated", "changed"}));
  EXPECT_NE(std::find(log.begin(), log.end(), "changing floating"), log.end());
  ASSERT_TRUE(bar->Floating());
  TBarFloatingWindowParent* fp = bar->FloatingParent();
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(bar->Parent(), fp);
  EXPECT_EQ(fp->ParentForm(), form);
  const std::string name = fp->Name();
  EXPECT_EQ(name.rfind("NBFloatingWindowParent_", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("NBFloatingWindowParent_").size() + 8);
  EXPECT_EQ(fp->Caption(), bar->Caption());
  EXPECT_EQ(bar->BoundsRect(), Bounds(0, 0, 100, 20));
  EXPECT_EQ(fp->ClientWidth(), 100);
  EXPECT_EQ(fp->ClientHeight(), 20);
  EXPECT_EQ(fp->BoundsRect().TopLeft(), TPoint(150, 160));
  EXPECT_TRUE(GetWindowLong(fp->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(bar->LastDock(), top);
  // Hit codes of the live frame.
  TRect wr;
  GetWindowRect(fp->Handle(), &wr);
  auto hit = [&](int x, int y) {
    return static_cast<int>(SendMessage(fp->Handle(), WM_NCHITTEST, 0, MAKELPARAM(wr.Left + x, wr.Top + y)));
  };
  const TBarFloatingFrame frame = fp->Frame();
  const TRect button = BarFloatingCloseButtonRect(frame);
  EXPECT_EQ(hit(button.Left + 1, button.Top + 1), HT_BAR_CLOSE);
  EXPECT_EQ(hit(frame.Border.cx + 2, frame.Border.cy + 2), HT_BAR_CAPTION);
  EXPECT_EQ(hit(wr.Width() / 2, wr.Height() - 1), HTBOTTOM);
  // Back to the form.
  bar->MakeFloating(false);
  EXPECT_EQ(bar->Parent(), form);
  EXPECT_FALSE(bar->Floating());

  // A window with no form cannot float.
  Bar loose(nullptr);
  loose.SetName("Loose");
  try {
    loose.MakeFloating(true);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(std::string(e.Message()), "Control 'Loose' has no parent window");
  }
}

TEST_F(BarDockableTest, DoubleClicksUndockAndDockAgain) {
  bar->DoubleClick();
  ASSERT_TRUE(bar->Floating());
  bar->DoubleClick();
  EXPECT_EQ(bar->CurrentDock(), top);

  // Neither a last nor a default dock: the window stays floating.
  bar->SetUseLastDock(false);
  bar->MakeFloating(true);
  ASSERT_EQ(bar->LastDock(), nullptr);
  bar->DoubleClick();
  EXPECT_TRUE(bar->Floating());
  EXPECT_EQ(bar->Parent(), bar->FloatingParent());
  // With a default dock: row 0, at the start.
  bar->SetDefaultDock(left);
  bar->DoubleClick();
  EXPECT_EQ(bar->CurrentDock(), left);
  EXPECT_EQ(bar->EffectiveDockRow(), 0);
  EXPECT_EQ(bar->EffectiveDockPos(), 0);
  // DblClickUndock off or a window that may not float stays docked.
  bar->SetDblClickUndock(false);
  bar->DoubleClick();
  EXPECT_TRUE(bar->Docked());
  bar->SetDblClickUndock(true);
  bar->SetDockMode(dmCannotFloat);
  bar->DoubleClick();
  EXPECT_TRUE(bar->Docked());
}

TEST_F(BarDockableTest, ClosingTheFloatingWindowClosesTheForm) {
  bar->MakeFloating(true);
  guitest::RunUntilIdle();
  int asked = 0;
  form->OnCloseQuery = [&](TObject*, bool& canClose) {
    ++asked;
    canClose = false;
  };
  // Alt+F4 reaches the floating window as WM_CLOSE.
  SendMessage(bar->FloatingParent()->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(bar->Visible());
  // Its own close: asked, hidden, told.
  std::vector<std::string> seen;
  bar->OnCloseQuery = [&](TObject*, bool&) { seen.push_back("query"); };
  bar->OnClose = [&](TObject*) { seen.push_back(bar->Visible() ? "close visible" : "close hidden"); };
  bar->Close();
  EXPECT_EQ(seen, (std::vector<std::string>{"query", "close hidden"}));
}

TEST_F(BarDockableTest, DragsMoveTheWindowBetweenDocksAndOutToFloat) {
  // Into the left dock: down the form's left edge.
  const TPoint leftTarget = form->ScreenToClient(left->ClientToScreen(TPoint{5, 80}));
  Input({TPoint{leftTarget.X, leftTarget.Y - 20}, leftTarget});
  PressBar({10, 10});
  EXPECT_EQ(bar->CurrentDock(), left);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(bar->DragMode());

  // Out into the middle of the form: floating there.
  Input({TPoint{250, 150}, TPoint{260, 160}});
  PressBar({5, 5});
  ASSERT_TRUE(bar->Floating());
  TRect fr = bar->FloatingParent()->BoundsRect();
  const TPoint screen = form->ClientToScreen(TPoint{260, 160});
  EXPECT_TRUE(fr.Left <= screen.X && screen.X < fr.Right && fr.Top <= screen.Y && screen.Y < fr.Bottom);

  // Back onto the top dock.
  Input({TPoint{200, 60}, TPoint{200, 20}, TPoint{200, 8}});
  PressBar({5, 5});
  EXPECT_EQ(bar->CurrentDock(), top);
}

TEST_F(BarDockableTest, CtrlEscapeAPressAndCannotFloat) {
  // Ctrl held: the window floats even over a dock.
  const TPoint leftTarget = form->ScreenToClient(left->ClientToScreen(TPoint{5, 80}));
  Input({TPoint{leftTarget.X, leftTarget.Y - 20}, leftTarget}, End::Release, true);
  PressBar({10, 10});
  EXPECT_TRUE(bar->Floating());
  bar->SetCurrentDock(top);
  guitest::RunUntilIdle();

  // Escape and a left press leave it where it was.
  const TRect before = bar->BoundsRect();
  for (End end : {End::Escape, End::Press}) {
    Input({TPoint{250, 150}}, end);
    PressBar({10, 10});
    EXPECT_EQ(bar->CurrentDock(), top);
    EXPECT_EQ(bar->BoundsRect(), before);
    EXPECT_EQ(GetCapture(), nullptr);
  }

  // A window that may not float stays docked when dropped away from docks.
  bar->SetDockMode(dmCannotFloat);
  Input({TPoint{250, 150}, TPoint{260, 150}});
  PressBar({10, 10});
  EXPECT_EQ(bar->CurrentDock(), top);
  EXPECT_FALSE(bar->Floating());
}

TEST_F(BarDockableTest, AlongItsRowAWindowKeepsItsOrderAfterTenPixels) {
  auto* second = new Bar(form);
  second->SetDockPos(200);
  second->SetParent(top);
  guitest::RunUntilIdle();
  ASSERT_EQ(second->EffectiveDockPos(), 200);
  // Nine pixels: still free to change rows; the order stays.
  Input({FormPoint({19, 10})});
  PressBar({10, 10});
  EXPECT_EQ(bar->EffectiveDockRow(), 0);
  EXPECT_EQ(second->EffectiveDockRow(), 0);
  EXPECT_LT(bar->EffectiveDockPos(), second->EffectiveDockPos());
  // Past ten pixels the window moves within its row only, even when the
  // pointer then leaves the dock.
  const TPoint start = FormPoint({40, 10});
  Input({TPoint{start.X + 20, start.Y}, TPoint{start.X + 60, 150}});
  PressBar({10, 10});
  EXPECT_EQ(bar->CurrentDock(), top);
  EXPECT_EQ(bar->EffectiveDockRow(), 0);
  EXPECT_EQ(second->EffectiveDockRow(), 0);
  EXPECT_GT(bar->EffectiveDockPos(), 0);
}

TEST_F(BarDockableTest, DocksAndWindowsChangingOwnersKeepTheirLists) {
  // Every component of an owner hears of one that leaves it; a dock that
  // only changes owners still holds the window.
  TComponent elsewhere(nullptr);
  elsewhere.InsertComponent(top);
  form->InsertComponent(top);
  EXPECT_EQ(bar->CurrentDock(), top);
  EXPECT_EQ(bar->LastDock(), top);
  bar->SetCurrentDock(left);
  EXPECT_TRUE(top->DockList().empty());
  EXPECT_EQ(left->DockList(), (std::vector<TBarCustomDockableWindow*>{bar}));
  // Floating, the window stays listed by its last dock only.
  bar->MakeFloating(true);
  elsewhere.InsertComponent(left);
  form->InsertComponent(left);
  EXPECT_EQ(bar->LastDock(), left);
  bar->SetCurrentDock(top);
  EXPECT_TRUE(left->DockList().empty());
  EXPECT_EQ(top->DockList(), (std::vector<TBarCustomDockableWindow*>{bar}));
  // A window changing owners stays listed and arranged by its dock.
  elsewhere.InsertComponent(bar);
  form->InsertComponent(bar);
  EXPECT_EQ(top->DockList(), (std::vector<TBarCustomDockableWindow*>{bar}));
  ASSERT_EQ(top->ToolbarCount(), 1);
  // Freed, it leaves the lists, and the docks go later without touching it.
  delete bar;
  bar = nullptr;
  EXPECT_TRUE(top->DockList().empty());
  EXPECT_EQ(top->ToolbarCount(), 0);
}

}  // namespace

TEST_F(BarDockableTest, WithoutSmoothDragAHalftoneOutlineIsDrawnAndErasedAndRefusedPlacesShowNo) {
  bar->SetSmoothDrag(false);
  TRect formRect;
  GetWindowRect(form->Handle(), &formRect);
  const TRect area = Rect(formRect.Left - 60, formRect.Top - 60, formRect.Right + 60, formRect.Bottom + 60);
  const guitest::Pixels before = guitest::ScreenPixels(area);
  auto changed = [&](const guitest::Pixels& now) {
    int n = 0;
    for (size_t i = 0; i < now.rgb.size() && i < before.rgb.size(); ++i) n += now.rgb[i] != before.rgb[i];
    return n;
  };
  // Over the middle of the form, where the window would float: its
  // outline is on the screen and the window itself has not moved; Escape
  // leaves it docked, with every outline pixel put back.
  const TRect docked = bar->BoundsRect();
  int outlinePixels = 0;
  HCURSOR cursorThere = nullptr;
  Input({TPoint{240, 140}, TPoint{250, 150}}, End::Escape, false, [&] {
    outlinePixels = changed(guitest::ScreenPixels(area));
    cursorThere = GetCursor();
  });
  PressBar({10, 10});
  EXPECT_GT(outlinePixels, 40);
  EXPECT_EQ(cursorThere, LoadCursor(IDC_ARROW));
  EXPECT_EQ(bar->CurrentDock(), top);
  EXPECT_EQ(bar->BoundsRect(), docked);
  EXPECT_EQ(changed(guitest::ScreenPixels(area)), 0);

  // Dropped there: it floats where the outline was, none is left behind.
  Input({TPoint{240, 140}, TPoint{250, 150}});
  PressBar({10, 10});
  ASSERT_TRUE(bar->Floating());
  bar->SetCurrentDock(top);
  guitest::RunUntilIdle();
  const guitest::Pixels dockedAgain = guitest::ScreenPixels(area);
  EXPECT_EQ(changed(dockedAgain), 0);

  // A window that may not float: no outline where it cannot go, and the
  // cursor says no; over the left dock the outline shows again.
  bar->SetDockMode(dmCannotFloat);
  const TPoint leftTarget = form->ScreenToClient(left->ClientToScreen(TPoint{5, 80}));
  int refusedPixels = -1, dockPixels = 0;
  HCURSOR refusedCursor = nullptr;
  Input({TPoint{240, 140}, TPoint{250, 150}}, End::Release, false, [&] {
    refusedPixels = changed(guitest::ScreenPixels(area));
    refusedCursor = GetCursor();
  });
  PressBar({10, 10});
  EXPECT_EQ(refusedPixels, 0);
  EXPECT_EQ(refusedCursor, LoadCursor(IDC_NO));
  EXPECT_EQ(bar->CurrentDock(), top);
  Input({TPoint{leftTarget.X, leftTarget.Y - 20}, leftTarget}, End::Escape, false,
        [&] { dockPixels = changed(guitest::ScreenPixels(area)); });
  PressBar({10, 10});
  EXPECT_GT(dockPixels, 40);
  EXPECT_EQ(bar->CurrentDock(), top);
  EXPECT_EQ(changed(guitest::ScreenPixels(area)), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

namespace {

// A window that records the sizing hooks and holds its client size within
// 60 x 20 .. 300 x 200.
class SizingBar : public Bar {
public:
  using Bar::Bar;
  std::vector<std::string> hooks;
  std::vector<TSize> changing;
  void GetMinMaxSize(TPoint& mn, TPoint& mx) override {
    mn = TPoint{60, 20};
    mx = TPoint{300, 200};
  }
  void SizeChanging(int w, int h) override { changing.push_back(TSize{w, h}); }
  void ResizeBegin(int edge) override { hooks.push_back("begin " + std::to_string(edge)); }
  bool ResizeTrack(int, TPoint, TSize&) override {
    if (hooks.empty() || hooks.back() != "track") hooks.push_back("track");
    return false;
  }
  void ResizeTrackAccept(TSize) override {
    if (hooks.empty() || hooks.back() != "accept") hooks.push_back("accept");
  }
  void ResizeEnd() override { hooks.push_back("end"); }
};

}  // namespace

TEST_F(BarDockableTest, TheSizingLoopFollowsTheEdgeWithinTheLimitsAndEscapeTakesTheSizeBack) {
  delete bar;
  auto* sizing = new SizingBar(form);
  bar = sizing;
  sizing->SetName("Sizing");
  sizing->SetParent(top);
  sizing->SetFloatingPosition(TPoint{200, 200});
  sizing->MakeFloating(true);
  guitest::RunUntilIdle();
  ASSERT_TRUE(sizing->Floating());
  TBarFloatingWindowParent* fp = sizing->FloatingParent();
  const int startWidth = sizing->ClientWidth();
  TRect wr;
  GetWindowRect(fp->Handle(), &wr);
  // A press on the right edge of the floating frame (the non-client press
  // through the queue), real moves with the button down, the release.
  const TPoint edge{wr.Right - 1, (wr.Top + wr.Bottom) / 2};
  ASSERT_EQ(SendMessage(fp->Handle(), WM_NCHITTEST, 0, MAKELPARAM(edge.X, edge.Y)), HTRIGHT);
  auto pressAt = [&](TPoint p) {
    SetCursorPos(p.X, p.Y);
    PostMessage(fp->Handle(), WM_NCLBUTTONDOWN, HTRIGHT, MAKELPARAM(p.X, p.Y));
    guitest::RunUntilIdle();
  };
  auto pressEdge = [&] { pressAt(edge); };
  auto at = [&](int dx) { return form->ScreenToClient(TPoint{edge.X + dx, edge.Y}); };

  // 40 pixels wider, through a step 10 pixels out.
  Input({at(10), at(40)});
  pressEdge();
  EXPECT_EQ(sizing->ClientWidth(), startWidth + 40);
  // Begun by the edge, a track and an accept for each move, ended.
  ASSERT_GE(sizing->hooks.size(), 6u);
  ASSERT_EQ(sizing->hooks.size() % 2, 0u);
  EXPECT_EQ(sizing->hooks.front(), "begin " + std::to_string(HTRIGHT));
  for (size_t i = 1; i + 1 < sizing->hooks.size(); ++i) EXPECT_EQ(sizing->hooks[i], i % 2 ? "track" : "accept");
  EXPECT_EQ(sizing->hooks.back(), "end");
  ASSERT_FALSE(sizing->changing.empty());
  EXPECT_EQ(sizing->changing.back().cx, startWidth + 40);
  EXPECT_EQ(GetCapture(), nullptr);
  GetWindowRect(fp->Handle(), &wr);
  EXPECT_EQ(wr.Right - 1, edge.X + 40);

  // Far in and far out: held at the minimum and the maximum width.
  const TPoint edge2{wr.Right - 1, edge.Y};
  auto at2 = [&](int dx) { return form->ScreenToClient(TPoint{edge2.X + dx, edge2.Y}); };
  Input({at2(-400)});
  pressAt(edge2);
  EXPECT_EQ(sizing->ClientWidth(), 60);
  GetWindowRect(fp->Handle(), &wr);
  const TPoint edge3{wr.Right - 1, edge.Y};
  Input({form->ScreenToClient(TPoint{edge3.X + 900, edge3.Y})});
  pressAt(edge3);
  EXPECT_EQ(sizing->ClientWidth(), 300);

  // Escape: back to the size it had when the edge was pressed.
  GetWindowRect(fp->Handle(), &wr);
  const TPoint edge4{wr.Right - 1, edge.Y};
  sizing->hooks.clear();
  Input({form->ScreenToClient(TPoint{edge4.X - 100, edge4.Y})}, End::Escape);
  pressAt(edge4);
  EXPECT_EQ(sizing->ClientWidth(), 300);
  EXPECT_EQ(sizing->hooks.back(), "end");
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(BarDockableTest, TheDockedCloseButtonShowsWhileThePointerIsOverIt) {
  bar->SetCloseButtonWhenDocked(true);
  guitest::RunUntilIdle();
  // The button: 11 pixels square at (3, 2) of the window; the client
  // starts after the 2-pixel frame and the 14-pixel handle.
  const TRect button = Bounds(3, 2, 11, 11);
  const TPoint inButton{button.Left + 5 - 16, button.Top + 5 - 2};
  auto corners = [&] {
    const guitest::Pixels px = guitest::WindowPixels(bar->Handle());
    return std::make_pair(px.At(button.Left, button.Top), px.At(button.Right - 1, button.Bottom - 1));
  };
  const COLORREF face = static_cast<COLORREF>(ColorToRGB(bar->Color()));
  EXPECT_EQ(corners(), std::make_pair(face, face));  // flat
  guitest::MouseMove(bar->Handle(), inButton.X, inButton.Y);
  guitest::RunUntilIdle();
  // Raised: highlight above and left, shadow below and right.
  EXPECT_EQ(corners(), std::make_pair(static_cast<COLORREF>(GetSysColor(COLOR_BTNHIGHLIGHT)),
                                      static_cast<COLORREF>(GetSysColor(COLOR_BTNSHADOW))));
  // Into the window's body: flat again.
  guitest::MouseMove(bar->Handle(), 30, 8);
  guitest::RunUntilIdle();
  EXPECT_EQ(corners(), std::make_pair(face, face));
}

TEST_F(BarDockableTest, WithoutSmoothDragSizingMovesAnOutlineAndTheWindowOnlyOnRelease) {
  bar->SetSmoothDrag(false);
  bar->SetFloatingPosition(TPoint{200, 200});
  bar->MakeFloating(true);
  guitest::RunUntilIdle();
  TBarFloatingWindowParent* fp = bar->FloatingParent();
  ASSERT_NE(fp, nullptr);
  const int startWidth = bar->ClientWidth();
  TRect wr;
  GetWindowRect(fp->Handle(), &wr);
  const TRect area = Rect(wr.Left - 20, wr.Top - 20, wr.Right + 80, wr.Bottom + 20);
  const TPoint edge{wr.Right - 1, (wr.Top + wr.Bottom) / 2};
  ASSERT_EQ(SendMessage(fp->Handle(), WM_NCHITTEST, 0, MAKELPARAM(edge.X, edge.Y)), HTRIGHT);
  auto pressEdge = [&] {
    SetCursorPos(edge.X, edge.Y);
    PostMessage(fp->Handle(), WM_NCLBUTTONDOWN, HTRIGHT, MAKELPARAM(edge.X, edge.Y));
    guitest::RunUntilIdle();
  };
  auto changed = [&](const guitest::Pixels& a, const guitest::Pixels& b) {
    int n = 0;
    for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
    return n;
  };
  const guitest::Pixels before = guitest::ScreenPixels(area);
  const TPoint out = form->ScreenToClient(TPoint{edge.X + 40, edge.Y});
  // While the edge is dragged only an outline moves; Escape leaves the
  // size and no outline pixel behind.
  int widthDuring = 0, outlinePixels = 0;
  Input({form->ScreenToClient(TPoint{edge.X + 10, edge.Y}), out}, End::Escape, false, [&] {
    widthDuring = bar->ClientWidth();
    outlinePixels = changed(guitest::ScreenPixels(area), before);
  });
  pressEdge();
  EXPECT_EQ(widthDuring, startWidth);
  EXPECT_GT(outlinePixels, 40);
  EXPECT_EQ(bar->ClientWidth(), startWidth);
  EXPECT_EQ(changed(guitest::ScreenPixels(area), before), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // Released: the window takes the outline's size.
  Input({form->ScreenToClient(TPoint{edge.X + 10, edge.Y}), out});
  pressEdge();
  EXPECT_EQ(bar->ClientWidth(), startWidth + 40);
  GetWindowRect(fp->Handle(), &wr);
  EXPECT_EQ(wr.Right - 1, edge.X + 40);
}

TEST_F(BarDockableTest, DocksOfFurtherDockFormsTakeTheWindow) {
  auto* other = new TForm(nullptr);
  other->SetBorderStyle(TFormBorderStyle::bsNone);
  other->SetBounds(100, 450, 500, 200);
  auto* otherTop = new TBarDock(other);
  otherTop->SetFixAlign(true);
  otherTop->SetParent(other);
  other->Show();
  guitest::RunUntilIdle();
  const TPoint target = form->ScreenToClient(otherTop->ClientToScreen(TPoint{60, 0}));
  const std::vector<TPoint> path{TPoint{target.X, target.Y - 40}, TPoint{target.X, target.Y + 10},
                                 TPoint{target.X, target.Y + 4}};
  // Not listed: the window floats over the other form's dock.
  Input(path);
  PressBar({10, 10});
  EXPECT_TRUE(bar->Floating());
  bar->SetCurrentDock(top);
  guitest::RunUntilIdle();
  // Listed: it docks there.
  bar->AddDockForm(other);
  Input(path);
  PressBar({10, 10});
  EXPECT_EQ(bar->CurrentDock(), otherTop);
  bar->SetCurrentDock(top);
  guitest::RunUntilIdle();
  // A freed form leaves the list.
  delete other;
  EXPECT_TRUE(bar->DockForms().empty());
}
