#pragma once
// The framed tree view: the shared colour and frame state, an outline
// around the context node while unfocused, a node context menu with its own
// event from the right button and the keyboard, wheel scrolling by lines,
// select-on-expand and images asked of the tree itself.

#include "controls/UiFramedControl.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"

using TUiTvOnNodeContextMenuEvent =
    std::function<void(TObject* aSender, TTreeNode* aNode, TPoint& aPos, TPopupMenu*& aMenu)>;

class TUiCustomTreeView : public TUiFramedControl<TCustomTreeView> {
  using Base = TUiFramedControl<TCustomTreeView>;

public:
  explicit TUiCustomTreeView(TComponent* AOwner);
  ~TUiCustomTreeView() override;

  bool SelectOnExpand() const { return selectOnExpand_; }
  virtual void SetSelectOnExpand(bool v);
  bool AutoExpand() const { return TCustomTreeView::AutoExpand(); }
  virtual void SetAutoExpand(bool v);
  // The outline around the context node while the tree is unfocused.
  TPen* SelectionPen() const { return selectionPen_.get(); }
  virtual void SetSelectionPen(TPen* v);

  // Null without a window; the right-clicked node while RightClickSelect
  // holds one; else the selected node.
  TTreeNode* GetContextNode();
  // Fires OnNodeContextMenu; a subclass may show a menu of its own and
  // set Menu to null so that no other appears.
  virtual void NodeContextMenu(TTreeNode* Node, TPoint& Pos, TPopupMenu*& Menu);

  TUiTvOnNodeContextMenuEvent OnNodeContextMenu;

protected:
  void CreateParams(TCreateParams& Params) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void Expand(TTreeNode* Node) override;
  void Collapse(TTreeNode* Node) override;
  void WndProc(TMessage& Message) override;
  void CNNotify(TMessage& Message) override;

private:
  void KeyboardContextMenu();
  // The menu for the node at a client point (from the mouse).
  void PointContextMenu(TPoint ClientPos);
  void ShowMenuAt(TPopupMenu* Menu, TPoint ClientPos);
  void PaintSelectionOutline();
  std::unique_ptr<TPen> selectionPen_;
  bool selectOnExpand_ = false;
  TTreeNode* rightClickedNode_ = nullptr;
};
