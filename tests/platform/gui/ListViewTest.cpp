// The list view and its header: selection by clicks and keys with its
// notifications, the check-box veto, column clicks with sorting, divider
// drags, label editing, drag start, texts and images asked for the visible
// rows only, scrolling, a remade window, handlers that delete, and the
// pixels of selection, grid lines, background and sort marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WinMenus.h"

namespace {

using guitest::Pixels;

// A list view that notes its window's notifications (and its header's) and
// may refuse checking an item, as a subclass does.
class LoggingList : public TListView {
public:
  using TListView::TListView;
  std::vector<int> codes;
  std::vector<int> headerCodes;
  bool refuseCheck = false;
  std::vector<UINT> checkBits;  // the state-image bits of changed items
  std::vector<int> Codes(std::initializer_list<int> keep) const {
    std::vector<int> v;
    for (int c : codes)
      if (std::find(keep.begin(), keep.end(), c) != keep.end()) v.push_back(c);
    return v;
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_NOTIFY) headerCodes.push_back(reinterpret_cast<NMHDR*>(m.LParam)->code);
    TListView::Dispatch(m);
  }
  // The messages the control sends its window.
  std::vector<UINT> sent;
  int Sent(UINT msg) const { return static_cast<int>(std::count(sent.begin(), sent.end(), msg)); }
  void WndProc(TMessage& m) override {
    sent.push_back(m.Msg);
    TListView::WndProc(m);
  }
  // The texts given to the window when it asked: row, sub-item, text.
  struct Answer {
    int row, sub;
    std::string text;
    bool operator==(const Answer& o) const { return row == o.row && sub == o.sub && text == o.text; }
  };
  std::vector<Answer> answers;

protected:
  void CNNotify(TMessage& m) override {
    int code = reinterpret_cast<NMHDR*>(m.LParam)->code;
    codes.push_back(code);
    TListView::CNNotify(m);
    if (code == LVN_GETDISPINFO) {
      auto* di = reinterpret_cast<NMLVDISPINFO*>(m.LParam);
      if ((di->item.mask & LVIF_TEXT) && di->item.pszText)
        answers.push_back({di->item.iItem, di->item.iSubItem, di->item.pszText});
    }
    if (code != LVN_ITEMCHANGING && code != LVN_ITEMCHANGED) return;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(m.LParam);
    UINT bits = nm->uNewState & LVIS_STATEIMAGEMASK;
    if (nm->hdr.code == LVN_ITEMCHANGING && (bits == 0x2000 || bits == 0x1000) && refuseCheck) m.Result = 1;
    if (nm->hdr.code == LVN_ITEMCHANGED && (bits == 0x2000 || bits == 0x1000)) checkBits.push_back(bits);
  }
};

COLORREF Sys(int index) { return static_cast<COLORREF>(ColorToRGB(GetSysColor(index))); }

class ListViewTest : public ::testing::Test {
public:
  TForm* form = nullptr;
  LoggingList* list = nullptr;

protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 420, 320);
    form->SetBorderStyle(bsNone);
    list = new LoggingList(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 300, 220);
    list->SetViewStyle(TViewStyle::vsReport);
    for (auto [name, width] : {std::pair{"Name", 100}, std::pair{"Size", 60}, std::pair{"Type", 80}}) {
      TListColumn* c = list->Columns()->Add();
      c->SetCaption(name);
      c->SetWidth(width);
    }
    list->Columns()->Item(1)->SetAlignment(taRightJustify);
    const char* rows[][3] = {{"cherry", "30", "fruit"}, {"apple", "100", "fruit"}, {"", "5", "none"}, {"banana", "7", "fruit"}};
    for (auto& r : rows) {
      TListItem* it = list->Items()->Add();
      it->SetCaption(r[0]);
      it->SubItems()->Add(r[1]);
      it->SubItems()->Add(r[2]);
    }
    form->Show();
    list->SetFocus();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  TListItem* Item(int i) { return list->Items()->Item(i); }
  void Click(int i, unsigned mods = guitest::None, guitest::Button b = guitest::Button::Left) {
    TRect r = Item(i)->DisplayRect(TDisplayCode::drLabel);
    guitest::Click(list->Handle(), r.Left + 4, r.Top + r.Height() / 2, b, mods);
    guitest::RunUntilIdle();
  }
  void Key(Word vk, unsigned mods = guitest::None) {
    guitest::Key(list->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> v;
    for (int i = 0; i < list->Items()->Count(); ++i) v.push_back(Item(i)->Caption());
    return v;
  }
  std::vector<int> SelectedRows() {
    std::vector<int> v;
    for (int i = 0; i < list->Items()->Count(); ++i)
      if (Item(i)->Selected()) v.push_back(i);
    return v;
  }
};

TEST_F(ListViewTest, ClicksAndKeysSelectWithTheirNotifications) {
  std::vector<std::pair<std::string, bool>> selects;
  list->OnSelectItem = [&](TObject*, TListItem* it, bool sel) { selects.push_back({it->Caption(), sel}); };
  list->codes.clear();
  Click(1);
  EXPECT_EQ(list->Selected(), Item(1));
  EXPECT_EQ(list->ItemFocused(), Item(1));
  EXPECT_EQ(selects, (std::vector<std::pair<std::string, bool>>{{"apple", true}}));
  EXPECT_EQ(list->Codes({LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}),
            (std::vector<int>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}));
  Key(VK_DOWN);
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  Key(VK_END);
  EXPECT_EQ(SelectedRows(), std::vector<int>{3});
  Key(VK_HOME);
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
  // A refused change keeps the selection.
  list->OnChanging = [](TObject*, TListItem*, TItemChange, bool& allow) { allow = false; };
  Click(3);
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
  list->OnChanging = nullptr;
  // Several with MultiSelect: Shift takes a range, Ctrl adds one.
  list->SetMultiSelect(true);
  Click(1);
  Click(3, guitest::Shift);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2, 3}));
  Click(2, guitest::Ctrl);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 3}));
  EXPECT_EQ(list->SelCount(), 2);
  // A typed prefix, double and right clicks.
  list->SetMultiSelect(false);
  guitest::Type(list->Handle(), "ba");
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Selected(), Item(3));
  list->codes.clear();
  guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);
  TRect r = Item(0)->DisplayRect(TDisplayCode::drLabel);
  guitest::DoubleClick(list->Handle(), r.Left + 4, r.Top + 3);
  guitest::Click(list->Handle(), r.Left + 4, r.Top + 3, guitest::Button::Right);
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Codes({NM_DBLCLK, NM_RCLICK}), (std::vector<int>{NM_DBLCLK, NM_RCLICK}));
}

// A double-click handler that moves the focus elsewhere (an edit beside
// the list, or another window, as a find dialog's list opening a document
// does) keeps it there: the second press does not take it back.
TEST_F(ListViewTest, ADoubleClickHandlerMayMoveTheFocusAway) {
  auto* beside = new TEdit(form);
  beside->SetParent(form);
  beside->SetBounds(320, 10, 80, 21);
  TForm* other = new TForm(nullptr);
  other->SetBounds(500, 60, 200, 100);
  auto* away = new TEdit(other);
  away->SetParent(other);
  away->SetBounds(10, 10, 120, 21);
  other->Show();
  guitest::RunUntilIdle();
  for (TEdit* target : {beside, away}) {
    SCOPED_TRACE(target == beside ? "an edit beside the list" : "an edit in another window");
    form->SetFocus();
    list->SetFocus();
    guitest::RunUntilIdle();
    ASSERT_EQ(GetFocus(), list->Handle());
    int clicks = 0;
    list->OnDblClick = [&](TObject*) {
      ++clicks;
      target->SetFocus();
    };
    guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);
    const TRect r = Item(1)->DisplayRect(TDisplayCode::drLabel);
    guitest::DoubleClick(list->Handle(), r.Left + 4, r.Top + 3);
    guitest::RunUntilIdle();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(GetFocus(), target->Handle());
    EXPECT_EQ(GetActiveWindow(), target == beside ? form->Handle() : other->Handle());
    EXPECT_EQ(list->Selected(), Item(1));
  }
  list->OnDblClick = nullptr;
  delete other;
  guitest::RunUntilIdle();
}

TEST_F(ListViewTest, CheckBoxesAskFirstAndARefusalKeepsThem) {
  list->SetCheckboxes(true);
  guitest::RunUntilIdle();
  EXPECT_FALSE(Item(0)->Checked());
  TRect box = Item(0)->DisplayRect(TDisplayCode::drBounds);
  list->refuseCheck = true;
  guitest::Click(list->Handle(), box.Left + 8, box.Top + box.Height() / 2);
  guitest::RunUntilIdle();
  EXPECT_FALSE(Item(0)->Checked());
  EXPECT_TRUE(list->checkBits.empty());
  list->refuseCheck = false;
  guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);  // not a double click
  guitest::Click(list->Handle(), box.Left + 8, box.Top + box.Height() / 2);
  guitest::RunUntilIdle();
  EXPECT_TRUE(Item(0)->Checked());
  EXPECT_EQ(list->checkBits, std::vector<UINT>{0x2000});
  // Space toggles the focused item's box; code does the same through the window.
  guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);
  Click(1);
  Key(VK_SPACE);
  EXPECT_TRUE(Item(1)->Checked());
  Item(1)->SetChecked(false);
  EXPECT_FALSE(Item(1)->Checked());
  EXPECT_EQ(list->checkBits, (std::vector<UINT>{0x2000, 0x2000, 0x1000}));
}

TEST_F(ListViewTest, ColumnClicksSortAndDividersSize) {
  // Sorting inside the column click, by the column clicked.
  static int column = 0;
  list->OnColumnClick = [&](TObject*, TListColumn* c) {
    column = c->Index();
    list->CustomSort(
        [](LPARAM a, LPARAM b, LPARAM) {
          auto* x = reinterpret_cast<TListItem*>(a);
          auto* y = reinterpret_cast<TListItem*>(b);
          if (column == 0) return AnsiCompareText(x->Caption(), y->Caption());
          return std::atoi(x->SubItems()->Strings(0).c_str()) - std::atoi(y->SubItems()->Strings(0).c_str());
        },
        0);
  };
  HWND header = list->HeaderHandle();
  ASSERT_NE(header, nullptr);
  // The header is the list's child, shown across the top of its client.
  EXPECT_EQ(GetParent(header), list->Handle());
  EXPECT_TRUE(IsWindowVisible(header));
  TPoint origin{0, 0}, listOrigin{0, 0};
  ClientToScreen(header, &origin);
  ClientToScreen(list->Handle(), &listOrigin);
  EXPECT_EQ(origin, listOrigin);
  TRect size;
  ASSERT_TRUE(SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&size)));
  EXPECT_EQ(size.Left, 100);
  EXPECT_EQ(size.Width(), 60);
  guitest::Click(header, size.Left + 20, size.Height() / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Codes({LVN_COLUMNCLICK}), std::vector<int>{LVN_COLUMNCLICK});
  EXPECT_EQ(Captions(), (std::vector<std::string>{"", "banana", "cherry", "apple"}));
  list->AlphaSort();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"", "apple", "banana", "cherry"}));
  EXPECT_EQ(Item(1)->Index(), 1);
  // Dragging the divider after "Name" widens it; the list hears the track.
  guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);
  list->headerCodes.clear();
  guitest::Drag(header, {100, 5}, {140, 5});
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Columns()->Item(0)->Width(), 140);
  auto& hc = list->headerCodes;
  EXPECT_NE(std::find(hc.begin(), hc.end(), HDN_BEGINTRACK), hc.end());
  EXPECT_NE(std::find(hc.begin(), hc.end(), HDN_ENDTRACK), hc.end());
  EXPECT_LT(std::find(hc.begin(), hc.end(), HDN_BEGINTRACK) - hc.begin(), std::find(hc.begin(), hc.end(), HDN_ENDTRACK) - hc.begin());
  // The rows follow: the sub-item moved with its column.
  EXPECT_EQ(Item(1)->DisplayRect(TDisplayCode::drLabel).Right, 140);
  // A column of width 0, then a double click on its divider sizes it to its texts.
  list->Columns()->Item(2)->SetWidth(0);
  guitest::RunUntilIdle();
  ASSERT_TRUE(SendMessage(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&size)));
  EXPECT_EQ(size.Width(), 0);
  guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);
  guitest::DoubleClick(header, size.Left, 5);
  guitest::RunUntilIdle();
  EXPECT_NE(std::find(hc.begin(), hc.end(), HDN_DIVIDERDBLCLICK), hc.end());
  EXPECT_GT(list->Columns()->Item(2)->Width(), 20);
}

TEST_F(ListViewTest, HeaderSortMarksAndOwnerDrawnItemsArePainted) {
  HWND header = list->HeaderHandle();
  HDITEM hd;
  hd.mask = HDI_FORMAT;
  hd.fmt = HDF_STRING | HDF_SORTUP;
  SendMessage(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&hd));
  hd.fmt = HDF_STRING | HDF_SORTDOWN | HDF_RIGHT;
  SendMessage(header, HDM_SETITEM, 1, reinterpret_cast<LPARAM>(&hd));
  guitest::RunUntilIdle();
  Pixels px = guitest::ClientPixels(header);
  COLORREF shadow = Sys(COLOR_BTNSHADOW), face = Sys(COLOR_BTNFACE);
  TRect r0, r1;
  SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  // Each mark: a triangle five rows high, nine pixels at its widest row.
  auto rowWidth = [&](const TRect& r, int y) { return px.Count(TRect{r.Left + 2, y, r.Right - 2, y + 1}, shadow); };
  int cy = (r0.Top + r0.Bottom) / 2;
  EXPECT_EQ(rowWidth(r0, cy - 2), 1) << "ascending: the apex on top";
  EXPECT_EQ(rowWidth(r0, cy + 2), 9);
  EXPECT_EQ(rowWidth(r1, cy - 2), 9) << "descending: the apex below";
  EXPECT_EQ(rowWidth(r1, cy + 2), 1);
  // An owner-drawn item is drawn by the header's parent (the list view).
  int drawn = 0;
  list->WindowProc = [this, &drawn, old = list->WindowProc](TMessage& m) {
    if (m.Msg == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->CtlType == ODT_HEADER) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      ++drawn;
      HBRUSH b = CreateSolidBrush(0x0000FF);
      FillRect(dis->hDC, &dis->rcItem, b);
      DeleteObject(b);
      m.Result = 1;
      return;
    }
    old(m);
  };
  hd.fmt = HDF_OWNERDRAW;
  SendMessage(header, HDM_SETITEM, 2, reinterpret_cast<LPARAM>(&hd));
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(header);
  TRect r2;
  SendMessage(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(px.At(r2.Left + 10, r2.Top + 5), 0x0000FFu);
  EXPECT_EQ(px.At(r0.Left + 3, r0.Top + 3), face);
}

TEST_F(ListViewTest, LabelEditingIsCommittedRefusedOrCancelled) {
  std::vector<std::string> edited;
  list->OnEdited = [&](TObject*, TListItem*, AnsiString& s) { edited.push_back(s); };
  ASSERT_TRUE(Item(0)->EditCaption());
  guitest::Key(list->EditHandle(), VK_END);
  guitest::Type(list->EditHandle(), "s");
  guitest::Key(list->EditHandle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(Item(0)->Caption(), "cherrys");
  ASSERT_TRUE(Item(1)->EditCaption());
  guitest::Type(list->EditHandle(), "zzz");
  guitest::Key(list->EditHandle(), VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_EQ(Item(1)->Caption(), "apple");
  EXPECT_EQ(edited, std::vector<std::string>{"cherrys"});
  list->OnEditing = [](TObject*, TListItem*, bool& allow) { allow = false; };
  EXPECT_FALSE(Item(1)->EditCaption());
  EXPECT_FALSE(list->IsEditing());
  list->OnEditing = nullptr;
  // Deleting the item being edited ends the edit.
  ASSERT_TRUE(Item(1)->EditCaption());
  delete Item(1);
  guitest::RunUntilIdle();
  EXPECT_FALSE(list->IsEditing());
  EXPECT_EQ(list->Items()->Count(), 3);
}

// A list that holds names edits a caption in a names edit: an escape (a
// character outside 1251, a raw byte of a name) is one character to the
// keys, and what is not edited keeps its bytes.
TEST_F(ListViewTest, ACaptionThatIsANameIsEditedCharacterByCharacter) {
  const AnsiString mu = "\x98" "0076EE", ff = "\x98" "10FFFF", fe = "\x98" "10FFFE";
  std::vector<std::string> edited;
  list->OnEdited = [&](TObject*, TListItem*, AnsiString& s) { edited.push_back(s); };
  list->SetHoldsNames(true);
  Item(0)->SetCaption(mu + "bad" + ff + fe + ".txt");
  ASSERT_TRUE(Item(0)->EditCaption());
  const HWND edit = list->EditHandle();
  guitest::Key(edit, VK_END);
  for (int i = 0; i < 5; ++i) guitest::Key(edit, VK_LEFT);
  guitest::Key(edit, VK_BACK);
  guitest::Key(edit, VK_HOME);
  guitest::Key(edit, VK_DELETE);
  guitest::Key(edit, VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(edited, std::vector<std::string>{"bad" + fe + ".txt"});
  EXPECT_EQ(Item(0)->Caption(), "bad" + fe + ".txt");
}

TEST_F(ListViewTest, DraggingAnItemStartsADrag) {
  TRect r = Item(1)->DisplayRect(TDisplayCode::drLabel);
  list->codes.clear();
  guitest::Drag(list->Handle(), {r.Left + 4, r.Top + 3}, {r.Left + 60, r.Top + 80});
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Codes({LVN_BEGINDRAG, NM_CLICK}), std::vector<int>{LVN_BEGINDRAG});
  EXPECT_EQ(list->Selected(), Item(1));
}

TEST_F(ListViewTest, TextsAndImagesAreAskedForTheVisibleRowsOnlyAndScrollingMovesThem) {
  list->Items()->BeginUpdate();
  for (int i = 0; i < 1000; ++i) list->Items()->Add()->SetCaption("row " + std::to_string(i));
  list->Items()->EndUpdate();
  TImageList images(nullptr);
  images.SetSize(16, 16);
  list->SetSmallImages(&images);
  guitest::RunUntilIdle();
  int asked = 0;
  list->OnGetImageIndex = [&](TObject*, TListItem*) { ++asked; };
  list->Invalidate();
  guitest::RunUntilIdle();
  int rowHeight = Item(0)->DisplayRect(TDisplayCode::drBounds).Height();
  int rows = list->ClientHeight() / rowHeight + 1;
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, rows);
  asked = 0;
  list->Scroll(0, 2000);
  guitest::RunUntilIdle();
  EXPECT_LE(asked, rows);
  EXPECT_EQ(list->TopItem(), Item(2000 / rowHeight));
  list->SetSmallImages(nullptr);
}

// A sub-item's text reaches the window as a request when a row is painted:
// adding items with sub-items sends the window one insertion each and no
// message per sub-item, and a changed text is shown at the next paint.
TEST_F(ListViewTest, SubItemTextsAreAskedForWhenARowIsPainted) {
  list->sent.clear();
  for (const char* name : {"date", "elder"}) {
    TListItem* it = list->Items()->Add();
    it->SetCaption(name);
    it->SubItems()->Add("12");
    it->SubItems()->Add(std::string(name) + " tree");
  }
  EXPECT_EQ(list->Sent(LVM_INSERTITEM), 2);
  EXPECT_EQ(list->Sent(LVM_SETITEM), 0);
  list->answers.clear();
  guitest::RunUntilIdle();
  for (int sub : {1, 2}) {
    LoggingList::Answer want{4, sub, sub == 1 ? "12" : "date tree"};
    EXPECT_NE(std::find(list->answers.begin(), list->answers.end(), want), list->answers.end()) << sub;
  }
  // A text changed later.
  list->sent.clear();
  list->answers.clear();
  Item(5)->SubItems()->SetStrings(1, "old elder");
  EXPECT_EQ(list->Sent(LVM_SETITEM), 0);
  guitest::RunUntilIdle();
  LoggingList::Answer want{5, 2, "old elder"};
  EXPECT_NE(std::find(list->answers.begin(), list->answers.end(), want), list->answers.end());
  // The window keeps no text of its own for them.
  char buf[32] = "unchanged";
  LVITEM lv;
  lv.mask = LVIF_TEXT;
  lv.iItem = 5;
  lv.iSubItem = 2;
  lv.pszText = buf;
  lv.cchTextMax = sizeof buf;
  ASSERT_TRUE(SendMessage(list->Handle(), LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&lv)));
  EXPECT_EQ(lv.pszText, LPSTR_TEXTCALLBACK);
}

// Clearing tells the control of every item, the last first, and the window
// lets all its rows go with one notice rather than one for each; a handler
// may read the items and delete one meanwhile.
TEST_F(ListViewTest, ClearingTellsOfEachItemWithOneNoticeFromTheWindow) {
  std::vector<std::string> gone;
  std::vector<int> counts;
  list->OnDeletion = [&](TObject*, TListItem* it) {
    gone.push_back(it->Caption());
    counts.push_back(list->Items()->Count());
    // The item being told of is still one of the list's.
    EXPECT_GE(list->Items()->IndexOf(it), 0);
    if (it->Caption() == "") delete Item(0);  // "cherry", ahead of its turn
  };
  list->codes.clear();
  list->Items()->Clear();
  EXPECT_EQ(gone, (std::vector<std::string>{"banana", "", "cherry", "apple"}));
  EXPECT_EQ(counts, (std::vector<int>{4, 3, 3, 1}));
  EXPECT_EQ(list->Items()->Count(), 0);
  EXPECT_EQ(SendMessage(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(list->Codes({LVN_DELETEALLITEMS}).size(), 1u);
  // Only "cherry", deleted by the handler on its own, had a notice of its own.
  EXPECT_EQ(list->Codes({LVN_DELETEITEM}).size(), 1u);
  list->OnDeletion = nullptr;
  // The list takes new items afterwards.
  list->Items()->Add()->SetCaption("fig");
  guitest::RunUntilIdle();
  EXPECT_EQ(SendMessage(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 1);
}

TEST_F(ListViewTest, ItemsOutliveARemadeWindowAndHandlersMayDelete) {
  list->SetCheckboxes(true);
  Item(2)->SetChecked(true);
  Item(1)->SetSelected(true);
  int data = 3;
  Item(3)->SetData(&data);
  list->Columns()->Item(0)->SetWidth(120);
  list->RecreateWnd();
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Items()->Count(), 4);
  EXPECT_TRUE(Item(2)->Checked());
  EXPECT_EQ(list->Selected(), Item(1));
  EXPECT_EQ(Item(3)->Data(), &data);
  EXPECT_EQ(list->Columns()->Item(0)->Width(), 120);
  // The selected item deleted from its own selection event.
  std::vector<std::string> gone;
  list->OnDeletion = [&](TObject*, TListItem* it) { gone.push_back(it->Caption()); };
  list->OnSelectItem = [&](TObject*, TListItem* it, bool sel) {
    if (sel && it->Caption() == "banana") delete it;
  };
  Click(3);
  EXPECT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(gone, std::vector<std::string>{"banana"});
  EXPECT_EQ(list->Selected(), nullptr);
  list->OnSelectItem = nullptr;
  // A large list, cleared.
  list->Items()->BeginUpdate();
  for (int i = 0; i < 100000; ++i) list->Items()->Add();
  list->Items()->EndUpdate();
  Item(99999)->MakeVisible(false);
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Items()->Count(), 100003);
  list->OnDeletion = nullptr;
  list->Items()->Clear();
  EXPECT_EQ(list->Items()->Count(), 0);
}

TEST_F(ListViewTest, SelectionGridLinesAndBackgroundArePainted) {
  list->SetGridLines(true);
  list->SetRowSelect(true);
  SendMessage(list->Handle(), LVM_SETBKCOLOR, 0, 0x00E0FFFF);
  SendMessage(list->Handle(), LVM_SETTEXTBKCOLOR, 0, 0x00E0FFFF);
  Click(1);
  Pixels px = guitest::ClientPixels(list->Handle());
  TRect row = Item(1)->DisplayRect(TDisplayCode::drBounds);
  // The whole row is highlighted (but for the grid lines).
  EXPECT_EQ(px.At(row.Right - 10, row.Top + 2), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(px.At(row.Left + 160 + 10, row.Top + 2), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(px.At(row.Right - 10, row.Bottom - 1), Sys(COLOR_BTNFACE)) << "grid line under the row";
  EXPECT_EQ(px.At(99, row.Bottom + 5), Sys(COLOR_BTNFACE)) << "grid line after the first column";
  EXPECT_EQ(px.At(250, list->ClientHeight() - 5), 0x00E0FFFFu) << "background below the rows";
  // Without focus: hidden, or in the button face with HideSelection off.
  TEdit* other = new TEdit(form);
  other->SetParent(form);
  other->SetBounds(320, 10, 80, 24);
  other->SetFocus();
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(list->Handle());
  EXPECT_EQ(px.At(row.Right - 10, row.Top + 2), 0x00E0FFFFu);
  list->SetHideSelection(false);
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(list->Handle());
  EXPECT_EQ(px.At(row.Right - 10, row.Top + 2), Sys(COLOR_BTNFACE));
}

// A selected item's icon is mixed with the highlight colour (not faded over
// the white background); a whole-row selection stands behind the icon's
// clear pixels; a cut item's icon is ghosted over the background.
TEST_F(ListViewTest, SelectedIconsAreTintedWithTheHighlight) {
  TImageList small(nullptr), large(nullptr);
  small.SetSize(16, 16);
  large.SetSize(16, 16);
  std::vector<std::uint32_t> half(16 * 16, 0u);  // left half opaque red, right half clear
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) half[static_cast<size_t>(y * 16 + x)] = 0xFFFF0000u;
  ImageList_AddArgb(small.Handle(), 16, 16, half.data());
  ImageList_AddArgb(large.Handle(), 16, 16, half.data());
  list->SetSmallImages(&small);
  list->SetLargeImages(&large);
  for (int i = 0; i < list->Items()->Count(); ++i) Item(i)->SetImageIndex(0);
  list->SetRowSelect(true);
  const COLORREF hl = Sys(COLOR_HIGHLIGHT);
  const COLORREF window = static_cast<COLORREF>(ColorToRGB(clWindow));
  auto mix = [](COLORREF a, COLORREF b) {  // half and half, per channel
    return static_cast<COLORREF>((((a & 0xFF) + (b & 0xFF)) / 2) | ((((a >> 8) & 0xFF) + ((b >> 8) & 0xFF)) / 2) << 8 |
                                 ((((a >> 16) & 0xFF) + ((b >> 16) & 0xFF)) / 2) << 16);
  };
  auto near = [](COLORREF a, COLORREF b) {
    for (int sh : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF)) > 2) return false;
    return true;
  };
  const COLORREF red = 0x000000FF;
  for (TViewStyle view : {TViewStyle::vsReport, TViewStyle::vsIcon}) {
    SCOPED_TRACE(static_cast<int>(view));
    list->SetViewStyle(view);
    list->SetFocus();
    list->SetSelected(Item(1));
    Item(2)->SetCut(true);
    guitest::RunUntilIdle();
    Pixels px = guitest::ClientPixels(list->Handle());
    TRect icon = Item(1)->DisplayRect(TDisplayCode::drIcon);
    int top = (icon.Top + icon.Bottom) / 2 - 8;
    if (view == TViewStyle::vsIcon) top = icon.Top;
    int left = view == TViewStyle::vsIcon ? (icon.Left + icon.Right) / 2 - 8 : icon.Left;
    COLORREF opaque = px.At(left + 3, top + 8), clear = px.At(left + 12, top + 8);
    EXPECT_TRUE(near(opaque, mix(red, hl))) << std::hex << opaque << " selected, opaque pixel";
    if (view == TViewStyle::vsReport) EXPECT_EQ(clear, hl) << std::hex << clear << " selected row, clear pixel";
    else EXPECT_EQ(clear, window) << std::hex << clear << " selected icon, clear pixel";
    TRect plain = Item(0)->DisplayRect(TDisplayCode::drIcon);
    int dy = plain.Top - icon.Top, dx = plain.Left - icon.Left;
    EXPECT_EQ(px.At(left + dx + 3, top + dy + 8), red) << "an item not selected";
    EXPECT_EQ(px.At(left + dx + 12, top + dy + 8), window);
    TRect cut = Item(2)->DisplayRect(TDisplayCode::drIcon);
    dy = cut.Top - icon.Top;
    dx = cut.Left - icon.Left;
    COLORREF ghost = px.At(left + dx + 3, top + dy + 8);
    EXPECT_TRUE(near(ghost, mix(red, window))) << std::hex << ghost << " a cut item";
  }
  list->SetSmallImages(nullptr);
  list->SetLargeImages(nullptr);
}

// The icon views scroll up and down only: a horizontal bar left from the
// report (its columns wider than the list) or the list view goes with the
// view, and the vertical range follows the width the vertical bar leaves.
TEST_F(ListViewTest, IconViewsShowNoHorizontalBarWhenTheIconsFit) {
  list->Columns()->Item(0)->SetWidth(400);
  guitest::RunUntilIdle();
  ASSERT_TRUE(GetWindowLong(list->Handle(), GWL_STYLE) & WS_HSCROLL) << "report columns wider than the list";
  auto horizontal = [&] { return (GetWindowLong(list->Handle(), GWL_STYLE) & WS_HSCROLL) != 0; };
  auto vertical = [&] { return (GetWindowLong(list->Handle(), GWL_STYLE) & WS_VSCROLL) != 0; };
  for (TViewStyle view : {TViewStyle::vsIcon, TViewStyle::vsSmallIcon}) {
    SCOPED_TRACE(static_cast<int>(view));
    list->SetViewStyle(TViewStyle::vsReport);
    guitest::RunUntilIdle();
    list->SetViewStyle(view);
    guitest::RunUntilIdle();
    EXPECT_FALSE(horizontal());
    EXPECT_FALSE(vertical()) << "four items fit";
    // No bar painted along the bottom either: the window's bottom rows are the list's own.
    Pixels px = guitest::WindowPixels(list->Handle());
    EXPECT_EQ(px.Count(TRect{40, px.height - 8, px.width - 40, px.height - 4}, Sys(COLOR_BTNFACE)), 0);
    // After the list view, whose lines run across.
    list->SetViewStyle(TViewStyle::vsList);
    list->Items()->BeginUpdate();
    for (int i = 0; i < 60; ++i) list->Items()->Add()->SetCaption("more " + std::to_string(i));
    list->Items()->EndUpdate();
    guitest::RunUntilIdle();
    ASSERT_TRUE(horizontal());
    list->SetViewStyle(view);
    guitest::RunUntilIdle();
    EXPECT_FALSE(horizontal());
    ASSERT_TRUE(vertical());
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list->Handle(), SB_VERT, &si));
    TRect client;
    GetClientRect(list->Handle(), &client);
    TRect first = Item(0)->DisplayRect(TDisplayCode::drBounds);
    const int per = std::max(1, client.Width() / first.Width());
    EXPECT_EQ(si.nMax + 1, (list->Items()->Count() + per - 1) / per) << "lines of " << per << " in " << client.Width();
    // The last item is reached by the bar's end.
    SendMessage(list->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    guitest::RunUntilIdle();
    TRect last = Item(list->Items()->Count() - 1)->DisplayRect(TDisplayCode::drBounds);
    EXPECT_LE(last.Bottom, client.Bottom);
    EXPECT_GE(last.Top, 0);
    while (list->Items()->Count() > 4) list->Items()->Delete(list->Items()->Count() - 1);
  }
}

TEST_F(ListViewTest, EveryViewStyleHitsPaintsAndMovesByItsLayout) {
  TImageList large(nullptr), small(nullptr);
  large.SetSize(32, 32);
  small.SetSize(16, 16);
  list->SetLargeImages(&large);
  list->SetSmallImages(&small);
  list->Items()->BeginUpdate();
  for (int i = 0; i < 40; ++i) list->Items()->Add()->SetCaption("file " + std::to_string(i));
  list->Items()->EndUpdate();
  struct View {
    TViewStyle style;
    Word next;   // the key to the next item
    Word below;  // the key to the item a line further
  };
  for (View v : {View{TViewStyle::vsIcon, VK_RIGHT, VK_DOWN}, View{TViewStyle::vsSmallIcon, VK_RIGHT, VK_DOWN},
                 View{TViewStyle::vsList, VK_DOWN, VK_RIGHT}, View{TViewStyle::vsReport, VK_DOWN, VK_NEXT}}) {
    list->SetViewStyle(v.style);
    list->SetFocus();
    guitest::RunUntilIdle();
    SCOPED_TRACE(static_cast<int>(v.style));
    // Each item is found where its rectangle says.
    for (int i : {0, 1, 5}) {
      TRect r = Item(i)->DisplayRect(TDisplayCode::drIcon);
      EXPECT_EQ(list->GetItemAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), Item(i));
    }
    EXPECT_FALSE(IsWindowVisible(list->HeaderHandle()) && v.style != TViewStyle::vsReport);
    list->SetSelected(Item(0));
    Key(v.next);
    EXPECT_EQ(list->Selected(), Item(1));
    TRect first = Item(1)->DisplayRect(TDisplayCode::drBounds);
    Key(v.below);
    // A line further: below in the icon views, right in the list, a page on in the report.
    TRect now = list->Selected()->DisplayRect(TDisplayCode::drBounds);
    if (v.style == TViewStyle::vsList) EXPECT_GT(now.Left, first.Left - 1);
    else EXPECT_GT(now.Top, first.Top);
    EXPECT_GT(list->Selected()->Index(), 1);
    // The label is painted where the item stands (text pixels in it).
    Pixels px = guitest::ClientPixels(list->Handle());
    TRect label = list->Selected()->DisplayRect(TDisplayCode::drLabel);
    EXPECT_GT(px.CountNot(label, static_cast<COLORREF>(ColorToRGB(clWindow))), 0);
  }
  list->SetSmallImages(nullptr);
  list->SetLargeImages(nullptr);
}

}  // namespace

TEST_F(ListViewTest, AnOwnerDataListAsksForTheRowsItShowsOnly) {
  list->SetOwnerData(true);
  EXPECT_EQ(list->Items()->Count(), 0) << "the items of before are gone";
  std::vector<int> asked;
  list->OnData = [&](TObject*, TListItem* it) {
    asked.push_back(it->Index());
    it->SetCaption("row " + std::to_string(it->Index()));
    it->SubItems()->Add(std::to_string(it->Index() * 2));
    it->SetData(reinterpret_cast<void*>(static_cast<std::intptr_t>(it->Index() + 1)));
  };
  list->Items()->SetCount(200000);
  guitest::RunUntilIdle();
  const int rowHeight = Item(0)->DisplayRect(TDisplayCode::drBounds).Height();
  const int rows = list->ClientHeight() / rowHeight + 1;
  // Painting asks for the shown rows (a row each column), nothing further down.
  asked.clear();
  list->Invalidate();
  guitest::RunUntilIdle();
  ASSERT_FALSE(asked.empty());
  EXPECT_LE(static_cast<int>(asked.size()), rows * list->Columns()->Count());
  EXPECT_LT(*std::max_element(asked.begin(), asked.end()), rows);
  // An item asked for is filled for its row.
  EXPECT_EQ(Item(123456)->Caption(), "row 123456");
  EXPECT_EQ(Item(123456)->SubItems()->Strings(0), "246912");
  EXPECT_EQ(Item(7)->Data(), reinterpret_cast<void*>(8));
  // The painted text of the second row.
  Pixels px = guitest::ClientPixels(list->Handle());
  TRect r1 = Item(1)->DisplayRect(TDisplayCode::drLabel);
  int ink = 0;
  for (int x = r1.Left; x < r1.Right; ++x)
    for (int y = r1.Top; y < r1.Bottom; ++y) ink += px.At(x, y) != Sys(COLOR_WINDOW);
  EXPECT_GT(ink, 10);
  // A click selects its row; End moves to the last one, asking only near it.
  Click(2);
  ASSERT_NE(list->Selected(), nullptr);
  EXPECT_EQ(list->Selected()->Index(), 2);
  EXPECT_EQ(list->Selected()->Caption(), "row 2");
  asked.clear();
  Key(VK_END);
  EXPECT_EQ(list->Selected()->Index(), 199999);
  EXPECT_EQ(list->ItemFocused()->Caption(), "row 199999");
  EXPECT_LE(static_cast<int>(asked.size()), rows * list->Columns()->Count() + 8);
  // Fewer rows take the selection past the end with them; none clears it all.
  list->Items()->SetCount(1000);
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Selected(), nullptr);
  EXPECT_EQ(list->SelCount(), 0);
  EXPECT_LT(list->TopItem()->Index(), 1000);
  list->Items()->Clear();
  EXPECT_EQ(list->Items()->Count(), 0);
  EXPECT_THROW(list->Items()->Add(), EListError);
  // A remade window keeps the count.
  list->Items()->SetCount(50);
  list->RecreateWnd();
  guitest::RunUntilIdle();
  EXPECT_EQ(SendMessage(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 50);
  EXPECT_EQ(Item(49)->Caption(), "row 49");
}
