// The cost of painting and of scrolling a page in a tree view and in a
// report list of 100 and of 100,000 entries. The tree holds folders of 99
// open children each; the list three columns whose texts, like the tree's
// images, are asked for at paint time. Only the rows in view are painted
// and a page is stepped from the row shown first, so both sizes should
// cost about the same (the work grows with the rows shown).

#include <benchmark/benchmark.h>

#include "platform/core/SysUtils.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

#include "bench/GuiBenchSupport.h"

namespace {

struct Fixture {
  TForm* form;
  TTreeView* tree;
  TListView* list;

  explicit Fixture(int n) {
    Application->Initialize();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 800, 480);
    tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 300, 400);
    list = new TListView(form);
    list->SetParent(form);
    list->SetBounds(330, 10, 400, 400);
    list->SetViewStyle(TViewStyle::vsReport);
    for (const char* c : {"Name", "Size", "Type"}) list->Columns()->Add()->SetCaption(c);
    tree->Items()->BeginUpdate();
    TTreeNode* middle = nullptr;
    for (int i = 0; i < n; i += 100) {
      TTreeNode* folder = tree->Items()->Add(nullptr, Format("Folder %6d", {i}));
      for (int k = 1; k < 100 && i + k < n; ++k) {
        TTreeNode* leaf = tree->Items()->AddChild(folder, Format("Entry %6d of the tree", {i + k}));
        if (i + k == n / 2) middle = leaf;
      }
      folder->Expand(false);
    }
    tree->Items()->EndUpdate();
    list->Items()->BeginUpdate();
    for (int i = 0; i < n; ++i) {
      TListItem* it = list->Items()->Add();
      it->SetCaption(Format("Entry %6d of the list", {i}));
      it->SubItems()->Add(Format("%d", {i * 7}));
      it->SubItems()->Add("text");
    }
    list->Items()->EndUpdate();
    form->Show();
    // Both start in the middle.
    if (middle) middle->SetSelected(true);
    list->SetSelected(list->Items()->Item(n / 2));
    list->Items()->Item(n / 2)->MakeVisible(false);
    guitest::RunUntilIdle();
  }
  ~Fixture() { delete form; }
};

Fixture& Get(int n) { return guibench::Kept<Fixture>(n); }

using guibench::PageDownAndUp;

void Repaint(benchmark::State& state, TWinControl* c) {
  for (auto _ : state) {
    c->Invalidate();
    guitest::RunUntilIdle();
  }
}

void BM_TreeViewPaint(benchmark::State& state) { Repaint(state, Get(static_cast<int>(state.range(0))).tree); }
BENCHMARK(BM_TreeViewPaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TreeViewPageDownAndUp(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  f.tree->SetFocus();
  guitest::RunUntilIdle();
  PageDownAndUp(state, f.tree->Handle());
}
BENCHMARK(BM_TreeViewPageDownAndUp)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ReportListPaint(benchmark::State& state) { Repaint(state, Get(static_cast<int>(state.range(0))).list); }
BENCHMARK(BM_ReportListPaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ReportListPageDownAndUp(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  f.list->SetFocus();
  guitest::RunUntilIdle();
  PageDownAndUp(state, f.list->Handle());
}
BENCHMARK(BM_ReportListPageDownAndUp)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
