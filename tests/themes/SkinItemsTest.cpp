// Themed items and their viewers: sizes from the theme's metrics, the order
// of the theme calls a paint makes with the item-info records per state,
// a split item opening on its arrow and running on its button with real
// clicks, font settings and separator sizes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinDefaultTheme.h"
#include "themes/SkinStripesTheme.h"
#include "themes/SkinUtils.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarToolbar.h"

namespace {

// Writes down the painting calls it gets, then paints as Stripes does.
struct Call {
  // The method's name; for PaintItemFrame the caption follows after a space, as in "PaintItemFrame
  // Split", so a list of ops also tells which item was painted.
  std::string op;
  // A copy of the record, so it can be read after the paint that passed it has returned.
  TSkinItemInfo info;
};
// Global because the theme object is made through the registry and the tests hold no pointer to
// it. It keeps growing with every repaint, so a test clears it just before the paint it wants to
// check.
std::vector<Call> g_calls;

class RecordingTheme : public TSkinStripesTheme {
public:
  using TSkinStripesTheme::TSkinStripesTheme;
  // The call is noted before the base paints, here and in the other overrides that go on to the
  // base. Calls that the base makes in turn therefore come later in the list, in the order they
  // were begun.
  void PaintButton(HDC DC, const TRect& R, const TSkinItemInfo& I) override {
    g_calls.push_back({"PaintButton", I});
    TSkinStripesTheme::PaintButton(DC, R, I);
  }
  void PaintItemFrame(HDC DC, const TRect& R, const TSkinItemInfo& I, const AnsiString& C, UINT F,
                      TColor A) override {
    g_calls.push_back({"PaintItemFrame " + std::string(C.c_str()), I});
    TSkinStripesTheme::PaintItemFrame(DC, R, I, C, F, A);
  }
  // Only noted: neither this nor PaintItemPart and PaintImage below hands on to Stripes, so these
  // three leave no pixels.
  void PaintDropDownArrow(HDC, const TRect&, const TSkinItemInfo& I) override {
    g_calls.push_back({"PaintDropDownArrow", I});
  }
  void PaintCheck(HDC DC, const TRect& R, const TSkinItemInfo& I) override {
    // Must stay ahead of the base call: Stripes' check paints its button through PaintButton, and
    // the popup test expects PaintCheck first and PaintButton second.
    g_calls.push_back({"PaintCheck", I});
    TSkinStripesTheme::PaintCheck(DC, R, I);
  }
  void PaintItemPart(HDC, const TRect&, const TSkinItemInfo& I) override { g_calls.push_back({"PaintItemPart", I}); }
  void PaintImage(HDC, const TRect&, const TSkinItemInfo& I, TCustomImageList*, int) override {
    g_calls.push_back({"PaintImage", I});
  }
};

std::vector<std::string> Ops() {
  std::vector<std::string> out;
  for (const Call& c : g_calls) out.push_back(c.op);
  return out;
}

class SkinItemsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
    StartSkinThemes();
    StartSkin();
    // The fixture runs this for each test, while a registration may still be there from an earlier
    // one, so the name is registered only when missing.
    if (!IsThemeRegistered("Recording")) RegisterTheme("Recording", CreateSkinTheme<RecordingTheme>);
    SelectThemeByName("Recording");
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 100, 600, 300);
    // The form is the owner of the dock, as it is of the toolbars and items the helpers make, so
    // deleting the form in TearDown frees them all.
    dock = new TBarDock(form);
    dock->SetPosition(dpTop);
    dock->SetParent(form);
    images = guitest::SolidImageList(form, clRed);
    form->Show();
    guitest::RunUntilIdle();
    // Showing the form may already have painted through the recording theme; a test starts with an
    // empty list.
    g_calls.clear();
  }
  void TearDown() override {
    delete form;
    // Lets messages left over from the destroyed windows run out while the skin is still started.
    guitest::RunUntilIdle();
    EndSkin();
    EndSkinThemes();
    // This setting takes its BOOL in the pointer argument itself, so the cast 1 means TRUE and is
    // never dereferenced.
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  }
  TBarToolbar* Bar() {
    auto* bar = new TBarToolbar(form);
    bar->SetImages(images);
    bar->SetParent(dock);
    return bar;
  }
  // Returns the concrete type so that a test can go on to call setters that TBarCustomItem may not
  // have. The parent may be a toolbar's root item or a submenu.
  template <class T>
  T* Add(TBarCustomItem* parent, const char16_t* caption) {
    auto* i = new T(form);
    i->SetCaption(caption);
    parent->Add(i);
    return i;
  }
  TSize Measured(TBarToolbar* bar, TBarCustomItem* item) {
    // Viewers are laid out from the message loop; without this the bounds could be missing or date
    // from before the last change.
    guitest::RunUntilIdle();
    const TRect r = bar->View()->Find(item)->BoundsRect;
    return TSize{r.Width(), r.Height()};
  }
  // The caption's size in the toolbar's font.
  TSize TextSize(TBarToolbar* bar, const AnsiString& s) {
    TBitmap b;
    b.Canvas()->Font()->Assign(bar->View()->GetFont());
    TRect m{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only stretches m to the text, so the bitmap needs no size of
    // its own.
    DrawText(b.Canvas()->Handle(), s.c_str(), static_cast<int>(s.size()), &m, DT_CALCRECT);
    return TSize{m.Width(), m.Height()};
  }
  TForm* form = nullptr;
  TBarDock* dock = nullptr;
  TImageList* images = nullptr;
};

// Items on a toolbar are 6 + text + 4 wide and 6 + text high, before images, arrows and minimums.
// A 16-pixel image on the left adds 16 + 1 to the width and asks for a height of at least 22.
TEST_F(SkinItemsTest, ToolbarSizesFollowTheThemeMetrics) {
  TBarToolbar* bar = Bar();
  auto* text = Add<TSkinItem>(bar->Items(), u"Text");
  auto* left = Add<TSkinItem>(bar->Items(), u"Left");
  left->SetImageIndex(0);
  left->SetDisplayMode(nbdmImageAndText);
  auto* top = Add<TSkinItem>(bar->Items(), u"Top");
  top->SetImageIndex(0);
  top->SetLayout(TSkinItemLayout::sklGlyphTop);
  top->SetDisplayMode(nbdmImageAndText);
  auto* split = Add<TSkinSubmenuItem>(bar->Items(), u"Split");
  split->SetDropdownCombo(true);
  auto* arrow = Add<TSkinSubmenuItem>(bar->Items(), u"Arrow");
  arrow->SetOptions(arrow->Options() + boDropdownArrow);
  auto* wide = Add<TSkinItem>(bar->Items(), u"W");
  // Both minimums lie well above what a one-letter caption needs, so the measured size must be
  // exactly 90 x 40.
  wide->SetMinWidth(90);
  wide->SetMinHeight(40);
  TSkinTheme* t = CurrentTheme;
  struct Case {
    TBarCustomItem* item;
    const char* caption;
    int extraW;  // beyond 6 + text + 4
    int minH;    // the height is 6 + text, at least this
  };
  // Only the height of this is used: a line is equally high whatever its letters, so one caption
  // serves for all the cases.
  const TSize textSize = TextSize(bar, "Text");
  const Case cases[] = {
      {text, "Text", 0, 0},
      {left, "Left", 16 + 1, 16 + 6},
      {split, "Split", t->GetIntegerMetrics(10), 0},
      {arrow, "Arrow", t->GetIntegerMetrics(20), 0},
  };
  for (const Case& c : cases) {
    const TSize s = TextSize(bar, c.caption);
    const TSize m = Measured(bar, c.item);
    EXPECT_EQ(m.cx, 6 + s.cx + 4 + c.extraW) << c.caption;
    EXPECT_EQ(m.cy, std::max(6 + textSize.cy, c.minH)) << c.caption;
  }
  const TSize topSize = Measured(bar, top);
  // With the glyph on top the image and the caption share the width, so the wider one counts (at
  // least 16 + 7 = 23), while their heights add up.
  EXPECT_EQ(topSize.cx, std::max(6 + TextSize(bar, "Top").cx + 4, 16 + 7));
  EXPECT_EQ(topSize.cy, 6 + textSize.cy + 16);
  const TSize w = Measured(bar, wide);
  EXPECT_EQ(w.cx, 90);
  EXPECT_EQ(w.cy, 40);
  // Stripes' split part is 12 wide, the default theme's 11.
  EXPECT_EQ(t->GetIntegerMetrics(10), 12);
}

TEST_F(SkinItemsTest, PopupSizeAndMargin) {
  TBarToolbar* bar = Bar();
  auto* menu = Add<TSkinSubmenuItem>(bar->Items(), u"Menu");
  auto* plain = Add<TSkinItem>(menu, u"Plain");
  plain->SetShortCut(ShortCut('K', {TShiftStateE::ssCtrl}));
  guitest::RunUntilIdle();
  TBarItemViewer* v = bar->View()->Find(menu);
  const TRect r = v->BoundsRect;
  TSize measured{};
  int margin = 0;
  guitest::Click(bar->Handle(), r.Left + 3, r.Top + 3);
  // An open menu runs its own loop, so the popup can only be examined by a step queued to run
  // inside it. The results are copied to locals, because the viewer belongs to a popup that is
  // about to close.
  guitest::Then([&] {
    TBarView* popup = bar->View()->OpenViewerView;
    if (!popup) return;
    TBarItemViewer* pv = popup->Find(plain);
    measured = TSize{pv->BoundsRect.Width(), pv->BoundsRect.Height()};
    margin = GetPopupMargin(pv);
    guitest::Key(popup->Window()->Handle(), VK_ESCAPE);
    // The first Escape goes to the popup, this one to the toolbar, so that the menu loop ends and
    // RunUntilIdle can return.
    guitest::Key(bar->Handle(), VK_ESCAPE);
  });
  guitest::RunUntilIdle();
  // No image: 16 high at the least, plus margin set 2 (2 and 2).
  TBitmap b;
  b.Canvas()->Font()->Assign(bar->View()->GetFont());
  TEXTMETRIC tm{};
  GetTextMetrics(b.Canvas()->Handle(), &tm);
  // With a text height of 13 and no leading this is max(13, 16) + 4 = 20, and the margin below is
  // 20 x max(17, 20) / 20 = 20. A text height of 20 gives 24 for both.
  const int h = std::max(tm.tmHeight + static_cast<int>(tm.tmExternalLeading), 16) + 4;
  EXPECT_EQ(measured.cy, h);
  // (W + V) x max(text + lead + V, H + V) div (H + V) with a 16 x 16 list.
  EXPECT_EQ(margin, 20 * std::max(tm.tmHeight + static_cast<int>(tm.tmExternalLeading) + 4, 20) / 20);
  EXPECT_GT(measured.cx, margin + TextSize(bar, "Plain").cx);
}

TEST_F(SkinItemsTest, PaintCallsInOrderWithTheirRecords) {
  TBarToolbar* bar = Bar();
  auto* split = Add<TSkinSubmenuItem>(bar->Items(), u"Split");
  split->SetDropdownCombo(true);
  split->SetImageIndex(0);
  split->SetDisplayMode(nbdmImageAndText);
  guitest::RunUntilIdle();
  TBarItemViewer* v = bar->View()->Find(split);
  TBitmap b;
  b.SetSize(100, 40);
  // Moved to the origin, since the item is painted into a bitmap and not at its place in the
  // toolbar.
  const TRect r{0, 0, v->BoundsRect.Width(), v->BoundsRect.Height()};

  // Hot: the button part, the arrow part (finished with its arrow), the
  // caption, the image.
  g_calls.clear();
  v->Paint(b.Canvas(), r, true, false, false);
  // An ASSERT, because the lines below index into the list and need these entries to exist.
  ASSERT_EQ(Ops(), (std::vector<std::string>{"PaintButton", "PaintButton", "PaintDropDownArrow",
                                             "PaintItemFrame Split", "PaintImage"}));
  // The part numbers seen in this test: 2 for the button half of a split item, 3 for its arrow
  // half, 1 for an item painted in one piece.
  EXPECT_EQ(g_calls[0].info.ComboPart, 2);
  EXPECT_EQ(g_calls[0].info.HoverKind, 2);
  // Masked, so that other option bits may be set without failing the test.
  EXPECT_EQ(g_calls[0].info.ItemOptions & (sioToolbarStyle | sioHasSubmenu | sioSplit),
            sioToolbarStyle | sioHasSubmenu | sioSplit);
  EXPECT_EQ(g_calls[0].info.ViewType, svtToolbar);
  EXPECT_TRUE(g_calls[0].info.ImageShown);
  EXPECT_EQ(g_calls[1].info.ComboPart, 3);
  EXPECT_FALSE(g_calls[1].info.Pushed);
  // Pushed outside the button part: the arrow alone is pushed.
  g_calls.clear();
  // Paint is called directly with no mouse press before it, so the view's state is set by hand to
  // stand for a press outside the button part.
  bar->View()->Captured = false;
  v->Paint(b.Canvas(), r, true, true, false);
  EXPECT_FALSE(g_calls[0].info.Pushed);
  EXPECT_TRUE(g_calls[1].info.Pushed);
  // Checked and disabled: Selected in the button's record, not the arrow's.
  split->SetChecked(true);
  split->SetEnabled(false);
  g_calls.clear();
  v->Paint(b.Canvas(), r, true, false, false);
  EXPECT_TRUE(g_calls[0].info.Selected);
  EXPECT_FALSE(g_calls[1].info.Selected);
  EXPECT_FALSE(g_calls[0].info.Enabled);
  // Hovering a disabled item still counts, but as kind 1, where the enabled item above gave 2.
  EXPECT_EQ(g_calls[0].info.HoverKind, 1);

  // A drop-down item: the button, then the arrow through PaintDropDownArrow.
  auto* drop = Add<TSkinSubmenuItem>(bar->Items(), u"Drop");
  drop->SetOptions(drop->Options() + boDropdownArrow);
  // The item was only just added; its viewer must exist before Find is asked for it below.
  guitest::RunUntilIdle();
  g_calls.clear();
  bar->View()->Find(drop)->Paint(b.Canvas(), r, false, false, false);
  ASSERT_EQ(Ops(), (std::vector<std::string>{"PaintButton", "PaintDropDownArrow", "PaintItemFrame Drop"}));
  EXPECT_EQ(g_calls[0].info.ComboPart, 1);

  // A checked popup item without image: the check, the caption, the mark.
  auto* menu = Add<TSkinSubmenuItem>(bar->Items(), u"Menu");
  auto* check = Add<TSkinItem>(menu, u"Check");
  check->SetChecked(true);
  check->SetRadioItem(true);
  guitest::RunUntilIdle();
  const TRect mr = bar->View()->Find(menu)->BoundsRect;
  std::vector<std::string> popupOps;
  TSkinItemInfo part;
  guitest::Click(bar->Handle(), mr.Left + 3, mr.Top + 3);
  guitest::Then([&] {
    TBarView* popup = bar->View()->OpenViewerView;
    if (!popup) return;
    TBarItemViewer* pv = popup->Find(check);
    // Opening the popup has painted its items through the same theme; those calls must not mix
    // with the single paint that follows.
    g_calls.clear();
    pv->Paint(b.Canvas(), TRect{0, 0, pv->BoundsRect.Width(), pv->BoundsRect.Height()}, false, false, false);
    popupOps = Ops();
    // Taken now, as closing the menu can cause more paints. The last call is the mark, whose
    // record is checked after the loop.
    if (!g_calls.empty()) part = g_calls.back().info;
    guitest::Key(popup->Window()->Handle(), VK_ESCAPE);
    guitest::Key(bar->Handle(), VK_ESCAPE);
  });
  guitest::RunUntilIdle();
  // The checked item's column is a button painted by the theme's check.
  ASSERT_EQ(popupOps,
            (std::vector<std::string>{"PaintCheck", "PaintButton", "PaintItemFrame Check", "PaintItemPart"}));
  EXPECT_EQ(part.ItemOptions & sioRadio, sioRadio);
  // The same item class drops the toolbar style in a popup, and its record then carries the
  // margin's width instead.
  EXPECT_EQ(part.ItemOptions & sioToolbarStyle, 0);
  EXPECT_GT(part.PopupMargin, 0);
}

TEST_F(SkinItemsTest, SplitItemOpensOnItsArrowAndRunsOnItsButton) {
  TBarToolbar* bar = Bar();
  auto* split = Add<TSkinSubmenuItem>(bar->Items(), u"Split");
  split->SetDropdownCombo(true);
  Add<TSkinItem>(split, u"Sub");
  int clicks = 0;
  struct Counter {
    int* n;
    void Run(TObject*) { ++*n; }
  } counter{&clicks};
  // The handler is bound to the address of a local, so counter has to live until the last click
  // has been handled.
  split->OnClick = MakeMethod<&Counter::Run>(&counter);
  guitest::RunUntilIdle();
  const TRect r = bar->View()->Find(split)->BoundsRect;
  // The middle of the arrow part: with a part 12 wide, 6 pixels in from the item's right edge.
  const int arrowX = r.Right - CurrentTheme->GetIntegerMetrics(10) / 2;
  // The point is relative to the item. In an item 60 wide with a 12-pixel arrow, x = 47 is the
  // last column of the button and x = 48 the first of the arrow.
  EXPECT_TRUE(bar->View()->Find(split)->IsPtInButtonPart(r.Width() - CurrentTheme->GetIntegerMetrics(10) - 1, 0));
  EXPECT_FALSE(bar->View()->Find(split)->IsPtInButtonPart(r.Width() - CurrentTheme->GetIntegerMetrics(10), 0));

  bool opened = false;
  guitest::Click(bar->Handle(), arrowX, r.Top + r.Height() / 2);
  guitest::Then([&] {
    // Read inside the menu loop; once the Escapes below are handled the window is gone.
    opened = bar->View()->OpenViewerWindow != nullptr;
    if (bar->View()->OpenViewerView) guitest::Key(bar->View()->OpenViewerView->Window()->Handle(), VK_ESCAPE);
    guitest::Key(bar->Handle(), VK_ESCAPE);
  });
  guitest::RunUntilIdle();
  EXPECT_TRUE(opened);
  EXPECT_EQ(clicks, 0);

  guitest::Click(bar->Handle(), r.Left + 4, r.Top + r.Height() / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(bar->View()->OpenViewerWindow, nullptr);
}

TEST_F(SkinItemsTest, FontSettingsAndSeparatorSize) {
  struct Case {
    int points, pct, expected;
  };
  // The percentage scales the point size, rounded to the nearest: 9 x 125 / 100 = 11.25 gives 11,
  // and 10 x 55 / 100 = 5.5 goes up to 6.
  for (const Case c : {Case{8, 150, 12}, Case{9, 125, 11}, Case{10, 100, 10}, Case{10, 55, 6}}) {
    TFont f;
    f.SetSize(c.points);
    TFontSettings s;
    s.SetSize(c.pct);
    s.Apply(&f);
    EXPECT_EQ(f.Size(), c.expected) << c.points << " " << c.pct;
  }
  TFontSettings s;
  int changes = 0;
  s.OnChange = [&](TObject*) { ++changes; };
  s.SetBold(TTriState::tsTrue);
  s.SetItalic(TTriState::tsFalse);
  s.SetBold(TTriState::tsTrue);  // unchanged
  EXPECT_EQ(changes, 2);
  TFont f;
  // Starts with the opposite of what the settings ask, so that both directions show: tsTrue has to
  // add bold and tsFalse has to take italic away.
  f.SetStyle({fsItalic});
  s.Apply(&f);
  EXPECT_TRUE(f.Style().Contains(fsBold));
  EXPECT_FALSE(f.Style().Contains(fsItalic));
  LOGFONT lf{};
  // A negative lfHeight gives the character height. Scaling must keep the sign: -12 x 150 / 100 =
  // -18.
  lf.lfHeight = -12;
  lf.lfItalic = 1;
  s.SetSize(150);
  s.Apply(lf);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfHeight, -18);
  TFontSettings same;
  same.Assign(&s);
  // SetSize(150) above also reported a change, so the count starts afresh before the assignment
  // that should report none.
  changes = 0;
  s.Assign(&same);  // nothing differs
  EXPECT_EQ(changes, 0);

  TSkinSeparatorItem sep(nullptr);
  sep.SetSize(-5);
  EXPECT_EQ(sep.Size(), -1);
  sep.SetSize(7);
  EXPECT_EQ(sep.Size(), 7);
}

TEST_F(SkinItemsTest, SeparatorsMeasureByTheTheme) {
  TBarToolbar* bar = Bar();
  Add<TSkinItem>(bar->Items(), u"A");
  auto* sep = Add<TSkinSeparatorItem>(bar->Items(), u"");
  Add<TSkinItem>(bar->Items(), u"B");
  // No size has been set on the separator yet, so the theme's metric decides; the size of 11 set
  // next replaces it.
  EXPECT_EQ(Measured(bar, sep).cx, CurrentTheme->GetIntegerMetrics(50));
  sep->SetSize(11);
  EXPECT_EQ(Measured(bar, sep).cx, 11);
  // Painted as a vertical line in the disabled-text colour.
  TBitmap b;
  b.SetSize(20, 20);
  // A ground colour the separator does not use, so that pixels it leaves alone can be told from
  // painted ones.
  SkinUtils::FillRectEx(b.Canvas()->Handle(), TRect{0, 0, 20, 20}, clLime);
  bar->View()->Find(sep)->Paint(b.Canvas(), TRect{0, 0, 11, 20}, false, false, false);
  auto* theme = dynamic_cast<TSkinStripesTheme*>(CurrentTheme);
  ASSERT_NE(theme, nullptr);
  // In a width of 11 the line stands in the middle column, 11 / 2 = 5; column 4 beside it must
  // still be lime.
  EXPECT_EQ(GetPixel(b.Canvas()->Handle(), 5, 10), static_cast<COLORREF>(ColorToRGB(theme->DisabledTextColor())));
  EXPECT_EQ(GetPixel(b.Canvas()->Handle(), 4, 10), static_cast<COLORREF>(ColorToRGB(clLime)));
}

TEST_F(SkinItemsTest, ThemedToolbarViewTypesColoursAndStripes) {
  auto* sdock = new TSkinDock(form);
  sdock->SetPosition(dpTop);
  sdock->SetParent(form);
  auto* bar = new TSkinToolbar(form);
  EXPECT_EQ(bar->ViewType(), svtToolbar | svtResizable | svtOpaque);  // neither docked nor floating
  // The later row for this toolbar and row 0 for the other put it below the dock's top, which the
  // stripe check needs.
  bar->SetDockRow(1);
  bar->SetParent(sdock);
  auto* first = new TSkinToolbar(form);
  first->SetDockRow(0);
  Add<TSkinItem>(first->Items(), u"First");
  first->SetParent(sdock);
  Add<TSkinItem>(bar->Items(), u"Item");
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->ViewType(), svtToolbar | svtResizable);
  EXPECT_EQ(GetWinViewType(bar->Handle()), bar->ViewType());
  EXPECT_EQ(GetWinViewType(sdock->Handle()), svtDock);
  bar->SetItemTransparency(TSkinItemTransparency::itDisable);
  // Docked, the toolbar had lost svtOpaque; itDisable brings the bit back, and itAuto below
  // returns the choice to the toolbar.
  EXPECT_EQ(bar->ViewType() & svtOpaque, svtOpaque);
  bar->SetItemTransparency(TSkinItemTransparency::itAuto);

  // Stripes every five rows from the dock's top, in the second row too.
  SelectThemeByName("Stripes");
  guitest::RunUntilIdle();
  const guitest::Pixels px = guitest::ClientPixels(bar->Handle());
  TPoint mine{0, 0}, dockOrigin{0, 0};
  ClientToScreen(bar->Handle(), &mine);
  ClientToScreen(sdock->Handle(), &dockOrigin);
  // Client row y of the toolbar is row y + offset of the dock. With an offset of 26 the first dark
  // row would be y = 4, as 4 + 26 = 30 divides by 5.
  const int offset = mine.Y - dockOrigin.Y;
  ASSERT_GT(offset, 0);
  const TColor face = ColorToRGB(clBtnFace);
  const COLORREF dark = static_cast<COLORREF>(ColorToRGB(SkinUtils::AddToColor(face, -16)));
  int darkRows = 0, wrongRows = 0;
  const int x = px.width - 2;  // right of the items
  for (int y = 0; y < px.height; ++y) {
    const bool isDark = px.At(x, y) == dark;
    const bool shouldBe = (y + offset) % 5 == 0;
    if (isDark) ++darkRows;
    // Counts a missing stripe as well as one in the wrong place.
    if (isDark != shouldBe) ++wrongRows;
  }
  // Guards the next check, which would also pass if the loop had seen no rows at all.
  EXPECT_GT(darkRows, 0);
  EXPECT_EQ(wrongRows, 0) << "offset " << offset;

  // A colour set in code ends the theme's colour; it stays over a switch.
  EXPECT_TRUE(bar->UseThemeColor());
  bar->SetColor(clRed);
  EXPECT_FALSE(bar->UseThemeColor());
  SelectThemeByName("Default");
  EXPECT_EQ(bar->Color(), clRed);
  // Handing the colour back takes it from the theme current now, Default, and not from the one
  // that was active when red was set.
  bar->SetUseThemeColor(true);
  EXPECT_EQ(bar->Color(), CurrentTheme->GetViewColor(bar->ViewType()));
  EXPECT_TRUE(sdock->UseThemeColor());
}

// Each axis snaps by itself. At x = 697 a width of 300 ends at 997, 3 short of 1000, so x becomes
// 700; at y = 597 a height of 100 ends at 697, so y becomes 600. The gap must be less than the
// distance: ending at 992 leaves exactly 8 and nothing moves.
TEST(SkinSnapTest, MovesSnapFlushResizesNever) {
  const TRect work{0, 0, 1000, 700};
  struct Case {
    TPoint pos;
    // A size that differs from old marks a resize, and the position is then left as it is.
    TSize size, old;
    int distance;
    TPoint expected;
  };
  const Case cases[] = {
      {{697, 300}, {300, 100}, {300, 100}, 8, {700, 300}},  // 3 from the right: flush
      {{600, 300}, {300, 100}, {300, 100}, 8, {600, 300}},  // far from every edge
      {{3, 597}, {300, 100}, {300, 100}, 8, {0, 600}},      // left and bottom
      {{-5, -7}, {300, 100}, {300, 100}, 8, {0, 0}},        // beyond the edge, within reach
      {{692, 300}, {300, 100}, {300, 100}, 8, {692, 300}},  // 8 away: not within
      {{697, 300}, {303, 100}, {300, 100}, 8, {697, 300}},  // a resize never snaps
      {{697, 300}, {300, 100}, {300, 100}, 0, {697, 300}},  // no distance
      {{4, 300}, {995, 100}, {995, 100}, 8, {0, 300}},      // both sides near: left wins
  };
  for (const Case& c : cases) {
    // In the last case the window spans 4 to 999, so the right gap of 1 is smaller than the left
    // gap of 4, yet the left edge is the one that snaps.
    const TPoint p = SnapToWorkArea(work, c.pos, c.size, c.old, c.distance);
    EXPECT_EQ(p.X, c.expected.X) << c.pos.X << "," << c.pos.Y;
    EXPECT_EQ(p.Y, c.expected.Y) << c.pos.X << "," << c.pos.Y;
  }
}

}  // namespace
