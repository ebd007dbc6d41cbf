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

  TColor FrameColor() const { return frameColor_; }
  virtual void SetFrameColor(TColor v);
  TColor FrameHotColor() const { return frameHotColor_; }
  virtual void SetFrameHotColor(TColor v);
  bool FrameHotTrack() const { return frameHotTrack_; }
  virtual void SetFrameHotTrack(bool v);
  TFrameStyle FrameHotStyle() const { return frameHotStyle_; }
  virtual void SetFrameHotStyle(TFrameStyle v);
  TSides FrameSides() const { return frameSides_; }
  virtual void SetFrameSides(TSides v);
  TFrameStyle FrameStyle() const { return frameStyle_; }
  virtual void SetFrameStyle(TFrameStyle v);
  bool FrameVisible() const { return frameVisible_; }
  virtual void SetFrameVisible(bool v);
  TFramingPreference FramingPreference() const { return framingPreference_; }
  virtual void SetFramingPreference(TFramingPreference v);
  // The outline around the selected node while the tree is unfocused.
  TPen* SelectionPen() const { return selectionPen_.get(); }
  virtual void SetSelectionPen(TPen* v);
  // Visual styles are never active here: the classic frame is drawn.
  virtual bool UseThemes() const;

  // Null without a window; the right-clicked node while RightClickSelect
  // holds one; else the selected node.
  TTreeNode* GetContextNode();
  void NodeContextMenu(TTreeNode* Node, TPoint& Pos, TPopupMenu*& Menu);

  TUiTvOnNodeContextMenuEvent OnNodeContextMenu;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

protected:
  virtual void UpdateColors();
  virtual void UpdateFrame(bool ViaMouse, bool InFrame);
  virtual void RepaintFrame();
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
  void PaintFrame();
  void PaintSelectionOutline();
  bool updatingColors_ = false;
  TColor frameColor_ = clBtnShadow;
  TColor frameHotColor_ = clBtnShadow;
  bool frameHotTrack_ = false;
  TFrameStyle frameHotStyle_ = TFrameStyle::fsFlatBold;
  TSides frameSides_ = AllSides;
  TFrameStyle frameStyle_ = TFrameStyle::fsFlat;
  bool frameVisible_ = false;
  TFramingPreference framingPreference_ = TFramingPreference::fpXPThemes;
  std::unique_ptr<TPen> selectionPen_;
  bool mouseInControl_ = false;
  bool selectOnExpand_ = false;
  TTreeNode* rightClickedNode_ = nullptr;
};
