// Views of the toolbar framework: the layout and the full paint of a
// toolbar of 40 buttons, and of a popup menu of 300 items held to a
// screen's height (only the items shown are painted).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarAnim.h"
#include "toolbars/BarItem.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

struct Views {
  TComponent owner{nullptr};
  TBarRootItem* toolbarRoot = new TBarRootItem(&owner);
  TBarRootItem* menuRoot = new TBarRootItem(&owner);
  std::unique_ptr<TBarView> toolbar, menu;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(1400, 800);
  TCanvas canvas;

  Views() {
    SelectObject(dc, bmp);
    canvas.SetHandle(dc);
    for (int i = 0; i < 40; ++i) {
      TBarCustomItem* item = i % 8 == 7 ? new TBarSeparatorItem(&owner) : new TBarCustomItem(&owner);
      item->SetCaption(AnsiToWide("&Button " + std::to_string(i)));
      if (i % 5 == 0) item->SetChecked(true);
      toolbarRoot->Add(item);
    }
    for (int i = 0; i < 300; ++i) {
      TBarCustomItem* item = i % 10 == 9 ? new TBarSeparatorItem(&owner) : new TBarCustomItem(&owner);
      item->SetCaption(AnsiToWide("Menu &item " + std::to_string(i)));
      if (i % 3 == 0) item->SetShortCut(static_cast<TShortCut>(scCtrl | ('A' + i % 26)));
      if (i % 7 == 0) item->SetEnabled(false);
      menuRoot->Add(item);
    }
    toolbar = std::make_unique<TBarView>(nullptr, nullptr, toolbarRoot, nullptr, true, false, true);
    menu = std::make_unique<TBarView>(nullptr, nullptr, menuRoot, nullptr, false, false, false);
    menu->MaxHeight = 768;
  }
  ~Views() {
    toolbar.reset();
    menu.reset();
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
};

Views& TheViews() {
  static Views v;
  return v;
}

void BM_ToolbarLayout40(benchmark::State& state) {
  Views& v = TheViews();
  for (auto _ : state) {
    v.toolbar->InvalidatePositions();
    benchmark::DoNotOptimize(v.toolbar->UpdatePositions());
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_ToolbarLayout40);

void BM_ToolbarPaint40(benchmark::State& state) {
  Views& v = TheViews();
  v.toolbar->ValidatePositions();
  for (auto _ : state) v.toolbar->DrawSubitems(&v.canvas);
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_ToolbarPaint40);

void BM_PopupLayout300(benchmark::State& state) {
  Views& v = TheViews();
  for (auto _ : state) {
    v.menu->InvalidatePositions();
    benchmark::DoNotOptimize(v.menu->UpdatePositions());
  }
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_PopupLayout300);

// Only the items that fit in the screen's height are painted.
void BM_PopupPaint300(benchmark::State& state) {
  Views& v = TheViews();
  v.menu->ValidatePositions();
  int shown = 0;
  for (int i = 0; i < v.menu->ViewerCount(); ++i) shown += v.menu->Viewers(i)->Show ? 1 : 0;
  for (auto _ : state) v.menu->DrawSubitems(&v.canvas);
  state.counters["shown"] = shown;
  state.SetItemsProcessed(state.iterations() * shown);
}
BENCHMARK(BM_PopupPaint300);

// One step of a sliding popup: the window's region moved and the captured
// picture copied once, for a popup of 10 and of 40 items (the items are
// not painted again). The worker that paces the steps runs meanwhile; an
// animation that ends is started again outside the timing.
void BM_PopupSlideStep(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  TComponent owner(nullptr);
  auto* root = new TBarRootItem(&owner);
  for (int i = 0; i < items; ++i) {
    auto* item = new TBarCustomItem(&owner);
    item->SetCaption(AnsiToWide("Menu &item " + std::to_string(i)));
    root->Add(item);
  }
  SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
  std::unique_ptr<TBarPopupWindow> w(TBarPopupWindow::CreatePopupWindow<TBarPopupWindow>(nullptr, nullptr, root, false));
  w->View()->UpdatePositions();
  w->SetBounds(100, 100, w->Width(), w->Height());
  w->SetVisible(true);
  static LPARAM started = 0;  // the thread's animations, numbered from 1
  TMessage step{WM_BARANIMSTEP, 0, 0, 0};
  auto start = [&] {
    StartPopupAnimation(w->Handle(), false, {badDown});
    step.LParam = ++started;
  };
  start();
  for (auto _ : state) {
    if (!IsPopupAnimating(w->Handle())) {
      state.PauseTiming();
      start();
      state.ResumeTiming();
    }
    ProcessPopupAnimationStep(step);
  }
  StopPopupAnimation();
  state.counters["height"] = w->Height();
  SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
}
BENCHMARK(BM_PopupSlideStep)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

// The menu loop's cost per message with three popups open (File, Recent,
// More) against a plain peek and dispatch of the same messages: each
// iteration enters the loop from the keyboard, opens the three levels,
// then the loop takes N posted messages for a window of its own and a
// cancel-mode that ends it. N = 0 gives the cost of entering and leaving;
// the difference to N = 1,000, divided by 1,000, is the cost per message.
class MenuStrip : public TCustomControl {
public:
  MenuStrip(TComponent* owner, TBarCustomItem* root) : TCustomControl(owner), root_(root) {}
  ~MenuStrip() override { view.reset(); }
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

class SubmenuItem : public TBarCustomItem {
public:
  explicit SubmenuItem(TComponent* owner) : TBarCustomItem(owner) { SetItemStyle(ItemStyle() + isSubmenu); }
};

struct LoopFixture {
  TComponent owner{nullptr};
  std::unique_ptr<TForm> form;
  MenuStrip* strip = nullptr;
  TBarCustomItem* file = nullptr;
  HWND sink = nullptr;
  LoopFixture() {
    Application->Initialize();
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
    auto* root = new TBarRootItem(&owner);
    file = Submenu(root, "&File");
    TBarCustomItem* level = file;
    for (const char* name : {"&Recent", "&More"}) {
      TBarCustomItem* next = Submenu(level, name);
      for (int i = 0; i < 12; ++i) Plain(level, "Item " + std::to_string(i));
      level = next;
    }
    for (int i = 0; i < 12; ++i) Plain(level, "Item " + std::to_string(i));
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 400, 300);
    strip = new MenuStrip(form.get(), root);
    strip->SetParent(form.get());
    strip->Build();
    form->Show();
    guitest::RunUntilIdle();
    sink = AllocateHWnd([](TMessage& m) { m.Result = 0; });
  }
  ~LoopFixture() {
    DeallocateHWnd(sink);
    form.reset();
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  }
  TBarCustomItem* Submenu(TBarCustomItem* parent, const char* caption) {
    auto* i = new SubmenuItem(&owner);
    i->SetCaption(AnsiToWide(caption));
    parent->Add(i);
    return i;
  }
  void Plain(TBarCustomItem* parent, const std::string& caption) {
    auto* i = new TBarCustomItem(&owner);
    i->SetCaption(AnsiToWide(caption));
    parent->Add(i);
  }
};

void BM_MenuLoopPerMessage(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LoopFixture f;
  TBarView* bar = f.strip->view.get();
  const HWND formWnd = f.form->Handle();
  const HWND stripWnd = f.strip->Handle();
  int depth = 0;
  for (auto _ : state) {
    guitest::Key(formWnd, VK_RIGHT);
    guitest::Key(formWnd, VK_RIGHT);
    guitest::Then([&] {
      depth = 0;
      for (TBarView* v = bar->OpenViewerView; v; v = v->OpenViewerView) ++depth;
      for (int i = 0; i < n; ++i) PostMessage(f.sink, WM_APP + 1, i, 0);
      PostMessage(stripWnd, WM_CANCELMODE, 0, 0);
    });
    bar->EnterModalLoop({bmoKeyboard, bmoExecute}, bar->Find(f.file));
  }
  if (depth != 3) state.SkipWithError("three popups were not open");
  state.counters["messages"] = n;
}
BENCHMARK(BM_MenuLoopPerMessage)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PlainDispatch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  HWND sink = AllocateHWnd([](TMessage& m) { m.Result = 0; });
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) PostMessage(sink, WM_APP + 1, i, 0);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  DeallocateHWnd(sink);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainDispatch)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
