// The class library's controls: dispatch to the virtual methods with real
// input, painting, alignment, inheritance of font and colour, forms, the
// application loop, timers, popup menus, message boxes and dragging.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "platform/gui/StdCtrlsListBox.h"
#include "platform/gui/TestSupport.h"

namespace {

// A custom control that records what the class library hands it.
class Probe : public TCustomControl {
public:
  explicit Probe(TComponent* owner) : TCustomControl(owner) {
    ControlStyle().Include(csOpaque);
    SetTabStop(true);
  }
  std::vector<std::string> log;
  TColor fill = clLime;
  bool throwOnClick = false;
  bool throwOnPaint = false;

protected:
  void Paint() override {
    if (throwOnPaint) throw Exception("Broken paint");
    Canvas()->Brush()->SetColor(fill);
    Canvas()->FillRect(ClientRect());
    log.push_back("paint");
  }
  void KeyDown(Word& Key, TShiftState Shift) override {
    log.push_back(Format("down %d%s", {int(Key), Shift.Contains(TShiftStateE::ssCtrl) ? AnsiString("+ctrl") : AnsiString()}));
    TCustomControl::KeyDown(Key, Shift);
  }
  void KeyPress(char& Key) override {
    log.push_back(Format("press %d", {int(static_cast<unsigned char>(Key))}));
    TCustomControl::KeyPress(Key);
  }
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    log.push_back(Format("mdown %d %d,%d%s%s", {int(B), X, Y, S.Contains(TShiftStateE::ssDouble) ? AnsiString(" dbl") : AnsiString(),
                                                MouseCapture() ? AnsiString(" cap") : AnsiString()}));
    TCustomControl::MouseDown(B, S, X, Y);
  }
  void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override {
    log.push_back(Format("mup %d %d,%d", {int(B), X, Y}));
    TCustomControl::MouseUp(B, S, X, Y);
  }
  void Click() override {
    log.push_back("click");
    if (throwOnClick) throw Exception("Broken handler");
    TCustomControl::Click();
  }
  void DblClick() override {
    log.push_back("dblclick");
    TCustomControl::DblClick();
  }
};

// A modal window a test runs, named for its trace.
struct Modal {
  const char* what;
  std::function<void()> run;
};

class ControlsTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  static void SetUpTestSuite() {
    Application->Initialize();
    guitest::SetCaretBlinking(false);
  }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    form->SetBorderStyle(bsNone);
    form->SetCaption("Test");
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  Probe* AddProbe(int l, int t, int w, int h) {
    auto* p = new Probe(form);
    p->SetParent(form);
    p->SetBounds(l, t, w, h);
    return p;
  }
  void ShowForm() {
    form->Show();
    guitest::RunUntilIdle();
  }
  // Whether a key typed on the form reaches the probe.
  bool KeyReaches(Probe* p) {
    p->log.clear();
    guitest::Key(form->Handle(), 'A');
    guitest::RunUntilIdle();
    return std::find(p->log.begin(), p->log.end(), "down 65") != p->log.end();
  }
  // A dialog whose one button (returned) ends it with mrOk.
  static Probe* MakeOkDialog(TForm& dlg) {
    dlg.SetBorderStyle(bsNone);
    dlg.SetBounds(100, 100, 200, 100);
    auto* ok = new Probe(&dlg);
    ok->SetParent(&dlg);
    ok->SetBounds(10, 10, 50, 30);
    ok->OnClick = [&dlg](TObject*) { dlg.SetModalResult(mrOk); };
    return ok;
  }
};

TEST_F(ControlsTest, KeysReachKeyDownAndKeyPressOfTheFocusedControl) {
  Probe* p = AddProbe(10, 10, 100, 50);
  ShowForm();
  p->SetFocus();
  guitest::RunUntilIdle();
  p->log.clear();
  guitest::Char(form->Handle(), "ы"_a[0]);
  guitest::Key(form->Handle(), 'C', guitest::Ctrl);
  guitest::RunUntilIdle();
  std::vector<std::string> expected{"down 83", "press 251", "down 67+ctrl", "press 3"};
  EXPECT_EQ(p->log, expected);
  EXPECT_EQ(form->ActiveControl(), p);
}

TEST_F(ControlsTest, AFormWithKeyPreviewSeesKeysFirstAndCanSwallowThem) {
  Probe* p = AddProbe(10, 10, 100, 50);
  ShowForm();
  p->SetFocus();
  form->SetKeyPreview(true);
  std::vector<int> seen;
  form->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    seen.push_back(key);
    if (key == VK_F5) key = 0;
  };
  p->log.clear();
  guitest::Key(form->Handle(), VK_F5);
  guitest::Key(form->Handle(), VK_F6);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{VK_F5, VK_F6}));
  EXPECT_EQ(p->log, (std::vector<std::string>{"down 117"}));
}

TEST_F(ControlsTest, ClicksCaptureTheMouseAndEndInClickAndDoubleClick) {
  Probe* p = AddProbe(10, 10, 100, 50);
  int clicks = 0;
  p->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  p->log.clear();
  guitest::Click(p->Handle(), 5, 6);
  guitest::RunUntilIdle();
  std::vector<std::string> expected{"mdown 0 5,6 cap", "click", "mup 0 5,6"};
  EXPECT_EQ(p->log, expected);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(p->MouseCapture());
  p->log.clear();
  guitest::Click(p->Handle(), 40, 20);  // far from the last click: a new first click
  guitest::DoubleClick(p->Handle(), 40, 20);
  guitest::RunUntilIdle();
  EXPECT_NE(std::find(p->log.begin(), p->log.end(), "dblclick"), p->log.end());
  EXPECT_NE(std::find(p->log.begin(), p->log.end(), "mdown 0 40,20 dbl cap"), p->log.end());
  // A release outside the control is no click.
  p->log.clear();
  guitest::MouseDown(p->Handle(), 5, 5);
  guitest::MouseUp(p->Handle(), 150, 5);
  guitest::RunUntilIdle();
  EXPECT_EQ(std::count(p->log.begin(), p->log.end(), "click"), 0);
}

TEST_F(ControlsTest, PaintDrawsThroughTheCanvasAndCanvasDrawingOutsidePaintShows) {
  Probe* p = AddProbe(10, 10, 100, 50);
  ShowForm();
  auto px = guitest::ClientPixels(p->Handle());
  EXPECT_EQ(px.Count(Rect(0, 0, 100, 50), static_cast<COLORREF>(clLime)), 100 * 50);
  // Form background is the button face.
  auto fpx = guitest::ClientPixels(form->Handle());
  EXPECT_EQ(fpx.At(200, 200), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
  // Drawing at any time shows on the next frame.
  p->Canvas()->Brush()->SetColor(clRed);
  p->Canvas()->FillRect(Rect(0, 0, 10, 10));
  px = guitest::ClientPixels(p->Handle());
  EXPECT_EQ(px.Count(Rect(0, 0, 100, 50), static_cast<COLORREF>(clRed)), 100);
  // Invalidate repaints.
  p->fill = clBlue;
  p->Invalidate();
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(p->Handle());
  EXPECT_EQ(px.Count(Rect(0, 0, 100, 50), static_cast<COLORREF>(clBlue)), 100 * 50);
}

// A graphic control shown paints at once, and one hidden leaves its
// parent's background where it was, with no other repaint asked for.
TEST_F(ControlsTest, AGraphicControlShownOrHiddenIsPaintedOnItsParent) {
  struct Patch : TGraphicControl {
    using TGraphicControl::TGraphicControl;
    void Paint() override {
      Canvas()->Brush()->SetColor(clLime);
      Canvas()->FillRect(ClientRect());
    }
  };
  auto* patch = new Patch(form);
  patch->SetVisible(false);
  patch->SetParent(form);
  patch->SetBounds(20, 30, 60, 40);
  ShowForm();
  const COLORREF face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
  const COLORREF lime = static_cast<COLORREF>(clLime);
  const TRect r = Rect(20, 30, 80, 70);
  EXPECT_EQ(guitest::ClientPixels(form->Handle()).Count(r, face), 60 * 40);
  for (bool shown : {true, false, true}) {
    patch->SetVisible(shown);
    guitest::RunUntilIdle();
    const guitest::Pixels px = guitest::ClientPixels(form->Handle());
    EXPECT_EQ(px.Count(r, shown ? lime : face), 60 * 40) << shown;
    // Nothing beside it changed.
    EXPECT_EQ(px.At(19, 29), face) << shown;
    EXPECT_EQ(px.At(80, 70), face) << shown;
  }
}

TEST_F(ControlsTest, AlignedControlsFollowTheirParentsSize) {
  Probe* top = AddProbe(0, 0, 10, 30);
  top->SetAlign(alTop);
  Probe* left = AddProbe(0, 0, 50, 10);
  left->SetAlign(alLeft);
  Probe* client = AddProbe(0, 0, 10, 10);
  client->SetAlign(alClient);
  ShowForm();
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 30));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 30, 50, 300));
  EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 400, 300));
  form->SetBounds(50, 50, 300, 200);
  guitest::RunUntilIdle();
  EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 300, 200));
  EXPECT_EQ(client->ClientWidth(), 250);
}

// A control that keeps its width within a limit and may refuse any new size.
template <class Base>
class SizeGuard : public Base {
public:
  using Base::Base;
  bool refuse = false;
  int maxWidth = 1000;
  int asked = 0;
  bool CanResize(int& NewWidth, int& NewHeight) override {
    ++asked;
    if (refuse) return false;
    NewWidth = std::min(NewWidth, maxWidth);
    return Base::CanResize(NewWidth, NewHeight);
  }
};

TEST_F(ControlsTest, SetBoundsAsksCanResizeBeforeTheSizeChanges) {
  auto* windowed = new SizeGuard<Probe>(form);
  windowed->SetParent(form);
  auto* graphic = new SizeGuard<TGraphicControl>(form);
  graphic->SetParent(form);
  ShowForm();
  ASSERT_TRUE(windowed->HandleAllocated());
  auto check = [](auto* c, HWND h) {
    SCOPED_TRACE(h ? "windowed" : "graphic");
    auto windowRect = [h] {
      TRect r;
      GetWindowRect(h, &r);
      TPoint tl = r.TopLeft();
      ::ScreenToClient(GetParent(h), &tl);
      return Bounds(tl.X, tl.Y, r.Width(), r.Height());
    };
    c->SetBounds(10, 20, 80, 40);
    EXPECT_EQ(c->BoundsRect(), Bounds(10, 20, 80, 40));
    // The control narrows the size it is given.
    c->maxWidth = 50;
    c->SetBounds(10, 20, 120, 60);
    EXPECT_EQ(c->BoundsRect(), Bounds(10, 20, 50, 60));
    // A refused size stays; the move is still made.
    c->refuse = true;
    c->SetBounds(30, 40, 20, 10);
    EXPECT_EQ(c->BoundsRect(), Bounds(30, 40, 50, 60));
    if (h) {
      EXPECT_EQ(windowRect(), Bounds(30, 40, 50, 60));
    }
    // A move alone does not ask.
    const int asked = c->asked;
    c->SetBounds(35, 45, 50, 60);
    EXPECT_EQ(c->asked, asked);
    EXPECT_EQ(c->BoundsRect(), Bounds(35, 45, 50, 60));
    c->refuse = false;
    c->SetWidth(30);
    EXPECT_EQ(c->Width(), 30);
  };
  check(windowed, windowed->Handle());
  check(graphic, nullptr);
}

TEST_F(ControlsTest, FontAndColourComeFromTheParentUntilSetOwnValues) {
  Probe* p = AddProbe(10, 10, 100, 50);
  form->Font()->SetName("Courier New");
  EXPECT_EQ(p->Font()->Name(), "Courier New");
  EXPECT_TRUE(p->ParentFont());
  p->Font()->SetSize(14);
  EXPECT_FALSE(p->ParentFont());
  form->Font()->SetName("Arial");
  EXPECT_EQ(p->Font()->Name(), "Courier New");
  form->SetColor(clYellow);
  EXPECT_EQ(p->Color(), clYellow);
  p->SetColor(clAqua);
  form->SetColor(clWhite);
  EXPECT_EQ(p->Color(), clAqua);
}

// A paint that fails is shown like any handler's failure and leaves the
// canvas free: no device context left in it, no lock held, and the next
// paint draws.
TEST_F(ControlsTest, AFailedPaintIsShownAndReleasesTheCanvas) {
  Probe* p = AddProbe(10, 10, 100, 50);
  ShowForm();
  AnsiString shown;
  Application->OnException = [&](TObject*, const std::exception& e) { shown = e.what(); };
  p->throwOnPaint = true;
  p->Invalidate();
  guitest::RunUntilIdle();
  Application->OnException = nullptr;
  EXPECT_EQ(shown, "Broken paint");
  EXPECT_FALSE(p->Canvas()->HandleAllocated());
  EXPECT_EQ(p->Canvas()->LockCount(), 0);
  p->throwOnPaint = false;
  p->fill = clRed;
  p->Invalidate();
  guitest::RunUntilIdle();
  EXPECT_EQ(guitest::ClientPixels(p->Handle()).At(50, 25), static_cast<COLORREF>(ColorToRGB(clRed)));
}

TEST_F(ControlsTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  Probe* p = AddProbe(10, 10, 100, 50);
  p->throwOnClick = true;
  ShowForm();
  AnsiString shown;
  Application->OnException = [&](TObject*, const std::exception& e) { shown = e.what(); };
  guitest::Click(p->Handle(), 5, 5);
  guitest::RunUntilIdle();
  EXPECT_EQ(shown, "Broken handler");
  Application->OnException = nullptr;
  // Without a handler, a real message box comes up; Return closes it. (The
  // clicks keep apart, or the second press would be a double click.)
  guitest::Click(p->Handle(), 60, 30);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  p->throwOnClick = false;
  p->log.clear();
  guitest::Click(p->Handle(), 5, 40);
  guitest::RunUntilIdle();
  std::string all;
  for (auto& l : p->log) all += l + ";";
  EXPECT_EQ(std::count(p->log.begin(), p->log.end(), "click"), 1) << all;
}

TEST_F(ControlsTest, MessageBoxAnswersWithTheWindowsNumbers) {
  ShowForm();
  guitest::DialogKey(VK_ESCAPE);
  EXPECT_EQ(MessageBox(form->Handle(), "Save changes?", "Vellumar", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
  guitest::DialogKey(VK_RETURN);
  EXPECT_EQ(MessageBox(form->Handle(), "Really?", "Vellumar", MB_YESNO | MB_DEFBUTTON2), IDNO);
  guitest::DialogKey(VK_RETURN);
  EXPECT_EQ(MessageBox(form->Handle(), "Done", "Vellumar", MB_OK), IDOK);
}

TEST_F(ControlsTest, TimersFireThroughTheLoop) {
  TTimer t(nullptr);
  int ticks = 0;
  t.OnTimer = [&](TObject*) { ++ticks; };
  t.SetInterval(20);
  guitest::RunFor(150);
  EXPECT_GE(ticks, 2);
  t.SetEnabled(false);
  int before = ticks;
  guitest::RunFor(60);
  EXPECT_EQ(ticks, before);
}

TEST_F(ControlsTest, RightClickShowsThePopupMenuAndTheChosenItemRuns) {
  Probe* p = AddProbe(10, 10, 100, 50);
  auto* menu = new TPopupMenu(form);
  std::vector<AnsiString> ran;
  for (const char* c : {"Cu&t", "-", "&Copy", "&Paste"}) {
    auto* it = new TMenuItem(menu);
    it->SetCaption(c);
    it->OnClick = [&ran, it](TObject*) { ran.push_back(it->Caption()); };
    menu->Items()->Add(it);
  }
  menu->Items()->Items(3)->SetEnabled(false);
  p->SetPopupMenu(menu);
  bool popped = false;
  menu->OnPopup = [&](TObject*) { popped = true; };
  ShowForm();
  guitest::Click(p->Handle(), 20, 20, guitest::Button::Right);
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(popped);
  EXPECT_EQ(menu->PopupComponent(), p);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0], "&Copy");
  delete menu;
  EXPECT_EQ(p->PopupMenu(), nullptr);  // freed menus are forgotten
}

// A right click on a windowless control asks its OnContextPopup with its own
// point and shows its popup menu, as a windowed control's does; without one
// of its own, the parent's menu shows; a handled OnContextPopup shows none.
TEST_F(ControlsTest, RightClickOnAWindowlessControlShowsItsPopupMenu) {
  auto* image = new TImage(form);
  image->SetParent(form);
  image->SetBounds(10, 10, 100, 50);
  std::vector<TComponent*> shown;
  auto makeMenu = [&] {
    auto* menu = new TPopupMenu(form);
    auto* it = new TMenuItem(menu);
    it->SetCaption("&Open");
    menu->Items()->Add(it);
    menu->OnPopup = [&shown, menu](TObject*) { shown.push_back(menu->PopupComponent()); };
    return menu;
  };
  TPopupMenu* own = makeMenu();
  TPopupMenu* parents = makeMenu();
  form->SetPopupMenu(parents);
  image->SetPopupMenu(own);
  TPoint asked{-100, -100};
  bool handle = false;
  image->OnContextPopup = [&](TObject*, TPoint p, bool& handled) {
    asked = p;
    handled = handle;
  };
  ShowForm();
  auto rightClick = [&](int x, int y, bool menuExpected) {
    shown.clear();
    guitest::Click(form->Handle(), x, y, guitest::Button::Right);
    if (menuExpected) guitest::DialogKey(VK_ESCAPE);
    guitest::RunUntilIdle();
  };
  rightClick(30, 25, true);
  EXPECT_EQ(asked.X, 20);
  EXPECT_EQ(asked.Y, 15);
  EXPECT_EQ(shown, std::vector<TComponent*>{image});
  EXPECT_EQ(own->PopupComponent(), image);
  handle = true;
  rightClick(30, 25, false);
  EXPECT_TRUE(shown.empty());
  handle = false;
  image->SetPopupMenu(nullptr);
  rightClick(30, 25, true);
  EXPECT_EQ(shown, std::vector<TComponent*>{form});
  // Beside it: the form's own.
  image->SetPopupMenu(own);
  asked = {-100, -100};
  rightClick(200, 150, true);
  EXPECT_EQ(shown, std::vector<TComponent*>{form});
  EXPECT_EQ(asked.X, -100);
}

TEST_F(ControlsTest, DragManagerCarriesTheSourceToTheTarget) {
  Probe* a = AddProbe(10, 10, 100, 50);
  Probe* b = AddProbe(200, 10, 100, 50);
  a->SetDragMode(dmAutomatic);
  TObject* overSource = nullptr;
  std::vector<TDragState> states;
  b->OnDragOver = [&](TObject*, TObject* src, int, int, TDragState st, bool& accept) {
    overSource = src;
    states.push_back(st);
    accept = true;
  };
  TObject* dropped = nullptr;
  TPoint at;
  b->OnDragDrop = [&](TObject*, TObject* src, int x, int y) {
    dropped = src;
    at = {x, y};
  };
  TObject* endTarget = nullptr;
  a->OnEndDrag = [&](TObject*, TObject* target, int, int) { endTarget = target; };
  ShowForm();
  // From a to b in form coordinates.
  guitest::Drag(form->Handle(), {20, 20}, {230, 30}, 6);
  EXPECT_EQ(overSource, a);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), dsDragEnter);
  EXPECT_EQ(dropped, a);
  EXPECT_EQ(at, Point(30, 20));
  EXPECT_EQ(endTarget, b);
  EXPECT_FALSE(IsDragging());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsTest, DuringADragCtrlAsksTheTargetAgainAndEscapeCancels) {
  Probe* a = AddProbe(10, 10, 100, 50);
  Probe* b = AddProbe(200, 10, 100, 50);
  a->SetDragMode(dmAutomatic);
  std::vector<TCursor> cursors;
  b->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& accept) {
    accept = true;
    a->SetDragCursor(GetKeyState(VK_CONTROL) < 0 ? crMultiDrag : crDrag);
    cursors.push_back(a->DragCursor());
  };
  bool dropped = false;
  b->OnDragDrop = [&](TObject*, TObject*, int, int) { dropped = true; };
  ShowForm();
  a->SetFocus();
  guitest::MouseDown(form->Handle(), 20, 20);
  guitest::MouseMove(form->Handle(), 120, 25);
  guitest::MouseMove(form->Handle(), 230, 30);
  guitest::KeyDown(form->Handle(), VK_CONTROL, guitest::Ctrl);
  guitest::RunUntilIdle();
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(cursors.back(), crMultiDrag);
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_MULTIDRAG));
  guitest::KeyUp(form->Handle(), VK_CONTROL);
  guitest::Key(form->Handle(), VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_FALSE(IsDragging());
  guitest::MouseUp(form->Handle(), 230, 30);
  guitest::RunUntilIdle();
  EXPECT_FALSE(dropped);
}

TEST_F(ControlsTest, ScreenKnowsMonitorsWorkAreaAndFonts) {
  EXPECT_GE(Screen->MonitorCount(), 1);
  TMonitor m = Screen->Monitors(0);
  EXPECT_GT(m.Width(), 0);
  EXPECT_TRUE(PtInRect(m.BoundsRect, m.WorkareaRect.TopLeft()));
  EXPECT_EQ(Screen->MonitorFromPoint({m.Left() + 1, m.Top() + 1}).MonitorNum, 0);
  EXPECT_GE(Screen->Fonts()->IndexOf("Liberation Mono"), 0);
  EXPECT_EQ(Screen->PixelsPerInch(), 96);
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_WAIT));
  Screen->SetCursor(crDefault);
}

TEST_F(ControlsTest, ModalFormRunsItsOwnLoopAndReturnsTheResult) {
  ShowForm();
  TForm dlg(nullptr);
  Probe* ok = MakeOkDialog(dlg);
  bool ownerEnabledDuring = true;
  dlg.OnShow = [&](TObject*) {
    ownerEnabledDuring = IsWindowEnabled(form->Handle());
  };
  guitest::Click(ok->Handle(), 5, 5);
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_FALSE(dlg.Visible());
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  EXPECT_FALSE(ownerEnabledDuring);  // the other form waited
}

TEST_F(ControlsTest, ControlsFreedInAnyOrderTakeTheirWindowsAlong) {
  Probe* a = AddProbe(10, 10, 100, 50);
  ShowForm();
  HWND ha = a->Handle();
  delete a;  // straight away, while the form lives
  EXPECT_FALSE(IsWindow(ha));
  EXPECT_EQ(form->ControlCount(), 0);
  // A panel with a grandchild: freeing the panel frees both windows.
  auto* panel = new TCustomControl(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 200, 100);
  auto* inner = new Probe(form);
  inner->SetParent(panel);
  inner->SetBounds(5, 5, 20, 20);
  HWND hi = inner->Handle();
  HWND hp = panel->Handle();
  delete panel;
  EXPECT_FALSE(IsWindow(hp));
  EXPECT_FALSE(IsWindow(hi));
  EXPECT_EQ(form->FindComponent(""), nullptr);
  guitest::RunUntilIdle();
}

// A form freed with common controls on it: each window below it, inner parts
// and a label being edited included, is told it goes (WM_NCDESTROY, children
// first), so its class keeps nothing under the handle, and a new control
// starts afresh.
TEST_F(ControlsTest, AFormFreedLeavesNoStateOfItsWindowsBehind) {
  auto place = [](auto* c, TWinControl* parent, TRect r) {
    c->SetParent(parent);
    c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    return c;
  };
  auto* panel = place(new TPanel(form), form, {0, 0, 400, 300});
  auto* tree = place(new TTreeView(form), panel, {5, 5, 125, 125});
  TTreeNode* node = tree->Items()->Add(nullptr, "node");
  tree->Items()->AddChild(node, "child");
  auto* list = place(new TListView(form), form, {130, 5, 280, 125});
  list->SetViewStyle(TViewStyle::vsReport);
  list->Columns()->Add()->SetCaption("Name");
  list->Items()->Add()->SetCaption("item");
  auto* edit = place(new TEdit(form), form, {5, 130, 105, 152});
  auto* combo = place(new TComboBox(form), panel, {110, 130, 210, 152});
  combo->Items()->Add("one");
  auto* box = place(new TListBox(form), form, {220, 130, 320, 210});
  box->Items()->Add("one");
  ShowForm();
  tree->SetFocus();
  tree->SetSelected(node);
  ASSERT_TRUE(node->EditText());
  guitest::RunUntilIdle();
  std::vector<HWND> windows{tree->Handle(), list->Handle(), edit->Handle(), combo->Handle(), box->Handle()};
  for (HWND parent : {tree->Handle(), list->Handle(), combo->Handle()})
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) windows.push_back(c);
  ASSERT_EQ(windows.size(), 8u) << "the label edit, the header and the combo's edit part";
  for (HWND w : windows) ASSERT_TRUE(guitest::WindowStateKept(w));
  // The last messages, in the order they reach the windows.
  std::vector<std::pair<HWND, UINT>> seen;
  HHOOK hook = SetWindowsHookEx(
      WH_CALLWNDPROC,
      [&](int code, WPARAM w, LPARAM l) {
        auto* m = reinterpret_cast<CWPSTRUCT*>(l);
        if (m->message == WM_DESTROY || m->message == WM_NCDESTROY) seen.emplace_back(m->hwnd, m->message);
        return CallNextHookEx(nullptr, code, w, l);
      },
      nullptr, 0);
  const HWND formWindow = form->Handle();
  const HWND panelWindow = panel->Handle();
  delete form;
  form = nullptr;
  UnhookWindowsHookEx(hook);
  for (HWND w : windows) EXPECT_FALSE(guitest::WindowStateKept(w));
  auto at = [&](HWND h, UINT msg) {
    return std::find(seen.begin(), seen.end(), std::make_pair(h, msg)) - seen.begin();
  };
  const auto panelGone = at(panelWindow, WM_NCDESTROY);
  for (HWND w : windows) {
    EXPECT_LT(at(w, WM_DESTROY), at(w, WM_NCDESTROY));
    EXPECT_LT(at(formWindow, WM_DESTROY), at(w, WM_DESTROY));
    EXPECT_LT(at(w, WM_NCDESTROY), at(formWindow, WM_NCDESTROY));
  }
  // The tree and the combo box are the panel's: they go before it.
  EXPECT_LT(panelGone, static_cast<std::ptrdiff_t>(seen.size()));
  EXPECT_LT(at(windows[0], WM_NCDESTROY), panelGone);
  EXPECT_LT(at(windows[3], WM_NCDESTROY), panelGone);
  // A new form with the same controls starts with empty ones.
  form = new TForm(nullptr);
  form->SetBounds(50, 50, 400, 300);
  auto* again = place(new TTreeView(form), form, {0, 0, 100, 100});
  auto* list2 = place(new TListView(form), form, {100, 0, 200, 100});
  ShowForm();
  EXPECT_EQ(SendMessage(again->Handle(), TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(list2->Handle(), LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ControlsTest, AMessageBoxEndsTheMouseCapture) {
  Probe* p = AddProbe(10, 10, 100, 50);
  ShowForm();
  p->SetMouseCapture(true);
  ASSERT_TRUE(p->MouseCapture());
  guitest::DialogKey(VK_RETURN);
  MessageBox(form->Handle(), "x", "y", MB_OK);
  EXPECT_FALSE(p->MouseCapture());
}

TEST_F(ControlsTest, AfterAModalBoxOrFormTheControlThatHadTheFocusHasItAgain) {
  AddProbe(10, 10, 100, 50);
  Probe* second = AddProbe(10, 70, 100, 50);
  ShowForm();
  TForm dlg(nullptr);
  Probe* ok = MakeOkDialog(dlg);
  const std::vector<Modal> modals = {
      {"a message box",
       [&] {
         guitest::AnswerBox(VK_RETURN);
         EXPECT_EQ(MessageBox(form->Handle(), "Text", "Caption", MB_OK), IDOK);
       }},
      {"a message dialog",
       [&] {
         guitest::AnswerBox(VK_ESCAPE);
         EXPECT_EQ(MessageDlg("Save?", mtConfirmation, mbYesNoCancel), mrCancel);
       }},
      {"a modal form",
       [&] {
         guitest::Click(ok->Handle(), 5, 5);
         EXPECT_EQ(dlg.ShowModal(), mrOk);
       }},
  };
  for (const Modal& m : modals) {
    SCOPED_TRACE(m.what);
    second->SetFocus();
    guitest::RunUntilIdle();
    ASSERT_EQ(GetFocus(), second->Handle());
    m.run();
    guitest::RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    EXPECT_EQ(GetFocus(), second->Handle());
    EXPECT_TRUE(KeyReaches(second)) << "the keys go there again";
  }
}

// A control of the form focused while a modal window runs (its form
// waiting, disabled), with the form brought to the front meanwhile: the
// modal window keeps the front and the keys, and once it ends the control
// has the focus, whether the form was active under the modal window or a
// window it owns was, and freed, gave the activation back to the form, and
// also when the form is activated already while the modal form hides.
TEST_F(ControlsTest, AControlFocusedUnderAModalWindowHasTheFocusAfterIt) {
  Probe* first = AddProbe(10, 10, 100, 50);
  Probe* second = AddProbe(10, 70, 100, 50);
  ShowForm();
  TForm dlg(nullptr);
  Probe* ok = MakeOkDialog(dlg);
  // A dialog of the form's own, framed, with a default button.
  TForm framed(form);
  framed.SetBorderStyle(bsDialog);
  framed.SetBounds(120, 120, 200, 100);
  auto* okButton = new TButton(&framed);
  okButton->SetParent(&framed);
  okButton->SetBounds(10, 10, 75, 25);
  okButton->SetModalResult(mrOk);
  okButton->SetDefault(true);
  // As it goes, the form under it takes the activation (as the desktop may
  // give it while the dialog is still hiding).
  framed.OnHide = [&](TObject*) { SetActiveWindow(form->Handle()); };
  int clickX = 5;
  // Focused while the modal window runs.
  auto meanwhile = [&] {
    guitest::Then([&] {
      second->SetFocus();
      SetForegroundWindow(form->Handle());
    });
  };
  const std::vector<Modal> modals = {
      {"a message box",
       [&] {
         meanwhile();
         // "No" by the keys: the box still takes them.
         guitest::AnswerBox(VK_TAB);
         guitest::AnswerBox(VK_RETURN);
         EXPECT_EQ(MessageBox(form->Handle(), "Text", "Caption", MB_YESNO), IDNO);
       }},
      {"a modal form",
       [&] {
         meanwhile();
         HWND during = nullptr;
         guitest::Then([&] { during = GetActiveWindow(); });
         // Apart from the last click: not a double click.
         clickX = clickX == 5 ? 25 : 5;
         guitest::Click(ok->Handle(), clickX, 5);
         EXPECT_EQ(dlg.ShowModal(), mrOk);
         EXPECT_EQ(during, dlg.Handle());
       }},
      {"a framed modal form of its own closed by Enter on its default button",
       [&] {
         meanwhile();
         guitest::Then([&] { guitest::Key(framed.Handle(), VK_RETURN); });
         EXPECT_EQ(framed.ShowModal(), mrOk);
       }},
  };
  for (const bool owned : {false, true}) {
    for (const Modal& m : modals) {
      SCOPED_TRACE(std::string(m.what) + (owned ? " over a window the form owns" : " over the form"));
      first->SetFocus();
      guitest::RunUntilIdle();
      ASSERT_EQ(GetFocus(), first->Handle());
      std::unique_ptr<TForm> tool;
      if (owned) {
        tool = std::make_unique<TForm>(nullptr);
        tool->SetParentWindow(form->Handle());
        tool->SetBorderStyle(bsNone);
        tool->SetBounds(300, 300, 80, 60);
        tool->Show();
        guitest::RunUntilIdle();
        ASSERT_EQ(GetActiveWindow(), tool->Handle());
      }
      m.run();
      guitest::RunUntilIdle();
      if (tool) {
        EXPECT_EQ(GetActiveWindow(), tool->Handle());
        tool.reset();
        guitest::RunUntilIdle();
      }
      EXPECT_EQ(GetActiveWindow(), form->Handle());
      EXPECT_EQ(GetFocus(), second->Handle());
      first->log.clear();
      EXPECT_TRUE(KeyReaches(second)) << "the keys go there";
      EXPECT_EQ(std::count(first->log.begin(), first->log.end(), "down 65"), 0);
    }
  }
}

TEST_F(ControlsTest, ClosingTheApplicationsWindowClosesTheMainFormAndKeepsTheWindow) {
  const HWND app = Application->Handle();
  MSG m;
  // Without a main form nothing ends.
  SendMessage(app, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(app));
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  TTimer t(nullptr);
  int ticks = 0;
  t.OnTimer = [&](TObject*) { ++ticks; };
  t.SetInterval(20);
  guitest::RunFor(100);
  EXPECT_GE(ticks, 1);
  t.SetEnabled(false);
  // With one, it is the main form's closing, which its handler may refuse.
  Application->SetMainForm(form);
  int asked = 0;
  form->OnClose = [&](TObject*, TCloseAction& a) {
    ++asked;
    a = caNone;
  };
  SendMessage(app, WM_CLOSE, 0, 0);
  Application->SetMainForm(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(IsWindow(app));
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(ControlsTest, ClosingTheMainFormEndsRun) {
  auto* main = new TForm(Application);
  main->SetBorderStyle(bsNone);
  Application->SetMainForm(main);
  bool closed = false;
  main->OnClose = [&](TObject*, TCloseAction& a) {
    closed = true;
    EXPECT_EQ(a, caFree);
  };
  main->OnShow = [&](TObject*) { PostMessage(main->Handle(), WM_CLOSE, 0, 0); };
  Application->Run();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Application->Terminated());
  Application->SetMainForm(nullptr);
  delete main;
}

}  // namespace
