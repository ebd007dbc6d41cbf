// Themed edit, drop-down, combo-box and label items: sizes from the theme's
// metrics, painting as a fixed sequence of theme calls, the edit window's
// set-up, and completion of typed text from the combo box's lines.

#include "themes/SkinExtItems.h"

#include <algorithm>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/WideCompare.h"
#include "platform/gui/Windows.h"
#include "themes/SkinUtils.h"
#include "toolbars/BarCommon.h"

// Sizes, paints and drives the edit boxes, drop-downs, combo boxes and labels of themed toolbars
// and menus. The items hold settings and report changes, while their viewers turn those settings
// into sizes, theme calls and edit window messages. Measuring, placing the edit window and
// painting each add up the same theme metrics, so a change to one sum has to be made in the
// others. Typed text goes from the edit window through the viewer to the item, which may complete
// it from the combo box's lines. The combo box keeps its text and its list's index in step in both
// directions, with one flag that stops either update from setting off the other.
char16_t SkinPasswordChar() {
  // The version is asked for once and kept. An answer of 0 is stored as -1, which is below
  // 0x00060000 and so gives '*'.
  static const int version = [] {
    const DWORD v = GetComCtlVersion();
    return v ? static_cast<int>(v) : -1;
  }();
  return version >= 0x00060000 ? u'\u25CF' : u'*';
}

namespace {

TSkinTheme* Theme() { return CurrentTheme; }
// Without a theme each metric is 0, so callers that have not checked for a theme still get a
// usable sum.
int Metric(int Index) { return Theme() ? Theme()->GetIntegerMetrics(Index) : 0; }

// Character keys counted while typing: space, digits and letters, the
// numeric pad and the punctuation keys.
bool IsCharacterKey(WPARAM Key) {
  // Backspace (8) and Delete (46) lie outside these ranges. HandleEditChange completes text only
  // while a counted key is down, so a deletion with those keys is not filled in again at once.
  return Key == VK_SPACE || (Key >= 48 && Key <= 90) || (Key >= 96 && Key <= 111) || (Key >= 186 && Key <= 245);
}

// Text height plus external leading of the font selected into a context.
TSize TextSize(HDC DC, const WideString& S) {
  // An empty string still gets the full line height with a width of 0; CalcSize relies on this to
  // find the height of the edit box.
  TEXTMETRIC tm{};
  GetTextMetricsExceptWidths(DC, &tm);
  return TSize{S.empty() ? 0 : GetTextWidthW(DC, S, false), tm.tmHeight + tm.tmExternalLeading};
}

// A canvas on a memory context for measuring with a font.
struct MeasureCanvas {
  MeasureCanvas() : dc(CreateCompatibleDC(nullptr)) { canvas.SetHandle(dc); }
  ~MeasureCanvas() {
    // The canvas lets go of the context before it is deleted, so that it never holds a dead
    // handle.
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
  }
  HDC dc;
  TCanvas canvas;
};

// Setting the value a field already has does nothing, which saves a needless repaint or new
// layout. Resize is true where the value affects the item's size.
template <class T>
void SetAndChange(TBarCustomItem* Item, T& Field, const T& Value, bool Resize) {
  if (Field == Value) return;
  Field = Value;
  Item->Change(Resize);
}

// Reads the property a filer defines for it (a list's "Strings") without
// making the list write it again.
class ReaderCapture : public TFiler {
public:
  using TFiler::TFiler;
  // The reading procedure is only kept here, not run; the caller runs it later on its own reader.
  // The property's name is ignored, so the last one defined wins.
  void DefineProperty(const AnsiString&, TReaderProc ReadData, TWriterProc, bool) override { read = ReadData; }
  void DefineBinaryProperty(const AnsiString&, TStreamProc, TStreamProc, bool) override {}
  TReaderProc read;
};

}  // namespace

// ---------------------------------------------------------------------------
// The edit item

TSkinEditItem::TSkinEditItem(TComponent* AOwner)
    : TBarEditItem(AOwner),
      editorFontSettings_(std::make_unique<TFontSettings>()),
      fontSettings_(std::make_unique<TFontSettings>()) {
  // Both fonts enter into CalcSize, so a change to either one asks for a new size and not just a
  // repaint.
  editorFontSettings_->OnChange = [this](TObject*) { Change(true); };
  fontSettings_->OnChange = [this](TObject*) { Change(true); };
}

TSkinEditItem::~TSkinEditItem() = default;

void TSkinEditItem::SetAlignment(TAlignment V) { SetAndChange(this, alignment_, V, false); }
void TSkinEditItem::SetPassword(bool V) { SetAndChange(this, password_, V, false); }
void TSkinEditItem::SetReadOnly(bool V) { SetAndChange(this, readOnly_, V, false); }
void TSkinEditItem::SetShowImage(bool V) { SetAndChange(this, showImage_, V, false); }

bool TSkinEditItem::AutoCompleteText(WideString&) { return false; }

void TSkinEditItem::DoChange() {
  if (OnChange) OnChange(this);
}

void TSkinEditItem::DoTextChanged() { DoChange(); }

template <class T>
TBarItemViewerClass TSkinEditItem::EditViewerClass() {
  // There is one static record for each viewer class T, so the returned pointer stays valid. The
  // choice between T and the plain button is made each time a viewer is created, because it
  // depends on the view. The cast needs the item to be a TBarEditItem.
  static const TBarItemViewerClassInfo info{[](TBarView* v, TBarCustomItem* i, int level) -> TBarItemViewer* {
    if (static_cast<TBarEditItem*>(i)->UsesEditIn(v)) return new T(v, i, level);
    return new TSkinItemViewer(v, i, level);
  }};
  return &info;
}

TBarItemViewerClass TSkinEditItem::GetViewerClass() { return EditViewerClass<TSkinEditItemViewer>(); }

TBarPopupWindowClass TSkinEditItem::GetPopupWindowClass() { return PopupWindowClassOf<TSkinPopupWindow>(); }

void TSkinEditItem::DefineProperties(TFiler* Filer) {
  TBarEditItem::DefineProperties(Filer);
  // With no writer and a false last argument the property is read but not stored again. An empty
  // string or a leading #0 leaves Password as it was and does not clear it.
  Filer->DefineProperty(
      "PasswordChar",
      [this](TReader& r) {
        const AnsiString c = r.ReadString();
        if (!c.empty() && c[0] != '\0') SetPassword(true);
      },
      nullptr, false);
}

TSkinCustomDropDownItem::TSkinCustomDropDownItem(TComponent* AOwner) : TSkinEditItem(AOwner) {
  SetItemStyle(ItemStyle() + isSubmenu);
}

void TSkinCustomDropDownItem::SetDropDownList(bool V) { SetAndChange(this, dropDownList_, V, false); }

TBarItemViewerClass TSkinCustomDropDownItem::GetViewerClass() { return EditViewerClass<TSkinDropDownItemViewer>(); }

// ---------------------------------------------------------------------------
// The combo box

TSkinStringList* TSkinComboBoxItem::MakeStringList(TSkinComboBoxItem*) { return new TSkinStringList(nullptr); }

TSkinComboBoxItem::TSkinComboBoxItem(TComponent* AOwner, TSkinStringListClass ListClass)
    : TSkinCustomDropDownItem(AOwner) {
  list_ = (ListClass ? ListClass : &MakeStringList)(this);
  list_->SetMinWidth(64);
  // The list is the popup's only item; it goes with the combo box.
  Add(list_);
  list_->OnChange = [this](TObject*) { ListChanged(); };
  list_->OnClick = MakeMethod<&TSkinComboBoxItem::ListClicked>(this);
  // The cached image may be a line's index, so it is dropped when the lines change.
  list_->Lines()->OnChange = [this](TObject*) { cachedImage_ = -2; };
}

TSkinComboBoxItem::~TSkinComboBoxItem() = default;

void TSkinComboBoxItem::ListClicked(TObject*) {
  cachedImage_ = -2;
  if (OnItemClick) OnItemClick(this);
}

// Carries the list's choice into the text; TextToList goes the other way. An index outside the
// lines, or a line equal to the text, causes only a repaint, so no text change is reported.
void TSkinComboBoxItem::ListChanged() {
  cachedImage_ = -2;
  const int index = list_->ItemIndex();
  // While syncing_ is set, the list is being moved to match the text, and the text must not be set
  // again from it.
  if (syncing_ || index < 0 || index >= list_->Lines()->Count()) {
    Invalidate();
    return;
  }
  const WideString line = list_->Lines()->Get(index);
  if (line == Text()) {
    Invalidate();
    return;
  }
  // If anything called by SetText leads to TextToList, it returns at once. The guard resets the
  // flag on every way out, including an exception; a flag left set would end the syncing for good.
  syncing_ = true;
  ScopeGuard done([this] { syncing_ = false; });
  SetText(line);
}

// Moves the list to the line equal to the text. If the text is not among the lines, the list keeps
// its old index, so ItemIndex can then name a line that differs from the text.
void TSkinComboBoxItem::TextToList() {
  if (syncing_) return;
  const int index = list_->Lines()->IndexOf(Text());
  if (index < 0) return;
  syncing_ = true;
  ScopeGuard done([this] { syncing_ = false; });
  list_->SetItemIndex(index);
}

void TSkinComboBoxItem::DoTextChanged() {
  // Cleared before the inherited call, so that an OnChange handler asking for the image gets one
  // for the new text.
  cachedImage_ = -2;
  TSkinEditItem::DoTextChanged();
}

void TSkinComboBoxItem::Loaded() {
  TSkinCustomDropDownItem::Loaded();
  // Done after the inherited call, when the stored properties have been read, so the order in
  // which the text and the lines were stored does not matter.
  TextToList();
}

TWinControl* TSkinComboBoxItem::CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer, int Alignment,
                                            TPoint Pt, bool Customizing, bool, bool PositionAsSubmenu) {
  // Brings the list to the line of the current text before it is shown, as the text may have been
  // typed since the last opening.
  TextToList();
  // The list takes the keys from the start.
  return TSkinCustomDropDownItem::CreatePopup(ParentView, ParentViewer, Alignment, Pt, Customizing, true,
                                              PositionAsSubmenu);
}

// Finds the shortest line that begins with the text. With the lines "Monday morning" and "Monday",
// typing "mon" first picks the 14-character line, then the 6-character one, and Text becomes
// "Monday". Text is left alone when the result is false.
bool TSkinComboBoxItem::AutoCompleteText(WideString& Text) {
  if (!autoComplete_ || Text.empty()) return false;
  const TStringListW* lines = list_->Lines();
  const size_t length = Text.size();
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < lines->Count(); ++i) {
    const WideString line = lines->Get(i);
    // Lines shorter than the text cannot begin with it. The >= keeps the earlier of two lines of
    // equal length.
    if (line.size() < length || (best >= 0 && line.size() >= bestLength)) continue;
    if (WideCompareText(line.substr(0, length), Text) != 0) continue;
    best = i;
    bestLength = line.size();
    // A match as long as the text itself cannot be beaten by a shorter one, so the search can
    // stop.
    if (bestLength == length) break;
  }
  if (best < 0) return false;
  const WideString winner = lines->Get(best);
  // Only an exact match counts as unchanged. Typing "monday" against the line "Monday" returns
  // true and takes over the line's capitals.
  if (winner == Text) return false;
  Text = winner;
  return true;
}

// The answer is kept until the text, the lines or the list's choice changes, so OnAdjustImageIndex
// is not called for each repaint. The value -1 is a real answer meaning no image, which is why
// "not asked yet" is -2.
int TSkinComboBoxItem::GetEditImageIndex() {
  if (cachedImage_ != -2) return cachedImage_;
  const int index = list_->ItemIndex();
  // By default the chosen line's index is also its image index. With no valid line the item's own
  // ImageIndex is used, and the handler is passed -1 as the line.
  int image = index >= 0 && index < list_->Lines()->Count() ? index : ImageIndex();
  if (OnAdjustImageIndex) OnAdjustImageIndex(this, index >= 0 && index < list_->Lines()->Count() ? index : -1, image);
  cachedImage_ = image;
  return image;
}

TBarItemViewerClass TSkinComboBoxItem::GetViewerClass() { return EditViewerClass<TSkinComboBoxItemViewer>(); }

void TSkinComboBoxItem::DefineProperties(TFiler* Filer) {
  TSkinCustomDropDownItem::DefineProperties(Filer);
  Filer->DefineProperty(
      "Strings",
      [this](TReader& r) {
        // The list defines its own stored format for its lines. The capture picks up that reading
        // procedure, which is then run on the reader r, already placed at the value.
        ReaderCapture capture(r.Stream());
        list_->Lines()->DefineProperties(&capture);
        if (capture.read) capture.read(r);
      },
      nullptr, false);
}

// ---------------------------------------------------------------------------
// The edit viewer

TSkinViewType TSkinEditItemViewer::ViewType() {
  // The view's own type comes first. The tests below serve only views that give 0, and the result
  // stays 0 for a view that is neither a toolbar nor a popup.
  const TSkinViewType v = GetViewType(View());
  if (v != 0) return v;
  if (View()->IsToolbar()) return View()->Style.Contains(vsMenuBar) ? svtMenuBar : svtToolbar;
  return View()->IsPopup() ? svtPopup : 0;
}

bool TSkinEditItemViewer::IsToolbarStyle() {
  // A tool box popup is laid out like a toolbar, so its items get no caption and no menu image
  // column.
  return TBarEditItemViewer::IsToolbarStyle() || ViewKind(ViewType()) == svtToolBoxPopup;
}

bool TSkinEditItemViewer::IsToolbarSize() {
  return TBarEditItemViewer::IsToolbarSize() || ViewKind(ViewType()) == svtToolBoxPopup;
}

int TSkinEditItemViewer::GetAccRole() { return TBarEditItemViewer::GetAccRole(); }

bool TSkinEditItemViewer::IsImageShown() {
  TSkinEditItem* item = SkinItem();
  return item && item->ShowImage();
}

int TSkinEditItemViewer::GetLeftPartWidth() {
  TCustomImageList* images = GetImageList();
  // Two pixels are kept between the image and the text: a 16-pixel image takes 18. Without an
  // image list no room is taken, even with ShowImage on.
  return IsImageShown() && images ? images->Width() + 2 : 0;
}

int TSkinEditItemViewer::CaptionWidth() {
  TSkinEditItem* item = SkinItem();
  if (!item || item->EditCaption().empty()) return 0;
  // No canvas is passed in here, so the caption is measured on a memory context, with the same
  // font steps as in CalcSize and Paint.
  MeasureCanvas m;
  if (TFont* f = View()->GetFont()) m.canvas.Font()->Assign(f);
  item->FontSettings()->Apply(m.canvas.Font());
  return GetTextWidthW(m.canvas.Handle(), StripAccelCharsW(item->EditCaption()), false);
}

void TSkinEditItemViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  TSkinEditItem* item = SkinItem();
  if (!item || !Theme()) {
    TBarEditItemViewer::CalcSize(Canvas, Width, Height);
    return;
  }
  const bool toolbar = IsToolbarStyle();
  MeasureCanvas m;
  TFont* viewFont = View()->GetFont();
  int captionHeight = 0;
  // EditWidth is the width of the whole frame. What is added below for menus is exactly what
  // GetEditRect takes off again, while the image and the button take their room out of EditWidth.
  Width = item->EditWidth();
  if (!toolbar) {
    Width += Metric(32) + GetPopupMargin(this) + Metric(66);
    if (!item->EditCaption().empty()) {
      if (viewFont) m.canvas.Font()->Assign(viewFont);
      item->FontSettings()->Apply(m.canvas.Font());
      const TSize caption = TextSize(m.canvas.Handle(), StripAccelCharsW(item->EditCaption()));
      if (caption.cx > 0) Width += caption.cx + Metric(33) + Metric(34) + Metric(32);
      captionHeight = caption.cy;
    }
  }
  if (viewFont) m.canvas.Font()->Assign(viewFont);
  item->EditorFontSettings()->Apply(m.canvas.Font());
  const int editHeight = TextSize(m.canvas.Handle(), WideString()).cy;
  // Metrics 60 and 62 are the space above and below the text, as in GetEditMargins. If they were 2
  // and 1 with a text height of 13, this gives 2 * 3 + 13 + 1 = 20, or the caption's height if
  // that is greater.
  Height = std::max(2 * (Metric(62) + Metric(60)) + editHeight + 1, captionHeight);
  // The theme decides whether heights are even or odd. The height is only ever raised to fit, so a
  // 20 becomes 21 under an odd theme and nothing gets cut off.
  const bool even = Theme()->GetBooleanMetrics(4);
  if (even && Height % 2 != 0) ++Height;
  if (!even && Height % 2 == 0) ++Height;
  (void)Canvas;
}

void TSkinEditItemViewer::GetEditMargins(TRect& Margins) {
  if (!SkinItem() || !Theme()) {
    TBarEditItemViewer::GetEditMargins(Margins);
    return;
  }
  // These are distances from each side, not coordinates. They equal what Paint takes off in its
  // step 4, so the text does not jump when the edit window opens over the painted box.
  const int h = Metric(60) + Metric(61);
  const int v = Metric(60) + Metric(62);
  Margins = TRect{h, v, h, v};
}

void TSkinEditItemViewer::GetEditRect(TRect& R) {
  if (!SkinItem() || !Theme()) {
    TBarEditItemViewer::GetEditRect(R);
    return;
  }
  // Follows the same steps as Paint: image column, caption and right edge in a menu, then the
  // image and button parts everywhere.
  R = BoundsRect;
  if (!IsToolbarStyle()) {
    R.Left += Metric(32) + GetPopupMargin(this);
    const int w = CaptionWidth();
    if (w > 0) R.Left += w + Metric(33) + Metric(34) + Metric(32);
    R.Right -= Metric(66);
  }
  R.Left += GetLeftPartWidth();
  R.Right -= GetRightPartWidth();
}

DWORD TSkinEditItemViewer::GetEditControlStyle() {
  DWORD style = TBarEditItemViewer::GetEditControlStyle();
  TSkinEditItem* item = SkinItem();
  if (!item) return style;
  switch (item->Alignment()) {
    case TAlignment::taLeftJustify: style |= ES_LEFT; break;
    case TAlignment::taRightJustify: style |= ES_RIGHT; break;
    case TAlignment::taCenter: style |= ES_CENTER; break;
  }
  if (item->Password()) style |= ES_PASSWORD;
  return style;
}

TFont* TSkinEditItemViewer::GetEditControlFont() {
  TSkinEditItem* item = SkinItem();
  TFont* viewFont = TBarEditItemViewer::GetEditControlFont();
  if (!item) return viewFont;
  // The viewer owns this font and reuses it, so the returned pointer is good only as long as the
  // viewer. Assigning the view's font first stops earlier settings from piling up.
  if (!editFont_) editFont_ = std::make_unique<TFont>();
  if (viewFont) editFont_->Assign(viewFont);
  item->EditorFontSettings()->Apply(editFont_.get());
  // The edit window's text in the colour the item paints its text with.
  if (item->EditorFontSettings()->Color() == clNone) editFont_->SetColor(clWindowText);
  return editFont_.get();
}

void TSkinEditItemViewer::SetupEditControl(HWND Wnd) {
  TBarEditItemViewer::SetupEditControl(Wnd);
  // A key released after the last edit window closed was never reported here, so the count starts
  // afresh with each window.
  keysDown_.clear();
  TSkinEditItem* item = SkinItem();
  if (!item) return;
  if (item->ReadOnly()) SendMessage(Wnd, EM_SETREADONLY, 1, 0);
  if (item->Password()) {
    const char16_t c = SkinPasswordChar();
    if (IsWindowUnicode(Wnd)) {
      SendMessage(Wnd, EM_SETPASSWORDCHAR, c, 0);
    } else {
      // A window that is not Unicode takes a one-byte character, so the character is converted
      // first. If nothing comes out of the conversion, no message is sent and the window keeps its
      // own password character.
      const AnsiString a = WideToAnsi(std::u16string_view(&c, 1));
      if (!a.empty()) SendMessage(Wnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(a[0]), 0);
    }
  }
}

bool TSkinEditItemViewer::HandleEditMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
      // A key the keyboard repeats is counted once.
      if (IsCharacterKey(Message.WParam) && !(Message.LParam & (1L << 30)))
        keysDown_.insert(static_cast<Word>(Message.WParam));
      break;
    case WM_KEYUP: keysDown_.erase(static_cast<Word>(Message.WParam)); break;
    // Once the focus has gone, the key-up messages go to another window; without this the keys
    // would count as held down.
    case WM_KILLFOCUS: keysDown_.clear(); break;
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == EN_CHANGE) {
        HandleEditChange();
        return true;
      }
      break;
    default: break;
  }
  return false;
}

void TSkinEditItemViewer::HandleEditChange() {
  TSkinEditItem* item = SkinItem();
  HWND wnd = EditWnd();
  // Writing the completed text makes the window report another change, and changing_ stops that
  // report from coming back in here.
  if (!item || !wnd || changing_) return;
  changing_ = true;
  ScopeGuard done([this] { changing_ = false; });
  // Completion needs a character key to be down. Text changed by Backspace or set by code with no
  // key held is only reported.
  if (!keysDown_.empty()) {
    WideString text = EditWideText(wnd);
    const size_t typed = text.size();
    if (!text.empty() && item->AutoCompleteText(text)) {
      SetEditWideText(wnd, text);
      // Still the user's text to accept.
      SendMessage(wnd, EM_SETMODIFY, 1, 0);
      // Selects just the part that was added. Typing "mo" that becomes "Monday" leaves "nday"
      // selected, so the next key typed replaces it.
      SendMessage(wnd, EM_SETSEL, typed, -1);
    }
  }
  item->DoChange();
}

void TSkinEditItemViewer::GetItemInfo(TSkinItemInfo& ItemInfo, bool IsSelected, bool IsPushed) {
  ItemInfo = TSkinItemInfo{};
  ItemInfo.ViewType = ViewType();
  const bool toolbar = IsToolbarStyle();
  if (toolbar) ItemInfo.ItemOptions |= sioToolbarStyle;
  if (Item()->ComponentState().Contains(TComponentStateE::csDesigning)) ItemInfo.ItemOptions |= sioDesigning;
  // While the toolbar is being customized a disabled item is drawn as enabled.
  ItemInfo.Enabled = Item()->Enabled() || View()->Customizing();
  ItemInfo.Pushed = IsPushed;
  ItemInfo.Selected = Item()->Checked();
  // An enabled selected item gets 2. A disabled one gets 1 if the selection did not come from the
  // mouse, and 0 if it did.
  if (IsSelected) ItemInfo.HoverKind = ItemInfo.Enabled ? 2 : (!View()->MouseOverSelected ? 1 : 0);
  if (!toolbar) ItemInfo.PopupMargin = GetPopupMargin(this);
}

// Both widths come from the virtual part-width methods that GetEditRect uses, so the painted frame
// and the edit window agree.
void TSkinEditItemViewer::GetEditInfo(TSkinEditFrameInfo& EditInfo, const TSkinItemInfo&) {
  EditInfo = TSkinEditFrameInfo{};
  EditInfo.LeftBtnWidth = GetLeftPartWidth();
  EditInfo.RightBtnWidth = GetRightPartWidth();
}

void TSkinEditItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
                                bool UseDisabledShadow) {
  TSkinEditItem* item = SkinItem();
  TSkinTheme* theme = Theme();
  if (!item || !theme) {
    TBarEditItemViewer::Paint(Canvas, ClientAreaRect, IsSelected, IsPushed, UseDisabledShadow);
    return;
  }
  // 1. The records.
  TSkinItemInfo info;
  GetItemInfo(info, IsSelected, IsPushed);
  TSkinEditFrameInfo edit;
  GetEditInfo(edit, info);
  TRect r = ClientAreaRect;
  TFont* viewFont = View()->GetFont();
  TFont* font = Canvas->Font();
  // 2. In a menu: the image column, the caption.
  if (!IsToolbarStyle()) {
    const WideString& caption = item->EditCaption();
    int w = 0;
    if (!caption.empty()) {
      if (viewFont) font->Assign(viewFont);
      item->FontSettings()->Apply(font);
      // The width is needed before the caption is drawn, because the background below is painted
      // first and may have to reach under the caption.
      w = GetTextWidthW(Canvas->Handle(), StripAccelCharsW(caption), false) + Metric(32) + Metric(33) + Metric(34);
    }
    const int margin = GetPopupMargin(this);
    TRect back = r;
    // Depending on the theme, the background runs up to the right-hand space or covers only the
    // image column and the caption.
    if (theme->GetBooleanMetrics(3)) back.Right -= Metric(66);
    else back.Right = back.Left + margin + w;
    theme->PaintImageBackground(Canvas->Handle(), back, info);
    r.Left += Metric(32) + margin;
    r.Right = ClientAreaRect.Right - Metric(66);
    if (!caption.empty()) {
      r.Left += Metric(33);
      HDC dc = Canvas->Handle();
      theme->PaintItemFrame(dc, r, info, WideToAnsi(caption), DT_SINGLELINE | DT_VCENTER, clDefault);
      r.Left += GetTextWidthW(dc, StripAccelCharsW(caption), false) + Metric(34) + Metric(32);
    }
  }
  // 3. The frame, its background and button.
  theme->PaintEditFrame(Canvas->Handle(), r, info, edit);
  // 4. Inside the frame.
  r.Left += Metric(60) + Metric(61);
  r.Right -= Metric(60) + Metric(61);
  r.Top += Metric(60) + Metric(62);
  r.Bottom -= Metric(60) + Metric(62);
  // 5. The image.
  TCustomImageList* images = GetImageList();
  if (IsImageShown() && images) {
    const int index = item->GetEditImageIndex();
    // Centres the image, with the odd pixel going above it. For Top 3, Bottom 20 and a height of
    // 16 this gives (3 + 20 + 1 - 16) / 2 = 4.
    const int top = (r.Top + r.Bottom + 1 - images->Height()) / 2;
    const TRect ir{r.Left, top, r.Left + images->Width(), top + images->Height()};
    // An index outside the image list draws nothing, but its room is still taken in step 6, so the
    // text does not shift.
    if (index >= 0 && index < images->Count()) {
      if (item->Enabled()) images->Draw(Canvas, ir.Left, ir.Top, index, true);
      else PaintItemlessImage(Canvas, ir, images, index, 0x01);
    }
  }
  // 6. Past the image and the button.
  r.Left += edit.LeftBtnWidth;
  r.Right -= edit.RightBtnWidth + 1;
  // 7. The text.
  if (item->Text().empty()) return;
  if (viewFont) font->Assign(viewFont);
  item->EditorFontSettings()->Apply(font);
  TColor color;
  // The disabled colour wins over a colour set in the font settings, and the window text colour is
  // used only when none is set.
  if (!item->Enabled()) color = static_cast<TColor>(GetSysColor(COLOR_GRAYTEXT));
  else if (item->EditorFontSettings()->Color() != clNone) color = ColorToRGB(item->EditorFontSettings()->Color());
  else color = static_cast<TColor>(GetSysColor(COLOR_WINDOWTEXT));
  // One hiding character is drawn for each UTF-16 unit, so "abc" shows as three.
  const WideString text = item->Password()
                              ? WideStringOfChar(SkinPasswordChar(), static_cast<int>(item->Text().size()))
                              : item->Text();
  // DT_NOPREFIX shows an '&' in the user's text as it is, whereas captions treat it as an access
  // key mark.
  UINT format = DT_SINGLELINE | DT_NOPREFIX;
  switch (item->Alignment()) {
    case TAlignment::taLeftJustify: format |= DT_LEFT; break;
    case TAlignment::taRightJustify: format |= DT_RIGHT; break;
    case TAlignment::taCenter: format |= DT_CENTER; break;
  }
  SkinUtils::DrawTextW(Canvas->Handle(), text, r, format, color);
}

// ---------------------------------------------------------------------------
// The drop-down viewer

bool TSkinDropDownItemViewer::IsDropDownList() {
  auto* item = dynamic_cast<TSkinCustomDropDownItem*>(Item());
  return item && item->DropDownList();
}

int TSkinDropDownItemViewer::GetRightPartWidth() {
  return IsToolbarStyle() ? Metric(65) : GetSystemMetrics(SM_CXMENUCHECK) + 2;
}

void TSkinDropDownItemViewer::GetEditInfo(TSkinEditFrameInfo& EditInfo, const TSkinItemInfo& ItemInfo) {
  TSkinEditItemViewer::GetEditInfo(EditInfo, ItemInfo);
  EditInfo.RightBtnInfo.ButtonType = 1;
  // The bits add up: an enabled button both hovered and pushed gives 0x06. GetItemInfo sets
  // HoverKind 2 only for enabled items, so 0x01 and 0x02 do not meet.
  int state = 0;
  if (!ItemInfo.Enabled) state |= 0x01;
  if (ItemInfo.HoverKind == 2) state |= 0x02;
  if (ItemInfo.Pushed) state |= 0x04;
  EditInfo.RightBtnInfo.ButtonState = state;
}

void TSkinDropDownItemViewer::GetCursor(int X, int Y, HCURSOR& Cursor) {
  if (IsDropDownList()) return;
  TSkinEditItemViewer::GetCursor(X, Y, Cursor);
}

// X counts from the item's left edge. With an item 120 wide and a right part of 18, X up to 101 is
// the edit part and 102 onwards opens the popup.
bool TSkinDropDownItemViewer::IsPtInButtonPart(int X, int) {
  // The edit part is the item's "button"; the drop-down button opens.
  return !IsDropDownList() && X < BoundsRect.Width() - GetRightPartWidth();
}

void TSkinDropDownItemViewer::MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu) {
  // A drop-down list has no box to type into: the whole item opens.
  if (IsDropDownList()) {
    // Goes past the edit viewers straight to the plain item's handling, so that a click does not
    // start editing.
    TBarItemViewer::MouseDown(Shift, X, Y, MouseDownOnMenu);
    return;
  }
  TSkinEditItemViewer::MouseDown(Shift, X, Y, MouseDownOnMenu);
}

void TSkinDropDownItemViewer::TogglePopup() {
  TBarView* view = View();
  // Only a popup opened by this very item is closed; if another item's popup is open, this one is
  // opened instead.
  if (view->OpenViewer == this && view->OpenViewerWindow) {
    view->CloseChildPopups();
    return;
  }
  view->SetSelected(this);
  view->OpenChildPopup(true);
}

void TSkinDropDownItemViewer::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_F4 && Item()->Enabled()) {
    // A Key of 0 tells the caller that the key has been used.
    Key = 0;
    TogglePopup();
    return;
  }
  TSkinEditItemViewer::KeyDown(Key, Shift);
}

bool TSkinDropDownItemViewer::HandleEditMessage(TMessage& Message) {
  if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_F4) {
    // The text is taken and the popup opens once the editing ended.
    dropAfterEdit_ = true;
    FinishEditing(true);
    Message.Result = 0;
    return true;
  }
  return TSkinEditItemViewer::HandleEditMessage(Message);
}

bool TSkinDropDownItemViewer::DoExecute() {
  // The inherited call runs the editing, and F4 sets the flag during it through HandleEditMessage.
  // Clearing the flag first drops a leftover request, and testing it afterwards opens the popup
  // only when the edit is over.
  dropAfterEdit_ = false;
  const bool result = TSkinEditItemViewer::DoExecute();
  if (dropAfterEdit_) {
    dropAfterEdit_ = false;
    TogglePopup();
  }
  return result;
}

bool TSkinComboBoxItemViewer::HandleEditMessage(TMessage& Message) {
  auto* combo = dynamic_cast<TSkinComboBoxItem*>(Item());
  if (combo && Message.Msg == WM_KEYDOWN && (Message.WParam == VK_UP || Message.WParam == VK_DOWN)) {
    // Up and Down step through the lines while typing.
    const int count = combo->Lines()->Count();
    if (count > 0) {
      const int index = combo->ItemIndex();
      const int next = std::clamp(index < 0 ? 0 : index + (Message.WParam == VK_UP ? -1 : 1), 0, count - 1);
      // The new index reaches the text through the list's change event, handled in ListChanged.
      combo->List()->SetItemIndex(next);
      if (HWND wnd = EditWnd()) SendMessage(wnd, EM_SETSEL, 0, -1);
    }
    // Both keys are used up even when there are no lines, so they do not move the caret.
    Message.Result = 0;
    return true;
  }
  return TSkinDropDownItemViewer::HandleEditMessage(Message);
}

// ---------------------------------------------------------------------------
// The label

TSkinLabelItem::TSkinLabelItem(TComponent* AOwner)
    : TBarCustomItem(AOwner), fontSettings_(std::make_unique<TFontSettings>()) {
  fontSettings_->OnChange = [this](TObject*) { Change(true); };
  // A label only shows text, so keyboard and mouse selection pass over it.
  SetItemStyle(ItemStyle() - isSelectable);
}

TSkinLabelItem::~TSkinLabelItem() = default;

void TSkinLabelItem::SetMargin(int V) { SetAndChange(this, margin_, V, true); }
void TSkinLabelItem::SetOrientation(TSkinLabelOrientation V) { SetAndChange(this, orientation_, V, true); }
void TSkinLabelItem::SetShowAccelChar(bool V) { SetAndChange(this, showAccelChar_, V, true); }

TBarItemViewerClass TSkinLabelItem::GetViewerClass() { return ViewerClassOf<TSkinLabelItemViewer>(); }

bool TSkinLabelItemViewer::IsVertical() {
  switch (Label()->Orientation()) {
    case TSkinLabelOrientation::skoHorizontal: return false;
    case TSkinLabelOrientation::skoVertical: return true;
    case TSkinLabelOrientation::skoAuto: break;
  }
  // With automatic orientation the text is turned only in a vertical view with toolbar style; in a
  // menu it stays horizontal.
  return View()->Orientation() == bvoVertical && IsToolbarStyle();
}

// The order matters: the view's font, then the label's settings, then the handler, which has the
// last word and gets 0 for enabled or 1 for disabled. CalcSize and Paint both use this, so the
// text is measured in the font it is drawn with.
void TSkinLabelItemViewer::PrepareFont(TCanvas* Canvas) {
  if (TFont* f = View()->GetFont()) Canvas->Font()->Assign(f);
  Label()->FontSettings()->Apply(Canvas->Font());
  if (Label()->OnAdjustFont) Label()->OnAdjustFont(Label(), nullptr, Canvas->Font(), Label()->Enabled() ? 0 : 1);
}

void TSkinLabelItemViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  PrepareFont(Canvas);
  HDC dc = Canvas->Handle();
  const WideString& caption = Label()->Caption();
  int tw = 0, th = 0;
  if (!caption.empty()) {
    tw = GetTextWidthW(dc, caption, Label()->ShowAccelChar());
    th = GetTextHeight(dc);
  }
  const int margin = Label()->Margin();
  // In a toolbar the margin counts three times in each direction, in a menu twice. With margin 2
  // and text 40 by 13, a horizontal toolbar label is 42 + 4 + 1 = 47 wide and 15 + 4 + 1 = 20
  // high; a vertical one swaps the two. In a menu it is 45 by 18.
  if (IsToolbarStyle()) {
    Width = margin;
    Height = margin;
    if (!caption.empty()) {
      if (IsVertical()) {
        Width += th;
        Height += tw;
      } else {
        Width += tw;
        Height += th;
      }
    }
  } else {
    Width = tw;
    Height = th;
  }
  // The minimum of 6 keeps a label with an empty caption from shrinking to nothing.
  Width = std::max(Width, 6) + 2 * margin + 1;
  Height = std::max(Height, 6) + 2 * margin + 1;
}

void TSkinLabelItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool, bool, bool) {
  TSkinTheme* theme = Theme();
  if (!theme) return;
  PrepareFont(Canvas);
  TSkinItemInfo info;
  info.ViewType = GetViewType(View());
  if (info.ViewType == 0) info.ViewType = View()->IsToolbar() ? svtToolbar : svtPopup;
  if (IsToolbarStyle()) info.ItemOptions |= sioToolbarStyle;
  info.Enabled = Label()->Enabled() || View()->Customizing();
  UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (!Label()->ShowAccelChar()) format |= DT_NOPREFIX;
  const bool vertical = IsVertical();
  if (vertical) format |= SkinUtils::DT_ROTATE_270;
  // Set after PrepareFont, so the theme's colour replaces one from the font settings or the
  // handler.
  Canvas->Font()->SetColor(theme->GetItemTextColor(info));
  HDC dc = Canvas->Handle();
  const AnsiString text = WideToAnsi(Label()->Caption());
  if (vertical) {
    // The rotated font is made from the font now in the context. The old font has to be selected
    // back before the deletion, as GDI does not allow a selected font to be deleted.
    HFONT rf = CreateRotatedFont(dc);
    HFONT old = SelectObject(dc, rf);
    theme->PaintItemFrame(dc, ClientAreaRect, info, text, format, clDefault);
    SelectObject(dc, old);
    DeleteObject(rf);
  } else {
    theme->PaintItemFrame(dc, ClientAreaRect, info, text, format, clDefault);
  }
}
