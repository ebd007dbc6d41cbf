#pragma once
// The plain theme, in the system's classic colours: raised and sunken thin
// edges, etched separators and grip bars, the system's captions, check
// boxes and scroll arrows.

#include "themes/SkinThemes.h"

class TSkinDefaultTheme : public TSkinTheme {
public:
  explicit TSkinDefaultTheme(const AnsiString& AName);
  ~TSkinDefaultTheme() override;

  void GetImageOffset(HDC DC, const TSkinItemInfo& ItemInfo, TCustomImageList* ImageList, TPoint& Offset) override;
  TColor GetItemColor(const TSkinItemInfo& ItemInfo) override;
  TColor GetItemTextColor(const TSkinItemInfo& ItemInfo) override;
  TColor GetItemImageBackground(const TSkinItemInfo& ItemInfo) override;
  void GetMargins(int MarginID, TSkinMargins& Margins) override;
  int GetPopupShadowType() override;
  void GetViewBorder(TSkinViewType ViewType, TPoint& Border) override;
  TColor GetViewColor(TSkinViewType ViewType) override;
  void GetViewMargins(TSkinViewType ViewType, TSkinMargins& Margins) override;
  void PaintBackgnd(HDC DC, const TRect& AOuterRect, const TRect& ARect, const TRect& AClipRect, TColor AColor,
                    TSkinViewType ViewType) override;
  void PaintButton(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) override;
  void PaintItemFrame(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo, const AnsiString& Caption,
                      UINT Format, TColor AColor) override;
  void PaintItemPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) override;
  void PaintChevron(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) override;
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

  // Reads the five colours from the system (again on the manager's notice 2).
  virtual void SetupColors();

  // The manager's notices: 2 reads the colours again.
  void Dispatch(TMessage& Message) override;

  TColor BtnColor() const { return btnColor_; }
  TColor BtnTextColor() const { return btnTextColor_; }
  TColor DockColor() const { return dockColor_; }
  TColor PanelColor() const { return panelColor_; }
  TColor StatusColor() const { return statusColor_; }

protected:
  TColor btnColor_ = clBtnFace;
  TColor btnTextColor_ = clBtnText;
  TColor dockColor_ = clBtnFace;
  TColor panelColor_ = clBtnFace;
  TColor statusColor_ = clBtnFace;
};

// The unit's small-caption font (docked-panel captions), made from the
// system's non-client metrics at the start and freed at the end.
void StartSkinDefaultTheme();
void EndSkinDefaultTheme();
HFONT SkinSmallCaptionFont();

// Glyph rows of the theme, one byte a row, the leftmost pixel in the high
// bit.
extern const Byte kChevronHorzBits[5];  // 8 x 5
extern const Byte kChevronVertBits[8];  // 5 x 8
extern const Byte kToolbarCloseBits[7];  // 7 x 7
extern const Byte kPanelCloseBits[6];    // 7 x 6
// Draws such a glyph with its top-left pixel at (X, Y).
void DrawByteGlyph(HDC DC, int X, int Y, const Byte* Rows, int Width, int Height, TColor Color);
