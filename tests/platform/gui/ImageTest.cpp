// Pictures (kinds by file extension, copies, failed reads) and the image
// control (placement, stretching, transparency, auto size).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

// Turns system colours such as clBtnFace into the plain RGB value that captured pixels hold.
COLORREF Sys(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

// An 8 x 4 bitmap: red with a green bottom-left pixel.
void Paint(TBitmap& b) {
  b.SetSize(8, 4);
  b.Canvas()->Brush()->SetColor(clRed);
  b.Canvas()->FillRect(Rect(0, 0, 8, 4));
  // Rows count from the top, so y = 3 is the last of the four. This one pixel marks the corner and
  // also supplies the colour that a transparent picture leaves out.
  b.Canvas()->SetPixels(0, 3, clLime);
}

class ImageTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  std::string dir;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 200, 100);
    form->SetBorderStyle(bsNone);
    form->SetColor(clBtnFace);
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // literal.
    char tmpl[] = "/tmp/vellumar-image-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    // The form owns the images AddImage made, so they go with it.
    delete form;
    guitest::RunUntilIdle();
    std::filesystem::remove_all(dir);
  }
  TImage* AddImage(int l, int t, int w, int h) {
    auto* i = new TImage(form);
    i->SetParent(form);
    i->SetBounds(l, t, w, h);
    return i;
  }
  guitest::Pixels Shot() {
    // Pending paint messages have to be handled before the pixels are read.
    guitest::RunUntilIdle();
    return guitest::ClientPixels(form->Handle());
  }
};

TEST_F(ImageTest, PicturesReadTheirKindByExtensionAndKeepTheOldPictureWhenReadingFails) {
  TBitmap b;
  Paint(b);
  // The upper-case extension checks that the kind is found whatever the case.
  std::string file = dir + "/a.BMP";
  b.SaveToFile(file);
  TPicture p;
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  p.LoadFromFile(file);
  ASSERT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
  EXPECT_EQ(p.Width(), 8);
  EXPECT_EQ(p.Height(), 4);
  EXPECT_EQ(changes, 1);
  // Broken and unknown files: an error, the picture unchanged.
  std::ofstream(dir + "/broken.bmp") << "not a bitmap";
  std::ofstream(dir + "/x.xyz") << "?";
  // Three ways to fail: a known extension with bad contents, an extension no kind is registered
  // for, and a file that does not exist. None of them may call OnChange or drop the 8 x 4 picture.
  EXPECT_THROW(p.LoadFromFile(dir + "/broken.bmp"), Exception);
  EXPECT_THROW(p.LoadFromFile(dir + "/x.xyz"), EInvalidGraphic);
  EXPECT_THROW(p.LoadFromFile(dir + "/missing.bmp"), Exception);
  EXPECT_EQ(p.Width(), 8);
  EXPECT_EQ(changes, 1);
  // A registered kind reads its extension.
  int made = 0;
  // Registered as .Test and loaded as .test. The factory supplies an empty graphic for the load to
  // fill, once per load.
  TPicture::RegisterFileFormat(".Test", "Test pictures", [&] {
    ++made;
    return std::unique_ptr<TGraphic>(std::make_unique<TBitmap>());
  });
  std::string other = dir + "/b.test";
  b.SaveToFile(other);
  p.LoadFromFile(other);
  EXPECT_EQ(made, 1);
  // Copies are copies.
  TPicture q;
  q.Assign(&p);
  // Shrinking p's bitmap must leave q at 8 wide, which shows that Assign did not share the
  // graphic.
  p.Bitmap()->SetSize(2, 2);
  EXPECT_EQ(q.Width(), 8);
  q.SetGraphic(nullptr);
  EXPECT_EQ(q.Graphic(), nullptr);
}

TEST_F(ImageTest, TheImageShowsThePictureAtItsPlaceStretchedOrCentred) {
  TBitmap b;
  Paint(b);
  auto* plain = AddImage(0, 0, 20, 20);
  // The same local bitmap is given to all five images and stays the test's own.
  plain->Picture()->SetGraphic(&b);
  auto* centred = AddImage(40, 0, 20, 20);
  centred->Picture()->SetGraphic(&b);
  centred->SetCenter(true);
  auto* stretched = AddImage(80, 0, 40, 40);
  stretched->Picture()->SetGraphic(&b);
  stretched->SetStretch(true);
  auto* clear = AddImage(140, 0, 20, 20);
  clear->Picture()->SetGraphic(&b);
  clear->SetTransparent(true);
  int changes = 0;
  auto* sized = AddImage(0, 50, 5, 5);
  sized->OnChange = [&](TObject*) { ++changes; };
  // Set while there is no picture yet: the 5 x 5 control has to take 8 x 4 when the picture
  // arrives.
  sized->SetAutoSize(true);
  sized->Picture()->SetGraphic(&b);
  EXPECT_EQ(sized->Width(), 8);
  EXPECT_EQ(sized->Height(), 4);
  EXPECT_GE(changes, 1);
  form->Show();
  auto px = Shot();
  EXPECT_EQ(px.At(7, 2), Sys(clRed));
  EXPECT_EQ(px.At(8, 2), Sys(clBtnFace));     // its own size
  EXPECT_EQ(px.At(0, 3), Sys(clLime));        // not transparent
  // The margins are (20 - 8) / 2 = 6 across and (20 - 4) / 2 = 8 down.
  EXPECT_EQ(px.At(40 + 6, 8 + 1), Sys(clRed));  // centred: (6, 8) .. (14, 12)
  EXPECT_EQ(px.At(40 + 5, 8 + 1), Sys(clBtnFace));
  // Each source pixel becomes 5 wide and 10 high, so the green one covers x 80 to 84 and y 30 to
  // 39; row 29 is still red.
  EXPECT_EQ(px.At(80 + 39, 29), Sys(clRed));  // stretched over 40 x 40
  EXPECT_EQ(px.At(80 + 1, 39), Sys(clLime));  // the green corner grew
  EXPECT_EQ(px.At(140, 3), Sys(clBtnFace));   // transparent: the parent shows
  EXPECT_EQ(px.At(141, 3), Sys(clRed));
}

}  // namespace
