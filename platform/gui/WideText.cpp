#include "platform/gui/WideText.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <memory>

#include "platform/core/Cp1251.h"
#include "platform/gui/detail/TextRun.h"

using namespace layer;

namespace {

// Glyphs and advances of UTF-16 text in a font. Characters that 1251 holds
// measure as the 1251 calls measure them; a surrogate pair is one glyph.
struct WideRun {
  std::vector<quint32> glyph;
  std::vector<int> adv;
  // The fonts of the desktop that have characters the font lacks, and per
  // place the one its glyph comes from (null: the context's font).
  std::vector<std::unique_ptr<QRawFont>> fallbacks;
  std::vector<const QRawFont*> font;
  const QRawFont* const* Fonts() const { return fallbacks.empty() ? nullptr : font.data(); }
};

// The glyph of a character the font lacks, from the font the desktop falls
// back to for it (as its own text controls do); false when none has it.
bool FallbackGlyph(const QFont& Font, const QString& Text, QRawFont& Raw, quint32& Glyph) {
  QTextLayout layout(Text, Font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.isEmpty() || runs.front().glyphIndexes().isEmpty()) return false;
  Raw = runs.front().rawFont();
  Glyph = runs.front().glyphIndexes().front();
  return Raw.isValid() && Glyph != 0;
}

WideRun Shape(HDC dc, const char16_t* text, int count) {
  HFONT f = CurrentFont(dc);
  WideRun run;
  run.glyph.assign(static_cast<size_t>(count), kNoGlyph);
  run.adv.assign(static_cast<size_t>(count), 0);
  run.font.assign(static_cast<size_t>(count), nullptr);
  QFontMetrics fm(QtFont(f));
  for (int i = 0; i < count; ++i) {
    const char16_t c = text[i];
    const bool pair = QChar::isHighSurrogate(c) && i + 1 < count && QChar::isLowSurrogate(text[i + 1]);
    const AnsiString ansi = pair ? AnsiString() : WideToAnsi(std::u16string_view(&text[i], 1));
    if (!pair && ansi.size() == 1 && (ansi[0] != '?' || c == u'?')) {
      const auto b = static_cast<unsigned char>(ansi[0]);
      run.glyph[i] = (f->glyph[b] != 0 || b >= 0x20) ? f->glyph[b] : kNoGlyph;
      run.adv[i] = CharAdvance(f, b) + dc->s.charExtra;
      continue;
    }
    const QString q = QString::fromUtf16(&text[i], pair ? 2 : 1);
    quint32 g[2] = {0, 0};
    int n = 2;
    if (f->raw.isValid()) f->raw.glyphIndexesForChars(q.constData(), static_cast<int>(q.size()), g, &n);
    run.glyph[i] = g[0];
    auto raw = std::make_unique<QRawFont>();
    quint32 glyph = 0;
    if (g[0] == 0 && FallbackGlyph(QtFont(f), q, *raw, glyph)) {
      // Not the font's empty box: the character from a font that has it.
      run.glyph[i] = glyph;
      run.font[i] = raw.get();
      run.fallbacks.push_back(std::move(raw));
    }
    run.adv[i] = fm.horizontalAdvance(q) + dc->s.charExtra;
    if (pair) ++i;  // the low surrogate draws nothing and takes no room
  }
  return run;
}

int Width(const WideRun& r) {
  int w = 0;
  for (int a : r.adv) w += a;
  return w;
}

}  // namespace

bool TextOutW(HDC dc, int x, int y, const char16_t* text, int count) {
  return ExtTextOutW(dc, x, y, 0, nullptr, text, count);
}

bool ExtTextOutW(HDC dc, int x, int y, UINT options, const TRect* rect, const char16_t* text, int count) {
  if (!dc) return false;
  if (!text) count = 0;
  if (options & ETO_RTLREADING)
    return RightToLeftTextOut(dc, x, y, options, rect, QString::fromUtf16(text, std::max(count, 0)));
  WideRun r = Shape(dc, text, std::max(count, 0));
  return GlyphRunOut(dc, x, y, options, rect, r.glyph.data(), r.adv.data(), static_cast<int>(r.adv.size()),
                     r.Fonts());
}

bool GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, TSize* size) {
  if (!dc || !size || count < 0 || (!text && count > 0)) return false;
  *size = {Width(Shape(dc, text, count)), CurrentFont(dc)->tm.tmHeight};
  return true;
}

int DrawTextW(HDC dc, const char16_t* text, int count, TRect* rect, UINT format) {
  if (!dc || !rect) return 0;
  WideString s = !text ? WideString() : count < 0 ? WideString(text) : WideString(text, static_cast<size_t>(count));
  auto width = [&](const WideString& t) { return Width(Shape(dc, t.data(), static_cast<int>(t.size()))); };
  return LayoutText(
      dc, s, rect, format, width, [&](char16_t c) { return width(WideString(1, c)) - dc->s.charExtra; },
      [&](int x, int y, const TRect* clip, const WideString& line) {
        if (format & DT_RTLREADING) {
          RightToLeftTextOut(dc, x, y, clip ? UINT{ETO_CLIPPED} : UINT{0}, clip,
                             QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size())));
          return;
        }
        WideRun r = Shape(dc, line.data(), static_cast<int>(line.size()));
        GlyphRunOut(dc, x, y, clip ? UINT{ETO_CLIPPED} : UINT{0}, clip, r.glyph.data(), r.adv.data(),
                    static_cast<int>(r.adv.size()), r.Fonts());
      });
}
