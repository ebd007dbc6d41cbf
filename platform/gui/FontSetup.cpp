#include "platform/gui/FontSetup.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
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
struct FontReader {
  std::mutex lock;
  std::thread thread;
  ~FontReader() { Join(); }
  void Join() {
    std::lock_guard<std::mutex> hold(lock);
    if (thread.joinable()) thread.join();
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
  TheFontReader().Join();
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
    r.thread = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread to be had: the first font reads the configuration itself.
    layer::g_fontsBeingRead.store(false, std::memory_order_release);
  }
}

}  // namespace

namespace layer {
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
