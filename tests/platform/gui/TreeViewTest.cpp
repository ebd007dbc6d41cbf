// The tree view: notifications in their order for clicks and keys, lazy
// expansion and its refusal, label editing, drag start, images asked at
// paint time, nodes kept across a remade window, deletion and sorting from
// handlers, and the pixels of lines, buttons, selection, overlays and cut
// images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"

namespace {

using guitest::Pixels;

// A tree that notes the notifications its window sends, as a subclass sees them.
class LoggingTree : public TTreeView {
public:
  using TTreeView::TTreeView;
  using TTreeView::DestroyHandle;
  std::vector<int> codes;
  std::vector<int> Codes(std::initializer_list<int> keep) const {
    std::vector<int> v;
    for (int c : codes)
      if (std::find(keep.begin(), keep.end(), c) != keep.end()) v.push_back(c);
    return v;
  }

protected:
  void CNNotify(TMessage& m) override {
    codes.push_back(reinterpret_cast<NMHDR*>(m.LParam)->code);
    TTreeView::CNNotify(m);
  }
};

bool Near(COLORREF a, COLORREF b, int tolerance = 40) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

COLORREF Sys(int index) { return static_cast<COLORREF>(ColorToRGB(GetSysColor(index))); }

class TreeViewTest : public ::testing::Test {
public:
  TForm* form = nullptr;
  LoggingTree* tree = nullptr;
  TTreeNode* fruit = nullptr;
  TTreeNode* apple = nullptr;
  TTreeNode* banana = nullptr;
  TTreeNode* veg = nullptr;
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 360, 320);
    form->SetBorderStyle(bsNone);
    tree = new LoggingTree(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 220, 200);
    fruit = tree->Items()->Add(nullptr, "fruit");
    apple = tree->Items()->AddChild(fruit, "apple");
    banana = tree->Items()->AddChild(fruit, "banana");
    veg = tree->Items()->Add(nullptr, "vegetables");
    tree->Items()->AddChild(veg, "carrot");
    form->Show();
    tree->SetFocus();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  void Key(Word vk, unsigned mods = guitest::None) {
    guitest::Key(tree->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
  void ClickLabel(TTreeNode* n, guitest::Button b = guitest::Button::Left) {
    TRect r = n->DisplayRect(true);
    guitest::Click(tree->Handle(), r.Left + 4, r.Top + r.Height() / 2, b);
    guitest::RunUntilIdle();
  }
  // The middle of the button cell before a node.
  TPoint ButtonAt(TTreeNode* n) {
    TRect r = n->DisplayRect(true);
    int left = r.Left - (tree->Images() ? tree->Images()->Width() + 3 : 0);
    return TPoint{left - tree->Indent() + tree->Indent() / 2, r.Top + r.Height() / 2};
  }
};

TEST_F(TreeViewTest, AClickTellsTheClickBeforeTheSelectionChange) {
  tree->codes.clear();
  ClickLabel(veg);
  EXPECT_EQ(tree->Selected(), veg);
  EXPECT_EQ(tree->Codes({NM_CLICK, TVN_SELCHANGING, TVN_SELCHANGED}),
            (std::vector<int>{NM_CLICK, TVN_SELCHANGING, TVN_SELCHANGED}));
  // A refused change keeps the selection; a right click tells NM_RCLICK.
  tree->OnChanging = [](TObject*, TTreeNode*, bool& allow) { allow = false; };
  ClickLabel(fruit);
  EXPECT_EQ(tree->Selected(), veg);
  tree->OnChanging = nullptr;
  tree->codes.clear();
  ClickLabel(fruit, guitest::Button::Right);
  EXPECT_EQ(tree->Codes({NM_RCLICK}), std::vector<int>{NM_RCLICK});
  tree->codes.clear();
  TRect r = fruit->DisplayRect(true);
  guitest::DoubleClick(tree->Handle(), r.Left + 4, r.Top + 3);
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->Codes({NM_DBLCLK}), std::vector<int>{NM_DBLCLK});
  EXPECT_TRUE(fruit->Expanded()) << "a double click opens the node";
}

TEST_F(TreeViewTest, KeysMoveExpandCollapseAndSearch) {
  tree->SetSelected(fruit);
  struct Step {
    const char* what;
    Word key;
    TTreeNode* TreeViewTest::*selected;
    bool fruitOpen;
  };
  const std::vector<Step> steps = {
      {"Right opens", VK_RIGHT, &TreeViewTest::fruit, true},
      {"Right again goes to the first child", VK_RIGHT, &TreeViewTest::apple, true},
      {"Down", VK_DOWN, &TreeViewTest::banana, true},
      {"Left goes to the parent", VK_LEFT, &TreeViewTest::fruit, true},
      {"Left closes", VK_LEFT, &TreeViewTest::fruit, false},
      {"+ opens", VK_ADD, &TreeViewTest::fruit, true},
      {"- closes", VK_SUBTRACT, &TreeViewTest::fruit, false},
      {"End", VK_END, &TreeViewTest::veg, false},
      {"Home", VK_HOME, &TreeViewTest::fruit, false},
  };
  for (const auto& s : steps) {
    Key(s.key);
    EXPECT_EQ(tree->Selected(), this->*s.selected) << s.what;
    EXPECT_EQ(fruit->Expanded(), s.fruitOpen) << s.what;
  }
  Key(VK_MULTIPLY);
  EXPECT_TRUE(fruit->Expanded());
  // A typed prefix finds the next node starting with it.
  guitest::Type(tree->Handle(), "ba");
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->Selected(), banana);
  guitest::RunFor(1100);
  guitest::Type(tree->Handle(), "v");
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->Selected(), veg);
  // Keyboard moves are told as such.
  bool byKeyboard = false;
  tree->OnChange = [&](TObject*, TTreeNode*) { byKeyboard = true; };
  Key(VK_UP);
  EXPECT_TRUE(byKeyboard);
}

TEST_F(TreeViewTest, LazyNodesFillWhenOpenedAndARefusalKeepsThemClosed) {
  TTreeNode* lazy = tree->Items()->Add(nullptr, "lazy");
  lazy->SetHasChildren(true);
  bool refuse = true;
  int asked = 0;
  tree->OnExpanding = [&](TObject*, TTreeNode* n, bool& allow) {
    ++asked;
    if (refuse) {
      allow = false;
      return;
    }
    if (n == lazy && n->Count() == 0)
      for (const char* s : {"one", "two", "three"}) tree->Items()->AddChild(n, s);
  };
  guitest::RunUntilIdle();
  TPoint b = ButtonAt(lazy);
  guitest::Click(tree->Handle(), b.X, b.Y);
  guitest::RunUntilIdle();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(lazy->Expanded());
  EXPECT_EQ(lazy->Count(), 0);
  EXPECT_TRUE(lazy->HasChildren()) << "the button stays";
  refuse = false;
  guitest::Click(tree->Handle(), b.X, b.Y);
  guitest::RunUntilIdle();
  EXPECT_TRUE(lazy->Expanded());
  ASSERT_EQ(lazy->Count(), 3);
  EXPECT_EQ(lazy->Item(2)->Text(), "three");
  EXPECT_EQ(lazy->Item(1)->Level(), 1);
  EXPECT_EQ(lazy->Item(0)->AbsoluteIndex(), tree->Items()->Count() - 3);
  // The children show: the first one's row is right below the node.
  EXPECT_EQ(lazy->Item(0)->DisplayRect(false).Top, lazy->DisplayRect(false).Bottom);
}

// A tree that holds names edits a label in a names edit: an escape (a
// character outside 1251, a raw byte of a name) is one character to the
// keys, and what is not edited keeps its bytes.
TEST_F(TreeViewTest, ALabelThatIsANameIsEditedCharacterByCharacter) {
  const AnsiString mu = "\x98" "0076EE", e2 = "\x98" "10FFE2", e0 = "\x98" "10FFE0";
  std::vector<std::string> edited;
  tree->OnEdited = [&](TObject*, TTreeNode*, AnsiString& s) { edited.push_back(s); };
  tree->SetHoldsNames(true);
  apple->SetText(e2 + e0 + mu);
  ASSERT_TRUE(apple->EditText());
  guitest::RunUntilIdle();
  const HWND edit = tree->EditHandle();
  guitest::Key(edit, VK_END);
  guitest::Key(edit, VK_LEFT);
  guitest::Key(edit, VK_BACK);
  guitest::Type(edit, "x");
  guitest::Key(edit, VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(edited, std::vector<std::string>{e2 + "x" + mu});
  EXPECT_EQ(apple->Text(), e2 + "x" + mu);
}

TEST_F(TreeViewTest, LabelEditingIsCommittedRefusedOrCancelled) {
  std::vector<std::string> edited;
  tree->OnEdited = [&](TObject*, TTreeNode*, AnsiString& s) { edited.push_back(s); };
  // Committed with Enter; the edit's text may differ from the caption.
  tree->OnEditing = [&](TObject*, TTreeNode*, bool&) { SetWindowText(tree->EditHandle(), "grape"); };
  ASSERT_TRUE(apple->EditText());
  guitest::RunUntilIdle();
  ASSERT_TRUE(tree->IsEditing());
  guitest::Key(tree->EditHandle(), VK_END);
  guitest::Type(tree->EditHandle(), "fruit");
  guitest::Key(tree->EditHandle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(apple->Text(), "grapefruit");
  EXPECT_EQ(edited, std::vector<std::string>{"grapefruit"});
  // Cancelled with Escape.
  tree->OnEditing = nullptr;
  ASSERT_TRUE(banana->EditText());
  guitest::Type(tree->EditHandle(), "xyz");
  guitest::Key(tree->EditHandle(), VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(banana->Text(), "banana");
  EXPECT_EQ(edited.size(), 1u);
  // Refused by the handler, or by ReadOnly.
  tree->OnEditing = [](TObject*, TTreeNode*, bool& allow) { allow = false; };
  EXPECT_FALSE(banana->EditText());
  tree->OnEditing = nullptr;
  tree->SetReadOnly(true);
  EXPECT_FALSE(banana->EditText());
  tree->SetReadOnly(false);
  // A second click on the selected node's label starts editing after the
  // double-click time.
  ClickLabel(veg);
  guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);
  ClickLabel(veg);
  guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 150);
  EXPECT_TRUE(tree->IsEditing());
  // Deleting the node being edited ends the edit without a stale window.
  delete veg;
  veg = nullptr;
  guitest::RunUntilIdle();
  EXPECT_FALSE(tree->IsEditing());
}

TEST_F(TreeViewTest, DraggingANodeStartsADrag) {
  fruit->Expand(false);
  guitest::RunUntilIdle();
  tree->codes.clear();
  TRect r = banana->DisplayRect(true);
  guitest::Drag(tree->Handle(), {r.Left + 4, r.Top + 3}, {r.Left + 40, r.Top + 60});
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->Codes({TVN_BEGINDRAG, NM_CLICK}), std::vector<int>{TVN_BEGINDRAG});
  // With automatic dragging the drag manager takes it up.
  tree->SetDragMode(dmAutomatic);
  bool started = false, ended = false;
  tree->OnStartDrag = [&](TObject*, TDragObject*&) { started = true; };
  tree->OnEndDrag = [&](TObject*, TObject*, int, int) { ended = true; };
  tree->codes.clear();
  guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);  // not a double click
  guitest::Drag(tree->Handle(), {r.Left + 4, r.Top + 3}, {r.Left + 40, r.Top + 60});
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->Codes({TVN_BEGINDRAG, NM_CLICK}), std::vector<int>{TVN_BEGINDRAG});
  EXPECT_TRUE(started);
  EXPECT_TRUE(ended);
  EXPECT_EQ(tree->Selected(), banana);
  // Without TVS_DISABLEDRAGDROP only.
  tree->SetDragMode(dmManual);
  SetWindowLong(tree->Handle(), GWL_STYLE, GetWindowLong(tree->Handle(), GWL_STYLE) | static_cast<LONG>(TVS_DISABLEDRAGDROP));
  tree->codes.clear();
  guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);
  guitest::Drag(tree->Handle(), {r.Left + 4, r.Top + 3}, {r.Left + 40, r.Top + 60});
  guitest::RunUntilIdle();
  EXPECT_TRUE(tree->Codes({TVN_BEGINDRAG}).empty());
  EXPECT_EQ(tree->Codes({NM_CLICK}), std::vector<int>{NM_CLICK}) << "a drag not started is a click";
}

TEST_F(TreeViewTest, ImagesAreAskedForTheVisibleRowsOnly) {
  tree->Items()->BeginUpdate();
  for (int i = 0; i < 1000; ++i) tree->Items()->Add(nullptr, "node " + std::to_string(i));
  tree->Items()->EndUpdate();
  TImageList images(nullptr);
  images.SetSize(16, 16);
  tree->SetImages(&images);
  guitest::RunUntilIdle();
  int asked = 0;
  tree->OnGetImageIndex = [&](TObject*, TTreeNode*) { ++asked; };
  tree->Invalidate();
  guitest::RunUntilIdle();
  int rows = tree->ClientHeight() / tree->Items()->GetFirstNode()->DisplayRect(false).Height() + 1;
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, rows);
  // Scrolling a page asks for the new rows only.
  asked = 0;
  SendMessage(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  guitest::RunUntilIdle();
  EXPECT_LE(asked, rows);
  EXPECT_NE(tree->TopItem(), fruit);
  tree->SetImages(nullptr);
}

// One change in a big tree paints again only the rows it touches: the row
// itself for a new text, image or state; from the change down when rows come,
// go or move; nothing when it lies out of view. What is painted then matches
// a whole repaint.
TEST_F(TreeViewTest, OneChangeRepaintsOnlyItsRows) {
  TTreeNode* many = tree->Items()->Add(nullptr, "many");
  tree->Items()->BeginUpdate();
  for (int i = 0; i < 5000; ++i) tree->Items()->AddChild(many, "node " + std::to_string(10000 + i));
  tree->Items()->EndUpdate();
  TImageList images(nullptr);
  images.SetSize(16, 16);
  tree->SetImages(&images);
  many->Expand(false);
  tree->SetTopItem(many->GetFirstChild());
  guitest::RunUntilIdle();
  const int h = many->GetFirstChild()->DisplayRect(false).Height();
  const int inView = (tree->ClientHeight() + h - 1) / h;
  ASSERT_GT(inView, 8);
  auto rowOf = [&](TTreeNode* n) { return n->DisplayRect(false).Top / h; };
  std::vector<int> asked;
  tree->OnGetImageIndex = [&](TObject*, TTreeNode* n) { asked.push_back(rowOf(n)); };
  tree->OnGetSelectedIndex = tree->OnGetImageIndex;  // the selected row asks this instead
  auto rowsFrom = [&](int first) {
    std::vector<int> v;
    for (int r = std::max(first, 0); r < inView; ++r) v.push_back(r);
    return v;
  };
  auto nth = [&](int row) {
    TTreeNode* n = tree->TopItem();
    for (int i = 0; i < row; ++i) n = n->GetNextVisible();
    return n;
  };
  auto last = [&] { return many->GetLastChild(); };
  struct Case {
    const char* what;
    bool locked;
    std::function<std::vector<int>()> change;  // answers the rows to be painted
    std::function<void()> before = {};
  };
  auto atTop = [&] {
    fruit->Expand(false);
    tree->SetTopItem(fruit);
  };
  const Case cases[] = {
      {"text", true, [&] { nth(4)->SetText("renamed"); return std::vector<int>{4}; }},
      {"text, no lock", false, [&] { nth(5)->SetText("renamed too"); return std::vector<int>{5}; }},
      {"image", false, [&] { nth(3)->SetImageIndex(0); return std::vector<int>{3}; }},
      {"cut", true, [&] { nth(6)->SetCut(true); return std::vector<int>{6}; }},
      {"selection", false, [&] {
         tree->SetSelected(nth(2));
         tree->SetSelected(nth(7));
         return std::vector<int>{2, 7};
       }},
      {"inserted", true, [&] { tree->Items()->Insert(nth(6), "inserted"); return rowsFrom(6); }},
      {"deleted", true, [&] { nth(3)->Delete(); return rowsFrom(3); }},
      {"sorted, one moved", true, [&] {
         nth(8)->SetText("node 00000");  // sorts first among its siblings
         many->AlphaSort(false);
         return rowsFrom(0);
       }},
      {"sorted, nothing moved", true, [&] { many->AlphaSort(false); return std::vector<int>{}; }},
      {"below the view", true, [&] {
         last()->SetText("the last");
         tree->Items()->AddChild(many, "node 99999");
         last()->Delete();
         return std::vector<int>{};
       }},
      {"added below the view", true, [&] {
         for (int i = 0; i < 50; ++i) tree->Items()->AddChild(many, "added " + std::to_string(i));
         return std::vector<int>{};
       }},
      // fruit (row 0) with apple and banana, vegetables closed, many open.
      {"a first child: the parent's button", true, [&] {
         tree->Items()->AddChild(apple, "seed");
         return std::vector<int>{1};
       }, atTop},
      {"the last child goes: its sibling's line", true, [&] {
         banana->Delete();
         banana = nullptr;
         return rowsFrom(1);
       }},
      {"a branch opens", false, [&] {
         apple->Expand(false);
         return rowsFrom(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) {
      c.before();
      guitest::RunUntilIdle();
    }
    asked.clear();
    if (c.locked) tree->Items()->BeginUpdate();
    std::vector<int> expected = c.change();
    if (c.locked) tree->Items()->EndUpdate();
    guitest::RunUntilIdle();
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked, expected);
    // Nothing stale: the rows as painted are the rows a whole repaint gives.
    Pixels now = guitest::ClientPixels(tree->Handle());
    tree->Invalidate();
    guitest::RunUntilIdle();
    EXPECT_TRUE(now.rgb == guitest::ClientPixels(tree->Handle()).rgb);
  }
  tree->SetImages(nullptr);
}

TEST_F(TreeViewTest, NodesOutliveARemadeWindow) {
  fruit->Expand(false);
  banana->SetSelected(true);
  int data = 7;
  apple->SetData(&data);
  apple->SetCut(true);
  int changes = 0;
  tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
  tree->RecreateWnd();
  guitest::RunUntilIdle();
  EXPECT_EQ(changes, 0) << "the selection comes back untold";
  EXPECT_EQ(tree->Items()->Count(), 5);
  EXPECT_EQ(tree->Items()->GetFirstNode(), fruit);
  EXPECT_EQ(fruit->Item(0), apple);
  EXPECT_EQ(apple->Data(), &data);
  EXPECT_TRUE(apple->Cut());
  EXPECT_TRUE(fruit->Expanded());
  EXPECT_EQ(tree->Selected(), banana);
  EXPECT_EQ(veg->Item(0)->Text(), "carrot");
}

// However the tree goes, each node is told gone once and freed (a leak
// check catches the rest): with its own window, after its window went
// alone, or after its form's window took it along first.
TEST_F(TreeViewTest, EveryNodeIsToldGoneHoweverTheTreeGoes) {
  enum class Way { TreeWithWindow, TreeAfterItsWindow, WithTheForm };
  for (Way way : {Way::TreeWithWindow, Way::TreeAfterItsWindow, Way::WithTheForm}) {
    SCOPED_TRACE(static_cast<int>(way));
    if (!form) SetUp();
    fruit->Expand(false);
    std::vector<TTreeNode*> told;
    tree->OnDeletion = [&](TObject*, TTreeNode* n) { told.push_back(n); };
    const std::vector<TTreeNode*> all{fruit, apple, banana, veg, veg->Item(0)};
    if (way == Way::TreeAfterItsWindow) tree->DestroyHandle();
    if (way == Way::WithTheForm) {
      delete form;
      form = nullptr;
    } else {
      delete tree;
      TearDown();
      form = nullptr;
    }
    tree = nullptr;
    std::sort(told.begin(), told.end());
    std::vector<TTreeNode*> expected = all;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(told, expected);
  }
}

TEST_F(TreeViewTest, HandlersMayDeleteAndSortWithoutStalePointers) {
  std::vector<std::string> gone;
  tree->OnDeletion = [&](TObject*, TTreeNode* n) { gone.push_back(n->Text()); };
  // The selected node deleted from its own change event.
  tree->OnChange = [&](TObject*, TTreeNode* n) {
    if (n && n->Text() == "carrot") delete n;
  };
  veg->Expand(false);
  tree->SetSelected(veg->Item(0));
  guitest::RunUntilIdle();
  EXPECT_EQ(veg->Count(), 0);
  EXPECT_EQ(gone, std::vector<std::string>{"carrot"});
  tree->OnChange = nullptr;
  // Sorting while a node is opened.
  tree->OnExpanded = [&](TObject*, TTreeNode* n) { n->CustomSort(nullptr, 0); };
  tree->Items()->AddChild(fruit, "aardvark");
  fruit->Expand(false);
  guitest::RunUntilIdle();
  EXPECT_EQ(fruit->Item(0)->Text(), "aardvark");
  // A parent with children deleted while its child is selected.
  banana->SetSelected(true);
  delete fruit;
  fruit = apple = banana = nullptr;
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->Items()->Count(), 1);
  EXPECT_EQ(tree->Selected(), veg);
  EXPECT_EQ(gone.size(), 5u);
  // An empty label, then a clear and a large tree.
  tree->Items()->Add(nullptr, "");
  guitest::RunUntilIdle();
  tree->Items()->Clear();
  EXPECT_EQ(tree->Items()->Count(), 0);
  EXPECT_EQ(tree->Selected(), nullptr);
  tree->OnDeletion = nullptr;
  tree->Items()->BeginUpdate();
  TTreeNode* last = nullptr;
  for (int i = 0; i < 100000; ++i) last = tree->Items()->Add(nullptr, "n");
  tree->Items()->EndUpdate();
  last->SetSelected(true);
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->Items()->Count(), 100000);
  EXPECT_EQ(last->DisplayRect(false).Bottom <= tree->ClientHeight(), true);
  tree->Items()->Clear();
}

TEST_F(TreeViewTest, LinesButtonsAndSelectionArePainted) {
  veg->Expand(false);
  tree->SetSelected(apple);  // shows its parent open
  guitest::RunUntilIdle();
  Pixels px = guitest::ClientPixels(tree->Handle());
  COLORREF window = Sys(COLOR_WINDOW), shadow = Sys(COLOR_BTNSHADOW), text = Sys(COLOR_WINDOWTEXT);
  // fruit is open (minus), vegetables open too; a closed node with children shows a plus.
  TPoint b = ButtonAt(fruit);
  EXPECT_EQ(px.At(b.X - 4, b.Y), shadow) << "button frame";
  EXPECT_EQ(px.At(b.X + 4, b.Y), shadow);
  EXPECT_EQ(px.At(b.X, b.Y), text) << "minus";
  EXPECT_EQ(px.At(b.X, b.Y - 2), window) << "no plus stroke when open";
  veg->Collapse(false);
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(tree->Handle());
  TPoint v = ButtonAt(veg);
  EXPECT_EQ(px.At(v.X, v.Y - 2), text) << "plus stroke when closed";
  // Dotted line from fruit's button down to vegetables: every other pixel.
  int dots = 0;
  for (int y = b.Y + 6; y < v.Y - 5; ++y) dots += px.At(b.X, y) == shadow;
  EXPECT_GE(dots, (v.Y - b.Y - 11) / 2 - 1);
  EXPECT_LE(dots, (v.Y - b.Y - 11) / 2 + 1);
  // A leaf's horizontal line reaches its label's image place.
  TPoint leaf = ButtonAt(apple);
  EXPECT_EQ(px.At(leaf.X + 2 - ((leaf.X + leaf.Y) & 1), leaf.Y), shadow);
  // The focused selection is highlighted.
  TRect label = apple->DisplayRect(true);
  EXPECT_EQ(px.At(label.Right - 2, label.Top + 1), Sys(COLOR_HIGHLIGHT));
  // Without focus: hidden with HideSelection, else in the button face.
  TEdit* other = new TEdit(form);
  other->SetParent(form);
  other->SetBounds(240, 10, 100, 24);
  other->SetFocus();
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(tree->Handle());
  EXPECT_EQ(px.At(label.Right - 2, label.Top + 1), window);
  tree->SetHideSelection(false);
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(tree->Handle());
  EXPECT_EQ(px.At(label.Right - 2, label.Top + 1), Sys(COLOR_BTNFACE));
}

TEST_F(TreeViewTest, OverlaysAndCutImagesArePainted) {
  HIMAGELIST store = ImageList_Create(16, 16);
  std::vector<std::uint32_t> red(256, 0xFFFF0000u), mark(256, 0u);
  for (int x = 0; x < 16; ++x) mark[static_cast<size_t>(15 * 16 + x)] = 0xFF0000FFu;  // a blue bottom row
  ImageList_AddArgb(store, 16, 16, red.data());
  ImageList_AddArgb(store, 16, 16, mark.data());
  TImageList images(nullptr);
  images.SetShareImages(true);
  images.SetHandle(store);
  ASSERT_TRUE(images.Overlay(1, 0));
  tree->SetImages(&images);
  for (TTreeNode* n : {fruit, veg}) {
    n->SetImageIndex(0);
    n->SetSelectedIndex(0);
  }
  veg->SetOverlayIndex(0);
  fruit->SetCut(true);
  tree->SetSelected(nullptr);
  guitest::RunUntilIdle();
  Pixels px = guitest::ClientPixels(tree->Handle());
  auto imageAt = [&](TTreeNode* n) {
    TRect r = n->DisplayRect(true);
    return TPoint{r.Left - 3 - 16, r.Top + (r.Height() - 16) / 2};
  };
  TPoint f = imageAt(fruit), g = imageAt(veg);
  EXPECT_EQ(px.At(g.X + 8, g.Y + 4), 0x0000FFu) << "plain image (red)";
  EXPECT_EQ(px.At(g.X + 8, g.Y + 15), 0xFF0000u) << "overlay row (blue)";
  EXPECT_EQ(px.At(f.X + 8, f.Y + 15), px.At(f.X + 8, f.Y + 4)) << "no overlay on fruit";
  COLORREF ghost = px.At(f.X + 8, f.Y + 4);
  EXPECT_NE(ghost, 0x0000FFu) << "cut: ghosted";
  EXPECT_TRUE(Near(ghost, 0x8080FFu)) << std::hex << ghost;
  // The selected node's image is tinted with the highlight colour, not
  // ghosted over the window's.
  tree->SetFocus();
  tree->SetSelected(veg);
  guitest::RunUntilIdle();
  px = guitest::ClientPixels(tree->Handle());
  const auto hl = static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHT));
  const COLORREF tint = ((0xFFu + (hl & 0xFF)) / 2) | (((hl >> 8) & 0xFF) / 2) << 8 | (((hl >> 16) & 0xFF) / 2) << 16;
  EXPECT_TRUE(Near(px.At(g.X + 8, g.Y + 4), tint)) << std::hex << px.At(g.X + 8, g.Y + 4) << " selected";
  tree->SetImages(nullptr);
  ImageList_Destroy(store);
}

TEST_F(TreeViewTest, ScrollBarAndRightClickSelect) {
  tree->Items()->BeginUpdate();
  for (int i = 0; i < 200; ++i) tree->Items()->AddChild(veg, "leaf " + std::to_string(i));
  tree->Items()->EndUpdate();
  veg->Expand(false);
  guitest::RunUntilIdle();
  // The bar counts the rows shown: fruit (closed), vegetables and its 201 children.
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(tree->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nMax, 202);
  EXPECT_EQ(si.nPos, 0);
  SendMessage(tree->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0);
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->TopItem(), veg->Item(48));  // row 2 is its first child
  GetScrollInfo(tree->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nPos, 50);
  guitest::Wheel(tree->Handle(), 20, 20, -120);
  guitest::RunUntilIdle();
  GetScrollInfo(tree->Handle(), SB_VERT, &si);
  EXPECT_GT(si.nPos, 50);
  // A right click with RightClickSelect makes the node clicked the selected
  // one while the context menu is asked for, and leaves the selection.
  tree->SetRightClickSelect(true);
  tree->SetSelected(veg);
  TTreeNode* seen = nullptr;
  tree->OnContextPopup = [&](TObject*, TPoint, bool& handled) {
    seen = tree->Selected();
    handled = true;
  };
  TTreeNode* target = tree->TopItem()->GetNextVisible();
  ClickLabel(target, guitest::Button::Right);
  EXPECT_EQ(seen, target);
  EXPECT_EQ(tree->Selected(), veg);
  // Collapsing the parent of the rows shown brings the top back to it.
  veg->Collapse(false);
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->TopItem(), fruit);
}

}  // namespace
