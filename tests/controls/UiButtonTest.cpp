// Tool buttons on the toolbar panel and control buttons, with real clicks:
// the toolbar's rows and size, its presets, its stored control order,
// grouped buttons, the drop-down and its reopen rule, repeat clicks, and
// the frames drawn in each state.

#include <gtest/gtest.h>

#include <functional>

#include "controls/UiButton.h"
#include "controls/UiPanel.h"
#include "platform/core/Filer.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

DWORD g_now = 1000;
DWORD FakeTicks() { return g_now; }

HWND FrontMenuWindow() {
  HWND found = nullptr;
  EnumWindows(
      [&](HWND h, LPARAM) {
        if (GetClassName(h) == "#32768" && IsWindowVisible(h)) {
          found = h;
          return false;
        }
        return true;
      },
      0);
  return found;
}

class UiButtonTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TUiToolbar* bar = nullptr;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 400, 300);
    form->SetColor(clBtnFace);
    bar = new TUiToolbar(form);
    bar->SetParent(form);
    SetUiTickCountFunc(&FakeTicks);
  }
  void TearDown() override {
    SetUiTickCountFunc(nullptr);
    guitest::ResetMonitors();
    delete form;
    guitest::RunUntilIdle();
  }
  TUiToolButton* AddButton(const char* name = nullptr) {
    auto* b = new TUiToolButton(form);
    if (name) b->SetName(name);
    b->SetParent(bar);
    return b;
  }
  void ShowForm() {
    form->Show();
    guitest::RunUntilIdle();
  }
  // A click on a graphic child, in toolbar coordinates.
  void ClickOn(TControl* c, int dx = -1, int dy = -1) {
    ScriptClick(c, dx, dy);
    guitest::RunUntilIdle();
  }
  void ScriptClick(TControl* c, int dx = -1, int dy = -1) {
    int x = c->Left() + (dx < 0 ? c->Width() / 2 : dx), y = c->Top() + (dy < 0 ? c->Height() / 2 : dy);
    guitest::MouseMove(bar->Handle(), x, y);
    guitest::Click(bar->Handle(), x, y);
  }
  // A click that opens a menu: `seen` runs while it shows, then Escape
  // closes it.
  void ClickOpeningMenu(TControl* c, int dx, std::function<void()> seen) {
    ScriptClick(c, dx);
    guitest::Then(std::move(seen));
    guitest::DialogKey(VK_ESCAPE);
    guitest::RunUntilIdle();
  }
};

TEST_F(UiButtonTest, SixButtonsWrapIntoTwoRowsAndTheToolbarTakesTheirHeight) {
  form->SetWidth(100);
  std::vector<TUiToolButton*> b;
  for (int i = 0; i < 6; ++i) b.push_back(AddButton());
  ShowForm();
  EXPECT_EQ(bar->Width(), 100);
  EXPECT_EQ(bar->Height(), 54);  // 25 x 2 + 2 x 2
  EXPECT_EQ(b[0]->BoundsRect(), Rect(4, 2, 29, 27));
  EXPECT_EQ(b[2]->Left(), 54);
  EXPECT_EQ(b[3]->BoundsRect(), Rect(4, 27, 29, 52));
  EXPECT_EQ(b[5]->Left(), 54);
  // An invisible control keeps its place in the order but takes no room.
  b[1]->SetVisible(false);
  guitest::RunUntilIdle();
  EXPECT_EQ(b[2]->Left(), 29);
  EXPECT_EQ(b[4]->BoundsRect(), Rect(4, 27, 29, 52));
  EXPECT_EQ(bar->ControlList()->IndexOfControl(b[1]), 1);
  b[1]->SetVisible(true);
  guitest::RunUntilIdle();
  EXPECT_EQ(b[2]->Left(), 54);
  // Without wrapping one row, the toolbar one row high.
  bar->SetWrapControls(false);
  EXPECT_EQ(b[5]->BoundsRect(), Rect(129, 2, 154, 27));
  EXPECT_EQ(bar->Height(), 29);
  // Docked at the left in columns.
  bar->SetWrapControls(true);
  bar->SetOrientation(orVertical);
  bar->SetAlign(alLeft);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->BorderSides(), TSides{sdLeft});
  EXPECT_EQ(bar->Width(), 25 + 2 + 2);
  EXPECT_EQ(b[1]->BoundsRect(), Rect(4, 29, 29, 54));
}

TEST_F(UiButtonTest, PresetsSetSizeCaptionsAndLayoutAndAManualSettingIsCustom) {
  auto* b = AddButton();
  b->SetCaption("Go");
  ShowForm();
  struct Case {
    TUiToolbarTextOptions options;
    int w, h;
    bool captions;
    TButtonLayout layout;
    int row;
  } cases[] = {
      {TUiToolbarTextOptions::ttoShowTextLabels, 60, 40, true, blGlyphTop, 40},
      {TUiToolbarTextOptions::ttoSelectiveTextOnRight, 60, 25, true, blGlyphLeft, 25},
      {TUiToolbarTextOptions::ttoNoTextLabels, 25, 25, false, blGlyphLeft, 25},
  };
  for (const Case& c : cases) {
    bar->SetTextOptions(c.options);
    EXPECT_EQ(bar->TextOptions(), c.options);
    EXPECT_EQ(bar->ButtonWidth(), c.w);
    EXPECT_EQ(bar->ButtonHeight(), c.h);
    EXPECT_EQ(bar->ShowButtonCaptions(), c.captions);
    EXPECT_EQ(bar->RowHeight(), c.row);
    EXPECT_EQ(b->Width(), c.w);
    EXPECT_EQ(b->Height(), c.h);
    EXPECT_EQ(b->ShowCaption(), c.captions);
    EXPECT_EQ(b->Layout(), c.layout);
    EXPECT_TRUE(b->UseToolbarButtonSize());
  }
  bar->SetButtonWidth(30);
  EXPECT_EQ(bar->TextOptions(), TUiToolbarTextOptions::ttoCustom);
  EXPECT_EQ(b->Width(), 30);
  // ttoCustom keeps what there is.
  bar->SetTextOptions(TUiToolbarTextOptions::ttoCustom);
  EXPECT_EQ(bar->ButtonWidth(), 30);
  // Vertical rows are as high as the buttons are wide.
  bar->SetOrientation(orVertical);
  bar->SetTextOptions(TUiToolbarTextOptions::ttoShowTextLabels);
  EXPECT_EQ(bar->RowHeight(), 60);
  // A button sized by hand keeps its size.
  b->SetWidth(33);
  EXPECT_FALSE(b->UseToolbarButtonSize());
  bar->SetButtonWidth(70);
  EXPECT_EQ(b->Width(), 33);
  EXPECT_TRUE(b->SizeStored());
}

TEST_F(UiButtonTest, ACaptionOnTheLeftOfItsImageWidensTheButton) {
  auto* images = new TImageList(form);
  images->SetSize(16, 16);
  bar->SetImages(images);
  auto* b = AddButton();
  b->SetCaption("A rather long caption");
  b->SetImageIndex(0);
  EXPECT_EQ(b->Width(), 25);
  b->SetShowCaption(true);
  EXPECT_FALSE(b->UseToolbarShowCaption());
  // The size follows again once asked to.
  b->SetUseToolbarButtonSize(false);
  b->SetUseToolbarButtonSize(true);
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->SetFont(b->Font());
  int text = measure.Canvas()->TextWidth("A rather long caption");
  EXPECT_EQ(b->Width(), 16 + text + 12);
  EXPECT_TRUE(b->ShowCaptionStored());
  // Captions under the image: the text and 8 pixels.
  b->SetLayout(blGlyphTop);
  EXPECT_EQ(b->Width(), text + 8);
  // A drop-down part adds its 14 pixels.
  b->SetShowCaption(false);
  b->SetCaption("Go");
  EXPECT_EQ(b->Width(), 25);
  EXPECT_FALSE(b->SizeStored());
  b->SetToolStyle(TUiToolStyle::tsDropDown);
  EXPECT_EQ(b->Width(), 25 + 14);
  EXPECT_TRUE(b->SizeStored());  // not the toolbar's size
}

TEST_F(UiButtonTest, ImagesStandAboveTheirCaptionOrAtTheLeftWithoutOne) {
  bar->SetImages(guitest::SolidImageList(form, clRed));
  auto* b = AddButton();
  b->SetImageIndex(0);
  b->SetUseToolbarButtonSize(false);
  ShowForm();
  // The first red pixel of the button, row by row.
  auto imageAt = [&] {
    guitest::RunUntilIdle();
    auto px = guitest::ClientPixels(bar->Handle());
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x)
        if (px.At(b->Left() + x, b->Top() + y) == Ref(clRed)) return TPoint{x, y};
    return TPoint{-1, -1};
  };
  // No caption: at the left (2 in from the face), centred down.
  b->SetLayout(blGlyphLeft);
  b->SetBounds(b->Left(), b->Top(), 40, 25);
  EXPECT_EQ(imageAt(), (TPoint{4, 4}));
  // A caption below: the pair centred down the button, two pixels apart.
  b->SetCaption("Ab");
  b->SetShowCaption(true);
  b->SetLayout(blGlyphTop);
  b->SetBounds(b->Left(), b->Top(), 60, 44);
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->SetFont(b->Font());
  TRect m = Rect(2, 2, 58, 42);
  DrawText(measure.Canvas()->Handle(), "Ab", 2, &m, 0x455);
  const int top = (44 - (16 + m.Height() + 4)) / 2;
  EXPECT_EQ(imageAt(), (TPoint{22, top}));
}

TEST_F(UiButtonTest, ButtonsReadRightToLeftArePlacedFromTheRightEdge) {
  auto* a = AddButton();
  auto* b = AddButton();
  ShowForm();
  const int first = a->Left();
  EXPECT_EQ(b->Left(), first + a->Width());
  bar->SetBiDiMode(bdRightToLeft);
  guitest::RunUntilIdle();
  EXPECT_EQ(a->Left(), bar->Width() - a->Width() - first);
  EXPECT_EQ(b->Left(), bar->Width() - b->Width() - first - a->Width());
  EXPECT_EQ(a->Top(), b->Top());
  bar->SetBiDiMode(bdLeftToRight);
  guitest::RunUntilIdle();
  EXPECT_EQ(a->Left(), first);
}

TEST_F(UiButtonTest, StoredControlOrderRoundTripsAndDecidesTheLayout) {
  TMemoryStream empty;
  {
    TWriter w(empty);
    w.WriteProperties(bar);
  }
  EXPECT_EQ(empty.Bytes().find("ToolbarControls"), std::string::npos);

  TMemoryStream stream;
  {
    auto* first = AddButton("First");
    auto* second = AddButton("Second");
    (void)first;
    (void)second;
    // Layout order differs from child order.
    bar->ControlList()->RemoveControl(first);
    bar->ControlList()->AddControl(first);
    TWriter w(stream);
    w.WriteProperties(bar);
    delete bar;  // the buttons go with it
  }
  EXPECT_NE(stream.Bytes().find("ToolbarControls"), std::string::npos);
  bar = new TUiToolbar(form);
  bar->BeginLoading();
  bar->SetParent(form);
  auto* first = new TUiToolButton(form);
  first->SetName("First");
  first->SetParent(bar);
  auto* second = new TUiToolButton(form);
  second->SetName("Second");
  second->SetParent(bar);
  stream.SetPosition(0);
  TReader r(stream);
  r.ReadProperties(bar);
  bar->Loaded();
  ShowForm();
  ASSERT_EQ(bar->ControlList()->Count(), 2);
  EXPECT_EQ(bar->ControlList()->Controls(0), second);
  EXPECT_EQ(bar->ControlList()->Controls(1), first);
  EXPECT_EQ(second->Left(), 4);
  EXPECT_EQ(first->Left(), 29);
  // A control that went elsewhere is taken out; the rest follow in child order.
  delete second;
  EXPECT_EQ(bar->ControlList()->Count(), 1);
  EXPECT_EQ(first->Left(), 4);
}

TEST_F(UiButtonTest, GroupedButtonsRaiseEachOtherAndAllowAllUpLetsTheLastOneUp) {
  auto* a = AddButton();
  auto* b = AddButton();
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  // Clicks at places apart, so that none of them is a double click.
  ClickOn(a);
  EXPECT_TRUE(a->Down());
  EXPECT_EQ(a->State(), 3);
  ClickOn(b, 4);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(clicks, 1);
  // Clicking the down one again leaves it down.
  ClickOn(b, 20);
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(clicks, 2);
  // AllowAllUp reaches the whole group.
  b->SetAllowAllUp(true);
  EXPECT_TRUE(a->AllowAllUp());
  ClickOn(b, 4);
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(a->Down());
  // A button without a group never stays down.
  auto* c = AddButton();
  c->SetDown(true);
  EXPECT_FALSE(c->Down());
  // The drop-down style leaves the group.
  a->SetToolStyle(TUiToolStyle::tsDropDown);
  EXPECT_EQ(a->GroupIndex(), 0);
  a->SetGroupIndex(2);
  EXPECT_EQ(a->GroupIndex(), 0);
}

TEST_F(UiButtonTest, TheArrowOpensTheMenuAndTheClickThatClosedItDoesNotReopenIt) {
  auto* menu = new TPopupMenu(form);
  for (const char* caption : {"One", "Two"}) {
    auto* it = new TMenuItem(form);
    it->SetCaption(caption);
    menu->Items()->Add(it);
  }
  auto* b = AddButton();
  b->SetToolStyle(TUiToolStyle::tsDropDown);
  b->SetDropDownMenu(menu);
  int clicks = 0, drops = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->OnDropDown = [&](TObject* sender) {
    EXPECT_EQ(sender, menu);
    ++drops;
  };
  ShowForm();
  ASSERT_EQ(b->Width(), 39);
  bool shown = false;
  Byte stateWhileShown = 0;
  TRect menuRect;
  ClickOpeningMenu(b, 36, [&] {
    HWND m = FrontMenuWindow();
    shown = m != nullptr;
    if (m) GetWindowRect(m, &menuRect);
    stateWhileShown = b->State();
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(stateWhileShown, 4);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(menuRect.Top, b->ClientToScreen({0, b->Height()}).Y);
  EXPECT_EQ(menu->PopupComponent(), b);
  // A press within 100 ms of the menu's closing does not reopen it.
  g_now += 50;
  ClickOn(b, 27);
  EXPECT_EQ(drops, 1);
  // Later it does.
  g_now += 500;
  ClickOpeningMenu(b, 36, [] {});
  EXPECT_EQ(drops, 2);
  // The main part of a split button clicks (once the click after a drop-down
  // has been let through).
  g_now += 500;
  ClickOn(b, 3);
  ClickOn(b, 12);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(drops, 2);
}

TEST_F(UiButtonTest, TheMenuMovesLeftToStayInTheWorkArea) {
  auto* menu = new TPopupMenu(form);
  auto* it = new TMenuItem(form);
  it->SetCaption("A long menu item caption");
  menu->Items()->Add(it);
  auto* b = AddButton();
  b->SetToolStyle(TUiToolStyle::tsDropDown);
  b->SetDropDownMenu(menu);
  form->SetLeft(400);
  ShowForm();
  TPoint below = b->ClientToScreen({0, b->Height()});
  // The work area ends just right of the button.
  guitest::SetMonitors({{Rect(0, 0, below.X + 60, 800), Rect(0, 0, below.X + 60, 800), true}});
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->SetFont(Screen->MenuFont());
  int menuWidth = measure.Canvas()->TextWidth("A long menu item caption") + 56;
  TRect menuRect;
  ClickOpeningMenu(b, -1, [&] {
    if (HWND m = FrontMenuWindow()) GetWindowRect(m, &menuRect);
  });
  EXPECT_EQ(menuRect.Left, below.X - (menuWidth - b->Width()));
}

TEST_F(UiButtonTest, FlatFramesFollowHotAndDownAndRaisedButtonsAlwaysHaveOne) {
  auto* b = AddButton();
  b->SetGroupIndex(3);
  b->SetAllowAllUp(true);
  ShowForm();
  auto at = [&](int x, int y) { return guitest::ClientPixels(bar->Handle()).At(b->Left() + x, b->Top() + y); };
  // Up and not hot: no frame.
  EXPECT_EQ(at(0, 12), Ref(clBtnFace));
  // Hot: raised one-pixel frame.
  guitest::MouseMove(bar->Handle(), b->Left() + 12, b->Top() + 12);
  guitest::RunUntilIdle();
  EXPECT_TRUE(b->MouseInControl());
  EXPECT_EQ(at(0, 12), Ref(clBtnHighlight));
  EXPECT_EQ(at(12, 0), Ref(clBtnHighlight));
  EXPECT_EQ(at(24, 12), Ref(clBtnShadow));
  EXPECT_EQ(at(12, 24), Ref(clBtnShadow));
  // Held down: sunken.
  guitest::MouseDown(bar->Handle(), b->Left() + 12, b->Top() + 12);
  guitest::RunUntilIdle();
  EXPECT_EQ(b->State(), 2);
  EXPECT_EQ(at(0, 12), Ref(clBtnShadow));
  EXPECT_EQ(at(24, 12), Ref(clBtnHighlight));
  guitest::MouseUp(bar->Handle(), b->Left() + 12, b->Top() + 12);
  guitest::MouseMove(bar->Handle(), 300, 12);
  guitest::RunUntilIdle();
  // Down and not hot: sunken over a checked pattern.
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(b->MouseInControl());
  EXPECT_EQ(at(0, 12), Ref(clBtnShadow));
  COLORREF p1 = at(10, 10), p2 = at(11, 10);
  EXPECT_NE(p1, p2);
  EXPECT_TRUE(p1 == Ref(clBtnHighlight) || p2 == Ref(clBtnHighlight));
  // Raised: a button frame while up.
  b->SetDown(false);
  b->SetFlat(false);
  guitest::RunUntilIdle();
  EXPECT_EQ(at(0, 12), Ref(clBtnHighlight));
  EXPECT_EQ(at(24, 12), Ref(cl3DDkShadow));
  EXPECT_EQ(at(23, 12), Ref(clBtnShadow));
  // A disabled button takes the disabled state.
  b->SetEnabled(false);
  guitest::RunUntilIdle();
  EXPECT_EQ(b->State(), 1);
}

TEST_F(UiButtonTest, ControlButtonRepeatsAfterTheInitialDelayWhileHeld) {
  auto* c = new TUiControlButton(form);
  c->SetParent(form);
  c->SetBounds(200, 100, 17, 21);
  c->SetRepeatClicks(true);
  int clicks = 0;
  c->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  HWND h = form->Handle();
  guitest::MouseMove(h, 208, 110);
  guitest::MouseDown(h, 208, 110);
  guitest::RunFor(250);
  EXPECT_TRUE(c->Pressed());
  EXPECT_EQ(clicks, 0);
  ASSERT_NE(c->RepeatTimer(), nullptr);
  EXPECT_EQ(c->RepeatTimer()->Interval(), 400u);
  guitest::RunFor(900);
  EXPECT_EQ(c->RepeatTimer()->Interval(), 100u);
  // 400 ms, then every 100 ms: about 8 repeats by 1150 ms; a busy machine
  // runs the timer late, never early.
  EXPECT_GE(clicks, 2);
  EXPECT_LE(clicks, 8);
  int held = clicks;
  guitest::MouseUp(h, 208, 110);
  guitest::RunFor(300);
  EXPECT_EQ(clicks, held + 1);  // the release inside clicks once more
  EXPECT_FALSE(c->RepeatTimer()->Enabled());
  EXPECT_FALSE(c->Pressed());
}

TEST_F(UiButtonTest, ControlButtonGlyphCountsAndFaces) {
  auto* c = new TUiControlButton(form);
  c->SetParent(form);
  c->SetBounds(200, 100, 17, 21);
  TBitmap g;
  struct Case {
    int w, h, glyphs;
  } cases[] = {{32, 16, 2}, {64, 16, 4}, {80, 16, 1}, {16, 16, 1}};
  for (const Case& k : cases) {
    g.SetSize(k.w, k.h);
    c->SetGlyph(&g);
    EXPECT_EQ(c->NumGlyphs(), k.glyphs) << k.w;
    EXPECT_EQ(c->GlyphSize().X, k.w / k.glyphs);
  }
  // Not a whole multiple of its height: the count is left as it was.
  c->SetNumGlyphs(2);
  g.SetSize(30, 16);
  c->SetGlyph(&g);
  EXPECT_EQ(c->NumGlyphs(), 2);
  g.SetSize(5, 0);
  c->SetGlyph(&g);
  EXPECT_EQ(c->NumGlyphs(), 2);
  // An up arrow on a raised face; pressed, a one-pixel shadow frame.
  c->SetGlyph(nullptr);
  c->SetStyle(TUiControlButtonStyle::cbsUp);
  ShowForm();
  HWND h = form->Handle();
  auto px = guitest::ClientPixels(h);
  EXPECT_EQ(px.At(200, 110), Ref(clBtnHighlight));
  EXPECT_EQ(px.At(216, 110), Ref(cl3DDkShadow));
  EXPECT_GT(px.Count(Rect(202, 102, 215, 119), Ref(clBlack)), 10);
  guitest::MouseDown(h, 208, 110);
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(h);
  EXPECT_EQ(px.At(200, 110), Ref(clBtnShadow));
  EXPECT_EQ(px.At(216, 110), Ref(clBtnShadow));
  EXPECT_EQ(px.At(201, 110), Ref(clBtnFace));
  guitest::MouseUp(h, 208, 110);
  guitest::RunUntilIdle();
}

// A parent that lays out its own children.
class TToolbar : public TWinControl {
public:
  using TWinControl::TWinControl;
};

TEST_F(UiButtonTest, ActionLinkCarriesCheckedAndTheImageIndex) {
  auto* action = new TAction(form);
  action->SetImageIndex(4);
  action->SetChecked(true);
  auto* b = AddButton();
  b->SetGroupIndex(5);
  b->SetAction(action);
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(b->ImageIndex(), 4);
  EXPECT_FALSE(b->DownStored());
  EXPECT_FALSE(b->ImageIndexStored());
  b->SetAllowAllUp(true);
  action->SetChecked(false);
  EXPECT_FALSE(b->Down());
  // An image of the button's own is kept.
  action->SetImageIndex(6);
  EXPECT_EQ(b->ImageIndex(), 6);
  b->SetImageIndex(1);
  EXPECT_TRUE(b->ImageIndexStored());
}

TEST_F(UiButtonTest, TheBackgroundIsTiledAndAToolbarParentTurnsAutoResizeOff) {
  TBitmap tile;
  tile.SetSize(4, 4);
  tile.Canvas()->Brush()->SetColor(clRed);
  tile.Canvas()->FillRect(Rect(0, 0, 4, 4));
  bar->SetBackground(&tile);
  ShowForm();
  auto px = guitest::ClientPixels(bar->Handle());
  // Inside the groove at the top, to the far corner.
  EXPECT_EQ(px.At(5, 5), Ref(clRed));
  EXPECT_EQ(px.At(bar->Width() - 1, bar->Height() - 1), Ref(clRed));
  EXPECT_NE(px.At(5, 0), Ref(clRed));
  auto* host = new TToolbar(form);
  host->SetParent(form);
  auto* inner = new TUiToolbar(form);
  inner->SetParent(host);
  EXPECT_FALSE(inner->AutoResize());
  inner->SetAutoResize(true);
  EXPECT_FALSE(inner->AutoResize());
  // Changing a border by hand ends the automatic style.
  EXPECT_TRUE(bar->AutoStyle());
  bar->SetBorderOuter(fsRaised);
  EXPECT_FALSE(bar->AutoStyle());
  bar->SetAlign(alBottom);
  EXPECT_EQ(bar->BorderSides(), TSides{sdTop});
}

// The repeat timer's tick as the loop delivers it.
class RepeatProbe : public TUiControlButton {
public:
  using TUiControlButton::TUiControlButton;
  using TUiControlButton::TimerExpired;
};

TEST_F(UiButtonTest, AnErrorInARepeatedClickStopsTheRepeatAndPassesOn) {
  auto* c = new RepeatProbe(form);
  c->SetParent(form);
  c->SetBounds(200, 100, 17, 21);
  c->SetRepeatClicks(true);
  c->OnClick = [](TObject*) { throw EConvertError("bad step"); };
  ShowForm();
  HWND h = form->Handle();
  guitest::MouseMove(h, 208, 110);
  guitest::MouseDown(h, 208, 110);
  guitest::RunUntilIdle();
  ASSERT_TRUE(c->Pressed());
  ASSERT_TRUE(c->RepeatTimer()->Enabled());
  EXPECT_THROW(c->TimerExpired(), EConvertError);
  EXPECT_FALSE(c->RepeatTimer()->Enabled());
  c->OnClick = nullptr;
  guitest::MouseUp(h, 208, 110);
  guitest::RunUntilIdle();
}

}  // namespace
