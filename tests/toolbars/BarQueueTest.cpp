// Clicks queued on the thread's hidden window and the done actions of a
// menu loop.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/Help.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarItem.h"

namespace {

struct Clicks {
  int n = 0;
  void Run(TObject*) { ++n; }
};

TBarCustomItem* ClickItem(Clicks& c) {
  auto* i = new TBarCustomItem(nullptr);
  i->OnClick = MakeMethod<&Clicks::Run>(&c);
  return i;
}

}  // namespace

TEST(BarQueue, QueuedClicksRunLaterAndThoseOfFreedItemsAreSkipped) {
  Clicks ca, cb;
  TBarCustomItem* a = ClickItem(ca);
  TBarCustomItem* b = ClickItem(cb);
  QueueClick(a);
  QueueClick(b);
  QueueClick(a);
  EXPECT_EQ(ca.n, 0);  // nothing runs before the loop gets to it
  delete a;            // its entries stay as cancelled marks
  Clicks cc;
  TBarCustomItem* c = ClickItem(cc);
  QueueClick(c);  // a new entry, not in a cancelled place
  guitest::RunUntilIdle();
  EXPECT_EQ(cb.n, 1);
  EXPECT_EQ(cc.n, 1);
  delete b;
  delete c;
}

TEST(BarQueue, TheHiddenWindowLivesWhileItemsDo) {
  Clicks ca;
  TBarCustomItem* a = ClickItem(ca);
  QueueClick(a);
  HWND first = BarQueueWindow();
  ASSERT_NE(first, nullptr);
  delete a;  // the count falls to 0: the window goes, with its queued click
  EXPECT_EQ(BarQueueWindow(), nullptr);
  EXPECT_FALSE(IsWindow(first));
  guitest::RunUntilIdle();
  Clicks cb;
  TBarCustomItem* b = ClickItem(cb);
  QueueClick(b);
  ASSERT_NE(BarQueueWindow(), nullptr);
  EXPECT_TRUE(IsWindow(BarQueueWindow()));
  guitest::RunUntilIdle();
  EXPECT_EQ(cb.n, 1);
  EXPECT_EQ(ca.n, 0);
  delete b;
}

TEST(BarQueue, DoneActionsClickSendTheSystemMenuKeyAndAskForHelp) {
  Clicks ca;
  TBarCustomItem* a = ClickItem(ca);
  TBarDoneAction click;
  click.Kind = TBarDoneActionKind::daClick;
  click.ClickItem = a;
  click.ClickFromPopup = true;  // no sound scheme here: the click alone
  ExecuteDoneAction(click);
  EXPECT_EQ(ca.n, 0);
  guitest::RunUntilIdle();
  EXPECT_EQ(ca.n, 1);

  std::vector<std::pair<WPARAM, LPARAM>> sys;
  WNDCLASS wc;
  wc.lpszClassName = "BarQueueTestWindow";
  RegisterClass(wc);
  HWND w = CreateWindowWithProc(0, "BarQueueTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                                  if (m == WM_SYSCOMMAND) sys.push_back({wp, lp});
                                  return DefWindowProc(h, m, wp, lp);
                                });
  TBarDoneAction menu;
  menu.Kind = TBarDoneActionKind::daSysMenu;
  menu.Wnd = w;
  menu.Key = '-';
  ExecuteDoneAction(menu);
  ASSERT_EQ(sys.size(), 1u);
  EXPECT_EQ(sys[0].first, WPARAM{0xF100});
  EXPECT_EQ(sys[0].second, LPARAM{'-'});
  DestroyWindow(w);

  std::vector<std::pair<Word, std::intptr_t>> help;
  SetApplicationHelpHandler([&](Word cmd, std::intptr_t data) {
    help.push_back({cmd, data});
    return true;
  });
  TBarDoneAction h;
  h.Kind = TBarDoneActionKind::daHelp;
  h.HelpContext = 42;
  ExecuteDoneAction(h);
  SetApplicationHelpHandler(nullptr);
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].second, 42);
  delete a;
}
