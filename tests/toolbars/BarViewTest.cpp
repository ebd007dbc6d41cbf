// Viewers and views: measuring, the layout, reactions to item changes,
// selection and keys, and the classic look in pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarItem.h"

namespace {

class GroupItem : public TBarCustomItem {
public:
  explicit GroupItem(TComponent* owner) : TBarCustomItem(owner) { SetItemStyle(ItemStyle() + isEmbeddedGroup); }
};

class RightItem : public TBarCustomItem {
public:
  explicit RightItem(TComponent* owner) : TBarCustomItem(owner) { SetItemStyle(ItemStyle() + isRightAlign); }
};

class SubmenuItem : public TBarCustomItem {
public:
  explicit SubmenuItem(TComponent* owner, bool split = false) : TBarCustomItem(owner) {
    SetItemStyle(ItemStyle() + isSubmenu + (split ? TBarItemStyle{isSplitButton} : TBarItemStyle{}));
  }
};

class ViewTest : public ::testing::Test {
protected:
  TComponent owner{nullptr};
  TBarRootItem* root = nullptr;
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  TCanvas canvas;
  std::vector<std::unique_ptr<TBarView>> views;

  void SetUp() override {
    root = new TBarRootItem(&owner);
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(400, 300);
    SelectObject(dc, bmp);
    canvas.SetHandle(dc);
    canvas.SetFont(BarMenuFont());
  }
  void TearDown() override {
    views.clear();
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  TBarView* NewView(bool toolbar, TBarCustomItem* parent = nullptr) {
    views.push_back(std::make_unique<TBarView>(nullptr, nullptr, parent ? parent : root, nullptr, toolbar, false,
                                               true));
    return views.back().get();
  }
  template <typename T = TBarCustomItem, typename... A>
  T* Add(TBarCustomItem* parent, const char16_t* caption, A... args) {
    auto* i = new T(&owner, args...);
    i->SetCaption(caption);
    parent->Add(i);
    return i;
  }
  TEXTMETRIC Metrics() {
    TEXTMETRIC tm;
    GetTextMetrics(canvas.Handle(), &tm);
    return tm;
  }
  int TextW(const WideString& s) { return GetTextWidthW(canvas.Handle(), s, true); }
  TSize Measure(TBarItemViewer* v) {
    int w = 0, h = 0;
    v->CalcSize(&canvas, w, h);
    return TSize{w, h};
  }
};

std::unique_ptr<TImageList> Images(int w, int h, int count) {
  auto list = std::make_unique<TImageList>(nullptr);
  list->SetSize(w, h);
  TBitmap b;
  b.SetSize(w * count, h);
  list->Add(&b, nullptr);
  return list;
}

}  // namespace

TEST_F(ViewTest, ButtonsAndMenuItemsMeasureByTheirParts) {
  auto images = Images(16, 15, 4);
  TBarCustomItem* plain = Add(root, u"&Open");
  TBarCustomItem* withImage = Add(root, u"Save");
  withImage->SetImages(images.get());
  withImage->SetImageIndex(1);
  withImage->SetDisplayMode(nbdmImageAndText);
  TBarCustomItem* above = Add(root, u"Find");
  above->SetImages(images.get());
  above->SetImageIndex(2);
  above->SetOptions({boImageAboveCaption});
  auto* split = Add<SubmenuItem>(root, u"Undo", true);
  auto* drop = Add<SubmenuItem>(root, u"New");
  drop->SetOptions({boDropdownArrow});
  TBarCustomItem* shortcut = Add(root, u"Close");
  shortcut->SetShortCut(::ShortCut(VK_F4, {TShiftStateE::ssCtrl}));

  const TEXTMETRIC tm = Metrics();
  TBarView* bar = NewView(true);
  // Toolbar buttons: 6 + 6 padding around the caption.
  EXPECT_EQ(Measure(bar->Find(plain)), (TSize{6 + TextW(u"Open") + 6, 6 + tm.tmHeight}));
  EXPECT_EQ(Measure(bar->Find(withImage)),
            (TSize{6 + TextW(u"Save") + 6 + 17, std::max(6 + tm.tmHeight, 15 + 6)}));
  EXPECT_EQ(Measure(bar->Find(above)),
            (TSize{std::max(6 + TextW(u"Find") + 6, 16 + 7), 6 + tm.tmHeight + 15}));
  EXPECT_EQ(Measure(bar->Find(split)).cx, 6 + TextW(u"Undo") + 6 + 11);
  EXPECT_EQ(Measure(bar->Find(drop)).cx, 6 + TextW(u"New") + 6 + 8);

  // Menu items: the image column is as wide as an item is high without images.
  TBarView* menu = NewView(false);
  const int h = tm.tmHeight + tm.tmExternalLeading + 4;
  EXPECT_EQ(Measure(menu->Find(plain)), (TSize{TextW(u"Open") + h + 6 + h, h}));
  const int sc = GetTextWidthA(canvas.Handle(), "Ctrl+F4", true);
  EXPECT_EQ(Measure(menu->Find(shortcut)), (TSize{TextW(u"Close") + h + 6 + sc + h - 6 + h, h}));
  // With submenu images the column follows the image's proportions.
  root->SetSubMenuImages(images.get());
  const int ih = std::max(h, 15 + 3);
  EXPECT_EQ(Measure(menu->Find(plain)), (TSize{TextW(u"Open") + MulDiv(19, ih, 18) + 6 + ih, ih}));
  root->SetSubMenuImages(nullptr);

  // A vertical toolbar turns the caption: its length runs downward.
  bar->SetOrientation(bvoVertical);
  const TSize turned = Measure(bar->Find(plain));
  EXPECT_EQ(turned.cy, 6 + TextW(u"Open") + 6);
  EXPECT_GT(turned.cy, turned.cx);
  // Separators: 6 by 6 in toolbars, two thirds of a line in menus.
  TBarSeparatorItem* sep = Add<TBarSeparatorItem>(root, u"");
  bar->SetOrientation(bvoHorizontal);
  EXPECT_EQ(Measure(bar->Find(sep)), (TSize{6, 6}));
  EXPECT_EQ(Measure(menu->Find(sep)), (TSize{0, DivRoundUp(tm.tmHeight * 2, 3)}));
}

TEST_F(ViewTest, SeparatorsCollapseAndAnEmptyViewKeepsASize) {
  TBarView* bar = NewView(true);
  EXPECT_EQ(bar->UpdatePositions(), (TPoint{23, 22}));
  TBarSeparatorItem* s0 = Add<TBarSeparatorItem>(root, u"");
  TBarCustomItem* a = Add(root, u"A");
  TBarSeparatorItem* s1 = Add<TBarSeparatorItem>(root, u"");
  TBarCustomItem* hidden = Add(root, u"H");
  hidden->SetVisible(false);
  TBarSeparatorItem* s2 = Add<TBarSeparatorItem>(root, u"");
  TBarCustomItem* b = Add(root, u"B");
  TBarSeparatorItem* s3 = Add<TBarSeparatorItem>(root, u"");
  bar->ValidatePositions();
  // First and last separators go; a hidden item does not break the run.
  EXPECT_FALSE(bar->Find(s0)->Show);
  EXPECT_TRUE(bar->Find(s1)->Show);
  EXPECT_FALSE(bar->Find(s2)->Show);
  EXPECT_FALSE(bar->Find(s3)->Show);
  EXPECT_FALSE(bar->Find(hidden)->Show);
  const TRect ra = bar->Find(a)->BoundsRect, rs = bar->Find(s1)->BoundsRect, rb = bar->Find(b)->BoundsRect;
  EXPECT_EQ(ra.Left, 0);
  EXPECT_EQ(rs.Left, ra.Right);
  EXPECT_EQ(rb.Left, rs.Right);
  // The separator takes the line's height, the buttons are centred in it.
  EXPECT_EQ(rs.Height(), ra.Height());
  // A view of separators only is as small as an empty one.
  a->SetVisible(false);
  b->SetVisible(false);
  EXPECT_EQ(bar->UpdatePositions(), (TPoint{23, 22}));
}

TEST_F(ViewTest, WrappingBreaksLinesAndTurnsSeparatorsIntoBands) {
  std::vector<TBarCustomItem*> items;
  for (int i = 0; i < 3; ++i) items.push_back(Add(root, u"Button"));
  TBarSeparatorItem* sep = Add<TBarSeparatorItem>(root, u"");
  for (int i = 0; i < 3; ++i) items.push_back(Add(root, u"Button"));
  TBarView* bar = NewView(true);
  const TSize one = Measure(bar->Find(items[0]));
  // Room for three and a half buttons: the separator becomes a band.
  bar->WrapOffset = one.cx * 3 + one.cx / 2;
  const TPoint size = bar->UpdatePositions();
  TBarItemViewer* sv = bar->Find(sep);
  EXPECT_TRUE(sv->LineSep);
  EXPECT_EQ(sv->BoundsRect.Top, one.cy);
  EXPECT_EQ(sv->BoundsRect.Height(), 6);
  EXPECT_EQ(sv->BoundsRect.Width(), size.X);  // across the whole toolbar
  EXPECT_EQ(bar->Find(items[3])->BoundsRect.Left, 0);
  EXPECT_EQ(bar->Find(items[3])->BoundsRect.Top, one.cy + 6);
  EXPECT_EQ(size.Y, 2 * one.cy + 6);

  // Without separators a button that does not fit starts the next line; a
  // right-aligned one moves to the end of its line.
  sep->SetVisible(false);
  items[5]->SetVisible(false);
  bar->WrapOffset = one.cx * 2 + one.cx / 2;
  auto* right = Add<RightItem>(root, u"R");
  bar->UpdatePositions();
  EXPECT_EQ(bar->Find(items[2])->BoundsRect.Top, one.cy);
  EXPECT_EQ(bar->Find(items[2])->BoundsRect.Left, 0);
  const TRect rr = bar->Find(right)->BoundsRect;
  EXPECT_EQ(rr.Top, 2 * one.cy);
  EXPECT_GT(rr.Left, 0);
  EXPECT_EQ(rr.Right, bar->WrapOffset);
}

namespace {
class ChevronView : public TBarView {
public:
  using TBarView::TBarView;
  TBarCustomItem* chevron = nullptr;
  TBarCustomItem* GetChevronItem() override { return chevron; }
};
}  // namespace

TEST_F(ViewTest, TheChevronHidesTheLowestPriorityFirst) {
  TBarCustomItem* chevron = new TBarCustomItem(&owner);
  std::vector<TBarCustomItem*> items;
  for (int i = 0; i < 4; ++i) items.push_back(Add(root, u"Item"));
  auto view = std::make_unique<ChevronView>(nullptr, nullptr, root, nullptr, true, false, true);
  view->chevron = chevron;
  view->NewViewersGetHighestPriority = false;
  view->RecreateAllViewers();
  const TSize one = Measure(view->Find(items[0]));
  view->ChevronSize = 12;
  view->ChevronOffset = one.cx * 3;  // three do not fit beside the chevron
  view->UpdatePositions();
  // The priority list is in insertion order: the last item goes first.
  EXPECT_TRUE(view->Find(items[3])->OffEdge);
  EXPECT_TRUE(view->Find(items[2])->OffEdge);
  EXPECT_TRUE(view->Find(items[1])->Show);
  EXPECT_TRUE(chevron->Enabled());
  TBarItemViewer* cv = view->Find(chevron);
  EXPECT_TRUE(cv->Show);
  EXPECT_EQ(cv->BoundsRect.Right, view->ChevronOffset);
  // Executing a hidden item gives it priority: it comes back.
  view->GivePriority(view->Find(items[3]));
  view->UpdatePositions();
  EXPECT_TRUE(view->Find(items[3])->Show);
  EXPECT_TRUE(view->Find(items[1])->OffEdge);
  // A limit below one item keeps one.
  view->ChevronOffset = 5;
  view->UpdatePositions();
  int shown = 0;
  for (TBarCustomItem* i : items) shown += view->Find(i)->Show ? 1 : 0;
  EXPECT_EQ(shown, 1);
  view.reset();
  delete chevron;
}

TEST_F(ViewTest, ViewersFollowInsertionsDeletionsMovesAndLinks) {
  TBarCustomItem* a = Add(root, u"A");
  TBarCustomItem* c = Add(root, u"C");
  TBarView* view = NewView(false);
  auto items = [&] {
    std::vector<TBarCustomItem*> v;
    for (int i = 0; i < view->ViewerCount(); ++i) v.push_back(view->Viewers(i)->Item());
    return v;
  };
  auto* b = new TBarCustomItem(&owner);
  root->Insert(1, b);
  EXPECT_EQ(items(), (std::vector<TBarCustomItem*>{a, b, c}));
  root->Move(0, 2);
  EXPECT_EQ(items(), (std::vector<TBarCustomItem*>{b, c, a}));
  root->Remove(c);
  EXPECT_EQ(items(), (std::vector<TBarCustomItem*>{b, a}));
  EXPECT_THROW(view->Find(c), EBarItemError);
  try {
    view->Find(c);
  } catch (const EBarItemError& e) {
    EXPECT_EQ(e.Message(), "An item viewer associated the specified item could not be found");
  }
  delete c;
  // A group is shown expanded; a group shown twice gets a relayed insertion
  // in each of its expansions, before the next sibling.
  auto* group = new GroupItem(&owner);
  TBarCustomItem* g1 = Add(group, u"G1");
  TBarCustomItem* g3 = Add(group, u"G3");
  auto* twice = new GroupItem(&owner);
  twice->SetLinkSubitems(group);
  root->Add(group);
  root->Add(twice);
  EXPECT_EQ(items(), (std::vector<TBarCustomItem*>{b, a, group, g1, g3, twice, g1, g3}));
  auto* g2 = new TBarCustomItem(&owner);
  group->Insert(1, g2);
  EXPECT_EQ(items(), (std::vector<TBarCustomItem*>{b, a, group, g1, g2, g3, twice, g1, g2, g3}));
  EXPECT_EQ(view->Viewers(4)->GroupLevel(), 1);
  group->Remove(g2);
  EXPECT_EQ(items(), (std::vector<TBarCustomItem*>{b, a, group, g1, g3, twice, g1, g3}));
  delete g2;
  // Relinking the view's item shows the new source.
  auto* other = new TBarCustomItem(&owner);
  TBarCustomItem* o1 = Add(other, u"O1");
  root->SetLinkSubitems(other);
  EXPECT_EQ(items(), (std::vector<TBarCustomItem*>{o1}));
  delete other;  // the link goes with it
  EXPECT_EQ(items(), (std::vector<TBarCustomItem*>{b, a, group, g1, g3, twice, g1, g3}));
}

namespace {
class LateViewerItem : public TBarCustomItem {
public:
  using TBarCustomItem::TBarCustomItem;
  bool asSeparator = false;
  TBarItemViewerClass GetViewerClass() override {
    return asSeparator ? ViewerClassOf<TBarSeparatorItemViewer>() : ViewerClassOf<TBarItemViewer>();
  }
};
}  // namespace

TEST_F(ViewTest, GroupsDeeperThanTenAreNotShownAndViewersCanBeRecreated) {
  TBarCustomItem* parent = root;
  for (int level = 0; level < 13; ++level) {
    auto* g = new GroupItem(&owner);
    parent->Add(g);
    parent = g;
  }
  TBarView* view = NewView(false);
  EXPECT_EQ(view->ViewerCount(), 11);  // levels 0..10
  EXPECT_EQ(view->Viewers(10)->GroupLevel(), 10);

  auto* late = new LateViewerItem(&owner);
  root->Add(late);
  TBarItemViewer* before = view->Find(late);
  EXPECT_EQ(dynamic_cast<TBarSeparatorItemViewer*>(before), nullptr);
  late->asSeparator = true;
  root->Notify(chRecreateViewers, -1, late);
  EXPECT_NE(dynamic_cast<TBarSeparatorItemViewer*>(view->Find(late)), nullptr);
  // Group members enter the priority list too; the new viewer takes the
  // old one's place there.
  EXPECT_EQ(view->PriorityList().size(), static_cast<size_t>(view->ViewerCount()));
  EXPECT_NE(std::find(view->PriorityList().begin(), view->PriorityList().end(), view->Find(late)),
            view->PriorityList().end());
}

TEST_F(ViewTest, KeysSelectAndRecordTheDoneActions) {
  TBarCustomItem* file = Add(root, u"&File");
  TBarCustomItem* edit = Add(root, u"&Edit");
  Add<TBarSeparatorItem>(root, u"");
  TBarCustomItem* go = Add(root, u"Go");
  TBarCustomItem* grep = Add(root, u"Grep");
  TBarCustomItem* help = Add(root, u"&Help");
  help->SetHelpContext(42);
  TBarView* view = NewView(false);
  view->State += vsModal;
  view->ValidatePositions();
  Word key = VK_HOME;
  view->KeyDown(key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(view->Selected()->Item(), file);
  key = VK_END;
  view->KeyDown(key, {});
  EXPECT_EQ(view->Selected()->Item(), help);
  key = VK_TAB;
  view->KeyDown(key, {});  // wraps round
  EXPECT_EQ(view->Selected()->Item(), file);
  key = VK_DOWN;
  view->KeyDown(key, {});
  key = VK_DOWN;
  view->KeyDown(key, {});  // over the separator
  EXPECT_EQ(view->Selected()->Item(), go);
  key = VK_TAB;
  view->KeyDown(key, {TShiftStateE::ssShift});
  EXPECT_EQ(view->Selected()->Item(), edit);
  key = 'Q';
  view->KeyDown(key, {});
  EXPECT_EQ(key, 'Q');  // not a key of the view

  // Accelerators: a unique one, and first letters shared by two items.
  bool only = false;
  EXPECT_EQ(view->NextAccel(u'e', only)->Item(), edit);
  EXPECT_TRUE(only);
  // First letters of captions without an accelerator cycle.
  view->SetSelected(nullptr);
  EXPECT_EQ(view->NextAccel(u'g', only)->Item(), go);
  EXPECT_FALSE(only);
  view->SetSelected(view->Find(go));
  EXPECT_EQ(view->NextAccel(u'G', only)->Item(), grep);
  view->SetSelected(view->Find(grep));
  EXPECT_EQ(view->NextAccel(u'g', only)->Item(), go);
  EXPECT_EQ(view->NextAccel(u'x', only), nullptr);

  // Done actions: F1 asks for help of the selected item, Esc and Alt end,
  // Enter clicks.
  view->SetSelected(view->Find(help));
  key = VK_F1;
  view->KeyDown(key, {});
  EXPECT_EQ(view->DoneAction().Kind, TBarDoneActionKind::daHelp);
  EXPECT_EQ(view->DoneAction().HelpContext, 42);
  view->ClearDoneAction();
  key = VK_ESCAPE;
  view->KeyDown(key, {});
  EXPECT_EQ(view->DoneAction().Kind, TBarDoneActionKind::daEnd);
  view->ClearDoneAction();
  key = VK_MENU;
  view->KeyDown(key, {});
  EXPECT_EQ(view->DoneAction().Kind, TBarDoneActionKind::daEnd);
  view->ClearDoneAction();
  view->SetSelected(view->Find(edit));
  key = VK_RETURN;
  view->KeyDown(key, {});
  EXPECT_EQ(view->DoneAction().Kind, TBarDoneActionKind::daClick);
  EXPECT_EQ(view->DoneAction().ClickItem, edit);
  EXPECT_TRUE(view->DoneAction().ClickFromPopup);
}

TEST_F(ViewTest, HintsAndButtonParts) {
  TBarCustomItem* dots = Add(root, u"&Open...");
  dots->SetShortCut(::ShortCut('O', {TShiftStateE::ssCtrl}));
  TBarCustomItem* given = Add(root, u"Save");
  given->SetHint(u"Save the file|Writes the document to its file");
  auto* sub = Add<SubmenuItem>(root, u"Recent");
  auto* split = Add<SubmenuItem>(root, u"Undo", true);
  TBarView* bar = NewView(true);
  EXPECT_EQ(bar->Find(dots)->GetHintText(), u"Open (Ctrl+O)");
  EXPECT_EQ(bar->Find(given)->GetHintText(), u"Save the file");
  EXPECT_EQ(bar->Find(sub)->GetHintText(), u"");  // a plain sub-menu item shows its caption
  EXPECT_EQ(bar->Find(split)->GetHintText(), u"Undo");
  bar->ValidatePositions();
  TBarItemViewer* sv = bar->Find(split);
  const int w = sv->BoundsRect.Width();
  EXPECT_TRUE(sv->IsPtInButtonPart(w - 12, 2));
  EXPECT_FALSE(sv->IsPtInButtonPart(w - 11, 2));
  EXPECT_FALSE(bar->Find(sub)->IsPtInButtonPart(0, 0));
  TBarView* menu = NewView(false);
  menu->ValidatePositions();
  TBarItemViewer* mv = menu->Find(split);
  const int mw = mv->BoundsRect.Width(), check = GetSystemMetrics(SM_CXMENUCHECK);
  EXPECT_TRUE(mv->IsPtInButtonPart(mw - check - 1, 2));
  EXPECT_FALSE(mv->IsPtInButtonPart(mw - check, 2));
}

// ---------------------------------------------------------------------------
// Pixels

namespace {

COLORREF Sys(int index) { return static_cast<COLORREF>(ColorToRGB(GetSysColor(index))); }

class PaintTest : public ViewTest {
protected:
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    TRect r = Rect(0, 0, 400, 300);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
  // A menu item painted alone on the menu colour: its pixels.
  std::vector<COLORREF> MenuItemPicture(TBarView* menu, TBarCustomItem* item) {
    const TRect r = menu->Find(item)->BoundsRect;
    Fill(Sys(COLOR_MENU));
    menu->DrawItem(&canvas, menu->Find(item), false);
    std::vector<COLORREF> v;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) v.push_back(At(x, y));
    return v;
  }
  bool AnyIn(const TRect& r, COLORREF c) {
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (At(x, y) == c) return true;
    return false;
  }
};

}  // namespace

TEST_F(PaintTest, ButtonsShowTheirStateInTheirFrames) {
  TBarCustomItem* pushed = Add(root, u"Push");
  TBarCustomItem* checked = Add(root, u"Check");
  checked->SetChecked(true);
  TBarCustomItem* disabled = Add(root, u"Off");
  disabled->SetEnabled(false);
  TBarView* bar = NewView(true);
  bar->ValidatePositions();
  Fill(Sys(COLOR_BTNFACE));
  // A pushed button: sunken, shadow above and left, highlight below and right.
  TBarItemViewer* pv = bar->Find(pushed);
  bar->SetSelected(pv);
  bar->Captured = true;
  bar->MouseOverSelected = true;
  bar->DrawItem(&canvas, pv, false);
  const TRect p = pv->BoundsRect;
  EXPECT_EQ(At(p.Left + 3, p.Top), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(p.Left, p.Top + 3), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(p.Left + 3, p.Bottom - 1), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(p.Right - 1, p.Top + 3), Sys(COLOR_BTNHIGHLIGHT));
  bar->Captured = false;
  bar->SetSelected(nullptr);
  // A checked button that is not selected: sunken and dithered inside.
  TBarItemViewer* cv = bar->Find(checked);
  bar->DrawItem(&canvas, cv, false);
  const TRect c = cv->BoundsRect;
  EXPECT_EQ(At(c.Left + 3, c.Top), Sys(COLOR_BTNSHADOW));
  const COLORREF d0 = At(c.Left + 1, c.Top + 1), d1 = At(c.Left + 2, c.Top + 1);
  EXPECT_NE(d0, d1);
  EXPECT_TRUE((d0 == Sys(COLOR_BTNFACE) && d1 == Sys(COLOR_BTNHIGHLIGHT)) ||
              (d1 == Sys(COLOR_BTNFACE) && d0 == Sys(COLOR_BTNHIGHLIGHT)));
  // A disabled button: embossed caption, highlight one pixel below the shadow.
  TBarItemViewer* dv = bar->Find(disabled);
  bar->DrawItem(&canvas, dv, false);
  // Smoothed text: the darkest ink is the shadow colour, nothing darker.
  int darkest = 255;
  for (int y = dv->BoundsRect.Top; y < dv->BoundsRect.Bottom; ++y)
    for (int x = dv->BoundsRect.Left; x < dv->BoundsRect.Right; ++x) darkest = std::min(darkest, int(At(x, y) & 0xFF));
  EXPECT_NEAR(darkest, int(Sys(COLOR_BTNSHADOW) & 0xFF), 4);
  EXPECT_TRUE(AnyIn(dv->BoundsRect, Sys(COLOR_BTNHIGHLIGHT)));
}

TEST_F(PaintTest, MenuMarksArrowsSeparatorsAndDefaults) {
  TBarCustomItem* check = Add(root, u"Check");
  check->SetChecked(true);
  TBarCustomItem* radio = Add(root, u"Radio");
  radio->SetChecked(true);
  radio->SetRadioItem(true);
  TBarSeparatorItem* sep = Add<TBarSeparatorItem>(root, u"");
  auto* sub = Add<SubmenuItem>(root, u"More");
  TBarCustomItem* bold = Add(root, u"Default");
  TBarCustomItem* normal = Add(root, u"Default");
  bold->SetOptions({boDefault});
  TBarView* menu = NewView(false);
  menu->ValidatePositions();
  Fill(Sys(COLOR_MENU));
  for (int i = 0; i < menu->ViewerCount(); ++i) menu->DrawItem(&canvas, menu->Viewers(i), false);

  // The check: two polylines around the centre of the image column.
  TBarItemViewer* cv = menu->Find(check);
  const TRect cr = cv->BoundsRect;
  const int column = cr.Height();
  const int cx = cr.Left + column / 2 + 1, cy = cr.Top + cr.Height() / 2 + 1;  // moved by (1,1) when checked
  const int ox = cx - 2, oy = cy + 1;
  EXPECT_EQ(At(ox + 0, oy + 0), Sys(COLOR_BTNTEXT));
  EXPECT_EQ(At(ox + 4, oy - 4), Sys(COLOR_BTNTEXT));
  EXPECT_EQ(At(ox - 3, oy - 1), Sys(COLOR_BTNHIGHLIGHT));
  // The radio dot: solid at the centre.
  TBarItemViewer* rv = menu->Find(radio);
  const int rx = rv->BoundsRect.Left + column / 2 + 1, ry = rv->BoundsRect.Top + rv->BoundsRect.Height() / 2 + 1;
  EXPECT_EQ(At(rx, ry), Sys(COLOR_BTNTEXT));
  EXPECT_EQ(At(rx - 1, ry - 1), Sys(COLOR_BTNTEXT));
  // The etched separator: shadow over highlight in the middle, 12 in from the sides.
  TBarItemViewer* sv = menu->Find(sep);
  const TRect sr = sv->BoundsRect;
  const int line = sr.Top + sr.Height() / 2 - 1;
  EXPECT_EQ(At(sr.Left + 20, line), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(sr.Left + 20, line + 1), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(sr.Left + 5, line), Sys(COLOR_MENU));
  // The sub-menu arrow at the right edge in the text colour.
  TBarItemViewer* av = menu->Find(sub);
  const int mark = GetSystemMetrics(SM_CXMENUCHECK);
  EXPECT_TRUE(AnyIn(Rect(av->BoundsRect.Right - mark, av->BoundsRect.Top, av->BoundsRect.Right,
                         av->BoundsRect.Bottom),
                    Sys(COLOR_MENUTEXT)));
  // A default item is bold: more ink than the same caption in the normal face.
  auto ink = [&](const TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += At(x, y) == Sys(COLOR_MENUTEXT) ? 1 : 0;
    return n;
  };
  EXPECT_GT(ink(menu->Find(bold)->BoundsRect), ink(menu->Find(normal)->BoundsRect));
}

TEST_F(PaintTest, AVerticalToolbarTurnsItsCaptionsAndPaintsTheSelectedLast) {
  TBarCustomItem* a = Add(root, u"Format");
  TBarCustomItem* b = Add(root, u"Tools");
  TBarView* bar = NewView(true);
  bar->SetOrientation(bvoVertical);
  bar->ValidatePositions();
  Fill(Sys(COLOR_BTNFACE));
  bar->DrawSubitems(&canvas);
  // The ink of a turned caption is taller than it is wide.
  auto inkBox = [&](const TRect& r) {
    TRect box = Rect(r.Right, r.Bottom, r.Left, r.Top);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if ((At(x, y) & 0xFF) < 0x80) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  };
  const TRect ra = bar->Find(a)->BoundsRect;
  const TRect ink = inkBox(ra);
  EXPECT_GT(ink.Height(), 2 * ink.Width());
  EXPECT_EQ(bar->Find(b)->BoundsRect.Top, ra.Bottom);  // the next runs below
}

namespace {
std::vector<TBarCustomItem*> g_painted;
class OrderViewer : public TBarItemViewer {
public:
  using TBarItemViewer::TBarItemViewer;
  void Paint(TCanvas*, const TRect&, bool, bool, bool) override { g_painted.push_back(Item()); }
};
class OrderItem : public TBarCustomItem {
public:
  using TBarCustomItem::TBarCustomItem;
  TBarItemViewerClass GetViewerClass() override { return ViewerClassOf<OrderViewer>(); }
};
}  // namespace

TEST_F(PaintTest, TheSelectedViewerPaintsLastExceptInAPopupsFirstPaint) {
  auto* a = Add<OrderItem>(root, u"A");
  auto* b = Add<OrderItem>(root, u"B");
  auto* c = Add<OrderItem>(root, u"C");
  TBarView* menu = NewView(false);
  menu->ValidatePositions();
  menu->SetSelected(menu->Find(a));
  g_painted.clear();
  menu->DrawSubitems(&canvas);
  EXPECT_EQ(g_painted, (std::vector<TBarCustomItem*>{b, c, a}));
  menu->State += vsDrawInOrder;
  g_painted.clear();
  menu->DrawSubitems(&canvas);
  EXPECT_EQ(g_painted, (std::vector<TBarCustomItem*>{a, b, c}));
  g_painted.clear();
  menu->DrawSubitems(&canvas);  // only the first paint
  EXPECT_EQ(g_painted, (std::vector<TBarCustomItem*>{b, c, a}));
}

namespace {
// A form without a frame for a view to show in.
TForm* BareForm() {
  Application->Initialize();
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(20, 20, 400, 60);
  return form;
}
}  // namespace

TEST(ViewWindow, OneChangedItemRepaintsOnlyItsViewer) {
  TComponent owner(nullptr);
  auto* root = new TBarRootItem(&owner);
  std::vector<TBarCustomItem*> items;
  for (int i = 0; i < 5; ++i) {
    auto* item = new TBarCustomItem(&owner);
    item->SetCaption(u"Item");
    root->Add(item);
    items.push_back(item);
  }
  TForm* form = BareForm();
  form->Show();
  guitest::RunUntilIdle();
  {
    TBarView view(nullptr, nullptr, root, form, true, false, true);
    view.ValidatePositions();
    ValidateRect(form->Handle(), nullptr);
    items[2]->Invalidate();  // a change that keeps its size
    TRect update;
    ASSERT_TRUE(GetUpdateRect(form->Handle(), &update, false));
    EXPECT_EQ(update, view.Find(items[2])->BoundsRect);
    EXPECT_TRUE(view.Find(items[2])->OffscreenPaint);
    // A change of size lays the view out again and invalidates all of it.
    ValidateRect(form->Handle(), nullptr);
    items[2]->SetCaption(u"A longer caption");
    EXPECT_TRUE(view.ValidatedPositions());
    EXPECT_EQ(view.Find(items[3])->BoundsRect.Left, view.Find(items[2])->BoundsRect.Right);
  }
  delete form;
  guitest::RunUntilIdle();
}

TEST_F(ViewTest, PressAndReleaseRules) {
  TBarCustomItem* button = Add(root, u"Button");
  TBarCustomItem* off = Add(root, u"Off");
  off->SetEnabled(false);
  auto* sub = Add<SubmenuItem>(root, u"Menu");
  TBarView* bar = NewView(true);
  bar->ValidatePositions();
  TBarItemViewer* bv = bar->Find(button);
  // A release without a press on the button does nothing in a toolbar.
  bar->SetSelected(bv);
  bar->MouseOverSelected = true;
  bv->MouseUp(2, 2, false);
  EXPECT_EQ(bar->DoneAction().Kind, TBarDoneActionKind::daNone);
  // Press and release on it: pushed, then clicked (not from a popup).
  bool onMenu = false;
  bv->MouseDown({TShiftStateE::ssLeft}, 2, 2, onMenu);
  EXPECT_TRUE(bar->Captured);
  bar->MouseOverSelected = true;
  bv->MouseUp(2, 2, false);
  EXPECT_FALSE(bar->Captured);
  EXPECT_EQ(bar->DoneAction().Kind, TBarDoneActionKind::daClick);
  EXPECT_EQ(bar->DoneAction().ClickItem, button);
  EXPECT_FALSE(bar->DoneAction().ClickFromPopup);
  bar->ClearDoneAction();
  // Released elsewhere: a root toolbar ends its loop.
  bv->MouseDown({TShiftStateE::ssLeft}, 2, 2, onMenu);
  bar->MouseOverSelected = false;
  bv->MouseUp(-5, -5, false);
  EXPECT_EQ(bar->DoneAction().Kind, TBarDoneActionKind::daEnd);
  bar->ClearDoneAction();
  // A sub-menu item's release only ends the loop when the press was on its
  // open menu; a disabled item's press ends it at once.
  TBarItemViewer* sv = bar->Find(sub);
  bar->SetSelected(sv);
  bar->MouseOverSelected = true;
  sv->MouseUp(2, 2, false);
  EXPECT_EQ(bar->DoneAction().Kind, TBarDoneActionKind::daNone);
  sv->MouseUp(2, 2, true);
  EXPECT_EQ(bar->DoneAction().Kind, TBarDoneActionKind::daEnd);
  bar->ClearDoneAction();
  bar->Find(off)->MouseDown({TShiftStateE::ssLeft}, 2, 2, onMenu);
  EXPECT_EQ(bar->DoneAction().Kind, TBarDoneActionKind::daEnd);
}

TEST(ViewWindow, ControlItemsShowOnlyTheirOwnWindowsControls) {
  TComponent owner(nullptr);
  auto* root = new TBarRootItem(&owner);
  TForm* form = BareForm();
  auto* other = new TForm(nullptr);
  auto* mine = new TCustomControl(form);
  mine->SetParent(form);
  mine->SetBounds(0, 0, 50, 20);
  auto* foreign = new TCustomControl(other);
  foreign->SetParent(other);
  foreign->SetBounds(0, 0, 40, 20);
  auto* a = new TBarCustomItem(&owner);
  a->SetCaption(u"A");
  root->Add(a);
  auto* ci = new TBarControlItem(&owner, mine);
  ci->SetDontFreeControl(true);
  root->Add(ci);
  auto* cf = new TBarControlItem(&owner, foreign);
  cf->SetDontFreeControl(true);
  root->Add(cf);
  {
    TBarView view(nullptr, nullptr, root, form, true, false, true);
    view.UpdatePositions();
    TBarItemViewer* mv = view.Find(ci);
    EXPECT_TRUE(mv->Show);
    EXPECT_EQ(mv->BoundsRect.Width(), 50);
    EXPECT_EQ(mv->BoundsRect.Left, view.Find(a)->BoundsRect.Right);
    EXPECT_EQ(mine->BoundsRect(), mv->BoundsRect);  // the control moved with its viewer
    EXPECT_FALSE(view.Find(cf)->Show);
  }
  delete root;
  delete form;
  delete other;
  guitest::RunUntilIdle();
}

TEST_F(ViewTest, TallPopupsScrollBehindTheirArrows) {
  for (int i = 0; i < 40; ++i) Add(root, u"Line");
  TBarView* menu = NewView(false);
  const int h = Measure(menu->Viewers(0)).cy;
  menu->MaxHeight = 10 * h;
  const TPoint size = menu->UpdatePositions();
  EXPECT_EQ(size.Y, 10 * h);
  EXPECT_FALSE(menu->ShowUpArrow);
  EXPECT_TRUE(menu->ShowDownArrow);
  // Everything that reaches into the bottom arrow's 19 pixels is clipped.
  auto shown = [&] {
    std::vector<int> v;
    for (int i = 0; i < menu->ViewerCount(); ++i)
      if (menu->Viewers(i)->Show) v.push_back(i);
    return v;
  };
  std::vector<int> s = shown();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.front(), 0);
  EXPECT_LE(menu->Viewers(s.back())->BoundsRect.Bottom, 10 * h - kPopupScrollArrowSize);
  EXPECT_TRUE(menu->Viewers(s.back() + 1)->Clipped);
  // One step down brings the first clipped item to the arrow's edge.
  menu->Scroll(true);
  EXPECT_TRUE(menu->ShowUpArrow);
  EXPECT_GT(menu->ScrollOffset, 0);
  s = shown();
  EXPECT_GE(menu->Viewers(s.front())->BoundsRect.Top, kPopupScrollArrowSize);
  // Selecting the last item by keyboard scrolls it into sight.
  menu->State += vsModal;
  Word key = VK_END;
  menu->KeyDown(key, {});
  EXPECT_TRUE(menu->Selected()->Show);
  EXPECT_FALSE(menu->ShowDownArrow);
  EXPECT_EQ(menu->ScrollOffset, 40 * h - 10 * h);
}

namespace {
class ToolbarSizeItem : public TBarCustomItem {
public:
  explicit ToolbarSizeItem(TComponent* owner) : TBarCustomItem(owner) {
    SetOptions({boToolbarStyle, boToolbarSize});
  }
};
}  // namespace

TEST_F(ViewTest, MenuItemsTakeTheMenusWidthAndToolbarSizedOnesFlowInALine) {
  TBarCustomItem* wide = Add(root, u"A rather long menu caption");
  TBarCustomItem* narrow = Add(root, u"Cut");
  auto* b1 = Add<ToolbarSizeItem>(root, u"B1");
  auto* b2 = Add<ToolbarSizeItem>(root, u"B2");
  TBarCustomItem* after = Add(root, u"Paste");
  TBarView* menu = NewView(false);
  const TPoint size = menu->UpdatePositions();
  const TRect rw = menu->Find(wide)->BoundsRect, rn = menu->Find(narrow)->BoundsRect;
  EXPECT_EQ(rn.Width(), rw.Width());  // every menu item is as wide as the menu
  EXPECT_EQ(rw.Right, size.X);
  const TRect r1 = menu->Find(b1)->BoundsRect, r2 = menu->Find(b2)->BoundsRect;
  EXPECT_EQ(r1.Top, rn.Bottom);  // the buttons share one line below the items
  EXPECT_EQ(r2.Top, r1.Top);
  EXPECT_EQ(r2.Left, r1.Right);
  const TRect ra = menu->Find(after)->BoundsRect;
  EXPECT_EQ(ra.Left, 0);  // the next item starts below everything
  EXPECT_EQ(ra.Top, std::max(r1.Bottom, r2.Bottom));
}

TEST_F(PaintTest, AcceleratorsAreUnderlinedOnlyWhenTheViewShowsThem) {
  TBarCustomItem* item = Add(root, u"&Open");
  // A popup's accelerators follow the desktop's keyboard cues, which are off
  // until a key asks for them.
  TBarView* menu = NewView(false);
  menu->ValidatePositions();
  ASSERT_FALSE(AreKeyboardCuesEnabled());
  ASSERT_TRUE(menu->Style.Contains(vsUseHiddenAccels));
  auto picture = [&] { return MenuItemPicture(menu, item); };
  const auto hidden = picture();
  menu->UpdateAccelVisibility(true);
  EXPECT_TRUE(menu->State.Contains(vsShowAccels));
  const auto shown = picture();
  EXPECT_NE(hidden, shown);  // the underline
  menu->UpdateAccelVisibility(false);
  EXPECT_EQ(picture(), hidden);
}

TEST_F(PaintTest, OnlyAMenuBarsDropDownsHideTheirAccelerators) {
  // With the desktop's keyboard cues off, a drop-down of a plain toolbar
  // underlines its accelerators; one of a menu bar, or a popup menu of its
  // own, waits until a key asks for them.
  ASSERT_FALSE(AreKeyboardCuesEnabled());
  auto* sub = Add<SubmenuItem>(root, u"&File");
  TBarCustomItem* item = Add(sub, u"&Open");
  struct Case {
    const char* name;
    bool parentIsToolbar;
    bool menuBar;
    bool hidden;
  };
  const Case cases[] = {
      {"a plain toolbar's drop-down", true, false, false},
      {"a menu bar's drop-down", true, true, true},
      {"a popup menu of its own", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBarView* parent = nullptr;
    if (c.parentIsToolbar) {
      parent = NewView(true);
      if (c.menuBar) parent->Style += TBarViewStyle{vsMenuBar, vsUseHiddenAccels};
    }
    views.push_back(std::make_unique<TBarView>(nullptr, parent, sub, nullptr, false, false, true));
    TBarView* menu = views.back().get();
    menu->ValidatePositions();
    const auto now = MenuItemPicture(menu, item);
    menu->UpdateAccelVisibility(true);
    const auto underlined = MenuItemPicture(menu, item);
    EXPECT_EQ(now != underlined, c.hidden);
  }
}

TEST(ViewWindow, OffscreenPaintsEraseWithTheWindowsBackground) {
  TComponent owner(nullptr);
  auto* root = new TBarRootItem(&owner);
  auto* item = new TBarCustomItem(&owner);
  item->SetCaption(u"Item");
  root->Add(item);
  TForm* form = BareForm();
  form->SetColor(clBtnFace);
  form->Show();
  guitest::RunUntilIdle();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(200, 60);
  SelectObject(dc, bmp);
  const TRect all = Rect(0, 0, 200, 60);
  HBRUSH red = CreateSolidBrush(0x0000FF);
  FillRect(dc, &all, red);
  DeleteObject(red);
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    TBarView view(nullptr, nullptr, root, form, true, false, true);
    TBarItemViewer* v = view.Find(item);
    view.ValidatePositions();
    item->Invalidate();  // marks the viewer for an off-screen paint
    view.DrawItem(&canvas, v, false);
    EXPECT_FALSE(v->OffscreenPaint);
    const TRect r = v->BoundsRect;
    // The viewer's place took the window's background, the rest stayed red.
    EXPECT_EQ(GetPixel(dc, r.Left + 1, r.Top + 1), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    EXPECT_EQ(GetPixel(dc, r.Right + 2, r.Top + 1), 0x0000FFu);
    canvas.SetHandle(nullptr);
  }
  DeleteDC(dc);
  DeleteObject(bmp);
  delete root;
  delete form;
  guitest::RunUntilIdle();
}

namespace {
// A sub-menu item that records the popups asked of it.
class PopupProbe : public TBarCustomItem {
public:
  explicit PopupProbe(TComponent* owner, bool noAutoOpen = false) : TBarCustomItem(owner) {
    SetItemStyle(ItemStyle() + isSubmenu + (noAutoOpen ? TBarItemStyle{isNoAutoOpen} : TBarItemStyle{}));
  }
  struct Call {
    TBarView* parent;
    bool selectFirst;
    bool asSubmenu;
  };
  std::vector<Call> calls;
  TWinControl* CreatePopup(TBarView* ParentView, TBarItemViewer*, int, TPoint, bool, bool SelectFirstItem,
                           bool PositionAsSubmenu) override {
    calls.push_back({ParentView, SelectFirstItem, PositionAsSubmenu});
    return nullptr;
  }
};
}  // namespace

TEST_F(ViewTest, DropDownsOpenOnSelectionInAToolbarInMenuMode) {
  auto* file = Add<PopupProbe>(root, u"&File");
  auto* edit = Add<PopupProbe>(root, u"&Edit", true);
  auto* view = Add<PopupProbe>(root, u"&View");
  TBarView* bar = NewView(true);
  bar->ValidatePositions();
  bar->State += vsModal;
  // Not in menu mode: selecting opens nothing.
  bar->SetSelected(bar->Find(file));
  EXPECT_TRUE(file->calls.empty());
  // In menu mode the selected item's drop-down opens at once: by keyboard
  // with its first item selected, below the toolbar (not as a sub-menu).
  bar->State += vsDropDownMenus;
  bar->SetSelected(bar->Find(view));
  ASSERT_EQ(view->calls.size(), 1u);
  EXPECT_EQ(view->calls[0].parent, bar);
  EXPECT_TRUE(view->calls[0].selectFirst);
  EXPECT_FALSE(view->calls[0].asSubmenu);
  // An item that does not open by itself waits for the keyboard's Down.
  bar->SetSelected(bar->Find(edit));
  EXPECT_TRUE(edit->calls.empty());
  Word key = VK_DOWN;
  bar->KeyDown(key, {});
  EXPECT_EQ(edit->calls.size(), 1u);
  // By mouse it opens too, without selecting a first item.
  bar->SetSelected(bar->Find(file), true);
  ASSERT_EQ(file->calls.size(), 1u);
  EXPECT_FALSE(file->calls[0].selectFirst);
  // Cancelling the drop-downs leaves menu mode: selecting opens nothing again.
  bar->CancelChildPopups();
  EXPECT_FALSE(bar->State.Contains(vsDropDownMenus));
  bar->SetSelected(bar->Find(view));
  EXPECT_EQ(view->calls.size(), 1u);
  // A popup opens a sub-menu item's popup beside itself with Right.
  TBarView* menu = NewView(false);
  menu->State += vsModal;
  menu->SetSelected(menu->Find(file));
  key = VK_RIGHT;
  menu->KeyDown(key, {});
  ASSERT_EQ(file->calls.size(), 2u);
  EXPECT_TRUE(file->calls[1].asSubmenu);
}
