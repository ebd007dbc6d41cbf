// The framed combo box: type-ahead in the edit part and in the drop-down
// list (with its buffer's reset), rejected keys beeping, OnNotInList on
// leaving, the wheel stopping at the last item and leaving a read-only box
// alone, nothing chosen in an empty list, and the painted frame and button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/UiCmboBx.h"
#include "platform/gui/ComboBox.h"
#include "platform/gui/ListBox.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"

namespace {

class UiCmboBxTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TUiComboBox* combo = nullptr;
  TEdit* other = nullptr;
  int selects = 0;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 400, 300);
    combo = new TUiComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(10, 10, 200, 21);
    combo->OnSelect = [this](TObject*) { ++selects; };
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 200, 100, 22);
    form->Show();
    for (const char* s : {"Apple", "apricot", "Banana"}) combo->Items()->Add(s);
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  HWND Typing() { return combo->EditHandle() ? combo->EditHandle() : combo->Handle(); }
  void Focus() {
    combo->SetFocus();
    guitest::RunUntilIdle();
  }
  void Type(const char* s) {
    guitest::Type(Typing(), s);
    guitest::RunUntilIdle();
  }
};

TEST_F(UiCmboBxTest, TypeAheadCompletesAndLeavesTheTailSelected) {
  Focus();
  int matches = 0;
  combo->OnMatch = [&](TObject*) { ++matches; };
  Type("ap");
  EXPECT_EQ(combo->Text(), "Apple");
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->SelStart(), 2);
  EXPECT_EQ(combo->SelLength(), 3);
  EXPECT_EQ(matches, 2);
  EXPECT_EQ(combo->SearchString(), "ap");
  // "apr": the second item, case as the item has it.
  Type("r");
  EXPECT_EQ(combo->Text(), "apricot");
  EXPECT_EQ(combo->SelStart(), 3);
  // Backspace takes back what was typed and completes again.
  guitest::Key(Typing(), VK_BACK);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->SearchString(), "ap");
  EXPECT_EQ(combo->Text(), "Apple");
  // With AllowEdit text matching nothing may be typed.
  Type("x");
  EXPECT_EQ(combo->Text(), "apx");
}

TEST_F(UiCmboBxTest, AutoDropDownOpensTheListOnTypingInEitherStyle) {
  for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
    for (bool autoDropDown : {false, true}) {
      SCOPED_TRACE(std::string(style == csDropDown ? "drop-down" : "drop-down list") +
                   (autoDropDown ? ", AutoDropDown" : ""));
      delete combo;
      combo = new TUiComboBox(form);
      combo->SetParent(form);
      combo->SetBounds(10, 10, 200, 21);
      combo->SetStyle(style);
      combo->SetAutoDropDown(autoDropDown);
      for (const char* s : {"Apple", "apricot", "Banana"}) combo->Items()->Add(s);
      guitest::RunUntilIdle();
      Focus();
      // A letter typed into the closed box: the list opens with it only
      // with AutoDropDown; the choice goes on as typed either way.
      Type("b");
      EXPECT_EQ(combo->DroppedDown(), autoDropDown);
      EXPECT_EQ(combo->Text(), "Banana");
      combo->SetDroppedDown(false);
      guitest::RunUntilIdle();
    }
  }
}

TEST_F(UiCmboBxTest, EscapeInAClosedComboIsReportedAsAKeyPress) {
  std::vector<int> keys;
  combo->OnKeyPress = [&](TObject*, char& Key) { keys.push_back(static_cast<unsigned char>(Key)); };
  Focus();
  Type("b");
  ASSERT_EQ(combo->Text(), "Banana");
  keys.clear();
  guitest::Key(Typing(), VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(keys, std::vector<int>{VK_ESCAPE});
}

TEST_F(UiCmboBxTest, KeepSearchCaseKeepsTheTypedLetters) {
  combo->SetKeepSearchCase(true);
  Focus();
  Type("AP");
  EXPECT_EQ(combo->Text(), "APple");
  EXPECT_EQ(combo->SelStart(), 2);
  EXPECT_EQ(combo->SelLength(), 3);
}

TEST_F(UiCmboBxTest, RejectedKeysBeepAndChangeNothing) {
  combo->SetAllowEdit(false);
  Focus();
  int beeps = guitest::BeepCount();
  Type("b");
  EXPECT_EQ(combo->Text(), "Banana");
  Type("x");
  EXPECT_EQ(combo->Text(), "Banana");
  EXPECT_EQ(combo->SearchString(), "b");
  EXPECT_EQ(guitest::BeepCount(), beeps + 1);
  // Backspace with nothing typed beeps; without the beep setting it is quiet.
  combo->SetText("");
  combo->SetTextNoComplete("");
  guitest::Key(Typing(), VK_BACK);
  guitest::Key(Typing(), VK_BACK);
  guitest::RunUntilIdle();
  EXPECT_GE(guitest::BeepCount(), beeps + 2);
  int now = guitest::BeepCount();
  combo->SetBeepOnInvalidKey(false);
  Type("q");
  EXPECT_EQ(guitest::BeepCount(), now);
  // The MaxLength beep: a full text takes no more characters.
  combo->SetAllowEdit(true);
  combo->SetBeepOnInvalidKey(true);
  combo->SetMaxLength(3);
  combo->SetTextNoComplete("xyz");
  combo->SetSelStart(3);
  Type("w");
  EXPECT_EQ(combo->Text(), "xyz");
  EXPECT_EQ(guitest::BeepCount(), now + 1);
}

TEST_F(UiCmboBxTest, TheListBufferLastsOneAndAHalfSeconds) {
  combo->SetStyle(csDropDownList);
  guitest::RunUntilIdle();
  Focus();
  Type("b");
  guitest::RunFor(200);
  Type("a");
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->SearchString(), "ba");
  guitest::RunFor(1600);
  EXPECT_EQ(combo->SearchString(), "");
  Type("a");
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->SearchString(), "a");
  // Backspace empties the buffer and goes to the first item; once more beeps.
  Type("p");
  Type("r");
  EXPECT_EQ(combo->ItemIndex(), 1);
  int beeps = guitest::BeepCount();
  guitest::Key(Typing(), VK_BACK);
  guitest::Key(Typing(), VK_BACK);
  guitest::Key(Typing(), VK_BACK);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(guitest::BeepCount(), beeps);
  guitest::Key(Typing(), VK_BACK);
  guitest::RunUntilIdle();
  EXPECT_EQ(guitest::BeepCount(), beeps + 1);
}

TEST_F(UiCmboBxTest, AnEmptyListChoosesNothing) {
  combo->SetStyle(csDropDownList);
  combo->Items()->Clear();
  guitest::RunUntilIdle();
  Focus();
  selects = 0;
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  Type("a");
  guitest::Key(Typing(), VK_BACK);
  guitest::Key(Typing(), VK_ESCAPE);
  guitest::Wheel(combo->Handle(), 20, 10, -120);
  guitest::Wheel(combo->Handle(), 20, 10, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(selects, 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(UiCmboBxTest, TheWheelStopsAtTheLastItemAndLeavesAReadOnlyBox) {
  combo->SetStyle(csDropDownList);
  guitest::RunUntilIdle();
  Focus();
  combo->SetItemIndex(1);
  selects = 0;
  guitest::Wheel(combo->Handle(), 20, 10, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(selects, 1);
  guitest::Wheel(combo->Handle(), 20, 10, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(selects, 1);
  guitest::Wheel(combo->Handle(), 20, 10, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetReadOnly(true);
  guitest::Wheel(combo->Handle(), 20, 10, 120);
  guitest::Wheel(combo->Handle(), 20, 10, -120);
  Type("b");
  guitest::Click(combo->Handle(), 190, 10);
  guitest::Key(combo->Handle(), VK_DOWN, guitest::Alt);
  guitest::Key(combo->Handle(), VK_F4);
  guitest::Key(combo->Handle(), VK_DOWN);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_FALSE(combo->DroppedDown());
}

TEST_F(UiCmboBxTest, NotInListOnLeavingButNotForEmptyText) {
  int notInList = 0;
  combo->OnNotInList = [&](TObject*) { ++notInList; };
  Focus();
  Type("xyz");
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  EXPECT_EQ(notInList, 1);
  Focus();
  combo->SetTextNoComplete("");
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  EXPECT_EQ(notInList, 1);
  Focus();
  Type("ban");
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  EXPECT_EQ(notInList, 1);
}

// The frame over the client area (hot while focused), the box's own border
// covered, and a read-only box without its button.
TEST_F(UiCmboBxTest, FrameAndButtonPixels) {
  combo->SetFrameColor(clGreen);
  combo->SetFrameHotColor(clBlue);
  combo->SetFrameHotTrack(true);
  combo->SetColor(clYellow);
  combo->SetFocusColor(clYellow);
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  const COLORREF green = ColorToRGB(clGreen), blue = ColorToRGB(clBlue), yellow = ColorToRGB(clYellow);
  guitest::Pixels rest = guitest::ClientPixels(combo->Handle());
  EXPECT_EQ(rest.At(0, 10), green);
  EXPECT_EQ(rest.At(100, 0), green);
  EXPECT_EQ(rest.At(100, 1), yellow);  // the box's own border is covered
  Focus();
  guitest::Pixels hot = guitest::ClientPixels(combo->Handle());
  EXPECT_EQ(hot.At(0, 10), blue);
  EXPECT_EQ(hot.At(1, 10), blue);  // bold while hot
  combo->SetReadOnly(true);
  guitest::RunUntilIdle();
  guitest::Pixels ro = guitest::ClientPixels(combo->Handle());
  int right = combo->ClientWidth();
  TRect button{right - 2 - GetSystemMetrics(SM_CXVSCROLL), 2, right - 2, combo->ClientHeight() - 2};
  EXPECT_EQ(ro.Count(button, yellow), button.Width() * button.Height());
}

// Read right to left, the button stands at the left (the box's own and the
// flat one painted over it) and the text at the right, in the painted field
// of a drop-down list and in the edit part alike.
TEST_F(UiCmboBxTest, RightToLeftPutsTheButtonLeftAndTheTextRight) {
  combo->SetFlatButtons(true);
  const COLORREF back = ColorToRGB(clWindow), black = RGB(0, 0, 0);
  for (TComboBoxStyle style : {csDropDownList, csDropDown})
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
      SCOPED_TRACE(testing::Message() << "style " << static_cast<int>(style) << " mode " << static_cast<int>(mode));
      combo->SetStyle(style);
      combo->SetBiDiMode(mode);
      combo->SetItemIndex(0);  // "Apple"
      guitest::Click(other->Handle(), 5, 5);
      guitest::RunUntilIdle();
      const bool rtl = mode == bdRightToLeft;
      const int w = combo->ClientWidth(), h = combo->ClientHeight(), bw = GetSystemMetrics(SM_CXVSCROLL);
      const TRect left{2, 2, 2 + bw, h - 2}, right{w - 2 - bw, 2, w - 2, h - 2};
      const guitest::Pixels px = guitest::ClientPixels(combo->Handle());
      EXPECT_GT(px.Count(rtl ? left : right, black), 0);
      EXPECT_EQ(px.Count(rtl ? right : left, black), 0);
      // The text's ink: in the field beside the button (the edit part's own
      // window where there is one), in one half only.
      const HWND edit = combo->EditHandle();
      const guitest::Pixels field = edit ? guitest::ClientPixels(edit) : px;
      const TRect text = edit ? TRect{0, 0, field.width, field.height} : TRect{4 + bw, 4, w - 4 - bw, h - 4};
      const int mid = (text.Left + text.Right) / 2;
      const TRect leftHalf{text.Left, text.Top, mid, text.Bottom}, rightHalf{mid, text.Top, text.Right, text.Bottom};
      EXPECT_GT(field.CountNot(rtl ? rightHalf : leftHalf, back), 0);
      EXPECT_EQ(field.CountNot(rtl ? leftHalf : rightHalf, back), 0);
    }
  // The button at the left is the one a click opens the list with.
  guitest::Click(combo->Handle(), 2 + GetSystemMetrics(SM_CXVSCROLL) / 2, combo->ClientHeight() / 2);
  guitest::RunUntilIdle();
  EXPECT_TRUE(combo->DroppedDown());
  combo->SetDroppedDown(false);
  guitest::RunUntilIdle();
}

TEST_F(UiCmboBxTest, FlatButtonsAndAHundredThousandItems) {
  combo->SetFlatButtons(true);
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  int right = combo->ClientWidth();
  TRect button{right - 2 - GetSystemMetrics(SM_CXVSCROLL), 2, right - 2, combo->ClientHeight() - 2};
  // At rest the button is the field's colour with a black arrow.
  guitest::Pixels rest = guitest::ClientPixels(combo->Handle());
  EXPECT_EQ(rest.At(button.Left + 1, button.Top + 1), static_cast<COLORREF>(ColorToRGB(clWindow)));
  EXPECT_GT(rest.Count(button, RGB(0, 0, 0)), 0);
  Focus();
  guitest::Pixels lit = guitest::ClientPixels(combo->Handle());
  EXPECT_EQ(lit.At(button.Left, button.Top), static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(lit.At(button.Right - 1, button.Bottom - 1), static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(lit.At(button.Left + 2, button.Top + 2), static_cast<COLORREF>(ColorToRGB(clBtnFace)));

  TStringList many;
  for (int i = 0; i < 100000; ++i) {
    AnsiString digits = IntToStr(i);
    many.Add("item" + AnsiString(6 - digits.size(), '0') + digits);
  }
  combo->SetItems(&many);
  Type("item09999");
  EXPECT_EQ(combo->Text(), "item099990");
  combo->SetItemIndex(combo->Items()->Count() - 1);
  guitest::Wheel(combo->Handle(), 20, 10, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->ItemIndex(), combo->Items()->Count() - 1);
}

// Choosing from the dropped list tells OnSelEndOk, closing it with Escape
// OnSelEndCancel; the dropped width outlives a new window; Enter moves on
// with TabOnEnter; items with data are told as they go.
TEST_F(UiCmboBxTest, ListEventsDropDownWidthTabOnEnterAndDeletedItems) {
  int ok = 0, cancel = 0;
  combo->OnSelEndOk = [&](TObject*) { ++ok; };
  combo->OnSelEndCancel = [&](TObject*) { ++cancel; };
  combo->SetDropDownWidth(260);
  combo->SetStyle(csDropDownList);  // a new window
  guitest::RunUntilIdle();
  EXPECT_EQ(SendMessage(combo->Handle(), CB_GETDROPPEDWIDTH, 0, 0), 260);
  Focus();
  combo->SetDroppedDown(true);
  guitest::RunUntilIdle();
  ASSERT_TRUE(combo->DroppedDown());
  TRect item;
  SendMessage(combo->ListHandle(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  guitest::Click(combo->ListHandle(), item.Left + 5, (item.Top + item.Bottom) / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(ok, 1);
  combo->SetDroppedDown(true);
  guitest::RunUntilIdle();
  guitest::Key(combo->Handle(), VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(cancel, 1);
  // Escape closing the list leaves the choice alone.
  EXPECT_EQ(combo->ItemIndex(), 2);

  combo->SetTabOnEnter(true);
  guitest::Key(combo->Handle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(other->Focused());

  std::vector<void*> gone;
  combo->OnDeleteItem = [&](TObject*, void* item) { gone.push_back(item); };
  TObject marker;
  combo->Items()->AddObject("Cherry", &marker);
  combo->Items()->Delete(0);
  EXPECT_TRUE(gone.empty());
  combo->Items()->Delete(combo->Items()->Count() - 1);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0], &marker);
}

// An owner-drawn box: the selected item in the highlight colours with a
// dotted focus frame.
TEST_F(UiCmboBxTest, OwnerDrawnItemsGetADottedFocusFrame) {
  combo->SetStyle(csOwnerDrawFixed);
  combo->SetItemHeight(18);
  int drawn = 0;
  combo->OnDrawItem = [&](TWinControl*, int index, TRect r, TOwnerDrawState) {
    ++drawn;
    combo->Canvas()->FillRect(r);
    combo->Canvas()->TextOut(r.Left + 2, r.Top + 1, combo->Items()->Strings(index));
  };
  guitest::RunUntilIdle();
  combo->SetItemIndex(1);
  Focus();
  guitest::RunUntilIdle();
  EXPECT_GT(drawn, 0);
  COMBOBOXINFO info;
  SendMessage(combo->Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
  guitest::Pixels px = guitest::ClientPixels(combo->Handle());
  TRect field = info.rcItem;
  const COLORREF highlight = ColorToRGB(clHighlight);
  EXPECT_GT(px.Count(TRect{field.Left, field.Top, field.Right, field.Bottom}, highlight), 0);
  int top = -1;
  for (int yy = field.Top; yy < field.Bottom && top < 0; ++yy)
    if (px.Count(TRect{field.Left, yy, field.Right, yy + 1}, highlight) > 0) top = yy;
  ASSERT_GE(top, 0);
  // The dotted frame's top line alternates with the highlight.
  int width = field.Width() - 8;
  int lit = px.Count(TRect{field.Left + 4, top, field.Left + 4 + width, top + 1}, highlight);
  EXPECT_GT(lit, width / 4);
  EXPECT_LT(lit, width * 3 / 4);
}

}  // namespace
