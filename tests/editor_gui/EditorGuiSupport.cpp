/*
 * Backs the editor control's tests with a small highlighter and a form that holds one editor. A
 * line enters the highlighter through SetLine, SetLineText or ResumeLineAt, which point line_ at
 * it and call Next once, so the first token is ready when they return. Further Next calls step
 * through the line until kind_ is tkNull. inComment_ is the state carried from one line to the
 * next.
 */
#include "EditorGuiSupport.h"

#include <cctype>

TToyHighlighter::TToyHighlighter(TComponent* AOwner) : TCodeCustomHighlighter(AOwner) {
  Comment = new TCodeHighlighterAttributes("Comment");
  Comment->SetForeground(clGreen);
  AddAttribute(Comment);
  Key = new TCodeHighlighterAttributes("Reserved Word");
  Key->SetForeground(clRed);
  Key->SetStyle({fsBold});
  AddAttribute(Key);
  Ident = new TCodeHighlighterAttributes("Identifier");
  AddAttribute(Ident);
  Space = new TCodeHighlighterAttributes("Space");
  AddAttribute(Space);
  Symbol = new TCodeHighlighterAttributes("Symbol");
  Symbol->SetForeground(clBlue);
  AddAttribute(Symbol);
  SetAttributesOnChange([this](TObject* s) { HighlightChanged(s); });
}

// Index 3 has no attribute here and gives nullptr like other unlisted values.
TCodeHighlighterAttributes* TToyHighlighter::GetDefaultAttribute(int Index) const {
  switch (Index) {
    case 0: return Comment;
    case 1: return Ident;
    case 2: return Key;
    case 4: return Space;
    case 5: return Symbol;
    default: return nullptr;
  }
}

TCodeHighlighterAttributes* TToyHighlighter::GetTokenAttribute() const {
  switch (kind_) {
    case tkIdent: return Ident;
    case tkKey: return Key;
    case tkSpace: return Space;
    case tkSymbol: return Symbol;
    case tkComment: return Comment;
    default: return nullptr;
  }
}

void TToyHighlighter::SetLine(const AnsiString& NewValue, int) {
  ++linesSet;
  line_ = NewValue;
  run_ = 0;
  Next();
}

void TToyHighlighter::SetLineText(const char* Text, int) {
  ++linesSet;
  line_ = Text;
  run_ = 0;
  Next();
}

// SetRange must come before Next, which reads inComment_ first to decide how the text at Pos is
// scanned. linesSet is not raised, so it counts whole-line starts.
bool TToyHighlighter::ResumeLineAt(const char* Text, int, int Pos, TCodeEditRange Range) {
  line_ = Text;
  SetRange(Range);
  run_ = Pos;
  Next();
  return true;
}

void TToyHighlighter::Next() {
  start_ = run_;
  const int n = static_cast<int>(line_.size());
  if (run_ >= n) {
    kind_ = tkNull;
    return;
  }
  auto at = [&](int i) { return i < n ? line_[static_cast<std::size_t>(i)] : '\0'; };
  // An unclosed comment runs to the line's end and leaves inComment_ set, so the next line starts
  // in this branch. An empty line returned above and keeps the flag too.
  if (inComment_) {
    while (run_ < n && !(at(run_) == '*' && at(run_ + 1) == '/')) ++run_;
    if (run_ < n) {
      run_ += 2;
      inComment_ = false;
    }
    kind_ = tkComment;
    return;
  }
  char c = at(run_);
  if (c == '/' && at(run_ + 1) == '*') {
    inComment_ = true;
    run_ += 2;
    while (run_ < n && !(at(run_) == '*' && at(run_ + 1) == '/')) ++run_;
    if (run_ < n) {
      run_ += 2;
      inComment_ = false;
    }
    kind_ = tkComment;
  } else if (c == ' ' || c == '\t') {
    while (run_ < n && (at(run_) == ' ' || at(run_) == '\t')) ++run_;
    kind_ = tkSpace;
  } else if (std::isalnum(static_cast<unsigned char>(c))) {
    while (run_ < n && std::isalnum(static_cast<unsigned char>(at(run_)))) ++run_;
    // The whole run is compared, so "if" is a keyword but "if2" is an identifier.
    kind_ = line_.compare(static_cast<std::size_t>(start_), static_cast<std::size_t>(run_ - start_), "if") == 0
                ? tkKey
                : tkIdent;
  } else {
    ++run_;
    kind_ = tkSymbol;
  }
}

EditorWindow::EditorWindow(int Cols, int Rows, bool lineNumbers) {
  form = new TForm(nullptr);
  form->SetBounds(0, 0, 800, 600);
  ed = new TCodeEdit(form);
  ed->SetBorderStyle(bsNone);
  ed->SetScrollBars(ssNone);
  ed->SetParent(form);
  ed->Gutter()->SetShowLineNumbers(lineNumbers);
  Resize(Cols, Rows);
  form->Show();
  guitest::SetCaretBlinking(false);
  guitest::RunUntilIdle();
}

EditorWindow::~EditorWindow() { delete form; }

void EditorWindow::Resize(int Cols, int Rows) {
  ed->SetBounds(0, 0, ed->GutterWidth() + 2 + Cols * ed->CharWidth(), Rows * ed->LineHeight());
}

guitest::Pixels EditorWindow::Paint() {
  guitest::RunUntilIdle();
  return guitest::ClientPixels(ed->Handle());
}

TRect EditorWindow::Cell(int col, int row) const {
  // Columns start at TextOffset; rows count from TopLine, so with TopLine 3 row 3 has y 0.
  int x = (col - 1) * ed->CharWidth() + ed->TextOffset();
  int y = (row - ed->TopLine()) * ed->LineHeight();
  return TRect{x, y, x + ed->CharWidth(), y + ed->LineHeight()};
}
