/*
 * Turns a completion line with embedded commands into an ordered list of chunks, then walks that
 * list to paint it, measure it or pull out its plain text. Painting and measuring share one walk,
 * so both place text by the same rules. The walk keeps its pen position and current column locally
 * and borrows the canvas font, which it puts back at the end. The column settings used by the walk
 * notify their collection when a value really changes.
 */
#include "editor/completion/CodeCompletionPrettyText.h"

#include <climits>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

using enum TFormatChunkKind;

void TProposalColumn::SetBiggestWord(const AnsiString& v) {
  if (biggestWord_ == v) return;
  biggestWord_ = v;
  Changed(false);
}

void TProposalColumn::SetDefaultFontStyle(TFontStyles v) {
  if (defaultFontStyle_ == v) return;
  defaultFontStyle_ = v;
  Changed(false);
}

void TProposalColumn::Assign(TPersistent* Source) {
  // Another column hands over its three settings with a single change notice; a source of a
  // different type is left to the base class.
  if (auto* c = dynamic_cast<TProposalColumn*>(Source)) {
    biggestWord_ = c->biggestWord_;
    internalWidth_ = c->internalWidth_;
    defaultFontStyle_ = c->defaultFontStyle_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

// The factory makes the collection build TProposalColumn items, which is what the unchecked
// static_casts in Items and Add rely on.
TProposalColumns::TProposalColumns(TPersistent* AOwner)
    : TCollection([](TCollection* c) -> TCollectionItem* { return new TProposalColumn(c); }) {
  SetOwner(AOwner);
}

namespace {

std::unique_ptr<TFormatChunk> NewChunk(TFormatChunkKind kind, int data = 0) {
  auto c = std::make_unique<TFormatChunk>();
  c->Command = kind;
  c->Data = data;
  return c;
}

// One command: false when malformed; adds its chunk unless stripped.
bool ParseCommand(const AnsiString& name, const AnsiString& param, TFormatChunkList& list, TFormatStripSet strip) {
  AnsiString cmd = UpperCase(name);
  auto add = [&](TFormatChunkKind kind, int data) {
    // The filter sits behind the checks on the parameter, so a malformed command is reported even
    // when its kind is being stripped.
    if (!strip.Contains(kind)) list.Add(NewChunk(kind, data));
  };
  if (cmd == "COLOR") {
    TColor c = 0;
    int v = 0;
    // A colour name is tried first, then a plain number.
    if (IdentToColor(param, c)) {
      add(fcColor, c);
    } else if (TryStrToInt(param, v)) {
      add(fcColor, v);
    } else {
      return false;
    }
    return true;
  }
  if (cmd == "COLUMN") {
    if (!param.empty()) return false;
    add(fcColumn, 0);
    return true;
  }
  if (cmd == "HSPACE" || cmd == "IMAGE") {
    int v = 0;
    if (!TryStrToInt(param, v)) return false;
    add(cmd == "HSPACE" ? fcHSpace : fcImage, v);
    return true;
  }
  if (cmd == "STYLE") {
    // Exactly a sign and a letter, as in "+B"; the sign becomes 1, -1 or 0 for toggle.
    if (param.size() != 2) return false;
    int action = 0;
    switch (param[0]) {
      case '+': action = 1; break;
      case '-': action = -1; break;
      case '~': action = 0; break;
      default: return false;
    }
    // Lower case is accepted but the capital is stored, because StyleOfLetter compares capitals.
    char letter = cp1251::ToUpper(param[1]);
    if (letter != 'B' && letter != 'I' && letter != 'S' && letter != 'U') return false;
    if (!strip.Contains(fcStyle)) {
      auto c = NewChunk(fcStyle);
      c->StyleData = std::make_unique<TFormatStyleData>(TFormatStyleData{letter, action});
      list.Add(std::move(c));
    }
    return true;
  }
  return false;
}

// x + d, held to the range of int: a line may ask for any horizontal space.
int Advance(int x, Int64 d) {
  // Two int-sized values cannot overflow in 64 bits, so the clamp below sees the true sum.
  const Int64 r = static_cast<Int64>(x) + d;
  return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : static_cast<int>(r);
}

TFontStyle StyleOfLetter(char letter) {
  switch (letter) {
    case 'I': return fsItalic;
    case 'S': return fsStrikeOut;
    case 'U': return fsUnderline;
    default: return fsBold;
  }
}

}  // namespace

bool ParsePrettyText(const AnsiString& S, TFormatChunkList& List, TFormatStripSet Strip) {
  bool ok = true;
  AnsiString pending;
  const std::size_t n = S.size();
  std::size_t i = 0;
  // Gathers a run of plain characters into one text chunk; an empty run adds nothing. The explicit
  // clear is needed because a moved-from string has no guaranteed content.
  auto flush = [&] {
    if (pending.empty()) return;
    auto c = NewChunk(fcText);
    c->Str = std::move(pending);
    pending.clear();
    List.Add(std::move(c));
  };
  while (i < n) {
    char c = S[i];
    if (c != '\\') {
      pending += c;
      ++i;
      continue;
    }
    // A doubled backslash is tested before any command, so it joins the pending text as one
    // character and does not split the chunk.
    if (i + 1 < n && S[i + 1] == '\\') {
      pending += '\\';
      i += 2;
      continue;
    }
    // Text before the command must enter the list first, since chunk order is painting order.
    flush();
    ++i;
    // For "\color{clRed}x", i is 1 and open is 6, giving the name "color"; close is 12, giving
    // "clRed", and parsing resumes at 13 with the "x".
    std::size_t open = S.find('{', i);
    if (open == AnsiString::npos) break;  // a name without "{": the rest is dropped
    AnsiString name = S.substr(i, open - i);
    std::size_t close = S.find('}', open + 1);
    if (close == AnsiString::npos) break;  // no "}": the command is dropped
    AnsiString param = S.substr(open + 1, close - open - 1);
    i = close + 1;
    if (!ParseCommand(name, param, List, Strip)) ok = false;
  }
  flush();
  return ok;
}

int PaintPrettyText(TCanvas* ACanvas, const TRect& ARect, const TFormatChunkList& List, bool MeasureOnly,
                    TCustomImageList* Images, TProposalColumns* Columns) {
  TFont saved;
  saved.Assign(ACanvas->Font());
  ACanvas->Brush()->SetStyle(TBrushStyle::bsClear);
  int column = -1;
  if (Columns && Columns->Count() > 0) {
    column = 0;
    // The first column's style applies from the start, without a column command.
    ACanvas->Font()->SetStyle(Columns->Items(0)->DefaultFontStyle());
  }
  int x = ARect.Left;
  int columnStart = ARect.Left;
  for (int i = 0; i < List.Count(); ++i) {
    const TFormatChunk* c = List.Chunks(i);
    bool stop = false;
    switch (c->Command) {
      case fcText:
        if (!MeasureOnly) ACanvas->TextOut(x, ARect.Top, c->Str);
        x = Advance(x, ACanvas->TextWidth(c->Str));
        // Once the pen is past the right edge the walk ends, and the x returned covers the chunks
        // handled so far.
        stop = x > ARect.Right;
        break;
      case fcColor:
        if (!MeasureOnly) ACanvas->Font()->SetColor(c->Data);
        break;
      case fcStyle: {
        if (!c->StyleData) break;
        TFontStyle st = StyleOfLetter(c->StyleData->Style);
        TFontStyles styles = ACanvas->Font()->Style();
        switch (c->StyleData->Action) {
          case -1: styles.Exclude(st); break;
          case 1: styles.Include(st); break;
          default:
            if (styles.Contains(st)) styles.Exclude(st);
            else styles.Include(st);
        }
        // Styles are set even when only measuring, because bold or italic text can have another
        // width; colour cannot, so it is skipped there.
        ACanvas->Font()->SetStyle(styles);
        break;
      }
      case fcColumn:
        if (Columns && column >= 0 && column < Columns->Count()) {
          // The next stop is counted from the previous stop, not from the pen: with a left edge of
          // 0 and a column 80 wide, text goes on at 80 whether it had reached 50 or 95. The width
          // is taken in the font still in force, before the next column's style is set.
          columnStart = Advance(columnStart, ACanvas->TextWidth(Columns->Items(column)->BiggestWord() + " "));
          x = columnStart;
          ++column;
          if (column < Columns->Count()) {
            ACanvas->Font()->SetStyle(Columns->Items(column)->DefaultFontStyle());
          } else {
            // The command that leaves the last column still moves the pen; any later column
            // command is ignored.
            column = -1;
          }
        }
        break;
      case fcHSpace:
        x = Advance(x, c->Data);
        stop = x > ARect.Right;
        break;
      case fcImage:
        // Without an image list an image takes no room.
        if (Images) {
          if (!MeasureOnly) Images->Draw(ACanvas, x, ARect.Top, c->Data, true);
          x = Advance(x, Images->Width());
          stop = x > ARect.Right;
        }
        break;
    }
    if (stop) break;
  }
  ACanvas->Font()->Assign(&saved);
  ACanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  return x;
}

void DrawPrettyText(TCanvas* ACanvas, const TRect& ARect, const AnsiString& S, bool Selected,
                    TProposalColumns* Columns, TCustomImageList* Images) {
  TFormatChunkList list;
  // Dropping the colour chunks keeps the selection's own text colour readable throughout the line.
  ParsePrettyText(S, list, Selected ? TFormatStripSet{fcColor} : TFormatStripSet{});
  PaintPrettyText(ACanvas, ARect, list, false, Images, Columns);
}

int MeasurePrettyText(TCanvas* ACanvas, const AnsiString& S, TProposalColumns* Columns,
                      TCustomImageList* Images) {
  TFormatChunkList list;
  ParsePrettyText(S, list, TFormatStripSet{fcColor});
  // Starting at 0 makes the final x the width, and as Advance never exceeds INT_MAX, the right
  // edge never ends the walk early.
  return PaintPrettyText(ACanvas, TRect{0, 0, INT_MAX, INT_MAX}, list, true, Images, Columns);
}

AnsiString PrettyTextToPlainText(const AnsiString& S) {
  TFormatChunkList list;
  // With every command kind stripped just text remains, and doubled backslashes have become
  // single: "\style{+B}Add\style{-B}(x)" gives "Add(x)".
  ParsePrettyText(S, list, AllFormatCommands);
  AnsiString out;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Chunks(i)->Command == fcText) out += list.Chunks(i)->Str;
  return out;
}

AnsiString FormatParameterList(const AnsiString& S, int CurrentIndex) {
  TStringList items;
  items.SetDelimiter(',');
  items.SetQuoteChar('"');
  items.SetDelimitedText(S);
  AnsiString out;
  for (int i = 0; i < items.Count(); ++i) {
    // Toggling twice restores the former style: "a,b,c" with index 1 gives "a
    // \style{~B}b\style{~B} c". An index outside the list marks no item.
    if (i == CurrentIndex) out += "\\style{~B}" + items[i] + "\\style{~B}";
    else out += items[i];
    if (i < items.Count() - 1) out += ' ';
  }
  return out;
}
