// Enumerating a folder of the shell namespace with the attributes and names
// a shell list asks for: the cost per entry of a folder of 20,000 entries
// against one of 200 (it should stay within 1.5x: nothing grows with the
// folder but the folder's own listing).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ShellBench.h"
#include "shell/UiShellUtils.h"

namespace {

// A folder of n entries: files of a few types, every 50th a folder.
std::string MakeFolder(int n) {
  static std::string root = [] {
    char tmpl[] = "/tmp/vellumar-bench-shell-XXXXXX";
    std::string r = ::mkdtemp(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    return r;
  }();
  return shellbench::FolderOfEntries(root + "/" + std::to_string(n), n);
}

void EnumerateWithAttributesAndNames(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string dir = MakeFolder(n);
  LPITEMIDLIST list = nullptr;
  if (FAILED(PathToIdList(FromNativePath(dir), list))) {
    state.SkipWithError("cannot parse the folder");
    return;
  }
  std::size_t names = 0;
  for (auto _ : state) {
    std::shared_ptr<IShellFolder> folder;
    BindToFolder(list, folder);
    std::unique_ptr<IEnumIDList> e;
    folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &e);
    LPITEMIDLIST item;
    while (e->Next(1, &item, nullptr) == S_OK) {
      LPCITEMIDLIST items[] = {item};
      // The list's mask and the tree's, as the shell controls ask them.
      SFGAOF attrs = 0x700F0037 | 0xF20B0000;
      folder->GetAttributesOf(1, items, &attrs);
      names += GetDisplayNameOf(folder.get(), item, TUiDisplayNameKind::dnkInFolder).size();
      CoTaskMemFree(item);
    }
  }
  benchmark::DoNotOptimize(names);
  ShellMemFree(list);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_entry"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(EnumerateWithAttributesAndNames)->Arg(200)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
