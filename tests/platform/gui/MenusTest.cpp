// Menus drawn by the layer: popup menus and the form's bar driven by real
// keys and clicks, owner drawing read back from the open menu, run-time
// items, radio groups, shortcuts and actions.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "tests/platform/gui/MenuWindows.h"

namespace {

using guitest::MenuWindows;

class KeyProbe : public TCustomControl {
public:
  explicit KeyProbe(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  std::vector<std::string> keys;

protected:
  void KeyDown(Word& Key, TShiftState Shift) override {
    keys.push_back(Format("down %d", {int(Key)}));
    TCustomControl::KeyDown(Key, Shift);
  }
  void KeyPress(char& Key) override {
    keys.push_back(Format("press %d", {int(static_cast<unsigned char>(Key))}));
    TCustomControl::KeyPress(Key);
  }
};

struct Runs {
  int count = 0;
  void Run(TObject*) { ++count; }
};

class MenusTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  std::vector<std::string> log;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 400, 300);
    form->SetCaption("Menus");
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  TMenuItem* Item(TMenuItem* parent, const char* caption, TShortCut sc = 0) {
    auto* it = new TMenuItem(form);
    it->SetCaption(Utf8ToAnsi(caption));
    it->SetShortCut(sc);
    std::string name = caption;
    it->OnClick = [this, name](TObject*) {
      log.push_back(name + (MenuWindows().empty() ? "" : " (menu still open)"));
    };
    parent->Add(it);
    return it;
  }
  void ShowForm() {
    form->Show();
    guitest::RunUntilIdle();
  }
  // A point inside an item of the form's bar, in the form's client
  // coordinates (the bar lies above the client area).
  TPoint OnBarItem(TMainMenu& bar, int item) {
    HWND h = form->Handle();
    TRect wr, cr, r;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    GetMenuItemRect(h, bar.Handle(), static_cast<UINT>(item), &r);
    return {r.Left - wr.Left + 5, r.Top - wr.Top - (wr.Height() - cr.Height()) + 5};
  }
};

TEST_F(MenusTest, KeysWalkThePopupAndItsSubmenusAndTheClickRunsAfterTheLoop) {
  TPopupMenu menu(form);
  Item(menu.Items(), "&Open");
  Item(menu.Items(), "-");
  Item(menu.Items(), "Gone")->SetEnabled(false);
  TMenuItem* sub = Item(menu.Items(), "&Recent");
  Item(sub, "&Alpha");
  Item(sub, "&Beta");
  ShowForm();
  std::vector<size_t> open;
  guitest::DialogKey(VK_DOWN);                       // Open
  guitest::DialogKey(VK_DOWN);                       // over the separator and the disabled item
  guitest::DialogKey(VK_RIGHT);                      // Recent opens, Alpha selected
  guitest::Then([&] { open.push_back(MenuWindows().size()); });
  guitest::DialogKey(VK_ESCAPE);                     // one level only
  guitest::Then([&] { open.push_back(MenuWindows().size()); });
  guitest::DialogKey(VK_RETURN);                     // Recent again
  guitest::DialogKey(VK_END);                        // Beta
  guitest::DialogKey(VK_RETURN);
  menu.Popup(100, 100);
  EXPECT_EQ(open, (std::vector<size_t>{2, 1}));
  // The parent item's click comes each time before its submenu opens.
  EXPECT_EQ(log, (std::vector<std::string>{"&Recent (menu still open)", "&Recent (menu still open)", "&Beta"}));
  EXPECT_TRUE(MenuWindows().empty());

  // Escape at the popup's own level closes it and chooses nothing.
  log.clear();
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_ESCAPE);
  menu.Popup(100, 100);
  EXPECT_TRUE(log.empty());
}

TEST_F(MenusTest, AccessLettersFollowThe1251CaseAndDoubledAmpersandsAreLiteral) {
  TPopupMenu menu(form);
  Item(menu.Items(), "Save && &Close");
  Item(menu.Items(), "&Правка");
  Item(menu.Items(), "Ends with &");
  TMenuItem* sub = Item(menu.Items(), "&Вид");
  Item(sub, "&Шрифт");
  ShowForm();
  HWND h = form->Handle();
  // "п" typed in lower case picks "&Правка"; "&&" is no access letter.
  guitest::Char(h, Utf8ToAnsi("п")[0]);
  menu.Popup(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"&Правка"}));
  log.clear();
  guitest::Char(h, 'c');
  menu.Popup(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"Save && &Close"}));
  // A letter of a submenu opens it; the next picks inside.
  log.clear();
  guitest::Char(h, Utf8ToAnsi("В")[0]);
  guitest::Char(h, Utf8ToAnsi("ш")[0]);
  menu.Popup(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"&Вид (menu still open)", "&Шрифт"}));
  // A letter nobody has leaves the menu open; Escape closes it.
  log.clear();
  guitest::Char(h, 'z');
  guitest::Then([&] { log.push_back(MenuWindows().size() == 1 ? "open" : "closed"); });
  guitest::DialogKey(VK_ESCAPE);
  menu.Popup(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"open"}));
}

TEST_F(MenusTest, ClicksChooseItemsAndAClickOutsideClosesTheMenu) {
  TPopupMenu menu(form);
  Item(menu.Items(), "First");
  Item(menu.Items(), "Second");
  ShowForm();
  TRect second;
  guitest::Then([&] {
    HWND m = MenuWindows().at(0);
    GetMenuItemRect(nullptr, menu.Handle(), 1, &second);
    TPoint p{second.Left + 5, second.Top + 3};
    ScreenToClient(m, &p);
    guitest::MouseMove(m, p.X, p.Y);
    guitest::Click(m, p.X, p.Y);
  });
  menu.Popup(120, 90);
  EXPECT_EQ(log, (std::vector<std::string>{"Second"}));
  log.clear();
  guitest::Then([&] { guitest::Click(form->Handle(), 300, 250); });
  menu.Popup(120, 90);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(MenuWindows().empty());
}

TEST_F(MenusTest, RadioItemsOfAGroupCheckOneAtATime) {
  TPopupMenu menu(form);
  TMenuItem* a = Item(menu.Items(), "A");
  TMenuItem* b = Item(menu.Items(), "B");
  TMenuItem* c = Item(menu.Items(), "C");
  for (TMenuItem* it : {a, b}) {
    it->SetRadioItem(true);
    it->SetGroupIndex(1);
    it->SetAutoCheck(true);
  }
  c->SetRadioItem(true);  // group 0: not touched
  c->SetChecked(true);
  a->SetChecked(true);
  ShowForm();
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RETURN);
  menu.Popup(100, 100);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(c->Checked());
  HMENU h = menu.Handle();
  EXPECT_EQ(GetMenuState(h, 0, MF_BYPOSITION) & (MF_CHECKED | MFT_RADIOCHECK), UINT(MFT_RADIOCHECK));
  EXPECT_EQ(GetMenuState(h, 1, MF_BYPOSITION) & (MF_CHECKED | MFT_RADIOCHECK), UINT(MF_CHECKED | MFT_RADIOCHECK));
}

// The recent-files list: a file inserted at the top and the sixth deleted,
// also while the menu is open.
TEST_F(MenusTest, ItemsInsertedAndDeletedAtRunTimeReachTheOpenMenu) {
  TPopupMenu menu(form);
  for (int i = 1; i <= 6; ++i) Item(menu.Items(), Format("file%d.php", {i}).c_str());
  ShowForm();
  int heightBefore = 0, heightAfter = 0;
  std::vector<AnsiString> shown;
  guitest::Then([&] {
    TRect r;
    GetWindowRect(MenuWindows().at(0), &r);
    heightBefore = r.Height();
    auto* fresh = new TMenuItem(form);
    fresh->SetCaption("new.php");
    menu.Items()->Insert(0, fresh);
    delete menu.Items()->Items(6);  // the sixth file
    delete menu.Items()->Items(5);
  });
  guitest::Then([&] {
    TRect r;
    GetWindowRect(MenuWindows().at(0), &r);
    heightAfter = r.Height();
    HMENU h = menu.Handle();
    for (int i = 0; i < GetMenuItemCount(h); ++i) shown.push_back(GetMenuString(h, i, MF_BYPOSITION));
  });
  guitest::DialogKey(VK_HOME);
  guitest::DialogKey(VK_RETURN);
  menu.Popup(100, 100);
  EXPECT_EQ(shown, (std::vector<AnsiString>{"new.php", "file1.php", "file2.php", "file3.php", "file4.php"}));
  EXPECT_LT(heightAfter, heightBefore);
  EXPECT_TRUE(log.empty());  // "new.php" has no handler; nothing stale ran
}

TEST_F(MenusTest, AnItemFreedByItsOwnClickOrByOnPopupLeavesNothingStale) {
  TPopupMenu menu(form);
  TMenuItem* self = Item(menu.Items(), "Self");
  self->OnClick = [&](TObject* sender) {
    delete static_cast<TMenuItem*>(sender);
    log.push_back("freed");
  };
  TMenuItem* doomed = Item(menu.Items(), "Doomed");
  menu.OnPopup = [&](TObject*) {
    if (doomed) {
      delete doomed;
      doomed = nullptr;
    }
  };
  ShowForm();
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RETURN);
  menu.Popup(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"freed"}));
  EXPECT_EQ(menu.Items()->Count(), 0);
  // The selected item freed while the menu is open: Enter chooses nothing.
  TMenuItem* open = Item(menu.Items(), "Open");
  log.clear();
  guitest::DialogKey(VK_DOWN);
  guitest::Then([&] { delete open; });
  guitest::DialogKey(VK_RETURN);
  guitest::DialogKey(VK_ESCAPE);
  menu.Popup(100, 100);
  EXPECT_TRUE(log.empty());
}

TEST_F(MenusTest, AnItemInsertedTwiceIsRefused) {
  TPopupMenu menu(form);
  TMenuItem* a = Item(menu.Items(), "A");
  try {
    menu.Items()->Add(a);
    FAIL() << "no error";
  } catch (const EMenuError& e) {
    EXPECT_EQ(AnsiString(e.Message()), "Menu inserted twice");
  }
  EXPECT_THROW(a->Add(menu.Items()), EMenuError);
  EXPECT_EQ(menu.Items()->Count(), 1);
}

// Owner drawing: the measured sizes are kept (0 and huge ones clamped), a
// drop-down adds the check mark's room to the width, the states reach the
// handler, what it draws is what the open menu shows, and a submenu's arrow
// is drawn over it.
TEST_F(MenusTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheirHandlers) {
  TPopupMenu menu(form);
  menu.SetOwnerDraw(true);
  TMenuItem* a = Item(menu.Items(), "A");
  TMenuItem* b = Item(menu.Items(), "B");
  TMenuItem* c = Item(menu.Items(), "C");
  TMenuItem* e = Item(menu.Items(), "E");
  Item(e, "F");
  TMenuItem* d = Item(menu.Items(), "D");
  c->SetEnabled(false);
  d->SetDefault(true);
  std::map<AnsiString, std::pair<int, int>> sizes = {
      {"A", {120, 25}}, {"B", {0, 0}}, {"C", {60, 20}}, {"E", {60, 20}}, {"D", {60, 1000000}}};
  std::map<AnsiString, TOwnerDrawState> states;
  for (TMenuItem* it : {a, b, c, e, d}) {
    it->OnMeasureItem = [&, it](TObject*, TCanvas*, int& w, int& h) {
      w = sizes[it->Caption()].first;
      h = sizes[it->Caption()].second;
    };
    it->OnAdvancedDrawItem = [&, it](TObject*, TCanvas* canvas, const TRect& r, TOwnerDrawState s) {
      states[it->Caption()] = states[it->Caption()] + s;
      canvas->Brush()->SetColor(s.Contains(odSelected) ? clRed : clBlue);
      canvas->FillRect(r);
    };
  }
  ShowForm();
  guitest::Pixels before, after;
  TRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  TRect itemA, itemB, itemE, shown;
  guitest::Then([&] {
    HWND m = MenuWindows().at(0);
    before = guitest::ClientPixels(m);
    GetWindowRect(m, &shown);
    GetMenuItemRect(nullptr, menu.Handle(), 0, &itemA);
    GetMenuItemRect(nullptr, menu.Handle(), 1, &itemB);
    GetMenuItemRect(nullptr, menu.Handle(), 3, &itemE);
    MapWindowPoints(nullptr, m, reinterpret_cast<TPoint*>(&itemE), 2);
  });
  guitest::DialogKey(VK_DOWN);
  guitest::Then([&] { after = guitest::ClientPixels(MenuWindows().at(0)); });
  guitest::DialogKey(VK_ESCAPE);
  menu.Popup(100, 100);
  EXPECT_EQ(itemA.Height(), 25);
  const int checkRoom = GetSystemMetrics(SM_CXMENUCHECK) - 1;
  EXPECT_EQ(itemA.Width(), 120 + checkRoom);  // the widest item gives the width
  EXPECT_EQ(itemB.Height(), 1);
  EXPECT_LE(shown.Height(), work.Height());
  // Item A at the client's top-left: blue, then red once selected.
  EXPECT_EQ(before.At(5, 12), ColorToRGB(clBlue));
  EXPECT_EQ(after.At(5, 12), ColorToRGB(clRed));
  EXPECT_EQ(after.At(119 + checkRoom, 24), ColorToRGB(clRed));
  // E's arrow: dark points at the right end of its row, none at its left.
  const COLORREF blue = static_cast<COLORREF>(ColorToRGB(clBlue));
  int arrow = 0, left = 0;
  for (int y = itemE.Top; y < itemE.Bottom; ++y) {
    for (int x = itemE.Right - 17; x < itemE.Right; ++x) arrow += before.At(x, y) != blue;
    for (int x = itemE.Left; x < itemE.Left + 17; ++x) left += before.At(x, y) != blue;
  }
  EXPECT_GT(arrow, 5);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(after.At(5, 26), ColorToRGB(clBlue));  // item B is not selected
  EXPECT_TRUE(states["A"].Contains(odSelected));
  EXPECT_TRUE(states["C"].Contains(odDisabled));
  EXPECT_FALSE(states["C"].Contains(odSelected));
  EXPECT_TRUE(states["D"].Contains(odDefault));
  EXPECT_FALSE(states["A"].Contains(odDefault));
}

TEST_F(MenusTest, APopupAtTheScreensEdgeStaysInTheWorkAreaAndSubmenusOpenLeftwards) {
  guitest::SetMonitors({{Rect(0, 0, 800, 600), Rect(0, 0, 800, 570), true}});
  TPopupMenu menu(form);
  TMenuItem* sub = Item(menu.Items(), "&Sub");
  Item(sub, "A long item in the submenu");
  ShowForm();
  TRect popup, submenu;
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RIGHT);
  guitest::Then([&] {
    auto w = MenuWindows();
    ASSERT_EQ(w.size(), 2u);
    GetWindowRect(w[1], &popup);
    GetWindowRect(w[0], &submenu);
  });
  guitest::DialogKey(VK_ESCAPE);
  guitest::DialogKey(VK_ESCAPE);
  menu.Popup(790, 590);
  guitest::ResetMonitors();
  EXPECT_LE(popup.Right, 800);
  EXPECT_LE(popup.Bottom, 570);
  EXPECT_LE(submenu.Right, popup.Left + 3);  // leftwards
  EXPECT_GE(submenu.Left, 0);
}

// The bar in the form's non-client area: Alt, F10, Alt+letter and a click
// open it; the click runs after the loop through WM_COMMAND.
TEST_F(MenusTest, TheBarIsEnteredByAltF10AltLetterAndAClick) {
  TMainMenu bar(form);
  TMenuItem* file = Item(bar.Items(), "&File");
  Item(file, "&New");
  Item(file, "&Quit");
  TMenuItem* edit = Item(bar.Items(), "&Edit");
  Item(edit, "&Copy");
  form->SetMenu(&bar);
  ShowForm();
  HWND h = form->Handle();
  TRect wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  EXPECT_EQ(wr.Height() - cr.Height(), GetSystemMetrics(SM_CYMENU));

  // Alt alone selects the bar; Down opens File; End and Enter take Quit.
  UINT state = 0;
  guitest::Key(h, VK_MENU);
  guitest::Then([&] { state = GetMenuState(bar.Handle(), 0, MF_BYPOSITION); });
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_END);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(state & MF_HILITE);
  EXPECT_EQ(log, (std::vector<std::string>{"&File", "&Quit"}));

  // F10, Right to Edit, Down, Enter: Copy.
  log.clear();
  guitest::Key(h, VK_F10);
  guitest::DialogKey(VK_RIGHT);
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"&Edit", "&Copy"}));

  // Alt+E opens Edit with its first item selected.
  log.clear();
  guitest::Key(h, 'E', guitest::Alt);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"&Edit", "&Copy"}));

  // A click on File opens it; Escape goes back to the bar, Escape leaves.
  log.clear();
  TRect fileRect;
  GetMenuItemRect(h, bar.Handle(), 0, &fileRect);
  size_t shown = 0;
  guitest::Click(h, fileRect.Left - wr.Left + 5, fileRect.Top - wr.Top - (wr.Height() - cr.Height()) + 5);
  guitest::Then([&] { shown = MenuWindows().size(); });
  guitest::DialogKey(VK_ESCAPE);
  guitest::DialogKey(VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_EQ(shown, 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"&File"}));
  EXPECT_TRUE(MenuWindows().empty());
}

// With no menu showing, whether Escape ended the loop or left the bar
// selected, a click on another form's button presses that button (and ends
// the loop where it still ran).
TEST_F(MenusTest, AClickElsewhereActsOnceEscapeHasClosedTheMenus) {
  TMainMenu bar(form);
  TMenuItem* file = Item(bar.Items(), "&File");
  Item(file, "&New");
  TMenuItem* recent = Item(file, "&Recent");
  Item(recent, "&Alpha");
  Item(bar.Items(), "&Edit");
  form->SetMenu(&bar);
  ShowForm();
  TForm other(nullptr);
  other.SetBounds(500, 60, 200, 120);
  auto* button = new TButton(&other);
  button->SetParent(&other);
  button->SetBounds(20, 20, 100, 30);
  Runs pressed;
  button->OnClick = [&](TObject* s) { pressed.Run(s); };
  other.Show();
  guitest::RunUntilIdle();
  HWND h = form->Handle();
  const TPoint onFile = OnBarItem(bar, 0);
  auto keys = [](std::initializer_list<Word> vks) {
    for (Word vk : vks) guitest::DialogKey(vk);
  };
  struct Case {
    const char* how;
    std::function<void()> leave;
    bool barLeftSelected;
  };
  const Case cases[] = {
      {"File clicked open, Escape, Escape",
       [&] {
         guitest::Click(h, onFile.X, onFile.Y);
         keys({VK_ESCAPE, VK_ESCAPE});
       },
       false},
      {"Alt: the bar selected", [&] { guitest::Key(h, VK_MENU); }, true},
      {"F10, Down, Escape",
       [&] {
         guitest::Key(h, VK_F10);
         keys({VK_DOWN, VK_ESCAPE});
       },
       true},
      {"Alt+F, Escape", [&] { guitest::Key(h, 'F', guitest::Alt); keys({VK_ESCAPE}); }, true},
      {"File clicked open, Recent opened by keys, Escape, Escape",
       [&] {
         guitest::Click(h, onFile.X, onFile.Y);
         keys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    form->SetFocus();
    guitest::RunUntilIdle();
    pressed.count = 0;
    bool selected = false;
    size_t menus = 99;
    c.leave();
    guitest::Then([&] {
      selected = GetMenuState(bar.Handle(), 0, MF_BYPOSITION) & MF_HILITE;
      menus = MenuWindows().size();
    });
    guitest::Click(button->Handle(), 10, 10);
    guitest::RunUntilIdle();
    EXPECT_EQ(selected, c.barLeftSelected);
    EXPECT_EQ(menus, 0u);
    EXPECT_EQ(pressed.count, 1);
    EXPECT_EQ(GetMenuState(bar.Handle(), 0, MF_BYPOSITION) & MF_HILITE, 0u);
  }
}

// With the bar selected and no menu showing (by a click and Escape, by F10,
// by Alt+letter and Escape) the pointer works the bar as it does outside
// the loop: a press on an item opens its menu, the one selected too, and
// the pointer moving over the items moves the selection.
TEST_F(MenusTest, TheSelectedBarTakesPressesAndThePointer) {
  TMainMenu bar(form);
  Item(Item(bar.Items(), "&File"), "&New");
  TMenuItem* edit = Item(bar.Items(), "&Edit");
  Item(edit, "&Copy");
  Item(edit, "&Paste");
  form->SetMenu(&bar);
  ShowForm();
  HWND h = form->Handle();
  const TPoint onFile = OnBarItem(bar, 0), onEdit = OnBarItem(bar, 1);
  auto selected = [&](int item) { return (GetMenuState(bar.Handle(), static_cast<UINT>(item), MF_BYPOSITION) & MF_HILITE) != 0; };
  // What the loop shows at a step: the bar's item selected and the menus open.
  struct Seen {
    int selected = -2;
    size_t menus = 99;
  };
  auto look = [&](Seen* seen) {
    guitest::Then([&, seen] {
      seen->selected = selected(0) ? 0 : selected(1) ? 1 : -1;
      seen->menus = MenuWindows().size();
    });
  };
  struct Case {
    const char* how;
    std::function<void()> enter;
  };
  const Case cases[] = {
      {"File clicked open, Escape",
       [&] {
         guitest::Click(h, onFile.X, onFile.Y);
         guitest::DialogKey(VK_ESCAPE);
       }},
      {"F10", [&] { guitest::Key(h, VK_F10); }},
      {"Alt+F, Escape",
       [&] {
         guitest::Key(h, 'F', guitest::Alt);
         guitest::DialogKey(VK_ESCAPE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    form->SetFocus();
    guitest::RunUntilIdle();
    log.clear();
    Seen entered, fileAgain, back, hovered, editOpen;
    c.enter();
    look(&entered);
    // The selected item pressed: its menu opens.
    guitest::Click(h, onFile.X, onFile.Y);
    look(&fileAgain);
    guitest::DialogKey(VK_ESCAPE);
    look(&back);
    // The pointer over Edit selects it, opening nothing; a press opens it.
    guitest::MouseMove(h, onEdit.X, onEdit.Y);
    look(&hovered);
    guitest::Click(h, onEdit.X, onEdit.Y);
    look(&editOpen);
    guitest::DialogKey(VK_DOWN);
    guitest::DialogKey(VK_RETURN);
    guitest::RunUntilIdle();
    const std::vector<std::pair<int, size_t>> steps = {
        {entered.selected, entered.menus},   {fileAgain.selected, fileAgain.menus}, {back.selected, back.menus},
        {hovered.selected, hovered.menus},   {editOpen.selected, editOpen.menus}};
    EXPECT_EQ(steps, (std::vector<std::pair<int, size_t>>{{0, 0}, {0, 1}, {0, 0}, {1, 0}, {1, 1}}));
    // Edit's first item taken: the menu ends.
    EXPECT_TRUE(MenuWindows().empty());
    EXPECT_FALSE(selected(0) || selected(1));
    EXPECT_EQ(log.empty() ? std::string() : log.back(), "&Copy");
  }
}

TEST_F(MenusTest, BarItemsAddedAtRunTimeWidenTheBarAndANarrowFormTakesMoreRows) {
  TMainMenu bar(form);
  Item(bar.Items(), "&File");
  form->SetMenu(&bar);
  ShowForm();
  HWND h = form->Handle();
  TRect before, after;
  GetMenuItemRect(h, bar.Handle(), 0, &before);
  for (const char* c : {"&Edit", "&Search", "&View", "&Tools", "&Window", "&Help", "&Options", "&Documents"})
    Item(bar.Items(), c);
  EXPECT_EQ(GetMenuItemCount(bar.Handle()), 9);
  form->SetWidth(120);
  guitest::RunUntilIdle();
  TRect wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  EXPECT_GE(wr.Height() - cr.Height(), 3 * GetSystemMetrics(SM_CYMENU));
  GetMenuItemRect(h, bar.Handle(), 8, &after);
  EXPECT_GT(after.Top, before.Top);
}

// Items added to a submenu under BeginUpdate reach its handle (and the bar)
// once, at the last EndUpdate, in their order.
TEST_F(MenusTest, ItemsAddedUnderAnUpdateReachTheMenuAtItsEnd) {
  TMainMenu bar(form);
  TMenuItem* file = Item(bar.Items(), "&File");
  Item(file, "Open");
  form->SetMenu(&bar);
  ShowForm();
  HMENU sub = file->Handle();
  ASSERT_EQ(GetMenuItemCount(sub), 1);
  file->BeginUpdate();
  file->BeginUpdate();
  for (const char* c : {"a.php", "b.php", "c.php"}) Item(file, c);
  file->EndUpdate();
  EXPECT_EQ(GetMenuItemCount(sub), 1);  // an inner end builds nothing yet
  file->Items(1)->SetCaption("first.php");
  file->EndUpdate();
  std::vector<AnsiString> shown;
  for (int i = 0; i < GetMenuItemCount(sub); ++i) shown.push_back(GetMenuString(sub, i, MF_BYPOSITION));
  EXPECT_EQ(shown, (std::vector<AnsiString>{"Open", "first.php", "b.php", "c.php"}));
  file->EndUpdate();  // one end too many changes nothing
  Item(file, "d.php");
  EXPECT_EQ(GetMenuItemCount(sub), 5);
}

// Shortcuts reach their items before the focused control, also when the
// keyboard layout is Cyrillic (the physical key counts), and also an item
// the menu does not show; a disabled item leaves its key to the next one.
TEST_F(MenusTest, ShortcutsReachTheirItemsBeforeTheFocusedControl) {
  TMainMenu bar(form);
  TMenuItem* edit = Item(bar.Items(), "&Edit");
  Item(edit, "Heading 3", ShortCut('3', TShiftState{TShiftStateE::ssShift, TShiftStateE::ssCtrl}));
  Item(edit, "Copy", ShortCut(VK_INSERT, TShiftState{TShiftStateE::ssCtrl}));
  Item(edit, "Hidden", ShortCut('R', TShiftState{TShiftStateE::ssCtrl}))->SetVisible(false);
  Item(edit, "Disabled", ShortCut('K', TShiftState{TShiftStateE::ssCtrl}))->SetEnabled(false);
  Item(edit, "Shown", ShortCut('K', TShiftState{TShiftStateE::ssCtrl}));
  Item(edit, "Paste", ShortCut('V', TShiftState{TShiftStateE::ssCtrl}));
  form->SetMenu(&bar);
  auto* probe = new KeyProbe(form);
  probe->SetParent(form);
  probe->SetBounds(10, 10, 100, 50);
  ShowForm();
  probe->SetFocus();
  guitest::RunUntilIdle();
  HWND p = probe->Handle();
  guitest::Key(p, '3', guitest::Ctrl | guitest::Shift);
  guitest::Key(p, VK_INSERT, guitest::Ctrl);
  guitest::Key(p, 'R', guitest::Ctrl);
  guitest::Key(p, 'K', guitest::Ctrl);
  // Ctrl+М on a Russian layout is the V key.
  guitest::LayoutKey(p, U'м', 47, Utf8ToAnsi("м"), guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"Heading 3", "Copy", "Hidden", "Shown", "Paste"}));
  EXPECT_TRUE(probe->keys.empty() || probe->keys == std::vector<std::string>{}) << probe->keys.size();
}

TEST_F(MenusTest, ItemsFollowTheirActions) {
  TActionList list(form);
  TAction action(form);
  action.SetActionList(&list);
  action.SetCaption("&Wrap");
  action.SetShortCut(ShortCut('W', TShiftState{TShiftStateE::ssCtrl}));
  Runs runs;
  action.SetOnExecute(MakeMethod<&Runs::Run>(&runs));
  TPopupMenu menu(form);
  auto* item = new TMenuItem(form);
  menu.Items()->Add(item);
  item->SetAction(&action);
  EXPECT_EQ(item->Caption(), "&Wrap");
  EXPECT_EQ(item->ShortCut(), action.ShortCut());
  action.SetEnabled(false);
  EXPECT_FALSE(item->Enabled());
  EXPECT_TRUE(GetMenuState(menu.Handle(), 0, MF_BYPOSITION) & MF_GRAYED);
  action.SetEnabled(true);
  action.SetChecked(true);
  EXPECT_TRUE(item->Checked());
  EXPECT_TRUE(GetMenuState(menu.Handle(), 0, MF_BYPOSITION) & MF_CHECKED);
  action.SetCaption("No &wrap");
  EXPECT_EQ(GetMenuString(menu.Handle(), 0, MF_BYPOSITION), "No &wrap\tCtrl+W");
  ShowForm();
  guitest::DialogKey(VK_RETURN);  // nothing selected yet: nothing chosen
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RETURN);
  menu.Popup(100, 100);
  EXPECT_EQ(runs.count, 1);
}

}  // namespace

namespace {
// An owner-drawn bar entered by F10 keeps its items and its drop-down's
// items once each.
TEST_F(MenusTest, AnOwnerDrawnBarKeepsItsItemsWhileTheLoopRuns) {
  TMainMenu bar(form);
  TMenuItem* file = Item(bar.Items(), "&File");
  file->OnClick = nullptr;
  Item(file, "&New");
  TMenuItem* recent = Item(file, "&Recent");
  recent->OnClick = nullptr;
  Item(recent, "a.php");
  Item(file, "-");
  Item(file, "&Quit");
  Item(bar.Items(), "&View")->OnClick = nullptr;
  bar.SetOwnerDraw(true);
  form->SetMenu(&bar);
  ShowForm();
  int before = GetMenuItemCount(bar.Handle());
  int sub = -1;
  guitest::Key(form->Handle(), VK_F10);
  guitest::DialogKey(VK_DOWN);
  guitest::Then([&] { sub = GetMenuItemCount(file->Handle()); });
  guitest::DialogKey(VK_ESCAPE);
  guitest::DialogKey(VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_EQ(before, 2);
  EXPECT_EQ(GetMenuItemCount(bar.Handle()), 2);
  EXPECT_EQ(sub, 4);
}
}  // namespace

namespace {

// The Menu key and Shift+F10 show the focused control's popup menu at the
// control's corner, with the control as its PopupComponent.
TEST_F(MenusTest, TheKeyboardShowsTheFocusedControlsPopupMenu) {
  TPopupMenu menu(form);
  Item(menu.Items(), "&Undo");
  Item(menu.Items(), "&Paste");
  auto* probe = new KeyProbe(form);
  probe->SetParent(form);
  probe->SetBounds(30, 40, 100, 50);
  probe->SetPopupMenu(&menu);
  ShowForm();
  probe->SetFocus();
  guitest::RunUntilIdle();
  const TPoint corner = probe->ClientToScreen({0, 0});
  for (Word key : {Word(VK_APPS), Word(VK_F10)}) {
    log.clear();
    TRect shown{};
    TComponent* component = nullptr;
    if (key == VK_APPS)
      guitest::Key(probe->Handle(), VK_APPS);
    else
      guitest::Key(probe->Handle(), VK_F10, guitest::Shift);
    guitest::Then([&] {
      if (!MenuWindows().empty()) GetWindowRect(MenuWindows().at(0), &shown);
      component = menu.PopupComponent();
    });
    guitest::DialogKey(VK_DOWN);
    guitest::DialogKey(VK_RETURN);
    guitest::RunUntilIdle();
    EXPECT_EQ(shown.Left, corner.X) << key;
    EXPECT_EQ(shown.Top, corner.Y) << key;
    EXPECT_EQ(component, probe) << key;
    EXPECT_EQ(log, (std::vector<std::string>{"&Undo"})) << key;
  }
  // Shift+F10 is not the bar's F10.
  EXPECT_TRUE(MenuWindows().empty());
}

// The pointer over an owner-drawn bar item draws it hot; over a submenu's
// parent the submenu opens only after the menu show delay.
TEST_F(MenusTest, HotBarItemsAndTheSubmenuDelay) {
  TMainMenu bar(form);
  TMenuItem* file = Item(bar.Items(), "&File");
  file->OnClick = nullptr;
  TMenuItem* recent = Item(file, "&Recent");
  recent->OnClick = nullptr;
  Item(recent, "a.php");
  Item(file, "&Quit");
  TMenuItem* view = Item(bar.Items(), "&View");
  view->OnClick = nullptr;
  TOwnerDrawState fileStates, viewStates;
  for (TMenuItem* it : {file, view}) {
    TOwnerDrawState* states = it == file ? &fileStates : &viewStates;
    it->OnAdvancedDrawItem = [states](TObject*, TCanvas* canvas, const TRect& r, TOwnerDrawState st) {
      *states = *states + st;
      canvas->Brush()->SetColor(st.Contains(odHotLight) ? clLime : clBtnFace);
      canvas->FillRect(r);
    };
  }
  bar.SetOwnerDraw(true);
  form->SetMenu(&bar);
  ShowForm();
  HWND h = form->Handle();
  TRect wr, cr, viewRect, fileRect;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  GetMenuItemRect(h, bar.Handle(), 1, &viewRect);
  GetMenuItemRect(h, bar.Handle(), 0, &fileRect);
  const int barTop = -(wr.Height() - cr.Height());
  guitest::MouseMove(h, viewRect.Left - wr.Left + 5, viewRect.Top - wr.Top + barTop + 5);
  guitest::RunUntilIdle();
  EXPECT_TRUE(viewStates.Contains(odHotLight));
  EXPECT_FALSE(fileStates.Contains(odHotLight));
  guitest::Pixels px = guitest::WindowPixels(h);
  EXPECT_EQ(px.At(viewRect.Left - wr.Left + 3, viewRect.Top - wr.Top + 3), ColorToRGB(clLime));
  // The pointer leaves the window from the bar: no item stays hot.
  guitest::MouseOut(h);
  guitest::RunUntilIdle();
  px = guitest::WindowPixels(h);
  EXPECT_EQ(px.At(viewRect.Left - wr.Left + 3, viewRect.Top - wr.Top + 3), ColorToRGB(clBtnFace));
  // Back on the bar and down into the client area: the same.
  guitest::MouseMove(h, viewRect.Left - wr.Left + 5, viewRect.Top - wr.Top + barTop + 5);
  guitest::MouseMove(h, 10, 10);
  guitest::RunUntilIdle();
  px = guitest::WindowPixels(h);
  EXPECT_EQ(px.At(viewRect.Left - wr.Left + 3, viewRect.Top - wr.Top + 3), ColorToRGB(clBtnFace));

  // Open File, rest the pointer on Recent: nothing at once, the submenu
  // after the delay (seen by the owner as WM_INITMENUPOPUP). Then out.
  UINT delay = 0;
  SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &delay, 0);
  size_t atOnce = 0;
  long waited = -1;
  auto rested = std::chrono::steady_clock::now();
  auto leave = [] {
    for (int i = 0; i < 3; ++i) guitest::DialogKey(VK_ESCAPE);
  };
  TWndMethod oldProc = form->WindowProc;
  form->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(m.WParam) == recent->Handle() && waited < 0) {
      waited = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - rested)
                                     .count());
      leave();
    }
    if (m.Msg == WM_TIMER && m.WParam == 77) {  // never opened: do not wait for ever
      KillTimer(form->Handle(), 77);
      leave();
    }
    oldProc(m);
  };
  SetTimer(form->Handle(), 77, delay + 3000);
  guitest::Click(h, fileRect.Left - wr.Left + 5, fileRect.Top - wr.Top + barTop + 5);
  guitest::Then([&] {
    TRect recentRect;
    GetMenuItemRect(nullptr, file->Handle(), 0, &recentRect);
    HWND drop = MenuWindows().at(0);
    TPoint p{recentRect.Left + 5, recentRect.Top + 5};
    ScreenToClient(drop, &p);
    guitest::MouseMove(drop, p.X, p.Y);
  });
  guitest::Then([&] {
    atOnce = MenuWindows().size();
    rested = std::chrono::steady_clock::now();
  });
  guitest::RunUntilIdle();
  KillTimer(form->Handle(), 77);
  form->WindowProc = oldProc;
  EXPECT_EQ(atOnce, 1u);
  EXPECT_GE(waited, static_cast<long>(delay) - 20);
  EXPECT_LT(waited, static_cast<long>(delay) + 2000);
  EXPECT_TRUE(MenuWindows().empty());
}

// An item's image from the menu's image list is drawn in the open menu.
TEST_F(MenusTest, ItemsShowTheirImages) {
  TImageList images(form);
  images.SetSize(16, 16);
  TBitmap pic;
  pic.SetSize(16, 16);
  pic.Canvas()->Brush()->SetColor(clFuchsia);
  pic.Canvas()->FillRect(Rect(0, 0, 16, 16));
  pic.Canvas()->Brush()->SetColor(clRed);
  pic.Canvas()->FillRect(Rect(3, 3, 13, 13));
  images.AddMasked(&pic, clFuchsia);
  TPopupMenu menu(form);
  menu.SetImages(&images);
  TMenuItem* with = Item(menu.Items(), "With image");
  with->SetImageIndex(0);
  Item(menu.Items(), "Without");
  ShowForm();
  guitest::Pixels px;
  TRect first, second;
  TPoint origin{0, 0};
  guitest::Then([&] {
    HWND m = MenuWindows().at(0);
    px = guitest::ClientPixels(m);
    ClientToScreen(m, &origin);
    GetMenuItemRect(nullptr, menu.Handle(), 0, &first);
    GetMenuItemRect(nullptr, menu.Handle(), 1, &second);
  });
  guitest::DialogKey(VK_ESCAPE);
  menu.Popup(100, 100);
  ASSERT_TRUE(MenuWindows().empty());
  // The image column at the left of each item: red for the first only.
  auto redIn = [&](const TRect& item) {
    TRect r = item;
    OffsetRect(r, -origin.X, -origin.Y);
    r.Right = r.Left + 30;
    return px.Count(r, ColorToRGB(clRed));
  };
  EXPECT_GE(redIn(first), 50);
  EXPECT_EQ(redIn(second), 0);
}

}  // namespace

