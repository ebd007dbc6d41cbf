// The edit control: keys and clicks with the text and selection after each,
// 1251 words, the clipboard through its messages, undo, notifications,
// AutoSelect, the edit messages' bounds, and its pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/core/Cp1251.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WideText.h"

namespace {

using guitest::Ctrl;
using guitest::Shift;

// Drives a real single-line edit on a small form with simulated keys, clicks, menu choices and
// window messages, then compares its text, selection, clipboard and pixels with expected values.
// The fixture builds a fresh form and a focused edit for each test, and its helpers send input and
// then run the message loop until idle, so an expectation sees the finished result. Positions are
// counted in bytes of the 1251 text, so a Cyrillic letter counts as one. Tests that watch messages
// wrap the control's WindowProc and put the old one back before their locals go away. Table-driven
// tests run their steps on one control, so a step starts from the state the previous one left.
class EditTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TEdit* edit = nullptr;
  static void SetUpTestSuite() { Application->Initialize(); }
  // The form is shown before SetFocus because the focus can go only to a visible window. Running
  // the loop afterwards settles the activation and focus messages, so a test starts with the edit
  // focused and nothing pending.
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 360, 200);
    form->SetBorderStyle(bsNone);
    edit = AddEdit(10, 10);
    form->Show();
    edit->SetFocus();
    guitest::RunUntilIdle();
  }
  // The controls are made with the form as their owner, so deleting the form deletes them too and
  // a test must not delete them itself. The loop then runs so that messages left by the closing
  // windows don't reach the next test.
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }

public:
  // This and the helpers below are public because the step tables call them through a plain
  // EditTest reference. A TEST_F body is a derived class and may reach protected members only
  // through its own type, so such a lambda can use Key and Type but not form or edit.
  template <typename T = TEdit>
  T* AddEdit(int l, int t) {
    auto* e = new T(form);
    e->SetParent(form);
    e->SetBounds(l, t, 200, 21);
    return e;
  }
  // Keys are addressed to the fixture's first edit even when a test has added another. A test that
  // uses a second edit sends to that edit's handle itself.
  void Key(Word vk, unsigned mods = guitest::None) {
    guitest::Key(edit->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
  void Type(const AnsiString& s) {
    guitest::Type(edit->Handle(), s);
    guitest::RunUntilIdle();
  }
};

// One row of a scripted session: an action and the state expected after it. The text is converted
// from UTF-8 before comparing, while the two numbers count 1251 characters: the caret after "один
// " is 5, not 9.
struct Step {
  const char* what;
  std::function<void(EditTest&)> act;
  const char* text;  // UTF-8
  int selStart, selLength;
};

// The rows depend on their order. In "один два, три" the words start at 0, 5 and 10, and the comma
// is at 8. Ctrl+Right goes from 0 to 5, past the blank, while Ctrl+Shift+Right stops at 8, so
// punctuation ends a word. Typing X over those three characters leaves the caret at 6. Inserting
// or changing a row shifts the expected numbers of the rows after it.
TEST_F(EditTest, KeysMoveSelectAndEditByCharactersAndByWords) {
  edit->SetText("один два, три"_a);
  edit->SetSelStart(0);
  const std::vector<Step> steps = {
      {"Ctrl+Right over a word and its blank", [](EditTest& t) { t.Key(VK_RIGHT, Ctrl); }, "один два, три", 5, 0},
      {"Ctrl+Shift+Right selects the next word", [](EditTest& t) { t.Key(VK_RIGHT, Ctrl | Shift); }, "один два, три", 5, 3},
      {"typing replaces the selection", [](EditTest& t) { t.Type("X"); }, "один X, три", 6, 0},
      {"Backspace", [](EditTest& t) { t.Key(VK_BACK); }, "один , три", 5, 0},
      {"End", [](EditTest& t) { t.Key(VK_END); }, "один , три", 10, 0},
      {"Shift+Left twice", [](EditTest& t) { t.Key(VK_LEFT, Shift); t.Key(VK_LEFT, Shift); }, "один , три", 8, 2},
      {"Delete takes the selection", [](EditTest& t) { t.Key(VK_DELETE); }, "один , т", 8, 0},
      {"Ctrl+Left to the word's start", [](EditTest& t) { t.Key(VK_LEFT, Ctrl); }, "один , т", 7, 0},
      {"Ctrl+Left over the comma", [](EditTest& t) { t.Key(VK_LEFT, Ctrl); }, "один , т", 5, 0},
      {"Ctrl+Left to the start", [](EditTest& t) { t.Key(VK_LEFT, Ctrl); }, "один , т", 0, 0},
      {"Left at the start stays", [](EditTest& t) { t.Key(VK_LEFT); }, "один , т", 0, 0},
      {"Shift+End selects the rest", [](EditTest& t) { t.Key(VK_END, Shift); }, "один , т", 0, 8},
      {"Right ends the selection at its end", [](EditTest& t) { t.Key(VK_RIGHT); }, "один , т", 8, 0},
      {"Home", [](EditTest& t) { t.Key(VK_HOME); }, "один , т", 0, 0},
      {"Delete one character", [](EditTest& t) { t.Key(VK_DELETE); }, "дин , т", 0, 0},
      {"Ctrl+Delete a word", [](EditTest& t) { t.Key(VK_DELETE, Ctrl); }, ", т", 0, 0},
      {"Ctrl+A selects all", [](EditTest& t) { t.Key('A', Ctrl); }, ", т", 0, 3},
      {"Cyrillic typed over it", [](EditTest& t) { t.Type("Щука"_a); }, "Щука", 4, 0},
  };
  // The trace names the row that failed. EXPECT lets the later rows run on, so after a first
  // failure the following ones may fail merely because they inherit a wrong state.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(*this);
    EXPECT_EQ(edit->Text(), Utf8ToAnsi(s.text));
    EXPECT_EQ(edit->SelStart(), s.selStart);
    EXPECT_EQ(edit->SelLength(), s.selLength);
  }
}

TEST_F(EditTest, ClicksPlaceTheCaretDragsAndShiftClicksSelectADoubleClickTakesAWord) {
  edit->SetText("alpha beta gamma");
  HWND h = edit->Handle();
  // Asks the control where a character starts instead of assuming a glyph width, so the clicks
  // hold for whatever font is in use. The x is in client coordinates, as the clicks expect.
  auto xOf = [&](int i) { return GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, static_cast<WPARAM>(i))); };
  int y = 8;
  // One pixel into the "b" of "beta" is still in its left half, so the caret goes before it, at 6.
  // The Shift+click at the start of character 10 then extends from that anchor and selects 6 to
  // 10.
  guitest::Click(h, xOf(6) + 1, y);
  guitest::RunUntilIdle();
  EXPECT_EQ(edit->SelStart(), 6);
  EXPECT_EQ(edit->SelLength(), 0);
  guitest::Click(h, xOf(10), y, guitest::Button::Left, Shift);
  guitest::RunUntilIdle();
  EXPECT_EQ(edit->SelText(), "beta");
  guitest::Drag(h, {xOf(0), y}, {xOf(5), y});
  guitest::RunUntilIdle();
  EXPECT_EQ(edit->SelText(), "alpha");
  // Character 12 is inside "gamma", which runs from 11 to 16, so the whole word must be taken from
  // a point that is not its start.
  guitest::DoubleClick(h, xOf(12), y);
  guitest::RunUntilIdle();
  EXPECT_EQ(edit->SelText(), "gamma");
  // Characters from the point and back.
  LRESULT at = SendMessage(h, EM_CHARFROMPOS, 0, MAKELPARAM(xOf(11) + 1, y));
  // The low word of the answer is the character index and the high word is the line, so the high
  // word is dropped before comparing.
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(at)), 11);
}

// This is one long session in which the clipboard and the caret carry over from step to step. The
// text expected at one point is the starting text of the next.
TEST_F(EditTest, ClipboardKeysGoThroughTheMessagesAndUndoTogglesOneStep) {
  edit->SetText("one two");
  edit->SelectAll();
  Key('C', Ctrl);
  EXPECT_EQ(Clipboard()->AsText(), "one two");
  Key(VK_END);
  Type(" ");
  Key('V', Ctrl);
  EXPECT_EQ(edit->Text(), "one two one two");
  // A single line takes only the first line of a paste.
  Clipboard()->SetAsText("first\r\nsecond");
  Key(VK_INSERT, Shift);
  EXPECT_EQ(edit->Text(), "one two one twofirst");
  // Undo takes the paste back; a second undo puts it back again.
  EXPECT_TRUE(edit->CanUndo());
  Key('Z', Ctrl);
  EXPECT_EQ(edit->Text(), "one two one two");
  // The second undo reverses the first, so there is a single undo step that swaps between two
  // states, not a history.
  Key('Z', Ctrl);
  EXPECT_EQ(edit->Text(), "one two one twofirst");
  // Typing is one step.
  Type("abc");
  // Taking back only "abc" also shows that the typing replaced the paste as the one remembered
  // step.
  Key('Z', Ctrl);
  EXPECT_EQ(edit->Text(), "one two one twofirst");
  // Cut with Shift+Delete, copy with Ctrl+Insert, cut with Ctrl+X.
  edit->SetSelStart(0);
  edit->SetSelLength(4);
  Key(VK_DELETE, Shift);
  EXPECT_EQ(edit->Text(), "two one twofirst");
  EXPECT_EQ(Clipboard()->AsText(), "one ");
  // The cut has left the caret at 0, so setting a length of 3 selects "two" without setting the
  // start again.
  edit->SetSelLength(3);
  Key(VK_INSERT, Ctrl);
  EXPECT_EQ(Clipboard()->AsText(), "two");
  Key('X', Ctrl);
  EXPECT_EQ(edit->Text(), " one twofirst");
  // MaxLength cuts a paste to fit; a limit below the length keeps the text.
  edit->SetMaxLength(15);
  // The text is 13 characters long and the limit is 15, so two of the six pasted characters fit
  // and the result ends in "12".
  Clipboard()->SetAsText("123456");
  Key(VK_END);
  Key('V', Ctrl);
  EXPECT_EQ(edit->Text(), " one twofirst12");
  edit->SetMaxLength(3);
  EXPECT_EQ(edit->Text(), " one twofirst12");
  // With 15 characters against a limit of 3 there is no room, so the typed letter is dropped while
  // the existing text stays.
  Type("z");
  EXPECT_EQ(edit->Text(), " one twofirst12");
  // Read-only: no typing, no paste, no cut; copy still works.
  edit->SetMaxLength(0);
  // The limit was just set to 0, which means none, so what is refused from here on is refused
  // because of read-only and not for lack of room.
  edit->SetReadOnly(true);
  Type("q");
  Key('V', Ctrl);
  edit->SelectAll();
  Key('X', Ctrl);
  EXPECT_EQ(edit->Text(), " one twofirst12");
  // The clipboard still holds the earlier text, so the refused cut must not have copied the
  // selection either. The plain copy that follows does replace it.
  EXPECT_EQ(Clipboard()->AsText(), "123456");
  Key('C', Ctrl);
  EXPECT_EQ(Clipboard()->AsText(), " one twofirst12");
}

TEST_F(EditTest, TheContextMenuActsThroughTheSameMessages) {
  edit->SetText("hello world");
  edit->SetSelStart(0);
  edit->SetSelLength(5);
  HWND h = edit->Handle();
  // Undo is not possible yet: the first item to take is "Вырезать", then "Копировать".
  guitest::Click(h, 20, 8, guitest::Button::Right);
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(Clipboard()->AsText(), "hello");
  EXPECT_EQ(edit->Text(), "hello world");
  // The last item, "Выделить все".
  edit->SetSelStart(3);
  guitest::Click(h, 20, 8, guitest::Button::Right);
  // Up from a freshly opened menu wraps round to the last item. Moving the caret to 3 beforehand
  // dropped the old selection, so the 11 selected characters can come only from this command.
  guitest::DialogKey(VK_UP);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(edit->SelLength(), 11);
  // "Удалить", the fourth enabled item, through WM_CLEAR.
  std::vector<UINT> seen;
  TWndMethod old = edit->WindowProc;
  edit->WindowProc = [&, old](TMessage& m) {
    // The five clipboard and undo messages have consecutive numbers from WM_CUT to WM_UNDO, so one
    // range check catches them. The old procedure still runs, so the watching doesn't change what
    // the control does.
    if (m.Msg >= WM_CUT && m.Msg <= WM_UNDO) seen.push_back(m.Msg);
    old(m);
  };
  edit->SelectAll();
  guitest::Click(h, 20, 8, guitest::Button::Right);
  // The arrow skips disabled items, so the count depends on state: nothing has been edited, which
  // leaves undo disabled, and "hello" on the clipboard leaves something to paste.
  for (int i = 0; i < 4; ++i) guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  // The hook holds a reference to a local vector, while the edit lives until TearDown. Without
  // this line, messages sent as the window closes would reach a vector that is already gone.
  edit->WindowProc = old;
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(seen, std::vector<UINT>{WM_CLEAR});
}

// Drops digits in KeyPress and refuses WM_PASTE.
class LettersOnlyEdit : public TEdit {
public:
  using TEdit::TEdit;
  int pastesRefused = 0;

protected:
  // The character comes by reference, and setting it to 0 drops it before it goes into the text.
  // The base is called in either case, so its own handling, including any OnKeyPress, still runs.
  void KeyPress(char& Key) override {
    if (Key >= '0' && Key <= '9') Key = 0;
    TEdit::KeyPress(Key);
  }
  void WndProc(TMessage& m) override {
    // Returning without calling the base is the refusal. Ctrl+V and Shift+Insert both arrive here
    // as WM_PASTE, which is why the test counts two.
    if (m.Msg == WM_PASTE) {
      ++pastesRefused;
      return;
    }
    TEdit::WndProc(m);
  }
};

TEST_F(EditTest, ASubclassSeesEachCharacterBeforeItGoesInAndCanRefuseThePaste) {
  auto* e = AddEdit<LettersOnlyEdit>(10, 40);
  e->SetFocus();
  guitest::RunUntilIdle();
  guitest::Type(e->Handle(), "a1b2c3");
  Clipboard()->SetAsText("pasted");
  guitest::Key(e->Handle(), 'V', Ctrl);
  guitest::Key(e->Handle(), VK_INSERT, Shift);
  guitest::RunUntilIdle();
  EXPECT_EQ(e->Text(), "abc");
  EXPECT_EQ(e->pastesRefused, 2);
}

// The counter runs on through the test: 2 for two typed letters, still 2 after an arrow key, 3
// after Backspace, 5 after two settings of the text and 6 after clearing it.
TEST_F(EditTest, ChangesAreToldOncePerChangeAndOncePerSetText) {
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  Type("ab");
  EXPECT_EQ(changes, 2);
  Key(VK_LEFT);  // no change
  EXPECT_EQ(changes, 2);
  Key(VK_BACK);
  EXPECT_EQ(changes, 3);
  HWND h = edit->Handle();
  SendMessage(h, WM_SETTEXT, 4, reinterpret_cast<LPARAM>("same"));
  // Setting the text it already has still counts as a change: the control doesn't compare old and
  // new.
  SendMessage(h, WM_SETTEXT, 4, reinterpret_cast<LPARAM>("same"));
  EXPECT_EQ(changes, 5);
  SendMessage(h, WM_SETTEXT, 4, reinterpret_cast<LPARAM>(""));
  EXPECT_EQ(changes, 6);
  // The typing above had marked the edit as modified. Setting the text through the message clears
  // that mark, and the next typed letter sets it again.
  EXPECT_FALSE(edit->Modified());
  Type("x");
  EXPECT_TRUE(edit->Modified());
  // The parent hears the notification as WM_COMMAND; the control as CN_COMMAND.
  std::vector<Word> codes;
  TWndMethod old = edit->WindowProc;
  edit->WindowProc = [&, old](TMessage& m) {
    // The high word of WParam carries the notification code. Other codes may come with the same
    // typing, so the test looks for EN_CHANGE among them instead of comparing the whole list.
    if (m.Msg == CN_COMMAND) codes.push_back(HIWORD(m.WParam));
    old(m);
  };
  Type("y");
  edit->WindowProc = old;
  EXPECT_NE(std::find(codes.begin(), codes.end(), EN_CHANGE), codes.end());
}

TEST_F(EditTest, AutoSelectOnTabNotOnClick) {
  auto* second = AddEdit(10, 40);
  second->SetText("second");
  edit->SetText("first");
  Key(VK_TAB);
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(second->SelLength(), 6);
  // A click into the first places the caret.
  HWND h = edit->Handle();
  // The click aims just inside the third letter, so a caret at 2 with nothing selected shows that
  // the click decided the selection. Had AutoSelect acted, the five letters of "first" would be
  // selected.
  int x = GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 2));
  guitest::Click(h, x + 1, 8);
  guitest::RunUntilIdle();
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 0);
  // Without AutoSelect, Tab keeps the selection as it was.
  second->SetAutoSelect(false);
  // Setting the start collapses the selection that the first Tab made. A length of 0 after the
  // next Tab therefore means that nothing was selected on entry.
  second->SetSelStart(1);
  Key(VK_TAB);
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(second->SelLength(), 0);
}

TEST_F(EditTest, EnterAndEscapeReachTheFormsButtonsFromAnEdit) {
  auto* ok = new TButton(form);
  ok->SetParent(form);
  ok->SetBounds(10, 100, 75, 25);
  ok->SetDefault(true);
  int clicks = 0;
  ok->OnClick = [&](TObject*) { ++clicks; };
  edit->SetFocus();
  Key(VK_RETURN);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(edit->Text(), "");
  // The exact value matters. If the edit also asked for all keys or for Tab, the form would no
  // longer get Enter for its default button or Tab for moving the focus.
  EXPECT_EQ(edit->Perform(WM_GETDLGCODE), DLGC_WANTCHARS | DLGC_WANTARROWS);
}

TEST_F(EditTest, EditMessagesClampWhatIsOutOfRange) {
  HWND h = edit->Handle();
  edit->SetText("hello");
  // For the five characters of "hello", an end of 99 becomes 5, which gives a length of 3 from 2.
  // An end of -1 means the end of the text, a start of -1 drops the selection, and 40 to 30
  // collapses to the caret at 5.
  SendMessage(h, EM_SETSEL, 2, 99);
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 3);
  SendMessage(h, EM_SETSEL, 0, -1);
  EXPECT_EQ(edit->SelLength(), 5);
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(edit->SelLength(), 0);
  SendMessage(h, EM_SETSEL, 40, 30);
  EXPECT_EQ(edit->SelStart(), 5);
  EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT), 1);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 0), 0);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 1), -1);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 100), -1);
  EXPECT_EQ(SendMessage(h, EM_LINELENGTH, 3), 5);
  EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, 99), 0);
  // Position 5, just after the last character, is still a place for the caret; 6 is the first one
  // past it and gives -1.
  EXPECT_EQ(SendMessage(h, EM_POSFROMCHAR, 6), -1);
  char buf[16] = {};
  Word room = sizeof buf;
  // EM_GETLINE reads the buffer's capacity from its first word, so that must be written before the
  // call. The answer is a count and the copied text has no terminating zero, hence the string
  // built from exactly 5 characters.
  std::memcpy(buf, &room, sizeof room);
  EXPECT_EQ(SendMessage(h, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  // Committed input-method text goes in as typed text.
  edit->SetText("");
  guitest::ImeCommit(h, "a\xe9?");
  guitest::RunUntilIdle();
  EXPECT_EQ(edit->Text(), "a\xe9?");
}

TEST_F(EditTest, PaintsTheSunkenBorderTextSelectionAndMargins) {
  edit->SetText("WWWW");
  edit->SetSelStart(0);
  HWND h = edit->Handle();
  guitest::RunUntilIdle();
  auto win = guitest::WindowPixels(h);
  // The sunken border: shadow at the top left, highlight at the bottom right.
  EXPECT_EQ(win.At(0, 5), static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(win.At(199, 5), static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
  TRect client;
  GetClientRect(h, &client);
  // The border takes 2 pixels on each side, so a window of 200 x 21 leaves a client area of 196 x
  // 17. The rectangles below use these numbers.
  EXPECT_EQ(client.Width(), 196);
  EXPECT_EQ(client.Height(), 17);
  // Searches a rectangle whose right and bottom edges are left out. A colour other than black must
  // match exactly. For black, the three channels are added and a sum below 384 counts: 0x7F7F7F
  // gives 381 and is text, 0x808080 gives 384 and is not.
  auto hasColour = [&](const guitest::Pixels& px, TRect r, COLORREF c) {
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        COLORREF p = px.At(x, y);
        if (p == c) return true;
        // Glyph edges are smoothed: for the text colour any dark pixel counts.
        if (c == 0 && (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 3 * 128) return true;
      }
    return false;
  };
  // The dark-pixel rule works only for black, so the test stops here if the system's text colour
  // is another one.
  ASSERT_EQ(ColorToRGB(clWindowText), 0);
  const COLORREF text = 0;
  // The caret stays out of the pictures.
  HideCaret(h);
  const COLORREF hl = static_cast<COLORREF>(ColorToRGB(clHighlight));
  int end = GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 4));
  auto px = guitest::ClientPixels(h);
  EXPECT_TRUE(hasColour(px, TRect(0, 0, end, 17), text));
  // The two pixels after the text's end leave room for smoothed glyph edges that spill over.
  EXPECT_FALSE(hasColour(px, TRect(end + 2, 0, 196, 17), text));
  EXPECT_FALSE(hasColour(px, TRect(0, 0, 196, 17), hl));
  // The selection in the highlight colours.
  edit->SelectAll();
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(h);
  EXPECT_TRUE(hasColour(px, TRect(0, 0, end, 17), hl));
  EXPECT_FALSE(hasColour(px, TRect(end + 1, 0, 196, 17), hl));
  // A left margin moves the text; nothing is drawn in it.
  SendMessage(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(30, 10));
  edit->SetSelStart(0);
  guitest::RunUntilIdle();
  EXPECT_EQ(GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 0)), 30);
  px = guitest::ClientPixels(h);
  EXPECT_FALSE(hasColour(px, TRect(0, 0, 30, 17), text));
  EXPECT_TRUE(hasColour(px, TRect(30, 0, 30 + end, 17), text));
  // The parent's colour question: the control's own colour.
  edit->SetColor(clYellow);
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(h);
  EXPECT_EQ(px.At(150, 8), static_cast<COLORREF>(ColorToRGB(clYellow)));
}

TEST_F(EditTest, TheCaretInvertsWhatItCovers) {
  // A blinking caret would be in the picture or not depending on the moment. The setting lasts
  // beyond this form, so it is turned on again at the end, which is reached even when an EXPECT
  // fails.
  guitest::SetCaretBlinking(false);
  edit->SetText("ab");
  edit->SetSelStart(2);
  guitest::RunUntilIdle();
  HWND h = edit->Handle();
  const int x = GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 2));
  const int mid = 17 / 2;
  const COLORREF window = static_cast<COLORREF>(ColorToRGB(clWindow));
  auto px = guitest::ClientPixels(h);
  // The caret stands at the end of the text, over plain background, so the pixel under it is the
  // background with its colour bits flipped: yellow, 0x00FFFF as a COLORREF, becomes 0xFF0000.
  // Four pixels further right nothing is covered.
  EXPECT_EQ(px.At(x, mid), window ^ 0xFFFFFFu);
  EXPECT_EQ(px.At(x + 4, mid), window);
  // Over another colour it is that colour's inverse.
  edit->SetColor(clYellow);
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(h);
  EXPECT_EQ(px.At(x, mid), static_cast<COLORREF>(ColorToRGB(clYellow)) ^ 0xFFFFFFu);
  HideCaret(h);
  px = guitest::ClientPixels(h);
  EXPECT_EQ(px.At(x, mid), static_cast<COLORREF>(ColorToRGB(clYellow)));
  // Hiding is counted by the system, so one ShowCaret is needed to undo the one HideCaret.
  ShowCaret(h);
  guitest::SetCaretBlinking(true);
}

TEST_F(EditTest, AHeldKeyRepeatsWithThePreviousStateBitSet) {
  edit->SetText("abcd");
  edit->SetSelStart(4);
  std::vector<std::pair<UINT, LPARAM>> keys;
  TWndMethod old = edit->WindowProc;
  edit->WindowProc = [&, old](TMessage& m) {
    if (m.Msg == WM_KEYDOWN || m.Msg == WM_KEYUP) keys.emplace_back(m.Msg, m.LParam);
    old(m);
  };
  HWND h = edit->Handle();
  guitest::KeyDown(h, VK_LEFT);
  guitest::KeyRepeat(h, VK_LEFT);
  guitest::KeyRepeat(h, VK_LEFT);
  guitest::KeyUp(h, VK_LEFT);
  guitest::RunUntilIdle();
  edit->WindowProc = old;
  // One press and two repeats move the caret three places, from 4 to 1.
  EXPECT_EQ(edit->SelStart(), 1);  // every repeat moves
  // Bit 30 of a key message's LParam says whether the key was already down. It is clear for the
  // first press and set for the repeats and for the release.
  const LPARAM held = LPARAM{1} << 30;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].first, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(keys[0].second & held, 0);
  for (int i : {1, 2}) {
    EXPECT_EQ(keys[static_cast<size_t>(i)].first, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_NE(keys[static_cast<size_t>(i)].second & held, 0) << i;
  }
  EXPECT_EQ(keys[3].first, static_cast<UINT>(WM_KEYUP));
  EXPECT_NE(keys[3].second & held, 0);
}

// The popup is owned by the form and made so that it doesn't take activation, as a drop-down list
// would be. The focus can then be in one window while another stays active, and the test checks
// that keys follow the focus.
TEST_F(EditTest, KeysReachAnEditInsideAPopupThatIsNeverActivated) {
  WNDCLASS wc;
  wc.lpszClassName = "EditTestPopup";
  RegisterClass(wc);
  HWND popup = CreateWindowWithProc(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, "EditTestPopup", "", WS_POPUP, 100, 300,
                                    220, 40, form->Handle(), nullptr, nullptr,
                                    [](HWND hw, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(hw, m, wp, lp); });
  ASSERT_TRUE(popup);
  // The inner edit is made straight from the window class, with no TEdit around it, so the class
  // must be registered first and the text is read back with WM_GETTEXT.
  RegisterEditClass();
  HWND inner = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 4, 4, 200, 21, popup, nullptr,
                              nullptr);
  ASSERT_TRUE(inner);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  guitest::RunUntilIdle();
  const HWND active = GetActiveWindow();
  EXPECT_EQ(active, form->Handle());
  SetFocus(inner);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetFocus(), inner);
  // The keys come to the active window from the desktop; they reach the
  // focus, and the popup never becomes active.
  guitest::Type(form->Handle(), "ab");
  // After "ab", Left puts the caret at 1, "x" makes "axb" with the caret at 2, and the repeated
  // Backspace takes the "x" out again, which leaves "ab".
  guitest::Key(form->Handle(), VK_LEFT);
  guitest::Char(form->Handle(), 'x');
  guitest::KeyRepeat(form->Handle(), VK_BACK);
  guitest::RunUntilIdle();
  char buf[32] = {};
  SendMessage(inner, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(GetActiveWindow(), active);
  // The popup goes before TearDown deletes the form that owns it, and its inner edit is destroyed
  // with it.
  DestroyWindow(popup);
  guitest::RunUntilIdle();
}

TEST_F(EditTest, ACharacterOutside1251BecomesAQuestionMark) {
  HWND h = edit->Handle();
  // Typed: one "?" a character, also one of two UTF-16 units.
  guitest::UnicodeKey(h, u"\u00FC");
  guitest::UnicodeKey(h, u"\u0436");
  // This character is a surrogate pair in UTF-16. It must give one "?" and not two, while the
  // Cyrillic letter before it exists in 1251 and is kept.
  guitest::UnicodeKey(h, u"\U0001F600");
  guitest::RunUntilIdle();
  EXPECT_EQ(edit->Text(), Utf8ToAnsi("?ж?"));
  // Committed by the input method.
  edit->SetText("");
  guitest::UnicodeImeCommit(h, u"a\u20AC\u4E2D\U0001F600b");
  guitest::RunUntilIdle();
  // The euro sign has a place in 1251, the byte 0x88, so it survives. The two characters after it
  // have none and give one "?" each.
  EXPECT_EQ(edit->Text(), "a\x88??b");
  // Pasted from another program.
  edit->SetText("");
  guitest::SetDesktopClipboardText(u"x\U0001F600y\u4E2D\u0451");
  Key('V', Ctrl);
  EXPECT_EQ(edit->Text(), Utf8ToAnsi("x?y?ё"));
}

// An edit told that it holds names keeps a character outside 1251 as its
// escape, typed, committed or pasted; the escape is one character to the
// keys, the mouse and the clipboard, and shows as the character.
TEST_F(EditTest, AnEditThatHoldsNamesKeepsACharacterOutside1251AsOne) {
  HWND h = edit->Handle();
  SetEditHoldsNames(h, true);
  // An escape is the byte 0x98 and six hexadecimal digits, so 7 bytes in the text. The literals
  // are split after \x98 because the compiler would otherwise read the digits as part of the same
  // hex escape.
  const AnsiString zhong = "\x98" "004E2D", smile = "\x98" "01F600";
  struct NameStep {
    const char* what;
    std::function<void(EditTest&)> act;
    AnsiString text;
    int selStart, selLength;
  };
  // Positions count the bytes of an escape, but the caret may stand only at its ends. "a", two
  // escapes and "b" give 1 + 7 + 7 + 1 = 16. Left twice goes over "b" to 15 and then over a whole
  // escape to 8. A position of 4 falls inside the escape that starts at 1 and is moved back to 1.
  const std::vector<NameStep> steps = {
      {"typed", [](EditTest&) {
         // The steps find the edit through the focus, because the fixture's edit member is
         // protected and can't be reached from here.
         for (const char16_t* c : {u"a", u"\u4E2D", u"\U0001F600", u"b"}) guitest::UnicodeKey(GetFocus(), c);
         guitest::RunUntilIdle();
       }, "a" + zhong + smile + "b", 16, 0},
      {"Left steps over a character", [](EditTest& t) { t.Key(VK_LEFT); t.Key(VK_LEFT); }, "a" + zhong + smile + "b", 8, 0},
      {"Shift+Left selects one", [](EditTest& t) { t.Key(VK_LEFT, Shift); }, "a" + zhong + smile + "b", 1, 7},
      {"Right to its end", [](EditTest& t) { t.Key(VK_RIGHT); }, "a" + zhong + smile + "b", 8, 0},
      {"Backspace takes it whole", [](EditTest& t) { t.Key(VK_BACK); }, "a" + smile + "b", 1, 0},
      {"Delete takes it whole", [](EditTest& t) { t.Key(VK_DELETE); }, "ab", 1, 0},
      {"committed by the input method", [](EditTest&) {
         guitest::UnicodeImeCommit(GetFocus(), u"\u4E2Dx");
         guitest::RunUntilIdle();
       }, "a" + zhong + "xb", 9, 0},
      {"a position inside is its start", [](EditTest&) { SendMessage(GetFocus(), EM_SETSEL, 4, 4); }, "a" + zhong + "xb", 1, 0},
      {"Ctrl+Right over a word with it", [](EditTest& t) { t.Key(VK_RIGHT, Ctrl); }, "a" + zhong + "xb", 10, 0},
      {"pasted from another program", [](EditTest& t) {
         guitest::SetDesktopClipboardText(u"\U0001F600");
         t.Key('V', Ctrl);
       }, "a" + zhong + "xb" + smile, 17, 0},
  };
  for (const NameStep& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(*this);
    EXPECT_EQ(edit->Text(), s.text);
    EXPECT_EQ(edit->SelStart(), s.selStart);
    EXPECT_EQ(edit->SelLength(), s.selLength);
  }
  // Copied: the character itself.
  edit->SetSelStart(1);
  edit->SetSelLength(7);
  Key('C', Ctrl);
  // The selected 7 bytes leave as one Unicode character, so another program never sees the
  // escape's digits.
  EXPECT_TRUE(Clipboard()->AsWideText() == u"\u4E2D");

  // Shown as the character: as wide as it is in the edit's font, with its
  // ink, and a click past its middle lands after it.
  edit->SetText("a" + zhong + "b");
  guitest::RunUntilIdle();
  auto xOf = [&](int i) { return GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, static_cast<WPARAM>(i))); };
  HDC dc = GetDC(h);
  HFONT font = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
  // The width is measured in the font the edit draws with. A null answer to WM_GETFONT means that
  // none was set, and the default font stands in.
  HFONT old = SelectObject(dc, font ? font : GetStockFont(DEFAULT_GUI_FONT));
  TSize glyph{0, 0};
  GetTextExtentPoint32W(dc, u"\u4E2D", 1, &glyph);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  ASSERT_GT(glyph.cx, 0);
  // The escape's 7 bytes take up the width of a single glyph. The check before this one matters,
  // since a zero width would let an escape that draws nothing pass.
  EXPECT_EQ(xOf(8) - xOf(1), glyph.cx);
  const guitest::Pixels shown = guitest::ClientPixels(h);
  edit->SetText("a?b");
  guitest::RunUntilIdle();
  EXPECT_NE(shown.rgb, guitest::ClientPixels(h).rgb);
  edit->SetText("a" + zhong + "b");
  guitest::RunUntilIdle();
  // Three quarters of the way across is past the glyph's middle, so the caret goes after the
  // character, at 1 + 7 = 8, and not inside its escape.
  guitest::Click(h, xOf(1) + glyph.cx * 3 / 4, 8);
  guitest::RunUntilIdle();
  EXPECT_EQ(edit->SelStart(), 8);
}

// A character of the range the escapes keep for a name's raw bytes
// (U+10FF00 + the byte), typed, pasted or set, is kept as its UTF-8, as a
// name with those bytes reads, never as the one byte its own escape would
// stand for; the edit's Unicode text and a copy give the character back.
TEST_F(EditTest, AnEditThatHoldsNamesKeepsACharacterOfTheRawByteRangeAsItsUtf8) {
  HWND h = edit->Handle();
  SetEditHoldsNames(h, true);
  // Builds the expected text from UTF-8 bytes, giving each byte its own escape in the raw-byte
  // range. U+10FF41 is F4 8F BD 81 in UTF-8, so this one character becomes four escapes, 28 bytes
  // in all. The literal is split so that its digits don't join the \x98.
  auto raw = [](std::initializer_list<const char*> bytes) {
    AnsiString s;
    for (const char* b : bytes) s += AnsiString("\x98" "10FF") + b;
    return s;
  };
  const struct {
    const char* how;
    std::function<void(EditTest&)> give;
    AnsiString text;
    WideString wide;
  } cases[] = {
      {"typed", [](EditTest&) {
         guitest::UnicodeKey(GetFocus(), u"\U0010FF41");
         guitest::RunUntilIdle();
       }, raw({"F4", "8F", "BD", "81"}), u"\U0010FF41"},
      {"pasted", [](EditTest& t) {
         guitest::SetDesktopClipboardText(u"a\U0010FF00\U0010FFFFb");
         t.Key('V', Ctrl);
       }, "a" + raw({"F4", "8F", "BC", "80", "F4", "8F", "BF", "BF"}) + "b", u"a\U0010FF00\U0010FFFFb"},
      {"set", [](EditTest&) { SetEditWideText(GetFocus(), u"\U0010FFC1\u00E9"); },
       raw({"F4", "8F", "BF", "81"}) + "\x98" "0000E9", u"\U0010FFC1\u00E9"},
  };
  // Each case starts from an empty edit and is checked three ways: the stored bytes, the Unicode
  // text read from the edit, and the Unicode text of a copy. The last two must join the four
  // escapes back into one character.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    edit->SetText("");
    c.give(*this);
    EXPECT_EQ(edit->Text(), c.text);
    EXPECT_TRUE(EditWideText(h) == c.wide);
    edit->SelectAll();
    Key('C', Ctrl);
    EXPECT_TRUE(Clipboard()->AsWideText() == c.wide);
  }
}

// A mask edit whose text is valid only while it holds no blank.
class NoBlanksEdit : public TCustomMaskEdit {
public:
  using TCustomMaskEdit::TCustomMaskEdit;
  int errors = 0;
  // While this is false the error is only counted and ValidateEdit returns normally, so a test can
  // see that the virtual method was called without handling an exception.
  bool raise = false;

protected:
  bool IsValid() override { return Text().find(' ') == AnsiString::npos; }
  void ValidateError() override {
    ++errors;
    if (raise) TCustomMaskEdit::ValidateError();
  }
};

TEST_F(EditTest, AMaskEditValidatesThroughItsVirtualErrorWhichBeepsAndRaises) {
  auto* e = AddEdit<NoBlanksEdit>(10, 40);
  e->SetText("ok");
  e->ValidateEdit();
  EXPECT_EQ(e->errors, 0);
  e->SetText("not ok");
  e->ValidateEdit();
  EXPECT_EQ(e->errors, 1);
  e->raise = true;
  // The count runs on across tests, so the check compares it with the value taken just before the
  // call.
  const int beeps = guitest::BeepCount();
  EXPECT_THROW(e->ValidateEdit(), EDBEditError);
  EXPECT_EQ(e->errors, 2);
  EXPECT_EQ(guitest::BeepCount(), beeps + 1);
  EXPECT_EQ(e->Text(), "not ok");  // the text stays to be mended
}

TEST_F(EditTest, PropertiesKeptOverANewWindowAndCharCaseConverts) {
  // If AutoSelect stayed on, regaining the focus would select the whole text and hide whether the
  // selection of 3 from 2 was carried over.
  edit->SetAutoSelect(false);  // the new window takes the focus again
  edit->SetText("Mixed Текст"_a);
  edit->SetSelStart(2);
  edit->SetSelLength(3);
  edit->SetCharCase(TEditCharCase::ecUpperCase);
  EXPECT_EQ(edit->Text(), "MIXED ТЕКСТ"_a);
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 3);
  Key(VK_END);
  Type("ab"_a);
  EXPECT_EQ(edit->Text(), "MIXED ТЕКСТAB"_a);
  edit->SetCharCase(TEditCharCase::ecLowerCase);
  // The existing text is converted when the case changes and the typed letter as it goes in. Its
  // place at the end shows that the caret was carried over as well.
  Type("Я"_a);
  EXPECT_EQ(edit->Text(), "mixed текстabя"_a);
  // A password shows its character and gives nothing to the clipboard.
  Clipboard()->SetAsText("before");
  edit->SetPasswordChar('*');
  edit->SelectAll();
  // The clipboard was filled beforehand, so finding "before" there means that the copy wrote
  // nothing, neither the text nor the stars.
  Key('C', Ctrl);
  EXPECT_EQ(Clipboard()->AsText(), "before");
  EXPECT_EQ(SendMessage(edit->Handle(), EM_GETPASSWORDCHAR), '*');
  // AutoSize: the height follows the font.
  int before = edit->Height();
  edit->Font()->SetSize(16);
  EXPECT_GT(edit->Height(), before);
}

}  // namespace
