// The combo box: opening and closing by keys and clicks, the notifications
// in their order, the focus staying in the box while its list is down, the
// edit part subclassed, the CB_ messages' bounds, owner drawing and pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/gui/ComboBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "platform/gui/TestSupport.h"

namespace {

// A combo box that writes down its notifications and what its edit part
// shows it; it swallows the characters in `swallow`.
class RecordingCombo : public TComboBox {
public:
  using TComboBox::TComboBox;
  // The high words of the CN_COMMAND messages, in the order they came; tests clear this before the
  // step they look at.
  std::vector<Word> codes;
  std::vector<std::pair<char, AnsiString>> chars;  // each WM_CHAR with the edit's text as it came
  std::string swallow;
  // Notes the code before the base class acts on it. Nothing here touches a member after the base
  // call, which matters when a handler run from it deletes the box.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_COMMAND) codes.push_back(HIWORD(m.WParam));
    TComboBox::Dispatch(m);
  }

protected:
  // The edit's text is read before the base class handles the character, so each entry shows the
  // text without the character being typed. A swallowed character is still recorded, but returns
  // before the base class can insert it.
  void EditWndProc(TMessage& m) override {
    if (m.Msg == WM_CHAR) {
      char c = static_cast<char>(m.WParam);
      chars.emplace_back(c, GetWindowText(EditHandle()));
      if (swallow.find(c) != std::string::npos) return;
    }
    TComboBox::EditWndProc(m);
  }
};

// A form that counts the items its boxes tell it are deleted.
class DeleteCountingForm : public TForm {
public:
  using TForm::TForm;
  std::vector<std::pair<UINT, UINT_PTR>> deleted;  // the control type and the data
  // Copies the two fields out, because the structure belongs to the sender and is good only while
  // the message is handled.
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_DELETEITEM) {
      auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(m.LParam);
      deleted.emplace_back(d->CtlType, d->itemData);
    }
    TForm::Dispatch(m);
  }
};

// What a click on an item tells, in this order: the selection change comes after the closing. With
// the keys it is the other way round, since moving in the open list tells of the change before
// Enter closes it.
const std::vector<Word> kMouseChoice = {CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE};

class ComboBoxTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  RecordingCombo* box = nullptr;
  TEdit* other = nullptr;
  int changes = 0, enters = 0, exits = 0, dropDowns = 0, closeUps = 0;
  static void SetUpTestSuite() { Application->Initialize(); }
  // Builds and shows the form with the focus in the box; each test calls it first with the style
  // it needs. The form is a DeleteCountingForm, so a test may cast it back to read what was
  // deleted.
  void Make(TComboBoxStyle style) {
    form = new DeleteCountingForm(nullptr);
    form->SetBounds(60, 60, 400, 300);
    form->SetBorderStyle(bsNone);
    box = new RecordingCombo(form);
    box->SetParent(form);
    box->SetStyle(style);
    box->SetBounds(10, 10, 160, style == csSimple ? 150 : 21);
    // The tests count on these positions: apple 0, banana 1, cherry 2, Avocado 3, date 4, elder 5.
    // The capital A out of order serves the searches that ignore case and the sorting test.
    for (const char* s : {"apple", "banana", "cherry", "Avocado", "date", "elder"}) box->Items()->Add(s);
    box->OnChange = [this](TObject*) { ++changes; };
    box->OnEnter = [this](TObject*) { ++enters; };
    box->OnExit = [this](TObject*) { ++exits; };
    box->OnDropDown = [this](TObject*) { ++dropDowns; };
    box->OnCloseUp = [this](TObject*) { ++closeUps; };
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(220, 10, 100, 21);
    form->Show();
    box->SetFocus();
    guitest::RunUntilIdle();
    // Showing the form and focusing the box have already told of the focus, so the records start
    // again from nothing here.
    box->codes.clear();
    enters = exits = 0;
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  // The key goes in at the form's window and not at the box, so that Tab and the default button
  // can play their part. Running until idle lets the checks that follow see the settled state.
  void Key(Word vk, unsigned mods = guitest::None) {
    guitest::Key(form->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
  // A click at a point of the dropped list (its client coordinates).
  void ClickList(int item) {
    // The rectangle is asked for at the moment of the click, so it takes in any scrolling; the
    // item has to be in view.
    TRect r;
    SendMessage(box->ListHandle(), LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    guitest::Click(box->ListHandle(), r.Left + 10, r.Top + r.Height() / 2);
    guitest::RunUntilIdle();
  }
  void ClickButton() {
    // Eight pixels in from the right edge lies on the button: x is 152 for the box's width of 160.
    guitest::Click(box->Handle(), box->Width() - 8, box->Height() / 2);
    guitest::RunUntilIdle();
  }
  HWND Focus() { return box->EditHandle() ? box->EditHandle() : box->Handle(); }
};

TEST_F(ComboBoxTest, KeysOpenChooseAndCloseWithTheirNotifications) {
  Make(csDropDownList);
  struct Step {
    const char* what;
    Word vk;
    unsigned mods;
    std::vector<Word> codes;
    bool dropped;
    int index;
  };
  // One box goes through all the steps, so each row starts from the state the row before it left,
  // and a row cannot be moved or dropped alone.
  const std::vector<Step> steps = {
      {"Down while closed selects the first", VK_DOWN, guitest::None, {CBN_SELCHANGE}, false, 0},
      {"F4 opens", VK_F4, guitest::None, {CBN_DROPDOWN}, true, 0},
      {"Down in the open list", VK_DOWN, guitest::None, {CBN_SELCHANGE}, true, 1},
      {"Down again", VK_DOWN, guitest::None, {CBN_SELCHANGE}, true, 2},
      {"Enter takes it", VK_RETURN, guitest::None, {CBN_SELENDOK, CBN_CLOSEUP}, false, 2},
      {"Alt+Down opens", VK_DOWN, guitest::Alt, {CBN_DROPDOWN}, true, 2},
      {"Escape closes", VK_ESCAPE, guitest::None, {CBN_SELENDCANCEL, CBN_CLOSEUP}, false, 2},
      {"Alt+Up opens", VK_UP, guitest::Alt, {CBN_DROPDOWN}, true, 2},
      {"F4 closes", VK_F4, guitest::None, {CBN_SELENDOK, CBN_CLOSEUP}, false, 2},
      {"End", VK_END, guitest::None, {CBN_SELCHANGE}, false, 5},
      {"Down at the end tells nothing", VK_DOWN, guitest::None, {}, false, 5},
      {"Home", VK_HOME, guitest::None, {CBN_SELCHANGE}, false, 0},
  };
  for (const Step& s : steps) {
    box->codes.clear();
    Key(s.vk, s.mods);
    EXPECT_EQ(box->codes, s.codes) << s.what;
    EXPECT_EQ(box->DroppedDown(), s.dropped) << s.what;
    EXPECT_EQ(box->ItemIndex(), s.index) << s.what;
  }
  EXPECT_EQ(box->Text(), AnsiString("apple"));
  // Opened by F4, Alt+Down and Alt+Up; closed by Enter, Escape and F4.
  EXPECT_EQ(dropDowns, 3);
  EXPECT_EQ(closeUps, 3);
  // No focus moved while the list came and went.
  EXPECT_EQ(enters, 0);
  EXPECT_EQ(exits, 0);
}

TEST_F(ComboBoxTest, FirstLetterSelectsTheNextItemWrapping) {
  Make(csDropDownList);
  // The search starts after the selected item, ignores case and wraps. From nothing, "a" finds
  // apple at 0, again "a" finds Avocado at 3, and "A" wraps back to 0. No item begins with "z", so
  // 4 stays; "C" then wraps from 4 to cherry at 2.
  const std::vector<std::pair<char, int>> steps = {{'a', 0}, {'a', 3}, {'A', 0}, {'d', 4}, {'z', 4}, {'C', 2}};
  for (auto [c, want] : steps) {
    guitest::Char(form->Handle(), c);
    guitest::RunUntilIdle();
    EXPECT_EQ(box->ItemIndex(), want) << c;
  }
}

TEST_F(ComboBoxTest, AMouseChoiceClosesTheListAndTellsInOrder) {
  Make(csDropDown);
  ClickButton();
  ASSERT_TRUE(box->DroppedDown());
  EXPECT_EQ(box->codes, std::vector<Word>{CBN_DROPDOWN});
  // The list is up without taking the focus or the activation.
  EXPECT_EQ(GetFocus(), box->EditHandle());
  EXPECT_EQ(GetActiveWindow(), form->Handle());
  EXPECT_TRUE(IsWindowVisible(box->ListHandle()));
  // Drops the code of the opening, so that only the codes of the choice are compared below.
  box->codes.clear();
  ClickList(2);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(box->ListHandle()));
  EXPECT_EQ(box->codes, kMouseChoice);
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(box->Text(), AnsiString("cherry"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(GetFocus(), box->EditHandle());
  EXPECT_EQ(enters + exits, 0);
}

TEST_F(ComboBoxTest, APressHeldOnTheButtonChoosesWhereItIsReleased) {
  Make(csDropDownList);
  // There is only this one press: it opens the list, and the release over item 3, two pixels below
  // its top edge, makes the choice.
  guitest::MouseDown(box->Handle(), box->Width() - 8, 10);
  guitest::RunUntilIdle();
  ASSERT_TRUE(box->DroppedDown());
  TRect r;
  SendMessage(box->ListHandle(), LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  guitest::MouseMove(box->ListHandle(), 10, r.Top + 2, guitest::None, true);
  guitest::MouseUp(box->ListHandle(), 10, r.Top + 2);
  guitest::RunUntilIdle();
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->ItemIndex(), 3);
}

TEST_F(ComboBoxTest, AClickOutsideClosesWithoutMovingTheFocus) {
  Make(csDropDown);
  box->OnSelect = [](TObject*) {};
  ClickButton();
  ASSERT_TRUE(box->DroppedDown());
  box->codes.clear();
  guitest::Click(other->Handle(), 10, 10);
  guitest::RunUntilIdle();
  EXPECT_FALSE(box->DroppedDown());
  // A click elsewhere ends as a cancel, with the same two codes Escape gives, and is used up by
  // the closing: the edit under it does not get the focus.
  EXPECT_EQ(box->codes, (std::vector<Word>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(GetFocus(), box->EditHandle());
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(enters + exits, 0);
  EXPECT_EQ(box->ItemIndex(), -1);
  // A second click there now reaches the edit.
  guitest::Click(other->Handle(), 10, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetFocus(), other->Handle());
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(box->codes.back(), CBN_KILLFOCUS);
}

TEST_F(ComboBoxTest, TabLeavesAndComesBackIntoTheEditPart) {
  Make(csDropDown);
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), other->Handle());
  EXPECT_EQ(exits, 1);
  Key(VK_TAB, guitest::Shift);
  EXPECT_EQ(GetFocus(), box->EditHandle());
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(form->ActiveControl(), box);
  // One code for each crossing, although the focus sits in the edit part's window and not in the
  // box's own.
  EXPECT_EQ(box->codes, (std::vector<Word>{CBN_KILLFOCUS, CBN_SETFOCUS}));
}

TEST_F(ComboBoxTest, TheEditPartsSubclassSeesCharactersFirstAndMaySwallowThem) {
  Make(csDropDown);
  box->swallow = "x";
  guitest::Type(box->EditHandle(), "axb");
  guitest::RunUntilIdle();
  EXPECT_EQ(box->Text(), AnsiString("ab"));
  // The recorded texts run one character behind: empty at "a", then "a" at "x", and still "a" at
  // "b" because the "x" was swallowed.
  ASSERT_EQ(box->chars.size(), 3u);
  EXPECT_EQ(box->chars[0], std::make_pair('a', AnsiString("")));
  EXPECT_EQ(box->chars[1], std::make_pair('x', AnsiString("a")));
  EXPECT_EQ(box->chars[2], std::make_pair('b', AnsiString("a")));
  // Typing tells of the edit (update, then change) for each character
  // that changed the text, and takes the selection away.
  EXPECT_EQ(box->codes, (std::vector<Word>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(box->ItemIndex(), -1);
}

TEST_F(ComboBoxTest, TypingInTheOpenListShowsTheFirstItemItBeginsWith) {
  Make(csDropDown);
  Key(VK_F4);
  guitest::Type(box->EditHandle(), "ch");
  guitest::RunUntilIdle();
  EXPECT_EQ(box->ItemIndex(), 2);
  Key(VK_RETURN);
  EXPECT_FALSE(box->DroppedDown());
  // Enter does not complete the typed text: the list stood on cherry, yet the field keeps "ch".
  EXPECT_EQ(box->Text(), AnsiString("ch"));
}

TEST_F(ComboBoxTest, MessagesOutOfRangeAnswerErrors) {
  Make(csDropDown);
  HWND h = box->Handle();
  box->SetItemIndex(1);
  EXPECT_EQ(box->Text(), AnsiString("banana"));
  // Filled beforehand, so that a refused CB_GETLBTEXT can be seen to leave the caller's buffer
  // alone.
  char buf[32] = "unchanged";
  // Six items have the indexes 0 to 5, so 6 is the first one past the end.
  EXPECT_EQ(SendMessage(h, CB_GETLBTEXT, 6, reinterpret_cast<LPARAM>(buf)), CB_ERR);
  EXPECT_STREQ(buf, "unchanged");
  EXPECT_EQ(SendMessage(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(-1)), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_DELETESTRING, 6), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_GETITEMDATA, 100), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_SETITEMDATA, 100, 5), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_SETTOPINDEX, 100), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_SETITEMHEIGHT, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(-5)), CB_ERR);
  // The count and the selection are as before, so the refused insertion and deletion changed
  // nothing.
  EXPECT_EQ(SendMessage(h, CB_GETCOUNT), 6);
  EXPECT_EQ(box->ItemIndex(), 1);
  // Zero through the property raises no error, and the height read back is still above zero, where
  // CB_SETITEMHEIGHT answered CB_ERR.
  box->SetItemHeight(0);
  EXPECT_GT(box->ItemHeight(), 0);
  // CB_SETCURSEL out of range answers CB_ERR and takes the selection and
  // the edit's text away; -1 does the same.
  EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 100), CB_ERR);
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(box->Text(), AnsiString(""));
  EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 4), 4);
  EXPECT_EQ(SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(-1)), CB_ERR);
  EXPECT_EQ(box->Text(), AnsiString(""));
  // The same kind of bad index throws through the item list, while the messages answer CB_ERR.
  EXPECT_THROW(box->Items()->Strings(6), EListError);
  EXPECT_THROW(box->Items()->Delete(-1), EListError);
  EXPECT_EQ(box->codes, std::vector<Word>{});  // none of this told the parent
}

TEST_F(ComboBoxTest, SearchMessagesFindPrefixesFromAnIndexWrappingAndExactTexts) {
  Make(csDropDownList);
  HWND h = box->Handle();
  // The search begins after the index in from, so -1 starts at the top. From 0, "a" passes over
  // apple itself and finds Avocado at 3; from 3, "AP" runs off the end and comes round to apple at
  // 0.
  auto find = [&](UINT msg, int from, const char* s) {
    return SendMessage(h, msg, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(s));
  };
  EXPECT_EQ(find(CB_FINDSTRING, -1, "A"), 0);
  EXPECT_EQ(find(CB_FINDSTRING, 0, "a"), 3);
  EXPECT_EQ(find(CB_FINDSTRING, 3, "AP"), 0);  // wraps
  EXPECT_EQ(find(CB_FINDSTRING, -1, "q"), CB_ERR);
  EXPECT_EQ(find(CB_FINDSTRINGEXACT, -1, "DATE"), 4);
  // An exact search wants the whole text, so the beginning of "date" is not enough, though case
  // still does not matter.
  EXPECT_EQ(find(CB_FINDSTRINGEXACT, -1, "dat"), CB_ERR);
  // This one searches by prefix as CB_FINDSTRING does, but also selects what it finds and so
  // changes the box's text.
  EXPECT_EQ(find(CB_SELECTSTRING, -1, "el"), 5);
  EXPECT_EQ(box->ItemIndex(), 5);
  EXPECT_EQ(box->Text(), AnsiString("elder"));
}

TEST_F(ComboBoxTest, AnEmptyListOpensAndCloses) {
  Make(csDropDownList);
  box->Clear();
  Key(VK_F4);
  EXPECT_TRUE(box->DroppedDown());
  TRect r;
  GetWindowRect(box->ListHandle(), &r);
  EXPECT_GT(r.Height(), 2);
  // Down, a click and Enter have no item to act on; the list must still close and the index stay
  // at -1.
  Key(VK_DOWN);
  ClickList(0);
  Key(VK_RETURN);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->ItemIndex(), -1);
  // One notch of the wheel is 120, and a negative value turns it down, towards later items; with
  // none there the index must not move.
  guitest::Wheel(box->Handle(), 10, 10, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->ItemIndex(), -1);
}

TEST_F(ComboBoxTest, TheSimpleBoxShowsItsListAlways) {
  Make(csSimple);
  EXPECT_TRUE(IsWindowVisible(box->ListHandle()));
  EXPECT_EQ(GetParent(box->ListHandle()), box->Handle());
  EXPECT_EQ(box->Height(), 150);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(box->Text(), AnsiString("banana"));
  Key(VK_F4);
  // The list is on view all the time in this style, but it does not count as dropped, and F4 has
  // nothing to open.
  EXPECT_FALSE(box->DroppedDown());
  ClickList(4);
  EXPECT_EQ(box->ItemIndex(), 4);
  EXPECT_EQ(box->Text(), AnsiString("date"));
  EXPECT_EQ(GetFocus(), box->EditHandle());
}

TEST_F(ComboBoxTest, ItemsWithDataAreToldOnDeletion) {
  Make(csDropDownList);
  auto* f = static_cast<DeleteCountingForm*>(form);
  // The items from Make carry no data, so clearing them adds nothing to the form's record.
  box->Items()->Clear();
  // The pointers are just numbers to recognise and are not followed; "b" gets none on purpose.
  box->Items()->AddObject("a", reinterpret_cast<TObject*>(0x11));
  box->Items()->Add("b");
  box->Items()->AddObject("c", reinterpret_cast<TObject*>(0x33));
  box->Items()->Delete(1);
  box->Items()->Delete(0);
  // Of the two deletions only that of "a" is told, with its 0x11; "b" had no data and went
  // silently. Clearing then tells of "c" with 0x33.
  EXPECT_EQ(f->deleted, (std::vector<std::pair<UINT, UINT_PTR>>{{ODT_COMBOBOX, 0x11}}));
  box->Items()->Clear();
  EXPECT_EQ(f->deleted.size(), 2u);
  EXPECT_EQ(f->deleted.back().second, 0x33u);
}

TEST_F(ComboBoxTest, ItemsObjectsAndSelectionOutliveANewWindow) {
  Make(csDropDown);
  box->Items()->SetObjects(2, reinterpret_cast<TObject*>(0x20));
  box->SetItemIndex(2);
  box->SetSorted(true);  // a new window
  EXPECT_EQ(box->Items()->Strings(0), AnsiString("apple"));
  EXPECT_EQ(box->Items()->Strings(1), AnsiString("Avocado"));
  // Sorting without regard to case puts Avocado second, so cherry moves from 2 to 3; its object
  // has to be looked up at the new place.
  int i = box->Items()->IndexOf("cherry");
  EXPECT_EQ(box->Items()->Objects(i), reinterpret_cast<TObject*>(0x20));
  EXPECT_EQ(box->Text(), AnsiString("cherry"));
  EXPECT_NE(box->EditHandle(), nullptr);
  box->SetStyle(csDropDownList);
  // This style has no edit part, so its handle is null; code that uses EditHandle has to allow for
  // that.
  EXPECT_EQ(box->EditHandle(), nullptr);
  EXPECT_EQ(box->Items()->Count(), 6);
}

TEST_F(ComboBoxTest, PaintsTheFieldTheButtonAndTheOpenList) {
  Make(csDropDownList);
  box->SetItemIndex(1);
  guitest::RunUntilIdle();
  const COLORREF hl = static_cast<COLORREF>(ColorToRGB(clHighlight));
  const COLORREF face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
  const COLORREF win = static_cast<COLORREF>(ColorToRGB(clWindow));
  COMBOBOXINFO info;
  SendMessage(box->Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
  auto px = guitest::ClientPixels(box->Handle());
  // Focused and closed: the field is the highlight with its text in it.
  EXPECT_EQ(px.At(info.rcItem.Right - 4, info.rcItem.Top + info.rcItem.Height() / 2), hl);
  EXPECT_GT(px.CountNot(TRect(info.rcItem.Left + 2, info.rcItem.Top + 2, info.rcItem.Left + 40, info.rcItem.Bottom - 2), hl), 5);
  // The button: face colour with a dark arrow in its middle.
  const TRect& b = info.rcButton;
  EXPECT_EQ(b.Width(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(px.At(b.Left + 3, b.Top + 3), face);
  EXPECT_GT(px.Count(TRect(b.Left + 3, b.Top + 3, b.Right - 3, b.Bottom - 3), static_cast<COLORREF>(ColorToRGB(clBtnText))), 3);
  // The sunken border: its outer line is the shadow colour.
  EXPECT_EQ(px.At(box->Width() / 2, 0), static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
  // Open: the field loses its highlight, the list shows the selection.
  Key(VK_F4);
  // The pixels are a picture of one moment, so the box is captured again after the list opens.
  px = guitest::ClientPixels(box->Handle());
  EXPECT_EQ(px.At(info.rcItem.Right - 4, info.rcItem.Top + info.rcItem.Height() / 2), win);
  auto list = guitest::ClientPixels(box->ListHandle());
  TRect r;
  SendMessage(box->ListHandle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  // Item 1 is the selected one and has the highlight; item 3 below it shows the plain window
  // colour.
  EXPECT_EQ(list.At(r.Right - 4, r.Top + r.Height() / 2), hl);
  SendMessage(box->ListHandle(), LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(list.At(r.Right - 4, r.Top + r.Height() / 2), win);
  // The list stands below the box, as wide as the box.
  TRect boxRect, listRect;
  GetWindowRect(box->Handle(), &boxRect);
  GetWindowRect(box->ListHandle(), &listRect);
  // Both rectangles are in screen coordinates and a bottom edge is exclusive, so equal values mean
  // the list touches the box with neither gap nor overlap.
  EXPECT_EQ(listRect.Top, boxRect.Bottom);
  EXPECT_EQ(listRect.Left, boxRect.Left);
  EXPECT_EQ(listRect.Width(), boxRect.Width());
}

TEST_F(ComboBoxTest, OwnerDrawnItemsAndFieldAreDrawnThroughTheControl) {
  Make(csOwnerDrawFixed);
  box->SetItemHeight(18);
  std::vector<std::pair<int, bool>> drawn;  // index, drawn as the field
  box->OnDrawItem = [&](TWinControl*, int index, TRect r, TOwnerDrawState state) {
    drawn.emplace_back(index, state.Contains(odComboBoxEdit));
    // Odd items are red and even ones lime, so a single pixel tells which item was drawn there.
    box->Canvas()->Brush()->SetColor(index % 2 ? clRed : clLime);
    box->Canvas()->FillRect(r);
  };
  box->SetFocus();
  box->SetItemIndex(1);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->ItemHeight(), 18);
  // Item 1 must have been drawn with the field's state set; item 2, looked for at the end, without
  // it and so in the list.
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(1, true)), drawn.end());
  COMBOBOXINFO info;
  SendMessage(box->Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
  auto px = guitest::ClientPixels(box->Handle());
  EXPECT_EQ(px.At(info.rcItem.Left + 20, info.rcItem.Top + info.rcItem.Height() / 2), static_cast<COLORREF>(ColorToRGB(clRed)));
  Key(VK_F4);
  auto list = guitest::ClientPixels(box->ListHandle());
  // With rows 18 high, y = 9 is the middle of item 0 and y = 27 the middle of item 1.
  EXPECT_EQ(list.At(20, 9), static_cast<COLORREF>(ColorToRGB(clLime)));
  EXPECT_EQ(list.At(20, 27), static_cast<COLORREF>(ColorToRGB(clRed)));
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(2, false)), drawn.end());
}

TEST_F(ComboBoxTest, AHundredThousandItemsOpenAndScroll) {
  Make(csDropDownList);
  box->Items()->BeginUpdate();
  for (int i = 0; i < 100000; ++i) box->Items()->Add(Format("line %6d", {i}));
  box->Items()->EndUpdate();
  Key(VK_END);
  // The 6 items from Make and the 100000 new ones give 100006, so the last index is 100005.
  EXPECT_EQ(box->ItemIndex(), 100005);
  Key(VK_F4);
  EXPECT_EQ(SendMessage(box->Handle(), CB_GETTOPINDEX), 100006 - box->DropDownCount());
  Key(VK_PRIOR);
  Key(VK_RETURN);
  // Page Up goes to the first row in view, one less than a page away. With 8 rows shown, the top
  // is 99998 and 100005 - 7 gives the same.
  EXPECT_EQ(box->ItemIndex(), 100005 - (box->DropDownCount() - 1));
}

TEST_F(ComboBoxTest, TheDroppedListsScrollBarScrollsWithoutClosingIt) {
  Make(csDropDownList);
  for (int i = 0; i < 40; ++i) box->Items()->Add(Format("more %d", {i}));
  Key(VK_F4);
  ASSERT_TRUE(box->DroppedDown());
  TRect client;
  GetClientRect(box->ListHandle(), &client);
  // The client area leaves out the border and the scroll bar, so it is exactly the full rows.
  EXPECT_EQ(client.Height(), box->DropDownCount() * box->ItemHeight());
  // The lower arrow of the bar right of the client area.
  guitest::Click(box->ListHandle(), client.Right + 4, client.Bottom - 4);
  guitest::RunUntilIdle();
  EXPECT_TRUE(box->DroppedDown());
  EXPECT_EQ(SendMessage(box->Handle(), CB_GETTOPINDEX), 1);
  // After the click on the bar the list must have the mouse again, since that is how it learns of
  // clicks elsewhere.
  EXPECT_EQ(GetCapture(), box->ListHandle());
  // The list now begins at item 1, so item 5 stands in the fifth row.
  ClickList(5);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->ItemIndex(), 5);
}

TEST_F(ComboBoxTest, TheEditPartKeepsCaseAndLengthAndTheWheelSteps) {
  Make(csDropDown);
  box->SetCharCase(TEditCharCase::ecUpperCase);  // a new window
  box->SetMaxLength(3);
  // The focus is set again because the window that had it was replaced.
  box->SetFocus();
  guitest::RunUntilIdle();
  guitest::Type(box->EditHandle(), "abcd");
  guitest::RunUntilIdle();
  // The limit of 3 stops the "d", and the letters typed small arrive as capitals.
  EXPECT_EQ(box->Text(), AnsiString("ABC"));
  box->SetSelStart(1);
  box->SetSelLength(1);
  EXPECT_EQ(box->SelText(), AnsiString("B"));
  // The wheel over a closed box steps the selection, with its notice.
  box->codes.clear();
  // Two notches down: from no selection to item 0 and on to item 1.
  guitest::Wheel(box->EditHandle(), 5, 5, -240);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->ItemIndex(), 1);
  // An item taken from the list is put in capitals too, but the limit of 3 does not cut it.
  EXPECT_EQ(box->Text(), AnsiString("BANANA"));
  // The two steps are told as a single change.
  EXPECT_EQ(box->codes, (std::vector<Word>{CBN_SELCHANGE}));
}

TEST_F(ComboBoxTest, AFlatBoxHasAOneLineBorder) {
  Make(csDropDownList);
  int sunkenHeight = box->Height();
  box->SetCtl3D(false);
  guitest::RunUntilIdle();
  // The sunken border has two lines on each side and the flat one has one, so the box loses a
  // pixel at the top and another at the bottom.
  EXPECT_EQ(box->Height(), sunkenHeight - 2);
  auto px = guitest::ClientPixels(box->Handle());
  const COLORREF frame = static_cast<COLORREF>(ColorToRGB(clWindowFrame));
  EXPECT_EQ(px.At(box->Width() / 2, 0), frame);
  EXPECT_EQ(px.At(box->Width() / 2, box->Height() - 1), frame);
  EXPECT_NE(px.At(box->Width() / 2, 1), frame);
}

TEST_F(ComboBoxTest, VariableItemsDropAListAsTallAsTheirHeights) {
  Make(csOwnerDrawVariable);
  // Set before the items are added again, so that it is in place whenever the box asks for a
  // height.
  box->OnMeasureItem = [](TWinControl*, int index, int& height) { height = index == 1 ? 30 : 16; };
  box->Items()->Clear();
  for (const char* s : {"a", "b", "c"}) box->Items()->Add(s);
  SendMessage(box->Handle(), CB_SHOWDROPDOWN, 1);
  guitest::RunUntilIdle();
  ASSERT_TRUE(box->DroppedDown());
  TRect client;
  GetClientRect(box->ListHandle(), &client);
  // The sum is 62, which three rows of equal height would not give.
  EXPECT_EQ(client.Height(), 16 + 30 + 16);
  EXPECT_EQ(SendMessage(box->Handle(), CB_GETITEMHEIGHT, 1), 30);
  ClickList(2);
  EXPECT_EQ(box->ItemIndex(), 2);
  // Opened and closed in a row without running the messages in between; the closing must be told
  // all the same.
  box->SetDroppedDown(true);
  box->SetDroppedDown(false);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->codes.back(), CBN_CLOSEUP);
}

TEST_F(ComboBoxTest, EnterAndEscapeCloseTheOpenListBeforeTheFormsButtonsSeeThem) {
  Make(csDropDown);
  auto* ok = new TButton(form);
  ok->SetParent(form);
  ok->SetBounds(220, 60, 75, 25);
  ok->SetDefault(true);
  int pressed = 0;
  ok->OnClick = [&](TObject*) { ++pressed; };
  guitest::RunUntilIdle();
  Key(VK_F4);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(box->Text(), AnsiString("apple"));
  // The first Enter was used up by closing the list, so the count stayed 0. With the list closed,
  // this one reaches the default button.
  Key(VK_RETURN);
  EXPECT_EQ(pressed, 1);
  Key(VK_F4);
  Key(VK_ESCAPE);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(GetFocus(), box->EditHandle());
}

TEST_F(ComboBoxTest, ABoxFreedWithItsListDownTakesTheListAndTheMouseWithIt) {
  Make(csDropDownList);
  Key(VK_F4);
  HWND list = box->ListHandle();
  // While it is down the list holds the mouse capture. If that outlived the box, the click on the
  // edit below would go astray.
  ASSERT_EQ(GetCapture(), list);
  delete box;
  box = nullptr;
  guitest::RunUntilIdle();
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(GetCapture(), nullptr);
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetFocus(), other->Handle());
}

// A handler that frees the box while it tells of its list closing.
TEST_F(ComboBoxTest, ABoxFreedByItsOwnNotificationStopsThere) {
  Make(csDropDown);
  // The test's pointer is cleared before the box goes, so nothing run during the deletion finds it
  // through there. The deletion stands last because the handler belongs to the box it frees.
  box->OnCloseUp = [this](TObject*) {
    TComboBox* freed = box;
    box = nullptr;
    delete freed;
  };
  Key(VK_F4);
  Key(VK_DOWN);
  Key(VK_RETURN);
  // A null pointer shows that the handler did run; the rest of the closing then had to do without
  // the box.
  EXPECT_EQ(box, nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, TheControlsColourPaintsTheFieldTheEditAndTheList) {
  Make(csDropDown);
  box->SetColor(clYellow);
  guitest::RunUntilIdle();
  const COLORREF yellow = static_cast<COLORREF>(ColorToRGB(clYellow));
  COMBOBOXINFO info;
  SendMessage(box->Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
  auto edit = guitest::ClientPixels(box->EditHandle());
  // The edit, the box and the list each paint a window of their own, so the colour is checked in
  // all three, away from any text.
  EXPECT_EQ(edit.At(edit.width - 2, edit.height / 2), yellow);
  auto px = guitest::ClientPixels(box->Handle());
  EXPECT_EQ(px.At(info.rcItem.Left, info.rcItem.Top), yellow);
  Key(VK_F4);
  auto list = guitest::ClientPixels(box->ListHandle());
  EXPECT_EQ(list.At(list.width - 3, list.height - 3), yellow);
}

TEST_F(ComboBoxTest, TheFocusedFieldShowsTheFocusRectangle) {
  Make(csDropDownList);
  box->SetItemIndex(0);
  guitest::RunUntilIdle();
  COMBOBOXINFO info;
  SendMessage(box->Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
  TRect f = info.rcItem;
  // The focus rectangle lies one pixel inside the field, so the field is shrunk by one before its
  // top line is sampled.
  InflateRect(f, -1, -1);
  const COLORREF hl = static_cast<COLORREF>(ColorToRGB(clHighlight));
  auto px = guitest::ClientPixels(box->Handle());
  // Dotted along its top edge: some pixels there differ from the band.
  int dotted = px.CountNot(TRect(f.Left, f.Top, f.Right, f.Top + 1), hl);
  // A dotted line changes only some of the pixels it crosses, so a quarter of the width is asked
  // for and not all of it.
  EXPECT_GT(dotted, f.Width() / 4);
  other->SetFocus();
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(box->Handle());
  // Without the focus the highlight goes as well, so no pixel of that line may keep its colour.
  EXPECT_EQ(px.Count(TRect(f.Left, f.Top, f.Right, f.Top + 1), hl), 0);
}

}  // namespace
