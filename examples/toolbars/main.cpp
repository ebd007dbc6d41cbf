// The toolbar framework's item tree and shared routines in one window: the
// shortcut texts of a small menu tree, captions in wide text, captions
// running down as on vertical toolbars (one shortened with "..."), and a
// halftone drag outline that follows the mouse while a button is held.
// The menu's shortcuts work: Ctrl+S, Shift+Ctrl+F5 and Ctrl+Num 5 click
// their items, which shows in the window's title.
//
//   toolbars-example

#include <string>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarItem.h"

namespace {

class Board : public TCustomControl {
public:
  explicit Board(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    root_ = new TBarRootItem(this);
    auto* file = new TBarCustomItem(this);
    file->SetCaption(u"&File");
    root_->Add(file);
    Add(file, u"&Save", ::ShortCut('S', {TShiftStateE::ssCtrl}));
    Add(file, u"&Reload", ::ShortCut(VK_F5, {TShiftStateE::ssShift, TShiftStateE::ssCtrl}));
    Add(file, u"\u041f\u0435\u0447\u0430\u0442\u044c \u03a9", ::ShortCut(VK_NUMPAD0 + 5, {TShiftStateE::ssCtrl}));
    Add(file, u"&Close\tCtrl+W, Esc", 0);
    Add(file, u"Undo", ::ShortCut(VK_BACK, {TShiftStateE::ssAlt}));
  }

protected:
  void Paint() override {
    HDC dc = Canvas()->Handle();
    TRect all = ClientRect();
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockFont(DEFAULT_GUI_FONT));
    int y = 10;
    for (TBarCustomItem* item : items_) {
      TRect r = Rect(20, y, 260, y + 18);
      WideString caption = item->Caption().substr(0, item->Caption().find(u'\t'));
      DrawTextWide(dc, caption, -1, r, DT_SINGLELINE | DT_VCENTER);
      TRect s = Rect(260, y, 420, y + 18);
      DrawTextWide(dc, item->GetShortCutText(), -1, s, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      y += 22;
    }
    const char16_t* vertical[] = {u"&Standard", u"\u0424&\u043e\u0440\u043c\u0430\u0442", u"Format the whole document &X"};
    int x = 440;
    for (const char16_t* v : vertical) {
      TRect r = Rect(x, 10, x + 24, 130);
      HBRUSH b = CreateSolidBrush(0xF0F0F0);
      FillRect(dc, &r, b);
      DeleteObject(b);
      DrawRotatedText(dc, v, r, DT_CENTER | DT_END_ELLIPSIS);
      x += 30;
    }
    outline_ = false;
  }

  void MouseDown(TMouseButton, TShiftState, int X, int Y) override {
    SetFocus();
    start_ = {X, Y};
    Track(X, Y);
  }
  void MouseMove(TShiftState Shift, int X, int Y) override {
    if (Shift.Contains(TShiftStateE::ssLeft)) Track(X, Y);
  }
  void MouseUp(TMouseButton, TShiftState, int, int) override {
    if (!outline_) return;
    HDC dc = GetDC(Handle());
    DrawHalftoneInvertRect(dc, nullptr, &last_, {3, 3}, {3, 3});
    ReleaseDC(Handle(), dc);
    outline_ = false;
  }
  void KeyDown(Word& Key, TShiftState Shift) override {
    TMessage m;
    m.Msg = WM_KEYDOWN;
    m.WParam = Key;
    m.LParam = 0;
    (void)Shift;
    if (root_->IsShortCut(m)) Key = 0;
  }

private:
  void Add(TBarCustomItem* parent, const char16_t* caption, TShortCut sc) {
    auto* item = new TBarCustomItem(this);
    item->SetCaption(caption);
    item->SetShortCut(sc);
    item->OnClick = MakeMethod<&Board::ItemClick>(this);
    parent->Add(item);
    items_.push_back(item);
  }
  void ItemClick(TObject* sender) {
    auto* item = static_cast<TBarCustomItem*>(sender);
    GetParentForm(this)->SetCaption("Clicked: " + WideToAnsi(StripAccelCharsW(item->Caption())));
  }
  // Moves the outline from its last place to the rectangle from the press
  // to the point, in one pass.
  void Track(int X, int Y) {
    TRect r = Rect(std::min(start_.X, X), std::min(start_.Y, Y), std::max(start_.X, X) + 1, std::max(start_.Y, Y) + 1);
    HDC dc = GetDC(Handle());
    DrawHalftoneInvertRect(dc, &r, outline_ ? &last_ : nullptr, {3, 3}, {3, 3});
    ReleaseDC(Handle(), dc);
    last_ = r;
    outline_ = true;
  }

  TBarRootItem* root_;
  std::vector<TBarCustomItem*> items_;
  TPoint start_;
  TRect last_;
  bool outline_ = false;
};

}  // namespace

int main() {
  Application->Initialize();
  TForm* form = Application->CreateForm<TForm>();
  form->SetBounds(60, 60, 560, 320);
  form->SetCaption("Toolbar items example");
  auto* board = new Board(form);
  board->SetParent(form);
  board->SetAlign(alClient);
  Application->Run();
  return 0;
}
