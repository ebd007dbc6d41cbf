// The framed controls in one window: a gradient header, panels in every
// frame style (tinted, with a grid, a disabled caption, docked panels with
// their grabbers), the ten gradient shapes, separators, a border, meters
// (LED, bar, 3-D bar, trapezoid) and the LED bar with its percent text.
// The status page: a main-window status bar, progress bars, and labels
// turned, curved, raised, recessed, shadowed and framed, with link labels.
// Each page of the window is one function; later controls add pages.
//
//   example_framed [--page frames|status|split|lists|toolbar] [--effect N]
//
// The lists page (ListsPage.cpp): a framed tree, a report list and a combo
// box under a flat main menu.
//
// The toolbar page (ToolbarPage.cpp): toolbars of tool buttons and the
// fields of the print and go-to-line dialogs.
//
// The split page: nested splitters with a hot spot, size panels on the
// left and at the bottom, and a button per animation effect showing a small
// form with it (--effect N shows effect N, 1 to 5, at once).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/AnimationEffect.h"
#include "controls/ToolPanel.h"
#include "controls/UiBckgnd.h"
#include "controls/UiBorder.h"
#include "controls/UiGrafx.h"
#include "controls/UiLabel.h"
#include "controls/UiPanel.h"
#include "controls/UiPrgres.h"
#include "controls/UiSplit.h"
#include "controls/UiStatus.h"
#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

template <typename T>
T* Put(TWinControl* parent, int left, int top, int width, int height) {
  auto* c = new T(parent);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

void Label(TWinControl* parent, int left, int top, const char* utf8) {
  auto* l = Put<TLabel>(parent, left, top, 150, 14);
  l->SetCaption(operator""_a(utf8, std::strlen(utf8)));
}

// Panels in each frame style, tinted, with a grid and disabled.
void FramePanels(TWinControl* page, int top) {
  const TFrameStyle styles[] = {fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised,
                                fsButtonUp, fsStatus, fsPopup, fsFlatBold};
  for (int i = 0; i < 10; ++i) {
    auto* p = Put<TUiPanel>(page, 10 + (i % 5) * 88, top + (i / 5) * 46, 80, 38);
    p->SetBorderOuter(styles[i]);
    p->SetCaption(FrameStyleToIdent(styles[i]));
    if (styles[i] == fsStatus || styles[i] == fsPopup) p->SetBevelWidth(2);
  }
  auto* tinted = Put<TUiPanel>(page, 450, top, 120, 38);
  tinted->SetColor(RGB(0xB8, 0xD0, 0xF0));
  tinted->SetBorderOuter(fsFlatBold);
  tinted->SetFlatColor(RGB(0x30, 0x60, 0xB0));
  tinted->SetFlatColorAdjustment(-20);
  tinted->SetBorderInner(fsLowered);
  tinted->SetBorderWidth(2);
  tinted->SetBorderColor(RGB(0xB8, 0xD0, 0xF0));
  tinted->SetCaption("tinted, two layers");
  auto* grid = Put<TUiPanel>(page, 450, top + 46, 120, 38);
  grid->SetShowGrid(true);
  grid->SetGridStyle(1);
  grid->SetBorderOuter(fsLowered);
  grid->SetCaption("grid");
  grid->SetVerticalAlignment(avBottom);
  grid->SetAlignment(taRightJustify);
  auto* disabled = Put<TUiPanel>(page, 580, top, 150, 84);
  disabled->SetBorderOuter(fsGroove);
  disabled->SetCaption("disabled panel");
  disabled->SetVerticalAlignment(avTop);
  auto* inner = Put<TButton>(disabled, 10, 44, 130, 28);
  inner->SetCaption("child");
  disabled->SetEnabled(false);
}

// A dock site with two panels docked by code, and one with its grabber on
// the left.
void DockSites(TWinControl* page, int top) {
  auto* site = Put<TUiPanel>(page, 10, top, 260, 110);
  site->SetBorderOuter(fsLowered);
  site->SetDockSite(true);
  for (const char* name : {"Files", "Outline"}) {
    auto* docked = new TUiPanel(page);
    docked->SetCaption(name);
    docked->SetColor(clWindow);
    docked->SetBorderOuter(fsNone);
    ManualDock(docked, site);
  }
  // A site aligned to the top of its holder: grabbers on the left.
  auto* holder = Put<TUiPanel>(page, 280, top, 450, 40);
  holder->SetBorderOuter(fsNone);
  auto* bar = Put<TUiPanel>(holder, 0, 0, 450, 40);
  bar->SetAlign(alTop);
  bar->SetBorderOuter(fsStatus);
  bar->SetDockSite(true);
  auto* strip = new TUiPanel(page);
  strip->SetCaption("Toolbar");
  strip->SetColor(clWindow);
  strip->SetBorderOuter(fsNone);
  ManualDock(strip, bar);
}

// The ten gradient shapes, the LED bar and its percent text.
void Drawings(TWinControl* page, int top) {
  auto* board = Put<TUiPanel>(page, 280, top + 48, 450, 62);
  board->SetBorderOuter(fsNone);
  board->OnPaint = [board](TObject*) {
    TCanvas* c = board->Canvas();
    for (int style = 0; style < 10; ++style)
      PaintGradient(c, Bounds(style * 45, 0, 42, 34), style, style < 5 ? 1 : 16, RGB(0x10, 0x30, 0x90),
                    RGB(0xF0, 0xF4, 0xFF));
    DrawSegmentedBar(c, Rect(0, 38, 200, 60), false, false, 55, 20, clBlack, clLime);
    c->Font()->SetName("Arial");
    c->Font()->SetHeight(-14);
    DrawBarPercentText(c, Rect(210, 38, 450, 60), orHorizontal, true, 62, clWindow, clNavy);
  };
}

void Meters(TWinControl* page, int top) {
  auto* led = Put<TUiMeter>(page, 10, top, 200, 28);
  led->SetValue(55);
  Label(page, 215, top + 7, "LED meter, 55");
  auto* bar = Put<TUiMeter>(page, 10, top + 34, 200, 24);
  bar->SetMeterType(mtNormal);
  bar->SetBackColor(clWindow);
  bar->SetBarColor(RGB(0x30, 0x80, 0xD0));
  bar->SetValue(70);
  auto* bar3d = Put<TUiMeter>(page, 10, top + 64, 200, 24);
  bar3d->SetMeterType(mtBar3D);
  bar3d->SetBackColor(clBtnFace);
  bar3d->SetBarColor(RGB(0xD0, 0x60, 0x30));
  bar3d->SetBrushStyle(bsDiagCross);
  bar3d->SetValue(40);
  auto* trap = Put<TUiMeter>(page, 300, top, 200, 40);
  trap->SetMeterShape(msTrapezoidal);
  trap->SetBorderOuter(fsLowered);
  trap->SetMeterType(mtNormal);
  trap->SetBackColor(clWindow);
  trap->SetBarColor(RGB(0x20, 0xA0, 0x40));
  trap->SetTrapezoidMin(8);
  trap->SetShowPercent(false);
  trap->SetValue(80);
  auto* up = Put<TUiMeter>(page, 520, top, 30, 88);
  up->SetDirection(dirUp);
  up->SetValue(65);
  auto* border = Put<TUiBorder>(page, 570, top, 160, 88);
  border->SetBorderOuter(fsRaised);
  border->SetBorderWidth(3);
  border->SetBorderInner(fsLowered);
  auto* sepH = Put<TUiSeparator>(page, 300, top + 56, 200, 3);
  sepH->SetHighlightColor(RGB(0x40, 0x90, 0xFF));
  auto* sepLeft = Put<TUiSeparator>(page, 300, top + 70, 200, 3);
  sepLeft->SetHighlightLocation(hlUpperLeft);
  sepLeft->SetHighlightColor(RGB(0xFF, 0x90, 0x20));
  auto* sepV = Put<TUiSeparator>(page, 510, top, 200, 3);
  sepV->SetOrientation(orVertical);
  sepV->SetLeft(556);
  sepV->SetHeight(88);
}

void FramesPage(TForm* form) {
  auto* header = Put<TToolPanel>(form, 0, 0, 740, 30);
  header->SetAlign(alTop);
  header->SetHeight(30);
  header->SetColor(clWindow);
  header->SetColorTo(RGB(0x9C, 0xB8, 0xE0));
  header->SetCaption("Framed controls");
  FramePanels(form, 40);
  DockSites(form, 140);
  Drawings(form, 140);
  Meters(form, 262);
}

// Labels in each style and link labels.
void Labels(TForm* form) {
  auto label = [form](int left, int top, const char* text) {
    auto* l = new TUiLabel(form);
    l->SetParent(form);
    l->SetLeft(left);
    l->SetTop(top);
    l->Font()->SetName("Arial");
    l->Font()->SetHeight(-15);
    l->SetCaption(text);
    return l;
  };
  auto* turned = label(400, 120, "Turned 45");
  turned->SetAngle(45);
  auto* upright = label(480, 100, "Upright 90");
  upright->SetAngle(90);
  upright->SetBorderOuter(fsFlat);
  auto* curved = label(520, 60, "Round the centre of a label");
  curved->SetAutoSize(false);
  curved->SetBounds(520, 90, 150, 150);
  curved->SetRotation(TRotation::roCurve);
  curved->SetAngle(300);
  curved->SetBorderOuter(fsLowered);
  auto* raised = label(430, 30, "Raised");
  raised->SetTextStyle(tsRaised);
  auto* recessed = label(495, 30, "Recessed");
  recessed->SetTextStyle(tsRecessed);
  auto* shadow = label(575, 30, "Shadowed");
  shadow->SetTextStyle(tsShadow);
  auto* framed = label(660, 30, "Framed");
  framed->SetBorderOuter(fsPopup);
  framed->SetBorderWidth(2);
  framed->SetBorderColor(RGB(0xC0, 0xD8, 0xF0));
  framed->SetBorderInner(fsLowered);
  auto* blinking = label(380, 260, "Blinking");
  blinking->SetBlinking(true);
  blinking->SetBlinkColor(clRed);
  auto* hover = label(460, 260, "Fly-by");
  hover->SetFlyByEnabled(true);
  hover->SetFlyByColor(clBlue);
  auto* link = new TUiURLLabel(form);
  link->SetParent(form);
  link->SetBounds(10, 140, 200, 16);
  link->SetCaption("https://www.php.net/");
  auto* mail = new TUiURLLabel(form);
  mail->SetParent(form);
  mail->SetBounds(10, 160, 200, 16);
  mail->SetCaption("Write to us");
  mail->SetURL("mailto:support@example.org");
  mail->SetVisited(true);
}

// A main-window status bar: text panes, a blinking pane, lock-key and
// insert panes, a progress bar in a status bar, and simple mode.
void StatusPage(TForm* form) {
  form->SetBorderStyle(bsSizeable);
  auto* bar = Put<TUiStatusBar>(form, 0, 0, 740, 19);
  auto pane = [bar](int width, const char* text) {
    auto* p = new TUiStatusPane(bar);
    p->SetParent(bar);
    p->SetAlign(alLeft);
    p->SetWidth(width);
    p->SetCaption(text);
    return p;
  };
  pane(90, "Line 12: 5");
  pane(80, "Modified");
  auto* blink = pane(110, "Saving...");
  blink->SetBlinking(true);
  blink->SetBlinkColor(clRed);
  pane(220, "/var/www/index.php");
  for (TUiToggleKey k : {tkInsert, tkCapsLock, tkNumLock}) {
    auto* key = new TUiKeyStatus(bar);
    key->SetParent(bar);
    key->SetAlign(alLeft);
    key->SetKey(k);
    if (k == tkInsert) key->SetWidth(70);
  }
  auto* ftp = Put<TUiPanel>(form, 10, 20, 400, 60);
  ftp->SetBorderOuter(fsGroove);
  ftp->SetCaption("Upload");
  ftp->SetVerticalAlignment(avTop);
  auto* ftpBar = Put<TUiStatusBar>(ftp, 0, 0, 400, 22);
  auto* progress = Put<TUiProgressBar>(ftpBar, 0, 0, 200, 19);
  progress->SetAlign(alRight);
  progress->SetBarStyle(bsLED);
  progress->SetBarColor(RGB(0x20, 0xA0, 0x40));
  progress->SetBackColor(clBlack);
  progress->SetTotalParts(3);
  progress->SetPartsComplete(2);
  auto* plain = Put<TUiProgressBar>(form, 10, 100, 300, 22);
  plain->SetPercent(45);
  auto* tall = Put<TUiProgressBar>(form, 330, 100, 22, 150);
  tall->SetPercent(70);
  tall->SetShowPercent(false);
  auto* simple = Put<TUiStatusBar>(form, 0, 0, 740, 19);
  simple->SetSimpleCaption("Simple mode: one caption instead of the panes");
  simple->SetSimpleStatus(true);
  Labels(form);
}

// A small form that shows itself and hides with the effect.
void ShowWithEffect(TAnimationEffectType type) {
  static const char* const names[] = {"random", "spin", "vortex", "scatter-gather", "spike", "fireworks"};
  auto* box = new TForm(Application);
  box->SetCaption(AnsiString("Effect: ") + names[static_cast<int>(type)]);
  box->SetBounds(0, 0, 320, 180);
  box->SetPosition(TPosition::poScreenCenter);
  box->SetColor(clBtnFace);
  auto* effect = new TAnimationEffect(box);
  effect->SetEffectType(type);
  effect->SetAnimateOnShow(true);
  effect->SetAnimateOnHide(true);
  auto* close = Put<TButton>(box, 110, 120, 100, 26);
  close->SetCaption("Close");
  close->OnClick = [box](TObject*) { box->Hide(); };
  box->Show();
}

// Nested splitters with a hot spot, size panels and the effects.
void SplitPage(TForm* form, int effect) {
  form->SetBorderStyle(bsSizeable);
  auto* side = new TUiSizePanel(form);
  side->SetParent(form);
  side->SetAlign(alLeft);
  side->SetWidth(150);
  side->SetHotSpotVisible(true);
  side->SetSizeBarStyle(TSplitterStyle::ssGroove);
  side->SetMarginMin(40);
  side->SetMarginMax(200);
  side->SetCaption("Size panel (left)");
  auto* bottom = new TUiSizePanel(form);
  bottom->SetParent(form);
  bottom->SetAlign(alBottom);
  bottom->SetHeight(70);
  bottom->SetHotSpotVisible(true);
  bottom->SetCaption("Size panel (bottom)");
  bottom->SetVerticalAlignment(avTop);
  static const char* const labels[] = {"Spin", "Vortex", "Scatter-gather", "Spike", "Fireworks"};
  for (int i = 0; i < 5; ++i) {
    auto* b = Put<TButton>(bottom, 10 + i * 110, 30, 100, 26);
    b->SetCaption(labels[i]);
    auto type = static_cast<TAnimationEffectType>(i + 1);
    b->OnClick = [type](TObject*) { ShowWithEffect(type); };
  }
  auto* outer = new TUiSplitter(form);
  outer->SetParent(form);
  outer->SetAlign(alClient);
  outer->SetHotSpotVisible(true);
  outer->SetHotSpotDirection(THotSpotDirection::hsdBoth);
  outer->SetPosition(260);
  outer->UpperLeft()->SetColor(clWindow);
  outer->UpperLeft()->SetBorderOuter(fsLowered);
  auto* inner = new TUiSplitter(form);
  inner->SetParent(outer->LowerRightPane());
  inner->SetAlign(alClient);
  inner->SetOrientation(orVertical);
  inner->SetSplitterStyle(TSplitterStyle::ssBump);
  inner->SetRealTimeDrag(true);
  inner->SetUsePercent(true);
  inner->SetPercent(40);
  inner->UpperLeft()->SetColor(RGB(0xF0, 0xF4, 0xFA));
  inner->LowerRight()->SetColor(RGB(0xFA, 0xF4, 0xE8));
  auto note = [](TWinControl* parent, const char* text) {
    auto* l = Put<TLabel>(parent, 8, 8, 220, 14);
    l->SetCaption(text);
  };
  note(outer->UpperLeftPane(), "Drag the bar; click the hot spot");
  note(inner->UpperLeftPane(), "Nested, real-time drag, 40 %");
  note(inner->LowerRightPane(), "Lower pane");
  if (effect >= 1 && effect <= 5) ShowWithEffect(static_cast<TAnimationEffectType>(effect));
}

}  // namespace

void ListsPage(TForm* form);
void ToolbarPage(TForm* form);

int main(int argc, char** argv) {
  Application->Initialize();
  Application->SetTitle("Vellumar 2007");
  const char* page = "frames";
  int effect = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--page") == 0) page = argv[i + 1];
    if (std::strcmp(argv[i], "--effect") == 0) effect = std::atoi(argv[i + 1]);
  }
  TForm* form = Application->CreateForm<TForm>();
  form->SetCaption("Framed controls");
  form->SetColor(clBtnFace);
  form->SetBounds(40, 40, 748, 370);
  if (std::strcmp(page, "frames") == 0) {
    FramesPage(form);
  } else if (std::strcmp(page, "status") == 0) {
    StatusPage(form);
  } else if (std::strcmp(page, "split") == 0) {
    SplitPage(form, effect);
  } else if (std::strcmp(page, "lists") == 0) {
    ListsPage(form);
  } else if (std::strcmp(page, "toolbar") == 0) {
    ToolbarPage(form);
  } else {
    std::fprintf(stderr, "example_framed: no page \"%s\"\n", page);
    return 2;
  }
  form->Show();
  Application->Run();
  return 0;
}
