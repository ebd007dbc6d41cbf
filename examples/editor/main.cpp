// A window with one editor control. It opens the file named on the command
// line, colours it by its extension (PHP, HTML, CSS or JavaScript) and saves
// it with Ctrl+S.
//
//   editor-example [--wrap] [--bookmark LINE]... [--select L1:C1-L2:C2]
//                  [--mode normal|line|column] [--top LINE] [--caret L:C] FILE

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "editor/control/CodeEdit.h"
#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterPHP.h"
#include "platform/gui/Forms.h"

namespace {

// Turns the command line into locals first, then builds the form and editor and applies those
// values in a fixed order: text, selection mode and wrap, bookmarks, caret, selection, top line.
// The file's extension, compared in lower case, picks a highlighter owned by the form, or null
// when no extension matches. The file name is shared state: an empty one means there is nothing to
// load or save, and the Ctrl+S handler reads it by reference while the message loop runs inside
// main.
TCodeCustomHighlighter* HighlighterFor(const AnsiString& fileName, TComponent* owner) {
  AnsiString ext = LowerCase(ExtractFileExt(fileName));
  if (ext == ".php" || ext == ".php3" || ext == ".php4" || ext == ".php5" || ext == ".phtml" ||
      ext == ".inc")
    return new TPHPHighlighter(owner);
  if (ext == ".htm" || ext == ".html" || ext == ".shtml") return new THTMLHighlighter(owner);
  if (ext == ".css") return new TCssHighlighter(owner);
  if (ext == ".js") return new TJScriptHighlighter(owner);
  return nullptr;
}

bool ParsePos(const char* s, TBufferCoord& p) {
  return std::sscanf(s, "%d:%d", &p.Line, &p.Char) == 2;
}

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize();
  AnsiString fileName;
  bool wrap = false;
  std::vector<int> bookmarks;
  // Zeroed so that a line of 0 means the option was not given; the checks before the caret and
  // selection calls rely on it.
  TBufferCoord selFrom{}, selTo{}, caret{};
  TCodeSelectionMode mode = smNormal;
  int top = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--wrap") == 0) {
      wrap = true;
    } else if (std::strcmp(a, "--bookmark") == 0 && i + 1 < argc) {
      bookmarks.push_back(std::atoi(argv[++i]));
    } else if (std::strcmp(a, "--select") == 0 && i + 1 < argc) {
      const char* s = argv[++i];
      const char* dash = std::strchr(s, '-');
      if (!dash || !ParsePos(s, selFrom) || !ParsePos(dash + 1, selTo)) {
        std::fprintf(stderr, "editor-example: --select L1:C1-L2:C2\n");
        return 2;
      }
    } else if (std::strcmp(a, "--mode") == 0 && i + 1 < argc) {
      std::string m = argv[++i];
      mode = m == "line" ? smLine : m == "column" ? smColumn : smNormal;
    } else if (std::strcmp(a, "--top") == 0 && i + 1 < argc) {
      top = std::atoi(argv[++i]);
    } else if (std::strcmp(a, "--caret") == 0 && i + 1 < argc) {
      ParsePos(argv[++i], caret);
    } else {
      // Whatever no branch above accepts is taken as the file name, and a later one replaces an
      // earlier one.
      fileName = FromNativePath(a);
    }
  }

  TForm* form = Application->CreateForm<TForm>();
  form->SetBounds(40, 40, 960, 720);
  form->SetCaption(fileName.empty() ? AnsiString("Editor example")
                                    : "Editor example - " + ExtractFileName(fileName));
  auto* ed = new TCodeEdit(form);
  ed->SetParent(form);
  ed->SetAlign(alClient);
  ed->Gutter()->SetShowLineNumbers(true);
  ed->Gutter()->SetAutoSize(true);
  ed->SetActiveLineColor(RGB(0xFF, 0xFB, 0xE6));
  if (!fileName.empty()) {
    ed->SetHighlighter(HighlighterFor(fileName, form));
    try {
      // A name with no file behind it is not an error: the editor stays empty and keeps the name,
      // so Ctrl+S writes to it.
      if (FileExists(fileName)) ed->Lines()->LoadFromFile(fileName);
    } catch (const std::exception& e) {
      Application->ShowException(e);
      // The editor does not hold that file: Ctrl+S must never write this
      // text over it.
      fileName.clear();
      form->SetCaption("Editor example");
    }
  }
  ed->SetSelectionMode(mode);
  ed->SetWordWrap(wrap);
  for (int line : bookmarks) {
    for (int n = 0; n < 10; ++n) {
      if (!ed->IsBookmark(n)) {
        ed->SetBookMark(n, 1, line);
        break;
      }
    }
  }
  if (caret.Line > 0) ed->SetCaretXY(caret);
  // Comes after the caret call, so with both options given the selection decides where the caret
  // ends up.
  if (selFrom.Line > 0) ed->SetCaretAndSelection(selTo, selFrom, selTo);
  if (top > 0) ed->SetTopLine(top);
  // The example's own key: Ctrl+S writes the file back (safely, through a
  // temporary file beside it).
  ed->OnKeyDown = [&](TObject*, Word& key, TShiftState shift) {
    if (key == 'S' && shift == TShiftState{TShiftStateE::ssCtrl} && !fileName.empty()) {
      try {
        ed->Lines()->SaveToFile(fileName);
        // Reached only if the save did not throw, so a failed save leaves the modified mark alone.
        ed->SetModified(false);
      } catch (const std::exception& e) {
        Application->ShowException(e);
      }
      key = 0;
    }
  };
  form->SetActiveControl(ed);
  Application->Run();
  return 0;
}
