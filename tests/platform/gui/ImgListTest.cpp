// Image lists and hint windows.

#include <gtest/gtest.h>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/TestSupport.h"

namespace {

// Two 8x8 images side by side: a red square inside a lime border, and a
// blue one; lime is the mask colour.
void MakeStrip(TBitmap& b) {
  b.SetSize(16, 8);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clLime);
  c->FillRect(Rect(0, 0, 16, 8));
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(2, 2, 6, 6));
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(10, 2, 14, 6));
}

TEST(ImgListTest, MaskedImagesDrawOnlyTheirPixelsAndDisabledOnesInGrey) {
  TImageList list(nullptr);
  list.SetSize(8, 8);
  TBitmap strip;
  MakeStrip(strip);
  EXPECT_EQ(list.AddMasked(&strip, clDefault), 0);  // the bottom-left pixel: lime
  EXPECT_EQ(list.Count(), 2);
  TBitmap dst;
  dst.SetSize(30, 10);
  dst.Canvas()->Brush()->SetColor(clWhite);
  dst.Canvas()->FillRect(Rect(0, 0, 30, 10));
  list.Draw(dst.Canvas(), 0, 0, 0);
  list.Draw(dst.Canvas(), 10, 0, 1);
  list.Draw(dst.Canvas(), 20, 0, 0, false);
  list.Draw(dst.Canvas(), 20, 0, 5);  // no such image: nothing
  EXPECT_EQ(dst.Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clWhite);  // the mask colour left out
  EXPECT_EQ(dst.Canvas()->Pixels(13, 3), clBlue);
  TColor grey = dst.Canvas()->Pixels(23, 3);
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetGValue(grey), GetBValue(grey));
  EXPECT_EQ(dst.Canvas()->Pixels(20, 0), clWhite);
  // A mask bitmap: black keeps, white leaves out.
  TBitmap img, mask;
  img.SetSize(8, 8);
  img.Canvas()->Brush()->SetColor(clNavy);
  img.Canvas()->FillRect(Rect(0, 0, 8, 8));
  mask.SetSize(8, 8);
  mask.Canvas()->Brush()->SetColor(clWhite);
  mask.Canvas()->FillRect(Rect(0, 0, 8, 8));
  mask.Canvas()->Brush()->SetColor(clBlack);
  mask.Canvas()->FillRect(Rect(0, 0, 4, 8));
  EXPECT_EQ(list.Add(&img, &mask), 2);
  list.Draw(dst.Canvas(), 0, 0, 2);
  EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clNavy);
  EXPECT_EQ(dst.Canvas()->Pixels(3, 3), clNavy);
  EXPECT_EQ(dst.Canvas()->Pixels(5, 3), clRed);  // the earlier drawing shows through
}

TEST(ImgListTest, ChangesReachRegisteredLinksOnceEachAndLinksComeOffCleanly) {
  auto* list = new TImageList(nullptr);
  list->SetSize(8, 8);
  int a = 0, b = 0;
  TChangeLink la, *lb = new TChangeLink;
  la.OnChange = [&](TObject*) { ++a; };
  lb->OnChange = [&](TObject*) { ++b; };
  list->RegisterChanges(&la);
  list->RegisterChanges(lb);
  list->RegisterChanges(&la);  // twice is once
  TBitmap strip;
  MakeStrip(strip);
  list->AddMasked(&strip, clLime);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  delete lb;  // unregisters itself
  list->BeginUpdate();
  list->Delete(0);
  list->Clear();
  EXPECT_EQ(a, 1);
  list->EndUpdate();
  EXPECT_EQ(a, 2);
  EXPECT_EQ(la.Sender(), list);
  delete list;
  EXPECT_EQ(la.Sender(), nullptr);
}

// A store shared by two lists: the sharing list draws its images and leaves
// the store alone when it goes; overlay images draw over the base image.
TEST(ImgListTest, SharedStoresOutliveTheListsThatShowThemAndDrawOverlays) {
  HIMAGELIST store = ImageList_Create(8, 8);
  std::vector<std::uint32_t> red(64, 0xFFFF0000u), mark(64, 0u);
  for (int x = 0; x < 8; ++x) mark[static_cast<size_t>(7 * 8 + x)] = 0xFF0000FFu;  // a blue bottom row
  EXPECT_EQ(ImageList_AddArgb(store, 8, 8, red.data()), 0);
  EXPECT_EQ(ImageList_AddArgb(store, 8, 8, mark.data()), 1);
  EXPECT_EQ(ImageList_AddArgb(store, 0, 8, red.data()), -1);
  EXPECT_TRUE(ImageList_SetOverlayImage(store, 1, 2));
  EXPECT_FALSE(ImageList_SetOverlayImage(store, 5, 2));
  EXPECT_FALSE(ImageList_SetOverlayImage(store, 1, 16));
  {
    TImageList list(nullptr);
    list.SetShareImages(true);
    list.SetHandle(store);
    EXPECT_EQ(list.Width(), 8);
    EXPECT_EQ(list.Count(), 2);
    TBitmap dst;
    dst.SetSize(20, 10);
    dst.Canvas()->Brush()->SetColor(clWhite);
    dst.Canvas()->FillRect(Rect(0, 0, 20, 10));
    list.DrawOverlay(dst.Canvas(), 0, 0, 0, 1);  // overlay index 1 is overlay image 2
    list.Draw(dst.Canvas(), 10, 0, 0);
    EXPECT_EQ(dst.Canvas()->Pixels(3, 3), clRed);
    EXPECT_EQ(dst.Canvas()->Pixels(3, 7), clBlue);
    EXPECT_EQ(dst.Canvas()->Pixels(13, 7), clRed);  // no overlay asked
    // A list marks its own overlays.
    TImageList own(nullptr);
    own.SetSize(8, 8);
    EXPECT_FALSE(own.Overlay(0, 0));  // no image yet
  }
  // The sharing list is gone; the store is whole.
  EXPECT_EQ(ImageList_GetImageCount(store), 2);
  TImageList owner(nullptr);
  owner.SetHandle(store);  // not shared: the list frees it
  EXPECT_EQ(owner.Count(), 2);
}

TEST(HintWindowTest, HintShowsOnTopWithoutTakingActivation) {
  Application->Initialize();
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(40, 40, 300, 200);
  form.Show();
  guitest::RunUntilIdle();
  HWND active = GetActiveWindow();
  ASSERT_EQ(active, form.Handle());
  THintWindow hint(nullptr);
  TRect r = hint.CalcHintRect(200, "Top Line: 42");
  EXPECT_LE(r.Width(), 206);
  EXPECT_GT(r.Height(), 10);
  TRect wrapped = hint.CalcHintRect(60, "one two three four five six");
  EXPECT_GT(wrapped.Height(), r.Height());
  OffsetRect(r, 100, 60);
  hint.ActivateHint(r, "Top Line: 42");
  guitest::RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(hint.Handle()));
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_EQ(WindowFromPoint({r.Left + 3, r.Top + 3}), hint.Handle());
  auto px = guitest::ClientPixels(hint.Handle());
  EXPECT_EQ(px.At(1, 1), static_cast<COLORREF>(ColorToRGB(clInfoBk)));
  EXPECT_GT(px.CountNot(Rect(0, 0, px.width, px.height), static_cast<COLORREF>(ColorToRGB(clInfoBk))), 20);
  hint.ReleaseHandle();
  EXPECT_FALSE(hint.HandleAllocated());
}

}  // namespace
