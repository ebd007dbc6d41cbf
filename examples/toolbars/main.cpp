// Toolbars and a menu bar on a form with a dock on each side. The menu bar
// opens cascading menus (File with Recent, Edit, View with a checked item
// and a radio group) by the mouse, by Alt and its letters and by F10; the
// menus' shortcuts work anywhere in the form. The Standard toolbar has
// buttons with images drawn in code; the Find toolbar has an edit item
// (click it, type, Enter takes the text, Escape drops it) and a button;
// the Format toolbar sits in a short row and hides what does not fit
// behind its chevron. Toolbars drag to other docks or float; a floating
// one resizes through the widths its buttons can take. What runs shows in
// the status line at the bottom and in the title. Where the toolbars are
// is read from toolbars.ini beside the program when the form shows and
// written there when it closes.
//
//   toolbars-example

#include <string>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarExtItems.h"
#include "toolbars/BarToolbar.h"

namespace {

class SubmenuItem : public TBarCustomItem {
public:
  explicit SubmenuItem(TComponent* owner) : TBarCustomItem(owner) { SetItemStyle(ItemStyle() + isSubmenu); }
};

class SeparatorItem : public TBarSeparatorItem {
public:
  using TBarSeparatorItem::TBarSeparatorItem;
};

// Six images of 16 by 16 drawn in code: a page, a folder, a disk, a
// magnifier, a bold B and a star.
void DrawImages(TImageList* list) {
  TBitmap strip;
  strip.SetSize(96, 16);
  HDC dc = strip.Canvas()->Handle();
  TRect all = Rect(0, 0, 96, 16);
  HBRUSH back = CreateSolidBrush(0xFF00FF);
  FillRect(dc, &all, back);
  DeleteObject(back);
  auto box = [&](int image, TRect r, COLORREF fill) {
    OffsetRect(r, image * 16, 0);
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  box(0, Rect(3, 1, 13, 15), 0x606060);
  box(0, Rect(4, 2, 12, 14), 0xFFFFFF);
  box(0, Rect(5, 5, 11, 6), 0x808080);
  box(0, Rect(5, 8, 11, 9), 0x808080);
  box(1, Rect(1, 4, 15, 14), 0x30A0E0);
  box(1, Rect(1, 2, 7, 5), 0x30A0E0);
  box(2, Rect(2, 2, 14, 14), 0x993300);
  box(2, Rect(5, 2, 11, 7), 0xE0E0E0);
  box(2, Rect(4, 10, 12, 14), 0x404040);
  HPEN pen = CreatePen(PS_SOLID, 2, 0x006600);
  HPEN oldPen = SelectObject(dc, pen);
  HBRUSH lens = CreateSolidBrush(0xFFF0C0);
  HBRUSH oldBrush = SelectObject(dc, lens);
  Ellipse(dc, 49, 2, 59, 12);
  MoveToEx(dc, 58, 11, nullptr);
  LineTo(dc, 62, 15);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  DeleteObject(lens);
  box(4, Rect(4, 2, 7, 14), 0x000000);
  box(4, Rect(7, 2, 11, 5), 0x000000);
  box(4, Rect(7, 7, 12, 9), 0x000000);
  box(4, Rect(7, 11, 12, 14), 0x000000);
  box(5, Rect(7, 1, 9, 15), 0x00C0FF);
  box(5, Rect(1, 7, 15, 9), 0x00C0FF);
  box(5, Rect(4, 4, 12, 12), 0x00A0FF);
  list->AddMasked(&strip, static_cast<TColor>(0xFF00FF));
}

class MainForm : public TForm {
public:
  explicit MainForm(TComponent* owner) : TForm(owner) {
    SetCaption("Toolbars");
    SetColor(clAppWorkSpace);
    images_ = new TImageList(this);
    images_->SetSize(16, 16);
    DrawImages(images_);

    status_ = new TPanelStrip(this);
    status_->SetParent(this);
    TBarDock* top = AddDock("TopDock", dpTop);
    AddDock("BottomDock", dpBottom);
    AddDock("LeftDock", dpLeft);
    AddDock("RightDock", dpRight);

    BuildMenuBar(top);
    BuildStandard(top);
    BuildFind(top);
    BuildFormat(top);

    OnClose = [this](TObject*, TCloseAction&) {
      try {
        SaveDockPositionsToIni(this, IniPath(), "");
      } catch (const Exception& e) {
        ShowMessage(e.Message());
      }
    };
  }

protected:
  void DoShow() override {
    TForm::DoShow();
    if (loaded_) return;
    loaded_ = true;
    try {
      LoadDockPositionsFromIni(this, IniPath(), "");
    } catch (const Exception& e) {
      ShowMessage(e.Message());
    }
  }

private:
  // A one-line status strip at the bottom of the form.
  class TPanelStrip : public TCustomControl {
  public:
    explicit TPanelStrip(TComponent* owner) : TCustomControl(owner) {
      SetAlign(alBottom);
      SetHeight(20);
      SetColor(clBtnFace);
    }
    void SetText(const WideString& s) {
      text_ = s;
      Invalidate();
    }

  protected:
    void Paint() override {
      TRect r = ClientRect();
      HDC dc = Canvas()->Handle();
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      r.Left += 6;
      SetBkMode(dc, TRANSPARENT);
      DrawTextWide(dc, text_, -1, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

  private:
    WideString text_;
  };

  TBarDock* AddDock(const char* name, TBarDockPosition position) {
    auto* dock = new TBarDock(this);
    dock->SetName(name);
    dock->SetPosition(position);
    dock->SetFixAlign(true);
    dock->SetParent(this);
    return dock;
  }
  template <typename T = TBarCustomItem>
  T* Add(TBarCustomItem* parent, const char16_t* caption, int image = -1, TShortCut shortCut = 0) {
    auto* i = new T(this);
    i->SetCaption(caption);
    i->SetImageIndex(image);
    i->SetShortCut(shortCut);
    if (!i->ItemStyle().Contains(isSubmenu)) i->OnClick = MakeMethod<&MainForm::ItemClick>(this);
    parent->Add(i);
    return i;
  }
  void Separator(TBarCustomItem* parent) { parent->Add(new SeparatorItem(this)); }
  void ItemClick(TObject* Sender) {
    auto* item = static_cast<TBarCustomItem*>(Sender);
    WideString text = u"Ran: " + StripAccelCharsW(item->Caption());
    if (item->AutoCheck()) text += item->Checked() ? u" (on)" : u" (off)";
    status_->SetText(text);
    SetCaption("Toolbars - " + WideToAnsi(text));
  }

  void BuildMenuBar(TBarDock* dock) {
    auto* bar = new TBarToolbar(this);
    bar->SetName("MenuBar");
    bar->SetCaption(u"Menu bar");
    bar->SetMenuBar(true);
    bar->SetProcessShortCuts(true);
    bar->SetFullSize(true);
    bar->SetCloseButton(false);
    bar->SetImages(images_);
    TBarCustomItem* root = bar->Items();
    TBarCustomItem* file = Add<SubmenuItem>(root, u"&File");
    Add(file, u"&New", 0, ShortCut('N', {TShiftStateE::ssCtrl}));
    Add(file, u"&Open...", 1, ShortCut('O', {TShiftStateE::ssCtrl}));
    Add(file, u"&Save", 2, ShortCut('S', {TShiftStateE::ssCtrl}));
    TBarCustomItem* recent = Add<SubmenuItem>(file, u"&Recent");
    Add(recent, u"&1 index.php");
    Add(recent, u"&2 style.css");
    Add(recent, u"&3 \u0441\u043a\u0440\u0438\u043f\u0442.js");
    Separator(file);
    Add(file, u"E&xit")->OnClick = MakeMethod<&MainForm::ExitClick>(this);
    TBarCustomItem* edit = Add<SubmenuItem>(root, u"&Edit");
    Add(edit, u"&Undo", -1, ShortCut('Z', {TShiftStateE::ssCtrl}));
    Separator(edit);
    Add(edit, u"&Find...", 3, ShortCut('F', {TShiftStateE::ssCtrl}));
    Add(edit, u"Find &Next", -1, ShortCut(VK_F3, TShiftState{}));
    TBarCustomItem* view = Add<SubmenuItem>(root, u"&View");
    TBarCustomItem* wrap = Add(view, u"&Word Wrap");
    wrap->SetAutoCheck(true);
    wrap->SetChecked(true);
    Separator(view);
    for (const char16_t* c : {u"&PHP", u"&HTML", u"&CSS"}) {
      TBarCustomItem* r = Add(view, c);
      r->SetRadioItem(true);
      r->SetGroupIndex(1);
      r->SetAutoCheck(true);
      if (c[1] == u'P') r->SetChecked(true);
    }
    TBarCustomItem* help = Add<SubmenuItem>(root, u"&Help");
    Add(help, u"&About", 5);
    bar->SetParent(dock);
  }
  void BuildStandard(TBarDock* dock) {
    auto* bar = new TBarToolbar(this);
    bar->SetName("Standard");
    bar->SetCaption(u"Standard");
    bar->SetDockRow(1);
    bar->SetImages(images_);
    TBarCustomItem* root = bar->Items();
    Add(root, u"&New", 0)->SetHint(u"New|Makes a new document");
    Add(root, u"&Open", 1)->SetHint(u"Open|Opens a document");
    Add(root, u"&Save", 2)->SetHint(u"Save|Saves the document");
    Separator(root);
    TBarCustomItem* bold = Add(root, u"&Bold", 4);
    bold->SetAutoCheck(true);
    bold->SetHint(u"Bold");
    Add(root, u"Fa&vourite", 5)->SetHint(u"Favourite");
    bar->SetParent(dock);
  }
  void BuildFind(TBarDock* dock) {
    auto* bar = new TBarToolbar(this);
    bar->SetName("Find");
    bar->SetCaption(u"Find");
    bar->SetDockRow(1);
    bar->SetDockPos(200);
    bar->SetImages(images_);
    find_ = new TBarEditItem(this);
    find_->SetEditWidth(120);
    find_->SetMaxLength(40);
    find_->SetText(u"needle");
    find_->SetHint(u"Text to find");
    find_->OnAcceptText = [this](TObject*, WideString& text, bool&) { status_->SetText(u"Find text: " + text); };
    bar->Items()->Add(find_);
    Add(bar->Items(), u"&Go", 3)->SetHint(u"Find it");
    bar->SetParent(dock);
  }
  void BuildFormat(TBarDock* dock) {
    auto* bar = new TBarToolbar(this);
    bar->SetName("Format");
    bar->SetCaption(u"Format");
    bar->SetDockRow(1);
    bar->SetDockPos(420);
    TBarCustomItem* root = bar->Items();
    for (const char16_t* c : {u"&Left", u"&Centre", u"&Right", u"&Justify", u"&Indent", u"&Outdent", u"&Upper",
                              u"Lo&wer", u"&Title", u"&Sort", u"&Trim"})
      Add(root, c);
    bar->SetParent(dock);
  }
  void ExitClick(TObject*) { Close(); }
  static AnsiString IniPath() { return ExtractFilePath(Application->ExeName()) + "toolbars.ini"; }

  TImageList* images_ = nullptr;
  TPanelStrip* status_ = nullptr;
  TBarEditItem* find_ = nullptr;
  bool loaded_ = false;
};

}  // namespace

int main() {
  Application->Initialize();
  MainForm* form = Application->CreateForm<MainForm>();
  form->SetBounds(60, 60, 620, 400);
  Application->Run();
  return 0;
}
