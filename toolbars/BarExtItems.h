#pragma once
// The edit item: a text box with an optional caption on toolbars and in
// menus. Its viewer paints the box; when the item is clicked or chosen by
// the keyboard, a real edit window opens over the box and the viewer runs
// its own loop until Enter or Tab accept the text, Escape cancels it, or a
// press elsewhere or the Alt key ends it.

#include <functional>

#include "platform/gui/StdCtrls.h"
#include "toolbars/BarItem.h"

class TBarEditItemViewer;

// A colour question (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC) or a notification
// (WM_COMMAND) of a child window that is no control of the class library
// (an edit item's edit window) goes back to that window as CN_CTLCOLOREDIT,
// CN_CTLCOLORSTATIC or CN_COMMAND; true when answered so.
bool ReflectChildWindowColor(TMessage& Message);

enum class TBarEditItemOption { boUseEditWhenVertical };
using TBarEditItemOptions = Set<TBarEditItemOption>;

using TBarAcceptTextEvent = std::function<void(TObject* Sender, WideString& NewText, bool& Accept)>;

class TBarEditItem : public TBarCustomItem {
public:
  explicit TBarEditItem(TComponent* AOwner);
  ~TBarEditItem() override;

  TEditCharCase CharCase() const { return charCase_; }
  // Applies the case to the current text too.
  void SetCharCase(TEditCharCase Value);
  const WideString& EditCaption() const { return editCaption_; }
  void SetEditCaption(const WideString& Value);
  TBarEditItemOptions EditOptions() const { return editOptions_; }
  void SetEditOptions(TBarEditItemOptions Value);
  int EditWidth() const { return editWidth_; }
  void SetEditWidth(int Value);
  // 0: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int Value);
  // The box's edit holds names (EditWindow.h): a character outside 1251
  // typed or pasted is kept, not made "?". Takes effect the next time the
  // box is edited.
  bool HoldsNames() const { return holdsNames_; }
  void SetHoldsNames(bool Value) { holdsNames_ = Value; }
  const WideString& Text() const { return text_; }
  // Through DoTextChanging; a changed text reaches an open edit window,
  // repaints the item and calls DoTextChanged.
  void SetText(const WideString& Value);
  TBarAcceptTextEvent OnAcceptText;

  // The viewer editing the item now, or none.
  TBarEditItemViewer* EditingViewer() const { return editingViewer_; }

  // Accept starts true; OnAcceptText may change the text and refuse.
  virtual bool DoAcceptText(WideString& NewText);
  // Applies CharCase.
  virtual void DoTextChanging(const WideString& OldText, WideString& NewText);
  virtual void DoTextChanged() {}

  // The edit viewer, except in a vertical view without boUseEditWhenVertical.
  TBarItemViewerClass GetViewerClass() override;
  // Whether a view shows the item as an edit box.
  bool UsesEditIn(TBarView* View) const;
  bool NeedToRecreateViewer(TBarItemViewer* Viewer) override;
  void DefineProperties(TFiler* Filer) override;

  bool IsEditCaptionStored() const;
  bool IsEditOptionsStored() const;
  bool IsEditWidthStored() const;

protected:
  void ActionChange(TBasicAction* Sender, bool CheckDefaults) override;
  TBarCustomItemActionLink* CreateActionLink() override;

private:
  friend class TBarEditItemViewer;

// A colour question (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC) of a child window
// that is no control of the class library (an edit item's edit window)
// goes back to that window as CN_CTLCOLOREDIT or CN_CTLCOLORSTATIC; true
// when answered so.
bool ReflectChildWindowColor(TMessage& Message);
  friend class TBarEditItemActionLink;
  TEditCharCase charCase_ = TEditCharCase::ecNormal;
  WideString editCaption_;
  TBarEditItemOptions editOptions_;
  int editWidth_ = 64;
  int maxLength_ = 0;
  bool holdsNames_ = false;
  WideString text_;
  TBarEditItemViewer* editingViewer_ = nullptr;
};

// An action whose values an edit item takes over while it is linked to it.
class TBarEditAction : public TCustomAction {
public:
  using TCustomAction::TCustomAction;
  const WideString& EditCaption() const { return editCaption_; }
  void SetEditCaption(const WideString& Value);
  TBarEditItemOptions EditOptions() const { return editOptions_; }
  void SetEditOptions(TBarEditItemOptions Value);
  int EditWidth() const { return editWidth_; }
  void SetEditWidth(int Value);
  const WideString& Text() const { return text_; }
  void SetText(const WideString& Value);
  TBarAcceptTextEvent OnAcceptText;

private:
  WideString editCaption_;
  TBarEditItemOptions editOptions_;
  int editWidth_ = 64;
  WideString text_;
};

// Carries EditCaption, EditOptions, EditWidth, OnAcceptText and Text from
// an edit action, each while the item's value is still the action's.
class TBarEditItemActionLink : public TBarCustomItemActionLink {
public:
  explicit TBarEditItemActionLink(TBarEditItem* AClient) : TBarCustomItemActionLink(AClient), item_(AClient) {}
  bool IsEditCaptionLinked();
  bool IsEditOptionsLinked();
  bool IsEditWidthLinked();
  bool IsOnAcceptTextLinked();
  bool IsTextLinked();
  // Copies the action's edit values (each where linked, or all when the
  // item still has its defaults and CheckDefaults).
  void TakeEditValues(bool CheckDefaults);

private:
  TBarEditAction* EditAction() const;
  TBarEditItem* item_;
};

class TBarEditItemViewer : public TBarItemViewer {
public:
  TBarEditItemViewer(TBarView* AView, TBarCustomItem* AItem, int AGroupLevel);
  ~TBarEditItemViewer() override;

  // The edit window while editing, else null.
  HWND EditWnd() const { return editWnd_; }

  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  // Creates the edit window over the box and runs the edit loop; true only
  // when Enter accepted (the menu loop ends then).
  bool DoExecute() override;
  int GetAccRole() override { return 42; }
  bool GetAccValue(WideString& Value) override;
  WideString GetCaptionText() override;
  void GetCursor(int X, int Y, HCURSOR& Cursor) override;
  void MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu) override;
  void MouseUp(int X, int Y, bool MouseWasDownOnMenu) override;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  bool UsesSameWidth() override { return false; }

  // The hooks of the themed edit items.
  virtual DWORD GetEditControlStyle() { return 0; }
  virtual TFont* GetEditControlFont();
  // The box in the view's window.
  virtual void GetEditRect(TRect& R);
  virtual void GetEditMargins(TRect& Margins);
  // True when the message of the edit window was handled here.
  virtual bool HandleEditMessage(TMessage& Message);
  virtual void SetupEditControl(HWND Wnd);

protected:
  // Ends the edit loop from a message of the edit window, taking the text
  // first when Accept; the view's menu loop goes on.
  void FinishEditing(bool Accept);

private:
  enum Status : unsigned { esEditing = 1, esMoveOn = 2, esLeave = 4 };
  TBarEditItem* EditItem() const { return static_cast<TBarEditItem*>(Item()); }
  LRESULT EditProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  void AcceptText();
  void SetEditText(const WideString& Text);
  int CaptionWidth(HDC DC);

  friend class TBarEditItem;
  HWND editWnd_ = nullptr;
  WindowProc oldProc_;
  TColor editColor_ = clNone;
  HBRUSH editBrush_ = nullptr;
  unsigned status_ = 0;
  bool settingText_ = false;
  bool startedByPress_ = false;
};
