#pragma once
// Themed edit items: the toolbar framework's edit item painted and sized
// through the current theme, a drop-down item (an edit box with a button
// that opens a popup), the combo box whose popup holds a themed string list
// and completes typed text from it, and a label.

#include <set>

#include "platform/core/Alignment.h"
#include "themes/Skin.h"
#include "themes/SkinLists.h"
#include "toolbars/BarExtItems.h"

// The character that hides a password: a filled circle (U+25CF) with the
// common controls of version 6.0 or later, else '*'.
char16_t SkinPasswordChar();

class TSkinEditItem : public TBarEditItem {
public:
  explicit TSkinEditItem(TComponent* AOwner);
  ~TSkinEditItem() override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment V);
  // The font of the edited text and of the caption; a change re-draws.
  TFontSettings* EditorFontSettings() const { return editorFontSettings_.get(); }
  void SetEditorFontSettings(TFontSettings* V) { editorFontSettings_->Assign(V); }
  TFontSettings* FontSettings() const { return fontSettings_.get(); }
  void SetFontSettings(TFontSettings* V) { fontSettings_->Assign(V); }
  bool ExtendedAccept() const { return extendedAccept_; }
  void SetExtendedAccept(bool V) { extendedAccept_ = V; }
  bool Password() const { return password_; }
  void SetPassword(bool V);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool V);
  // The image lies inside the box, left of the text.
  bool ShowImage() const { return showImage_; }
  void SetShowImage(bool V);

  // The item's change event: the box's text changed (typed, completed or
  // set).
  TNotifyEvent OnChange;

  // Completes a typed text; true when it changed it. Nothing here.
  virtual bool AutoCompleteText(WideString& Text);
  virtual void DoChange();
  // The image shown in the box.
  virtual int GetEditImageIndex() { return ImageIndex(); }

  void DoTextChanged() override;
  TBarItemViewerClass GetViewerClass() override;
  TBarPopupWindowClass GetPopupWindowClass() override;
  // The older stored "PasswordChar": any character but #0 sets Password.
  void DefineProperties(TFiler* Filer) override;

protected:
  // A viewer of class T, or a plain themed button in a vertical view
  // without boUseEditWhenVertical.
  template <class T>
  static TBarItemViewerClass EditViewerClass();

private:
  TAlignment alignment_ = TAlignment::taLeftJustify;
  std::unique_ptr<TFontSettings> editorFontSettings_;
  std::unique_ptr<TFontSettings> fontSettings_;
  bool extendedAccept_ = false;
  bool password_ = false;
  bool readOnly_ = false;
  bool showImage_ = false;
};

// An edit item with a button that opens (and closes) its popup; with
// DropDownList the whole item is the button.
class TSkinCustomDropDownItem : public TSkinEditItem {
public:
  explicit TSkinCustomDropDownItem(TComponent* AOwner);
  bool DropDownList() const { return dropDownList_; }
  void SetDropDownList(bool V);
  TBarItemViewerClass GetViewerClass() override;

private:
  bool dropDownList_ = false;
};

class TSkinComboBoxItem;
using TSkinStringListClass = TSkinStringList* (*)(TSkinComboBoxItem* Combo);

// A drop-down item whose popup lists lines to choose from; typed text is
// completed from them.
class TSkinComboBoxItem : public TSkinCustomDropDownItem {
public:
  // The inner list is made by ListClass (a plain TSkinStringList by default).
  explicit TSkinComboBoxItem(TComponent* AOwner, TSkinStringListClass ListClass = nullptr);
  ~TSkinComboBoxItem() override;

  bool AutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool V) { autoComplete_ = V; }
  // The lines of the list; a change shows at the list's next opening.
  TStringListW* GetLines() const { return list_->Lines(); }
  TStringListW* Lines() const { return GetLines(); }
  void SetLines(TStringListW* V) { list_->SetLines(V); }
  int MaxListWidth() const { return list_->MaxWidth(); }
  void SetMaxListWidth(int V) { list_->SetMaxWidth(V); }
  int MaxVisibleItems() const { return list_->MaxVisibleItems(); }
  void SetMaxVisibleItems(int V) { list_->SetMaxVisibleItems(V); }
  int MinListWidth() const { return list_->MinWidth(); }
  void SetMinListWidth(int V) { list_->SetMinWidth(V); }
  bool ShowListImages() const { return list_->ShowImages(); }
  void SetShowListImages(bool V) { list_->SetShowImages(V); }
  // The inner list (its drawing and measuring events are the combo's).
  TSkinStringList* List() const { return list_; }
  int ItemIndex() const { return list_->ItemIndex(); }

  // (Sender, index in the list or -1 with the text, ImageIndex)
  TSkinLAdjustImageIndex OnAdjustImageIndex;
  // A line was chosen from the list.
  TNotifyEvent OnItemClick;

  // The shortest line starting with a non-empty Text (letter case not
  // counting; the first of equal length) replaces it.
  bool AutoCompleteText(WideString& Text) override;
  int GetEditImageIndex() override;
  void DoTextChanged() override;
  TBarItemViewerClass GetViewerClass() override;
  TWinControl* CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer, int Alignment, TPoint Pt,
                           bool Customizing, bool SelectFirstItem, bool PositionAsSubmenu) override;
  // The older stored "Strings" is read into Lines.
  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;

  static TSkinStringList* MakeStringList(TSkinComboBoxItem* Combo);

private:
  void ListChanged();
  void ListClicked(TObject* Sender);
  void TextToList();
  TSkinStringList* list_ = nullptr;
  bool autoComplete_ = true;
  bool syncing_ = false;
  int cachedImage_ = -2;  // -2: to be asked
};

class TSkinEditItemViewer : public TBarEditItemViewer {
public:
  using TBarEditItemViewer::TBarEditItemViewer;

  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  int GetAccRole() override;
  bool IsToolbarSize() override;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  bool IsToolbarStyle() override;
  DWORD GetEditControlStyle() override;
  TFont* GetEditControlFont() override;
  void GetEditRect(TRect& R) override;
  void GetEditMargins(TRect& Margins) override;
  bool HandleEditMessage(TMessage& Message) override;
  void SetupEditControl(HWND Wnd) override;

  // The edit window told of a change of its text.
  virtual void HandleEditChange();
  virtual void GetEditInfo(TSkinEditFrameInfo& EditInfo, const TSkinItemInfo& ItemInfo);
  virtual void GetItemInfo(TSkinItemInfo& ItemInfo, bool IsSelected, bool IsPushed);
  // Room inside the frame for the image and for a button.
  virtual int GetLeftPartWidth();
  virtual int GetRightPartWidth() { return 0; }
  virtual bool IsImageShown();

  // Character keys held down in the edit window now (repeats not counted).
  int KeysDown() const { return static_cast<int>(keysDown_.size()); }

protected:
  TSkinEditItem* SkinItem() const { return dynamic_cast<TSkinEditItem*>(Item()); }
  TSkinViewType ViewType();
  // The caption's width (without '&') in the caption font, 0 without one.
  int CaptionWidth();

private:
  std::set<Word> keysDown_;
  std::unique_ptr<TFont> editFont_;
  bool changing_ = false;
};

class TSkinDropDownItemViewer : public TSkinEditItemViewer {
public:
  using TSkinEditItemViewer::TSkinEditItemViewer;
  int GetAccRole() override { return 46; }
  void GetCursor(int X, int Y, HCURSOR& Cursor) override;
  bool IsPtInButtonPart(int X, int Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu) override;
  bool HandleEditMessage(TMessage& Message) override;
  void GetEditInfo(TSkinEditFrameInfo& EditInfo, const TSkinItemInfo& ItemInfo) override;
  int GetRightPartWidth() override;
  bool DoExecute() override;

protected:
  bool IsDropDownList();
  // Opens the popup, or closes it when open.
  void TogglePopup();

private:
  bool dropAfterEdit_ = false;
};

class TSkinComboBoxItemViewer : public TSkinDropDownItemViewer {
public:
  using TSkinDropDownItemViewer::TSkinDropDownItemViewer;
  int GetAccRole() override { return 52; }
  bool HandleEditMessage(TMessage& Message) override;
};

// ---------------------------------------------------------------------------
// A label in a toolbar or menu.

enum class TSkinLabelOrientation { skoAuto, skoHorizontal, skoVertical };

class TSkinLabelItem : public TBarCustomItem {
public:
  explicit TSkinLabelItem(TComponent* AOwner);
  ~TSkinLabelItem() override;
  TFontSettings* FontSettings() const { return fontSettings_.get(); }
  void SetFontSettings(TFontSettings* V) { fontSettings_->Assign(V); }
  int Margin() const { return margin_; }
  void SetMargin(int V);
  TSkinLabelOrientation Orientation() const { return orientation_; }
  void SetOrientation(TSkinLabelOrientation V);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool V);
  TSkinAdjustFontEvent OnAdjustFont;
  TBarItemViewerClass GetViewerClass() override;

private:
  std::unique_ptr<TFontSettings> fontSettings_;
  int margin_ = 0;
  TSkinLabelOrientation orientation_ = TSkinLabelOrientation::skoAuto;
  bool showAccelChar_ = true;
};

class TSkinLabelItemViewer : public TBarItemViewer {
public:
  using TBarItemViewer::TBarItemViewer;
  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  bool IsVertical();

private:
  TSkinLabelItem* Label() const { return static_cast<TSkinLabelItem*>(Item()); }
  void PrepareFont(TCanvas* Canvas);
};
