// Popup windows, their placement, the menu loop with real input, and the
// popup animation with its real worker.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Accessible.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarAnim.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarItem.h"

// ---------------------------------------------------------------------------
// Placement

namespace {

struct PlaceCase {
  const char* name;
  TBarPopupPositionRec in;
  TBarPopupPlacement placement;
  int x, y;
  TBarAnimateDirection dir;
  bool opposite;
};

TBarPopupPositionRec Rec(bool submenu, TRect pir, int x, int y, int w, int h, bool opposite = false,
                         int alignment = bpaLeft) {
  TBarPopupPositionRec r;
  r.PositionAsSubmenu = submenu;
  r.Alignment = alignment;
  r.Opposite = opposite;
  r.MonitorRect = Rect(0, 0, 1000, 800);
  r.ParentItemRect = pir;
  r.NCSizeX = r.NCSizeY = 3;
  r.X = x;
  r.Y = y;
  r.W = w;
  r.H = h;
  return r;
}

TBarPopupPlacement WithParent(bool vertical = false, std::vector<TRect> viewers = {}) {
  TBarPopupPlacement p;
  p.HasParentView = true;
  p.BelowVerticalToolbar = vertical;
  p.ParentViewerRects = std::move(viewers);
  return p;
}

}  // namespace

TEST(PopupPlacement, Table) {
  const TRect item = Rect(100, 100, 250, 120);  // a menu item
  const TRect button = Rect(100, 0, 150, 22);   // a toolbar button
  const PlaceCase cases[] = {
      // Sub-menus: right of the item, overlapping the frame.
      {"submenu right", Rec(true, item, 247, 97, 200, 300), WithParent(), 247, 97, {badRight}, false},
      // No room on the right: left of the item; its own sub-menus follow.
      {"submenu left", Rec(true, Rect(700, 100, 900, 120), 897, 97, 200, 300), WithParent(), 503, 97, {badLeft},
       true},
      // Opened to the left before: tries the left side first.
      {"opposite", Rec(true, item, 247, 97, 90, 300, true), WithParent(), 13, 97, {badLeft}, true},
      // Opposite, but no room on the left either: back to the right.
      {"opposite without room", Rec(true, item, 247, 97, 200, 300, true), WithParent(), 247, 97, {badRight}, false},
      // Fits on neither side: left, clamped to the monitor.
      {"neither side", Rec(true, Rect(300, 100, 700, 120), 697, 97, 600, 300), WithParent(), 0, 97, {badLeft}, true},
      // Near the bottom: the sub-menu's bottom meets the item's.
      {"submenu above", Rec(true, Rect(100, 700, 250, 720), 247, 697, 200, 300), WithParent(), 247, 423, {badRight},
       false},
      // Drop-down below a button, or above it near the monitor's bottom.
      {"below", Rec(false, button, 100, 22, 200, 300), WithParent(), 100, 22, {badDown}, false},
      {"above", Rec(false, Rect(100, 700, 150, 722), 100, 722, 200, 300), WithParent(), 100, 400, {badUp}, false},
      // Taller than the room above and below: clamped to the bottom.
      {"clamped", Rec(false, Rect(100, 300, 150, 322), 100, 322, 200, 700), WithParent(), 150, 100,
       {badRight}, false},
      // Past the right edge below a button: moved in.
      {"right edge", Rec(false, Rect(950, 0, 990, 22), 950, 22, 200, 300), WithParent(), 800, 22, {badDown}, false},
      // A vertical toolbar: the popup goes right of the button when that
      // covers fewer of the toolbar's buttons.
      {"vertical toolbar",
       Rec(false, Rect(0, 100, 24, 124), -200, 100, 200, 300),
       WithParent(true, {Rect(0, 100, 24, 124), Rect(0, 124, 24, 148)}), 24, 100, {badRight}, false},
      // At a point with each alignment.
      {"point left", Rec(false, Rect(500, 400, 500, 400), 500, 400, 100, 100, false, bpaLeft), TBarPopupPlacement{},
       500, 400, TBarAnimateDirection{badDown, badRight}, false},
      {"point right", Rec(false, Rect(500, 400, 500, 400), 400, 400, 100, 100, false, bpaRight),
       TBarPopupPlacement{}, 400, 400, TBarAnimateDirection{badDown, badLeft}, false},
      {"point centre", Rec(false, Rect(500, 400, 500, 400), 450, 400, 100, 100, false, bpaCenter),
       TBarPopupPlacement{}, 450, 400, TBarAnimateDirection{badDown}, false},
      // At a point near the right edge: left alignment flips to the left.
      {"point flips", Rec(false, Rect(950, 400, 950, 400), 950, 400, 100, 100), TBarPopupPlacement{}, 850, 400,
       TBarAnimateDirection{badDown, badLeft}, false},
      // Right alignment past the left edge moves right by its width.
      {"point right at left edge", Rec(false, Rect(20, 400, 20, 400), -80, 400, 100, 100, false, bpaRight),
       TBarPopupPlacement{}, 20, 400, TBarAnimateDirection{badDown, badRight}, false},
  };
  for (const PlaceCase& c : cases) {
    TBarPopupPositionRec r = c.in;
    const bool opposite = PlacePopup(r, c.placement);
    EXPECT_EQ(r.X, c.x) << c.name;
    EXPECT_EQ(r.Y, c.y) << c.name;
    EXPECT_EQ(r.AnimDir, c.dir) << c.name;
    EXPECT_EQ(opposite, c.opposite) << c.name;
  }
}

// ---------------------------------------------------------------------------
// The menu loop with real input

namespace {

class SubmenuItem : public TBarCustomItem {
public:
  explicit SubmenuItem(TComponent* owner) : TBarCustomItem(owner) { SetItemStyle(ItemStyle() + isSubmenu); }
};

// A strip on a form that shows a toolbar view of the tree.
class Strip : public TCustomControl {
public:
  Strip(TComponent* owner, TBarCustomItem* root) : TCustomControl(owner), root_(root) { SetColor(clBtnFace); }
  ~Strip() override { view.reset(); }
  void Build() {
    view = std::make_unique<TBarView>(nullptr, nullptr, root_, this, true, false, false);
    const TPoint size = view->UpdatePositions();
    SetBounds(0, 0, size.X, size.Y);
  }
  std::unique_ptr<TBarView> view;

protected:
  void Paint() override {
    if (view) view->DrawSubitems(Canvas());
  }

private:
  TBarCustomItem* root_;
};

// Records the presses it gets.
class Target : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  int presses = 0;

protected:
  void MouseDown(TMouseButton, TShiftState, int, int) override { ++presses; }
};

class MenuLoopTest : public ::testing::Test {
protected:
  TComponent owner{nullptr};
  TForm* form = nullptr;
  Strip* strip = nullptr;
  Target* target = nullptr;
  TBarRootItem* root = nullptr;
  TBarCustomItem *file = nullptr, *open = nullptr, *save = nullptr, *send = nullptr, *recent = nullptr,
                 *first = nullptr, *exitItem = nullptr, *edit = nullptr;
  std::vector<AnsiString> clicks;
  // What was open when a click ran.
  std::vector<bool> popupsWhenClicked;

  void SetUp() override {
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
    root = new TBarRootItem(&owner);
    file = Add<SubmenuItem>(root, u"&File");
    open = Add(file, u"&Open");
    save = Add(file, u"&Save");
    send = Add(file, u"&Send");
    recent = Add<SubmenuItem>(file, u"&Recent");
    first = Add(recent, u"&first.php");
    exitItem = Add(file, u"E&xit");
    edit = Add<SubmenuItem>(root, u"&Edit");
    Add(edit, u"&Undo");
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    strip = new Strip(form, root);
    strip->SetParent(form);
    strip->Build();
    target = new Target(form);
    target->SetParent(form);
    target->SetBounds(0, 200, 100, 50);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  }
  template <typename T = TBarCustomItem>
  T* Add(TBarCustomItem* parent, const char16_t* caption) {
    auto* i = new T(&owner);
    i->SetCaption(caption);
    parent->Add(i);
    // A sub-menu's item is clicked when its menu opens: only the others count.
    if (!i->ItemStyle().Contains(isSubmenu)) i->OnClick = MakeMethod<&Recorder::Run>(&recorder);
    return i;
  }
  struct Recorder {
    MenuLoopTest* t;
    void Run(TObject* Sender) {
      t->clicks.push_back(WideToAnsi(static_cast<TBarCustomItem*>(Sender)->Caption()));
      t->popupsWhenClicked.push_back(t->strip->view->OpenViewerWindow != nullptr ||
                                     t->strip->view->State.Contains(vsModal));
    }
  } recorder{this};
  TBarView* bar() { return strip->view.get(); }
  HWND h() { return form->Handle(); }
  // A point of a viewer in the form's client coordinates.
  TPoint At(TBarView* view, TBarCustomItem* item) {
    TBarItemViewer* v = view->Find(item);
    TPoint p = view->Window()->ClientToScreen(
        TPoint{(v->BoundsRect.Left + v->BoundsRect.Right) / 2, (v->BoundsRect.Top + v->BoundsRect.Bottom) / 2});
    return form->ScreenToClient(p);
  }
  void Loop(TBarModalOptions options, TBarCustomItem* item = nullptr) {
    bar()->EnterModalLoop(options, item ? bar()->Find(item) : nullptr);
    guitest::RunUntilIdle();
  }
};

}  // namespace

TEST_F(MenuLoopTest, KeyboardEntryOpensTheMenuAndTheClickRunsAfterEveryPopupClosed) {
  guitest::Key(h(), VK_DOWN);
  guitest::Key(h(), VK_RETURN);
  Loop({bmoKeyboard, bmoExecute}, file);
  ASSERT_EQ(clicks, std::vector<AnsiString>{"&Save"});
  EXPECT_EQ(popupsWhenClicked, std::vector<bool>{false});
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(bar()->Selected(), nullptr);
}

TEST_F(MenuLoopTest, EscClosesOneLevelAndAltOrF10EndTheLoop) {
  // Recent's sub-menu opens with Right; Esc closes only it, so Down moves
  // on in File's menu to Exit.
  for (Word k : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_DOWN, VK_RETURN}) guitest::Key(h(), k);
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_EQ(clicks, std::vector<AnsiString>{"E&xit"});
  for (Word k : {VK_MENU, VK_F10}) {
    clicks.clear();
    guitest::Key(h(), VK_DOWN);
    guitest::Key(h(), k);
    Loop({bmoKeyboard, bmoExecute}, file);
    EXPECT_TRUE(clicks.empty()) << k;
    EXPECT_FALSE(bar()->State.Contains(vsModal));
    EXPECT_EQ(bar()->OpenViewerWindow, nullptr);
  }
}

TEST_F(MenuLoopTest, AUniqueAcceleratorRunsItsItemAndTwoMatchesCycle) {
  guitest::Char(h(), 'o');
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&Open"});
  clicks.clear();
  // "&Save" and "&Send" share S: each S selects the next, Enter runs it.
  guitest::Char(h(), 's');
  guitest::Char(h(), 's');
  guitest::Key(h(), VK_RETURN);
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&Send"});
}

TEST_F(MenuLoopTest, AClickOutsideEndsTheLoopAndReachesTheWindowUnderIt) {
  guitest::Click(h(), 50, 220);
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(target->presses, 1);
  EXPECT_EQ(bar()->OpenViewerWindow, nullptr);
}

TEST_F(MenuLoopTest, AQuitPostedInsideTheLoopEndsItAndStaysForTheProgram) {
  save->OnSelect = [](TBarCustomItem*, TBarItemViewer*, bool selecting) {
    if (selecting) PostQuitMessage(7);
  };
  guitest::Key(h(), VK_DOWN);
  bar()->EnterModalLoop({bmoKeyboard, bmoExecute}, bar()->Find(file));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(MenuLoopTest, AnExceptionInsideTheLoopGivesTheMouseBack) {
  edit->OnPopup = [](TBarCustomItem*, bool) { throw std::runtime_error("popup failed"); };
  guitest::Key(h(), VK_RIGHT);
  EXPECT_THROW(bar()->EnterModalLoop({bmoKeyboard, bmoExecute}, bar()->Find(file)), std::runtime_error);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(bar()->State.Contains(vsModal));
  EXPECT_EQ(bar()->OpenViewerWindow, nullptr);
  guitest::RunUntilIdle();
}

TEST_F(MenuLoopTest, HoveringASubmenuOpensItAfterTheShowDelayAndAClickThereRunsTheItem) {
  // Where things will be: open the menus once to measure them.
  bar()->SetSelected(bar()->Find(file));
  bar()->OpenChildPopup(true);
  TBarView* menu = bar()->OpenViewerView;
  ASSERT_NE(menu, nullptr);
  const TPoint recentAt = At(menu, recent);
  menu->SetSelected(menu->Find(recent));
  menu->OpenChildPopup(true);
  ASSERT_NE(menu->OpenViewerView, nullptr);
  const TPoint firstAt = At(menu->OpenViewerView, first);
  bar()->CloseChildPopups();
  bar()->SetSelected(nullptr);

  guitest::MouseMove(h(), recentAt.X, recentAt.Y);
  // Resting on Recent opens its sub-menu once the show delay has passed
  // (nothing else comes in meanwhile); then the click goes there.
  bool opened = false;
  recent->OnPopup = [&](TBarCustomItem*, bool) {
    opened = true;
    // Sent through File's popup, the window the pointer is over.
    TWinControl* menuWindow = bar()->OpenViewerWindow;
    const TPoint p = menuWindow->ScreenToClient(form->ClientToScreen(firstAt));
    guitest::Click(menuWindow->Handle(), p.X, p.Y);
  };
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_TRUE(opened);
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&first.php"});
}

TEST_F(MenuLoopTest, WithoutAnimationAPopupShowsAtOnceWithTheNotice) {
  bar()->SetSelected(bar()->Find(file));
  std::vector<WPARAM> notices;
  bar()->State += vsModal;
  bar()->OpenChildPopup(false);
  auto* popup = dynamic_cast<TBarPopupWindow*>(bar()->OpenViewerWindow);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  EXPECT_FALSE(IsPopupAnimating());
  // Its frame: 3 pixels on each side around the view's size.
  TRect wr;
  GetWindowRect(popup->Handle(), &wr);
  EXPECT_EQ(popup->ClientWidth(), wr.Width() - 6);
  EXPECT_EQ(popup->ClientHeight(), wr.Height() - 6);
  // Below the button, left-aligned with it.
  const TRect button = bar()->Find(file)->BoundsRect;
  const TPoint below = strip->ClientToScreen(TPoint{button.Left, button.Bottom});
  EXPECT_EQ(wr.Left, below.X);
  EXPECT_EQ(wr.Top, below.Y);
  bar()->State -= vsModal;
  bar()->CloseChildPopups();
}

namespace {
int Seen(const std::vector<acctree::Event>& events, DWORD event, HWND wnd, long child = -1) {
  int n = 0;
  for (const acctree::Event& e : events) n += e.event == event && e.wnd == wnd && (child < 0 || e.childId == child);
  return n;
}
}  // namespace

TEST_F(MenuLoopTest, ReadersHearOfTheLoopItsPopupsAnimatedOrNotAndWhereTheFocusGoesBack) {
  guitest::SetFunctionPresent("NotifyWinEvent", true);
  guitest::SetFunctionPresent("UpdateLayeredWindow", false);
  acctree::RecordEvents(true);
  ScopeGuard reset([] {
    StopPopupAnimation();
    acctree::RecordEvents(false);
    guitest::ResetFunctionPresence("NotifyWinEvent");
    guitest::ResetFunctionPresence("UpdateLayeredWindow");
  });
  // The loop starts by telling of the selection it starts with (File, the
  // first child of the strip).
  bar()->SetSelected(bar()->Find(file));
  guitest::RunUntilIdle();
  acctree::TakeEvents();
  guitest::Then([&] { guitest::Key(h(), VK_MENU); });
  bar()->EnterModalLoop({});
  std::vector<acctree::Event> events = acctree::TakeEvents();
  EXPECT_EQ(Seen(events, EVENT_SYSTEM_MENUSTART, strip->Handle()), 1);
  EXPECT_GE(Seen(events, EVENT_OBJECT_FOCUS, strip->Handle(), 1), 1);

  // A drop-down that slides in is announced as one that shows at once.
  SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  bar()->SetSelected(bar()->Find(file));
  bar()->State += vsModal;
  bar()->OpenChildPopup(false);
  TWinControl* popup = bar()->OpenViewerWindow;
  ASSERT_NE(popup, nullptr);
  const HWND popupWnd = popup->Handle();
  EXPECT_TRUE(IsPopupAnimating(popupWnd));
  guitest::RunUntilIdle();
  events = acctree::TakeEvents();
  EXPECT_EQ(Seen(events, EVENT_SYSTEM_MENUPOPUPSTART, popupWnd), 1);
  // Closed: its end, and the focus back on File in the strip.
  bar()->CloseChildPopups();
  guitest::RunUntilIdle();
  events = acctree::TakeEvents();
  EXPECT_EQ(Seen(events, EVENT_SYSTEM_MENUPOPUPEND, popupWnd), 1);
  EXPECT_GE(Seen(events, EVENT_OBJECT_FOCUS, strip->Handle(), 1), 1);
  bar()->State -= vsModal;
  bar()->SetSelected(nullptr);
}

TEST_F(MenuLoopTest, LettingGoOfAHeldItemSelectsWhatThePointerIsOverNow) {
  // Open is drawn as a button: a press holds it down.
  open->SetOptions({boToolbarStyle});
  // Where things are: File's menu measured once.
  bar()->SetSelected(bar()->Find(file));
  bar()->OpenChildPopup(true);
  TBarView* menu = bar()->OpenViewerView;
  ASSERT_NE(menu, nullptr);
  const TPoint openAt = At(menu, open), sendAt = At(menu, send);
  bar()->CloseChildPopups();
  bar()->SetSelected(nullptr);

  // Pressed on Open, held while moving onto Send (Open stays selected),
  // let go there: nothing runs, and Send is selected at once, with no
  // further move.
  TBarCustomItem* selectedAfter = nullptr;
  bool heldDuring = false;
  guitest::Then([&] {
    TWinControl* w = bar()->OpenViewerWindow;
    ASSERT_NE(w, nullptr);
    const TPoint o = w->ScreenToClient(form->ClientToScreen(openAt));
    const TPoint s = w->ScreenToClient(form->ClientToScreen(sendAt));
    guitest::MouseMove(w->Handle(), o.X, o.Y);
    guitest::MouseDown(w->Handle(), o.X, o.Y);
    guitest::MouseMove(w->Handle(), s.X, s.Y, guitest::None, true);
    guitest::Then([&, w, s] {
      TBarView* v = bar()->OpenViewerView;
      heldDuring = v && v->Captured && v->Selected() && v->Selected()->Item() == open;
      guitest::MouseUp(w->Handle(), s.X, s.Y);
      guitest::Then([&] {
        TBarView* v2 = bar()->OpenViewerView;
        selectedAfter = v2 && v2->Selected() ? v2->Selected()->Item() : nullptr;
        guitest::Key(h(), VK_MENU);
      });
    });
  });
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_TRUE(heldDuring);
  EXPECT_EQ(selectedAfter, send);
  EXPECT_TRUE(clicks.empty());
}

// ---------------------------------------------------------------------------
// Popup animation with its real worker

namespace {

// A popup window that records the animation's messages and, at each step,
// the height of the shown part.
class RecordingPopup : public TBarPopupWindow {
public:
  using TBarPopupWindow::TBarPopupWindow;
  struct Seen {
    UINT msg;
    WPARAM w;
    LPARAM l;
    int shownHeight;  // -1: no region (all shown)
  };
  std::vector<Seen> seen;
  void Dispatch(TMessage& m) override {
    const bool record = m.Msg == WM_BARANIMSTEP || m.Msg == WM_BARANIMEND || m.Msg == WM_BARPOPUPDISPLAY;
    // In the order they arrive; the shown part as the message left it.
    const size_t at = seen.size();
    if (record) seen.push_back({m.Msg, m.WParam, m.LParam, -1});
    TBarPopupWindow::Dispatch(m);
    if (!record || !HandleAllocated()) return;
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    TRect box;
    seen[at].shownHeight = GetWindowRgn(Handle(), rgn) != 0 && GetRgnBox(rgn, &box) != 0 ? box.Bottom : -1;
    DeleteObject(rgn);
  }
  int Count(UINT msg) const {
    int n = 0;
    for (const Seen& s : seen) n += s.msg == msg;
    return n;
  }
};

class AnimationTest : public ::testing::Test {
protected:
  TComponent owner{nullptr};
  TBarRootItem* root = nullptr;
  std::vector<std::unique_ptr<RecordingPopup>> popups;
  void SetUp() override {
    root = new TBarRootItem(&owner);
    for (const char16_t* c : {u"&New", u"&Open", u"&Save"}) {
      auto* i = new TBarCustomItem(&owner);
      i->SetCaption(c);
      root->Add(i);
    }
    SetCursorPos(5, 5);
  }
  void TearDown() override {
    StopPopupAnimation();
    popups.clear();
    guitest::ResetFunctionPresence("UpdateLayeredWindow");
    guitest::RunUntilIdle();
  }
  RecordingPopup* Show(int x, TBarAnimateDirection dir) {
    auto* w = static_cast<RecordingPopup*>(
        TBarPopupWindow::CreatePopupWindow<RecordingPopup>(nullptr, nullptr, root, false));
    popups.emplace_back(w);
    w->View()->UpdatePositions();
    w->SetBounds(x, 100, w->Width(), w->Height());
    w->AnimationDirection = dir;
    w->SetVisible(true);
    return w;
  }
};

}  // namespace

TEST_F(AnimationTest, ASlideGrowsStepByStepAndEndsWithTheWholeWindow) {
  guitest::SetFunctionPresent("UpdateLayeredWindow", false);
  RecordingPopup* w = Show(300, {badDown});
  ASSERT_TRUE(IsPopupAnimating(w->Handle()));
  EXPECT_TRUE(IsWindowVisible(w->Handle()));
  guitest::RunFor(400);
  EXPECT_FALSE(IsPopupAnimating());
  // Steps, the worker's last step (which finishes), the end, then the
  // notice that the animation ended.
  ASSERT_GE(w->Count(WM_BARANIMSTEP), 3);
  // On a busy machine the worker's own last step may come after a step
  // that already found it finished: it arrives late and is ignored.
  std::vector<RecordingPopup::Seen> seen = w->seen;
  while (!seen.empty() && seen.back().msg == WM_BARANIMSTEP) seen.pop_back();
  ASSERT_GE(seen.size(), 3u);
  const auto last = seen.back();
  EXPECT_EQ(last.msg, WM_BARPOPUPDISPLAY);
  EXPECT_EQ(last.w, 2u);
  EXPECT_EQ(seen[seen.size() - 2].msg, WM_BARANIMEND);
  EXPECT_EQ(seen[seen.size() - 3].msg, WM_BARANIMSTEP);
  EXPECT_EQ(w->Count(WM_BARANIMEND), 1);
  // Sliding down: the shown part's bottom only grows, within the window.
  int before = 0;
  for (const auto& s : w->seen)
    if (s.msg == WM_BARANIMSTEP && s.shownHeight >= 0) {
      EXPECT_GE(s.shownHeight, before);
      EXPECT_LE(s.shownHeight, w->Height());
      before = s.shownHeight;
    }
  // Finished: no region, the whole picture on the window.
  EXPECT_EQ(last.shownHeight, -1);
  const guitest::Pixels px = guitest::WindowPixels(w->Handle());
  EXPECT_GT(px.CountNot(Rect(3, 3, w->Width() - 3, w->Height() - 3), ColorToRGB(clMenu)), 0);
  // A step arriving late, with that animation's number, changes nothing.
  LPARAM seq = 0;
  for (const auto& s : w->seen)
    if (s.msg == WM_BARANIMSTEP) seq = s.l;
  const size_t n = w->seen.size();
  SendMessage(w->Handle(), WM_BARANIMSTEP, 0, seq);
  EXPECT_EQ(w->seen.size(), n + 1);  // the step itself, and nothing after it
  EXPECT_EQ(w->Count(WM_BARANIMEND), 1);
}

TEST_F(AnimationTest, ASecondPopupStopsTheFirstAndACursorInsideEndsAtOnce) {
  guitest::SetFunctionPresent("UpdateLayeredWindow", false);
  RecordingPopup* a = Show(300, {badRight});
  RecordingPopup* b = Show(600, {badDown});
  // The first one was completed before the second started.
  EXPECT_EQ(a->Count(WM_BARANIMEND), 1);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(a->Handle(), rgn), 0);
  DeleteObject(rgn);
  ASSERT_TRUE(IsPopupAnimating(b->Handle()));
  // Moving into the popup ends its animation: far sooner than its 150 ms.
  TRect r;
  GetWindowRect(b->Handle(), &r);
  SetCursorPos(r.Left + 10, r.Top + 10);
  for (int i = 0; i < 50 && IsPopupAnimating(); ++i) guitest::RunFor(2);
  EXPECT_FALSE(IsPopupAnimating());
  EXPECT_EQ(b->Count(WM_BARANIMEND), 1);
}

TEST_F(AnimationTest, FadeNeedsLayeredWindowsElseItSlides) {
  guitest::SetFunctionPresent("UpdateLayeredWindow", true);
  RecordingPopup* faded = Show(300, {badDown});
  EXPECT_NE(GetWindowLong(faded->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  StopPopupAnimation(faded->Handle());
  EXPECT_EQ(GetWindowLong(faded->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  guitest::SetFunctionPresent("UpdateLayeredWindow", false);
  RecordingPopup* slid = Show(600, {badDown});
  EXPECT_EQ(GetWindowLong(slid->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(slid->Handle(), rgn), 0);
  DeleteObject(rgn);
  // Freed mid-animation: the worker is stopped first.
  popups.pop_back();
  EXPECT_FALSE(IsPopupAnimating());
}

TEST_F(MenuLoopTest, APopupTallerThanItsMonitorScrollsAndOneThatLosesItsItemStaysShut) {
  guitest::SetMonitors({{Rect(0, 0, 1024, 300), Rect(0, 0, 1024, 300), true},
                        {Rect(1024, 0, 2048, 768), Rect(1024, 0, 2048, 768), false}});
  for (int i = 0; i < 40; ++i) Add(edit, u"Line");
  bar()->SetSelected(bar()->Find(edit));
  bar()->OpenChildPopup(false);
  TBarView* menu = bar()->OpenViewerView;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->MaxHeight, 300 - 2 * 3);
  EXPECT_TRUE(menu->ShowDownArrow);
  TRect wr;
  GetWindowRect(bar()->OpenViewerWindow->Handle(), &wr);
  EXPECT_GE(wr.Top, 0);
  EXPECT_LE(wr.Bottom, 300);
  bar()->CloseChildPopups();
  guitest::ResetMonitors();

  // An OnPopup that frees its own item: no popup, nothing left behind.
  TBarCustomItem** gone = &recent;
  recent->OnPopup = [gone](TBarCustomItem* sender, bool) {
    *gone = nullptr;
    delete sender;
  };
  bar()->SetSelected(bar()->Find(file));
  bar()->OpenChildPopup(true);
  menu = bar()->OpenViewerView;
  ASSERT_NE(menu, nullptr);
  TBarItemViewer* recentViewer = menu->Find(recent);
  menu->SetSelected(recentViewer);
  menu->OpenChildPopup(true);
  EXPECT_EQ(recent, nullptr);
  EXPECT_EQ(menu->IndexOf(recentViewer), -1);
  EXPECT_EQ(menu->OpenViewerWindow, nullptr);
  bar()->CloseChildPopups();
}

TEST_F(MenuLoopTest, ADoubleClickOnASubmenuRunsItsDefaultItemAfterEveryPopupClosed) {
  TBarCustomItem* second = Add(recent, u"&second.php");
  second->SetOptions({boDefault});
  bar()->SetSelected(bar()->Find(file));
  bar()->OpenChildPopup(true);
  TBarView* menu = bar()->OpenViewerView;
  ASSERT_NE(menu, nullptr);
  const TPoint recentAt = At(menu, recent);
  bar()->CloseChildPopups();
  bar()->SetSelected(nullptr);

  // The first press opens the sub-menu; the second press of the double
  // click runs its default item (not its first one).
  guitest::DoubleClick(h(), recentAt.X, recentAt.Y);
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&second.php"});
  EXPECT_EQ(popupsWhenClicked, std::vector<bool>{false});
  EXPECT_FALSE(bar()->State.Contains(vsModal));

  // Without a default item the double click runs nothing and the loop goes
  // on: Esc closes Recent's sub-menu, Esc closes File's, Alt ends it.
  clicks.clear();
  second->SetOptions({});
  guitest::DoubleClick(h(), recentAt.X, recentAt.Y);
  bool subOpen = false;
  guitest::Then([&] {
    subOpen = bar()->OpenViewerView && bar()->OpenViewerView->OpenViewerView;
  });
  guitest::Key(h(), VK_MENU);
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_TRUE(subOpen);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(MenuLoopTest, KeysAndCharactersAreIgnoredWhileAMouseButtonIsHeld) {
  bar()->SetSelected(bar()->Find(file));
  bar()->OpenChildPopup(true);
  const TPoint sendAt = At(bar()->OpenViewerView, send);
  bar()->CloseChildPopups();
  bar()->SetSelected(nullptr);

  // Pressed on Send: the accelerator of Open, Esc and Enter come while the
  // button is down and change nothing; the release runs Send.
  guitest::MouseDown(h(), sendAt.X, sendAt.Y);
  guitest::Char(h(), 'o');
  guitest::Key(h(), VK_ESCAPE);
  guitest::Key(h(), VK_UP);
  guitest::Key(h(), VK_RETURN);
  TBarCustomItem* selectedWhileHeld = nullptr;
  bool openWhileHeld = false;
  guitest::Then([&] {
    TBarView* menu = bar()->OpenViewerView;
    openWhileHeld = menu != nullptr;
    if (menu && menu->Selected()) selectedWhileHeld = menu->Selected()->Item();
  });
  guitest::MouseUp(h(), sendAt.X, sendAt.Y);
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_TRUE(openWhileHeld);
  EXPECT_EQ(selectedWhileHeld, send);
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&Send"});
}

TEST_F(MenuLoopTest, ACancelModeSentToTheHandlersWindowEndsTheLoop) {
  // Sent while File's menu is open with Open selected; Enter would run it
  // were the loop still going.
  HWND stripWnd = strip->Handle();
  guitest::Key(h(), VK_DOWN);
  bool openBefore = false;
  guitest::Then([&] {
    openBefore = bar()->OpenViewerView != nullptr;
    SendMessage(stripWnd, WM_CANCELMODE, 0, 0);
  });
  guitest::Key(h(), VK_RETURN);
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_TRUE(openBefore);
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(bar()->State.Contains(vsModal));
  EXPECT_EQ(bar()->OpenViewerWindow, nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MenuLoopTest, TheLoopGivesTheStatusLineTheLongHintOfTheSelection) {
  save->SetHint(u"Save it|Writes the file to disk");
  send->SetHint(u"Send it|Mails the file");
  bar()->SetSelected(bar()->Find(file));
  bar()->OpenChildPopup(true);
  const TPoint saveAt = At(bar()->OpenViewerView, save);
  bar()->CloseChildPopups();
  bar()->SetSelected(nullptr);

  std::vector<AnsiString> seen;
  auto look = [&] { seen.push_back(Application->Hint()); };
  // Open (no hint) selected first; the pointer on Save; Down to Send.
  guitest::Then(look);
  guitest::MouseMove(h(), saveAt.X, saveAt.Y);
  guitest::Then(look);
  guitest::Key(h(), VK_DOWN);
  guitest::Then(look);
  guitest::Key(h(), VK_ESCAPE);
  guitest::Key(h(), VK_ESCAPE);
  Loop({bmoKeyboard, bmoExecute}, file);
  EXPECT_EQ(seen, (std::vector<AnsiString>{"", "Writes the file to disk", "Mails the file"}));
  // Ended: the status line is cleared and no hint is up.
  EXPECT_EQ(Application->Hint(), "");
  EXPECT_EQ(Application->HintWindow(), nullptr);
}
