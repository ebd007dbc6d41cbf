// The list box: selection by keys and clicks in each mode, first-letter
// search, sorting, item data, the LB_ messages' bounds, scrolling and its
// pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/StdCtrlsListBox.h"
#include "platform/gui/TestSupport.h"

namespace {

using guitest::Ctrl;
using guitest::Shift;

// Pixels near a colour (text is smoothed at its edges).
int CountNear(const guitest::Pixels& px, const TRect& r, COLORREF c) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      COLORREF p = px.At(x, y);
      int d = 0;
      // The distance is the largest difference among the three channels. Against black, 0x3F0000
      // is 63 away and counts; 0x400000 is 64 away and does not.
      for (int shift : {0, 8, 16}) d = std::max(d, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF)));
      if (d < 64) ++n;
    }
  return n;
}

// Each test gets a shown form with a focused list of eight items and nothing selected. The helpers
// send input and then run the message loop until idle, so a test can check the result straight
// after.
class ListBoxTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TListBox* box = nullptr;
  // Running totals. OnClick also comes when a key changes the selection, so clicks is not a count
  // of mouse clicks.
  int clicks = 0, dblClicks = 0;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 360, 300);
    form->SetBorderStyle(bsNone);
    box = new TListBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 200, 200);
    // The order matters to the tests: the items in a stand at 0, 3 and 5, those in b at 1 and 4,
    // and the list is not sorted.
    for (const char* s : {"apple", "banana", "cherry", "avocado", "blueberry", "apricot", "date", "elder"})
      box->Items()->Add(s);
    box->OnClick = [this](TObject*) { ++clicks; };
    box->OnDblClick = [this](TObject*) { ++dblClicks; };
    form->Show();
    // Focus is set after Show, since a window that is not visible cannot take it.
    box->SetFocus();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    // The form owns the box, so this frees both.
    delete form;
    guitest::RunUntilIdle();
  }

public:
  // Public because the step lambdas call it through a ListBoxTest reference, and a derived test
  // class cannot reach protected members that way.
  void Key(Word vk, unsigned mods = guitest::None) {
    guitest::Key(box->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
  void Click(int item, unsigned mods = guitest::None) {
    // Aims 20 pixels in from the left at half the item's height, so the item has to be scrolled
    // into view.
    TRect r = box->ItemRect(item);
    guitest::Click(box->Handle(), r.Left + 20, r.Top + r.Height() / 2, guitest::Button::Left, mods);
    guitest::RunUntilIdle();
  }
  std::vector<int> SelectedItems() {
    std::vector<int> v;
    for (int i = 0; i < box->Items()->Count(); ++i)
      if (box->Selected(i)) v.push_back(i);
    return v;
  }
};

TEST_F(ListBoxTest, SingleSelectionFollowsKeysAndClicks) {
  EXPECT_EQ(box->ItemIndex(), -1);
  // The clicks value is the total expected so far, not the number for this step.
  struct Step {
    const char* what;
    std::function<void(ListBoxTest&)> act;
    int index;
    int clicks;
  };
  const std::vector<Step> steps = {
      {"Down selects the focused first item", [](ListBoxTest& t) { t.Key(VK_DOWN); }, 0, 1},
      {"Down", [](ListBoxTest& t) { t.Key(VK_DOWN); }, 1, 2},
      {"End", [](ListBoxTest& t) { t.Key(VK_END); }, 7, 3},
      {"Down at the end stays, no change told", [](ListBoxTest& t) { t.Key(VK_DOWN); }, 7, 3},
      {"Home", [](ListBoxTest& t) { t.Key(VK_HOME); }, 0, 4},
      {"a click on the third item", [](ListBoxTest& t) { t.Click(2); }, 2, 5},
      {"a click on the selected item tells nothing", [](ListBoxTest& t) { t.Click(2); }, 2, 5},
      {"Up", [](ListBoxTest& t) { t.Key(VK_UP); }, 1, 6},
      {"Page Down to the last", [](ListBoxTest& t) { t.Key(VK_NEXT); }, 7, 7},
  };
  // Each step starts from the state the one before left, so the steps cannot be reordered. Where
  // the total does not grow, as from 3 to 3 for Down on the last item, OnClick must have stayed
  // silent.
  for (const auto& s : steps) {
    s.act(*this);
    EXPECT_EQ(box->ItemIndex(), s.index) << s.what;
    EXPECT_EQ(clicks, s.clicks) << s.what;
  }
  EXPECT_EQ(SelectedItems(), std::vector<int>{7});
  // A click below the last item selects the last.
  guitest::Click(box->Handle(), 20, 190);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->ItemIndex(), 7);
}

TEST_F(ListBoxTest, AClickGivesTheMouseBackAndADragSelectsAlong) {
  // Released, the list lets go of the mouse: the next click reaches another
  // control.
  TRect r = box->ItemRect(1);
  guitest::Click(box->Handle(), 20, r.Top + r.Height() / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->ItemIndex(), 1);
  // A capture still held here would send the next click to the list, wherever the mouse was.
  EXPECT_EQ(GetCapture(), nullptr);
  // Pressed on one item and moved down, the selection follows the mouse.
  TRect to = box->ItemRect(4);
  guitest::Drag(box->Handle(), {20, r.Top + r.Height() / 2}, {20, to.Top + to.Height() / 2});
  guitest::RunUntilIdle();
  EXPECT_EQ(box->ItemIndex(), 4);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListBoxTest, MultipleSelectionTogglesByClickAndSpace) {
  box->SetMultiSelect(true);
  // With extended selection off, a plain click toggles its own item and leaves the others alone.
  box->SetExtendedSelect(false);
  guitest::RunUntilIdle();
  // The items must have survived both changes of style.
  ASSERT_EQ(box->Items()->Count(), 8);
  Click(1);
  Click(3);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{1, 3}));
  Click(1);
  EXPECT_EQ(SelectedItems(), std::vector<int>{3});
  // Arrows move the focus only; Space toggles where it stands.
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_DOWN);
  // The last click left the focus on item 1, so three Downs bring it to 4. With multiple selection
  // ItemIndex tells the focused item, selected or not.
  EXPECT_EQ(box->ItemIndex(), 4);
  EXPECT_EQ(SelectedItems(), std::vector<int>{3});
  Key(VK_SPACE);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{3, 4}));
  Key(VK_SPACE);
  EXPECT_EQ(SelectedItems(), std::vector<int>{3});
  EXPECT_EQ(box->SelCount(), 1);
  // Three clicks and two Spaces; the arrows moved the focus without a click being told.
  EXPECT_EQ(clicks, 5);
}

TEST_F(ListBoxTest, ExtendedSelectionTakesRangesWithShiftAndTogglesWithCtrl) {
  box->SetMultiSelect(true);
  guitest::RunUntilIdle();
  Click(1);
  EXPECT_EQ(SelectedItems(), std::vector<int>{1});
  // The plain click on 1 set the anchor, so Shift takes everything from 1 to 4.
  Click(4, Shift);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{1, 2, 3, 4}));
  // Ctrl toggles one item and keeps the rest: 6 comes in here, 2 goes out with the next click.
  Click(6, Ctrl);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{1, 2, 3, 4, 6}));
  Click(2, Ctrl);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{1, 3, 4, 6}));
  Click(0);
  EXPECT_EQ(SelectedItems(), std::vector<int>{0});
  // The anchor is now 0, so two steps stretch the range to 2. The plain Down after them drops the
  // range and selects the item below the focus, 3.
  Key(VK_DOWN, Shift);
  Key(VK_DOWN, Shift);
  EXPECT_EQ(SelectedItems(), (std::vector<int>{0, 1, 2}));
  Key(VK_DOWN);
  EXPECT_EQ(SelectedItems(), std::vector<int>{3});
  EXPECT_EQ(box->SelCount(), 1);
}

TEST_F(ListBoxTest, FirstLetterFindsTheNextItemWrappingAndIgnoringCase) {
  // Each search starts after the current item. From nothing, a finds 0, then 3, then 5, then wraps
  // to 0. No item begins with z, so the selection stays at 7, and c has to wrap from there to
  // reach 2.
  const std::vector<std::pair<char, int>> steps = {{'a', 0}, {'A', 3}, {'a', 5}, {'a', 0}, {'b', 1},
                                                   {'e', 7}, {'z', 7}, {'c', 2}};
  for (auto [c, want] : steps) {
    guitest::Char(box->Handle(), c);
    guitest::RunUntilIdle();
    EXPECT_EQ(box->ItemIndex(), want) << c;
  }
}

TEST_F(ListBoxTest, DoubleClickSelectsAndTells) {
  TRect r = box->ItemRect(4);
  // Two pixels below the item's top edge is still inside the item.
  guitest::DoubleClick(box->Handle(), 20, r.Top + 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->ItemIndex(), 4);
  EXPECT_EQ(dblClicks, 1);
}

TEST_F(ListBoxTest, SortedItemsKeepTheirObjectsOverANewWindow) {
  // Made-up addresses: the list stores and returns them, and the test compares them without
  // following them.
  TObject* a = reinterpret_cast<TObject*>(0x10);
  TObject* b = reinterpret_cast<TObject*>(0x20);
  box->Clear();
  box->SetSorted(true);
  box->Items()->AddObject("Pear", a);
  box->Items()->AddObject("fig", b);
  box->Items()->Add("Kiwi");
  // The order ignores case; comparing plain character codes would put Kiwi and Pear before fig.
  EXPECT_EQ(box->Items()->Text(), AnsiString("fig\r\nKiwi\r\nPear\r\n"));
  EXPECT_EQ(box->Items()->Objects(0), b);
  EXPECT_EQ(box->Items()->Objects(2), a);
  box->SetItemIndex(1);
  // Items, their objects and the selected index live in the old window, so all three have to be
  // carried over to the new one, twice here.
  box->SetMultiSelect(true);  // a new window
  box->SetMultiSelect(false);
  EXPECT_EQ(box->Items()->Text(), AnsiString("fig\r\nKiwi\r\nPear\r\n"));
  EXPECT_EQ(box->Items()->Objects(0), b);
  EXPECT_EQ(box->ItemIndex(), 1);
  // Replacing the text of the selected item must not lose the selection.
  box->Items()->SetStrings(1, "Lime");
  EXPECT_EQ(box->Items()->Strings(1), AnsiString("Lime"));
  EXPECT_EQ(box->ItemIndex(), 1);
}

TEST_F(ListBoxTest, MessagesOutOfRangeAnswerErrorsAndChangeNothing) {
  HWND h = box->Handle();
  box->SetItemIndex(2);
  char buf[64] = "unchanged";
  // With eight items, 8 is the first index out of range. The buffer must stay as it was.
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 8, reinterpret_cast<LPARAM>(buf)), LB_ERR);
  EXPECT_STREQ(buf, "unchanged");
  EXPECT_EQ(SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(-1)), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 8), LB_ERR);
  // An insertion may name index 8, the place after the last item; 9 is too far.
  EXPECT_EQ(SendMessage(h, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 100), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_SETITEMDATA, 100, 5), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_GETSEL, 100), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_SETTOPINDEX, 100), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_SETCARETINDEX, 100), LB_ERR);
  TRect r(1, 2, 3, 4);
  EXPECT_EQ(SendMessage(h, LB_GETITEMRECT, 100, reinterpret_cast<LPARAM>(&r)), LB_ERR);
  // A refused LB_GETITEMRECT must not write to the rectangle.
  EXPECT_EQ(r, TRect(1, 2, 3, 4));
  EXPECT_EQ(SendMessage(h, LB_SETITEMHEIGHT, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT), box->ItemHeight());
  EXPECT_GT(box->ItemHeight(), 0);
  EXPECT_EQ(SendMessage(h, LB_GETSELCOUNT), LB_ERR);  // single selection
  EXPECT_EQ(SendMessage(h, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("zz")), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_GETCOUNT), 8);
  EXPECT_EQ(box->ItemIndex(), 2);
  // LB_SETCURSEL out of range takes the selection away and answers LB_ERR.
  EXPECT_EQ(SendMessage(h, LB_SETCURSEL, 100), LB_ERR);
  EXPECT_EQ(box->ItemIndex(), -1);
  // The control's own methods raise EListError where the messages answer LB_ERR.
  EXPECT_THROW(box->Selected(8), EListError);
  EXPECT_THROW(box->Items()->Strings(-1), EListError);
  EXPECT_THROW(box->Items()->Delete(8), EListError);
  EXPECT_EQ(box->Items()->Count(), 8);
}

TEST_F(ListBoxTest, SearchMessagesFindPrefixesAndExactTextsFromAnIndex) {
  HWND h = box->Handle();
  // The search begins after from and comes back to it last; -1 begins at the top.
  auto find = [&](UINT msg, int from, const char* s) {
    return SendMessage(h, msg, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(s));
  };
  EXPECT_EQ(find(LB_FINDSTRING, -1, "AP"), 0);
  // Item 0 matches as well, but the search starts behind it and meets apricot at 5 first.
  EXPECT_EQ(find(LB_FINDSTRING, 0, "ap"), 5);
  EXPECT_EQ(find(LB_FINDSTRING, 5, "ap"), 0);  // wraps
  EXPECT_EQ(find(LB_FINDSTRINGEXACT, -1, "AVOCADO"), 3);
  // A prefix is not enough for the exact search, though it ignores case too.
  EXPECT_EQ(find(LB_FINDSTRINGEXACT, -1, "avo"), LB_ERR);
  // Finds by prefix like LB_FINDSTRING and also selects what it finds.
  EXPECT_EQ(find(LB_SELECTSTRING, -1, "ch"), 2);
  EXPECT_EQ(box->ItemIndex(), 2);
}

TEST_F(ListBoxTest, EmptyListTakesKeysAndClicks) {
  box->Clear();
  // With no items, none of this input may select anything or call OnClick.
  Key(VK_DOWN);
  Key(VK_END);
  guitest::Char(box->Handle(), 'a');
  Click(0);
  guitest::Wheel(box->Handle(), 20, 20, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(clicks, 0);
  // The answer holds the index in the low word and, in the high word, 1 for a point outside the
  // items.
  EXPECT_EQ(SendMessage(box->Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 5)), MAKELPARAM(0, 1));
}

TEST_F(ListBoxTest, WheelAndScrollBarMoveTheTopItem) {
  box->Items()->BeginUpdate();
  // Added to the eight items already there, which makes 108.
  for (int i = 0; i < 100; ++i) box->Items()->Add(Format("item %d", {i}));
  box->Items()->EndUpdate();
  // The number of whole rows in view, which is also how far a page scrolls.
  int rows = box->ClientHeight() / box->ItemHeight();
  // One wheel notch is 120, and a negative value scrolls down, here by three lines.
  guitest::Wheel(box->Handle(), 20, 20, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->TopIndex(), 3);
  // Two notches up would be six lines, but the top is three away, so scrolling stops at 0.
  guitest::Wheel(box->Handle(), 20, 20, 240);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->TopIndex(), 0);
  SendMessage(box->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(box->TopIndex(), rows);
  SendMessage(box->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  // The furthest the list scrolls: the last page is full, with no blank rows under the last item.
  EXPECT_EQ(box->TopIndex(), 108 - rows);
  // Keys keep the focused item in view.
  Key(VK_HOME);
  EXPECT_EQ(box->TopIndex(), 0);
  Key(VK_END);
  EXPECT_EQ(box->TopIndex(), 108 - rows);
  // One pixel below the upper edge lies in the first visible row.
  EXPECT_EQ(box->ItemAtPos(TPoint(5, 1), true), 108 - rows);
}

TEST_F(ListBoxTest, ManyItemsStayResponsive) {
  box->Items()->BeginUpdate();
  for (int i = 0; i < 100000; ++i) box->Items()->Add(Format("line %6d", {i}));
  box->Items()->EndUpdate();
  Key(VK_END);
  // Eight items and 100000 more make 100007 the last index.
  EXPECT_EQ(box->ItemIndex(), 100007);
  Key(VK_PRIOR);
  guitest::Char(box->Handle(), 'l');
  guitest::RunUntilIdle();
  // The lines added start at index 8, so an item found by l cannot come before that.
  EXPECT_GE(box->ItemIndex(), 8);
  auto px = guitest::ClientPixels(box->Handle());
  EXPECT_GT(CountNear(px, TRect(0, 0, 150, 150), static_cast<COLORREF>(ColorToRGB(clWindowText))), 20);
}

TEST_F(ListBoxTest, PaintsTheSelectionInHighlightColoursAndTheFocusRectangle) {
  Click(2);
  auto px = guitest::ClientPixels(box->Handle());
  const COLORREF hl = static_cast<COLORREF>(ColorToRGB(clHighlight));
  const COLORREF win = static_cast<COLORREF>(ColorToRGB(clWindow));
  const COLORREF hlText = static_cast<COLORREF>(ColorToRGB(clHighlightText));
  // The samples taken 5 pixels from the right edge are clear of the short texts, so they show the
  // bare background of the row.
  TRect sel = box->ItemRect(2);
  TRect other = box->ItemRect(4);
  // The band of the selected item is the highlight colour, with its text
  // in the highlight text colour; other rows keep the window colour.
  EXPECT_EQ(px.At(sel.Right - 5, sel.Top + sel.Height() / 2), hl);
  EXPECT_GT(CountNear(px, TRect(sel.Left + 1, sel.Top + 1, sel.Left + 60, sel.Bottom - 1), hlText), 5);
  EXPECT_EQ(px.At(other.Right - 5, other.Top + other.Height() / 2), win);
  // The focus rectangle: dotted, so its edge differs from the band there.
  int dotted = px.CountNot(TRect(sel.Left, sel.Top, sel.Right, sel.Top + 1), hl);
  // A dotted line differs from the band in about every other pixel; asking for more than a quarter
  // leaves room for how it is drawn.
  EXPECT_GT(dotted, sel.Width() / 4);
  // Without the focus the rectangle goes and the band stays.
  SetFocus(nullptr);
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(box->Handle());
  EXPECT_EQ(px.CountNot(TRect(sel.Left, sel.Top, sel.Right, sel.Top + 1), hl), 0);
}

}  // namespace

namespace {

// A form that counts the items its list boxes tell it are deleted.
class DeleteCountingForm : public TForm {
public:
  using TForm::TForm;
  std::vector<UINT_PTR> deleted;
  void Dispatch(TMessage& m) override {
    // The item data is copied out here because the structure belongs to the sender. The message
    // then goes on to the form as usual.
    if (m.Msg == WM_DELETEITEM) deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(m.LParam)->itemData);
    TForm::Dispatch(m);
  }
};

TEST_F(ListBoxTest, OwnerDrawnItemsAreDrawnThroughTheControl) {
  box->SetStyle(lbOwnerDrawFixed);
  // Fixed rows of 20 pixels give the sample points below: y = 10, 30, 50 and 70 are the middles of
  // items 0 to 3. The eight items end at 160, so 185 is under them.
  box->SetItemHeight(20);
  std::vector<int> drawn;
  bool focusSeen = false, selectedSeen = false;
  box->OnDrawItem = [&](TWinControl*, int index, TRect r, TOwnerDrawState state) {
    drawn.push_back(index);
    if (state.Contains(odSelected)) selectedSeen = true;
    if (state.Contains(odFocused)) focusSeen = true;
    // The colour depends on the index alone, so the selected item 1 is red like any odd one.
    box->Canvas()->Brush()->SetColor(index % 2 ? clRed : clLime);
    box->Canvas()->FillRect(r);
  };
  box->SetFocus();
  guitest::RunUntilIdle();
  Click(1);
  ASSERT_FALSE(drawn.empty());
  EXPECT_TRUE(selectedSeen);
  EXPECT_TRUE(focusSeen);
  EXPECT_EQ(box->ItemHeight(), 20);
  auto px = guitest::ClientPixels(box->Handle());
  EXPECT_EQ(px.At(100, 10), static_cast<COLORREF>(ColorToRGB(clLime)));
  EXPECT_EQ(px.At(100, 30), static_cast<COLORREF>(ColorToRGB(clRed)));
  EXPECT_EQ(px.At(100, 50), static_cast<COLORREF>(ColorToRGB(clLime)));
  EXPECT_EQ(px.At(100, 70), static_cast<COLORREF>(ColorToRGB(clRed)));
  // Below the items the window colour.
  EXPECT_EQ(px.At(100, 185), static_cast<COLORREF>(ColorToRGB(clWindow)));
}

TEST(ListBoxDeleteItem, OnlyItemsWithDataAreToldOnDeletion) {
  Application->Initialize();
  auto* form = new DeleteCountingForm(nullptr);
  form->SetBounds(60, 60, 300, 200);
  auto* box = new TListBox(form);
  box->SetParent(form);
  form->Show();
  box->Items()->AddObject("a", reinterpret_cast<TObject*>(0x11));
  box->Items()->Add("b");
  box->Items()->AddObject("c", reinterpret_cast<TObject*>(0x33));
  box->Items()->AddObject("d", reinterpret_cast<TObject*>(0x44));
  box->Items()->Delete(0);
  // This takes out b, which has no data, so no notice comes and the list still holds just 0x11.
  box->Items()->Delete(0);
  EXPECT_EQ(form->deleted, std::vector<UINT_PTR>{0x11});
  box->Clear();
  // Clear tells from the last item to the first: d before c.
  EXPECT_EQ(form->deleted, (std::vector<UINT_PTR>{0x11, 0x44, 0x33}));
  delete form;
  guitest::RunUntilIdle();
}

}  // namespace

namespace {

// Variable heights: each item as tall as its measure says; rows, clicks,
// keys and scrolling follow the heights.
TEST_F(ListBoxTest, VariableItemsTakeTheirOwnHeights) {
  box->SetStyle(lbOwnerDrawVariable);
  // Set before the items are added, so that their heights come from it. Items 0, 3, 6 and so on
  // are 40 high, the others 15.
  box->OnMeasureItem = [](TWinControl*, int index, int& height) { height = index % 3 == 0 ? 40 : 15; };
  box->OnDrawItem = [&](TWinControl*, int index, TRect r, TOwnerDrawState) {
    box->Canvas()->Brush()->SetColor(index % 2 ? clRed : clLime);
    box->Canvas()->FillRect(r);
  };
  box->Clear();
  for (int i = 0; i < 30; ++i) box->Items()->Add(Format("item %d", {i}));
  guitest::RunUntilIdle();
  HWND h = box->Handle();
  EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT, 0), 40);
  EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT, 1), 15);
  // With 30 items, index 30 is the first out of range.
  EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT, 30), LB_ERR);
  // Rows 0..3 stand at 0, 40, 55, 70.
  const std::vector<std::pair<int, int>> tops = {{0, 0}, {1, 40}, {2, 55}, {3, 70}, {4, 110}};
  // Each top is the sum of the heights above it: 0, 40, 40 + 15 = 55, 55 + 15 = 70, 70 + 40 = 110.
  for (auto [i, top] : tops) EXPECT_EQ(box->ItemRect(i).Top, top) << i;
  // Item 0 ends at 40, so 39 still belongs to it and 41 to the next; 75 lies in item 3, which
  // spans 70 to 109.
  EXPECT_EQ(box->ItemAtPos(TPoint(5, 39), true), 0);
  EXPECT_EQ(box->ItemAtPos(TPoint(5, 41), true), 1);
  EXPECT_EQ(box->ItemAtPos(TPoint(5, 75), true), 3);
  auto px = guitest::ClientPixels(h);
  EXPECT_EQ(px.At(100, 20), static_cast<COLORREF>(ColorToRGB(clLime)));
  EXPECT_EQ(px.At(100, 45), static_cast<COLORREF>(ColorToRGB(clRed)));
  EXPECT_EQ(px.At(100, 60), static_cast<COLORREF>(ColorToRGB(clLime)));
  // A click on the fourth row selects it; End shows the last item whole at
  // the bottom.
  guitest::Click(h, 20, 90);
  guitest::RunUntilIdle();
  // The click at y = 90 is inside item 3, though with rows of equal height it would have been
  // another item.
  EXPECT_EQ(box->ItemIndex(), 3);
  Key(VK_END);
  EXPECT_EQ(box->ItemIndex(), 29);
  TRect last = box->ItemRect(29);
  EXPECT_LE(last.Bottom, box->ClientHeight());
  // Scrolled no further than needed: with one more item at the top, the last one would no longer
  // fit.
  EXPECT_GT(last.Bottom + SendMessage(h, LB_GETITEMHEIGHT, box->TopIndex() - 1), box->ClientHeight());
  Key(VK_HOME);
  EXPECT_EQ(box->TopIndex(), 0);
  // One item's height set by message; 0 is refused.
  EXPECT_EQ(SendMessage(h, LB_SETITEMHEIGHT, 1, 25), 0);
  // Item 1 grew from 15 to 25, so the item after it starts at 40 + 25.
  EXPECT_EQ(box->ItemRect(2).Top, 65);
  EXPECT_EQ(SendMessage(h, LB_SETITEMHEIGHT, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_SETITEMHEIGHT, 99, 20), LB_ERR);
}

// The colour question the box asks its parent comes back to the control,
// which answers with its Color and Font.
TEST_F(ListBoxTest, TheControlsColoursPaintTheBox) {
  box->SetColor(clYellow);
  box->Font()->SetColor(clBlue);
  guitest::RunUntilIdle();
  auto px = guitest::ClientPixels(box->Handle());
  // This corner is away from the items' text and shows the background.
  EXPECT_EQ(px.At(box->ClientWidth() - 5, box->ClientHeight() - 5), static_cast<COLORREF>(ColorToRGB(clYellow)));
  TRect r = box->ItemRect(0);
  EXPECT_GT(CountNear(px, TRect(r.Left, r.Top, r.Left + 60, r.Bottom), static_cast<COLORREF>(ColorToRGB(clBlue))), 5);
}

// A measure of 0 keeps the height there was.
TEST_F(ListBoxTest, AZeroMeasureKeepsTheHeight) {
  box->SetStyle(lbOwnerDrawVariable);
  box->OnMeasureItem = [](TWinControl*, int, int& height) { height = 0; };
  box->Clear();
  box->Items()->Add("a");
  box->Items()->Add("b");
  // A height of 0 would leave the rows impossible to tell apart by position.
  EXPECT_GT(SendMessage(box->Handle(), LB_GETITEMHEIGHT, 1), 0);
  // The first Down selects the focused item 0, the second moves on to 1.
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(box->ItemIndex(), 1);
}

}  // namespace
