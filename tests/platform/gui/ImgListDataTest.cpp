// Image lists: the stored "Bitmap" data, drawing at a size, the pixels of
// an image, and every drawing passing through DoDraw.

#include <gtest/gtest.h>

#include "platform/core/Filer.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ImgList.h"

namespace {

// Gives the list two 2 x 2 images in ARGB, alpha in the top byte. The first mixes opaque,
// half-transparent and empty pixels; the second is one solid colour, easy to find again after
// drawing.
void AddTwo(TCustomImageList& l) {
  l.SetSize(2, 2);
  const std::uint32_t a[4] = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF};
  const std::uint32_t b[4] = {0xFF123456, 0xFF123456, 0xFF123456, 0xFF123456};
  ImageList_AddArgb(l.Handle(), 2, 2, a);
  ImageList_AddArgb(l.Handle(), 2, 2, b);
}

TEST(ImgListDataTest, StoredImagesRoundTrip) {
  TImageList list(nullptr), back(nullptr);
  AddTwo(list);
  ImageList_SetOverlayImage(list.Handle(), 1, 1);
  TMemoryStream m;
  TWriter w(m);
  w.WriteSignature();
  w.WriteProperties(&list);
  // Writing left the position at the end; the reader has to start from the signature again.
  m.SetPosition(0);
  TReader r(m);
  r.ReadSignature();
  r.ReadProperties(&back);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Width(), 2);
  std::uint32_t px[4];
  ASSERT_TRUE(ImageList_GetArgb(back.Handle(), 0, px));
  // The half-transparent pixel must keep its alpha, and the empty one must come back as 0.
  EXPECT_EQ(px[1], 0x8000FF00u);
  EXPECT_EQ(px[2], 0u);
  // With two images, index 2 is the first one out of range.
  EXPECT_FALSE(ImageList_GetArgb(back.Handle(), 2, px));
}

TEST(ImgListDataTest, DamagedDataRaisesAndKeepsTheList) {
  // Makes ReadData callable from the test.
  struct Probe : TImageList {
    using TImageList::TImageList;
    using TImageList::ReadData;
  };
  Probe list(nullptr);
  AddTwo(list);
  // 2 x 2 x 3 images announced, one image's pixels given.
  const Byte data[] = {2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The length is passed because the data contains zero bytes, which would end a C string. Three
  // images of 2 x 2 pixels at 4 bytes need 48 bytes; 16 follow the header.
  TStringStream s(std::string(reinterpret_cast<const char*>(data), sizeof data));
  EXPECT_THROW(list.ReadData(s), EReadError);
  EXPECT_EQ(list.Count(), 2);
  // A count that would overflow the byte count.
  const Byte huge[] = {0, 0x40, 0, 0, 0, 0x40, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  TStringStream h(std::string(reinterpret_cast<const char*>(huge), sizeof huge));
  EXPECT_THROW(list.ReadData(h), EReadError);
  EXPECT_EQ(list.Count(), 2);
}

TEST(ImgListDataTest, DrawingAtASizeAndThroughDoDraw) {
  struct Counting : TImageList {
    using TImageList::TImageList;
    int draws = 0;
    // Counts the call, then draws as usual.
    void DoDraw(int Index, HDC DC, int X, int Y, unsigned Style, bool Enabled) override {
      ++draws;
      TImageList::DoDraw(Index, DC, X, Y, Style, Enabled);
    }
  };
  Counting list(nullptr);
  AddTwo(list);
  TBitmap bmp;
  bmp.SetSize(8, 8);
  list.Draw(bmp.Canvas(), 0, 0, 1);
  list.Draw(bmp.Canvas(), 0, 0, 7);  // outside: nothing, not even DoDraw
  EXPECT_EQ(list.draws, 1);
  // Stretched from 2 x 2 to 6 x 6 at (2, 2), the image covers 2 to 7 both ways: (7, 7) is painted
  // and (1, 7) is not.
  EXPECT_TRUE(ImageList_DrawEx(list.Handle(), 1, bmp.Canvas()->Handle(), 2, 2, 6, 6, CLR_NONE, CLR_NONE, ILD_SCALE));
  EXPECT_EQ(bmp.Canvas()->Pixels(7, 7), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 7), clWhite);
  // Without ILD_SCALE the image is cut to the size, not stretched.
  TBitmap small;
  small.SetSize(4, 4);
  EXPECT_TRUE(ImageList_DrawEx(list.Handle(), 1, small.Canvas()->Handle(), 0, 0, 1, 1, CLR_NONE, CLR_NONE, 0));
  EXPECT_EQ(small.Canvas()->Pixels(0, 0), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(small.Canvas()->Pixels(1, 0), clWhite);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list.Handle(), &cx, &cy));
  EXPECT_EQ(cx, 2);
}

}  // namespace
