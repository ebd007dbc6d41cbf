// The multi-language highlighter as the program colours an HTML document:
// style, script and PHP blocks, found by their marker expressions, over the
// HTML scanner.
#pragma once

#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterMulti.h"
#include "highlighters/HighlighterPHP.h"

namespace htmlbench {

inline const char* const kScriptStart = "<script.+language=(\"|')?javascript(\"|')?[^>]*>";

struct THtmlSetUp {
  THTMLHighlighter html{nullptr};
  TCssHighlighter css{nullptr};
  TJScriptHighlighter js{nullptr};
  TPHPHighlighter php{nullptr};
  TMultiHighlighter multi{nullptr};
  THtmlSetUp() {
    multi.SetDefaultHighlighter(&html);
    Add("<style[^>]*>", "</style>", &css);
    Add(kScriptStart, "</script>", &js);
    Add("<\\?(php)?", "\\?>", &php);
  }
  void Add(const char* start, const char* end, TCodeCustomHighlighter* hl) {
    TScheme* s = multi.Schemes()->Add();
    s->SetCaseSensitive(false);
    s->SetStartExpr(start);
    s->SetEndExpr(end);
    s->SetHighlighter(hl);
  }
};

}  // namespace htmlbench
