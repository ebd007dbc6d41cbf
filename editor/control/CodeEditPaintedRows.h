#pragma once
// What the editor's text rows show on the screen: the drawing calls each
// row was last painted with. A row painted again is first made as such a
// list, compared with the one it replaces, and drawn only from the first
// call that differs, so that a key typed at the end of a line draws that
// character and not the whole line.
//
// Every call draws inside its rectangle (text is clipped to it, fills fill
// it), so the pixels left of the first rectangle that differs are the same
// whatever the list draws after it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/Graphics.h"
#include "platform/core/Types.h"
#include "platform/gui/Gdi.h"

struct TRowPaintCall {
  bool IsText = false;       // a run of text (ExtTextOut), else a plain fill
  bool Transparent = false;  // drawn over what is there, no background
  UINT Options = 0;
  int X = 0, Y = 0;
  TRect Rect{};
  TColor Fore = clBlack, Back = clWhite;  // as RGB values
  TFontStyles Style;
  int TextStart = 0, TextLength = 0;  // in the row's Text
};

struct TPaintedRow {
  bool Valid = false;
  std::vector<TRowPaintCall> Calls;
  AnsiString Text;

  void Clear() {
    Valid = false;
    Calls.clear();
    Text.clear();
  }
  // Whether call I of this row and call J of Other draw the same pixels.
  bool SameCall(std::size_t I, const TPaintedRow& Other, std::size_t J) const;
};

// The rows of one editor window, by their place in the window (0 for the
// top row), with what they were painted for: a scroll, another size or
// another font makes them all unknown.
struct TPaintedRows {
  struct Geometry {
    int TopLine = 0;
    std::int64_t LeftChar = 0;
    int GutterWidth = 0, TextOffset = 0;
    int CharWidth = 0, Cell = 0, LineHeight = 0, ClientWidth = 0, ClientHeight = 0;
    const void* Font = nullptr;
    bool operator==(const Geometry&) const = default;
  };
  Geometry Painted;
  std::vector<TPaintedRow> Rows;
  TPaintedRow Scratch;  // the row being made

  void ForgetAll() {
    for (TPaintedRow& r : Rows) r.Clear();
  }
  void Forget(int First, int Last) {
    for (int i = std::max(First, 0); i <= Last && i < static_cast<int>(Rows.size()); ++i) Rows[static_cast<std::size_t>(i)].Clear();
  }
  bool Known(int Index) const {
    return Index >= 0 && Index < static_cast<int>(Rows.size()) && Rows[static_cast<std::size_t>(Index)].Valid;
  }
  TPaintedRow& Row(int Index) {
    if (Index >= static_cast<int>(Rows.size())) Rows.resize(static_cast<std::size_t>(Index) + 1);
    return Rows[static_cast<std::size_t>(Index)];
  }
};
