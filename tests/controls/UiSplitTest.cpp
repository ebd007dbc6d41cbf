// The splitter and its panes, and the size panel: layout, limits, percent,
// the hot spot, dragging with real mouse input (the halftone line on the
// screen drawn and erased), cursors, stored properties; the size panel's
// bar, limits, drag and hot spot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/UiSplit.h"
#include "platform/core/Filer.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

// Drives a splitter and a size panel on a borderless 400 by 300 form and checks positions, pane
// rectangles, event counts and single pixels. The second fixture derives from the first, so both
// groups of tests share the form, the message pumping and the comparison of the screen with the
// form's own image. Mouse tests need the form shown first, and the queue is run until idle before
// results are read, because painting and input are handled there. Expected colours pass through
// the conversion here, which turns symbolic colours into the values that pixel reads return.
COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

class UiSplitTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  void SetUp() override {
    // Without a border the client area equals the bounds, so aligned controls can be checked
    // against 400 by 300 directly. The face colour set below is the background that later pixel
    // checks expect.
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 400, 300);
    form->SetColor(clBtnFace);
  }
  void TearDown() override {
    // The form owns the controls made with it as owner, so they go with it. Running the queue
    // afterwards lets the desktop settle before the next test reads the screen.
    delete form;
    guitest::RunUntilIdle();
  }
  // Gives the starting layout that most expected numbers build on: 200 by 100 with a 4 pixel bar
  // at position 100, so the panes span 0 to 100 and 104 to 200.
  TUiSplitter* MakeSplitter() {
    auto* s = new TUiSplitter(form);
    s->SetParent(form);
    s->SetBounds(10, 10, 200, 100);
    return s;
  }
  void ShowForm() {
    form->Show();
    guitest::RunUntilIdle();
  }
  // Whether the screen over the form shows only the form (no XOR drawing
  // left on the desktop).
  bool ScreenClean() {
    TRect r = form->BoundsRect();
    auto screen = guitest::ScreenPixels(r);
    auto own = guitest::WindowPixels(form->Handle());
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x)
        if (screen.At(x, y) != own.At(x, y)) return false;
    return true;
  }
};

TEST_F(UiSplitTest, PanesAndBarFollowPositionInBothOrientations) {
  auto* s = MakeSplitter();
  EXPECT_EQ(s->Position(), 100);
  EXPECT_EQ(s->UpperLeftPane()->BoundsRect(), Rect(0, 0, 100, 100));
  EXPECT_EQ(s->BarRect(), Rect(100, 0, 104, 100));
  EXPECT_EQ(s->LowerRightPane()->BoundsRect(), Rect(104, 0, 200, 100));
  s->SetBorderWidth(3); // the panes move inside the frame
  // Position counts from inside the frame: with a border of 3 the first pane runs from 3 to 3 +
  // 100, and the second starts after the bar at 107 and ends at 200 - 3.
  EXPECT_EQ(s->UpperLeftPane()->BoundsRect(), Rect(3, 3, 103, 97));
  EXPECT_EQ(s->LowerRightPane()->BoundsRect(), Rect(107, 3, 197, 97));
  s->SetBorderWidth(0);
  s->SetOrientation(orVertical);
  s->SetPosition(40);
  EXPECT_EQ(s->UpperLeftPane()->BoundsRect(), Rect(0, 0, 200, 40));
  EXPECT_EQ(s->BarRect(), Rect(0, 40, 200, 44));
  EXPECT_EQ(s->LowerRightPane()->BoundsRect(), Rect(0, 44, 200, 100));

  // A splitter nested in a pane is laid out with its parent.
  auto* inner = new TUiSplitter(form);
  inner->SetParent(s->LowerRightPane());
  inner->SetBounds(0, 0, 200, 56);
  // The inner splitter is as large as the outer lower-right pane, 200 by 56. Its second pane
  // starts at 60 + 4 = 64.
  inner->SetPosition(60);
  EXPECT_EQ(inner->LowerRightPane()->BoundsRect(), Rect(64, 0, 200, 56));
}

TEST_F(UiSplitTest, AHiddenPaneLeavesTheWholeAreaAndPositionStaysWithinTheSplitter) {
  auto* s = MakeSplitter();
  s->SetMarginMin(50);
  s->LowerRight()->SetVisible(false);
  // With the lower-right side hidden the other pane takes the full 200 pixels, the bar included,
  // so the bar rectangle is empty. Position is still kept as a number for when the side is shown
  // again.
  EXPECT_EQ(s->UpperLeftPane()->BoundsRect(), Rect(0, 0, 200, 100));
  EXPECT_TRUE(IsRectEmpty(s->BarRect()));
  s->SetPosition(10); // margins do not apply with one pane hidden
  EXPECT_EQ(s->Position(), 10);
  // Closing towards the maximum with a pane hidden: the bar is still kept
  // inside the splitter, and Percent stays a percentage.
  s->SetHotSpotDirection(THotSpotDirection::hsdMax);
  s->ToggleHotSpot();
  EXPECT_EQ(s->Position(), 196);
  EXPECT_EQ(s->Percent(), 99); // 196 of 198
  s->LowerRight()->SetVisible(true);
  EXPECT_EQ(s->UpperLeftPane()->BoundsRect(), Rect(0, 0, 196, 100));
  // At position 196 the bar takes the last 4 pixels, so the returning pane is laid out with zero
  // width and not a negative one.
  EXPECT_EQ(s->LowerRightPane()->BoundsRect(), Rect(200, 0, 200, 100));
  s->RestoreHotSpot();
  EXPECT_EQ(s->Position(), 50); // the 10 it had, within the margin now

  // A splitter smaller than its bar and frame: the limit is 0, never less.
  s->SetBorderWidth(4);
  // The sum would be 6 - 2 * 4 - 4 = -6, which must come out as 0 for the limit, the position and
  // the pane widths.
  s->SetWidth(6);
  EXPECT_EQ(s->PositionLimit(), 0);
  EXPECT_EQ(s->Position(), 0);
  EXPECT_GE(s->LowerRightPane()->Width(), 0);
}

TEST_F(UiSplitTest, HotSpotClosesToTheLimitsAndOnlyItsOwnOperationsUndoIt) {
  struct Case {
    bool ignoreMargins;
    // Closing to the maximum leaves room for the 4 pixel bar and both 2 pixel borders: 192 when
    // margins are ignored, and 162 when the maximum margin of 30 is respected.
    int expected;
  } cases[] = {{true, 200 - 4 - 2 * 2}, {false, 200 - 30 - 4 - 2 * 2}};
  for (const Case& c : cases) {
    auto* s = MakeSplitter();
    s->SetBorderWidth(2);
    s->SetMarginMax(30);
    s->SetMarginMin(20);
    s->SetHotSpotIgnoreMargins(c.ignoreMargins);
    s->SetHotSpotDirection(THotSpotDirection::hsdMax);
    s->RestoreHotSpot(); // open: nothing
    EXPECT_EQ(s->Position(), 100);
    s->ToggleHotSpot();
    EXPECT_TRUE(s->HotSpotClosedToMax());
    EXPECT_EQ(s->Position(), c.expected) << c.ignoreMargins;
    // The position from before closing is remembered separately. A second toggle must leave it
    // alone, otherwise restoring would return to the closed position and not to 100.
    EXPECT_EQ(s->HotSpotPosition(), 100);
    s->ToggleHotSpot(); // closed: nothing
    EXPECT_EQ(s->Position(), c.expected);
    s->RestoreHotSpot();
    EXPECT_FALSE(s->HotSpotClosed());
    EXPECT_EQ(s->Position(), 100);
    s->SetHotSpotDirection(THotSpotDirection::hsdMin);
    s->ToggleHotSpot();
    EXPECT_EQ(s->Position(), c.ignoreMargins ? 0 : 20);
    // Resetting drops the closed state but keeps the bar where it is, unlike restoring, which
    // moves it back.
    s->ResetHotSpot(); // forgets without moving
    EXPECT_FALSE(s->HotSpotClosed());
    EXPECT_EQ(s->Position(), c.ignoreMargins ? 0 : 20);
    // The next round makes a splitter with the same bounds on the same form, so this one is
    // removed first.
    delete s;
  }
}

TEST_F(UiSplitTest, PercentLimitsAndWidthMinimums) {
  auto* s = MakeSplitter();
  // While loading Percent is only stored.
  s->BeginLoading();
  s->SetPercent(30);
  EXPECT_FALSE(s->UsePercent());
  EXPECT_EQ(s->Position(), 100);
  s->Loaded();
  // At run time it turns UsePercent on; 25 % of 198 is 49.5, rounded to even.
  s->SetPercent(25);
  EXPECT_TRUE(s->UsePercent());
  EXPECT_EQ(s->Position(), 50);
  EXPECT_EQ(s->Percent(), 25);
  // Resizing keeps the share.
  s->SetWidth(402);
  EXPECT_EQ(s->Position(), 100);
  s->SetPercentMax(150);
  EXPECT_EQ(s->PercentMax(), 100);
  s->SetPercentMin(-5);
  EXPECT_EQ(s->PercentMin(), 0);
  s->SetUsePercent(false);
  s->SetWidth(200);
  s->SetMarginMax(150);
  // The two margins may not add up to more than the extent: with 150 already taken at the far side
  // of 200, a minimum of 80 is cut to 50.
  s->SetMarginMin(80);
  EXPECT_EQ(s->MarginMin(), 50);
  s->SetMarginMin(-3);
  EXPECT_EQ(s->MarginMin(), 0);

  EXPECT_EQ(s->SplitterWidth(), 4);
  s->SetSplitterStyle(TSplitterStyle::ssGroove);
  EXPECT_EQ(s->SplitterWidth(), 6);
  s->SetHotSpotVisible(true);
  EXPECT_EQ(s->SplitterWidth(), 7);
  // A visible hot spot needs a 7 pixel bar whatever the style: the groove grows from 6 and the
  // plain bar from 4.
  auto* t = MakeSplitter();
  t->SetHotSpotVisible(true);
  EXPECT_EQ(t->SplitterWidth(), 7);
}

TEST_F(UiSplitTest, AVetoKeepsEverythingAndNoChangeFollows) {
  auto* s = MakeSplitter();
  int changes = 0, asked = 0;
  s->OnChange = [&](TObject*) { ++changes; };
  // The handler gets the proposed position before anything moves and answers through the
  // reference. 120 passes and 160 is refused, so it is asked twice while OnChange fires once.
  s->OnChanging = [&](TObject*, int newPos, bool& allow) {
    ++asked;
    allow = newPos < 150;
  };
  s->SetPosition(120);
  EXPECT_EQ(changes, 1);
  TRect pane = s->LowerRightPane()->BoundsRect();
  int percent = s->Percent();
  s->SetPosition(160);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(s->Position(), 120);
  EXPECT_EQ(s->Percent(), percent);
  EXPECT_EQ(s->LowerRightPane()->BoundsRect(), pane);
}

TEST_F(UiSplitTest, FixedPaneKeepsItsExtentAndASqueezedPaneGrowsBack) {
  auto* s = MakeSplitter();
  // This sets the position and also records 150 as the one to return to. The squeeze to 96 below
  // changes only the current position, which is why the bar can go back once there is room.
  s->SetPositionAndRestore(150);
  s->SetMarginMax(20);
  s->SetWidth(120); // squeezed: 120 - 20 - 4
  EXPECT_EQ(s->Position(), 96);
  s->SetWidth(300); // room again: back to the user's 150
  EXPECT_EQ(s->Position(), 150);
  s->SetFixedPane(TFixedPane::fpLowerRight);
  s->SetWidth(400); // the lower-right pane keeps its 150
  // At width 300 the lower-right pane runs from 154 to 300, which is 146 pixels. At width 400
  // position 250 puts it from 254 to 400, the same 146, so the upper-left pane takes all the extra
  // width.
  EXPECT_EQ(s->Position(), 250);
}

TEST_F(UiSplitTest, DraggingDrawsTheHalftoneLineAndErasesIt) {
  auto* s = MakeSplitter();
  ShowForm();
  ASSERT_TRUE(ScreenClean());
  HWND h = s->Handle();
  // The press lands 2 pixels into the bar, and that offset is kept during the drag: the pointer at
  // 142 means a bar at 140. Two moves are needed so that a line drawn at one place has to be
  // erased before it is drawn at the next.
  guitest::MouseDown(h, 102, 50);
  guitest::MouseMove(h, 122, 50, guitest::None, true);
  guitest::MouseMove(h, 142, 50, guitest::None, true);
  guitest::RunUntilIdle();
  EXPECT_TRUE(s->Dragging());
  EXPECT_EQ(s->Position(), 100); // the panes wait for the release
  // The line at 140: every other pixel inverted, the old line gone.
  TPoint at = s->ClientToScreen({140, 20});
  auto line = guitest::ScreenPixels(Rect(at.X, at.Y, at.X + 4, at.Y + 2));
  auto own = guitest::ClientPixels(h);
  int inverted = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      inverted += line.At(x, y) != own.At(140 + x, 20 + y);
  // The sample is 4 by 2 pixels, and the halftone pattern inverts half of its 8 pixels.
  EXPECT_EQ(inverted, 4);
  TPoint old = s->ClientToScreen({100, 20});
  auto oldLine = guitest::ScreenPixels(Rect(old.X, old.Y, old.X + 4, old.Y + 2));
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(oldLine.At(x, 0), own.At(100 + x, 20)) << x;
  guitest::MouseUp(h, 142, 50);
  guitest::RunUntilIdle();
  EXPECT_FALSE(s->Dragging());
  EXPECT_EQ(s->Position(), 140);
  EXPECT_TRUE(ScreenClean());

  // With LockBar the bar stays.
  s->SetLockBar(true);
  guitest::Drag(h, {142, 50}, {60, 50});
  guitest::RunUntilIdle();
  EXPECT_EQ(s->Position(), 140);
  EXPECT_TRUE(ScreenClean());
}

TEST_F(UiSplitTest, RealTimeDragMovesThePanesWithTheMouse) {
  auto* s = MakeSplitter();
  s->SetRealTimeDrag(true);
  s->SetMarginMin(30);
  std::vector<int> seen;
  s->OnChange = [&](TObject*) { seen.push_back(s->Position()); };
  ShowForm();
  HWND h = s->Handle();
  guitest::MouseDown(h, 101, 50);
  guitest::MouseMove(h, 81, 50, guitest::None, true);
  guitest::RunUntilIdle();
  // Pressed 1 pixel into the bar, so the pointer at 81 gives position 80, and the right pane
  // starts at 84 before the button is released.
  EXPECT_EQ(s->Position(), 80);
  EXPECT_EQ(s->LowerRightPane()->Left(), 84);
  EXPECT_TRUE(ScreenClean()); // no line in real time
  guitest::MouseMove(h, 11, 50, guitest::None, true);
  guitest::MouseUp(h, 11, 50);
  guitest::RunUntilIdle();
  EXPECT_EQ(s->Position(), 30); // the margin holds
  // The pointer at 11 asks for 10 and is held at 30. The release at the same point adds no further
  // change, so the handler has run exactly twice.
  EXPECT_EQ(seen, (std::vector<int>{80, 30}));
}

TEST_F(UiSplitTest, HotSpotClicksCloseTowardsTheChosenSideAndADragCancelsThem) {
  struct Case {
    THotSpotDirection dir;
    int y; // where in the hot spot (rows 30..70 of a 100-high bar)
    int closedAt;
  } cases[] = {{THotSpotDirection::hsdMin, 60, 0},
               {THotSpotDirection::hsdMax, 35, 200 - 7},
               {THotSpotDirection::hsdBoth, 35, 0},
               {THotSpotDirection::hsdBoth, 65, 200 - 7}};
  ShowForm();
  for (const Case& c : cases) {
    auto* s = MakeSplitter();
    s->SetHotSpotVisible(true);
    s->SetHotSpotDirection(c.dir);
    int clicks = 0;
    s->OnHotSpotClick = [&](TObject*) { ++clicks; };
    guitest::RunUntilIdle();
    // The hot spot covers 40 % of the bar's length, centred: 40 of 100 rows, from 30 to 70.
    EXPECT_EQ(s->HotSpotRect(), Rect(100, 30, 107, 70));
    guitest::Click(s->Handle(), 103, c.y);
    guitest::RunUntilIdle();
    EXPECT_EQ(s->Position(), c.closedAt) << c.y;
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(s->HotSpotClosed());
    // The hot spot has moved with the bar, so its rectangle is read again to aim the click that
    // reopens the splitter at 100.
    TRect hot = s->HotSpotRect();
    guitest::Click(s->Handle(), hot.Left + 3, 50);
    guitest::RunUntilIdle();
    EXPECT_EQ(s->Position(), 100);
    EXPECT_EQ(clicks, 2);
    // A press on the hot spot that drags the bar moves it, no click.
    guitest::Drag(s->Handle(), {103, 50}, {133, 50});
    guitest::RunUntilIdle();
    EXPECT_EQ(s->Position(), 130);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(s->HotSpotClosed());
    EXPECT_TRUE(ScreenClean());
    delete s;
  }
}

TEST_F(UiSplitTest, HotSpotPixelsArrowsAndCursorsByRegion) {
  auto* s = MakeSplitter();
  s->SetHotSpotVisible(true);
  s->SetHotSpotHighlight(clYellow);
  ShowForm();
  auto px = guitest::ClientPixels(s->Handle());
  // Frame in shadow on the right and bottom, highlight on the left and top.
  EXPECT_EQ(px.At(106, 50), Ref(clBtnShadow));
  EXPECT_EQ(px.At(103, 69), Ref(clBtnShadow));
  EXPECT_EQ(px.At(100, 50), Ref(clBtnHighlight));
  EXPECT_EQ(px.At(103, 30), Ref(clBtnHighlight));
  // An arrow 8 pixels in from the top pointing left (hsdMin, open).
  EXPECT_EQ(px.At(102, 38), Ref(clHighlight));
  EXPECT_EQ(px.At(104, 36), Ref(clHighlight));
  EXPECT_EQ(px.At(105, 36), Ref(clBtnFace));
  // Grip dots from 15 pixels in, every 3.
  EXPECT_EQ(px.At(103, 45), Ref(clHighlightText));
  EXPECT_EQ(px.At(104, 46), Ref(clHighlight));
  EXPECT_EQ(px.At(103, 48), Ref(clHighlightText));

  HWND h = s->Handle();
  // Row 20 is on the bar but above the hot spot, which starts at row 30, so the plain sizing
  // cursor applies. Row 50 below is inside it and gets the other cursor.
  guitest::MouseMove(h, 103, 20);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursor(HInstance, "UISPLIT_HORZ"));
  guitest::MouseMove(h, 103, 50);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursor(HInstance, "UISPLIT_HORZHOTSPOT"));
  EXPECT_EQ(guitest::ClientPixels(h).At(102, 52), Ref(clYellow)); // highlighted under the mouse
  guitest::MouseMove(h, 50, 50);
  guitest::RunUntilIdle();
  EXPECT_NE(GetCursor(), LoadCursor(HInstance, "UISPLIT_HORZ"));
  EXPECT_EQ(guitest::ClientPixels(h).At(102, 52), Ref(clBtnFace));
  s->SetOrientation(orVertical);
  guitest::RunUntilIdle();
  TRect bar = s->BarRect();
  guitest::MouseMove(h, 10, bar.Top + 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursor(HInstance, "UISPLIT_VERT"));
  s->SetLockBar(true);
  // The pointer goes to a new x so that a mouse move arrives after locking and the cursor is
  // chosen again.
  guitest::MouseMove(h, 12, bar.Top + 2);
  guitest::RunUntilIdle();
  EXPECT_NE(GetCursor(), LoadCursor(HInstance, "UISPLIT_VERT"));
}

TEST_F(UiSplitTest, OddSettingsNeverCrashOrLeaveLines) {
  auto* s = MakeSplitter();
  s->SetHotSpotVisible(true);
  s->SetHotSpotSizePercent(0);
  ShowForm();
  EXPECT_TRUE(IsRectEmpty(s->HotSpotRect()));
  s->SetHotSpotSizePercent(250);
  // A size above 100 % acts as 100 %, so the hot spot takes the bar's whole length.
  EXPECT_EQ(s->HotSpotRect(), Rect(100, 0, 107, 100));
  s->SetHotSpotVisible(false);
  // The hot spot is hidden first, since it would otherwise keep the bar 7 pixels wide. With a bar
  // of width 0 there is nothing to grab, so the drag leaves the position at 100.
  s->SetSplitterWidth(0);
  guitest::Drag(s->Handle(), {100, 50}, {150, 50});
  guitest::RunUntilIdle();
  EXPECT_EQ(s->Position(), 100);
  s->SetBounds(10, 10, 0, 0);
  guitest::RunUntilIdle();
  EXPECT_EQ(s->Position(), 0);
  EXPECT_TRUE(ScreenClean());
}

TEST_F(UiSplitTest, StoredPropertiesRoundTripAndReparentTheirControls) {
  TMemoryStream stream;
  {
    auto* s = MakeSplitter();
    s->SetName("Split");
    auto* a = new TPanel(form);
    a->SetName("LeftTree");
    a->SetParent(s->UpperLeftPane());
    auto* b = new TPanel(form);
    b->SetName("RightList");
    b->SetParent(s->LowerRightPane());
    s->SetHotSpotVisible(true);
    s->SetPosition(70);
    // Closing before writing makes the stream hold the harder state: position 0, closed, with 70
    // remembered to return to.
    s->ToggleHotSpot();
    TWriter w(stream);
    w.WriteProperties(s);
    // The old panels have to be gone before new ones take the same names, because the splitter
    // looks its controls up by name.
    delete s; // the panels go with their panes
  }
  // A form read back: the controls exist on the form first, the splitter
  // puts them into its panes by name once loaded.
  auto* a = new TPanel(form);
  a->SetName("LeftTree");
  a->SetParent(form);
  auto* b = new TPanel(form);
  b->SetName("RightList");
  b->SetParent(form);
  auto* s = new TUiSplitter(form);
  // Loading must begin before the properties are read and end with Loaded, which is the step that
  // moves the named controls into the panes.
  s->BeginLoading();
  s->SetParent(form);
  s->SetBounds(10, 10, 200, 100);
  stream.SetPosition(0);
  // Older forms' limits are read and dropped.
  TMemoryStream older;
  {
    TWriter w(older);
    w.WritePropName("PositionMin");
    w.WriteInteger(10);
    w.WritePropName("PositionMax");
    w.WriteInteger(20);
    // The properties are written by hand here, so the end of the list is too; the reader stops at
    // it.
    w.WriteListEnd();
  }
  older.SetPosition(0);
  // The old limits are read into the same splitter before the real stream. They must neither raise
  // an error nor hold the position within 10 to 20, as the 0 and 70 checked below show.
  TReader(older).ReadProperties(s);
  TReader r(stream);
  r.ReadProperties(s);
  s->Loaded();
  EXPECT_EQ(a->Parent(), s->UpperLeftPane());
  EXPECT_EQ(b->Parent(), s->LowerRightPane());
  EXPECT_TRUE(s->HotSpotClosed());
  EXPECT_TRUE(s->HotSpotClosedToMin());
  EXPECT_EQ(s->HotSpotPosition(), 70);
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(s->HotSpotRect(), Rect(0, 30, 7, 70));
  s->RestoreHotSpot();
  EXPECT_EQ(s->Position(), 70);
}

TEST_F(UiSplitTest, PaneDockEventsReachTheSplitter) {
  auto* s = MakeSplitter();
  s->UpperLeft()->SetDockSite(true);
  std::vector<TObject*> senders;
  bool allow = false;
  // The pane passes its dock events on with the splitter as sender. The three entries expected
  // below are the drop, the refused undock and the allowed undock.
  s->OnULDockDrop = [&](TObject* sender, TControl*) { senders.push_back(sender); };
  s->OnULUnDock = [&](TObject* sender, TControl*, bool& a) {
    senders.push_back(sender);
    a = allow;
  };
  auto* tool = new TPanel(form);
  tool->SetParent(form);
  ASSERT_TRUE(ManualDock(tool, s->UpperLeftPane()));
  EXPECT_EQ(tool->Parent(), s->UpperLeftPane());
  auto* other = new TUiPanel(form);
  other->SetParent(form);
  other->SetDockSite(true);
  EXPECT_FALSE(ManualDock(tool, other)); // the splitter's handler refuses
  EXPECT_EQ(tool->Parent(), s->UpperLeftPane());
  allow = true;
  EXPECT_TRUE(ManualDock(tool, other));
  EXPECT_EQ(senders, (std::vector<TObject*>{s, s, s}));

  // The lower-right pane is asked first whether it takes the control at
  // all and then whether it takes it at the point: either may refuse.
  s->LowerRight()->SetDockSite(true);
  TUiSplitterPane* lr = s->LowerRightPane();
  // Both answers start as refusals and are switched on one at a time, so the list of questions
  // shows how far each attempt got. The point starts at (-1, -1) to tell a call that never came
  // from a real position.
  bool canDock = false, accept = false;
  std::vector<std::string> asked;
  TRect influence{};
  TPoint over{-1, -1};
  s->OnLRGetSiteInfo = [&](TObject* sender, TControl* client, TRect& r, TPoint, bool& can) {
    EXPECT_EQ(sender, s);
    EXPECT_EQ(client, tool);
    asked.push_back("site info");
    influence = r;
    can = canDock;
  };
  s->OnLRDockOver = [&](TObject* sender, TControl* client, int x, int y, bool& a) {
    EXPECT_EQ(sender, s);
    EXPECT_EQ(client, tool);
    asked.push_back("over");
    over = TPoint{x, y};
    a = accept;
  };
  EXPECT_FALSE(ManualDock(tool, lr));
  EXPECT_EQ(asked, (std::vector<std::string>{"site info"}));
  TRect wr;
  GetWindowRect(lr->Handle(), &wr);
  // The proposed influence rectangle is the pane's whole window in screen coordinates.
  EXPECT_EQ(influence, wr);
  canDock = true;
  EXPECT_FALSE(ManualDock(tool, lr));
  EXPECT_EQ(asked, (std::vector<std::string>{"site info", "site info", "over"}));
  // A manual dock asks about the centre of the pane, and the handler receives it in the pane's
  // client coordinates, hence the conversion.
  EXPECT_EQ(over, lr->ScreenToClient(TPoint{(wr.Left + wr.Right) / 2, (wr.Top + wr.Bottom) / 2}));
  EXPECT_EQ(tool->Parent(), other);
  accept = true;
  EXPECT_TRUE(ManualDock(tool, lr));
  EXPECT_EQ(tool->Parent(), lr);
}

// ---------------------------------------------------------------------------
// The size panel

class UiSizePanelTest : public UiSplitTest {
protected:
  // Alignment fixes one extent from the form, so the size goes to the free one: width for left and
  // right, height otherwise.
  TUiSizePanel* MakePanel(TAlign align = alLeft, int size = 200) {
    auto* p = new TUiSizePanel(form);
    p->SetAlign(align);
    p->SetParent(form);
    if (align == alLeft || align == alRight)
      p->SetWidth(size);
    else
      p->SetHeight(size);
    p->SetColor(clWhite);
    return p;
  }
};

TEST_F(UiSizePanelTest, TheBarByAlignAndTheReducedClientArea) {
  auto* p = MakePanel();
  auto* child = new TPanel(form);
  child->SetParent(p);
  child->SetAlign(alClient);
  EXPECT_EQ(p->SizeBarRect(), Rect(196, 0, 200, 300));
  // One more pixel is kept between the bar and the children: 200 - 4 - 1 = 195. With bottom
  // alignment the bar lies on the top edge and the child starts at 5 for the same reason.
  EXPECT_EQ(child->BoundsRect(), Rect(0, 0, 195, 300));
  p->SetAlign(alTop);
  p->SetHeight(80);
  EXPECT_EQ(p->SizeBarRect(), Rect(0, 76, 400, 80));
  p->SetAlign(alBottom);
  EXPECT_EQ(p->SizeBarRect(), Rect(0, 0, 400, 4));
  EXPECT_EQ(child->BoundsRect(), Rect(0, 5, 400, 80));
  p->SetAlign(alRight);
  p->SetDockSite(true);
  // On a dock site the bar rectangle is 5 wide and not 4. For a right-aligned panel it sits on the
  // left edge, the side facing the rest of the form.
  EXPECT_EQ(p->SizeBarRect(), Rect(0, 0, 5, 300));
  p->SetAlign(alNone);
  EXPECT_TRUE(IsRectEmpty(p->SizeBarRect()));
  p->SetSizeBarStyle(TSplitterStyle::ssGroove);
  EXPECT_EQ(p->SizeBarWidth(), 6);
  p->SetHotSpotVisible(true);
  EXPECT_EQ(p->SizeBarWidth(), 7);
}

TEST_F(UiSizePanelTest, MarginsWaitForAParentAndTheExtentNeedsOne) {
  auto* p = new TUiSizePanel(form);
  // The limits depend on the parent's free space, so without one 350 is kept although it could not
  // fit later.
  p->SetMarginMin(350); // no parent yet: stored as it is
  p->SetMarginMax(100);
  EXPECT_EQ(p->MarginMin(), 350);
  try {
    p->AvailableExtent();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No parent specified");
  }
  auto* right = new TPanel(form);
  right->SetAlign(alRight);
  right->SetWidth(50);
  right->SetParent(form);
  p->SetParent(form);
  EXPECT_EQ(p->AvailableExtent(), 350);
  // The right panel leaves 400 - 50 = 350. The minimum gives way, 350 - 100 = 250, while the
  // maximum margin keeps its value.
  EXPECT_EQ(p->MarginMin(), 250); // cut so that both fit in 350
  EXPECT_EQ(p->MarginMax(), 100);
}

TEST_F(UiSizePanelTest, DragLineLimitsAndTheSizeOnRelease) {
  auto* p = MakePanel();
  p->SetMarginMin(20);
  p->SetMarginMax(100);
  ShowForm();
  HWND h = p->Handle();
  ASSERT_TRUE(ScreenClean());
  guitest::MouseDown(h, 198, 100);
  guitest::MouseMove(h, 240, 100, guitest::None, true);
  guitest::RunUntilIdle();
  EXPECT_EQ(p->Width(), 200);
  EXPECT_FALSE(ScreenClean()); // the line shows
  guitest::MouseMove(h, 2, 100, guitest::None, true);
  guitest::MouseUp(h, 2, 100);
  guitest::RunUntilIdle();
  // The minimum of 20 applies to the area beside the bar, so the panel's width adds the 4 pixel
  // bar and the 1 pixel gap.
  EXPECT_EQ(p->Width(), 20 + 4 + 1); // stopped at the minimum
  EXPECT_TRUE(ScreenClean());
  guitest::Drag(p->Handle(), {23, 100}, {390, 100});
  guitest::RunUntilIdle();
  EXPECT_EQ(p->Width(), 300); // 400 less MarginMax
  EXPECT_TRUE(ScreenClean());

  // A right-aligned one grows to the left.
  auto* r = MakePanel(alRight, 60);
  // Narrowing the left panel leaves 400 - 100 - 60 = 240 pixels free for the right one to grow
  // into.
  p->SetWidth(100);
  guitest::RunUntilIdle();
  // The drag ends at a negative x, outside the panel. Moving 40 pixels left widens it from 60 to
  // 100, and its left edge goes from 340 to 300 while the right edge stays.
  guitest::Drag(r->Handle(), {1, 100}, {-39, 100});
  guitest::RunUntilIdle();
  EXPECT_EQ(r->Width(), 100);
  EXPECT_EQ(r->Left(), 300);
}

TEST_F(UiSizePanelTest, HotSpotCollapsesAndRestores) {
  auto* p = MakePanel();
  p->SetHotSpotVisible(true);
  p->SetHotSpotHighlight(clYellow);
  int clicks = 0;
  p->OnHotSpotClick = [&](TObject*) { ++clicks; };
  ShowForm();
  TRect hot = p->HotSpotRect();
  // 40 % of the 300 pixel height is 120, centred from 90 to 210, on the 7 pixel bar at the right
  // edge.
  EXPECT_EQ(hot, Rect(193, 90, 200, 210));
  auto px = guitest::ClientPixels(p->Handle());
  EXPECT_EQ(px.At(199, 150), Ref(clBtnShadow));
  EXPECT_EQ(px.At(193, 150), Ref(clBtnHighlight));
  guitest::MouseMove(p->Handle(), 195, 100);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursor(HInstance, "UISPLIT_HORZHOTSPOT"));
  EXPECT_EQ(guitest::ClientPixels(p->Handle()).At(195, 100), Ref(clYellow));
  guitest::Click(p->Handle(), 195, 100);
  guitest::RunUntilIdle();
  // Collapsed, the panel keeps only the 7 pixel bar and the 1 pixel gap, so the hot spot can still
  // be clicked. The remembered 200 is the full width, not the bar's offset.
  EXPECT_EQ(p->Width(), 8);
  EXPECT_EQ(p->HotSpotPosition(), 200);
  EXPECT_TRUE(p->HotSpotClosed());
  guitest::Click(p->Handle(), 3, 100);
  guitest::RunUntilIdle();
  EXPECT_EQ(p->Width(), 200);
  EXPECT_FALSE(p->HotSpotClosed());
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(ScreenClean());
}

} // namespace
