#pragma once
// What the editor's fuzz targets share: one editor for a whole run, in a
// form that is shown once; the text an input's bytes stand for; and the
// check that caret and block stay inside the text.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "editor/control/CodeEdit.h"
#include "platform/gui/Forms.h"

namespace fuzz_editor {

struct Host {
  TForm* form;
  TCodeEdit* ed;
  Host() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    ed = new TCodeEdit(form);
    ed->SetParent(form);
    ed->SetBounds(0, 0, 380, 280);
    form->Show();
  }
  ~Host() { delete form; }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
};

inline Host*& TheHost() {
  static Host* host = nullptr;
  return host;
}

// Frees the editor (the test suite's tests that follow count the editors'
// shared resources).
inline void Release() {
  delete TheHost();
  TheHost() = nullptr;
}

// The editor, made at the first call with room for MaxUndo steps.
inline TCodeEdit* Editor(int MaxUndo) {
  if (!TheHost()) {
    TheHost() = new Host;
    TheHost()->ed->SetMaxUndo(MaxUndo);
    // Freed at exit before the editor's shared resources (made while the
    // first editor was) go.
    static const bool freedAtExit = std::atexit([] { Release(); }) == 0;
    (void)freedAtExit;
  }
  return TheHost()->ed;
}

// The text's own bytes, with the few control bytes that stand for line
// breaks and tabs: 1 LF, 2 CR LF, 3 CR, 4 tab; a zero byte stays with
// KeepZero, other control bytes are blanks.
inline AnsiString Text(const std::uint8_t* p, std::size_t n, bool KeepZero) {
  AnsiString t;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = p[i];
    switch (b) {
      case 0: t += KeepZero ? '\0' : ' '; break;
      case 1: t += '\n'; break;
      case 2: t += "\r\n"; break;
      case 3: t += '\r'; break;
      case 4: t += '\t'; break;
      default: t += b < 0x20 ? ' ' : static_cast<char>(b);
    }
  }
  return t;
}

// Null while caret and block stand inside the text; else what left it.
inline const char* OutsideTheText(TCustomCodeEdit* ed) {
  const int n = std::max(1, ed->Lines()->Count());
  if (ed->CaretY() < 1 || ed->CaretY() > n || ed->CaretX() < 1) return "the caret left the text";
  const TBufferCoord bb = ed->BlockBegin(), be = ed->BlockEnd();
  if (bb.Line < 1 || be.Line > n || bb.Char < 1 || be.Char < 1) return "the block left the text";
  (void)ed->SelText();
  return nullptr;
}

}  // namespace fuzz_editor
