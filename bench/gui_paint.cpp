// Repainting a fixed grid of text through the GUI layer: 80 columns by 50
// rows, three colours per row, each run drawn with a spacing array.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/Gdi.h"
#include "platform/gui/Windows.h"

namespace {

// Draws the same text grid by two routes, and a single row for scale. Grid's constructor makes the
// fonts, takes the cell size from the plain one, sizes a window to fit and builds the text and
// spacing; Paint then just reads that state. The window procedure calls Paint on WM_PAINT and the
// second benchmark calls it directly, so the gap between the two is the cost of the paint message.
const bool kHeadless = [] {
  // The last argument 0 keeps a value already set in the environment, so another platform can be
  // chosen from outside. It has to be set before Qt starts up.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

struct Grid {
  HWND hwnd = nullptr;
  HFONT plain = nullptr, bold = nullptr, italic = nullptr;
  int cw = 0, ch = 0;
  std::vector<std::string> lines;
  std::vector<int> dx;

  Grid() {
    WNDCLASS wc;
    wc.lpszClassName = "BenchGrid";
    RegisterClass(wc);
    LOGFONT lf;
    // A negative height asks for the character height, not the cell height, so the row height is
    // read back from the metrics below.
    lf.lfHeight = -13;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Courier New");
    plain = CreateFontIndirect(&lf);
    lf.lfWeight = FW_BOLD;
    bold = CreateFontIndirect(&lf);
    // The same LOGFONT is reused, so the weight goes back to normal or the italic font would be
    // bold too.
    lf.lfWeight = FW_NORMAL;
    lf.lfItalic = 1;
    italic = CreateFontIndirect(&lf);
    HDC mem = CreateCompatibleDC(nullptr);
    // The metrics describe the selected font, so plain must be selected first.
    SelectObject(mem, plain);
    TEXTMETRIC tm;
    GetTextMetrics(mem, &tm);
    DeleteDC(mem);
    cw = tm.tmAveCharWidth;
    ch = tm.tmHeight;
    hwnd = CreateWindowWithProc(0, "BenchGrid", "", WS_POPUP | WS_VISIBLE, 0, 0, 80 * cw, 50 * ch, nullptr,
                                nullptr, nullptr, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                  if (m == WM_PAINT) {
                                    PAINTSTRUCT ps;
                                    HDC dc = BeginPaint(h, &ps);
                                    Paint(dc);
                                    EndPaint(h, &ps);
                                    return 0;
                                  }
                                  return DefWindowProc(h, m, w, l);
                                });
    for (int r = 0; r < 50; ++r) {
      std::string s;
      // Stays within '!' to 'z', with no blanks: row 1, column 2 gives 13, which is '.'.
      for (int c = 0; c < 80; ++c) s += static_cast<char>('!' + (r * 7 + c * 3) % 90);
      lines.push_back(s);
    }
    dx.assign(80, cw);
  }

  void Paint(HDC dc) {
    HFONT fonts[3] = {plain, bold, italic};
    const COLORREF fg[3] = {RGB(0, 0, 128), RGB(128, 0, 0), RGB(0, 128, 0)};
    SetBkColor(dc, RGB(255, 255, 255));
    for (int r = 0; r < 50; ++r) {
      // Three runs of 30, 25 and 25 characters, opaque, each in its cells.
      const int starts[4] = {0, 30, 55, 80};
      for (int k = 0; k < 3; ++k) {
        SelectObject(dc, fonts[k]);
        SetTextColor(dc, fg[k]);
        // For k = 1 the cell spans columns 30 to 55, so 25 characters are drawn from offset 30.
        TRect cell = Rect(starts[k] * cw, r * ch, starts[k + 1] * cw, (r + 1) * ch);
        ExtTextOut(dc, cell.Left, cell.Top, ETO_OPAQUE, &cell, lines[r].data() + starts[k], starts[k + 1] - starts[k],
                   dx.data());
      }
    }
  }
};

Grid& TheGrid() {
  static Grid* g = new Grid;
  return *g;
}

// The whole grid through the paint message: invalidate, WM_PAINT, BeginPaint,
// 150 runs, EndPaint.
void BM_GridRepaint80x50(benchmark::State& state) {
  Grid& g = TheGrid();
  for (auto _ : state) {
    // UpdateWindow paints only when something is invalid, so each pass must invalidate first.
    InvalidateRect(g.hwnd, nullptr, false);
    UpdateWindow(g.hwnd);
  }
  state.counters["cells"] = benchmark::Counter(80.0 * 50 * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GridRepaint80x50)->Unit(benchmark::kMicrosecond);

// The same drawing outside the paint message, on a context of the window.
void BM_GridDrawOnWindowDC(benchmark::State& state) {
  Grid& g = TheGrid();
  for (auto _ : state) {
    // Getting and releasing the context is timed here, while the one-row benchmark does it outside
    // its loop.
    HDC dc = GetDC(g.hwnd);
    g.Paint(dc);
    ReleaseDC(g.hwnd, dc);
  }
}
BENCHMARK(BM_GridDrawOnWindowDC)->Unit(benchmark::kMicrosecond);

// One row: three runs of one line.
void BM_GridOneRow(benchmark::State& state) {
  Grid& g = TheGrid();
  HDC dc = GetDC(g.hwnd);
  for (auto _ : state) {
    SelectObject(dc, g.plain);
    TRect cell = Rect(0, 0, 80 * g.cw, g.ch);
    // One call draws the whole line in the plain font and uses all 80 entries of dx.
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &cell, g.lines[0].data(), 80, g.dx.data());
  }
  ReleaseDC(g.hwnd, dc);
}
BENCHMARK(BM_GridOneRow)->Unit(benchmark::kMicrosecond);

}  // namespace
