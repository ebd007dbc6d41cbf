// The change-notification thread: a message per changed folder and batch,
// the filter, slots freed with their folder, and a quick, clean end.

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "shell/UiShellChangeThread.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class ChangeThread : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    char tmpl[] = "/tmp/vellumar-watch-XXXXXX";
    root = ::mkdtemp(tmpl);
    wnd = AllocateHWnd([](TMessage&) {});
  }
  void TearDown() override {
    DeallocateHWnd(wnd);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The slots of the messages posted until `quiet` passes without one.
  std::vector<int> Collect(std::chrono::milliseconds quiet = std::chrono::milliseconds(400)) {
    std::vector<int> slots;
    auto last = Clock::now();
    while (Clock::now() - last < quiet) {
      MSG m;
      if (PeekMessage(&m, wnd, WM_SHELLFOLDERCHANGED, WM_SHELLFOLDERCHANGED, PM_REMOVE)) {
        slots.push_back(static_cast<int>(m.wParam));
        last = Clock::now();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return slots;
  }
  std::string P(const std::string& rel) const { return root + "/" + rel; }
  void Touch(const std::string& rel) { std::ofstream(P(rel)) << "x"; }

  std::string root;
  HWND wnd = nullptr;
};

TEST_F(ChangeThread, EachChangeOfANameTellsItsSlotOnce) {
  fs::create_directories(P("a"));
  fs::create_directories(P("b"));
  TChangeHandlerThread t(wnd, WM_SHELLFOLDERCHANGED);
  int a = -1, b = -1, files = -1;
  ASSERT_TRUE(t.AddWatch(P("a"), FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, a));
  ASSERT_TRUE(t.AddWatch(P("b"), FILE_NOTIFY_CHANGE_DIR_NAME, b));
  ASSERT_TRUE(t.AddWatch(P("b"), FILE_NOTIFY_CHANGE_FILE_NAME, files));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(files, 2);
  const std::function<void()> changes[] = {
      [&] { Touch("a/new"); },
      [&] { fs::rename(P("a/new"), P("a/renamed")); },
      [&] { fs::remove(P("a/renamed")); },
      [&] { fs::create_directory(P("a/sub")); },
  };
  for (const auto& change : changes) {
    change();
    EXPECT_EQ(Collect(), std::vector<int>{a});
  }
  // A folder-only watch does not hear of files; the file watch of the same
  // folder does.
  Touch("b/file");
  EXPECT_EQ(Collect(), std::vector<int>{files});
  fs::create_directory(P("b/dir"));
  EXPECT_EQ(Collect(), std::vector<int>{b});
  // Many changes at once: a message per batch, not per change (a batch ends
  // after a quarter second at most, so a slow machine may take two or three).
  for (int i = 0; i < 200; ++i) Touch("a/f" + std::to_string(i));
  const std::vector<int> many = Collect();
  EXPECT_FALSE(many.empty());
  EXPECT_LE(many.size(), 10u);
  EXPECT_EQ(std::count(many.begin(), many.end(), a), static_cast<long>(many.size()));
}

TEST_F(ChangeThread, AFolderGoneFreesItsSlot) {
  fs::create_directories(P("a"));
  fs::create_directories(P("b"));
  fs::create_directories(P("c"));
  TChangeHandlerThread t(wnd, WM_SHELLFOLDERCHANGED);
  int a = -1, b = -1;
  ASSERT_TRUE(t.AddWatch(P("a"), FILE_NOTIFY_CHANGE_FILE_NAME, a));
  ASSERT_TRUE(t.AddWatch(P("b"), FILE_NOTIFY_CHANGE_FILE_NAME, b));
  fs::remove(P("a"));
  fs::rename(P("b"), P("moved"));
  const auto told = Collect();
  EXPECT_NE(std::find(told.begin(), told.end(), a), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), b), told.end());
  EXPECT_EQ(t.WatchCount(), 0);
  int c = -1;
  ASSERT_TRUE(t.AddWatch(P("c"), FILE_NOTIFY_CHANGE_FILE_NAME, c));
  EXPECT_EQ(c, 0);  // lowest free slot first
  Touch("moved/x");  // no longer watched
  EXPECT_TRUE(Collect(std::chrono::milliseconds(200)).empty());
}

TEST_F(ChangeThread, RefusalsAndLimits) {
  TChangeHandlerThread t(wnd, WM_SHELLFOLDERCHANGED);
  int index = 7;
  EXPECT_FALSE(t.AddWatch("", FILE_NOTIFY_CHANGE_FILE_NAME, index));
  EXPECT_FALSE(t.AddWatch(P("missing"), FILE_NOTIFY_CHANGE_FILE_NAME, index));
  Touch("file");
  EXPECT_FALSE(t.AddWatch(P("file"), FILE_NOTIFY_CHANGE_FILE_NAME, index));
  EXPECT_EQ(index, 7);
  // No cap of its own: 200 folders.
  for (int i = 0; i < 200; ++i) {
    // (Appended: GCC 12 at -O3 sees a bound past any object in an inlined
    // literal + string.)
    const std::string name = std::string("d").append(std::to_string(i));
    fs::create_directory(P(name));
    ASSERT_TRUE(t.AddWatch(P(name), FILE_NOTIFY_CHANGE_FILE_NAME, index));
    EXPECT_EQ(index, i);
  }
  Touch("d150/x");
  EXPECT_EQ(Collect(), std::vector<int>{150});
  t.RemoveAll();
  EXPECT_EQ(t.WatchCount(), 0);
  t.SetSlotLimit(2);
  ASSERT_TRUE(t.AddWatch(P("d0"), FILE_NOTIFY_CHANGE_FILE_NAME, index));
  ASSERT_TRUE(t.AddWatch(P("d1"), FILE_NOTIFY_CHANGE_FILE_NAME, index));
  EXPECT_FALSE(t.AddWatch(P("d2"), FILE_NOTIFY_CHANGE_FILE_NAME, index));
  EXPECT_TRUE(t.RemoveWatch(0));
  EXPECT_FALSE(t.RemoveWatch(0));
  ASSERT_TRUE(t.AddWatch(P("d2"), FILE_NOTIFY_CHANGE_FILE_NAME, index));
  EXPECT_EQ(index, 0);
}

TEST_F(ChangeThread, EndsAtOnceIdleOrBusyAndLeavesNoDescriptor) {
  fs::create_directories(P("a"));
  const int before = OpenDescriptors();
  for (bool busy : {false, true}) {
    const auto start = Clock::now();
    {
      TChangeHandlerThread t(wnd, WM_SHELLFOLDERCHANGED);
      int a = -1;
      ASSERT_TRUE(t.AddWatch(P("a"), FILE_NOTIFY_CHANGE_FILE_NAME, a));
      if (busy)
        for (int i = 0; i < 500; ++i) Touch("a/b" + std::to_string(i));
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  }
  EXPECT_EQ(OpenDescriptors(), before);
  Collect(std::chrono::milliseconds(100));
}

}  // namespace
