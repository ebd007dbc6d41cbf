#pragma once
// The "Stripes" theme: a flat, light look over the classic one. Toolbar and
// dock backgrounds carry thin horizontal stripes every five pixels (lined up
// across a dock), buttons are rounded frames with dithered fills, popup
// menus are flat with a layered shadow, grips and caption bars take a dotted
// pattern, and caption-button glyphs come from a small glyph list.

#include "themes/SkinDefaultTheme.h"

class TSkinStripesTheme : public TSkinDefaultTheme {
public:
  explicit TSkinStripesTheme(const AnsiString& AName);
  ~TSkinStripesTheme() override;

  TColor GetItemColor(const TSkinItemInfo& ItemInfo) override;
  TColor GetItemTextColor(const TSkinItemInfo& ItemInfo) override;
  void GetMargins(int MarginID, TSkinMargins& Margins) override;
  int GetPopupShadowType() override;
  void GetViewBorder(TSkinViewType ViewType, TPoint& Border) override;
  TColor GetViewColor(TSkinViewType ViewType) override;
  void PaintBackgnd(HDC DC, const TRect& AOuterRect, const TRect& ARect, const TRect& AClipRect, TColor AColor,
                    TSkinViewType ViewType) override;
  void PaintButton(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) override;
  void PaintItemFrame(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo, const AnsiString& Caption,
                      UINT Format, TColor AColor) override;
  void PaintEditFrame(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                      const TSkinEditFrameInfo& EditFrameInfo) override;
  void PaintFramedButtonPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                             const TSkinButtonInfo& ButtonInfo) override;
  void PaintDock(HDC DC, const TRect& ClientRect, const TRect& DockRect, int DockPosition) override;
  void PaintDockPanelNCArea(HDC DC, const TRect& ARect, const TSkinPanelInfo& PanelInfo) override;
  void PaintDropDownArrow(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) override;
  void PaintFloatingBorder(HDC DC, const TRect& ARect, const TSkinWindowInfo& WindowInfo) override;
  void PaintEdgedPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) override;
  void PaintImage(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo, TCustomImageList* ImageList,
                  int ImageIndex) override;
  void PaintCaptionButton(HDC DC, const TRect& ARect, int ButtonKind, const TSkinItemInfo& ItemInfo) override;
  void PaintCheck(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) override;
  void PaintImageBackground(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) override;
  void PaintScrollArrowButton(HDC DC, const TRect& ARect, int Kind, bool Pushed) override;
  void PaintPopupNCArea(HDC DC, const TRect& ARect, const TSkinPopupInfo& PopupInfo) override;
  void PaintSeparator(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo, bool LineBreak,
                      bool Horizontal) override;
  void PaintToolbarNCArea(HDC DC, const TRect& ARect, const TSkinToolbarInfo& ToolbarInfo) override;
  void PaintCheckMark(HDC DC, const TRect& ARect, int Kind, int State, int Reserved) override;
  void PaintFramedPartByIndex(HDC DC, const TRect& ARect, int Part) override;
  int GetIntegerMetrics(int Index) override;
  bool GetBooleanMetrics(int Index) override;

  // Ignores visual styles: every colour follows the button face.
  void SetupColors() override;

  TColor StripesDockColor() const { return stripesDockColor_; }
  TColor StripesPanelColor() const { return stripesPanelColor_; }
  TColor DisabledTextColor() const { return disabledTextColor_; }

  // The caption-button glyphs (16 pixels wide: close cross, maximize,
  // minimize bar, restore), shared by every instance; null while none
  // exists.
  static TCustomImageList* Glyphs();
  // Instances alive (the shared pattern and glyphs exist while it is not 0).
  static int InstanceCount();

  // The patterned fill of caption bars and grips: a fill in AColor, then,
  // inside the rectangle inset by Inset and trimmed to 4k + 2 each way, the
  // colour's 8 x 8 dot pattern from the rectangle's corner; with clNone only
  // highlight and shadow dots every 4 pixels.
  void PatternFill(HDC DC, TRect R, TColor AColor, int Inset);
  // A frame of nine points with the top-left and bottom-right corners cut by
  // C1 pixels and the other two by C2 (right and bottom one pixel in).
  static void RoundFrame(HDC DC, const TRect& R, int C1, int C2, TColor Color);

protected:
  TColor stripesDockColor_ = clBtnFace;
  TColor stripesPanelColor_ = clBtnFace;
  TColor disabledTextColor_ = clBtnShadow;
};

// Registers "Stripes" (once) with the theme registry.
void RegisterStripesTheme();
