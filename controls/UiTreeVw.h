#pragma once
// The framed tree view: colours that follow focus and enabling, a node
// context menu with its own event and keyboard keys, wheel scrolling by
// lines and select-on-expand.

#include "controls/UiCommon.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"

using TUiTvOnNodeContextMenuEvent =
    std::function<void(TObject* aSender, TTreeNode* aNode, TPoint& aPos, TPopupMenu*& aMenu)>;

class TUiCustomTreeView : public TCustomTreeView {
public:
  explicit TUiCustomTreeView(TComponent* AOwner);
  ~TUiCustomTreeView() override;

  // The colour shown when enabled and not focused.
  TColor Color() const { return normalColor_; }
  virtual void SetColor(TColor NewColor);
  TColor DisabledColor() const { return disabledColor_; }
  virtual void SetDisabledColor(TColor v);
  TColor FocusColor() const { return focusColor_; }
  virtual void SetFocusColor(TColor v);
  bool SelectOnExpand() const { return selectOnExpand_; }
  virtual void SetSelectOnExpand(bool v);
  bool AutoExpand() const { return TCustomTreeView::AutoExpand(); }
  virtual void SetAutoExpand(bool v);

  // Null without a window; the right-clicked node while RightClickSelect
  // holds one; else the selected node.
  TTreeNode* GetContextNode();
  void NodeContextMenu(TTreeNode* Node, TPoint& Pos, TPopupMenu*& Menu);

  TUiTvOnNodeContextMenuEvent OnNodeContextMenu;

protected:
  virtual void UpdateColors();
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void Expand(TTreeNode* Node) override;
  void Collapse(TTreeNode* Node) override;
  void WndProc(TMessage& Message) override;
  void CreateWnd() override;
  void ColorChanged() override;

private:
  void ApplyWindowColor();
  void KeyboardContextMenu();
  void ShowMenuAt(TPopupMenu* Menu, TPoint ClientPos);
  TColor normalColor_ = clWindow;
  TColor disabledColor_ = clBtnFace;
  TColor focusColor_ = clWindow;
  bool updatingColors_ = false;
  bool selectOnExpand_ = false;
  TTreeNode* rightClickedNode_ = nullptr;
};
