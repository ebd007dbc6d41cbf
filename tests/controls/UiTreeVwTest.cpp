// The framed tree view: colours by focus and enabling, select-on-expand
// against automatic expansion, the wheel reaching the top, and the node
// menu at the centre of the node's text from Shift+F10.

#include <gtest/gtest.h>

#include "controls/UiTreeVw.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"

namespace {

class UiTreeVwTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TUiCustomTreeView* tree = nullptr;
  TEdit* other = nullptr;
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
    guitest::RunUntilIdle();
  }
};

TEST_F(UiTreeVwTest, ColoursFollowFocusAndEnabling) {
  EXPECT_EQ(tree->FocusColor(), clWindow);
  tree->SetColor(clYellow);
  EXPECT_EQ(tree->FocusColor(), clYellow);  // it equalled the normal colour
  tree->SetFocusColor(clAqua);
  tree->SetColor(clLime);
  EXPECT_EQ(tree->FocusColor(), clAqua);
  tree->SetDisabledColor(clGray);
  guitest::Click(tree->Handle(), 150, 140);
  guitest::RunUntilIdle();
  ASSERT_TRUE(tree->Focused());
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
  EXPECT_EQ(tree->TCustomTreeView::Color(), clLime);
}

TEST_F(UiTreeVwTest, SelectOnExpandAndAutoExpandExcludeEachOther) {
  TTreeNode* a = tree->Items()->Add(nullptr, "a");
  tree->Items()->AddChild(a, "a1");
  TTreeNode* b = tree->Items()->Add(nullptr, "b");
  tree->Items()->AddChild(b, "b1");
  tree->SetSelected(a);
  tree->SetAutoExpand(true);
  tree->SetSelectOnExpand(true);
  EXPECT_FALSE(tree->AutoExpand());
  b->Expand(false);
  EXPECT_EQ(tree->Selected(), b);
  tree->SetSelected(a);
  b->Collapse(false);
  EXPECT_EQ(tree->Selected(), b);
  tree->SetAutoExpand(true);
  EXPECT_FALSE(tree->SelectOnExpand());
}

TEST_F(UiTreeVwTest, TheWheelReachesTheTopAndShiftF10OpensTheNodeMenuAtItsText) {
  for (int i = 0; i < 60; ++i) tree->Items()->Add(nullptr, Format("node %d", {i}));
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  guitest::Wheel(tree->Handle(), 50, 50, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetScrollPos(tree->Handle(), SB_VERT), int(lines));
  // From a position below one notch the wheel up still reaches the top.
  SendMessage(tree->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), 0);
  guitest::Wheel(tree->Handle(), 50, 50, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetScrollPos(tree->Handle(), SB_VERT), 0);
  EXPECT_EQ(tree->TopItem(), tree->Items()->Item(0));

  TTreeNode* node = tree->Items()->Item(2);
  tree->SetSelected(node);
  tree->SetFocus();
  TTreeNode* seen = nullptr;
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
  tree->SetHideSelection(false);
  tree->SetSelected(node);
  tree->SelectionPen()->SetColor(clRed);
  tree->SetFrameColor(clGreen);
  tree->SetFrameHotColor(clBlue);
  tree->SetFrameHotTrack(true);  // shows the frame
  EXPECT_TRUE(tree->FrameVisible());
  guitest::Click(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  guitest::Pixels rest = guitest::WindowPixels(tree->Handle());
  guitest::Pixels client = guitest::ClientPixels(tree->Handle());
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
  EXPECT_EQ(client.At((r.Left + r.Right) / 2, r.Bottom - 1), red);
  EXPECT_NE(focusedClient.At(r.Left, (r.Top + r.Bottom) / 2), red);
}

}  // namespace
