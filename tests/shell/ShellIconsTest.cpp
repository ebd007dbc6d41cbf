// The system image lists: one index per icon, both sizes, the pictures drawn
// by the layer where no icon theme is used, the overlay images.

#include "ShellTestTree.h"
#include "platform/gui/Canvas.h"
#include "platform/shell/ShellTestSupport.h"

namespace shelltests {
namespace {

// The lists are the process's: this test program draws them without the
// desktop's icon theme, so what they hold does not depend on the machine.
const bool kNoTheme = (shelltest::UseIconTheme(false), true);

using Icons = TempTree;

int Index(const std::string& path, UINT flags = SHGFI_SMALLICON) {
  LPITEMIDLIST list = nullptr;
  EXPECT_EQ(PathToIdList(FromNativePath(path), list), S_OK) << path;
  ListHolder hold(list);
  return GetIconIndex(list, flags);
}

// Counts the pixels of an image that differ from white.
int Drawn(HIMAGELIST h, int index, int size, unsigned style = ILD_NORMAL) {
  TBitmap b;
  b.SetSize(size, size);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, size, size));
  ImageList_Draw(h, index, b.Canvas()->Handle(), 0, 0, style);
  int n = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) n += b.Canvas()->Pixels(x, y) != clWhite;
  return n;
}

TEST_F(Icons, OneIndexPerIconInBothSizes) {
  ASSERT_TRUE(kNoTheme);
  MakeDir("t");
  MakeDir("t/sub");
  MakeDir("t/other");
  MakeFile("t/a.txt");
  MakeFile("t/b.txt");
  MakeFile("t/c.png");
  int a = Index(P("t/a.txt")), b = Index(P("t/b.txt")), png = Index(P("t/c.png"));
  int sub = Index(P("t/sub")), other = Index(P("t/other"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, png);
  EXPECT_EQ(sub, other);
  EXPECT_NE(sub, a);
  EXPECT_NE(Index(P("t/sub"), SHGFI_SMALLICON | SHGFI_OPENICON), sub);
  EXPECT_EQ(Index(P("t/a.txt"), SHGFI_LARGEICON), a);  // one index in both lists
  HIMAGELIST small = SystemImageList(TUiIconSize::isSmall), large = SystemImageList(TUiIconSize::isLarge);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, small);
  EXPECT_EQ(ImageList_GetImageCount(small), ImageList_GetImageCount(large));
  // Special places have icons of their own.
  for (int csidl : {CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_DRIVES, CSIDL_NETWORK}) {
    LPITEMIDLIST list = nullptr;
    SpecialFolderIdList(nullptr, csidl, list);
    ListHolder hold(list);
    int i = GetIconIndex(list, SHGFI_SMALLICON);
    EXPECT_NE(i, a) << csidl;
    EXPECT_NE(i, sub) << csidl;
  }
  int count = ImageList_GetImageCount(small);
  Index(P("t/a.txt"));
  EXPECT_EQ(ImageList_GetImageCount(small), count);  // nothing added again
}

TEST_F(Icons, PicturesOfOurOwnAndTheOverlays) {
  MakeDir("t");
  MakeFile("t/page.html");
  HIMAGELIST small = SystemImageList(TUiIconSize::isSmall), large = SystemImageList(TUiIconSize::isLarge);
  int folder = Index(P("t")), page = Index(P("t/page.html"));
  // Each picture covers a good part of its square, in both sizes.
  for (int i : {folder, page}) {
    EXPECT_GT(Drawn(small, i, 16), 16 * 16 / 4) << i;
    EXPECT_GT(Drawn(large, i, 32), 32 * 32 / 4) << i;
  }
  // The overlays mark the bottom-left corner only.
  int plain = Drawn(small, page, 16);
  int shared = Drawn(small, page, 16, INDEXTOOVERLAYMASK(SHELL_OVERLAY_SHARED));
  int link = Drawn(small, page, 16, INDEXTOOVERLAYMASK(SHELL_OVERLAY_LINK));
  EXPECT_GT(shared, plain - 40);
  EXPECT_NE(link, plain);
  TBitmap b;
  b.SetSize(32, 32);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 32, 32));
  TImageList view(nullptr);
  view.SetShareImages(true);
  view.SetHandle(large);
  view.DrawOverlay(b.Canvas(), 0, 0, folder, SHELL_OVERLAY_LINK - 1);
  EXPECT_EQ(b.Canvas()->Pixels(30, 2), clWhite);   // the folder's top-right corner is empty
  EXPECT_NE(b.Canvas()->Pixels(6, 26), b.Canvas()->Pixels(26, 26));  // the arrow's box, not the folder
}

}  // namespace
}  // namespace shelltests
