#include "platform/gui/FontSetup.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/gui/detail/Layer.h"

namespace {

// The reading thread. The font library loads its configuration once per
// process: a second caller while the first is loading does not wait, it
// loads a configuration of its own and drops one of the two. So the layer
// joins the thread before it lets Qt near a font, and a start that ends
// early joins it as the program ends (the object is destroyed then).
//
// Once the program is known to start for real (TApplication::Initialize),
// the thread goes on to fill Qt's list of the installed faces, which the
// first font would otherwise fill on the main thread. Not before: a start
// that hands its files to a running instance ends at once, and the list is
// not begun while the program ends.
struct FontReader {
  std::mutex lock;  // over the thread object
  std::thread thread;
  std::mutex stateLock;
  std::condition_variable changed;
  enum class Next { Wait, FillList, Filling, End } next = Next::Wait;

  ~FontReader() { Join(false); }
  void FillList() {
    {
      std::lock_guard<std::mutex> hold(stateLock);
      if (next == Next::Wait) next = Next::FillList;
    }
    changed.notify_all();
  }
  // Ends the thread. A font wanted now waits for a list asked for; the
  // program's end waits only for a list begun.
  void Join(bool forFont) {
    {
      std::lock_guard<std::mutex> hold(stateLock);
      if (next == Next::Wait || (next == Next::FillList && !forFont)) next = Next::End;
    }
    changed.notify_all();
    std::lock_guard<std::mutex> hold(lock);
    if (thread.joinable()) thread.join();
  }
  void Run() {
    FcInit();
    {
      std::unique_lock<std::mutex> hold(stateLock);
      changed.wait(hold, [this] { return next != Next::Wait; });
      if (next != Next::FillList) return;
      next = Next::Filling;
    }
    QFontDatabase::families();
  }
};

FontReader& TheFontReader() {
  static FontReader r;
  return r;
}

}  // namespace

namespace layer {
std::atomic<bool> g_fontsBeingRead{false};

void AwaitFonts() {
  TheFontReader().Join(true);
  g_fontsBeingRead.store(false, std::memory_order_release);
}
}  // namespace layer

namespace {

// Set when the start was asked for before Qt started but had to wait for it.
bool g_readWhenQtStarts = false;

void LaunchReader() {
  FontReader& r = TheFontReader();
  std::lock_guard<std::mutex> hold(r.lock);
  layer::g_fontsBeingRead.store(true, std::memory_order_release);
  try {
    r.thread = std::thread([&r] { r.Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the first font reads the configuration itself.
    layer::g_fontsBeingRead.store(false, std::memory_order_release);
  }
}

}  // namespace

namespace layer {
void ListFontsBeside() {
  if (!QtStarted()) return;
  TheFontReader().FillList();
}

void QtStartedForFonts() {
  if (!g_readWhenQtStarts) return;
  g_readWhenQtStarts = false;
  LaunchReader();
}
}  // namespace layer

void StartReadingFonts() {
  static bool started = false;
  if (started) return;
  started = true;
  // The font library reads the environment on the thread: what the layer
  // sets in it is set first.
  layer::SetQtEnvironment();
  // Started from a desktop that shows the start, Qt takes the start's mark
  // out of the environment as it connects to the display: then the thread
  // waits for Qt.
  const char* startupMark = std::getenv("DESKTOP_STARTUP_ID");
  if (startupMark && *startupMark && !layer::QtStarted()) {
    g_readWhenQtStarts = true;
    return;
  }
  LaunchReader();
}
