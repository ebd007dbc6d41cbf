// Watching a folder while 10,000 files are made in it: the messages the
// control's window gets (counter "messages": a few dozen at most, one per
// batch, never one per file) and the time the whole burst takes to be told.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "shell/UiShellChangeThread.h"

namespace {

void BM_WatchTenThousandNewFiles(benchmark::State& state) {
  Application->Initialize();
  HWND wnd = AllocateHWnd([](TMessage&) {});
  char tmpl[] = "/tmp/vellumar-bench-watch-XXXXXX";
  const std::string root = ::mkdtemp(tmpl);
  double messages = 0;
  int round = 0;
  for (auto _ : state) {
    const std::string dir = root + "/" + std::to_string(round++);
    std::filesystem::create_directory(dir);
    TChangeHandlerThread watch(wnd, WM_SHELLFOLDERCHANGED);
    int slot = -1;
    if (!watch.AddWatch(dir, FILE_NOTIFY_CHANGE_FILE_NAME, slot)) {
      state.SkipWithError("no watch");
      break;
    }
    for (int i = 0; i < 10000; ++i) {
      const std::string p = dir + "/f" + std::to_string(i);
      ::close(::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    }
    // Gather until the folder has been quiet for half a second.
    int got = 0;
    auto last = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(500)) {
      MSG m;
      if (PeekMessage(&m, wnd, WM_SHELLFOLDERCHANGED, WM_SHELLFOLDERCHANGED, PM_REMOVE)) {
        ++got;
        last = std::chrono::steady_clock::now();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    messages += got;
  }
  state.counters["messages"] = benchmark::Counter(messages, benchmark::Counter::kAvgIterations);
  DeallocateHWnd(wnd);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_WatchTenThousandNewFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
