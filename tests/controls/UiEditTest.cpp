// Framed, numeric and spin edits with real keys, clicks and the wheel, under
// a decimal comma and a no-break-space thousands separator: frame pixels by
// state, colours by focus and enabling, Enter as Tab, the numeric key
// filter and display format, clamping on leaving, and stepping.

#include <gtest/gtest.h>

#include <climits>

#include "controls/UiEdit.h"
#include "controls/UiSpnEdt.h"
#include "platform/core/Filer.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

class UiEditTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TFormatSettings saved;
  void SetUp() override {
    saved = FormatSettings();
    TFormatSettings fs = saved;
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '\xA0';
    SetFormatSettings(fs);
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 400, 300);
    form->SetColor(clBtnFace);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
    SetFormatSettings(saved);
  }
  template <class T>
  T* Make(int l, int t, int w = 100) {
    auto* e = new T(form);
    e->SetParent(form);
    e->SetBounds(l, t, w, 21);
    return e;
  }
  void Show() {
    form->Show();
    guitest::RunUntilIdle();
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    guitest::RunUntilIdle();
  }
  void Type(TWinControl* c, const AnsiString& text) {
    guitest::Type(c->Handle(), text);
    guitest::RunUntilIdle();
  }
  void Key(TWinControl* c, Word vk, unsigned mods = guitest::None) {
    guitest::Key(c->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
};

TEST_F(UiEditTest, FrameOverTheBorderAndItsHotStateWhileFocused) {
  auto* e = Make<TUiEdit>(10, 10);
  auto* other = Make<TUiEdit>(10, 50);
  e->SetFrameVisible(true);
  e->SetFrameColor(clRed);
  e->SetFrameHotColor(clBlue);
  e->SetFrameHotStyle(fsFlatBold);
  Show();
  Focus(other);
  auto px = guitest::WindowPixels(e->Handle());
  const int h = e->Height();
  EXPECT_EQ(px.At(0, h / 2), Ref(clRed));
  EXPECT_EQ(px.At(e->Width() - 1, h / 2), Ref(clRed));
  EXPECT_EQ(px.At(1, h / 2), Ref(clWindow));
  // Hot tracking: the bold hot frame while focused, the plain one after.
  e->SetFrameHotTrack(true);
  Focus(e);
  px = guitest::WindowPixels(e->Handle());
  EXPECT_EQ(px.At(0, h / 2), Ref(clBlue));
  EXPECT_EQ(px.At(1, h / 2), Ref(clBlue));
  EXPECT_EQ(px.At(e->Width() / 2, 1), Ref(clBlue));
  Focus(other);
  px = guitest::WindowPixels(e->Handle());
  EXPECT_EQ(px.At(0, h / 2), Ref(clRed));
  EXPECT_EQ(px.At(1, h / 2), Ref(clWindow));
  // Under the mouse it is hot too.
  guitest::MouseMove(e->Handle(), 20, 8);
  guitest::RunUntilIdle();
  EXPECT_TRUE(e->MouseInControl());
  EXPECT_EQ(guitest::WindowPixels(e->Handle()).At(0, h / 2), Ref(clBlue));
}

TEST_F(UiEditTest, ColourFollowsFocusAndEnablingAndFocusColourMovesWithTheNormalOne) {
  auto* e = Make<TUiEdit>(10, 10);
  auto* other = Make<TUiEdit>(10, 50);
  e->SetColor(clYellow);
  EXPECT_EQ(e->FocusColor(), clYellow);  // they were equal
  e->SetFocusColor(clAqua);
  e->SetColor(clLime);
  EXPECT_EQ(e->FocusColor(), clAqua);
  e->SetDisabledColor(clSilver);
  Show();
  Focus(e);
  EXPECT_EQ(guitest::ClientPixels(e->Handle()).At(60, 5), Ref(clAqua));
  Focus(other);
  EXPECT_EQ(guitest::ClientPixels(e->Handle()).At(60, 5), Ref(clLime));
  EXPECT_EQ(e->Color(), clLime);
  e->SetEnabled(false);
  guitest::RunUntilIdle();
  EXPECT_EQ(guitest::ClientPixels(e->Handle()).At(60, 5), Ref(clSilver));
  e->SetEnabled(true);
  guitest::RunUntilIdle();
  EXPECT_EQ(guitest::ClientPixels(e->Handle()).At(60, 5), Ref(clLime));
}

TEST_F(UiEditTest, TheNormalColourIsStoredEnabledOrNot) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    auto* e = Make<TUiEdit>(10, 10);
    e->SetColor(clLime);
    e->SetDisabledColor(clSilver);
    e->SetEnabled(enabled);
    TMemoryStream stream;
    {
      TWriter w(stream);
      w.WriteProperties(e);
    }
    stream.SetPosition(0);
    auto* read = Make<TUiEdit>(10, 50);
    TReader r(stream);
    r.ReadProperties(read);
    EXPECT_EQ(read->Color(), clLime);
    delete e;
    delete read;
  }
}

TEST_F(UiEditTest, EnterMovesOnLikeTabWithTabOnEnter) {
  auto* a = Make<TUiEdit>(10, 10);
  auto* b = Make<TUiEdit>(10, 50);
  a->SetTabOnEnter(true);
  Show();
  Focus(a);
  Type(a, "x");
  int beeps = guitest::BeepCount();
  Key(a, VK_RETURN);
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(a->GetText(), "x");
  EXPECT_EQ(guitest::BeepCount(), beeps);
  // Without it Enter stays in the edit.
  Key(b, VK_RETURN);
  EXPECT_TRUE(b->Focused());
}

TEST_F(UiEditTest, NumericKeysAreFilteredWithABeep) {
  auto* n = Make<TUiNumericEdit>(10, 10);
  Show();
  Focus(n);
  struct Case {
    bool integersOnly;
    const char* start;  // the text before typing, caret at the end
    const char* typed;
    const char* text;
    int beeps;
  } cases[] = {
      {true, "", "12a3", "123", 1},
      {true, "", "1,5", "15", 1},           // no separator for integers
      {false, "", "12,5,3", "12,53", 1},    // a second separator
      {false, "", "+-7", "+7", 1},          // one sign, at the start
      {true, "4", "-", "4", 1},             // not after digits
  };
  for (const Case& c : cases) {
    n->SetIntegersOnly(c.integersOnly);
    n->SetText(c.start);
    n->SetSelStart(static_cast<int>(AnsiString(c.start).size()));
    int beeps = guitest::BeepCount();
    Type(n, c.typed);
    EXPECT_EQ(n->GetText(), c.text) << c.typed;
    EXPECT_EQ(guitest::BeepCount() - beeps, c.beeps) << c.typed;
  }
  // Before a leading sign nothing goes; with the whole text selected a digit
  // or a sign replaces it.
  n->SetText("-5");
  n->SetSelStart(0);
  int beeps = guitest::BeepCount();
  Type(n, "7");
  EXPECT_EQ(n->GetText(), "-5");
  EXPECT_EQ(guitest::BeepCount() - beeps, 1);
  n->SelectAll();
  Type(n, "7");
  EXPECT_EQ(n->GetText(), "7");
  n->SelectAll();
  Type(n, "-");
  EXPECT_EQ(n->GetText(), "-");
}

TEST_F(UiEditTest, NumericFormatReadsBackAndLeavingClampsToTheRange) {
  auto* n = Make<TUiNumericEdit>(10, 10);
  auto* other = Make<TUiEdit>(10, 50);
  EXPECT_EQ(n->GetText(), "0");
  EXPECT_EQ(n->Alignment(), taRightJustify);
  {
    TUiNumericEdit fresh(nullptr);
    EXPECT_EQ(fresh.Width(), 65);
  }
  struct Case {
    long double value;
    const char* text;
  } cases[] = {{-1234, "(1\xA0" "234)"}, {1234567, "1\xA0" "234\xA0" "567"}, {0, "0"}, {12, "12"}};
  for (const Case& c : cases) {
    n->SetValue(c.value);
    EXPECT_EQ(n->GetText(), c.text);
    EXPECT_EQ(n->Value(), c.value);
  }
  // "-" or "(" anywhere makes it negative.
  n->SetText("1 2-3");
  EXPECT_EQ(n->Value(), -123);
  Show();
  n->SetMin(0);
  n->SetMax(100);
  Focus(n);
  n->SelectAll();
  Type(n, "250");
  Focus(other);
  EXPECT_EQ(n->GetText(), "100");
  // Min = Max and no CheckRange: no clamping.
  n->SetMax(0);
  EXPECT_EQ(n->Min(), 0);
  Focus(n);
  n->SelectAll();
  Type(n, "250");
  Focus(other);
  EXPECT_EQ(n->GetText(), "250");
  // A bound moves the other one.
  n->SetMin(50);
  EXPECT_EQ(n->Max(), 50);
  n->SetMax(10);
  EXPECT_EQ(n->Min(), 10);
  // A blank box stays blank and reads BlankValue.
  n->SetAllowBlank(true);
  n->SetBlankValue(7);
  Focus(n);
  n->SelectAll();
  Key(n, VK_DELETE);
  Focus(other);
  EXPECT_EQ(n->GetText(), "");
  EXPECT_EQ(n->Value(), 7);
  // Without AllowBlank an empty box reads Min and shows it.
  n->SetAllowBlank(false);
  EXPECT_EQ(n->Value(), 10);
  EXPECT_EQ(n->GetText(), "10");
}

TEST_F(UiEditTest, LongDigitStringsAndPastedTextGiveNumbersWithinRange) {
  auto* n = Make<TUiNumericEdit>(10, 10);
  n->SetText("99999999999999999999");
  EXPECT_EQ(n->IntValue(), INT_MAX);
  n->SetText("(99999999999999999999)");
  EXPECT_EQ(n->IntValue(), INT_MIN);
  n->SetText("2,5");
  EXPECT_EQ(n->IntValue(), 2);  // halves to even
  Show();
  Focus(n);
  n->SelectAll();
  guitest::SetDesktopClipboardText(u"abc-12x,,3");
  Key(n, 'V', guitest::Ctrl);
  // Pasted text is taken; what is not a number reads as 0 with a beep.
  EXPECT_EQ(n->GetText(), "abc-12x,,3");
  int beeps = guitest::BeepCount();
  EXPECT_EQ(n->Value(), 0);
  EXPECT_EQ(guitest::BeepCount() - beeps, 1);
  n->SetText("abc-12x");
  EXPECT_EQ(n->Value(), -12);
  // Read-only: nothing pasted.
  n->SetReadOnly(true);
  n->SelectAll();
  Key(n, 'V', guitest::Ctrl);
  EXPECT_EQ(n->GetText(), "abc-12x");
}

TEST_F(UiEditTest, SpinKeysWheelAndButtonsStepTheValue) {
  auto* s = Make<TUiSpinEdit>(10, 10, 60);
  auto* other = Make<TUiEdit>(10, 50);
  int clicks = 0;
  TSpinButtonType last = TSpinButtonType::sbDown;
  s->OnButtonClick = [&](TObject*, TSpinButtonType b) {
    ++clicks;
    last = b;
  };
  Show();
  Focus(s);
  EXPECT_EQ(s->Text(), "0");
  // Typing beeps and changes nothing; so does Delete.
  int beeps = guitest::BeepCount();
  Type(s, "5");
  Key(s, VK_BACK);
  Key(s, VK_DELETE);
  EXPECT_EQ(s->Text(), "0");
  EXPECT_EQ(guitest::BeepCount() - beeps, 3);
  Key(s, VK_UP);
  EXPECT_EQ(s->Text(), "1");
  EXPECT_EQ(last, TSpinButtonType::sbUp);
  Key(s, VK_PRIOR);
  EXPECT_EQ(s->Text(), "11");
  Key(s, VK_NEXT);
  Key(s, VK_DOWN);
  EXPECT_EQ(s->Text(), "0");
  EXPECT_EQ(last, TSpinButtonType::sbDown);
  guitest::Wheel(s->Handle(), 10, 8, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(s->Text(), "1");
  guitest::Wheel(s->Handle(), 10, 8, 120, guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(s->Text(), "11");
  // The up button at Max keeps Max and still tells of its click.
  s->SetValue(100);
  clicks = 0;
  TUiSpinButtons* b = s->Buttons();
  guitest::Click(b->Handle(), b->Width() / 2, 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(s->Text(), "100");
  EXPECT_EQ(clicks, 1);
  guitest::Click(b->Handle(), b->Width() / 2, b->Height() - 3);
  guitest::RunUntilIdle();
  EXPECT_EQ(s->Text(), "99");
  // A veto stops the step and its click.
  s->OnChanging = [](TObject*, bool& allow) { allow = false; };
  clicks = 0;
  Key(s, VK_UP);
  EXPECT_EQ(s->Text(), "99");
  EXPECT_EQ(clicks, 0);
  s->OnChanging = nullptr;
  // Read-only: a beep at every step.
  s->SetReadOnly(true);
  beeps = guitest::BeepCount();
  Key(s, VK_UP);
  Key(s, VK_UP);
  guitest::Wheel(s->Handle(), 10, 8, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(guitest::BeepCount() - beeps, 3);
  EXPECT_EQ(s->Text(), "99");
  s->SetReadOnly(false);
  // Min = Max without CheckRange: unbounded.
  s->SetMin(0);
  s->SetMax(0);
  s->SetValue(1000);
  Key(s, VK_PRIOR);
  EXPECT_EQ(s->Text(), "1010");
  s->SetCheckRange(true);
  EXPECT_EQ(s->Text(), "0");
  Focus(other);
}

TEST_F(UiEditTest, SpinDecimalsIntegersAndTextThatIsNoNumber) {
  auto* s = Make<TUiSpinEdit>(10, 10, 60);
  auto* other = Make<TUiEdit>(10, 50);
  s->SetIntegersOnly(false);
  s->SetDecimals(2);
  s->SetValue(1.5L);
  EXPECT_EQ(s->Text(), "1,50");
  s->SetIntegersOnly(true);
  EXPECT_EQ(s->Text(), "2");
  EXPECT_EQ(s->Decimals(), 0);
  // More decimals than there are digits for, a negative width, bounds in
  // either order: held within reason.
  s->SetIntegersOnly(false);
  s->SetDecimals(40);
  EXPECT_EQ(s->Decimals(), 18);
  s->SetButtonWidth(-5);
  EXPECT_EQ(s->ButtonWidth(), 0);
  s->SetMax(-20);
  EXPECT_EQ(s->Min(), -20);
  s->SetMin(30);
  EXPECT_EQ(s->Max(), 30);
  s->SetDecimals(0);
  s->SetMin(0);
  s->SetMax(100);
  s->SetValue(5);
  // With key editing a lone sign or separator can be typed: it reads as
  // Min with a beep, at leaving and at every step, never an error.
  s->SetAllowKeyEdit(true);
  Show();
  Focus(s);
  s->SelectAll();
  Type(s, "-");
  EXPECT_EQ(s->Text(), "-");
  int beeps = guitest::BeepCount();
  Key(s, VK_UP);
  EXPECT_EQ(s->Text(), "1");
  EXPECT_EQ(guitest::BeepCount() - beeps, 1);
  s->SelectAll();
  Type(s, ",");
  Focus(other);
  EXPECT_EQ(s->Text(), "0");
  // Typed digits are taken with key editing.
  Focus(s);
  s->SelectAll();
  Type(s, "42");
  Focus(other);
  EXPECT_EQ(s->Text(), "42");
  EXPECT_EQ(s->IntValue(), 42);
  // A number typed past a bound reads as that bound while it is typed, as
  // it shows once the edit is left.
  const struct {
    const char* typed;
    int value;
  } bounds[] = {{"250", 100}, {"-7", 0}, {"99", 99}};
  for (const auto& b : bounds) {
    Focus(s);
    s->SelectAll();
    Type(s, b.typed);
    EXPECT_EQ(s->Text(), b.typed);
    EXPECT_EQ(s->IntValue(), b.value) << b.typed;
    Focus(other);
    EXPECT_EQ(s->Text(), IntToStr(b.value));
  }
}

TEST_F(UiEditTest, SpinButtonsSitInsideTheRightEdgeAndFollowTheOrientation) {
  auto* s = Make<TUiSpinEdit>(10, 10, 60);
  Show();
  TUiSpinButtons* b = s->Buttons();
  EXPECT_EQ(b->Width(), 17);
  EXPECT_EQ(b->BoundsRect(), Rect(60 - 17 - 4, 0, 60 - 4, s->Height() - 3));
  EXPECT_EQ(b->UpRightButton()->BoundsRect(), Rect(0, 0, 17, (s->Height() - 3) / 2));
  EXPECT_EQ(b->UpRightButton()->Style(), TUiControlButtonStyle::cbsUp);
  s->SetOrientation(orHorizontal);
  EXPECT_EQ(b->Width(), 34);
  EXPECT_EQ(b->DownLeftButton()->BoundsRect().Left, 0);
  EXPECT_EQ(b->UpRightButton()->BoundsRect().Left, 17);
  s->SetDirection(TSpinDirection::sdLeftRight);
  EXPECT_EQ(b->UpRightButton()->Style(), TUiControlButtonStyle::cbsRight);
  EXPECT_EQ(b->DownLeftButton()->Style(), TUiControlButtonStyle::cbsLeft);
  TBitmap glyph;
  glyph.SetSize(16, 8);
  b->SetGlyphUpRight(&glyph);
  EXPECT_EQ(b->UpRightButton()->Style(), TUiControlButtonStyle::cbsNone);
  EXPECT_EQ(b->UpRightButton()->NumGlyphs(), 2);
  b->SetGlyphUpRight(nullptr);
  EXPECT_EQ(b->UpRightButton()->Style(), TUiControlButtonStyle::cbsRight);
}

// An edit whose text never passes its validation.
class FailingEdit : public TUiEdit {
public:
  using TUiEdit::TUiEdit;

protected:
  bool IsValid() override { return false; }
};

TEST_F(UiEditTest, TheValidationHookDecidesTheErrorMessage) {
  auto* e = Make<FailingEdit>(10, 10);
  AnsiString given = "Not a date";
  e->OnValidateError = [&](TObject*, AnsiString& message) { message = given; };
  int beeps = guitest::BeepCount();
  try {
    e->ValidateEdit();
    ADD_FAILURE() << "no error";
  } catch (const EDBEditError& err) {
    EXPECT_EQ(err.Message(), "Not a date");
  }
  EXPECT_EQ(guitest::BeepCount() - beeps, 1);
  // An empty message: the edit's own error.
  given.clear();
  EXPECT_THROW(e->ValidateEdit(), EDBEditError);
}

TEST_F(UiEditTest, TheDropDownButtonTakesItsStripAndFiresBothEvents) {
  auto* e = Make<TUiEdit>(10, 10, 120);
  auto* other = Make<TUiEdit>(10, 50);
  Show();
  int before = e->ClientWidth();
  e->SetButtonVisible(true);
  guitest::RunUntilIdle();
  EXPECT_EQ(e->ClientWidth(), before - GetSystemMetrics(SM_CXVSCROLL));
  std::vector<AnsiString> events;
  e->OnButtonDown = [&](TObject*) { events.push_back("down" + IntToStr(e->ButtonState())); };
  e->OnButtonUp = [&](TObject*) { events.push_back("up"); };
  Focus(other);
  TRect b = e->ButtonRect();
  HWND h = e->Handle();
  TRect wr, cr;
  GetWindowRect(h, &wr);
  TPoint origin = e->ClientToScreen({0, 0});
  // The click in window coordinates, given to the window as client ones.
  int cx = (b.Left + b.Right) / 2 - (origin.X - wr.Left), cy = (b.Top + b.Bottom) / 2 - (origin.Y - wr.Top);
  (void)cr;
  guitest::Click(h, cx, cy);
  guitest::RunUntilIdle();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "down2");
  EXPECT_EQ(events[1], "up");
  EXPECT_TRUE(e->Focused());
  EXPECT_EQ(e->ButtonState(), 0);
  Key(e, VK_DOWN, guitest::Alt);
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Read right to left: the spin buttons inside the left edge with the
// margin on their side, and the drop-down button at the left, where clicks
// find it.
TEST_F(UiEditTest, RightToLeftReadingPutsTheButtonsAtTheLeft) {
  auto* s = Make<TUiSpinEdit>(10, 10, 60);
  auto* e = Make<TUiEdit>(10, 50, 120);
  e->SetButtonVisible(true);
  Show();
  const int before = e->ClientWidth();
  form->SetBiDiMode(bdRightToLeft);  // the controls follow their parent
  guitest::RunUntilIdle();
  EXPECT_EQ(s->BiDiMode(), bdRightToLeft);
  EXPECT_EQ(s->Buttons()->BoundsRect(), Rect(0, 0, 17, s->Height() - 3));
  const LRESULT margins = SendMessage(s->Handle(), EM_GETMARGINS, 0, 0);
  EXPECT_EQ(LOWORD(margins), 17 + 2);
  EXPECT_EQ(HIWORD(margins), 0);

  const TRect b = e->ButtonRect();
  EXPECT_EQ(b.Left, 2);
  EXPECT_EQ(b.Width(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(e->ClientWidth(), before);
  TPoint origin = e->ClientToScreen({0, 0});
  TRect wr;
  GetWindowRect(e->Handle(), &wr);
  EXPECT_EQ(origin.X - wr.Left, 2 + GetSystemMetrics(SM_CXVSCROLL));  // the client starts after it
  int downs = 0;
  e->OnButtonDown = [&](TObject*) { ++downs; };
  guitest::Click(e->Handle(), (b.Left + b.Right) / 2 - (origin.X - wr.Left), (b.Top + b.Bottom) / 2 - (origin.Y - wr.Top));
  guitest::RunUntilIdle();
  EXPECT_EQ(downs, 1);

  // Back to left to right: the buttons return to the right.
  form->SetBiDiMode(bdLeftToRight);
  guitest::RunUntilIdle();
  EXPECT_EQ(s->Buttons()->BoundsRect(), Rect(60 - 17 - 4, 0, 60 - 4, s->Height() - 3));
  EXPECT_EQ(e->ButtonRect().Right, e->Width() - 2);
}

}  // namespace
