// Printer geometry and page margins.

#include "editor/print/CodeEditPrintMargins.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Printers.h"

namespace {

// Nearest integer, ties to even (the default rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// ---------------------------------------------------------------------------
// TCodeEditPrinterInfo

void TCodeEditPrinterInfo::Defaults() {
  // These values agree with each other: 2481 - 2358 - 65 leaves the right gutter of 58, and 3507 -
  // 3407 - 50 the bottom one of 50. Change one and its partners must follow, or the margins on
  // that side shift.
  physicalWidth_ = 2481;
  physicalHeight_ = 3507;
  printableWidth_ = 2358;
  printableHeight_ = 3407;
  leftGutter_ = 65;
  rightGutter_ = 58;
  topGutter_ = 50;
  bottomGutter_ = 50;
  xPixPrInch_ = yPixPrInch_ = 300;
}

// Reads all values in one go, so that sheet, printable area and resolution belong to the same
// printer. The reads go straight to the fields and not through the getters.
void TCodeEditPrinterInfo::UpdatePrinter() {
  updated_ = true;
  TPrinter* p = Printer();
  p->Refresh();
  if (!p->HasOutput()) {
    Defaults();
  } else {
    physicalWidth_ = p->DeviceCaps(PHYSICALWIDTH);
    physicalHeight_ = p->DeviceCaps(PHYSICALHEIGHT);
    printableWidth_ = p->PageWidth();
    printableHeight_ = p->PageHeight();
    leftGutter_ = p->DeviceCaps(PHYSICALOFFSETX);
    topGutter_ = p->DeviceCaps(PHYSICALOFFSETY);
    // The device reports only the left and top offsets; the strips on the other two sides are what
    // remains of the sheet.
    rightGutter_ = physicalWidth_ - printableWidth_ - leftGutter_;
    bottomGutter_ = physicalHeight_ - printableHeight_ - topGutter_;
    xPixPrInch_ = p->DeviceCaps(LOGPIXELSX);
    yPixPrInch_ = p->DeviceCaps(LOGPIXELSY);
  }
  // Derived on both paths, after the resolution is known: 300 / 25.4 gives about 11.811 pixels per
  // millimetre.
  xPixPrmm_ = static_cast<float>(xPixPrInch_ / 25.4);
  yPixPrmm_ = static_cast<float>(yPixPrInch_ / 25.4);
}

// Values stay cached after the first read. When another printer is chosen, UpdatePrinter has to be
// called explicitly, since Ensure acts only once.
int TCodeEditPrinterInfo::PhysicalWidth() { Ensure(); return physicalWidth_; }
int TCodeEditPrinterInfo::PhysicalHeight() { Ensure(); return physicalHeight_; }
int TCodeEditPrinterInfo::PrintableWidth() { Ensure(); return printableWidth_; }
int TCodeEditPrinterInfo::PrintableHeight() { Ensure(); return printableHeight_; }
int TCodeEditPrinterInfo::LeftGutter() { Ensure(); return leftGutter_; }
int TCodeEditPrinterInfo::RightGutter() { Ensure(); return rightGutter_; }
int TCodeEditPrinterInfo::TopGutter() { Ensure(); return topGutter_; }
int TCodeEditPrinterInfo::BottomGutter() { Ensure(); return bottomGutter_; }
int TCodeEditPrinterInfo::XPixPrInch() { Ensure(); return xPixPrInch_; }
int TCodeEditPrinterInfo::YPixPrInch() { Ensure(); return yPixPrInch_; }
float TCodeEditPrinterInfo::XPixPrmm() { Ensure(); return xPixPrmm_; }
float TCodeEditPrinterInfo::YPixPrmm() { Ensure(); return yPixPrmm_; }

// The gutter is subtracted because pixel 0 lies at the edge of the printable area, not of the
// paper. With the defaults 25 mm gives 295.28 - 65, so 230; 5 mm gives -6, which InitPage later
// clamps.
int TCodeEditPrinterInfo::PixFromLeft(double mm) { Ensure(); return RoundEven(mm * xPixPrmm_ - leftGutter_); }
// Counts inward from the right edge, so the caller subtracts the result from the printable width.
int TCodeEditPrinterInfo::PixFromRight(double mm) { Ensure(); return RoundEven(mm * xPixPrmm_ - rightGutter_); }
int TCodeEditPrinterInfo::PixFromTop(double mm) { Ensure(); return RoundEven(mm * yPixPrmm_ - topGutter_); }
int TCodeEditPrinterInfo::PixFromBottom(double mm) { Ensure(); return RoundEven(mm * yPixPrmm_ - bottomGutter_); }

// ---------------------------------------------------------------------------
// TCodeEditPrintMargins

TCodeEditPrintMargins::TCodeEditPrintMargins() = default;

// Inverse of MMToUnit; a new unit needs a case in both. Millimetres leave the switch and come back
// unchanged.
double TCodeEditPrintMargins::UnitToMM(double v, TUnitSystem unit) {
  switch (unit) {
    case usCM: return v * 10;
    case usInch: return v * 25.4;
    case muThousandthsOfInches: return v * 25.4 / 1000;
    case usMM: break;
  }
  return v;
}

double TCodeEditPrintMargins::MMToUnit(double mm, TUnitSystem unit) {
  switch (unit) {
    case usCM: return mm / 10;
    case usInch: return mm / 25.4;
    case muThousandthsOfInches: return mm * 1000 / 25.4;
    case usMM: break;
  }
  return mm;
}

// Copies the stored millimetres directly, so differing units on the two sides cause no conversion.
// The pixel positions are not copied: InitPage must run before they are read. Any other source,
// null included, goes to the base class.
void TCodeEditPrintMargins::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCodeEditPrintMargins*>(Source)) {
    left_ = src->left_;
    right_ = src->right_;
    top_ = src->top_;
    bottom_ = src->bottom_;
    header_ = src->header_;
    footer_ = src->footer_;
    leftHFTextIndent_ = src->leftHFTextIndent_;
    rightHFTextIndent_ = src->rightHFTextIndent_;
    hfInternalMargin_ = src->hfInternalMargin_;
    gutter_ = src->gutter_;
    mirrorMargins_ = src->mirrorMargins_;
    unitSystem_ = src->unitSystem_;
    return;
  }
  TPersistent::Assign(Source);
}

void TCodeEditPrintMargins::InitPage(TCanvas* ACanvas, int PageNum, TCodeEditPrinterInfo* PrinterInfo,
                                     bool LineNumbers, bool LineNumbersInMargin, int MaxLineNumber) {
  TCodeEditPrinterInfo& pi = *PrinterInfo;
  int width = pi.PrintableWidth();
  int height = pi.PrintableHeight();
  // On even pages the outer and inner margins change sides, and the gutter moves along to the
  // right. With the defaults an odd page has its text from 230 to 2239, an even one from 112 to
  // 2121.
  if (mirrorMargins_ && PageNum % 2 == 0) {
    textLeft_ = pi.PixFromLeft(right_);
    textRight_ = width - pi.PixFromRight(left_ + gutter_);
  } else {
    textLeft_ = pi.PixFromLeft(left_ + gutter_);
    textRight_ = width - pi.PixFromRight(right_);
  }
  textTop_ = pi.PixFromTop(top_);
  textBottom_ = height - pi.PixFromBottom(bottom_);
  headerLine_ = pi.PixFromTop(header_);
  footerLine_ = height - pi.PixFromBottom(footer_);
  // Margins narrower than the printer's unprintable strip would put text
  // where the printer cannot print: keep everything on the printable area.
  textLeft_ = std::clamp(textLeft_, 0, width);
  textRight_ = std::clamp(textRight_, 0, width);
  textTop_ = std::clamp(textTop_, 0, height);
  textBottom_ = std::clamp(textBottom_, 0, height);
  headerLine_ = std::clamp(headerLine_, 0, height);
  footerLine_ = std::clamp(footerLine_, 0, height);
  // Makes room for the widest line number, measured in the font the canvas has at this moment.
  // Numbers placed in the margin take nothing from the text.
  if (LineNumbers && !LineNumbersInMargin && ACanvas)
    textLeft_ += ACanvas->TextWidth(IntToStr(MaxLineNumber) + ": ");
  hfInternalMarginPx_ = RoundEven(pi.YPixPrmm() * hfInternalMargin_);
  gutterPx_ = RoundEven(pi.XPixPrmm() * gutter_);
  // Comes last because it builds on the final text edges, line number column included. An indent
  // of 2 mm is 24 pixels at 300 per inch, so default edges of 230 and 2239 become 254 and 2215.
  hfTextRight_ = textRight_ - RoundEven(pi.XPixPrmm() * rightHFTextIndent_);
  hfTextLeft_ = textLeft_ + RoundEven(pi.XPixPrmm() * leftHFTextIndent_);
}
