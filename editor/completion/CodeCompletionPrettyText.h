#pragma once
// Formatted completion lines: a display line carries its own commands for
// colour, font style, column stops, horizontal space and images:
//   \color{clRed}  \style{+B}  \column{}  \hspace{4}  \image{2}  and \\ for "\".
// The routines parse such a line into chunks, paint or measure it in
// columns, strip it to plain text and build a parameter line.

#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ImgList.h"

// The kinds of chunk a formatted line holds (codes 0 to 5).
enum class TFormatChunkKind : int { fcText = 0, fcColor = 1, fcStyle = 2, fcColumn = 3, fcHSpace = 4, fcImage = 5 };
// Kinds the parser drops instead of appending.
using TFormatStripSet = Set<TFormatChunkKind>;
inline constexpr TFormatStripSet AllFormatCommands{TFormatChunkKind::fcColor, TFormatChunkKind::fcStyle,
                                                      TFormatChunkKind::fcColumn, TFormatChunkKind::fcHSpace,
                                                      TFormatChunkKind::fcImage};

// A style change: letter "B", "I", "S" or "U"; action +1 add, -1 remove, 0 toggle.
struct TFormatStyleData {
  char Style = 'B';
  int Action = 0;
};

struct TFormatChunk {
  AnsiString Str;                 // text chunks only
  TFormatChunkKind Command = TFormatChunkKind::fcText;
  int Data = 0;                   // colour, width in pixels or image index
  std::unique_ptr<TFormatStyleData> StyleData;  // style chunks only
};

// An ordered, owning list of chunks.
class TFormatChunkList {
public:
  TFormatChunkList() = default;
  TFormatChunkList(const TFormatChunkList&) = delete;
  TFormatChunkList& operator=(const TFormatChunkList&) = delete;
  ~TFormatChunkList() { Clear(); }

  int Count() const { return static_cast<int>(chunks_.size()); }
  TFormatChunk* Chunks(int Index) const { return chunks_.at(static_cast<std::size_t>(Index)).get(); }
  void Add(std::unique_ptr<TFormatChunk> Chunk) { chunks_.push_back(std::move(Chunk)); }
  // Frees the chunks from the last to the first.
  void Clear() {
    while (!chunks_.empty()) chunks_.pop_back();
  }

private:
  std::vector<std::unique_ptr<TFormatChunk>> chunks_;
};

// One column stop of the popup: the width of BiggestWord plus one blank.
class TProposalColumn : public TCollectionItem {
public:
  explicit TProposalColumn(TCollection* Collection) : TCollectionItem(Collection) {}
  const AnsiString& BiggestWord() const { return biggestWord_; }
  void SetBiggestWord(const AnsiString& v);
  int InternalWidth() const { return internalWidth_; }
  void SetInternalWidth(int v) { internalWidth_ = v; }
  TFontStyles DefaultFontStyle() const { return defaultFontStyle_; }
  void SetDefaultFontStyle(TFontStyles v);
  void Assign(TPersistent* Source) override;

private:
  AnsiString biggestWord_ = "CONSTRUCTOR";
  int internalWidth_ = -1;
  TFontStyles defaultFontStyle_;
};

class TProposalColumns : public TCollection {
public:
  explicit TProposalColumns(TPersistent* AOwner);
  TProposalColumn* Items(int Index) const { return static_cast<TProposalColumn*>(TCollection::Items(Index)); }
  TProposalColumn* Add() { return static_cast<TProposalColumn*>(TCollection::Add()); }
};

// Appends the chunks of a line (leaving out the kinds in Strip); false when
// the line held a malformed command.
bool ParsePrettyText(const AnsiString& S, TFormatChunkList& List, TFormatStripSet Strip);
// Paints (or with MeasureOnly only measures) the chunks in a rectangle;
// answers the x after the last chunk handled.
int PaintPrettyText(TCanvas* ACanvas, const TRect& ARect, const TFormatChunkList& List, bool MeasureOnly,
                    TCustomImageList* Images, TProposalColumns* Columns);
// Parses and paints a line; a selected line keeps the canvas font colour.
void DrawPrettyText(TCanvas* ACanvas, const TRect& ARect, const AnsiString& S, bool Selected,
                    TProposalColumns* Columns, TCustomImageList* Images);
// The width a line needs.
int MeasurePrettyText(TCanvas* ACanvas, const AnsiString& S, TProposalColumns* Columns,
                      TCustomImageList* Images);
// The text of a line without its commands.
AnsiString PrettyTextToPlainText(const AnsiString& S);
// The items of a comma-separated parameter line separated by blanks, the
// item at CurrentIndex in bold.
AnsiString FormatParameterList(const AnsiString& S, int CurrentIndex);
