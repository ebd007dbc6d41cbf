// Menu and toolbar captions drawn through the framework's text routines: a
// popup menu of 30 items in wide text (caption with its accelerator, and
// its shortcut text) beside the same menu in 1251 text, and a vertical
// toolbar of 20 captions running downward.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/WideText.h"
#include "toolbars/BarCommon.h"

namespace {

// Draws the same 30 captions and shortcuts into one memory bitmap through the wide, the 1251 and
// the rotated text calls, so that their times can be compared. The texts are built once in Menu,
// on the first call of TheMenu, which each benchmark makes before its timed loop. This initializer
// picks Qt's offscreen platform before any drawing; the 0 keeps a value already set in the
// environment.
const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

struct Menu {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  std::vector<WideString> captions, shortcuts;
  std::vector<AnsiString> ansiCaptions, ansiShortcuts;

  Menu() {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(400, 30 * 20);
    SelectObject(dc, bmp);
    SelectObject(dc, GetStockFont(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // The fourth caption holds a Greek omega, which code page 1251 lacks, so its converted copy
    // cannot carry that letter.
    const char16_t* words[] = {u"&\u0424\u0430\u0439\u043b", u"&Open...", u"Save &as", u"\u041f\u0435\u0447\u0430\u0442\u044c &\u03a9",
                               u"&Find and replace"};
    for (int i = 0; i < 30; ++i) {
      captions.push_back(words[i % 5] + WideString(u" ") + AnsiToWide(std::to_string(i)));
      shortcuts.push_back(u"Shift+Ctrl+F" + AnsiToWide(std::to_string(i % 12 + 1)));
      ansiCaptions.push_back(WideToAnsi(captions.back()));
      ansiShortcuts.push_back(WideToAnsi(shortcuts.back()));
    }
  }
  ~Menu() {
    // The context goes first, since a bitmap still selected into one cannot be deleted.
    DeleteDC(dc);
    DeleteObject(bmp);
  }
};

Menu& TheMenu() {
  static Menu m;
  return m;
}

// Paints the 30 items of the menu: caption and shortcut of item i.
template <typename Draw>
void PaintMenu(benchmark::State& state, Draw draw) {
  for (auto _ : state) {
    for (int i = 0; i < 30; ++i) {
      // Item 3 gets rows 60 to 80, and item 29 ends at 600, the bitmap's height. Both rectangles
      // are made anew per item because the draw call receives them as modifiable.
      TRect r = Rect(20, i * 20, 260, i * 20 + 20);
      TRect s = Rect(260, i * 20, 400, i * 20 + 20);
      draw(i, r, s);
    }
  }
  // One item counts as two text draws, its caption and its shortcut.
  state.SetItemsProcessed(state.iterations() * 30);
}

void BM_MenuWideText(benchmark::State& state) {
  Menu& m = TheMenu();
  PaintMenu(state, [&](int i, TRect& r, TRect& s) {
    // The -1 makes the call look for the terminating null. The caption's & marks its accelerator,
    // while DT_NOPREFIX below turns that handling off.
    DrawTextW(m.dc, m.captions[i].data(), -1, &r, DT_SINGLELINE | DT_VCENTER);
    DrawTextW(m.dc, m.shortcuts[i].data(), -1, &s, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  });
}
BENCHMARK(BM_MenuWideText);

void BM_MenuAnsiText(benchmark::State& state) {
  Menu& m = TheMenu();
  PaintMenu(state, [&](int i, TRect& r, TRect& s) {
    DrawText(m.dc, m.ansiCaptions[i].data(), -1, &r, DT_SINGLELINE | DT_VCENTER);
    DrawText(m.dc, m.ansiShortcuts[i].data(), -1, &s, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  });
}
BENCHMARK(BM_MenuAnsiText);

void BM_VerticalToolbarCaptions(benchmark::State& state) {
  Menu& m = TheMenu();
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      // Captions start 30 pixels apart but get 80 each to run down, so neighbouring rectangles
      // overlap.
      TRect r = Rect(0, i * 30, 24, i * 30 + 80);
      DrawRotatedText(m.dc, m.captions[i], r, DT_CENTER | DT_END_ELLIPSIS);
    }
  }
  state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_VerticalToolbarCaptions);

}  // namespace
