// The toolbar: its layout on each kind of dock (chevron, wrap, floating
// widths), control items, the saved floating width, shortcuts for the
// active form, the menu bar's Alt keys and the chevron's popup, with real
// input.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarToolbar.h"

namespace {

class SubmenuItem : public TBarCustomItem {
public:
  explicit SubmenuItem(TComponent* owner) : TBarCustomItem(owner) { SetItemStyle(ItemStyle() + isSubmenu); }
};

// A toolbar as the form designer has it.
class DesignToolbar : public TBarToolbar {
public:
  explicit DesignToolbar(TComponent* owner) : TBarToolbar(owner) { IncludeState(TComponentStateE::csDesigning); }
};

class ToolbarTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 100, 600, 400);
    top = Dock("TopDock", dpTop);
    left = Dock("LeftDock", dpLeft);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  }
  TBarDock* Dock(const char* name, TBarDockPosition pos) {
    auto* d = new TBarDock(form);
    d->SetName(name);
    d->SetPosition(pos);
    d->SetFixAlign(true);
    d->SetParent(form);
    return d;
  }
  template <typename T = TBarCustomItem>
  T* Add(TBarCustomItem* parent, const char16_t* caption) {
    auto* i = new T(form);
    i->SetCaption(caption);
    parent->Add(i);
    if (!i->ItemStyle().Contains(isSubmenu))
      i->OnClick = MakeMethod<&Recorder::Run>(&recorder);
    return i;
  }
  // A toolbar of n buttons "B&1".. on a dock.
  TBarToolbar* Bar(TWinControl* dock, int n, const char* name = "Bar") {
    auto* bar = new TBarToolbar(form);
    bar->SetName(name);
    bar->BeginUpdate();
    for (int i = 1; i <= n; ++i) {
      std::u16string c = u"B&";
      c += static_cast<char16_t>(u'0' + i % 10);
      Add(bar->Items(), c.c_str());
    }
    bar->EndUpdate();
    bar->SetParent(dock);
    guitest::RunUntilIdle();
    return bar;
  }
  TBarItemViewer* ChevronViewer(TBarToolbar* bar) { return bar->View()->Find(bar->ChevronItem()); }
  int ShownItems(TBarToolbar* bar) {
    int n = 0;
    for (int i = 0; i < bar->Items()->Count(); ++i)
      if (bar->View()->Find(bar->Items()->GetItem(i))->Show) ++n;
    return n;
  }
  struct Recorder {
    ToolbarTest* t;
    void Run(TObject* Sender) { t->clicks.push_back(WideToAnsi(static_cast<TBarCustomItem*>(Sender)->Caption())); }
  } recorder{this};

  TForm* form = nullptr;
  TBarDock* top = nullptr;
  TBarDock* left = nullptr;
  std::vector<AnsiString> clicks;
};

}  // namespace

TEST_F(ToolbarTest, DefaultsAndTheChevronItem) {
  TBarToolbar bar(nullptr);
  EXPECT_EQ(bar.ChevronHint(), u"More Buttons|");
  EXPECT_TRUE(bar.ChevronMoveItems());
  EXPECT_EQ(bar.ChevronPriorityForNewItems(), bcpHighest);
  EXPECT_FALSE(bar.MenuBar());
  EXPECT_FALSE(bar.ProcessShortCuts());
  EXPECT_EQ(bar.ShrinkMode(), bsmChevron);
  EXPECT_TRUE(bar.SystemFont());
  EXPECT_TRUE(bar.UpdateActions());
  EXPECT_EQ(bar.Color(), clBtnFace);
  EXPECT_EQ(bar.Width(), 23);
  EXPECT_EQ(bar.Height(), 22);
  EXPECT_TRUE(bar.ChevronItem()->ItemStyle().Contains(isSubmenu));
  EXPECT_EQ(bar.ChevronItem()->Hint(), u"More Buttons|");
  EXPECT_EQ(bar.ChevronItem()->Caption(), u"More Buttons");
  // The hint's short part is the caption, its ampersands doubled.
  bar.SetChevronHint(u"Tools & more|All the tools");
  EXPECT_EQ(bar.ChevronItem()->Caption(), u"Tools && more");
  EXPECT_EQ(bar.ChevronItem()->GetChevronParentView(), bar.View());
}

TEST_F(ToolbarTest, OnAShortRowTheChevronShowsWhatFitsAndAnExactFitHasNone) {
  TBarToolbar* bar = Bar(top, 8);
  const TPoint full = bar->BaseSize();
  TPoint nc;
  bar->GetDockedNCAreaSize(nc);
  ASSERT_GT(full.X, 100);
  EXPECT_EQ(bar->Width(), full.X + nc.X);
  EXPECT_FALSE(ChevronViewer(bar)->Show);
  EXPECT_EQ(ShownItems(bar), 8);

  // Exactly as long as the toolbar: no chevron.
  form->SetBounds(100, 100, full.X + nc.X, 400);
  guitest::RunUntilIdle();
  EXPECT_FALSE(ChevronViewer(bar)->Show);
  EXPECT_EQ(ShownItems(bar), 8);
  EXPECT_EQ(bar->Width(), full.X + nc.X);

  // Shorter: what fits, then the chevron at the end; the dock still knows
  // the whole length.
  form->SetBounds(100, 100, full.X / 2 + nc.X, 400);
  guitest::RunUntilIdle();
  TBarItemViewer* chevron = ChevronViewer(bar);
  ASSERT_TRUE(chevron->Show);
  EXPECT_TRUE(bar->ChevronItem()->Enabled());
  const int shown = ShownItems(bar);
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 8);
  EXPECT_LE(bar->Width(), full.X / 2 + nc.X);
  EXPECT_LE(chevron->BoundsRect.Right, bar->ClientWidth());
  EXPECT_EQ(chevron->BoundsRect.Width(), 12);
  for (int i = 0; i < 8; ++i) {
    TBarItemViewer* v = bar->View()->Find(bar->Items()->GetItem(i));
    EXPECT_EQ(v->OffEdge, !v->Show) << i;
    if (v->Show) {
      EXPECT_LE(v->BoundsRect.Right, chevron->BoundsRect.Left) << i;
    }
  }
  EXPECT_EQ(bar->BaseSize().X, full.X);
  // Never shorter than the chevron, the frame and 12.
  int minSize = 0;
  bar->GetMinShrinkSize(minSize);
  EXPECT_EQ(minSize, 12 + nc.X + 12);

  // Wide again: everything back, no chevron.
  form->SetBounds(100, 100, 600, 400);
  guitest::RunUntilIdle();
  EXPECT_FALSE(ChevronViewer(bar)->Show);
  EXPECT_EQ(ShownItems(bar), 8);
}

TEST_F(ToolbarTest, WrapModeOnAVerticalDockWrapsAtTheDocksInnerHeight) {
  TBarToolbar* bar = Bar(left, 12);
  bar->SetShrinkMode(bsmWrap);
  guitest::RunUntilIdle();
  const TPoint column = bar->BaseSize();
  ASSERT_GT(column.Y, 0);
  // A form lower than the column: the items wrap into a second column.
  form->SetBounds(100, 100, 600, column.Y / 2 + 40);
  guitest::RunUntilIdle();
  TPoint nc;
  bar->GetDockedNCAreaSize(nc);
  EXPECT_LE(bar->Height(), left->ClientHeight());
  EXPECT_GT(bar->Width(), column.X + nc.X);
  EXPECT_EQ(ShownItems(bar), 12);
  EXPECT_FALSE(ChevronViewer(bar)->Show);
  int bottom = 0;
  for (int i = 0; i < 12; ++i)
    bottom = std::max(bottom, static_cast<int>(bar->View()->Find(bar->Items()->GetItem(i))->BoundsRect.Bottom));
  EXPECT_LE(bottom, left->ClientHeight() - nc.Y);
}

TEST_F(ToolbarTest, TheFloatingSizesAreOnePerRowCountNarrowestFirst) {
  TBarToolbar* bar = Bar(top, 6);
  std::vector<TPoint> sizes;
  bar->BuildPotentialSizeList(sizes);
  ASSERT_GE(sizes.size(), 3u);
  // One row of six, then two rows of three, three of two, down to a column:
  // widths fall and heights rise, one entry for each height.
  for (size_t i = 1; i < sizes.size(); ++i) {
    EXPECT_LT(sizes[i].X, sizes[i - 1].X) << i;
    EXPECT_GT(sizes[i].Y, sizes[i - 1].Y) << i;
  }
  const int button = bar->View()->Find(bar->Items()->GetItem(0))->BoundsRect.Width();
  TRect margins;
  bar->View()->GetMargins(bvoFloating, margins);
  EXPECT_EQ(sizes.front().X, 6 * button + margins.Left + margins.Right);
  EXPECT_EQ(sizes.back().X, button + margins.Left + margins.Right);
  // The docked layout is as it was.
  EXPECT_EQ(bar->View()->Orientation(), bvoHorizontal);
  EXPECT_EQ(bar->View()->Find(bar->Items()->GetItem(5))->BoundsRect.Top,
            bar->View()->Find(bar->Items()->GetItem(0))->BoundsRect.Top);
}

TEST_F(ToolbarTest, DraggingAFloatingToolbarsEdgeStepsThroughItsSizes) {
  TBarToolbar* bar = Bar(top, 6);
  bar->SetFloatingPosition(TPoint{200, 200});
  bar->MakeFloating(true);
  guitest::RunUntilIdle();
  std::vector<TPoint> sizes;
  bar->BuildPotentialSizeList(sizes);
  ASSERT_GE(sizes.size(), 3u);
  EXPECT_EQ(bar->Width(), sizes.front().X);
  HWND frame = bar->FloatingParent()->Handle();
  TRect wr;
  GetWindowRect(frame, &wr);
  TPoint origin{0, 0};
  ::ClientToScreen(frame, &origin);
  // The right border, in the frame's client coordinates.
  const int y = wr.Height() / 2 - (origin.Y - wr.Top);
  const int x = wr.Width() - 1 - (origin.X - wr.Left);
  // Within the dead zone nothing changes; past the second size's width
  // the toolbar takes it (two rows).
  // Presses 8 pixels apart, so that the second is no double click.
  int press = 0;
  auto dragTo = [&](int dx) {
    const int at = y + (press++ % 2 ? 4 : -4);
    guitest::MouseDown(frame, x, at);
    guitest::Then([&, dx, at] {
      guitest::MouseMove(frame, x + dx, at, guitest::None, true);
      guitest::MouseUp(frame, x + dx, at);
    });
    guitest::RunUntilIdle();
  };
  dragTo(-5);
  EXPECT_EQ(bar->FloatingWidth(), 0);
  EXPECT_EQ(bar->Width(), sizes.front().X);
  dragTo(sizes[1].X - sizes.front().X - 2);
  EXPECT_EQ(bar->FloatingWidth(), sizes[1].X);
  EXPECT_EQ(bar->Width(), sizes[1].X);
  EXPECT_EQ(bar->Height(), sizes[1].Y);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ToolbarTest, ControlsDroppedAtDesignTimeGetNumberedControlItems) {
  auto* bar = new DesignToolbar(form);
  bar->SetParent(top);
  auto* a = new TEdit(form);
  a->SetParent(bar);
  auto* b = new TEdit(form);
  b->SetParent(bar);
  guitest::RunUntilIdle();
  ASSERT_EQ(bar->Items()->Count(), 2);
  auto* first = dynamic_cast<TBarControlItem*>(bar->Items()->GetItem(0));
  auto* second = dynamic_cast<TBarControlItem*>(bar->Items()->GetItem(1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Name(), "BarControlItem1");
  EXPECT_EQ(second->Name(), "BarControlItem2");
  EXPECT_EQ(first->Control(), a);
  EXPECT_EQ(second->Control(), b);
  EXPECT_EQ(first->Owner(), form);
  // The controls sit in the toolbar one after the other.
  EXPECT_LT(a->Left(), b->Left());
  // A control freed takes its item with it.
  delete b;
  EXPECT_EQ(bar->Items()->Count(), 1);
}

TEST_F(ToolbarTest, TheFloatingWidthIsSavedAsFloatRightX) {
  TBarToolbar* bar = Bar(top, 6);
  bar->SetFloatingWidth(120);
  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;
  SaveDockPositions(
      form,
      [&](const AnsiString& n, const AnsiString& k, int v, void*) { ints[std::string(n) + "." + std::string(k)] = v; },
      [&](const AnsiString& n, const AnsiString& k, const AnsiString& v, void*) {
        strings[std::string(n) + "." + std::string(k)] = std::string(v);
      },
      nullptr);
  EXPECT_EQ(ints["Bar.FloatRightX"], 120);

  // Restored floating: it wraps at 120.
  ints["Bar.FloatRightX"] = 120;
  strings["Bar.DockedTo"] = "+";
  ints["Bar.FloatLeft"] = 200;
  ints["Bar.FloatTop"] = 150;
  bar->SetFloatingWidth(0);
  LoadDockPositions(
      form,
      [&](const AnsiString& n, const AnsiString& k, int d, void*) {
        auto it = ints.find(std::string(n) + "." + std::string(k));
        return it == ints.end() ? d : it->second;
      },
      [&](const AnsiString& n, const AnsiString& k, const AnsiString& d, void*) {
        auto it = strings.find(std::string(n) + "." + std::string(k));
        return it == strings.end() ? d : AnsiString(it->second);
      },
      nullptr);
  guitest::RunUntilIdle();
  EXPECT_TRUE(bar->Floating());
  EXPECT_EQ(bar->FloatingWidth(), 120);
  EXPECT_LE(bar->Width(), 120);
  EXPECT_GT(bar->Height(), bar->View()->Find(bar->Items()->GetItem(0))->BoundsRect.Height() * 2);
}

TEST_F(ToolbarTest, ShortcutsGoToTheToolbarsOfTheActiveFormOnly) {
  TBarToolbar* bar = Bar(top, 2);
  bar->SetProcessShortCuts(true);
  bar->Items()->GetItem(0)->SetShortCut(ShortCut('K', {TShiftStateE::ssCtrl}));
  TBarCustomItem* disabledOne = bar->Items()->GetItem(1);
  disabledOne->SetShortCut(ShortCut('J', {TShiftStateE::ssCtrl}));
  disabledOne->SetEnabled(false);

  // A second form with its own toolbar and the same shortcut.
  auto* other = new TForm(nullptr);
  other->SetBounds(300, 300, 300, 200);
  auto* otherDock = new TBarDock(other);
  otherDock->SetParent(other);
  auto* otherBar = new TBarToolbar(other);
  otherBar->SetProcessShortCuts(true);
  otherBar->SetParent(otherDock);
  TBarCustomItem* otherItem = Add(otherBar->Items(), u"&Other");
  otherItem->SetShortCut(ShortCut('K', {TShiftStateE::ssCtrl}));
  other->Show();
  guitest::RunUntilIdle();

  form->SetFocus();
  guitest::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), form->Handle());
  // The form sees the keys that are not taken as shortcuts.
  std::vector<Word> seen;
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    if (key == 'K' || key == 'J') seen.push_back(key);
  };
  guitest::Key(form->Handle(), 'K', guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(clicks, std::vector<AnsiString>{"B&1"});
  // A disabled item's shortcut does nothing, and the key goes on.
  clicks.clear();
  guitest::Key(form->Handle(), 'J', guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(seen, std::vector<Word>{'J'});
  form->OnKeyDown = nullptr;

  // The other form active: its toolbar takes Ctrl+K, ours does not.
  other->SetFocus();
  guitest::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), other->Handle());
  clicks.clear();
  guitest::Key(other->Handle(), 'K', guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&Other"});
  // OnShortCut decides first.
  clicks.clear();
  otherBar->OnShortCut = [](TMessage&, bool& handled) { handled = true; };
  guitest::Key(other->Handle(), 'K', guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_TRUE(clicks.empty());
  delete other;
  guitest::RunUntilIdle();
}

TEST_F(ToolbarTest, AltLetterOpensTheMenuBarsItemAndAltAloneSelectsTheFirst) {
  auto* bar = new TBarToolbar(form);
  bar->SetName("Menu");
  bar->SetMenuBar(true);
  TBarCustomItem* file = Add<SubmenuItem>(bar->Items(), u"&File");
  Add(file, u"&New");
  Add(file, u"&Quit");
  TBarCustomItem* edit = Add<SubmenuItem>(bar->Items(), u"&Edit");
  Add(edit, u"&Copy");
  bar->SetParent(top);
  form->SetFocus();
  guitest::RunUntilIdle();
  HWND h = form->Handle();
  const int beeps = guitest::BeepCount();

  // Alt+E: Edit opens with Copy selected; Enter runs it after the loop.
  TBarCustomItem* opened = nullptr;
  bool underlined = false;
  guitest::Key(h, 'E', guitest::Alt);
  guitest::Then([&] {
    opened = bar->View()->Selected() ? bar->View()->Selected()->Item() : nullptr;
    underlined = bar->View()->State.Contains(vsShowAccels);
    guitest::Key(h, VK_RETURN);
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(opened, edit);
  EXPECT_TRUE(underlined);
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&Copy"});

  // Alt alone: File is selected by the keyboard, no menu opens, no beep;
  // Down then opens it, and End and Enter take Quit.
  clicks.clear();
  TBarCustomItem* selected = nullptr;
  bool menuOpen = true;
  guitest::Key(h, VK_MENU);
  guitest::Then([&] {
    selected = bar->View()->Selected() ? bar->View()->Selected()->Item() : nullptr;
    menuOpen = bar->View()->OpenViewerWindow != nullptr;
    guitest::Key(h, VK_DOWN);
    guitest::Key(h, VK_END);
    guitest::Key(h, VK_RETURN);
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(selected, file);
  EXPECT_FALSE(menuOpen);
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&Quit"});

  // A letter no item has beeps and opens nothing.
  guitest::Key(h, 'Z', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_EQ(guitest::BeepCount(), beeps + 1);
  EXPECT_FALSE(bar->View()->State.Contains(vsModal));
}

TEST_F(ToolbarTest, APlainToolbarOpensItsItemOnItsAccelerator) {
  TBarToolbar* bar = Bar(top, 3);
  Add(bar->Items(), u"&Zoom");
  form->SetFocus();
  guitest::RunUntilIdle();
  guitest::Key(form->Handle(), 'Z', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&Zoom"});
  EXPECT_FALSE(bar->View()->State.Contains(vsModal));
}

TEST_F(ToolbarTest, APressRunsTheButtonThroughTheMenuLoop) {
  TBarToolbar* bar = Bar(top, 3);
  TBarItemViewer* v = bar->View()->Find(bar->Items()->GetItem(1));
  const TPoint c{(v->BoundsRect.Left + v->BoundsRect.Right) / 2, (v->BoundsRect.Top + v->BoundsRect.Bottom) / 2};
  bool pushed = false;
  guitest::MouseDown(bar->Handle(), c.X, c.Y);
  guitest::Then([&] {
    pushed = bar->View()->State.Contains(vsModal) && bar->View()->Selected() == v;
    guitest::MouseUp(bar->Handle(), c.X, c.Y);
  });
  guitest::RunUntilIdle();
  EXPECT_TRUE(pushed);
  EXPECT_EQ(clicks, std::vector<AnsiString>{"B&2"});
  EXPECT_EQ(GetCapture(), nullptr);
  // The press did not drag the toolbar away.
  EXPECT_EQ(bar->CurrentDock(), top);
}

TEST_F(ToolbarTest, AnItemRunFromTheChevronPopupComesBackToTheBar) {
  TBarToolbar* bar = Bar(top, 8);
  TPoint nc;
  bar->GetDockedNCAreaSize(nc);
  form->SetBounds(100, 100, bar->BaseSize().X / 2 + nc.X, 400);
  guitest::RunUntilIdle();
  ASSERT_TRUE(ChevronViewer(bar)->Show);
  // New items go first in the priority list: the earliest hide first.
  TBarCustomItem* last = nullptr;
  for (int i = 0; i < 8 && !last; ++i)
    if (!bar->View()->Find(bar->Items()->GetItem(i))->Show) last = bar->Items()->GetItem(i);
  ASSERT_NE(last, nullptr);

  // The chevron opens a popup with the hidden items; choosing the last one
  // runs it and brings it onto the bar.
  const TRect cr = ChevronViewer(bar)->BoundsRect;
  bool popupShowsLast = false;
  guitest::Click(bar->Handle(), (cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2);
  guitest::Then([&] {
    TBarView* popup = bar->View()->OpenViewerView;
    if (!popup) return;
    TBarItemViewer* pv = popup->Find(last);
    // The popup shows what the bar hides, and nothing the bar shows.
    popupShowsLast = pv->Show;
    for (int i = 0; i < 8; ++i)
      if (bar->View()->Find(bar->Items()->GetItem(i))->Show && popup->Find(bar->Items()->GetItem(i))->Show)
        popupShowsLast = false;
    popup->SetSelected(pv);
    guitest::Key(bar->Handle(), VK_RETURN);
  });
  guitest::RunUntilIdle();
  EXPECT_TRUE(popupShowsLast);
  EXPECT_EQ(clicks, std::vector<AnsiString>{WideToAnsi(last->Caption())});
  EXPECT_TRUE(bar->View()->Find(last)->Show);
  EXPECT_TRUE(ChevronViewer(bar)->Show);
  EXPECT_EQ(bar->View()->PriorityList().front()->Item(), last);
}

TEST_F(ToolbarTest, TheChevronGlyphIsDrawnInTheButtonTextColour) {
  TBarToolbar* bar = Bar(top, 8);
  TPoint nc;
  bar->GetDockedNCAreaSize(nc);
  form->SetBounds(100, 100, bar->BaseSize().X / 2 + nc.X, 400);
  guitest::RunUntilIdle();
  const TRect cr = ChevronViewer(bar)->BoundsRect;
  const guitest::Pixels px = guitest::ClientPixels(bar->Handle());
  const int x0 = cr.Left + (cr.Width() - 8) / 2, y0 = cr.Top + 4;
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool set = kChevronGlyphHorizontal[y] & (0x80 >> x);
      EXPECT_EQ(px.At(x0 + x, y0 + y) == text, set) << x << "," << y;
    }
}

TEST_F(ToolbarTest, ADisabledChevronIsAShadowOverAHighlightOnePixelLower) {
  TBarToolbar* bar = Bar(top, 2);
  TBarItemViewer* chevron = ChevronViewer(bar);
  bar->ChevronItem()->SetEnabled(false);
  TBitmap bmp;
  bmp.SetSize(12, 22);
  bmp.Canvas()->Brush()->SetColor(clFuchsia);
  bmp.Canvas()->FillRect(Rect(0, 0, 12, 22));
  chevron->Paint(bmp.Canvas(), Rect(0, 0, 12, 22), false, false, false);
  const int x0 = (12 - 8) / 2, y0 = 4;
  auto glyph = [](int x, int y) {
    return x >= 0 && x < 8 && y >= 0 && y < 8 && (kChevronGlyphHorizontal[y] & (0x80 >> x)) != 0;
  };
  for (int y = -1; y < 10; ++y)
    for (int x = -1; x < 10; ++x) {
      TColor want = clFuchsia;
      if (glyph(x, y)) want = clBtnShadow;
      else if (glyph(x, y - 1)) want = clBtnHighlight;
      EXPECT_EQ(bmp.Canvas()->Pixels(x0 + x, y0 + y), ColorToRGB(want)) << x << "," << y;
    }
}

TEST_F(ToolbarTest, TabFollowsTheOrderOfTheControlsItems) {
  TBarToolbar* bar = Bar(top, 1);
  auto* before = new TEdit(form);
  before->SetParent(form);
  before->SetBounds(10, 200, 60, 20);
  std::vector<TEdit*> edits;
  for (int i = 0; i < 3; ++i) {
    auto* e = new TEdit(form);
    e->SetWidth(40);
    e->SetParent(bar);
    edits.push_back(e);
  }
  guitest::RunUntilIdle();
  // Made first, second, third; their items now third, first, second.
  TBarCustomItem* items = bar->Items();
  ASSERT_EQ(items->Count(), 4);
  items->Move(1, 3);
  guitest::RunUntilIdle();
  before->SetFocus();
  guitest::RunUntilIdle();
  std::vector<TWinControl*> visited;
  for (int i = 0; i < 4; ++i) {
    guitest::Key(GetFocus(), VK_TAB);
    guitest::RunUntilIdle();
    visited.push_back(FindControl(GetFocus()));
  }
  EXPECT_EQ(visited, (std::vector<TWinControl*>{edits[1], edits[2], edits[0], before}));
}

// Two toolbars share a row too short for both: the second, cut to its
// shortest, keeps its chevron inside itself and inside the dock, every item
// that does not fit behind it.
TEST_F(ToolbarTest, ASecondToolbarInAShortRowKeepsItsChevronInside) {
  TBarToolbar* first = Bar(top, 8, "First");
  TBarToolbar* second = Bar(top, 8, "Second");
  first->SetDockRow(0);
  first->SetDockPos(0);
  second->SetDockRow(0);
  second->SetDockPos(first->Width());
  guitest::RunUntilIdle();
  ASSERT_EQ(second->Top(), first->Top());
  for (int width : {first->Width() + 60, first->Width() / 2, 120}) {
    form->SetBounds(100, 100, width, 400);
    guitest::RunUntilIdle();
    for (TBarToolbar* bar : {first, second}) {
      if (bar->Top() != first->Top()) continue;  // wrapped to a row of its own
      EXPECT_LE(bar->Left() + bar->Width(), top->ClientWidth()) << width << " " << bar->Name();
      TBarItemViewer* chevron = ChevronViewer(bar);
      if (ShownItems(bar) == 8) continue;
      ASSERT_TRUE(chevron->Show) << width << " " << bar->Name();
      EXPECT_GT(chevron->BoundsRect.Height(), 0) << width;
      EXPECT_LE(chevron->BoundsRect.Right, bar->ClientWidth()) << width << " " << bar->Name();
      for (int i = 0; i < 8; ++i) {
        TBarItemViewer* v = bar->View()->Find(bar->Items()->GetItem(i));
        if (v->Show) {
          EXPECT_LE(v->BoundsRect.Right, chevron->BoundsRect.Left) << width << " " << i;
        }
      }
    }
  }
  // Cut to its shortest, the second shows its chevron alone.
  ASSERT_EQ(second->Top(), first->Top());
  int shortest = 0;
  second->GetMinShrinkSize(shortest);
  EXPECT_EQ(second->Width(), shortest);
  EXPECT_EQ(ShownItems(second), 0);
  EXPECT_TRUE(second->ChevronItem()->Enabled());
}
