// The font and colour dialogs over Qt's own, run in our loop.

#include <QColorDialog>
#include <QFontDialog>
#include <cstdio>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/QtDialog.h"

namespace {

// Lets the user pick a font or a colour in one of Qt's dialogs and copies the choice back into the
// component. Each Execute loads the stored values into a Qt dialog, runs it through
// layer::RunQtDialog and returns false without changing the component unless the dialog was
// accepted. The font dialog edits the font it owns in place; the colour dialog keeps one colour
// and a list of named custom entries, which pass through slots that Qt holds for all colour
// dialogs.
QString TextToQ(const AnsiString& s) { return QString::fromStdU16String(AnsiToWide(s)); }
AnsiString Text(const char* utf8) { return operator""_a(utf8, std::strlen(utf8)); }

constexpr int kCustomColors = 16;

// Index 0 gives "ColorA" and index 15 "ColorP". Both loops of the colour dialog use these names as
// keys, so what one run stores the next one finds.
AnsiString CustomColorName(int i) { return "Color" + AnsiString(1, static_cast<char>('A' + i)); }

}  // namespace

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), font_(new TFont) {}

TFontDialog::~TFontDialog() { delete font_; }

bool TFontDialog::Execute() {
  layer::EnsureQt();
  QFontDialog dialog;
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(TextToQ(Text("Шрифт")));
  // The face the layer draws with, so that the installed face is the one
  // chosen in the list.
  const AnsiString shownFace = MappedFontFace(font_->Name());
  QFont f(TextToQ(shownFace));
  // QFont takes only point sizes above zero, so a size of 0 or less is raised to 1.
  f.setPointSize(std::max(1, font_->Size()));
  const TFontStyles style = font_->Style();
  f.setBold(style.Contains(TFontStyle::fsBold));
  f.setItalic(style.Contains(TFontStyle::fsItalic));
  f.setUnderline(style.Contains(TFontStyle::fsUnderline));
  f.setStrikeOut(style.Contains(TFontStyle::fsStrikeOut));
  dialog.setCurrentFont(f);
  if (layer::RunQtDialog(dialog) != QDialog::Accepted) return false;

  const QFont chosen = dialog.selectedFont();
  AnsiString face = WideToAnsi(chosen.family().toStdU16String());
  // Kept as it was: the font keeps its own name (a Windows face stays one).
  if (!SameText(face, shownFace)) font_->SetName(face);
  // Qt answers -1 for a font sized in pixels; the old size stays then.
  if (chosen.pointSize() > 0) font_->SetSize(chosen.pointSize());
  TFontStyles out;
  if (chosen.bold()) out += TFontStyle::fsBold;
  if (chosen.italic()) out += TFontStyle::fsItalic;
  if (chosen.underline()) out += TFontStyle::fsUnderline;
  if (chosen.strikeOut()) out += TFontStyle::fsStrikeOut;
  font_->SetStyle(out);
  return true;
}

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), customColors_(new TStringList) {}

TColorDialog::~TColorDialog() { delete customColors_; }

bool TColorDialog::Execute() {
  layer::EnsureQt();
  QColorDialog dialog;
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowTitle(TextToQ(Text("Цвет")));
  // The custom colours are the dialog's own: an entry not given (or not a
  // colour) is white.
  for (int i = 0; i < kCustomColors; ++i) {
    AnsiString v = customColors_->Values(CustomColorName(i));
    unsigned rgb = 0xFFFFFF;
    if (!v.empty()) {
      char* end = nullptr;
      unsigned long n = std::strtoul(v.c_str(), &end, 16);
      // The whole text must be a hex number of at most FFFFFF: "12G" stops at the G and "1000000"
      // is too large, so both leave the entry white.
      if (end && *end == '\0' && n <= 0xFFFFFF) rgb = static_cast<unsigned>(n);
    }
    // Red is the low byte, so the text "0000FF" fills the slot with pure red, not blue.
    QColorDialog::setCustomColor(i, QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  }
  const TColor c = ColorToRGB(color_);
  dialog.setCurrentColor(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  if (layer::RunQtDialog(dialog) != QDialog::Accepted) return false;

  const QColor chosen = dialog.selectedColor();
  color_ = static_cast<TColor>(RGB(chosen.red(), chosen.green(), chosen.blue()));
  for (int i = 0; i < kCustomColors; ++i) {
    QColor k = QColorDialog::customColor(i);
    char hex[8];
    // Zeros pad the number to six digits, which with the terminator take 7 of the 8 bytes. Pure
    // red is the value FF, written "0000FF", and the loop above reads it back as the same colour.
    std::snprintf(hex, sizeof hex, "%.6X", static_cast<unsigned>(RGB(k.red(), k.green(), k.blue())));
    customColors_->SetValues(CustomColorName(i), hex);
  }
  return true;
}
