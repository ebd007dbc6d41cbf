// Labels: angles and the turnable font, text effects in pixels, auto size
// with borders and turns, curved text, blinking, fly-by, and link labels
// opening their target through a recording opener.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "controls/UiLabel.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

// Pixels come back as plain RGB, so a system colour such as clBtnShadow has to be resolved before
// it can be compared with them.
COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

// The box of the pixels of one colour (empty when there are none).
TRect BoxOf(const guitest::Pixels& px, TColor c) {
  // The box starts inside out, so the first match sets all four edges. Right and Bottom are the
  // last matching pixels, not one past them: matches in columns 4 to 6 give Left 4 and Right 6.
  // With no match Right stays -1, below Left, which callers can test for.
  TRect r{px.width, px.height, -1, -1};
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x)
      if (px.At(x, y) == Ref(c)) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

// Gives each test a white, borderless form to put labels on, and a way to read back the pixels of
// one of them.
class UiLabelTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(30, 30, 420, 260);
    form->SetColor(clWhite);
  }
  // The form owns its labels and frees them with itself. The queue is then drained so that no
  // leftover message reaches the next test.
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  // The form is the owner, so tests need not delete the label. It is made opaque on white, so
  // pixels in any other colour come from what the label draws.
  template <typename T = TUiLabel>
  T* NewLabel(const char* caption, int x = 10, int y = 10) {
    auto* l = new T(form);
    l->SetParent(form);
    l->SetLeft(x);
    l->SetTop(y);
    l->SetCaption(caption);
    l->SetColor(clWhite);
    l->SetTransparent(false);
    return l;
  }
  // The form is shown and its pending paints run first; then the label's rectangle is cut out of a
  // picture of the whole client area. Another label lying over it would be in the shot too.
  guitest::Pixels Shot(TControl* c) {
    form->Show();
    guitest::RunUntilIdle();
    guitest::Pixels all = guitest::ClientPixels(form->Handle());
    // The control's own part of the form.
    guitest::Pixels px;
    px.width = c->Width();
    px.height = c->Height();
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) {
        // A COLORREF has red in the low byte, while rgb is filled with red in the high one: clRed,
        // read as 0x0000FF, is stored as 0xFF0000. Rows are appended from the top, left to right.
        COLORREF ref = all.At(c->Left() + x, c->Top() + y);
        px.rgb.push_back(((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF));
      }
    return px;
  }
};

TEST_F(UiLabelTest, AnglesAreKeptWithinACircleAndTurningNeedsAnOutlineFont) {
  TUiLabel* l = NewLabel("Turned");
  struct Case {
    // Whole turns are added or taken off until the angle lies in 0 to 359: 725 - 720 = 5, and -725
    // + 1080 = 355.
    int set, kept;
  } cases[] = {{-90, 270}, {725, 5}, {-725, 355}, {360, 0}, {359, 359}, {-1, 359}, {0, 0}};
  for (const Case& c : cases) {
    l->SetAngle(c.set);
    EXPECT_EQ(l->Angle(), c.kept) << c.set;
  }
  // The default face is a bitmap face: turning it takes an outline face.
  TUiLabel* m = NewLabel("Bitmap face");
  // Without this starting face the change to Verdana below would prove nothing.
  ASSERT_EQ(m->Font()->Name(), "MS Sans Serif");
  m->SetAngle(45);
  EXPECT_EQ(m->Font()->Name(), "Verdana");
  // The angle alone was set, and it brought the flat rotation with it. Going back to roNone drops
  // the angle again.
  EXPECT_EQ(m->Rotation(), TRotation::roFlat);
  m->SetRotation(TRotation::roNone);
  EXPECT_EQ(m->Angle(), 0);
  m->SetRotation(TRotation::roCurve);
  m->SetAngle(30);
  m->SetCenterPoint(TCenterPoint::cpLowerLeft);
  // Leaving the curve for flat text discards both the angle of 30 and the lower left centre point.
  m->SetRotation(TRotation::roFlat);
  EXPECT_EQ(m->Angle(), 0);
  EXPECT_EQ(m->CenterPoint(), TCenterPoint::cpCenter);
  // A bitmap face chosen later cannot stay turned.
  m->SetAngle(90);
  m->Font()->SetName("MS Sans Serif");
  EXPECT_EQ(m->Angle(), 0);
}

TEST_F(UiLabelTest, EffectsAreOffsetCopiesOfTheText) {
  auto make = [&](TTextStyle style, int x) {
    // In Arial this letter is one upright stem, so the boxes of the text and its copies differ by
    // exactly the drawing offset.
    TUiLabel* l = NewLabel("I", x, 10);
    l->Font()->SetName("Arial");
    l->Font()->SetHeight(-40);
    l->Font()->SetColor(clBlack);
    l->SetShadowColor(clRed);
    l->SetHighlightColor(clBlue);
    l->SetShadowDepth(3);
    l->SetTextStyle(style);
    return l;
  };
  TUiLabel* shadow = make(tsShadow, 10);
  TUiLabel* raised = make(tsRaised, 110);
  TUiLabel* recessed = make(tsRecessed, 210);
  TUiLabel* light = make(tsRaised, 310);
  light->SetLightTextStyle(true);
  auto s = Shot(shadow);
  // The text covers part of its shadow, so only the right and bottom edges, where the shadow
  // sticks out by its depth of 3, are compared.
  TRect text = BoxOf(s, clBlack), sh = BoxOf(s, clRed);
  ASSERT_GE(text.Right, text.Left);
  EXPECT_EQ(sh.Right - text.Right, 3);
  EXPECT_EQ(sh.Bottom - text.Bottom, 3);
  auto r = Shot(raised);
  text = BoxOf(r, clBlack);
  EXPECT_EQ(BoxOf(r, clBlue).Left, text.Left - 1);   // highlight up and left
  EXPECT_EQ(BoxOf(r, clBlue).Top, text.Top - 1);
  EXPECT_EQ(BoxOf(r, clRed).Right, text.Right + 1);  // shadow down and right
  auto c = Shot(recessed);
  text = BoxOf(c, clBlack);
  EXPECT_EQ(BoxOf(c, clBlue).Right, text.Right + 1);
  EXPECT_EQ(BoxOf(c, clRed).Left, text.Left - 1);
  // The light style leaves out the shadow copy of raised text and keeps the highlight.
  auto li = Shot(light);
  EXPECT_EQ(li.Count({0, 0, li.width, li.height}, Ref(clRed)), 0);
  EXPECT_GT(li.Count({0, 0, li.width, li.height}, Ref(clBlue)), 0);
  // Disabled: etched in the button colours, whatever the style.
  shadow->SetColor(clYellow);
  // Set on yellow beforehand, because a white highlight could not be told from the white
  // background.
  shadow->SetEnabled(false);
  auto d = Shot(shadow);
  EXPECT_EQ(d.Count({0, 0, d.width, d.height}, Ref(clBlack)), 0);
  EXPECT_EQ(BoxOf(d, clBtnHighlight).Right, BoxOf(d, clBtnShadow).Right + 1);
}

TEST_F(UiLabelTest, AutoSizeAddsBordersShadowAndTheTurnedBox) {
  TUiLabel* plain = NewLabel("Sized text");
  plain->Font()->SetName("Arial");
  // Text sizes depend on the installed fonts, so every later expectation is relative to this
  // unadorned label.
  const int w0 = plain->Width(), h0 = plain->Height();
  ASSERT_GT(w0, h0);
  TUiLabel* framed = NewLabel("Sized text");
  framed->Font()->SetName("Arial");
  framed->SetBorderOuter(fsFlat);     // 1
  framed->SetBorderWidth(3);          // 3
  framed->SetBorderInner(fsLowered);  // 2
  // The three border parts add up to 1 + 3 + 2 = 6 pixels a side, so 12 across both. With only
  // left and top bordered, the 6 count once in each direction.
  EXPECT_EQ(framed->Width(), w0 + 12);
  EXPECT_EQ(framed->Height(), h0 + 12);
  framed->SetBorderSides(TSides{sdLeft, sdTop});
  EXPECT_EQ(framed->Width(), w0 + 6);
  framed->SetBevelWidth(4);
  framed->SetBorderOuter(fsPopup);  // BevelWidth lines
  // The popup line now takes the bevel width: 4 + 3 + 2 = 9, on the left side only.
  EXPECT_EQ(framed->Width(), w0 + 9);
  TUiLabel* shadowed = NewLabel("Sized text");
  shadowed->Font()->SetName("Arial");
  shadowed->SetTextStyle(tsShadow);
  EXPECT_EQ(shadowed->Width(), w0 + 2);
  EXPECT_EQ(shadowed->Height(), h0 + 2);
  TUiLabel* upright = NewLabel("Sized text");
  upright->Font()->SetName("Arial");
  upright->SetAngle(90);
  // A quarter turn swaps width and height; w0 > h0, asserted above, makes the swap visible.
  EXPECT_EQ(upright->Width(), h0);
  EXPECT_EQ(upright->Height(), w0);
  upright->SetAngle(45);
  // The turned box is w0 * cos 45 + h0 * sin 45 wide: a 60 x 16 text would need about 53.7 pixels.
  // The tolerance covers rounding to whole pixels.
  EXPECT_NEAR(upright->Width(), (w0 + h0) * 0.7071, 1.5);
  // A right-aligned label keeps its right edge.
  TUiLabel* right = NewLabel("Sized text", 200, 100);
  right->Font()->SetName("Arial");
  right->SetAlignment(taRightJustify);
  const int edge = right->Left() + right->Width();
  right->SetCaption("Sized text, longer");
  EXPECT_EQ(right->Left() + right->Width(), edge);
}

TEST_F(UiLabelTest, CurvedTextNeedsRoomForItsArc) {
  TUiLabel* big = NewLabel("Round and round");
  big->Font()->SetName("Arial");
  big->Font()->SetColor(clBlack);
  // Automatic sizing has to be off first, or the label could replace the fixed bounds with a size
  // of its own.
  big->SetAutoSize(false);
  big->SetBounds(10, 10, 160, 160);
  big->SetRotation(TRotation::roCurve);
  big->SetAngle(300);
  auto px = Shot(big);
  // Turned glyphs are smoothed: anything but the background is text.
  EXPECT_GT(px.CountNot({0, 0, px.width, px.height}, Ref(clWhite)), 20);
  // The middle, inside the arc, stays empty.
  EXPECT_EQ(px.CountNot({60, 60, 100, 100}, Ref(clWhite)), 0);

  // A border wider than half the label leaves no radius: nothing is drawn
  // (and nothing divides by it), at any size down to one pixel.
  for (int size : {12, 8, 1}) {
    TUiLabel* small = NewLabel("Squeezed", 200, 10);
    small->Font()->SetColor(clBlack);
    small->SetAutoSize(false);
    small->SetBounds(200, 10, size, size);
    small->SetBorderWidth(4);
    small->SetBorderColor(clYellow);
    small->SetRotation(TRotation::roCurve);
    auto s = Shot(small);
    // Border and background together must account for every pixel. Counting black alone would miss
    // smoothed glyph edges, which are neither colour.
    EXPECT_EQ(s.Count({0, 0, s.width, s.height}, Ref(clYellow)) + s.Count({0, 0, s.width, s.height}, Ref(clWhite)),
              s.width * s.height)
        << size;
    delete small;
  }
}

TEST_F(UiLabelTest, BlinkingAlternatesColoursOnTheSharedTimer) {
  TUiLabel* a = NewLabel("Blink");
  TUiLabel* b = NewLabel("Other", 10, 60);
  a->Font()->SetName("Arial");
  a->Font()->SetHeight(-30);  // stems wide enough to hold unsmoothed pixels
  a->Font()->SetColor(clBlack);
  a->SetBlinkColor(clRed);
  a->SetBlinkIntervalOn(60);
  a->SetBlinkIntervalOff(60);
  EXPECT_EQ(b->GetBlinkIntervalOn(), 60);  // one timing for every label
  EXPECT_EQ(b->GetBlinkIntervalOff(), 60);
  form->Show();
  a->SetBlinking(true);
  // The phase at the start is not known, so the colours are collected and both must turn up at
  // some point.
  std::set<TColor> seen;
  bool paintedRed = false;
  // The first tick comes after the list's former phase (up to 500 ms).
  for (int i = 0; i < 24; ++i) {
    // Sampling every 40 ms is finer than the 60 ms phases, and 24 rounds last at least 960 ms,
    // well past a first phase of 500 ms.
    guitest::RunFor(40);
    seen.insert(a->TextColor());
    auto px = Shot(a);
    if (px.Count({0, 0, px.width, px.height}, Ref(clRed)) > 0) paintedRed = true;
  }
  EXPECT_TRUE(seen.count(clRed));
  EXPECT_TRUE(seen.count(clBlack));
  EXPECT_TRUE(paintedRed);
  EXPECT_EQ(b->TextColor(), b->Font()->Color());  // not blinking: left alone
  a->SetBlinking(false);
  EXPECT_EQ(a->TextColor(), clBlack);
  // Longer than two phases, so a tick that still reached the label would show.
  guitest::RunFor(150);
  EXPECT_EQ(a->TextColor(), clBlack);
  // The timing is shared, so the usual 500 ms is put back for whatever runs later in this process.
  a->SetBlinkIntervalOn(500);
  a->SetBlinkIntervalOff(500);
}

TEST_F(UiLabelTest, FlyByShowsItsColourWhileThePointerIsOver) {
  TUiLabel* l = NewLabel("Hover me", 20, 20);
  l->Font()->SetColor(clBlack);
  l->SetFlyByEnabled(true);
  l->SetFlyByColor(clLime);
  int enters = 0, leaves = 0;
  l->OnMouseEnter = [&](TObject*) { ++enters; };
  l->OnMouseLeave = [&](TObject*) { ++leaves; };
  form->Show();
  guitest::RunUntilIdle();
  guitest::MouseMove(form->Handle(), 25, 25);
  guitest::RunUntilIdle();
  // The font's own colour is changed while the pointer is over the label, and the former one must
  // return when it leaves.
  EXPECT_EQ(l->Font()->Color(), clLime);
  EXPECT_EQ(l->TextColor(), clLime);
  guitest::MouseMove(form->Handle(), 300, 200);
  guitest::RunUntilIdle();
  EXPECT_EQ(l->Font()->Color(), clBlack);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
}

class UiURLLabelTest : public UiLabelTest {
protected:
  std::string dir;
  std::string savedPath;
  void SetUp() override {
    UiLabelTest::SetUp();
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/uilabel-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    std::remove((dir + "/xdg-open").c_str());
    std::remove((dir + "/args").c_str());
    // rmdir takes only an empty folder, hence the two files go first; a test that adds subfolders
    // has to remove them itself.
    rmdir(dir.c_str());
    UiLabelTest::TearDown();
  }
  // An opener that writes each argument on a line and ends with the code.
  void WriteOpener(int code) {
    std::string script = dir + "/xdg-open";
    std::ofstream out(script, std::ios::trunc);
    // The quoted "$@" keeps each argument whole, so an address containing a space still gives one
    // line. Lines are appended, so several runs add up in the record.
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << dir << "/args'; done\nexit " << code
        << "\n";
    // Closed before use: the text must be on disk, and Linux refuses to run a file that is still
    // open for writing.
    out.close();
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    // Each new opener starts with an empty record.
    std::remove((dir + "/args").c_str());
  }
  std::string Recorded() {
    // If the opener never ran there is no file, and the result is an empty string.
    std::ifstream in(dir + "/args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(UiURLLabelTest, AClickOpensTheTrimmedURLOrCaptionAndMarksItVisited) {
  auto* link = NewLabel<TUiURLLabel>("Our site");
  EXPECT_EQ(link->Cursor(), 26000);
  EXPECT_NE(Screen->Cursors(26000), nullptr);
  // An index without a cursor of its own could come back as the default one, so being non-null is
  // not enough.
  EXPECT_NE(Screen->Cursors(26000), Screen->Cursors(crDefault));
  EXPECT_TRUE(link->Font()->Style().Contains(fsUnderline));
  EXPECT_EQ(link->Font()->Color(), clHighlight);
  EXPECT_EQ(link->TextStyle(), tsNormal);
  // Only the outer spaces may go. The inner space, the quotes and $(x) must arrive unchanged in a
  // single argument, which shows that no shell has interpreted them.
  link->SetURL("  http://example.org/a b?q='$(x)'  ");
  WriteOpener(0);
  form->Show();
  guitest::RunUntilIdle();
  guitest::Click(form->Handle(), link->Left() + 3, link->Top() + 3);
  guitest::RunUntilIdle();
  EXPECT_EQ(Recorded(), "http://example.org/a b?q='$(x)'\n");
  EXPECT_TRUE(link->Visited());
  EXPECT_EQ(link->Font()->Color(), static_cast<TColor>(0x800080));

  // No URL: the caption is the target. A failed open stays unvisited.
  auto* caption = NewLabel<TUiURLLabel>(" mailto:someone@example.org ", 10, 60);
  // Exit code 4 stands for a failed open: the record proves the opener ran, yet the link must keep
  // its unvisited colour.
  WriteOpener(4);
  guitest::Click(form->Handle(), caption->Left() + 3, caption->Top() + 3);
  guitest::RunUntilIdle();
  EXPECT_EQ(Recorded(), "mailto:someone@example.org\n");
  EXPECT_FALSE(caption->Visited());
  EXPECT_EQ(caption->Font()->Color(), clHighlight);

  // An empty target does nothing.
  auto* empty = NewLabel<TUiURLLabel>("   ", 10, 110);
  // A fixed size gives the blank label an area that the click at 15,115 is sure to hit.
  empty->SetAutoSize(false);
  empty->SetBounds(10, 110, 40, 16);
  WriteOpener(0);
  guitest::Click(form->Handle(), 15, 115);
  guitest::RunUntilIdle();
  EXPECT_EQ(Recorded(), "");
  EXPECT_FALSE(empty->Visited());
}

TEST_F(UiURLLabelTest, AnHtmPageNobodyOpenedOffersItsPrograms) {
  // A program for HTML pages in a data folder of the test's own; it
  // records its arguments as the opener does.
  const std::string share = dir + "/share";
  std::filesystem::create_directories(share + "/applications");
  std::filesystem::create_directories(dir + "/config");
  {
    std::ofstream entry(share + "/applications/pages.desktop");
    // The entry runs the same recording script, with the extra argument "viewer" to tell this
    // route from a direct call of the opener. %f is replaced by the file.
    entry << "[Desktop Entry]\nType=Application\nName=Pages\nMimeType=text/html;\nExec=" << dir
          << "/xdg-open viewer %f\n";
  }
  {
    // The user's default for the type: first in the offer.
    std::ofstream list(dir + "/config/mimeapps.list");
    list << "[Default Applications]\ntext/html=pages.desktop;\n";
  }
  // Holds only the variables that were set, so the end of the test knows which to restore and
  // which to unset.
  std::map<std::string, std::string> saved;
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
    if (const char* old = std::getenv(v)) saved[v] = old;
  setenv("XDG_DATA_HOME", share.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  // This folder is never created, which keeps system-wide defaults out of the offer.
  setenv("XDG_CONFIG_DIRS", (dir + "/none").c_str(), 1);
  auto* page = NewLabel<TUiURLLabel>("page.htm");
  WriteOpener(4);
  form->Show();
  guitest::RunUntilIdle();
  AnsiString offered;
  guitest::Click(form->Handle(), page->Left() + 3, page->Top() + 3);
  // An open menu runs its own message loop until it is closed, so the step that finds and answers
  // it is queued before the loop below is entered.
  guitest::Then([&] {
    HWND menu = nullptr;
    EnumWindows(
        [&](HWND h, LPARAM) {
          // #32768 is the window class of popup menus. Returning false on a match ends the
          // enumeration.
          if (GetClassName(h) == "#32768" && IsWindowVisible(h)) menu = h;
          return menu == nullptr;
        },
        0);
    if (!menu) return;
    offered = "menu";
    // Down selects the first entry, the user's default, and Return chooses it.
    guitest::Key(menu, VK_DOWN);
    guitest::Key(menu, VK_RETURN);
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(offered, "menu");
  // The program is a separate process, so its record is polled for, up to 200 times 10 ms.
  for (int i = 0; i < 200 && Recorded().find("viewer") == std::string::npos; ++i) guitest::RunFor(10);
  // No such file for the desktop to open: the chosen program is given it.
  EXPECT_EQ(Recorded(), "viewer\npage.htm\n");
  EXPECT_FALSE(page->Visited());
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
    if (saved.count(v)) setenv(v, saved[v].c_str(), 1);
    else unsetenv(v);
  }
  // The subfolders must be gone before TearDown, whose rmdir fails on a folder that is not empty.
  std::filesystem::remove_all(share);
  std::filesystem::remove_all(dir + "/config");
}

}  // namespace
