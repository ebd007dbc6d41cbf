// The About box.

#include "app/AboutDlg.h"

#include "app/HelpDlg.h"
#include "controls/AnimationEffect.h"
#include "controls/ToolPanel.h"
#include "controls/UiBckgnd.h"
#include "controls/UiLabel.h"
#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

// Builds the About window in code, its picture included, which is drawn at run time into the
// image's bitmap. The constructor places the controls through one helper and ties both link labels
// to shared hover handlers and to a click method each. A click passes the full address to
// OpenHelpTarget. The hover handlers learn from Sender which label to restyle, so they keep no
// state between calls.
const char* const kFeedbackAddress = "mailto:feedback@vellumar.example";
const char* const kHomePage = "https://vellumar.example/";

namespace {

AnsiString AboutU(const char* Utf8) { return Utf8ToAnsi(Utf8); }

// Parent serves both as the constructor's argument and as the parent window, so T must be
// constructible from a TWinControl pointer.
template <typename T>
T* AboutPut(TWinControl* Parent, int X, int Y, int W, int H) {
  T* c = new T(Parent);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

// Our own picture: the program's name on a blue band over a sheet of
// lines of text.
void DrawAboutPicture(TBitmap* Bmp, int W, int H) {
  Bmp->SetSize(W, H);
  TCanvas* c = Bmp->Canvas();
  DrawGradient(c->Handle(), TRect{0, 0, W, H}, RGB(0xE8, 0xF0, 0xFF), false, RGB(0x28, 0x48, 0x98));
  // A sheet with lines of code at the right.
  c->Pen()->SetColor(RGB(0x60, 0x70, 0x90));
  c->Brush()->SetColor(clWhite);
  c->Rectangle(W - 58, 8, W - 12, H - 6);
  const TColor lines[] = {RGB(0x00, 0x00, 0xA0), RGB(0x00, 0x80, 0x00), RGB(0xA0, 0x00, 0x00), RGB(0x80, 0x80, 0x80)};
  for (int i = 0; i < 9; ++i) {
    const int y = 14 + i * 6;
    // Keeps the lines on the sheet, whose lower edge is at H - 6. With H = 72 the rows run from 14
    // to 56; the ninth would be at 62 and ends the loop.
    if (y >= H - 10) break;
    c->Pen()->SetColor(lines[i % 4]);
    c->MoveTo(W - 52 + (i % 3) * 4, y);
    c->LineTo(W - 18 - (i * 7) % 13, y);
  }
  // The sheet left a white brush; without this the text would stand on white boxes over the
  // gradient.
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-30);
  c->Font()->SetStyle({TFontStyle::fsBold});
  c->Font()->SetColor(RGB(0x10, 0x20, 0x50));
  c->TextOut(14, 10, "Vellumar");
  c->Font()->SetHeight(-12);
  c->Font()->SetStyle({});
  c->TextOut(16, 46, AboutU("Редактор PHP и HTML"));
}

}  // namespace

TAboutDlg::TAboutDlg(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetCaption(AboutU("О программе"));
  SetPosition(TPosition::poMainFormCenter);
  SetClientWidth(300);
  SetClientHeight(240);

  Image1 = AboutPut<TImage>(this, 8, 8, 284, 72);
  // Same size as Image1, so the picture fills it without scaling.
  DrawAboutPicture(Image1->Picture()->Bitmap(), 284, 72);

  Label3 = AboutPut<TUiLabel>(this, 10, 86, 120, 20);
  Label3->Font()->SetName("Arial");
  Label3->Font()->SetSize(11);
  Label3->Font()->SetStyle({TFontStyle::fsBold});
  Label3->Font()->SetColor(RGB(0x28, 0x48, 0x98));
  Label3->SetTextStyle(tsShadow);
  Label3->SetCaption("Version 0.9");

  Separator1 = AboutPut<TUiSeparator>(this, 8, 112, 284, 2);
  Separator1->SetShowGradient(true);

  auto link = [this](int Y, const AnsiString& Caption, void (TAboutDlg::*Click)()) {
    auto* l = AboutPut<TUiLabel>(this, 24, Y, 200, 13);
    l->SetCaption(Caption);
    l->SetCursor(crHandPoint);
    l->Font()->SetColor(LinkColor);
    // Click is captured by value because the parameter is gone by the time the event fires.
    l->OnClick = [this, Click](TObject*) { (this->*Click)(); };
    l->OnMouseEnter = [this](TObject* Sender) { LabelMouseEnter(Sender); };
    l->OnMouseLeave = [this](TObject* Sender) { LabelMouseLeave(Sender); };
    return l;
  };
  Label4 = AboutPut<TLabel>(this, 8, 124, 200, 13);
  Label4->SetCaption(AboutU("Адрес для ваших замечаний:"));
  // Drops the 7 characters of "mailto:" from the caption; the click still opens the whole URL.
  Label1 = link(142, AnsiString(kFeedbackAddress).substr(7), &TAboutDlg::Label1Click);
  Label5 = AboutPut<TLabel>(this, 8, 166, 200, 13);
  Label5->SetCaption(AboutU("Информация и новые версии:"));
  Label2 = link(184, kHomePage, &TAboutDlg::Label2Click);

  BtnOk = AboutPut<TButton>(this, 112, 206, 75, 25);
  BtnOk->SetCaption("OK");
  BtnOk->SetDefault(true);
  // Together with SetDefault this lets both Enter and Esc press the button, whose modal result
  // closes the box.
  BtnOk->SetCancel(true);
  BtnOk->SetModalResult(mrOk);
  SetActiveControl(BtnOk);

  AnimationEffect1 = new TAnimationEffect(this);
  AnimationEffect1->SetEffectType(TAnimationEffectType::etScatterGather);
  AnimationEffect1->SetAnimateOnShow(true);
  AnimationEffect1->SetAnimateOnHide(true);
}

void TAboutDlg::Label1Click() { OpenHelpTarget(kFeedbackAddress); }

void TAboutDlg::Label2Click() { OpenHelpTarget(kHomePage); }

void TAboutDlg::LabelMouseEnter(TObject* Sender) {
  auto* l = dynamic_cast<TUiLabel*>(Sender);
  if (!l) return;
  l->Font()->SetStyle({TFontStyle::fsUnderline});
  l->Font()->SetColor(HoverColor);
}

void TAboutDlg::LabelMouseLeave(TObject* Sender) {
  auto* l = dynamic_cast<TUiLabel*>(Sender);
  // A sender of another type is ignored.
  if (!l) return;
  l->Font()->SetStyle({});
  l->Font()->SetColor(LinkColor);
}
