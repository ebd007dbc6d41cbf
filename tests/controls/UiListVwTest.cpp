// The framed list view: the last column's width, the sort cycle on column
// clicks with empty texts last, the header's formats by mode and the drawn
// sort mark, the check-box veto, label editing only on the label, the item
// menu from the right button and the keyboard, the wheel and the colours.

#include <gtest/gtest.h>

#include "controls/UiListVw.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WinMenus.h"

namespace {

class UiListVwTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TUiListView* list = nullptr;
  TEdit* other = nullptr;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 600, 400);
    list = new TUiListView(form);
    list->SetParent(form);
    list->SetViewStyle(TViewStyle::vsReport);
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 340, 100, 22);
    form->Show();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  // A client exactly Width pixels wide.
  void ClientWidth(int width) {
    list->SetBounds(10, 10, 300, 300);
    int border = list->Width() - list->ClientWidth();
    list->SetBounds(10, 10, width + border, 300);
    ASSERT_EQ(list->ClientWidth(), width);
  }
  void AddRows(std::initializer_list<std::pair<const char*, const char*>> rows) {
    for (auto& [a, b] : rows) {
      TListItem* item = list->Items()->Add();
      item->SetCaption(a);
      if (b) item->SubItems()->Add(b);
    }
  }
  std::vector<AnsiString> Column(int k) {
    std::vector<AnsiString> out;
    for (int i = 0; i < list->Items()->Count(); ++i) {
      TListItem* it = list->Items()->Item(i);
      out.push_back(k == 0 ? it->Caption() : (it->SubItems()->Count() >= k ? it->SubItems()->Strings(k - 1) : ""));
    }
    return out;
  }
  void ClickHeader(int column) {
    TRect r;
    HWND header = list->HeaderHandle();
    ASSERT_TRUE(SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)));
    guitest::Click(header, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    guitest::RunUntilIdle();
  }
  int HeaderFormat(int column) {
    HDITEM item;
    item.mask = HDI_FORMAT;
    SendMessage(list->HeaderHandle(), HDM_GETITEM, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    return item.fmt;
  }
};

TEST_F(UiListVwTest, TheLastColumnTakesWhatTheOthersLeave) {
  ClientWidth(500);
  list->Columns()->Add()->SetWidth(100);
  list->Columns()->Add()->SetWidth(50);
  // No items yet: room is left for a scroll bar.
  list->SetFillLastColumn(true);
  EXPECT_EQ(list->Columns()->Item(1)->Width(), 400 - GetSystemMetrics(SM_CXVSCROLL));
  AddRows({{"a", "b"}});
  list->SizeLastColumn();
  EXPECT_EQ(list->Columns()->Item(1)->Width(), 400);
  // Resizing the list sizes the column again.
  ClientWidth(450);
  EXPECT_EQ(list->Columns()->Item(1)->Width(), 350);
  // Never below 5 pixels; left alone when the others fill the width.
  list->Columns()->Item(0)->SetWidth(447);
  list->SizeLastColumn();
  EXPECT_EQ(list->Columns()->Item(1)->Width(), 5);
  list->Columns()->Item(1)->SetWidth(80);
  list->Columns()->Item(0)->SetWidth(460);
  list->SizeLastColumn();
  EXPECT_EQ(list->Columns()->Item(1)->Width(), 80);
  // Off, or outside the report view, nothing changes.
  list->Columns()->Item(0)->SetWidth(100);
  list->SetFillLastColumn(false);
  EXPECT_EQ(list->Columns()->Item(1)->Width(), 80);
  // No columns at all.
  list->Columns()->Clear();
  list->SetFillLastColumn(true);
  EXPECT_EQ(list->Columns()->Count(), 0);
}

TEST_F(UiListVwTest, ThreeClicksSortUpDownUpWithEmptyTextsLast) {
  ClientWidth(500);
  list->Columns()->Add()->SetCaption("Name");
  list->Columns()->Add()->SetCaption("Type");
  list->SetAlphaSortAll(true);
  // A missing sub-item counts as empty.
  AddRows({{"b.php", "PHP"}, {"A.css", nullptr}, {"c.js", "script"}, {"", "none"}, {"a.txt", "Text"}});
  int clicks = 0;
  list->OnColumnClick = [&](TObject*, TListColumn*) { ++clicks; };
  ClickHeader(0);
  EXPECT_EQ(Column(0), (std::vector<AnsiString>{"A.css", "a.txt", "b.php", "c.js", ""}));
  EXPECT_EQ(list->HeaderSortColumn(), 0);
  EXPECT_FALSE(list->HeaderSortDescending());
  ClickHeader(0);
  EXPECT_EQ(Column(0), (std::vector<AnsiString>{"", "c.js", "b.php", "a.txt", "A.css"}));
  EXPECT_TRUE(list->HeaderSortDescending());
  ClickHeader(0);
  EXPECT_EQ(Column(0), (std::vector<AnsiString>{"A.css", "a.txt", "b.php", "c.js", ""}));
  EXPECT_FALSE(list->HeaderSortDescending());
  ClickHeader(1);
  EXPECT_EQ(Column(1), (std::vector<AnsiString>{"none", "PHP", "script", "Text", ""}));
  EXPECT_EQ(list->HeaderSortColumn(), 1);
  EXPECT_EQ(clicks, 4);
}

// With common controls 6.0 the header shows its own marks right of the
// text; other modes draw the header in the list: the triangle's pixels.
TEST_F(UiListVwTest, HeaderFormatsByModeAndTheDrawnTriangle) {
  ClientWidth(500);
  list->Columns()->Add()->SetCaption("Name");
  TListColumn* size = list->Columns()->Add();
  size->SetCaption("Size");
  size->SetAlignment(taRightJustify);
  guitest::RunUntilIdle();
  ASSERT_GE(GetComCtlVersion(), ComCtlVersionIE6);
  list->SetHeaderSortColumn(1);
  list->SetHeaderSortDescending(true);
  EXPECT_EQ(HeaderFormat(1), HDF_STRING | HDF_RIGHT | HDF_SORTDOWN);
  EXPECT_EQ(HeaderFormat(0), HDF_STRING);
  list->SetHeaderSortDescending(false);
  EXPECT_EQ(HeaderFormat(1), HDF_STRING | HDF_RIGHT | HDF_SORTUP);
  // Without a mode of its own the header keeps its native mark.
  list->SetHeaderSortDisplayMode(TUiLVHeaderSortDisplayMode::hsdmNone);
  EXPECT_EQ(HeaderFormat(1), HDF_STRING | HDF_RIGHT | HDF_SORTUP);
  EXPECT_EQ(HeaderFormat(0), HDF_STRING);
  list->SetHeaderSortDisplayMode(TUiLVHeaderSortDisplayMode::hsdmRightAlign);
  EXPECT_EQ(HeaderFormat(0), HDF_OWNERDRAW);
  EXPECT_EQ(HeaderFormat(1), HDF_OWNERDRAW | HDF_RIGHT);
  // A message 1124 writes them again after the header was changed.
  HDITEM plain;
  plain.mask = HDI_FORMAT;
  plain.fmt = HDF_STRING;
  SendMessage(list->HeaderHandle(), HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&plain));
  PostMessage(list->Handle(), UM_UPDATEHEADERFORMATS, 0, 0);
  guitest::RunUntilIdle();
  EXPECT_EQ(HeaderFormat(0), HDF_OWNERDRAW);

  list->SetHeaderSortColumn(0);
  guitest::RunUntilIdle();
  TRect r;
  SendMessage(list->HeaderHandle(), HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  InflateRect(r, -2, -2);
  int h = r.Height() * 3 / 4, w = 2 * h - 1;
  int left = r.Right - w, top = r.Bottom - h;
  guitest::Pixels px = guitest::ClientPixels(list->HeaderHandle());
  const COLORREF shadow = ColorToRGB(clBtnShadow), face = ColorToRGB(clBtnFace);
  // Ascending: the base along the top, the apex at the bottom centre.
  EXPECT_EQ(px.At(left, top), shadow);
  EXPECT_EQ(px.At(left + w - 2, top), shadow);
  EXPECT_EQ(px.At(left + w / 2, top + h - 2), shadow);
  EXPECT_EQ(px.At(left, top + h - 2), face);
  EXPECT_EQ(px.At(left + w - 2, top + h - 2), face);
  list->SetHeaderSortDescending(true);
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(list->HeaderHandle());
  EXPECT_EQ(px.At(left + 1, top + h - 1), shadow);
  EXPECT_EQ(px.At(left + w / 2, top + 1), shadow);
  EXPECT_EQ(px.At(left, top), face);
  // The caption is drawn too (some text colour left of the mark).
  EXPECT_GT(px.Count(TRect{r.Left, r.Top, left - 2, r.Bottom}, ColorToRGB(clBtnText)), 0);
}

TEST_F(UiListVwTest, TheCheckBoxVetoKeepsTheBox) {
  ClientWidth(400);
  list->Columns()->Add()->SetWidth(200);
  list->SetCheckboxes(true);
  AddRows({{"one", nullptr}, {"two", nullptr}});
  bool allow = false;
  std::vector<std::pair<AnsiString, bool>> asked;
  int changed = 0;
  list->OnCheckStateChanging = [&](TObject*, TListItem* item, bool toBeChecked, bool& allowChange) {
    asked.emplace_back(item->Caption(), toBeChecked);
    allowChange = allow;
  };
  list->OnCheckStateChange = [&](TObject*, TListItem*) { ++changed; };
  TListItem* one = list->Items()->Item(0);
  // Space toggles the focused item's box.
  list->SetFocus();
  list->SetItemFocused(one);
  one->SetSelected(true);
  guitest::Key(list->Handle(), VK_SPACE);
  guitest::RunUntilIdle();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::pair<AnsiString, bool>{"one", true}));
  EXPECT_FALSE(one->Checked());
  EXPECT_EQ(changed, 0);
  allow = true;
  guitest::Key(list->Handle(), VK_SPACE);
  guitest::RunUntilIdle();
  EXPECT_TRUE(one->Checked());
  EXPECT_EQ(changed, 1);
  allow = false;
  one->SetChecked(false);
  EXPECT_TRUE(one->Checked());
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_FALSE(asked[2].second);
}

TEST_F(UiListVwTest, LabelEditingOnlyOnTheLabelInARowSelectReport) {
  ClientWidth(400);
  list->Columns()->Add()->SetWidth(150);
  list->Columns()->Add()->SetWidth(150);
  list->SetRowSelect(true);
  AddRows({{"index.php", "PHP"}, {"style.css", "CSS"}});
  guitest::RunUntilIdle();
  TListItem* item = list->Items()->Item(0);
  TRect label = item->DisplayRect(TDisplayCode::drLabel);
  int y = (label.Top + label.Bottom) / 2;
  // A click on the row's second column selects; a second click there edits nothing.
  guitest::Click(list->Handle(), 220, y);
  guitest::RunUntilIdle();
  ASSERT_TRUE(item->Selected());
  guitest::RunFor(600);
  guitest::Click(list->Handle(), 220, y);
  guitest::RunFor(600);
  EXPECT_FALSE(list->IsEditing());
  // On the label it edits; an edit started by code always may.
  guitest::Click(list->Handle(), label.Left + 4, y);
  guitest::RunFor(600);
  EXPECT_TRUE(list->IsEditing());
  item->CancelEdit();
  guitest::RunUntilIdle();
  EXPECT_FALSE(list->IsEditing());
  guitest::MouseMove(list->Handle(), 220, y);
  EXPECT_TRUE(item->EditCaption());
  EXPECT_TRUE(list->IsEditing());
  item->CancelEdit();
  // With EditOnRowClick the base decides.
  list->SetEditOnRowClick(true);
  guitest::Click(list->Handle(), 220, y);
  guitest::RunFor(600);
  EXPECT_TRUE(list->IsEditing());
  item->CancelEdit();
}

// The item menu from a right click and from Shift+F10 at the focused
// item's icon; the list's own menu is not shown as well; the wheel scrolls.
TEST_F(UiListVwTest, ItemMenuFromTheMouseAndTheKeyboardAndTheWheel) {
  ClientWidth(400);
  list->Columns()->Add()->SetWidth(200);
  for (int i = 0; i < 60; ++i) AddRows({{Format("file%d.php", {i}).c_str(), nullptr}});
  TPopupMenu* popup = new TPopupMenu(form);
  auto* open = new TMenuItem(popup);
  open->SetCaption("Open");
  popup->Items()->Add(open);
  list->SetPopupMenu(popup);
  int popups = 0;
  popup->OnPopup = [&](TObject*) {
    ++popups;
    guitest::Then([] { EndMenu(); });
  };
  std::vector<std::pair<TListItem*, TPoint>> asked;
  list->OnItemContextMenu = [&](TObject*, TListItem* item, TPoint& pos, TPopupMenu*&) { asked.emplace_back(item, pos); };
  guitest::RunUntilIdle();
  TListItem* third = list->Items()->Item(2);
  TRect r = third->DisplayRect(TDisplayCode::drLabel);
  guitest::Click(list->Handle(), r.Left + 5, (r.Top + r.Bottom) / 2);
  guitest::Click(list->Handle(), r.Left + 5, (r.Top + r.Bottom) / 2, guitest::Button::Right);
  guitest::RunUntilIdle();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, third);
  EXPECT_EQ(asked[0].second.X, r.Left + 5);
  EXPECT_EQ(popups, 1);
  guitest::Key(list->Handle(), VK_F10, guitest::Shift);
  guitest::RunUntilIdle();
  ASSERT_EQ(asked.size(), 2u);
  TRect icon = third->DisplayRect(TDisplayCode::drIcon);
  EXPECT_EQ(asked[1].second.X, (icon.Left + icon.Right) / 2);
  EXPECT_EQ(asked[1].second.Y, (icon.Top + icon.Bottom) / 2);
  EXPECT_EQ(popups, 2);

  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  guitest::Wheel(list->Handle(), 50, 100, -120);
  guitest::RunUntilIdle();
  EXPECT_GT(list->Items()->IndexOf(list->TopItem()), 0);
  guitest::Wheel(list->Handle(), 50, 100, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Items()->IndexOf(list->TopItem()), 0);
}

TEST_F(UiListVwTest, ColoursFollowFocusAndTheFrameIsHotWhileFocused) {
  ClientWidth(300);
  list->SetColor(clYellow);
  list->SetFocusColor(clAqua);
  list->SetFrameColor(clGreen);
  list->SetFrameHotColor(clBlue);
  list->SetFrameHotTrack(true);
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  guitest::Pixels rest = guitest::WindowPixels(list->Handle());
  EXPECT_EQ(rest.At(0, 150), static_cast<COLORREF>(ColorToRGB(clGreen)));
  EXPECT_EQ(guitest::ClientPixels(list->Handle()).At(150, 250), static_cast<COLORREF>(ColorToRGB(clYellow)));
  guitest::Click(list->Handle(), 150, 250);
  guitest::RunUntilIdle();
  ASSERT_TRUE(list->Focused());
  EXPECT_EQ(guitest::WindowPixels(list->Handle()).At(0, 150), static_cast<COLORREF>(ColorToRGB(clBlue)));
  EXPECT_EQ(guitest::ClientPixels(list->Handle()).At(150, 250), static_cast<COLORREF>(ColorToRGB(clAqua)));
  // No items, no columns, no selection: the keyboard menu key does no harm.
  guitest::Key(list->Handle(), VK_APPS);
  guitest::RunUntilIdle();
}


// Dragging a divider sizes the last column again once the drag ends.
TEST_F(UiListVwTest, ADividerDragSizesTheLastColumnAgain) {
  ClientWidth(500);
  list->Columns()->Add()->SetWidth(100);
  list->Columns()->Add()->SetWidth(50);
  AddRows({{"a", "b"}});
  list->SizeLastColumn();
  guitest::RunUntilIdle();
  ASSERT_EQ(list->Columns()->Item(1)->Width(), 400);
  TRect r;
  SendMessage(list->HeaderHandle(), HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  guitest::Drag(list->HeaderHandle(), TPoint{r.Right - 1, 5}, TPoint{r.Right + 29, 5});
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Columns()->Item(0)->Width(), 130);
  EXPECT_EQ(list->Columns()->Item(1)->Width(), 370);
}

// A frame controller's settings reach the list (the frame drawn in its
// colour), and a controller going away leaves no link behind.
TEST_F(UiListVwTest, AFrameControllerSetsTheSharedFrameProperties) {
  auto* controller = new TUiFrameController(form);
  controller->SetFrameColor(clRed);
  controller->SetFrameStyle(fsFlatBold);
  controller->SetFocusColor(clAqua);
  list->SetFrameController(controller);
  EXPECT_EQ(list->FrameColor(), clRed);
  EXPECT_EQ(list->FrameStyle(), fsFlatBold);
  EXPECT_EQ(list->FocusColor(), clAqua);
  controller->SetFrameVisible(true);
  EXPECT_TRUE(list->FrameVisible());
  guitest::RunUntilIdle();
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  guitest::Pixels px = guitest::WindowPixels(list->Handle());
  EXPECT_EQ(px.At(1, 20), static_cast<COLORREF>(ColorToRGB(clRed)));
  delete controller;
  EXPECT_EQ(list->FrameController(), nullptr);
}

}  // namespace
