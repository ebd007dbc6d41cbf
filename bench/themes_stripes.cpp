// The "Stripes" theme: repainting one hot item of a themed toolbar on a dock
// 200 and 2,000 pixels wide (the stripes are drawn over what the item's
// repaint can show, so both should cost the same), and a switch between
// the two themes with ten toolbars on the form (each re-measures and
// repaints).

#include <benchmark/benchmark.h>

#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Windows.h"
#include "themes/Skin.h"
#include "themes/SkinThemes.h"

namespace {

void Start() {
  static bool started = [] {
    Application->Initialize();
    StartSkinThemes();
    StartSkin();
    SelectThemeByName("Stripes");
    return true;
  }();
  (void)started;
}

struct Bars {
  explicit Bars(int width, int count) {
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, width, 60 + 30 * count);
    auto* dock = new TSkinDock(form);
    dock->SetPosition(dpTop);
    dock->SetParent(form);
    for (int i = 0; i < count; ++i) {
      auto* bar = new TSkinToolbar(form);
      bar->SetDockRow(i);
      bar->SetFullSize(true);
      for (const char16_t* c : {u"&New", u"&Open", u"&Save", u"&Find", u"&Replace"}) {
        auto* item = new TSkinItem(form);
        item->SetCaption(c);
        bar->Items()->Add(item);
      }
      bar->SetParent(dock);
      bars.push_back(bar);
    }
    form->Show();
    Application->ProcessMessages();
  }
  ~Bars() {
    delete form;
    Application->ProcessMessages();
  }
  TForm* form;
  std::vector<TSkinToolbar*> bars;
};

void HotItemRepaint(benchmark::State& state) {
  Start();
  Bars b(static_cast<int>(state.range(0)), 1);
  TSkinToolbar* bar = b.bars[0];
  TBarView* view = bar->View();
  TBarItemViewer* viewer = view->Find(bar->Items()->GetItem(1));
  view->SetSelected(viewer);
  HDC dc = GetDC(bar->Handle());
  TCanvas canvas;
  canvas.SetHandle(dc);
  for (auto _ : state) view->DrawItem(&canvas, viewer, true);
  canvas.SetHandle(nullptr);
  ReleaseDC(bar->Handle(), dc);
  state.counters["bar px"] = bar->Width();
}
BENCHMARK(HotItemRepaint)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void ThemeSwitchTenToolbars(benchmark::State& state) {
  Start();
  Bars b(800, 10);
  bool stripes = true;
  for (auto _ : state) {
    stripes = !stripes;
    SelectThemeByName(stripes ? "Stripes" : "Default");
    Application->ProcessMessages();
  }
  SelectThemeByName("Stripes");
}
BENCHMARK(ThemeSwitchTenToolbars)->Unit(benchmark::kMillisecond);

}  // namespace
