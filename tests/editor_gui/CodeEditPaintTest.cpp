// What the editor control paints, read back from its window's pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "EditorGuiSupport.h"
#include "editor/CodeEditGradient.h"
#include "platform/gui/ImgList.h"

namespace {

COLORREF Rgb(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

// Share of a rectangle's pixels that have colour c (0..1).
double Share(const guitest::Pixels& px, const TRect& r, TColor c) {
  int all = (r.Right - r.Left) * (r.Bottom - r.Top);
  return all > 0 ? static_cast<double>(px.Count(r, Rgb(c))) / all : 0.0;
}

// Pixels of a rectangle that are text ink of colour fg on background bg
// (anti-aliased edges included): a clear mix of the two colours.
int Blended(const guitest::Pixels& px, const TRect& r, TColor fg, TColor bg) {
  COLORREF f = Rgb(fg), b = Rgb(bg);
  int ch[3] = {0, 8, 16};
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      COLORREF p = px.At(x, y);
      int best = 0, span = 0;
      for (int c : ch) {
        int d = static_cast<int>((f >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF);
        if (std::abs(d) > std::abs(span)) span = d, best = c;
      }
      if (span == 0) continue;
      double t = (static_cast<int>((p >> best) & 0xFF) - static_cast<int>((b >> best) & 0xFF)) /
                 static_cast<double>(span);
      if (t < 0.4 || t > 1.05) continue;
      bool ok = true;
      for (int c : ch) {
        double want = ((b >> c) & 0xFF) + t * (static_cast<int>((f >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF));
        if (std::abs(want - static_cast<int>((p >> c) & 0xFF)) > 24) ok = false;
      }
      if (ok) ++n;
    }
  }
  return n;
}

class Painted : public ::testing::Test {
protected:
  EditorWindow w{40, 10};
  TColor selBG() const { return w.ed->SelectedColor()->Background(); }
  TColor bg() const { return w.ed->Color(); }
  // A cell counts as selected when most of it has the selection background.
  bool Selected(const guitest::Pixels& px, int col, int row) const {
    return Share(px, w.Cell(col, row), selBG()) > 0.5;
  }
  bool Ink(const guitest::Pixels& px, int col, int row) const {
    TRect c = w.Cell(col, row);
    return px.CountNot(c, Rgb(bg())) > 0;
  }
};

TEST_F(Painted, NormalSelectionRunsToTheEndOfEveryRowButTheLast) {
  w.ed->SetText("hello world\r\nsecond line\r\nthird");
  w.ed->SetCaretAndSelection(BufferCoord(4, 2), BufferCoord(3, 1), BufferCoord(4, 2));
  auto px = w.Paint();
  EXPECT_FALSE(Selected(px, 1, 1));
  EXPECT_FALSE(Selected(px, 2, 1));
  for (int col : {3, 11, 12, 30, 40}) EXPECT_TRUE(Selected(px, col, 1)) << col;
  for (int col : {1, 3}) EXPECT_TRUE(Selected(px, col, 2)) << col;
  for (int col : {4, 12, 40}) EXPECT_FALSE(Selected(px, col, 2)) << col;
  for (int col : {1, 20}) EXPECT_FALSE(Selected(px, col, 3)) << col;
  // The selected text is drawn in the selection's foreground.
  EXPECT_GT(px.Count(w.Cell(5, 1), Rgb(w.ed->SelectedColor()->Foreground())), 0);
}

TEST_F(Painted, LineSelectionCoversWholeRowsPastTheirEnd) {
  w.ed->SetText("ab\r\nsecond line\r\nthird");
  w.ed->SetSelectionMode(smLine);
  w.ed->SetCaretAndSelection(BufferCoord(2, 2), BufferCoord(2, 1), BufferCoord(2, 2));
  auto px = w.Paint();
  for (int row : {1, 2})
    for (int col : {1, 2, 3, 15, 40}) EXPECT_TRUE(Selected(px, col, row)) << col << "," << row;
  EXPECT_FALSE(Selected(px, 1, 3));
  EXPECT_FALSE(Selected(px, 30, 3));
}

TEST_F(Painted, ColumnSelectionShowsOverShortLines) {
  w.ed->SetText("abcdefgh\r\nab\r\nabcdefgh\r\nabcdefgh");
  w.ed->SetSelectionMode(smColumn);
  w.ed->SetCaretAndSelection(BufferCoord(6, 3), BufferCoord(3, 1), BufferCoord(6, 3));
  auto px = w.Paint();
  for (int row : {1, 2, 3}) {
    for (int col : {3, 4, 5}) EXPECT_TRUE(Selected(px, col, row)) << col << "," << row;
    for (int col : {1, 2, 6, 8, 20}) EXPECT_FALSE(Selected(px, col, row)) << col << "," << row;
  }
  EXPECT_FALSE(Selected(px, 4, 4));
}

TEST_F(Painted, HiddenSelectionOnlyWithFocus) {
  w.ed->SetText("hello world");
  w.ed->SetCaretAndSelection(BufferCoord(6, 1), BufferCoord(1, 1), BufferCoord(6, 1));
  w.ed->SetHideSelection(true);
  ::SetFocus(w.form->Handle());
  auto px = w.Paint();
  EXPECT_FALSE(Selected(px, 2, 1));
  ::SetFocus(w.ed->Handle());
  px = w.Paint();
  EXPECT_TRUE(Selected(px, 2, 1));
  w.ed->SetHideSelection(false);
  ::SetFocus(w.form->Handle());
  px = w.Paint();
  EXPECT_TRUE(Selected(px, 2, 1));
}

TEST_F(Painted, ActiveLineFollowsTheCaret) {
  w.ed->SetText("one\r\ntwo\r\nthree");
  w.ed->SetActiveLineColor(clYellow);
  w.ed->SetCaretXY(BufferCoord(1, 2));
  auto px = w.Paint();
  EXPECT_GT(Share(px, w.Cell(20, 2), clYellow), 0.99);
  EXPECT_EQ(Share(px, w.Cell(20, 1), clYellow), 0.0);
  w.ed->SetCaretXY(BufferCoord(1, 3));
  px = w.Paint();
  EXPECT_EQ(Share(px, w.Cell(20, 2), clYellow), 0.0);
  EXPECT_GT(Share(px, w.Cell(20, 3), clYellow), 0.99);
  // With a highlighter every token background of the caret line is the colour.
  TToyHighlighter hl(nullptr);
  hl.Ident->SetBackground(clAqua);
  w.ed->SetHighlighter(&hl);
  px = w.Paint();
  EXPECT_EQ(px.Count(w.Cell(1, 3), Rgb(clAqua)), 0);
  EXPECT_GT(px.Count(w.Cell(1, 1), Rgb(clAqua)), 0);
  w.ed->SetHighlighter(nullptr);
}

TEST_F(Painted, RightEdgeIsOneColumnOfItsColour) {
  w.ed->SetText("short\r\nlines");
  w.ed->SetRightEdge(10);
  w.ed->SetRightEdgeColor(clFuchsia);
  auto px = w.Paint();
  int x = 10 * w.ed->CharWidth() + w.ed->TextOffset();
  for (int y : {0, w.ed->LineHeight() + 1, 5 * w.ed->LineHeight(), px.height - 1})
    EXPECT_EQ(px.At(x, y), Rgb(clFuchsia)) << y;
  EXPECT_NE(px.At(x - 1, 3), Rgb(clFuchsia));
  EXPECT_NE(px.At(x + 1, 3), Rgb(clFuchsia));
  w.ed->SetRightEdge(0);
  px = w.Paint();
  EXPECT_EQ(px.Count(TRect{0, 0, px.width, px.height}, Rgb(clFuchsia)), 0);
}

TEST_F(Painted, GutterShowsLineNumbers) {
  EditorWindow g(30, 12, true);
  AnsiString text;
  for (int i = 0; i < 11; ++i) text += "x\r\n";
  g.ed->SetText(text);
  g.Resize(30, 12);
  auto px = g.Paint();
  TColor gutter = g.ed->Gutter()->Color();
  int gw = g.ed->GutterWidth();
  int lh = g.ed->LineHeight();
  int right = gw - g.ed->Gutter()->RightOffset() - 2;
  int digit = (gw - 16 - 2 - 2) / 4;
  auto inkIn = [&](int l, int r, int row) {
    return px.CountNot(TRect{l, (row - 1) * lh, r, row * lh}, Rgb(gutter)) > 0;
  };
  EXPECT_TRUE(inkIn(right - digit, right, 1));
  EXPECT_FALSE(inkIn(right - 2 * digit, right - digit, 1));
  EXPECT_TRUE(inkIn(right - 2 * digit, right - digit, 10));  // "10"
  EXPECT_TRUE(inkIn(right - digit, right, 11));
  // The band below the text is plain gutter colour; the border is drawn.
  EXPECT_EQ(px.CountNot(TRect{0, 11 * lh, gw - 2, px.height}, Rgb(gutter)), 0);
  EXPECT_EQ(px.At(gw - 2, 3), Rgb(g.ed->Gutter()->BorderColor()));
  // The host may replace the text.
  g.ed->OnGutterGetText = [](TObject*, int line, AnsiString& s) {
    if (line == 1) s = "";
  };
  g.ed->InvalidateGutter();
  px = g.Paint();
  EXPECT_FALSE(inkIn(right - digit, right, 1));
}

TEST_F(Painted, MarksAndWrapGlyphsInTheGutter) {
  w.ed->SetText(AnsiString(100, 'x') + "\r\nb\r\nc");
  w.ed->SetBookMark(1, 1, 2);
  w.ed->SetBookMark(2, 1, 2);
  auto px = w.Paint();
  int lh = w.ed->LineHeight();
  const COLORREF ribbon = 0xFFE0A0;
  const int margin = w.ed->BookMarkOptions()->LeftMargin();
  EXPECT_EQ(px.Count(TRect{0, 0, w.ed->GutterWidth(), lh}, ribbon), 0);
  EXPECT_GT(px.Count(TRect{margin, lh, margin + 11, 2 * lh}, ribbon), 0);
  // Only the first internal image of a line is drawn; the offset still grows.
  int xs = -1;
  w.ed->OnGutterPaint = [&](TObject*, int line, int x, int) {
    if (line == 2) xs = x;
  };
  w.ed->InvalidateGutter();
  w.Paint();
  EXPECT_EQ(xs, 2 * w.ed->BookMarkOptions()->Xoffset());
  // Word wrap: continuation rows carry the wrap glyph.
  w.ed->SetWordWrap(true);
  px = w.Paint();
  const COLORREF navy = 0x800000;
  int gx = w.ed->GutterWidth() - w.ed->Gutter()->RightOffset() - 2 - 10;
  EXPECT_EQ(px.Count(TRect{gx, 0, gx + 10, lh}, navy), 0);
  EXPECT_GT(px.Count(TRect{gx, lh, gx + 10, 2 * lh}, navy), 0);
  EXPECT_GT(px.Count(TRect{gx, 2 * lh, gx + 10, 3 * lh}, navy), 0);
}

// Marks with user images come from the bookmark options' image list, placed
// Xoffset apart, bookmarks first; a freed list is forgotten.
TEST_F(Painted, UserMarkImagesFromTheImageList) {
  auto* images = new TImageList(nullptr);
  images->SetSize(8, 8);
  TBitmap strip;
  strip.SetSize(16, 8);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(TRect{0, 0, 8, 8});
  strip.Canvas()->Brush()->SetColor(clLime);
  strip.Canvas()->FillRect(TRect{8, 0, 16, 8});
  images->Add(&strip, nullptr);
  ASSERT_EQ(images->Count(), 2);
  w.ed->BookMarkOptions()->SetBookmarkImages(images);
  w.ed->SetText("a\r\nb\r\nc");
  auto* plain = new TCodeEditMark(w.ed);  // not a bookmark: drawn second
  plain->SetLine(2);
  plain->SetImageIndex(1);
  plain->SetVisible(true);
  w.ed->Marks()->Add(plain);
  w.ed->SetBookMark(0, 1, 2);  // image 0, user image since the list is set
  auto px = w.Paint();
  int lh = w.ed->LineHeight();
  int x0 = w.ed->BookMarkOptions()->LeftMargin();
  int dx = w.ed->BookMarkOptions()->Xoffset();
  EXPECT_EQ(px.At(x0 + 1, lh + 1), Rgb(clRed));
  EXPECT_EQ(px.At(x0 + dx + 1, lh + 1), Rgb(clLime));
  delete images;
  EXPECT_EQ(w.ed->BookMarkOptions()->BookmarkImages(), nullptr);
  w.Paint();  // must not touch the freed list
}

TEST_F(Painted, GutterGradientRunsAcrossTheGutter) {
  w.ed->SetText("a\r\nb");
  TCodeGutter* g = w.ed->Gutter();
  g->SetGradientStartColor(clRed);
  g->SetGradientEndColor(clBlue);
  g->SetGradientSteps(2);
  g->SetGradient(true);
  auto px = w.Paint();
  int half = w.ed->GutterWidth() / 2;
  for (int y : {1, w.ed->LineHeight() + 3, px.height - 2}) {
    EXPECT_EQ(px.At(2, y), Rgb(clRed)) << y;
    EXPECT_EQ(px.At(half + 2, y), Rgb(clBlue)) << y;
  }
  g->SetShowLineNumbers(true);
  w.Resize(40, 10);
  px = w.Paint();
  EXPECT_EQ(px.At(2, px.height - 2), Rgb(clRed));
}

TEST_F(Painted, GutterGradientBandsFollowTheirColoursStepsAndWidth) {
  // Each look painted after another: every band of every row as the
  // gradient's bands for the gutter's width, nothing left of the look before.
  w.ed->SetText("a\r\nb\r\nc");
  TCodeGutter* g = w.ed->Gutter();
  g->SetGradient(true);
  struct Look {
    TColor from, to;
    int steps;
    bool numbers;  // line numbers shown: a wider gutter
  } looks[] = {{clRed, clBlue, 2, false},
               {clLime, clAqua, 7, false},
               {clLime, clAqua, 5, false},
               {clLime, clAqua, 5, true},
               {clWindow, clBtnFace, 48, true}};
  for (const Look& look : looks) {
    g->SetGradientStartColor(look.from);
    g->SetGradientEndColor(look.to);
    g->SetGradientSteps(look.steps);
    g->SetShowLineNumbers(look.numbers);
    auto px = w.Paint();
    const int gw = w.ed->GutterWidth();
    std::vector<std::pair<TRect, TColor>> bands;
    GradientFill([&](const TRect& r, TColor c) { bands.push_back({r, c}); }, look.from, look.to, true,
                 TRect{0, 0, gw, 1}, look.steps);
    ASSERT_FALSE(bands.empty());
    for (int y : {0, w.ed->LineHeight() + 1, px.height - 1})
      for (const auto& [r, c] : bands) {
        // The border at the gutter's right edge and the numbers' ink aside.
        if (r.Left >= gw - 2) continue;
        const int x = r.Left;
        if (look.numbers && x > gw / 3) continue;
        EXPECT_EQ(px.At(x, y), Rgb(c)) << look.steps << " steps, x " << x << ", y " << y;
      }
  }
}

TEST_F(Painted, HighlightedTokensKeepTheirColoursAndCells) {
  TToyHighlighter hl(nullptr);
  w.ed->SetHighlighter(&hl);
  w.ed->SetText("if x; /* note\r\nstill */ y");
  auto px = w.Paint();
  EXPECT_GT(px.Count(w.Cell(1, 1), Rgb(clRed)), 0);
  EXPECT_GT(px.Count(w.Cell(2, 1), Rgb(clRed)), 0);
  EXPECT_EQ(Blended(px, w.Cell(4, 1), clRed, bg()), 0);
  EXPECT_GT(Blended(px, w.Cell(4, 1), w.ed->Font()->Color(), bg()), 0);
  // The comment carried over from line 1 colours the start of line 2.
  EXPECT_GT(Blended(px, w.Cell(1, 2), clGreen, bg()), 3);
  EXPECT_GT(Blended(px, w.Cell(7, 2), clGreen, bg()), 3);
  EXPECT_EQ(Blended(px, w.Cell(10, 2), clGreen, bg()), 0);
  EXPECT_GT(Blended(px, w.Cell(10, 2), w.ed->Font()->Color(), bg()), 3);
  // Bold keyword ink stays in its two cells: the blank cell after it is clean.
  TRect gap = w.Cell(3, 1);
  gap.Left += 1;
  EXPECT_EQ(px.CountNot(gap, Rgb(bg())), 0);
  // A token background fills its cells.
  hl.Symbol->SetBackground(clLime);
  px = w.Paint();
  EXPECT_GT(Share(px, w.Cell(5, 1), clLime), 0.5);
  EXPECT_EQ(px.Count(w.Cell(7, 1), Rgb(clLime)), 0);
  w.ed->SetHighlighter(nullptr);
}

// The part of an italic glyph that leans past its cell stays at the end of a
// line; the fill to the end of the row draws it again over the background.
TEST_F(Painted, ItalicOverhangAtTheEndOfALineIsKept) {
  TToyHighlighter hl(nullptr);
  hl.Ident->SetStyle({fsItalic});
  w.ed->SetHighlighter(&hl);
  w.ed->SetText("TTTT\r\nT;x");
  auto px = w.Paint();
  TRect after = w.Cell(5, 1);
  after.Right = after.Left + 1;
  EXPECT_GT(px.CountNot(after, Rgb(bg())), 0);
  // Inside a line the next run covers it: no ink of "T" in the next cell.
  TRect gap = w.Cell(2, 2);
  EXPECT_EQ(Blended(px, TRect{gap.Left, gap.Top, gap.Left + 1, gap.Bottom}, w.ed->Font()->Color(), bg()), 0);
  w.ed->SetHighlighter(nullptr);
}

TEST_F(Painted, SpecialCharactersAreShownAsGlyphs) {
  w.ed->SetText("a b\tc");
  auto px = w.Paint();
  EXPECT_FALSE(Ink(px, 2, 1));
  EXPECT_FALSE(Ink(px, 6, 1));
  EXPECT_FALSE(Ink(px, 10, 1));
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoShowSpecialChars});
  px = w.Paint();
  EXPECT_TRUE(Ink(px, 2, 1));   // middle dot
  EXPECT_TRUE(Ink(px, 6, 1));   // "»" in the middle of the tab's span 4..8
  EXPECT_FALSE(Ink(px, 4, 1));
  EXPECT_TRUE(Ink(px, 10, 1));  // pilcrow after "c"
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoShowSpecialChars});
  px = w.Paint();
  EXPECT_FALSE(Ink(px, 2, 1));
  EXPECT_FALSE(Ink(px, 10, 1));
}

TEST_F(Painted, SpecialLinesUseTheirColours) {
  w.ed->SetText("one\r\ntwo\r\nthree");
  w.ed->OnSpecialLineColors = [](TObject*, int line, bool& special, TColor& fg, TColor& bg) {
    if (line != 2) return;
    special = true;
    fg = clWhite;
    bg = clNavy;
  };
  w.ed->SetSelectionMode(smLine);
  w.ed->SetCaretAndSelection(BufferCoord(1, 3), BufferCoord(1, 3), BufferCoord(2, 3));
  auto px = w.Paint();
  EXPECT_GT(Share(px, w.Cell(20, 2), clNavy), 0.99);
  // The text is drawn in the line's foreground on its background.
  TRect t = w.Cell(1, 2);
  EXPECT_GT(px.CountNot(t, Rgb(clNavy)), 0);
  EXPECT_GT(Share(px, t, clNavy), 0.3);
  // Its selection swaps the two colours.
  w.ed->SetCaretAndSelection(BufferCoord(1, 3), BufferCoord(1, 2), BufferCoord(1, 3));
  px = w.Paint();
  EXPECT_GT(Share(px, w.Cell(20, 2), clWhite), 0.99);
}

// A line under or through a token stays in its cells: the blank after it,
// a token of its own without that line, is drawn clean.
TEST_F(Painted, UnderlinedAndStruckOutTokensKeepTheirLinesToTheirOwnCells) {
  TToyHighlighter hl(nullptr);
  w.ed->SetHighlighter(&hl);
  w.ed->SetText("ab ;");
  for (TFontStyles style : {TFontStyles{fsUnderline}, TFontStyles{fsStrikeOut}}) {
    hl.Ident->SetStyle(style);
    w.ed->Invalidate();
    auto px = w.Paint();
    EXPECT_GT(px.CountNot(w.Cell(1, 1), Rgb(bg())), 0);
    TRect gap = w.Cell(3, 1);
    gap.Left += 1;
    EXPECT_EQ(px.CountNot(gap, Rgb(bg())), 0) << (style.Contains(fsUnderline) ? "underline" : "strike-out");
  }
  w.ed->SetHighlighter(nullptr);
}

TEST_F(Painted, SameLookingTokensAreDrawnInOneRun) {
  TToyHighlighter hl(nullptr);
  w.ed->SetHighlighter(&hl);
  w.Paint();
  int before = w.ed->TextDrawer()->DrawCalls();
  // The row was empty: all of it is drawn.
  w.ed->SetText("alpha beta gamma delta");
  w.Paint();
  // One run for seven identifier and space tokens, one fill to the end.
  EXPECT_LE(w.ed->TextDrawer()->DrawCalls() - before, 2);
  w.ed->SetHighlighter(nullptr);
}

// A key repaints its row only from the first cell that changed, over what
// the row showed: after every step the window shows what a full paint
// shows.
TEST_F(Painted, TypingShowsWhatAFullPaintShows) {
  TToyHighlighter hl(nullptr);
  hl.Ident->SetStyle({fsItalic});
  w.ed->SetHighlighter(&hl);
  w.ed->Gutter()->SetShowLineNumbers(true);
  w.Resize(40, 10);
  w.ed->SetRightEdge(30);
  w.ed->SetWantTabs(true);
  w.ed->SetFocus();
  struct Step {
    const char* what;
    std::function<void(TCodeEdit*)> setUp;  // before the keys
    const char* keys;                       // typed; "\b" is Backspace, "<" Shift+Left
  };
  const std::vector<Step> steps = {
      {"a character and Backspace at a line's end", [](TCodeEdit* e) { e->SetCaretXY(BufferCoord(17, 1)); }, "W\b\b"},
      {"a character inside a line", [](TCodeEdit* e) { e->SetCaretXY(BufferCoord(9, 1)); }, "W\b"},
      {"a keyword made inside a word", [](TCodeEdit* e) { e->SetCaretXY(BufferCoord(1, 2)); }, "i f\bf"},
      {"a word that stops being a keyword", [](TCodeEdit* e) { e->SetCaretXY(BufferCoord(3, 2)); }, "x\b\b"},
      {"a comment opened and closed", [](TCodeEdit* e) { e->SetCaretXY(BufferCoord(1, 3)); }, "/*\b\b"},
      {"tabs shown as glyphs", [](TCodeEdit* e) {
         e->SetOptions(e->Options() + TCodeEditorOptions{eoShowSpecialChars});
         e->SetCaretXY(BufferCoord(3, 4));
       }, "\t\t\b"},
      {"special characters off again", [](TCodeEdit* e) {
         e->SetOptions(e->Options() - TCodeEditorOptions{eoShowSpecialChars});
       }, "q"},
      {"Cyrillic and wide Latin letters", [](TCodeEdit* e) { e->SetCaretXY(BufferCoord(5, 5)); }, "\xD8\xC6WM@\b\b"},
      {"across the right edge", [](TCodeEdit* e) { e->SetCaretXY(BufferCoord(27, 1)); }, "abcdefgh\b\b\b\b"},
      {"a selection grown and typed over", [](TCodeEdit* e) { e->SetCaretXY(BufferCoord(8, 5)); }, "<<<z"},
      {"past the window's right side", [](TCodeEdit* e) { e->SetCaretXY(BufferCoord(37, 6)); }, "123456\b\b\b\b\b\b"},
      {"the active line follows the caret", [](TCodeEdit* e) {
         e->SetActiveLineColor(clYellow);
         e->SetCaretXY(BufferCoord(2, 1));
       }, "k"},
      {"word wrap", [](TCodeEdit* e) {
         e->SetWordWrap(true);
         e->SetCaretXY(BufferCoord(35, 6));
       }, "abcdefghij\b\b\b\b\b\b"},
  };
  w.ed->SetText("alpha;x if  beta\r\nf xx /* c */ y\r\nplain = words\r\n\ta\tb;\r\n"
                "some text here\r\n123456789012345678901234567890123456\r\nlast");
  w.Paint();
  const HWND h = w.ed->Handle();
  for (const Step& step : steps) {
    step.setUp(w.ed);
    w.Paint();
    for (const char* k = step.keys; *k; ++k) {
      if (*k == '\b') guitest::Key(h, VK_BACK);
      else if (*k == '<') guitest::Key(h, VK_LEFT, guitest::Shift);
      else if (*k == '\t') guitest::Key(h, VK_TAB);
      else guitest::Char(h, *k);
      auto typed = w.Paint();
      w.ed->Invalidate();
      auto full = w.Paint();
      ASSERT_EQ(typed.rgb.size(), full.rgb.size());
      EXPECT_TRUE(typed.rgb == full.rgb) << step.what << ", after " << (k - step.keys + 1) << " keys";
    }
  }
  w.ed->SetHighlighter(nullptr);
}

// What the rows keep is only their own: the row of a character typed and
// taken back at a line's end keeps no ink past the line, and "/*" typed
// into a line recolours the lines after it.
TEST_F(Painted, AKeyAtTheLineEndDrawsOnlyWhatChanged) {
  TToyHighlighter hl(nullptr);
  w.ed->SetHighlighter(&hl);
  w.ed->SetText("one two three four five six\r\nx = y;\r\nz = w;");
  w.ed->SetFocus();
  w.ed->SetCaretXY(BufferCoord(28, 1));
  auto px = w.Paint();
  const HWND h = w.ed->Handle();
  int before = w.ed->TextDrawer()->DrawCalls();
  guitest::Char(h, 'W');
  px = w.Paint();
  // The run of words the character joins and the fill after it, not the
  // whole row again.
  EXPECT_LE(w.ed->TextDrawer()->DrawCalls() - before, 2);
  EXPECT_GT(px.CountNot(w.Cell(28, 1), Rgb(bg())), 0);
  guitest::Key(h, VK_BACK);
  px = w.Paint();
  TRect after = w.Cell(28, 1);
  after.Left += 1;  // the caret's bar
  after.Right = w.Cell(40, 1).Right;
  EXPECT_EQ(px.CountNot(after, Rgb(bg())), 0) << "a ghost of the character taken back";
  // The comment opened at the end of line 1 reaches the lines below.
  guitest::Char(h, '/');
  guitest::Char(h, '*');
  px = w.Paint();
  EXPECT_GT(Blended(px, w.Cell(1, 2), clGreen, bg()), 3);
  EXPECT_GT(Blended(px, w.Cell(1, 3), clGreen, bg()), 3);
  guitest::Key(h, VK_BACK);
  px = w.Paint();
  EXPECT_EQ(Blended(px, w.Cell(1, 3), clGreen, bg()), 0);
  EXPECT_GT(Blended(px, w.Cell(6, 3), clBlue, bg()), 0);
  w.ed->SetHighlighter(nullptr);
}

// Pixels that something else put on a row, or moved, are never taken for
// the row's own: what a paint shows afterwards is what a full paint shows.
TEST_F(Painted, RowsRepaintWholeAfterOthersDrawOrMovePixels) {
  AnsiString text = "some text\r\n";
  for (int i = 0; i < 30; ++i) text += "more text " + AnsiString(static_cast<std::size_t>(i), 'x') + "\r\n";
  w.ed->SetText(text);
  w.ed->SetFocus();
  w.ed->SetCaretXY(BufferCoord(10, 1));
  w.Paint();
  const HWND h = w.ed->Handle();
  auto sameAsFull = [&](const char* what) {
    auto shown = w.Paint();
    w.ed->Invalidate();
    auto full = w.Paint();
    EXPECT_TRUE(shown.rgb == full.rgb) << what;
  };
  // A transient painter marks a cell of the caret's row, then no longer
  // does and has the row painted again, as bracket marks are taken back.
  bool mark = true;
  w.ed->OnPaintTransient = [&](TObject*, TCanvas* c, TTransientType t) {
    if (t != ttAfter || !mark) return;
    c->Brush()->SetColor(clRed);
    c->FillRect(w.Cell(2, 1));
  };
  guitest::Char(h, 'a');
  w.Paint();
  mark = false;
  TRect row{0, 0, w.ed->ClientWidth(), w.ed->LineHeight()};
  ::InvalidateRect(h, &row, false);
  guitest::Char(h, 'b');
  auto px = w.Paint();
  EXPECT_EQ(px.Count(w.Cell(2, 1), Rgb(clRed)), 0) << "the mark taken back stays";
  w.ed->OnPaintTransient = nullptr;
  sameAsFull("after a transient painter");
  // Scrolled down and back before a paint: the pixels moved twice.
  w.ed->SetTopLine(2);
  w.ed->SetTopLine(1);
  guitest::Char(h, 'c');
  sameAsFull("after scrolling there and back");
  // Made smaller and as large again before a paint: the uncovered part was
  // lost.
  const int width = w.ed->Width(), height = w.ed->Height();
  w.ed->SetBounds(0, 0, width / 3, height / 3);
  w.ed->SetBounds(0, 0, width, height);
  guitest::Char(h, 'd');
  sameAsFull("after a resize there and back");
  // A copy painted into another context (a paint message carrying it)
  // shows the whole text.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w.ed->Width(), w.ed->Height());
  HBITMAP old = SelectObject(mem, bmp);
  TRect all{0, 0, w.ed->Width(), w.ed->Height()};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(mem, &all, white);
  DeleteObject(white);
  w.ed->Perform(WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
  int inked = 0;
  const TRect first = w.Cell(1, 1);
  for (int y = first.Top; y < first.Bottom; ++y)
    for (int x = first.Left; x < first.Right; ++x) inked += GetPixel(mem, x, y) != RGB(255, 255, 255);
  EXPECT_GT(inked, 0) << "the first letter of the copy";
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// Scrolling moves the pixels and paints only the uncovered strip; the result
// equals a full repaint.
TEST_F(Painted, ScrollingShowsWhatAFullPaintShows) {
  TToyHighlighter hl(nullptr);
  w.ed->SetHighlighter(&hl);
  w.ed->Gutter()->SetShowLineNumbers(true);
  w.Resize(40, 10);
  AnsiString text;
  for (int i = 0; i < 60; ++i)
    text += (i % 5 == 0 ? "if /* note " : "x = y; ") + AnsiString(static_cast<std::size_t>(i % 30), 'a') + "\r\n";
  w.ed->SetText(text);
  w.ed->SetBookMark(2, 1, 7);
  w.Paint();
  for (auto [top, left] : {std::pair{2, 1}, {5, 1}, {4, 1}, {4, 3}, {4, 2}, {30, 1}}) {
    w.ed->SetTopLine(top);
    w.ed->SetLeftChar(left);
    auto scrolled = w.Paint();
    w.ed->Invalidate();
    auto full = w.Paint();
    ASSERT_EQ(scrolled.rgb.size(), full.rgb.size());
    EXPECT_TRUE(scrolled.rgb == full.rgb) << top << "," << left;
  }
  w.ed->SetHighlighter(nullptr);
}

// Paging moves rows whose ink reaches past a shorter row's italic end: the
// overhang of that end is drawn again over a cleared background, so nothing
// of the row that was there before stays behind.
TEST_F(Painted, PagingOverItalicLineEndsShowsWhatAFullPaintShows) {
  TToyHighlighter hl(nullptr);
  hl.Ident->SetStyle({fsItalic});
  hl.Symbol->SetStyle({fsBold});
  w.ed->SetHighlighter(&hl);
  AnsiString text;
  for (int i = 0; i < 80; ++i) text += (i % 3 == 0 ? "TTTT" : i % 3 == 1 ? "TTT;;;;;;;;" : "x = yyyyy;") + AnsiString("\r\n");
  w.ed->SetText(text);
  w.ed->SetFocus();
  w.Paint();
  for (Word key : {VK_NEXT, VK_NEXT, VK_DOWN, VK_PRIOR}) {
    guitest::Key(w.ed->Handle(), key);
    auto paged = w.Paint();
    w.ed->Invalidate();
    auto full = w.Paint();
    ASSERT_EQ(paged.rgb.size(), full.rgb.size());
    EXPECT_TRUE(paged.rgb == full.rgb) << "top line " << w.ed->TopLine();
  }
  for (int top : {2, 3, 5, 4, 9}) {
    w.ed->SetTopLine(top);
    auto scrolled = w.Paint();
    w.ed->Invalidate();
    EXPECT_TRUE(scrolled.rgb == w.Paint().rgb) << "top line " << top;
  }
  w.ed->SetHighlighter(nullptr);
}

// With the focus the caret stands at the caret's cell in the shape of the mode.
TEST_F(Painted, CaretShowsWithTheFocus) {
  w.ed->SetText("hello world\r\nsecond");
  w.ed->SetCaretXY(BufferCoord(4, 2));
  ::SetFocus(w.ed->Handle());
  auto px = w.Paint();
  TRect cell = w.Cell(4, 2);
  // The vertical line caret: two pixels wide, one pixel left of the cell.
  TRect bar{cell.Left - 1, cell.Top + 1, cell.Left + 1, cell.Bottom - 1};
  EXPECT_EQ(px.Count(bar, Rgb(bg())), 0);
  w.ed->SetInsertMode(false);  // block caret over the whole cell
  px = w.Paint();
  TRect inner{cell.Left + 1, cell.Top + 2, cell.Right - 1, cell.Bottom - 2};
  EXPECT_LT(Share(px, inner, bg()), 0.5);
  // Without the focus the caret is gone.
  w.ed->SetInsertMode(true);
  px = w.Paint();
  int withCaret = px.Count(bar, 0x000000);
  ::SetFocus(w.form->Handle());
  px = w.Paint();
  EXPECT_LT(px.Count(bar, 0x000000), withCaret);
  EXPECT_GT(Share(px, TRect{cell.Left, cell.Top + 1, cell.Left + 1, cell.Bottom - 1}, bg()), 0.5);
}

TEST_F(Painted, TransientPaintingReachesTheWindowAtOnce) {
  w.ed->SetText("text");
  w.Paint();
  w.ed->OnPaintTransient = [](TObject*, TCanvas* c, TTransientType t) {
    if (t != ttAfter) return;
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect{100, 2, 110, 8});
  };
  w.ed->DoOnPaintTransient(ttAfter);
  auto px = guitest::ClientPixels(w.ed->Handle());
  EXPECT_EQ(px.At(105, 5), Rgb(clRed));
}

// A long line is scanned again after a change from points kept before the
// change, and shown from points kept before its shown part: after changes
// that open and close comments anywhere in it, its ranges and its painted
// pixels are those of the same text scanned whole in a second editor.
TEST(LongLinePainted, ChangesShowAsTheWholeTextScannedAnew) {
  EditorWindow a{40, 4}, b{40, 4};
  TToyHighlighter ha(nullptr), hb(nullptr);
  ha.Comment->SetForeground(clRed);
  hb.Comment->SetForeground(clRed);
  a.ed->SetHighlighter(&ha);
  b.ed->SetHighlighter(&hb);
  // A comment closes every 60 KB or so: one opened anywhere runs on for
  // many kept points.
  AnsiString line;
  while (line.size() < 200000) line += line.size() % 60000 < 20 ? "gh */ " : "ab if cd+ef ";
  a.ed->SetText(line + "\r\nif next /*\r\nlast");
  std::mt19937 rng(7);
  const char* const typed[] = {"/*", "*/", "x", " ", "i", "f"};
  for (int step = 0; step < 24; ++step) {
    SCOPED_TRACE(step);
    const int length = a.ed->Lines()->StringLength(0);
    // Near the end, in the middle and near the start in turn.
    const int at = step % 3 == 0 ? length + 1 - static_cast<int>(rng() % 50)
                   : step % 3 == 1 ? length / 2 + static_cast<int>(rng() % 1000)
                                   : 1 + static_cast<int>(rng() % 3000);
    a.ed->SetCaretXY(BufferCoord(at, 1));
    if (step % 4 == 3) {
      a.ed->ProcessCommand(ecDeleteLastChar, 0, nullptr);
    } else {
      for (const char* c = typed[step / 3 % 6]; *c; ++c) a.ed->ProcessCommand(ecChar, *c, nullptr);
    }
    b.ed->SetText(a.ed->Text());
    for (int l = 0; l < 3; ++l) EXPECT_EQ(a.ed->Lines()->Ranges(l), b.ed->Lines()->Ranges(l)) << "line " << l;
    b.ed->SetCaretXY(a.ed->CaretXY());
    b.ed->SetLeftChar(a.ed->LeftChar());
    b.ed->SetTopLine(a.ed->TopLine());
    ASSERT_EQ(b.ed->LeftChar(), a.ed->LeftChar());
    EXPECT_TRUE(a.Paint().rgb == b.Paint().rgb);
    // And further right, past the points after the change.
    for (EditorWindow* w : {&a, &b}) w->ed->SetLeftChar(std::min(at + 20000, length - 20));
    EXPECT_TRUE(a.Paint().rgb == b.Paint().rgb);
  }
  a.ed->SetHighlighter(nullptr);
  b.ed->SetHighlighter(nullptr);
}

}  // namespace
