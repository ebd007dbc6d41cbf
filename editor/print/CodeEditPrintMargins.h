#pragma once
// Page geometry for printing: the printer's sheet, printable area and
// resolution, and the page margins that place the text, the header and the
// footer on each page.

#include "platform/core/Classes.h"

class TCanvas;

// The current printer's page geometry in printer pixels. Without a printer
// (nothing to print on), an A4 sheet at 300 pixels per inch.
class TCodeEditPrinterInfo {
public:
  // Reads the printer's values again.
  void UpdatePrinter();

  // Each read updates first when nothing has been read yet.
  int PhysicalWidth();
  int PhysicalHeight();
  int PrintableWidth();
  int PrintableHeight();
  int LeftGutter();
  int RightGutter();
  int TopGutter();
  int BottomGutter();
  int XPixPrInch();
  int YPixPrInch();
  float XPixPrmm();
  float YPixPrmm();
  bool Updated() const { return updated_; }

  // A distance in millimetres from a paper edge as a pixel coordinate of the
  // printable area (rounded to the nearest, ties to even).
  int PixFromLeft(double mm);
  int PixFromRight(double mm);
  int PixFromTop(double mm);
  int PixFromBottom(double mm);

private:
  void Ensure() {
    if (!updated_) UpdatePrinter();
  }
  void Defaults();
  int physicalWidth_ = 2481, physicalHeight_ = 3507;
  int printableWidth_ = 2358, printableHeight_ = 3407;
  int leftGutter_ = 65, rightGutter_ = 58, topGutter_ = 50, bottomGutter_ = 50;
  int xPixPrInch_ = 300, yPixPrInch_ = 300;
  float xPixPrmm_ = 300 / 25.4f, yPixPrmm_ = 300 / 25.4f;
  bool updated_ = false;
};

enum class TUnitSystem { usMM, usCM, usInch, muThousandthsOfInches };
using enum TUnitSystem;

// Page margins, kept in millimetres and shown in UnitSystem, and the pixel
// rectangle of each page's text, header and footer.
class TCodeEditPrintMargins : public TPersistent {
public:
  TCodeEditPrintMargins();

  // Copies the ten distances, MirrorMargins and UnitSystem.
  void Assign(TPersistent* Source) override;

  // Computes the page's pixel positions. The text area is kept inside the
  // printable area, so text never falls into the unprintable strips.
  void InitPage(TCanvas* ACanvas, int PageNum, TCodeEditPrinterInfo* PrinterInfo, bool LineNumbers,
                bool LineNumbersInMargin, int MaxLineNumber);

  // Distances in UnitSystem.
  double Left() const { return FromMM(left_); }
  void SetLeft(double v) { left_ = ToMM(v); }
  double Right() const { return FromMM(right_); }
  void SetRight(double v) { right_ = ToMM(v); }
  double Top() const { return FromMM(top_); }
  void SetTop(double v) { top_ = ToMM(v); }
  double Bottom() const { return FromMM(bottom_); }
  void SetBottom(double v) { bottom_ = ToMM(v); }
  double Header() const { return FromMM(header_); }
  void SetHeader(double v) { header_ = ToMM(v); }
  double Footer() const { return FromMM(footer_); }
  void SetFooter(double v) { footer_ = ToMM(v); }
  double LeftHFTextIndent() const { return FromMM(leftHFTextIndent_); }
  void SetLeftHFTextIndent(double v) { leftHFTextIndent_ = ToMM(v); }
  double RightHFTextIndent() const { return FromMM(rightHFTextIndent_); }
  void SetRightHFTextIndent(double v) { rightHFTextIndent_ = ToMM(v); }
  double HFInternalMargin() const { return FromMM(hfInternalMargin_); }
  void SetHFInternalMargin(double v) { hfInternalMargin_ = ToMM(v); }
  double Gutter() const { return FromMM(gutter_); }
  void SetGutter(double v) { gutter_ = ToMM(v); }
  bool MirrorMargins() const { return mirrorMargins_; }
  void SetMirrorMargins(bool v) { mirrorMargins_ = v; }
  // Changing the unit converts nothing: the distances keep their length.
  TUnitSystem UnitSystem() const { return unitSystem_; }
  void SetUnitSystem(TUnitSystem v) { unitSystem_ = v; }

  // Pixel positions of the page last initialised (printable-area pixels).
  int TextLeft() const { return textLeft_; }
  int TextRight() const { return textRight_; }
  int TextTop() const { return textTop_; }
  int TextBottom() const { return textBottom_; }
  int HeaderLine() const { return headerLine_; }
  int FooterLine() const { return footerLine_; }
  int HFTextLeft() const { return hfTextLeft_; }
  int HFTextRight() const { return hfTextRight_; }
  int HFInternalMarginPixels() const { return hfInternalMarginPx_; }
  int GutterPixels() const { return gutterPx_; }

  // Conversion of a distance between a unit and millimetres.
  static double UnitToMM(double v, TUnitSystem unit);
  static double MMToUnit(double mm, TUnitSystem unit);

private:
  double ToMM(double v) const { return UnitToMM(v, unitSystem_); }
  double FromMM(double mm) const { return MMToUnit(mm, unitSystem_); }
  double left_ = 25, right_ = 15, top_ = 25, bottom_ = 25;
  double header_ = 15, footer_ = 15;
  double leftHFTextIndent_ = 2, rightHFTextIndent_ = 2;
  double hfInternalMargin_ = 0.5;
  double gutter_ = 0;
  bool mirrorMargins_ = false;
  TUnitSystem unitSystem_ = usMM;
  int textLeft_ = 0, textRight_ = 0, textTop_ = 0, textBottom_ = 0;
  int headerLine_ = 0, footerLine_ = 0, hfTextLeft_ = 0, hfTextRight_ = 0;
  int hfInternalMarginPx_ = 0, gutterPx_ = 0;
};
