// The rich edit: styles set and read back per character through the
// selection, paragraph breaks counting as one position, style runs painted.

#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/TestSupport.h"

namespace {

// Exercises a read-only rich edit through its selection: SetSelStart and SetSelLength choose a
// range, SelAttributes styles it or reads it, and StyleAt checks single characters without
// touching the selection. Other tests compare painted pixels and count clicks. The fixture shows
// the form and runs until idle before each test, so the control already has a window to paint and
// to click.
class RichEditTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TRichEdit* rich = nullptr;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 400, 120);
    form->SetBorderStyle(bsNone);
    rich = new TRichEdit(form);
    rich->SetParent(form);
    rich->SetBounds(0, 0, 400, 80);
    rich->SetBorderStyle(bsNone);
    rich->SetReadOnly(true);
    rich->SetColor(clInfoBk);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
};

TEST_F(RichEditTest, StylesOfTheSelectionAreSetAndReadPerCharacter) {
  rich->SetText("strlen(string $str)\rDescription: length");
  EXPECT_EQ(rich->Text(), "strlen(string $str)\r\nDescription: length");
  EXPECT_EQ(rich->Lines()->Count(), 2);
  EXPECT_EQ(rich->Lines()->Strings(1), "Description: length");
  // "Description:" starts at 20: the break counts as one.
  rich->SetSelStart(20);
  rich->SetSelLength(12);
  rich->SelAttributes()->SetStyle({fsBold});
  rich->SetSelLength(0);
  EXPECT_EQ(rich->StyleAt(19), TFontStyles{});
  EXPECT_EQ(rich->StyleAt(20), TFontStyles{fsBold});
  EXPECT_EQ(rich->StyleAt(31), TFontStyles{fsBold});
  EXPECT_EQ(rich->StyleAt(32), TFontStyles{});
  // The parameter: bold, then normal again when the caret moves on.
  rich->SetSelStart(7);
  rich->SetSelLength(11);
  rich->SelAttributes()->SetStyle({fsBold, fsUnderline});
  EXPECT_EQ(rich->SelAttributes()->Style(), (TFontStyles{fsBold, fsUnderline}));
  // Positions 0 to 6 are plain and 7 to 9 are bold and underlined.
  rich->SetSelStart(0);
  rich->SetSelLength(10);
  EXPECT_EQ(rich->SelAttributes()->Style(), TFontStyles{});  // mixed: none in common
  rich->SetSelStart(7);
  rich->SetSelLength(11);
  rich->SelAttributes()->SetStyle({});
  EXPECT_EQ(rich->StyleAt(10), TFontStyles{});
  // Out of range selections are clamped.
  rich->SetSelStart(500);
  // 19 characters, one break and 19 more make 39, the position after the last character, where no
  // length is left to select.
  EXPECT_EQ(rich->SelStart(), 39);
  rich->SetSelLength(5);
  EXPECT_EQ(rich->SelLength(), 0);
}

TEST_F(RichEditTest, ABoldRunIsPaintedBolderThanTheSameTextPlain) {
  rich->SetText("WWWWWW\rWWWWWW");
  rich->SetSelStart(0);
  rich->SetSelLength(6);
  rich->SelAttributes()->SetStyle({fsBold});
  guitest::RunUntilIdle();
  auto px = guitest::ClientPixels(rich->Handle());
  // The whole window is client: no border.
  TRect cr;
  GetClientRect(rich->Handle(), &cr);
  EXPECT_EQ(cr.Width(), 400);
  EXPECT_EQ(px.At(399, 79), static_cast<COLORREF>(ColorToRGB(clInfoBk)));
  auto ink = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 200; ++x) {
        COLORREF c = px.At(x, y);
        // Counts a pixel as ink when its three channels add up to less than 384, an average below
        // 128, so pale edge pixels are left out.
        if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128) ++n;
      }
    return n;
  };
  // Takes each line of text to be about 16 pixels high; a font of another height needs other
  // bands, or the two lines mix.
  int bold = ink(0, 16), plain = ink(16, 32);
  EXPECT_GT(plain, 0);
  EXPECT_GT(bold, plain);
}

TEST_F(RichEditTest, AClickIsToldToItsOwner) {
  rich->SetText("int strlen(string $string)");
  int clicks = 0;
  rich->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, rich);
    ++clicks;
  };
  guitest::Click(rich->Handle(), 30, 8);
  guitest::RunUntilIdle();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
