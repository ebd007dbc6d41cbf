// Themed lists: painting a list viewer and scrolling it by a row in lists of
// 1,000 and 100,000 lines showing 8 or 32 rows (the cost should follow the
// rows shown, not the lines), and completing typed text against 5,000 lines
// as each key does.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "themes/Skin.h"
#include "themes/SkinExtItems.h"
#include "themes/SkinLists.h"
#include "themes/SkinThemes.h"

namespace {

// Times themed list work by building a real toolbar on a dock, finding the list's viewer in it and
// painting that viewer straight into an off-screen bitmap. Each benchmark calls Start first, whose
// static local sets up the application, skin and theme just once per process. The two painting
// benchmarks share ListBar and differ in whether the top row moves between paints; the completion
// benchmark needs no form.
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

struct ListBar {
  ListBar(int lines, int rows) {
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, 400, 40 + 20 * rows);
    auto* dock = new TSkinDock(form);
    dock->SetPosition(dpTop);
    dock->SetParent(form);
    auto* bar = new TSkinToolbar(form);
    list = new TSkinStringList(form);
    list->SetMaxVisibleItems(rows);
    list->Lines()->BeginUpdate();
    for (int i = 0; i < lines; ++i) list->Lines()->Add(AnsiToWide("Line number " + std::to_string(i)));
    list->Lines()->EndUpdate();
    bar->Items()->Add(list);
    bar->SetParent(dock);
    form->Show();
    Application->ProcessMessages();
    // The lookup comes after the list is in the toolbar, the form is shown and messages have run;
    // the viewer's bounds then size the bitmap.
    viewer = dynamic_cast<TSkinCustomListViewer*>(bar->View()->Find(list));
    bitmap.SetSize(viewer->BoundsRect.Width(), viewer->BoundsRect.Height());
  }
  ~ListBar() {
    delete form;
    Application->ProcessMessages();
  }
  void Paint() {
    // The rectangle starts at 0, 0 and not at the viewer's place in the bar, because the bitmap is
    // only as large as the viewer.
    viewer->Paint(bitmap.Canvas(), TRect{0, 0, viewer->BoundsRect.Width(), viewer->BoundsRect.Height()}, false,
                  false, false);
  }
  TForm* form;
  TSkinStringList* list;
  TSkinCustomListViewer* viewer;
  TBitmap bitmap;
};

void ListPaint(benchmark::State& state) {
  Start();
  ListBar b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  b.viewer->SetTopIndex(static_cast<int>(state.range(0)) / 2);
  for (auto _ : state) b.Paint();
  state.SetLabel(std::to_string(state.range(0)) + " lines, " + std::to_string(state.range(1)) + " rows");
}
BENCHMARK(ListPaint)->Args({1000, 8})->Args({100000, 8})->Args({1000, 32})->Args({100000, 32});

void ListScrollByRow(benchmark::State& state) {
  Start();
  ListBar b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int last = static_cast<int>(state.range(0)) - static_cast<int>(state.range(1));
  int top = 0;
  for (auto _ : state) {
    top = top >= last ? 0 : top + 1;
    b.viewer->SetTopIndex(top);
    b.Paint();
  }
  state.SetLabel(std::to_string(state.range(0)) + " lines, " + std::to_string(state.range(1)) + " rows");
}
BENCHMARK(ListScrollByRow)->Args({1000, 8})->Args({100000, 8})->Args({1000, 32})->Args({100000, 32});

void CompletionPerKey(benchmark::State& state) {
  Start();
  TSkinComboBoxItem combo(nullptr);
  combo.Lines()->BeginUpdate();
  // 7919 and 5000 share no factor, so each number from 0 to 4999 occurs once, out of order: 0,
  // 2919, 838 and so on.
  for (int i = 0; i < 5000; ++i) combo.Lines()->Add(AnsiToWide("Font face " + std::to_string(i * 7919 % 5000)));
  combo.Lines()->EndUpdate();
  const WideString typed[] = {u"f", u"fo", u"font f", u"font face 49", u"font face 4999", u"x"};
  size_t k = 0;
  for (auto _ : state) {
    // A fresh copy each pass keeps the typed samples unchanged whatever the call does to its
    // argument.
    WideString text = typed[k++ % 6];
    benchmark::DoNotOptimize(combo.AutoCompleteText(text));
  }
  state.SetLabel("5,000 lines");
}
BENCHMARK(CompletionPerKey);

}  // namespace
