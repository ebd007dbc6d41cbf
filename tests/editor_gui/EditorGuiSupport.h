#pragma once
// Shared pieces of the editor control's tests: a form holding one editor
// sized to whole character cells, and a small highlighter whose block
// comments carry over lines.

#include <memory>
#include <string_view>

#include "editor/control/CodeEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

// Words, spaces, symbols and "/* */" comments that may span lines. "if" is
// a keyword.
class TToyHighlighter : public TCodeCustomHighlighter {
public:
  enum Kind { tkNull, tkIdent, tkKey, tkSpace, tkSymbol, tkComment };
  explicit TToyHighlighter(TComponent* AOwner);

  TCodeHighlighterAttributes* GetDefaultAttribute(int Index) const override;
  bool GetEol() const override { return kind_ == tkNull; }
  TCodeEditRange GetRange() const override { return inComment_ ? 1 : 0; }
  void SetRange(TCodeEditRange Value) override { inComment_ = Value == 1; }
  void ResetRange() override { inComment_ = false; }
  AnsiString GetToken() const override {
    return AnsiString(line_.substr(static_cast<std::size_t>(start_), static_cast<std::size_t>(run_ - start_)));
  }
  TCodeHighlighterAttributes* GetTokenAttribute() const override;
  int GetTokenKind() const override { return kind_; }
  int GetTokenPos() const override { return start_; }
  void Next() override;
  void SetLine(const AnsiString& NewValue, int LineNumber) override;
  // Reads the line where it stands, as the editor's scanners do, and
  // starts within it (its comment flag is all its state between tokens).
  void SetLineText(const char* Text, int LineNumber) override;
  bool ResumeLineAt(const char* Text, int LineNumber, int Pos, TCodeEditRange Range) override;
  bool CanResumeWithinLine() const override { return true; }

  TCodeHighlighterAttributes* Comment;
  TCodeHighlighterAttributes* Key;
  TCodeHighlighterAttributes* Ident;
  TCodeHighlighterAttributes* Space;
  TCodeHighlighterAttributes* Symbol;
  int linesSet = 0;

private:
  std::string_view line_;  // the caller's, alive until the next line
  int run_ = 0;
  int start_ = 0;
  int kind_ = tkNull;
  bool inComment_ = false;
};

// A form with one editor of Cols x Rows text cells (no border, no scroll
// bars), shown and painted.
struct EditorWindow {
  explicit EditorWindow(int Cols = 40, int Rows = 10, bool lineNumbers = false);
  ~EditorWindow();
  // Sizes the editor to Cols x Rows cells after a font or gutter change.
  void Resize(int Cols, int Rows);
  // Runs the loop until everything is painted; answers the editor's pixels.
  guitest::Pixels Paint();
  // The pixel rectangle of display cell (col, row), 1-based, of the view.
  TRect Cell(int col, int row) const;

  TForm* form;
  TCodeEdit* ed;
};
