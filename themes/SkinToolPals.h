#pragma once
// Palettes: items that show a grid of cells in a toolbar or a popup menu,
// the images of an image list (tool palette) or colour swatches of a colour
// set (colour palette). A cell is picked with the mouse or the keyboard.

#include <functional>
#include <vector>

#include "themes/Skin.h"

enum class TSkinToolPaletteOption { tpoCustomImages, tpoNoAutoSelect };
using TSkinToolPaletteOptions = Set<TSkinToolPaletteOption>;

// A cell by column and row; (-1, 0) is none.
struct TSkinCell {
  int Col = -1;
  int Row = 0;
  constexpr bool operator==(const TSkinCell&) const = default;
  constexpr bool None() const { return Col < 0; }
};

using TSkinCalcImageSizeEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int& AWidth, int& AHeight)>;
// (Sender, column, row, AllowChange): the application only reads the cell.
using TSkinCellClickEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& AllowChange)>;
using TSkinDrawCellImageEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, int ACol,
                                                   int ARow, bool Selected, bool Hot, bool Enabled)>;
using TSkinGetCellVisibleEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& Visible)>;
using TSkinGetCellHintEvent = std::function<void(TObject* Sender, int ACol, int ARow, WideString& Hint)>;

class TSkinCustomToolPalette : public TSkinCustomItem {
public:
  explicit TSkinCustomToolPalette(TComponent* AOwner);

  // 1..100 each.
  int ColCount() const { return colCount_; }
  void SetColCount(int V);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int V);
  TSkinToolPaletteOptions PaletteOptions() const { return paletteOptions_; }
  void SetPaletteOptions(TSkinToolPaletteOptions V);
  TSkinCell SelectedCell;

  TSkinCalcImageSizeEvent OnCalcImageSize;
  TSkinCellClickEvent OnCellClick;
  TNotifyEvent OnChange;
  TSkinDrawCellImageEvent OnDrawCellImage;
  TSkinGetCellVisibleEvent OnGetCellVisible;
  TSkinGetCellHintEvent OnGetCellHint;

  virtual void DoCalcCellSize(TCanvas* ACanvas, int& AWidth, int& AHeight);
  virtual void DoCalcImageSize(TCanvas* ACanvas, int& AWidth, int& AHeight);
  // True: the cell may be chosen.
  virtual bool DoCellClick(int ACol, int ARow);
  virtual void DoChange();
  virtual void DoDrawCellImage(TCanvas* ACanvas, const TRect& ARect, int ACol, int ARow, bool Selected, bool Hot,
                               bool Enabled);
  virtual bool DoGetCellVisible(int ACol, int ARow);
  virtual WideString DoGetCellHint(int ACol, int ARow);
  // A cell chosen: selected (unless tpoNoAutoSelect or the event refuses),
  // the item changes and DoChange follows.
  virtual void HandleClickCell(int ACol, int ARow);

  TBarItemViewerClass GetViewerClass() override;

private:
  int colCount_ = 1;
  int rowCount_ = 1;
  TSkinToolPaletteOptions paletteOptions_;
};

class TSkinToolPalette : public TSkinCustomToolPalette {
public:
  using TSkinCustomToolPalette::TSkinCustomToolPalette;
};

class TSkinToolViewer : public TSkinItemViewer {
public:
  TSkinToolViewer(TBarView* AView, TBarCustomItem* AItem, int AGroupLevel);

  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  void Entering(TBarItemViewer* OldSelected) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu) override;
  void MouseMove(int X, int Y) override;
  void MouseUp(int X, int Y, bool MouseWasDownOnMenu) override;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  bool GetHintAt(TPoint P, TRect& Area, WideString& Text) override;
  bool HasOwnHints() override { return true; }

  virtual TSize GetCellSize();
  virtual TSize GetImageSize();
  // In the viewer's coordinates.
  virtual TRect GetCellRect(int ACol, int ARow);
  virtual void DrawCellImage(TCanvas* Canvas, const TRect& ARect, int ACol, int ARow, const TSkinItemInfo& Info);
  virtual bool IsCellVisible(int ACol, int ARow);

  TSkinCustomToolPalette* Palette() const { return static_cast<TSkinCustomToolPalette*>(Item()); }
  TSkinCell HotCell;
  int Indent() const { return indent_; }
  // The cell at a point of the viewer, or none.
  TSkinCell CellAt(int X, int Y);

private:
  void UpdateGeometry();
  void SetHotCell(TSkinCell Cell);
  int colCount_ = 1;
  int rowCount_ = 1;
  TSize cell_{0, 0};
  int indent_ = 0;
  bool pressed_ = false;
};

// ---------------------------------------------------------------------------
// Colour sets and the colour palette

class TSkinColorPalette;

using TSkinGetColorInfoEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, TColor& Color, WideString& Name)>;

class TSkinCustomColorSet : public TComponent {
public:
  explicit TSkinCustomColorSet(TComponent* AOwner);
  ~TSkinCustomColorSet() override;
  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  TSkinGetColorInfoEvent OnGetColorInfo;

  // Stores the size and gives it to every palette using the set.
  virtual void SetSize(int ACols, int ARows);
  // "None", the name of the first cell of the colour, else "#RRGGBB".
  virtual WideString ColorToString(TColor AColor);
  // Name empty and clNone unless the event says otherwise.
  virtual void GetColorInfo(int ACol, int ARow, TColor& Color, WideString& Name);

private:
  friend class TSkinColorPalette;
  std::vector<TSkinColorPalette*> palettes_;
  int colCount_ = 0;
  int rowCount_ = 0;
};

// The 40 colours of eight columns by five rows with their names.
class TSkinDefaultColorSet : public TSkinCustomColorSet {
public:
  explicit TSkinDefaultColorSet(TComponent* AOwner);
  void GetColorInfo(int ACol, int ARow, TColor& Color, WideString& Name) override;
};

// The set palettes without a set of their own use.
TSkinCustomColorSet* DefaultColorSet();
// The default set's name of a colour.
WideString SkinColorToString(TColor AColor);

class TSkinColorPalette : public TSkinCustomToolPalette {
public:
  explicit TSkinColorPalette(TComponent* AOwner);
  ~TSkinColorPalette() override;
  TColor Color() const { return color_; }
  // Selects the first cell of the colour (none when the set lacks it).
  void SetColor(TColor V);
  // Null: the default set.
  TSkinCustomColorSet* ColorSet() const { return colorSet_; }
  void SetColorSet(TSkinCustomColorSet* V);
  virtual TColor GetCellColor(int ACol, int ARow);

  void DoCalcImageSize(TCanvas* ACanvas, int& AWidth, int& AHeight) override;
  bool DoGetCellVisible(int ACol, int ARow) override;
  WideString DoGetCellHint(int ACol, int ARow) override;
  void DoChange() override;
  void DoDrawCellImage(TCanvas* ACanvas, const TRect& ARect, int ACol, int ARow, bool Selected, bool Hot,
                       bool Enabled) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TSkinCustomColorSet* Set() const { return colorSet_ ? colorSet_ : DefaultColorSet(); }
  TColor color_ = clNone;
  TSkinCustomColorSet* colorSet_ = nullptr;
};
