// The main window's themed toolbars in their dock: the main toolbar with
// the document, clipboard, view and syntax items, and the HTML toolbar with
// the tag items, each item with its hint and one of our own glyphs.

#include "app/FormParts.h"
#include "app/NoteForm.h"

#include <string>
#include <utility>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/DialogActions.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "themes/Skin.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinSwitcher.h"

namespace {

// One step of a glyph: a filled box, a framed box or a line, in a colour.
struct TGlyphStep {
  // DrawGlyphs tests for 'F' and 'R' and draws everything else as a line, so a mistyped kind shows
  // up as a line and not as an error.
  char Kind;  // 'F' fill, 'R' framed box (white inside), 'L' line
  // Pixels within the glyph's own 16 by 16 cell, counted from its top left corner. For the boxes
  // X2 and Y2 lie just outside, so a fill from 1 to 8 covers pixels 1 to 7; for a line the end
  // point is drawn as well.
  int X1, Y1, X2, Y2;
  TColor Color;
};

// The list only refers to its steps and doesn't hold them. The steps of kGlyphs live as long as
// the array because they are written straight into its initialiser; a TGlyph copied from a
// shorter-lived one would be left pointing at steps that are gone.
struct TGlyph {
  std::initializer_list<TGlyphStep> Steps;
};

// A TColor holds blue in the high byte, then green, then red, the reverse of HTML notation. So
// 0xB05020 is blue B0, green 50, red 20, and 0x2020C0 is mostly red.
constexpr TColor kInk = static_cast<TColor>(0x404040);
constexpr TColor kBlue = static_cast<TColor>(0xB05020);
constexpr TColor kRed = static_cast<TColor>(0x2020C0);
constexpr TColor kGreen = static_cast<TColor>(0x209020);
constexpr TColor kYellow = static_cast<TColor>(0x40C0F0);
constexpr TColor kBrown = static_cast<TColor>(0x305080);
constexpr TColor kGrey = static_cast<TColor>(0x909090);

// The glyphs in the order of TNoteForm::TBarImage.
const TGlyph kGlyphs[] = {
    {{{'R', 3, 1, 13, 15, kInk}, {'L', 5, 5, 11, 5, kGrey}, {'L', 5, 8, 11, 8, kGrey}}},            // new
    {{{'F', 1, 4, 15, 14, kYellow}, {'F', 1, 2, 7, 5, kYellow}, {'L', 1, 14, 15, 14, kBrown}}},     // open
    {{{'F', 2, 2, 14, 14, kBlue}, {'F', 4, 2, 12, 7, clWhite}, {'F', 5, 10, 11, 14, kGrey}}},       // save
    {{{'L', 3, 6, 11, 6, kBlue}, {'L', 3, 6, 6, 3, kBlue}, {'L', 3, 6, 6, 9, kBlue},
      {'L', 11, 6, 13, 9, kBlue}, {'L', 13, 9, 13, 13, kBlue}}},                                    // undo
    {{{'L', 5, 6, 13, 6, kBlue}, {'L', 13, 6, 10, 3, kBlue}, {'L', 13, 6, 10, 9, kBlue},
      {'L', 5, 6, 3, 9, kBlue}, {'L', 3, 9, 3, 13, kBlue}}},                                        // redo
    {{{'L', 4, 1, 10, 10, kInk}, {'L', 11, 1, 5, 10, kInk}, {'R', 2, 10, 6, 14, kRed},
      {'R', 9, 10, 13, 14, kRed}}},                                                                 // cut
    {{{'R', 1, 1, 9, 11, kInk}, {'R', 6, 5, 14, 15, kInk}}},                                        // copy
    {{{'F', 2, 2, 12, 14, kBrown}, {'F', 5, 1, 9, 3, kGrey}, {'R', 7, 6, 14, 15, kInk}}},          // paste
    {{{'R', 1, 2, 15, 14, kInk}, {'F', 2, 3, 6, 13, kBlue}}},                                       // side panel
    {{{'R', 2, 2, 9, 9, kInk}, {'L', 8, 8, 13, 13, kInk}, {'L', 9, 8, 14, 13, kInk}}},            // find
    {{{'L', 2, 4, 13, 4, kInk}, {'L', 2, 8, 13, 8, kInk}, {'L', 13, 8, 13, 12, kBlue},
      {'L', 13, 12, 7, 12, kBlue}, {'L', 7, 12, 9, 10, kBlue}, {'L', 7, 12, 9, 14, kBlue}}},        // word wrap
    {{{'L', 2, 14, 6, 3, kInk}, {'L', 6, 3, 10, 14, kInk}, {'L', 4, 10, 9, 10, kInk},
      {'L', 12, 2, 12, 7, kGreen}, {'L', 10, 4, 15, 4, kGreen}}},                                    // larger
    {{{'L', 2, 14, 5, 6, kInk}, {'L', 5, 6, 8, 14, kInk}, {'L', 3, 11, 7, 11, kInk},
      {'L', 10, 4, 15, 4, kRed}}},                                                                  // smaller
    {{{'L', 7, 3, 14, 3, kInk}, {'L', 7, 7, 14, 7, kInk}, {'L', 7, 11, 14, 11, kInk},
      {'L', 5, 5, 2, 7, kBlue}, {'L', 2, 7, 5, 9, kBlue}}},                                         // outdent
    {{{'L', 7, 3, 14, 3, kInk}, {'L', 7, 7, 14, 7, kInk}, {'L', 7, 11, 14, 11, kInk},
      {'L', 2, 5, 5, 7, kBlue}, {'L', 5, 7, 2, 9, kBlue}}},                                         // indent
    {{{'L', 5, 2, 3, 8, kRed}, {'L', 3, 8, 5, 14, kRed}, {'L', 10, 2, 12, 8, kRed},
      {'L', 12, 8, 10, 14, kRed}}},                                                                 // bracket
    {{{'L', 2, 3, 8, 3, kBlue}, {'L', 4, 6, 13, 6, kRed}, {'L', 4, 9, 10, 9, kGreen},
      {'L', 2, 12, 12, 12, kBlue}}},                                                                // syntax
    {{{'R', 2, 2, 14, 14, kBlue}, {'L', 8, 2, 8, 14, kBlue}, {'L', 2, 8, 14, 8, kBlue}}},         // FTP
    {{{'F', 4, 2, 7, 14, kInk}, {'F', 7, 2, 11, 5, kInk}, {'F', 7, 7, 11, 9, kInk},
      {'F', 7, 11, 12, 14, kInk}, {'F', 10, 4, 12, 7, kInk}}},                                      // bold
    {{{'L', 9, 2, 6, 14, kInk}, {'L', 10, 2, 7, 14, kInk}, {'L', 7, 2, 13, 2, kInk},
      {'L', 4, 14, 10, 14, kInk}}},                                                                 // italic
    {{{'L', 2, 3, 3, 3, kRed}, {'L', 2, 7, 4, 7, kRed}, {'L', 2, 11, 4, 11, kRed},
      {'L', 6, 3, 14, 3, kInk}, {'L', 6, 7, 14, 7, kInk}, {'L', 6, 11, 14, 11, kInk}}},             // ordered
    {{{'F', 2, 2, 4, 4, kBlue}, {'F', 2, 6, 4, 8, kBlue}, {'F', 2, 10, 4, 12, kBlue},
      {'L', 6, 3, 14, 3, kInk}, {'L', 6, 7, 14, 7, kInk}, {'L', 6, 11, 14, 11, kInk}}},             // unordered
    {{{'L', 2, 3, 14, 3, kInk}, {'L', 2, 6, 10, 6, kInk}, {'L', 2, 9, 14, 9, kInk},
      {'L', 2, 12, 9, 12, kInk}}},                                                                  // left
    {{{'L', 2, 3, 14, 3, kInk}, {'L', 4, 6, 12, 6, kInk}, {'L', 2, 9, 14, 9, kInk},
      {'L', 5, 12, 11, 12, kInk}}},                                                                 // centre
    {{{'L', 2, 3, 14, 3, kInk}, {'L', 6, 6, 14, 6, kInk}, {'L', 2, 9, 14, 9, kInk},
      {'L', 7, 12, 14, 12, kInk}}},                                                                 // right
    {{{'L', 6, 3, 2, 8, kBlue}, {'L', 2, 8, 6, 13, kBlue}, {'L', 10, 3, 14, 8, kBlue},
      {'L', 14, 8, 10, 13, kBlue}, {'L', 9, 2, 7, 14, kInk}}},                                      // insert
    {{{'F', 1, 1, 8, 8, kRed}, {'F', 8, 1, 15, 8, kGreen}, {'F', 1, 8, 8, 15, kBlue},
      {'F', 8, 8, 15, 15, kYellow}}},                                                               // colour
    {{{'F', 2, 2, 5, 14, kInk}, {'F', 11, 2, 14, 14, kInk}, {'F', 5, 7, 11, 9, kInk}}},           // heading
};

// Paints all glyphs side by side into one bitmap and adds it in a single call, so that glyph i of
// kGlyphs becomes image i of an empty list. With 28 glyphs the strip is 448 pixels wide. The list
// must already have its 16 by 16 image size, since that is what the strip is cut by.
void DrawGlyphs(TImageList* List) {
  constexpr int kCount = static_cast<int>(std::size(kGlyphs));
  TBitmap strip;
  strip.SetSize(16 * kCount, 16);
  TCanvas* c = strip.Canvas();
  // Fuchsia marks the transparent pixels: what no step paints over keeps it and is masked out by
  // AddMasked below. A glyph step must therefore not use clFuchsia as its own colour.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect{0, 0, 16 * kCount, 16});
  for (int i = 0; i < kCount; ++i) {
    // The left edge of this glyph's cell, to which each step's X is added; glyph 2 starts at pixel
    // 32. Nothing clips a step to its cell, so an X of 16 or more would paint into the next glyph.
    const int x = i * 16;
    for (const TGlyphStep& s : kGlyphs[i].Steps) {
      switch (s.Kind) {
        case 'F':
          c->Brush()->SetColor(s.Color);
          c->FillRect(TRect{x + s.X1, s.Y1, x + s.X2, s.Y2});
          break;
        case 'R':
          // Rectangle fills with the brush and frames with the pen, so the white inside covers
          // earlier steps. The copy glyph needs this order: its second sheet hides the corner of
          // the first.
          c->Brush()->SetColor(clWhite);
          c->Pen()->SetColor(s.Color);
          c->Rectangle(x + s.X1, s.Y1, x + s.X2, s.Y2);
          break;
        default:
          c->Pen()->SetColor(s.Color);
          c->MoveTo(x + s.X1, s.Y1);
          c->LineTo(x + s.X2, s.Y2);
          // LineTo stops one pixel short of its end point, so that pixel is set by hand. Without
          // it, strokes that end in a corner or an arrow tip would show a gap.
          c->SetPixels(x + s.X2, s.Y2, s.Color);
          break;
      }
    }
  }
  List->AddMasked(&strip, clFuchsia);
}

}  // namespace

// Makes one item owned by the form, with the same text as caption and hint, and appends it to
// Parent, so the order of the calls is the order on the bar. An Image of -1 gives no glyph. An
// empty Click leaves the item without a handler. The item is returned so that the caller can chain
// a shortcut or a state onto it.
TSkinItem* TNoteForm::AddBarItem(TBarCustomItem* Parent, const char* Hint, int Image, std::function<void()> Click) {
  auto* it = new TSkinItem(this);
  const WideString text = Utf8ToWide(Hint);
  it->SetCaption(text);
  it->SetHint(text);
  it->SetImageIndex(Image);
  if (Click) {
    // The function is kept in the map under the item's address, and OnClick gets the one shared
    // method BarItemClick, which looks it up again by its sender.
    barClicks_[it] = std::move(Click);
    it->OnClick = MakeMethod<&TNoteForm::BarItemClick>(this);
  }
  Parent->Add(it);
  return it;
}

void TNoteForm::AddBarSeparator(TBarCustomItem* Parent) { Parent->Add(new TSkinSeparatorItem(this)); }

// Runs once for a window, and the order counts: the theme first, then the image lists, then the
// dock, then the items that take their glyphs by index, and last the HTML toolbar. The items kept
// in members here are used later by SetSaveEnabled, TabChange and the syntax menu code.
void TNoteForm::BuildToolbars() {
  // The themed layer lives as long as the program; a later window finds it
  // started.
  StartSkinThemes();
  StartSkin();
  SkinSwitcher1 = new TSkinSwitcher(this);
  SkinSwitcher1->SetTheme("Default");
  SkinSwitcher1->SetFlatMenuStyle(TFlatMenuStyle::fmsDisable);

  // The glyphs are drawn into a plain list; the toolbars draw them from
  // the themed list's strip.
  BarGlyphs = new TImageList(this);
  BarGlyphs->SetSize(16, 16);
  DrawGlyphs(BarGlyphs);
  DrawRunBarGlyphs();
  BarImages = new TSkinImageList(this);
  BarImages->SetName("BarImages");
  // Assigned only after both drawing calls, so that the themed list takes over a list that is
  // already filled.
  BarImages->Assign(BarGlyphs);

  TopDock = new TSkinDock(this);
  TopDock->SetName("TopDock");
  TopDock->SetPosition(TBarDockPosition::dpTop);
  TopDock->SetParent(this);

  // Turns an editor method into a click handler. CurrentEditor is read when the item is clicked
  // and not when the bar is built, so one item serves whichever tab is current, and with no
  // document open the click does nothing.
  auto onEditor = [this](void (TCustomCodeEdit::*op)()) {
    return [this, op] {
      if (HasDocuments()) (CurrentEditor->*op)();
    };
  };

  // The main toolbar.
  Toolbar = new TSkinToolbar(this);
  Toolbar->SetName("Toolbar");
  Toolbar->SetCaption(Utf8ToWide("Инструменты"));
  Toolbar->SetImages(BarImages);
  Toolbar->SetDockRow(0);
  TBarCustomItem* root = Toolbar->Items();
  // The items are laid out once, when all are in, not once an item.
  Toolbar->BeginUpdate();
  // Covers an exception while the items are being added: EndUpdate still runs, and the bar isn't
  // left locked in its update state.
  ScopeGuard laidOut([this] { Toolbar->EndUpdate(); });
  TToolbarBuildOrder order(Toolbar);
  AddBarItem(root, "Новый документ", biNew, [this] { N7Click(this); })->SetShortCut(scCtrl | 'N');
  AddBarItem(root, "Открыть файл", biOpen, [this] { FileOpen1->Execute(); });
  // Kept in a member because SetSaveEnabled switches it together with the menu's save item. It
  // starts disabled, as there is no changed document yet.
  SkinItem16 = AddBarItem(root, "Сохранить", biSave, [this] { ToolButton3Click(this); });
  SkinItem16->SetShortCut(scCtrl | 'S');
  SkinItem16->SetEnabled(false);
  AddBarSeparator(root);
  AddBarItem(root, "Отменить", biUndo, onEditor(&TCustomCodeEdit::Undo));
  AddBarItem(root, "Повторить", biRedo, onEditor(&TCustomCodeEdit::Redo))->SetShortCut(scShift | scCtrl | 'Z');
  AddBarSeparator(root);
  // Cut, copy and paste run the standard edit actions, which act on the
  // control that has the focus: an editor or any edit of the window.
  auto onAction = [](TAction* Action) { return [Action] { Action->Execute(); }; };
  AddBarItem(root, "Вырезать в буфер обмена", biCut, onAction(EditCut1));
  AddBarItem(root, "Копировать в буфер обмена", biCopy, onAction(EditCopy1));
  AddBarItem(root, "Вставить из буфера обмена", biPaste, onAction(EditPaste1));
  AddBarSeparator(root);
  // The side panel's items and the find dialog's; its command comes with
  // the dialog.
  SkinItem2 = AddBarItem(root, "Показать, скрыть панель инструментов", biSidePanel, [this] { SkinItem2Click(); });
  SkinItem2->SetShortCut(VK_F4);
  AddBarItem(root, "Расширенный поиск", biFind, [this] { ToolButton12Click(); })->SetShortCut(scCtrl | 'F');
  AddBarItem(root, "", -1, [this] { SkinItem9Click(); })->SetVisible(false);
  AddBarSeparator(root);
  // Kept in a member because its check mark follows the current editor's word wrap, both on a
  // click and on a change of tab.
  ToolButton19 = AddBarItem(root, "Перенос слов", biWrap, [this] { ToolButton19Click(); });
  ToolButton19->SetShortCut(scCtrl | 'W');
  AddBarSeparator(root);
  AddBarItem(root, "Увеличить шрифт", biLarger, [this] { ToolButton15Click(); });
  AddBarItem(root, "Уменьшить шрифт", biSmaller, [this] { ToolButton16Click(); });
  AddBarSeparator(root);
  AddBarItem(root, "", -1)->SetVisible(false);
  AddBarSeparator(root);
  AddBarItem(root, "Сдвинуть выделенный текст влево", biOutdent, [this] { SkinItem19Click(); })
      ->SetShortCut(scShift | scCtrl | 'U');
  AddBarItem(root, "Сдвинуть выделенный текст вправо", biIndent, [this] { SkinItem8Click(); })
      ->SetShortCut(scShift | scCtrl | 'I');
  AddBarSeparator(root);
  AddBarItem(root, "Найти соответствующую скобку", biBracket, [this] { SkinItem0Click(); });
  AddBarSeparator(root);

  // The syntax submenu: the current page's syntax is checked as it opens.
  SkinSMSyntax = new TSkinSubmenuItem(this);
  SkinSMSyntax->SetCaption(Utf8ToWide("Изменить подсветку синтаксиса"));
  SkinSMSyntax->SetHint(SkinSMSyntax->Caption());
  SkinSMSyntax->SetImageIndex(biSyntax);
  SkinSMSyntax->SetEnabled(false);
  SkinSMSyntax->OnPopup = [this](TBarCustomItem*, bool) { SkinSMSyntaxPopup(); };
  const char* syntaxNames[11] = {"Default Text", "Pascal Source Code", "C++ Source Code", "HTML Source Code",
                                 "CSS Style", "Configuration Files", "Java Script", "VB Script",
                                 "XML Document", "PHP Script", "Perl/CGI Script"};
  for (int i = 0; i < 11; ++i) {
    auto* it = new TSkinItem(this);
    it->SetCaption(Utf8ToWide(syntaxNames[i]));
    // The tag carries the syntax number that the click passes to SetPageSyntax. The position in
    // the menu can't serve for this, because the separator below shifts it.
    it->SetTag(i);
    barClicks_[it] = [this, it] {
      SkinSMSyntaxPopup();
      it->SetChecked(true);
      SetPageSyntax(static_cast<int>(it->Tag()));
    };
    it->OnClick = MakeMethod<&TNoteForm::BarItemClick>(this);
    SkinSMSyntax->Add(it);
    // The separator takes position 1, so syntax 0 stays at position 0 and syntaxes 1 to 10 stand
    // at positions 2 to 11. SkinSMSyntaxPopup counts on this layout, so another separator or a new
    // order here must be matched there.
    if (i == 0) AddBarSeparator(SkinSMSyntax);
  }
  root->Add(SkinSMSyntax);
  // The outline command's item, hidden in this layout.
  AddBarItem(root, "", -1, [this] { SkinItem3Click(); })->SetVisible(false);
  // The update is ended here by hand and not by the guard, which would act only when the method
  // returns, after the bar had been put into its dock and the HTML toolbar built. Dismissing the
  // guard keeps EndUpdate from running twice.
  laidOut.Dismiss();
  Toolbar->EndUpdate();
  Toolbar->SetParent(TopDock);

  BuildHtmlToolbar();
}

// Finds the function stored for the clicked item; a sender without one is ignored. The function
// runs in place inside the map, so a handler must not remove its own entry while it runs.
void TNoteForm::BarItemClick(TObject* Sender) {
  const auto found = barClicks_.find(Sender);
  if (found != barClicks_.end()) found->second();
}

// Flips word wrap, then reads the value back from the editor for the menu item and the toolbar
// item, so that both show what the editor really has.
void TNoteForm::ToolButton19Click() {
  if (!HasDocuments()) return;
  CurrentEditor->SetWordWrap(!CurrentEditor->WordWrap());
  N33->SetChecked(CurrentEditor->WordWrap());
  ToolButton19->SetChecked(CurrentEditor->WordWrap());
}

// The menu item and the toolbar item for saving are switched in this one place so that they can't
// disagree.
void TNoteForm::SetSaveEnabled(bool Value) {
  SaveItem->SetEnabled(Value);
  SkinItem16->SetEnabled(Value);
}
