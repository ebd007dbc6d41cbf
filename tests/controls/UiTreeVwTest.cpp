// The framed tree view: colours by focus and enabling, select-on-expand
// against automatic expansion, the wheel reaching the top, and the node
// menu at the centre of the node's text from Shift+F10.

#include <gtest/gtest.h>

#include "controls/UiTreeVw.h"
#include "platform/core/Filer.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Menus.h"
#include "platform/gui/WinMenus.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"

namespace {

// Each test gets a fresh, shown form holding the tree (y 10 to 160) and, clear of it, an edit box
// (y 200 to 222) whose job is to take the focus away from the tree. The form owns both, as it does
// the menus and extra trees the tests create with it as owner, so none of them is deleted
// separately.
class UiTreeVwTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TUiCustomTreeView* tree = nullptr;
  TEdit* other = nullptr;
  // Runs once, before the first form of the suite is created, not once a test.
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 300, 300);
    tree = new TUiCustomTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 200, 150);
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 200, 100, 22);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    // Handles what the deletion left in the message queue, so that the next test does not start
    // with it.
    guitest::RunUntilIdle();
  }
};

TEST_F(UiTreeVwTest, ColoursFollowFocusAndEnabling) {
  EXPECT_EQ(tree->FocusColor(), clWindow);
  tree->SetColor(clYellow);
  EXPECT_EQ(tree->FocusColor(), clYellow);  // it equalled the normal colour
  tree->SetFocusColor(clAqua);
  tree->SetColor(clLime);
  // Once set apart from the normal colour, the focus colour no longer moves with it:
  // SetColor(clLime) leaves clAqua.
  EXPECT_EQ(tree->FocusColor(), clAqua);
  tree->SetDisabledColor(clGray);
  // The tree has no nodes here, so this point near its lower right corner is empty space and the
  // click only brings the focus.
  guitest::Click(tree->Handle(), 150, 140);
  guitest::RunUntilIdle();
  ASSERT_TRUE(tree->Focused());
  // The qualified call reads the base class's colour, the one now in effect; the tree's own
  // Color() keeps giving the normal colour whatever the state.
  EXPECT_EQ(tree->TCustomTreeView::Color(), clAqua);
  EXPECT_EQ(tree->Color(), clLime);
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->TCustomTreeView::Color(), clLime);
  tree->SetEnabled(false);
  EXPECT_EQ(tree->TCustomTreeView::Color(), clGray);
  guitest::RunUntilIdle();
  EXPECT_EQ(guitest::ClientPixels(tree->Handle()).At(150, 140), static_cast<COLORREF>(ColorToRGB(clGray)));
  tree->SetEnabled(true);
  // The focus is still in the edit box, so enabling brings back the normal colour and not the
  // focus colour.
  EXPECT_EQ(tree->TCustomTreeView::Color(), clLime);
}

TEST_F(UiTreeVwTest, SelectOnExpandAndAutoExpandExcludeEachOther) {
  TTreeNode* a = tree->Items()->Add(nullptr, "a");
  tree->Items()->AddChild(a, "a1");
  TTreeNode* b = tree->Items()->Add(nullptr, "b");
  tree->Items()->AddChild(b, "b1");
  tree->SetSelected(a);
  // Both options are switched on in turn to show that the later one wins: the second call clears
  // the first, and the end of the test does it the other way round.
  tree->SetAutoExpand(true);
  tree->SetSelectOnExpand(true);
  EXPECT_FALSE(tree->AutoExpand());
  b->Expand(false);
  EXPECT_EQ(tree->Selected(), b);
  tree->SetSelected(a);
  // Collapsing selects as well: the selection was just put on a, and closing b moves it to b.
  b->Collapse(false);
  EXPECT_EQ(tree->Selected(), b);
  tree->SetAutoExpand(true);
  EXPECT_FALSE(tree->SelectOnExpand());
}

TEST_F(UiTreeVwTest, TheWheelReachesTheTopAndShiftF10OpensTheNodeMenuAtItsText) {
  // Sixty nodes are far more than 150 pixels can show, so the tree has a range to scroll.
  for (int i = 0; i < 60; ++i) tree->Items()->Add(nullptr, Format("node %d", {i}));
  // Three is the usual system setting and stands if the query fails; the expected position follows
  // the machine's own setting.
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // A delta of -120 is one notch down, so with 3 lines a notch the position goes from 0 to 3.
  guitest::Wheel(tree->Handle(), 50, 50, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetScrollPos(tree->Handle(), SB_VERT), int(lines));
  // From a position below one notch the wheel up still reaches the top.
  SendMessage(tree->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), 0);
  // One notch up from position 1 would lead to -2 with 3 lines a notch; the scroll has to end at 0
  // instead of being dropped.
  guitest::Wheel(tree->Handle(), 50, 50, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetScrollPos(tree->Handle(), SB_VERT), 0);
  EXPECT_EQ(tree->TopItem(), tree->Items()->Item(0));

  TTreeNode* node = tree->Items()->Item(2);
  tree->SetSelected(node);
  tree->SetFocus();
  TTreeNode* seen = nullptr;
  // No node and a point outside the client area: if the handler is not called, the comparisons
  // below fail.
  TPoint at{-1, -1};
  tree->OnNodeContextMenu = [&](TObject*, TTreeNode* n, TPoint& p, TPopupMenu*& m) {
    seen = n;
    at = p;
    m = nullptr;
  };
  guitest::Key(tree->Handle(), VK_F10, guitest::Shift);
  guitest::RunUntilIdle();
  TRect r = node->DisplayRect(true);
  EXPECT_EQ(seen, node);
  EXPECT_EQ(at.X, (r.Left + r.Right) / 2);
  EXPECT_EQ(at.Y, (r.Top + r.Bottom) / 2);
  // Without any node the context node is none.
  tree->Items()->Clear();
  EXPECT_EQ(tree->GetContextNode(), nullptr);
}

// The frame over the window's border: the frame colour at rest, the hot
// colour while focused; the unfocused tree outlines its selected node.
TEST_F(UiTreeVwTest, TheFrameIsHotWhileFocusedAndTheUnfocusedTreeOutlinesItsNode) {
  TTreeNode* node = tree->Items()->Add(nullptr, "index.php");
  tree->Items()->Add(nullptr, "style.css");
  // A tree view normally hides its selection when it loses the focus, which is the very state
  // whose outline is checked here.
  tree->SetHideSelection(false);
  tree->SetSelected(node);
  tree->SelectionPen()->SetColor(clRed);
  tree->SetFrameColor(clGreen);
  tree->SetFrameHotColor(clBlue);
  tree->SetFrameHotTrack(true);  // shows the frame
  EXPECT_TRUE(tree->FrameVisible());
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  // The window's pixels include the border, where the frame is drawn, so (0, 40) lies on the left
  // edge and (100, 0) on the top one. The client pixels begin inside it and serve for the node's
  // outline.
  guitest::Pixels rest = guitest::WindowPixels(tree->Handle());
  guitest::Pixels client = guitest::ClientPixels(tree->Handle());
  // Below the two nodes, so the focus moves to the tree while the selected node stays the same.
  guitest::Click(tree->Handle(), 150, 140);
  guitest::RunUntilIdle();
  ASSERT_TRUE(tree->Focused());
  guitest::Pixels hot = guitest::WindowPixels(tree->Handle());
  guitest::Pixels focusedClient = guitest::ClientPixels(tree->Handle());
  const COLORREF green = ColorToRGB(clGreen), blue = ColorToRGB(clBlue), red = ColorToRGB(clRed);
  EXPECT_EQ(rest.At(0, 40), green);
  EXPECT_EQ(rest.At(100, 0), green);
  EXPECT_EQ(hot.At(0, 40), blue);
  EXPECT_EQ(hot.At(100, 0), blue);
  TRect r = node->DisplayRect(true);
  EXPECT_EQ(client.At(r.Left, (r.Top + r.Bottom) / 2), red);
  // The rectangle's bottom is exclusive, so its last row is Bottom - 1.
  EXPECT_EQ(client.At((r.Left + r.Right) / 2, r.Bottom - 1), red);
  EXPECT_NE(focusedClient.At(r.Left, (r.Top + r.Bottom) / 2), red);
}

// A right click asks OnNodeContextMenu for the node under the mouse, on
// empty space for the selected node; the menu it gives shows once (the
// tree's own menu does not show as well); a tree without nodes shows only
// its own menu.
TEST_F(UiTreeVwTest, RightClicksAskForTheNodeMenuAndShowOneMenu) {
  TTreeNode* a = tree->Items()->Add(nullptr, "index.php");
  TTreeNode* b = tree->Items()->Add(nullptr, "style.css");
  TPopupMenu* own = new TPopupMenu(form);
  own->Items()->Add(new TMenuItem(own));
  TPopupMenu* nodeMenu = new TPopupMenu(form);
  nodeMenu->Items()->Add(new TMenuItem(nodeMenu));
  tree->SetPopupMenu(own);
  int ownShown = 0, nodeShown = 0;
  // A popup menu runs its own message loop until it closes, so each handler arranges for its end
  // or the click would never return. OnPopup comes before the menu is open, hence EndMenu is left
  // for later and not called directly.
  own->OnPopup = [&](TObject*) {
    ++ownShown;
    guitest::Then([] { EndMenu(); });
  };
  nodeMenu->OnPopup = [&](TObject*) {
    ++nodeShown;
    guitest::Then([] { EndMenu(); });
  };
  std::vector<std::pair<TTreeNode*, TPoint>> asked;
  tree->OnNodeContextMenu = [&](TObject*, TTreeNode* n, TPoint& p, TPopupMenu*& m) {
    asked.emplace_back(n, p);
    m = nodeMenu;
  };
  guitest::RunUntilIdle();
  TRect r = b->DisplayRect(true);
  guitest::Click(tree->Handle(), r.Left + 3, r.Top + 2, guitest::Button::Right);
  guitest::RunUntilIdle();
  // Stops the test here if nothing was asked, as asked[0] would then not exist.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, b);
  EXPECT_EQ(asked[0].second.X, r.Left + 3);
  EXPECT_EQ(asked[0].second.Y, r.Top + 2);
  EXPECT_EQ(nodeShown, 1);
  EXPECT_EQ(ownShown, 0);
  // Whatever holds the tree's own menu back during the click must leave its AutoPopup as it was.
  EXPECT_TRUE(own->AutoPopup());
  // Empty space: the selected node.
  tree->SetSelected(a);
  guitest::Click(tree->Handle(), 150, 140, guitest::Button::Right);
  guitest::RunUntilIdle();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].first, a);
  EXPECT_EQ(nodeShown, 2);
  EXPECT_EQ(ownShown, 0);
  // No nodes: nobody is asked, the tree's own menu shows once.
  tree->Items()->Clear();
  // Longer than the default double-click time of 500 ms.
  guitest::RunFor(600);  // not a double click
  guitest::Click(tree->Handle(), 100, 120, guitest::Button::Right);
  guitest::RunUntilIdle();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(ownShown, 1);
}

// The images are asked of the tree once for each request of the window.
class CountingTree : public TUiCustomTreeView {
public:
  using TUiCustomTreeView::TUiCustomTreeView;
  int asked = 0, askedSelected = 0;
  // Plays the part of the window: builds the TVN_GETDISPINFO request a tree view sends to its
  // parent, hands it to the control in the reflected form CN_NOTIFY, and keeps the answer for the
  // test. The text buffer is local, so it is valid only during Perform.
  void Ask(TTreeNode* node, UINT mask) {
    NMTVDISPINFO di{};
    di.hdr.hwndFrom = Handle();
    di.hdr.code = TVN_GETDISPINFO;
    di.item.mask = mask;
    di.item.hItem = node->ItemId();
    di.item.lParam = reinterpret_cast<LPARAM>(node);
    char text[64] = "";
    di.item.pszText = text;
    di.item.cchTextMax = sizeof(text);
    Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&di));
    image = di.item.iImage;
    selectedImage = di.item.iSelectedImage;
    // Kept to show whether the handling changed the mask, which the window reads back.
    mask_ = di.item.mask;
  }
  int image = -1, selectedImage = -1;
  UINT mask_ = 0;

protected:
  void GetImageIndex(TTreeNode* Node) override {
    // Counts the call, then lets the base class raise the event, so calls and events can be
    // compared.
    ++asked;
    TUiCustomTreeView::GetImageIndex(Node);
  }
  void GetSelectedIndex(TTreeNode* Node) override {
    ++askedSelected;
    TUiCustomTreeView::GetSelectedIndex(Node);
  }
};

TEST_F(UiTreeVwTest, ImagesAreAskedOnceARequest) {
  auto* counting = new CountingTree(form);
  counting->SetParent(form);
  counting->SetBounds(220, 10, 70, 100);
  TTreeNode* node = counting->Items()->Add(nullptr, "a");
  int events = 0, selectedEvents = 0;
  counting->OnGetImageIndex = [&](TObject*, TTreeNode* n) {
    ++events;
    n->SetImageIndex(4);
  };
  counting->OnGetSelectedIndex = [&](TObject*, TTreeNode* n) {
    ++selectedEvents;
    n->SetSelectedIndex(5);
  };
  guitest::RunUntilIdle();
  // Painting may already have asked for images. With that done and the counters at zero, only the
  // single request below is counted.
  counting->asked = counting->askedSelected = events = selectedEvents = 0;
  counting->Ask(node, TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_TEXT);
  EXPECT_EQ(counting->asked, 1);
  EXPECT_EQ(counting->askedSelected, 1);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(selectedEvents, 1);
  EXPECT_EQ(counting->image, 4);
  EXPECT_EQ(counting->selectedImage, 5);
  // No bit may be added: with TVIF_DI_SETITEM the window would store the answer and not ask again.
  EXPECT_EQ(counting->mask_, UINT{TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_TEXT});
}

// Older forms' frame names; Color stored only without a controller and
// while enabled, FocusColor only when it differs.
TEST_F(UiTreeVwTest, StoredColoursAndOlderFrameNames) {
  TMemoryStream stream;
  {
    // The writer lives in its own block so that its buffer is flushed to the stream before the
    // reader starts.
    TWriter w(stream);
    w.WritePropName("FrameFlat");
    w.WriteBoolean(true);
    w.WritePropName("FrameFocusStyle");
    w.WriteIdent("fsButtonUp");
    w.WritePropName("FrameFlatStyle");
    // A value that names no style: reading it must not fail, and FrameStyle is fsStatus
    // afterwards.
    w.WriteIdent("whatever");
    // Ends the property list, which is where ReadProperties stops.
    w.WriteListEnd();
  }
  stream.SetPosition(0);
  TReader r(stream);
  r.ReadProperties(tree);
  EXPECT_TRUE(tree->FrameHotTrack());
  // The stream says nothing of visibility; switching hot tracking on shows the frame.
  EXPECT_TRUE(tree->FrameVisible());
  EXPECT_EQ(tree->FrameStyle(), fsStatus);
  EXPECT_EQ(tree->FrameHotStyle(), fsButtonUp);

  tree->SetColor(clYellow);
  EXPECT_TRUE(tree->ColorStored());
  EXPECT_FALSE(tree->FocusColorStored());  // it followed Color
  tree->SetFocusColor(clAqua);
  EXPECT_TRUE(tree->FocusColorStored());
  TMemoryStream out;
  {
    TWriter w(out);
    w.WriteProperties(tree);
  }
  out.SetPosition(0);
  auto* copy = new TUiCustomTreeView(form);
  TReader back(out);
  back.ReadProperties(copy);
  EXPECT_EQ(copy->Color(), clYellow);
  EXPECT_EQ(copy->FocusColor(), clAqua);
  // Disabled, the normal colour is still what is stored.
  tree->SetEnabled(false);
  EXPECT_TRUE(tree->ColorStored());
  tree->SetEnabled(true);
  TUiFrameController controller(nullptr);
  tree->SetFrameController(&controller);
  EXPECT_FALSE(tree->ColorStored());
  EXPECT_FALSE(tree->FocusColorStored());
  // The controller is a local and the tree lives on until TearDown, so it is detached before it
  // goes out of scope.
  tree->SetFrameController(nullptr);
}

}  // namespace
