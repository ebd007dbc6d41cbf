// The editor control: painting of the gutter (line numbers, marks, wrap
// glyphs) and of the text rows (highlighted runs, the selection in each
// mode, special characters, the active line and the right edge).

#include <algorithm>
#include <climits>

#include "editor/control/CodeEdit.h"
#include "platform/gui/ImgList.h"

namespace {

constexpr char kSpaceGlyph = static_cast<char>(0xB7);
constexpr char kTabGlyph = static_cast<char>(0xBB);
constexpr char kLineBreakGlyph = static_cast<char>(0xB6);

COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

void FillColor(HDC dc, const TRect& r, TColor c) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  HBRUSH b = CreateSolidBrush(Ref(c));
  FillRect(dc, &r, b);
  DeleteObject(b);
}


bool IsSpaces(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\t') return false;
  return true;
}

// The left edge of what two versions of a row draw differently: the first
// call that differs, from its first changed cell when it is the same run of
// text with other characters further on (a cell earlier when the glyph in
// that cell, before or now, inks into the cell before its own: InksLeft
// tells of a character in a style), and every call after it, in either.
// Left of that edge both leave the same pixels (INT_MAX: the rows are the
// same). A run of text not clipped to its rectangle may ink anywhere: then
// the whole row, from Left.
template <class InksLeft>
int FirstChange(const TPaintedRow& Was, const TPaintedRow& Now, int Left, int Cell, InksLeft inksLeft) {
  std::size_t k = 0;
  const std::size_t common = std::min(Was.Calls.size(), Now.Calls.size());
  while (k < common && Now.SameCall(k, Was, k)) ++k;
  int from = INT_MAX;
  for (const TPaintedRow* row : {&Was, &Now}) {
    for (std::size_t i = 0; i < row->Calls.size(); ++i) {
      const TRowPaintCall& c = row->Calls[i];
      if (c.IsText && c.TextLength > 0 && !(c.Options & ETO_CLIPPED)) return Left;
      if (i > k && c.Rect.Right > c.Rect.Left) from = std::min(from, c.Rect.Left);
    }
  }
  for (const TPaintedRow* row : {&Was, &Now})
    if (k < row->Calls.size() && row->Calls[k].Rect.Right > row->Calls[k].Rect.Left)
      from = std::min(from, row->Calls[k].Rect.Left);
  if (k < common) {
    const TRowPaintCall& a = Was.Calls[k];
    const TRowPaintCall& b = Now.Calls[k];
    if (a.IsText && b.IsText && a.Transparent == b.Transparent && a.Options == b.Options && a.X == b.X &&
        a.Y == b.Y && a.Rect.Left == b.Rect.Left && a.Rect.Top == b.Rect.Top && a.Rect.Bottom == b.Rect.Bottom &&
        a.Fore == b.Fore && a.Back == b.Back && a.Style == b.Style) {
      const char* p = Was.Text.data() + a.TextStart;
      const char* q = Now.Text.data() + b.TextStart;
      const int n = std::min(a.TextLength, b.TextLength);
      int d = 0;
      while (d < n && p[d] == q[d]) ++d;
      // Both runs draw the same left of cell d, and both rectangles reach
      // that far; cell d - 1 is drawn again as well when a glyph of cell d
      // inks into it.
      if (d > 0) {
        const bool reachesLeft =
            (d < a.TextLength && inksLeft(a.Style, p[d])) || (d < b.TextLength && inksLeft(b.Style, q[d]));
        const int edge = std::min({a.X + (reachesLeft ? d - 1 : d) * Cell, a.Rect.Right, b.Rect.Right});
        int later = INT_MAX;
        for (const TPaintedRow* row : {&Was, &Now})
          for (std::size_t i = k + 1; i < row->Calls.size(); ++i)
            if (row->Calls[i].Rect.Right > row->Calls[i].Rect.Left) later = std::min(later, row->Calls[i].Rect.Left);
        from = std::min(std::max(edge, a.Rect.Left), later);
      }
    }
  }
  return from;
}

// The right edge of what two versions of a row draw differently, when both
// end in a fill to the row's right side (Right) in one colour with the same
// calls after it: past both fills' starts and past everything drawn before
// them the two rows are the same (INT_MAX: no such end).
int LastChange(const TPaintedRow& Was, const TPaintedRow& Now, int Right) {
  auto fillOf = [Right](const TPaintedRow& row) -> std::ptrdiff_t {
    for (std::size_t i = row.Calls.size(); i-- > 0;) {
      const TRowPaintCall& c = row.Calls[i];
      if (c.IsText && c.TextLength == 0 && (c.Options & ETO_OPAQUE) && c.Rect.Right == Right)
        return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  };
  for (const TPaintedRow* row : {&Was, &Now})
    for (const TRowPaintCall& c : row->Calls)
      if (c.IsText && c.TextLength > 0 && !(c.Options & ETO_CLIPPED)) return INT_MAX;
  const std::ptrdiff_t fw = fillOf(Was), fn = fillOf(Now);
  if (fw < 0 || fn < 0) return INT_MAX;
  const TRowPaintCall& a = Was.Calls[static_cast<std::size_t>(fw)];
  const TRowPaintCall& b = Now.Calls[static_cast<std::size_t>(fn)];
  if (a.Back != b.Back || a.Options != b.Options || a.Transparent != b.Transparent || a.Rect.Top != b.Rect.Top ||
      a.Rect.Bottom != b.Rect.Bottom)
    return INT_MAX;
  const std::size_t tail = Was.Calls.size() - static_cast<std::size_t>(fw);
  if (Now.Calls.size() - static_cast<std::size_t>(fn) != tail) return INT_MAX;
  for (std::size_t i = 1; i < tail; ++i)
    if (!Now.SameCall(static_cast<std::size_t>(fn) + i, Was, static_cast<std::size_t>(fw) + i)) return INT_MAX;
  int to = std::max(a.Rect.Left, b.Rect.Left);
  for (std::size_t i = 0; i < static_cast<std::size_t>(fw); ++i) to = std::max(to, Was.Calls[i].Rect.Right);
  for (std::size_t i = 0; i < static_cast<std::size_t>(fn); ++i) to = std::max(to, Now.Calls[i].Rect.Right);
  return to;
}

}  // namespace

bool TPaintedRow::SameCall(std::size_t I, const TPaintedRow& Other, std::size_t J) const {
  const TRowPaintCall& a = Calls[I];
  const TRowPaintCall& b = Other.Calls[J];
  return a.IsText == b.IsText && a.Transparent == b.Transparent && a.Options == b.Options && a.X == b.X &&
         a.Y == b.Y && a.Rect == b.Rect && a.Fore == b.Fore && a.Back == b.Back && a.Style == b.Style &&
         a.TextLength == b.TextLength &&
         Text.compare(static_cast<std::size_t>(a.TextStart), static_cast<std::size_t>(a.TextLength), Other.Text,
                      static_cast<std::size_t>(b.TextStart), static_cast<std::size_t>(b.TextLength)) == 0;
}

// The state of one paint of the text rows.
struct TCustomCodeEdit::PaintState {
  HDC dc = nullptr;
  TRect clip;
  int firstRow = 0, lastRow = 0;
  Int64 firstCol = 0, lastCol = 0;
  int firstLine = 0, lastLine = 0;
  int rightEdgeX = 0;
  bool showRightEdge = false;
  bool anySelection = false;
  // Rows drawn whole through this paint's clip are compared with what they
  // showed and kept (a paint of the window itself, one clip rectangle
  // across the text, nothing else drawing over the rows).
  bool keepRows = false;
  TDisplayCoord selStart, selEnd;
  // per line and row
  int curLine = 0;
  bool isCurLine = false;
  bool isSpecial = false;
  TColor colFG = clBlack, colBG = clWhite, selFG = clWhite, selBG = clBlack;
  Int64 lineSelStart = 0, lineSelEnd = 0;
  bool isLineSelected = false;
  bool isComplexLine = false;
  TRect rcLine, rcToken;
  // The token accumulator: adjacent tokens that look the same, drawn in one
  // call.
  struct {
    AnsiString Text;
    int Len = 0;
    Int64 CharsBefore = 0;
    TColor FG = clBlack, BG = clWhite;
    TFontStyles Style;
  } TokenAccu;
  TCodeHighlighterAttributes* lastAttr = nullptr;
};

TColor TCustomCodeEdit::EditorBackground(int Line) const {
  if (activeLineColor_ != clNone && Line == caretY_) return activeLineColor_;
  if (highlighter_) {
    if (TCodeHighlighterAttributes* ws = highlighter_->GetDefaultAttribute(4))
      if (ws->Background() != clNone) return ws->Background();
  }
  return Color();
}

void TCustomCodeEdit::Paint() {
  HDC dc = Canvas()->Handle();
  TRect clip;
  GetClipBox(dc, &clip);
  int cw = std::max(1, charWidth_);
  int lh = std::max(1, lineHeight_);
  const Int64 firstCol = clip.Left > gutterWidth_ + 2 ? leftChar_ + (clip.Left - gutterWidth_ - 2) / cw : leftChar_;
  const Int64 lastCol = leftChar_ + (clip.Right - gutterWidth_ - 2 + cw - 1) / cw;
  int firstRow = std::max(topLine_ + clip.Top / lh, topLine_);
  // The row of the clip's last pixel (a row starting at its bottom edge is
  // not reached).
  int lastRow = topLine_ + std::max(clip.Bottom - 1, 0) / lh;
  lastRow = MinMax(lastRow, 1, DisplayLineCount());
  // The caret is drawn over the window's pixels when they reach the screen,
  // never into them: it stays shown while the rows are drawn.
  ScopeGuard updateCaret([&] { UpdateCaret(); });
  if (clip.Left < gutterWidth_) {
    TRect rc = clip;
    rc.Right = gutterWidth_;
    PaintGutter(rc, firstRow, lastRow);
  }
  if (gutterWidth_ < clip.Right) {
    TRect rc = clip;
    rc.Left = std::max(rc.Left, gutterWidth_);
    PaintTextLines(rc, firstRow, lastRow, firstCol, lastCol);
  }
  if (plugins_)
    for (TCodeEditPlugin* p : *plugins_) p->AfterPaint(Canvas(), clip, firstRow, lastRow);
  DoOnPaint();
  DoOnPaintTransient(ttAfter);
}

// ---------------------------------------------------------------------------
// Gutter

void TCustomCodeEdit::PaintGutter(const TRect& AClip, int FirstRow, int LastRow) {
  HDC dc = Canvas()->Handle();
  int firstLine = RowToLine(FirstRow);
  int lastLine = RowToLine(LastRow);
  bool gradient = gutter_->Gradient();
  // Bands across the gutter, alike in every row: only the rows painted are
  // filled.
  if (gradient)
    gutterGradient_.Fill(dc, gutter_->GradientStartColor(), gutter_->GradientEndColor(),
                         TRect{0, std::max(0, AClip.Top), gutterWidth_, std::min(ClientHeight(), AClip.Bottom)},
                         gutter_->GradientSteps());
  TColor gutterColor = gutter_->Color();

  if (gutter_->ShowLineNumbers()) {
    bool useFontStyle = gutter_->UseFontStyle();
    TheTextDrawer* drawer = textDrawer_.get();
    if (useFontStyle) {
      if (!gutterDrawer_) gutterDrawer_ = std::make_unique<TheTextDrawer>(textDrawer_->BaseStyle(), gutter_->Font());
      drawer = gutterDrawer_.get();
      drawer->SetBaseStyle(textDrawer_->BaseStyle());
      drawer->SetBaseFont(gutter_->Font());
    } else {
      drawer->SetStyle({});
    }
    drawer->BeginDrawing(dc);
    ScopeGuard endDrawing([&] { drawer->EndDrawing(); });
    drawer->SetForeColor(useFontStyle ? gutter_->Font()->Color() : Font()->Color());
    drawer->SetBackColor(gutterColor);
    if (gradient) SetBkMode(dc, TRANSPARENT);
    TRect rcLine = AClip;
    rcLine.Right = std::max(rcLine.Right, gutterWidth_ - 2);
    rcLine.Bottom = AClip.Top;
    for (int line = firstLine; line <= lastLine; ++line) {
      int rowTop = (LineToRow(line) - topLine_) * lineHeight_;
      if (wordWrapPlugin_ && !gradient && rowTop > rcLine.Bottom) {
        TRect band{rcLine.Left, rcLine.Bottom, rcLine.Right, rowTop};
        drawer->ExtTextOut(band.Left, band.Top, ETO_OPAQUE, band, nullptr, 0);
      }
      rcLine.Top = rowTop;
      rcLine.Bottom = rowTop + lineHeight_;
      AnsiString s = gutter_->FormatLineNumber(line);
      if (OnGutterGetText) OnGutterGetText(this, line, s);
      TSize size;
      GetTextExtentPoint32(dc, s.data(), static_cast<int>(s.size()), &size);
      int x = gutterWidth_ - gutter_->RightOffset() - 2 - size.cx;
      int y = rowTop + (lineHeight_ - size.cy) / 2;
      drawer->ExtTextOut(x, y, gradient ? ETO_CLIPPED : (ETO_OPAQUE | ETO_CLIPPED), rcLine,
                              s.data(), static_cast<int>(s.size()));
    }
    if (!gradient && AClip.Bottom > rcLine.Bottom) {
      TRect rest{rcLine.Left, rcLine.Bottom, rcLine.Right, AClip.Bottom};
      drawer->ExtTextOut(rest.Left, rest.Top, ETO_OPAQUE, rest, nullptr, 0);
    }
  } else if (!gradient) {
    FillColor(dc, AClip, gutterColor);
  }

  // Wrapped rows get the wrap glyph.
  if (wordWrapPlugin_ && wordWrapGlyph_->Visible()) {
    int x = gutterWidth_ - gutter_->RightOffset() - 2 - wordWrapGlyph_->Width();
    for (int row = FirstRow; row <= LastRow; ++row) {
      if (wordWrapPlugin_->DisplayToBufferPos(DisplayCoord(1, row)).Char > 1)
        wordWrapGlyph_->Draw(dc, x, (row - topLine_) * lineHeight_, lineHeight_);
    }
  }

  // The border.
  if (gutter_->BorderStyle() != TCodeGutterBorderStyle::gbsNone &&
      AClip.Right >= gutterWidth_ - 2) {
    if (gutter_->BorderStyle() == TCodeGutterBorderStyle::gbsMiddle) {
      FillColor(dc, TRect{gutterWidth_ - 2, AClip.Top, gutterWidth_ - 1, AClip.Bottom},
                gutter_->BorderColor());
      FillColor(dc, TRect{gutterWidth_ - 1, AClip.Top, gutterWidth_, AClip.Bottom}, gutterColor);
    } else {
      FillColor(dc, TRect{gutterWidth_ - 1, AClip.Top, gutterWidth_, AClip.Bottom},
                gutter_->BorderColor());
    }
  }

  // Marks, bookmarks first when asked, at most MaxMarks per line.
  std::vector<int> offsets(static_cast<std::size_t>(std::max(0, LastRow - FirstRow + 1)), 0);
  if (bookMarkOpt_->GlyphsVisible() && marks_->Count() > 0 && lastLine >= firstLine) {
    std::vector<int> drawn(offsets.size(), 0);
    auto drawMark = [&](TCodeEditMark* m) {
      int row = LineToRow(m->Line());
      if (row < FirstRow || row > LastRow) return;
      // At most MaxMarks marks of one line are painted.
      if (drawn[static_cast<std::size_t>(row - FirstRow)]++ >= MaxMarks) return;
      int& off = offsets[static_cast<std::size_t>(row - FirstRow)];
      int y = (row - topLine_) * lineHeight_;
      if (!m->InternalImage() && bookMarkOpt_->BookmarkImages() &&
          m->ImageIndex() < bookMarkOpt_->BookmarkImages()->Count()) {
        if (m->IsBookmark() == bookMarkOpt_->DrawBookmarksFirst())
          off = 0;
        else if (off == 0)
          off = bookMarkOpt_->Xoffset();
        bookMarkOpt_->BookmarkImages()->Draw(dc, bookMarkOpt_->LeftMargin() + off, y, m->ImageIndex());
        off += bookMarkOpt_->Xoffset();
      } else if (m->ImageIndex() >= 0 && m->ImageIndex() <= 9) {
        if (!internalBookmarkImage_)
          internalBookmarkImage_ = std::make_unique<TCodeInternalImage>("CodeEditInternalImages", 10);
        if (off == 0)
          internalBookmarkImage_->Draw(dc, m->ImageIndex(), bookMarkOpt_->LeftMargin() + off, y,
                                       lineHeight_);
        off += bookMarkOpt_->Xoffset();
      }
    };
    bool noted = false;
    for (int i = 0; i < marks_->Count(); ++i) {
      TCodeEditMark* m = marks_->Items(i);
      if (!m->Visible() || m->Line() < firstLine || m->Line() > lastLine) continue;
      if (m->IsBookmark() == bookMarkOpt_->DrawBookmarksFirst())
        drawMark(m);
      else
        noted = true;
    }
    if (noted) {
      for (int i = 0; i < marks_->Count(); ++i) {
        TCodeEditMark* m = marks_->Items(i);
        if (!m->Visible() || m->Line() < firstLine || m->Line() > lastLine) continue;
        if (m->IsBookmark() != bookMarkOpt_->DrawBookmarksFirst()) drawMark(m);
      }
    }
  }

  if (OnGutterPaint) {
    for (int line = firstLine; line <= lastLine; ++line) {
      int row = LineToRow(line);
      int off = row >= FirstRow && row <= LastRow ? offsets[static_cast<std::size_t>(row - FirstRow)] : 0;
      OnGutterPaint(this, line, off, (row - topLine_) * lineHeight_);
    }
  }
}

// ---------------------------------------------------------------------------
// Text rows

void TCustomCodeEdit::PaintTextLines(const TRect& AClip, int FirstRow, int LastRow, Int64 FirstCol,
                                     Int64 LastCol) {
  PaintState ps;
  ps.dc = Canvas()->Handle();
  ps.clip = AClip;
  ps.firstRow = FirstRow;
  ps.lastRow = LastRow;
  ps.firstCol = FirstCol;
  ps.lastCol = LastCol;
  ps.firstLine = RowToLine(FirstRow);
  ps.lastLine = RowToLine(LastRow);
  ps.rightEdgeX = ColumnX(rightEdge_ + 1);
  ps.showRightEdge = rightEdge_ > 0 && ps.rightEdgeX >= AClip.Left && ps.rightEdgeX <= AClip.Right;

  if (windowPaint_) {
    TRect box;
    const bool foreign = (plugins_ && !plugins_->empty()) || OnPaint || OnPaintTransient;
    ps.keepRows = !foreign && GetClipBox(ps.dc, &box) == SIMPLEREGION && AClip.Left <= gutterWidth_ &&
                  AClip.Right >= ClientWidth();
    const TPaintedRows::Geometry now{topLine_,
                                     leftChar_,
                                     gutterWidth_,
                                     textOffset_,
                                     charWidth_,
                                     textDrawer_->GetCharWidth(),
                                     lineHeight_,
                                     ClientWidth(),
                                     ClientHeight(),
                                     textDrawer_->FontStock()->FontsInfo()};
    if (!(paintedRows_.Painted == now)) {
      paintedRows_.ForgetAll();
      paintedRows_.Painted = now;
    }
    // What else draws here, or draws through part of a row, leaves rows
    // unknown.
    if (!ps.keepRows) paintedRows_.Forget(FirstRow - topLine_, LastRow - topLine_);
  }

  if (AClip.Left < gutterWidth_ + 2) {
    if (highlighter_) highlighter_->ResetRange();
    // The rows fill their part of the margin themselves.
    if (ps.lastLine < ps.firstLine)
      FillColor(ps.dc, TRect{std::max(AClip.Left, gutterWidth_), AClip.Top, gutterWidth_ + 2, AClip.Bottom},
                EditorBackground(0));
  }

  if (ps.lastLine >= ps.firstLine) {
    // The selection as display positions.
    if ((!hideSelection_ || HasFocus()) && SelAvail()) {
      TBufferCoord bb = BlockBegin();
      TBufferCoord be = BlockEnd();
      if (bb.Line <= ps.lastLine && be.Line >= ps.firstLine) {
        ps.anySelection = true;
        ps.selStart = BufferToDisplayPos(bb);
        ps.selEnd = BufferToDisplayPos(be);
        if (activeSelectionMode_ == smColumn && ps.selStart.Column > ps.selEnd.Column)
          std::swap(ps.selStart.Column, ps.selEnd.Column);
      }
    }
    textDrawer_->SetStyle(Font()->Style());
    textDrawer_->BeginDrawing(ps.dc);
    ScopeGuard endDrawing([&] { textDrawer_->EndDrawing(); });
    PaintRows(ps);
  }

  // Below the last row.
  TRect below{AClip.Left, (LastRow - topLine_ + 1) * lineHeight_, AClip.Right, AClip.Bottom};
  below.Top = std::max(below.Top, AClip.Top);
  if (below.Bottom > below.Top) {
    if (highlighter_) highlighter_->ResetRange();
    if (windowPaint_) paintedRows_.Forget(below.Top / std::max(1, lineHeight_), INT_MAX - 1);
    FillColor(ps.dc, below, EditorBackground(0));
    if (ps.showRightEdge)
      FillColor(ps.dc, TRect{ps.rightEdgeX, below.Top, ps.rightEdgeX + 1, AClip.Bottom + 1},
                rightEdgeColor_);
  }
}

void TCustomCodeEdit::PaintRows(PaintState& ps) {
  const int cw = charWidth_;
  auto colX = [&](Int64 col) { return ColumnX(col); };

  // The drawing calls of a row: drawn at once, or, for a row kept, made
  // into its list first and drawn from its first change. A row kept whose
  // place showed nothing known (a paint of the whole window after a scroll,
  // for one) is drawn whole as it is made, as the list would draw it.
  TPaintedRow* made = nullptr;
  bool drawMade = false;
  auto textOut = [&](int x, int y, UINT options, const TRect& r, const char* text, int count,
                     bool transparent) {
    if (!made || (drawMade && r.Right > r.Left)) {
      const int oldMode = transparent ? SetBkMode(ps.dc, TRANSPARENT) : 0;
      textDrawer_->ExtTextOut(x, y, options, r, text, count);
      if (transparent) SetBkMode(ps.dc, oldMode);
    }
    if (!made) return;
    TRowPaintCall c;
    c.IsText = true;
    c.Transparent = transparent;
    c.Options = options;
    c.X = x;
    c.Y = y;
    c.Rect = r;
    c.Fore = ColorToRGB(textDrawer_->ForeColor());
    c.Back = ColorToRGB(textDrawer_->BackColor());
    c.Style = textDrawer_->FontStock()->Style();
    c.TextStart = static_cast<int>(made->Text.size());
    c.TextLength = std::max(count, 0);
    if (count > 0) made->Text.append(text, static_cast<std::size_t>(count));
    made->Calls.push_back(c);
  };
  auto fillOut = [&](const TRect& r, TColor color) {
    if (!made || drawMade) FillColor(ps.dc, r, color);
    if (!made) return;
    TRowPaintCall c;
    c.Rect = r;
    c.Back = ColorToRGB(color);
    made->Calls.push_back(c);
  };
  // Draws a row's calls between From and To, cut there.
  auto drawFrom = [&](const TPaintedRow& row, int from, int to) {
    const TFontStyles style = textDrawer_->FontStock()->Style();
    const TColor fore = textDrawer_->ForeColor(), back = textDrawer_->BackColor();
    const int cell = std::max(1, textDrawer_->GetCharWidth());
    for (const TRowPaintCall& c : row.Calls) {
      if (c.Rect.Right <= from || c.Rect.Left >= to || c.Rect.Right <= c.Rect.Left) continue;
      TRect r = c.Rect;
      r.Right = std::min(r.Right, to);
      const char* text = row.Text.data() + c.TextStart;
      int count = c.TextLength;
      int x = c.X;
      if (r.Left < from) {
        r.Left = from;
        // Characters wholly left of the cut are not drawn, but for the one
        // just before it when its ink reaches past its cell.
        int skip = std::clamp((from - x) / cell, 0, count);
        if (skip > 0 && c.IsText) {
          textDrawer_->SetStyle(c.Style);
          const unsigned char before = static_cast<unsigned char>(text[skip - 1]);
          ABC abc;
          if (!GetCharABCWidths(ps.dc, before, before, &abc) || abc.abcA + static_cast<int>(abc.abcB) > cell) --skip;
        }
        x += skip * cell;
        text += skip;
        count -= skip;
      }
      if (!c.IsText) {
        FillColor(ps.dc, r, c.Back);
        continue;
      }
      textDrawer_->SetStyle(c.Style);
      textDrawer_->SetForeColor(c.Fore);
      textDrawer_->SetBackColor(c.Back);
      const int oldMode = c.Transparent ? SetBkMode(ps.dc, TRANSPARENT) : 0;
      textDrawer_->ExtTextOut(x, c.Y, c.Options, r, text, count);
      if (c.Transparent) SetBkMode(ps.dc, oldMode);
    }
    textDrawer_->SetStyle(style);
    textDrawer_->SetForeColor(fore);
    textDrawer_->SetBackColor(back);
  };
  // Whether a character's glyph in a style reaches left of its cell. The
  // bearing is rounded: one of 0 may still ink a fraction of a pixel there.
  auto inksLeft = [&](TFontStyles style, char ch) {
    const TFontStyles current = textDrawer_->FontStock()->Style();
    textDrawer_->SetStyle(style);
    const unsigned char c = static_cast<unsigned char>(ch);
    ABC abc;
    const bool known = GetCharABCWidths(ps.dc, c, c, &abc);
    textDrawer_->SetStyle(current);
    return !known || abc.abcA < 1;
  };
  auto setColors = [&](bool selected) {
    if (selected) {
      textDrawer_->SetForeColor(ps.selFG);
      textDrawer_->SetBackColor(ps.selBG);
    } else {
      textDrawer_->SetForeColor(ps.colFG);
      textDrawer_->SetBackColor(ps.colBG);
    }
  };
  auto fillTo = [&](int right) {
    TRect r = ps.rcToken;
    r.Right = std::min(right, ps.rcLine.Right);
    if (r.Right > r.Left) textOut(r.Left, r.Top, ETO_OPAQUE, r, nullptr, 0, false);
    ps.rcToken.Left = std::max(ps.rcToken.Left, r.Right);
  };

  // The overhang of the last run drawn: what reaches past its cells, to be
  // drawn again over the fill to the end of the row.
  struct Overhang {
    TRect tail;
    int x = 0;
    AnsiString text;
    TColor fore = clNone;
  } overhang;
  bool hasOverhang = false;

  // Draws the columns First..Last of a token whose first character is in
  // display column CharsBefore + 1, into rcToken (which ends at Last's x).
  auto PaintToken = [&](const char* token, int tokenLen, Int64 charsBefore, Int64 First, Int64 Last) {
    if (Last < First || ps.rcToken.Right <= ps.rcToken.Left) return;
    int x = colX(First);
    // Counted within the token from here on (the columns before it can pass
    // 2^31; a token's own are few).
    const int first = static_cast<int>(std::clamp<Int64>(First - charsBefore, -1, INT_MAX / 2));
    const int last = static_cast<int>(std::clamp<Int64>(Last - charsBefore, -1, INT_MAX / 2));
    const char* text = nullptr;
    int count = 0;
    AnsiString buf;
    if (first >= 1 && first <= tokenLen) {
      count = std::min(last - first + 1, tokenLen - first + 1);
      text = token + first - 1;
    }
    bool tabs = false;
    if (count > 0 && showSpecialChars_) {
      buf.assign(text, static_cast<std::size_t>(count));
      for (char& c : buf) {
        if (c == ' ') {
          c = kSpaceGlyph;
        } else if (c == '\t') {
          c = ' ';
          tabs = true;
        }
      }
      text = buf.data();
    } else if (count > 0 && std::find(text, text + count, '\t') != text + count) {
      buf.assign(text, static_cast<std::size_t>(count));
      std::replace(buf.begin(), buf.end(), '\t', ' ');
      text = buf.data();
    }
    textOut(x, ps.rcToken.Top, ETO_OPAQUE | ETO_CLIPPED, ps.rcToken, text, count, false);
    hasOverhang = false;
    // A styled last character may reach past its cell (an italic overhang):
    // that part is drawn too, so a run at the end of a line keeps it (the
    // fill to the end of the row draws it again; a following run covers it).
    if (count > 0 && !textDrawer_->FontStock()->Style().Empty() &&
        ps.rcToken.Right == x + count * cw) {
      unsigned char lastChar = static_cast<unsigned char>(text[count - 1]);
      ABC abc;
      if (GetCharABCWidths(ps.dc, lastChar, lastChar, &abc)) {
        int over = abc.abcA + static_cast<int>(abc.abcB) + std::max(abc.abcC, 0) - cw;
        if (over > 0) {
          TRect tail{ps.rcToken.Right, ps.rcToken.Top, ps.rcToken.Right + over, ps.rcToken.Bottom};
          textOut(x, ps.rcToken.Top, ETO_CLIPPED, tail, text, count, true);
          overhang.tail = tail;
          overhang.x = x + (count - 1) * cw;
          overhang.text.assign(text + count - 1, 1);
          overhang.fore = textDrawer_->ForeColor();
          hasOverhang = true;
        }
      }
    }
    if (tabs) {
      // One "»" centred in the span of every tab (a run of tab cells up to
      // the next tab stop).
      const char* src = token + first - 1;
      for (int i = 0; i < count;) {
        if (src[i] != '\t') {
          ++i;
          continue;
        }
        const Int64 col = charsBefore + first + i;  // display column of this cell
        int span = 1;
        while (col + span - 1 < charsBefore + first + count - 1 && (col + span - 1) % tabWidth_ != 0 &&
               src[i + span] == '\t')
          ++span;
        int gx = colX(col) + (span * cw - cw) / 2;
        textOut(gx, ps.rcToken.Top, ETO_CLIPPED, ps.rcToken, &kTabGlyph, 1, false);
        i += span;
      }
    }
    ps.rcToken.Left = ps.rcToken.Right;
  };

  auto PaintHighlightToken = [&](bool fillToEol) {
    const Int64 c1 = std::max(ps.firstCol, ps.TokenAccu.CharsBefore + 1);
    const Int64 c2 = std::min(ps.lastCol, ps.TokenAccu.CharsBefore + ps.TokenAccu.Len + 1);
    bool u1 = false, sel = false, u2 = false, split = false;
    if (ps.isComplexLine) {
      u1 = c1 < ps.lineSelStart;
      sel = c1 < ps.lineSelEnd && c2 >= ps.lineSelStart;
      u2 = c2 >= ps.lineSelEnd;
      split = sel && (u1 || u2);
    } else {
      sel = ps.isLineSelected;
    }
    if (ps.TokenAccu.Len > 0) {
      if (!ps.isSpecial) {
        ps.colBG = ps.TokenAccu.BG;
        ps.colFG = ps.TokenAccu.FG;
      } else if (options_.Contains(eoSpecialLineDefaultFg)) {
        ps.colFG = ps.TokenAccu.FG;
      }
      textDrawer_->SetStyle(ps.TokenAccu.Style);
      const char* p = ps.TokenAccu.Text.data();
      if (split) {
        if (u1) {
          setColors(false);
          ps.rcToken.Right = colX(ps.lineSelStart);
          PaintToken(p, ps.TokenAccu.Len, ps.TokenAccu.CharsBefore, c1, ps.lineSelStart);
        }
        setColors(true);
        const Int64 s1 = std::max(ps.lineSelStart, c1);
        const Int64 s2 = std::min(ps.lineSelEnd, c2);
        ps.rcToken.Right = colX(s2);
        PaintToken(p, ps.TokenAccu.Len, ps.TokenAccu.CharsBefore, s1, s2);
        if (u2) {
          setColors(false);
          ps.rcToken.Right = colX(c2);
          PaintToken(p, ps.TokenAccu.Len, ps.TokenAccu.CharsBefore, ps.lineSelEnd, c2);
        }
      } else {
        setColors(sel);
        ps.rcToken.Right = colX(c2);
        PaintToken(p, ps.TokenAccu.Len, ps.TokenAccu.CharsBefore, c1, c2);
      }
    }
    if (fillToEol && ps.rcToken.Left < ps.rcLine.Right) {
      if (!ps.isSpecial) ps.colBG = EditorBackground(ps.curLine);
      // The whole rest of the row is filled (whatever was on the screen
      // there goes), then the overhang of a styled last character is drawn
      // over it again.
      const bool redrawOverhang = hasOverhang && overhang.tail.Left == ps.rcToken.Left;
      ps.rcToken.Right = ps.rcLine.Right;
      if (ps.isComplexLine) {
        setColors(false);
        if (ps.rcToken.Left < colX(ps.lineSelStart)) fillTo(colX(ps.lineSelStart));
        setColors(true);
        if (ps.rcToken.Left < colX(ps.lineSelEnd)) fillTo(colX(ps.lineSelEnd));
        setColors(false);
        if (ps.rcToken.Left < ps.rcLine.Right) fillTo(ps.rcLine.Right);
      } else {
        setColors(ps.isLineSelected);
        fillTo(ps.rcLine.Right);
      }
      if (redrawOverhang) {
        const TColor fore = textDrawer_->ForeColor();
        textDrawer_->SetForeColor(overhang.fore);
        textOut(overhang.x, overhang.tail.Top, ETO_CLIPPED, overhang.tail, overhang.text.data(), 1, true);
        textDrawer_->SetForeColor(fore);
      }
      hasOverhang = false;
    }
  };

  auto AddHighlightToken = [&](const char* token, Int64 charsBefore, int len, TColor fg, TColor bg,
                               TFontStyles style) {
    if (bg == clNone || (activeLineColor_ != clNone && ps.isCurLine))
      bg = EditorBackground(ps.curLine);
    if (fg == clNone) fg = Font()->Color();
    if (ps.TokenAccu.Len > 0) {
      bool spaces = IsSpaces(token, len);
      // Blanks join a run only where no line is drawn under or through
      // either: such a line belongs to its own token's cells.
      auto lined = [](const TFontStyles& s) { return s.Contains(fsUnderline) || s.Contains(fsStrikeOut); };
      bool styleOk = style == ps.TokenAccu.Style || (!lined(style) && !lined(ps.TokenAccu.Style) && spaces);
      bool colourOk = (ps.isSpecial && !options_.Contains(eoSpecialLineDefaultFg)) ||
                      ps.isLineSelected ||
                      (bg == ps.TokenAccu.BG && (fg == ps.TokenAccu.FG || spaces));
      if (styleOk && colourOk) {
        ps.TokenAccu.Text.replace(static_cast<std::size_t>(ps.TokenAccu.Len), AnsiString::npos, token,
                        static_cast<std::size_t>(len));
        ps.TokenAccu.Len += len;
        return;
      }
      PaintHighlightToken(false);
    }
    if (ps.TokenAccu.Text.capacity() < static_cast<std::size_t>(len + 32)) ps.TokenAccu.Text.reserve(static_cast<std::size_t>(len + 32));
    ps.TokenAccu.Text.assign(token, static_cast<std::size_t>(len));
    ps.TokenAccu.Len = len;
    ps.TokenAccu.CharsBefore = charsBefore;
    ps.TokenAccu.FG = fg;
    ps.TokenAccu.BG = bg;
    ps.TokenAccu.Style = style;
  };

  ps.TokenAccu.Text.reserve(static_cast<std::size_t>(std::max(128, charsInWindow_)));
  ps.rcLine = TRect{ps.clip.Left, 0, ps.clip.Right, (ps.firstRow - topLine_) * lineHeight_};
  const bool useHighlighter = highlighter_ && highlighter_->Enabled();
  const TFontStyles fontStyle = Font()->Style();

  for (int curLine = ps.firstLine; curLine <= ps.lastLine; ++curLine) {
    // The line as shown: read in place when it holds no tab and no
    // highlighter needs a copy of its own, so that a long line costs only
    // its shown part.
    AnsiString expanded;
    std::string_view sLine;
    const char* inPlace = nullptr;
    const bool hasTabs = lines_->HasTabs(curLine - 1);
    // Without a highlighter or word wrap only the shown columns of a line
    // with tabs are expanded.
    const bool shownOnly = !useHighlighter && !wordWrapPlugin_;
    if (hasTabs && !shownOnly) {
      expanded = lines_->ExpandedStrings(curLine - 1);
      sLine = expanded;
    } else if (useHighlighter) {
      // A line of the text's own is scanned where it stands.
      inPlace = lines_->TerminatedText(curLine - 1);
      if (inPlace) {
        sLine = lines_->StringView(curLine - 1);
      } else {
        expanded = AnsiString(lines_->StringView(curLine - 1));
        sLine = expanded;
      }
    } else {
      sLine = lines_->StringView(curLine - 1);
    }
    const Int64 lineLen = hasTabs ? lines_->ExpandedStringLength64(curLine - 1) : static_cast<Int64>(sLine.size());
    ps.curLine = curLine;
    ps.isCurLine = curLine == caretY_;
    ps.colFG = Font()->Color();
    ps.colBG = EditorBackground(curLine);
    ps.isSpecial = DoOnSpecialLineColors(curLine, ps.colFG, ps.colBG);
    if (ps.isSpecial) {
      ps.selFG = ps.colBG;
      ps.selBG = ps.colFG;
    } else {
      ps.selFG = selectedColor_->Foreground();
      ps.selBG = selectedColor_->Background();
    }
    const TColor lineFG = ps.colFG, lineBG = ps.colBG;
    // A column block shows on each line the characters it holds: a tab
    // begun inside it is shown whole, one begun before it not at all.
    Int64 selFrom = ps.selStart.Column, selTo = ps.selEnd.Column;
    if (ps.anySelection && activeSelectionMode_ == smColumn && !wordWrapPlugin_ && curLine >= ps.selStart.Row &&
        curLine <= ps.selEnd.Row && lines_->HasTabs(curLine - 1)) {
      int first = 0, last = 0;
      document_->ColumnBlockLine(curLine, SaturatedColumn(selFrom), SaturatedColumn(selTo), first, last);
      selFrom = DisplayColumnOf(lines_->StringView(curLine - 1), tabWidth_, first);
      selTo = DisplayColumnOf(lines_->StringView(curLine - 1), tabWidth_, last);
    }

    int row = std::max(LineToRow(curLine), ps.firstRow);
    int rowEnd = wordWrapPlugin_ ? (curLine < lines_->Count() ? LineToRow(curLine + 1) - 1
                                                              : DisplayLineCount())
                                 : curLine;
    rowEnd = std::max(rowEnd, LineToRow(curLine));  // an empty text still has its row
    for (; row <= std::min(rowEnd, ps.lastRow); ++row) {
      ps.colFG = lineFG;
      ps.colBG = lineBG;
      // Buffer characters: within an int (a line's bytes are).
      int firstChar = SaturatedColumn(ps.firstCol), lastChar = SaturatedColumn(ps.lastCol);
      if (wordWrapPlugin_) {
        firstChar = wordWrapPlugin_->DisplayToBufferPos(
                                       DisplayCoord(useHighlighter ? ps.firstCol : 1, row))
                        .Char;
        lastChar = wordWrapPlugin_->DisplayToBufferPos(DisplayCoord(ps.lastCol, row)).Char;
      }

      // The selected columns of this row.
      ps.lineSelStart = ps.lineSelEnd = 0;
      ps.isComplexLine = false;
      if (ps.anySelection && row >= ps.selStart.Row && row <= ps.selEnd.Row) {
        ps.lineSelStart = ps.firstCol;
        ps.lineSelEnd = ps.lastCol + 1;
        bool column = activeSelectionMode_ == smColumn;
        bool normal = activeSelectionMode_ == smNormal;
        const Int64 from = column ? selFrom : ps.selStart.Column;
        const Int64 to = column ? selTo : ps.selEnd.Column;
        if (column || (normal && row == ps.selStart.Row)) {
          if (from > ps.lastCol || (column && from >= to)) {
            ps.lineSelStart = ps.lineSelEnd = 0;
          } else if (from > ps.firstCol) {
            ps.lineSelStart = from;
            ps.isComplexLine = true;
          }
        }
        if (ps.lineSelStart > 0 && (column || (normal && row == ps.selEnd.Row))) {
          if (to < ps.firstCol) {
            ps.lineSelStart = ps.lineSelEnd = 0;
            ps.isComplexLine = false;
          } else if (to < ps.lastCol) {
            ps.lineSelEnd = to;
            ps.isComplexLine = true;
          }
        }
      }
      ps.isLineSelected = !ps.isComplexLine && ps.lineSelStart > 0;

      ps.rcLine.Top = ps.rcLine.Bottom;
      ps.rcLine.Bottom += lineHeight_;
      ps.rcToken = ps.rcLine;

      // A row wholly inside the clip is made as a list and compared with
      // what it showed; any other row drawn here is no longer known.
      const int place = row - topLine_;
      made = nullptr;
      if (ps.keepRows && ps.rcLine.Top >= ps.clip.Top &&
          std::min(ps.rcLine.Bottom, ClientHeight()) <= ps.clip.Bottom) {
        made = &paintedRows_.Scratch;
        made->Clear();
        drawMade = !paintedRows_.Known(place);
      } else if (windowPaint_) {
        paintedRows_.Forget(place, place);
      }
      if (ps.clip.Left < gutterWidth_ + 2)
        fillOut(TRect{ps.clip.Left, ps.rcLine.Top, gutterWidth_ + 2, ps.rcLine.Bottom}, EditorBackground(0));

      if (!useHighlighter) {
        // Without word wrap only the shown columns are taken, the
        // characters before them counted.
        AnsiString sToken;
        Int64 before = 0;
        if (wordWrapPlugin_) {
          sToken = sLine.substr(static_cast<std::size_t>(std::min<Int64>(firstChar - 1, lineLen)),
                                static_cast<std::size_t>(std::max(0, lastChar - firstChar)));
        } else if (hasTabs) {
          Int64 start = 0;
          int first = lines_->CharAtColumn(curLine - 1, std::max<Int64>(ps.firstCol, 1), &start);
          if (first > static_cast<int>(sLine.size())) {
            first = static_cast<int>(sLine.size()) + 1;
            start = lineLen + 1;
          }
          before = start - 1;
          sToken = ExpandColumnsFrom(sLine, tabWidth_, first, before, ps.lastCol);
        } else {
          before = std::clamp<Int64>(ps.firstCol - 1, 0, lineLen);
          sToken = sLine.substr(static_cast<std::size_t>(before),
                                static_cast<std::size_t>(std::max<Int64>(0, std::min(lineLen, ps.lastCol) - before)));
        }
        if (showSpecialChars_ && lineLen < lastChar) sToken += kLineBreakGlyph;
        const int tokenLen = static_cast<int>(sToken.size());
        if (ps.isComplexLine) {
          setColors(false);
          ps.rcToken.Left = std::max(ps.rcLine.Left, colX(ps.firstCol));
          ps.rcToken.Right = std::min(ps.rcLine.Right, colX(ps.lineSelStart));
          PaintToken(sToken.data(), tokenLen, before, ps.firstCol, ps.lineSelStart);
          ps.rcToken.Left = std::max(ps.rcLine.Left, colX(ps.lineSelEnd));
          ps.rcToken.Right = std::min(ps.rcLine.Right, colX(ps.lastCol + 1));
          PaintToken(sToken.data(), tokenLen, before, ps.lineSelEnd, ps.lastCol);
          setColors(true);
          ps.rcToken.Left = std::max(ps.rcLine.Left, colX(ps.lineSelStart));
          ps.rcToken.Right = std::min(ps.rcLine.Right, colX(ps.lineSelEnd));
          PaintToken(sToken.data(), tokenLen, before, ps.lineSelStart, ps.lineSelEnd - 1);
        } else {
          setColors(ps.isLineSelected);
          PaintToken(sToken.data(), tokenLen, before, ps.firstCol, ps.lastCol);
        }
      } else {
        if (curLine == 1)
          highlighter_->ResetRange();
        else
          highlighter_->SetRange(lines_->Ranges(curLine - 2));
        // A long line is scanned from the last point kept before the shown
        // part, where it has one.
        bool resumed = false;
        if (inPlace && resume_.Line == curLine - 1 && highlighter_->GetRange() == resume_.Start) {
          const auto after = std::upper_bound(resume_.Points.begin(), resume_.Points.end(), firstChar - 1,
                                              [](int v, const std::pair<int, TCodeEditRange>& p) { return v < p.first; });
          if (after != resume_.Points.begin()) {
            const auto& point = *(after - 1);
            resumed = highlighter_->ResumeLineAt(inPlace, curLine - 1, point.first, point.second);
          }
        }
        if (!resumed) {
          if (inPlace)
            highlighter_->SetLineText(inPlace, curLine - 1);
          else
            highlighter_->SetLine(expanded, curLine - 1);
        }
        ps.TokenAccu.Len = 0;
        ps.lastAttr = nullptr;
        const Int64 shift = firstChar - ps.firstCol;
        bool stopped = false;
        int scannedTo = 0;
        while (!highlighter_->GetEol()) {
          int pos = highlighter_->GetTokenPos();
          AnsiString tok = highlighter_->GetToken();
          int len = static_cast<int>(tok.size());
          TCodeHighlighterAttributes* attr = highlighter_->GetTokenAttribute();
          ps.lastAttr = attr;
          scannedTo = pos + len;
          if (pos + len >= firstChar) {
            if (pos + 1 >= lastChar) {
              stopped = true;
              break;
            }
            if (pos + len >= lastChar) len = lastChar - 1 - pos;
            if (attr)
              AddHighlightToken(tok.data(), pos - shift, len, attr->Foreground(), attr->Background(),
                                attr->Style());
            else
              AddHighlightToken(tok.data(), pos - shift, len, ps.colFG, ps.colBG, fontStyle);
          }
          highlighter_->Next();
        }
        if (!stopped && highlighter_->GetEol()) {
          TCodeHighlighterAttributes* eolAttr =
              ps.lastAttr && ps.lastAttr == highlighter_->GetDefaultAttribute(0)
                  ? ps.lastAttr
                  : highlighter_->GetDefaultAttribute(4);
          TColor efg = eolAttr ? eolAttr->Foreground() : ps.colFG;
          TColor ebg = eolAttr ? eolAttr->Background() : ps.colBG;
          int stop = scannedTo;
          if (stop < lineLen && stop + 1 < lastChar) {
            int len = static_cast<int>(std::min<Int64>(lineLen, lastChar - 1) - stop);
            if (len > 0) AddHighlightToken(sLine.data() + stop, stop - shift, len, efg, ebg, {});
          }
          if (showSpecialChars_ && lineLen <= lastChar)
            AddHighlightToken(&kLineBreakGlyph, lineLen - shift, 1, efg, ebg, {});
        }
        PaintHighlightToken(true);
      }

      if (ps.showRightEdge)
        fillOut(TRect{ps.rightEdgeX, ps.rcLine.Top, ps.rightEdgeX + 1, ps.rcLine.Bottom + 1}, rightEdgeColor_);

      if (made) {
        TPaintedRow& was = paintedRows_.Row(place);
        if (was.Valid)
          drawFrom(*made, FirstChange(was, *made, ps.rcLine.Left, textDrawer_->GetCharWidth(), inksLeft),
                   LastChange(was, *made, ps.rcLine.Right));
        else if (!drawMade)
          drawFrom(*made, ps.rcLine.Left, INT_MAX);
        made->Valid = true;
        std::swap(was, *made);
        made = nullptr;
      }
    }
  }
}
