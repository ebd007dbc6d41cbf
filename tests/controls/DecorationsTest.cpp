// The gradient header panel, the separator, the border and the meter, drawn
// on a form and read back at the points their rules give.

#include <gtest/gtest.h>

#include "controls/ToolPanel.h"
#include "controls/UiBckgnd.h"
#include "controls/UiBorder.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }
int Red(COLORREF c) { return static_cast<int>(c & 0xFF); }

class Decorations : public ::testing::Test {
protected:
  TForm* form = nullptr;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(30, 30, 420, 320);
    form->SetColor(clFuchsia);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  template <typename T>
  T* Put(int l, int t, int w, int h) {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBounds(l, t, w, h);
    return c;
  }
  guitest::Pixels Shot() {
    form->Show();
    guitest::RunUntilIdle();
    return guitest::ClientPixels(form->Handle());
  }
};

TEST_F(Decorations, HeaderBandRowsOutlineCaptionAndPicture) {
  auto* tp = Put<TToolPanel>(10, 10, 200, 60);
  tp->SetColor(clWhite);
  tp->SetColorTo(clBlack);
  tp->SetBolderColor(clNone);
  auto px = Shot();
  // Row d from the bottom of the band: 255 * d / 24.
  for (int d = 0; d < 25; ++d) EXPECT_EQ(px.At(110, 10 + 24 - d), Ref(RGB(255 * d / 24, 255 * d / 24, 255 * d / 24))) << d;
  EXPECT_EQ(px.At(10, 34), Ref(clBlack));  // no outline: the band itself
  // The bold caption starts at x 11 without a picture.
  tp->SetCaption("Header");
  tp->Font()->SetColor(clRed);
  px = Shot();
  int first = -1;
  for (int x = 10; x < 210 && first < 0; ++x)
    for (int y = 14; y < 30; ++y)
      if (Red(px.At(x, y)) > 200 && ((px.At(x, y) >> 8) & 0xFF) < 80) {
        first = x - 10;
        break;
      }
  EXPECT_GE(first, 11);
  EXPECT_LE(first, 13);
  tp->SetBolderColor(clBlue);
  px = Shot();
  EXPECT_EQ(px.At(10, 20), Ref(clBlue));
  EXPECT_EQ(px.At(209, 20), Ref(clBlue));
  EXPECT_EQ(px.At(110, 10), Ref(clBlue));
  EXPECT_EQ(px.At(110, 34), Ref(clBlue));
  // A picture 16 wide moves the caption to 27 and sits at (6, 3).
  TBitmap pic;
  pic.SetSize(16, 12);
  pic.Canvas()->Brush()->SetColor(clLime);
  pic.Canvas()->FillRect(Rect(0, 0, 16, 12));
  tp->Picture()->SetGraphic(&pic);
  px = Shot();
  EXPECT_EQ(px.At(10 + 6, 10 + 3), Ref(clLime));
  EXPECT_EQ(px.At(10 + 21, 10 + 14), Ref(clLime));
  EXPECT_NE(px.At(10 + 22, 10 + 14), Ref(clLime));
  // Horizontal: Color at the left, ColorTo at the right.
  tp->SetGradient(gsHorizontal);
  tp->SetBolderColor(clNone);
  tp->Picture()->SetGraphic(nullptr);
  tp->SetCaption("");
  px = Shot();
  EXPECT_EQ(px.At(10, 20), Ref(clWhite));
  EXPECT_EQ(px.At(209, 20), Ref(clBlack));
  EXPECT_EQ(px.At(10, 40), Ref(clFuchsia));  // below the band: the form
}

TEST_F(Decorations, DrawGradientOnePixelAcrossTakesTheFirstColour) {
  TBitmap b;
  b.SetSize(10, 10);
  DrawGradient(b.Canvas()->Handle(), Rect(2, 2, 3, 8), clRed, true, clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(2, 5), clRed);
  DrawGradient(b.Canvas()->Handle(), Rect(4, 4, 9, 5), clGreen, false, clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(6, 4), clGreen);
  DrawGradient(b.Canvas()->Handle(), Rect(4, 4, 4, 9), clGreen, false, clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(4, 6), clWhite);
}

TEST_F(Decorations, SeparatorDerivedValuesRowsAndSizeSwap) {
  struct Row {
    TOrientation o;
    TUiHighlightLocation h;
    int style;
    bool highlightFirst;
  };
  const Row rows[] = {{orHorizontal, hlCenter, 6, true},   {orHorizontal, hlUpperLeft, 5, false},
                      {orHorizontal, hlLowerRight, 5, true}, {orVertical, hlCenter, 3, true},
                      {orVertical, hlUpperLeft, 2, false},  {orVertical, hlLowerRight, 2, true}};
  auto* s = Put<TUiSeparator>(10, 10, 200, 2);
  s->SetHighlightColor(clWhite);
  s->SetColor(clBlack);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.o) << " " << int(r.h));
    s->SetOrientation(r.o);
    s->SetHighlightLocation(r.h);
    EXPECT_EQ(s->GradientStyle(), r.style);
    EXPECT_EQ(s->FirstColor(), r.highlightFirst ? clWhite : clBlack);
    EXPECT_EQ(s->SecondColor(), r.highlightFirst ? clBlack : clWhite);
    auto px = Shot();
    bool horizontal = r.o == orHorizontal;
    auto at = [&](int i) { return Red(horizontal ? px.At(10 + i, 10) : px.At(10, 10 + i)); };
    // The first colour at the middle (split at 100) or at the far end (199).
    int firstAt = r.h == hlCenter ? 100 : 199;
    EXPECT_EQ(at(firstAt), r.highlightFirst ? 255 : 0);
    // The far end (either end from the middle) near the second colour.
    EXPECT_NEAR(at(0), r.highlightFirst ? 0 : 255, 4);
    if (r.h == hlCenter) {
      EXPECT_NEAR(at(199), 0, 4);
    }
  }
  EXPECT_EQ(s->Width(), 2);
  EXPECT_EQ(s->Height(), 200);
  // Flat: the colour only, the highlight has no effect.
  s->SetShowGradient(false);
  auto px = Shot();
  EXPECT_EQ(px.Count(Rect(10, 10, 12, 210), Ref(clBlack)), 400);
  s->SetHighlightColor(clRed);
  px = Shot();
  EXPECT_EQ(px.Count(Rect(10, 10, 12, 210), Ref(clBlack)), 400);
}

class LoadingSeparator : public TUiSeparator {
public:
  using TUiSeparator::TUiSeparator;
  void StartLoading() { BeginLoading(); }
};

TEST_F(Decorations, SeparatorKeepsItsSizeWhileLoading) {
  auto* s = new LoadingSeparator(form);
  EXPECT_EQ(s->Width(), 200);
  EXPECT_EQ(s->Height(), 2);
  s->StartLoading();
  s->SetOrientation(orVertical);
  EXPECT_EQ(s->Width(), 200);
  s->Loaded();
  EXPECT_EQ(s->GradientStyle(), 3);
}

TEST_F(Decorations, BorderLayersAndClientRectangle) {
  auto* b = Put<TUiBorder>(10, 10, 60, 40);
  EXPECT_EQ(b->ClientRect(), Rect(2, 2, 58, 38));
  auto px = Shot();
  EXPECT_EQ(px.At(10, 30), Ref(clBtnShadow));
  EXPECT_EQ(px.At(11, 30), Ref(clBtnHighlight));
  EXPECT_EQ(px.At(69, 30), Ref(clBtnHighlight));
  EXPECT_EQ(px.At(68, 30), Ref(clBtnShadow));
  EXPECT_EQ(px.At(12, 30), Ref(clFuchsia));  // the inside is not painted
  b->SetBorderOuter(fsFlat);
  px = Shot();
  EXPECT_EQ(px.At(10, 30), Ref(LightenColor(clBtnShadow, 30)));
  b->SetFlatColorAdjustment(-30);
  px = Shot();
  EXPECT_EQ(px.At(10, 30), Ref(DarkenColor(clBtnShadow, 30)));
  b->SetFlatColorAdjustment(0);
  b->SetBorderWidth(2);
  b->SetBorderColor(clNavy);
  b->SetBorderInner(fsStatus);
  b->SetBevelWidth(2);
  b->SetBorderSides(TSides{sdLeft});
  px = Shot();
  EXPECT_EQ(px.At(10, 30), Ref(clBtnShadow));
  EXPECT_EQ(px.At(11, 30), Ref(clNavy));
  EXPECT_EQ(px.At(12, 30), Ref(clNavy));
  EXPECT_EQ(px.At(13, 30), Ref(clBtnShadow));
  EXPECT_EQ(px.At(14, 30), Ref(clBtnShadow));
  EXPECT_EQ(b->ClientRect(), Rect(2 + 1 + 2, 2, 58, 38));
}

TEST_F(Decorations, MeterValueClampAndPercent) {
  auto* m = Put<TUiMeter>(10, 10, 150, 30);
  m->SetValue(150);
  EXPECT_EQ(m->Value(), 100);
  m->SetValue(-5);
  EXPECT_EQ(m->Value(), 0);
  m->SetValue(33);
  EXPECT_EQ(m->GetPercent(), 33);
  // Limits moved past the value: the percentage stays within 0..100.
  m->SetMax(20);
  EXPECT_EQ(m->GetPercent(), 100);
  m->SetMax(100);
  m->SetMin(50);
  EXPECT_EQ(m->GetPercent(), 0);
  // No range: 0, painted without a fault.
  m->SetMin(100);
  EXPECT_EQ(m->GetPercent(), 0);
  EXPECT_EQ(m->LitSegments(), 0);
  m->SetMin(200);
  EXPECT_EQ(m->GetPercent(), 0);
  Shot();
}

TEST_F(Decorations, MeterLedsAt55) {
  auto* m = Put<TUiMeter>(10, 10, 150, 30);
  m->SetSegCount(1, 5);
  m->SetSegCount(2, 3);
  m->SetSegCount(3, 2);
  m->SetSegOffColor(clGray);
  m->SetValue(55);
  EXPECT_EQ(m->LitSegments(), 5);
  auto px = Shot();
  // fsStatus of 1 pixel, spacing 2: segments (144 - 8 * 2) / 10 = 12 wide
  // from x 3 of the control, every 14 pixels.
  for (int k = 0; k < 10; ++k) {
    int x = 10 + 3 + k * 14 + 6;
    EXPECT_EQ(px.At(x, 25), Ref(k < 5 ? clGreen : clGray)) << k;
  }
  EXPECT_EQ(px.At(10 + 3 + 14 - 1, 25), Ref(clBlack));  // the spacing
  m->SetValue(100);
  px = Shot();
  EXPECT_EQ(px.At(10 + 3 + 5 * 14 + 6, 25), Ref(clYellow));
  EXPECT_EQ(px.At(10 + 3 + 9 * 14 + 6, 25), Ref(clRed));
  // Growing upwards: the first segment at the bottom.
  m->SetDirection(dirUp);
  m->SetBounds(10, 60, 30, 150);
  m->SetValue(10);
  px = Shot();
  EXPECT_EQ(px.At(25, 60 + 150 - 3 - 6), Ref(clGreen));
  EXPECT_EQ(px.At(25, 60 + 15), Ref(clGray));  // the last, 12 from the top
}

TEST_F(Decorations, MeterBarsBitmapTrapezoidAndTinySizes) {
  auto* m = Put<TUiMeter>(10, 10, 102, 22);
  m->SetMeterType(mtNormal);
  m->SetShowPercent(false);
  m->SetBackColor(clWhite);
  m->SetBarColor(clBlue);
  m->SetValue(50);
  auto px = Shot();
  // Client 100 x 20 from (1, 1): 50 pixels of bar.
  EXPECT_EQ(px.At(11 + 10, 20), Ref(clBlue));
  EXPECT_EQ(px.At(11 + 49, 20), Ref(clBlue));
  EXPECT_EQ(px.At(11 + 50, 20), Ref(clWhite));
  m->SetMeterType(mtBar3D);
  px = Shot();
  EXPECT_EQ(px.At(11, 20), Ref(clBtnHighlight));
  EXPECT_EQ(px.At(11 + 49, 20), Ref(clBtnShadow));
  TBitmap tile;
  tile.SetSize(4, 4);
  tile.Canvas()->Brush()->SetColor(clLime);
  tile.Canvas()->FillRect(Rect(0, 0, 4, 4));
  m->SetMeterType(mtNormal);
  m->SetBitmap(&tile);
  px = Shot();
  EXPECT_EQ(px.At(11 + 20, 20), Ref(clLime));
  EXPECT_EQ(px.At(11 + 60, 20), Ref(clWhite));
  m->SetShowPercent(true);
  px = Shot();
  EXPECT_GT(px.CountNot(Rect(11 + 51, 11, 11 + 100, 31), Ref(clWhite)), 5);  // "50%"

  // A trapezoidal bar: the short side on the right for dirRight.
  auto* t = Put<TUiMeter>(10, 100, 200, 40);
  t->SetMeterShape(msTrapezoidal);
  t->SetMeterType(mtNormal);
  t->SetShowPercent(false);
  t->SetBarColor(clBlue);
  t->SetBackColor(clWhite);
  t->SetBorderOuter(fsLowered);
  t->SetValue(100);
  px = Shot();
  EXPECT_EQ(px.At(10 + 20, 100 + 20), Ref(clBlue));
  EXPECT_EQ(px.At(10 + 195, 100 + 3), Ref(clBtnFace));  // outside the narrow end
  // Too small to draw: nothing, and no fault.
  auto* tiny = Put<TUiMeter>(300, 10, 50, 3);
  auto* flat = Put<TUiMeter>(300, 30, 50, 4);
  flat->SetMeterShape(msTrapezoidal);
  flat->SetBorderOuter(fsLowered);
  flat->SetBevelWidth(2);
  flat->SetValue(60);
  auto* flatLed = Put<TUiMeter>(300, 50, 50, 5);
  flatLed->SetMeterShape(msTrapezoidal);
  flatLed->SetValue(60);
  px = Shot();
  EXPECT_EQ(px.Count(Rect(300, 10, 350, 13), Ref(clFuchsia)), 150);
  (void)tiny;
}

}  // namespace
