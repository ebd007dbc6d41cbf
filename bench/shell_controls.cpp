// The shell tree and list over folders of many entries.
// - The tree: Refresh after one folder made and removed below an expanded
//   folder of 5,000 folders, against filling the tree afresh (FillTree and
//   the folder opened again). The refresh should cost a fraction of the
//   fill, and the rows painted again (rows_asked: their images asked) are
//   the rows from the change down only: the folder lands in the first row
//   below "many" (where=0), in the middle of the rows in view (1) or below
//   them (2, none painted).
// - The list: filling a folder of 200 and of 20,000 entries and painting
//   it (per entry within 1.5x of each other; the details and images are
//   asked for the rows in view only: rows_asked), and Refresh after one new
//   file in 20,000 against a fresh fill.
// - The baseline: reading the same folder's names with readdir, as `ls -f`
//   does, per entry.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "shell/UiShellList.h"
#include "shell/UiShellTree.h"

#include "bench/GuiBenchSupport.h"
#include "bench/ShellBench.h"

namespace {

const std::string& Root() {
  static std::string root = [] {
    char tmpl[] = "/tmp/vellumar-bench-shellctl-XXXXXX";
    std::string r = ::mkdtemp(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Root(), ec);
    });
    return r;
  }();
  return root;
}

// <n> folders in tree/<n>/many (made once).
std::string TreeFolder(int n) {
  const std::string base = Root() + "/tree" + std::to_string(n);
  if (::mkdir(base.c_str(), 0755) == 0) {
    ::mkdir((base + "/many").c_str(), 0755);
    ::mkdir((base + "/other").c_str(), 0755);
    for (int i = 0; i < n; ++i) ::mkdir((base + "/many/folder" + std::to_string(100000 + i)).c_str(), 0755);
  }
  return base;
}

// <n> entries in list/<n>: files of a few types, every 50th a folder.
std::string ListFolder(int n) {
  const std::string dir = Root() + "/list" + std::to_string(n);
  return shellbench::FolderOfEntries(dir, n);
}

LPITEMIDLIST ListOf(const std::string& native) {
  LPITEMIDLIST l = nullptr;
  if (FAILED(PathToIdList(FromNativePath(native), l))) return nullptr;
  return l;
}

struct TreeFixture {
  TForm* form;
  TUiShellTree* tree;
  TTreeNode* many = nullptr;
  int asked = 0;
  std::string base;

  explicit TreeFixture(int n) : base(TreeFolder(n)) {
    Application->Initialize();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 520);
    tree = new TUiShellTree(form);
    // No watching: the benchmark refreshes itself.
    tree->SetOptions(tree->Options() - TUiShellTreeOption::stoDynamicRefresh);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 360, 480);
    tree->OnGetImageIndex = [this](TObject*, TTreeNode*) { ++asked; };
    form->Show();
    TUiShellLocator loc;
    LPITEMIDLIST l = ListOf(base);
    loc.SetIdList(l);
    ShellMemFree(l);
    tree->SetBaseFolder(&loc);
    Open();
  }
  void Open() {
    many = nullptr;
    for (TTreeNode* c = tree->Items()->GetFirstNode()->GetFirstChild(); c; c = c->getNextSibling())
      if (c->Text() == "many") many = c;
    if (many) many->Expand(false);
    guitest::RunUntilIdle();
  }
  ~TreeFixture() { delete form; }
};

void BM_ShellTreeFillAfresh(benchmark::State& state) {
  TreeFixture& f = guibench::Kept<TreeFixture>(static_cast<int>(state.range(0)));
  f.asked = 0;
  for (auto _ : state) {
    f.tree->FillTree();
    f.Open();
  }
  state.counters["nodes"] = f.many ? f.many->Count() : 0;
  state.counters["rows_asked"] =
      benchmark::Counter(f.asked, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShellTreeFillAfresh)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ShellTreeRefreshAfterOneChange(benchmark::State& state) {
  TreeFixture& f = guibench::Kept<TreeFixture>(static_cast<int>(state.range(0)));
  static const char* const kWhere[] = {"/many/folder099999", "/many/folder100010a", "/many/folder199999"};
  const std::string extra = f.base + kWhere[state.range(1)];
  f.asked = 0;
  for (auto _ : state) {
    // One change a refresh: made, then removed.
    if (::mkdir(extra.c_str(), 0755) != 0) ::rmdir(extra.c_str());
    f.tree->Refresh();
    guitest::RunUntilIdle();
  }
  ::rmdir(extra.c_str());
  f.tree->Refresh();
  state.counters["nodes"] = f.many ? f.many->Count() : 0;
  state.counters["rows_asked"] =
      benchmark::Counter(f.asked, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShellTreeRefreshAfterOneChange)
    ->ArgNames({"nodes", "where"})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({5000, 2})
    ->Unit(benchmark::kMillisecond);

struct ListFixture {
  TForm* form;
  TUiShellList* list;
  int asked = 0;
  std::string dir;

  explicit ListFixture(int n) : dir(ListFolder(n)) {
    Application->Initialize();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 640, 520);
    list = new TUiShellList(form);
    list->SetOptions(list->Options() - TUiShellListOption::sloDynamicRefresh);
    list->SetParent(form);
    list->SetBounds(10, 10, 600, 480);
    list->SetViewStyle(TViewStyle::vsReport);
    list->OnGetImageIndex = [this](TObject*, TListItem*) { ++asked; };
    form->Show();
    LPITEMIDLIST l = ListOf(dir);
    list->Folder()->SetIdList(l);
    ShellMemFree(l);
    guitest::RunUntilIdle();
  }
  ~ListFixture() { delete form; }
};

void BM_ShellListFill(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListFixture& f = guibench::Kept<ListFixture>(n);
  f.asked = 0;
  for (auto _ : state) {
    f.list->FillList();
    guitest::RunUntilIdle();  // painted: the rows in view ask for texts
  }
  state.counters["items"] = f.list->Items()->Count();
  state.counters["rows_asked"] = benchmark::Counter(f.asked, benchmark::Counter::kAvgIterations);
  state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShellListFill)->Arg(200)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ShellListRefreshAfterOneNewFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListFixture& f = guibench::Kept<ListFixture>(n);
  const std::string extra = f.dir + "/zz-new.php";
  f.asked = 0;
  for (auto _ : state) {
    // One change a refresh: a file made, then removed.
    if (::access(extra.c_str(), F_OK) == 0) {
      ::unlink(extra.c_str());
    } else {
      int fd = ::open(extra.c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) ::close(fd);
    }
    f.list->Refresh();
    guitest::RunUntilIdle();
  }
  ::unlink(extra.c_str());
  f.list->Refresh();
  state.counters["rows_asked"] = benchmark::Counter(f.asked, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShellListRefreshAfterOneNewFile)->Arg(20000)->Unit(benchmark::kMillisecond);

// The baseline: the folder's names as readdir gives them (`ls -f`).
void BM_ReaddirBaseline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string dir = ListFolder(n);
  std::size_t names = 0;
  for (auto _ : state) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
      state.SkipWithError("cannot read the folder");
      return;
    }
    while (dirent* e = ::readdir(d)) names += std::strlen(e->d_name);
    ::closedir(d);
  }
  benchmark::DoNotOptimize(names);
  state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReaddirBaseline)->Arg(200)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
