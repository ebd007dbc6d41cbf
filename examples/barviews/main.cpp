// Views of one item tree in three strips: a horizontal strip that wraps at
// a set width, a horizontal strip too short for its items with a chevron
// at its end, and a vertical strip with captions running downward. The
// items: buttons with images drawn in code, separators, a split button, a
// button with a drop-down arrow, a checked button, a radio pair, a default
// item and a disabled one. Hovering frames a button, pressing pushes it,
// and a click shows in the window's title (Bold and Italic toggle). A menu
// bar below them opens cascading menus (File, Recent, More) and a menu of
// 80 items, taller than the screen, that scrolls behind its arrows; what an
// item ran shows in the title too.
//
//   barviews-example

#include <memory>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarItem.h"

namespace {

// An item that opens a sub-menu.
class MenuButton : public TBarCustomItem {
public:
  MenuButton(TComponent* owner, bool split) : TBarCustomItem(owner) {
    SetItemStyle(ItemStyle() + isSubmenu + (split ? TBarItemStyle{isSplitButton} : TBarItemStyle{}));
  }
};

// A view whose chevron is an item of the example's own.
class ChevronView : public TBarView {
public:
  using TBarView::TBarView;
  TBarCustomItem* chevron = nullptr;
  TBarCustomItem* GetChevronItem() override { return chevron; }
};

// A strip: a control that shows one view of the tree and hands it the mouse.
class Strip : public TCustomControl {
public:
  Strip(TComponent* owner, TBarCustomItem* root, TBarViewOrientation orientation, int wrap, int chevron)
      : TCustomControl(owner), root_(root), orientation_(orientation), wrap_(wrap), chevronOffset_(chevron) {
    SetColor(clBtnFace);
  }
  ~Strip() override {
    view_.reset();
    delete chevron_;
  }

  // Lays the view out and takes its size.
  void Build() {
    auto view = std::make_unique<ChevronView>(nullptr, nullptr, root_, this, true, false, true);
    if (chevronOffset_ > 0) {
      chevron_ = new TBarCustomItem(nullptr);
      chevron_->SetCaption(u"\u00bb");
      view->chevron = chevron_;
      view->RecreateAllViewers();
      view->ChevronOffset = chevronOffset_;
      view->ChevronSize = 14;
    }
    view->SetOrientation(orientation_);
    view->WrapOffset = wrap_;
    view_ = std::move(view);
    const TPoint size = view_->UpdatePositions();
    SetBounds(Left(), Top(), size.X, size.Y);
    Invalidate();
  }

protected:
  void Paint() override {
    TRect all = ClientRect();
    FillRect(Canvas()->Handle(), &all, GetSysColorBrush(COLOR_BTNFACE));
    if (view_) view_->DrawSubitems(Canvas());
  }
  void MouseMove(TShiftState, int X, int Y) override {
    if (!view_) return;
    TPoint p{X, Y};
    ::ClientToScreen(Handle(), &p);
    if (TBarItemViewer* v = view_->Selected(); v && view_->Captured) {
      // Pushed while the mouse stays on it.
      const bool over = PtInRect(v->BoundsRect, TPoint{X, Y});
      if (over != view_->MouseOverSelected) {
        view_->MouseOverSelected = over;
        v->Invalidate();
      }
      return;
    }
    view_->UpdateSelection(&p, true);
    view_->MouseOverSelected = view_->Selected() != nullptr;
  }
  void MouseDown(TMouseButton Button, TShiftState, int X, int Y) override {
    if (!view_ || Button != TMouseButton::mbLeft) return;
    TPoint p{X, Y};
    ::ClientToScreen(Handle(), &p);
    view_->UpdateSelection(&p, true);
    TBarItemViewer* v = view_->Selected();
    if (!v) return;
    view_->MouseOverSelected = true;
    // The menu loop takes the mouse from here: it presses the button or
    // opens its menu, and a chosen item's click runs after it.
    view_->EnterModalLoop({bmoMouseDown});
    Invalidate();
  }
  void CMMouseLeave(TMessage&) {
    // While the menu loop runs, the selection is the loop's.
    if (view_ && !view_->Captured && !view_->State.Contains(vsModal)) view_->SetSelected(nullptr);
  }
  void WndProc(TMessage& Message) override {
    if (Message.Msg == CM_MOUSELEAVE) CMMouseLeave(Message);
    TCustomControl::WndProc(Message);
  }

private:
  TBarCustomItem* root_;
  TBarViewOrientation orientation_;
  int wrap_;
  int chevronOffset_;
  TBarCustomItem* chevron_ = nullptr;
  std::unique_ptr<ChevronView> view_;
};

// Four images of 16 by 16 drawn in code: a page, a disk, a magnifier, a star.
void DrawImages(TImageList* list) {
  TBitmap strip;
  strip.SetSize(64, 16);
  HDC dc = strip.Canvas()->Handle();
  TRect all = Rect(0, 0, 64, 16);
  HBRUSH back = CreateSolidBrush(0xFF00FF);
  FillRect(dc, &all, back);
  DeleteObject(back);
  auto box = [&](int x, TRect r, COLORREF fill) {
    OffsetRect(r, x, 0);
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  box(0, Rect(3, 1, 13, 15), 0xFFFFFF);
  box(0, Rect(5, 4, 11, 5), 0x808080);
  box(0, Rect(5, 7, 11, 8), 0x808080);
  box(16, Rect(2, 2, 14, 14), 0x993300);
  box(16, Rect(5, 2, 11, 7), 0xE0E0E0);
  HPEN pen = CreatePen(PS_SOLID, 2, 0x006600);
  HPEN oldPen = SelectObject(dc, pen);
  HBRUSH lens = CreateSolidBrush(0xFFF0C0);
  HBRUSH oldBrush = SelectObject(dc, lens);
  Ellipse(dc, 33, 2, 43, 12);
  MoveToEx(dc, 42, 11, nullptr);
  LineTo(dc, 46, 15);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  DeleteObject(lens);
  box(48, Rect(7, 1, 9, 15), 0x00C0FF);
  box(48, Rect(1, 7, 15, 9), 0x00C0FF);
  box(48, Rect(4, 4, 12, 12), 0x00A0FF);
  list->AddMasked(&strip, static_cast<TColor>(0xFF00FF));
}

class Board : public TForm {
public:
  explicit Board(TComponent* owner) : TForm(owner) {
    SetCaption("Toolbar views example");
    SetColor(clBtnFace);
    images_ = new TImageList(this);
    images_->SetSize(16, 16);
    DrawImages(images_);
    root_ = new TBarRootItem(this);
    root_->SetSubMenuImages(images_);
    Button(u"&New", 0);
    Button(u"&Open", 0)->SetOptions({boDropdownArrow});
    Separator();
    Button(u"&Save", 1);
    auto* undo = new MenuButton(this, true);
    undo->SetCaption(u"&Undo");
    Take(undo);
    auto* redo = new MenuButton(this, false);
    redo->SetCaption(u"Re&do");
    redo->SetOptions({boDropdownArrow});
    Take(redo);
    Separator();
    Button(u"&Find", 2)->SetOptions({boDefault});
    TBarCustomItem* bold = Button(u"&Bold", -1);
    bold->SetAutoCheck(true);
    bold->SetChecked(true);
    Button(u"&Italic", -1)->SetAutoCheck(true);
    Separator();
    TBarCustomItem* left = Button(u"&Left", -1);
    TBarCustomItem* right = Button(u"&Right", -1);
    for (TBarCustomItem* r : {left, right}) {
      r->SetRadioItem(true);
      r->SetGroupIndex(1);
      r->SetAutoCheck(true);
    }
    left->SetChecked(true);
    Separator();
    Button(u"Fa&vourite", 3)->SetEnabled(false);
    Button(u"\u041f\u0435\u0447\u0430\u0442\u044c", -1);

    wrapped_ = new Strip(this, root_, bvoHorizontal, 330, 0);
    wrapped_->SetParent(this);
    wrapped_->SetBounds(10, 10, 330, 60);
    chevroned_ = new Strip(this, root_, bvoHorizontal, 0, 300);
    chevroned_->SetParent(this);
    chevroned_->SetBounds(10, 150, 300, 24);
    vertical_ = new Strip(this, root_, bvoVertical, 0, 0);
    vertical_->SetParent(this);
    vertical_->SetBounds(420, 10, 30, 400);
    // The menu bar and its menus.
    menus_ = new TBarRootItem(this);
    TBarCustomItem* file = Menu(menus_, u"&File");
    for (const char16_t* c : {u"&New", u"&Open...", u"&Save"}) Command(file, c);
    TBarCustomItem* recent = Menu(file, u"&Recent");
    for (const char16_t* c : {u"&1 index.php", u"&2 style.css"}) Command(recent, c);
    TBarCustomItem* more = Menu(recent, u"&More");
    for (const char16_t* c : {u"&3 main.js", u"&4 notes.txt"}) Command(more, c);
    file->Add(new TBarSeparatorItem(this));
    Command(file, u"E&xit");
    TBarCustomItem* edit = Menu(menus_, u"&Edit");
    for (const char16_t* c : {u"&Undo", u"&Redo", u"Cu&t", u"&Copy", u"&Paste"}) Command(edit, c);
    TBarCustomItem* lines = Menu(menus_, u"&Lines");
    for (int i = 1; i <= 80; ++i) {
      const std::string text = "Line " + std::to_string(i);
      Command(lines, AnsiToWide(text).c_str());
    }
    menuBar_ = new Strip(this, menus_, bvoHorizontal, 0, 0);
    menuBar_->SetParent(this);
    menuBar_->SetBounds(10, 200, 300, 22);
    for (Strip* s : {wrapped_, chevroned_, vertical_, menuBar_}) s->Build();
  }

private:
  TBarCustomItem* Button(const char16_t* caption, int image) {
    auto* item = new TBarCustomItem(this);
    item->SetCaption(caption);
    item->SetImageIndex(image);
    Take(item);
    return item;
  }
  void Separator() { root_->Add(new TBarSeparatorItem(this)); }
  TBarCustomItem* Menu(TBarCustomItem* parent, const char16_t* caption) {
    auto* item = new MenuButton(this, false);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  }
  void Command(TBarCustomItem* parent, const char16_t* caption) {
    auto* item = new TBarCustomItem(this);
    item->SetCaption(caption);
    item->OnClick = MakeMethod<&Board::ItemClick>(this);
    parent->Add(item);
  }
  void Take(TBarCustomItem* item) {
    item->OnClick = MakeMethod<&Board::ItemClick>(this);
    root_->Add(item);
  }
  void ItemClick(TObject* sender) {
    auto* item = static_cast<TBarCustomItem*>(sender);
    SetCaption("Clicked: " + WideToAnsi(StripAccelCharsW(item->Caption())));
  }

  TImageList* images_;
  TBarRootItem* root_;
  Strip* wrapped_;
  Strip* chevroned_;
  Strip* vertical_;
  TBarRootItem* menus_;
  Strip* menuBar_;
};

}  // namespace

int main() {
  Application->Initialize();
  Board* form = Application->CreateForm<Board>();
  form->SetBounds(60, 60, 520, 460);
  Application->Run();
  return 0;
}
